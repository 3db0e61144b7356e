// ableitung.js – was aus den Daten einer Leitung folgt (Wechsel, Achsmaße, Revisionsöffnungen),
// gemerkt, bis sich diese Daten ändern. Plan, Beschriftungen und Seitenleiste fragen es je Bild und
// je Klick für jede Leitung; neu gerechnet kostete es bei großen Projekten jedes Mal alle Feststellungen.
'use strict';

// Die Daten einer Leitung, die in Netz und Ableitungen eingehen. Bearbeitungen über die Haken ersetzen
// Listen oder ändern Werte; beides ändert diesen Schlüssel. Eine andere gezeigte Inspektion auch.
function leitungsDaten(l) {
  return [l.achse, liste(l.achse).length, l.feststellungen, gezeigteInspektion(l), feststellungen(l).length,
    JSON.stringify([l.dn, l.material, l.inspektionslaenge, l.fliessrichtung, l.wechsel, l.abzweige])];
}

const gleicheSchluessel = (a, b) => a.length === b.length && a.every((x, i) => x === b[i]);

let ableitungen = new WeakMap();   // Leitung → { schluessel, werte: Map(name → Wert) }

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
let achsMasse = new WeakMap();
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

// ---- nach den Bearbeitungshaken der Autorenanwendung ----

// Module, die selbst etwas aus P merken, tragen beim Laden ein, wie sie es vergessen.
const ableitungVergesser = [];
function beimVergessen(f) { ableitungVergesser.push(f); }

// Vergisst alles, was aus P abgeleitet und gemerkt ist: Achsmaße, Ableitungen, die Teile des Netzes
// (das nächste Nachführen baut dann ganz neu) und was die Module merken.
function abgeleitetesVergessen() {
  ableitungen = new WeakMap();
  achsMasse = new WeakMap();
  achsFeststellungen = new WeakMap();
  netzSpeicher = null;
  for (const f of ableitungVergesser) f();
}

// Ruft einen Bearbeitungshaken und wartet auf ihn. Er darf P an Ort und Stelle ändern (Achse
// umdrehen, Feststellung verschieben, Maß ändern), ohne dass sich Felder oder Längen ändern, an denen
// die Speicher ihre Gültigkeit messen: danach, auch nach einem Fehlschlag, gilt nichts Gemerktes mehr.
async function hakenRufen(name, ...args) {
  try {
    return await window[name](...args);
  } finally {
    abgeleitetesVergessen();
  }
}
