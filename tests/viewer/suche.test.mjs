// Die Suche im Kopf der Seite: was sie findet (Umlaute, ß, Groß- und Kleinschreibung), in welcher
// Reihenfolge, wie Tasten und Klicks wählen, und dass ein Treffer in einer langen Liste seine Zeile
// anlegt, in den Blick rollt und wie ein Klick auf sie wählt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEMO, projektOeffnen, warteAufLog } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, page;
const fehler = [];

seitenUmgebung(async (u) => {
  ordner = u.ordner;
  page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 } });
  const dienst = await u.vlServe(DEMO);
  await page.goto(dienst.url + '#app');
  await warteAufLog(page, /^\[.*\] 3D: /);
});

const achse = (y) => [[0, y, -2], [30, y, -2.3]];
const PROJEKT = {
  name: 'Suchprojekt',
  leitungen: [
    { id: '120005', achse: achse(0), inspektionslaenge: 30, stammdaten: { strasse: 'Hauptstraße' },
      feststellungen: [{ station: 2, code: 'BAB', text: 'Riss längs, 3 Uhr' }, { station: 9, code: 'BBA', text: 'Wurzeleinwuchs' }] },
    { id: '1200051', achse: achse(4), inspektionslaenge: 30, stammdaten: { strasse: 'Am Kamp' },
      feststellungen: [{ station: 4, code: 'BAJ', text: 'Verschobene Verbindung' }] },
    { id: 'X-120005', achse: achse(8), inspektionslaenge: 30, stammdaten: { strasse: 'Müllerweg' } },
    { id: 'A120005', achse: achse(12), inspektionslaenge: 30 },
    { id: 'Lang', achse: achse(16), inspektionslaenge: 30,
      feststellungen: Array.from({ length: 600 }, (_, i) => ({
        station: i / 20, code: 'BDB', text: i === 530 ? 'Einzigartige Öffnung im Scheitel' : 'Anmerkung ' + i })) },
  ],
  schaechte: [{ name: 'S 120005', mitte: [0, 0, 0], sohle: -2.5, radius: 0.5 }],
};

// Tippt eine Frage ins Suchfeld und gibt die Gruppen mit ihren Köpfen und Treffertiteln zurück.
async function suche(text) {
  await page.fill('#suche', text);
  return page.evaluate(() => [...document.querySelectorAll('#suchergebnis > div')].map((d) =>
    d.classList.contains('gruppe') ? '# ' + d.textContent : d.querySelector('b') ? d.querySelector('b').textContent : d.textContent));
}

test('Suche: Umlaute, ß und Schreibweisen finden dasselbe; Gruppen mit Zahl; Reihenfolge nach Güte', async () => {
  await projektOeffnen(page, ordner, PROJEKT);
  // Gleiche Kennung zuerst, dann am Anfang, dann an einem Wortanfang, dann irgendwo im Text.
  assert.deepEqual(await suche('120005'),
    ['# Leitungen (4)', '120005', '1200051', 'X-120005', 'A120005', '# Schächte (1)', 'S 120005']);
  const tabelle = [
    // [Frage, erwartete Trefferzeilen]
    ['strasse', ['# Leitungen (1)', '120005']],
    ['STRASSE', ['# Leitungen (1)', '120005']],
    ['hauptstraße', ['# Leitungen (1)', '120005']],
    ['mueller', ['# Leitungen (1)', 'X-120005']],
    ['muller', ['# Leitungen (1)', 'X-120005']],
    ['Müller', ['# Leitungen (1)', 'X-120005']],
    ['am kamp', ['# Leitungen (1)', '1200051']],
    ['laengs', ['# Feststellungen (1)', 'BAB']],
    ['langs', ['# Feststellungen (1)', 'BAB']],
    ['bba', ['# Feststellungen (1)', 'BBA']],
    ['oeffnung', ['# Feststellungen (1)', 'BDB']],
    ['kein solcher text', ['Keine Treffer']],
  ];
  for (const [frage, erwartet] of tabelle) assert.deepEqual(await suche(frage), erwartet, frage);
  // Viele Treffer: die Zahl nennt alle, die Liste zeigt höchstens 50.
  const viele = await suche('anmerkung');
  assert.equal(viele[0], '# Feststellungen (599)');
  assert.equal(viele.length, 51);
  assert.deepEqual(fehler, []);
});

test('Suche: / und Strg+K holen sie, Pfeile und Eingabe wählen, Esc schließt', async () => {
  await projektOeffnen(page, ordner, PROJEKT);
  await page.click('#gl', { position: { x: 5, y: 300 } }).catch(() => {});
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.keyboard.press('/');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'suche');
  assert.equal(await page.inputValue('#suche'), '', '„/“ wird nicht ins Feld getippt');
  await page.keyboard.type('120005');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  assert.equal(await page.getAttribute('#suche', 'aria-activedescendant'), 'suchtreffer1');
  await page.keyboard.press('Enter');
  const gewaehlt = () => page.evaluate(() => window.__vl.state().P.leitungen[window.__vl.state().sel].id);
  assert.equal(await gewaehlt(), '1200051');
  assert.equal(await page.isHidden('#suchergebnis'), true);
  assert.equal(await page.inputValue('#suche'), '');

  await page.keyboard.press('Control+k');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'suche');
  await page.keyboard.type('x-12');
  assert.equal(await page.isVisible('#suchergebnis'), true);
  await page.keyboard.press('Escape');
  assert.equal(await page.isHidden('#suchergebnis'), true);
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'suche');
  assert.equal(await gewaehlt(), '1200051', 'Esc wählt nichts');

  // Ein Klick auf einen Treffer wählt wie Eingabe; ein Schacht wird als Schacht gewählt.
  await page.fill('#suche', 'hauptstr');
  await page.click('#suchtreffer0');
  assert.equal(await gewaehlt(), '120005');
  await page.fill('#suche', 's 1200');
  await page.click('#suchtreffer0');
  assert.equal(await page.evaluate(() => selSchacht), 0);
  assert.deepEqual(fehler, []);
});

test('Suche: eine Feststellung tief in einer langen Liste wird angelegt, in den Blick gerollt und gewählt', async () => {
  await projektOeffnen(page, ordner, PROJEKT);
  await page.fill('#suche', 'einzigartige');
  await page.keyboard.press('Enter');
  const stand = await page.evaluate(() => {
    const b = document.querySelector('#events button.evb.sel');
    const r = b && b.getBoundingClientRect();
    const p = document.querySelector('aside').getBoundingClientRect();
    return {
      leitung: window.__vl.state().P.leitungen[window.__vl.state().sel].id,
      zeile: b && b.closest('.ev').dataset.i, text: b && b.textContent,
      imBlick: !!r && r.top >= p.top && r.bottom <= p.bottom, fokus: document.activeElement === b,
      zeilen: document.querySelectorAll('#events .ev').length,
    };
  });
  assert.equal(stand.leitung, 'Lang');
  assert.equal(stand.zeile, '530');
  assert.match(stand.text, /Einzigartige Öffnung/);
  assert.equal(stand.imBlick, true);
  assert.equal(stand.fokus, true);
  assert.ok(stand.zeilen < 600, 'die lange Liste bleibt ein Ausschnitt: ' + stand.zeilen);
  assert.deepEqual(fehler, []);
});

test('Suche: eine Feststellung mit Foto zeigt es wie ein Klick auf ihre Zeile (Demo)', async () => {
  await page.reload();
  await warteAufLog(page, /^\[.*\] 3D: /);
  // Eine Feststellung mit Foto, deren Text im Demo nur einmal vorkommt.
  const ziel = await page.evaluate(() => {
    const alle = window.__vl.state().P.leitungen.flatMap((l) => (l.feststellungen || []).map((e) => ({ id: l.id, ...e })));
    const e = alle.find((e) => e.foto && alle.filter((f) => f.text === e.text).length === 1);
    return e ? { id: e.id, text: e.text, foto: e.foto } : null;
  });
  assert.ok(ziel, 'das Demo hat Feststellungen mit Foto');
  await page.fill('#suche', ziel.text);
  await page.keyboard.press('Enter');
  await page.waitForSelector('#foto img');
  assert.equal(await page.textContent('#foto .muted'), ziel.foto);
  assert.match(await page.textContent('#events button.evb.sel'), new RegExp(ziel.text.slice(0, 12)));
  assert.deepEqual(fehler, []);
});
