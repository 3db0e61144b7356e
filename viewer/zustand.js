// zustand.js – Schalter „Zustand“ im Modus „Schäden“: jede Leitung in der Farbe ihrer schlechtesten
// Schadensklasse, damit die schlechten Rohre auch im Stadtteil auffallen.
'use strict';

ANS.zustand = false;

// Rohre ohne Feststellung mit Klasse treten grau zurück.
const ZUSTAND_OHNE = [0.5, 0.5, 0.5];

// Die schlechteste Klasse der Feststellungen einer Leitung ("A" vor "B" vor "C"), oder null.
function schlechtesteKlasse(l) {
  return ableitung(l, 'schlechtesteKlasse', () => {
    let beste = null;
    for (const e of feststellungen(l)) {
      const k = skKlasse(e);
      if (k && (beste === null || k < beste)) beste = k;
      if (beste === 'A') break;
    }
    return beste;
  });
}

const zustandAktiv = () => !!P && ANS.modus === 'schaden' && !!ANS.zustand;

// [außen, innen] einer Leitung nach ihrer schlechtesten Klasse; innen etwas heller.
function zustandFarbe(l) {
  if (!zustandAktiv()) return null;
  const k = schlechtesteKlasse(l);
  const aussen = k ? SK[k].kugel : ZUSTAND_OHNE;
  return [aussen, aussen.map((c) => Math.min(1, c * 1.15 + 0.05))];
}

function zustandLegende() {
  if (!zustandAktiv()) return [];
  return [...SK_KLASSEN.map((k) => ({ farbe: SK[k].kugel, text: 'Leitung: schlechteste Klasse ' + k, gruppe: 'rohre' })),
    { farbe: ZUSTAND_OHNE, text: 'Leitung ohne Schadensklasse', gruppe: 'rohre' }];
}

(function zustandEinrichten() {
  const schalter = leisteEintragen(['schalter', 'zustand', '', 'Jede Leitung in der Farbe ihrer schlechtesten Schadensklasse',
    ['Zustand: AUS', 'Zustand: AN']], { nach: 'schaden', verborgen: true });
  $('#skFilter').after(schalter);
  beitragen('leiste', () => { schalter.hidden = !P || ANS.modus !== 'schaden'; });
  beitragen('rohrFarbe', (l) => zustandFarbe(l));
  beitragen('legende', () => zustandLegende());
})();
