// modell.js – das geöffnete Projekt P und Lesehelfer mit den Vorgaben für fehlende Werte.
'use strict';

let P = null;   // das geöffnete Projekt (project.json)
let sel = 0;    // Index der gewählten Leitung

// Fehlende optionale Listen lesen sich als leer.
const liste = (x) => (Array.isArray(x) ? x : []);

function leitungen() { return P ? liste(P.leitungen) : []; }
function feststellungen(l) { return liste(l && l.feststellungen); }

// Nur das erste Video einer Leitung zählt.
function ersteVideo(l) { return liste(l && l.videos)[0] || null; }
function hatVideo(l) { return ersteVideo(l) !== null; }

// Nennweite für Geometrie und Zustand: 150 mm, wo sie fehlt, 0 oder keine Zahl ist.
function dnWert(dn) {
  const n = Number(dn);
  return dn === null || dn === undefined || dn === '' || !isFinite(n) || n === 0 ? 150 : n;
}

// Erste Leitung mit Video, sonst die erste.
function startLeitung() {
  const i = leitungen().findIndex(hatVideo);
  return i >= 0 ? i : 0;
}
