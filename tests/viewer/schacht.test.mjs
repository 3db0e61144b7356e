// Schächte und Anschlussleitungen in echtem Chromium: Ansicht eines gewählten Schachts mit Feststellungen
// nach Tiefe, Foto und Sprung im Film, Tippen auf den Deckel, Kugeln an der Schachtwand, die Liste
// „Schächte“, die gruppierte Leitungsliste mit eigener Rollfläche und die Beschriftungen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen, DEMO } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';
import { schachtProjekt, schachtMedien, S1_NEU, S1_NACH_TIEFE, FOTO } from './schachtprojekt.mjs';

let ordner, page;
const fehler = [];
let medien;

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page } = s);
  medien = schachtMedien();
});

const oeffnen = (projekt = schachtProjekt(), weitere = medien) => projektOeffnen(page, ordner, projekt, weitere);
const texte = (s) => page.evaluate((q) => [...document.querySelectorAll(q)].map((e) => e.textContent), s);
const schachtIndex = (name) => schachtProjekt().schaechte.findIndex((s) => s.name === name);

test('Gewählter Schacht: Kopf, Feststellungen nach Tiefe mit Klasse, Foto, Sprung im Film; eine Leitung führt zurück', async () => {
  await oeffnen();
  await page.evaluate((i) => selectSchacht(i), schachtIndex('S1'));
  const s = await page.evaluate(() => ({
    selSchacht, titel: document.querySelector('#schachtBox h2').textContent, sichtbar: !document.querySelector('#schachtBox').hidden,
    kopf: document.querySelector('#schachtKopf').textContent,
    nennungen: [...document.querySelectorAll('#schachtKopf .schachtNennungen button')].map((b) => b.textContent),
    // Abschnitte, die nur eine Leitung zeigen, treten zurück.
    leitungsAbschnitte: ['#wechsel', '#doks', '#umgebung'].map((q) => getComputedStyle(document.querySelector(q).closest('section')).display),
    gewaehlteLeitungen: document.querySelectorAll('#lines button.sel').length,
    zeilen: [...document.querySelectorAll('#events .ev')].map((z) => [z.dataset.i, z.querySelector('.evb').textContent,
      (z.querySelector('.jump') || {}).textContent || null]),
    vinfo: document.querySelector('#vinfo').textContent,
  }));
  assert.equal(s.selSchacht, 0);
  assert.equal(s.titel, 'Schacht S1');
  assert.ok(s.sichtbar);
  assert.match(s.kopf, /^Tiefe 2,50 m · Durchmesser 1,00 m · Schacht/);
  assert.match(s.kopf, /Inspektion 02\.05\.2024 · TV-Inspektion · Kanal-TV Nord/);
  assert.deepEqual(s.nennungen, ['📄 Schachtprotokoll S1', '📷 Straße am S1']);
  assert.deepEqual(s.leitungsAbschnitte, ['none', 'none', 'none']);
  assert.equal(s.gewaehlteLeitungen, 0);
  assert.deepEqual(s.zeilen.map((z) => Number(z[0])), S1_NACH_TIEFE);
  // Zeilen: Tiefe unter dem Deckel, Lage, Bereich, Code und Text; die Klassenmarke steht vorn.
  assert.deepEqual(s.zeilen.map((z) => z[1]), [
    'C0,10 m · Abdeckung · DAA · Deckel verschoben',
    'B1,20 m · 3 Uhr · Schachtrohr · DAG · Wasser dringt ein',
    '1,20 m · 12 Uhr · Schachtrohr · DBX · Beobachtung',
    'A2,30 m · 9 Uhr · Schachtunterteil · DAB · Riss längs 📷',
  ]);
  assert.deepEqual(s.zeilen.map((z) => z[2]), ['▶ 00:02', '▶ 00:05', null, '▶ 00:09']);
  assert.match(s.vinfo, /^video\/S1_2024\.mp4 · \d+,\d MB · Zuordnung: Filmobjekt der ISYBAU-Daten · Original: S1\.MPG$/);

  // Foto der Feststellung; der Sprung setzt den Film auf ihre XML-Zeit.
  await page.click('#events .ev:nth-child(4) button.evb');
  assert.deepEqual(await texte('#foto .muted'), [FOTO]);
  await page.waitForFunction(() => document.querySelector('#video').readyState >= 1);
  const zeit = await page.evaluate(() => new Promise((fertig) => {
    const v = document.querySelector('#video');
    v.addEventListener('seeked', () => { v.pause(); fertig(v.currentTime); }, { once: true });
    document.querySelector('#events .ev:nth-child(2) button.jump').click();
  }));
  assert.ok(zeit >= 5 - 0.05 && zeit < 5.5, 'Filmzeit ' + zeit);
  assert.match(await page.textContent('#vinfo'), /^Sprung zu XML-Zeit 00:00:05 \(1,20 m Tiefe\)/);

  // Ein Schacht ohne Inspektion zeigt seinen Kopf ohne Feststellungen und ohne Film.
  await page.evaluate((i) => selectSchacht(i), schachtIndex('S3'));
  assert.deepEqual(await texte('#events'), ['Keine Feststellungen']);
  assert.equal(await page.textContent('#vinfo'), 'Kein Video für diesen Schacht.');

  // Zurück zur Leitung.
  await page.click('#lines button:has-text("H2")');
  const z = await page.evaluate(() => ({ selSchacht, sel, verborgen: document.querySelector('#schachtBox').hidden,
    wechsel: getComputedStyle(document.querySelector('#wechsel').closest('section')).display === 'none', erste: document.querySelector('#events .evb').textContent }));
  assert.deepEqual(z, { selSchacht: -1, sel: 1, verborgen: true, wechsel: false, erste: 'B1,00 m · BAB · Riss' });
  assert.deepEqual(fehler, []);
});

// Canvas-Pixel eines Weltpunkts, und ein echtes Tippen dorthin (Maus an CSS-Pixeln der Seite).
async function tippenAuf(punkt) {
  const [x, y] = await page.evaluate((p) => {
    const q = project(p), r = canvas.getBoundingClientRect();
    return [r.left + q[0] * r.width / canvas.width, r.top + q[1] * r.height / canvas.height];
  }, punkt);
  await page.mouse.click(x, y);
  return page.evaluate(() => ({ selSchacht, sel }));
}

test('Tippen: auf den Deckel eines Schachts neben einer Leitung wählt ihn, daneben die Leitung', async () => {
  await oeffnen();
  // Von oben auf S4 (4, 1,6), der 1,6 m neben H1 liegt: sein Deckel ist größer als 12 CSS-Pixel.
  await page.evaluate(() => {
    Object.assign(cam, { yaw: -Math.PI / 2, pitch: 1.5, dist: 14, target: [4, 0.8, 98] });
    selectLine(2);
    draw();
  });
  const radiusImBild = await page.evaluate(() => {
    const s = P.schaechte[3], q = project(s.mitte), rand = project(add(s.mitte, mul(kameraRechts(), s.radius)));
    return Math.hypot(rand[0] - q[0], rand[1] - q[1]) * canvas.clientWidth / canvas.width;
  });
  assert.ok(radiusImBild > 14, 'Deckelradius ' + radiusImBild);
  const S4 = schachtIndex('S4');
  // Mitte, knapp innerhalb des Rands, außerhalb des Deckels auf der Leitung, der Schacht S1 am Ende von H1.
  const faelle = [
    [[4, 1.6, 100], { selSchacht: S4, sel: 2 }],
    [[4.33, 1.6, 100], { selSchacht: S4, sel: 2 }],
    [[4, 0, 97.8], { selSchacht: -1, sel: 0 }],
    [[0, 0, 100], { selSchacht: schachtIndex('S1'), sel: 2 }],
    [[2, 0, 97.8], { selSchacht: -1, sel: 0 }],
  ];
  for (const [punkt, erwartet] of faelle) {
    await page.evaluate(() => { selectLine(2); draw(); });
    assert.deepEqual(await tippenAuf(punkt), erwartet, JSON.stringify(punkt));
  }
  // Aus der Ferne ist der Deckel kleiner als 12 CSS-Pixel: dann gilt der Mindestkreis.
  await page.evaluate(() => { Object.assign(cam, { dist: 200, target: [4, 0.8, 98] }); selectLine(2); draw(); });
  const px = await page.evaluate(() => canvas.width / canvas.clientWidth);
  const inKreis = await page.evaluate(([k]) => {
    const q = project([4, 1.6, 100]);
    return schachtAmPunkt(q[0] + 11 * k, q[1]) === 3 && schachtAmPunkt(q[0] + 13 * k, q[1]) !== 3;
  }, [px]);
  assert.ok(inKreis);
  assert.deepEqual(fehler, []);
});

test('Schadensmodus: Kugeln der Schachtfeststellungen an der Wand in Tiefe und Lage, gefärbt und gefiltert nach Klasse', async () => {
  await oeffnen();
  await page.evaluate(() => { Object.assign(ANS.sk, { A: true, B: true, C: true, beob: true }); modusWaehlen('schaden'); });
  await page.evaluate((i) => selectSchacht(i), schachtIndex('S1'));
  const kugeln = () => page.evaluate(() => {
    const aus = [];
    for (const N of [6, 8]) {
      for (const b of netzAktuell.kugeln[N]) {
        for (let k = 0; k < b.daten.length; k += 7) aus.push({ N, c: [...b.daten.slice(k, k + 3)], r: b.daten[k + 3], f: [...b.daten.slice(k + 4, k + 7)] });
      }
    }
    return aus;
  });
  const KUGEL = { A: [0.9, 0.28, 0.3], B: [0.96, 0.65, 0.14], C: [0.25, 0.75, 0.44] };
  const nahe = (a, b) => a.every((x, i) => Math.abs(x - b[i]) < 1e-6);
  const finde = (alle, c) => alle.find((k) => nahe(k.c, c));
  // S1: Mitte (0, 0, 100), Radius 0,5; 3 Uhr liegt im Osten, 9 Uhr im Westen, 12 Uhr im Norden.
  const orte = [
    [[-0.5, 0, 97.7], 'A'],        // 2,30 m, 9 Uhr
    [[0, 0, 99.9], 'C'],           // 0,10 m, ohne Lage: auf der Achse
    [[0.5, 0, 98.8], 'B'],         // 1,20 m, 3 Uhr
    [[0, 0.5, 98.8], null],        // Beobachtung, 12 Uhr
  ];
  let alle = await kugeln();
  for (const [c, k] of orte) {
    const kugel = finde(alle, c);
    assert.ok(kugel, 'keine Kugel bei ' + c);
    assert.equal(kugel.N, 8);
    if (k) assert.ok(nahe(kugel.f, KUGEL[k]), k + ': ' + kugel.f);
  }
  // S2 (nicht gewählt) mit seiner Inspektion: kleiner, Feinheit 6; 6 Uhr liegt im Süden.
  const s2 = finde(alle, [20, -0.5, 99.2]);
  assert.ok(s2 && s2.N === 6 && s2.r < finde(alle, [0.5, 0, 98.8]).r);
  // Die Zähler der Filterleiste zählen die Schachtfeststellungen (neueste Inspektion) mit den Leitungen.
  assert.deepEqual(await texte('#skFilter button.skc'), ['sehr stark (1)', 'mittel (6)', 'sehr gering (1)']);
  // Nur Klasse A: die übrigen Schachtkugeln fallen weg.
  await page.click('#skFilter [data-sk="A"]');
  alle = await kugeln();
  assert.ok(finde(alle, [-0.5, 0, 97.7]));
  for (const [c] of orte.slice(1)) assert.equal(finde(alle, c), undefined, String(c));
  assert.equal(finde(alle, [20, -0.5, 99.2]), undefined);
  // Im Bestand keine Kugeln.
  await page.evaluate(() => { Object.assign(ANS.sk, { A: true, B: true, C: true, beob: true }); modusWaehlen('bestand'); });
  assert.deepEqual(await kugeln(), []);
  assert.deepEqual(fehler, []);
});

test('Liste „Schächte“: jeder Schacht mit Inspektion, schwerste Klasse zuerst; ein Klick wählt ihn', async () => {
  const liste = () => page.evaluate(() => ({
    sichtbar: !document.querySelector('#schachtListeBox').hidden,
    zeilen: [...document.querySelectorAll('#schachtListe button')].map((b) => [b.textContent, b.classList.contains('sel')]),
  }));
  // S2 (Klasse B) steht im Projekt vor S1 (Klasse A); S3 und S4 haben keine Inspektion.
  const projekt = schachtProjekt();
  projekt.schaechte = [projekt.schaechte[1], projekt.schaechte[0], ...projekt.schaechte.slice(2)];
  await oeffnen(projekt);
  assert.deepEqual(await liste(), { sichtbar: true, zeilen: [['AS1 · 4 Feststellungen', false], ['BS2 · 1 Feststellung', false]] });
  await page.click('#schachtListe button:nth-child(1)');
  assert.equal(await page.evaluate(() => [selSchacht, document.querySelector('#schachtBox h2').textContent].join()), '1,Schacht S1');
  assert.deepEqual((await liste()).zeilen.map((z) => z[1]), [true, false]);
  await page.click('#lines button:has-text("H1")');
  assert.deepEqual((await liste()).zeilen.map((z) => z[1]), [false, false]);
  // Ohne Schachtinspektionen bleibt die Liste verborgen.
  const ohne = schachtProjekt();
  for (const s of ohne.schaechte) delete s.inspektionen;
  await oeffnen(ohne);
  assert.deepEqual(await liste(), { sichtbar: false, zeilen: [] });
  assert.deepEqual(fehler, []);
});

test('Anschlussleitungen: eigene Gruppe in der Leitungsliste, Rohr ihrer Nennweite, Namen weichen denen der Haltungen', async () => {
  await oeffnen();
  const gruppen = () => page.evaluate(() => [...document.querySelector('#lines').children]
    .map((k) => (k.tagName === 'BUTTON' ? k.querySelector('b').textContent : '# ' + k.textContent)));
  assert.deepEqual(await gruppen(), ['# Haltungen', 'H1', 'H2', '# Anschlussleitungen', 'A1', 'A2']);
  await page.click('#lines button:has-text("A2")');
  assert.equal(await page.evaluate(() => [sel, document.querySelector('#lines button.sel b').textContent].join()), '3,A2');
  // Der Rohrkörper hat den Außenradius der Nennweite: DN 150 → 0,075 m + Wand 0,00975 m, DN 300 → 0,15 + 0,0195.
  const radien = await page.evaluate(() => [0, 2].map((i) => {
    const l = P.leitungen[i], [a, b] = l.achse, ecken = netzSpeicher.teile[i].rohr.wert.stueck.ecken;
    const u = unit(sub(b, a));
    let r = 0;
    for (let k = 0; k < ecken.length; k += 9) {
      const d = sub([ecken[k], ecken[k + 1], ecken[k + 2]], a);
      r = Math.max(r, Math.hypot(...sub(d, mul(u, dot(d, u)))));
    }
    return r;
  }));
  assert.ok(Math.abs(radien[0] - 0.1695) < 1e-4 && Math.abs(radien[1] - 0.08475) < 1e-4, String(radien));

  // Nur eine Art: keine Überschriften.
  const nurHaltungen = schachtProjekt();
  nurHaltungen.leitungen = nurHaltungen.leitungen.filter((l) => l.art !== 'anschluss');
  await oeffnen(nurHaltungen);
  assert.deepEqual(await gruppen(), ['H1', 'H2']);
  const nurAnschluesse = schachtProjekt();
  nurAnschluesse.leitungen = nurAnschluesse.leitungen.filter((l) => l.art === 'anschluss');
  await oeffnen(nurAnschluesse);
  assert.deepEqual(await gruppen(), ['A1', 'A2']);

  // Eine Anschlussleitung vor einer Haltung mit derselben Mitte: ihre Beschriftung weicht, die der Haltung bleibt.
  await oeffnen({ name: 'Beschriftungen', leitungen: [
    { id: 'ANSCHLUSS-1', art: 'anschluss', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 150 },
    { id: 'HALTUNG-1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 300 },
    { id: 'C', achse: [[40, 40, 0], [50, 40, 0]], inspektionslaenge: 10, dn: 300 },
  ] }, {});
  const sicht = await page.evaluate(() => {
    selectLine(2);
    draw();
    return [...document.querySelectorAll('#labels > span')].filter((s) => /^(ANSCHLUSS|HALTUNG)-1 /.test(s.textContent))
      .map((s) => [s.textContent.split(' ')[0], s.className, s.style.visibility]);
  });
  assert.deepEqual(sicht, [['ANSCHLUSS-1', 'anschluss', 'hidden'], ['HALTUNG-1', '', '']]);
  assert.deepEqual(fehler, []);
});

// Ein Projekt mit n Leitungen in einem Raster, jede mit drei Feststellungen.
const vieleLeitungen = (n) => ({
  name: n + ' Leitungen',
  leitungen: Array.from({ length: n }, (_, i) => ({
    id: 'L' + String(i).padStart(4, '0'), achse: [[(i % 40) * 12, Math.floor(i / 40) * 12, 0], [(i % 40) * 12 + 10, Math.floor(i / 40) * 12, 0]],
    inspektionslaenge: 10, dn: 300, feststellungen: [1, 4, 7].map((s) => ({ station: s, code: 'BAB', text: 'Riss', klasse: 'B' })),
  })),
});

test('Leitungsliste mit 135 und 2000 Leitungen: eigene Rollfläche, gewählte im Blick, Feststellungen ohne Rollen sichtbar, nur zwei Zeilen ändern sich', async () => {
  for (const n of [135, 2000]) {
    await oeffnen(vieleLeitungen(n), {});
    for (const i of [n - 1, Math.floor(n / 2), 0]) {
      await page.evaluate((k) => selectLine(k), i);
      const m = await page.evaluate(() => {
        const liste = document.querySelector('#lines'), panel = document.querySelector('#panel');
        const r = liste.getBoundingClientRect(), b = liste.querySelector('button.sel').getBoundingClientRect();
        const p = panel.getBoundingClientRect(), e = document.querySelector('#events .ev').getBoundingClientRect();
        return { rollt: liste.scrollHeight > liste.clientHeight, hoehe: r.height, gewaehltImBlick: b.top >= r.top - 0.5 && b.bottom <= r.bottom + 0.5,
          panelGerollt: panel.scrollTop, feststellungSichtbar: e.top >= p.top && e.bottom <= p.bottom };
      });
      assert.deepEqual(m, { rollt: true, hoehe: m.hoehe, gewaehltImBlick: true, panelGerollt: 0, feststellungSichtbar: true }, n + '/' + i);
      assert.ok(m.hoehe <= 900 * 0.25 + 1, 'Höhe ' + m.hoehe);
    }
    // Ein Wechsel der Auswahl ändert genau die alte und die neue Zeile.
    const geaendert = await page.evaluate(() => new Promise((fertig) => {
      const ziele = new Set();
      let kinder = 0;
      const beob = new MutationObserver((liste) => {
        for (const m of liste) { if (m.type === 'childList') kinder++; else ziele.add(m.target); }
      });
      beob.observe(document.querySelector('#lines'), { subtree: true, childList: true, attributes: true, characterData: true });
      selectLine(5);
      setTimeout(() => {
        beob.disconnect();
        const knoepfe = [...document.querySelectorAll('#lines button')];
        fertig({ kinder, zeilen: [...ziele].map((z) => knoepfe.indexOf(z)).sort((a, b) => a - b) });
      }, 50);
    }));
    assert.deepEqual(geaendert, { kinder: 0, zeilen: [0, 5] }, String(n));
  }
  assert.deepEqual(fehler, []);
});

test('Ohne die neuen Felder (Demo): keine Überschriften, keine Liste „Schächte“, keine Schachtansicht, Beschriftungen wie bisher', async () => {
  await page.evaluate(() => { window.__vor = P; });
  await page.setInputFiles('#file', DEMO);
  await page.waitForFunction(() => P && P !== window.__vor);
  const s = await page.evaluate(() => {
    draw();
    const liste = document.querySelector('#lines');
    return {
      kinder: [...liste.children].map((k) => k.tagName),
      schachtListe: document.querySelector('#schachtListeBox').hidden, schachtAnsicht: document.querySelector('#schachtBox').hidden,
      klassen: [...new Set([...document.querySelectorAll('#labels > span')].map((x) => x.className))].sort(),
    };
  });
  assert.deepEqual(s.kinder, Array(9).fill('BUTTON'));
  assert.equal(s.schachtListe, true);
  assert.equal(s.schachtAnsicht, true);
  assert.ok(!s.klassen.some((k) => /anschluss|schacht sel/.test(k)), s.klassen.join());
  assert.deepEqual(fehler, []);
});
