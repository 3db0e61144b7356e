// Bedienung ohne Maus und für Bildschirmleser: axe-core in der echten Seite (Start, geöffnete Demo,
// Schadensmodus, Innenansicht, Berichte) ohne Verstoß der Stufen „serious“ und „critical“; jede Taste
// der Tastaturbedienung; ein sichtbarer Fokus auf jedem Bedienelement.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { DEMO, WURZEL, projektOeffnen, warteAufLog } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

const AXE = readFileSync(join(WURZEL, 'node_modules', 'axe-core', 'axe.min.js'), 'utf8');
let page, dienst, ordner;
const fehler = [];

seitenUmgebung(async (u) => {
  ordner = u.ordner;
  dienst = await u.vlServe(DEMO);
  // axe-core kommt als Skript von außen in die Seite; ihre Sicherheitsrichtlinie ließe es nicht zu.
  page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 }, bypassCSP: true });
});

// Verstöße der Stufen serious und critical, je Regel mit den ersten betroffenen Elementen.
async function verstoesse() {
  if (!(await page.evaluate(() => typeof window.axe === 'object'))) await page.evaluate(AXE);
  return page.evaluate(async () => (await window.axe.run(document, { resultTypes: ['violations'] })).violations
    .filter((v) => v.impact === 'serious' || v.impact === 'critical')
    .map((v) => v.id + ': ' + v.nodes.slice(0, 3).map((n) => n.target.join(' ') + ' – ' + n.failureSummary.split('\n')[1]).join(' | ')));
}

// Jedes Mal neu geladen: ein Wechsel nur der Raute lüde die Seite nicht neu.
async function demoOeffnen() {
  await page.goto('about:blank');
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /^\[.*\] 3D: /, 120000);
}

test('axe-core: Start, Demo, Schadensmodus, Innenansicht und Berichte ohne ernsten Verstoß', async () => {
  await page.goto(dienst.url);
  await warteAufLog(page, /gestartet/);
  const befunde = { start: await verstoesse() };
  await demoOeffnen();
  befunde.demo = await verstoesse();
  await page.click('#toolbar [data-modus="schaden"]');
  befunde.schaden = await verstoesse();
  await page.click('#innenBtn');
  await page.waitForSelector('#innen:not([hidden])');
  befunde.innen = await verstoesse();
  await page.keyboard.press('Escape');
  await page.click('#doksBtn');
  await page.waitForSelector('#dokListe:not([hidden])');
  befunde.berichte = await verstoesse();
  assert.deepEqual(befunde, { start: [], demo: [], schaden: [], innen: [], berichte: [] });
  assert.deepEqual(fehler, []);
});

test('Tasten: ↑/↓ Feststellungen, Bild↑/Bild↓ Leitungen, Eingabe springt, Leertaste spielt und hält', async () => {
  await demoOeffnen();
  const stand = () => page.evaluate(() => ({
    leitung: window.__vl.state().P.leitungen[window.__vl.state().sel].id,
    zeile: FL.gewaehlt, gewaehlt: (document.querySelector('#events .evb.sel') || {}).textContent || null,
    zeit: document.querySelector('#video').currentTime, pausiert: document.querySelector('#video').paused,
  }));
  await page.evaluate(() => document.activeElement.blur());
  const start = await stand();
  await page.keyboard.press('ArrowDown');
  assert.equal((await stand()).zeile, 0, 'die erste Feststellung');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowUp');
  const zweite = await stand();
  assert.equal(zweite.zeile, 1);
  assert.equal(zweite.gewaehlt, await page.evaluate(() => document.querySelector('#events .ev[data-i="1"] .evb').textContent));
  assert.equal(await page.evaluate(() => document.activeElement.closest('.ev').dataset.i), '1', 'der Fokus folgt der Zeile');

  // Eingabe: der Sprung des Sprungknopfs dieser Zeile (die Demo schlägt Zeiten aus der XML vor).
  const soll = await page.evaluate(() => FL.liste[1].xmlZeitSek);
  assert.equal(typeof soll, 'number');
  await page.keyboard.press('Enter');
  await page.waitForFunction((t) => Math.abs(document.querySelector('#video').currentTime - t) < 0.6, soll);
  await page.waitForFunction(() => !document.querySelector('#video').paused);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => document.querySelector('#video').paused);
  await page.keyboard.press(' ');
  await page.waitForFunction(() => !document.querySelector('#video').paused);
  await page.keyboard.press(' ');

  await page.keyboard.press('PageDown');
  const naechste = await stand();
  const ids = await page.evaluate(() => window.__vl.state().P.leitungen.map((l) => l.id));
  assert.equal(naechste.leitung, ids[ids.indexOf(start.leitung) + 1]);
  await page.keyboard.press('PageUp');
  assert.equal((await stand()).leitung, start.leitung);

  // In einem Eingabefeld bleiben die Tasten beim Feld.
  await page.focus('#suche');
  await page.keyboard.press('PageDown');
  assert.equal((await stand()).leitung, start.leitung);
  await page.keyboard.press('Escape');
  assert.deepEqual(fehler, []);
});

test('Tasten: ↑/↓ gehen auch durch die Feststellungen eines Schachts', async () => {
  await demoOeffnen();
  await projektOeffnen(page, ordner, {
    name: 'Schacht mit Feststellungen',
    leitungen: [{ id: 'H1', achse: [[0, 0, -2], [20, 0, -2.2]], inspektionslaenge: 20 }],
    schaechte: [{ name: 'S1', mitte: [0, 0, 0], sohle: -2.5, radius: 0.5, inspektionen: [{ datum: '2024-05-02', feststellungen: [
      { tiefe: 0.4, code: 'DAB', text: 'oben' }, { tiefe: 1.1, code: 'DBA', text: 'mitte' }, { tiefe: 2.0, code: 'DCA', text: 'unten' }] }] }],
  });
  await page.evaluate(() => { selectSchacht(0); document.activeElement.blur(); });
  const gewaehlt = () => page.evaluate(() => (document.querySelector('#events .evb.sel') || {}).textContent || null);
  await page.keyboard.press('ArrowDown');
  assert.match(await gewaehlt(), /oben/);
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.match(await gewaehlt(), /unten/, 'am Ende bleibt die letzte');
  await page.keyboard.press('ArrowUp');
  assert.match(await gewaehlt(), /mitte/);
  assert.deepEqual(fehler, []);
});

test('Esc schließt die Innenansicht; dort gelten ihre Tasten und nicht die der Liste', async () => {
  await demoOeffnen();
  await page.click('#innenBtn');
  await page.waitForSelector('#innen:not([hidden])');
  const vorher = await page.evaluate(() => FL.gewaehlt);
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.evaluate(() => FL.gewaehlt), vorher);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#innen'), true);
  assert.deepEqual(fehler, []);
});

test('Jedes Bedienelement zeigt einen sichtbaren Fokus', async () => {
  await demoOeffnen();
  // Mit Tab durch die ersten Elemente: das gerade fokussierte hat einen Umriss, den es ohne Fokus nicht hat.
  const ohne = [];
  const gesehen = new Set();
  for (let k = 0; k < 45; k++) {
    await page.keyboard.press('Tab');
    const r = await page.evaluate(() => {
      const el = document.activeElement;
      if (!el || el === document.body) return null;
      const s = getComputedStyle(el);
      const name = el.id ? '#' + el.id : el.tagName.toLowerCase() + ':' + (el.textContent || el.getAttribute('aria-label') || '').trim().slice(0, 20);
      return { name, sichtbar: s.outlineStyle !== 'none' && parseFloat(s.outlineWidth) >= 2 };
    });
    if (!r || gesehen.has(r.name)) continue;
    gesehen.add(r.name);
    if (!r.sichtbar) ohne.push(r.name);
  }
  assert.ok(gesehen.size > 20, 'Tab erreicht ' + gesehen.size + ' Elemente');
  assert.deepEqual(ohne, []);
  assert.deepEqual(fehler, []);
});
