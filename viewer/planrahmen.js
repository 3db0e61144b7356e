// planrahmen.js – Nordpfeil und Maßstabsleiste über dem Plan, je Bild nach der Kamera gestellt.
'use strict';

// Die Leiste ist höchstens so viele CSS-Pixel lang und zeigt eine runde Länge (1, 2 oder 5 mal 10ⁿ m).
const MASSSTAB_HOECHSTENS_PX = 140;

// Runde Länge in Metern, die auf höchstens `px` CSS-Pixel passt, bei `proMeter` CSS-Pixeln je Meter.
function massstabLaenge(proMeter, px = MASSSTAB_HOECHSTENS_PX) {
  const roh = px / proMeter;
  const n = Math.pow(10, Math.floor(Math.log10(roh)));
  return [5, 2, 1].map((f) => f * n).find((m) => m <= roh) || n;
}

// Eine Länge der Leiste in deutscher Form ohne Rundungsreste: 0,5 m, 20 m, 2 km.
function massstabText(m) {
  const zahl = (x) => String(Number(x.toPrecision(6))).replace('.', ',');
  return m >= 1000 ? zahl(m / 1000) + ' km' : zahl(m) + ' m';
}

// CSS-Pixel je Meter am Ziel der Kamera, waagrecht quer zum Blick gemessen; k: CSS- je Canvas-Pixel.
function pixelJeMeter(k) {
  const rechts = [-Math.sin(cam.yaw), Math.cos(cam.yaw), 0];
  const a = project(cam.target), b = project(add(cam.target, mul(rechts, cam.dist / 10)));
  if (a[2] <= 0 || b[2] <= 0) return null;
  return Math.hypot(b[0] - a[0], b[1] - a[1]) * k / (cam.dist / 10);
}

// Winkel (Grad, im Uhrzeigersinn von oben) der Nordrichtung am Ziel im Bild, oder null, wenn
// Norden dort in einen Punkt fällt.
function nordWinkel() {
  const a = project(cam.target), b = project(add(cam.target, [0, cam.dist / 10, 0]));
  const dx = b[0] - a[0], dy = b[1] - a[1];
  if (a[2] <= 0 || b[2] <= 0 || Math.hypot(dx, dy) < 1e-6) return null;
  return Math.atan2(dx, -dy) * 180 / Math.PI;
}

function planrahmenZeichnen(k) {
  const box = $('#planrahmen');
  box.hidden = !P || !M;
  if (box.hidden) return;
  const winkel = nordWinkel();
  if (winkel !== null) $('#nordpfeil').style.transform = 'rotate(' + winkel.toFixed(2) + 'deg)';
  const proMeter = pixelJeMeter(k);
  const leiste = $('#massstab');
  leiste.hidden = !(proMeter > 0);
  if (leiste.hidden) return;
  const m = massstabLaenge(proMeter);
  leiste.querySelector('.balken').style.width = (m * proMeter).toFixed(2) + 'px';
  leiste.querySelector('.text').textContent = massstabText(m);
  leiste.dataset.meter = String(m);
}

const PLANRAHMEN_STILE = `
#planrahmen {
  position: absolute; right: 8px; bottom: 38px; display: flex; flex-direction: column; align-items: flex-end; gap: 6px;
  pointer-events: none; font-size: 12px; color: #dce8f4;
}
#planrahmen[hidden], #planrahmen [hidden] { display: none; }
#planrahmen .unten { display: flex; align-items: flex-end; gap: 10px; }
#nordpfeil { width: 38px; height: 38px; display: block; flex: none; }
#massstab { display: flex; flex-direction: column; align-items: flex-start; gap: 2px; background: #0c1422cc;
  border-radius: 6px; padding: 4px 8px; }
#massstab .balken { height: 6px; border: 2px solid #e8eef8; border-top: 0; box-sizing: content-box; }
`;

(function planrahmenEinrichten() {
  stileEinsetzen(PLANRAHMEN_STILE);
  const box = document.createElement('div');
  box.id = 'planrahmen';
  box.hidden = true;
  box.innerHTML = '<div class="unten">' +
    '<svg id="nordpfeil" viewBox="-17 -17 34 34" role="img" aria-label="Norden">' +
    '<circle r="16" fill="#0c1422cc" stroke="#3b5067"/><path d="M0,-13 L6,6 L0,2 L-6,6 Z" fill="#e8eef8"/>' +
    '<text y="13" text-anchor="middle" font-size="8" fill="#e8eef8">N</text></svg>' +
    '<div id="massstab" role="img" aria-label="Maßstab"><div class="balken"></div><div class="text"></div></div></div>';
  $('#labels').after(box);
  beitragen('planHindernisse', (k) => {
    planrahmenZeichnen(k);
    return [$('#nordpfeil'), $('#massstab')];
  });
  beitragen('leeren', () => { box.hidden = true; });
})();
