// helfer.js – gemeinsame Helfer der Seite: Elemente, HTML-Schutz, Meter, Vektoren.
'use strict';

const $ = (sel) => document.querySelector(sel);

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
