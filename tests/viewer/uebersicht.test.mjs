// Die Übersicht des Projekts: Zahlen über jede Inspektion jeder Leitung und jedes Schachts, die
// Rangliste nach dem schlechtesten Zustand, „Sofort prüfen“, und dass jede Zeile wählt, was sie nennt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEMO, projektOeffnen } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, page;
const fehler = [];

seitenUmgebung(async (u) => {
  ordner = u.ordner;
  page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 } });
  await page.goto((await u.vlServe(DEMO)).url);
});

const achse = (y) => [[0, y, -2], [30, y, -2.3]];
const f = (station, code, klasse) => ({ station, code, text: code + ' bei ' + station, klasse });
const neuesteL2 = [f(3, 'BAJ', 'B'), f(8, 'BAJ', 'B'), f(12, 'BAC', 'C')];
const PROJEKT = {
  name: 'Übersichtsprojekt',
  leitungen: [
    { id: 'L1', achse: achse(0), inspektionslaenge: 30,
      feststellungen: [f(1, 'BAB', 'A'), f(2, 'BAJ', 'B'), f(3, 'BBA', 'C'), f(4, 'BCD', '')] },
    { id: 'L2', achse: achse(4), inspektionslaenge: 30, feststellungen: neuesteL2,
      inspektionen: [{ datum: '2024-05-02', feststellungen: neuesteL2 }, { datum: '2019-03-01', feststellungen: [f(5, 'BAB', 'C')] }] },
    { id: 'A1', art: 'anschluss', achse: achse(8), inspektionslaenge: 30, feststellungen: [f(1, 'BBA', 'A'), f(2, 'BAB', 'A')] },
    { id: 'L3', art: 'leitung', achse: achse(12), inspektionslaenge: 30 },
  ],
  schaechte: [
    { name: 'S1', mitte: [0, 0, 0], sohle: -2.5, radius: 0.5, inspektionen: [{ datum: '2024-05-02', feststellungen: [
      { tiefe: 1.2, code: 'DAC', text: 'Einsturz', klasse: 'B' }, { tiefe: 2, code: 'DBA', text: 'Riss', klasse: 'A' }] }] },
    { name: 'S2', mitte: [30, 0, 0], sohle: -2.8, radius: 0.5 },
  ],
};

const lesen = () => page.evaluate(() => ({
  sichtbar: !document.querySelector('#uebersicht').hidden,
  zahlen: [...document.querySelectorAll('#uebersicht dt')].map((dt) => dt.textContent + ': ' + dt.nextElementSibling.textContent),
  rang: [...document.querySelectorAll('#ueRang button')].map((b) => b.textContent),
  sofortKopf: [...document.querySelectorAll('#uebersicht h3')].map((h) => h.textContent),
  sofort: [...document.querySelectorAll('#ueSofort button')].map((b) => b.textContent),
}));

test('Übersicht: Zahlen über alle Inspektionen, Rangliste und „Sofort prüfen“', async () => {
  await projektOeffnen(page, ordner, PROJEKT);
  const u = await lesen();
  assert.equal(u.sichtbar, true, 'beim Öffnen gezeigt');
  assert.deepEqual(u.zahlen, [
    'Leitungen: 4 (2 Haltungen, 1 Anschlussleitungen, 1 andere Leitungen)',
    'Schächte: 2',
    'Inspektionen: 5',
    'Feststellungen: A 4 B 4 C 3 ohne Klasse 1',
  ]);
  assert.deepEqual(u.rang, ['AA1 · 2 × Klasse A', 'AL1 · 1 × Klasse A', 'ASchacht S1 · 1 × Klasse A', 'BL2 · 2 × Klasse B']);
  assert.deepEqual(u.sofortKopf, ['Schlechtester Zustand', 'Sofort prüfen (6)']);
  assert.deepEqual(u.sofort, [
    'AL1 · 1,00 m · BAB BAB bei 1',
    'CL2 · 12,00 m · BAC BAC bei 12',
    'AA1 · 1,00 m · BBA BBA bei 1',
    'AA1 · 2,00 m · BAB BAB bei 2',
    'BSchacht S1 · 1,20 m · DAC Einsturz',
    'ASchacht S1 · 2,00 m · DBA Riss',
  ]);
  assert.deepEqual(fehler, []);
});

test('Übersicht: jede Zeile wählt, was sie nennt; ✕ schließt, der Kopfknopf holt sie wieder', async () => {
  await projektOeffnen(page, ordner, PROJEKT);
  const gewaehlt = () => page.evaluate(() => ({
    leitung: window.__vl.state().P.leitungen[window.__vl.state().sel].id,
    zeile: (document.querySelector('#events button.evb.sel') || { textContent: null }).textContent,
  }));
  await page.click('#ueRang button:has-text("L2")');
  assert.equal((await gewaehlt()).leitung, 'L2');
  await page.click('#ueSofort button:has-text("BAC")');
  const nachSofort = await gewaehlt();
  assert.equal(nachSofort.leitung, 'L2');
  assert.match(nachSofort.zeile, /BAC bei 12/);
  await page.click('#ueSofort button:has-text("BAB bei 2")');
  const nachA1 = await gewaehlt();
  assert.equal(nachA1.leitung, 'A1');
  assert.match(nachA1.zeile, /BAB bei 2/);
  await page.click('#ueRang button:has-text("Schacht S1")');
  assert.equal(await page.evaluate(() => selSchacht), 0);
  await page.click('#ueSofort button:has-text("Einsturz")');
  assert.equal(await page.evaluate(() => selSchacht), 0);
  assert.match(await page.textContent('#events button.evb.sel'), /DAC/);

  // Eine Wahl anderswo (hier in der Leitungsliste) macht den Feststellungen Platz.
  await page.click('#lines button:has-text("L3")');
  assert.equal((await lesen()).sichtbar, false);
  await page.click('#uebersichtBtn');
  assert.equal((await lesen()).sichtbar, true);

  await page.click('#uebersicht .kopfzeile button');
  assert.equal((await lesen()).sichtbar, false);
  await page.click('#uebersichtBtn');
  assert.equal((await lesen()).sichtbar, true);
  assert.deepEqual(fehler, []);
});
