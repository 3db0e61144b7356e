// geometrie.js – Stationen auf der Achse, geglättete Bahn, lokaler Rahmen, Farben der Rohre.
'use strict';

const clamp = (x, a, b) => Math.min(b, Math.max(a, x));
const abstand = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
const lerp = (a, b, k) => [a[0] + (b[0] - a[0]) * k, a[1] + (b[1] - a[1]) * k, a[2] + (b[2] - a[2]) * k];

// Farben der Feststellungscodes (DIN EN 13508-2). Ohne Prototyp: ein Code wie "constructor"
// aus dem Projekt findet keine geerbte Eigenschaft.
const KIND = Object.assign(Object.create(null), {
  BAB: [0.97, 0.44, 0.44],
  BAC: [1, 0.3, 0.43],
  BAJ: [1, 0.73, 0.33],
  BCA: [0.34, 0.85, 0.94],
  BCC: [0.72, 0.77, 0.83],
});

// a, jedes Vielfache von `schritt` mit a + eps ≤ s < e − eps, dann e: die Querschnitte einer Röhre.
// Eine unsinnig lange Strecke bekäme sonst unzählige (oder, jenseits von 2^52 Schritten, endlos
// dieselben); sie wird stattdessen in QUERSCHNITTE_HOECHSTENS gleiche Stücke geteilt.
const QUERSCHNITTE_HOECHSTENS = 20000;
function rasterStationen(a, e, schritt, eps) {
  if (!isFinite(a) || !isFinite(e)) return [a, e];
  const erster = Math.ceil((a + eps) / schritt);
  if (!((e - a) / schritt < QUERSCHNITTE_HOECHSTENS && Math.abs(e / schritt) < 2 ** 52)) {
    const n = QUERSCHNITTE_HOECHSTENS;
    return Array.from({ length: n + 1 }, (_, i) => (i === n ? e : a + ((e - a) * i) / n));
  }
  const aus = [a];
  for (let k = erster; k * schritt < e - eps; k++) aus.push(k * schritt);
  aus.push(e);
  return aus;
}

function geomLen(pts) {
  let s = 0;
  for (let i = 1; i < pts.length; i++) s += abstand(pts[i - 1], pts[i]);
  return s;
}

// Stationslänge: die Inspektionslänge, wo sie fehlt oder 0 ist die gezeichnete Länge.
function stationsLaenge(l, G) {
  const n = Number(l.inspektionslaenge);
  return n > 0 ? n : G;
}

// Station auf dem ungeglätteten Polygonzug (Beschriftungen, Marken, Picking): das erste Stück, dessen
// Ende die Strecke erreicht, über die gemerkten Summen binär gesucht; ohne Zahl das letzte Stück.
function pointAt(l, station) {
  const pts = l.achse;
  if (pts.length < 2) return pts[0].slice();
  const { cum, len } = achsMass(pts);
  const G = cum[cum.length - 1];
  const L = stationsLaenge(l, G) || 1;
  const t = clamp(station / L, 0, 1) * G;
  const i = t === t ? bahnIndex(cum, t) : pts.length - 1;
  const seg = len[i - 1];
  return lerp(pts[i - 1], pts[i], seg > 0 ? clamp((t - cum[i - 1]) / seg, 0, 1) : 0);
}

// Ort einer Feststellung auf dem Umfang: 12 Uhr oben, 3 Uhr rechts in Inspektionsrichtung.
function markerPos(l, e, r) {
  const c = pointAt(l, e.station);
  if (!Array.isArray(e.uhr) || e.uhr.length === 0) return c;
  const L = stationsLaenge(l, achsMass(l.achse).cum[l.achse.length - 1]);
  const t = unit(sub(pointAt(l, Math.min(e.station + 0.05, L)), pointAt(l, Math.max(e.station - 0.05, 0))));
  const oben = unit(sub([0, 0, 1], mul(t, t[2])));
  const rechts = cross(t, oben);
  const a = ((((Number(e.uhr[0]) % 12) + 12) % 12) / 12) * 2 * Math.PI;
  return add(c, mul(add(mul(oben, Math.cos(a)), mul(rechts, Math.sin(a))), r * 1.05));
}

// Revisions- und Reinigungsöffnungen stehen in den Daten als allgemeine Bemerkung mit Text.
const REVI_MUSTER = [/revi(?:sions)?[\s.\-]*(?:ö|oe)ffnung/iu, /reinigungs[\s\-]*(?:ö|oe)ffnung/iu];
function istRevi(e) {
  const text = e && e.text !== undefined && e.text !== null ? String(e.text) : '';
  return REVI_MUSTER.some((m) => m.test(text));
}

// Die Revisionsöffnungen einer Leitung in ihrer Reihenfolge.
function reviListe(l) {
  return ableitung(l, 'revi', () => feststellungen(l).filter(istRevi));
}

const ROHR_FARBEN = [
  [(m) => m.includes('steinzeug'), [[0.27, 0.63, 0.77], [0.36, 0.76, 0.83]], [[0.64, 0.37, 0.21], [0.72, 0.47, 0.29]]],
  [(m) => m.includes('beton'), [[0.56, 0.61, 0.72], [0.66, 0.73, 0.82]], [[0.53, 0.55, 0.54], [0.62, 0.62, 0.59]]],
  [(m) => ['pvc', 'kunststoff', 'pe', 'pp'].some((w) => m.includes(w)),
    [[0.26, 0.66, 0.48], [0.37, 0.8, 0.62]], [[0.77, 0.45, 0.2], [0.85, 0.59, 0.32]]],
  [(m) => m.includes('guss') || m === 'gg', [[0.55, 0.45, 0.7], [0.66, 0.57, 0.8]], [[0.25, 0.26, 0.28], [0.36, 0.37, 0.39]]],
  [() => true, [[0.46, 0.57, 0.72], [0.56, 0.69, 0.85]], [[0.59, 0.54, 0.45], [0.68, 0.64, 0.57]]],
];

// [außen, innen] für das Material eines Abschnitts, technisch oder realistisch nach ANS.real.
function rohrFarben(material) {
  const m = textVon(material).toLowerCase();
  const [, technisch, realistisch] = ROHR_FARBEN.find(([passt]) => passt(m));
  return ANS.real ? realistisch : technisch;
}

// Geglättete Bahn einer Leitung: Knicke werden zu kurzen Bézier-Bögen, Stationen bleiben.
function rohrBahn(l) {
  const pts = l.achse;
  const { len, cum } = achsMass(pts);
  const gezeichnet = cum[cum.length - 1];
  return { pts, len, cum, G: gezeichnet || 1, L: stationsLaenge(l, gezeichnet) || 1 };
}

function bogenRadius(b, i) {
  return Math.min(0.32, 0.28 * b.len[i - 1], 0.28 * b.len[i]);
}

// Abstand des Punkts p von der Strecke a–e.
function abstandZurStrecke(p, a, e) {
  const d = sub(e, a), q = sub(p, a);
  const dd = dot(d, d);
  const k = dd > 0 ? clamp(dot(q, d) / dd, 0, 1) : 0;
  return abstand(p, add(a, mul(d, k)));
}

// Querschnitte des Rohrkörpers an den inneren Punkten einer Bahn (Rohrkörper und Innenansicht):
//  - 0 an einem Punkt, ohne den die Achse (seit dem letzten behaltenen Punkt) um weniger als
//    ACHSE_TOLERANZ wandert: dicht vermessene Punkte einer Geraden;
//  - 1 an der Station des Punkts, wenn sein Bogen (ρ unter einem Viertel des Innenradius) ganz in der
//    Wand liegt und nicht zu sehen ist;
//  - sonst die 9 des geglätteten Bogens, (cum(i) + ρ · k / 4) / G · L für k = −4 … 4.
// `radius(s)` gibt den Innenradius an der Station s. Rückgabe: die Zahl je Punkt (Enden 0) und alle
// Stationen aufsteigend. Stationen selbst bleiben, wo sie waren; nur Ringe entfallen.
const ACHSE_TOLERANZ = 0.001;
// Länger wird ein Lauf entfallender Punkte nicht geprüft: jeder Punkt prüft seinen Lauf neu.
const ACHSE_LAUF_HOECHSTENS = 256;
function rohrQuerschnitte(b, radius) {
  const { pts, cum, G, L } = b;
  const n = pts.length;
  const zahl = new Uint8Array(n);
  const stationen = [];
  let behalten = 0;
  for (let i = 1; i < n - 1; i++) {
    let weg = i - behalten <= ACHSE_LAUF_HOECHSTENS;
    for (let m = behalten + 1; weg && m <= i; m++) weg = abstandZurStrecke(pts[m], pts[behalten], pts[i + 1]) < ACHSE_TOLERANZ;
    if (weg) continue;
    behalten = i;
    const rho = bogenRadius(b, i);
    if (rho < radius((cum[i] / G) * L) / 4) {
      zahl[i] = 1;
      stationen.push((cum[i] / G) * L);
      continue;
    }
    zahl[i] = 9;
    for (let k = -4; k <= 4; k++) stationen.push(((cum[i] + (rho * k) / 4) / G) * L);
  }
  return { zahl, stationen };
}

// Erster Index j in [1, n − 1] mit cum[j] ≥ t (n − 1, wenn keiner): binäre Suche statt Lauf über
// alle Punkte, sonst kostete jeder Querschnitt einer langen Achse so viel wie die ganze Achse.
function bahnIndex(cum, t) {
  let lo = 1, hi = cum.length - 1;
  while (lo < hi) {
    const m = (lo + hi) >> 1;
    if (cum[m] < t) lo = m + 1;
    else hi = m;
  }
  return lo;
}

function bogenPunkt(b, i, t) {
  const { pts, cum } = b;
  const rho = bogenRadius(b, i);
  if (rho < 1e-6 || t < cum[i] - rho || t > cum[i] + rho) return null;
  const A = add(pts[i], mul(unit(sub(pts[i - 1], pts[i])), rho));
  const C = add(pts[i], mul(unit(sub(pts[i + 1], pts[i])), rho));
  const u = (t - (cum[i] - rho)) / (2 * rho), w = 1 - u;
  return add(add(mul(A, w * w), mul(pts[i], 2 * u * w)), mul(C, u * u));
}

// Die Bögen liegen getrennt (ρ ≤ 0,28 je Nachbarstück): t kann nur im Bogen des Punkts direkt vor
// oder direkt nach ihm liegen. Ohne Zahl als t (oder ohne endliche Länge) bleibt der Lauf über alle.
function bahnPunkt(b, s) {
  const t = clamp(s / b.L, 0, 1) * b.G;
  const { pts, cum, len } = b;
  const n = pts.length;
  let j;
  if (t >= 0 && isFinite(b.G)) {
    j = bahnIndex(cum, t);
    for (const i of [j - 1, j]) {
      if (i < 1 || i > n - 2) continue;
      const p = bogenPunkt(b, i, t);
      if (p) return p;
    }
  } else {
    for (let i = 1; i < n - 1; i++) {
      const p = bogenPunkt(b, i, t);
      if (p) return p;
    }
    j = 1;
    while (j < n - 1 && cum[j] < t) j++;
  }
  return lerp(pts[j - 1], pts[j], len[j - 1] > 0 ? clamp((t - cum[j - 1]) / len[j - 1], 0, 1) : 0);
}

// Die Bahn, wie der Rohrkörper sie zeigt (Innenansicht): zwischen zwei Stützen gerade, wo an einem
// Punkt dazwischen oder an einer der beiden weniger als 9 Querschnitte stehen, sonst die geglättete Bahn
// selbst. Stützen sind Anfang und Ende, die Enden jedes Bogens mit 9 Querschnitten und die Punkte mit
// einem; jede liegt auf der geglätteten Bahn. Die Stationen bleiben dieselben.
function ringBahn(b, radius) {
  const { pts, cum, G, L } = b;
  const { zahl } = rohrQuerschnitte(b, radius);
  const t = [0], genau = [];
  let ohneRing = false, vorEiner = false;
  const stuetze = (x, einer) => {
    genau.push(!ohneRing && !vorEiner && !einer);
    t.push(x);
    ohneRing = false;
    vorEiner = einer;
  };
  for (let i = 1; i < pts.length - 1; i++) {
    if (zahl[i] === 0) ohneRing = true;
    else if (zahl[i] === 1) stuetze(cum[i], true);
    else {
      const rho = bogenRadius(b, i);
      stuetze(cum[i] - rho, false);
      // Im Bogen selbst gilt die geglättete Bahn.
      genau.push(true);
      t.push(cum[i] + rho);
    }
  }
  stuetze(G, false);
  const p = t.map((x) => bahnPunkt(b, (x / G) * L));
  return { ...b, stuetzen: { t, p, genau } };
}

// Punkt der Station s auf einer ringBahn; eine schlichte rohrBahn ist ihre eigene.
function ringBahnPunkt(b, s) {
  const st = b.stuetzen;
  const t = clamp(s / b.L, 0, 1) * b.G;
  if (!st || !(t >= 0 && isFinite(b.G))) return bahnPunkt(b, s);
  const k = Math.max(0, bahnIndex(st.t, t) - 1);
  if (st.genau[k]) return bahnPunkt(b, s);
  const d = st.t[k + 1] - st.t[k];
  return lerp(st.p[k], st.p[k + 1], d > 0 ? clamp((t - st.t[k]) / d, 0, 1) : 0);
}

// Rahmen an einer Station; bei fast senkrechten Stücken trägt das vorige „oben“ die Lage weiter.
// `punkt` legt die Bahn fest: die geglättete (Vorgabe) oder ringBahnPunkt.
function bahnAchsen(b, s, vorherOben, punkt = bahnPunkt) {
  const f = unit(sub(punkt(b, Math.min(b.L, s + 0.03)), punkt(b, Math.max(0, s - 0.03))));
  let oben = sub([0, 0, 1], mul(f, f[2]));
  if (Math.hypot(oben[0], oben[1], oben[2]) > 0.08) oben = unit(oben);
  else if (vorherOben) oben = unit(sub(vorherOben, mul(f, dot(vorherOben, f))));
  else oben = [0, 1, 0];
  return { f, oben, rechts: cross(f, oben) };
}

// Geländehöhe: Mittel der Gebäudeumrisse, sonst der Schachtdeckel, sonst 0.
function gelaendeHoehe() {
  const mittel = (werte) => (werte.length ? werte.reduce((a, b) => a + b, 0) / werte.length : null);
  const umrisse = liste(P && P.gebaeude).flatMap((g) => liste(g).map((p) => Number(p && p[2]))).filter(Number.isFinite);
  const gebaeude = mittel(umrisse);
  if (gebaeude !== null) return gebaeude;
  const deckel = liste(P && P.schaechte).map((s) => Number(s && s.mitte && s.mitte[2])).filter(Number.isFinite);
  const schacht = mittel(deckel);
  return schacht !== null ? schacht : 0;
}
