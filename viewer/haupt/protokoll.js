// protokoll.js – das Prüfprotokoll der Seite und das Größenformat.
'use strict';

const logLines = [];
const seitenStart = performance.now();

function log(msg, cls) {
  const zeile = '[' + ((performance.now() - seitenStart) / 1000).toFixed(2) + 's] ' + msg;
  logLines.push(zeile);
  const el = document.createElement('div');
  if (cls) el.className = cls;
  el.textContent = zeile;
  const panel = $('#log');
  panel.appendChild(el);
  panel.scrollTop = panel.scrollHeight;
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
