// schachtmodell.js – was die Seite aus einem Schacht liest: Tiefe, Durchmesser, Feststellungen nach
// Tiefe, schwerste Klasse und der Ort einer Feststellung an der Schachtwand.
'use strict';

const zahlOderNull = (x) => (x === undefined || x === null || x === '' || !isFinite(Number(x)) ? null : Number(x));

// Tiefe vom Deckel bis zur Sohle: wie die Daten sie nennen, sonst aus Deckelhöhe und Sohle.
function schachtTiefe(s) {
  const angabe = zahlOderNull(s && s.schachttiefe);
  if (angabe !== null) return angabe;
  const deckel = zahlOderNull(s && Array.isArray(s.mitte) ? s.mitte[2] : null), sohle = zahlOderNull(s && s.sohle);
  return deckel !== null && sohle !== null ? deckel - sohle : null;
}

function schachtDurchmesser(s) {
  const r = zahlOderNull(s && s.radius);
  return r !== null && r > 0 ? 2 * r : null;
}

const tiefeVon = (e) => zahlOderNull(e && e.tiefe);

// Die Feststellungen einer Schachtinspektion nach Tiefe, je mit ihrem Index in der Liste der Daten;
// ohne Tiefe am Ende, gleiche Tiefen in der Reihenfolge der Aufnahme.
function schachtFeststellungen(insp) {
  return feststellungen(insp).map((e, i) => ({ e, i }))
    .sort((a, b) => {
      const ta = tiefeVon(a.e), tb = tiefeVon(b.e);
      if (ta === null || tb === null) return (ta === null) - (tb === null) || a.i - b.i;
      return ta - tb || a.i - b.i;
    });
}

// Die neueste Inspektion eines Schachts, oder null.
const neuesteSchachtInspektion = (s) => inspektionenVon(s)[0] || null;

// Rang der schwersten Klasse der neuesten Inspektion: 0 für A … 2 für C, 3 nur Beobachtungen.
function schachtSchwere(s) {
  let rang = 3;
  for (const e of feststellungen(neuesteSchachtInspektion(s))) {
    const k = skKlasse(e);
    if (k) rang = Math.min(rang, SK_KLASSEN.indexOf(k));
  }
  return rang;
}

// Ort der Feststellung e an der Wand des Schachts s: in ihrer Tiefe unter dem Deckel (geklemmt auf
// den Schacht), an ihrer Uhrzeit um `abstand` aus der Mitte, im Uhrzeigersinn von Norden (12 Uhr)
// von oben gesehen (uhrWinkel der Innenansicht); ohne Uhrzeit auf der Achse.
function schachtWandPunkt(s, e, abstand) {
  const [mx, my, mz] = s.mitte;
  const tiefe = schachtTiefe(s);
  let t = tiefeVon(e) || 0;
  t = Math.max(0, tiefe !== null && tiefe > 0 ? Math.min(t, tiefe) : t);
  if (!Array.isArray(e.uhr) || !e.uhr.length || zahlOderNull(e.uhr[0]) === null) return [mx, my, mz - t];
  const w = uhrWinkel(e.uhr[0]);
  return [mx + abstand * Math.sin(w), my + abstand * Math.cos(w), mz - t];
}
