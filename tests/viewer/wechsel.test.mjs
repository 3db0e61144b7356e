// Nennweiten- und Materialwechsel in der echten Seite: Kandidaten aus den Feststellungen, gespeicherte
// Entscheidungen, Zustand entlang der Leitung, Kurztexte und der Abschnitt mit und ohne Speicherhaken.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { packen, warteAufLog, WURZEL, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

const JETZT = 1700000000000;               // Date.now in der Seite, damit neue ids feststehen
const NEU = 'w' + JETZT.toString(36);
const BOESE = '<img src=x onerror="window.__boese=1">';

const GESPEICHERT = [
  { id: 'wa', typ: 'material', station: 30, wert: 'PE', status: 'manuell', quelle: 'Manuell eingetragen' },
  { id: 'wb', typ: 'dn', station: 35, wert: '125', status: 'bestaetigt', quelle: 'Feststellung BCA', autoId: 'alt-35' },
  { id: 'wc', typ: 'material', station: 38, wert: 'GFK', status: 'uebernommen' },
];
const [WA, WB, WC] = GESPEICHERT;
const AEC_QUELLE = 'Inspektion, Code AEC („Profiländerung, Form, 100 mm“)';

const PROJEKT = JSON.stringify({
  name: 'Wechsel',
  leitungen: [
    { id: 'W1', achse: [[0, 0, -2], [40, 0, -2.4]], inspektionslaenge: 40, dn: 150, material: 'STZ',
      feststellungen: [
        { station: 20, code: 'BDB', text: 'Materialwechsel: PVC' },
        { station: 10, code: 'AEC', text: 'Profiländerung, Form, 100 mm', wert1: 100 },
      ],
      wechsel: GESPEICHERT },
    { id: 'W2', achse: [[0, 5, -2], [12, 5, -2]], inspektionslaenge: 12, dn: 200, material: 'Polyvinylchlorid, weichmacherfrei' },
    { id: 'W3', achse: [[0, 10, -2], [8, 10, -2]], inspektionslaenge: 8 },
    { id: 'W4 ' + BOESE, achse: [[0, 15, -2], [20, 15, -2]], inspektionslaenge: 20, dn: 150, material: 'B',
      feststellungen: [
        { station: 4, code: 'AEC', text: 'Form, 200 mm ' + BOESE },
        { station: 6, code: 'AED', text: 'Werkstoff, ' + BOESE },
      ],
      wechsel: [{ id: 'wx', typ: 'material', station: 9, wert: BOESE, status: 'manuell', quelle: BOESE }] },
  ],
});

let ordner, browser, dienst;

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(packen(ordner, 'wechsel', { 'project.json': PROJEKT }));
});

// Eine Seite mit dem geöffneten Testprojekt; Dialoge und Seitenfehler werden gesammelt.
async function seite() {
  const fehler = [], dialoge = [];
  const page = await neueSeite(browser, { fehler, dialoge, annehmen: true, viewport: { width: 1400, height: 900 } });
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /Quelle: App/);
  await page.evaluate((jetzt) => { Date.now = () => jetzt; }, JETZT);
  return { page, fehler, dialoge };
}

// Wählt Leitung i, wie die Seitenleiste es tut; ohne selectLine füllt zeigeWechsel den Abschnitt allein.
function zeige(page, i) {
  return page.evaluate((i) => {
    sel = i;
    if (typeof selectLine === 'function') selectLine(i);
    else zeigeWechsel(leitungen()[i]);
  }, i);
}

function karten(page) {
  return page.evaluate(() => [...document.querySelectorAll('#wechsel .wechsel')].map((k) => ({
    klasse: k.className,
    kopf: k.querySelector('b').textContent,
    unter: k.querySelector('.muted').textContent,
    knoepfe: [...k.querySelectorAll('button')].map((b) => b.textContent),
  })));
}

// Ein Haken, der jeden Aufruf als JSON-Kopie festhält und sofort erfüllt.
function hakenMerken(page) {
  return page.evaluate(() => {
    window.__aufrufe = [];
    window.__vlWechselSpeichern = (id, neu) => {
      const gespeichert = leitungen().flatMap((l) => liste(l.wechsel));
      window.__aufrufe.push({ id, neu: JSON.parse(JSON.stringify(neu)), geteilt: neu.some((w) => gespeichert.includes(w)) });
      return Promise.resolve();
    };
  });
}

async function letzterAufruf(page, n) {
  await page.waitForFunction((n) => window.__aufrufe.length === n, n);
  return page.evaluate(() => window.__aufrufe[window.__aufrufe.length - 1]);
}

const knopf = (page, karte, name) =>
  page.locator('#wechsel .wechsel').nth(karte).getByRole('button', { name, exact: true });
const formular = (page) => ({
  art: page.locator('#wechsel .wform select'),
  station: page.locator('#wechsel .wform input[type=number]'),
  wert: page.locator('#wechsel .wform input[type=text]'),
  knopf: page.locator('#wechsel .wform button'),
  meldung: page.locator('#wechsel .wform .wmeldung'),
});

// ---- Reine Funktionen

test('materialName: Kürzel in jeder Schreibung, Polyvinylchlorid-Regeln, Klartext und Leeres', async () => {
  const { page, fehler } = await seite();
  const faelle = [
    [' stz ', 'Steinzeug'], ['PVC', 'PVC'], ['pvcm', 'PVC-M'], ['PVCU', 'PVC-U'], ['gg', 'Grauguss'], ['b', 'Beton'],
    ['BET', 'Beton'], ['PE', 'PE'], ['pp', 'PP'], ['Gfk', 'GFK'],
    ['Polyvinylchlorid', 'PVC'], ['Polyvinylchlorid, weichmacherfrei', 'PVC-U'], ['POLYVINYLCHLORID hart', 'PVC-U'],
    ['polyvinylchlorid, modifiziert', 'PVC-M'], ['Polyvinylchlorid modifiziert, hart', 'PVC-M'],
    ['  Asbestzement ', 'Asbestzement'], ['Steinzeug', 'Steinzeug'], ['PE-HD', 'PE-HD'], ['constructor', 'constructor'],
    ['', 'Unbekannt'], ['   ', 'Unbekannt'], [null, 'Unbekannt'], [undefined, 'Unbekannt'],
  ];
  const ist = await page.evaluate((f) => f.map(([s]) => materialName(s)), faelle);
  assert.deepEqual(ist, faelle.map(([, name]) => name));
  assert.deepEqual(fehler, []);
  await page.close();
});

const aec = (id, station, wert, text) =>
  ({ id, typ: 'dn', station, wert, quelle: 'Inspektion, Code AEC („' + text + '“)', status: 'inspektion' });
const aed = (id, station, wert, text) =>
  ({ id, typ: 'material', station, wert, quelle: 'Inspektion, Code AED („' + text + '“)', status: 'inspektion' });
const hinweis = (id, station, wert, code) =>
  ({ id, typ: 'material', station, wert, quelle: 'Feststellung ' + code, status: 'vorschlag' });
const rohr = (felder, feststellungen) => ({ inspektionslaenge: 30, dn: 150, material: 'STZ', ...felder, feststellungen });

const KANDIDATEN = [
  ['AEC aus wert1', rohr({}, [{ station: 12.5, code: 'AEC', text: 'Profiländerung', wert1: 100 }]),
    [aec('auto-12.5-100', 12.5, '100', 'Profiländerung')]],
  ['AEC mit wert1 als Zahltext', rohr({}, [{ station: 3, code: 'AEC', text: '', wert1: '125' }]),
    [aec('auto-3-125', 3, '125', '')]],
  ['AEC ohne wert1 aus dem Text „Form, 150 mm“', rohr({ dn: 200 }, [{ station: 8, code: 'AEC', text: 'Form, 150 mm' }]),
    [aec('auto-8-150', 8, '150', 'Form, 150 mm')]],
  ['AEC mit Dezimalkomma „Form, 12,5 mm“', rohr({}, [{ station: 4, code: 'AEC', text: 'Form, 12,5 mm' }]),
    [aec('auto-4-12.5', 4, '12.5', 'Form, 12,5 mm')]],
  ['AEC mit wert1 0 liest den Text, mm in jeder Schreibung', rohr({}, [{ station: 2, code: 'AEC', text: 'Form, 100MM', wert1: 0 }]),
    [aec('auto-2-100', 2, '100', 'Form, 100MM')]],
  ['AEC ohne Zahl', rohr({}, [{ station: 2, code: 'AEC', text: 'Form geändert' }]), []],
  ['zweimal AEC 150 auf DN 150', rohr({}, [{ station: 2, code: 'AEC', text: 'Form, 150 mm' }, { station: 6, code: 'AEC', wert1: 150 }]), []],
  ['ohne dn: das erste AEC 150 gibt 150, das zweite nichts',
    rohr({ dn: undefined }, [{ station: 2, code: 'AEC', wert1: 150 }, { station: 6, code: 'AEC', wert1: 150 }]),
    [aec('auto-2-150', 2, '150', '')]],
  ['dn als Text "150" wie die Zahl', rohr({ dn: '150' }, [{ station: 2, code: 'AEC', wert1: 150 }]), []],
  ['AEC 100 und zurück auf 150', rohr({}, [{ station: 2, code: 'AEC', wert1: 100 }, { station: 6, code: 'AEC', wert1: 150 }]),
    [aec('auto-2-100', 2, '100', ''), aec('auto-6-150', 6, '150', '')]],
  ['AED „Werkstoff, Steinzeug“ auf STZ', rohr({}, [{ station: 7, code: 'AED', text: 'Werkstoff, Steinzeug' }]), []],
  ['AED „Werkstoff, PVCM“ auf STZ', rohr({}, [{ station: 7, code: 'AED', text: 'Werkstoff, PVCM' }]),
    [aed('aed-7-PVC-M', 7, 'PVC-M', 'Werkstoff, PVCM')]],
  ['AED ohne Werkstoff im Text über kennzeichen', rohr({}, [{ station: 6, code: 'AED', text: 'Werkstoffänderung', kennzeichen: 'pp' }]),
    [aed('aed-6-PP', 6, 'PP', 'Werkstoffänderung')]],
  ['AED: der Text geht vor kennzeichen', rohr({}, [{ station: 6, code: 'AED', text: 'WERKSTOFF ,  Beton', kennzeichen: 'PE' }]),
    [aed('aed-6-Beton', 6, 'Beton', 'WERKSTOFF ,  Beton')]],
  ['AED ohne Werkstoff und ohne kennzeichen', rohr({}, [{ station: 6, code: 'AED', text: 'Werkstoffänderung', kennzeichen: '' }]), []],
  ['AED mit Polyvinylchlorid', rohr({}, [{ station: 1, code: 'AED', text: 'werkstoff,Polyvinylchlorid modifiziert' }]),
    [aed('aed-1-PVC-M', 1, 'PVC-M', 'werkstoff,Polyvinylchlorid modifiziert')]],
  ['zweimal AED PVC auf STZ', rohr({}, [{ station: 1, code: 'AED', text: 'Werkstoff, PVC' }, { station: 3, code: 'AED', kennzeichen: 'PVC' }]),
    [aed('aed-1-PVC', 1, 'PVC', 'Werkstoff, PVC')]],
  ['Freitext „Materialwechsel: pvc“ in BDB', rohr({}, [{ station: 5, code: 'BDB', text: 'Materialwechsel: pvc' }]),
    [hinweis('auto-mat-5', 5, 'pvc', 'BDB')]],
  ['Freitext in seinen Formen',
    rohr({}, [
      { station: 1, code: 'BCA', text: 'Anschluss, Wechsel auf PE-HD' },
      { station: 2, code: 'BDB', text: 'Materialänderung – Beton' },
      { station: 3, code: 'BDB', text: 'Anmerkung: wechsel  zu GUSS' },
      { station: 4, code: 'BDB', text: 'Wechsel von STZ auf PVC' },
      { station: 5, code: 'BDB', text: 'Materialwechsel' },
      { station: 6, text: 'MATERIALWECHSEL-PP' },
    ]),
    [hinweis('auto-mat-1', 1, 'PE-HD', 'BCA'), hinweis('auto-mat-2', 2, 'Beton', 'BDB'), hinweis('auto-mat-3', 3, 'GUSS', 'BDB'),
      hinweis('auto-mat-6', 6, 'PP', '')]],
  ['ein Hinweis auch auf den eigenen Werkstoff, ohne den laufenden zu ändern',
    rohr({}, [
      { station: 1, code: 'BDB', text: 'Materialwechsel zu Steinzeug' },
      { station: 2, code: 'BDB', text: 'Materialwechsel: PVC' },
      { station: 3, code: 'AED', text: 'Werkstoff, PVC' },
    ]),
    [hinweis('auto-mat-1', 1, 'Steinzeug', 'BDB'), hinweis('auto-mat-2', 2, 'PVC', 'BDB'), aed('aed-3-PVC', 3, 'PVC', 'Werkstoff, PVC')]],
  ['nur Stationen von 0 bis Länge + 0,01',
    rohr({ inspektionslaenge: 10 }, [
      { station: -0.5, code: 'AEC', wert1: 100 }, { station: 10.005, code: 'AEC', wert1: 200 }, { station: 10.02, code: 'AEC', wert1: 300 },
    ]),
    [aec('auto-10.005-200', 10.005, '200', '')]],
  ['ohne inspektionslaenge keine Kandidaten',
    rohr({ inspektionslaenge: undefined }, [{ station: 0, code: 'AEC', wert1: 100 }, { station: 1, code: 'BDB', text: 'Materialwechsel: PE' }]), []],
  ['nach Station geordnet, gleiche Stationen in gespeicherter Folge',
    rohr({}, [
      { station: 20, code: 'AEC', wert1: 200 }, { station: 5, code: 'AEC', wert1: 100 }, { station: 5, code: 'AED', text: 'Werkstoff, PE' },
    ]),
    [aec('auto-5-100', 5, '100', ''), aed('aed-5-PE', 5, 'PE', 'Werkstoff, PE'), aec('auto-20-200', 20, '200', '')]],
  ['Zahlen in ids in kürzester Form', rohr({}, [{ station: 0.1 + 0.2, code: 'AEC', wert1: '1e2' }, { station: 7, code: 'AEC', wert1: 80.0 }]),
    [aec('auto-0.30000000000000004-100', 0.30000000000000004, '100', ''), aec('auto-7-80', 7, '80', '')]],
  ['ohne Feststellungen', rohr({}, undefined), []],
];

test('wechselVorschlaege: Kandidaten aus AEC, AED und Freitext', async () => {
  const { page, fehler } = await seite();
  const ist = await page.evaluate((f) => f.map(([, l]) => wechselVorschlaege(l)), KANDIDATEN);
  for (let i = 0; i < KANDIDATEN.length; i++) assert.deepEqual(ist[i], KANDIDATEN[i][2], KANDIDATEN[i][0]);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('alleWechsel und wirksameWechsel: autoId verdeckt, verworfen fehlt samt Kandidat, Kandidaten zuerst', async () => {
  const { page, fehler } = await seite();
  const l = rohr({}, [
    { station: 10, code: 'AEC', wert1: 100 },
    { station: 20, code: 'BDB', text: 'Materialwechsel: PVC' },
    { station: 25, code: 'AED', text: 'Werkstoff, Beton' },
  ]);
  l.wechsel = [
    { id: 'w1', autoId: 'auto-10-100', typ: 'dn', station: 10, wert: '125', status: 'manuell' },
    { id: 'w2', autoId: 'aed-25-Beton', typ: 'material', station: 25, wert: 'Beton', status: 'verworfen' },
    { id: 'w3', typ: 'material', station: 20, wert: 'PE', status: 'vorschlag' },
    { id: 'w4', typ: 'dn', station: 5, wert: '200', status: 'bestaetigt' },
    { id: 'w5', typ: 'material', station: 20, wert: 'GFK', status: 'manuell' },
  ];
  const ist = await page.evaluate((l) => ({
    alle: alleWechsel(l).map((c) => c.id),
    wirksam: wirksameWechsel(l).map((c) => c.id),
    ohne: [alleWechsel({ dn: 100 }), wirksameWechsel({ dn: 100 })],
  }), l);
  assert.deepEqual(ist.alle, ['w4', 'w1', 'auto-mat-20', 'w3', 'w5']);
  assert.deepEqual(ist.wirksam, ['w4', 'w1', 'w5']);
  assert.deepEqual(ist.ohne, [[], []]);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('rohrZustand: Wechsel gilt ab seiner Station, ungültige Nennweite bleibt, Hinweise zählen nicht', async () => {
  const { page, fehler } = await seite();
  const l = {
    dn: 150, material: 'STZ', inspektionslaenge: 40,
    wechsel: [
      { id: 'a', typ: 'dn', station: 10, wert: '100', status: 'manuell' },
      { id: 'b', typ: 'material', station: 20, wert: 'pvc', status: 'bestaetigt' },
      { id: 'c', typ: 'dn', station: 25, wert: 'abc', status: 'manuell' },
      { id: 'd', typ: 'material', station: 30, wert: 'Beton', status: 'vorschlag' },
      { id: 'e', typ: 'dn', station: 35, wert: '200', status: 'sonstwas' },
    ],
  };
  const faelle = [
    [0, { dn: 150, material: 'Steinzeug' }], [9.99, { dn: 150, material: 'Steinzeug' }],
    [10, { dn: 100, material: 'Steinzeug' }], [10 - 5e-8, { dn: 100, material: 'Steinzeug' }],
    [10 - 2e-7, { dn: 150, material: 'Steinzeug' }], [20, { dn: 100, material: 'pvc' }],
    [25, { dn: 100, material: 'pvc' }], [30, { dn: 100, material: 'pvc' }],
    [35, { dn: 200, material: 'pvc' }], [40, { dn: 200, material: 'pvc' }],
  ];
  const ist = await page.evaluate(([l, f]) => f.map(([s]) => rohrZustand(l, s)), [l, faelle]);
  assert.deepEqual(ist, faelle.map(([, z]) => z));

  const start = await page.evaluate(() => [{}, { dn: '' }, { dn: 0 }, { dn: '200', material: 'Polyvinylchlorid' }, { dn: 'DN 100' }]
    .map((l) => rohrZustand(l, 0)));
  assert.deepEqual(start, [{ dn: 150, material: 'Unbekannt' }, { dn: 150, material: 'Unbekannt' }, { dn: 150, material: 'Unbekannt' },
    { dn: 200, material: 'PVC' }, { dn: 150, material: 'Unbekannt' }]);

  // Ein Kandidat aus der Inspektion wirkt ohne gespeicherte Entscheidung.
  const aus = await page.evaluate(() => {
    const r = { dn: 150, material: 'STZ', inspektionslaenge: 30, feststellungen: [{ station: 12, code: 'AEC', text: 'Form, 200 mm' }] };
    return [rohrZustand(r, 11.9).dn, rohrZustand(r, 12).dn];
  });
  assert.deepEqual(aus, [150, 200]);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Kurztexte: wechselText, dnText, materialText', async () => {
  const { page, fehler } = await seite();
  const ist = await page.evaluate(() => ({
    wechsel: [
      { typ: 'dn', wert: '100', status: 'bestaetigt' }, { typ: 'material', wert: 'PVC', status: 'vorschlag' },
      { typ: 'dn', wert: '125', status: 'vorschlag' }, { typ: 'anders', wert: 'GFK', status: 'inspektion' },
    ].map(wechselText),
    dn: [
      { dn: 125, wechsel: [{ id: 'a', typ: 'dn', station: 3, wert: '100', status: 'manuell' }] },
      { dn: '200', inspektionslaenge: 20, feststellungen: [{ station: 4, code: 'AEC', wert1: 150 }],
        wechsel: [{ id: 'a', typ: 'dn', station: 9, wert: '125', status: 'vorschlag' }] },
      {},
      { wechsel: [{ id: 'a', typ: 'dn', station: 3, wert: '100', status: 'manuell' }] },
    ].map(dnText),
    material: [
      { material: 'STZ', inspektionslaenge: 20, feststellungen: [{ station: 4, code: 'AED', text: 'Werkstoff, PVC' }],
        wechsel: [{ id: 'a', typ: 'material', station: 9, wert: 'PE', status: 'vorschlag' },
          { id: 'b', typ: 'material', station: 12, wert: 'Beton', status: 'manuell' }] },
      { material: 'Polyvinylchlorid' },
      {},
    ].map(materialText),
  }));
  assert.deepEqual(ist.wechsel, ['DN 100', 'PVC ?', 'DN 125 ?', 'GFK']);
  assert.deepEqual(ist.dn, ['DN 125 → 100', 'DN 200 → 150', 'DN ', 'DN  → 100']);
  assert.deepEqual(ist.material, ['Steinzeug → PVC → Beton', 'PVC', 'Unbekannt']);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Demoprojekt: Kandidaten, Entscheidungen und Texte jeder Leitung', async () => {
  const { page, fehler } = await seite();
  const demo = JSON.parse(readFileSync(join(WURZEL, 'beispiele', 'demo', 'project.json'), 'utf8'));
  const ist = await page.evaluate((p) => Object.fromEntries(p.leitungen.map((l) =>
    [l.id, [dnText(l), materialText(l), ...alleWechsel(l).map((c) => c.id + ' ' + wechselText(c))]])), demo);
  assert.deepEqual(ist['S2-S3'], ['DN 300 → 250', 'Steinzeug', 'auto-21.8-250 DN 250']);
  assert.deepEqual(ist['S4-S3'], ['DN 250', 'Beton → Steinzeug', 'aed-14.2-Steinzeug Steinzeug']);
  assert.deepEqual(ist['S6-S4'], ['DN 250', 'Beton', 'auto-mat-20.6 Steinzeug ?']);
  assert.deepEqual(ist['HA 4'], ['DN 150', 'Steinzeug → PVC', 'wm8ealm80 PVC']);
  assert.deepEqual(ist['HA 6'], ['DN 150', 'PVC-U']);
  assert.deepEqual(ist['HA 9'], ['DN 150 → 125', 'PP', 'wm8eaoczk DN 125']);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('wechselAusEingabe: Komma in der Station, Grenzen, Nennweite als Zahl', async () => {
  const { page, fehler } = await seite();
  const l = { id: 'X', inspektionslaenge: 20, wechsel: [{ id: 'alt', typ: 'dn', station: 2, wert: '100', status: 'manuell' }] };
  const faelle = [
    ['dn', '12,5', ' 0125 ', [{ id: NEU, typ: 'dn', station: 12.5, wert: '125', status: 'manuell', quelle: 'Manuell eingetragen' }]],
    ['material', '0', ' pvc ', [{ id: NEU, typ: 'material', station: 0, wert: 'pvc', status: 'manuell', quelle: 'Manuell eingetragen' }]],
    ['dn', '20', '12.5', [{ id: NEU, typ: 'dn', station: 20, wert: '12.5', status: 'manuell', quelle: 'Manuell eingetragen' }]],
    ['dn', '', '100', null], ['dn', '20,01', '100', null], ['dn', '-0,1', '100', null], ['dn', 'x', '100', null],
    ['material', '5', '   ', null], ['dn', '5', 'abc', null], ['dn', '5', '0', null], ['dn', '5', '-100', null],
  ];
  const ist = await page.evaluate(([l, f]) => f.map(([typ, s, w]) => wechselAusEingabe(l, typ, s, w, null)), [l, faelle]);
  faelle.forEach(([typ, s, w, neu], i) =>
    assert.deepEqual(ist[i], neu && [l.wechsel[0], ...neu], `${typ} bei „${s}“ mit „${w}“`));
  const ohneLaenge = await page.evaluate(() => wechselAusEingabe({}, 'material', '0', 'PVC', null));
  assert.equal(ohneLaenge, null);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Entscheiden über einen gespeicherten Hinweis ersetzt ihn, statt ihn neben der Entscheidung stehen zu lassen', async () => {
  const { page, fehler } = await seite();
  const h1 = { id: 'h1', typ: 'material', station: 3, wert: 'PE', status: 'vorschlag', quelle: 'Studio', autoId: 'auto-mat-3' };
  const h2 = { id: 'h2', typ: 'material', station: 4, wert: 'PP', status: 'vorschlag' };
  const l = { inspektionslaenge: 10, material: 'STZ', wechsel: [h1, h2] };
  const ist = await page.evaluate((l) => {
    const [a, b] = alleWechsel(l);
    const verworfen = wechselEntscheiden(l, b, 'verworfen');
    return { bestaetigt: wechselEntscheiden(l, a, 'bestaetigt'), verworfen,
      danach: alleWechsel({ ...l, wechsel: verworfen }).map((c) => c.id) };
  }, l);
  assert.deepEqual(ist.bestaetigt, [h2, { ...h1, id: NEU, status: 'bestaetigt' }]);
  assert.deepEqual(ist.verworfen, [h1, { ...h2, id: NEU, autoId: 'h2', status: 'verworfen' }]);
  assert.deepEqual(ist.danach, ['h1']);
  assert.deepEqual(fehler, []);
  await page.close();
});

// ---- Der Abschnitt #wechsel

const KARTEN_W1 = [
  { klasse: 'wechsel', kopf: '10,00 m · Nennweite wechselt auf DN 100', unter: AEC_QUELLE + ' · aus der Inspektion übernommen' },
  { klasse: 'wechsel frage', kopf: '20,00 m · Material wechselt auf PVC',
    unter: 'Feststellung BDB · Unbestätigter Hinweis – ändert die Darstellung noch nicht' },
  { klasse: 'wechsel', kopf: '30,00 m · Material wechselt auf PE', unter: 'Manuell eingetragen · Manuell eingetragen' },
  { klasse: 'wechsel', kopf: '35,00 m · Nennweite wechselt auf DN 125', unter: 'Feststellung BCA · Bestätigt' },
  { klasse: 'wechsel', kopf: '38,00 m · Material wechselt auf GFK', unter: 'Manuell · Manuell eingetragen' },
];

test('Ohne Speicherhaken: nur die Karten, Text ohne Wechsel, Markup bleibt Text', async () => {
  const { page, fehler, dialoge } = await seite();
  // Auch ein Wert, der keine Funktion ist, schaltet nichts frei.
  for (const haken of [undefined, { kein: 'haken' }]) {
    await page.evaluate((h) => { window.__vlWechselSpeichern = h; }, haken);
    await zeige(page, 0);
    assert.deepEqual(await karten(page), KARTEN_W1.map((k) => ({ ...k, knoepfe: [] })));
    assert.deepEqual(await page.evaluate(() => [document.querySelector('#wechsel').children.length,
      document.querySelectorAll('#wechsel form, #wechsel input, #wechsel select, #wechsel button').length]), [5, 0]);
  }
  const leer = async (i) => { await zeige(page, i); return page.evaluate(() => document.querySelector('#wechsel').innerText); };
  assert.equal(await leer(1), 'Keine Wechsel in dieser Leitung: durchgehend DN 200, PVC-U.');
  assert.equal(await leer(2), 'Keine Wechsel in dieser Leitung: durchgehend DN , Unbekannt.');

  await zeige(page, 3);
  assert.deepEqual(await karten(page), [
    { klasse: 'wechsel', kopf: '4,00 m · Nennweite wechselt auf DN 200',
      unter: 'Inspektion, Code AEC („Form, 200 mm ' + BOESE + '“) · aus der Inspektion übernommen', knoepfe: [] },
    { klasse: 'wechsel', kopf: '6,00 m · Material wechselt auf ' + BOESE,
      unter: 'Inspektion, Code AED („Werkstoff, ' + BOESE + '“) · aus der Inspektion übernommen', knoepfe: [] },
    { klasse: 'wechsel', kopf: '9,00 m · Material wechselt auf ' + BOESE, unter: BOESE + ' · Manuell eingetragen', knoepfe: [] },
  ]);
  await page.waitForTimeout(200);
  assert.deepEqual(await page.evaluate(() => [document.querySelectorAll('#wechsel img').length, window.__boese]), [0, undefined]);
  assert.deepEqual([fehler, dialoge], [[], []]);
  await page.close();
});

test('Karten und Formular: Maße und Farben', async () => {
  const { page, fehler } = await seite();
  await hakenMerken(page);
  await zeige(page, 0);
  const stil = await page.evaluate(() => {
    const karte = (k) => {
      const s = getComputedStyle(k);
      return [s.borderLeftWidth, s.borderLeftStyle, s.borderLeftColor, s.backgroundColor, s.borderRadius, s.fontSize];
    };
    const [normal, frage] = document.querySelectorAll('#wechsel .wechsel');
    const form = document.querySelector('#wechsel .wform');
    const spalten = getComputedStyle(form).gridTemplateColumns.split(' ');
    const eingabe = getComputedStyle(form.querySelector('input'));
    const knopf = form.querySelector('button').getBoundingClientRect(), f = form.getBoundingClientRect();
    return {
      normal: karte(normal), frage: karte(frage), display: getComputedStyle(form).display,
      spalten: spalten.length, gleich: new Set(spalten).size,
      eingabe: [eingabe.backgroundColor, eingabe.borderTopColor],
      knopfBreit: Math.round(knopf.width) === Math.round(f.width),
    };
  });
  assert.deepEqual(stil.normal, ['4px', 'solid', 'rgb(69, 226, 181)', 'rgb(27, 43, 62)', '6px', '12px']);
  assert.deepEqual(stil.frage, ['4px', 'solid', 'rgb(255, 195, 106)', 'rgb(27, 43, 62)', '6px', '12px']);
  assert.deepEqual([stil.display, stil.spalten, stil.gleich, stil.knopfBreit], ['grid', 3, 1, true]);
  assert.deepEqual(stil.eingabe, ['rgb(14, 27, 42)', 'rgb(58, 83, 107)']);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Mit Speicherhaken: Schaltflächen je Status und das Formular', async () => {
  const { page, fehler } = await seite();
  await hakenMerken(page);
  await zeige(page, 0);
  const knoepfe = [['Verwerfen', 'Bearbeiten'], ['Bestätigen', 'Verwerfen', 'Bearbeiten'], ['Bearbeiten', 'Entfernen'],
    ['Bearbeiten', 'Entfernen'], ['Bearbeiten']];
  assert.deepEqual(await karten(page), KARTEN_W1.map((k, i) => ({ ...k, knoepfe: knoepfe[i] })));
  const form = () => page.evaluate(() => {
    const f = document.querySelector('#wechsel .wform');
    const [station, wert] = f.querySelectorAll('input');
    return {
      letztes: document.querySelector('#wechsel').lastElementChild === f,
      optionen: [...f.querySelectorAll('select option')].map((o) => [o.value, o.textContent]),
      station: [station.type, station.min, station.max, station.step, station.placeholder],
      wert: [wert.type, wert.placeholder],
      knopf: [...f.querySelectorAll('button')].map((b) => b.textContent),
      meldung: [f.querySelector('.wmeldung').className, f.querySelector('.wmeldung').textContent],
    };
  });
  const erwartet = (max) => ({
    letztes: true, optionen: [['dn', 'Nennweite'], ['material', 'Material']], station: ['number', '0', max, '0.01', 'bei Meter'],
    wert: ['text', 'z. B. 100 oder PVC'], knopf: ['Wechsel hinzufügen'], meldung: ['warn wmeldung', ''],
  });
  assert.deepEqual(await form(), erwartet('40'));
  // Ohne Wechsel: der Hinweistext und darunter das Formular zum Hinzufügen.
  await zeige(page, 1);
  assert.equal(await page.evaluate(() => document.querySelector('#wechsel').firstElementChild.textContent),
    'Keine Wechsel in dieser Leitung: durchgehend DN 200, PVC-U.');
  assert.deepEqual(await form(), erwartet('12'));
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Bestätigen, Verwerfen, Entfernen übergeben die vollständige neue Liste', async () => {
  const { page, fehler, dialoge } = await seite();
  await hakenMerken(page);
  const vorschlag = { id: 'auto-mat-20', typ: 'material', station: 20, wert: 'PVC', quelle: 'Feststellung BDB' };
  const inspektion = { id: 'auto-10-100', typ: 'dn', station: 10, wert: '100', quelle: AEC_QUELLE };
  const faelle = [
    [1, 'Bestätigen', [...GESPEICHERT, { ...vorschlag, id: NEU, autoId: 'auto-mat-20', status: 'bestaetigt' }]],
    [1, 'Verwerfen', [...GESPEICHERT, { ...vorschlag, id: NEU, autoId: 'auto-mat-20', status: 'verworfen' }]],
    [0, 'Verwerfen', [...GESPEICHERT, { ...inspektion, id: NEU, autoId: 'auto-10-100', status: 'verworfen' }]],
    [2, 'Entfernen', [WB, WC]],
    [3, 'Entfernen', [WA, WC]],
  ];
  let n = 0;
  for (const [karte, name, neu] of faelle) {
    await zeige(page, 0);
    await knopf(page, karte, name).click();
    assert.deepEqual(await letzterAufruf(page, ++n), { id: 'W1', neu, geteilt: false }, name + ' auf Karte ' + karte);
    // Die Seite schreibt nie selbst in P; der Abschnitt zeigt danach wieder P.
    await page.waitForFunction(() => !document.querySelector('#wechsel .wmeldung').textContent);
    assert.deepEqual(await page.evaluate(() => P.leitungen[0].wechsel), GESPEICHERT);
    assert.equal((await karten(page)).length, 5);
  }
  assert.deepEqual([fehler, dialoge], [[], []]);
  await page.close();
});

test('Bearbeiten füllt das Formular; Speichern ersetzt den Eintrag und verdeckt den Kandidaten', async () => {
  const { page, fehler, dialoge } = await seite();
  await hakenMerken(page);
  const korrigiert = { status: 'manuell', quelle: 'Manuell korrigiert', id: NEU };
  const faelle = [
    { karte: 0, form: ['dn', '10', '100'], eingabe: { wert: '125' },
      neu: [...GESPEICHERT, { ...korrigiert, typ: 'dn', station: 10, wert: '125', autoId: 'auto-10-100' }] },
    { karte: 1, form: ['material', '20', 'PVC'], eingabe: { wert: ' PVC-U ' },
      neu: [...GESPEICHERT, { ...korrigiert, typ: 'material', station: 20, wert: 'PVC-U', autoId: 'auto-mat-20' }] },
    { karte: 2, form: ['material', '30', 'PE'], eingabe: { station: '31.5' },
      neu: [WB, WC, { ...korrigiert, typ: 'material', station: 31.5, wert: 'PE' }] },
    { karte: 3, form: ['dn', '35', '125'], eingabe: { wert: '0150' },
      neu: [WA, WC, { ...korrigiert, typ: 'dn', station: 35, wert: '150', autoId: 'alt-35' }] },
    { karte: 4, form: ['material', '38', 'GFK'], eingabe: { art: 'dn', wert: '80' },
      neu: [WA, WB, { ...korrigiert, typ: 'dn', station: 38, wert: '80' }] },
  ];
  let n = 0;
  for (const { karte, form, eingabe, neu } of faelle) {
    await zeige(page, 0);
    await knopf(page, karte, 'Bearbeiten').click();
    const f = formular(page);
    const stand = await page.evaluate(() => {
      const fo = document.querySelector('#wechsel .wform');
      const [station, wert] = fo.querySelectorAll('input');
      return [fo.querySelector('select').value, station.value, wert.value, fo.querySelector('button').textContent,
        document.activeElement === wert];
    });
    assert.deepEqual(stand, [...form, 'Änderung speichern', true], 'Bearbeiten auf Karte ' + karte);
    assert.equal(await page.evaluate(() => window.__aufrufe.length), n, 'Bearbeiten speichert noch nichts');
    if (eingabe.art) await f.art.selectOption(eingabe.art);
    if (eingabe.station) await f.station.fill(eingabe.station);
    if (eingabe.wert) await f.wert.fill(eingabe.wert);
    await f.knopf.click();
    assert.deepEqual(await letzterAufruf(page, ++n), { id: 'W1', neu, geteilt: false }, 'Speichern von Karte ' + karte);
  }
  assert.deepEqual([fehler, dialoge], [[], []]);
  await page.close();
});

test('Hinzufügen hängt an; ungültige Eingaben melden sich und speichern nichts', async () => {
  const { page, fehler, dialoge } = await seite();
  await hakenMerken(page);
  const eingetragen = { id: NEU, status: 'manuell', quelle: 'Manuell eingetragen' };
  const gueltig = [
    ['material', '5', ' GFK ', { ...eingetragen, typ: 'material', station: 5, wert: 'GFK' }],
    ['dn', '40', '0100', { ...eingetragen, typ: 'dn', station: 40, wert: '100' }],
    ['dn', '0', '12.5', { ...eingetragen, typ: 'dn', station: 0, wert: '12.5' }],
  ];
  let n = 0;
  for (const [art, station, wert, neu] of gueltig) {
    await zeige(page, 0);
    const f = formular(page);
    await f.art.selectOption(art);
    await f.station.fill(station);
    await f.wert.fill(wert);
    await f.wert.press('Enter');
    assert.deepEqual(await letzterAufruf(page, ++n), { id: 'W1', neu: [...GESPEICHERT, neu], geteilt: false }, `${art} ${station} ${wert}`);
  }
  const ungueltig = [
    ['dn', '', '100'], ['dn', '-1', '100'], ['dn', '40.01', '100'], ['material', '5', ''], ['material', '5', '   '],
    ['dn', '5', 'abc'], ['dn', '5', '0'], ['dn', '5', '-5'],
  ];
  for (const [art, station, wert] of ungueltig) {
    await zeige(page, 0);
    const f = formular(page);
    await f.art.selectOption(art);
    await f.station.fill(station);
    await f.wert.fill(wert);
    await f.knopf.click();
    assert.equal(await f.meldung.textContent(), 'Meterposition oder Wert ungültig.', `${art} „${station}“ „${wert}“`);
  }
  await page.waitForTimeout(200);
  assert.equal(await page.evaluate(() => window.__aufrufe.length), n);
  assert.deepEqual([fehler, dialoge], [[], []]);
  await page.close();
});

test('Speichern: Meldung während des Wartens, danach die beim Klick gewählte Leitung aus dem neuen P', async () => {
  const { page, fehler, dialoge } = await seite();
  await page.evaluate(() => {
    window.__vlWechselSpeichern = (id, neu) => new Promise((fertig) => {
      window.__fertig = () => { P.leitungen.find((l) => l.id === id).wechsel = neu; fertig(); };
    });
  });
  await zeige(page, 0);
  await knopf(page, 1, 'Bestätigen').click();
  assert.equal(await formular(page).meldung.textContent(), 'Wird gespeichert …');
  // Inzwischen eine andere Leitung gewählt: neu aufgebaut wird trotzdem die beim Klick gewählte.
  await zeige(page, 1);
  await page.evaluate(() => window.__fertig());
  await page.waitForFunction(() => document.querySelectorAll('#wechsel .wechsel').length === 5 &&
    !document.querySelector('#wechsel .wechsel.frage'));
  const k = await karten(page);
  assert.deepEqual(k[1], { klasse: 'wechsel', kopf: '20,00 m · Material wechselt auf PVC', unter: 'Feststellung BDB · Bestätigt',
    knoepfe: ['Bearbeiten', 'Entfernen'] });
  assert.deepEqual(await page.evaluate(() => rohrZustand(P.leitungen[0], 20).material), 'PVC');
  assert.equal(await formular(page).meldung.textContent(), '');
  assert.deepEqual([fehler, dialoge], [[], []]);
  await page.close();
});

test('Speichern fehlgeschlagen: Meldung des Fehlers oder der Fehler selbst, danach neu aufgebaut', async () => {
  const { page, fehler, dialoge } = await seite();
  const faelle = [
    ['Fehler', 'Speichern fehlgeschlagen: Datei ist schreibgeschützt'],
    ['Text', 'Speichern fehlgeschlagen: Studio antwortet nicht'],
    ['sofort', 'Speichern fehlgeschlagen: sofort'],
  ];
  for (const [haken, meldung] of faelle) {
    await page.evaluate((h) => {
      window.__vlWechselSpeichern = {
        Fehler: () => Promise.reject(new Error('Datei ist schreibgeschützt')),
        Text: () => Promise.reject('Studio antwortet nicht'),
        sofort: () => { throw new Error('sofort'); },
      }[h];
    }, haken);
    await zeige(page, 0);
    const vorher = dialoge.length;
    await knopf(page, 3, 'Entfernen').click();
    await page.waitForFunction(() => !document.querySelector('#wechsel .wmeldung').textContent);
    assert.deepEqual(dialoge.slice(vorher), [meldung]);
    assert.deepEqual(await karten(page), KARTEN_W1.map((k, i) => ({ ...k, knoepfe: (i === 0 ? ['Verwerfen', 'Bearbeiten']
      : i === 1 ? ['Bestätigen', 'Verwerfen', 'Bearbeiten'] : i < 4 ? ['Bearbeiten', 'Entfernen'] : ['Bearbeiten']) })));
  }
  assert.deepEqual(fehler, []);
  await page.close();
});
