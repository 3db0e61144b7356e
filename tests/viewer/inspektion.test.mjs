// Inspektionsgeschichte einer Haltung in echtem Chromium: die Wahl und die Zeilen jeder Inspektion,
// Orte gegen die Achse, der Eintrag beider Richtungen mit Sprüngen in den Film seines Teils, der
// Vergleich mit seinen Marken und Regeln, Stammdaten, Zustandsklassen und Streckenschäden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';
import { inspektionsProjekt, inspektionsDateien } from './inspektionsprojekt.mjs';

let ordner, page, dateien;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page } = s);
  dateien = inspektionsDateien(ordner);
});

async function oeffnen(projekt = inspektionsProjekt()) {
  await projektOeffnen(page, ordner, projekt, dateien);
  await page.evaluate(() => { modusWaehlen('bestand'); selectLine(0); });
}

const wahlTexte = () => page.$$eval('#inspektionen button', (bs) => bs.map((b) => [b.textContent, b.classList.contains('sel')]));
// Text der Zeilen ohne die Marken (Klasse, Zustandsklasse, Vergleich, Richtung), die eigens geprüft werden.
const zeilen = () => page.$$eval('#events button.evb', (bs) => bs.map((b) => {
  const c = b.cloneNode(true);
  for (const m of c.querySelectorAll('.skb, .zkb, .vmarke, .irichtung')) m.remove();
  return c.textContent;
}));

test('Wahl: ein Eintrag je Inspektion, neueste zuerst und gewählt, dazu beide Richtungen eines Tages', async () => {
  await oeffnen();
  assert.deepEqual(await wahlTexte(), [
    ['15.06.2021 · 7 Feststellungen · Kanal-TV Master', true],
    ['30.04.2013 · 5 Feststellungen · Rohrblick GmbH', false],
    ['30.04.2013 · 3 Feststellungen · Rohrblick GmbH', false],
    ['30.04.2013 · beide Richtungen', false],
  ]);
  assert.equal(await page.isVisible('#inspektionBox'), true);
  // Eine andere Inspektion gewählt, dann die Leitung neu gewählt: wieder die neueste.
  await page.click('#inspektionen button[data-k="1"]');
  assert.equal((await wahlTexte())[1][1], true);
  await page.evaluate(() => selectLine(0));
  assert.equal((await wahlTexte())[0][1], true);
  // Ohne Inspektionen bleibt die Wahl verborgen.
  await page.evaluate(() => selectLine(1));
  assert.equal(await page.isVisible('#inspektionBox'), false);
  assert.deepEqual(fehler, []);
});

test('Jede Inspektion zeigt ihre Zeilen, ihren Film und ihre Kugeln im Plan; die andere Haltung bleibt bei ihren', async () => {
  await oeffnen();
  const stand = async () => ({ zeilen: await zeilen(), ...await page.evaluate(() => ({
    film: document.querySelector('#video').getAttribute('src') !== null && document.querySelector('#vinfo').textContent.split(' · ')[0],
    andere: feststellungen(P.leitungen[1]).map((e) => e.station),
  })) });
  const erwartet = [
    [0, ['0,00 m · BCD · Rohranfang', '5,20 m · BABA · Riss längs', '10,00 m · BAJ · Versatz · 40 mm',
      '12,30–18,70 m · BBA · Wurzeleinwuchs · 15 %', '25,00 m · BAF · Oberflächenschaden', '33,00 m · BDB · Ablagerung',
      '40,00 m · BCE · Rohrende'], 'video/h1_2021.mp4'],
    [1, ['0,00 m · BCD · Rohranfang', '5,00 m · BAB · Riss', '10,30 m · BAJ · Versatz · 20 mm',
      '12,30–18,70 m · BBA · Wurzeleinwuchs · 15 %', '20,00 m · BDC · Hindernis, Abbruch'], 'video/h1_2013a.mp4'],
    [2, ['0,00 m · BCD · Rohranfang unten', '15,00 m · BAF · Oberflächenschaden', '20,00 m · BDC · Hindernis, Abbruch'],
      'video/h1_2013b.mp4'],
  ];
  for (const [k, texte, film] of erwartet) {
    await page.evaluate((k) => waehleInspektion(k), k);
    const s = await stand();
    assert.deepEqual(s.zeilen, texte, 'Inspektion ' + k);
    assert.equal(s.film, film);
    assert.deepEqual(s.andere, [7]);
  }
  assert.deepEqual(fehler, []);
});

test('Gegen die Achse: Orte bei Länge − Station, Stationen wie aufgenommen, die Richtung im Kopf der Liste', async () => {
  await oeffnen();
  await page.evaluate(() => { modusWaehlen('schaden'); waehleInspektion(2); });
  const s = await page.evaluate(() => {
    const l = P.leitungen[0];
    // Kugeln der gewählten Leitung (Feinheit 8) als x-Orte: die Achse läuft entlang x von 0 bis 40.
    const kugeln = netzAktuell.kugeln[8].flatMap((b) => { const x = []; for (let k = 0; k < b.daten.length; k += 7) x.push(b.daten[k]); return x; });
    return {
      achse: feststellungen(l).map((e) => e.station),
      aufgenommen: feststellungen(l).map((e) => e.stationErfasst),
      daten: l.inspektionen[2].feststellungen.map((e) => e.station),
      kopf: document.querySelector('#inspektionsKopf').textContent,
      kugeln: kugeln.map((x) => Math.round(x)),
    };
  });
  assert.deepEqual(s.achse, [40, 25, 20]);
  assert.deepEqual(s.aufgenommen, [0, 15, 20]);
  assert.deepEqual(s.daten, [0, 15, 20], 'die Daten des Projekts bleiben, wie sie sind');
  assert.match(s.kopf, /gegen die Achsrichtung/);
  assert.ok(s.kugeln.includes(25) && s.kugeln.includes(40) && s.kugeln.includes(20), 'Kugeln bei ' + s.kugeln);
  assert.ok(!s.kugeln.includes(15), 'keine Kugel an der aufgenommenen Station');
  assert.deepEqual((await zeilen()).map((t) => t.split(' · ')[0]), ['0,00 m', '15,00 m', '20,00 m']);
  await page.evaluate(() => waehleInspektion(1));
  assert.match(await page.textContent('#inspektionsKopf'), /in Achsrichtung/);
  assert.deepEqual(fehler, []);
});
