// Stockwerke der Gebäude in echtem Chromium: Hausnamen, Drahtmodell mit Höhen und Farben,
// geschlossene und offene Umrisse, Beschriftungen mit Lage und Titel, Schalter nur mit Stockwerken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, DEMO, BAU } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

async function oeffnen(projekt) {
  await projektOeffnen(page, ordner, projekt);
  await page.evaluate(() => { ANS.geschosse = true; ANS.schrift = true; zeigeLeiste(); buildMesh(); });
}

const FARBEN = [[0.62, 0.72, 0.86], [0.95, 0.8, 0.55], [0.7, 0.9, 0.7], [0.9, 0.7, 0.85], [0.75, 0.75, 0.95]];

// Umriss 0 ist geschlossen übergeben (letzter Punkt 5 mm neben dem ersten), Umriss 1 offen; die
// eigene Höhe der Umrisspunkte (0,5 m) spielt keine Rolle. Gruppe 2 nennt einen fehlenden Umriss,
// Gruppe 3 hat keine Stockwerke. Die Stockwerke von Haus 4 stehen absichtlich von oben nach unten.
const HAUS = {
  name: 'Häuser',
  leitungen: [{ id: 'L', achse: [[-5, -5, -2], [25, -5, -2]], inspektionslaenge: 30, dn: 200 }],
  gebaeude: [
    [[0, 0, 0.5], [10, 0, 0.5], [10, 6, 0.5], [0, 6, 0.5], [0.003, 0.004, 0.5]],
    [[20, 0, 0.5], [24, 0, 0.5], [24, 4, 0.5], [20, 4, 0.5]],
  ],
  geschosse: [
    { gebaeude: 0, name: 4, stockwerke: [
      { name: 'OG', boden: 3, lichteHoehe: 2.5 },
      { name: 'EG', boden: 0, lichteHoehe: 2.6 },
      { name: 'KG', boden: -2.65, lichteHoehe: 2.4 },
    ] },
    { gebaeude: 1, name: 'Neben<b>gebäude</b>', stockwerke: [{ name: 'EG', boden: '0.1', lichteHoehe: '2.4' }] },
    { gebaeude: 7, name: '9', stockwerke: [{ name: 'EG', boden: 0, lichteHoehe: 2.5 }] },
    { gebaeude: 0, name: '11', stockwerke: [] },
  ],
};

// Ruft geschossNetz mit aufzeichnenden Bausteinen für ein Projekt auf.
function netzAufrufe(projekt, ans = {}) {
  return page.evaluate(([projekt, ans]) => {
    const altP = P, altAns = { ...ANS };
    P = projekt;
    Object.assign(ANS, ans);
    const aufrufe = [];
    try {
      geschossNetz((pts, r, col) => aufrufe.push({ art: 'line', pts, r, col }),
        (a, b, r, col, N) => aufrufe.push({ art: 'cyl', a, b, r, col, N }));
    } finally {
      P = altP;
      Object.assign(ANS, altAns);
    }
    return aufrufe;
  }, [projekt, ans]);
}

test('Hausnamen', async () => {
  const faelle = [
    [4, 'Haus 4'], ['12a', 'Haus 12a'], ['12A', 'Haus 12A'], [' 7 ', 'Haus 7'], ['Nebengebäude', 'Nebengebäude'],
    [undefined, 'Gebäude'], [null, 'Gebäude'], ['', 'Gebäude'], ['   ', 'Gebäude'], ['12ab', '12ab'], ['12 a', '12 a'], ['a12', 'a12'],
  ];
  const ist = await page.evaluate((namen) => namen.map((n) => hausName(n)), faelle.map(([n]) => n));
  assert.deepEqual(ist, faelle.map(([, erwartet]) => erwartet));
});

test('Drahtmodell: Boden- und Deckenumriss, senkrechte Kanten, Farben nach Höhe, geschlossene und offene Umrisse', async () => {
  const a = await netzAufrufe(HAUS);
  const linien = a.filter((x) => x.art === 'line'), kanten = a.filter((x) => x.art === 'cyl');
  // Haus 4 mit drei Stockwerken, das Nebengebäude mit einem; die übrigen Gruppen zeichnen nichts.
  assert.equal(linien.length, 2 * 4);
  assert.equal(kanten.length, 4 * 4);
  const z = (pts) => [...new Set(pts.map((p) => p[2]))];
  // Von unten nach oben, je Stockwerk erst der Boden (0,03), dann die Decke (0,02).
  const haus4 = linien.slice(0, 6);
  assert.deepEqual(haus4.map((l) => z(l.pts).map((x) => Number(x.toFixed(6)))), [[-2.65], [-0.25], [0], [2.6], [3], [5.5]]);
  assert.deepEqual(haus4.map((l) => l.r), [0.03, 0.02, 0.03, 0.02, 0.03, 0.02]);
  assert.deepEqual(haus4.map((l) => l.col), [FARBEN[0], FARBEN[0], FARBEN[1], FARBEN[1], FARBEN[2], FARBEN[2]]);
  // Geschlossen übergeben: fünf Punkte wie gegeben, kein zusätzliches Schlussstück.
  assert.deepEqual(haus4[0].pts, [[0, 0, -2.65], [10, 0, -2.65], [10, 6, -2.65], [0, 6, -2.65], [0.003, 0.004, -2.65]]);
  // Offen übergeben: der erste Punkt schließt ihn.
  assert.deepEqual(linien[6].pts, [[20, 0, 0.1], [24, 0, 0.1], [24, 4, 0.1], [20, 4, 0.1], [20, 0, 0.1]]);
  assert.deepEqual(z(linien[7].pts).map((x) => Number(x.toFixed(6))), [2.5]);
  // Kanten: je Umrisspunkt außer dem schließenden eine, vom Boden bis zur Decke, fünfseitig.
  const kg = kanten.slice(0, 4);
  assert.deepEqual(kg.map((k) => [k.a, k.b]), [[0, 0], [10, 0], [10, 6], [0, 6]].map(([x, y]) => [[x, y, -2.65], [x, y, -2.65 + 2.4]]));
  assert.ok(kanten.every((k) => k.r === 0.018 && k.N === 5));
  assert.deepEqual(kanten.slice(12).map((k) => [k.a[0], k.a[1]]), [[20, 0], [24, 0], [24, 4], [20, 4]]);

  assert.deepEqual(await netzAufrufe(HAUS, { geschosse: false }), []);
  assert.deepEqual(await netzAufrufe({ ...HAUS, geschosse: undefined }), []);
  assert.deepEqual(await page.evaluate(() => { const alt = P; P = null; try { return geschossListe(); } finally { P = alt; } }), []);
});

test('Geschlossen heißt: letzter Punkt im Grundriss unter 1 cm vom ersten, die Höhe zählt nicht', async () => {
  const faelle = [
    ['8,5 mm daneben, 3 m höher: geschlossen', [[0, 0, 0], [5, 0, 0], [5, 5, 0], [0.006, 0.006, 3]], 4],
    ['2 cm daneben: offen', [[0, 0, 0], [5, 0, 0], [5, 5, 0], [0, 0.02, 0]], 5],
    ['ein einzelner Punkt: mit sich selbst geschlossen', [[1, 1, 0]], 2],
  ];
  for (const [fall, umriss, punkte] of faelle) {
    const a = await netzAufrufe({ gebaeude: [umriss], geschosse: [{ gebaeude: 0, stockwerke: [{ name: 'EG', boden: 0, lichteHoehe: 2 }] }] });
    const boden = a.find((x) => x.art === 'line');
    assert.equal(boden.pts.length, punkte, fall);
    assert.deepEqual(boden.pts.at(-1).slice(0, 2), umriss.length === punkte ? umriss.at(-1).slice(0, 2) : umriss[0].slice(0, 2), fall);
    assert.equal(a.filter((x) => x.art === 'cyl').length, punkte - 1, fall);
  }
});

test('Sechs Stockwerke: das sechste nimmt wieder die erste Farbe', async () => {
  const stockwerke = [0, 1, 2, 3, 4, 5].map((i) => ({ name: 'S' + i, boden: 3 * (5 - i), lichteHoehe: 2.5 }));
  const a = await netzAufrufe({ ...HAUS, geschosse: [{ gebaeude: 1, name: 'Turm', stockwerke }] });
  const boeden = a.filter((x) => x.art === 'line' && x.r === 0.03);
  assert.deepEqual(boeden.map((l) => l.pts[0][2]), [0, 3, 6, 9, 12, 15]);
  assert.deepEqual(boeden.map((l) => l.col), [...FARBEN, FARBEN[0]]);
});

test('Im Netz: je Stockwerk zwei Umrisse aus je vier Stücken und vier Kanten; aus heißt nichts', async () => {
  await oeffnen(HAUS);
  const ecken = await page.evaluate(() => {
    buildMesh();
    const an = vertCount;
    ANS.geschosse = false;
    buildMesh();
    const aus = vertCount;
    ANS.geschosse = true;
    buildMesh();
    return an - aus;
  });
  // Linie: je Stück ein sechsseitiger Zylinder (36 Ecken), Kante: fünfseitig (30 Ecken).
  assert.equal(ecken, 4 * (2 * 4 * 36 + 4 * 30));
});

const KAMERA = { yaw: -Math.PI / 2, pitch: 0.6, dist: 40, target: [10, 3, 0] };

// Zeichnet mit fester Kamera und liefert die Stockwerksbeschriftungen mit ihrer erwarteten Lage.
function beschriftungen() {
  return page.evaluate((k) => {
    Object.assign(cam, { ...k, target: k.target.slice() });
    draw();
    const kk = canvas.clientWidth / canvas.width;
    const an = (p) => { const q = project(p); return [Number((q[0] * kk).toFixed(1)), Number((q[1] * kk).toFixed(1))]; };
    return {
      labels: [...document.querySelectorAll('#labels span.geschoss')].map((s) => ({
        text: s.textContent, titel: s.title, lage: [parseFloat(s.style.left), parseFloat(s.style.top)],
      })),
      erwartet: {
        kg: an([5, 3, -1.45]), eg: an([5, 3, 1.3]), og: an([5, 3, 4.25]), neben: an([22, 2, 1.3]),
      },
      fett: document.querySelectorAll('#labels span.geschoss b').length,
    };
  }, KAMERA);
}

test('Beschriftungen: Mitte des Stockwerks über dem Umriss, Text und Titel, Reihenfolge wie gespeichert', async () => {
  await oeffnen(HAUS);
  const b = await beschriftungen();
  assert.deepEqual(b.labels.map((l) => l.text), ['Haus 4 · OG', 'Haus 4 · EG', 'Haus 4 · KG', 'Neben<b>gebäude</b> · EG']);
  assert.equal(b.fett, 0);
  assert.deepEqual(b.labels.map((l) => l.titel), [
    'Haus 4, OG: Fußboden 3,00 m, lichte Höhe 2,50 m',
    'Haus 4, EG: Fußboden 0,00 m, lichte Höhe 2,60 m',
    'Haus 4, KG: Fußboden -2,65 m, lichte Höhe 2,40 m',
    'Neben<b>gebäude</b>, EG: Fußboden 0,10 m, lichte Höhe 2,40 m',
  ]);
  // Lage: Mittel der vier Ecken (der wiederholte Punkt zählt nicht), in halber lichter Höhe.
  assert.deepEqual(b.labels.map((l) => l.lage), [b.erwartet.og, b.erwartet.eg, b.erwartet.kg, b.erwartet.neben]);

  const stil = await page.evaluate(() => {
    const s = getComputedStyle(document.querySelector('#labels span.geschoss'));
    return [s.fontSize, s.fontWeight, s.color, s.backgroundColor, s.borderTopColor, s.borderTopLeftRadius, s.textShadow];
  });
  assert.deepEqual(stil, ['11px', '600', 'rgb(231, 238, 251)', 'rgba(24, 38, 58, 0.8)', 'rgb(74, 98, 128)', '5px', 'none']);
  // Mittig auf dem Anker.
  const mitte = await page.evaluate(() => {
    const s = document.querySelector('#labels span.geschoss'), r = s.getBoundingClientRect(), c = document.querySelector('#labels').getBoundingClientRect();
    return [r.left + r.width / 2 - c.left - parseFloat(s.style.left), r.top + r.height / 2 - c.top - parseFloat(s.style.top)];
  });
  assert.ok(mitte.every((d) => Math.abs(d) < 0.6), JSON.stringify(mitte));

  // Beschriftungen aus: keine Stockwerksbeschriftung, das Drahtmodell bleibt.
  const vorher = await page.evaluate(() => vertCount);
  await page.click('[data-schalter="schrift"]');
  assert.equal((await beschriftungen()).labels.length, 0);
  assert.equal(await page.evaluate(() => vertCount), vorher);
  await page.click('[data-schalter="schrift"]');
  // Stockwerke aus: beides weg.
  await page.click('[data-schalter="geschosse"]');
  assert.equal((await beschriftungen()).labels.length, 0);
  assert.equal(await page.evaluate(() => vertCount), vorher - 4 * (2 * 4 * 36 + 4 * 30));
  await page.click('[data-schalter="geschosse"]');
  assert.equal((await beschriftungen()).labels.length, 4);
  assert.deepEqual(fehler, []);
});

test('Schalter „Stockwerke“ nur mit Stockwerken zum Zeichnen', async () => {
  const schalter = () => page.evaluate(() => {
    const b = document.querySelector('[data-schalter="geschosse"]');
    return { versteckt: b.hidden, text: b.textContent, aktiv: b.classList.contains('active'), titel: b.title, n: geschossListe().length };
  });
  const faelle = [
    ['ohne geschosse', { ...HAUS, geschosse: undefined }, true],
    ['fehlender Umriss und leere Stockwerke', { ...HAUS, geschosse: [HAUS.geschosse[2], HAUS.geschosse[3]] }, true],
    ['ohne Umrisse', { ...HAUS, gebaeude: undefined }, true],
    ['mit Stockwerken', HAUS, false],
  ];
  for (const [fall, projekt, versteckt] of faelle) {
    await oeffnen(projekt);
    const s = await schalter();
    assert.equal(s.versteckt, versteckt, fall);
    assert.equal(s.n, versteckt ? 0 : 2, fall);
  }
  const an = await schalter();
  assert.deepEqual([an.text, an.aktiv, an.titel], ['Stockwerke: AN', true, 'Stockwerke der Gebäude (aus der Kummert-Datenbank) ein-/ausblenden']);
  await page.click('[data-schalter="geschosse"]');
  const aus = await schalter();
  assert.deepEqual([aus.text, aus.aktiv, await page.evaluate(() => ANS.geschosse)], ['Stockwerke: AUS', false, false]);
  await page.click('[data-schalter="geschosse"]');
  assert.deepEqual(fehler, []);
});

test('Demo: alle Stockwerke beschriftet, Bildschirmfoto', async () => {
  await page.setInputFiles('#file', DEMO);
  await page.waitForFunction(() => String(window.__vl.state().P.name).startsWith('Lindenweg'));
  const s = await page.evaluate(() => {
    ansicht('start');
    draw();
    return {
      gruppen: geschossListe().length,
      stockwerke: geschossListe().reduce((n, g) => n + g.stockwerke.length, 0),
      labels: [...document.querySelectorAll('#labels span.geschoss')].map((l) => l.textContent),
      schalter: !document.querySelector('[data-schalter="geschosse"]').hidden,
    };
  });
  assert.equal(s.schalter, true);
  assert.equal(s.labels.length, s.stockwerke);
  assert.ok(s.labels.includes('Haus 12a · KG') && s.labels.includes('Nebengebäude · EG'), JSON.stringify(s.labels));
  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.evaluate(() => {
      const g = P.gebaeude[0];
      Object.assign(cam, { yaw: -1.1, pitch: 0.45, dist: 32, target: [g.reduce((s, p) => s + p[0], 0) / g.length, 5, 0] });
      draw();
    });
    await page.screenshot({ path: join(bilder, 'geschosse.png') });
  }
  assert.deepEqual(fehler, []);
});
