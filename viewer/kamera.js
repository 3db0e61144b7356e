// kamera.js – Orte im großen Plan finden: die Auswahl oder das ganze Netz einrahmen und die Kamera
// dorthin fahren, auch wenn eine Leitung in der Liste gewählt wird.
'use strict';

// Luft um den Rahmen: die Ausdehnung quer zum Blick zählt so viel mehr.
const RAHMEN_LUFT = 1.12;
// Näher als so viele Meter rahmt die Kamera nie, auch ein kurzes Rohr nicht.
const RAHMEN_NAECHSTE = 3;
const FLUG_DAUER_MS = 450;

let kameraFlug = null;   // { von, nach, t0, zuletzt } der laufenden Fahrt

// Ziel und Abstand, mit denen die Kamera in ihrer jetzigen Richtung und Neigung den achsparallelen
// Kasten um alle Punkte ganz zeigt: für jede Ecke die Tiefe, die sie quer zum Blick braucht.
function kameraRahmen(punkte) {
  // Eine Schleife statt Math.min(...): große Netze haben Hunderttausende Achspunkte.
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  for (const p of punkte) {
    if (!Array.isArray(p) || ![0, 1, 2].every((k) => Number.isFinite(p[k]))) continue;
    for (let k = 0; k < 3; k++) {
      lo[k] = Math.min(lo[k], p[k]);
      hi[k] = Math.max(hi[k], p[k]);
    }
  }
  if (!(lo[0] <= hi[0])) return null;
  const mitte = mul(add(lo, hi), 0.5);
  const cp = Math.cos(cam.pitch);
  const zurueck = [cp * Math.cos(cam.yaw), cp * Math.sin(cam.yaw), Math.sin(cam.pitch)];
  const rechts = unit(cross([0, 0, 1], zurueck)), oben = cross(zurueck, rechts);
  const tanV = Math.tan(SICHTWINKEL / 2), tanH = tanV * (canvas.width / canvas.height || 1);
  let dist = RAHMEN_NAECHSTE;
  for (let ecke = 0; ecke < 8; ecke++) {
    const v = sub([0, 1, 2].map((k) => ((ecke >> k) & 1 ? hi[k] : lo[k])), mitte);
    const quer = Math.max(Math.abs(dot(v, rechts)) / tanH, Math.abs(dot(v, oben)) / tanV);
    dist = Math.max(dist, dot(v, zurueck) + RAHMEN_LUFT * quer);
  }
  return Number.isFinite(dist) && mitte.every(Number.isFinite) ? { target: mitte, dist } : null;
}

// Die Punkte, die ein Objekt im Plan einnimmt: eine Leitung mit ihrem Rohr um die Achse, ein
// Schacht mit Deckel, Sohle und Radius.
function objektPunkte(o) {
  if (!o) return [];
  if (Array.isArray(o.mitte)) {
    const [x, y, z] = o.mitte, r = Number(o.radius) > 0 ? Number(o.radius) : 0.5;
    const sohle = Number.isFinite(Number(o.sohle)) && o.sohle !== null ? Number(o.sohle) : z;
    return [[x - r, y - r, Math.min(z, sohle)], [x + r, y + r, Math.max(z, sohle)]];
  }
  const r = aussenRadius(innenRadius(dnWert(o.dn)));
  return liste(o.achse).flatMap((p) => (Array.isArray(p) ? [sub(p, [r, r, r]), add(p, [r, r, r])] : []));
}

function netzPunkte() {
  return [...leitungen(), ...schaechte()].flatMap(objektPunkte);
}

function kameraGleich(a) {
  return cam.dist === a.dist && cam.target.every((x, k) => x === a.target[k]);
}

// Fährt die Kamera weich zu { target, dist }. Bewegt sie jemand anders (Ziehen, Rad, ein Test),
// endet die Fahrt dort, wo sie gerade ist.
function kameraFahren(nach) {
  if (!nach) return;
  kameraFlug = { von: { target: cam.target.slice(), dist: cam.dist }, nach, t0: performance.now(), zuletzt: null };
  kameraFlug.zuletzt = kameraFlug.von;
  requestAnimationFrame(kameraSchritt);
}

function kameraSchritt(jetzt) {
  const f = kameraFlug;
  if (!f) return;
  if (!kameraGleich(f.zuletzt)) {
    kameraFlug = null;
    return;
  }
  const t = clamp((jetzt - f.t0) / FLUG_DAUER_MS, 0, 1), s = t * t * (3 - 2 * t);
  // Der Abstand gleitet im Verhältnis: weite Sprünge wirken so gleichmäßig.
  cam.dist = f.von.dist * Math.pow(f.nach.dist / f.von.dist, s);
  cam.target = f.von.target.map((x, k) => x + (f.nach.target[k] - x) * s);
  if (t >= 1) {
    cam.dist = f.nach.dist;
    cam.target = f.nach.target.slice();
  }
  f.zuletzt = { target: cam.target.slice(), dist: cam.dist };
  redraw();
  if (t < 1) requestAnimationFrame(kameraSchritt);
  else kameraFlug = null;
}

function kameraFaehrt() {
  return kameraFlug !== null;
}

// Rahmt ein Objekt, ohne Angabe die Auswahl (Schacht oder Leitung); auch Listen anderer Teile der
// Seite rufen das, wenn sie etwas gewählt haben.
function auswahlAnfliegen(o = auswahlObjekt()) {
  if (P) kameraFahren(kameraRahmen(objektPunkte(o)));
}

function allesAnfliegen() {
  if (P) kameraFahren(kameraRahmen(netzPunkte()));
}

(function kameraEinrichten() {
  leisteEintragen(['knopf', 'tAuswahl', 'Auf Auswahl', 'Gewählte Leitung oder gewählten Schacht einrahmen'],
    { nach: 'tTop', mitProjekt: true });
  leisteEintragen(['knopf', 'tAlles', 'Alles zeigen', 'Das ganze Netz einrahmen'], { nach: 'tAuswahl', mitProjekt: true });
  $('#tAuswahl').addEventListener('click', () => auswahlAnfliegen());
  $('#tAlles').addEventListener('click', allesAnfliegen);
  // Eine Leitung aus der Liste liegt oft außerhalb des Bildes: die Kamera fährt hin. Ein Tippen im
  // Plan wählt, was schon zu sehen ist, und lässt die Kamera stehen.
  $('#lines').addEventListener('click', (ev) => {
    if (ev.target.closest('button')) auswahlAnfliegen(leitungen()[sel]);
  });
  beitragen('zuruecksetzen', () => { kameraFlug = null; });
  beitragen('listenWahl', () => auswahlAnfliegen());
})();
