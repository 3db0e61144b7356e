// netz.js – die Teile des Plannetzes: Rohrkörper, Pfeile, Revisionsöffnungen, Symbole, Gebäude und Schächte.
'use strict';

// Innen- und Außenradius: Wand 13 % des Innenradius, mindestens 8 mm.
const innenRadius = (dn) => dn / 2000;
const aussenRadius = (r) => r + Math.max(0.008, 0.13 * r);

// Farben [außen, innen] eines ganzen Rohrs aus dem ersten Beitrag „rohrFarbe“, oder null: dann gelten
// die Werkstofffarben der Abschnitte.
function rohrFarbeVon(l) {
  const f = beitragsListe('rohrFarbe')[0];
  return (f && f(l)) || null;
}

// Die Innenfarben, die rohrNetz zuletzt ausgab: so weiß das Umfärben, welche Grundfarbe innen liegt.
let innenFarben = new WeakSet();

// Hohler Rohrkörper, abschnittsweise nach den wirksamen Wechseln, mit Querschnitten nur
// an Abschnittsgrenzen und an den inneren Punkten, wie rohrQuerschnitte sie gibt; `eigene` ersetzt die
// Werkstofffarben.
function rohrNetz(l, hell, v, wirksam = wirksameWechsel(l), eigene = rohrFarbeVon(l)) {
  const { viereck, senke } = bausteine(v);
  const b = rohrBahn(l);
  const N = 20;
  const w0 = ANS.schnitt ? 0.22 * Math.PI : 0, w1 = ANS.schnitt ? 1.78 * Math.PI : 2 * Math.PI;
  // Winkel des Rings einmal je Körper; die Ringpunkte komponentenweise ohne Zwischenvektoren (gleiche
  // Rechnung wie mit add und mul): lange Achsen haben Zehntausende Querschnitte.
  const cosW = [], sinW = [];
  for (let k = 0; k <= N; k++) {
    const w = w0 + ((w1 - w0) * k) / N;
    cosW.push(Math.cos(w));
    sinW.push(Math.sin(w));
  }
  const L = b.L;
  const grenzen = [...new Set([0, ...wirksam.map((c) => Number(c.station)).filter((s) => s > 0 && s < L), L])]
    .sort((x, y) => x - y);
  const zustaende = grenzen.slice(1).map((e, g) => rohrZustand(l, (grenzen[g] + e) / 2, wirksam));
  // Innenradius des Abschnitts, in dem die Station liegt (an einer Grenze der des folgenden).
  const radiusBei = (s) => {
    let g = 1;
    while (g < grenzen.length - 1 && grenzen[g] <= s) g++;
    return innenRadius(zustaende[g - 1].dn);
  };
  const bogen = rohrQuerschnitte(b, radiusBei).stationen;
  let oben = null;
  for (let g = 1; g < grenzen.length; g++) {
    const a = grenzen[g - 1], e = grenzen[g];
    const zustand = zustaende[g - 1];
    const r = innenRadius(zustand.dn), ra = aussenRadius(r);
    const [aussen, innen] = (eigene || rohrFarben(zustand.material)).map((c) => mul(c, hell));
    innenFarben.add(innen);
    const stationen = [a, ...bogen.filter((s) => s > a && s < e), e].sort((x, y) => x - y);
    const ringe = stationen.map((s, nr) => {
      const c = bahnPunkt(b, s);
      const rahmen = bahnAchsen(b, s, oben);
      oben = rahmen.oben;
      // Die Punkte selbst braucht nur ein Ring an einem Ende des Abschnitts oder mit Schnittkanten.
      const behalten = ANS.schnitt || nr === 0 || nr === stationen.length - 1;
      const n = [], aus = [], ein = [], ia = [], ii = [];
      const o = rahmen.oben, q = rahmen.rechts;
      // Nachbarvierecke teilen die Ecken eines Rings: jede steht nur einmal im Puffer.
      for (let k = 0; k <= N; k++) {
        const cw = cosW[k], sw = sinW[k];
        const d0 = o[0] * cw + q[0] * sw, d1 = o[1] * cw + q[1] * sw, d2 = o[2] * cw + q[2] * sw;
        const ax = c[0] + d0 * ra, ay = c[1] + d1 * ra, az = c[2] + d2 * ra;
        const ex = c[0] + d0 * r, ey = c[1] + d1 * r, ez = c[2] + d2 * r;
        ia.push(senke.eckeAus(ax, ay, az, d0, d1, d2, aussen));
        ii.push(senke.eckeAus(ex, ey, ez, d0, d1, d2, innen));
        if (behalten) { n.push([d0, d1, d2]); aus.push([ax, ay, az]); ein.push([ex, ey, ez]); }
      }
      return { f: rahmen.f, n, aus, ein, ia, ii };
    });
    const dreieck = (x, y, z) => { senke.index(x); senke.index(y); senke.index(z); };
    for (let q = 1; q < ringe.length; q++) {
      const R0 = ringe[q - 1], R1 = ringe[q];
      for (let k = 0; k < N; k++) {
        dreieck(R0.ia[k], R1.ia[k], R1.ia[k + 1]); dreieck(R0.ia[k], R1.ia[k + 1], R0.ia[k + 1]);
        dreieck(R0.ii[k + 1], R1.ii[k + 1], R1.ii[k]); dreieck(R0.ii[k + 1], R1.ii[k], R0.ii[k]);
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
      const ja = R.aus.map((p) => senke.ecke(p, R.f, aussen)), ji = R.ein.map((p) => senke.ecke(p, R.f, aussen));
      for (let k = 0; k < N; k++) { dreieck(ja[k], ja[k + 1], ji[k + 1]); dreieck(ja[k], ji[k + 1], ji[k]); }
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

// Was von einer Leitung in jedem Modus gezeichnet wird: Rohr oder Achse, Abzweige, Wechselmarken
// und Revisionsöffnungen; ohne `mitRohr` alles außer dem Rohrkörper, der dann eigens kommt.
function leitungKoerper(bs, l, gewaehlt, mitRohr = true) {
  const r = innenRadius(dnWert(l.dn));
  const ra = ANS.rohre ? aussenRadius(r) : 0.03;
  const alle = alleWechsel(l), wirksam = wirksameWechsel(l);
  if (ANS.rohre) { if (mitRohr) rohrNetz(l, gewaehlt ? 1.25 : 0.82, bs.senke, wirksam); }
  else {
    const eigene = rohrFarbeVon(l);
    bs.line(l.achse, gewaehlt ? 0.035 : 0.02, eigene ? mul(eigene[0], gewaehlt ? 1.25 : 1)
      : gewaehlt ? [0.33, 0.91, 0.82] : [0.4, 0.56, 0.71]);
  }
  for (const z of liste(l.abzweige)) {
    if (z && Array.isArray(z.basis) && Array.isArray(z.spitze)) bs.cyl(z.basis, z.spitze, ANS.rohre ? 0.8 * r : 0.015, [0.34, 0.85, 0.94], 14);
  }
  for (const c of alle) {
    bs.ball(pointAt(l, Number(c.station)), ra * (gewaehlt ? 1.5 : 1.25),
      c.status === 'vorschlag' ? [1, 0.76, 0.42] : [0.27, 0.89, 0.71], 8);
  }
  for (const e of reviListe(l)) reviNetz(bs, l, e, gewaehlt, wirksam);
}

// Fließpfeile einer Leitung (gezeichnet nur mit Beschriftungen).
function leitungPfeile(bs, l, gewaehlt) {
  if (l.fliessrichtung !== 'mit' && l.fliessrichtung !== 'gegen') return;
  const ra = ANS.rohre ? aussenRadius(innenRadius(dnWert(l.dn))) : 0.03;
  const b = rohrBahn(l);
  for (const s of pfeilStationen(b.L)) {
    const { f, oben } = bahnAchsen(b, s);
    const d = l.fliessrichtung === 'mit' ? f : mul(f, -1);
    fliessPfeil(bs, add(bahnPunkt(b, s), mul(oben, ra + 0.12)), d, oben, gewaehlt ? [1, 1, 1] : [0.75, 0.82, 0.9]);
  }
}

// Farbe des Symbols einer Feststellung, oder null für keines: der erste Beitrag „symbolFarbe“
// entscheidet, ohne einen die Farbe ihres Codes.
function symbolFarbe(e) {
  const f = beitragsListe('symbolFarbe')[0];
  return f ? f(e) : KIND[e.code] || null;
}

// Schadenssymbole einer Leitung: je Feststellung mit Farbe eine Kugel an ihrem Ort am Umfang.
// `ort(k, e, ra)` gibt den Ort der k-ten Feststellung; `kugel(c, radius, farbe, N)` nimmt sie.
function leitungSymbole(l, gewaehlt, ort, kugel) {
  const r = innenRadius(dnWert(l.dn));
  const ra = ANS.rohre ? aussenRadius(r) : 0.03;
  const alle = feststellungen(l);
  let symbole = 0;
  for (let k = 0; k < alle.length; k++) {
    const e = alle[k];
    const farbe = symbolFarbe(e);
    if (!farbe) continue;
    if (++symbole > SYMBOLE_HOECHSTENS) {
      logEinmal('Leitung ' + textVon(l.id) + ': nur die ersten ' + SYMBOLE_HOECHSTENS + ' von ' + alle.length +
        ' Feststellungen als Symbol im Plan', 'err');
      break;
    }
    const mitKlasse = e.klasse !== undefined && e.klasse !== null && e.klasse !== '';
    const radius = r * (Array.isArray(e.uhr) && e.uhr.length ? 0.9 : 1.9) * (gewaehlt ? 1 : 0.6) * (mitKlasse ? 1.15 : 1);
    kugel(ort(k, e, ra), radius, farbe, gewaehlt ? 8 : 6);
    for (const s of streckenStationen(e)) kugel(markerPos(l, { ...e, station: s }, ra), 0.8 * radius, farbe, gewaehlt ? 8 : 6);
  }
}

// Ein Streckenschaden zeigt sich auf seiner ganzen Länge: Stationen zwischen Anfang und Ende, höchstens
// 0,25 m auseinander (und nicht mehr als STRECKE_KUGELN).
const STRECKE_KUGELN = 400;
function streckenStationen(e) {
  const bis = e.stationBis;
  if (typeof bis !== 'number' || !isFinite(bis) || !isFinite(e.station)) return [];
  const a = Math.min(e.station, bis), b = Math.max(e.station, bis);
  const n = Math.min(STRECKE_KUGELN, Math.ceil((b - a) / 0.25));
  const aus = [];
  for (let j = 1; j <= n; j++) aus.push(e.station + ((bis - e.station) * j) / n);
  return aus;
}

// Gebäudeumrisse, Schächte und Stockwerke: hängt nur am Projekt und am Schalter der Stockwerke.
function festesNetz(bs) {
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
  for (const b of beitragsListe('festesNetz')) b.bauen(bs);
}
