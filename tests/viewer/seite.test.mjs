// Seitenrahmen, Startablauf mit und ohne App-Brücke, Wiederprüfung und die reinen Helfer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { DEMO, packen, warteAufLog, bildpunkte, neueSeite, brueckeOhneApp } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, demoDienst;
const PROJEKT = JSON.stringify({ name: 'Rahmen', leitungen: [{ id: 'L1', achse: [[0, 0, 0], [1, 0, 0]] }] });

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(packen(ordner, 'rahmen', { 'project.json': PROJEKT }));
  demoDienst = await u.vlServe(DEMO);
});

async function seite(optionen = {}) {
  const fehler = [];
  const page = await neueSeite(browser, { fehler, viewport: optionen.viewport || { width: 1400, height: 900 },
    vorab: optionen.bruecke ? brueckeOhneApp : undefined });
  if (optionen.index204) await page.route('**/vl/index', (r) => r.fulfill({ status: 204, body: '' }));
  await page.goto(dienst.url + (optionen.hash || ''));
  return { page, fehler };
}

test('Reine Helfer: esc, meterText, fmtMB, Vektoren', async () => {
  const { page, fehler } = await seite();
  const ergebnis = await page.evaluate(() => ({
    esc: [esc(null), esc(undefined), esc(`<a href="x">'&'</a>`), esc(0)],
    meter: [meterText(12.5), meterText(0), meterText(3.14159), meterText(-1.005)],
    mb: [fmtMB(1572864), fmtMB(0), fmtMB(104857600)],
    vek: [sub([1, 2, 3], [1, 1, 1]), add([1, 2, 3], [1, 1, 1]), mul([1, 2, 3], 2), dot([1, 2, 3], [4, 5, 6]),
      cross([1, 0, 0], [0, 1, 0]), unit([3, 0, 4]), unit([0, 0, 0])],
    dn: [dnWert(undefined), dnWert(0), dnWert('200'), dnWert('abc'), dnWert(''), dnWert(300)],
  }));
  assert.deepEqual(ergebnis.esc, ['', '', '&lt;a href=&quot;x&quot;&gt;&#39;&amp;&#39;&lt;/a&gt;', '0']);
  assert.deepEqual(ergebnis.meter, ['12,50 m', '0,00 m', '3,14 m', '-1,00 m']);
  assert.deepEqual(ergebnis.mb, ['1,5 MB', '0,0 MB', '100,0 MB']);
  assert.deepEqual(ergebnis.vek, [[0, 1, 2], [2, 3, 4], [2, 4, 6], 32, [0, 0, 1], [0.6, 0, 0.8], [0, 0, 0]]);
  assert.deepEqual(ergebnis.dn, [150, 150, 200, 150, 150, 300]);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Protokoll: Zeilen ohne Layout je Zeile, ein Bild später steht die letzte unten im Blick', async () => {
  const { page, fehler } = await seite();
  const r = await page.evaluate(async () => {
    const panel = document.querySelector('#log');
    // Jedes Lesen der Höhe nach einer neuen Zeile zwingt den Browser zum Layout: gezählt wird es hier.
    let gelesen = 0;
    const hoehe = Object.getOwnPropertyDescriptor(Element.prototype, 'scrollHeight');
    Object.defineProperty(panel, 'scrollHeight', { configurable: true, get() { gelesen++; return hoehe.get.call(this); } });
    for (let i = 0; i < 200; i++) log('Zeile ' + i);
    const sofort = gelesen;
    await new Promise((fertig) => requestAnimationFrame(() => requestAnimationFrame(fertig)));
    const letzte = panel.lastElementChild.getBoundingClientRect(), rahmen = panel.getBoundingClientRect();
    delete panel.scrollHeight;
    return { sofort, danach: gelesen, unten: letzte.bottom <= rahmen.bottom + 1 && letzte.bottom > rahmen.top,
      gerollt: panel.scrollTop > 0, text: panel.lastElementChild.textContent.replace(/^\[[\d.]+s\] /, '') };
  });
  assert.deepEqual(r, { sofort: 0, danach: 1, unten: true, gerollt: true, text: 'Zeile 199' });
  assert.deepEqual(fehler, []);
});

test('Im Browser ohne #app: Startzeile, Starthinweis, Module in ihrer Reihenfolge', async () => {
  const { page, fehler } = await seite();
  const zeile = await warteAufLog(page, /gestartet/);
  assert.match(zeile, /^\[\d+\.\d\ds\] Viewer 0\.18 gestartet ·(Chrome|Safari)\/[\d.]+( \S+\/[\d.]+)* · H\.264: (probably|maybe|nein) · MPEG-2 \(MPG\): (probably|maybe|nein)$/);
  await page.waitForTimeout(300);
  const s = await page.evaluate(() => ({
    log: window.__vl.state().log.length,
    VL: window.__vl.state().VL,
    drop: document.querySelector('#drop').hidden,
    check: document.querySelector('#check').disabled,
    leiste: document.querySelector('#toolbar').hidden,
    skripte: [...document.scripts].map((s) => s.getAttribute('src')),
    abschnitte: [...document.querySelectorAll('aside h2')].map((h) => h.textContent),
  }));
  assert.deepEqual([s.log, s.VL, s.drop, s.check, s.leiste], [1, null, false, true, true]);
  assert.deepEqual(s.skripte, [null, 'massn.js', 'massnautor.js', 'umgebung.js', 'fundfotos.js', 'schaeden.js', 'inspektion.js', 'geschosse.js', 'gebaeude3d.js', 'dokumente.js', 'schacht.js', 'innen.js', 'innensync.js', 'innenplatz.js', 'sanbilder.js', 'sanierung.js', 'kamera.js', 'planrahmen.js', 'zustand.js', 'messen.js', 'tabelle.js', 'ortslink.js', 'update.js', 'suche.js', 'uebersicht.js', 'abwicklung.js', 'tasten.js']);
  assert.deepEqual(s.abschnitte, ['Übersicht', 'Leitungen', 'Schacht', 'Amtliche 3D-Gebäude', 'Berichte und Pläne', 'Nennweiten- und Materialwechsel', 'Sanierungsmaßnahmen', 'Umgebungsfotos', 'Video', 'Abwicklung', 'Inspektionen', 'Feststellungen', 'Schächte', 'Prüfprotokoll']);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Mit App-Brücke: Projekt übergeben, 204 lässt den Starthinweis stehen, Wiederprüfung beim Sichtbarwerden', async () => {
  let { page, fehler } = await seite({ bruecke: true, index204: true });
  await warteAufLog(page, /gestartet \(installierte App\) ·/);
  await page.waitForTimeout(300);
  assert.deepEqual(await page.evaluate(() => [window.__vl.state().log.length, document.querySelector('#drop').hidden]), [1, false]);
  await page.close();

  ({ page, fehler } = await seite({ bruecke: true }));
  await warteAufLog(page, /Quelle: App \(Doppelklick \/ Öffnen mit\) · rahmen\.vl3d/);
  const uebergeben = () => page.evaluate(() => window.__vl.state().log.filter((z) => z.includes('Projekt von der App übergeben')).length);
  // Gleiche Kennung: nichts geschieht.
  await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
  await page.waitForTimeout(300);
  assert.equal(await uebergeben(), 1);
  // Eine andere Kennung des Lesedienstes öffnet neu.
  await page.evaluate(() => { window.__vl.state().VL.kennung = 'vorher'; document.dispatchEvent(new Event('visibilitychange')); });
  await page.waitForFunction(() => window.__vl.state().log.filter((z) => z.includes('Quelle: App')).length === 2);
  assert.equal(await uebergeben(), 2);
  assert.deepEqual(fehler, []);
  await page.close();
});

// Codec-Abfrage und Video starten in WebKit GStreamer auf dem Hauptfaden der Seite; das erste Bild
// des übergebenen Projekts braucht beides nicht. Mitgeschrieben wird die Zahl der Bilder bei jedem Aufruf.
function brueckeMitMedienMitschrift() {
  window.__vlBruecke = { basis: () => 'vl/', invoke: () => Promise.reject(new Error('nicht verfügbar')) };
  window.__medien = [];
  const bilder = () => (window.__vl ? window.__vl.state().frames : -1);
  const abfrage = HTMLMediaElement.prototype.canPlayType;
  HTMLMediaElement.prototype.canPlayType = function (typ) {
    window.__medien.push(['canPlayType', bilder()]);
    return abfrage.call(this, typ);
  };
  const src = Object.getOwnPropertyDescriptor(HTMLMediaElement.prototype, 'src');
  Object.defineProperty(HTMLMediaElement.prototype, 'src', {
    ...src,
    set(wert) {
      window.__medien.push(['src', bilder(), this.id]);
      src.set.call(this, wert);
    },
  });
}

test('Mit App-Brücke: Codecs und Video des Startprojekts erst nach dem ersten Bild, die Startzeile danach', async () => {
  const fehler = [];
  const page = await neueSeite(browser, { fehler, viewport: { width: 1400, height: 900 }, vorab: brueckeMitMedienMitschrift });
  await page.goto(demoDienst.url);
  await warteAufLog(page, /gestartet \(installierte App\) ·.* · H\.264: /);
  await page.waitForFunction(() => document.querySelector('#video').currentSrc !== '');
  const { medien, log } = await page.evaluate(() => ({ medien: window.__medien, log: window.__vl.state().log }));
  const aufrufe = (art) => medien.filter((m) => m[0] === art);
  assert.equal(aufrufe('canPlayType').length, 2, JSON.stringify(medien));
  assert.deepEqual(aufrufe('src').map((m) => m[2]), ['video'], JSON.stringify(medien));
  for (const m of medien) assert.ok(m[1] >= 1, 'vor dem ersten Bild: ' + JSON.stringify(m));
  const nr = (muster) => log.findIndex((z) => muster.test(z));
  assert.ok(nr(/\] 3D: /) >= 0 && nr(/\] 3D: /) < nr(/gestartet/), log.join('\n'));
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Bis 900 px eine Spalte: Bühne 52 % hoch, Seitenleiste darunter', async () => {
  const { page } = await seite({ viewport: { width: 800, height: 1000 } });
  const s = await page.evaluate(() => {
    const buehne = document.querySelector('#stage').getBoundingClientRect();
    const leiste = document.querySelector('aside').getBoundingClientRect();
    return { hoehe: Math.round(buehne.height), unter: leiste.top >= buehne.bottom - 1, breite: Math.round(leiste.width),
      hilfe: getComputedStyle(document.querySelector('#overlay')).display };
  });
  assert.deepEqual(s, { hoehe: 520, unter: true, breite: 800, hilfe: 'none' });
  await page.screenshot({ path: join(ordner, 'schmal.png') });
  const breit = await seite();
  const b = await breit.page.evaluate(() => Math.round(document.querySelector('aside').getBoundingClientRect().width));
  assert.equal(b, 380);
  if (process.env.VL_BILDER && process.env.VL_BILDER !== '0') await breit.page.screenshot({ path: join(process.env.VL_BILDER, 'rahmen.png') });
  await breit.page.close();
  await page.close();
});

test('Bühne: Verlauf von #192c42 (50 % quer, 40 % hinab) zu #0a1421 an den Ecken', async () => {
  const { page, fehler } = await seite();
  await warteAufLog(page, /gestartet/);
  // Starthinweis und Hilfezeile liegen über dem Verlauf; für die Messung weg damit.
  await page.evaluate(() => { for (const id of ['#drop', '#overlay']) document.querySelector(id).style.display = 'none'; });
  const box = await page.evaluate(() => {
    const r = document.querySelector('#stage').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
  const w = Math.round(box.width), h = Math.round(box.height);
  // [Ort, erwartete Farbe]; Skia darf den Verlauf um eine Stufe dithern.
  const faelle = [[[Math.round(w / 2), Math.round(h * 0.4)], [0x19, 0x2c, 0x42]], [[1, 1], [0x0a, 0x14, 0x21]],
    [[w - 2, h - 2], [0x0a, 0x14, 0x21]], [[w - 2, 1], [0x0a, 0x14, 0x21]]];
  const farben = [];
  for (const [[x, y]] of faelle) farben.push((await bildpunkte(page, { x: box.x + x, y: box.y + y, width: 1, height: 1 }))[0]);
  faelle.forEach(([ort, soll], i) => {
    assert.ok(farben[i].every((k, j) => Math.abs(k - soll[j]) <= 1), ort + ': ' + farben[i] + ' statt ' + soll);
  });
  assert.deepEqual(fehler, []);
  await page.close();
});
