// schachtliste.js – die Liste „Schächte“ der Seitenleiste: jeder Schacht mit Inspektion, der mit der
// schwersten Klasse zuerst; ein Klick wählt ihn. Ohne Schachtinspektionen bleibt sie verborgen.
'use strict';

let schachtKnoepfe = [];   // [Index in P.schaechte, Knopf] in der Reihenfolge der Liste

// Schächte mit Inspektion: schwerste Klasse der neuesten Inspektion zuerst, sonst wie im Projekt.
function schachtReihenfolge() {
  const mit = [];
  schaechte().forEach((s, i) => { if (s && inspektionenVon(s).length) mit.push({ i, rang: schachtSchwere(s) }); });
  return mit.sort((a, b) => a.rang - b.rang || a.i - b.i);
}

function schachtListeBauen() {
  const box = seitenAbschnitte.get('schaechte'), ziel = $('#schachtListe');
  ziel.textContent = '';
  schachtKnoepfe = [];
  const reihe = P ? schachtReihenfolge() : [];
  box.hidden = !reihe.length;
  for (const { i, rang } of reihe) {
    const s = schaechte()[i];
    const n = feststellungen(neuesteSchachtInspektion(s)).length;
    const b = knopf('', 'Schacht ' + textVon(s.name) + ' wählen', () => { selectSchacht(i); planHinfahren(); });
    if (rang < 3) {
      const k = SK_KLASSEN[rang];
      const m = element('span', 'skb sk-' + k, k);
      m.title = skKlassenTitel(k);
      b.appendChild(m);
    }
    b.appendChild(element('span', '', textVon(s.name) + ' · ' + n + (n === 1 ? ' Feststellung' : ' Feststellungen')));
    ziel.appendChild(b);
    schachtKnoepfe.push([i, b]);
  }
  schachtListeMarkieren();
}

function schachtListeMarkieren() {
  for (const [i, b] of schachtKnoepfe) b.classList.toggle('sel', i === selSchacht);
}

(function schachtlisteEinrichten() {
  stileEinsetzen(`
#schachtListe { max-height: 25vh; overflow-y: auto; }
#schachtListe button { width: 100%; justify-content: flex-start; text-align: left; font-size: 12px; min-height: 36px; margin-bottom: 6px; }
#schachtListe button.sel { border-color: #4ce1c2; background: #16473f; }
#schachtListe .skb {
  display: inline-flex; align-items: center; justify-content: center; height: 18px; min-width: 18px; padding: 0 5px;
  border-radius: 9px; background: var(--skf); color: #fff; font-size: 11px; font-weight: bold; flex: none;
}
`);
  seitenAbschnitt('schaechte', 'Schächte', { id: 'schachtListeBox', inhalt: 'schachtListe', nach: 'feststellungen', verborgen: true });
  beitragen('zuruecksetzen', () => schachtListeBauen());
  beitragen('leeren', () => schachtListeBauen());
  beitragen('auswahl', () => schachtListeMarkieren());
  beitragen('schachtAuswahl', () => schachtListeMarkieren());
})();
