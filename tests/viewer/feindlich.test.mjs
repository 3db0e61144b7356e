// Feindliche Projekte in echtem Chromium: jeder angezeigte Text trägt Markup und Skript. Schritt für
// Schritt werden alle Modi, Abschnitte, Großansichten und Beschriftungen geöffnet; nach jedem Schritt
// darf nichts gelaufen sein (kein Dialog, keine fremde Anfrage, keine Spur, kein eingeschleustes
// Element, kein Seitenfehler), und die Texte stehen wörtlich dort, wo sie gezeigt werden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { packen, warteAufLog, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { boese as B, boeserName, feindProjekt, feindProjektHinweis, feindEintraege, EINTRAG } from './feindlich_projekt.mjs';

let ordner, browser, dienst, dateiB;
const EINTRAEGE_A = feindEintraege(feindProjekt());

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(packen(ordner, boeserName('dateiA'), EINTRAEGE_A));
  dateiB = packen(ordner, boeserName('dateiB'), feindEintraege(feindProjektHinweis()));
});

// Die Dateien der Seite selbst; alles andere muss ein Eintrag des Containers sein.
const PDFJS_GLOBALE = ['__core-js_shared__', 'pdfjsTestingUtils', 'pdfjsLib'];
const SEITENDATEIEN = /^\/(index\.html)?$|^\/[a-z0-9]+\.js$|^\/pdfjs\/[\w./-]+$/;
const ERLAUBTE_EINTRAEGE = new Set(['manifest.json', ...Object.keys(EINTRAEGE_A)]);

// `basis` ist die Adresse, die vl-serve ausgibt; Pfade zählen von ihr aus.
function anfrageErwartet(url, basis) {
  if (url.startsWith('blob:' + new URL(basis).origin + '/')) return true;
  if (!url.startsWith(basis)) return false;
  const pfad = '/' + new URL(url).pathname.slice(new URL(basis).pathname.length);
  if (pfad === '/vl/index') return true;
  if (pfad.startsWith('/vl/e/')) return ERLAUBTE_EINTRAEGE.has(decodeURIComponent(pfad.slice(6)));
  // „Datei prüfen“ fragt den Dienst nach den Summen derselben Einträge.
  if (pfad.startsWith('/vl/sha256/')) return ERLAUBTE_EINTRAEGE.has(decodeURIComponent(pfad.slice(11)));
  return SEITENDATEIEN.test(pfad);
}

// Eine Seite mit allen Beobachtern. Die Inhaltsrichtlinie wird umgangen: so zeigt sich jedes
// Einschleusen als Lauf, auch wenn die Richtlinie es im Betrieb noch abfinge.
async function beobachteteSeite() {
  const ctx = await browser.newContext({ viewport: { width: 1400, height: 900 }, bypassCSP: true, acceptDownloads: true });
  const funde = { fehler: [], dialoge: [], fremd: [], downloads: [] };
  const page = await neueSeite(ctx, { fehler: funde.fehler, dialoge: funde.dialoge });
  page.on('download', (d) => funde.downloads.push(d));
  await page.addInitScript(() => {
    window.__feindLief = (f) => { (window.__feindSpur = window.__feindSpur || []).push(f); };
  });
  page.on('request', (r) => { if (!anfrageErwartet(r.url(), dienst.url)) funde.fremd.push(r.url()); });
  await page.goto(dienst.url + '#app');
  return { ctx, page, funde };
}

// Elemente, die nur aus einem Projekttext stammen können. Ein svg allein zählt nicht: die Seite
// zeichnet die Führungslinien der Maßnahmen selbst so; ein eingeschleustes trägt ein on…-Attribut.
function eingeschleust() {
  const treffer = [];
  for (const el of document.querySelectorAll('*')) {
    const tag = el.tagName.toLowerCase();
    if (tag === 'iframe') treffer.push(tag);
    if (tag === 'script' && el.textContent.includes('__feindLief')) treffer.push('script');
    if (tag === 'img' && /^(x|\/feind)/.test(el.getAttribute('src') || '')) treffer.push('img ' + el.getAttribute('src'));
    if (tag === 'a' && /^\s*javascript:/i.test(el.getAttribute('href') || '')) treffer.push('a javascript:');
    for (const a of el.attributes) {
      if (/^on/i.test(a.name)) treffer.push(tag + ' ' + a.name);
      if (a.name === 'style' && a.value.includes('feind')) treffer.push(tag + ' style');
    }
  }
  return treffer;
}

// Welche der erwarteten Texte fehlen? Ein Text zählt, wenn ein passendes Element ihn als Inhalt,
// Titel oder Alternativtext trägt.
function fehlendeTexte(erwartet) {
  return erwartet.filter(([sel, text]) => ![...document.querySelectorAll(sel)].some((el) =>
    el.textContent.includes(text) || (el.title || '').includes(text) || (el.alt || '').includes(text)));
}

async function nachDemSchritt(page, funde, name, zeigt) {
  // Die Seite antwortet noch und hat mindestens ein Bild nach dem Schritt gezeichnet.
  await page.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));
  const r = await page.evaluate(([erwartet, pruefe, suche]) => ({
    spur: window.__feindSpur || [],
    eingeschleust: new Function('return ' + pruefe)()(),
    fehlend: new Function('return ' + suche)()(erwartet),
  }), [zeigt, eingeschleust.toString(), fehlendeTexte.toString()]);
  assert.deepEqual(r.spur, [], name + ': Skript aus Projekttext lief');
  assert.deepEqual(r.eingeschleust, [], name + ': eingeschleuste Elemente');
  assert.deepEqual(funde.dialoge, [], name + ': Dialog');
  assert.deepEqual(funde.fremd, [], name + ': Anfrage, die die Seite nicht stellen sollte');
  assert.deepEqual(funde.fehler, [], name + ': Seitenfehler');
  assert.deepEqual(r.fehlend, [], name + ': Texte nicht wörtlich gezeigt');
}

const klick = (sel) => async (page) => page.click(sel);
// Klickt das Element unter `sel`, dessen Text `text` enthält.
const klickMitText = (page, sel, text) => page.evaluate(([s, t]) =>
  [...document.querySelectorAll(s)].find((el) => el.textContent.includes(t)).click(), [sel, text]);
const warte = (f, arg) => (page) => page.waitForFunction(f, arg, { timeout: 20000 });

// Die Schritte: was geöffnet wird und wo welche Texte wörtlich stehen müssen. Neue Abschnitte der
// Seite kommen als weitere Zeilen hinzu.
const SCHRITTE = [
  { name: 'Projekt aus der App geöffnet',
    tun: (page) => warteAufLog(page, /3D: /),
    zeigt: [
      ['#projname', B('projekt')],
      ['#lines b', B('leitung1')], ['#lines b', B('leitung2')], ['#lines', 'DN ' + B('dn')], ['#lines', B('material')],
      ['#lines', B('laenge') + ' m'],
      ['#richtung b', B('leitung1') + ':'], ['#richtung', ' · Quelle: ' + B('richtungQuelle')], ['#richtung .warn', B('richtungHinweis')],
      ['#wechsel', 'DN ' + B('wechselDn')], ['#wechsel', B('wechselQuelle')], ['#wechsel', B('wechselMaterial')],
      ['#wechsel', 'Inspektion, Code AEC („' + B('aecText') + ' 200 mm“)'], ['#wechsel', B('kennzeichen')],
      ['#wechsel', 'Feststellung ' + B('hinweisCode')],
      ['#events b', B('code1')], ['#events', B('text1')], ['#events', 'Revisionsöffnung ' + B('revi')],
      ['#events .jump', '▶ ' + B('xmlZeit')],
      ['#vinfo', EINTRAG.video], ['#vinfo', 'Zuordnung: ' + B('zuordnung')], ['#vinfo', 'Original: ' + B('quelleOriginal')],
      ['#labels > span', B('leitung1') + ' · DN ' + B('dn')], ['#labels > span', B('leitung2') + ' · DN 150'],
      ['#labels > span', 'Schacht ' + B('schacht1')], ['#labels > span', 'Schacht ' + B('schacht2')],
      ['#labels > span', B('haus') + ' · ' + B('stockwerk')], ['#labels .ufoto', B('ufoto1')], ['#labels .utitel', B('ufoto2')],
      ['#labels > span', 'DN ' + B('wechselDn') + ' ab 14,00 m'], ['#labels > span', B('kennzeichen')],
      ['#geb3d', 'Hauptgebäude ' + B('gebaeudeId')], ['#geb3d', B('hoehenbezug')], ['#geb3d', 'Quelle: ' + B('quelle')],
      ['#geb3d', 'abgerufen ' + B('abgerufen')],
      ['#doks', 'Zur Leitung ' + B('leitung1')], ['#doks .dt', B('dokTitel1')], ['#doks .dt', B('dokTitel3')],
      ['#doks .dt', B('dokSchacht') + ': ' + B('dokTitel2')], ['#doks button.dok', B('dokOriginal')],
      ['#umgebung', B('ufoto1') + ' · an Schacht ' + B('bezugSchacht')],
      ['#umgebung', B('ufoto2') + ' · an Leitung ' + B('bezugLeitung') + ' bei 3,00 m'],
      ['#log', boeserName('dateiA') + '.vl3d'], ['#log', 'Video bereit nach'],
    ] },
  { name: 'Feststellung mit Foto und Clip',
    tun: klick('#events button.evb'),
    zeigt: [['#foto', EINTRAG.foto], ['#foto', 'Video zur Feststellung: ' + B('videoOriginal')],
      ['#vinfo', 'XML-Zeit: ' + B('xmlZeit') + ' · Lage 3 Uhr']] },
  { name: 'Sprung zur XML-Zeit',
    tun: klick('#events .jump'),
    zeigt: [['#vinfo', 'Sprung zu XML-Zeit ' + B('xmlZeit') + ' (1,50 m)'], ['#log', 'Sprung auf Vorschlag XML-Zeit ' + B('xmlZeit')]] },
  { name: 'Zweite Leitung gewählt',
    tun: klick('#lines button:nth-child(2)'),
    zeigt: [['#richtung b', B('leitung2') + ':'], ['#doks', 'Zur Leitung ' + B('leitung2')], ['#vinfo', 'Kein Video für diese Leitung.'],
      ['#labels > span.sel', B('leitung2')]] },
  { name: 'Erste Leitung wieder gewählt',
    tun: klick('#lines button:nth-child(1)'),
    zeigt: [['#labels > span.sel', B('leitung1')], ['#events', B('text1')]] },
  { name: 'Modus Schäden mit Filter und Fotos im Plan',
    tun: klick('#toolbar [data-modus="schaden"]'),
    zeigt: [['#skFilter', 'mittel (1)'], ['#sfotos .sfoto', '1,50 m · ' + B('code1') + ' · ' + B('text1') + ' · Schadensklasse B'],
      ['#events .skb', 'B']] },
  { name: 'Schadensfoto groß',
    tun: async (page) => { await page.click('#sfotos .sfoto'); await page.waitForSelector('#fotoGross:not([hidden])'); },
    zeigt: [['#fgText', B('leitung1') + ' · 1,50 m · ' + B('code1') + ' · ' + B('text1')]] },
  { name: 'Schadensfoto weiter geblättert und geschlossen',
    tun: async (page) => { await page.click('#fgWeiter'); await page.click('#fgZu'); },
    zeigt: [['#fgText', 'Revisionsöffnung ' + B('revi')]] },
  { name: 'Filter auf eine Klasse',
    tun: klick('#skFilter [data-sk="A"]'),
    zeigt: [['#sfotos .sfoto', 'Revisionsöffnung ' + B('revi')]] },
  { name: 'Modus Sanierung: Karten und Beschriftungen der Maßnahmen',
    tun: klick('#toolbar [data-modus="sanierung"]'),
    zeigt: [['#massn .mkarte b', '1. ' + B('massnTyp')], ['#massn .mkarte', B('kommentar')],
      ['#massn .mkarte', 'aus Feststellung ' + B('ausFeststellung')], ['#massn .mschalter', 'Diese Leitung (' + B('leitung1') + ')'],
      ['#mlabels .mlabel', '1. ' + B('massnTyp') + ' · 2,00–9,00 m'], ['#mlabels .mlabel', '2. Kurzliner']] },
  { name: 'Übersicht aller Maßnahmen',
    tun: klick('#massn .mschalter button:nth-child(2)'),
    zeigt: [['#massn .msumme td', B('massnTyp')], ['#massn .mblock b', B('leitung1')],
      ['#massn .mzeile', '1. ' + B('massnTyp') + ' · 2,00–9,00 m – ' + B('kommentar')], ['#massn', 'Ohne Maßnahmen: ' + B('leitung2')],
      ['#mlabels .mleitung', B('leitung1') + ':']] },
  { name: 'Zurück zur Ansicht je Leitung',
    tun: klick('#massn .mschalter button:nth-child(1)'),
    zeigt: [['#massn .mkarte b', '1. ' + B('massnTyp')]] },
  { name: 'Innenansicht mit Feststellungsleiste und Anzeige',
    tun: async (page) => { await page.click('#innenBtn'); await page.waitForSelector('#innen:not([hidden])'); },
    zeigt: [['#ileitung option', B('leitung1') + ' · DN ' + B('dn')], ['#ileitung option', B('leitung2')],
      ['#ievents button', B('text1').slice(0, 55)], ['#ievents button', B('code1') + ' · XML-Zeit ' + B('xmlZeit')],
      ['#ihud', ': ' + B('massnTyp')], ['#ivinfo', B('quelleOriginal')]] },
  { name: 'Feststellung in der Innenansicht gewählt',
    tun: klick('#ievents button'),
    zeigt: [['#idetail b', '1,50 m · ' + B('code1')], ['#idetail', B('text1') + ' · Lage 3 Uhr']] },
  { name: 'Sanierungsvorschau einer Maßnahme',
    tun: async (page) => {
      await page.selectOption('#swahl', { index: 0 });
      await page.click('#seine');
      await page.waitForFunction(() => document.querySelector('#isantext').textContent !== '');
    },
    zeigt: [['#swahl option', '1. ' + B('massnTyp')], ['#swahl option', '2. Kurzliner'], ['#isantext', B('massnTyp')]] },
  { name: 'Innenansicht geschlossen',
    tun: klick('#izu'),
    zeigt: [['#labels > span.sel', B('leitung1')]] },
  { name: 'Alle Schalter aus und wieder an',
    tun: async (page) => {
      // Verborgene Schalter (etwa „Zustand“ außerhalb des Schadensmodus) lassen sich nicht klicken.
      for (const b of await page.$$('#toolbar [data-schalter]:not([hidden])')) { await b.click(); await b.click(); }
    },
    zeigt: [['#labels > span', 'Schacht ' + B('schacht1')], ['#labels > span', B('haus') + ' · ' + B('stockwerk')]] },
  { name: 'Draufsicht und zurück',
    tun: async (page) => { await page.click('#tTop'); await page.click('#tReset'); },
    zeigt: [['#labels .utitel', B('ufoto1')]] },
  { name: 'Gebäudeknopf einmal rundum',
    tun: async (page) => { for (let i = 0; i < 3; i++) await page.click('#geb3dBtn'); },
    zeigt: [['#geb3d', B('gebaeudeId')]] },
  { name: 'Umgebungsfoto aus der Liste groß, weiter, zu',
    tun: async (page) => {
      await page.click('#umgebung button.ufb');
      await page.waitForSelector('#fotoGross:not([hidden])');
    },
    zeigt: [['#fgText', B('ufoto1') + ' · an Schacht ' + B('bezugSchacht') + ' (1 von 2)'], ['#fgBild', B('ufoto1')]] },
  { name: 'Umgebungsfoto weitergeblättert',
    tun: async (page) => { await page.click('#fgWeiter'); },
    zeigt: [['#fgText', B('ufoto2') + ' · an Leitung ' + B('bezugLeitung') + ' bei 3,00 m (2 von 2)']] },
  { name: 'Kamerasymbol im Plan angetippt',
    tun: async (page) => {
      await page.click('#fgZu');
      await page.evaluate(() => document.querySelector('#labels .ufoto')
        .dispatchEvent(new PointerEvent('pointerdown', { bubbles: true })));
      await page.waitForSelector('#fotoGross:not([hidden])');
    },
    zeigt: [['#fgText', B('ufoto1')]] },
  { name: 'Berichtsübersicht',
    tun: async (page) => { await page.keyboard.press('Escape'); await page.click('#doksBtn'); },
    zeigt: [['#dokListeInhalt .dokk', 'Leitung ' + B('leitung1')], ['#dokListeInhalt .dokk', 'Leitung ' + B('dokLeitung')],
      ['#dokListeInhalt .dt', B('dokTitel4')], ['#dokListeInhalt .dt', B('dokSchacht') + ': ' + B('dokTitel2')],
      ['#dokListeInhalt button.dok', B('dokOriginal')], ['#doksBtn', '📄 Berichte (4)']] },
  { name: 'PDF geöffnet',
    tun: async (page) => {
      await klickMitText(page, '#dokListeInhalt button.dok', B('dokTitel1'));
      await page.waitForFunction(() => document.querySelectorAll('#pdfSeiten canvas').length > 0, null, { timeout: 20000 });
    },
    zeigt: [['#pdfTitel', B('dokTitel1') + ' · Leitung ' + B('leitung1')], ['#pdfSeite', '1 Seite']] },
  { name: 'PDF gespeichert und geschlossen',
    tun: async (page) => {
      await page.click('#pdfSpeichern');
      await page.waitForFunction(() => /Download angeboten/.test(document.querySelector('#dokMeldung').textContent));
      await page.click('#pdfZu');
    },
    zeigt: [['#dokMeldung', '„' + B('dokTitel1') + '“ wurde als Download angeboten.']] },
  { name: 'Datei geprüft',
    tun: async (page) => { await page.click('#check'); await warteAufLog(page, /unversehrt|BESCHÄDIGT|abgebrochen/); },
    zeigt: [['#log', 'Alle ' + (Object.keys(EINTRAEGE_A).length) + ' Dateien unversehrt']] },
  { name: 'Zweites Projekt über die Dateiauswahl',
    tun: async (page) => {
      await page.setInputFiles('#file', dateiB);
      await warte((n) => window.__vl.state().P && window.__vl.state().P.name === n, B('projektB'))(page);
    },
    zeigt: [['#projname', B('projektB')], ['#geb3d', B('hinweisB')], ['#log', boeserName('dateiB') + '.vl3d'],
      ['#lines b', B('leitung1')], ['#umgebung', B('ufoto1')], ['#labels > span', 'Schacht ' + B('schacht1')]] },
  { name: 'Feststellung im Browser: Foto aus der Datei, kein Clip',
    tun: klick('#events button.evb'),
    zeigt: [['#foto', EINTRAG.foto]] },
  { name: 'Umgebungsfoto im Browser groß',
    tun: async (page) => { await page.click('#umgebung button.ufb'); await page.waitForSelector('#fotoGross:not([hidden])'); },
    zeigt: [['#fgText', B('ufoto1') + ' · an Schacht ' + B('bezugSchacht')]] },
  { name: 'PDF im Browser',
    tun: async (page) => {
      await page.click('#fgZu');
      await page.click('#doks button.dok');
      await page.waitForFunction(() => document.querySelectorAll('#pdfSeiten canvas').length > 0, null, { timeout: 20000 });
      await page.click('#pdfZu');
    },
    zeigt: [['#pdfTitel', B('dokTitel1')]] },
];

test('Feindliche Texte in allen Ansichten: nichts läuft, alles steht wörtlich da', async () => {
  const { ctx, page, funde } = await beobachteteSeite();
  const globaleVorher = await page.evaluate(() => Object.getOwnPropertyNames(window));
  for (const { name, tun, zeigt } of SCHRITTE) {
    await tun(page);
    await nachDemSchritt(page, funde, name, zeigt);
  }
  // Keine neuen Globalen außer denen, die pdf.js beim ersten Laden selbst anlegt.
  const neu = await page.evaluate((vorher) => Object.getOwnPropertyNames(window).filter((n) => !vorher.includes(n)), globaleVorher);
  assert.deepEqual(neu.filter((n) => !PDFJS_GLOBALE.includes(n)), []);
  assert.equal(funde.downloads.length, 1);
  await ctx.close();
});
