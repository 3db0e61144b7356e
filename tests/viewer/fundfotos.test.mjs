// Fotos der Feststellungen groß: ein Klick auf das Foto in der Seitenleiste öffnet die Großansicht, ← und →
// blättern im Kreis durch die Fotos der gewählten Leitung (jedes einmal, in der Reihenfolge der Feststellungen),
// Esc schließt; die Fotos einer anderen Leitung gehören nicht dazu.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, WURZEL } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, page;
const fehler = [];
const FOTO = readFileSync(join(WURZEL, 'beispiele', 'demo', 'umgebung', 'foto1.jpg'));
const FOTO2 = readFileSync(join(WURZEL, 'beispiele', 'demo', 'umgebung', 'foto2.jpg'));

demoUmgebung(fehler, { pfad: '#app' }, (s) => { ({ ordner, page } = s); });

const PROJEKT = {
  name: 'Fotos',
  leitungen: [
    { id: 'L1', achse: [[0, 0, 0], [20, 0, 0]], feststellungen: [
      { station: 1, code: 'BAB', text: 'Riss', foto: 'fotos/a.jpg' },
      { station: 2, code: 'BCA', text: 'Anschluss' },
      { station: 3.5, code: 'BAJ', text: 'Versatz', foto: 'fotos/b.jpg' },
      // Dasselbe Foto an einer zweiten Feststellung zählt einmal.
      { station: 4, code: 'BBA', text: 'Wurzeln', foto: 'fotos/a.jpg' },
      { station: 6, code: 'BDB', text: 'Ablagerung', foto: 'fotos/c.jpg' },
    ] },
    { id: 'L2', achse: [[0, 5, 0], [20, 5, 0]], feststellungen: [{ station: 2, code: 'BAB', text: 'Anderswo', foto: 'fotos/x.jpg' }] },
  ],
};

const gross = () => page.evaluate(() => ({
  offen: !document.querySelector('#fotoGross').hidden,
  text: document.querySelector('#fgText').textContent,
  bild: !!document.querySelector('#fgBild').getAttribute('src'),
}));

test('Foto einer Feststellung: Klick öffnet es groß, Pfeiltasten blättern durch die Fotos der Leitung, Esc schließt', async () => {
  await projektOeffnen(page, ordner, PROJEKT, { 'fotos/a.jpg': FOTO, 'fotos/b.jpg': FOTO2, 'fotos/c.jpg': FOTO, 'fotos/x.jpg': FOTO2 });
  await page.evaluate(() => selectLine(0));
  await page.click('#events .ev[data-i="2"] .evb');
  await page.waitForSelector('#foto img');
  await page.click('#foto img');
  assert.deepEqual(await gross(), { offen: true, text: 'BAJ · 3,50 m · Versatz (2 von 3)', bild: true });
  const schritte = [
    ['ArrowRight', 'BDB · 6,00 m · Ablagerung (3 von 3)'],
    ['ArrowRight', 'BAB · 1,00 m · Riss (1 von 3)'],  // im Kreis
    ['ArrowLeft', 'BDB · 6,00 m · Ablagerung (3 von 3)'],
    ['ArrowLeft', 'BAJ · 3,50 m · Versatz (2 von 3)'],
  ];
  for (const [taste, text] of schritte) {
    await page.keyboard.press(taste);
    assert.deepEqual(await gross(), { offen: true, text, bild: true }, taste);
  }
  await page.keyboard.press('Escape');
  assert.equal((await gross()).offen, false);

  // Eine andere Leitung blättert nur durch ihre eigenen Fotos.
  await page.evaluate(() => selectLine(1));
  await page.click('#events .ev[data-i="0"] .evb');
  await page.click('#foto img');
  assert.deepEqual(await gross(), { offen: true, text: 'BAB · 2,00 m · Anderswo', bild: true });
  await page.keyboard.press('ArrowRight');
  assert.deepEqual(await gross(), { offen: true, text: 'BAB · 2,00 m · Anderswo', bild: true });
  await page.keyboard.press('Escape');
  assert.deepEqual(fehler, []);
});
