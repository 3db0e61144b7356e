// Planen der Maßnahmen mit dem Speicherhaken der Autorenanwendung, in echtem Chromium: Vorschlag aus
// einer Feststellung, Formular und Prüfung, Reihenfolge, eigene Verfahren, Speichern und Fehlschlag.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen, DEMO } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];
const dialoge = [];

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  page = await u.neueSeite({ fehler, dialoge, viewport: { width: 1400, height: 900 } });
  // Der Haken der Autorenanwendung: merkt sich jede Liste; „kaputt“ lässt ihn scheitern.
  await page.addInitScript(() => {
    window.__gespeichert = [];
    window.__vlMassnahmenSpeichern = (l) => {
      window.__gespeichert.push(JSON.parse(JSON.stringify(l)));
      return window.__kaputt ? Promise.reject(new Error('Datei gesperrt')) : Promise.resolve();
    };
  });
  dienst = await u.vlServe(DEMO);
  await page.goto(dienst.url);
});

async function oeffnen(projekt) {
  await projektOeffnen(page, ordner, projekt);
  await page.evaluate(() => { localStorage.clear(); window.__vlGespeichert(); mEntwurf = null; setzeMAnsicht('leitung'); modusWaehlen('bestand'); });
}

const PROJEKT = {
  name: 'Autor',
  leitungen: [{
    id: 'A', achse: [[0, 0, 0], [20, 0, 0]], inspektionslaenge: 20, dn: 200, feststellungen: [
      { station: 3, code: 'BCA', text: 'Anschluss' },
      { station: 19.9, code: 'BCC', text: 'Bogen nach links' },
      { station: 5, code: 'BBB', text: 'Anhaftende Stoffe' },
      { station: 0.2, code: 'BBC', text: 'Ablagerungen' },
      { station: 7.456, code: 'BAJ', text: 'Verschobene Verbindung mit einem sehr langen Text, der nach sechzig Zeichen abgeschnitten wird' },
      { station: 9, code: 'BDB', text: 'Bemerkung' },
    ],
  }, { id: 'B', achse: [[0, 5, 0], [10, 5, 0]], inspektionslaenge: 10, dn: 150 }],
};

const panel = () => page.evaluate(() => document.querySelector('#massn').innerText.split('\n').map((s) => s.trim()).filter(Boolean));

test('Vorschlag aus der Feststellung: Verfahren und Spanne je Code, Formular mit Hinweis, 🔧 in der Liste', async () => {
  await oeffnen(PROJEKT);
  const r = await page.evaluate(() => P.leitungen[0].feststellungen.map((e) => {
    massnAusFeststellung(P.leitungen[0], e);
    return [mEntwurf.typ, mEntwurf.von, mEntwurf.bis, mEntwurf.farbe, mEntwurf.ausFeststellung];
  }));
  assert.deepEqual(r, [
    ['Abzweig öffnen / erhalten', 3, 3, '#56d8ef', '3,00 m BCA Anschluss'],
    ['Bogenliner', 19.6, 20, '#b06cff', '19,90 m BCC Bogen nach links'],
    ['Fräsarbeiten', 5, 5, '#ffb347', '5,00 m BBB Anhaftende Stoffe'],
    ['Leitung vorbereiten', 0, 0.7, '#9aa7b5', '0,20 m BBC Ablagerungen'],
    ['Kurzliner', 7.21, 7.71, '#e85a60', '7,46 m BAJ Verschobene Verbindung mit einem sehr langen Text, der nach '],
    ['Sonstige Maßnahme', 9, 9, '#e9a3d2', '9,00 m BDB Bemerkung'],
  ]);
  const p = await panel();
  assert.ok(p.includes('Neue Maßnahme'));
  assert.ok(p.includes('Vorschlag aus Feststellung 9,00 m BDB Bemerkung – bitte prüfen.'), p.join('|'));
  // Der 🔧-Knopf der Feststellungsliste füllt das Formular.
  const knoepfe = await page.evaluate(() => [...document.querySelectorAll('#events button.jump')].filter((b) => b.textContent === '🔧').length);
  assert.equal(knoepfe, 6);
  await page.locator('#events button.jump', { hasText: '🔧' }).first().click();
  assert.equal(await page.evaluate(() => [mEntwurf.typ, document.querySelector('#massn .mform select').value].join('|')),
    'Abzweig öffnen / erhalten|Abzweig öffnen / erhalten');
  assert.deepEqual(fehler, []);
});

test('Formular: Vorgabe, Prüfungen mit ihren Meldungen, Hinzufügen mit Nummer, Modus und ungespeichertem Stand', async () => {
  await oeffnen(PROJEKT);
  await page.evaluate(() => selectLine(1));
  const vorgabe = await page.evaluate(() => [...document.querySelectorAll('#massn .mform input, #massn .mform select')].map((e) => e.type === 'checkbox' ? e.checked : e.value));
  assert.deepEqual(vorgabe, ['Kurzliner', false, '0', '1', '#e85a60', '']);
  assert.ok((await panel()).includes('Maßnahme hinzufügen'));

  const meldung = (ein) => page.evaluate((e) => { mUebernehmen(P.leitungen[1], e); return document.querySelector('#massn .mmeldung').textContent; }, ein);
  const basis = { farbe: '#e85a60', kommentar: '' };
  assert.equal(await meldung({ ...basis, typ: 'Kurzliner', von: '5', bis: '4' }),
    'Bitte gültige Meterangaben eingeben; „bis“ muss größer als „von“ sein (0 bis 10,00 m).');
  assert.equal(await meldung({ ...basis, typ: 'Kurzliner', von: '5', bis: '5,04' }),
    'Bitte gültige Meterangaben eingeben; „bis“ muss größer als „von“ sein (0 bis 10,00 m).');
  assert.equal(await meldung({ ...basis, typ: 'Fräsarbeiten', von: '11', bis: '11' }), 'Bitte gültige Meterangaben innerhalb der Leitung eingeben.');
  assert.equal(await meldung({ ...basis, typ: 'Fräsarbeiten', von: 'x', bis: '2' }), 'Bitte gültige Meterangaben innerhalb der Leitung eingeben.');
  assert.equal(await meldung({ ...basis, typ: '＋ Eigenes Verfahren anlegen …', von: '1', bis: '2' }),
    'Bitte zuerst das eigene Verfahren speichern oder ein vorhandenes wählen.');
  assert.equal(await page.evaluate(() => liste(P.massnahmen).length), 0);

  // Gültig: Komma als Dezimalzeichen, Punkt am Ende der Leitung plus 1 mm.
  await page.evaluate(() => {
    mUebernehmen(P.leitungen[1], { typ: 'Kurzliner', von: '2,5', bis: '3', farbe: '#E85A60', kommentar: ' vom Schacht ' });
    mUebernehmen(P.leitungen[1], { typ: 'Fräsarbeiten', von: '10,0005', bis: '10,0005', farbe: '#ffb347', kommentar: '' });
  });
  const r = await page.evaluate(() => ({
    liste: P.massnahmen.map(({ id, ...m }) => [/^m[0-9a-z]+$/.test(id) && id.length >= 10, m]),
    modus: ANS.modus, ungespeichert: window.__vlUngespeichert() === P.massnahmen,
  }));
  assert.deepEqual(r.liste, [
    [true, { leitung: 'B', typ: 'Kurzliner', von: 2.5, bis: 3, farbe: '#e85a60', kommentar: 'vom Schacht', reihenfolge: 1 }],
    [true, { leitung: 'B', typ: 'Fräsarbeiten', von: 10.0005, bis: 10.0005, farbe: '#ffb347', kommentar: '', reihenfolge: 2 }],
  ]);
  assert.deepEqual([r.modus, r.ungespeichert], ['sanierung', true]);
  const p = await panel();
  assert.ok(p.includes('Ungespeicherte Änderungen an den Maßnahmen.') && p.includes('💾 Maßnahmen in Projektdatei speichern'), p.join('|'));
  assert.deepEqual(fehler, []);
});

test('Reihenfolge und Entfernen nummerieren neu; Bearbeiten übernimmt die Änderung', async () => {
  await oeffnen({ ...PROJEKT, massnahmen: [
    { id: 'x', leitung: 'A', typ: 'Kurzliner', von: 1, bis: 2, farbe: '#e85a60', kommentar: '', reihenfolge: 1 },
    { id: 'y', leitung: 'A', typ: 'Streckenliner', von: 0, bis: 20, farbe: '#4c8dff', kommentar: '', reihenfolge: 2 },
    { id: 'z', leitung: 'A', typ: 'Fräsarbeiten', von: 5, bis: 5, farbe: '#ffb347', kommentar: '', reihenfolge: 3 },
    { id: 'w', leitung: 'B', typ: 'Kurzliner', von: 1, bis: 2, farbe: '#e85a60', kommentar: '', reihenfolge: 1 },
  ] });
  await page.evaluate(() => selectLine(0));
  const karteKnoepfe = await page.evaluate(() => [...document.querySelectorAll('#massn .mkarte')].map((k) =>
    [...k.querySelectorAll('button')].map((b) => [b.textContent, b.title, b.disabled])));
  assert.deepEqual(karteKnoepfe[0], [['▲', 'früher ausführen', true], ['▼', 'später ausführen', false], ['Bearbeiten', '', false], ['Entfernen', '', false]]);
  assert.deepEqual(karteKnoepfe[2][1], ['▼', 'später ausführen', true]);
  const reihe = () => page.evaluate(() => massnahmenVon(P.leitungen[0]).map((m) => m.id + m.reihenfolge).join(' '));
  await page.locator('#massn .mkarte').nth(2).locator('button', { hasText: '▲' }).click();
  assert.equal(await reihe(), 'x1 z2 y3');
  await page.locator('#massn .mkarte').nth(0).locator('button', { hasText: 'Entfernen' }).click();
  assert.equal(await reihe(), 'z1 y2');
  await page.locator('#massn .mkarte').nth(1).locator('button', { hasText: 'Bearbeiten' }).click();
  const p = await panel();
  assert.ok(p.includes('Maßnahme bearbeiten') && p.includes('Änderung übernehmen') && p.includes('Abbrechen'), p.join('|'));
  assert.equal(await page.evaluate(() => document.querySelector('#massn .mform input[type="checkbox"]').checked), true);
  await page.evaluate(() => mUebernehmen(P.leitungen[0], { typ: 'Streckenliner', von: '2', bis: '18', farbe: '#4c8dff', kommentar: 'neu' }));
  assert.deepEqual(await page.evaluate(() => P.massnahmen.find((m) => m.id === 'y')), {
    id: 'y', leitung: 'A', typ: 'Streckenliner', von: 2, bis: 18, farbe: '#4c8dff', kommentar: 'neu', reihenfolge: 2 });
  assert.equal(await page.evaluate(() => P.massnahmen.find((m) => m.id === 'w').reihenfolge), 1);
  assert.deepEqual(fehler, []);
});

test('Eigenes Verfahren: Meldungen, gespeichert mit Vorschauart, neue Maßnahme trägt sie; Verfahren aus dem Projekt kommen dazu', async () => {
  await oeffnen({ ...PROJEKT, massnahmen: [
    { id: 'i', leitung: 'B', typ: 'Injektion', von: 4, bis: 4, farbe: '#123456', kommentar: '', reihenfolge: 1, vorschau: 'abzweig' },
  ] });
  await page.evaluate(() => selectLine(0));
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vl-eigene-verfahren'))),
    [{ name: 'Injektion', farbe: '#123456', punkt: true, vorschau: 'abzweig' }]);
  await page.selectOption('#massn .mform select', '＋ Eigenes Verfahren anlegen …');
  const form = page.locator('#massn .mform').nth(1);
  assert.equal(await form.locator('b').textContent(), 'Eigenes Verfahren anlegen');
  const speichern = () => form.locator('button', { hasText: 'Verfahren speichern' }).click();
  await speichern();
  assert.equal(await form.locator('.mmeldung').textContent(), 'Bitte eine Bezeichnung eingeben.');
  await form.locator('input[type="text"]').fill('  KURZLINER ');
  await speichern();
  assert.equal(await form.locator('.mmeldung').textContent(), 'Ein Verfahren mit dieser Bezeichnung gibt es schon.');
  await form.locator('input[type="text"]').fill('  Hut   profil ');
  await form.locator('select').selectOption('kurz');
  await speichern();
  assert.deepEqual(await page.evaluate(() => JSON.parse(localStorage.getItem('vl-eigene-verfahren')).map((v) => [v.name, v.farbe, v.punkt, v.vorschau])),
    [['Injektion', '#123456', true, 'abzweig'], ['Hut profil', '#7fd17f', false, 'kurz']]);
  const auswahl = await page.evaluate(() => [...document.querySelector('#massn .mform select').options].map((o) => o.textContent).slice(-3));
  assert.deepEqual(auswahl, ['Injektion (eigenes)', 'Hut profil (eigenes)', '＋ Eigenes Verfahren anlegen …']);
  assert.equal(await page.evaluate(() => document.querySelector('#massn .mform select').value), 'Hut profil');
  await page.locator('#massn .mform button', { hasText: 'Maßnahme hinzufügen' }).click();
  assert.deepEqual(await page.evaluate(() => massnahmenVon(P.leitungen[0]).map((m) => [m.typ, m.von, m.bis, m.farbe, m.vorschau])),
    [['Hut profil', 0, 1, '#7fd17f', 'kurz']]);
  // Aus der Auswahl entfernen: geplante Maßnahmen behalten ihr Verfahren, es kommt nicht wieder dazu.
  await page.locator('#massn button', { hasText: 'Eigene Verfahren verwalten (2)' }).click();
  await page.locator('#massn .mknoepfe', { hasText: 'Injektion' }).locator('button').click();
  assert.deepEqual(await page.evaluate(() => [JSON.parse(localStorage.getItem('vl-verfahren-entfernt')), mTypen().filter((t) => t.eigen).map((t) => t.name),
    P.massnahmen[0].typ]), [['Injektion'], ['Hut profil'], 'Injektion']);
  const p = await panel();
  assert.ok(p.includes('Eigene Verfahren verwalten (1)'), p.join('|'));
  assert.deepEqual(fehler, []);
});

test('Speichern: Liste an den Haken, Marke gelöscht; Fehlschlag meldet und behält die Marke; Gesamtübersicht mit „Bearbeiten“', async () => {
  await oeffnen({ ...PROJEKT, massnahmen: [{ id: 'x', leitung: 'A', typ: 'Kurzliner', von: 1, bis: 2, farbe: '#e85a60', kommentar: '', reihenfolge: 1 }] });
  await page.evaluate(() => { window.__gespeichert = []; selectLine(0); mVerschieben(P.leitungen[0], P.massnahmen[0], 1); });
  assert.equal(await page.evaluate(() => window.__vlUngespeichert()), null);  // nichts verschoben: eine Maßnahme allein
  await page.evaluate(() => mUebernehmen(P.leitungen[0], { typ: 'Bogenliner', von: '4', bis: '5', farbe: '#b06cff', kommentar: '' }));
  await page.evaluate(() => { window.__kaputt = true; });
  await page.click('#massn button:has-text("💾 Maßnahmen in Projektdatei speichern")');
  await page.waitForFunction(() => window.__gespeichert.length === 1);
  await page.waitForFunction(() => !mSpeichertGerade);
  assert.deepEqual(dialoge.splice(0), ['Speichern fehlgeschlagen: Datei gesperrt']);
  assert.notEqual(await page.evaluate(() => window.__vlUngespeichert()), null);
  await page.evaluate(() => { window.__kaputt = false; });
  await page.click('#massn button:has-text("💾 Maßnahmen in Projektdatei speichern")');
  await page.waitForFunction(() => window.__gespeichert.length === 2 && !mSpeichertGerade);
  assert.deepEqual(dialoge, []);
  assert.equal(await page.evaluate(() => window.__vlUngespeichert()), null);
  assert.deepEqual(await page.evaluate(() => window.__gespeichert[1].map((m) => [m.typ, m.reihenfolge])), [['Kurzliner', 1], ['Bogenliner', 2]]);
  assert.equal((await panel()).includes('Ungespeicherte Änderungen an den Maßnahmen.'), false);

  await page.evaluate(() => setzeMAnsicht('gesamt'));
  const g = await page.evaluate(() => ({
    knopf: [...document.querySelectorAll('#massn .mblock button')].map((b) => [b.textContent, b.title]).slice(1),
    hinweis: document.querySelector('#massn').lastElementChild.textContent,
  }));
  assert.deepEqual(g, { knopf: [['Bearbeiten', 'Nur diese Leitung anzeigen und bearbeiten']],
    hinweis: 'Anlegen und Bearbeiten: „Diese Leitung“ wählen oder bei einer Leitung „Bearbeiten“.' });
  await page.evaluate(() => setzeMAnsicht('leitung'));
  assert.deepEqual(fehler, []);
});

test('Farben der Verfahren: neue Farbe gespeichert und an Maßnahmen mit der bisherigen Farbe weitergegeben, „Standard“ zurück', async () => {
  await oeffnen({ ...PROJEKT, massnahmen: [
    { id: 'a', leitung: 'A', typ: 'Kurzliner', von: 1, bis: 2, farbe: '#E85A60', kommentar: '', reihenfolge: 1 },
    { id: 'b', leitung: 'A', typ: 'Kurzliner', von: 3, bis: 4, farbe: '#00ff00', kommentar: '', reihenfolge: 2 },
    { id: 'c', leitung: 'B', typ: 'Hutprofil', von: 3, bis: 4, farbe: '#7fd17f', kommentar: '', reihenfolge: 1, vorschau: 'kurz' },
  ] });
  await page.evaluate(() => selectLine(0));
  await page.locator('#massn button', { hasText: 'Farben der Verfahren festlegen' }).click();
  const tafel = page.locator('#massn .mform', { hasText: 'Farben der Verfahren festlegen' });
  const zeilen = await tafel.locator('.mknoepfe').evaluateAll((z) => z.map((x) => [x.querySelector('input').value, x.querySelector('span').textContent,
    x.querySelectorAll('button').length]));
  assert.equal(zeilen.length, 9);
  assert.deepEqual(zeilen[1], ['#e85a60', 'Kurzliner', 1]);
  assert.deepEqual(zeilen[8], ['#7fd17f', 'Hutprofil', 0]);
  const farben = () => page.evaluate(() => [P.massnahmen.map((m) => m.farbe), JSON.parse(localStorage.getItem('vl-verfahren-farben')),
    window.__vlUngespeichert() !== null, JSON.parse(localStorage.getItem('vl-eigene-verfahren')).map((v) => v.farbe)]);
  await page.evaluate(() => mFarbeSetzen('Kurzliner', '#112233'));
  assert.deepEqual(await farben(), [['#112233', '#00ff00', '#7fd17f'], { Kurzliner: '#112233' }, true, ['#7fd17f']]);
  await page.evaluate(() => mFarbeSetzen('Hutprofil', '#AABBCC'));
  assert.deepEqual(await farben(), [['#112233', '#00ff00', '#aabbcc'], { Kurzliner: '#112233' }, true, ['#aabbcc']]);
  await page.locator('#massn .mform', { hasText: 'Farben der Verfahren festlegen' }).locator('.mknoepfe', { hasText: 'Kurzliner' })
    .locator('button', { hasText: 'Standard' }).click();
  assert.deepEqual(await farben(), [['#e85a60', '#00ff00', '#aabbcc'], {}, true, ['#aabbcc']]);
  assert.deepEqual(fehler, []);
});
