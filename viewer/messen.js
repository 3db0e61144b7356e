// messen.js – Werkzeug „Messen“: zwei Punkte im Plan antippen, Schräg- und Waagrechtabstand und
// Höhenunterschied ablesen. Die Punkte rasten wie beim Setzen eines Ortes an Schächten und Stationen ein.
'use strict';

const messung = { aktiv: false, punkte: [] };   // punkte: Ortsangaben von planPunktAus, höchstens zwei

// Abstände zweier Weltpunkte: schräg (im Raum), waagrecht (im Grundriss) und Höhenunterschied b − a.
function messAbstaende(a, b) {
  return {
    schraeg: Math.hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]),
    waagrecht: Math.hypot(b[0] - a[0], b[1] - a[1]),
    hoehe: b[2] - a[2],
  };
}

function messBezugText(ort) {
  const b = ort.bezug || {};
  if (b.art === 'schacht') return 'Schacht ' + textVon(b.name);
  if (b.art === 'leitung') return 'Leitung ' + textVon(b.leitung) + ' bei ' + meterText(b.station);
  return 'Gelände';
}

function messTexte() {
  const [a, b] = messung.punkte;
  if (!a) return ['Messen: ersten Punkt antippen · Esc beendet'];
  if (!b) return ['Von ' + messBezugText(a), 'Zweiten Punkt antippen · Esc beendet'];
  const d = messAbstaende(a.punkt, b.punkt);
  const richtung = d.hoehe > 0 ? ' (steigt)' : d.hoehe < 0 ? ' (fällt)' : '';
  return ['Von ' + messBezugText(a) + ' bis ' + messBezugText(b),
    'Schräg ' + meterText(d.schraeg) + ' · Waagrecht ' + meterText(d.waagrecht) +
    ' · Höhenunterschied ' + meterText(Math.abs(d.hoehe)) + richtung];
}

function messErgebnisZeigen() {
  const box = $('#messErgebnis');
  box.hidden = !messung.aktiv;
  box.textContent = '';
  if (!messung.aktiv) return;
  for (const t of messTexte()) box.appendChild(element('div', '', t));
  const [a, b] = messung.punkte;
  const d = a && b ? messAbstaende(a.punkt, b.punkt) : null;
  for (const name of ['schraeg', 'waagrecht', 'hoehe']) {
    if (d) box.dataset[name] = String(d[name]);
    else delete box.dataset[name];
  }
}

// Jedes Antippen, solange das Werkzeug läuft: ein dritter Punkt beginnt eine neue Messung.
function messTipp(ort) {
  if (!messung.aktiv) return;
  planKlickSetzen(messTipp);
  if (!ort) return;
  if (messung.punkte.length >= 2) messung.punkte = [];
  messung.punkte.push(ort);
  messErgebnisZeigen();
  redraw();
}

function messenStarten() {
  messung.aktiv = true;
  messung.punkte = [];
  planKlickSetzen(messTipp);
  $('#tMessen').classList.add('active');
  messErgebnisZeigen();
  redraw();
}

function messenBeenden() {
  if (!messung.aktiv) return;
  messung.aktiv = false;
  messung.punkte = [];
  if (planKlick === messTipp) planKlickSetzen(null);
  $('#tMessen').classList.remove('active');
  messErgebnisZeigen();
  $('#messLinie').innerHTML = '';
  redraw();
}

// Die Strecke und ihre Punkte über dem Plan. Hat ein anderer Teil der Seite das Antippen übernommen
// (etwa das Setzen eines Ortes), endet das Messen.
function messLinieZeichnen(k) {
  const svg = $('#messLinie');
  if (messung.aktiv && planKlick !== messTipp) messenBeenden();
  if (!messung.aktiv || !messung.punkte.length) {
    if (svg.innerHTML) svg.innerHTML = '';
    return;
  }
  const orte = messung.punkte.map((o) => project(o.punkt)).filter((q) => q[2] > 0).map((q) => [q[0] * k, q[1] * k]);
  let html = '';
  if (orte.length === 2) {
    html += '<line x1="' + orte[0][0].toFixed(1) + '" y1="' + orte[0][1].toFixed(1) + '" x2="' + orte[1][0].toFixed(1) +
      '" y2="' + orte[1][1].toFixed(1) + '"/>';
  }
  for (const [x, y] of orte) html += '<circle cx="' + x.toFixed(1) + '" cy="' + y.toFixed(1) + '" r="5"/>';
  svg.innerHTML = html;
}

const MESS_STILE = `
#messLinie { position: absolute; inset: 0; width: 100%; height: 100%; pointer-events: none; overflow: visible; }
#messLinie line { stroke: #ffe07a; stroke-width: 2.5; stroke-dasharray: 8 5; }
#messLinie circle { fill: #ffe07a; stroke: #0a1421; stroke-width: 2; }
#messErgebnis {
  position: absolute; left: 50%; bottom: 40px; transform: translateX(-50%); max-width: calc(100% - 16px);
  background: #0c1422e6; border: 1px solid #7a6a32; border-radius: 8px; padding: 6px 12px; font-size: 13px;
  color: #fff3c4; pointer-events: none; text-align: center;
}
#messErgebnis[hidden] { display: none; }
`;

(function messenEinrichten() {
  stileEinsetzen(MESS_STILE);
  leisteEintragen(['knopf', 'tMessen', 'Messen', 'Abstand zweier Punkte im Plan messen (Esc beendet)'], { mitProjekt: true });
  $('#tMessen').addEventListener('click', () => (messung.aktiv ? messenBeenden() : messenStarten()));
  const svg = document.createElementNS('http://www.w3.org/2000/svg', 'svg');
  svg.id = 'messLinie';
  $('#labels').after(svg);
  const box = document.createElement('div');
  box.id = 'messErgebnis';
  box.hidden = true;
  box.setAttribute('role', 'status');
  svg.after(box);
  document.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') messenBeenden();
  });
  beitragen('schichten', (k) => messLinieZeichnen(k));
  beitragen('zuruecksetzen', () => messenBeenden());
  beitragen('leeren', () => messenBeenden());
})();
