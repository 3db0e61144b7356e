// planmeldung.js – eine Meldung über dem Plan, wo der Nutzer hinsieht: Ergebnis der Dateiprüfung,
// Fortschritt eines Imports. Eine neue Meldung ersetzt die vorige; „×“ oder Esc schließt sie.
'use strict';

stileEinsetzen(`
#planMeldung {
  position: absolute; left: 50%; bottom: 44px; transform: translateX(-50%); max-width: min(640px, calc(100% - 32px));
  display: flex; gap: 10px; align-items: flex-start; padding: 10px 12px; border-radius: 8px;
  background: #10243a; border: 1px solid #3a5a7a; box-shadow: 0 4px 16px #0008; z-index: 5;
}
#planMeldung[hidden] { display: none; }
#planMeldung.ok { border-color: #34c9b2; }
#planMeldung.err { border-color: #e0685a; }
#planMeldung .pmText { flex: 1; white-space: pre-line; overflow-wrap: anywhere; }
#planMeldung progress { width: 100%; margin-top: 6px; }
#planMeldung progress[hidden] { display: none; }
`);

let planMeldungEl = null;

function planMeldungElement() {
  if (planMeldungEl) return planMeldungEl;
  const el = element('div');
  el.id = 'planMeldung';
  el.setAttribute('role', 'status');
  el.setAttribute('aria-live', 'polite');
  el.hidden = true;
  const inhalt = element('div', 'pmText');
  inhalt.append(element('span', 'pmZeile'), element('progress'));
  const zu = knopf('×', 'Meldung schließen', planMeldungSchliessen, 'pmZu');
  zu.setAttribute('aria-label', 'Meldung schließen');
  el.append(inhalt, zu);
  el.addEventListener('keydown', (ev) => {
    if (ev.key === 'Escape') planMeldungSchliessen();
  });
  $('#stage').appendChild(el);
  planMeldungEl = el;
  return el;
}

// Zeigt `text` über dem Plan; `art` 'ok' oder 'err' färbt den Rand. `anteil` (0…1) zeigt einen Balken,
// null einen unbestimmten, undefined keinen.
function planMeldung(text, art, anteil) {
  const el = planMeldungElement();
  el.className = art || '';
  el.querySelector('.pmZeile').textContent = text;
  const balken = el.querySelector('progress');
  balken.hidden = anteil === undefined;
  if (anteil === null) balken.removeAttribute('value');
  else if (anteil !== undefined) balken.value = anteil;
  el.hidden = false;
}

function planMeldungSchliessen() {
  if (planMeldungEl) planMeldungEl.hidden = true;
}

// Eine Meldung gilt dem Projekt, zu dem sie kam: ein anderes gezeigtes Projekt nimmt sie weg.
beitragen('zuruecksetzen', planMeldungSchliessen);
