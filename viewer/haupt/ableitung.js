// ableitung.js – was aus den Daten einer Leitung folgt (Wechsel, Achsmaße, Revisionsöffnungen),
// gemerkt, bis sich diese Daten ändern. Plan, Beschriftungen und Seitenleiste fragen es je Bild und
// je Klick für jede Leitung; neu gerechnet kostete es bei großen Projekten jedes Mal alle Feststellungen.
'use strict';

// Die Daten einer Leitung, die in Netz und Ableitungen eingehen. Bearbeitungen über die Haken ersetzen
// Listen oder ändern Werte; beides ändert diesen Schlüssel.
function leitungsDaten(l) {
  return [l.achse, liste(l.achse).length, l.feststellungen, feststellungen(l).length,
    JSON.stringify([l.dn, l.material, l.inspektionslaenge, l.fliessrichtung, l.wechsel, l.abzweige])];
}

const gleicheSchluessel = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

const ableitungen = new WeakMap();   // Leitung → { schluessel, werte: Map(name → Wert) }

// Der Wert `name` der Leitung l, gebaut mit bauen() beim ersten Fragen nach einer Datenänderung.
// Aufrufer ändern ihn nicht: alle bekommen dasselbe Objekt.
function ableitung(l, name, bauen) {
  if (!l || typeof l !== 'object') return bauen();
  const schluessel = leitungsDaten(l);
  let a = ableitungen.get(l);
  if (!a || !gleicheSchluessel(a.schluessel, schluessel)) {
    a = { schluessel, werte: new Map() };
    ableitungen.set(l, a);
  }
  if (!a.werte.has(name)) a.werte.set(name, bauen());
  return a.werte.get(name);
}

// Abstände der Achspunkte und ihre Summen ab dem Anfang, je Achse gemerkt (gleiches Feld, gleiche Länge).
const achsMasse = new WeakMap();
function achsMass(pts) {
  const alt = achsMasse.get(pts);
  if (alt && alt.n === pts.length) return alt;
  const len = [], cum = [0];
  for (let i = 1; i < pts.length; i++) {
    len.push(abstand(pts[i - 1], pts[i]));
    cum.push(cum[i - 1] + len[i - 1]);
  }
  const mass = { n: pts.length, len, cum };
  achsMasse.set(pts, mass);
  return mass;
}
