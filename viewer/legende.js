// legende.js – die Legende der Farben im Plan für den gewählten Modus, über der Maßstabsleiste.
'use strict';

// Beispielnamen je Farbgruppe der Rohre, in der Reihenfolge der Farbtabelle der Rohre.
const LEGENDE_WERKSTOFFE = ['Steinzeug', 'Beton', 'Kunststoff', 'Guss', 'Sonstige'];
const MODUS_NAMEN = { bestand: 'Bestand', schaden: 'Schäden', sanierung: 'Sanierung' };

// Die Einträge { farbe, text, gruppe } für den Modus: die der Module, davor die Werkstofffarben der
// Rohre, solange kein Modul die Rohre selbst färbt (Gruppe „rohre“).
function legendeEintraege(modus) {
  const module = beitraegeSammeln('legende', modus).flatMap((e) => liste(e))
    .map((e) => (Array.isArray(e.farbe) ? { ...e, farbe: farbeCss(e.farbe) } : e));
  const rohre = module.some((e) => e.gruppe === 'rohre') ? [] : LEGENDE_WERKSTOFFE.map((name) => ({
    farbe: farbeCss(rohrFarben(name)[0]), text: name, gruppe: 'rohre',
  }));
  // Die Farben der Rohre stehen vorn, gleich wer sie gibt.
  const alle = [...rohre, ...module];
  return [...alle.filter((e) => e.gruppe === 'rohre'), ...alle.filter((e) => e.gruppe !== 'rohre')];
}

let legendeSchluessel = '';

function legendeZeichnen() {
  const box = $('#legende');
  const eintraege = P ? legendeEintraege(ANS.modus) : [];
  const schluessel = JSON.stringify([ANS.modus, eintraege]);
  if (schluessel === legendeSchluessel) return;
  legendeSchluessel = schluessel;
  box.textContent = '';
  box.hidden = !eintraege.length;
  box.appendChild(element('div', 'titel', 'Legende · ' + (MODUS_NAMEN[ANS.modus] || ANS.modus)));
  for (const e of eintraege) {
    const zeile = element('div', 'eintrag ' + textVon(e.gruppe), '');
    const marke = zeile.appendChild(element('span', 'marke', ''));
    marke.style.background = e.farbe;
    zeile.dataset.farbe = e.farbe;
    zeile.appendChild(element('span', '', e.text));
    box.appendChild(zeile);
  }
}

const LEGENDE_STILE = `
#legende { background: #0c1422cc; border-radius: 6px; padding: 6px 8px; display: flex; flex-direction: column; gap: 3px;
  max-height: 40cqh; overflow: hidden; }
#legende .titel { font-weight: 600; color: #a8c4da; }
#legende .eintrag { display: flex; align-items: center; gap: 6px; white-space: nowrap; }
#legende .marke { width: 12px; height: 12px; border-radius: 3px; flex: none; border: 1px solid #0008; }
#legende .eintrag.symbole .marke { border-radius: 50%; }
`;

(function legendeEinrichten() {
  stileEinsetzen(LEGENDE_STILE);
  const box = document.createElement('div');
  box.id = 'legende';
  box.hidden = true;
  $('#planrahmen').prepend(box);
  beitragen('planHindernisse', () => {
    legendeZeichnen();
    return [box];
  });
  beitragen('leeren', () => { legendeSchluessel = ''; box.textContent = ''; box.hidden = true; });
})();
