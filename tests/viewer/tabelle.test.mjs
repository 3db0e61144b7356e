// tabelle.test.mjs – „Tabelle exportieren“: die Bytes der CSV (Byte-Order-Mark, Semikolon, Dezimalkomma,
// Anführungszeichen, Formelschutz), die Auswahl mit ihrer Inspektion, Schächte, Download und App-Brücke.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DEMO, WURZEL, projektOeffnen, warteAufLog } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

// Eine Leitung mit zwei Inspektionen, eine ohne, mit Texten, die jedes Sonderzeichen der CSV tragen,
// und ein Schacht mit Tiefen.
const PROJEKT = {
  name: 'Tabelle',
  leitungen: [
    {
      id: 'H1', achse: [[0, 0, 0], [30, 0, 0]], inspektionslaenge: 30,
      feststellungen: [{ station: 3.15, code: 'BAB', text: 'Riss', uhr: [10, 2], klasse: 'B', foto: 'foto/a.jpg', xmlZeit: '00:00:06', xmlZeitSek: 6 }],
      inspektionen: [
        { datum: '2025-03-12', feststellungen: [{ station: 3.15, code: 'BAB', text: 'Riss', uhr: [10, 2], klasse: 'B', foto: 'foto/a.jpg', xmlZeit: '00:00:06', xmlZeitSek: 6 }] },
        { datum: '2019-05-02', feststellungen: [{ station: 55.800000000000004, code: 'BAC', text: 'Bruch', uhr: [12], klasse: ' a ' }] },
      ],
    },
    {
      id: '=H2', achse: [[30, 0, 0], [60, 0, 0]],
      feststellungen: [
        { station: 0, code: 'BCD', text: 'Anfang; Schacht "S2"' },
        { station: 12.5, code: 'BBC', text: 'Ablagerung\nzwei Zeilen', uhr: [6], klasse: 'C' },
        { station: 20, code: 'BAJ', text: '=HYPERLINK("x")' },
        { station: 21, code: '+1', text: '-3 mm' },
        { station: 22, code: 'X', text: '@SUMME(A1)' },
        { station: 23, code: 'X', text: '\tTab' },
        { station: 24, code: 'X', text: '\rWagen' },
        { station: 25, code: 'X', text: 'a=b bleibt' },
      ],
    },
  ],
  schaechte: [{
    name: 'S7', mitte: [0, 0, 0], radius: 0.5, sohle: -3,
    inspektionen: [{ datum: '2024-11-30', feststellungen: [{ tiefe: 1.25, code: 'DAC', text: 'Bruch im Konus', uhr: [3], klasse: 'A', bereich: 'Konus' }] }],
  }],
};

const BOM = '\uFEFF';
const KOPF = 'Leitung/Schacht;Inspektionsdatum;Station/Tiefe (m);Code;Text;Uhrlage;Klasse;Foto;Videozeit\r\n';
const H1_NEU = 'H1;12.03.2025;3,15;BAB;Riss;10–2;B;foto/a.jpg;00:00:06\r\n';
const H1_ALT = 'H1;02.05.2019;55,80;BAC;Bruch;12;A;;\r\n';
const H2 = [
  "'=H2;;0,00;BCD;\"Anfang; Schacht \"\"S2\"\"\";;;;\r\n",
  "'=H2;;12,50;BBC;\"Ablagerung\nzwei Zeilen\";6;C;;\r\n",
  "'=H2;;20,00;BAJ;\"'=HYPERLINK(\"\"x\"\")\";;;;\r\n",
  "'=H2;;21,00;'+1;'-3 mm;;;;\r\n",
  "'=H2;;22,00;X;'@SUMME(A1);;;;\r\n",
  "'=H2;;23,00;X;'\tTab;;;;\r\n",
  "'=H2;;24,00;X;\"'\rWagen\";;;;\r\n",
  "'=H2;;25,00;X;a=b bleibt;;;;\r\n",
].join('');
const S7 = 'S7;30.11.2024;1,25;DAC;Bruch im Konus;3;A;;\r\n';

const u = seitenUmgebung(async (u) => {
  u.dienst = await u.vlServe(DEMO);
});

async function seiteMitProjekt(optionen = {}) {
  const fehler = [];
  const page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 }, ...optionen });
  await page.goto(u.dienst.url);
  await warteAufLog(page, /gestartet/);
  await projektOeffnen(page, u.ordner, PROJEKT);
  return { page, fehler };
}

// Exportiert über die Wahl in der Leiste und liefert Name und Bytes des Downloads.
async function download(page, knopfId) {
  if (await page.locator('#tabelleWahl').isHidden()) await page.click('#tabelleBtn');
  const [d] = await Promise.all([page.waitForEvent('download'), page.click(knopfId)]);
  return { name: d.suggestedFilename(), bytes: readFileSync(await d.path()) };
}

test('Ganzes Projekt im Browser: jede Inspektion jeder Leitung und jedes Schachts, Byte für Byte', async () => {
  const { page, fehler } = await seiteMitProjekt();
  await page.click('#tabelleBtn');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#tabelleAuswahl').textContent,
    document.querySelector('#tabelleGanz').textContent]),
  ['Gewählt: Leitung H1 (1 Feststellung)', 'Ganzes Projekt (11 Feststellungen)']);
  const { name, bytes } = await download(page, '#tabelleGanz');
  assert.match(name, /^Feststellungen Tabelle \d+\.csv$/);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xEF, 0xBB, 0xBF]);
  assert.equal(bytes.toString('utf8'), BOM + KOPF + H1_NEU + H1_ALT + H2 + S7);
  assert.match(await page.textContent('#tabelleMeldung'), /^„Feststellungen Tabelle \d+\.csv“ wurde als Download angeboten\.$/);
  assert.deepEqual(fehler, []);
});

test('Auswahl: die gewählte Inspektion der Leitung, eine Leitung ohne Inspektionen, ein gewählter Schacht', async () => {
  const { page, fehler } = await seiteMitProjekt();
  const faelle = [
    ['Leitung H1, neueste Inspektion', () => { selectLine(0); selInspektion = 0; }, 'Feststellungen H1 2025-03-12.csv', H1_NEU],
    ['Leitung H1, ältere Inspektion', () => { selectLine(0); selInspektion = 1; }, 'Feststellungen H1 2019-05-02.csv', H1_ALT],
    ['Leitung ohne Inspektionen', () => { selectLine(1); selInspektion = 0; }, 'Feststellungen =H2.csv', H2],
    ['Schacht', () => { selSchacht = 0; selInspektion = 0; }, 'Feststellungen Schacht S7 2024-11-30.csv', S7],
  ];
  for (const [was, waehlen, dateiname, zeilen] of faelle) {
    await page.evaluate(`(${waehlen})()`);
    await page.evaluate(() => { document.querySelector('#tabelleWahl').hidden = true; });
    const { name, bytes } = await download(page, '#tabelleAuswahl');
    assert.equal(name, dateiname, was);
    assert.equal(bytes.toString('utf8'), BOM + KOPF + zeilen, was);
  }
  assert.deepEqual(fehler, []);
});

test('In der App: der Text geht mit dem Namen an vl_tabelle_speichern; Meldungen für gespeichert, abgebrochen, gescheitert', async () => {
  const { page, fehler } = await seiteMitProjekt({ vorab: () => {
    window.__befehle = [];
    const antworten = [() => Promise.resolve('/home/nutzer/Downloads/x.csv'), () => Promise.resolve(null),
      () => Promise.reject(new Error('Datei kann nicht angelegt werden (/x.csv): Permission denied'))];
    window.__vlBruecke = {
      basis: () => 'vl/',
      invoke: (name, args) => {
        if (name !== 'vl_tabelle_speichern') return Promise.resolve(null);
        window.__befehle.push([name, args]);
        return antworten.shift()();
      },
    };
  } });
  const meldungNach = async () => {
    await page.evaluate(() => tabelleExportieren(true));
    return page.evaluate(() => [document.querySelector('#tabelleMeldung').textContent, document.querySelector('#tabelleMeldung').className]);
  };
  assert.deepEqual(await meldungNach(), ['Gespeichert: /home/nutzer/Downloads/x.csv', '']);
  assert.deepEqual(await meldungNach(), ['Speichern abgebrochen.', '']);
  assert.deepEqual(await meldungNach(), ['Speichern fehlgeschlagen: Datei kann nicht angelegt werden (/x.csv): Permission denied', 'fehler']);
  const [name, args] = await page.evaluate(() => window.__befehle[0]);
  assert.equal(name, 'vl_tabelle_speichern');
  assert.deepEqual(Object.keys(args), ['text', 'name']);
  assert.equal(args.text, BOM + KOPF + H1_NEU + H1_ALT + H2 + S7);
  assert.match(args.name, /^Feststellungen Tabelle \d+\.csv$/);
  assert.deepEqual(fehler, []);
});

test('Demo: eine Zeile je Feststellung, Stationen mit Dezimalkomma, Klassen bereinigt', async () => {
  const fehler = [];
  const page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 } });
  await page.goto(u.dienst.url + '#app');
  await warteAufLog(page, /3D: /);
  const { name, bytes } = await download(page, '#tabelleGanz');
  assert.equal(name, 'Feststellungen Lindenweg Hainbach – Demoprojekt.csv');
  const zeilen = bytes.toString('utf8').slice(1).split('\r\n');
  const projekt = JSON.parse(readFileSync(join(WURZEL, 'beispiele', 'demo', 'project.json'), 'utf8'));
  const anzahl = projekt.leitungen.reduce((n, l) => n + (l.feststellungen || []).length, 0);
  assert.equal(zeilen.length, 1 + anzahl + 1);
  assert.equal(zeilen.at(-1), '');
  assert.ok(zeilen.includes('S1-S2;;26,10;BAC;Rohrbruch, Scherbenbildung 10 - 12 Uhr;10–12;A;foto/L1_008.jpg;00:00:33'), zeilen.join('\n'));
  assert.ok(zeilen.includes('S1-S2;;33,20;BAJ;Verschobene Verbindung, Radialversatz 25 mm;6;B;;00:00:43'));
  assert.deepEqual(fehler, []);
});
