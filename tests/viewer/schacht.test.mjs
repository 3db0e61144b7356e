// Schächte und Anschlussleitungen in echtem Chromium: Ansicht eines gewählten Schachts mit Feststellungen
// nach Tiefe, Foto und Sprung im Film, Tippen auf den Deckel, Kugeln an der Schachtwand, die Liste
// „Schächte“, die gruppierte Leitungsliste mit eigener Rollfläche und die Beschriftungen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen } from './hilfe.mjs';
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
    wechselVerborgen: document.querySelector('#wechsel').closest('section').hidden,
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
  assert.ok(s.wechselVerborgen);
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
    wechsel: document.querySelector('#wechsel').closest('section').hidden, erste: document.querySelector('#events .evb').textContent }));
  assert.deepEqual(z, { selSchacht: -1, sel: 1, verborgen: true, wechsel: false, erste: 'B1,00 m · BAB · Riss' });
  assert.deepEqual(fehler, []);
});
