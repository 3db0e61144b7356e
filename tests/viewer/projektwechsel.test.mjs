// Wechsel des Projekts: ein Öffnen gilt ganz oder gar nicht, die Prüfung zählt das geprüfte Projekt,
// die Wiederprüfung der App lässt ein in der Seite gewähltes Projekt stehen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { vlServe, packen, bytesErsetzen, warteAufLog, neueSeite, brueckeOhneApp } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser;

seitenUmgebung((u) => { ({ ordner, browser } = u); });

const achse = (y) => [[0, y, -2], [10, y, -2.2]];
const projekt = (name, ids) => JSON.stringify({
  name,
  leitungen: ids.map((id, i) => ({ id, achse: achse(3 * i), inspektionslaenge: 10, dn: 200,
    feststellungen: [{ station: 1 + i, code: 'BAB', text: 'Riss in ' + id }] })),
});

async function seiteUnter(url) {
  const meldungen = [];
  const page = await neueSeite(browser, { fehler: meldungen, fehlerVorsatz: 'Seitenfehler: ', viewport: { width: 1400, height: 900 } });
  await page.goto(url);
  return { page, meldungen };
}

// Was die Seite vom aktuellen Projekt zeigt: Handle, Auswahl, Kamera, Rahmen und Seitenleiste.
const anblick = (page) => page.evaluate(() => {
  const { VL, P, sel, cam } = window.__vl.state();
  const text = (s) => document.querySelector(s).textContent;
  return {
    datei: VL ? VL.file.name : null, name: P ? P.name : null, sel, cam,
    drop: document.querySelector('#drop').hidden, leiste: document.querySelector('#toolbar').hidden,
    pruefen: document.querySelector('#check').disabled, innen: document.querySelector('#innenBtn').disabled,
    projname: text('#projname'), leitungen: [...document.querySelectorAll('#lines button')].map((b) => b.textContent),
    richtung: text('#richtung'), feststellungen: text('#events'), wechsel: text('#wechsel'), massn: text('#massn'),
    video: text('#vinfo'), doks: document.querySelector('#doksBox').hidden,
  };
});

test('Scheitert ein späterer Schritt des Öffnens, bleibt das vorige Projekt oder der Start, wie es war', async () => {
  const dienst = await vlServe(packen(ordner, 'dienst', { 'project.json': projekt('Dienst', ['D']) }));
  const vorher = packen(ordner, 'vorher', { 'project.json': projekt('Vorher', ['V1', 'V2']) });
  const kaputt = packen(ordner, 'kaputt', { 'project.json': projekt('Kaputt', ['K1', 'K2', 'K3']) });
  // Schritte, die nach dem Umschalten auf das neue Projekt laufen: die Werkzeugleiste eines Moduls
  // und ein Abschnitt der Seitenleiste. Der Fehler trifft nur das Projekt „Kaputt“.
  const stellen = ['gebaeude3dLeiste', 'zeigeDokumente'];
  try {
    for (const stelle of stellen) {
      for (const mitVorigem of [false, true]) {
        const fall = stelle + (mitVorigem ? ' nach einem Projekt' : ' auf dem Startbild');
        const { page, meldungen } = await seiteUnter(dienst.url);
        try {
          await page.evaluate((name) => {
            const echt = window[name];
            window[name] = (...args) => {
              if (window.__vl.state().P && window.__vl.state().P.name === 'Kaputt') throw new Error('Schritt gescheitert');
              return echt(...args);
            };
          }, stelle);
          if (mitVorigem) {
            await page.setInputFiles('#file', vorher);
            await warteAufLog(page, /3D: /);
            await page.click('#lines button:nth-child(2)');
            await page.evaluate(() => { cam.yaw = 1.25; cam.dist = 17; });
          }
          const davor = await anblick(page);
          await page.setInputFiles('#file', kaputt);
          await warteAufLog(page, /FEHLER: /);
          assert.deepEqual(await anblick(page), davor, fall);
          assert.deepEqual(meldungen, ['Dialog: Projektdatei kann nicht geöffnet werden:\nSchritt gescheitert'], fall);
          const log = await page.evaluate(() => window.__vl.state().log);
          assert.match(log[log.length - 1], /\] FEHLER: Schritt gescheitert$/, fall);
          assert.equal(await page.evaluate(() => document.querySelector('#log').lastElementChild.className), 'err', fall);
          if (mitVorigem) {
            assert.equal(davor.sel, 1, fall);
            assert.deepEqual(davor.leitungen.map((t) => t.split(' ·')[0]), ['V1', 'V2'], fall);
          } else {
            assert.deepEqual([davor.datei, davor.drop, davor.leitungen], [null, false, []], fall);
          }
          // Der Plan zeichnet weiter das, was gilt.
          await page.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
          assert.equal(await page.evaluate(() => document.querySelectorAll('#labels span').length > 0), mitVorigem, fall);
          // Ein danach gewähltes gesundes Projekt öffnet wie immer.
          await page.setInputFiles('#file', vorher);
          await page.waitForFunction((n) => window.__vl.state().log.filter((z) => z.includes('3D: ')).length === n, mitVorigem ? 2 : 1);
          assert.equal(await page.evaluate(() => window.__vl.state().P.name), 'Vorher', fall);
        } finally {
          await page.close();
        }
      }
    }
  } finally {
    dienst.beenden();
  }
});

test('Datei prüfen: Manifest ohne Dateiliste und Ergebniszeile des geprüften Projekts', async () => {
  const ohneListe = packen(ordner, 'ohneliste', { 'project.json': projekt('Ohne Liste', ['O']) });
  bytesErsetzen(ohneListe, '"dateien"', '"dateiex"');
  const dienst = await vlServe(packen(ordner, 'gross', {
    'project.json': projekt('Geprüft', ['G']), 'foto/a.jpg': 'A', 'foto/b.jpg': 'B', 'foto/c.jpg': 'C',
  }));
  const anders = packen(ordner, 'anders', { 'project.json': projekt('Anders', ['A']) });
  try {
    // Ohne „dateien“ eine verständliche Zeile statt eines Abbruchs mitten in der Prüfung.
    let { page, meldungen } = await seiteUnter(dienst.url);
    await page.setInputFiles('#file', ohneListe);
    await warteAufLog(page, /3D: /);
    await page.click('#check');
    const zeile = await warteAufLog(page, /Prüfung abgebrochen|unversehrt|BESCHÄDIGT/);
    assert.match(zeile, /\] Prüfung abgebrochen: manifest\.json nennt keine Dateien \(„dateien“ fehlt oder ist keine Liste\)$/);
    assert.equal(await page.evaluate(() => document.querySelector('#log').lastElementChild.className), 'err');
    assert.deepEqual(meldungen, []);
    await page.close();

    // Die Prüfung des Projekts der App läuft noch (die Summe von foto/b.jpg steht aus), als der
    // Nutzer ein anderes öffnet.
    ({ page, meldungen } = await seiteUnter(dienst.url + '#app'));
    await warteAufLog(page, /3D: /);
    const dateien = await page.evaluate(() => window.__vl.state().VL.manifest.dateien.length);
    let freigeben, angehalten;
    const halt = new Promise((r) => { freigeben = r; });
    const erreicht = new Promise((r) => { angehalten = r; });
    await page.route((url) => url.pathname.endsWith('/vl/sha256/foto%2Fb.jpg'), async (route) => {
      angehalten();
      await halt;
      await route.continue();
    });
    await page.click('#check');
    await erreicht;
    await page.setInputFiles('#file', anders);
    await page.waitForFunction(() => window.__vl.state().P.name === 'Anders');
    assert.notEqual(await page.evaluate(() => window.__vl.state().VL.manifest.dateien.length), dateien);
    freigeben();
    assert.match(await warteAufLog(page, /unversehrt|BESCHÄDIGT|abgebrochen/), new RegExp('\\] Alle ' + dateien + ' Dateien unversehrt \\('));
    assert.deepEqual(meldungen, []);
    await page.close();
  } finally {
    dienst.beenden();
  }
});

test('Wiederprüfung beim Sichtbarwerden ersetzt nur das Projekt der App', async () => {
  const dienst = await vlServe(packen(ordner, 'app', { 'project.json': projekt('Aus der App', ['A']) }));
  const gewaehlt = packen(ordner, 'gewaehlt', { 'project.json': projekt('Gewählt', ['G']) });
  const meldungen = [];
  const page = await neueSeite(browser, { fehler: meldungen, fehlerVorsatz: 'Seitenfehler: ', vorab: brueckeOhneApp });
  const abrufe = [];
  page.on('request', (r) => { if (r.url().endsWith('/vl/index')) abrufe.push(r.url()); });
  try {
    await page.goto(dienst.url);
    await warteAufLog(page, /Quelle: App/);
    const uebergeben = () => page.evaluate(() => window.__vl.state().log.filter((z) => z.includes('Projekt von der App übergeben')).length);
    // Das Projekt der App mit einer anderen Kennung wird beim Sichtbarwerden ersetzt.
    await page.evaluate(() => { window.__vl.state().VL.kennung = 'vorher'; document.dispatchEvent(new Event('visibilitychange')); });
    await page.waitForFunction(() => window.__vl.state().log.filter((z) => z.includes('Quelle: App')).length === 2);
    assert.equal(await uebergeben(), 2);

    // Ein in der Seite gewähltes Projekt bleibt, auch wenn die Seite wieder sichtbar wird.
    await page.setInputFiles('#file', gewaehlt);
    await page.waitForFunction(() => window.__vl.state().P.name === 'Gewählt');
    const vorher = abrufe.length;
    for (let i = 0; i < 3; i++) await page.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await page.waitForTimeout(500);
    assert.deepEqual(await page.evaluate(() => [window.__vl.state().P.name, window.__vl.state().VL.quelle]), ['Gewählt', 'Dateiauswahl']);
    assert.equal(await uebergeben(), 2);
    assert.equal(abrufe.length, vorher);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});
