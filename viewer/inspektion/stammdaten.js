// stammdaten.js – die Stammdaten der gewählten Leitung, wie die Austauschdatei sie gibt, als knapper
// Block über ihren Feststellungen. Gezeigt, nie gedeutet.
'use strict';

// Felder in der gezeigten Reihenfolge: [Bezeichnung, Text aus den Stammdaten oder leer].
const STAMMDATEN_FELDER = [
  ['Lage', (s) => [s.strasse, s.ort].map(textVon).filter(Boolean).join(', ')],
  ['Schächte', (s) => (s.schachtOben || s.schachtUnten ? textVon(s.schachtOben) + ' → ' + textVon(s.schachtUnten) : '')],
  ['Sohle', (s) => (stammZahl(s.sohleOben) || stammZahl(s.sohleUnten)
    ? (stammZahl(s.sohleOben) || '–') + ' → ' + (stammZahl(s.sohleUnten) || '–') + ' m' : '')],
  ['Gefälle', (s) => (stammZahl(s.gefaelle) ? stammZahl(s.gefaelle) + ' ‰' : '')],
  ['Baujahr', (s) => textVon(s.baujahr)],
  ['Kanalart', (s) => textVon(s.kanalart)],
  ['Nutzung', (s) => textVon(s.nutzung)],
  ['Profil', (s) => textVon(s.profil)],
];

// Zahlen in deutscher Form, wie gegeben (keine Rundung: es sind Angaben der Datei).
function stammZahl(x) {
  if (x === undefined || x === null || x === '') return '';
  return typeof x === 'number' ? String(x).replace('.', ',') : String(x);
}

function stammdatenZeigen(l) {
  const box = $('#stammdaten');
  box.textContent = '';
  const s = l && l.stammdaten && typeof l.stammdaten === 'object' ? l.stammdaten : null;
  const felder = s ? STAMMDATEN_FELDER.map(([name, wert]) => [name, wert(s)]).filter(([, w]) => w) : [];
  box.hidden = !felder.length;
  for (const [name, wert] of felder) {
    const f = box.appendChild(element('span', 'sdfeld'));
    f.appendChild(element('span', 'muted', name + ' '));
    f.appendChild(element('b', '', wert));
  }
}

{
  stileEinsetzen(`
#stammdaten { display: flex; flex-wrap: wrap; gap: 2px 12px; font-size: 12px; margin: 0 0 6px; }
#stammdaten[hidden] { display: none; }
`);
  const box = document.createElement('div');
  box.id = 'stammdaten';
  box.hidden = true;
  $('#inspektionsKopf').before(box);
  beitragen('auswahl', (l) => stammdatenZeigen(l));
  beitragen('leeren', () => stammdatenZeigen(null));
}
