// uebersicht.js – die Übersicht des Projekts in der Seitenleiste: was es enthält, welche Leitungen und
// Schächte am schlechtesten stehen und was sofort zu prüfen ist; jede Zeile wählt, was sie nennt.
'use strict';

const UE_RANG_ZEILEN = 10;   // Leitungen und Schächte je Rangliste
const UE_SOFORT_ZEILEN = 50; // Zeilen der Liste „Sofort prüfen“; die Überschrift nennt alle
// Bruch und Einsturz (Rohr, Schacht) gehören in „Sofort prüfen“, gleich welcher Klasse.
const UE_SOFORT_CODES = new Set(['BAC', 'DAC']);

// Jede Inspektion eines Objekts; eine Leitung ohne Liste hat die eine, die ihre eigenen Felder sind.
function ueInspektionen(o, istLeitung) {
  const alle = inspektionenVon(o);
  if (alle.length) return alle;
  return istLeitung && (liste(o.feststellungen).length || liste(o.videos).length) ? [o] : [];
}

// Die neueste Inspektion, nach der eine Leitung oder ein Schacht heute steht; bei einer Leitung sind
// das ihre eigenen Felder.
function ueNeueste(o, istLeitung) {
  return istLeitung ? o : inspektionenVon(o)[0] || null;
}

function ueArt(l) {
  return l.art === 'anschluss' ? 'anschluss' : l.art === 'leitung' ? 'leitung' : 'haltung';
}

// Schlechteste Klasse der neuesten Inspektion und wie oft sie vorkommt; null ohne Klasse.
function ueZustand(o, istLeitung) {
  const insp = ueNeueste(o, istLeitung);
  let klasse = null, anzahl = 0;
  for (const e of insp ? liste(insp.feststellungen) : []) {
    const k = skKlasse(e);
    if (!k) continue;
    if (klasse === null || k < klasse) { klasse = k; anzahl = 1; } else if (k === klasse) anzahl++;
  }
  return klasse ? { klasse, anzahl } : null;
}

// Zahlen des Projekts über jede Inspektion jeder Leitung und jedes Schachts.
function ueZahlen() {
  const z = { haltung: 0, anschluss: 0, leitung: 0, schaechte: schaechte().length, inspektionen: 0,
    klassen: { A: 0, B: 0, C: 0, ohne: 0 } };
  const zaehlen = (o, istLeitung) => {
    for (const insp of ueInspektionen(o, istLeitung)) {
      z.inspektionen++;
      for (const e of liste(insp.feststellungen)) z.klassen[skKlasse(e) || 'ohne']++;
    }
  };
  for (const l of leitungen()) {
    z[ueArt(l)]++;
    zaehlen(l, true);
  }
  for (const s of schaechte()) zaehlen(s, false);
  return z;
}

// Leitungen und Schächte mit Klassen, die schlechtesten zuerst: nach Klasse, dann Zahl dieser Klasse.
function ueRangliste() {
  const alle = [];
  leitungen().forEach((l, i) => {
    const z = ueZustand(l, true);
    if (z) alle.push({ art: 'leitung', i, name: textVon(l.id), ...z });
  });
  schaechte().forEach((s, i) => {
    const z = ueZustand(s, false);
    if (z) alle.push({ art: 'schacht', i, name: textVon(s && s.name), ...z });
  });
  return alle.sort((a, b) => (a.klasse < b.klasse ? -1 : a.klasse > b.klasse ? 1 : b.anzahl - a.anzahl));
}

// Feststellungen der neuesten Inspektionen, die sofort zu prüfen sind: Klasse A, Bruch oder Einsturz.
function ueSofort() {
  const aus = [];
  const sammeln = (o, art, i) => {
    const insp = ueNeueste(o, art === 'leitung');
    for (const e of insp ? liste(insp.feststellungen) : []) {
      if (skKlasse(e) === 'A' || UE_SOFORT_CODES.has(textVon(e.code).trim().toUpperCase())) aus.push({ art, i, o, e });
    }
  };
  leitungen().forEach((l, i) => sammeln(l, 'leitung', i));
  schaechte().forEach((s, i) => sammeln(s, 'schacht', i));
  return aus;
}

function ueMarke(klasse, text) {
  const m = element('span', 'skb sk-' + klasse, text);
  m.title = skKlassenTitel(klasse);
  return m;
}

// Die Übersicht bleibt offen, solange aus ihr gewählt wird, und beim Öffnen des Projekts; wählt der
// Nutzer anderswo (Plan, Liste, Suche), macht sie den Feststellungen der Auswahl Platz.
const UE = { ausUebersicht: false, oeffnen: false };

// Wählt die Leitung oder den Schacht i, wie ein Klick in der Liste, und dort die Feststellung e.
function ueWaehlen(art, i, e) {
  UE.ausUebersicht = true;
  try {
    if (art === 'schacht') {
      if (typeof selectSchacht === 'function') selectSchacht(i);
    } else {
      selectLine(i);
    }
    planHinfahren();
    if (e) feststellungWaehlen(e);
  } finally {
    UE.ausUebersicht = false;
  }
}

function ueNachAuswahl() {
  if (!UE.ausUebersicht && !UE.oeffnen) $('#uebersicht').hidden = true;
  UE.oeffnen = false;
}

// Eine Zeile: die Klassenmarke vorn, der Text als ein Stück dahinter.
function ueZeile(marke, inhalt, art, i, e, titel) {
  const b = knopf('', titel, () => ueWaehlen(art, i, e), 'uezeile');
  const text = element('span');
  text.append(...inhalt);
  b.append(marke, text);
  return b;
}

function ueZahlenText(z) {
  const teile = [['Haltungen', z.haltung], ['Anschlussleitungen', z.anschluss], ['andere Leitungen', z.leitung]]
    .filter(([, n]) => n).map(([name, n]) => n + ' ' + name);
  return [
    ['Leitungen', String(z.haltung + z.anschluss + z.leitung) + (teile.length > 1 ? ' (' + teile.join(', ') + ')' : '')],
    ['Schächte', String(z.schaechte)],
    ['Inspektionen', String(z.inspektionen)],
  ];
}

function zeigeUebersicht() {
  const ziel = $('#uebersichtInhalt');
  ziel.textContent = '';
  if (!P) return;
  const z = ueZahlen();
  const tabelle = element('dl', 'uezahlen');
  for (const [name, wert] of ueZahlenText(z)) tabelle.append(element('dt', '', name), element('dd', '', wert));
  const klassen = element('dd', 'ueklassen');
  for (const k of SK_KLASSEN) klassen.append(ueMarke(k, k), ' ' + z.klassen[k] + ' ');
  klassen.append('ohne Klasse ' + z.klassen.ohne);
  tabelle.append(element('dt', '', 'Feststellungen'), klassen);
  ziel.appendChild(tabelle);

  const rang = ueRangliste();
  ziel.appendChild(element('h3', '', 'Schlechtester Zustand' + (rang.length > UE_RANG_ZEILEN ? ' (' + UE_RANG_ZEILEN + ' von ' + rang.length + ')' : '')));
  const rangListe = element('div', 'ueliste');
  rangListe.id = 'ueRang';
  for (const r of rang.slice(0, UE_RANG_ZEILEN)) {
    const art = r.art === 'schacht' ? 'Schacht ' : '';
    rangListe.appendChild(ueZeile(ueMarke(r.klasse, r.klasse), [art + r.name + ' · ' + r.anzahl + ' × Klasse ' + r.klasse],
      r.art, r.i, null, (art || 'Leitung ') + r.name + ' wählen'));
  }
  if (!rang.length) rangListe.appendChild(element('div', 'muted', 'Keine Feststellungen mit Schadensklasse'));
  ziel.appendChild(rangListe);

  const sofort = ueSofort();
  ziel.appendChild(element('h3', '', 'Sofort prüfen (' + sofort.length + ')'));
  const sofortListe = element('div', 'ueliste');
  sofortListe.id = 'ueSofort';
  for (const { art, i, o, e } of sofort.slice(0, UE_SOFORT_ZEILEN)) {
    const k = skKlasse(e);
    const ort = art === 'schacht' ? 'Schacht ' + textVon(o.name) + ' · ' + meterText(e.tiefe) : textVon(o.id) + ' · ' + meterText(e.station);
    sofortListe.appendChild(ueZeile(k ? ueMarke(k, k) : element('span', 'skb ohne', '–'),
      [ort + ' · ', element('b', '', textVon(e.code)), ' ' + textVon(e.text)], art, i, e, 'Feststellung wählen'));
  }
  if (!sofort.length) sofortListe.appendChild(element('div', 'muted', 'Keine Feststellung der Klasse A, kein Bruch oder Einsturz'));
  ziel.appendChild(sofortListe);
}

function uebersichtOeffnen() {
  const abschnitt = $('#uebersicht');
  abschnitt.hidden = false;
  zeigeUebersicht();
  abschnitt.scrollIntoView({ block: 'start' });
}

stileEinsetzen(`
  #uebersicht .kopfzeile { display: flex; align-items: center; justify-content: space-between; }
  #uebersicht .kopfzeile button { min-height: 28px; padding: 0 8px; font-size: 12px; }
  #uebersicht h3 { font-size: 12px; color: #a8c4da; margin: 10px 0 4px; font-weight: 600; }
  #uebersicht .uezahlen { display: grid; grid-template-columns: auto 1fr; gap: 2px 10px; margin: 0; font-size: 12px; }
  #uebersicht dt { color: #9eb2c8; }
  #uebersicht dd { margin: 0; }
  #uebersicht .ueliste { max-height: 168px; overflow-y: auto; }
  #uebersicht .uezeile { width: 100%; min-height: 30px; font-size: 12px; justify-content: flex-start; text-align: left; margin-bottom: 4px; }
  #uebersicht .skb.ohne { background: #44576b; }
`);

(function uebersichtEinrichten() {
  const abschnitt = seitenAbschnitt('uebersicht', 'Übersicht', { id: 'uebersicht', inhalt: 'uebersichtInhalt', vor: 'leitungen', verborgen: true });
  abschnitt.classList.add('schachtTeil');   // gilt für das ganze Projekt, auch wenn ein Schacht gewählt ist
  // Die Überschrift bekommt einen Knopf zum Schließen; der Knopf im Kopf der Seite holt sie wieder.
  const kopf = abschnitt.querySelector('h2');
  const zeile = element('div', 'kopfzeile');
  kopf.before(zeile);
  zeile.append(kopf, knopf('✕', 'Übersicht schließen', () => { abschnitt.hidden = true; }));
  zeile.lastChild.setAttribute('aria-label', 'Übersicht schließen');
  const oeffnen = knopf('Übersicht', 'Zahlen, schlechtester Zustand und was sofort zu prüfen ist', uebersichtOeffnen);
  oeffnen.id = 'uebersichtBtn';
  oeffnen.disabled = true;
  $('#check').after(oeffnen);
  beitragen('zuruecksetzen', () => {
    oeffnen.disabled = !P;
    UE.oeffnen = !!P;
    if (P) uebersichtOeffnen();
  });
  beitragen('auswahl', ueNachAuswahl);
  beitragen('schachtAuswahl', ueNachAuswahl);
  beitragen('leeren', () => { oeffnen.disabled = true; abschnitt.hidden = true; zeigeUebersicht(); });
})();
