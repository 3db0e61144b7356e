// suche.js – die Suche im Kopf der Seite: Leitungen (Kennung, Straße), Schächte und Feststellungen (Code,
// Text), ohne Rücksicht auf Groß- und Kleinschreibung und Umlaute, nach Gruppen geordnet und mit
// Pfeiltasten, Eingabe oder Klick wählbar.
'use strict';

const SUCHE_JE_GRUPPE = 50;   // gezeigte Treffer je Gruppe; die Zahl im Gruppenkopf nennt alle
const SUCHE_GRUPPEN = [['leitung', 'Leitungen'], ['schacht', 'Schächte'], ['feststellung', 'Feststellungen']];

const SUCHE_WORTGRENZE = /[^\p{L}\p{N}]/u;

const SU = { P: null, index: [], treffer: [], aktiv: -1 };

// Zwei Schreibungen eines Textes in Kleinbuchstaben, ß als ss: Umlaute als ae/oe/ue und ohne Punkte
// (a/o/u, auch andere Akzente fallen weg). Eine Suche trifft, wo sie in der gleich gebildeten
// Schreibung vorkommt: "strasse" findet "Straße", "muller" wie "mueller" finden "Müller".
function suchFormenVon(text) {
  const klein = textVon(text).toLowerCase().replace(/ß/g, 'ss');
  if (!/[^\x00-\x7f]/.test(klein)) return [klein, klein];
  const umschrieben = klein.replace(/ä/g, 'ae').replace(/ö/g, 'oe').replace(/ü/g, 'ue');
  return [umschrieben, klein.normalize('NFD').replace(/\p{M}/gu, '')];
}

// Güte eines Treffers, kleiner ist besser: ganz gleich, am Anfang, an einem Wortanfang, irgendwo; -1 ohne.
function suchGuete(formen, frage) {
  let beste = -1;
  for (let k = 0; k < 2; k++) {
    const text = formen[k], q = frage[k];
    for (let stelle = text.indexOf(q); stelle >= 0; stelle = text.indexOf(q, stelle + 1)) {
      const guete = stelle > 0 ? (SUCHE_WORTGRENZE.test(text[stelle - 1]) ? 2 : 3) : text.length === q.length ? 0 : 1;
      if (beste < 0 || guete < beste) beste = guete;
      if (guete < 3) break;
    }
  }
  return beste;
}

// Der Suchbestand des Projekts, einmal je Projekt, aus den eigenen Feldern jeder Leitung (ihrer neuesten
// Inspektion, die eine Wahl über die Liste zeigt): je Eintrag seine Gruppe, was er wählt und die
// Schreibungen der Felder, in denen gesucht wird; Leitungen und Schächte auch ihren Text für die
// Ergebnisliste (den der Feststellungen bildet erst die Liste, für die wenigen gezeigten).
function suchIndex() {
  if (SU.P === P) return SU.index;
  const index = [];
  // Codes und viele Texte wiederholen sich: jede Schreibung wird nur einmal gebildet.
  const formen = new Map();
  const suchFormen = (text) => {
    const schluessel = textVon(text);
    let f = formen.get(schluessel);
    if (!f) formen.set(schluessel, (f = suchFormenVon(schluessel)));
    return f;
  };
  leitungen().forEach((l, i) => {
    const strasse = textVon(l.stammdaten && l.stammdaten.strasse);
    index.push({
      gruppe: 'leitung', i, titel: textVon(l.id), zusatz: strasse,
      felder: strasse ? [suchFormen(l.id), suchFormen(strasse)] : [suchFormen(l.id)],
    });
  });
  schaechte().forEach((s, i) => {
    if (!s || s.name === undefined || s.name === null) return;
    index.push({ gruppe: 'schacht', i, titel: textVon(s.name), zusatz: '', felder: [suchFormen(s.name)] });
  });
  leitungen().forEach((l, i) => {
    liste(l.feststellungen).forEach((e, k) => {
      index.push({ gruppe: 'feststellung', i, k, felder: [suchFormen(e.code), suchFormen(e.text)] });
    });
  });
  SU.P = P;
  SU.index = index;
  return index;
}

// Treffer der Frage je Gruppe, die besten zuerst, bei gleicher Güte in der Reihenfolge des Projekts.
function suchen(text) {
  const frage = suchFormenVon(text.trim());
  const gruppen = new Map(SUCHE_GRUPPEN.map(([g]) => [g, []]));
  if (!frage[0]) return gruppen;
  for (const eintrag of suchIndex()) {
    let guete = -1;
    for (const feld of eintrag.felder) {
      const g = suchGuete(feld, frage);
      if (g >= 0 && (guete < 0 || g < guete)) guete = g;
    }
    if (guete >= 0) gruppen.get(eintrag.gruppe).push({ eintrag, guete });
  }
  for (const liste of gruppen.values()) liste.sort((a, b) => a.guete - b.guete);
  return gruppen;
}

// Titel, Zusatz und Text einer Ergebniszeile.
function suchText(eintrag) {
  if (eintrag.gruppe !== 'feststellung') return eintrag;
  const l = leitungen()[eintrag.i], e = liste(l.feststellungen)[eintrag.k];
  return { titel: textVon(e.code), zusatz: textVon(l.id) + ' · ' + meterText(e.station), text: textVon(e.text) };
}

function suchZeile(eintrag, nummer) {
  const { titel, zusatz, text } = suchText(eintrag);
  const zeile = element('div', 'treffer');
  zeile.id = 'suchtreffer' + nummer;
  zeile.setAttribute('role', 'option');
  zeile.appendChild(element('b', '', titel));
  if (zusatz) zeile.appendChild(element('span', 'muted', ' · ' + zusatz));
  if (text) zeile.appendChild(element('div', 'muted', text));
  // mousedown statt click: das Feld verlöre sonst vorher den Fokus und schlösse die Liste.
  zeile.addEventListener('mousedown', (ev) => { ev.preventDefault(); suchTrefferWaehlen(nummer); });
  return zeile;
}

function suchErgebnisZeigen() {
  const feld = $('#suche'), kasten = $('#suchergebnis');
  kasten.textContent = '';
  SU.treffer = [];
  SU.aktiv = -1;
  feld.removeAttribute('aria-activedescendant');
  if (!feld.value.trim() || !P) {
    kasten.hidden = true;
    feld.setAttribute('aria-expanded', 'false');
    return;
  }
  const gruppen = suchen(feld.value);
  for (const [gruppe, titel] of SUCHE_GRUPPEN) {
    const liste = gruppen.get(gruppe);
    if (!liste.length) continue;
    const kopf = element('div', 'gruppe', titel + ' (' + liste.length + ')');
    kopf.setAttribute('role', 'presentation');
    kasten.appendChild(kopf);
    for (const { eintrag } of liste.slice(0, SUCHE_JE_GRUPPE)) {
      kasten.appendChild(suchZeile(eintrag, SU.treffer.length));
      SU.treffer.push(eintrag);
    }
  }
  if (!SU.treffer.length) kasten.appendChild(element('div', 'muted leer', 'Keine Treffer'));
  kasten.hidden = false;
  feld.setAttribute('aria-expanded', 'true');
}

function suchAktivSetzen(nummer) {
  if (!SU.treffer.length) return;
  SU.aktiv = (nummer + SU.treffer.length) % SU.treffer.length;
  for (const z of $('#suchergebnis').querySelectorAll('.treffer')) {
    z.classList.toggle('aktiv', z.id === 'suchtreffer' + SU.aktiv);
    z.setAttribute('aria-selected', z.id === 'suchtreffer' + SU.aktiv ? 'true' : 'false');
  }
  const zeile = $('#suchtreffer' + SU.aktiv);
  $('#suche').setAttribute('aria-activedescendant', zeile.id);
  zeile.scrollIntoView({ block: 'nearest' });
}

// Wählt, was der Treffer nennt, wie ein Klick in der Leitungsliste, der Schachtliste oder auf die
// Zeile der Feststellung.
function suchTrefferWaehlen(nummer) {
  const eintrag = SU.treffer[nummer];
  if (!eintrag) return;
  suchSchliessen();
  if (eintrag.gruppe === 'schacht') {
    if (typeof selectSchacht === 'function') selectSchacht(eintrag.i);
    planHinfahren();
    return;
  }
  selectLine(eintrag.i);
  planHinfahren();
  if (eintrag.gruppe === 'feststellung') feststellungWaehlen(liste(leitungen()[eintrag.i].feststellungen)[eintrag.k]);
}

function suchSchliessen() {
  const feld = $('#suche');
  feld.value = '';
  suchErgebnisZeigen();
  feld.blur();
}

function sucheTaste(ev) {
  if (ev.key === 'ArrowDown' || ev.key === 'ArrowUp') {
    ev.preventDefault();
    suchAktivSetzen(SU.aktiv < 0 && ev.key === 'ArrowUp' ? -1 : SU.aktiv + (ev.key === 'ArrowDown' ? 1 : -1));
  } else if (ev.key === 'Enter') {
    ev.preventDefault();
    suchTrefferWaehlen(SU.aktiv >= 0 ? SU.aktiv : 0);
  } else if (ev.key === 'Escape') {
    ev.preventDefault();
    ev.stopPropagation();
    suchSchliessen();
  }
}

// "/" (außerhalb eines Eingabefelds) und Strg+K holen die Suche.
function sucheHolen(ev) {
  const imFeld = ev.target instanceof HTMLElement && ev.target.closest('input, textarea, select, [contenteditable]');
  const strgK = (ev.ctrlKey || ev.metaKey) && !ev.altKey && ev.key.toLowerCase() === 'k';
  if (!strgK && (ev.key !== '/' || imFeld || ev.ctrlKey || ev.altKey || ev.metaKey)) return;
  ev.preventDefault();
  $('#suche').focus();
  $('#suche').select();
}

stileEinsetzen(`
  #suchbox { position: relative; flex: 0 1 320px; min-width: 180px; }
  #suche { width: 100%; min-height: 34px; font-size: 13px; }
  #suche:focus-visible { outline: 2px solid #4ce1c2; outline-offset: 1px; }
  #suchergebnis {
    position: absolute; top: calc(100% + 4px); left: 0; width: max(100%, 420px); max-height: 60vh; overflow-y: auto;
    z-index: 30; background: #101d2d; border: 1px solid #3b5067; border-radius: 8px; padding: 4px 0;
    box-shadow: 0 8px 24px #0008;
  }
  #suchergebnis[hidden] { display: none; }
  #suchergebnis .gruppe { font-size: 11px; font-weight: 600; color: #a8c4da; padding: 6px 10px 2px; }
  #suchergebnis .treffer { font-size: 12px; padding: 5px 10px; cursor: pointer; }
  #suchergebnis .treffer .muted { font-size: 11px; }
  #suchergebnis .treffer:hover, #suchergebnis .treffer.aktiv { background: #16473f; }
  #suchergebnis .leer { padding: 6px 10px; }
`);

(function sucheEinrichten() {
  const box = element('div');
  box.id = 'suchbox';
  const feld = element('input');
  Object.assign(feld, { id: 'suche', type: 'text', placeholder: 'Suchen: Leitung, Schacht, Straße, Code … (/)', autocomplete: 'off', spellcheck: false });
  feld.setAttribute('role', 'combobox');
  feld.setAttribute('aria-label', 'Suche nach Leitungen, Schächten, Straßen und Feststellungen');
  feld.setAttribute('aria-controls', 'suchergebnis');
  feld.setAttribute('aria-expanded', 'false');
  feld.setAttribute('aria-autocomplete', 'list');
  const kasten = element('div');
  kasten.id = 'suchergebnis';
  kasten.setAttribute('role', 'listbox');
  kasten.setAttribute('aria-label', 'Suchergebnisse');
  kasten.hidden = true;
  box.append(feld, kasten);
  $('#projname').before(box);
  feld.addEventListener('input', suchErgebnisZeigen);
  feld.addEventListener('keydown', sucheTaste);
  feld.addEventListener('focus', () => { if (P) suchIndex(); suchErgebnisZeigen(); });
  feld.addEventListener('blur', () => { kasten.hidden = true; feld.setAttribute('aria-expanded', 'false'); });
  document.addEventListener('keydown', sucheHolen);
  // Ein anderes Projekt (oder dasselbe neu gezeigt) beginnt mit leerer Suche und neuem Bestand.
  const neuBeginnen = () => { SU.P = null; SU.index = []; feld.value = ''; suchErgebnisZeigen(); };
  beitragen('zuruecksetzen', neuBeginnen);
  beitragen('leeren', neuBeginnen);
})();
