// Werkzeug „Messen“ in echtem Chromium: zwei Taps an bekannten Punkten geben Schräg- und
// Waagrechtabstand und Höhenunterschied in deutscher Form; die Punkte rasten an Schächten und
// Stationen ein wie beim Setzen eines Ortes; Esc beendet, danach wählt ein Tap wieder Leitungen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, BAU } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page } = s);
  await page.evaluate(() => {
    window.__hoch = 0;
    document.addEventListener('pointerup', () => window.__hoch++);
  });
});

// Eine Leitung fällt von S1 (Deckel 1 m) nach S2 (Deckel −1 m) 30 m nach Osten und 40 m nach Norden;
// ihre Achse ist 50 m lang und so lang inspiziert. Ein Gebäude auf 0,5 m gibt die Geländehöhe.
const MESSEN = {
  name: 'Messen',
  leitungen: [
    { id: 'H1', achse: [[0, 0, -1], [30, 40, -3]], inspektionslaenge: Math.hypot(30, 40, 2), dn: 300 },
    { id: 'H2', achse: [[-20, 0, -1], [-20, 30, -1]], inspektionslaenge: 30, dn: 200 },
  ],
  schaechte: [
    { name: 'S1', mitte: [0, 0, 1], radius: 0.5, sohle: -1.2 },
    { name: 'S2', mitte: [30, 40, -1], radius: 0.5, sohle: -3.2 },
  ],
  gebaeude: [[[-60, -60, 0.5], [-55, -60, 0.5], [-55, -55, 0.5], [-60, -60, 0.5]]],
};

// Fensterkoordinaten eines Weltpunkts.
const aufSchirm = (p) => page.evaluate((p) => {
  const r = canvas.getBoundingClientRect(), q = project(p);
  return [r.left + q[0] * r.width / canvas.width, r.top + q[1] * r.height / canvas.height];
}, p);

async function tippe([x, y]) {
  const vorher = await page.evaluate(() => window.__hoch);
  await page.mouse.click(x, y);
  await page.waitForFunction((v) => window.__hoch > v, vorher);
}

const ergebnis = () => page.evaluate(() => {
  const box = document.querySelector('#messErgebnis');
  return { hidden: box.hidden, zeilen: [...box.children].map((z) => z.textContent), ...box.dataset };
});

async function vorbereiten() {
  await page.evaluate(() => {
    selectLine(1);
    Object.assign(cam, { yaw: -Math.PI / 2, pitch: 1.5, dist: 90, target: [5, 20, 0] });
    draw();
  });
}

test('Zwei Taps: Abstände an Schächten, an Stationen und im Gelände; ein dritter beginnt neu', async () => {
  await projektOeffnen(page, ordner, MESSEN);
  await vorbereiten();
  await page.click('#tMessen');
  assert.deepEqual((await ergebnis()).zeilen, ['Messen: ersten Punkt antippen · Esc beendet']);
  assert.equal(await page.evaluate(() => canvas.style.cursor), 'crosshair');
  // Der Punkt auf H1 bei Station 20 m (von 50,04 m): 2/5 des Wegs von [0, 0, −1] nach [30, 40, −3].
  const bei = (s) => { const t = s / Math.hypot(30, 40, 2); return [30 * t, 40 * t, -1 - 2 * t]; };
  const faelle = [
    { fall: 'Schacht zu Schacht, je 8 px daneben', a: [[0, 0, 1], [8, -6]], b: [[30, 40, -1], [-6, 8]],
      zeilen: ['Von Schacht S1 bis Schacht S2', 'Schräg 50,04 m · Waagrecht 50,00 m · Höhenunterschied 2,00 m (fällt)'],
      werte: [Math.hypot(30, 40, 2), 50, -2] },
    { fall: 'Schacht zu Station, 12 px quer zur Leitung', a: [[0, 0, 1], [0, 0]], b: [bei(20), [9.6, 7.2]],
      station: 20, werte: null },
    { fall: 'Gelände zu Schacht', a: [[-40, 20, 0.5], [0, 0]], b: [[30, 40, -1], [0, 0]], werte: null, gelaende: true },
  ];
  for (const f of faelle) {
    const [pa, da] = f.a, [pb, db] = f.b;
    const qa = await aufSchirm(pa), qb = await aufSchirm(pb);
    await tippe([qa[0] + da[0], qa[1] + da[1]]);
    const halb = await ergebnis();
    assert.equal(halb.zeilen[1], 'Zweiten Punkt antippen · Esc beendet', f.fall);
    await tippe([qb[0] + db[0], qb[1] + db[1]]);
    const e = await ergebnis();
    const punkte = await page.evaluate(() => messung.punkte.map((o) => ({ punkt: o.punkt, bezug: o.bezug })));
    assert.equal(punkte.length, 2, f.fall);
    if (f.zeilen) assert.deepEqual(e.zeilen, f.zeilen, f.fall);
    if (f.station !== undefined) {
      // Eingerastet auf der Achse von H1 bei der Station, höchstens 0,3 m daneben (12 px bei 90 m Abstand).
      assert.equal(punkte[1].bezug.art, 'leitung', f.fall);
      assert.equal(punkte[1].bezug.leitung, 'H1', f.fall);
      assert.ok(Math.abs(punkte[1].bezug.station - f.station) < 0.3, f.fall + ': ' + punkte[1].bezug.station);
      const s = punkte[1].bezug.station;
      const soll = bei(s), von = [0, 0, 1];
      const schraeg = Math.hypot(...soll.map((x, k) => x - von[k]));
      const waag = Math.hypot(soll[0], soll[1]);
      assert.ok(Math.abs(Number(e.schraeg) - schraeg) < 0.02 && Math.abs(Number(e.waagrecht) - waag) < 0.02 &&
        Math.abs(Number(e.hoehe) - (soll[2] - 1)) < 0.02, f.fall + ': ' + JSON.stringify(e));
      assert.match(e.zeilen[0], /^Von Schacht S1 bis Leitung H1 bei \d+,\d\d m$/, f.fall);
    }
    if (f.gelaende) {
      assert.equal(punkte[0].bezug.art, 'frei', f.fall);
      assert.ok(Math.abs(punkte[0].punkt[2] - 0.5) < 1e-9, f.fall);
      assert.ok(Math.hypot(punkte[0].punkt[0] + 40, punkte[0].punkt[1] - 20) < 0.2, f.fall + ': ' + punkte[0].punkt);
      assert.match(e.zeilen[0], /^Von Gelände bis Schacht S2$/, f.fall);
      assert.match(e.zeilen[1], / · Höhenunterschied 1,50 m \(fällt\)$/, f.fall);
    }
    if (f.werte) {
      f.werte.forEach((w, i) => assert.ok(Math.abs(Number(e[['schraeg', 'waagrecht', 'hoehe'][i]]) - w) < 1e-9, f.fall));
    }
    // Während des Messens wählt ein Tap keine Leitung.
    assert.equal(await page.evaluate(() => sel), 1, f.fall);
  }
  // Die Strecke ist gezeichnet: zwei Punkte, eine Linie.
  assert.deepEqual(await page.evaluate(() => { draw(); return [...document.querySelector('#messLinie').children].map((c) => c.tagName); }),
    ['line', 'circle', 'circle']);
  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.screenshot({ path: join(bilder, 'plan-messen.png') });
  }
  // Ein dritter Tap beginnt eine neue Messung.
  await tippe(await aufSchirm([0, 0, 1]));
  const neu = await ergebnis();
  assert.deepEqual(neu.zeilen, ['Von Schacht S1', 'Zweiten Punkt antippen · Esc beendet']);
  assert.equal(neu.schraeg, undefined);
  assert.deepEqual(fehler, []);
});

test('Esc beendet das Messen: Ergebnis und Strecke weg, ein Tap wählt wieder; der Knopf schaltet ebenso', async () => {
  await projektOeffnen(page, ordner, MESSEN);
  await vorbereiten();
  for (const beenden of ['Esc', 'Knopf']) {
    await page.click('#tMessen');
    await tippe(await aufSchirm([0, 0, 1]));
    assert.equal(await page.evaluate(() => messung.punkte.length), 1, beenden);
    if (beenden === 'Esc') await page.keyboard.press('Escape');
    else await page.click('#tMessen');
    const s = await page.evaluate(() => {
      draw();
      return { aktiv: messung.aktiv, cursor: canvas.style.cursor, linie: document.querySelector('#messLinie').children.length,
        knopf: document.querySelector('#tMessen').classList.contains('active') };
    });
    assert.deepEqual(s, { aktiv: false, cursor: '', linie: 0, knopf: false }, beenden);
    assert.equal((await ergebnis()).hidden, true, beenden);
    // Ein Tap auf H1 wählt sie wieder.
    await page.evaluate(() => selectLine(1));
    const m = await aufSchirm([15, 20, -2]);
    await tippe([m[0], m[1]]);
    assert.equal(await page.evaluate(() => sel), 0, beenden);
  }
  // Setzt ein anderer Teil der Seite einen Ortsrückruf, endet das Messen und der Rückruf bekommt den Tap.
  await page.click('#tMessen');
  await page.evaluate(() => { window.__ort = null; planKlickSetzen((o) => { window.__ort = o; }); draw(); });
  assert.equal(await page.evaluate(() => messung.aktiv), false);
  await tippe(await aufSchirm([30, 40, -1]));
  assert.equal(await page.evaluate(() => window.__ort && window.__ort.bezug.name), 'S2');
  assert.deepEqual(fehler, []);
});
