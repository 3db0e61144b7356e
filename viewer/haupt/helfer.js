// helfer.js – gemeinsame Helfer der Seite: Elemente, Download, Texte, HTML-Schutz, Meter, Vektoren, Kennungen, Speicher.
'use strict';

const $ = (sel) => document.querySelector(sel);

// Ein Element mit Klasse und Text, wo sie gegeben sind.
function element(tag, klasse, text) {
  const el = document.createElement(tag);
  if (klasse) el.className = klasse;
  if (text !== undefined) el.textContent = text;
  return el;
}

// Setzt den Text von el nur, wenn er anders ist: jeder neue Textknoten (auch mit demselben Text) lässt
// den Browser danach die Stile neu rechnen, auf großen Projekten auch für Tausende Beschriftungen.
function textSetzen(el, text) {
  if (el.textContent !== text) el.textContent = text;
}

// Die Stile eines Moduls, beim Laden in den Kopf der Seite gesetzt.
function stileEinsetzen(text) {
  const stil = document.createElement('style');
  stil.textContent = text;
  document.head.appendChild(stil);
}

// Ein Fenster über der Seite (Innenansicht, großes Foto, Berichte): für Bildschirmleser ein Dialog mit
// Namen; solange es offen ist, gelten die Tasten der Seite darunter nicht (tasten.js).
function fensterKennzeichnen(el, name) {
  el.setAttribute('role', 'dialog');
  el.setAttribute('aria-modal', 'true');
  el.setAttribute('aria-label', name);
  return el;
}

// Ein Knopf, der nichts absendet: Text, Tooltip und Klasse, wo gegeben, und was ein Klick tut.
function knopf(text, titel, klick, klasse) {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = text;
  if (titel) b.title = titel;
  if (klasse) b.className = klasse;
  b.addEventListener('click', klick);
  return b;
}

// Bietet einen Inhalt im Browser als Download unter `name` an; die Adresse bleibt eine Minute gültig.
function downloadAnbieten(blob, name) {
  const url = URL.createObjectURL(blob);
  const a = document.createElement('a');
  a.href = url;
  a.download = name;
  document.body.appendChild(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Nach einer Wahl aus einer Liste (Suche, Übersicht, Schächte): wer sich eingetragen hat (die Kamera),
// fährt zur Auswahl.
function planHinfahren() {
  beitraegeRufen('listenWahl');
}

// Eine Farbe [r, g, b] mit Kanälen von 0 bis 1 als CSS-Farbe.
const farbeCss = (c) => 'rgb(' + c.map((x) => Math.floor(clamp(x, 0, 1) * 255)).join(',') + ')';

// Ein Wert als Text; fehlende Werte (undefined, null) als leerer Text.
const textVon = (x) => (x === undefined || x === null ? '' : String(x));

// "2013-04-30" → "30.04.2013"; anderes bleibt, wie es steht.
function datumDeutsch(d) {
  const m = /^(\d{4})-(\d{2})-(\d{2})/.exec(textVon(d));
  return m ? m[3] + '.' + m[2] + '.' + m[1] : textVon(d);
}

function esc(s) {
  if (s === null || s === undefined) return '';
  return String(s).replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// Meter in deutscher Form mit zwei Nachkommastellen: 12.5 → "12,50", 55.800000000000004 → "55,80".
// Jede gezeigte Länge geht hierdurch, damit Rundungsreste der Daten nie auf dem Schirm stehen.
function meterZahl(m) {
  return Number(m).toFixed(2).replace('.', ',');
}

// 12.5 → "12,50 m"
function meterText(m) {
  return meterZahl(m) + ' m';
}

// Station einer Feststellung, wie aufgenommen (auch gegen die Achse); ein Streckenschaden als Bereich
// „12,30–18,70 m“.
function stationText(e) {
  const von = e.stationErfasst !== undefined ? e.stationErfasst : e.station;
  const bis = e.stationBisErfasst !== undefined ? e.stationBisErfasst : e.stationBis;
  return typeof bis === 'number' && isFinite(bis) ? meterZahl(von) + '–' + meterText(bis) : meterText(von);
}

// Mengen einer Feststellung mit ihren Einheiten („ · 15 mm · 2 Anzahl“); ohne Einheit nichts.
function mengenText(e) {
  let text = '';
  for (const [wert, einheit] of [[e.wert1, e.einheit1], [e.wert2, e.einheit2]]) {
    if (wert === undefined || wert === null || wert === '' || !einheit) continue;
    text += ' · ' + (typeof wert === 'number' ? String(wert).replace('.', ',') : String(wert)) + ' ' + einheit;
  }
  return text;
}

const sub = (a, b) => [a[0] - b[0], a[1] - b[1], a[2] - b[2]];
const add = (a, b) => [a[0] + b[0], a[1] + b[1], a[2] + b[2]];
const mul = (a, s) => [a[0] * s, a[1] * s, a[2] * s];
const dot = (a, b) => a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
const cross = (a, b) => [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
function unit(a) {
  const l = Math.hypot(a[0], a[1], a[2]);
  return l > 0 ? [a[0] / l, a[1] / l, a[2] / l] : [0, 0, 0];
}

// Text eines Fehlers für Meldungen; Ablehnungen ohne Error-Objekt zeigen sich selbst.
function fehlerNachricht(err) {
  return err && err.message !== undefined ? err.message : String(err);
}

// Eine neue Kennung: Vorsilbe, Zeit in Basis 36 und `zufall` zufällige Zeichen dazu.
function neueId(vorsilbe, zufall = 0) {
  let rest = '';
  for (let i = 0; i < zufall; i++) rest += Math.floor(Math.random() * 36).toString(36);
  return vorsilbe + Date.now().toString(36) + rest;
}

// Einstellungen im Speicher des Browsers. Ohne Speicher (gesperrt, voll) gilt ein geschriebener Wert,
// bis die Seite geschlossen wird; ein gesperrter Speicher liest sich wie ein leerer.
const speicherErsatz = new Map();

function speicherText(schluessel) {
  if (speicherErsatz.has(schluessel)) return speicherErsatz.get(schluessel);
  try {
    return localStorage.getItem(schluessel);
  } catch (_) {
    return null;
  }
}

function speicherSetzen(schluessel, text) {
  try {
    localStorage.setItem(schluessel, text);
    speicherErsatz.delete(schluessel);
  } catch (_) {
    speicherErsatz.set(schluessel, text);
  }
}

// JSON aus dem Speicher; Unlesbares zählt als nicht vorhanden.
function speicherJson(schluessel) {
  const text = speicherText(schluessel);
  if (text === null) return null;
  try {
    return JSON.parse(text);
  } catch (_) {
    return null;
  }
}
