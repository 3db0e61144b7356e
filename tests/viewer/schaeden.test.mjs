// Schadensmodus in echtem Chromium: Klassen und Kugelfarben, Filterleiste mit ihrer Klickfolge,
// Klassenmarken und Abdunkeln in der Liste, Fotos im Plan (Schlüssel, Entzerren, Großansicht),
// Fotoadressen je Projekt; Bildschirmfotos der Demo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, vlServe, packen, warteAufLog, DEMO, BAU, WURZEL, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

const JPEG = readFileSync(join(WURZEL, 'beispiele', 'demo', 'foto', 'L1_002.jpg'));
const JPEG2 = readFileSync(join(WURZEL, 'beispiele', 'demo', 'foto', 'L1_008.jpg'));
// Ein Bildpunkt als PNG: genügt, um die Art der Adresse zu prüfen.
const PNG = Buffer.from('iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==', 'base64');

demoUmgebung(fehler, {}, async (s) => {
  // Die Seite kommt ohne Projekt vom Dienst; Projekte werden wie vom Nutzer gewählt geöffnet.
  ({ ordner, browser, dienst, page } = s);
});

async function oeffnen(p, projekt, dateien = {}) {
  await projektOeffnen(p, ordner, projekt, dateien);
  // Der Filter überdauert das Öffnen; jeder Test beginnt mit allem gezeigt im Bestand.
  await p.evaluate(() => { Object.assign(ANS.sk, { A: true, B: true, C: true, beob: true }); modusWaehlen('bestand'); });
}

const modus = (m) => page.click(`[data-modus="${m}"]`);
const nahe = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;
const farbeNahe = (a, b) => a && b && a.length === 3 && a.every((x, i) => nahe(x, b[i]));

// Ohne Klassen; XYZ steht nicht in der Farbtabelle der Codes.
const OHNE = {
  name: 'Ohne Klassen',
  leitungen: [{ id: 'O1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 200, feststellungen: [
    { station: 1, code: 'BAB', text: 'Riss' },
    { station: 3, code: 'BCA', text: 'Anschluss', klasse: '' },
    { station: 5, code: 'XYZ', text: 'Unbekannt', klasse: 'X' },
  ] }],
};

// Zwei Leitungen; die Klassen stehen in verschiedener Schreibweise in den Daten.
const KLASSEN = {
  name: 'Klassen',
  leitungen: [
    { id: 'K1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 200, feststellungen: [
      { station: 1, code: 'BCD', text: 'Rohranfang' },
      { station: 2, code: 'BAB', text: 'Riss', klasse: 'A', uhr: [12] },
      { station: 3, code: 'BAJ', text: 'Versatz', klasse: ' b ' },
      { station: 4, code: 'BAB', text: 'Riss X', klasse: 'X', uhr: [3] },
      { station: 6, code: 'BAB', text: 'Riss ohne Klasse', uhr: [3] },
      { station: 7, code: 'BBA', text: 'Wurzel', klasse: 'c' },
      { station: 8, code: 'BCA', text: 'Anschluss', klasse: '' },
    ] },
    { id: 'K2', achse: [[0, 6, 0], [10, 6, 0]], inspektionslaenge: 10, dn: 200, feststellungen: [
      { station: 5, code: 'BAF', text: 'Oberfläche', klasse: 'B' },
    ] },
  ],
};
// Was die Daten meinen, unabhängig vom Modul: Klasse je Feststellung von K1, dann K2.
const K1_KLASSE = [null, 'A', 'B', null, null, 'C', null];
const K2_KLASSE = ['B'];

const KUGEL = { A: [0.9, 0.28, 0.3], B: [0.96, 0.65, 0.14], C: [0.25, 0.75, 0.44] };
const gedaempft = (c) => c.map((x) => 0.8 * x + 0.1);

test('Ohne Schadensklassen: gedämpfte Codefarben, Zähler (0) und Hinweis, mit Haken der andere Hinweis', async () => {
  await oeffnen(page, OHNE);
  assert.equal(await page.evaluate(() => document.querySelector('#skFilter').hidden), true);
  await modus('schaden');
  const s = await page.evaluate(() => ({
    farben: P.leitungen[0].feststellungen.map(schadenFarbe),
    hat: skHatKlassen(),
    knoepfe: [...document.querySelectorAll('#skFilter button')].map((b) => [b.textContent, b.title, b.classList.contains('active')]),
    hinweis: [...document.querySelectorAll('#skFilter .skhinweis')].map((h) => [h.textContent, h.title]),
    sichtbar: !document.querySelector('#skFilter').hidden,
    nachSchaden: document.querySelector('[data-modus="schaden"]').nextElementSibling.id,
    // Die Filterleiste hat keinen eigenen Kasten: ihre Knöpfe stehen in der Zeile der Werkzeugleiste.
    anzeige: getComputedStyle(document.querySelector('#skFilter')).display,
    zeile: document.querySelector('#skFilter button').getBoundingClientRect().top === document.querySelector('[data-modus="schaden"]').getBoundingClientRect().top,
  }));
  assert.equal(s.hat, false);
  assert.ok(farbeNahe(s.farben[0], gedaempft([0.97, 0.44, 0.44])), JSON.stringify(s.farben[0]));
  assert.ok(farbeNahe(s.farben[1], gedaempft([0.34, 0.85, 0.94])), JSON.stringify(s.farben[1]));
  assert.ok(farbeNahe(s.farben[2], [0.55, 0.62, 0.7]), JSON.stringify(s.farben[2]));
  assert.equal(s.sichtbar, true);
  assert.equal(s.nachSchaden, 'skFilter');
  assert.deepEqual([s.anzeige, s.zeile], ['contents', true]);
  assert.deepEqual(s.knoepfe, [
    ['Alle Feststellungen', 'Alle Feststellungen zeigen, auch Beobachtungen ohne Schadensklasse', true],
    ['sehr stark (0)', 'Schadensklasse A: sehr stark', false],
    ['mittel (0)', 'Schadensklasse B: mittel', false],
    ['sehr gering (0)', 'Schadensklasse C: sehr gering', false],
  ]);
  assert.deepEqual(s.hinweis, [['Keine Schadensklassen in dieser Projektdatei',
    'Die Schadensklassen kommen aus der Kummert-XML (Feld HZ011). Projektdateien aus älteren Studio-Fassungen enthalten sie noch nicht.']]);

  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.screenshot({ path: join(bilder, 'schaeden-ohne-klassen.png'), clip: { x: 0, y: 0, width: 1020, height: 260 } });
  }

  // Der Haken der Autorenanwendung ändert nur den Text; die Seite ruft ihn nie.
  const mitHaken = await page.evaluate(() => {
    let gerufen = 0;
    window.__vlKummertErgaenzen = () => { gerufen++; };
    skLeiste();
    const text = document.querySelector('#skFilter .skhinweis').textContent;
    document.querySelector('#skFilter .skhinweis').click();
    delete window.__vlKummertErgaenzen;
    skLeiste();
    return { text, gerufen, danach: document.querySelector('#skFilter .skhinweis').textContent };
  });
  assert.deepEqual(mitHaken, { text: 'Keine Schadensklassen im Projekt – „Aus Kummert ergänzen“', gerufen: 0,
    danach: 'Keine Schadensklassen in dieser Projektdatei' });
  await modus('bestand');
  assert.equal(await page.evaluate(() => document.querySelector('#skFilter').hidden), true);
  assert.deepEqual(fehler, []);
});

// Fängt das hochgeladene Netz ab und misst je Feststellung der gewählten Leitung ihre Kugel:
// Eckpunkte in der Farbe der Feststellung nahe ihrem Ort am Umfang.
function kugelnMessen() {
  return page.evaluate(() => {
    const echt = window.netzHochladen;
    let daten = null;
    window.netzHochladen = (d) => { daten = Float32Array.from(d); echt(d); };
    try { buildMesh(); } finally { window.netzHochladen = echt; }
    const l = P.leitungen[sel];
    const r = innenRadius(dnWert(l.dn)), ra = aussenRadius(r);
    return l.feststellungen.map((e) => {
      const farbe = schadenFarbe(e);
      if (!farbe) return null;
      const c = markerPos(l, e, ra);
      let n = 0, radius = 0;
      for (let i = 0; i < daten.length; i += 9) {
        const gleich = Math.abs(daten[i + 6] - farbe[0]) < 1e-5 && Math.abs(daten[i + 7] - farbe[1]) < 1e-5 && Math.abs(daten[i + 8] - farbe[2]) < 1e-5;
        const d = Math.hypot(daten[i] - c[0], daten[i + 1] - c[1], daten[i + 2] - c[2]);
        if (gleich && d < 0.5) { n++; radius = Math.max(radius, d); }
      }
      return { n, radius, farbe };
    });
  });
}

test('Klassen aus den Daten: „ b “ zählt als B, „X“ ist Beobachtung mit der größeren Kugel', async () => {
  await oeffnen(page, KLASSEN);
  await page.evaluate(() => selectLine(0));
  await modus('schaden');
  const knoepfe = await page.evaluate(() => [...document.querySelectorAll('#skFilter button')].map((b) => b.textContent));
  assert.deepEqual(knoepfe, ['Alle Feststellungen', 'sehr stark (1)', 'mittel (2)', 'sehr gering (1)']);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#skFilter .skhinweis').length), 0);

  const kugeln = await kugelnMessen();
  K1_KLASSE.forEach((k, i) => {
    if (k) assert.ok(farbeNahe(kugeln[i].farbe, KUGEL[k]), i + ': ' + JSON.stringify(kugeln[i].farbe));
    assert.equal(kugeln[i].n, 8 * 8 * 6, 'Feststellung ' + i);
  });
  // „X“ und die Feststellung ohne Klasse: gleicher Code, gleiche Uhrlage, gleiche Farbe; nur die Größe unterscheidet.
  assert.ok(farbeNahe(kugeln[3].farbe, gedaempft([0.97, 0.44, 0.44])));
  assert.ok(farbeNahe(kugeln[4].farbe, kugeln[3].farbe));
  const r = 0.1; // DN 200
  assert.ok(nahe(kugeln[4].radius, r * 0.9, 1e-5), String(kugeln[4].radius));
  assert.ok(nahe(kugeln[3].radius, r * 0.9 * 1.15, 1e-5), String(kugeln[3].radius));
  // Ohne Uhrlage die große Kugel; leere Klasse zählt nicht als gesetzt.
  assert.ok(nahe(kugeln[6].radius, r * 1.9, 1e-5), String(kugeln[6].radius));
  assert.ok(nahe(kugeln[2].radius, r * 1.9 * 1.15, 1e-5), String(kugeln[2].radius));
  assert.deepEqual(fehler, []);
});

// Unterschied der Eckpunkte zwischen „Schäden“ und „Bestand“: die Kugeln, 8 × 8 an K1 (gewählt), 6 × 6 an K2.
async function kugelEcken() {
  return page.evaluate(() => {
    const vorher = ANS.modus;
    ANS.modus = 'bestand'; buildMesh();
    const ohne = vertCount;
    ANS.modus = 'schaden'; buildMesh();
    const mit = vertCount;
    ANS.modus = vorher; buildMesh();
    return mit - ohne;
  });
}
function erwarteteEcken(sichtbar) {
  const an = (k) => sichtbar[k || 'beob'];
  return K1_KLASSE.filter(an).length * 384 + K2_KLASSE.filter(an).length * 216;
}
const filterZustand = () => page.evaluate(() => ({
  sk: { ...ANS.sk },
  aktiv: [...document.querySelectorAll('#skFilter button.active')].map((b) => b.dataset.sk),
  gedimmt: [...document.querySelectorAll('#events .ev')].map((z) => z.classList.contains('skaus')),
}));

test('Filter: alle → nur B → A und B → wieder alle, Beobachtungen eingeschlossen', async () => {
  await oeffnen(page, KLASSEN);
  await page.evaluate(() => selectLine(0));
  await modus('schaden');
  const alle = { A: true, B: true, C: true, beob: true };
  const schritte = [
    { klick: null, sk: alle, aktiv: ['alle'] },
    { klick: 'B', sk: { A: false, B: true, C: false, beob: false }, aktiv: ['B'], aussehen: true },
    { klick: 'A', sk: { A: true, B: true, C: false, beob: false }, aktiv: ['A', 'B'] },
    { klick: 'A', sk: { A: false, B: true, C: false, beob: false }, aktiv: ['B'] },
    { klick: 'B', sk: alle, aktiv: ['alle'] },
    { klick: 'C', sk: { A: false, B: false, C: true, beob: false }, aktiv: ['C'] },
    { klick: 'alle', sk: alle, aktiv: ['alle'] },
  ];
  for (const s of schritte) {
    const ecken0 = await page.evaluate(() => vertCount);
    if (s.klick) await page.click(`#skFilter [data-sk="${s.klick}"]`);
    const z = await filterZustand();
    const name = 'nach ' + (s.klick || 'Start');
    assert.deepEqual(z.sk, s.sk, name);
    assert.deepEqual(z.aktiv, s.aktiv, name);
    assert.deepEqual(z.gedimmt, K1_KLASSE.map((k) => !s.sk[k || 'beob']), name);
    assert.equal(await kugelEcken(), erwarteteEcken(s.sk), name);
    // Der Klick selbst hat das Netz neu gebaut.
    if (s.klick) assert.notEqual(await page.evaluate(() => vertCount), ecken0, name);
    if (s.aussehen) {
      // Aktive Klasse: 35 % Klassenfarbe in #192b40, Rand in der Klassenfarbe; der Punkt davor in ihr.
      const aussehen = await page.evaluate(() => {
        const b = document.querySelector('#skFilter [data-sk="B"]'), s = getComputedStyle(b), p = getComputedStyle(b, '::before');
        const a = getComputedStyle(document.querySelector('#skFilter [data-sk="A"]'));
        return { hinten: s.backgroundColor, rand: s.borderTopColor, punkt: [p.width, p.height, p.backgroundColor, p.borderTopLeftRadius],
          inaktiv: a.backgroundColor };
      });
      assert.deepEqual(aussehen, { hinten: 'rgb(102, 86, 54)', rand: 'rgb(245, 165, 36)', punkt: ['10px', '10px', 'rgb(245, 165, 36)', '50%'],
        inaktiv: 'rgb(25, 43, 64)' });
    }
  }
  // Beobachtungen zusammen mit nur einem Teil der Klassen gibt es über die Knöpfe nicht; steht
  // es so im Filter, schaltet der nächste Klassenklick sie ab.
  await page.evaluate(() => { Object.assign(ANS.sk, { A: false, B: false, C: true, beob: true }); skLeiste(); });
  assert.deepEqual((await filterZustand()).aktiv, ['C']);
  await page.click('#skFilter [data-sk="A"]');
  assert.deepEqual((await filterZustand()).sk, { A: true, B: false, C: true, beob: false });
  await page.click('#skFilter [data-sk="alle"]');
  assert.deepEqual(fehler, []);
});

test('Feststellungsliste: Klassenmarken in jedem Modus, Abdunkeln nur bei „Schäden“; „Bestand“ räumt Filter und Bilder ab', async () => {
  await oeffnen(page, KLASSEN);
  await page.evaluate(() => selectLine(0));
  const marken = () => page.evaluate(() => [...document.querySelectorAll('#events .evb')].map((b) =>
    [...b.querySelectorAll('.skb')].map((m) => m.textContent + '|' + m.title).join(',')));
  const erwartet = K1_KLASSE.map((k) => (k ? k + '|Schadensklasse ' + k + ': ' + { A: 'sehr stark', B: 'mittel', C: 'sehr gering' }[k] : ''));
  assert.deepEqual(await marken(), erwartet);
  await page.evaluate(() => { skListe(); skListe(); });
  assert.deepEqual(await marken(), erwartet, 'keine doppelten Marken');
  assert.deepEqual((await filterZustand()).gedimmt, K1_KLASSE.map(() => false));

  const stil = await page.evaluate(() => {
    const m = document.querySelector('#events .skb');
    const b = m.parentElement;
    const s = getComputedStyle(m);
    // Abstand zum Text: vom rechten Rand der Marke bis zum ersten Zeichen danach.
    const r = document.createRange();
    r.setStart(m.nextSibling, 0); r.setEnd(m.nextSibling, 1);
    return { erstes: b.firstChild === m, farbe: s.backgroundColor, schrift: s.color, groesse: s.fontSize, gewicht: s.fontWeight,
      hoehe: m.getBoundingClientRect().height, breite: m.getBoundingClientRect().width,
      abstand: r.getBoundingClientRect().left - m.getBoundingClientRect().right };
  });
  assert.deepEqual({ ...stil, abstand: Math.round(stil.abstand) }, { erstes: true, farbe: 'rgb(229, 72, 77)', schrift: 'rgb(255, 255, 255)',
    groesse: '11px', gewicht: '700', hoehe: 18, breite: stil.breite, abstand: 6 });
  assert.ok(stil.breite >= 18);

  await modus('schaden');
  await page.click('#skFilter [data-sk="B"]');
  await page.evaluate(() => draw());
  const imSchaden = await filterZustand();
  assert.deepEqual(imSchaden.gedimmt, K1_KLASSE.map((k) => k !== 'B'));
  assert.equal(await page.evaluate(() => getComputedStyle(document.querySelector('#events .ev.skaus')).opacity), '0.38');

  await modus('bestand');
  await page.evaluate(() => draw());
  const imBestand = await page.evaluate(() => ({
    filter: document.querySelector('#skFilter').hidden,
    bilder: document.querySelectorAll('#sfotos > *').length,
    gedimmt: document.querySelectorAll('#events .skaus').length,
  }));
  assert.deepEqual(imBestand, { filter: true, bilder: 0, gedimmt: 0 });
  assert.deepEqual(await marken(), erwartet);
  // Der Filter bleibt, wie er war, auch über den Moduswechsel.
  assert.deepEqual((await filterZustand()).sk, { A: false, B: true, C: false, beob: false });
  await modus('schaden');
  await page.click('#skFilter [data-sk="alle"]');
  await modus('bestand');
  assert.deepEqual(fehler, []);
});

// F1 liegt auf der x-Achse. e0 und e1 stehen 5 cm auseinander (ihre Bilder überlappen), e3 hat kein
// Foto, das Foto von e4 fehlt im Container. F2 liegt 5 m nördlich.
const BOESE = '<img src=x onerror="window.__boese=1">';
const BILDER = {
  name: 'Bilder',
  leitungen: [
    { id: 'F1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 300, feststellungen: [
      { station: 2, code: 'BAB', text: 'Riss ' + BOESE, klasse: 'A', uhr: [12], foto: 'foto/a.jpg' },
      { station: 2.05, code: 'BCA', text: 'Anschluss', uhr: [12], foto: 'foto/b.jpg' },
      { station: 5, code: 'BAB', text: 'ohne Foto', klasse: 'C' },
      { station: 6, code: 'BDB', text: 'Foto fehlt', foto: 'foto/fehlt.jpg' },
      { station: 8, code: 'BAJ<b>', text: 'Versatz', klasse: ' b ', foto: 'foto/c.PNG' },
    ] },
    { id: 'F2', achse: [[0, 5, 0], [10, 5, 0]], inspektionslaenge: 10, feststellungen: [
      { station: 5, code: 'BBA', text: 'Wurzel', klasse: 'C', foto: 'foto/d.jpg' },
    ] },
  ],
};
const BILDER_DATEIEN = { 'foto/a.jpg': JPEG, 'foto/b.jpg': JPEG2, 'foto/c.PNG': PNG, 'foto/d.jpg': JPEG };
const VON_OBEN = { yaw: -Math.PI / 2, pitch: 1.55, dist: 14, target: [5, 0, 0] };

// Setzt die Kamera, zeichnet sofort und liefert die Bilder mit ihrer erwarteten Lage.
function bilderNach(kamera) {
  return page.evaluate((k) => {
    Object.assign(cam, { ...k, target: k.target.slice() });
    draw();
    const kk = canvas.clientWidth / canvas.width;
    const l = P.leitungen[sel];
    const r = Math.max(0.03, dnWert(l.dn) / 2000);
    return skElemente.map(({ el, e, i }) => {
      const q = project(markerPos(l, e, 1.15 * r));
      return {
        i, titel: el.title, sichtbar: el.style.visibility !== 'hidden', links: parseFloat(el.style.left), oben: parseFloat(el.style.top),
        erwartetLinks: Number((q[0] * kk).toFixed(1)), erwartetOben: Number((q[1] * kk).toFixed(1)),
        rahmen: getComputedStyle(el).borderTopColor, marke: [...el.querySelectorAll('.skmarke')].map((m) => m.textContent).join(),
        breite: el.offsetWidth, hoehe: el.offsetHeight, src: el.querySelector('img').getAttribute('src'),
        n: el.dataset.n, alt: el.__alt === true,
      };
    });
  }, kamera);
}

test('Bilder im Plan: nur mit Foto, Titel, Rahmen und Marke, spätere überlappende verborgen, hinter der Kamera verborgen', async () => {
  await oeffnen(page, BILDER, BILDER_DATEIEN);
  await page.evaluate(() => selectLine(0));
  await modus('schaden');
  const b = await bilderNach(VON_OBEN);
  assert.deepEqual(b.map((x) => x.i), [0, 1, 4]);
  assert.deepEqual(b.map((x) => x.titel), [
    '2,00 m · BAB · Riss ' + BOESE + ' · Schadensklasse A (sehr stark)',
    '2,05 m · BCA · Anschluss',
    '8,00 m · BAJ<b> · Versatz · Schadensklasse B (mittel)',
  ]);
  assert.deepEqual(b.map((x) => x.sichtbar), [true, false, true], 'das spätere überlappende Bild ist verborgen');
  for (const x of [b[0], b[2]]) assert.deepEqual([x.links, x.oben], [x.erwartetLinks, x.erwartetOben]);
  assert.deepEqual(b.map((x) => x.rahmen), ['rgb(229, 72, 77)', 'rgb(159, 179, 200)', 'rgb(245, 165, 36)']);
  assert.deepEqual(b.map((x) => x.marke), ['A', '', 'B']);
  assert.deepEqual(b.map((x) => [x.breite, x.hoehe]), [[58, 58], [58, 58], [58, 58]]);
  assert.deepEqual(b.map((x) => x.n), ['0', '1', '2']);
  // Projekttexte bleiben Text: kein eingeschleustes Element, kein Skript.
  const schutz = await page.evaluate(() => ({ bilder: document.querySelectorAll('#sfotos img').length, b: document.querySelectorAll('#sfotos b').length, boese: window.__boese }));
  assert.deepEqual(schutz, { bilder: 3, b: 0, boese: undefined });

  // Anker unten in der Mitte, 10 px über dem Punkt am Rohr; der Stiel hängt darunter.
  const lage = await page.evaluate(() => {
    const el = skElemente[0].el;
    const r = el.getBoundingClientRect(), c = canvas.getBoundingClientRect();
    const stiel = getComputedStyle(el, '::after');
    return { mitte: r.left + r.width / 2 - c.left, unten: r.bottom - c.top, links: parseFloat(el.style.left), oben: parseFloat(el.style.top),
      stiel: [stiel.width, stiel.height, stiel.backgroundColor] };
  });
  assert.ok(Math.abs(lage.mitte - lage.links) < 0.6 && Math.abs(lage.unten - (lage.oben - 10)) < 0.6, JSON.stringify(lage));
  assert.deepEqual(lage.stiel, ['2px', '9px', 'rgb(10, 20, 33)']);

  // Schmale Bildschirme: kleinere Bilder.
  await page.setViewportSize({ width: 700, height: 900 });
  assert.deepEqual((await bilderNach(VON_OBEN)).map((x) => [x.breite, x.hoehe]), [[46, 46], [46, 46], [46, 46]]);
  await page.setViewportSize({ width: 1400, height: 900 });

  // Blick von x = 7 nach Osten: e0 und e1 liegen hinter der Kamera, e4 davor.
  const hinten = await bilderNach({ yaw: Math.PI, pitch: 0, dist: 1, target: [8, 0, 0] });
  assert.deepEqual(hinten.map((x) => x.sichtbar), [false, false, true]);

  // Symbole aus: keine Bilder; wieder an: neu gebaut.
  await page.click('[data-schalter="symbole"]');
  assert.equal((await bilderNach(VON_OBEN)).length, 0);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#sfotos > *').length), 0);
  await page.click('[data-schalter="symbole"]');
  assert.equal((await bilderNach(VON_OBEN)).length, 3);
  await modus('bestand');
  assert.deepEqual(fehler, []);
});

test('Bilder werden nur bei neuem Schlüssel gebaut: Drehen verschiebt sie, Filter und Leitung bauen neu', async () => {
  await oeffnen(page, BILDER, BILDER_DATEIEN);
  await page.evaluate(() => selectLine(0));
  await modus('schaden');
  const erst = await bilderNach(VON_OBEN);
  await page.evaluate(() => { for (const { el } of skElemente) el.__alt = true; });
  const gedreht = await bilderNach({ ...VON_OBEN, yaw: -1.2, pitch: 1.1 });
  assert.deepEqual(gedreht.map((x) => x.alt), [true, true, true], 'dieselben Elemente');
  assert.deepEqual(gedreht.map((x) => x.src), erst.map((x) => x.src), 'dieselben Adressen');
  assert.notEqual(gedreht[0].links, erst[0].links);
  for (const x of gedreht.filter((y) => y.sichtbar)) assert.deepEqual([x.links, x.oben], [x.erwartetLinks, x.erwartetOben]);

  // Nur B: ein Bild, neu gebaut, mit derselben Adresse wie vorher.
  await page.click('#skFilter [data-sk="B"]');
  const nurB = await bilderNach(VON_OBEN);
  assert.deepEqual(nurB.map((x) => [x.i, x.alt, x.n]), [[4, false, '0']]);
  assert.equal(nurB[0].src, erst[2].src);
  await page.click('#skFilter [data-sk="alle"]');

  // Andere Leitung: nur deren Bilder.
  await page.evaluate(() => selectLine(1));
  const f2 = await bilderNach({ ...VON_OBEN, target: [5, 5, 0] });
  assert.deepEqual(f2.map((x) => [x.titel, x.sichtbar]), [['5,00 m · BBA · Wurzel · Schadensklasse C (sehr gering)', true]]);
  await modus('bestand');
  assert.deepEqual(fehler, []);
});

test('Antippen eines Bildes öffnet die Großansicht mit allen Fotos der Leitung ab diesem', async () => {
  await oeffnen(page, BILDER, BILDER_DATEIEN);
  await page.evaluate(() => selectLine(0));
  await modus('schaden');
  await bilderNach(VON_OBEN);
  // Die Großansicht selbst gehört zu den Umgebungsfotos; hier zählt, womit sie gerufen wird.
  await page.evaluate(() => {
    window.__echtZeigeBilder = window.zeigeBilder;
    window.__gross = [];
    window.zeigeBilder = (liste, nr) => window.__gross.push({ liste: liste.map((x) => ({ url: x.url, text: x.text })), nr });
  });
  try {
    const vorher = await page.evaluate(() => ({ sel }));
    await page.locator('#sfotos .sfoto').nth(2).click();
    const r = await page.evaluate(() => ({ gross: window.__gross, sel, srcs: skElemente.map(({ el }) => el.querySelector('img').getAttribute('src')) }));
    assert.equal(r.sel, vorher.sel, 'das Antippen wählt keine Leitung');
    assert.equal(r.gross.length, 1);
    assert.equal(r.gross[0].nr, 2);
    assert.deepEqual(r.gross[0].liste.map((x) => x.text), [
      'F1 · 2,00 m · BAB · Riss ' + BOESE + ' · Schadensklasse A (sehr stark)',
      'F1 · 2,05 m · BCA · Anschluss',
      'F1 · 8,00 m · BAJ<b> · Versatz · Schadensklasse B (mittel)',
    ]);
    assert.deepEqual(r.gross[0].liste.map((x) => x.url), r.srcs, 'eine Adresse je Foto');
    // Das Bild selbst, nicht nur sein Rand: ein Klick auf das Foto darin.
    await page.locator('#sfotos .sfoto img').nth(0).click();
    assert.equal(await page.evaluate(() => window.__gross.at(-1).nr), 0);
    // Ohne Fotos geschieht nichts.
    await page.evaluate(() => selectLine(1));
    await page.click('#skFilter [data-sk="A"]');
    assert.equal(await page.evaluate(() => { skBildGross(0); return window.__gross.length; }), 2);
    await page.click('#skFilter [data-sk="alle"]');
  } finally {
    await page.evaluate(() => { window.zeigeBilder = window.__echtZeigeBilder; delete window.__echtZeigeBilder; });
  }
  await modus('bestand');
  assert.deepEqual(fehler, []);
});

test('Fotoadressen: eine je Foto; 50 Leitungswechsel lassen die lebenden Objektadressen nicht wachsen; ein neues Projekt gibt sie frei', async (t) => {
  const eigeneFehler = [];
  const p = await neueSeite(browser, { fehler: eigeneFehler, viewport: { width: 1400, height: 900 } });
  // Jede Objektadresse wird mitgeschrieben, bis sie freigegeben ist, dazu die Art ihres Inhalts.
  await p.addInitScript(() => {
    const machen = URL.createObjectURL.bind(URL), freigeben = URL.revokeObjectURL.bind(URL);
    window.__lebend = new Set();
    window.__art = new Map();
    URL.createObjectURL = (x) => { const u = machen(x); window.__lebend.add(u); window.__art.set(u, x.type); return u; };
    URL.revokeObjectURL = (u) => { window.__lebend.delete(u); freigeben(u); };
  });
  const dienst = await vlServe(DEMO);
  try {
    await p.goto(dienst.url);
    await p.setInputFiles('#file', DEMO);
    await warteAufLog(p, /3D: /);
    await p.click('[data-modus="schaden"]');
    const r = await p.evaluate(() => {
      const n = P.leitungen.length, lebend = [];
      for (let k = 0; k < 50; k++) {
        selectLine(k % n);
        draw();
        lebend.push(window.__lebend.size);
      }
      const fotos = new Set(P.leitungen.flatMap((l) => (l.feststellungen || []).filter((e) => e.foto).map((e) => e.foto)));
      const nameA = [...skUrls.keys()][0], vor = window.__lebend.size;
      return { n, lebend, fotos: fotos.size, gemerkt: skUrls.size, nochmal: skUrl(nameA) === skUrls.get(nameA) && window.__lebend.size === vor,
        alleLebend: [...skUrls.values()].every((u) => window.__lebend.has(u)), adressen: [...skUrls.values()] };
    });
    t.diagnostic('lebende Objektadressen je Auswahl: ' + r.lebend.join(','));
    // Nach der ersten Runde wiederholt sich jede Zahl, Leitung für Leitung.
    for (let k = 2 * r.n; k < 50; k++) assert.equal(r.lebend[k], r.lebend[k - r.n], 'Auswahl ' + k + ': ' + r.lebend.join(','));
    assert.ok(r.lebend[49] <= r.fotos + 2, r.lebend.join(','));
    assert.equal(r.gemerkt, r.fotos, 'jedes gezeigte Foto hat genau eine Adresse');
    assert.equal(r.nochmal, true);
    assert.equal(r.alleLebend, true);

    // Im Bestand baut das nächste Bild keine Fotos: so zählt nur, was das Öffnen freigibt.
    await p.click('[data-modus="bestand"]');
    // PNG nach der Endung, auch groß geschrieben; sonst JPEG.
    const projekt = { ...BILDER, name: 'Arten' };
    const datei = packen(ordner, 'arten', { 'project.json': JSON.stringify(projekt), ...BILDER_DATEIEN });
    await p.setInputFiles('#file', datei);
    await p.waitForFunction(() => window.__vl.state().P.name === 'Arten');
    const frei = await p.evaluate((alt) => ({ nochLebend: alt.filter((u) => window.__lebend.has(u)).length, gemerkt: skUrls.size }), r.adressen);
    assert.deepEqual(frei, { nochLebend: 0, gemerkt: 0 });
    const arten = await p.evaluate(() => ['foto/c.PNG', 'foto/a.jpg'].map((name) => window.__art.get(skUrl(name))));
    assert.deepEqual(arten, ['image/png', 'image/jpeg']);
    assert.deepEqual(eigeneFehler, []);
  } finally {
    dienst.beenden();
    await p.close();
  }
});

test('Demo im Modus „Schäden“: Fotos der gewählten Leitung im Plan, Filter B; Bildschirmfotos', async () => {
  const dienst = await vlServe(DEMO);
  const eigeneFehler = [];
  const p = await neueSeite(browser, { fehler: eigeneFehler, viewport: { width: 1400, height: 900 } });
  const bilder = process.env.VL_BILDER !== '0' ? process.env.VL_BILDER || join(BAU, 'testbilder') : null;
  if (bilder) mkdirSync(bilder, { recursive: true });
  try {
    await p.goto(dienst.url + '#app');
    await warteAufLog(p, /3D: /);
    await p.click('[data-modus="schaden"]');
    // Schräg von oben auf die erste Haltung.
    const zeigen = async () => {
      await p.evaluate(() => {
        const a = P.leitungen[sel].achse;
        Object.assign(cam, { yaw: -1.35, pitch: 0.95, dist: 28, target: a[0].map((x, k) => (x + a[a.length - 1][k]) / 2) });
        draw();
      });
      // Gezeigte Bilder im Plan; weiter draußen lädt das Foto erst, wenn es ins Bild kommt.
      await p.evaluate(() => {
        window.__imPlan = () => {
          const c = canvas.getBoundingClientRect();
          return [...document.querySelectorAll('#sfotos .sfoto')].filter((b) => {
            const r = b.getBoundingClientRect();
            return b.style.visibility !== 'hidden' && r.left >= c.left && r.right <= c.right && r.top >= c.top && r.bottom <= c.bottom;
          });
        };
      });
      await p.waitForFunction(() => window.__imPlan().every((b) => b.querySelector('img').complete));
      return p.evaluate(() => {
        const im = window.__imPlan();
        return { leitung: P.leitungen[sel].id, im: im.length, geladen: im.filter((b) => b.querySelector('img').naturalWidth > 0).length,
          alle: document.querySelectorAll('#sfotos .sfoto').length };
      });
    };
    const alle = await zeigen();
    assert.equal(alle.leitung, 'S1-S2');
    assert.equal(alle.alle, 9, 'neun Feststellungen der Haltung haben ein Foto');
    assert.ok(alle.im >= 5 && alle.geladen === alle.im, JSON.stringify(alle));
    if (bilder) await p.screenshot({ path: join(bilder, 'schaeden-plan.png') });

    await p.click('#skFilter [data-sk="B"]');
    const nurB = await zeigen();
    assert.equal(nurB.alle, 2);
    assert.equal(nurB.geladen, nurB.im);
    if (bilder) await p.screenshot({ path: join(bilder, 'schaeden-filter-b.png') });
    await p.click('#skFilter [data-sk="alle"]');
    await zeigen();

    // Mit der Großansicht der Umgebungsfotos öffnet das Antippen das Foto groß.
    if (await p.evaluate(() => typeof zeigeBilder === 'function')) {
      await p.locator('#sfotos .sfoto').nth(1).click();
      await p.waitForFunction(() => !document.querySelector('#fotoGross').hidden);
      if (bilder) await p.screenshot({ path: join(bilder, 'schaeden-gross.png') });
      await p.keyboard.press('Escape');
    }
    assert.deepEqual(eigeneFehler, []);
  } finally {
    await p.close();
    dienst.beenden();
  }
});
