// leiste.js – Ansichtseinstellungen ANS und die Werkzeugleiste über dem Plan.
'use strict';

const ANS = {
  modus: 'bestand',
  rohre: true,
  real: false,
  schnitt: false,
  symbole: true,
  schrift: true,
};

// Texte der Schalter für aus und an; Schalter der Module bringen ihre mit.
const SCHALTER_TEXT = {
  rohre: ['3D-Rohre: AUS', '3D-Rohre: AN'],
  real: ['Material: technisch', 'Material: realistisch'],
  schnitt: ['Schnitt: AUS', 'Schnitt: AN'],
  symbole: ['Schadenssymbole: AUS', 'Schadenssymbole: AN'],
  schrift: ['Beschriftungen: AUS', 'Beschriftungen: AN'],
};

// Die Leiste des Kerns in ihrer Reihenfolge: [Art, Schlüssel oder id, Text, Titel]. Module tragen ihre
// Knöpfe und Schalter mit leisteEintragen an einer Stelle dieser Liste ein.
const LEISTE = [
  ['modus', 'bestand', 'Bestand', 'Leitungen ohne Schadenssymbole'],
  ['modus', 'schaden', 'Schäden', 'Feststellungen als Symbole am Rohr'],
  ['modus', 'sanierung', 'Sanierung', 'Geplante Sanierungsmaßnahmen'],
  ['trenner', 'trenner'],
  ['knopf', 'tReset', 'Ansicht zurücksetzen', ''],
  ['knopf', 'tTop', 'Draufsicht', ''],
  ['schalter', 'rohre', '', ''],
  ['schalter', 'real', '', ''],
  ['schalter', 'schnitt', '', ''],
  ['schalter', 'symbole', '', ''],
  ['schalter', 'schrift', '', 'Leitungsnamen mit DN im 3D-Plan ein-/ausblenden'],
];

const leistenElemente = new Map();   // Schlüssel oder id → Element der Leiste
const knoepfeMitProjekt = [];        // Knöpfe, die erst ein geöffnetes Projekt freigibt

function leistenElement([art, schluessel, text, titel]) {
  if (art === 'trenner') {
    const t = document.createElement('span');
    t.className = 'trenner';
    return t;
  }
  const b = document.createElement('button');
  b.textContent = text;
  if (titel) b.title = titel;
  if (art === 'modus') {
    b.dataset.modus = schluessel;
    b.addEventListener('click', () => modusWaehlen(schluessel));
  } else if (art === 'schalter') {
    b.dataset.schalter = schluessel;
    b.addEventListener('click', () => schalte(schluessel));
  } else {
    b.id = schluessel;
  }
  return b;
}

function leisteBauen() {
  const leiste = $('#toolbar');
  for (const eintrag of LEISTE) {
    const el = leistenElement(eintrag);
    leistenElemente.set(eintrag[1], el);
    leiste.appendChild(el);
  }
  $('#tReset').addEventListener('click', () => ansicht('start'));
  $('#tTop').addEventListener('click', () => ansicht('oben'));
}

// Ein Knopf oder Schalter eines Moduls: `eintrag` wie in LEISTE, ein Schalter mit seinen Texten für
// aus und an als fünftem Feld; `vor` oder `nach` nennt den Schlüssel seines Nachbarn, sonst steht er
// am Ende. `verborgen` bis das Modul ihn zeigt, `mitProjekt` gesperrt bis ein Projekt offen ist.
function leisteEintragen(eintrag, { vor, nach, verborgen = false, mitProjekt = false } = {}) {
  const [art, schluessel, , , texte] = eintrag;
  if (art === 'schalter') SCHALTER_TEXT[schluessel] = texte;
  const el = leistenElement(eintrag);
  if (verborgen) el.hidden = true;
  if (mitProjekt) {
    el.disabled = true;
    knoepfeMitProjekt.push(el);
  }
  if (vor) leistenElemente.get(vor).before(el);
  else if (nach) leistenElemente.get(nach).after(el);
  else $('#toolbar').appendChild(el);
  leistenElemente.set(schluessel, el);
  if (art === 'schalter') schalterZeigen(el);
  return el;
}

function modusWaehlen(modus) {
  ANS.modus = modus;
  zeigeLeiste();
  if (!P) return;
  netzAktualisieren();
  redraw();
  beitraegeRufen('modus', leitungen()[sel]);
  beitraegeRufen('feststellungen');
}

// Jeder Schalter führt das Netz nach, auch die, die nur Beschriftungen betreffen.
function schalte(name) {
  ANS[name] = !ANS[name];
  zeigeLeiste();
  netzAktualisieren();
  redraw();
}

function schalterZeigen(b) {
  const an = !!ANS[b.dataset.schalter];
  textSetzen(b, SCHALTER_TEXT[b.dataset.schalter][an ? 1 : 0]);
  b.classList.toggle('active', an);
}

function zeigeLeiste() {
  for (const b of document.querySelectorAll('#toolbar [data-schalter]')) schalterZeigen(b);
  for (const b of document.querySelectorAll('#toolbar [data-modus]')) b.classList.toggle('active', b.dataset.modus === ANS.modus);
  beitraegeRufen('leiste');
}

leisteBauen();
