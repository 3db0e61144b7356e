// Projekte mit unsinnigen Zahlen und fehlenden Feldern, wie sie ein fremdes Werkzeug schreiben
// könnte: die Seite wirft nicht, bleibt bedienbar und sagt, was sie nicht zeigen kann. Was die Seite
// voraussetzt, lehnt sie beim Öffnen mit einer verständlichen Meldung ab.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { warteAufLog } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { fremdPacken } from './feindlich_projekt.mjs';

let ordner, browser, dienst, page, nr = 0;
const funde = { fehler: [], dialoge: [] };

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(fremdPacken(ordner, 'start', { 'project.json': JSON.stringify({ name: 'Start', leitungen: [leitung('S')] }) }));
  page = await u.neueSeite({ fehler: funde.fehler, dialoge: funde.dialoge, viewport: { width: 1400, height: 900 } });
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /3D: /);
});

function leitung(id, mehr = {}) {
  return { id, achse: [[0, 0, -2], [10, 0, -2]], inspektionslaenge: 10, dn: 200, ...mehr };
}

// Öffnet ein Projekt über die Dateiauswahl und wartet, bis es gezeichnet oder abgelehnt ist.
async function oeffnen(projekt, weitere = {}) {
  funde.fehler.length = 0;
  funde.dialoge.length = 0;
  const vorher = await page.evaluate(() => window.__vl.state().log.length);
  await page.setInputFiles('#file', fremdPacken(ordner, 'p' + ++nr, { 'project.json': JSON.stringify(projekt), ...weitere }));
  await page.waitForFunction((n) => window.__vl.state().log.slice(n).some((z) => / 3D: |FEHLER: /.test(z)), vorher,
    { timeout: 180000 });
  return page.evaluate((n) => window.__vl.state().log.slice(n), vorher);
}

// Bedienbar: jede Leitung lässt sich wählen, jeder Modus einschalten, und danach antwortet die Seite.
async function durchklicken() {
  const leitungen = await page.evaluate(() => leitungen().length);
  for (let i = leitungen - 1; i >= 0; i--) {
    await page.click(`#lines button:nth-child(${i + 1})`, { timeout: 120000 });
    assert.equal(await page.evaluate(() => window.__vl.state().sel), i);
  }
  for (const modus of ['schaden', 'sanierung', 'bestand']) {
    await page.click(`#toolbar [data-modus="${modus}"]`, { timeout: 120000 });
    await page.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
    assert.equal(await page.evaluate(() => window.__vl.state().ansicht.modus), modus);
  }
  // Die Innenansicht jeder Leitung öffnet, zeigt die Vorschau jeder Maßnahme und schließt.
  const bilder = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  for (let i = 0; i < leitungen; i++) {
    await page.click(`#lines button:nth-child(${i + 1})`, { timeout: 120000 });
    await page.click('#innenBtn', { timeout: 120000 });
    await page.waitForSelector('#innen:not([hidden])', { timeout: 120000 });
    await bilder();
    const vorschauen = await page.evaluate(() => document.querySelectorAll('#swahl option').length);
    for (let k = 0; k < vorschauen; k++) {
      await page.selectOption('#swahl', { index: k });
      await page.click('#seine', { timeout: 120000 });
      await bilder();
    }
    if (vorschauen) {
      await page.click('#snach', { timeout: 120000 });
      await bilder();
    }
    await page.click('#izu', { timeout: 120000 });
  }
  await page.click('#tTop');
  await page.click('#tReset');
  // Der Plan zeigt etwas: mindestens eine Beschriftung steht an einem Ort, der eine Zahl ist.
  assert.ok(await page.evaluate(() => [...document.querySelectorAll('#labels > span')]
    .some((s) => isFinite(parseFloat(s.style.left)) && isFinite(parseFloat(s.style.top)))), 'keine Beschriftung mit Ort');
}

const UNSINNIGE_ZAHLEN = {
  name: 'Zahlen',
  leitungen: [
    leitung('nan', { dn: 'NaN', inspektionslaenge: 'abc', fliessrichtung: 'mit',
      feststellungen: [{ station: -5, code: 'BAB', klasse: 'A', uhr: ['x'], text: 'negativ' },
        { station: 1e308, code: 'BCA', text: 'Revisionsöffnung riesig' }, { station: 5e-324, code: 'BAJ', uhr: [1e308, -7] }],
      wechsel: [{ id: 'a', typ: 'dn', station: 'abc', wert: '-100', status: 'manuell' }] }),
    // Riesige Inspektionslänge mit Fließrichtung: nach der Regel ein Pfeil je 6 m.
    leitung('gross', { dn: 1e308, inspektionslaenge: 1e308, fliessrichtung: 'gegen',
      feststellungen: [{ station: 1e300, code: 'AEC', wert1: 1e308, text: '' }],
      wechsel: [{ id: 'w', typ: 'dn', station: 1e308, wert: '1e400', status: 'manuell' }] }),
    leitung('negativ', { dn: -300, inspektionslaenge: -5, abzweige: [{ basis: [1, 0, -2], spitze: [1, -1e308, -1] }],
      feststellungen: [{ station: -1e308, code: 'BAB', klasse: 'B' }] }),
    { id: 'weit', achse: [[-1e300, 0, 0], [1e300, 1e300, -1e300]], inspektionslaenge: 0, dn: 0 },
  ],
  schaechte: [{ name: 'weit', mitte: [1e308, 0, 0], radius: 1e308, sohle: -1e308 }],
  // Maßnahmen über unsinnige Strecken: ihre Röhren hätten unzählige Querschnitte.
  massnahmen: [
    { id: 'a', leitung: 'nan', typ: 'Kurzliner', von: 'x', bis: 1e308, farbe: 'rot', reihenfolge: 1 },
    { id: 'b', leitung: 'nan', typ: 'Schlauchliner', von: -5, bis: 1e6, reihenfolge: 'x' },
    { id: 'c', leitung: 'gross', typ: 'Streckenliner', von: 0, bis: 1e308, vorschau: 'schlauchliner' },
    { id: 'd', leitung: 'gross', typ: 'Bogenliner', von: 1e300, bis: 1e301 },
    { id: 'e', leitung: 'negativ', typ: 'Fräsarbeiten', von: 1e20, bis: 1e20 },
    null,
  ],
};

const FEHLENDE_FELDER = {
  name: 'Felder',
  leitungen: [
    leitung('A', { wechsel: [null, 'x', { typ: 'dn' }], abzweige: [null, { basis: [1, 0, -2] }, 'x'], feststellungen: [] }),
    leitung('B', { material: null, dn: null, videos: [], feststellungen: [{ station: 1, uhr: [] }, { station: 2, klasse: null }] }),
  ],
  schaechte: [{ name: 'ohne Mitte' }, null, { name: 'ohne Maße', mitte: [0, 0, 0], radius: 'x', sohle: null }, 'x'],
  gebaeude: [[[0, 5, 0], [4, 5, 0], [4, 9, 0]], [], [null, 'x', [1, 2]], null],
  geschosse: [null, { gebaeude: 7 }, { gebaeude: 0, stockwerke: [null, { boden: 'abc', lichteHoehe: 1e308 }] },
    { gebaeude: '0', name: 5, stockwerke: [{ name: null, boden: 0, lichteHoehe: 2.5 }] }],
  umgebung: { gebaeude3d: [null, { id: 'x', hauptgebaeude: true, hoehe: 'x', flaechen: [null, { art: 'dach', ring: [[0, 0], 'x', null] },
    { ring: [[0, 0, 0], [1e308, 0, 0], [0, 1e308, 0], [-1e308, -1e308, 0]] }] }], radius: 'x' },
  umgebungsfotos: [null, { id: 'a', titel: 'a', punkt: ['x', null, 1e308], bezug: { art: 'leitung', leitung: 'A', station: 'abc' } },
    { id: 'b', punkt: [] }, { id: 'c', punkt: [1, 2, 3], bezug: 'x' }],
  dokumente: [null, { id: 'd', titel: 'fehlt', datei: 'fehlt.pdf', groesse: -1 }, { id: 'e', datei: 5, leitung: 5, schacht: 7 },
    { id: 'f', titel: 'riesig', datei: 'f.pdf', groesse: 1e308, leitung: 'A' }],
  massnahmen: [null, { id: 'm', leitung: 'A', von: 'x', bis: 1e308, farbe: 'rot' }],
};

// 100.000 Feststellungen auf einer Leitung, ein Zehntel mit Foto, alle Klassen und Uhrlagen.
function vieleFeststellungen() {
  const feststellungen = Array.from({ length: 100000 }, (_, i) => ({
    station: (i % 1000) / 100, code: ['BAB', 'BCA', 'BAJ', 'BBC'][i % 4], text: 'Befund ' + i,
    klasse: ['A', 'B', 'C', ''][i % 4], uhr: [i % 12], ...(i % 10 ? {} : { foto: 'foto/a.jpg' }),
  }));
  return { name: 'Viele', leitungen: [leitung('V', { feststellungen }), leitung('W')] };
}

test('Unsinnige Zahlen: kein Fehler, bedienbar, Texte wie gespeichert, Längen in deutscher Form', async () => {
  const log = await oeffnen(UNSINNIGE_ZAHLEN);
  assert.ok(log.some((z) => / 3D: 4 Leitungen/.test(z)), log.join('\n'));
  await durchklicken();
  await page.click('#lines button:nth-child(1)');
  const r = await page.evaluate(() => ({
    liste: [...document.querySelectorAll('#lines button')].map((b) => b.textContent),
    befunde: [...document.querySelectorAll('#events button.evb')].map((b) => b.textContent),
    pfeile: pfeilStationen(1e308).length,
  }));
  assert.deepEqual(r.liste.slice(0, 3), ['nan · DN NaN → -100 · Unbekannt · abc m', 'gross · DN 1e+308 → 1e400 · Unbekannt · 1e+308 m',
    'negativ · DN -300 · Unbekannt · -5,00 m']);
  assert.deepEqual(r.befunde, ['A-5,00 m · BAB · negativ', '1e+308 m · BCA · Revisionsöffnung riesig', '0,00 m · BAJ · ']);
  assert.equal(r.pfeile, 1000);
  assert.deepEqual(funde.fehler, []);
  assert.deepEqual(funde.dialoge, []);
});

test('Fehlende und falsche Felder: kein Fehler, bedienbar', async () => {
  const log = await oeffnen(FEHLENDE_FELDER);
  assert.ok(log.some((z) => / 3D: 2 Leitungen/.test(z)), log.join('\n'));
  await durchklicken();
  await page.click('#doksBtn');
  await page.click('#dlZu');
  const r = await page.evaluate(() => ({
    schaechte: [...document.querySelectorAll('#labels > span.schacht')].map((s) => s.textContent),
    geschosse: [...document.querySelectorAll('#labels > span.geschoss')].map((s) => s.textContent),
  }));
  assert.deepEqual(r.schaechte, ['Schacht ohne Maße']);
  // Ein Stockwerk ohne Zahl als Fußboden hat keinen Ort und bleibt ohne Beschriftung.
  assert.deepEqual(r.geschosse, ['Haus 5 · ']);
  assert.deepEqual(funde.fehler, []);
  assert.deepEqual(funde.dialoge, []);
});

test('100.000 Feststellungen auf einer Leitung: Seite antwortet und meldet, was sie nicht zeigt', async () => {
  const log = await oeffnen(vieleFeststellungen(), { 'foto/a.jpg': 'kein Bild' });
  assert.ok(log.some((z) => / 3D: 2 Leitungen/.test(z)), log.join('\n'));
  await page.click('#toolbar [data-modus="schaden"]', { timeout: 120000 });
  await page.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
  const r = await page.evaluate(() => ({
    zeilen: document.querySelectorAll('#events button.evb').length,
    fotos: document.querySelectorAll('#sfotos .sfoto').length,
    log: window.__vl.state().log.filter((z) => z.includes('nur die ersten')).map((z) => z.replace(/^\[[\d.]+s\] /, '')),
  }));
  // Die Liste legt nur die Zeilen im sichtbaren Bereich an; ans Ende gescrollt zeigt sie die letzte.
  assert.ok(r.zeilen > 0 && r.zeilen < 1000, r.zeilen + ' Zeilen');
  const letzte = await page.evaluate(async () => {
    const panel = document.querySelector('aside');
    for (let k = 0; k < 3; k++) {
      panel.scrollTop = panel.scrollHeight;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }
    return [...document.querySelectorAll('#events button.evb')].at(-1).textContent;
  });
  assert.ok(letzte.endsWith('9,99 m · BBC · Befund 99999'), letzte);
  assert.equal(r.fotos, 200);
  assert.deepEqual(r.log, ['Leitung V: nur die ersten 2000 von 100000 Feststellungen als Symbol im Plan',
    'Leitung V: nur die ersten 200 von 10000 Fotos im Plan']);
  // Die Innenansicht öffnet mit der Leiste aller Feststellungen und schließt wieder. Die Leiste legt
  // nur die Knöpfe im sichtbaren Bereich an; ans Ende gescrollt zeigt sie die letzte Feststellung.
  await page.click('#innenBtn', { timeout: 120000 });
  await page.waitForSelector('#innen:not([hidden])', { timeout: 120000 });
  const leiste = await page.evaluate(async () => {
    const bar = document.querySelector('#ievents');
    const knoepfe = () => [...bar.querySelectorAll('button')];
    const anfang = knoepfe().length;
    for (let k = 0; k < 3; k++) {
      bar.scrollLeft = bar.scrollWidth;
      await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    }
    const rl = bar.getBoundingClientRect();
    const sichtbar = knoepfe().filter((b) => { const r = b.getBoundingClientRect(); return r.right > rl.left && r.left < rl.right; });
    return { anfang, ende: knoepfe().length, erster: sichtbar[0] && sichtbar[0].dataset.i,
      letzter: knoepfe().at(-1).dataset.i, text: knoepfe().at(-1).textContent, breite: bar.scrollWidth };
  });
  assert.ok(leiste.anfang > 0 && leiste.anfang < 100 && leiste.ende < 100, JSON.stringify(leiste));
  assert.equal(leiste.letzter, '99999');
  assert.ok(leiste.text.endsWith('9,99 m · Befund 99999'), leiste.text);
  // Die Lücken stehen für alle übrigen Knöpfe: am Ende sichtbar ist, was ganz hinten in der Leiste liegt.
  assert.ok(Number(leiste.erster) > 99900 && leiste.breite > 100000 * 190, JSON.stringify(leiste));
  await page.click('#izu', { timeout: 120000 });
  // Wählen und Zurückwählen geht weiter; die Meldungen kommen nicht bei jedem Neuaufbau wieder.
  await page.click('#lines button:nth-child(2)', { timeout: 120000 });
  await page.click('#lines button:nth-child(1)', { timeout: 120000 });
  assert.equal(await page.evaluate(() => window.__vl.state().log.filter((z) => z.includes('nur die ersten')).length), 2);
  await page.click('#toolbar [data-modus="bestand"]', { timeout: 120000 });
  assert.deepEqual(funde.fehler, []);
  assert.deepEqual(funde.dialoge, []);
});

// Was die Seite voraussetzt: ein fremder Container, der es verletzt, wird beim Öffnen abgelehnt.
const ABGELEHNT = [
  [{ name: 'x', leitungen: [] }, 'project.json: „leitungen“ muss mindestens eine Leitung enthalten'],
  [{ name: 'x', leitungen: 'L1' }, 'project.json: „leitungen“ muss mindestens eine Leitung enthalten'],
  [[leitung('L')], 'project.json muss ein JSON-Objekt sein'],
  [{ leitungen: [leitung('L'), null] }, 'project.json: leitungen[1] ist kein Objekt'],
  [{ leitungen: [{ id: 'leer', achse: [] }] }, 'project.json: leitungen[0].achse braucht mindestens zwei Punkte'],
  [{ leitungen: [{ id: 'ohne' }] }, 'project.json: leitungen[0].achse braucht mindestens zwei Punkte'],
  [{ leitungen: [{ id: 'eins', achse: [[1, 1, 1]] }] }, 'project.json: leitungen[0].achse braucht mindestens zwei Punkte'],
  [{ leitungen: [{ id: 't', achse: [[0, 0, 0], ['1', 0, 0]] }] }, 'project.json: leitungen[0].achse[1] ist kein Punkt [x, y, z]'],
  [{ leitungen: [{ id: 't', achse: [[0, 0], [1, 0, 0]] }] }, 'project.json: leitungen[0].achse[0] ist kein Punkt [x, y, z]'],
  [{ leitungen: [leitung('L', { feststellungen: 'x' })] }, 'project.json: leitungen[0].feststellungen ist keine Liste'],
  [{ leitungen: [leitung('L', { feststellungen: [{ station: 1 }, { station: 'abc' }] })] },
    'project.json: leitungen[0].feststellungen[1] hat keine Zahl als Station'],
  [{ leitungen: [leitung('L', { feststellungen: [null] })] }, 'project.json: leitungen[0].feststellungen[0] hat keine Zahl als Station'],
  [{ leitungen: [leitung('L', { feststellungen: [{ station: 1, xmlZeitSek: 3 }] })] },
    'project.json: leitungen[0].feststellungen[0] hat xmlZeitSek ohne xmlZeit'],
];

test('Verletzte Voraussetzungen: beim Öffnen abgelehnt, mit Meldung, ohne Ausnahme', async () => {
  for (const [projekt, meldung] of ABGELEHNT) {
    const log = await oeffnen(projekt);
    assert.ok(log.some((z) => z.endsWith('FEHLER: ' + meldung)), meldung + '\n' + log.join('\n'));
    assert.deepEqual(funde.dialoge, ['Projektdatei kann nicht geöffnet werden:\n' + meldung]);
    assert.deepEqual(funde.fehler, []);
  }
  // Das zuletzt gültige Projekt bleibt offen und bedienbar.
  assert.equal(await page.evaluate(() => window.__vl.state().P.name), 'Viele');
});
