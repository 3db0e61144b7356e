// Innenansicht in echtem Chromium: Marken aus Text und Uhrlage, Öffnungen, ausgelassene Codes,
// Wandfarben (Sohle, Körnung, volle Meter, Marken, Wechselstellen, Maßnahmentönung), Eckenzahl des
// Wandnetzes, Anzeige über dem Rohr, Feststellungsleiste, Tasten, Zahlenfeld, Umsehen, Fahrt und
// die Meldung ohne WebGL.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { packen, warteAufLog, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

const ROHR = (weiter = {}) => ({ id: 'R', dn: 150, material: 'STZ', inspektionslaenge: 10, achse: [[0, 0, 0], [10, 0, 0]],
  feststellungen: [], ...weiter });

test('Marken: Uhrbereiche im Text, gespeicherte Lagen, Öffnungen und ausgelassene Codes', async () => {
  const r = await page.evaluate((rohr) => {
    const f = (text, uhr, weiter = {}) => ({ station: 2, code: 'BAB', text, uhr, ...weiter });
    const fall = (e) => {
      const [m] = marken({ ...rohr, feststellungen: [e] });
      return m ? { art: m.art, a0: +m.a0.toFixed(4), a1: +m.a1.toFixed(4), rr: m.rr } : null;
    };
    return {
      faelle: [
        fall(f('Riss 3 - 9 Uhr')), fall(f('Korrosion 9-3 Uhr')), fall(f('umlaufend 12 - 12 Uhr')), fall(f('Riss 4 -  8Uhr', [1])),
        fall(f('Wurzel', [12])), fall(f('Wurzel 12 Uhr', [12])), fall(f('Riss bei 2 Uhr', [7])), fall(f('ohne Lage')),
        fall(f('zwei Lagen', [10, 2])), fall(f('gleich', [3, 15])), fall(f('nur 0', [0, 0])), fall(f('erste', [4, 5, 6])),
        fall({ station: 3, code: 'BCA', text: 'Abzweig', uhr: [2], wert1: 300 }),
        fall({ station: 3, code: 'BCA', text: 'Abzweig' }),
        fall({ station: 3, code: 'BCA', text: 'Abzweig', wert1: 'xx' }),
        fall({ station: 3, code: 'BCA', text: 'Abzweig', wert1: 0 }),
        fall({ station: 3, code: 'BCA', text: 'Abzweig 3 - 9 Uhr', wert1: 80 }),
      ],
      grossRohr: marken({ ...rohr, dn: 600, feststellungen: [{ station: 1, code: 'BCA', wert1: 300 }] })[0].rr,
      ausgelassen: marken({ ...rohr, feststellungen: ['BCD', 'BCE', 'BDC', 'BDE', 'BAB'].map((code) => ({ station: 1, code, text: '' })) })
        .map((m) => m.st + ':' + m.col.join(',')),
      farben: marken({ ...rohr, feststellungen: [{ station: 1, code: 'BAC' }, { station: 2, code: 'XYZ' }] }).map((m) => m.col),
    };
  }, ROHR());
  const pi = Math.PI;
  const w = (h) => +((h % 12) / 12 * 2 * pi).toFixed(4);
  assert.deepEqual(r.faelle, [
    { art: 'bogen', a0: w(3), a1: w(9), rr: undefined },   // 3 → 6 → 9: die untere Hälfte
    { art: 'bogen', a0: w(9), a1: w(3), rr: undefined },   // 9 → 12 → 3: die obere Hälfte
    { art: 'voll', a0: 0, a1: 0, rr: undefined },
    { art: 'bogen', a0: w(4), a1: w(8), rr: undefined },    // der Text geht vor der gespeicherten Lage
    { art: 'voll', a0: 0, a1: 0, rr: undefined },           // nur „12“ gespeichert: ganzer Ring
    { art: 'punkt', a0: 0, a1: 0, rr: undefined },          // „12 Uhr“ im Text: Fleck am Scheitel
    { art: 'punkt', a0: w(2), a1: w(2), rr: undefined },
    { art: 'voll', a0: 0, a1: 0, rr: undefined },
    { art: 'bogen', a0: w(10), a1: w(2), rr: undefined },
    { art: 'punkt', a0: w(3), a1: w(3), rr: undefined },    // zwei gleiche Lagen: Fleck an der ersten
    { art: 'voll', a0: 0, a1: 0, rr: undefined },
    { art: 'punkt', a0: w(4), a1: w(4), rr: undefined },
    { art: 'loch', a0: w(2), a1: w(2), rr: 0.0675 },        // DN 300 im DN 150: 90 % des Rohrradius
    { art: 'loch', a0: 0, a1: 0, rr: 0.05 },
    { art: 'loch', a0: 0, a1: 0, rr: 0.05 },
    { art: 'loch', a0: 0, a1: 0, rr: 0.05 },
    { art: 'loch', a0: w(3), a1: w(9), rr: 0.04 },
  ]);
  assert.equal(r.grossRohr, 0.15);
  assert.deepEqual(r.ausgelassen, ['1:0.97,0.44,0.44']);
  assert.deepEqual(r.farben, [[1, 0.3, 0.43], [0.91, 0.64, 0.82]]);
});

test('Materialfarben in ihrer Reihenfolge, Guss zuerst', async () => {
  const r = await page.evaluate(() => ['Grauguss', 'GG', 'Steinzeug', 'Beton', 'PVC-U', 'Kunststoff', 'PE', 'PP', 'GFK', '', null,
    'Steinzeugguss'].map(materialfarbe));
  assert.deepEqual(r, [[0.36, 0.37, 0.39], [0.36, 0.37, 0.39], [0.72, 0.47, 0.29], [0.62, 0.62, 0.59], [0.85, 0.59, 0.32],
    [0.85, 0.59, 0.32], [0.85, 0.59, 0.32], [0.85, 0.59, 0.32], [0.68, 0.64, 0.57], [0.68, 0.64, 0.57], [0.68, 0.64, 0.57],
    [0.36, 0.37, 0.39]]);
});

// Rauschfaktor unabhängig von der Seite gerechnet, mit BigInt statt 32-Bit-Multiplikation.
function rauschen(j, k) {
  const m = 2n ** 32n;
  const h = ((BigInt(j) * 73856093n) % m ^ (BigInt(k) * 19349663n) % m) % 100n;
  return 1 + Number(h) / 1250 - 0.04;
}

test('Wandfarbe: Sohle, Körnung, volle Meter und Marken mit Rand', async () => {
  const basis = [0.5, 0.4, 0.3];
  const pi = Math.PI;
  const faelle = [
    // [Name, s, w, ds, j, k, Marken]
    ['Wand', 0.5, pi / 2, 0.04, 12, 10, []],
    ['Sohle', 0.5, pi + 0.4, 0.04, 12, 21, []],
    ['knapp neben der Sohle', 0.5, pi - 0.46, 0.04, 12, 19, []],
    ['voller Meter', 0.98, pi / 2, 0.04, 24, 10, []],
    ['voller Meter an der Sohle', 2.99, pi, 0.04, 74, 20, []],
    ['Anfang zählt nicht als Meter', 0.0, pi / 2, 1.5, 0, 10, []],
    ['großer Rauschwert', 1.5, 1, 0.04, 123456, 654321, []],
    ['Ring trifft', 2.0, 1, 0.04, 50, 3, [{ st: 2.03, art: 'voll', col: [1, 0, 0] }]],
    ['Ring zu weit', 2.0, 1, 0.04, 50, 3, [{ st: 2.06, art: 'voll', col: [1, 0, 0] }]],
    ['Fleck trifft', 2.0, 0.25, 0.04, 50, 3, [{ st: 2.02, art: 'punkt', a0: 0, col: [1, 0, 0] }]],
    ['Fleck daneben', 2.0, 0.35, 0.04, 50, 3, [{ st: 2.02, art: 'punkt', a0: 0, col: [1, 0, 0] }]],
    ['Bogen 3→9 an der Sohle', 2.0, pi, 0.04, 50, 3, [{ st: 2.02, art: 'bogen', a0: pi / 2, a1: 3 * pi / 2, col: [1, 0, 0] }]],
    ['Bogen 3→9 am Scheitel', 2.0, 0.1, 0.04, 50, 3, [{ st: 2.02, art: 'bogen', a0: pi / 2, a1: 3 * pi / 2, col: [1, 0, 0] }]],
    ['Bogen 9→3 am Scheitel', 2.0, 0.1, 0.04, 50, 3, [{ st: 2.02, art: 'bogen', a0: 3 * pi / 2, a1: pi / 2, col: [1, 0, 0] }]],
    ['Öffnung innen', 3.0, 0, 0.04, 75, 0, [{ st: 3.02, art: 'loch', a0: 0, rr: 0.05, col: [0, 1, 1] }]],
    ['Öffnung Rand', 3.04, 0.5, 0.04, 76, 2, [{ st: 3.02, art: 'loch', a0: 0, rr: 0.05, col: [0, 1, 1] }]],
    ['Öffnung vorbei, nächste Marke', 3.2, 0, 0.04, 80, 0,
      [{ st: 3.02, art: 'loch', a0: 0, rr: 0.05, col: [0, 1, 1] }, { st: 3.2, art: 'voll', col: [0, 0, 1] }]],
    ['erste Marke gewinnt', 2.0, 1, 0.04, 50, 3,
      [{ st: 2.02, art: 'voll', col: [1, 0, 0] }, { st: 2.02, art: 'voll', col: [0, 0, 1] }]],
  ];
  const r = await page.evaluate(([basis, faelle]) => faelle.map(([, s, w, ds, j, k, mk]) => wandfarbe(basis, mk, s, w, 0.075, ds, j, k)),
    [basis, faelle]);
  const erwartet = {
    'Wand': basis.map((x) => x * rauschen(12, 10)),
    'Sohle': basis.map((x) => x * 0.78 * rauschen(12, 21)),
    'knapp neben der Sohle': basis.map((x) => x * rauschen(12, 19)),
    'voller Meter': basis.map((x) => x * rauschen(24, 10) * 1.45),
    'voller Meter an der Sohle': basis.map((x) => x * 0.78 * rauschen(74, 20) * 1.45),
    'Anfang zählt nicht als Meter': basis.map((x) => x * rauschen(0, 10)),
    'großer Rauschwert': basis.map((x) => x * rauschen(123456, 654321)),
    'Ring trifft': [1, 0, 0],
    'Ring zu weit': basis.map((x) => x * rauschen(50, 3)),
    'Fleck trifft': [1, 0, 0],
    'Fleck daneben': basis.map((x) => x * rauschen(50, 3)),
    'Bogen 3→9 an der Sohle': [1, 0, 0],
    'Bogen 3→9 am Scheitel': basis.map((x) => x * rauschen(50, 3)),
    'Bogen 9→3 am Scheitel': [1, 0, 0],
    'Öffnung innen': [0.03, 0.04, 0.05],
    'Öffnung Rand': [0, 1, 1],
    'Öffnung vorbei, nächste Marke': [0, 0, 1],
    'erste Marke gewinnt': [1, 0, 0],
  };
  faelle.forEach(([name], i) => {
    r[i].forEach((x, c) => assert.ok(Math.abs(x - erwartet[name][c]) < 1e-9, name + ': ' + r[i] + ' statt ' + erwartet[name]));
  });
  // Der Rauschfaktor bleibt in seinem Band.
  for (const [j, k] of [[0, 0], [1, 1], [99999, 7], [2 ** 31, 40]]) {
    const f = rauschen(j, k);
    assert.ok(f >= 0.96 && f <= 1.0392, String(f));
  }
});

test('Maßnahmentönung: Ränder, Sohlstreifen der längeren, kurze auf langer stärker', async () => {
  const rot = [1, 0, 0], blau = [0, 0, 1], wand = [0.5, 0.5, 0.5];
  const r = await page.evaluate(([rot, blau, wand]) => {
    const spannen = [{ von: 4, bis: 5, col: blau }, { von: 0, bis: 20, col: rot }];
    const nur = [{ von: 6.9, bis: 7.1, col: blau }];
    return [
      massnTon(wand, spannen, 4.5, 0.1), massnTon(wand, spannen, 4.5, 0.5), massnTon(wand, spannen, 4.02, 2),
      massnTon(wand, spannen, 4.97, 2), massnTon(wand, spannen, 10, 2), massnTon(wand, spannen, 25, 2),
      massnTon(wand, spannen, 0.02, 2), massnTon(wand, nur, 7, 2), massnTon(wand, nur, 7.2, 2),
    ];
  }, [rot, blau, wand]);
  const misch = (f, t) => wand.map((x, i) => x * (1 - t) + f[i] * t);
  const nah = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-12);
  const erwartet = [misch(rot, 0.85), misch(blau, 0.7), blau, blau, misch(rot, 0.35), wand, rot, misch(blau, 0.7), wand];
  erwartet.forEach((e, i) => assert.ok(nah(r[i], e), i + ': ' + r[i] + ' statt ' + e));
});

test('Wandnetz: Eckenzahl, Radius und Wechselstellen', async () => {
  const r = await page.evaluate((rohr) => {
    const farbe = (daten, j, k) => Array.from(daten.slice(((j * 40 + k) * 6) * 9 + 6, ((j * 40 + k) * 6) * 9 + 9)).map((x) => +x.toFixed(3));
    const zehn = baueNetz(rohr);
    const ecken10 = I.netz.ecken;
    const erste = Array.from(zehn.slice(0, 6));
    const hundert = baueNetz({ ...rohr, inspektionslaenge: 100, achse: [[0, 0, 0], [60, 0, 0], [60, 40, 0]] }).length / 9;
    const kurz = baueNetz({ ...rohr, inspektionslaenge: 0.05, achse: [[0, 0, 0], [0.05, 0, 0]] }).length / 9;
    const ohneLaenge = baueNetz({ ...rohr, inspektionslaenge: undefined, achse: [[0, 0, 0], [3, 4, 0]] }).length / 9;
    const mitWechsel = baueNetz({ ...rohr, wechsel: [
      { id: 'a', typ: 'material', station: 2, wert: 'PVC', status: 'manuell' },
      { id: 'b', typ: 'dn', station: 5.01, wert: '300', status: 'vorschlag' },
      { id: 'c', typ: 'dn', station: 7, wert: '200', status: 'bestaetigt' },
    ] });
    const zeilen = (j0, j1) => Array.from({ length: j1 - j0 + 1 }, (_, i) => farbe(mitWechsel, j0 + i, 10));
    // Radius der Ringe: hinter dem bestätigten DN-Wechsel 0,1 m, der unbestätigte ändert nichts.
    const radius = (j) => Math.hypot(mitWechsel[((j * 40) * 6) * 9 + 1], mitWechsel[((j * 40) * 6) * 9 + 2]);
    return { ecken10, erste, hundert, kurz, ohneLaenge, um2: zeilen(47, 52), um5: zeilen(123, 127),
      radien: [radius(100), radius(130), radius(200)], pvc: farbe(mitWechsel, 60, 10), dn: [I.dnStart, I.dnWechsel.map((c) => c.wert)] };
  }, ROHR());
  assert.equal(r.ecken10, 250 * 40 * 6);
  assert.equal(r.hundert, 1400 * 40 * 6);   // 100 m: Ringabstand 100/1400 statt 4 cm
  assert.equal(r.kurz, 2 * 40 * 6);
  assert.equal(r.ohneLaenge, 125 * 40 * 6); // gezeichnete Länge 5 m
  // Erste Ecke: Ring 0, Winkel 0 (12 Uhr) auf dem Radius 0,075 über der Achse, Normale zur Achse.
  r.erste.forEach((x, i) => assert.ok(Math.abs(x - [0, 0, 0.075, -0, -0, -1][i]) < 1e-6, String(r.erste)));
  const gruen = [0.27, 0.89, 0.71], gelb = [1, 0.76, 0.42];
  const istFarbe = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-3);
  // Wechsel bei 2,00 m liegt auf einem Ring: die Reihen 1,96–2,00 und 2,00–2,04 (Index 49 und 50).
  assert.deepEqual(r.um2.map((c) => istFarbe(c, gruen)), [false, false, true, true, false, false]);
  // 5,01 m liegt in 5,00–5,04 und innerhalb von 2 cm nach 4,96–5,00: zwei Reihen, gelb (unbestätigt).
  assert.deepEqual(r.um5.map((c) => istFarbe(c, gelb)), [false, true, true, false, false]);
  assert.deepEqual(r.radien.map((x) => +x.toFixed(4)), [0.075, 0.075, 0.1]);
  assert.ok(Math.abs(r.pvc[0] / r.pvc[2] - 0.85 / 0.32) < 0.01, 'PVC-Farbe hinter dem Materialwechsel: ' + r.pvc);
  assert.deepEqual(r.dn, [150, ['200']]);
});

// ---- Arbeitsplatz

let nr = 0;
async function oeffneProjekt(leitungen) {
  const name = 'Innen ' + ++nr;
  const datei = packen(ordner, 'i' + nr, { 'project.json': JSON.stringify({ name, leitungen }) });
  // Die Überlagerung deckt die Seite ganz ab; erst zurück zum Plan.
  await page.evaluate(() => window.__vl.innen.schliesse());
  await page.setInputFiles('#file', datei);
  await page.waitForFunction((n) => window.__vl.state().P && window.__vl.state().P.name === n, name);
}

const zustand = () => page.evaluate(() => window.__vl.innen.zustand());
const hud = () => page.evaluate(() => [...document.querySelectorAll('#ihud > div')].map((d) => [d.className, d.textContent]));

test('Anzeige über dem Rohr: Station, DN, Material, Richtung und Wechsel davor und dahinter', async () => {
  const waehleLeitung = (id) => page.evaluate((id) => { selectLine(leitungen().findIndex((l) => l.id === id)); window.__vl.innen.oeffne(); }, id);
  await waehleLeitung('S4-S3');
  // Maßnahmen ausgeblendet: hier geht es nur um Station, Zustand und Wechsel.
  await page.uncheck('#imass');
  assert.deepEqual(await hud(), [['', '0,50 m von 35,10 m · DN 250 · Beton · Blick in Fließrichtung'],
    ['', 'in 13,70 m: Wechsel auf Steinzeug']]);
  await page.evaluate(() => window.__vl.innen.setzeMeter(14.7));
  assert.deepEqual(await hud(), [['', '14,70 m von 35,10 m · DN 250 · Steinzeug · Blick in Fließrichtung'],
    ['ok', 'Wechsel bei 14,20 m: Steinzeug']]);
  await page.evaluate(() => window.__vl.innen.setzeMeter(15.3));
  assert.deepEqual(await hud(), [['', '15,30 m von 35,10 m · DN 250 · Steinzeug · Blick in Fließrichtung']]);
  await page.evaluate(() => window.__vl.innen.setzeMeter(99));
  assert.equal((await zustand()).m, 35.1);
  await waehleLeitung('S6-S4');
  await page.evaluate(() => window.__vl.innen.setzeMeter(20.9));
  assert.deepEqual(await hud(), [['', '20,90 m von 33,80 m · DN 250 · Beton · Blick in Fließrichtung'],
    ['warn', 'Möglicher Wechsel (unbestätigt) bei 20,60 m: Steinzeug']]);
  await page.evaluate(() => window.__vl.innen.setzeMeter(20));
  assert.deepEqual((await hud())[1], ['', 'in 0,60 m: möglicher Wechsel auf Steinzeug']);
  await waehleLeitung('HA 9');
  await page.evaluate(() => window.__vl.innen.setzeMeter(6.4));
  assert.deepEqual(await hud(), [['', '6,40 m von 11,20 m · DN 125 · PP · Blick gegen Fließrichtung'],
    ['ok', 'Wechsel bei 6,40 m: DN 125']]);
  await waehleLeitung('S5-S4');
  assert.deepEqual(await hud(), [['', '0,50 m von 34,85 m · DN 200 · PVC']]);
  await page.check('#imass');
  assert.deepEqual(fehler, []);
});

test('Feststellungsleiste, Wahl einer Feststellung, Gleiten und Fahrt bis zum Ende', async () => {
  await oeffneProjekt([
    ROHR({ id: 'A', inspektionslaenge: 1.2, achse: [[0, 0, 0], [1.2, 0, 0]], feststellungen: [
      { station: 0, code: 'BCD', text: 'Rohranfang' },
      { station: 0.2, code: 'BAB', text: 'Riss längs, ' + 'x'.repeat(70), uhr: [3], xmlZeit: '00:00:04', xmlZeitSek: 4 },
      { station: 0.9, code: 'QQQ', text: 'unbekannter Code', uhr: [13, 1] },
    ] }),
    ROHR({ id: 'B', feststellungen: ['BCD', 'BCE', 'BDC', 'BDE'].map((code, i) => ({ station: i, code, text: code })) }),
  ]);
  await page.click('#innenBtn');
  const leiste = await page.evaluate(() => [...document.querySelectorAll('#ievents button')].map((b) =>
    [b.textContent, b.title, b.style.borderLeftColor, b.dataset.i]));
  assert.deepEqual(leiste, [
    ['0,20 m · Riss längs, ' + 'x'.repeat(43), 'BAB · XML-Zeit 00:00:04', 'rgb(247, 112, 112)', '1'],
    ['0,90 m · unbekannter Code', 'QQQ · XML-Zeit unbekannt', 'rgb(232, 163, 209)', '2'],
  ]);
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ileitung option')].map((o) => [o.textContent, o.selected])),
    [['A · DN 150 · 1,20 m', true], ['B · DN 150 · 10,00 m', false]]);
  await page.click('#ievents button >> nth=0');
  let z = await zustand();
  assert.deepEqual([z.gewaehlt, z.ziel, z.fahrt, z.yaw, z.pitch], [1, 0, 0, 0, 0]);
  assert.equal(await page.evaluate(() => document.querySelector('#idetail').textContent),
    '0,20 m · BAB Riss längs, ' + 'x'.repeat(70) + ' · Lage 3 UhrXML-Zeit 00:00:04 – Video und Rohr sind nicht gekoppelt.');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#ievents button.sel')].map((b) => b.dataset.i)), ['1']);
  // Die Kamera gleitet aufs Ziel und bleibt dort; danach ist kein Ziel mehr gesetzt.
  await page.waitForFunction(() => window.__vl.innen.zustand().ziel === null);
  assert.equal((await zustand()).m, 0);
  await page.click('#ievents button >> nth=1');
  assert.match(await page.evaluate(() => document.querySelector('#idetail').textContent), /· Lage 1–1 Uhr/);
  await page.waitForFunction(() => window.__vl.innen.zustand().ziel === null);
  assert.ok(Math.abs((await zustand()).m - 0.55) < 0.005);
  // Fahrt vorwärts mit „schnell“ hält am Ende an und setzt die Knöpfe zurück.
  await page.selectOption('#itempo', '0.6');
  await page.click('#ivor');
  assert.equal(await page.evaluate(() => document.querySelector('#ivor').className), 'an');
  await page.waitForFunction(() => window.__vl.innen.zustand().fahrt === 0, null, { timeout: 10000 });
  z = await zustand();
  assert.deepEqual([z.m, z.tempo], [1.2, 0.6]);
  assert.equal(await page.evaluate(() => document.querySelector('#ivor').className), '');
  assert.equal(await page.evaluate(() => document.querySelector('#imeter').max), '1.2');
  await page.click('#iback');
  await page.click('#iback');
  assert.equal((await zustand()).fahrt, 0);
  // Eine Leitung nur mit ausgelassenen Codes.
  await page.selectOption('#ileitung', '1');
  assert.equal(await page.evaluate(() => document.querySelector('#ievents').textContent), 'Keine Feststellungen');
  assert.equal(await page.evaluate(() => window.__vl.state().sel), 1);
  assert.deepEqual(fehler, []);
});

test('Leitungswahl: Zahlen mit Komma, wo Angaben fehlen 150 mm und die gezeichnete Länge, Text bleibt Text', async () => {
  const faelle = [
    [{ id: 'A', dn: 200, inspektionslaenge: 12.5 }, 'A · DN 200 · 12,50 m'],
    [{ id: 'B', dn: '99.5', inspektionslaenge: '7' }, 'B · DN 99,5 · 7,00 m'],
    [{ id: 'C', dn: undefined, inspektionslaenge: undefined, achse: [[0, 0, 0], [3, 4, 0]] }, 'C · DN 150 · 5,00 m'],
    [{ id: undefined, dn: 0, inspektionslaenge: 0, achse: [[0, 0, 0], [2, 0, 0], [2, 1.456, 0]] }, ' · DN 150 · 3,46 m'],
    [{ id: 'E', dn: 'Ei 300/450', inspektionslaenge: 'rund 8' }, 'E · DN Ei 300/450 · 10,00 m'],
    [{ id: 'F', dn: ' ', inspektionslaenge: null }, 'F · DN 150 · 10,00 m'],
  ];
  await oeffneProjekt(faelle.map(([rohr], i) => ({ ...ROHR(rohr), achse: rohr.achse || [[0, 2 * i, 0], [10, 2 * i, 0]] })));
  await page.click('#innenBtn');
  const optionen = await page.evaluate(() => [...document.querySelectorAll('#ileitung option')].map((o) => o.textContent));
  assert.deepEqual(optionen, faelle.map(([, text]) => text));
  await page.evaluate(() => window.__vl.innen.schliesse());
  assert.deepEqual(fehler, []);
});

test('Projekttexte als Schlüssel: Fließrichtung und Code wie constructor oder __proto__ finden nichts Geerbtes', async () => {
  const faelle = [
    ['mit', 'BAB', ' · Blick in Fließrichtung', 'rgb(247, 112, 112)'],
    ['constructor', 'constructor', '', 'rgb(232, 163, 209)'],
    ['toString', '__proto__', '', 'rgb(232, 163, 209)'],
    ['__proto__', 'hasOwnProperty', '', 'rgb(232, 163, 209)'],
    ['valueOf', 'toString', '', 'rgb(232, 163, 209)'],
  ];
  await oeffneProjekt(faelle.map(([fliessrichtung, code], i) => ROHR({ id: 'P' + i, fliessrichtung, achse: [[0, 2 * i, 0], [10, 2 * i, 0]],
    feststellungen: [{ station: 2, code, text: 'Befund' }] })));
  await page.click('#innenBtn');
  await page.uncheck('#imass');
  for (const [i, [fliessrichtung, code, richtung, rand]] of faelle.entries()) {
    await page.selectOption('#ileitung', String(i));
    const r = await page.evaluate(() => ({
      hud: document.querySelector('#ihud > div').textContent,
      rand: [...document.querySelectorAll('#ievents button')].map((b) => b.style.borderLeftColor),
    }));
    assert.deepEqual(r, { hud: '0,50 m von 10,00 m · DN 150 · Steinzeug' + richtung, rand: [rand] }, fliessrichtung + ' / ' + code);
  }
  await page.check('#imass');
  await page.evaluate(() => window.__vl.innen.schliesse());
  assert.deepEqual(fehler, []);
});

test('Tasten, Zahlenfeld mit Komma, Escape und Umsehen mit Grenzen', async () => {
  await oeffneProjekt([ROHR()]);
  await page.click('#innenBtn');
  const m = async () => (await zustand()).m;
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press('ArrowRight');
  assert.ok(Math.abs((await m()) - 0.6) < 1e-9);
  await page.keyboard.press('Shift+ArrowRight');
  assert.ok(Math.abs((await m()) - 1.6) < 1e-9);
  await page.keyboard.press('ArrowLeft');
  assert.ok(Math.abs((await m()) - 1.5) < 1e-9);
  // Zahlenfeld: Komma als Dezimalzeichen; Pfeile und Escape gehören dann dem Feld.
  await page.fill('#imzahl', '3,5');
  await page.press('#imzahl', 'Enter');
  assert.equal(await m(), 3.5);
  await page.press('#imzahl', 'ArrowRight');
  await page.press('#imzahl', 'Escape');
  assert.equal(await m(), 3.5);
  assert.equal((await zustand()).offen, true);
  // Während das Feld den Fokus hat, überschreibt eine Bewegung es nicht.
  await page.evaluate(() => window.__vl.innen.setzeMeter(4));
  assert.equal(await page.inputValue('#imzahl'), '3,5');
  await page.fill('#imzahl', 'abc');
  await page.press('#imzahl', 'Enter');
  assert.equal(await m(), 4);
  await page.evaluate(() => document.activeElement.blur());
  await page.evaluate(() => window.__vl.innen.setzeMeter(4.257));
  assert.equal(await page.inputValue('#imzahl'), '4,26');
  // Schieber.
  await page.evaluate(() => { const s = document.querySelector('#imeter'); s.value = '7.25'; s.dispatchEvent(new Event('input')); });
  assert.equal(await m(), 7.25);
  // 1000 Pixel nach rechts ziehen dreht höchstens um 2,6 rad; nach oben höchstens 1,4 rad.
  const box = await page.locator('#igl').boundingBox();
  await page.mouse.move(box.x + 10, box.y + box.height - 10);
  await page.mouse.down();
  for (let i = 1; i <= 10; i++) await page.mouse.move(box.x + 10 + i * 100, box.y + box.height - 10 - i * 40);
  assert.equal(await page.evaluate(() => document.querySelector('#igl').className), 'zieht');
  await page.mouse.up();
  let z = await zustand();
  assert.deepEqual([z.yaw, z.pitch], [2.6, 1.4]);
  await page.click('#igerade');
  z = await zustand();
  assert.deepEqual([z.yaw, z.pitch], [0, 0]);
  // Eine kleine Drehung zählt 0,006 rad je Pixel.
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.down();
  await page.mouse.move(box.x + 150, box.y + 80);
  await page.mouse.up();
  z = await zustand();
  assert.ok(Math.abs(z.yaw - 0.3) < 1e-9 && Math.abs(z.pitch - 0.12) < 1e-9, z.yaw + ' ' + z.pitch);
  // Rad: 0,0015 m je Einheit, rückwärts bei negativem deltaY; die Seite rollt nicht.
  const vorher = await m();
  await page.mouse.move(box.x + 100, box.y + 100);
  await page.mouse.wheel(0, -400);
  await page.waitForFunction((v) => Math.abs(window.__vl.innen.zustand().m - (v + 0.6)) < 1e-9, vorher);
  // Escape außerhalb eines Feldes schließt; das Video kehrt vor #vinfo zurück.
  await page.keyboard.press('Escape');
  assert.equal((await zustand()).offen, false);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#innen').hidden,
    document.querySelector('#video').parentElement.id, document.querySelector('#video').nextElementSibling.id]), [true, 'videobox', 'vinfo']);
  // Geschlossen: Tasten tun nichts.
  await page.keyboard.press('ArrowRight');
  assert.ok(Math.abs((await m()) - (vorher + 0.6)) < 1e-9);
  assert.deepEqual(fehler, []);
});

test('Ohne WebGL: Meldung statt Arbeitsplatz, bei jedem Versuch', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { dialoge: meldungen, viewport: { width: 1000, height: 700 } });
  await p.addInitScript(() => {
    const echt = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (...a) { return this.id === 'igl' ? null : echt.apply(this, a); };
  });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  await p.click('#innenBtn');
  await p.click('#innenBtn');
  assert.deepEqual(meldungen, ['3D-Darstellung (WebGL) ist auf diesem Gerät nicht verfügbar.',
    '3D-Darstellung (WebGL) ist auf diesem Gerät nicht verfügbar.']);
  assert.deepEqual(await p.evaluate(() => [window.__vl.innen.zustand().offen, document.querySelector('#innen').hidden]), [false, true]);
  await p.close();
});

test('Vor dem Öffnen eines Projekts tut der Arbeitsplatz nichts', async () => {
  const p = await browser.newPage();
  await p.goto(dienst.url);
  await warteAufLog(p, /gestartet/);
  const r = await p.evaluate(() => {
    window.__vl.innen.oeffne();
    window.__vl.innen.setzeMeter(3);
    window.__vl.innen.schliesse();
    return [window.__vl.innen.zustand().offen, window.__vl.innen.zustand().m, !!document.querySelector('#innen')];
  });
  assert.deepEqual(r, [false, 0.5, false]);
  await p.close();
});

test('Eine Feststellung wählen, bevor der Arbeitsplatz je offen war', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  const r = await p.evaluate(() => {
    const i = leitungen().findIndex((l) => feststellungen(l).some(innenGezeigt));
    selectLine(i);
    const k = feststellungen(leitungen()[i]).findIndex(innenGezeigt);
    const e = feststellungen(leitungen()[i])[k];
    window.__vl.innen.waehle(k, { ohneVideo: true });
    const z = window.__vl.innen.zustand();
    return { k, gewaehlt: z.gewaehlt, ziel: z.ziel, erwartet: Math.max(0, e.station - 0.35), offen: z.offen,
      verdeckt: document.querySelector('#innen').hidden, detail: document.querySelector('#idetail').textContent,
      anfang: meterText(e.station) + ' · ' + e.code };
  });
  assert.ok(r.k >= 0);
  assert.deepEqual([r.gewaehlt, r.offen, r.verdeckt], [r.k, false, true]);
  assert.ok(Math.abs(r.ziel - r.erwartet) < 1e-9, JSON.stringify(r));
  assert.ok(r.detail.startsWith(r.anfang), r.detail);
  // Das erste Öffnen danach beginnt wie immer ohne Wahl.
  await p.click('#innenBtn');
  assert.deepEqual(await p.evaluate(() => [window.__vl.innen.zustand().offen, window.__vl.innen.zustand().gewaehlt]), [true, null]);
  assert.deepEqual(meldungen, []);
  await p.close();
});

const frames = (n = 2) => page.evaluate((n) => new Promise((r) => {
  const weiter = (k) => (k ? requestAnimationFrame(() => weiter(k - 1)) : r());
  weiter(n);
}), n);

test('Bilder nur wenn fällig; Netz neu bei anderem Projekt und nach „neu“', async () => {
  await oeffneProjekt([ROHR()]);
  await page.click('#innenBtn');
  await frames(3);
  const b0 = (await zustand()).bilder;
  await frames(6);
  assert.equal((await zustand()).bilder, b0, 'eine ruhende Ansicht zeichnet nichts');
  const r = await page.evaluate(async () => {
    const warte = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    const netz0 = I.netz;
    window.__vl.innen.setzeMeter(3);
    await warte();
    const nachBewegung = [I.bilder, I.netz === netz0];
    const echt = P;
    P = { ...echt };
    I.schmutzig = true;
    await warte();
    const nachProjekt = [I.netz !== netz0, I.netz.projekt === P];
    P = echt;
    const netz1 = I.netz;
    window.__vl.innen.neu();
    await warte();
    return { nachBewegung, nachProjekt, neu: I.netz !== netz1 && I.netz.projekt === P };
  });
  assert.deepEqual(r, { nachBewegung: [b0 + 1, true], nachProjekt: [true, true], neu: true });
  const b1 = (await zustand()).bilder;
  await page.setViewportSize({ width: 1200, height: 800 });
  await page.waitForFunction((b) => window.__vl.innen.zustand().bilder > b, b1);
  await page.setViewportSize({ width: 1400, height: 900 });
  await page.evaluate(() => window.__vl.innen.schliesse());
  await frames(3);
  const b2 = (await zustand()).bilder;
  await page.evaluate(() => { I.schmutzig = true; });
  await frames(3);
  assert.equal((await zustand()).bilder, b2, 'geschlossen: keine Bilder mehr');
  assert.deepEqual(fehler, []);
});

test('Kamera: auf einem Rohr unter 6 cm bleibt das Auge bei 0,03 m', async () => {
  const r = await page.evaluate(() => {
    const gleich = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-12);
    const kurz = rohrBahn({ inspektionslaenge: 0.05, achse: [[0, 0, 0], [0.05, 0, 0]] });
    const lang = rohrBahn({ inspektionslaenge: 1, achse: [[0, 0, 0], [1, 0, 0]] });
    const k = (b, m) => innenKamera(b, m, 0, 0, 1.5);
    return [gleich(k(kurz, 0), k(kurz, 0.03)), gleich(k(kurz, 0.05), k(kurz, 0.03)), gleich(k(lang, 0), k(lang, 0.03)),
      gleich(k(lang, 1), k(lang, 0.97)), gleich(k(lang, 0.5), k(lang, 0.03))];
  });
  assert.deepEqual(r, [true, true, true, true, false]);
});

test('Maßnahmen: Zeilen in der Anzeige und Tönung der Wand, ausgeblendet beides weg', async () => {
  const rohr = ROHR({ inspektionslaenge: 20, achse: [[0, 0, 0], [20, 0, 0]] });
  const name = 'Innen ' + ++nr;
  const massnahmen = [
    { id: 'm1', leitung: 'R', typ: 'Streckenliner', von: 0, bis: 20, farbe: '#ff0000', reihenfolge: 1 },
    { id: 'm2', leitung: 'R', typ: 'Kurzliner', von: 4, bis: 5, farbe: '#0000ff', reihenfolge: 2 },
    { id: 'm3', leitung: 'R', typ: 'Fräsarbeiten', von: 7, bis: 7, farbe: '#00ff00', reihenfolge: 3 },
    { id: 'm4', leitung: 'anders', typ: 'Kurzliner', von: 1, bis: 2, farbe: '#ffffff', reihenfolge: 1 },
  ];
  const datei = packen(ordner, 'i' + nr, { 'project.json': JSON.stringify({ name, leitungen: [rohr], massnahmen }) });
  await page.evaluate(() => window.__vl.innen.schliesse());
  await page.setInputFiles('#file', datei);
  await page.waitForFunction((n) => window.__vl.state().P && window.__vl.state().P.name === n, name);
  await page.click('#innenBtn');
  await page.check('#imass');
  await page.evaluate(() => window.__vl.innen.setzeMeter(4.5));
  await frames();
  const farbenHud = () => page.evaluate(() => [...document.querySelectorAll('#ihud > div')].slice(1).map((d) =>
    [d.textContent, d.querySelector('span') ? d.querySelector('span').style.color : '']));
  assert.deepEqual(await farbenHud(), [
    ['■ Geplant: Streckenliner · gesamte Leitung (0,00–20,00 m)', 'rgb(255, 0, 0)'],
    ['■ Geplant: Kurzliner · 4,00–5,00 m', 'rgb(0, 0, 255)'],
    ['■ in 2,50 m: Fräsarbeiten', 'rgb(0, 255, 0)'],
  ]);
  // Reihe 112 (4,48–4,52 m): am Scheitel die kurze Maßnahme zu 70 %, an der Sohle der Streifen der langen zu 85 %.
  const wand = () => page.evaluate(() => {
    const o = (k) => ((112 * 40 + k) * 6) * 9 + 6;
    const daten = baueNetz(leitungen()[sel]);
    const basis = materialfarbe('Steinzeug');
    const w = (k) => (2 * Math.PI * (k + 0.5)) / 40;
    return { schluessel: I.netz.massn, scheitel: Array.from(daten.slice(o(0), o(0) + 3)), sohle: Array.from(daten.slice(o(20), o(20) + 3)),
      ohne: [0, 20].map((k) => wandfarbe(basis, [], 112 * 0.04, w(k), 0.075, 0.04, 112, k)) };
  });
  const nah = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-6);
  const misch = (c, f, t) => c.map((x, i) => x * (1 - t) + f[i] * t);
  let r = await wand();
  assert.equal(await page.evaluate(() => I.netz.massn), JSON.stringify([[0, 20, '#ff0000'], [4, 5, '#0000ff'], [7, 7, '#00ff00']]));
  assert.ok(nah(r.scheitel, misch(r.ohne[0], [0, 0, 1], 0.7)), String(r.scheitel));
  assert.ok(nah(r.sohle, misch(r.ohne[1], [1, 0, 0], 0.85)), String(r.sohle));
  await page.uncheck('#imass');
  assert.deepEqual(await farbenHud(), []);
  await frames();
  assert.equal(await page.evaluate(() => I.netz.massn), '[]');
  r = await wand();
  assert.ok(nah(r.scheitel, r.ohne[0]) && nah(r.sohle, r.ohne[1]), String([r.scheitel, r.sohle]));
  await page.check('#imass');
  await page.evaluate(() => window.__vl.innen.schliesse());
  assert.deepEqual(fehler, []);
});

test('Ein Shader, der nicht übersetzt, meldet sich mit dem Protokoll des Übersetzers', async () => {
  const meldung = await page.evaluate(() => {
    window.__vl.innen.oeffne(); // legt den Kontext beim ersten Öffnen an
    window.__vl.innen.schliesse();
    try {
      programm(ig, 'void main() { gl_Position = unbekannt; }', INNEN_FRAGMENT);
      return null;
    } catch (err) {
      return err.message;
    }
  });
  assert.match(meldung, /^Shader: .*unbekannt/s);
});

test('Eine Feststellung ohne lesbare Station: keine Marke, die Kamera bleibt stehen und fährt danach weiter', async () => {
  // vl3d-pack lässt so etwas nicht durch; der Haken einer Autorenanwendung könnte es liefern.
  await oeffneProjekt([ROHR({ feststellungen: [{ station: 1, code: 'BAB', text: 'Riss' }] })]);
  await page.evaluate(() => { leitungen()[sel].feststellungen[0].station = 'bei der Muffe'; });
  await page.click('#innenBtn');
  const r = await page.evaluate(async () => {
    const warte = () => new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
    window.__vl.innen.setzeMeter(2);
    window.__vl.innen.waehle(0);
    await warte();
    const nachWahl = [I.ziel, I.m, I.gewaehlt, marken(leitungen()[sel]).length];
    window.__vl.innen.setzeMeter(3);
    await warte();
    return [...nachWahl, I.m];
  });
  assert.deepEqual(r, [null, 2, 0, 0, 3]);
  await page.evaluate(() => window.__vl.innen.schliesse());
  assert.deepEqual(fehler, []);
});
