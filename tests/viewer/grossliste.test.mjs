// Große Projekte in der Seitenleiste und im Plan: die Feststellungsliste legt nur sichtbare Zeilen an,
// das Entzerren der Beschriftungen und die Lagekontrolle der Gebäude suchen über ein Raster und
// kommen zum selben Ergebnis wie der Vergleich jedes Paars.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { WURZEL, VL3D_PACK, vlServe, warteAufLog, projektOeffnen, DEMO } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser, page, dienst;
const fehler = [];

// Ein kleines Projekt des Erzeugers für große Projekte (ohne Fotos, die hier nicht gezeigt werden).
function erzeugtesProjekt() {
  const quelle = join(ordner, 'erzeugt');
  execFileSync('python3', [join(WURZEL, 'beispiele', 'erzeugen', 'gross.py'), quelle, '--ohne-fotos', '--saat', '7',
    '--leitungen', '220', '--feststellungen', '3000', '--viele', '400', '--lange', '2', '--gebaeude', '260',
    '--massnahmen', '20']);
  const datei = join(ordner, 'erzeugt.vl3d');
  execFileSync(VL3D_PACK, [quelle, datei]);
  return datei;
}

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(DEMO);
  page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 } });
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /^\[.*\] 3D: /);
});

// 100.000 Feststellungen; jede siebte mit langem Text, damit die Zeilen verschieden hoch sind.
const N = 100000;
function vieleFeststellungen() {
  const feststellungen = Array.from({ length: N }, (_, i) => ({
    station: i / 1000, code: ['BAB', 'BCA', 'BAJ', 'BBC'][i % 4],
    text: 'Befund ' + i + (i % 7 ? '' : ' – Riss in Umfangsrichtung mit Scherbenbildung, Wurzeleinwuchs und Ablagerungen'),
    klasse: ['A', 'B', 'C', ''][i % 4], uhr: [i % 12],
  }));
  return { name: 'Lange Liste', leitungen: [{ id: 'K', achse: [[0, 5, -2], [20, 5, -2]], inspektionslaenge: 20 },
    { id: 'V', achse: [[0, 0, -2], [100, 0, -2.5]], inspektionslaenge: 100, dn: 300, feststellungen }] };
}

// Was die Liste zeigt: Indizes der Zeilen in Dokumentreihenfolge, ihre Texte, und ob die sichtbare
// Fläche der Seitenleiste unterhalb des Videos lückenlos von Zeilen bedeckt ist.
function listenStand() {
  return page.evaluate(() => {
    const panel = document.querySelector('aside');
    const p = panel.getBoundingClientRect();
    const sichtOben = Math.max(p.top, document.querySelector('#videobox').getBoundingClientRect().bottom);
    const zeilen = [...document.querySelectorAll('#events .ev')];
    const events = document.querySelector('#events').getBoundingClientRect();
    const oben = Math.max(sichtOben, events.top), unten = Math.min(p.bottom, events.bottom);
    const kaesten = zeilen.map((z) => z.getBoundingClientRect());
    // Jede sichtbare Höhe zwischen oben und unten liegt in einer Zeile oder im Abstand von 6 px danach.
    let luecke = null;
    for (let y = oben; y < unten; y += 4) {
      if (!kaesten.some((k) => k.top <= y && y < k.bottom + 6.5)) { luecke = y; break; }
    }
    const sichtbar = zeilen.filter((z, i) => kaesten[i].bottom > oben && kaesten[i].top < unten);
    return {
      indizes: zeilen.map((z) => Number(z.dataset.i)),
      texte: zeilen.map((z) => z.querySelector('.evb').textContent),
      sichtbar: sichtbar.map((z) => Number(z.dataset.i)),
      luecke, leer: unten <= oben,
    };
  });
}

async function scrollen(anteil) {
  // Zweimal: die erste Runde misst neue Zeilen, danach steht die Höhe der Liste fest genug.
  for (let k = 0; k < 3; k++) {
    await page.evaluate((a) => {
      const panel = document.querySelector('aside');
      panel.scrollTop = a * (panel.scrollHeight - panel.clientHeight);
    }, anteil);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  }
  return listenStand();
}

function zeilenPruefen(stand, wo) {
  assert.ok(stand.indizes.length > 0 && stand.indizes.length < 400, wo + ': ' + stand.indizes.length + ' Zeilen im Dokument');
  stand.indizes.forEach((i, k) => {
    if (k) assert.equal(i, stand.indizes[k - 1] + 1, wo + ': Zeilen lückenlos und geordnet');
    const t = stand.texte[k];
    assert.ok(t.includes(' · Befund ' + i + (i % 7 ? '' : ' –')) && t.endsWith(i % 7 ? 'Befund ' + i : 'Ablagerungen'),
      wo + ': Zeile ' + i + ' zeigt ' + t);
  });
  assert.equal(stand.luecke, null, wo + ': sichtbare Lücke bei ' + stand.luecke);
  assert.ok(!stand.leer && stand.sichtbar.length > 3, wo + ': sichtbare Zeilen ' + stand.sichtbar);
}

test('100.000 Feststellungen: nur sichtbare Zeilen, richtig an Anfang, Mitte und Ende', async () => {
  await projektOeffnen(page, ordner, vieleFeststellungen());
  await page.evaluate(() => selectLine(1));
  const anfang = await scrollen(0);
  zeilenPruefen(anfang, 'Anfang');
  assert.equal(anfang.indizes[0], 0);
  assert.equal(anfang.texte[0].replace(/^[ABC]/, ''), '0,00 m · BAB · Befund 0 – Riss in Umfangsrichtung mit Scherbenbildung, Wurzeleinwuchs und Ablagerungen');

  const mitte = await scrollen(0.5);
  zeilenPruefen(mitte, 'Mitte');
  const m = mitte.sichtbar[Math.floor(mitte.sichtbar.length / 2)];
  assert.ok(m > N * 0.4 && m < N * 0.6, 'Mitte zeigt Zeile ' + m);

  const ende = await scrollen(1);
  zeilenPruefen(ende, 'Ende');
  assert.equal(ende.indizes.at(-1), N - 1);
  assert.ok(ende.sichtbar.includes(N - 1), 'letzte Zeile sichtbar: ' + ende.sichtbar.slice(-3));
  assert.equal(ende.texte.at(-1).replace(/^[ABC]/, ''), '100,00 m · BBC · Befund 99999');

  // Zurück an den Anfang: die Zeilen der Mitte und des Endes sind wieder fort.
  const zurueck = await scrollen(0);
  zeilenPruefen(zurueck, 'zurück');
  assert.equal(zurueck.indizes[0], 0);
  assert.deepEqual(fehler, []);
});

test('Lange Liste: Klick auf eine hineingescrollte Zeile wählt sie, die Wahl bleibt beim Scrollen, Klassenmarken', async () => {
  await page.evaluate(() => selectLine(1));
  const stand = await scrollen(0.73);
  const i = stand.sichtbar[2];
  await page.click(`#events .ev[data-i="${i}"] .evb`);
  const gewaehlt = () => page.evaluate(() => ({
    sel: [...document.querySelectorAll('#events .evb.sel')].map((b) => Number(b.closest('.ev').dataset.i)),
    vinfo: document.querySelector('#vinfo').textContent,
  }));
  const vorher = await gewaehlt();
  assert.deepEqual(vorher.sel, [i]);
  assert.ok(vorher.vinfo.endsWith('XML-Zeit: – · Lage ' + ((i % 12) || 12) + ' Uhr '), vorher.vinfo);
  await scrollen(0.1);
  assert.deepEqual((await gewaehlt()).sel, []);
  await scrollen(0.73);
  assert.deepEqual((await gewaehlt()).sel, [i], 'Markierung der neu angelegten Zeile');
  // Klassenmarken stehen auch an Zeilen, die erst beim Scrollen entstanden sind.
  const marken = await page.evaluate(() => [...document.querySelectorAll('#events .ev')].map((z) =>
    [Number(z.dataset.i), (z.querySelector('.skb') || {}).textContent || '']));
  assert.ok(marken.length > 10);
  for (const [k, m] of marken) assert.equal(m, ['A', 'B', 'C', ''][k % 4], 'Marke der Zeile ' + k);
  // Eine andere Leitung und zurück: neue Liste von vorn, nichts gewählt.
  await page.evaluate(() => { selectLine(0); selectLine(1); });
  const neu = await scrollen(0);
  assert.equal(neu.indizes[0], 0);
  assert.deepEqual((await gewaehlt()).sel, []);
  assert.deepEqual(fehler, []);
});

test('Lange Liste im schmalen Layout: das Dokument scrollt, die Zeilen folgen', async () => {
  await page.setViewportSize({ width: 800, height: 900 });
  try {
    await page.evaluate(() => selectLine(1));
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.evaluate(() => window.scrollTo(0, document.documentElement.scrollHeight));
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    const r = await page.evaluate(() => {
      const zeilen = [...document.querySelectorAll('#events .ev')];
      const letzte = zeilen.at(-1);
      return { anzahl: zeilen.length, letzte: Number(letzte.dataset.i), unten: letzte.getBoundingClientRect().bottom,
        hoehe: window.innerHeight };
    });
    assert.ok(r.anzahl < 400, r.anzahl + ' Zeilen');
    assert.equal(r.letzte, N - 1);
    assert.ok(r.unten <= r.hoehe && r.unten > 0, 'letzte Zeile im Fenster: ' + r.unten);
  } finally {
    await page.setViewportSize({ width: 1400, height: 900 });
  }
});

test('Kurze Listen stehen ganz im Dokument, wie gespeichert geordnet', async () => {
  const feststellungen = Array.from({ length: 150 }, (_, i) => ({ station: i / 10, code: 'BAB', text: 'F' + i }));
  await projektOeffnen(page, ordner, { name: 'Kurz', leitungen: [{ id: 'A', achse: [[0, 0, -2], [20, 0, -2]], inspektionslaenge: 20, feststellungen }] });
  const r = await page.evaluate(() => ({
    texte: [...document.querySelectorAll('#events .evb')].map((b) => b.textContent),
    abstand: [document.querySelector('#events').style.paddingTop, document.querySelector('#events').style.paddingBottom],
  }));
  assert.deepEqual(r.texte, feststellungen.map((e) => (e.station.toFixed(2).replace('.', ',')) + ' m · BAB · ' + e.text));
  assert.deepEqual(r.abstand, ['', '']);
});

// Das Entzerren, wie es vor dem Raster jeden Kasten mit allen gesetzten verglich.
function entzerrenVergleich() {
  return page.evaluate(() => {
    redraw();
    return new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(() => {
      const layer = document.querySelector('#labels');
      for (const el of layer.children) el.style.visibility = '';
      const eintraege = [...layer.children].map((el, i) => ({ el, i, rang: labelRang(el), box: el.getBoundingClientRect() }));
      eintraege.sort((a, b) => a.rang - b.rang || a.i - b.i);
      const gesetzt = [], paarweise = [];
      for (const { rang, box } of eintraege) {
        const frei = gesetzt.every((g) => box.right <= g.left - 4 || box.left >= g.right + 4 ||
          box.bottom <= g.top - 1 || box.top >= g.bottom + 1);
        paarweise.push(frei || rang === 0);
        if (frei || rang === 0) gesetzt.push(box);
      }
      r({ raster: entzerrenKaesten(eintraege), paarweise });
    })));
  });
}

test('Entzerren über das Raster: dieselben Beschriftungen wie der Vergleich jedes Paars (Demo und erzeugtes Projekt)', async () => {
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /^\[.*\] 3D: /);
  const ansichten = [
    ['Demo', () => {}],
    ['Demo von oben, weit', () => { cam.pitch = 1.5; cam.dist = 400; }],
    ['Demo nah, flach', () => { cam.pitch = 0.1; cam.dist = 8; }],
  ];
  const erzeugt = await vlServe(erzeugtesProjekt());
  try {
    for (const [name, kamera] of ansichten) {
      await page.evaluate(kamera);
      const r = await entzerrenVergleich();
      assert.deepEqual(r.raster, r.paarweise, name);
    }
    await page.goto(erzeugt.url + '#app');
    await warteAufLog(page, /^\[.*\] 3D: /, 120000);
    for (const [name, kamera] of [['erzeugt', () => {}], ['erzeugt von oben', () => { cam.pitch = 1.5; cam.dist = 300; }],
      ['erzeugt schräg', () => { cam.pitch = 0.4; cam.dist = 120; cam.yaw = 0.7; }]]) {
      await page.evaluate(kamera);
      const r = await entzerrenVergleich();
      assert.deepEqual(r.raster, r.paarweise, name);
      const gezeigt = r.raster.filter(Boolean).length;
      assert.ok(gezeigt > 10 && gezeigt < r.raster.length, name + ': ' + gezeigt + ' von ' + r.raster.length + ' gezeigt');
    }
    // Lagekontrolle der Gebäude über das Kantenraster gegen den Vergleich mit allen Kanten.
    const lage = await page.evaluate(() => {
      const ecken = P.gebaeude.flatMap((g) => g).map((p) => p.map(Number));
      const kanten = [];
      for (const h of P.umgebung.gebaeude3d) {
        for (const f of h.flaechen) {
          if (f.art === 'dach') continue;
          const zmin = Math.min(...h.flaechen.flatMap((x) => x.ring.map((p) => p[2])));
          for (let i = 0; i < f.ring.length; i++) {
            const a = f.ring[i], b = f.ring[(i + 1) % f.ring.length];
            if (a[2] < zmin + 0.3 && b[2] < zmin + 0.3 && Math.hypot(b[0] - a[0], b[1] - a[1]) > 0.05) kanten.push([a, b]);
          }
        }
      }
      const abst = ecken.map((e) => Math.min(...kanten.map(([a, b]) => geb3dAbstand(e, a, b)))).filter((d) => d <= 3);
      return { raster: geb3dLagekontrolle(), alle: { ecken: abst.length, gesamt: ecken.length,
        mittel: abst.reduce((s, d) => s + d, 0) / abst.length, max: Math.max(...abst) } };
    });
    assert.deepEqual(lage.raster, lage.alle);
    assert.ok(lage.alle.ecken > 100, JSON.stringify(lage.alle));
  } finally {
    erzeugt.beenden();
  }
  assert.deepEqual(fehler, []);
});
