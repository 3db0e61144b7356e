// protokoll.js – das Prüfprotokoll der Seite und das Größenformat.
'use strict';

const logLines = [];
const seitenStart = performance.now();

// Das Protokoll rollt einmal je Bild ans Ende: scrollHeight nach jeder Zeile zu lesen zwänge den
// Browser, beim Öffnen für jede Zeile das Layout zu rechnen.
let logRollen = 0;

function logAnsEnde() {
  logRollen = 0;
  const panel = $('#log');
  panel.scrollTop = panel.scrollHeight;
}

function log(msg, cls) {
  const zeile = '[' + ((performance.now() - seitenStart) / 1000).toFixed(2) + 's] ' + msg;
  logLines.push(zeile);
  const el = document.createElement('div');
  if (cls) el.className = cls;
  el.textContent = zeile;
  $('#log').appendChild(el);
  if (!logRollen) logRollen = requestAnimationFrame(logAnsEnde);
}

// Eine Meldung nur einmal je geöffnetem Projekt, auch wenn jeder Neuaufbau sie wieder fände.
const einmalGemeldet = new Set();
function logEinmal(msg, cls) {
  if (einmalGemeldet.has(msg)) return;
  einmalGemeldet.add(msg);
  log(msg, cls);
}

// 1572864 → "1,5 MB"
function fmtMB(n) {
  return (n / 1048576).toFixed(1).replace('.', ',') + ' MB';
}
