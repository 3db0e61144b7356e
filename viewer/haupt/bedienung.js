// bedienung.js – Zeiger, Gesten und Rad über dem Plan, Antippen und Ortsbestimmung.
'use strict';

const ptr = new Map();   // Zeiger-id → letzte Lage {x, y} in CSS-Pixeln des Fensters
let gesture = null;      // letzte Zwei-Finger-Lage {d, mid}
let moved = false;       // der laufende Druck ist ein Ziehen geworden
let planKlick = null;    // Rückruf für das nächste Antippen (nur die Autorenanwendung setzt ihn)

// Kamerarichtungen zum Verschieben: rechts bleibt waagrecht, beide stehen senkrecht zur Blickrichtung.
function kameraRechts() {
  return [-Math.sin(cam.yaw), Math.cos(cam.yaw), 0];
}
function kameraOben() {
  const s = Math.sin(cam.pitch);
  return [-s * Math.cos(cam.yaw), -s * Math.sin(cam.yaw), Math.cos(cam.pitch)];
}

// Verschiebt das Ziel so, dass die Szene dem Zeiger folgt; k ≈ Meter je CSS-Pixel am Ziel.
function verschieben(dx, dy) {
  const k = cam.dist / (canvas.clientHeight || 1);
  cam.target = add(cam.target, add(mul(kameraRechts(), -dx * k), mul(kameraOben(), dy * k)));
}

const zweiFinger = () => {
  const [a, b] = [...ptr.values()];
  return { d: Math.hypot(b.x - a.x, b.y - a.y), mid: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 } };
};

function zeigerDruck(ev) {
  // Erfundene Zeiger (etwa aus Tests) kennt der Browser nicht; ohne Fang geht es trotzdem.
  try { canvas.setPointerCapture(ev.pointerId); } catch (_) { /* kein Fang möglich */ }
  ptr.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
  moved = false;
  gesture = null;
}

function zeigerZug(ev) {
  const vorher = ptr.get(ev.pointerId);
  if (!vorher) return;
  const dx = ev.clientX - vorher.x, dy = ev.clientY - vorher.y;
  ptr.set(ev.pointerId, { x: ev.clientX, y: ev.clientY });
  if (ptr.size === 1) {
    // Die Schwelle gilt je Ereignis: langsames Ziehen dreht, bleibt aber ein Antippen.
    if (Math.abs(dx) + Math.abs(dy) > 2) moved = true;
    if ((ev.buttons & 6) || ev.shiftKey) {
      verschieben(dx, dy);
    } else {
      cam.yaw -= dx * 0.008;
      cam.pitch = clamp(cam.pitch + dy * 0.008, -1.45, 1.55);
    }
  } else if (ptr.size === 2) {
    moved = true;
    const jetzt = zweiFinger();
    // Liegen beide Finger aufeinander, gibt es kein Verhältnis; dann nur die Lage merken.
    if (gesture && gesture.d > 0 && jetzt.d > 0) {
      cam.dist = clamp(cam.dist * gesture.d / jetzt.d, 1, 500);
      verschieben(jetzt.mid.x - gesture.mid.x, jetzt.mid.y - gesture.mid.y);
    }
    gesture = jetzt;
  }
  redraw();
}

function zeigerLos(ev) {
  if (!ptr.delete(ev.pointerId)) return;
  gesture = null;
  if (moved || !P || ptr.size > 0) return;
  const r = canvas.getBoundingClientRect();
  if (!r.width || !r.height) return;
  tippen((ev.clientX - r.left) * canvas.width / r.width, (ev.clientY - r.top) * canvas.height / r.height);
}

function zeigerAbbruch(ev) {
  ptr.delete(ev.pointerId);
  gesture = null;
}

// Das Rad zoomt zum Zeiger hin: die Kamera wird um einen Punkt auf dem Sehstrahl unter dem Zeiger
// gestreckt (in Zieltiefe), so bleibt alles auf diesem Strahl unter dem Zeiger stehen.
function rad(ev) {
  ev.preventDefault();
  // Weiter als 500 m zoomt das Rad nicht hinaus; steht die Kamera weiter weg (ein ganzes Netz
  // eingerahmt), bleibt sie dort die Grenze, statt beim ersten Dreh auf 500 m zu springen.
  const neu = clamp(cam.dist * Math.exp(0.001 * ev.deltaY), 1, Math.max(500, cam.dist));
  const anker = cam.dist > 0 ? zeigerAnker(ev.clientX, ev.clientY) : null;
  if (anker) cam.target = add(anker, mul(sub(cam.target, anker), neu / cam.dist));
  cam.dist = neu;
  redraw();
}

// Der Punkt auf dem Sehstrahl durch den Zeiger (Fensterkoordinaten), der so tief liegt wie das Ziel;
// null außerhalb des Plans. Aus der Kamera selbst, nicht aus M: mehrere Raddrehungen können vor dem
// nächsten Bild kommen.
function zeigerAnker(cx, cy) {
  const r = canvas.getBoundingClientRect();
  if (!r.width || !r.height) return null;
  const nx = (cx - r.left) / r.width * 2 - 1, ny = 1 - (cy - r.top) / r.height * 2;
  const auge = kameraAuge(), z = unit(sub(auge, cam.target)), x = unit(cross([0, 0, 1], z)), y = cross(z, x);
  const t = Math.tan(SICHTWINKEL / 2);
  const weg = add(mul(z, -1), add(mul(x, nx * t * canvas.width / canvas.height), mul(y, ny * t)));
  const anker = add(auge, mul(weg, cam.dist));
  return anker.every(Number.isFinite) ? anker : null;
}

function planKlickSetzen(f) {
  planKlick = typeof f === 'function' ? f : null;
  canvas.style.cursor = planKlick ? 'crosshair' : '';
}

// Antippen an Canvas-Pixel x, y: erst ein wartender Ortsrückruf, dann die Beiträge (etwa ein
// Schachtdeckel), sonst die nächste Leitung.
function tippen(x, y) {
  if (planKlick) {
    const f = planKlick;
    planKlickSetzen(null);
    f(planPunktAus(x, y));
    return;
  }
  for (const f of beitragsListe('antippen')) if (f(x, y)) return;
  const i = leitungAmPunkt(x, y);
  if (i >= 0 && typeof selectLine === 'function') selectLine(i);
}

const toleranz = (css) => css * (window.devicePixelRatio || 1);

// Bildschirmabstand von (x, y) zur Strecke a–b und der geklemmte Parameter; eine Strecke ohne
// Bildlänge zählt als Länge 1, damit nicht durch 0 geteilt wird.
function streckenAbstand(x, y, a, b) {
  const ux = b[0] - a[0], uy = b[1] - a[1];
  const t = clamp(((x - a[0]) * ux + (y - a[1]) * uy) / (ux * ux + uy * uy || 1), 0, 1);
  return { t, d: Math.hypot(x - (a[0] + ux * t), y - (a[1] + uy * t)) };
}

// Ruft f(l, i, A, B, pa, pb, acc) für jede Strecke der ungeglätteten Achsen, deren Enden vor der
// Kamera liegen; acc ist die gezeichnete Länge vor der Strecke.
function achsStrecken(f) {
  leitungen().forEach((l, i) => {
    const pts = liste(l.achse);
    let acc = 0;
    for (let j = 1; j < pts.length; j++) {
      const pa = project(pts[j - 1]), pb = project(pts[j]);
      if (pa[2] > 0 && pb[2] > 0) f(l, i, pts[j - 1], pts[j], pa, pb, acc);
      acc += abstand(pts[j - 1], pts[j]);
    }
  });
}

// Index der nächsten Leitung innerhalb von 30 CSS-Pixeln, sonst −1. Nur ein echt kleinerer
// Abstand löst ab: bei Gleichstand gewinnt die frühere Leitung.
function leitungAmPunkt(x, y) {
  if (!P || !M) return -1;
  let best = Infinity, wahl = -1;
  achsStrecken((l, i, A, B, pa, pb) => {
    const { d } = streckenAbstand(x, y, pa, pb);
    if (d < best) { best = d; wahl = i; }
  });
  return best <= toleranz(30) ? wahl : -1;
}

// Ortsangabe zu einem Canvas-Pixel: Schacht, Leitung mit Station oder freies Gelände.
function planPunktAus(x, y) {
  if (!P || !M) return null;

  let best = Infinity, treffer = null;
  for (const s of liste(P.schaechte)) {
    if (!s || !Array.isArray(s.mitte)) continue;
    const q = project(s.mitte);
    if (q[2] <= 0) continue;
    const d = Math.hypot(x - q[0], y - q[1]);
    if (d < best) { best = d; treffer = s; }
  }
  if (treffer && best <= toleranz(30)) {
    return { punkt: treffer.mitte.slice(), bezug: { art: 'schacht', name: treffer.name } };
  }

  best = Infinity;
  treffer = null;
  achsStrecken((l, i, A, B, pa, pb, acc) => {
    const { t, d } = streckenAbstand(x, y, pa, pb);
    if (d < best) { best = d; treffer = { l, A, B, t, acc }; }
  });
  if (treffer && best <= toleranz(22)) {
    const { l, A, B, acc } = treffer;
    // Der Bildparameter gilt nicht auf der Strecke: die Perspektive staucht die ferne Hälfte.
    const strahl = sichtStrahl(x, y);
    const t = strahl ? streckeAmStrahl(A, B, strahl[0], strahl[1], treffer.t) : treffer.t;
    const G = geomLen(l.achse);
    const station = G > 0 ? (acc + abstand(A, B) * t) / G * stationsLaenge(l, G) : 0;
    return {
      punkt: lerp(A, B, t),
      bezug: { art: 'leitung', leitung: l.id, station: Math.round(station * 100) / 100 },
    };
  }

  const strahl = sichtStrahl(x, y);
  if (!strahl) return null;
  const [a, b] = strahl;
  const h = gelaendeHoehe();
  if (Math.abs(b[2] - a[2]) < 1e-9) return null;
  const t = (h - a[2]) / (b[2] - a[2]);
  if (t < 0 || t > 1) return null;
  return { punkt: lerp(a, b, t), bezug: { art: 'frei' } };
}

// Der Sehstrahl durch Canvas-Pixel x, y als Weltpunkte auf der nahen und der fernen Ebene; null,
// wenn die Matrix keine Inverse hat.
function sichtStrahl(x, y) {
  const I = inv4(M);
  if (!I) return null;
  const nx = x / canvas.width * 2 - 1, ny = 1 - y / canvas.height * 2;
  const zurueck = (z) => {
    const v = [0, 1, 2, 3].map((r) => I[r] * nx + I[4 + r] * ny + I[8 + r] * z + I[12 + r]);
    return [v[0] / v[3], v[1] / v[3], v[2] / v[3]];
  };
  return [zurueck(-1), zurueck(1)];
}

// Parameter (0 … 1) des Punkts der Strecke A–B, der der Geraden durch r0 und r1 am nächsten liegt.
// Laufen beide (fast) gleich, hat die Strecke keinen solchen Punkt: dann gilt `ersatz`.
function streckeAmStrahl(A, B, r0, r1, ersatz) {
  const d = sub(B, A), u = sub(r1, r0), w = sub(A, r0);
  const dd = dot(d, d), du = dot(d, u), uu = dot(u, u), dw = dot(d, w), uw = dot(u, w);
  const nenner = dd * uu - du * du;
  if (!(nenner > 1e-12 * dd * uu)) return ersatz;
  return clamp((du * uw - uu * dw) / nenner, 0, 1);
}

// Inverse einer 4×4-Matrix (spaltenweise) über die Adjunkte; null bei Determinante genau 0.
function inv4(m) {
  const e = (r, c) => m[c * 4 + r];
  const unterdet = (r, c) => {
    const zs = [0, 1, 2, 3].filter((i) => i !== r), ss = [0, 1, 2, 3].filter((j) => j !== c);
    const a = (i, j) => e(zs[i], ss[j]);
    return a(0, 0) * (a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1)) -
      a(0, 1) * (a(1, 0) * a(2, 2) - a(1, 2) * a(2, 0)) +
      a(0, 2) * (a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0));
  };
  const kofaktor = (r, c) => ((r + c) % 2 ? -1 : 1) * unterdet(r, c);
  let det = 0;
  for (let c = 0; c < 4; c++) det += e(0, c) * kofaktor(0, c);
  if (det === 0) return null;
  const aus = new Array(16);
  // Die Adjunkte ist die transponierte Kofaktormatrix.
  for (let r = 0; r < 4; r++) {
    for (let c = 0; c < 4; c++) aus[c * 4 + r] = kofaktor(c, r) / det;
  }
  return aus;
}

canvas.addEventListener('pointerdown', zeigerDruck);
canvas.addEventListener('pointermove', zeigerZug);
canvas.addEventListener('pointerup', zeigerLos);
canvas.addEventListener('pointercancel', zeigerAbbruch);
// Aktiv, damit preventDefault das Blättern der Seite verhindert.
canvas.addEventListener('wheel', rad, { passive: false });
// Kein Kontextmenü, sonst unterbräche es das Verschieben mit der rechten Taste.
canvas.addEventListener('contextmenu', (ev) => ev.preventDefault());
