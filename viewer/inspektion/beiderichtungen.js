// beiderichtungen.js – Inspektionen eines Tages von beiden Enden einer Leitung (an einem Hindernis
// abgebrochen und vom anderen Ende her fertig aufgenommen) als ein Eintrag der Wahl: eine Liste
// entlang der Achse, jede Zeile mit Station und Richtung wie aufgenommen, jeder Sprung in den Film
// ihres Teils.
'use strict';

let beideRichtungenGemerkt = new WeakMap();   // Objekt → { quelle, eintraege }
beimVergessen(() => { beideRichtungenGemerkt = new WeakMap(); });

function beideRichtungenEintraege(o) {
  const alle = inspektionenVon(o);
  const alt = beideRichtungenGemerkt.get(o);
  if (alt && alt.quelle === o.inspektionen && alt.n === alle.length) return alt.eintraege;
  const eintraege = [];
  const tage = new Map();
  for (const i of alle) {
    if (!i || !i.datum) continue;
    if (!tage.has(i.datum)) tage.set(i.datum, []);
    tage.get(i.datum).push(i);
  }
  for (const [datum, teile] of tage) {
    const mit = teile.find((i) => !i.gegenAchse), gegen = teile.find((i) => i.gegenAchse);
    if (mit && gegen) eintraege.push(beideRichtungen(o, datum, [mit, gegen]));
  }
  beideRichtungenGemerkt.set(o, { quelle: o.inspektionen, n: alle.length, eintraege });
  return eintraege;
}

// Der zusammengesetzte Eintrag: Feststellungen beider Teile nach ihrem Ort auf der Achse, jede mit
// der Nummer ihres Teils; der Film ist der des Teils, in den zuletzt gesprungen wurde.
function beideRichtungen(o, datum, teile) {
  const feststellungen = teile
    .flatMap((t, k) => inspektionsFeststellungen(o, t).map((e) => ({ ...e, teil: k })))
    .sort((a, b) => a.station - b.station);
  return {
    eintragText: datumDeutsch(datum) + ' · beide Richtungen',
    datum,
    teile,
    feststellungen,
    filmTeil: 0,
    get videos() { return liste(this.teile[this.filmTeil].videos); },
  };
}

// Vor dem Sprung zu e: liegt e im anderen Teil, stellt es dessen Film ein.
function filmDesTeils(l, e) {
  const i = gezeigteInspektion(l);
  if (!i || !i.teile || e.teil === undefined || e.teil === i.filmTeil) return false;
  i.filmTeil = e.teil;
  return true;
}

// Die Richtung jeder Zeile in Worten.
function richtungInZeile(zeile, e) {
  if (e.teil === undefined) return;
  const r = document.createElement('span');
  r.className = 'irichtung';
  r.textContent = e.gegenAchse ? '↤ gegen Achsrichtung' : '↦ in Achsrichtung';
  zeilenKnopfMitMarken(zeile).querySelector('.evtext').appendChild(r);
}

stileEinsetzen('#events .irichtung { font-size: 11px; color: #9fb3c8; margin-left: 6px; white-space: nowrap; }');
beitragen('inspektionsEintraege', (o) => beideRichtungenEintraege(o));
beitragen('filmFuer', (l, e) => filmDesTeils(l, e));
beitragen('feststellungsZeile', (zeile, l, e) => richtungInZeile(zeile, e));
