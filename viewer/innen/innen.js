// innen.js – Innenansicht, das virtuelle Rohr: Zustand, Marken der Feststellungen auf der Wand,
// Wandfarben, Wandnetz und das Bild im eigenen WebGL-Kontext auf #igl.
'use strict';

// Zustand der Innenansicht; der Arbeitsplatz (innenplatz.js) bewegt ihn, das Bild liest ihn.
const I = {
  offen: false,
  m: 0.5,
  yaw: 0,
  pitch: 0,
  fahrt: 0,
  tempo: 0.25,
  gewaehlt: null,
  ziel: null,
  anker: [],
  geaendert: false,
  eigenBis: 0,
  bahn: null,
  netz: null,
  schmutzig: true,
  massnAus: false,
  zuletzt: 0,
  bilder: 0,
  dnStart: 150,
  dnWechsel: [],
  fertig: null,
  dynAus: null,
};
// Das Rohr der Innenansicht folgt einer Bearbeitung an Ort und Stelle beim nächsten Bild.
beimVergessen(() => { I.netz = null; });

// Codes ohne Marke und ohne Knopf: Rohranfang, Rohrende, Schachtanfang, Schachtende.
const INNEN_OHNE = new Set(['BCD', 'BCE', 'BDC', 'BDE']);
const MARKE_STANDARD = [0.91, 0.64, 0.82];
const OEFFNUNG_INNEN = [0.03, 0.04, 0.05];
const WECHSEL_FRAGE = [1, 0.76, 0.42];
const WECHSEL_FARBE = [0.27, 0.89, 0.71];
const INNEN_SEKTOREN = 40;
const ZWEI_PI = 2 * Math.PI;

const innenGezeigt = (e) => !!e && !INNEN_OHNE.has(e.code);
const markenFarbe = (code) => (KIND[code] || MARKE_STANDARD).slice();
const uhrRest = (h) => ((Number(h) % 12) + 12) % 12;
const uhrWinkel = (h) => (uhrRest(h) / 12) * ZWEI_PI;
const winkelRest = (x) => ((x % ZWEI_PI) + ZWEI_PI) % ZWEI_PI;

// Winkelunterschied in −π … π.
function winkelDiff(a, b) {
  const d = winkelRest(a - b);
  return d > Math.PI ? d - ZWEI_PI : d;
}

// Stationslänge des Rohrs, wie Bahn und Schieber sie nehmen.
function innenLaenge(l) {
  return rohrBahn(l).L;
}

// Haken der Innenansicht für eine Vorschau, die sich beim Laden einträgt (sanierung.js). Rohr und
// Arbeitsplatz rufen nur sie; ohne Vorschau ist das Rohr „wie inspiziert“ und nichts spielt.
const innenHaken = {
  modus: () => 'vorher',       // „vorher“, „spielt“ oder „nachher“
  takt: () => false,           // ein Bild der Vorschau; true, solange sie die Kamera führt
  leitungGewaehlt: () => {},   // eine Leitung wurde in die Innenansicht übernommen
  schieberGezogen: () => {},   // der Meterschieber wurde bewegt, während die Vorschau spielt
  bericht: () => null,         // Zustand der Vorschau für die Automatisierung
};

// ---- Marken

const UHR_BEREICH = /(\d{1,2})\s*-\s*(\d{1,2})\s*Uhr/;
const UHR_PUNKT = /(\d{1,2})\s*Uhr/;

// Lage einer Feststellung auf dem Umfang: erst der Text, dann die gespeicherten Uhrzeiten.
function markenLage(e) {
  const text = e.text === undefined || e.text === null ? '' : String(e.text);
  const bereich = UHR_BEREICH.exec(text);
  if (bereich) {
    const [h0, h1] = [Number(bereich[1]), Number(bereich[2])];
    return { art: uhrRest(h0) === uhrRest(h1) ? 'voll' : 'bogen', a0: uhrWinkel(h0), a1: uhrWinkel(h1) };
  }
  const punkt = UHR_PUNKT.exec(text);
  if (punkt) return { art: 'punkt', a0: uhrWinkel(punkt[1]), a1: uhrWinkel(punkt[1]) };
  const uhr = liste(e.uhr).map(Number);
  if (uhr.some((h) => !isFinite(h))) return { art: 'voll', a0: 0, a1: 0 };
  if (uhr.length === 2 && uhrRest(uhr[0]) !== uhrRest(uhr[1])) return { art: 'bogen', a0: uhrWinkel(uhr[0]), a1: uhrWinkel(uhr[1]) };
  if (uhr.length >= 1 && uhrRest(uhr[0]) !== 0) return { art: 'punkt', a0: uhrWinkel(uhr[0]), a1: uhrWinkel(uhr[0]) };
  // Ohne Lage, und nur „12“ gespeichert: die Programme schreiben 12 auch für „rundum“.
  return { art: 'voll', a0: 0, a1: 0 };
}

function marken(l) {
  const rohrRadius = dnWert(l.dn) / 2000;
  const aus = [];
  for (const e of feststellungen(l)) {
    const st = Number(e && e.station);
    if (!innenGezeigt(e) || !isFinite(st)) continue;
    // Ein Streckenschaden färbt die Wand von seinem Anfang bis zu seinem Ende.
    const bis = Number(e.stationBis);
    const marke = { st: Math.min(st, isFinite(bis) ? bis : st), bis: Math.max(st, isFinite(bis) ? bis : st),
      col: markenFarbe(e.code), ...markenLage(e) };
    if (e.code === 'BCA') {
      const d = Number(e.wert1);
      marke.art = 'loch';
      // Der Zulauf kann nicht breiter als das Rohr sein: höchstens 90 % seines Radius.
      marke.rr = Math.min(0.9 * rohrRadius, (d > 0 ? d : 100) / 2000);
    }
    aus.push(marke);
  }
  return aus;
}

// ---- Farben

// Wie die realistischen Innenfarben des Plans, aber Guss wird zuerst erkannt.
function materialfarbe(material) {
  const m = String(material === undefined || material === null ? '' : material).toLowerCase();
  const guss = m.includes('guss') || m === 'gg';
  const [, , realistisch] = guss ? ROHR_FARBEN[3] : ROHR_FARBEN.find(([passt]) => passt(m));
  return realistisch[1].slice();
}

function markeTrifft(mk, d, w, r, ds) {
  if (mk.art === 'loch') {
    const abst = Math.hypot(d, winkelDiff(w, mk.a0) * r);
    if (abst < mk.rr) return OEFFNUNG_INNEN;
    return abst < mk.rr + 0.018 ? mk.col : null;
  }
  if (Math.abs(d) > Math.max(0.03, 0.75 * ds)) return null;
  if (mk.art === 'voll') return mk.col;
  if (mk.art === 'punkt') return Math.abs(winkelDiff(w, mk.a0)) < 0.3 ? mk.col : null;
  return winkelRest(w - mk.a0) <= winkelRest(mk.a1 - mk.a0) ? mk.col : null;
}

// Farbe eines Vierecks ab Station s, Länge ds, Sektormitte w, Radius r, Ring j, Sektor k.
function wandfarbe(basis, markenListe, s, w, r, ds, j, k) {
  let f = 1;
  if (Math.abs(winkelDiff(w, Math.PI)) < 0.45) f *= 0.78;
  const h = ((Math.imul(j, 73856093) ^ Math.imul(k, 19349663)) >>> 0) % 100;
  f *= 1 + h / 1250 - 0.04;
  if (Math.floor(s + ds) !== Math.floor(s) && s > 0.01) f *= 1.45;
  for (const mk of markenListe) {
    // Abstand zur Marke, bei einem Streckenschaden zu seinem Bereich st … bis.
    const m = s + ds / 2, bis = mk.bis === undefined ? mk.st : mk.bis;
    const d = m < mk.st ? m - mk.st : m > bis ? m - bis : 0;
    if (Math.abs(d) > 0.25) continue;
    const c = markeTrifft(mk, d, w, r, ds);
    if (c) return c.slice();
  }
  return basis.map((x) => x * f);
}

// ---- Maßnahmen auf der Wand

// Die gezeigten Maßnahmen der Leitung; ohne Maßnahmenmodul, abgeschaltet oder in der Vorschau keine.
function gezeigteMassnahmen(l) {
  if (I.massnAus || innenHaken.modus() !== 'vorher' || typeof massnahmenVon !== 'function' || typeof hexFarbe !== 'function') return [];
  return liste(massnahmenVon(l)).filter((mm) => mm && isFinite(Number(mm.von)) && isFinite(Number(mm.bis)));
}

function massnKennung(gezeigt) {
  return JSON.stringify(gezeigt.map((mm) => [mm.von, mm.bis, mm.farbe]));
}

// Spannen der Maßnahmen, die kürzeste zuerst; Punktmaßnahmen werden auf 20 cm verbreitert.
function massnSpannen(gezeigt) {
  return gezeigt.map((mm) => {
    let von = Number(mm.von), bis = Number(mm.bis);
    if (bis - von < 0.05) { von -= 0.1; bis += 0.1; }
    return { von, bis, col: hexFarbe(mm.farbe) };
  }).sort((a, b) => (a.bis - a.von) - (b.bis - b.von));
}

const mischen = (c, f, t) => c.map((x, i) => x * (1 - t) + f[i] * t);

// Tönung einer Reihe mit Mittelstation c; v ist der Winkelabstand des Sektors von der Sohle.
function massnTon(col, spannen, c, v) {
  const an = spannen.filter((sp) => sp.von <= c && c <= sp.bis);
  if (!an.length) return col;
  const rand = an.find((sp) => c - sp.von < 0.05 || sp.bis - c < 0.05);
  if (rand) return rand.col.slice();
  // Längere überlappende Maßnahmen laufen als schmale Streifen entlang der Sohle weiter.
  for (let i = 1; i <= 4 && i < an.length; i++) {
    if ((i - 1) * 0.3 <= v && v < i * 0.3) return mischen(col, an[i].col, 0.85);
  }
  const kurz = an[0];
  return mischen(col, kurz.col, kurz.bis - kurz.von >= 3 ? 0.35 : 0.7);
}

// ---- Wandnetz

// rohrZustand in Stufen: er ändert sich nur an den Stationen der wirksamen Wechsel.
function zustandStufen(l) {
  const stationen = [...new Set(wirksameWechsel(l).map((c) => wechselZahl(c.station)).filter(isFinite))].sort((a, b) => a - b);
  const stufen = stationen.map((x) => ({ x, z: rohrZustand(l, x) }));
  const anfang = rohrZustand(l, -Infinity);
  return (s) => {
    let z = anfang;
    for (const st of stufen) {
      if (st.x > s + 1e-7) break;
      z = st.z;
    }
    return z;
  };
}

// Erster Wechsel (auch unbestätigt) in der um 2 cm verbreiterten Reihe A … B.
function wechselIn(wechselListe, a, b) {
  return wechselListe.find((c) => c.x >= a - 0.02 && c.x < b + 0.02) || null;
}

function baueNetz(l) {
  const zustand = zustandStufen(l);
  // Die Bahn des Rohrkörpers im Plan: dieselben Querschnitte an den inneren Punkten.
  const b = ringBahn(rohrBahn(l), (s) => innenRadius(zustand(s).dn));
  const L = b.L, N = INNEN_SEKTOREN;
  const ds = Math.max(0.04, L / 1400);
  const n = Math.max(1, Math.ceil(L / ds - 1e-6));
  const mk = marken(l);
  const gezeigt = gezeigteMassnahmen(l);
  const spannen = massnSpannen(gezeigt);
  const wechselListe = alleWechsel(l).map((c) => ({ x: wechselZahl(c.station), frage: c.status === 'vorschlag' }))
    .filter((c) => isFinite(c.x));

  // Ringe: N + 1 Punkte mit Normalen zur Achse; „oben“ wird von Ring zu Ring weitergereicht.
  const ringe = [];
  let oben = null;
  for (let j = 0; j <= n; j++) {
    const s = j === n ? L : j * ds;
    const fr = bahnAchsen(b, s, oben, ringBahnPunkt);
    oben = fr.oben;
    const mitte = ringBahnPunkt(b, s);
    const r = zustand(s).dn / 2000;
    const pkt = [];
    for (let k = 0; k <= N; k++) {
      const a = (ZWEI_PI * k) / N;
      const richtung = add(mul(fr.oben, Math.cos(a)), mul(fr.rechts, Math.sin(a)));
      pkt.push([add(mitte, mul(richtung, r)), mul(richtung, -1)]);
    }
    ringe.push({ s, pkt });
  }

  const daten = new Float32Array(n * N * 6 * 9);
  let o = 0;
  const ecke = ([p, nv], c) => {
    daten[o++] = p[0]; daten[o++] = p[1]; daten[o++] = p[2];
    daten[o++] = nv[0]; daten[o++] = nv[1]; daten[o++] = nv[2];
    daten[o++] = c[0]; daten[o++] = c[1]; daten[o++] = c[2];
  };
  for (let j = 0; j < n; j++) {
    const A = ringe[j], B = ringe[j + 1];
    const c = (A.s + B.s) / 2;
    const z = zustand(c);
    const basis = materialfarbe(z.material);
    const r = z.dn / 2000;
    const wechsel = wechselIn(wechselListe, A.s, B.s);
    // Nur Marken in Reichweite der Reihe; wandfarbe überginge die anderen ohnehin.
    const nah = mk.filter((x) => c >= x.st - 0.25 && c <= (x.bis === undefined ? x.st : x.bis) + 0.25);
    for (let k = 0; k < N; k++) {
      const w = (ZWEI_PI * (k + 0.5)) / N;
      let col;
      if (wechsel) col = wechsel.frage ? WECHSEL_FRAGE : WECHSEL_FARBE;
      else col = massnTon(wandfarbe(basis, nah, A.s, w, r, B.s - A.s, j, k), spannen, c, Math.abs(winkelDiff(w, Math.PI)));
      ecke(A.pkt[k], col); ecke(B.pkt[k], col); ecke(B.pkt[k + 1], col);
      ecke(A.pkt[k], col); ecke(B.pkt[k + 1], col); ecke(A.pkt[k + 1], col);
    }
  }

  I.bahn = b;
  I.netz = { ecken: daten.length / 9, leitung: l, projekt: P, massn: massnKennung(gezeigt) };
  I.dnStart = dnWert(l.dn);
  I.dnWechsel = wirksameWechsel(l).filter((c) => c.typ === 'dn');
  innenHochladen('wand', daten, false);
  return daten;
}

// ---- WebGL

let ig = null;          // Kontext der Innenansicht
let igProg = null;
let igLoc = null;
const igPuffer = {};    // wand, fertig, bewegt → { puffer, ecken }

const INNEN_VERTEX = `
attribute vec3 p;
attribute vec3 n;
attribute vec3 c;
uniform mat4 m;
varying vec3 vc;
varying vec3 vp;
varying vec3 vn;
varying float vw;
void main() {
  gl_Position = m * vec4(p, 1.0);
  vc = c;
  vp = p;
  vn = n;
  vw = gl_Position.w;
}`;

// Körnung aus der Weltlage, Lampe an der Kamera: hell in der Nähe, dunkel in der Ferne.
const INNEN_FRAGMENT = `
#ifdef GL_FRAGMENT_PRECISION_HIGH
precision highp float;
#else
precision mediump float;
#endif
varying vec3 vc;
varying vec3 vp;
varying vec3 vn;
varying float vw;
void main() {
  float korn = sin(131.0 * vp.x + 79.0 * vp.y + 97.0 * vp.z) * sin(217.0 * vp.y - 53.0 * vp.z) * 0.05;
  float lampe = clamp(0.97 / (1.0 + 0.9 * vw * vw), 0.03, 1.0);
  gl_FragColor = vec4(clamp(vc * (1.0 + korn) * lampe, 0.0, 1.0), 1.0);
}`;

function initGl() {
  if (ig) return true;
  const c = $('#igl');
  let g = null;
  try {
    g = c ? c.getContext('webgl', { antialias: true }) : null;
  } catch (_) {
    g = null;
  }
  if (!g) return false;
  const p = programm(g, INNEN_VERTEX, INNEN_FRAGMENT);
  ig = g;
  igProg = p;
  igLoc = { p: g.getAttribLocation(p, 'p'), n: g.getAttribLocation(p, 'n'), c: g.getAttribLocation(p, 'c'),
    m: g.getUniformLocation(p, 'm') };
  for (const name of ['wand', 'fertig', 'bewegt']) igPuffer[name] = { puffer: g.createBuffer(), ecken: 0 };
  return true;
}

// Lädt Ecken in einen der drei Puffer; „bewegt“ wird jedes Bild neu gefüllt.
function innenHochladen(name, daten, dynamisch) {
  const ziel = igPuffer[name];
  if (!ig || !ziel) return;
  ziel.ecken = daten.length / 9;
  ig.bindBuffer(ig.ARRAY_BUFFER, ziel.puffer);
  ig.bufferData(ig.ARRAY_BUFFER, daten, dynamisch ? ig.DYNAMIC_DRAW : ig.STATIC_DRAW);
}

function innenPufferZeichnen(name) {
  const q = igPuffer[name];
  if (!q || q.ecken <= 0) return;
  ig.bindBuffer(ig.ARRAY_BUFFER, q.puffer);
  for (const [attr, offset] of [['p', 0], ['n', 12], ['c', 24]]) {
    if (igLoc[attr] < 0) continue; // ungenutzte Attribute entfernt der Übersetzer
    ig.enableVertexAttribArray(igLoc[attr]);
    ig.vertexAttribPointer(igLoc[attr], 3, ig.FLOAT, false, 36, offset);
  }
  ig.drawArrays(ig.TRIANGLES, 0, q.ecken);
}

// Kamera an Station m mit Umsehwinkeln: Auge auf der Achse (der ringBahn b), Blick entlang der Fahrtrichtung.
function innenKamera(b, m, yaw, pitch, seitenverhaeltnis) {
  const s = Math.max(0.03, Math.min(m, b.L - 0.03));
  const auge = ringBahnPunkt(b, s);
  const fr = bahnAchsen(b, s, undefined, ringBahnPunkt);
  const cp = Math.cos(pitch);
  const blick = add(add(mul(fr.f, cp * Math.cos(yaw)), mul(fr.rechts, cp * Math.sin(yaw))), mul(fr.oben, Math.sin(pitch)));
  return mm(persp(1.35, seitenverhaeltnis, 0.008, 60), look(auge, add(auge, blick), fr.oben));
}

function zeichne() {
  const l = leitungen()[sel];
  if (!I.offen || !l || !ig) return;
  const kennung = massnKennung(gezeigteMassnahmen(l));
  if (!I.netz || I.netz.leitung !== l || I.netz.projekt !== P || I.netz.massn !== kennung) baueNetz(l);
  const c = ig.canvas;
  const d = Math.min(window.devicePixelRatio || 1, 2);
  const w = Math.max(1, Math.floor(c.clientWidth * d)), h = Math.max(1, Math.floor(c.clientHeight * d));
  if (c.width !== w || c.height !== h) { c.width = w; c.height = h; }
  ig.viewport(0, 0, w, h);
  ig.clearColor(0, 0, 0, 1);
  ig.clear(ig.COLOR_BUFFER_BIT | ig.DEPTH_BUFFER_BIT);
  ig.enable(ig.DEPTH_TEST);
  ig.useProgram(igProg);
  ig.uniformMatrix4fv(igLoc.m, false, new Float32Array(innenKamera(I.bahn, I.m, I.yaw, I.pitch, w / h)));
  innenPufferZeichnen('wand');
  if (innenHaken.modus() !== 'vorher') {
    innenPufferZeichnen('fertig');
    innenPufferZeichnen('bewegt');
  }
  I.bilder++;
}
