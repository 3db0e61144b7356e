// modell.js – das geöffnete Projekt P und Lesehelfer mit den Vorgaben für fehlende Werte.
'use strict';

let P = null;   // das geöffnete Projekt (project.json)
let sel = 0;    // Index der gewählten Leitung
let selSchacht = -1;  // Index des gewählten Schachts in P.schaechte, -1 solange eine Leitung gewählt ist
let selInspektion = 0;  // gewählte Inspektion der Auswahl (Index in ihren inspektionen)

// Fehlende optionale Listen lesen sich als leer.
const liste = (x) => (Array.isArray(x) ? x : []);

function leitungen() { return P ? liste(P.leitungen) : []; }
// Die Feststellungen, die eine Leitung zeigt: bei der gewählten Leitung die der gewählten Inspektion.
function feststellungen(l) {
  const i = gezeigteInspektion(l);
  return liste(i ? inspektionsFeststellungen(l, i) : l && l.feststellungen);
}
function schaechte() { return P ? liste(P.schaechte) : []; }
function inspektionenVon(o) { return liste(o && o.inspektionen); }

// Was gerade gewählt ist: der Schacht, solange einer gewählt ist, sonst die Leitung.
function auswahlObjekt() { return selSchacht >= 0 ? schaechte()[selSchacht] || null : leitungen()[sel] || null; }

// Die Einträge der Inspektionswahl eines Objekts: seine Inspektionen, dahinter, was Module aus ihnen
// zusammensetzen (Beitragsstelle „inspektionsEintraege“, etwa beide Richtungen eines Tages).
function inspektionsEintraege(o) {
  const alle = inspektionenVon(o);
  if (!alle.length) return alle;
  return alle.concat(...beitraegeSammeln('inspektionsEintraege', o));
}

// Die gewählte Inspektion der Auswahl; null, wo die Auswahl keine Inspektionen trägt.
function gewaehlteInspektion() {
  const alle = inspektionsEintraege(auswahlObjekt());
  return alle.length ? alle[Math.min(Math.max(selInspektion, 0), alle.length - 1)] : null;
}

// Die Feststellungen, die die Seitenleiste zur Auswahl zeigt: beim Schacht die seiner gewählten
// Inspektion, bei einer Leitung die Zeilen ihrer Liste (im Vergleich auch die der älteren).
function auswahlFeststellungen() {
  if (selSchacht < 0) return FL.l === leitungen()[sel] ? FL.liste : feststellungen(leitungen()[sel]);
  const insp = gewaehlteInspektion();
  return liste(insp && insp.feststellungen);
}

// Die Inspektion, deren Feststellungen und Film eine Leitung zeigt, wo es nicht die neueste ist: nur
// bei der gewählten Leitung. Sonst null; die eigenen Felder einer Leitung sind ihre neueste Inspektion.
function gezeigteInspektion(l) {
  if (!l || selInspektion <= 0 || selSchacht >= 0 || l !== leitungen()[sel]) return null;
  return gewaehlteInspektion();
}

// Feststellungen einer Inspektion an ihrem Ort auf der Achse. Gegen die Achse aufgenommen liegt
// Station s bei inspektionslaenge − s; die Kopie behält die aufgenommene in stationErfasst.
let achsFeststellungen = new WeakMap();   // Inspektion → Feststellungen in Achsrichtung
function inspektionsFeststellungen(l, i) {
  if (!i.gegenAchse) return liste(i.feststellungen);
  let aus = achsFeststellungen.get(i);
  if (!aus) {
    const n = Number(i.inspektionslaenge) > 0 ? Number(i.inspektionslaenge) : Number(l.inspektionslaenge);
    const L = n > 0 ? n : 0;
    aus = liste(i.feststellungen).map((e) => achsKopie(e, L));
    achsFeststellungen.set(i, aus);
  }
  return aus;
}

function achsKopie(e, L) {
  const k = { ...e, station: L - e.station, stationErfasst: e.station, gegenAchse: true };
  if (typeof e.stationBis === 'number') Object.assign(k, { stationBis: L - e.stationBis, stationBisErfasst: e.stationBis });
  return k;
}

// Nur das erste Video einer Leitung zählt; bei der gewählten Leitung das der gewählten Inspektion.
function ersteVideo(l) {
  const i = gezeigteInspektion(l);
  return liste(i ? i.videos : l && l.videos)[0] || null;
}
function hatVideo(l) { return ersteVideo(l) !== null; }

// Nennweite für Geometrie und Zustand: 150 mm, wo sie fehlt, 0 oder keine Zahl ist.
function dnWert(dn) {
  const n = Number(dn);
  return dn === null || dn === undefined || dn === '' || !isFinite(n) || n === 0 ? 150 : n;
}

// Erste Leitung mit Video, sonst die erste.
function startLeitung() {
  const i = leitungen().findIndex(hatVideo);
  return i >= 0 ? i : 0;
}

// Was die Seite an jedem Projekt voraussetzt, mit denselben Meldungen wie vl3d-pack. Ein Container
// eines anderen Werkzeugs kann es verletzen; er wird dann beim Öffnen abgelehnt, statt später beim
// Zeichnen mit einer unverständlichen Ausnahme abzubrechen.
function projektPruefen(projekt) {
  const istZahl = (k) => typeof k === 'number' && isFinite(k);
  const istPunkt = (p) => Array.isArray(p) && p.length === 3 && istZahl(p[0]) && istZahl(p[1]) && istZahl(p[2]);
  if (!projekt || typeof projekt !== 'object' || Array.isArray(projekt)) {
    throw new Error('project.json muss ein JSON-Objekt sein');
  }
  if (!Array.isArray(projekt.leitungen) || !projekt.leitungen.length) {
    throw new Error('project.json: „leitungen“ muss mindestens eine Leitung enthalten');
  }
  // Schleifen ohne Rückrufe und Ortstexte erst im Fehlerfall: große Projekte haben Hunderttausende
  // Achspunkte und Feststellungen.
  const L = projekt.leitungen;
  for (let i = 0; i < L.length; i++) {
    const l = L[i];
    const wo = () => 'project.json: leitungen[' + i + ']';
    if (!l || typeof l !== 'object' || Array.isArray(l)) throw new Error(wo() + ' ist kein Objekt');
    const achse = l.achse;
    if (!Array.isArray(achse) || achse.length < 2) throw new Error(wo() + '.achse braucht mindestens zwei Punkte');
    for (let k = 0; k < achse.length; k++) {
      if (!istPunkt(achse[k])) throw new Error(wo() + '.achse[' + k + '] ist kein Punkt [x, y, z]');
    }
    const fs = l.feststellungen;
    if (fs === undefined || fs === null) continue;
    if (!Array.isArray(fs)) throw new Error(wo() + '.feststellungen ist keine Liste');
    for (let k = 0; k < fs.length; k++) {
      const e = fs[k];
      if (!e || typeof e !== 'object' || typeof e.station !== 'number') {
        throw new Error(wo() + '.feststellungen[' + k + '] hat keine Zahl als Station');
      }
      if (e.xmlZeitSek !== undefined && e.xmlZeitSek !== null && typeof e.xmlZeit !== 'string') {
        throw new Error(wo() + '.feststellungen[' + k + '] hat xmlZeitSek ohne xmlZeit');
      }
    }
  }
}
