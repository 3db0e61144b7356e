// speichern.test.mjs – „💾 Speichern“ im echten Fenster: der Befehl schreibt den Bericht in den
// Testordner, unter dem bereinigten Namen, mit den Bytes des Eintrags; „Tabelle exportieren“ gibt den
// Text der Seite an vl_tabelle_speichern, und die Shell schreibt genau diese Bytes.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL, arbeitsordner, bisDa, packen, treiberStarten } from './fenster.mjs';

let ordner, ziel;
before(() => {
  ordner = arbeitsordner();
  ziel = join(ordner, 'ablage');
  mkdirSync(ziel);
  // Der Treiber gibt seine Umgebung an die Shell weiter: kein Dialog, direkt in diesen Ordner.
  process.env.VL_TEST_SPEICHERN_ORDNER = ziel;
});
after(() => rmSync(ordner, { recursive: true, force: true }));

test('Speichern eines Berichts schreibt die Datei mit bereinigtem Namen', async () => {
  const pdf = readFileSync(join(WURZEL, 'beispiele', 'demo', 'doc', 'schacht_s2.pdf'));
  const projekt = {
    name: 'Speichern',
    leitungen: [{ id: 'L1', achse: [[0, 0, 0], [1, 0, 0]] }],
    dokumente: [{ id: 'd1', titel: 'Schacht S2', datei: 'doc/s2.pdf', original: 'Bericht: Schacht 2/3', schacht: 'S2' }],
  };
  const datei = packen(ordner, 'Speichern.vl3d', { 'project.json': JSON.stringify(projekt), 'doc/s2.pdf': pdf });
  const treiber = await treiberStarten(ordner);
  try {
    const s = await treiber.sitzung([datei]);
    // Gespeichert wird, sobald die Seite das Projekt hält (unter dem Treiber lädt sie verzögert).
    const meldung = await bisDa(async () => (await s.asynchron(`const fertig = arguments[arguments.length - 1];
      const p = window.__vl && window.__vl.state().P;
      if (!p) return fertig(null);
      speichereDok(p.dokumente[0], null).then(() => fertig(document.querySelector('#dokMeldung').textContent));`)) ?? undefined,
    'Projekt geöffnet und Bericht gespeichert');
    const erwartet = join(ziel, 'Bericht_ Schacht 2_3.pdf');
    assert.equal(meldung, 'Gespeichert: ' + erwartet);
    assert.ok(readFileSync(erwartet).equals(pdf));
    assert.deepEqual(readdirSync(ziel), ['Bericht_ Schacht 2_3.pdf']);
  } finally {
    treiber.beenden();
  }
});

test('Tabelle des ganzen Projekts: Knopf in der Leiste, Datei mit BOM, Semikolon, Dezimalkomma und Formelschutz', async () => {
  const projekt = {
    name: 'Straße/Süd',
    leitungen: [{
      id: 'H1', achse: [[0, 0, 0], [10, 0, 0]],
      feststellungen: [
        { station: 2.5, code: 'BAB', text: 'Riss; längs', uhr: [3], klasse: 'B', foto: 'foto/x.jpg', xmlZeit: '00:01:02', xmlZeitSek: 62 },
        { station: 7, code: 'BAJ', text: '=1+1' },
      ],
    }],
  };
  const datei = packen(ordner, 'Tabelle.vl3d', { 'project.json': JSON.stringify(projekt) });
  // Ein eigener Ordner, damit nur die Tabelle darin liegt.
  const tabellen = join(ordner, 'tabellen');
  mkdirSync(tabellen);
  process.env.VL_TEST_SPEICHERN_ORDNER = tabellen;
  const treiber = await treiberStarten(ordner);
  try {
    const s = await treiber.sitzung([datei]);
    await bisDa(async () => (await s.ausfuehren('return !!(window.__vl && window.__vl.state().P)')) || undefined, 'Projekt geöffnet');
    await s.ausfuehren("document.querySelector('#tabelleBtn').click(); document.querySelector('#tabelleGanz').click();");
    const meldung = await bisDa(async () => {
      const text = await s.ausfuehren("return document.querySelector('#tabelleMeldung').textContent");
      return text.startsWith('Gespeichert: ') ? text : undefined;
    }, 'Tabelle gespeichert');
    const erwartet = join(tabellen, 'Feststellungen Straße_Süd.csv');
    assert.equal(meldung, 'Gespeichert: ' + erwartet);
    assert.deepEqual(readdirSync(tabellen), ['Feststellungen Straße_Süd.csv']);
    assert.equal(readFileSync(erwartet, 'latin1').slice(0, 3), '\xEF\xBB\xBF');
    assert.equal(readFileSync(erwartet, 'utf8'), '\uFEFF' +
      'Leitung/Schacht;Inspektionsdatum;Station/Tiefe (m);Code;Text;Uhrlage;Klasse;Foto;Videozeit\r\n' +
      'H1;;2,50;BAB;"Riss; längs";3;B;foto/x.jpg;00:01:02\r\n' +
      "H1;;7,00;BAJ;'=1+1;;;;\r\n");
  } finally {
    treiber.beenden();
  }
});
