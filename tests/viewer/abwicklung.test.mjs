// Die abgewickelte Rohrwand in echtem Chromium: Lage der Marken nach Station und Uhrlage, Gerätepixel
// bei DPR 1 und 2, Hover und Klick, der Vergleich mit seinen Arten, Haufen bei 100.000 Feststellungen
// und das verborgene Band beim Schacht.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen, DEMO } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { inspektionsProjekt, inspektionsDateien } from './inspektionsprojekt.mjs';

const fehler = [];
let dienst, ordner, dateien;
const u = seitenUmgebung(async (s) => {
  ordner = s.ordner;
  dienst = await s.vlServe(DEMO);
  dateien = inspektionsDateien(ordner);
});

// Das Projekt der Inspektionsgeschichte mit einem Schacht am oberen Ende.
const projekt = () => ({ ...inspektionsProjekt(), schaechte: [{ name: 'S10', mitte: [0, 0, 100], radius: 0.5, sohle: 98,
  inspektionen: [{ datum: '2024-05-02', feststellungen: [{ tiefe: 1, uhr: [3], code: 'DAB', text: 'Riss', klasse: 'B' }] }] }] });

async function seite(dpr = 1) {
  const page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 }, deviceScaleFactor: dpr });
  await page.goto(dienst.url);
  await projektOeffnen(page, ordner, projekt(), dateien);
  await page.evaluate(() => { modusWaehlen('bestand'); selectLine(0); });
  // Mit seinen Metadaten wird das Video höher und schiebt das Band nach unten: erst dann stehen die Orte.
  await page.waitForFunction(() => document.querySelector('#video').readyState >= 1);
  await gezeichnet(page);
  return page;
}

// Wartet, bis das Band den Stand nach dem letzten Anstoß gezeichnet hat.
const gezeichnet = (page) => page.evaluate(() => new Promise((fertig) => requestAnimationFrame(() => requestAnimationFrame(fertig))));

// Die gezeichneten Stücke: Code, Art, Anzahl, Anker und Ausdehnung in Pixeln der Zeichenfläche.
const stuecke = (page) => page.evaluate(() => ABW.stuecke.map((h) => ({
  code: h.marken[0].e.code, art: h.art, n: h.n, ax: h.ax, ay: h.ay, x1: h.x1, stuecke: h.stuecke, ganz: h.ganz,
})));

test('Uhrlagen: 12 oben und unten, Spannen im Uhrzeigersinn, über 12 Uhr hinweg zwei Stücke', async () => {
  const page = await seite();
  const faelle = [
    [[12], [0, 0]], [[0], [0, 0]], [[3], [3, 3]], [[6], [6, 6]], [['9'], [9, 9]],
    [[3, 9], [3, 9]], [[9, 3], [9, 15]], [[11, 1], [11, 13]], [[12, 6], [0, 6]], [[15], [3, 3]],
    [[], null], [undefined, null], [['x'], null], [[4, 4], [4, 4]], [[-1], [11, 11]], [[-3, 3], [9, 15]],
  ];
  const r = await page.evaluate((f) => f.map(([uhr]) => abwUhrSpanne(uhr)), faelle);
  assert.deepEqual(r, faelle.map(([, soll]) => soll));
  assert.deepEqual(await page.evaluate(() => [abwUhrStuecke([9, 15]), abwUhrStuecke([3, 9]), abwUhrStuecke([0, 0])]),
    [[[0.75, 1], [0, 0.25]], [[0.25, 0.75]], [[0, 0]]]);
  assert.deepEqual(fehler, []);
});

test('Marken: Station entlang, Uhrlage quer, Streckenschäden als Bereich, ohne Uhrlage über die ganze Höhe', async () => {
  const page = await seite();
  // 40 m auf 400 Pixel, 12 Stunden auf 120 Pixel: ein Meter 10 Pixel, eine Stunde 10 Pixel.
  const m = await page.evaluate(() => abwMarken(FL.liste, 40, 400, 120).map((m) => [m.e.code, m.x0, m.x1, m.stuecke, m.ganz]));
  assert.deepEqual(m, [
    ['BCD', 0, 0, [[0, 120]], true],
    ['BABA', 52, 52, [[0, 0]], false],
    ['BAJ', 100, 100, [[0, 120]], true],
    ['BBA', 123, 187, [[0, 120]], true],
    ['BAF', 250, 250, [[30, 30]], false],
    ['BDB', 330, 330, [[0, 120]], true],
    ['BCE', 400, 400, [[0, 120]], true],
  ]);
  // Gegen die Achse aufgenommen: die Marke steht am Ort auf der Achse, nicht an der aufgenommenen Station.
  await page.evaluate(() => waehleInspektion(2));
  await gezeichnet(page);
  const gegen = await page.evaluate(() => abwMarken(FL.liste, 40, 400, 120).map((m) => [m.e.code, m.x0, m.stuecke]));
  assert.deepEqual(gegen.find(([c]) => c === 'BAF'), ['BAF', 250, [[90, 90]]]);
  // Bereich über 12 Uhr und außerhalb der Länge: geteilt und an den Rand gesetzt.
  assert.deepEqual(await page.evaluate(() => abwMarken([{ station: 50, stationBis: -3, code: 'X', uhr: [10, 2] }], 40, 400, 120)
    .map((m) => [m.x0, m.x1, m.stuecke])), [[0, 400, [[100, 120], [0, 20]]]]);
  assert.deepEqual(fehler, []);
});

test('Metermarken: höchstens ein Strich je 4 Pixel und eine Zahl je 40, auch bei unsinnigen Längen', async () => {
  const page = await seite();
  const faelle = [
    [40, 320, { strich: 1, zahl: 5 }], [40, 80, { strich: 2, zahl: 20 }], [500, 320, { strich: 10, zahl: 100 }],
    [3, 320, { strich: 1, zahl: 1 }], [1e12, 300, { strich: 2e10, zahl: 2e11 }],
  ];
  assert.deepEqual(await page.evaluate((f) => f.map(([l, b]) => abwTeilung(l, b)), faelle), faelle.map(([, , soll]) => soll));
  // Eine Leitung mit unsinniger Inspektionslänge: das Band läuft über die größte Station und zeichnet.
  const r = await page.evaluate(() => {
    const l = { id: 'U', inspektionslaenge: 1e400, feststellungen: [{ station: 12, code: 'BAB', uhr: [3] }] };
    return abwLaenge(l, l.feststellungen);
  });
  assert.equal(r, 12);
  assert.deepEqual(fehler, []);
});

test('Gezeichnet in Gerätepixeln bei DPR 1 und 2: Anker in der Klassenfarbe, Metermarken, Name für Bildschirmleser', async () => {
  for (const dpr of [1, 2]) {
    const page = await seite(dpr);
    const r = await page.evaluate((dpr) => {
      const c = document.querySelector('#abwicklung');
      const g = c.getContext('2d');
      const farbe = (code) => {
        const h = ABW.stuecke.find((s) => s.marken[0].e.code === code);
        const d = g.getImageData(Math.round((ABW_RAND.links + h.ax) * dpr), Math.round((ABW_RAND.oben + h.ay) * dpr), 1, 1).data;
        return [d[0], d[1], d[2]];
      };
      return {
        backing: [c.width, c.height], css: [c.clientWidth, c.clientHeight],
        baf: farbe('BAF'), baba: farbe('BABA'), name: c.getAttribute('aria-label'), rolle: c.getAttribute('role'),
        sichtbar: !document.querySelector('#abwicklungBox').hidden,
        teilung: abwTeilung(40, c.clientWidth - ABW_RAND.links - ABW_RAND.rechts),
      };
    }, dpr);
    assert.deepEqual(r.backing, [r.css[0] * dpr, r.css[1] * dpr], 'DPR ' + dpr);
    // Klasse B: #f5a524.
    assert.deepEqual(r.baf, [0xf5, 0xa5, 0x24], 'DPR ' + dpr);
    assert.deepEqual(r.baba, [0xf5, 0xa5, 0x24], 'DPR ' + dpr);
    assert.equal(r.name, 'Abwicklung der Rohrwand von H1: 7 Feststellungen auf 40,00 m, Uhrlage 12 oben, 6 in der Mitte');
    assert.equal(r.rolle, 'img');
    assert.equal(r.sichtbar, true);
    assert.deepEqual(r.teilung, { strich: 1, zahl: 5 });
    await page.close();
  }
  assert.deepEqual(fehler, []);
});

test('Ein schmaleres Fenster zeichnet neu: Backing Store und Anker folgen der Breite', async () => {
  const page = await seite();
  const vorher = await page.evaluate(() => [document.querySelector('#abwicklung').width, ABW.stuecke.find((h) => h.marken[0].e.code === 'BAF').ax]);
  await page.setViewportSize({ width: 800, height: 900 });
  await page.waitForFunction((w) => document.querySelector('#abwicklung').width !== w, vorher[0]);
  await gezeichnet(page);
  const nachher = await page.evaluate(() => {
    const c = document.querySelector('#abwicklung');
    return [c.width, c.clientWidth, ABW.stuecke.find((h) => h.marken[0].e.code === 'BAF').ax];
  });
  assert.equal(nachher[0], nachher[1]);
  // BAF bei 25 von 40 m: der Anker steht bei 5/8 der Zeichenfläche.
  const rand = await page.evaluate(() => ABW_RAND.links + ABW_RAND.rechts);
  assert.ok(Math.abs(nachher[2] - (nachher[1] - rand) * 25 / 40) < 1e-6, String(nachher));
  assert.notEqual(nachher[2], vorher[1]);
  assert.deepEqual(fehler, []);
});

test('Hover zeigt den Text der Marke, ein Klick wählt sie wie ihre Zeile', async () => {
  const page = await seite();
  const ort = await page.evaluate(() => {
    const r = document.querySelector('#abwicklung').getBoundingClientRect();
    const h = ABW.stuecke.find((s) => s.marken[0].e.code === 'BAF');
    return [r.x + ABW_RAND.links + h.ax, r.y + ABW_RAND.oben + h.ay];
  });
  await page.mouse.move(ort[0] + 1, ort[1] + 1);
  assert.equal(await page.isVisible('#abwTipp'), true);
  assert.equal(await page.textContent('#abwTipp'), '25,00 m · BAF · Oberflächenschaden · 3 Uhr');
  await page.mouse.click(ort[0] + 1, ort[1] + 1);
  assert.match(await page.textContent('#events button.evb.sel'), /25,00 m · BAF/);
  await gezeichnet(page);
  assert.equal(await page.evaluate(() => ABW.schluessel[5].code), 'BAF');
  await page.mouse.move(ort[0] + 200, ort[1] + 60);
  await page.mouse.move(ort[0] - 500, ort[1]);
  assert.equal(await page.isVisible('#abwTipp'), false);
  assert.deepEqual(fehler, []);
});

// Die Farbe [r, g, b] des Canvas dx CSS-Pixel rechts vom Anker der Marke mit diesem Code und dieser Art.
const nebenAnker = (page, code, art, dx) => page.evaluate(([code, art, dx]) => {
  const c = document.querySelector('#abwicklung'), dpr = window.devicePixelRatio;
  const h = ABW.stuecke.find((s) => s.marken[0].e.code === code && s.art === art);
  const d = c.getContext('2d').getImageData(Math.round((ABW_RAND.links + h.ax + dx) * dpr), Math.round((ABW_RAND.oben + h.ay) * dpr), 1, 1).data;
  return [d[0], d[1], d[2]];
}, [code, art, dx]);

test('Im Vergleich: beide Inspektionen in einem Band, jede Marke mit der Form ihrer Art und Legende', async () => {
  const page = await seite();
  assert.equal(await page.isVisible('#abwLegende'), false);
  // Ohne Vergleich liegt neben der Marke von BAF der Grund des Bandes, im Vergleich der weiße Ring „neu“.
  const ohne = await nebenAnker(page, 'BAF', null, 6.5);
  await page.evaluate(() => vergleichAn(1, 0));
  await gezeichnet(page);
  const s = (await stuecke(page)).map((h) => [h.code, h.art, h.n]).sort((a, b) => String(a).localeCompare(String(b)));
  assert.deepEqual(s, [
    ['BABA', 'unverändert', 1], ['BAF', 'neu', 1], ['BAJ', 'verändert', 1], ['BAJ', 'vorher', 1], ['BBA', 'unverändert', 1],
    ['BCD', 'unverändert', 1], ['BCE', 'neu', 1], ['BDB', 'neu', 1], ['BDC', 'nicht mehr festgestellt', 1],
  ]);
  assert.equal(await page.isVisible('#abwLegende'), true);
  const ring = await nebenAnker(page, 'BAF', 'neu', 6.5);
  assert.ok(ring.every((k) => k > 200), 'Ring: ' + ring);
  assert.ok(ohne.every((k) => k < 120), 'ohne Vergleich: ' + ohne);
  // Die Formen unterscheiden die Arten, nicht nur Farben.
  assert.deepEqual(await page.evaluate(() => ['neu', 'unverändert', 'verändert', 'nicht mehr festgestellt', 'vorher'].map((a) => ABW_ARTEN[a].form)),
    ['ring', 'kreis', 'raute', 'hohl', 'geist']);
  // Der ältere Partner steht an seinem Ort, ein Klick auf ihn wählt die neuere Zeile.
  const vorher = await page.evaluate(() => {
    const h = ABW.stuecke.find((s) => s.art === 'vorher');
    return [h.ax, h.marken[0].ziel.station, abwStueckText(h)];
  });
  assert.equal(vorher[1], 10);
  assert.equal(vorher[2], 'vorher: 10,30 m · BAJ · Versatz');
  const text = await page.evaluate(() => abwStueckText(ABW.stuecke.find((s) => s.art === 'verändert')));
  assert.equal(text, '10,00 m · BAJ · Versatz · verändert B ZK 2 → A ZK 1');
  // Vergleich beendet: Band ohne Arten, Legende weg.
  await page.selectOption('#vergleich', '');
  await gezeichnet(page);
  assert.deepEqual([...new Set((await stuecke(page)).map((h) => h.art))], [null]);
  assert.equal(await page.isVisible('#abwLegende'), false);
  assert.deepEqual(fehler, []);
});

test('100.000 Feststellungen auf einer Leitung: Haufen mit Zahlen, jede Feststellung genau einmal gezählt', async () => {
  const page = await seite();
  const r = await page.evaluate(() => {
    const zeilen = [];
    for (let i = 0; i < 100000; i++) {
      const art = i % 4;
      zeilen.push({ station: (i * 7919) % 40000 / 1000, code: 'BA' + 'ABC'[i % 3], klasse: 'ABC'[(i >> 3) % 3],
        uhr: art === 0 ? undefined : art === 1 ? [i % 12] : [i % 12, (i + 3) % 12], stationBis: art === 3 ? ((i * 7919) % 40000) / 1000 + 1 : undefined });
    }
    const c = document.createElement('canvas');
    c.width = 400; c.height = 150;
    const st = abwZeichnen(c.getContext('2d'), 400, 150, zeilen, 40, null, null);
    const summe = st.reduce((s, h) => s + h.n, 0);
    const gesehen = new Set();
    for (const h of st) for (const m of h.marken) gesehen.add(m.e);
    const schwerste = (h) => ['A', 'B', 'C'].find((k) => h.marken.some((m) => m.e.klasse === k));
    const gemischt = st.filter((h) => new Set(h.marken.map((m) => m.e.klasse)).size > 1);
    // Zwei Schilder mit Zahlen überdecken sich nie: ihre Kästen (Breite 2r, Höhe 11) im Vergleich je Paar.
    const schilder = st.filter((h) => h.n > 1);
    let ueberdeckt = 0;
    for (let a = 0; a < schilder.length; a++) for (let b = a + 1; b < schilder.length; b++) {
      const p = schilder[a], q = schilder[b];
      if (Math.abs(p.ax - q.ax) < p.r + q.r && Math.abs(p.ay - q.ay) < 11) ueberdeckt++;
    }
    return { stuecke: st.length, summe, gesehen: gesehen.size, haufen: schilder.length, ueberdeckt,
      groesster: Math.max(...st.map((h) => h.n)), gemischt: gemischt.length,
      falscheFarbe: st.filter((h) => h.farbe !== SK[schwerste(h)].farbe).length };
  });
  assert.equal(r.summe, 100000);
  assert.equal(r.gesehen, 100000);
  // Die Fläche begrenzt, was gezeichnet wird: Zellen zu 12 Pixeln, nicht die Zahl der Feststellungen.
  assert.ok(r.stuecke < 20000, String(r.stuecke));
  assert.ok(r.haufen > 0 && r.groesster > 1);
  assert.equal(r.ueberdeckt, 0);
  // Ein Haufen trägt die Farbe seiner schwersten Klasse, auch wo Klassen gemischt in ihm liegen.
  assert.ok(r.gemischt > 0);
  assert.equal(r.falscheFarbe, 0);
  assert.deepEqual(fehler, []);
});

test('Beim Schacht und ohne Projekt ist das Band verborgen', async () => {
  const page = await seite();
  assert.equal(await page.isVisible('#abwicklungBox'), true);
  await page.evaluate(() => selectSchacht(0));
  await gezeichnet(page);
  assert.equal(await page.isVisible('#abwicklungBox'), false);
  await page.evaluate(() => selectLine(0));
  await gezeichnet(page);
  assert.equal(await page.isVisible('#abwicklungBox'), true);
  await page.evaluate(() => { P = null; seitenleisteLeeren(); });
  await gezeichnet(page);
  assert.equal(await page.isVisible('#abwicklungBox'), false);
  assert.deepEqual(fehler, []);
});
