// Amtliche 3D-Gebäude in echtem Chromium: Dreiecke der Flächen, gemeinsamer Puffer mit der
// Bodenscheibe, Lagekontrolle, Kasten in der Seitenleiste, drei Darstellungen mit gespeicherter Wahl,
// Zeichnen über den Rohren und Bildschirmfotos des Demoprojekts.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { packen, warteAufLog, BAU, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

const bild = (p) => p.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
const dreiecke = (ring) => page.evaluate((r) => geb3dDreiecke(r), ring);
const nahe = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;

// Fläche eines Dreiecks im Raum.
function flaeche([a, b, c]) {
  const u = [0, 1, 2].map((k) => b[k] - a[k]), v = [0, 1, 2].map((k) => c[k] - a[k]);
  return Math.hypot(u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]) / 2;
}
const summe = (ts) => ts.reduce((s, t) => s + flaeche(t), 0);
const schwerpunkt = (t) => [0, 1, 2].map((k) => (t[0][k] + t[1][k] + t[2][k]) / 3);

test('Dreiecke: Rechteck, L-förmige Wand, senkrechte Wände und zu wenige Punkte', async () => {
  const dach = [[0, 0, 5], [4, 0, 5], [4, 3, 5], [0, 3, 5]];
  const r = await dreiecke(dach);
  assert.equal(r.length, 2);
  assert.ok(nahe(summe(r), 12));
  for (const t of r) for (const p of t) assert.ok(dach.some((q) => q.every((x, k) => x === p[k])), 'nur Punkte des Rings');

  // Ein L in der x-z-Ebene: 4 × 2 unten, 2 × 3 darüber links.
  const L = [[0, 0, 0], [4, 0, 0], [4, 0, 2], [2, 0, 2], [2, 0, 5], [0, 0, 5]];
  const l = await dreiecke(L);
  assert.equal(l.length, 4);
  assert.ok(nahe(summe(l), 14));
  const imL = ([x, , z]) => (x > 0 && x < 4 && z > 0 && z < 2) || (x > 0 && x < 2 && z > 0 && z < 5);
  for (const t of l) {
    assert.ok(flaeche(t) > 0);
    assert.ok(imL(schwerpunkt(t)), 'Dreieck außerhalb des L: ' + JSON.stringify(t));
  }
  // Auch gegen den Uhrzeigersinn angegeben.
  const lr = await dreiecke([...L].reverse());
  assert.equal(lr.length, 4);
  assert.ok(nahe(summe(lr), 14));
  for (const t of lr) assert.ok(imL(schwerpunkt(t)));

  // Senkrechte Wände: Normale entlang x → (y, z); entlang y → (x, z). In (x, y) wären sie zu Strecken entartet.
  for (const wand of [[[3, 0, 0], [3, 4, 0], [3, 4, 2], [3, 0, 2]], [[0, 3, 0], [4, 3, 0], [4, 3, 2], [0, 3, 2]]]) {
    const w = await dreiecke(wand);
    assert.equal(w.length, 2, JSON.stringify(wand));
    assert.ok(nahe(summe(w), 8));
  }

  assert.deepEqual(await dreiecke([[0, 0, 0], [1, 0, 0]]), []);
  assert.deepEqual(await dreiecke([]), []);
  assert.deepEqual(await dreiecke(null), []);
  assert.deepEqual(await dreiecke([[0, 0, 0], [1, 0, 0], [2, 0, 0], [3, 0, 0]]), [], 'auf einer Geraden gibt es kein Ohr');
  assert.equal((await dreiecke([[0, 0, 0], [1, 0, 0], [0, 1, 0]])).length, 1);
});

test('Dreiecke: Gleichstand der Normalen geht an z, dann an x', async () => {
  // Ebene x = z: |nx| = |nz|. In (x, y) läuft der Ring im Uhrzeigersinn und wird umgedreht, in (y, z) nicht.
  const xz = [[0, 0, 0], [0, 1, 0], [1, 1, 1], [1, 0, 1]];
  assert.deepEqual(await dreiecke(xz), [[xz[0], xz[3], xz[2]], [xz[2], xz[1], xz[0]]]);
  // Ebene x = −y: |nx| = |ny| > |nz|. In (y, z) umgedreht, in (x, z) nicht.
  const xy = [[0, 0, 0], [1, -1, 0], [1, -1, 1], [0, 0, 1]];
  assert.deepEqual(await dreiecke(xy), [[xy[0], xy[3], xy[2]], [xy[2], xy[1], xy[0]]]);
});

test('Dreiecke: ein wiederholter Schlusspunkt zählt als eigene Ecke und lässt einen Rest offen', async () => {
  const q = [[0, 0, 0], [1, 0, 0], [1, 1, 0], [0, 1, 0], [0, 0, 0]];
  // Die Wiederholung liegt auf der Ecke 0: sie sperrt jedes Ohr an 0, und der Rest bleibt ungefüllt.
  assert.deepEqual(await dreiecke(q), [[q[1], q[2], q[3]]]);
  const ohne = await dreiecke(q.slice(0, 4));
  assert.equal(ohne.length, 2);
});

test('Dreiecke: höchstens 5000 Ohren je Fläche', async () => {
  const r = await page.evaluate(() => {
    const kreis = (n) => [...Array(n).keys()].map((i) => [1000 * Math.cos(2 * Math.PI * i / n), 1000 * Math.sin(2 * Math.PI * i / n), 0]);
    return [5002, 5003, 5004, 5010].map((n) => geb3dDreiecke(kreis(n)).length);
  });
  // 5000 Ohren, danach ist der Rest mit genau drei Ecken noch ein Dreieck, mit mehr bleibt er offen.
  assert.deepEqual(r, [5000, 5001, 5000, 5000]);
});

const WAND = (a, b, h) => ({ art: 'wand', ring: [[a[0], a[1], 0], [b[0], b[1], 0], [b[0], b[1], h], [a[0], a[1], h]] });
// Ein Quader mit vier Wänden und Flachdach über dem Grundriss (x0, y0)–(x1, y1).
function quader(id, [x0, y0, x1, y1], h, haupt = false) {
  const ecken = [[x0, y0], [x1, y0], [x1, y1], [x0, y1]];
  return {
    id, hauptgebaeude: haupt, hoehe: h,
    flaechen: [...ecken.map((e, i) => WAND(e, ecken[(i + 1) % 4], h)),
      { art: 'dach', ring: ecken.map(([x, y]) => [x, y, h]) }],
  };
}

test('Puffer: Farben und Normalen je Fläche, Bodenscheibe mit 64 Dreiecken und Radius 120, 30 oder 45 m', async () => {
  const r = await page.evaluate(([haupt, neben]) => {
    const zerlegen = (projekt) => {
      const { daten, haeuser } = geb3dEckpunkte(projekt);
      const ecken = [];
      for (let i = 0; i < daten.length; i += 9) ecken.push([...daten.subarray(i, i + 9)]);
      return { haeuser, ecken };
    };
    const leitungen = [{ achse: [[0, 0, -2], [10, 0, -2]] }, { achse: [[10, 10, -3]] }];
    const mit = (radius) => zerlegen({ leitungen, umgebung: { radius, gebaeude3d: [haupt, neben] } });
    return {
      r200: mit(200), r20: mit(20), ohne: mit(undefined), text: mit('90'),
      leer: zerlegen({ leitungen, umgebung: { radius: 80, gebaeude3d: [] } }).ecken.length,
      keineListe: zerlegen({ leitungen, umgebung: { radius: 80, gebaeude3d: { a: 1 } } }).ecken.length,
      ohneAchsen: zerlegen({ umgebung: { radius: 80, gebaeude3d: [neben] } }),
    };
  }, [quader('H', [0, 0, 4, 3], 6, true), quader('N', [20, 20, 24, 23], 5)]);

  // Je Quader vier Wände und ein Dach zu je zwei Dreiecken: 30 Eckpunkte.
  assert.equal(r.r200.haeuser, 60);
  assert.equal(r.r200.ecken.length, 60 + 64 * 3);
  const farbe = (e) => e.slice(6).map((x) => Math.round(x * 100) / 100);
  const f = r.r200.ecken.slice(0, 60).map(farbe);
  const zaehle = (c) => f.filter((x) => x.join() === c.join()).length;
  assert.equal(zaehle([0.95, 0.91, 0.82]), 24, 'Wände des Hauptgebäudes');
  assert.equal(zaehle([0.86, 0.36, 0.28]), 6, 'Dach des Hauptgebäudes');
  assert.equal(zaehle([0.78, 0.78, 0.76]), 24, 'andere Wände');
  assert.equal(zaehle([0.62, 0.42, 0.38]), 6, 'anderes Dach');
  for (const e of r.r200.ecken.slice(0, 60)) {
    const n = e.slice(3, 6);
    assert.ok(nahe(Math.hypot(...n), 1, 1e-6), 'Einheitsnormale');
    // Dachnormalen senkrecht, Wandnormalen waagrecht.
    if (farbe(e)[0] === 0.86 || farbe(e)[0] === 0.62) assert.ok(nahe(Math.abs(n[2]), 1, 1e-6));
    else assert.ok(nahe(n[2], 0, 1e-6));
  }

  const mitte = [20 / 3, 10 / 3];
  const scheibe = (x) => x.ecken.slice(x.haeuser);
  const radius = (x) => Math.max(...scheibe(x).map((e) => Math.hypot(e[0] - mitte[0], e[1] - mitte[1])));
  for (const e of scheibe(r.r200)) {
    assert.ok(nahe(e[2], -0.02, 1e-6));
    assert.deepEqual(e.slice(3, 6), [0, 0, 1]);
    assert.deepEqual(farbe(e), [0.42, 0.55, 0.4]);
  }
  // Jedes dritte Eck ist die Mitte: der Mittelwert aller Achspunkte.
  for (let i = 0; i < 64; i++) {
    const m = scheibe(r.r200)[3 * i];
    assert.ok(nahe(m[0], mitte[0], 1e-4) && nahe(m[1], mitte[1], 1e-4));
  }
  assert.ok(nahe(radius(r.r200), 120, 1e-3), 'Radius 200 → 120 m');
  assert.ok(nahe(radius(r.r20), 30, 1e-3), 'Radius 20 → 30 m');
  assert.ok(nahe(radius(r.ohne), 45, 1e-3), 'ohne Radius → 45 m');
  assert.ok(nahe(radius(r.text), 45, 1e-3), 'ein Text ist kein Radius');
  assert.equal(r.leer, 0, 'ohne Gebäude auch keine Scheibe');
  assert.equal(r.keineListe, 0);
  const o = r.ohneAchsen;
  assert.ok(nahe(Math.max(...o.ecken.slice(o.haeuser).map((e) => Math.hypot(e[0], e[1]))), 60, 1e-3), 'ohne Achsen um (0, 0)');
});

test('Lagekontrolle: Ecken bis 3 m zählen, nur Sockelkanten der Wände, null ohne Umrisse oder Kanten', async () => {
  const haus = quader('H', [0, 0, 10, 10], 5);
  const faelle = {
    dreiMeter: { gebaeude: [[[5, -2.5, 0], [5, -3.5, 0]]], umgebung: { gebaeude3d: [haus] } },
    dreissig: { gebaeude: [[[0.3, 5, 0], [10.3, 5, 0]]], umgebung: { gebaeude3d: [haus] } },
    genauDrei: { gebaeude: [[[5, -3, 0]]], umgebung: { gebaeude3d: [haus] } },
    keineEcken: { gebaeude: [], umgebung: { gebaeude3d: [haus] } },
    ohneUmrisse: { umgebung: { gebaeude3d: [haus] } },
    nurDach: { gebaeude: [[[1, 1, 0]]], umgebung: { gebaeude3d: [{ id: 'D', flaechen: [haus.flaechen[4]] }] } },
    // Eine nach außen geneigte Wand: die obere Kante liegt über der Ecke, zählt aber nicht.
    geneigt: { gebaeude: [[[5, -5, 0]]], umgebung: { gebaeude3d: [{ id: 'G', flaechen: [
      { art: 'wand', ring: [[0, 0, 0], [10, 0, 0], [10, -5, 5], [0, -5, 5]] }] }] } },
    // Sockel 0,29 m über dem tiefsten Punkt zählt noch, 0,31 m nicht.
    sockel029: { gebaeude: [[[25, -1, 0]]], umgebung: { gebaeude3d: [{ id: 'S', flaechen: [WAND([0, 0], [10, 0], 3),
      { art: 'wand', ring: [[20, 0, 0.29], [30, 0, 0.29], [30, 0, 3], [20, 0, 3]] }] }] } },
    sockel031: { gebaeude: [[[25, -1, 0]]], umgebung: { gebaeude3d: [{ id: 'S', flaechen: [WAND([0, 0], [10, 0], 3),
      { art: 'wand', ring: [[20, 0, 0.31], [30, 0, 0.31], [30, 0, 3], [20, 0, 3]] }] }] } },
    // Eine Sockelkante von 4 cm ist keine Kante.
    kurz: { gebaeude: [[[50.02, 1, 0]]], umgebung: { gebaeude3d: [{ id: 'K', flaechen: [
      { art: 'wand', ring: [[50, 0, 0], [50.04, 0, 0], [50.04, 0, 3], [50, 0, 3]] }] }] } },
  };
  const r = await page.evaluate((f) => Object.fromEntries(Object.entries(f).map(([k, p]) => [k, geb3dLagekontrolle(p)])), faelle);
  assert.deepEqual(r.dreiMeter, { ecken: 1, gesamt: 2, mittel: 2.5, max: 2.5 });
  assert.equal(r.dreissig.ecken, 2);
  assert.ok(nahe(r.dreissig.mittel, 0.3, 1e-12) && nahe(r.dreissig.max, 0.3, 1e-12));
  assert.deepEqual(r.genauDrei, { ecken: 1, gesamt: 1, mittel: 3, max: 3 });
  assert.equal(r.keineEcken, null);
  assert.equal(r.ohneUmrisse, null);
  assert.equal(r.nurDach, null);
  assert.deepEqual(r.geneigt, { ecken: 0, gesamt: 1 });
  assert.deepEqual(r.sockel029, { ecken: 1, gesamt: 1, mittel: 1, max: 1 });
  assert.deepEqual(r.sockel031, { ecken: 0, gesamt: 1 });
  assert.equal(r.kurz, null);
});

test('Lagekontrolle: 200.000 Ecken an einer Wand, Höchstwert und Mittel ohne Stapelüberlauf', async () => {
  const haus = quader('H', [0, 0, 10, 10], 5);
  const r = await page.evaluate((h) => {
    // Ecken 0 … 1,999 m vor der Südwand, jede Entfernung 100-mal.
    const umriss = [];
    for (let i = 0; i < 200000; i++) umriss.push([1 + (i % 8), -(i % 2000) / 1000, 0]);
    try {
      return geb3dLagekontrolle({ gebaeude: [umriss], umgebung: { gebaeude3d: [h] } });
    } catch (err) {
      return String(err);
    }
  }, haus);
  assert.equal(typeof r, 'object', String(r));
  assert.equal(r.ecken, 200000);
  assert.equal(r.gesamt, 200000);
  assert.ok(nahe(r.max, 1.999, 1e-12), String(r.max));
  assert.ok(nahe(r.mittel, 0.9995, 1e-9), String(r.mittel));
});

// Text und Klassen des Kastens für eine Umgebung und ein Prüfergebnis.
const kasten = (umgebung, pruef) => page.evaluate(([u, p]) => {
  // Im Dokument, damit innerText die Zeilenumbrüche zeigt.
  const d = document.createElement('div');
  d.innerHTML = geb3dKastenHtml(u, p);
  document.body.appendChild(d);
  try {
    return [...d.children].map((e) => [e.className, e.innerText, e.querySelector('b') ? e.querySelector('b').textContent : null]);
  } finally {
    d.remove();
  }
}, [umgebung, pruef]);

test('Kasten: Gebäude, Hauptgebäude, Lagekontrolle grün bis 30 cm, Quelle und Datum, Hinweis', async () => {
  const u = {
    radius: 85.456, hoehenbezug: 'Höhen über <NHN>', quelle: 'HVBG & Co', abgerufen: '2026-11-24',
    gebaeude3d: [{ id: 'X' }, { id: '<i>A</i>', hauptgebaeude: true, hoehe: 9.456 }],
  };
  let k = await kasten(u, { ecken: 3, gesamt: 4, mittel: 0.3, max: 0.456 });
  assert.deepEqual(k, [
    ['', '2 Gebäude im Umkreis von 85,46 m · Hauptgebäude <i>A</i>, 9,46 m hoch', '2 Gebäude'],
    ['ok', 'Lagekontrolle: DXF-Gebäudeumriss ↔ amtlicher Umriss im Mittel 30 cm, höchstens 46 cm (3 von 4 Ecken)', null],
    ['geb3dQuelle', 'Höhen über <NHN>\nQuelle: HVBG & Co · abgerufen 24.11.2026', null],
  ]);
  k = await kasten(u, { ecken: 3, gesamt: 4, mittel: 0.31, max: 0.5 });
  assert.deepEqual(k[1].slice(0, 2), ['warn', 'Lagekontrolle: DXF-Gebäudeumriss ↔ amtlicher Umriss im Mittel 31 cm, höchstens 50 cm (3 von 4 Ecken)']);
  k = await kasten({ ...u, radius: undefined, abgerufen: undefined, gebaeude3d: [{ id: 'X' }] }, { ecken: 0, gesamt: 5 });
  assert.deepEqual(k.map((z) => z.slice(0, 2)), [
    ['', '1 Gebäude im Umkreis von 0 m'],
    ['warn', 'Lagekontrolle: Keine DXF-Gebäudeecke liegt näher als 3 m an einem amtlichen Gebäude – Lage bitte prüfen.'],
    ['geb3dQuelle', 'Höhen über <NHN>\nQuelle: HVBG & Co'],
  ]);
  k = await kasten({ ...u, radius: 120 }, null);
  assert.deepEqual(k.map((z) => z[0]), ['', 'geb3dQuelle'], 'ohne Prüfergebnis keine Zeile');
  assert.deepEqual(await kasten({ hinweis: 'Dienst <b>nicht</b> erreichbar', gebaeude3d: [] }, null), [['', 'Dienst <b>nicht</b> erreichbar', null]]);
  assert.deepEqual(await kasten({}, null), [['', 'Noch keine amtlichen 3D-Gebäude im Projekt.', null]]);
  assert.deepEqual(await kasten(undefined, null), [['', 'Noch keine amtlichen 3D-Gebäude im Projekt.', null]]);
});

test('Demoprojekt: Knopf und Kasten, Lagekontrolle in Grün', async () => {
  await bild(page);
  const r = await page.evaluate(() => ({
    zustand: window.__vl.geb3d.zustand(),
    knopf: [document.querySelector('#geb3dBtn').hidden, document.querySelector('#geb3dBtn').textContent,
      document.querySelector('#geb3dBtn').classList.contains('active')],
    box: document.querySelector('#geb3dBox').hidden,
    kopf: document.querySelector('#geb3dBox h2').textContent,
    zeilen: [...document.querySelectorAll('#geb3d > div')].map((d) => d.innerText),
    gruen: getComputedStyle(document.querySelector('#geb3d .ok')).color,
    klein: [getComputedStyle(document.querySelector('#geb3d .geb3dQuelle')).fontSize, getComputedStyle(document.querySelector('#geb3d .geb3dQuelle')).color],
    haupt: P.umgebung.gebaeude3d.find((h) => h.hauptgebaeude),
  }));
  assert.equal(r.zustand.gebaeude, 12);
  assert.equal(r.zustand.modus, 'halb');
  assert.ok(r.zustand.anzahl > 192);
  assert.deepEqual(r.knopf, [false, '🏠 Gebäude: halbtransparent', true]);
  assert.deepEqual([r.box, r.kopf], [false, 'Amtliche 3D-Gebäude']);
  assert.equal(r.zeilen[0], '12 Gebäude im Umkreis von 85 m · Hauptgebäude ' + r.haupt.id + ', ' + String(r.haupt.hoehe).replace('.', ',') + ' m hoch');
  const p = r.zustand.pruef;
  assert.ok(p.ecken > 0 && p.mittel <= 0.3, JSON.stringify(p));
  assert.equal(r.zeilen[1], 'Lagekontrolle: DXF-Gebäudeumriss ↔ amtlicher Umriss im Mittel ' + Math.round(p.mittel * 100) + ' cm, höchstens ' +
    Math.round(p.max * 100) + ' cm (' + p.ecken + ' von ' + p.gesamt + ' Ecken)');
  assert.match(r.zeilen[2], /\nQuelle: HVBG Hessen.* · abgerufen 14\.03\.2025$/);
  assert.equal(r.gruen, 'rgb(127, 224, 176)');
  assert.deepEqual(r.klein, ['11.5px', 'rgb(157, 176, 194)']);
  assert.deepEqual(fehler, []);
});

test('Darstellungen: der Knopf wechselt halb → voll → aus → halb, die Wahl steht unter "vl-geb3d-modus" und gilt beim Laden', async () => {
  const stand = () => page.evaluate(() => ({ modus: window.__vl.geb3d.zustand().modus, text: document.querySelector('#geb3dBtn').textContent,
    aktiv: document.querySelector('#geb3dBtn').classList.contains('active'), gespeichert: localStorage.getItem('vl-geb3d-modus') }));
  const folge = [];
  for (let i = 0; i < 3; i++) {
    await page.click('#geb3dBtn');
    folge.push(await stand());
  }
  assert.deepEqual(folge, [
    { modus: 'voll', text: '🏠 Gebäude: voll', aktiv: true, gespeichert: 'voll' },
    { modus: 'aus', text: '🏠 Gebäude: aus', aktiv: false, gespeichert: 'aus' },
    { modus: 'halb', text: '🏠 Gebäude: halbtransparent', aktiv: true, gespeichert: 'halb' },
  ]);
  // Über die Automationsschnittstelle wie über den Knopf; Unbekanntes ändert nichts.
  await page.evaluate(() => { window.__vl.geb3d.modus('aus'); window.__vl.geb3d.modus('quer'); });
  assert.deepEqual(await stand(), { modus: 'aus', text: '🏠 Gebäude: aus', aktiv: false, gespeichert: 'aus' });

  await page.reload();
  await warteAufLog(page, /^\[.*\] 3D: /);
  assert.deepEqual(await stand(), { modus: 'aus', text: '🏠 Gebäude: aus', aktiv: false, gespeichert: 'aus' });
  await page.evaluate(() => localStorage.setItem('vl-geb3d-modus', 'constructor'));
  await page.reload();
  await warteAufLog(page, /^\[.*\] 3D: /);
  assert.equal((await stand()).modus, 'halb', 'ein unbekannter Wert gilt als halb');
  await page.evaluate(() => localStorage.removeItem('vl-geb3d-modus'));
  assert.deepEqual(fehler, []);
});

test('Ohne lokalen Speicher beginnt die Darstellung mit halb und wechselt trotzdem', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false });
  await p.addInitScript(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('gesperrt', 'SecurityError'); } });
  });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  assert.equal(await p.evaluate(() => window.__vl.geb3d.zustand().modus), 'halb');
  await p.click('#geb3dBtn');
  assert.deepEqual(await p.evaluate(() => [window.__vl.geb3d.zustand().modus, document.querySelector('#geb3dBtn').textContent]),
    ['voll', '🏠 Gebäude: voll']);
  assert.deepEqual(meldungen, []);
  await p.close();
});

test('Ohne Gebäude: Knopf versteckt, Kasten mit Hinweis oder gar nicht, nichts gezeichnet', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false });
  await p.goto(dienst.url);
  const fall = async (name, umgebung) => {
    const projekt = { name, leitungen: [{ id: 'L', achse: [[0, 0, 0], [10, 0, 0]] }], ...(umgebung ? { umgebung } : {}) };
    await p.setInputFiles('#file', packen(ordner, 'ohne-' + name, { 'project.json': JSON.stringify(projekt) }));
    await p.waitForFunction((n) => window.__vl.state().P && window.__vl.state().P.name === n, name);
    await bild(p);
    return p.evaluate(() => ({ knopf: document.querySelector('#geb3dBtn').hidden, box: document.querySelector('#geb3dBox').hidden,
      text: document.querySelector('#geb3d').textContent, anzahl: window.__vl.geb3d.zustand().anzahl }));
  };
  assert.deepEqual(await fall('leer', null), { knopf: true, box: true, text: '', anzahl: 0 });
  assert.deepEqual(await fall('hinweis', { hinweis: 'Kein LoD2 für dieses Gebiet.', gebaeude3d: [] }),
    { knopf: true, box: false, text: 'Kein LoD2 für dieses Gebiet.', anzahl: 0 });
  assert.deepEqual(meldungen, []);
  await p.close();
});

test('Mit den Haken der Autorenanwendung: Umkreis, Laden von Hand und einmal automatisch', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false });
  await p.goto(dienst.url);
  await p.evaluate(() => {
    window.__aufrufe = [];
    window.__vlGeb3dLaden = (a) => { window.__aufrufe.push(['laden', a]); return Promise.resolve(); };
    window.__vlGeb3dAuto = () => { window.__aufrufe.push(['auto']); return Promise.reject(new Error('offline')); };
  });
  const oeffnen = async (name, umgebung) => {
    const projekt = { name, leitungen: [{ id: 'L', achse: [[0, 0, 0], [10, 0, 0]] }], ...(umgebung ? { umgebung } : {}) };
    await p.setInputFiles('#file', packen(ordner, 'autor-' + name, { 'project.json': JSON.stringify(projekt) }));
    await p.waitForFunction((n) => window.__vl.state().P && window.__vl.state().P.name === n, name);
  };
  await oeffnen('ohne', null);
  const stand = () => p.evaluate(() => ({
    box: document.querySelector('#geb3dBox').hidden,
    text: document.querySelector('#geb3d > div').textContent,
    feld: (({ min, max, step, value }) => [min, max, step, value])(document.querySelector('#geb3d input')),
    einheit: document.querySelector('#geb3d label').textContent,
    knopf: document.querySelector('#geb3d button').textContent,
    aufrufe: window.__aufrufe.map((a) => a[0]),
  }));
  let s = await stand();
  assert.equal(s.box, false, 'mit Haken immer sichtbar');
  assert.equal(s.text, 'Noch keine amtlichen 3D-Gebäude im Projekt.');
  assert.deepEqual(s.feld, ['20', '400', '5', '85']);
  assert.equal(s.einheit, 'Umkreism');
  assert.equal(s.knopf, '🏠 Gebäude laden');
  assert.ok(s.aufrufe.includes('auto'), 'ohne „umgebung“ wird automatisch geladen');
  await p.waitForFunction(() => window.__vl.state().log.some((z) => z.includes('3D-Gebäude: offline')));

  await p.fill('#geb3d input', '132');
  await p.press('#geb3d input', 'Enter');
  assert.deepEqual(await p.evaluate(() => [localStorage.getItem('vl-geb3d-radius'), document.querySelector('#geb3d input').value]), ['130', '130']);
  await p.click('#geb3d button');
  assert.deepEqual(await p.evaluate(() => window.__aufrufe.filter((a) => a[0] === 'laden')), [['laden', { vonHand: true }]]);

  await p.evaluate(() => { window.__aufrufe.length = 0; });
  await oeffnen('mit', { radius: 60, gebaeude3d: [{ id: 'A', flaechen: [] }] });
  s = await stand();
  assert.equal(s.knopf, '↻ Gebäude neu laden');
  assert.equal(s.feld[3], '130', 'der gespeicherte Umkreis');
  assert.ok(!s.aufrufe.includes('auto'), 'mit „umgebung“ nicht');
  await p.evaluate(() => localStorage.removeItem('vl-geb3d-radius'));
  assert.deepEqual(meldungen, []);
  await p.close();
});

test('Zeichnen: voll verdeckt das Rohr, halb lässt es durchscheinen, aus zeigt auch den Boden nicht', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 900, height: 700 } });
  await p.goto(dienst.url);
  // Ein Rohr im Boden unter einem Dach; die Draufsicht blickt durch das Dach auf das Rohr.
  const projekt = {
    name: 'Pixel',
    leitungen: [{ id: 'R', achse: [[-20, 0, -1], [20, 0, -1]], inspektionslaenge: 40, dn: 1000, material: 'Beton' }],
    umgebung: { radius: 40, gebaeude3d: [{ id: 'H', hoehe: 5, flaechen: [{ art: 'dach', ring: [[-5, -5, 5], [5, -5, 5], [5, 5, 5], [-5, 5, 5]] }] }] },
  };
  await p.setInputFiles('#file', packen(ordner, 'pixel', { 'project.json': JSON.stringify(projekt) }));
  await p.waitForFunction(() => window.__vl.state().P && window.__vl.state().P.name === 'Pixel');
  const px = await p.evaluate(() => {
    ansicht('oben');
    cam.dist = 120;
    const lesen = (punkt) => {
      const q = project(punkt), b = new Uint8Array(4);
      if (!(q[0] >= 0 && q[0] < canvas.width && q[1] >= 0 && q[1] < canvas.height)) throw new Error('nicht im Bild: ' + punkt);
      gl.readPixels(Math.floor(q[0]), canvas.height - 1 - Math.floor(q[1]), 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, b);
      return [...b];
    };
    const aus = {};
    for (const m of ['aus', 'voll', 'halb']) {
      GEB3D.modus = m;
      draw();
      // Bodenscheibe: Radius 0,75 · 40 = 30 m um die Achsmitte (0, 0).
      aus[m] = { rohr: lesen([0, 0, -0.5]), boden: lesen([15, 12, -0.02]), leer: lesen([0, 40, -0.02]) };
    }
    GEB3D.modus = 'halb';
    return aus;
  });
  const unterschied = (a, b) => Math.max(...[0, 1, 2].map((k) => Math.abs(a[k] - b[k])));
  // Dach der anderen Gebäude (0,62; 0,42; 0,38) mit l = 0,35 + 0,65 · 0,8 / |(0,3; 0,5; 0,8)|.
  const l = 0.35 + 0.65 * 0.8 / Math.hypot(0.3, 0.5, 0.8);
  const dach = [0.62, 0.42, 0.38].map((c) => Math.round(c * l * 255));
  assert.ok(unterschied(px.voll.rohr, dach) <= 2 && px.voll.rohr[3] === 255, 'voll: Dachfarbe über dem Rohr ' + JSON.stringify(px));
  assert.equal(px.aus.rohr[3], 255);
  assert.ok(unterschied(px.aus.rohr, dach) > 20, 'aus: das Rohr selbst');
  assert.ok(unterschied(px.halb.rohr, dach) > 10 && unterschied(px.halb.rohr, px.aus.rohr) > 10, 'halb: Mischung ' + JSON.stringify(px));
  assert.equal(px.aus.boden[3], 0, 'aus: kein Boden');
  assert.ok(px.halb.boden[3] > 0 && px.voll.boden[3] > 0, 'der Boden scheint in halb und voll');
  assert.deepEqual(px.halb.boden, px.voll.boden, 'der Boden ist auch bei vollen Gebäuden durchscheinend');
  assert.deepEqual([px.halb.leer[3], px.voll.leer[3]], [0, 0], 'außerhalb der Scheibe bleibt der Plan leer');
  // Genau gemischt: Dach mit 0,32 über dem Rohr, darüber der Boden mit 0,28 – er wird unter dem halben Dach
  // noch gezeichnet, weil halbtransparente Gebäude keine Tiefe schreiben.
  const boden = [0.42, 0.55, 0.40].map((c) => c * l * 255);
  const halb = [0, 1, 2].map((k) => 0.28 * boden[k] + 0.72 * (0.32 * dach[k] + 0.68 * px.aus.rohr[k]));
  assert.ok(unterschied(px.halb.rohr, halb) <= 3, 'halb: ' + JSON.stringify([px.halb.rohr, halb]));
  assert.ok(unterschied(px.voll.boden, boden.map((c) => 0.28 * c)) <= 2, 'Boden mit 0,28: ' + JSON.stringify(px.voll.boden));
  assert.deepEqual(meldungen, []);
  await p.close();
});

test('Bildschirmfotos des Demoprojekts: Gebäude halbtransparent und voll', async () => {
  if (process.env.VL_BILDER === '0') return;
  const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
  mkdirSync(bilder, { recursive: true });
  await page.evaluate(() => { window.__vl.geb3d.modus('halb'); ansicht('start'); });
  await bild(page);
  await page.screenshot({ path: join(bilder, 'gebaeude3d-halbtransparent.png') });
  await page.evaluate(() => window.__vl.geb3d.modus('voll'));
  await bild(page);
  await page.screenshot({ path: join(bilder, 'gebaeude3d-voll.png') });
  await page.evaluate(() => window.__vl.geb3d.modus('aus'));
  await bild(page);
  await page.screenshot({ path: join(bilder, 'gebaeude3d-aus.png') });
  await page.evaluate(() => { window.__vl.geb3d.modus('halb'); localStorage.removeItem('vl-geb3d-modus'); });
  assert.deepEqual(fehler, []);
});
