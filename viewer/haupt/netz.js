// netz.js – baut das eine Dreiecksnetz des Plans: Gebäude, Schächte, Rohre, Pfeile, Marken.
'use strict';

// Wachsender Puffer für Eckpunkte zu je neun Zahlen: Ort, Normale, Farbe.
class NetzPuffer {
  constructor() { this.daten = new Float32Array(1 << 16); this.n = 0; }
  v(p, n, c) {
    if (this.n + 9 > this.daten.length) {
      const neu = new Float32Array(this.daten.length * 2);
      neu.set(this.daten);
      this.daten = neu;
    }
    const d = this.daten;
    let i = this.n;
    d[i++] = p[0]; d[i++] = p[1]; d[i++] = p[2];
    d[i++] = n[0]; d[i++] = n[1]; d[i++] = n[2];
    d[i++] = c[0]; d[i++] = c[1]; d[i++] = c[2];
    this.n = i;
  }
  fertig() { return this.daten.subarray(0, this.n); }
}

// Die Zeichenbausteine über einer Eckpunktsenke v; Module bekommen sie von buildMesh.
function bausteine(v) {
  // Viereck p, q, s, t als Dreiecke p-q-s und p-s-t, je Ecke mit eigener Normale.
  const viereck = (p, q, s, t, np, nq, ns, nt, col) => {
    v(p, np, col); v(q, nq, col); v(s, ns, col);
    v(p, np, col); v(s, ns, col); v(t, nt, col);
  };
  const cyl = (a, b, r, col, N = 14) => {
    const t = unit(sub(b, a));
    const bezug = Math.abs(t[2]) > 0.9 ? [1, 0, 0] : [0, 0, 1];
    const u = unit(cross(t, bezug)), w = cross(t, u);
    for (let k = 0; k < N; k++) {
      const w1 = (2 * Math.PI * k) / N, w2 = (2 * Math.PI * (k + 1)) / N;
      const p = add(mul(u, Math.cos(w1)), mul(w, Math.sin(w1)));
      const q = add(mul(u, Math.cos(w2)), mul(w, Math.sin(w2)));
      const ap = add(a, mul(p, r)), bp = add(b, mul(p, r)), bq = add(b, mul(q, r)), aq = add(a, mul(q, r));
      v(ap, p, col); v(bp, p, col); v(bq, q, col);
      v(ap, p, col); v(bq, q, col); v(aq, q, col);
    }
  };
  const ball = (c, r, col, N = 10) => {
    const richtung = (th, ph) => [Math.sin(th) * Math.cos(ph), Math.sin(th) * Math.sin(ph), Math.cos(th)];
    for (let i = 0; i < N; i++) {
      for (let j = 0; j < N; j++) {
        const d1 = richtung((Math.PI * i) / N, (2 * Math.PI * j) / N);
        const d2 = richtung((Math.PI * (i + 1)) / N, (2 * Math.PI * j) / N);
        const d3 = richtung((Math.PI * (i + 1)) / N, (2 * Math.PI * (j + 1)) / N);
        const d4 = richtung((Math.PI * i) / N, (2 * Math.PI * (j + 1)) / N);
        viereck(add(c, mul(d1, r)), add(c, mul(d2, r)), add(c, mul(d3, r)), add(c, mul(d4, r)), d1, d2, d3, d4, col);
      }
    }
  };
  const line = (pts, r, col) => {
    for (let i = 1; i < pts.length; i++) cyl(pts[i - 1], pts[i], r, col, 6);
  };
  return { v, viereck, cyl, ball, line };
}

// Innen- und Außenradius: Wand 13 % des Innenradius, mindestens 8 mm.
const innenRadius = (dn) => dn / 2000;
const aussenRadius = (r) => r + Math.max(0.008, 0.13 * r);

// Hohler Rohrkörper, abschnittsweise nach den wirksamen Wechseln, mit Querschnitten nur
// an Abschnittsgrenzen und in den geglätteten Bögen.
function rohrNetz(l, hell, v, wirksam = wirksameWechsel(l)) {
  const { viereck } = bausteine(v);
  const b = rohrBahn(l);
  const N = 20;
  const w0 = ANS.schnitt ? 0.22 * Math.PI : 0, w1 = ANS.schnitt ? 1.78 * Math.PI : 2 * Math.PI;
  const L = b.L;
  const grenzen = [...new Set([0, ...wirksam.map((c) => Number(c.station)).filter((s) => s > 0 && s < L), L])]
    .sort((x, y) => x - y);
  const bogen = [];
  for (let i = 1; i < b.pts.length - 1; i++) {
    const rho = bogenRadius(b, i);
    for (let k = -4; k <= 4; k++) bogen.push(((b.cum[i] + (rho * k) / 4) / b.G) * L);
  }
  let oben = null;
  for (let g = 1; g < grenzen.length; g++) {
    const a = grenzen[g - 1], e = grenzen[g];
    const zustand = rohrZustand(l, (a + e) / 2, wirksam);
    const r = innenRadius(zustand.dn), ra = aussenRadius(r);
    const [aussen, innen] = rohrFarben(zustand.material).map((c) => mul(c, hell));
    const stationen = [a, ...bogen.filter((s) => s > a && s < e), e].sort((x, y) => x - y);
    const ringe = stationen.map((s) => {
      const c = bahnPunkt(b, s);
      const rahmen = bahnAchsen(b, s, oben);
      oben = rahmen.oben;
      const n = [], aus = [], ein = [];
      for (let k = 0; k <= N; k++) {
        const w = w0 + ((w1 - w0) * k) / N;
        const d = add(mul(rahmen.oben, Math.cos(w)), mul(rahmen.rechts, Math.sin(w)));
        n.push(d); aus.push(add(c, mul(d, ra))); ein.push(add(c, mul(d, r)));
      }
      return { f: rahmen.f, n, aus, ein };
    });
    for (let q = 1; q < ringe.length; q++) {
      const R0 = ringe[q - 1], R1 = ringe[q];
      for (let k = 0; k < N; k++) {
        viereck(R0.aus[k], R1.aus[k], R1.aus[k + 1], R0.aus[k + 1], R0.n[k], R1.n[k], R1.n[k + 1], R0.n[k + 1], aussen);
        viereck(R0.ein[k + 1], R1.ein[k + 1], R1.ein[k], R0.ein[k], R0.n[k + 1], R1.n[k + 1], R1.n[k], R0.n[k], innen);
      }
      if (ANS.schnitt) {
        for (const k of [0, N]) {
          const n0 = cross(R0.f, R0.n[k]), n1 = cross(R1.f, R1.n[k]);
          viereck(R0.aus[k], R1.aus[k], R1.ein[k], R0.ein[k], n0, n1, n1, n0, innen);
        }
      }
    }
    // Stirnflächen an beiden Enden jedes Abschnitts: ein Nennweitensprung zeigt sich als Stufe.
    for (const R of [ringe[0], ringe[ringe.length - 1]]) {
      for (let k = 0; k < N; k++) viereck(R.aus[k], R.aus[k + 1], R.ein[k + 1], R.ein[k], R.f, R.f, R.f, R.f, aussen);
    }
  }
}

// Fließpfeil: Schaft und Kegel aus zehn Dreiecken über dem Rohr.
function fliessPfeil(bs, m, d, oben, col) {
  const basis = sub(m, mul(d, 0.28)), spitze = add(m, mul(d, 0.28));
  bs.cyl(sub(basis, mul(d, 0.3)), basis, 0.025, col, 6);
  const quer = cross(d, oben);
  for (let k = 0; k < 10; k++) {
    const a1 = (2 * Math.PI * k) / 10, a2 = (2 * Math.PI * (k + 1)) / 10;
    const n1 = add(mul(oben, Math.cos(a1)), mul(quer, Math.sin(a1)));
    const n2 = add(mul(oben, Math.cos(a2)), mul(quer, Math.sin(a2)));
    bs.v(add(basis, mul(n1, 0.09)), n1, col);
    bs.v(add(basis, mul(n2, 0.09)), n2, col);
    bs.v(spitze, d, col);
  }
}

// Revisionsöffnung: Steigrohr, Deckelrand und Deckelscheibe über dem Rohrscheitel.
function reviNetz(bs, l, e, gewaehlt, wirksam = wirksameWechsel(l)) {
  const b = rohrBahn(l);
  const c = bahnPunkt(b, e.station);
  const { f, oben, rechts } = bahnAchsen(b, e.station);
  const rr = innenRadius(rohrZustand(l, e.station, wirksam).dn);
  const ra = ANS.rohre ? aussenRadius(rr) : 0.03;
  const rs = Math.max(0.04, 0.8 * rr);
  const kopf = add(c, mul(oben, ra + 0.13));
  const deckel = add(kopf, mul(oben, 0.03));
  const deckelFarbe = gewaehlt ? [1, 0.93, 0.55] : [0.9, 0.8, 0.45];
  bs.cyl(add(c, mul(oben, 0.6 * ra)), kopf, rs, gewaehlt ? [1, 0.84, 0.25] : [0.85, 0.7, 0.22], 12);
  bs.cyl(kopf, deckel, 1.3 * rs, deckelFarbe, 12);
  for (let k = 0; k < 12; k++) {
    const a1 = (2 * Math.PI * k) / 12, a2 = (2 * Math.PI * (k + 1)) / 12;
    const p1 = add(deckel, mul(add(mul(f, Math.cos(a1)), mul(rechts, Math.sin(a1))), 1.3 * rs));
    const p2 = add(deckel, mul(add(mul(f, Math.cos(a2)), mul(rechts, Math.sin(a2))), 1.3 * rs));
    bs.v(deckel, oben, deckelFarbe); bs.v(p1, oben, deckelFarbe); bs.v(p2, oben, deckelFarbe);
  }
}

// Etwa alle 6 m ein Pfeil, mittig in gleich langen Stücken. Höchstens PFEILE_HOECHSTENS: eine
// unsinnig große Inspektionslänge gäbe sonst mehr Pfeile, als ein Feld fassen kann.
const PFEILE_HOECHSTENS = 1000;
function pfeilStationen(L) {
  const n = Math.min(PFEILE_HOECHSTENS, Math.max(1, Math.round(L / 6)));
  return Array.from({ length: n }, (_, q) => (L * (q + 0.5)) / n);
}

// Jedes Symbol sind einige hundert Eckpunkte: mehr als so viele je Leitung sprengten den Puffer.
const SYMBOLE_HOECHSTENS = 2000;

function leitungNetz(bs, l, gewaehlt) {
  const r = innenRadius(dnWert(l.dn));
  const ra = ANS.rohre ? aussenRadius(r) : 0.03;
  const alle = alleWechsel(l), wirksam = wirksameWechsel(l);
  if (ANS.rohre) rohrNetz(l, gewaehlt ? 1.25 : 0.82, bs.v, wirksam);
  else bs.line(l.achse, gewaehlt ? 0.035 : 0.02, gewaehlt ? [0.33, 0.91, 0.82] : [0.4, 0.56, 0.71]);

  if (ANS.schrift && (l.fliessrichtung === 'mit' || l.fliessrichtung === 'gegen')) {
    const b = rohrBahn(l);
    for (const s of pfeilStationen(b.L)) {
      const { f, oben } = bahnAchsen(b, s);
      const d = l.fliessrichtung === 'mit' ? f : mul(f, -1);
      fliessPfeil(bs, add(bahnPunkt(b, s), mul(oben, ra + 0.12)), d, oben, gewaehlt ? [1, 1, 1] : [0.75, 0.82, 0.9]);
    }
  }
  for (const z of liste(l.abzweige)) {
    if (z && Array.isArray(z.basis) && Array.isArray(z.spitze)) bs.cyl(z.basis, z.spitze, ANS.rohre ? 0.8 * r : 0.015, [0.34, 0.85, 0.94], 14);
  }
  for (const c of alle) {
    bs.ball(pointAt(l, Number(c.station)), ra * (gewaehlt ? 1.5 : 1.25),
      c.status === 'vorschlag' ? [1, 0.76, 0.42] : [0.27, 0.89, 0.71], 8);
  }
  for (const e of feststellungen(l)) if (istRevi(e)) reviNetz(bs, l, e, gewaehlt, wirksam);
  if (ANS.modus === 'sanierung') falls('massnNetz', l, bs.v);
  if (ANS.modus === 'schaden' && ANS.symbole) {
    let symbole = 0;
    for (const e of feststellungen(l)) {
      const farbe = typeof schadenFarbe === 'function' ? schadenFarbe(e) : KIND[e.code] || null;
      if (!farbe) continue;
      if (++symbole > SYMBOLE_HOECHSTENS) {
        logEinmal('Leitung ' + textVon(l.id) + ': nur die ersten ' + SYMBOLE_HOECHSTENS + ' von ' + feststellungen(l).length +
          ' Feststellungen als Symbol im Plan', 'err');
        break;
      }
      const mitKlasse = e.klasse !== undefined && e.klasse !== null && e.klasse !== '';
      const radius = r * (Array.isArray(e.uhr) && e.uhr.length ? 0.9 : 1.9) * (gewaehlt ? 1 : 0.6) * (mitKlasse ? 1.15 : 1);
      bs.ball(markerPos(l, e, ra), radius, farbe, gewaehlt ? 8 : 6);
    }
  }
}

// Das Netz aus dem Projekt neu bauen und als statischen Puffer hochladen.
function buildMesh() {
  const puffer = new NetzPuffer();
  const bs = bausteine(puffer.v.bind(puffer));
  if (P) {
    for (const umriss of liste(P.gebaeude)) bs.line(liste(umriss).filter(Array.isArray), 0.05, [0.55, 0.63, 0.72]);
    const schachtFarbe = [0.7, 0.78, 0.85];
    // Ein Schacht ohne Mitte hat keinen Ort im Plan, auch keine Beschriftung.
    for (const s of liste(P.schaechte)) {
      if (!s || !Array.isArray(s.mitte)) continue;
      const [mx, my, mz] = s.mitte, rad = Number(s.radius), sohle = Number(s.sohle);
      for (const z of [mz, sohle]) {
        const ring = [];
        for (let k = 0; k <= 32; k++) ring.push([mx + rad * Math.cos((k * Math.PI) / 16), my + rad * Math.sin((k * Math.PI) / 16), z]);
        bs.line(ring, 0.025, schachtFarbe);
      }
      for (let k = 0; k < 8; k++) {
        const x = mx + rad * Math.cos((k * Math.PI) / 4), y = my + rad * Math.sin((k * Math.PI) / 4);
        bs.cyl([x, y, sohle], [x, y, mz], 0.015, schachtFarbe, 5);
      }
    }
    falls('geschossNetz', bs.line, bs.cyl);
    leitungen().forEach((l, i) => leitungNetz(bs, l, i === sel));
  }
  netzHochladen(puffer.fertig());
}
