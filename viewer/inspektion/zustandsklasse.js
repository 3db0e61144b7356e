// zustandsklasse.js – die Zustandsklasse der Austauschdatei („ZK 2“) neben der Klassenmarke A/B/C
// in der Feststellungsliste.
'use strict';

function zustandsklasseText(e) {
  const zk = e && e.zustandsklasse;
  return zk === undefined || zk === null || zk === '' ? '' : 'ZK ' + textVon(zk);
}

function zustandsklasseInZeile(zeile, e) {
  const text = zustandsklasseText(e);
  if (!text) return;
  const m = document.createElement('span');
  m.className = 'zkb';
  m.textContent = text;
  m.title = 'Zustandsklasse der Austauschdatei (0 sehr schwer … 5 ohne Mangel)';
  zeilenKnopfMitMarken(zeile).prepend(m);
}

stileEinsetzen(`
#events .zkb { font-size: 11px; font-weight: bold; border: 1px solid #9fb3c8; color: #dbe7f3; border-radius: 9px;
  padding: 1px 6px; margin: 0 5px 0 4px; flex: none; white-space: nowrap; }
`);
beitragen('feststellungsZeile', (zeile, l, e) => zustandsklasseInZeile(zeile, e));
