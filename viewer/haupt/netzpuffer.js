// netzpuffer.js – Stücke des Plannetzes als Eckpunkte mit Indexliste und die Zeichenbausteine darüber.
'use strict';

// Ein Stück des Netzes: Eckpunkte zu je neun Zahlen (Ort, Normale, Farbe) und Dreiecke als Indizes
// in sie. Ecken, die mehrere Dreiecke teilen (Ringe eines Rohrs, Kugelgitter), stehen nur einmal da;
// die Dreiecke in ihrer Reihenfolge ergeben genau die schlichte Eckenliste.
class NetzPuffer {
  constructor(platz = 64) {
    this.ecken = new Float32Array(platz * 9);
    this.indizes = new Uint32Array(platz * 2);
    this.ne = 0;
    this.ni = 0;
  }
  // Leer für das nächste Stück; die Felder bleiben in ihrer Größe.
  leeren() {
    this.ne = 0;
    this.ni = 0;
    return this;
  }
  ecke(p, n, c) {
    return this.eckeAus(p[0], p[1], p[2], n[0], n[1], n[2], c);
  }
  // Dieselbe Ecke aus einzelnen Zahlen: Rohrringe legen so keine Vektoren je Ecke an.
  eckeAus(px, py, pz, nx, ny, nz, c) {
    if ((this.ne + 1) * 9 > this.ecken.length) {
      const neu = new Float32Array(this.ecken.length * 2);
      neu.set(this.ecken);
      this.ecken = neu;
    }
    const d = this.ecken;
    let i = this.ne * 9;
    d[i++] = px; d[i++] = py; d[i++] = pz;
    d[i++] = nx; d[i++] = ny; d[i++] = nz;
    d[i++] = c[0]; d[i++] = c[1]; d[i] = c[2];
    return this.ne++;
  }
  index(i) {
    if (this.ni >= this.indizes.length) {
      const neu = new Uint32Array(this.indizes.length * 2);
      neu.set(this.indizes);
      this.indizes = neu;
    }
    this.indizes[this.ni++] = i;
  }
  // Ein fertiges Stück mit passend großen Feldern; `an`: wird gezeichnet.
  fertig() {
    return { ecken: this.ecken.slice(0, this.ne * 9), indizes: this.indizes.slice(0, this.ni), an: true };
  }
}

// Ein NetzPuffer, der je Ecke die Nummer ihrer Farbe (als Feld, nach Identität) festhält: so lässt
// sich ein Stück später nur umfärben.
class FarbPuffer extends NetzPuffer {
  constructor() {
    super();
    this.nummern = new Uint16Array(64);
    this.leeren();
  }
  leeren() {
    super.leeren();
    this.grundfarben = [];
    this.nummer = new Map();
    this.letzte = null;
    this.letzteNr = 0;
    return this;
  }
  eckeAus(px, py, pz, nx, ny, nz, c) {
    // Meist dieselbe Farbe wie die Ecke davor: dann ohne Nachschlagen.
    let nr = c === this.letzte ? this.letzteNr : this.nummer.get(c);
    if (nr === undefined) {
      nr = this.grundfarben.length;
      this.grundfarben.push(c);
      this.nummer.set(c, nr);
    }
    this.letzte = c;
    this.letzteNr = nr;
    if (this.ne >= this.nummern.length || nr > 0xffff && this.nummern instanceof Uint16Array) {
      const neu = new (nr > 0xffff ? Uint32Array : this.nummern.constructor)(this.nummern.length * 2);
      neu.set(this.nummern);
      this.nummern = neu;
    }
    this.nummern[this.ne] = nr;
    return super.eckeAus(px, py, pz, nx, ny, nz, c);
  }
}

// Senke über einer Funktion v(p, n, c), die jede Dreiecksecke einzeln bekommt (so rufen Module
// und Tests rohrNetz auf).
class EbeneSenke {
  constructor(v) { this.v = v; this.liste = []; }
  ecke(p, n, c) { this.liste.push([p, n, c]); return this.liste.length - 1; }
  eckeAus(px, py, pz, nx, ny, nz, c) { return this.ecke([px, py, pz], [nx, ny, nz], c); }
  index(i) { const [p, n, c] = this.liste[i]; this.v(p, n, c); }
}

const senkeVon = (s) => (typeof s === 'function' ? new EbeneSenke(s) : s);

// Richtungen des Kugelgitters: (N + 1)² Punkte zu (θ, φ) = (πi/N, 2πj/N), Zeile i.
function kugelGitter(N) {
  const aus = [];
  for (let i = 0; i <= N; i++) {
    for (let j = 0; j <= N; j++) {
      const th = (Math.PI * i) / N, ph = (2 * Math.PI * j) / N;
      aus.push([Math.sin(th) * Math.cos(ph), Math.sin(th) * Math.sin(ph), Math.cos(th)]);
    }
  }
  return aus;
}

// Vierecke des Kugelgitters als Dreiecke 1-2-3 und 1-3-4; `k(i, j)` gibt den Index der Gitterecke.
function kugelDreiecke(N, k, index) {
  for (let i = 0; i < N; i++) {
    for (let j = 0; j < N; j++) {
      const a = k(i, j), b = k(i + 1, j), c = k(i + 1, j + 1), d = k(i, j + 1);
      index(a); index(b); index(c);
      index(a); index(c); index(d);
    }
  }
}

// Cosinus und Sinus von 2πk/N für k = 0 … N, je N einmal gerechnet.
const kreisWinkelSpeicher = new Map();
function kreisWinkel(N) {
  let w = kreisWinkelSpeicher.get(N);
  if (!w) {
    w = { cos: [], sin: [] };
    for (let k = 0; k <= N; k++) {
      const wk = (2 * Math.PI * k) / N;
      w.cos.push(Math.cos(wk));
      w.sin.push(Math.sin(wk));
    }
    kreisWinkelSpeicher.set(N, w);
  }
  return w;
}
// Eckennummern der beiden Ringe eines Zylinders, wiederverwendet.
let zylinderIa = [], zylinderIb = [];

// Die Zeichenbausteine über einer Senke (NetzPuffer, EbeneSenke oder Funktion v); Module bekommen
// sie von buildMesh.
function bausteine(senke) {
  const s = senkeVon(senke);
  const v = (p, n, c) => s.index(s.ecke(p, n, c));
  // Viereck p, q, s, t als Dreiecke p-q-s und p-s-t, je Ecke mit eigener Normale.
  const viereck = (p, q, t3, t4, np, nq, ns, nt, col) => {
    const a = s.ecke(p, np, col), b = s.ecke(q, nq, col), c = s.ecke(t3, ns, col), d = s.ecke(t4, nt, col);
    s.index(a); s.index(b); s.index(c);
    s.index(a); s.index(c); s.index(d);
  };
  // Ringpunkte komponentenweise (dieselbe Rechnung wie add(mul(u, cos), mul(w, sin))): Umrisse und
  // Stockwerke großer Projekte sind Zehntausende Zylinder.
  const cyl = (a, b, r, col, N = 14) => {
    const t = unit(sub(b, a));
    const bezug = Math.abs(t[2]) > 0.9 ? [1, 0, 0] : [0, 0, 1];
    const u = unit(cross(t, bezug)), w = cross(t, u);
    const { cos, sin } = kreisWinkel(N);
    const ia = zylinderIa.length > N ? zylinderIa : (zylinderIa = new Array(2 * N + 2));
    const ib = zylinderIb.length > N ? zylinderIb : (zylinderIb = new Array(2 * N + 2));
    for (let k = 0; k <= N; k++) {
      const c = cos[k], sn = sin[k];
      const p0 = u[0] * c + w[0] * sn, p1 = u[1] * c + w[1] * sn, p2 = u[2] * c + w[2] * sn;
      ia[k] = s.eckeAus(a[0] + p0 * r, a[1] + p1 * r, a[2] + p2 * r, p0, p1, p2, col);
      ib[k] = s.eckeAus(b[0] + p0 * r, b[1] + p1 * r, b[2] + p2 * r, p0, p1, p2, col);
    }
    for (let k = 0; k < N; k++) {
      s.index(ia[k]); s.index(ib[k]); s.index(ib[k + 1]);
      s.index(ia[k]); s.index(ib[k + 1]); s.index(ia[k + 1]);
    }
  };
  const ball = (c, r, col, N = 10) => {
    const idx = kugelGitter(N).map((d) => s.ecke(add(c, mul(d, r)), d, col));
    kugelDreiecke(N, (i, j) => idx[i * (N + 1) + j], (i) => s.index(i));
  };
  const line = (pts, r, col) => {
    for (let i = 1; i < pts.length; i++) cyl(pts[i - 1], pts[i], r, col, 6);
  };
  return { v, viereck, cyl, ball, line, senke: s };
}
