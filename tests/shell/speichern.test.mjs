// speichern.test.mjs – „💾 Speichern“ im echten Fenster: der Befehl schreibt den Bericht in den
// Testordner, unter dem bereinigten Namen, mit den Bytes des Eintrags.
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
