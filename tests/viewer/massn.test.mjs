// Sanierungsmaßnahmen in echtem Chromium: Bereichstexte, Farben, Reihenfolge, Verfahren aus dem
// Speicher (auch kaputt oder gesperrt), Hüllen im Netz, Lage der Beschriftungen mit Ausweichen,
// Ziehen, Seitenleiste je Leitung und Gesamtübersicht; Bildschirmfotos der Demo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, warteAufLog, BAU, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

const oeffnen = (p, projekt) => projektOeffnen(p, ordner, projekt);

const bild = (p) => p.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
const nahe = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;

function bilderOrdner() {
  if (process.env.VL_BILDER === '0') return null;
  const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
  mkdirSync(bilder, { recursive: true });
  return bilder;
}

// Eine gerade Leitung längs x; Stationen sind Meter auf der Achse.
const gerade = (id, y, laenge, extra = {}) => ({ id, achse: [[0, y, 0], [laenge, y, 0]], inspektionslaenge: laenge, dn: 200, ...extra });
const massnahme = (id, leitung, typ, von, bis, farbe, extra = {}) => ({ id, leitung, typ, von, bis, farbe, kommentar: '', ...extra });

const DREI = {
  name: 'Drei',
  leitungen: [gerade('A', 0, 40), gerade('B', 6, 25), gerade('C', 12, 10)],
  massnahmen: [
    massnahme('m1', 'A', 'Streckenliner', 0, 30, '#4c8dff', { reihenfolge: 1 }),
    massnahme('m2', 'A', 'Kurzliner', 5, 8, '#E85A60', { reihenfolge: 2, kommentar: 'vom Schacht aus' }),
    massnahme('m3', 'A', 'Fräsarbeiten', 6, 6.02, '#ffb347', { reihenfolge: 3, ausFeststellung: '6,00 m BBA Wurzeleinwuchs' }),
    massnahme('m4', 'B', 'Kurzliner', 3.2, 5.1, '#e85a60', { reihenfolge: 1 }),
  ],
};

test('Bereichstexte, Farben, Punktmaßnahmen und Reihenfolge der Ausführung', async () => {
  await oeffnen(page, DREI);
  const r = await page.evaluate(() => {
    const l = { id: 'X', inspektionslaenge: 25 };
    const bereiche = [[12.3, 12.3], [12.3, 12.34], [0, 25], [0.004, 24.996], [0.006, 25], [3.2, 5.1], [0, 24.99]]
      .map(([von, bis]) => mBereich({ von, bis }, l));
    const farben = ['#4C8DFF', '#ffffff', 'rot', '#12345', '#1234567', null, 7].map(hexFarbe);
    const vorher = P.massnahmen;
    P.massnahmen = [
      { id: 'c', leitung: 'X', reihenfolge: 2 }, { id: 'a', leitung: 'X' }, { id: 'y', leitung: 'Y', reihenfolge: 1 },
      null, { id: 'b', leitung: 'X', reihenfolge: '2' }, { id: 'd', leitung: 'X', reihenfolge: 1 }, { id: 'e', leitung: 'X', reihenfolge: 0 },
    ];
    const reihe = massnahmenVon(l).map((m) => m.id);
    P.massnahmen = undefined;
    const ohneListe = massnahmenVon(l).length;
    P.massnahmen = vorher;
    return { bereiche, farben, reihe, ohneListe };
  });
  assert.deepEqual(r.bereiche, ['bei 12,30 m', 'bei 12,30 m', 'gesamte Leitung (0,00–25,00 m)', 'gesamte Leitung (0,00–25,00 m)',
    '0,01–25,00 m', '3,20–5,10 m', '0,00–24,99 m']);
  assert.deepEqual(r.farben[0], [0x4c / 255, 0x8d / 255, 1]);
  assert.deepEqual(r.farben[1], [1, 1, 1]);
  for (const f of r.farben.slice(2)) assert.deepEqual(f, [0.9, 0.4, 0.4]);
  // Fehlende Reihenfolge zählt als 0; Gleichstand behält die Projektreihenfolge.
  assert.deepEqual(r.reihe, ['a', 'e', 'd', 'c', 'b']);
  assert.equal(r.ohneListe, 0);
  assert.deepEqual(fehler, []);
});

test('Bereichstexte ohne Inspektionslänge: die gezeichnete Länge gilt wie auf der Achse', async () => {
  await oeffnen(page, DREI);
  const faelle = [
    // [Leitung, von, bis, Text]
    [{ id: 'G', achse: [[0, 0, 0], [6, 8, 0]] }, 0, 10, 'gesamte Leitung (0,00–10,00 m)'],
    [{ id: 'G', achse: [[0, 0, 0], [6, 8, 0]] }, 0.004, 9.996, 'gesamte Leitung (0,00–10,00 m)'],
    [{ id: 'G', achse: [[0, 0, 0], [6, 8, 0]] }, 0, 9.99, '0,00–9,99 m'],
    [{ id: 'N', achse: [[0, 0, 0], [4, 0, 0], [4, 3, 0]], inspektionslaenge: 0 }, 0, 7, 'gesamte Leitung (0,00–7,00 m)'],
    [{ id: 'T', achse: [[0, 0, 0], [4, 0, 0]], inspektionslaenge: 'lang' }, 0, 4, 'gesamte Leitung (0,00–4,00 m)'],
    [{ id: 'I', achse: [[0, 0, 0], [4, 0, 0]], inspektionslaenge: 12 }, 0, 4, '0,00–4,00 m'],
  ];
  const r = await page.evaluate((f) => f.map(([l, von, bis]) => mBereich({ von, bis }, l)), faelle);
  assert.deepEqual(r, faelle.map((x) => x[3]));
  assert.deepEqual(fehler, []);
});

test('Verfahren: Farben, eigene und entfernte aus dem Speicher, Unlesbares zählt als leer', async () => {
  await oeffnen(page, DREI);
  const fall = (werte) => page.evaluate((w) => {
    for (const k of ['vl-eigene-verfahren', 'vl-verfahren-entfernt', 'vl-verfahren-farben']) localStorage.removeItem(k);
    for (const [k, v] of Object.entries(w)) localStorage.setItem(k, v);
    const typen = mTypen();
    const punkt = ['Kurzliner', 'Fräsarbeiten', 'Hutprofil', 'Injektion', 'Unbekannt'].map(mPunktErlaubt);
    for (const k of Object.keys(w)) localStorage.removeItem(k);
    return { typen: typen.map((t) => [t.name, t.farbe, t.punkt, t.eigen]), punkt };
  }, werte);
  const eingebaut = [
    ['Streckenliner', '#4c8dff', false, false], ['Kurzliner', '#e85a60', false, false], ['Bogenliner', '#b06cff', false, false],
    ['Leitung vorbereiten', '#9aa7b5', false, false], ['Abzweig öffnen / erhalten', '#56d8ef', true, false],
    ['Abzweig auffräsen', '#1e9bb5', true, false], ['Fräsarbeiten', '#ffb347', true, false], ['Sonstige Maßnahme', '#e9a3d2', true, false],
  ];
  const leer = await fall({});
  assert.deepEqual(leer.typen, eingebaut);
  assert.deepEqual(leer.punkt, [false, true, false, false, false]);

  for (const kaputt of ['{kaputt', 'null', '42', '"text"', '{"name":"x"}']) {
    const r = await fall({ 'vl-eigene-verfahren': kaputt, 'vl-verfahren-entfernt': kaputt, 'vl-verfahren-farben': kaputt });
    assert.deepEqual(r.typen, eingebaut, kaputt);
  }

  const r = await fall({
    'vl-eigene-verfahren': JSON.stringify([null, 5, { name: '' }, { name: '   ' }, { farbe: '#000000' },
      { name: 'Hutprofil', farbe: '#7fd17f', punkt: false, vorschau: 'kurz' },
      { name: 'Injektion', farbe: 'grün', punkt: true },
      { name: 'kurzliner', farbe: '#000000' },
      { name: 'Alt', farbe: '#111111' }]),
    'vl-verfahren-entfernt': JSON.stringify(['Alt', 3]),
    'vl-verfahren-farben': JSON.stringify({ Kurzliner: '#ABCDEF', Bogenliner: 'lila', Streckenliner: '#12345', Fräsarbeiten: 7 }),
  });
  const erwartet = eingebaut.map((t) => (t[0] === 'Kurzliner' ? ['Kurzliner', '#abcdef', false, false] : t));
  erwartet.push(['Hutprofil', '#7fd17f', false, true], ['Injektion', '#e66666', true, true]);
  assert.deepEqual(r.typen, erwartet);
  assert.deepEqual(r.punkt, [false, true, false, true, false]);
  assert.deepEqual(fehler, []);
});

test('Gesperrter oder kaputter Speicher: das Modul lädt, die Ansicht gilt bis zum Schließen der Seite', async () => {
  const faelle = [
    ['gesperrt', () => Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('gesperrt', 'SecurityError'); } })],
    ['voll Unsinn', () => {
      for (const k of ['vl-eigene-verfahren', 'vl-verfahren-entfernt', 'vl-verfahren-farben']) localStorage.setItem(k, '\u0000{[');
      localStorage.setItem('vl-massn-ansicht', 'GESAMT');
      Storage.prototype.setItem = () => { throw new DOMException('voll', 'QuotaExceededError'); };
    }],
  ];
  for (const [name, vorbereitung] of faelle) {
    const meldungen = [];
    const p = await neueSeite(browser, { fehler: meldungen, dialoge: false });
    await p.addInitScript(vorbereitung);
    await p.goto(dienst.url + '#app');
    await warteAufLog(p, /^\[.*\] 3D: /);
    const r = await p.evaluate(() => {
      const start = ANS.mAnsicht;
      const typen = mTypen().length;
      document.querySelector('[data-modus="sanierung"]').click();
      document.querySelector('#mAnsicht [data-ansicht="gesamt"]').click();
      return { start, typen, danach: ANS.mAnsicht, gespeichert: mAnsichtGespeichert(),
        uebersicht: document.querySelector('#massn .msumme b').textContent };
    });
    assert.deepEqual(r, { start: 'leitung', typen: 8, danach: 'gesamt', gespeichert: 'gesamt',
      uebersicht: '15 Maßnahmen an 5 von 9 Leitungen' }, name);
    assert.deepEqual(meldungen, [], name);
    await p.close();
  }
});

test('Ansicht aus „vl-massn-ansicht“: gesamt wird gelesen, jeder andere Wert gilt als leitung', async () => {
  const p = await browser.newPage();
  await p.goto(dienst.url);
  const gelesen = [];
  for (const wert of ['gesamt', 'leitung', 'Gesamt', 'quatsch', null]) {
    await p.evaluate((w) => (w === null ? localStorage.removeItem('vl-massn-ansicht') : localStorage.setItem('vl-massn-ansicht', w)), wert);
    await p.reload();
    gelesen.push(await p.evaluate(() => ANS.mAnsicht));
  }
  assert.deepEqual(gelesen, ['gesamt', 'leitung', 'leitung', 'leitung', 'leitung']);
  await p.evaluate(() => setzeMAnsicht('gesamt'));
  assert.equal(await p.evaluate(() => localStorage.getItem('vl-massn-ansicht')), 'gesamt');
  await p.evaluate(() => setzeMAnsicht('irgendwas'));
  assert.deepEqual(await p.evaluate(() => [ANS.mAnsicht, localStorage.getItem('vl-massn-ansicht')]), ['leitung', 'leitung']);
  await p.close();
});

// Hüllen einer Leitung über eine abfangende Eckpunktsenke: je Farbe die Abstände von der Achse
// (die Leitungen liegen längs x) und der Bereich in x.
function huellen(leitungIndex, einstellungen = {}) {
  return page.evaluate(([i, ans]) => {
    const vorher = { ...ANS };
    Object.assign(ANS, { modus: 'sanierung' }, ans);
    const l = P.leitungen[i];
    const je = new Map();
    massnNetz(l, (p, n, c) => {
      const k = c.map((x) => x.toFixed(4)).join(',');
      if (!je.has(k)) je.set(k, { radien: new Set(), xmin: Infinity, xmax: -Infinity, ecken: 0, normalAussen: true });
      const h = je.get(k);
      const y0 = l.achse[0][1];
      const rad = Math.hypot(p[1] - y0, p[2]);
      h.radien.add(rad.toFixed(4));
      h.xmin = Math.min(h.xmin, p[0]);
      h.xmax = Math.max(h.xmax, p[0]);
      h.ecken++;
      // Normale zeigt von der Achse nach außen
      if (Math.abs(n[1] * (p[1] - y0) + n[2] * p[2] - rad) > 1e-6) h.normalAussen = false;
    });
    Object.assign(ANS, vorher);
    return [...je.entries()].map(([farbe, h]) => ({ farbe, radien: [...h.radien].map(Number).sort(), xmin: h.xmin, xmax: h.xmax,
      ecken: h.ecken, normalAussen: h.normalAussen }));
  }, [leitungIndex, einstellungen]);
}
const farbSchluessel = (hex) => [1, 3, 5].map((i) => (parseInt(hex.slice(i, i + 2), 16) / 255).toFixed(4)).join(',');

test('Hüllen: Radien nach Länge gestaffelt, Punkte verbreitert, Endringe, Querschnitte alle 0,25 m', async () => {
  await oeffnen(page, DREI);
  await page.evaluate(() => { selectLine(0); setzeMAnsicht('leitung'); });
  const ra = 0.1 + 0.013; // DN 200: Außenwand
  const h = await huellen(0);
  const nach = Object.fromEntries(h.map((x) => [x.farbe, x]));
  const faelle = [
    // Farbe, Rang, von, bis, Bandabschnitte
    ['#4c8dff', 0, 0, 30, 120],
    ['#e85a60', 1, 5, 8, 12],
    ['#ffb347', 2, 5.9, 6.12, 2],  // Punkt 6–6,02 verbreitert; Querschnitte bei 5,9, 6,0 und 6,12
  ];
  for (const [farbe, rang, von, bis, abschnitte] of faelle) {
    const x = nach[farbSchluessel(farbe)];
    assert.ok(x, farbe);
    const band = ra + 0.012 + 0.016 * rang;
    assert.equal(x.radien.length, 2, farbe + ': ' + x.radien);
    assert.ok(nahe(x.radien[0], band, 2e-4), farbe + ' Band ' + x.radien[0]);
    assert.ok(nahe(x.radien[1], band + 0.014, 2e-4), farbe + ' Ring ' + x.radien[1]);
    assert.ok(nahe(x.xmin, von, 1e-4) && nahe(x.xmax, bis, 1e-4), farbe + ' ' + x.xmin + '–' + x.xmax);
    // Band plus zwei Endringe zu je einem Abschnitt, 16 Sektoren, 6 Ecken je Sektor.
    assert.equal(x.ecken, (abschnitte + 2) * 16 * 6, farbe);
    assert.ok(x.normalAussen, farbe);
  }
  assert.equal(h.length, 3);

  // Nur Achsen: Grundradius 0,03; gewählte Ansicht zeigt keine anderen Leitungen, „gesamt“ schon.
  const achsen = await huellen(0, { rohre: false });
  assert.ok(nahe(achsen.find((x) => x.farbe === farbSchluessel('#4c8dff')).radien[0], 0.042, 2e-4));
  assert.deepEqual(await huellen(1), []);
  assert.equal((await huellen(1, { mAnsicht: 'gesamt' })).length, 1);
  assert.deepEqual(await huellen(0, { modus: 'bestand' }), []);
  assert.deepEqual(fehler, []);
});

test('Hüllen: Wechsel von DN 150 auf 200 gilt für die ganze Leitung; Punkt an den Enden bleibt in der Leitung', async () => {
  await oeffnen(page, {
    name: 'Wechsel',
    leitungen: [gerade('W', 0, 10, { dn: 150, wechsel: [{ id: 'w1', typ: 'dn', station: 5, wert: '200', status: 'manuell' }] })],
    massnahmen: [
      massnahme('a', 'W', 'Kurzliner', 1, 2, '#e85a60', { reihenfolge: 1 }),
      massnahme('b', 'W', 'Fräsarbeiten', 0.02, 0.02, '#ffb347', { reihenfolge: 2 }),
      massnahme('c', 'W', 'Sonstige Maßnahme', 10, 10, '#e9a3d2', { reihenfolge: 3 }),
      massnahme('d', 'W', 'Sonstige Maßnahme', 12.3, 12.3, '#000000', { reihenfolge: 4 }),
    ],
  });
  const h = Object.fromEntries((await huellen(0)).map((x) => [x.farbe, x]));
  assert.ok(nahe(h[farbSchluessel('#e85a60')].radien[0], 0.1 + 0.013 + 0.012, 2e-4), String(h[farbSchluessel('#e85a60')].radien));
  const b = h[farbSchluessel('#ffb347')], c = h[farbSchluessel('#e9a3d2')];
  assert.ok(nahe(b.xmin, 0, 1e-5) && nahe(b.xmax, 0.12, 1e-4), b.xmin + '–' + b.xmax);
  assert.ok(nahe(c.xmin, 9.9, 1e-4) && nahe(c.xmax, 10, 1e-5), c.xmin + '–' + c.xmax);
  // Außerhalb der Leitung bleibt nichts übrig.
  assert.equal(h[farbSchluessel('#000000')], undefined);
  assert.deepEqual(fehler, []);
});

test('Lage der Beschriftungen: Staffel, Ränder, sechs Ausweichhöhen in „gesamt“, gespeicherte Versätze bleiben', async () => {
  const lage = (eintraege, W, H, gesamt) => page.evaluate(([e, w, h, g]) => mPlatzieren(e, w, h, g), [eintraege, W, H, gesamt]);
  const kasten = (i, extra = {}) => ({ x: 300, y: 400, w: 120, h: 20, i, versatz: null, ...extra });

  // Staffel je Position: die fünfte wieder auf −40 px; ohne Versatz 46 px nach rechts.
  const staffel = await lage([0, 1, 2, 3, 4, 5].map((i) => kasten(i, { x: 100 + 200 * i })), 2000, 900, false);
  assert.deepEqual(staffel.map((s) => s.dy), [-40, -66, -92, -118, -40, -66]);
  assert.ok(staffel.every((s) => s.dx === 46));

  // Ränder: 4 px links und rechts, 52 px oben, 4 px unten; auch für gespeicherte Versätze.
  const raender = await lage([
    kasten(0, { x: 10, y: 60, versatz: { x: -500, y: -500 } }),
    kasten(0, { x: 790, y: 590, versatz: { x: 300, y: 300 } }),
    kasten(0, { x: 700, y: 80 }),
  ], 800, 600, false);
  assert.deepEqual(raender, [{ dx: -6, dy: -8 }, { dx: -114, dy: -14 }, { dx: -24, dy: -28 }]);

  // „gesamt“: gleiche Anker, jeder weitere versucht −30, +30, −60, +60, −90, +90 um die Staffelhöhe.
  const acht = await lage(Array.from({ length: 8 }, () => kasten(0)), 2000, 900, true);
  assert.deepEqual(acht.slice(0, 7).map((s) => s.dy), [-40, -70, -10, -100, 20, -130, 50]);
  assert.equal(acht[7], null);
  // In der Ansicht einer Leitung weicht niemand aus.
  assert.deepEqual((await lage(Array.from({ length: 3 }, () => kasten(0)), 2000, 900, false)).map((s) => s.dy), [-40, -40, -40]);
  // Mit gespeichertem Versatz wird nie verschoben oder verborgen, auch bei Überlappung.
  const fest = await lage([...Array.from({ length: 7 }, () => kasten(0)), kasten(0, { versatz: { x: 46, y: -40 } })], 2000, 900, true);
  assert.deepEqual(fest[7], { dx: 46, dy: -40 });
  // Eine Höhe, die oben an die Leiste stößt, wird übersprungen: −30 fällt weg, +30 passt.
  const oben = await lage([kasten(0, { y: 80 }), kasten(0, { y: 80 })], 2000, 900, true);
  assert.deepEqual(oben.map((s) => s.dy), [-28, 2]);
  // Seitlich 3 px und senkrecht 2 px Abstand genügen; näher ist eine Kollision.
  const knapp = await lage([kasten(0), kasten(0, { x: 300 + 123 }), kasten(0, { x: 300, y: 400 + 22 })], 2000, 900, true);
  assert.deepEqual(knapp.map((s) => s.dy), [-40, -40, -40]);
  const zuNah = await lage([kasten(0), kasten(0, { x: 300 + 122.5 })], 2000, 900, true);
  assert.deepEqual(zuNah[1].dy, -70);
});

// Kästen im Layer nach einem Bild: Text, Lage relativ zum Anker, Klassen, Linien und Punkte.
const kaesten = () => page.evaluate(() => [...document.querySelectorAll('#mlabels .mlabel')].map((el) => ({
  text: el.textContent, id: el._massnahme.id, sichtbar: el.style.visibility !== 'hidden', rechts: el.classList.contains('rechts'),
  dx: Number(el.dataset.dx), dy: Number(el.dataset.dy), links: parseFloat(el.style.left), oben: parseFloat(el.style.top),
  w: el.offsetWidth, h: el.offsetHeight, titel: el.title, leitung: el.querySelector('.mleitung') && getComputedStyle(el.querySelector('.mleitung')).color,
})));
const linien = () => page.evaluate(() => ({
  linien: [...document.querySelectorAll('#mlabels svg line')].map((l) => ['x1', 'y1', 'x2', 'y2', 'stroke', 'stroke-width'].map((a) => l.getAttribute(a))),
  punkte: [...document.querySelectorAll('#mlabels svg circle')].map((c) => ['cx', 'cy', 'r', 'fill'].map((a) => c.getAttribute(a))),
}));

// Die Leitung A bildfüllend von oben, Norden oben.
async function vonOben(p, ziel, abstand) {
  await p.evaluate(([t, d]) => { cam.target = t; cam.dist = d; cam.yaw = -Math.PI / 2; cam.pitch = 1.55; }, [ziel, abstand]);
  await bild(p);
}

test('Beschriftungen im Plan: Texte, Staffel, Linie zur nahen Seite, rechts, Ziehen und Zurücksetzen', async () => {
  await oeffnen(page, {
    ...DREI,
    massnahmen: [...DREI.massnahmen,
      massnahme('m5', 'A', 'Kurzliner', 20, 21, '#e85a60', { reihenfolge: 4 }),
      massnahme('m6', 'A', 'Abzweig auffräsen', 10, 10, 'kaputt', { reihenfolge: 5 })],
  });
  await page.evaluate(() => { selectLine(0); setzeMAnsicht('leitung'); modusWaehlen('sanierung'); });
  await vonOben(page, [12, 0, 0], 45);
  let k = await kaesten();
  assert.deepEqual(k.map((x) => x.text), ['1. Streckenliner · 0,00–30,00 m', '2. Kurzliner · 5,00–8,00 m', '3. Fräsarbeiten · bei 6,00 m',
    '4. Kurzliner · 20,00–21,00 m', '5. Abzweig auffräsen · bei 10,00 m']);
  assert.ok(k.every((x) => x.sichtbar && x.titel === 'Ziehen: Beschriftung verschieben' && x.leitung === null));
  assert.deepEqual(k.map((x) => [x.dx, x.dy]), [[46, -40], [46, -66], [46, -92], [46, -118], [46, -40]]);
  assert.ok(k.every((x) => !x.rechts));
  // Anker: Mitte von 0–30 bei 15 m, Punkt bei 6 m; Linie endet links mittig am Kasten.
  const { linien: l1, punkte } = await linien();
  assert.equal(l1.length, 5);
  assert.equal(punkte.length, 5);
  const anker = await page.evaluate(() => [15, 6.5, 6].map((s) => project(pointAt(P.leitungen[0], s)).map((x) => x * canvas.clientWidth / canvas.width)));
  assert.ok(nahe(Number(punkte[0][0]), anker[0][0], 0.06) && nahe(Number(punkte[2][0]), anker[2][0], 0.06), JSON.stringify([punkte, anker]));
  assert.deepEqual(punkte[0].slice(2), ['4', '#4c8dff']);
  assert.deepEqual(punkte[4].slice(2), ['4', '#e66666']);
  assert.ok(nahe(Number(l1[0][2]), k[0].links, 0.06) && nahe(Number(l1[0][3]), k[0].oben + k[0].h / 2, 0.06), JSON.stringify([l1[0], k[0]]));
  assert.deepEqual(l1[0].slice(4), ['#4c8dff', '1.8']);

  // Ziehen um (−260, +60): neu gezeichnet, Seitenleiste bietet das Zurücksetzen an.
  const start = k[1];
  const box = await page.locator('#mlabels .mlabel').nth(1).boundingBox();
  const x0 = Math.round(box.x + 10), y0 = Math.round(box.y + 8);
  await page.mouse.move(x0, y0);
  await page.mouse.down();
  await page.mouse.move(x0 - 100, y0 + 30, { steps: 3 });
  await page.mouse.move(x0 - 260, y0 + 60, { steps: 2 });
  await page.mouse.up();
  await bild(page);
  const gezogen = await page.evaluate(() => P.massnahmen.find((m) => m.id === 'm2').labelOffset);
  assert.deepEqual(gezogen, { x: start.dx - 260, y: start.dy + 60 });
  k = await kaesten();
  assert.deepEqual([k[1].dx, k[1].dy], [gezogen.x, gezogen.y]);
  // Der Anker liegt jetzt rechts vom Kasten: Klasse rechts, Linie an die rechte Seite.
  assert.equal(k[1].rechts, true);
  const l2 = (await linien()).linien[1];
  assert.ok(nahe(Number(l2[2]), k[1].links + k[1].w, 0.06), JSON.stringify([l2, k[1]]));
  const zuruecksetzen = await page.evaluate(() => [...document.querySelectorAll('#massn .mkarte button')].map((b) => [b.textContent, b.title,
    b.closest('.mkarte').querySelector('b').textContent]));
  assert.deepEqual(zuruecksetzen, [['Beschriftung zurücksetzen', 'Beschriftung im 3D wieder automatisch platzieren', '2. Kurzliner']]);
  // Im Viewer zählt Ziehen nicht als ungespeicherte Änderung.
  assert.equal(await page.evaluate(() => window.__vlUngespeichert()), null);
  await page.click('#massn .mkarte button');
  await bild(page);
  assert.equal(await page.evaluate(() => 'labelOffset' in P.massnahmen.find((m) => m.id === 'm2')), false);
  assert.deepEqual((await kaesten()).map((x) => [x.dx, x.dy])[1], [46, -66]);
  assert.equal(await page.evaluate(() => document.querySelectorAll('#massn .mkarte button').length), 0);

  // Ein Klick ohne Bewegung ändert nichts.
  const b2 = await page.locator('#mlabels .mlabel').nth(0).boundingBox();
  await page.mouse.click(b2.x + 5, b2.y + 5);
  assert.equal(await page.evaluate(() => P.massnahmen.some((m) => m.labelOffset)), false);
  assert.deepEqual(fehler, []);
});

test('Gespeicherter Versatz außerhalb des Layers: Kasten gehalten, Wert unverändert; „gesamt“ mit Leitungsnamen', async () => {
  await oeffnen(page, {
    ...DREI,
    massnahmen: DREI.massnahmen.map((m) => (m.id === 'm4' ? { ...m, labelOffset: { x: 5000, y: -5000 } } : m)),
  });
  await page.evaluate(() => { selectLine(1); setzeMAnsicht('leitung'); modusWaehlen('sanierung'); });
  await vonOben(page, [12, 6, 0], 40);
  const k = await kaesten();
  const lage = await page.evaluate(() => ({ W: document.querySelector('#mlabels').clientWidth }));
  assert.equal(k.length, 1);
  assert.ok(nahe(k[0].links + k[0].w, lage.W - 4, 0.06), JSON.stringify([k[0], lage]));
  assert.ok(nahe(k[0].oben, 52, 0.06), JSON.stringify(k[0]));
  assert.deepEqual(await page.evaluate(() => P.massnahmen.find((m) => m.id === 'm4').labelOffset), { x: 5000, y: -5000 });
  // Die Karte der Maßnahme bietet das Zurücksetzen an.
  assert.equal(await page.evaluate(() => document.querySelector('#massn .mkarte button').textContent), 'Beschriftung zurücksetzen');

  await page.evaluate(() => setzeMAnsicht('gesamt'));
  await bild(page);
  const g = await kaesten();
  assert.deepEqual(g.map((x) => x.text), ['A: 1. Streckenliner · 0,00–30,00 m', 'A: 2. Kurzliner · 5,00–8,00 m', 'A: 3. Fräsarbeiten · bei 6,00 m',
    'B: 1. Kurzliner · 3,20–5,10 m']);
  assert.ok(g.every((x) => x.leitung === 'rgb(159, 216, 255)'));

  // Beschriftungen aus, anderer Modus oder Anker hinter der Kamera: leerer Layer.
  const leer = await page.evaluate(async () => {
    const warte = () => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); });
    const n = [];
    schalte('schrift'); await warte(); n.push(document.querySelector('#mlabels').childElementCount);
    schalte('schrift'); await warte(); n.push(document.querySelector('#mlabels').childElementCount);
    modusWaehlen('bestand'); await warte(); n.push(document.querySelector('#mlabels').childElementCount);
    modusWaehlen('sanierung');
    cam.target = [12, -30, 0]; cam.dist = 5; cam.yaw = Math.PI / 2; cam.pitch = 0;  // blickt nach Süden, weg von allen Leitungen
    await warte();
    n.push(document.querySelectorAll('#mlabels .mlabel').length);
    return n;
  });
  assert.deepEqual(leer, [0, 5, 0, 0]);
  assert.deepEqual(fehler, []);
});

test('Werkzeugleiste: Umschalter nur im Modus „Sanierung“, direkt hinter dem Modusknopf, mit gewählter Ansicht', async () => {
  await oeffnen(page, DREI);
  await page.evaluate(() => { setzeMAnsicht('leitung'); modusWaehlen('bestand'); });
  const zustand = () => page.evaluate(() => ({
    versteckt: document.querySelector('#mAnsicht').hidden,
    vorher: document.querySelector('#mAnsicht').previousElementSibling.dataset.modus,
    knoepfe: [...document.querySelectorAll('#mAnsicht button')].map((b) => [b.textContent, b.title, b.classList.contains('active')]),
  }));
  assert.equal((await zustand()).versteckt, true);
  await page.click('[data-modus="sanierung"]');
  assert.deepEqual(await zustand(), { versteckt: false, vorher: 'sanierung', knoepfe: [
    ['Gewählte Leitung', 'Nur die Maßnahmen der gewählten Leitung', true],
    ['Alle Leitungen', 'Maßnahmen aller Leitungen im Plan und als Gesamtübersicht', false]] });
  const ecken = await page.evaluate(() => vertCount);
  await page.click('#mAnsicht [data-ansicht="gesamt"]');
  const z = await zustand();
  assert.deepEqual(z.knoepfe.map((x) => x[2]), [false, true]);
  // Die Hülle von B kommt hinzu: Band 3,2–5,1 m mit Querschnitten bei 3,25 … 5,0 (9 Abschnitte) und zwei Endringe.
  assert.equal(await page.evaluate(() => vertCount) - ecken, (9 + 2) * 16 * 6);
  assert.equal(await page.evaluate(() => localStorage.getItem('vl-massn-ansicht')), 'gesamt');
  assert.equal(await page.evaluate(() => document.querySelector('#massn .msumme') !== null), true);
  await page.click('[data-modus="schaden"]');
  assert.equal((await zustand()).versteckt, true);
  await page.evaluate(() => setzeMAnsicht('leitung'));
  assert.deepEqual(fehler, []);
});

const panel = () => page.evaluate(() => document.querySelector('#massn').innerText.split(/[\n\t]/).map((s) => s.trim()).filter(Boolean));

test('Seitenleiste je Leitung: Karten, Hinweise, Angebotsknopf mit Haken', async () => {
  await oeffnen(page, DREI);
  await page.evaluate(() => { setzeMAnsicht('leitung'); modusWaehlen('bestand'); selectLine(0); });
  assert.deepEqual(await panel(), ['Diese Leitung (A)', 'Alle Leitungen',
    '1. Streckenliner · 0,00–30,00 m',
    '2. Kurzliner · 5,00–8,00 m', 'vom Schacht aus',
    '3. Fräsarbeiten · bei 6,00 m', 'aus Feststellung 6,00 m BBA Wurzeleinwuchs',
    'Die Nummern geben die Reihenfolge der Ausführung an.',
    'Im 3D sichtbar im Modus „Sanierung“ (Werkzeugleiste).']);
  const karten = await page.evaluate(() => [...document.querySelectorAll('#massn .mkarte')].map((k) => getComputedStyle(k).borderLeftColor));
  assert.deepEqual(karten, ['rgb(76, 141, 255)', 'rgb(232, 90, 96)', 'rgb(255, 179, 71)']);

  await page.click('[data-modus="sanierung"]');
  await page.evaluate(() => selectLine(1));
  assert.deepEqual(await panel(), ['Diese Leitung (B)', 'Alle Leitungen', '1. Kurzliner · 3,20–5,10 m']);
  await page.evaluate(() => selectLine(2));
  assert.deepEqual(await panel(), ['Diese Leitung (C)', 'Alle Leitungen', 'Noch keine Maßnahmen für diese Leitung.']);

  // Der Angebotsknopf nur mit Haken und Maßnahmen im Projekt; er ruft den Haken.
  const angebot = await page.evaluate(() => {
    let gerufen = 0;
    window.__vlAngebot = () => { gerufen++; };
    zeigeMassnahmen(P.leitungen[2]);
    const b = [...document.querySelectorAll('#massn button')].find((x) => x.textContent === '📄 Angebot erstellen …');
    b.click();
    const titel = b.title;
    delete window.__vlAngebot;
    zeigeMassnahmen(P.leitungen[2]);
    return { gerufen, titel, danach: [...document.querySelectorAll('#massn button')].some((x) => x.textContent.startsWith('📄')) };
  });
  assert.deepEqual(angebot, { gerufen: 1, danach: false,
    titel: 'Angebot aus allen geplanten Maßnahmen, gegliedert nach Leitungen – als PDF, Word-Datei oder Entwurf in Lexware Office' });
  // Ein Text aus den Daten bleibt Text.
  await page.evaluate(() => { P.massnahmen[3].typ = '<img src=x onerror=alert(1)>'; zeigeMassnahmen(P.leitungen[1]); });
  assert.equal(await page.evaluate(() => document.querySelectorAll('#massn img').length), 0);
  assert.deepEqual(fehler, []);
});

test('Gesamtübersicht: Summen je Verfahren, Blöcke je Leitung, „Nur diese“, ohne Maßnahmen', async () => {
  await oeffnen(page, {
    name: 'Summen',
    leitungen: [gerade('L1', 0, 20), gerade('L2', 5, 20), gerade('L3', 10, 20), gerade('L4', 15, 20)],
    massnahmen: [
      massnahme('a', 'L2', 'Fräsarbeiten', 3, 3, '#ffb347', { reihenfolge: 1 }),
      massnahme('b', 'L2', 'Kurzliner', 4, 4.5, '#e85a60', { reihenfolge: 2, kommentar: 'Muffe' }),
      massnahme('c', 'L4', 'Kurzliner', 1, 1.5, '#E85A60', { reihenfolge: 1 }),
      massnahme('d', 'L9', 'Kurzliner', 1, 19, '#e85a60', { reihenfolge: 1 }),
    ],
  });
  const summen = await page.evaluate(() => mSummen([
    { typ: 'Fräsarbeiten', von: 3, bis: 3, farbe: '#ffb347' },
    { typ: 'Kurzliner', von: 4, bis: 4.5, farbe: '#e85a60' },
    { typ: 'Kurzliner', von: 1, bis: 1.5, farbe: '#000000' },
    { typ: 'Sonstige', von: 1, bis: 1.02, farbe: '#111111' },
    { typ: 'Sonstige', von: 1, bis: 3, farbe: '#111111' },
    { typ: 'Bogenliner', von: 0, bis: 1, farbe: '#b06cff' },
    { typ: 'Abzweig', von: 2, bis: 2, farbe: '#56d8ef' },
  ]));
  assert.deepEqual(summen, [
    { typ: 'Sonstige', farbe: '#111111', anzahl: 2, laenge: 2, nurPunkte: false },
    { typ: 'Kurzliner', farbe: '#e85a60', anzahl: 2, laenge: 1, nurPunkte: false },
    { typ: 'Bogenliner', farbe: '#b06cff', anzahl: 1, laenge: 1, nurPunkte: false },
    { typ: 'Fräsarbeiten', farbe: '#ffb347', anzahl: 1, laenge: 0, nurPunkte: true },
    { typ: 'Abzweig', farbe: '#56d8ef', anzahl: 1, laenge: 0, nurPunkte: true },
  ]);

  await page.evaluate(() => { modusWaehlen('sanierung'); selectLine(3); setzeMAnsicht('gesamt'); });
  assert.deepEqual(await panel(), ['Diese Leitung (L4)', 'Alle Leitungen',
    '3 Maßnahmen an 2 von 4 Leitungen', 'Kurzliner', '2×', '1,00 m', 'Fräsarbeiten', '1×',
    'L2 · 2 Maßnahmen', 'Nur diese', '1. Fräsarbeiten · bei 3,00 m', '2. Kurzliner · 4,00–4,50 m – Muffe',
    'L4 · 1 Maßnahme', 'Nur diese', '1. Kurzliner · 1,00–1,50 m',
    'Ohne Maßnahmen: L1, L3']);
  const bloecke = await page.evaluate(() => [...document.querySelectorAll('#massn .mblock')].map((b) => [b.classList.contains('gewaehlt'),
    [...b.querySelectorAll('button')].map((x) => x.title)]));
  assert.deepEqual(bloecke, [[false, ['Leitung im Plan wählen', 'Nur diese Leitung anzeigen']], [true, ['Leitung im Plan wählen', 'Nur diese Leitung anzeigen']]]);
  // Die Zeile „Fräsarbeiten“ hat keine Länge.
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#massn .msumme tr')].map((z) => z.cells[3].textContent)), ['1,00 m', '']);

  // Leitung wählen bleibt in der Übersicht; „Nur diese“ wechselt zur Ansicht der Leitung.
  await page.locator('#massn .mblock').nth(0).locator('button').nth(0).click();
  assert.deepEqual(await page.evaluate(() => [sel, ANS.mAnsicht, document.querySelector('#massn .mblock.gewaehlt b').textContent]), [1, 'gesamt', 'L2']);
  await page.locator('#massn .mblock').nth(1).locator('button', { hasText: 'Nur diese' }).click();
  assert.deepEqual(await page.evaluate(() => [sel, ANS.mAnsicht, localStorage.getItem('vl-massn-ansicht'),
    document.querySelector('#mAnsicht [data-ansicht="leitung"]').classList.contains('active')]), [3, 'leitung', 'leitung', true]);
  assert.deepEqual(await panel(), ['Diese Leitung (L4)', 'Alle Leitungen', '1. Kurzliner · 1,00–1,50 m']);

  // Große Längen im deutschen Zahlenformat.
  const lang = await page.evaluate(() => mLaengeText(1234.5));
  assert.equal(lang, '1.234,50 m');

  await oeffnen(page, { name: 'Leer', leitungen: [gerade('L1', 0, 20)] });
  await page.evaluate(() => setzeMAnsicht('gesamt'));
  assert.deepEqual(await panel(), ['Diese Leitung (L1)', 'Alle Leitungen', 'In diesem Projekt sind noch keine Sanierungsmaßnahmen geplant.']);
  await page.evaluate(() => setzeMAnsicht('leitung'));
  assert.deepEqual(await panel(), ['Diese Leitung (L1)', 'Alle Leitungen', 'Noch keine Maßnahmen für diese Leitung.']);
  assert.deepEqual(fehler, []);
});

test('Ungespeicherte Änderungen: nur mit Speicherhaken zählt ein Ziehen, __vlGespeichert löscht die Marke', async () => {
  await oeffnen(page, DREI);
  await page.evaluate(() => { setzeMAnsicht('leitung'); modusWaehlen('sanierung'); selectLine(0); });
  await vonOben(page, [20, 0, 0], 45);
  assert.equal(await page.evaluate(() => window.__vlUngespeichert()), null);
  await page.evaluate(() => { window.__vlMassnahmenSpeichern = () => Promise.resolve(); });
  const box = await page.locator('#mlabels .mlabel').first().boundingBox();
  await page.mouse.move(box.x + 5, box.y + 5);
  await page.mouse.down();
  await page.mouse.move(box.x + 45, box.y - 15, { steps: 2 });
  await page.mouse.up();
  const r = await page.evaluate(() => {
    const liste = window.__vlUngespeichert();
    const gleich = liste === P.massnahmen;
    window.__vlGespeichert();
    const danach = window.__vlUngespeichert();
    delete window.__vlMassnahmenSpeichern;
    return { gleich, danach };
  });
  assert.deepEqual(r, { gleich: true, danach: null });
  assert.deepEqual(fehler, []);
});

test('Demo im Modus „Sanierung“: Bildschirmfotos der gewählten Leitung und aller Leitungen', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 1400, height: 900 } });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  await p.evaluate(() => setzeMAnsicht('leitung'));
  await p.click('[data-modus="sanierung"]');
  // S1-S2 nah heran, damit Hüllen und Beschriftungen lesbar sind.
  await p.evaluate(() => {
    const l = P.leitungen[sel];
    const a = l.achse[0], e = l.achse[l.achse.length - 1];
    cam.target = [(a[0] + e[0]) / 2, (a[1] + e[1]) / 2, (a[2] + e[2]) / 2];
    cam.dist = 22; cam.pitch = 0.9;
    document.querySelector('#massn').scrollIntoView();
  });
  await bild(p);
  const leitung = await p.evaluate(() => ({
    labels: [...document.querySelectorAll('#mlabels .mlabel')].filter((el) => el.style.visibility !== 'hidden').length,
    karten: document.querySelectorAll('#massn .mkarte').length,
  }));
  assert.deepEqual(leitung, { labels: 6, karten: 6 });
  const bilder = bilderOrdner();
  if (bilder) await p.screenshot({ path: join(bilder, 'massn-leitung.png') });
  await p.click('#mAnsicht [data-ansicht="gesamt"]');
  await p.evaluate(() => { fitView(); document.querySelector('#massn').scrollIntoView(); });
  await bild(p);
  const gesamt = await p.evaluate(() => ({
    labels: document.querySelectorAll('#mlabels .mlabel').length,
    bloecke: document.querySelectorAll('#massn .mblock').length,
  }));
  assert.deepEqual(gesamt, { labels: 15, bloecke: 5 });
  if (bilder) await p.screenshot({ path: join(bilder, 'massn-gesamt.png') });
  await p.evaluate(() => setzeMAnsicht('leitung'));
  assert.deepEqual(meldungen, []);
  await p.close();
});
