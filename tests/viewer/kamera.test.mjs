// Orte im großen Plan finden, in echtem Chromium: das Rad zoomt zum Zeiger hin, „Auf Auswahl“ und
// „Alles zeigen“ rahmen Leitung, Schacht und Netz ganz ein, die Leitungsliste fährt die Kamera weich hin.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page } = s);
  await page.evaluate(() => {
    window.__rad = 0;
    document.addEventListener('wheel', () => window.__rad++);
  });
});

// Ein Netz über 200 m: N liegt weit im Norden, ein Schacht tief am Ostende.
const NETZ = {
  name: 'Kamera',
  leitungen: [
    { id: 'A', achse: [[-10, 0, 0], [10, 0, 0]], inspektionslaenge: 20, dn: 300 },
    { id: 'B', achse: [[10, 0, 0], [14, 8, -1], [30, 10, -1.5]], inspektionslaenge: 27, dn: 400 },
    { id: 'N', achse: [[-40, 180, 2], [-20, 195, 1]], inspektionslaenge: 25, dn: 250 },
  ],
  schaechte: [{ name: 'S9', mitte: [120, -30, 3], radius: 0.6, sohle: -4 }],
};

const achseVon = (id) => NETZ.leitungen.find((l) => l.id === id).achse;

// Kamera setzen und sofort zeichnen.
const kameraSetzen = (k) => page.evaluate((k) => {
  Object.assign(cam, { yaw: k.yaw, pitch: k.pitch, dist: k.dist, target: k.target.slice() });
  draw();
}, k);

// Fensterkoordinaten (CSS-Pixel) von Weltpunkten nach dem letzten Bild.
const aufSchirm = (punkte) => page.evaluate((ps) => {
  const r = canvas.getBoundingClientRect();
  return ps.map((p) => {
    const q = project(p);
    return [r.left + q[0] * r.width / canvas.width, r.top + q[1] * r.height / canvas.height, q[2]];
  });
}, punkte);

const fahrtAbwarten = async () => {
  await page.waitForFunction(() => !kameraFaehrt(), null, { timeout: 5000 });
  await page.evaluate(() => draw());
};

// Die acht Ecken des Kastens um Punkte, erweitert um r (je Achse r[k], oder r in allen drei).
function kastenEcken(punkte, r) {
  const um = Array.isArray(r) ? r : [r, r, r];
  const lo = [0, 1, 2].map((k) => Math.min(...punkte.map((p) => p[k])) - um[k]);
  const hi = [0, 1, 2].map((k) => Math.max(...punkte.map((p) => p[k])) + um[k]);
  return Array.from({ length: 8 }, (_, e) => [0, 1, 2].map((k) => ((e >> k) & 1 ? hi[k] : lo[k])));
}

// Liegen alle Ecken im Plan, und füllen sie ihn in einer Richtung zu mehr als der Hälfte?
async function eingerahmt(ecken, fall) {
  const q = await aufSchirm(ecken);
  const r = await page.evaluate(() => { const b = canvas.getBoundingClientRect(); return { x: b.left, y: b.top, w: b.width, h: b.height }; });
  for (const [x, y, w] of q) {
    assert.ok(w > 0 && x >= r.x && x <= r.x + r.w && y >= r.y && y <= r.y + r.h, fall + ': ' + JSON.stringify([x, y, r]));
  }
  const breite = Math.max(...q.map((p) => p[0])) - Math.min(...q.map((p) => p[0]));
  const hoehe = Math.max(...q.map((p) => p[1])) - Math.min(...q.map((p) => p[1]));
  assert.ok(breite > 0.5 * r.w || hoehe > 0.5 * r.h, fall + ': zu klein gerahmt ' + [breite, hoehe]);
}

test('Rad: der Punkt unter dem Zeiger bleibt auf einen Pixel stehen, auch an den Grenzen des Abstands', async () => {
  await projektOeffnen(page, ordner, NETZ);
  const faelle = [
    { fall: 'schräg, rechts oben, hinein', kamera: { yaw: -1.2, pitch: 0.9, dist: 60, target: [0, 0, 0] }, punkt: [10, 0, 0], delta: -300 },
    { fall: 'schräg, links unten, hinaus', kamera: { yaw: -0.4, pitch: 0.6, dist: 50, target: [5, 2, 0] }, punkt: [-10, 0, 0], delta: 250 },
    { fall: 'Draufsicht, Knick von B', kamera: { yaw: -Math.PI / 2, pitch: 1.55, dist: 80, target: [0, 0, 0] }, punkt: [14, 8, -1], delta: -500 },
    { fall: 'am größten Abstand begrenzt', kamera: { yaw: -0.6, pitch: 0.75, dist: 480, target: [0, 50, 0] }, punkt: [-20, 195, 1], delta: 400 },
    { fall: 'aus einem ganzen Stadtteil hinein', kamera: { yaw: -Math.PI / 2, pitch: 1.55, dist: 1800, target: [0, 50, 0] }, punkt: [-20, 195, 1], delta: -300 },
    { fall: 'am kleinsten Abstand begrenzt', kamera: { yaw: -0.6, pitch: 0.75, dist: 1.5, target: [9.6, 0, 0] }, punkt: [10, 0, 0], delta: -900 },
  ];
  for (const f of faelle) {
    await kameraSetzen(f.kamera);
    const [[x, y]] = await aufSchirm([f.punkt]);
    await page.mouse.move(x, y);
    const vorher = await page.evaluate(() => window.__rad);
    await page.mouse.wheel(0, f.delta);
    await page.waitForFunction((v) => window.__rad > v, vorher);
    const s = await page.evaluate(() => { draw(); return { ...cam, target: [...cam.target] }; });
    const [[x2, y2]] = await aufSchirm([f.punkt]);
    assert.ok(Math.hypot(x2 - x, y2 - y) <= 1, f.fall + ': ' + JSON.stringify([[x, y], [x2, y2]]));
    const soll = Math.min(Math.max(500, f.kamera.dist), Math.max(1, f.kamera.dist * Math.exp(0.001 * f.delta)));
    assert.ok(Math.abs(s.dist - soll) < 1e-9, f.fall + ': Abstand ' + s.dist + ' statt ' + soll);
    // Das Ziel wandert mit, sonst bliebe nur die Bildmitte stehen.
    assert.ok(Math.hypot(...s.target.map((t, k) => t - f.kamera.target[k])) > 1e-3, f.fall + ': Ziel blieb');
  }
  assert.deepEqual(fehler, []);
});

test('„Auf Auswahl“ rahmt Leitung und Schacht, „Alles zeigen“ das ganze Netz, in jeder Blickrichtung', async () => {
  await projektOeffnen(page, ordner, NETZ);
  const richtungen = [{ yaw: -0.6, pitch: 0.75 }, { yaw: -Math.PI / 2, pitch: 1.55 }, { yaw: 2.2, pitch: 0.35 }];
  const s9 = NETZ.schaechte[0];
  const alles = [...NETZ.leitungen.flatMap((l) => l.achse), s9.mitte, [s9.mitte[0], s9.mitte[1], s9.sohle]];
  for (const r of richtungen) {
    const fall = 'yaw ' + r.yaw.toFixed(2) + ', pitch ' + r.pitch;
    for (const [i, id] of [[2, 'N'], [1, 'B']]) {
      await page.evaluate((i) => { selSchacht = -1; selectLine(i); }, i);
      await kameraSetzen({ ...r, dist: 30, target: [60, -60, 0] });
      await page.click('#tAuswahl');
      await fahrtAbwarten();
      // Kasten der Achse mit dem halben Außendurchmesser des Rohrs.
      await eingerahmt(kastenEcken(achseVon(id), 0.25), fall + ', Leitung ' + id);
    }
    await page.evaluate(() => { selSchacht = 0; });
    await kameraSetzen({ ...r, dist: 300, target: [0, 0, 0] });
    await page.click('#tAuswahl');
    await fahrtAbwarten();
    await eingerahmt(kastenEcken([s9.mitte, [s9.mitte[0], s9.mitte[1], s9.sohle]], [s9.radius, s9.radius, 0]), fall + ', Schacht');
    await page.evaluate(() => { selSchacht = -1; });
    await kameraSetzen({ ...r, dist: 5, target: [0, 0, 0] });
    await page.click('#tAlles');
    await fahrtAbwarten();
    await eingerahmt(kastenEcken(alles, 0), fall + ', alles');
    // Richtung und Neigung bleiben, wie der Nutzer sie hatte.
    const cam = await page.evaluate(() => ({ yaw: cam.yaw, pitch: cam.pitch }));
    assert.deepEqual(cam, r, fall);
  }
  // Ein Netz mit 400 000 Punkten rahmt sich wie jedes andere: Mitte des Kastens, endlicher Abstand.
  const gross = await page.evaluate(() => kameraRahmen(Array.from({ length: 400000 }, (_, i) => [i % 1000, Math.floor(i / 1000), 0])));
  assert.deepEqual(gross.target, [499.5, 199.5, 0]);
  assert.ok(Number.isFinite(gross.dist) && gross.dist > 500, JSON.stringify(gross));
  assert.deepEqual(fehler, []);
});

test('Leitungsliste fährt die Kamera weich zur Leitung; Antippen im Plan und eigenes Bewegen halten sie an', async () => {
  await projektOeffnen(page, ordner, NETZ);
  await kameraSetzen({ yaw: -0.6, pitch: 0.75, dist: 40, target: [0, 0, 0] });
  // Abstände der Kamera je Bild mitschreiben, solange die Fahrt läuft.
  await page.evaluate(() => {
    window.__abstaende = [];
    const mitschreiben = () => { window.__abstaende.push(cam.dist); if (window.__abstaende.length < 200) requestAnimationFrame(mitschreiben); };
    requestAnimationFrame(mitschreiben);
  });
  await page.click('#lines button:nth-child(3)');
  await fahrtAbwarten();
  const { sel, target, abstaende } = await page.evaluate(() => ({ sel, target: cam.target, abstaende: [...new Set(window.__abstaende)] }));
  assert.equal(sel, 2);
  const mitte = [-30, 187.5, 1.5];
  assert.ok(Math.hypot(...target.map((t, k) => t - mitte[k])) < 1e-6, JSON.stringify(target));
  assert.ok(abstaende.length >= 4, 'Fahrt in ' + abstaende.length + ' Stufen: ' + abstaende);
  await eingerahmt(kastenEcken(achseVon('N'), 0.2), 'nach der Liste');

  // Antippen im Plan wählt, was zu sehen ist; die Kamera bleibt stehen.
  await kameraSetzen({ yaw: -Math.PI / 2, pitch: 1.55, dist: 40, target: [0, 0, 0] });
  const [[x, y]] = await aufSchirm([[0, 0, 0]]);
  await page.mouse.click(x, y);
  await page.waitForFunction(() => sel === 0);
  await page.waitForTimeout(200);
  assert.deepEqual(await page.evaluate(() => [cam.dist, ...cam.target]), [40, 0, 0, 0]);

  // Setzt jemand die Kamera während der Fahrt, gilt seine Lage.
  await page.click('#lines button:nth-child(3)');
  await page.evaluate(() => { cam.target = [1, 2, 3]; cam.dist = 17; });
  await page.waitForTimeout(700);
  assert.deepEqual(await page.evaluate(() => [kameraFaehrt(), cam.dist, ...cam.target]), [false, 17, 1, 2, 3]);
  assert.deepEqual(fehler, []);
});
