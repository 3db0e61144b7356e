// leiste.js – Ansichtseinstellungen ANS und die Werkzeugleiste über dem Plan.
'use strict';

const ANS = {
  modus: 'bestand',
  rohre: true,
  real: false,
  schnitt: false,
  symbole: true,
  schrift: true,
  fotos: true,
  geschosse: true,
};

// Texte der Schalter für aus und an.
const SCHALTER_TEXT = {
  rohre: ['3D-Rohre: AUS', '3D-Rohre: AN'],
  real: ['Material: technisch', 'Material: realistisch'],
  schnitt: ['Schnitt: AUS', 'Schnitt: AN'],
  symbole: ['Schadenssymbole: AUS', 'Schadenssymbole: AN'],
  schrift: ['Beschriftungen: AUS', 'Beschriftungen: AN'],
  fotos: ['📷 Umgebungsfotos: AUS', '📷 Umgebungsfotos: AN'],
  geschosse: ['Stockwerke: AUS', 'Stockwerke: AN'],
};

// Die Leiste in ihrer Reihenfolge: [Art, Schlüssel oder id, Text, Titel].
const LEISTE = [
  ['modus', 'bestand', 'Bestand', 'Leitungen ohne Schadenssymbole'],
  ['modus', 'schaden', 'Schäden', 'Feststellungen als Symbole am Rohr'],
  ['modus', 'sanierung', 'Sanierung', 'Geplante Sanierungsmaßnahmen'],
  ['knopf', 'doksBtn', '📄 Berichte', 'Berichte und Pläne (PDF) dieses Projekts ansehen oder speichern'],
  ['trenner'],
  ['knopf', 'tReset', 'Ansicht zurücksetzen', ''],
  ['knopf', 'tTop', 'Draufsicht', ''],
  ['schalter', 'rohre', '', ''],
  ['schalter', 'real', '', ''],
  ['schalter', 'schnitt', '', ''],
  ['knopf', 'innenBtn', '🎥 Innenansicht', 'Im Rohr fahren: Video links, virtuelles Rohr rechts'],
  ['schalter', 'symbole', '', ''],
  ['schalter', 'schrift', '', 'Leitungsnamen mit DN im 3D-Plan ein-/ausblenden'],
  ['schalter', 'geschosse', '', 'Stockwerke der Gebäude (aus der Kummert-Datenbank) ein-/ausblenden'],
  ['knopf', 'geb3dBtn', '🏠 Gebäude: halbtransparent', 'Amtliche 3D-Gebäude der Umgebung (HVBG Hessen, LoD2): halbtransparent / voll / aus'],
  ['schalter', 'fotos', '', 'Umgebungsfotos (z. B. von Schächten) als Kamerasymbol im Plan ein-/ausblenden; Antippen zeigt das Foto'],
];

function leisteBauen() {
  const leiste = $('#toolbar');
  for (const [art, schluessel, text, titel] of LEISTE) {
    if (art === 'trenner') {
      const t = document.createElement('span');
      t.className = 'trenner';
      leiste.appendChild(t);
      continue;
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
    leiste.appendChild(b);
  }
  for (const id of ['doksBtn', 'geb3dBtn', 'innenBtn']) $('#' + id).hidden = id !== 'innenBtn';
  $('#innenBtn').disabled = true;
  $('#tReset').addEventListener('click', () => ansicht('start'));
  $('#tTop').addEventListener('click', () => ansicht('oben'));
}

function modusWaehlen(modus) {
  ANS.modus = modus;
  zeigeLeiste();
  if (!P) return;
  netzAktualisieren();
  redraw();
  falls('zeigeMassnahmen', leitungen()[sel]);
  falls('skListe');
}

// Jeder Schalter führt das Netz nach, auch die, die nur Beschriftungen betreffen.
function schalte(name) {
  ANS[name] = !ANS[name];
  zeigeLeiste();
  netzAktualisieren();
  redraw();
}

function zeigeLeiste() {
  for (const b of document.querySelectorAll('#toolbar [data-schalter]')) {
    const an = !!ANS[b.dataset.schalter];
    b.textContent = SCHALTER_TEXT[b.dataset.schalter][an ? 1 : 0];
    b.classList.toggle('active', an);
  }
  for (const b of document.querySelectorAll('#toolbar [data-modus]')) b.classList.toggle('active', b.dataset.modus === ANS.modus);
  const stockwerke = typeof geschossListe === 'function' && geschossListe().length > 0;
  document.querySelector('#toolbar [data-schalter="geschosse"]').hidden = !stockwerke;
  falls('skLeiste');
  falls('mLeiste');
  falls('gebaeude3dLeiste');
  falls('dokLeiste');
}

leisteBauen();
