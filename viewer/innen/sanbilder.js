// sanbilder.js – Bilder der Sanierungsvorschau: Röhrenstücke entlang des Rohrs, Stäbe, die Szenen
// je Vorschauart und die sitzenden Liner. Alles rechnet aus den Projektdaten, nichts aus dem Video.
'use strict';

const SAN_GRAU = [0.17, 0.18, 0.2];
const SAN_SCHLAUCH = [0.1, 0.1, 0.11];
const SAN_ROBOTER = [0.9, 0.52, 0.12];
const SAN_ARM = [0.75, 0.76, 0.78];
const SAN_KOPF = [0.6, 0.6, 0.62];
const SAN_FRAESER = [1, 0.85, 0.3];
const SAN_SPAENE = [0.8, 0.7, 0.5];
const SAN_HELL = [0.9, 0.92, 0.95];

const weich = (u) => { const x = clamp(u, 0, 1); return 3 * x * x - 2 * x * x * x; };
const misch = (a, b, u) => a + (b - a) * clamp(u, 0, 1);
const mischPunkt = (a, b, u) => [0, 1, 2].map((k) => misch(a[k], b[k], u));
const nahBei = (r) => Math.max(0.18, 3 * r);

// Bahn und Nennweiten einer Leitung, einmal je Leitung und Projekt: jedes Bild fragt sie oft.
let sanRohrCache = null;
beimVergessen(() => { sanRohrCache = null; });
function sanRohr(l) {
  if (!sanRohrCache || sanRohrCache.l !== l || sanRohrCache.P !== P) {
    const dn = wirksameWechsel(l).filter((c) => c.typ === 'dn').map((c) => ({ x: wechselZahl(c.station), n: wechselZahl(c.wert) }));
    sanRohrCache = { l, P, b: rohrBahn(l), dnStart: dnWert(l.dn), dn };
  }
  return sanRohrCache;
}

// Radius an Station s: die Nennweite, ersetzt durch jeden wirksamen Wechsel bis s.
function radiusBei(s, l = leitungen()[sel]) {
  const r = sanRohr(l);
  let dn = r.dnStart;
  for (const c of r.dn) {
    if (c.x > s + 1e-7) break;
    if (c.n > 0) dn = c.n;
  }
  return dn / 2000;
}

function linerFarbe(m) {
  return hexFarbe(m.farbe).map((c, k) => 0.6 * c + 0.4 * SAN_HELL[k]);
}

// Schattierung eines Liners: kräftige Kante an beiden Enden, heller am Scheitel, feine Linie alle 10 cm.
function linerTon(m) {
  const voll = hexFarbe(m.farbe), grund = linerFarbe(m);
  const von = Number(m.von), bis = Number(m.bis);
  return (s, w) => {
    if (s - von < 0.03 || bis - s < 0.03) return voll;
    const f = (0.8 + 0.2 * Math.cos(w)) * (((s % 0.1) + 0.1) % 0.1 < 0.012 ? 0.9 : 1);
    return grund.map((c) => c * f);
  };
}

// Spätere Liner liegen innen, je 2,5 mm.
function linerRadius(m, s, l = leitungen()[sel]) {
  const i = Math.max(0, massnahmenVon(l).findIndex((x) => x.id === m.id));
  return radiusBei(s, l) - 0.004 - 0.0025 * i;
}

// Lage des Anschlusses: die nächste Öffnungsmarke binnen 0,35 m, sonst 12 Uhr mit 5 cm angenommen.
function abzweigLage(l, station) {
  const loecher = typeof marken === 'function' ? marken(l).filter((mk) => mk.art === 'loch') : [];
  let best = null;
  for (const mk of loecher) if (!best || Math.abs(mk.st - station) < Math.abs(best.st - station)) best = mk;
  if (best && Math.abs(best.st - station) <= 0.35) return { station: best.st, angle: best.a0, radius: best.rr, bekannt: true };
  return { station, angle: 0, radius: 0.05, bekannt: false };
}

// ---- Geometrie

function sanEcke(aus, p, n, c) {
  aus.push(p[0], p[1], p[2], n[0], n[1], n[2], c[0], c[1], c[2]);
}

// Röhre entlang des Rohrs von `von` bis `bis`; Sektoren über einer Öffnung fallen weg.
function rohrStueck(aus, von, bis, radFn, col, opt = {}) {
  const b = opt.bahn || sanRohr(leitungen()[sel]).b;
  const N = opt.N || 24, ds = opt.ds || 0.04, loecher = opt.loch || [], tief = opt.tief || 0;
  const radius = typeof radFn === 'function' ? radFn : () => radFn;
  von = clamp(von, 0, b.L);
  bis = clamp(bis, 0, b.L);
  if (bis - von < 0.004) return;
  const stationen = rasterStationen(von, bis, ds, 0.001);
  let oben = null;
  const ringe = stationen.map((s) => {
    const fr = bahnAchsen(b, s, oben);
    oben = fr.oben;
    let c = bahnPunkt(b, s);
    if (tief) c = sub(c, mul(fr.oben, tief));
    const r = radius(s);
    const punkte = [], normalen = [];
    for (let k = 0; k <= N; k++) {
      const w = (2 * Math.PI * k) / N;
      const n = add(mul(fr.oben, Math.cos(w)), mul(fr.rechts, Math.sin(w)));
      normalen.push(n);
      punkte.push(add(c, mul(n, r)));
    }
    return { s, r, punkte, normalen };
  });
  for (let q = 1; q < ringe.length; q++) {
    const A = ringe[q - 1], B = ringe[q];
    const sm = (A.s + B.s) / 2;
    for (let k = 0; k < N; k++) {
      const w = (2 * Math.PI * (k + 0.5)) / N;
      const imLoch = loecher.some((o) => Math.hypot(sm - o.station, winkelDiff(w, o.angle) * B.r) < o.radius);
      if (imLoch) continue;
      const farbe = typeof col === 'function' ? col(sm, w) : col;
      sanEcke(aus, A.punkte[k], A.normalen[k], farbe); sanEcke(aus, B.punkte[k], B.normalen[k], farbe);
      sanEcke(aus, B.punkte[k + 1], B.normalen[k + 1], farbe);
      sanEcke(aus, A.punkte[k], A.normalen[k], farbe); sanEcke(aus, B.punkte[k + 1], B.normalen[k + 1], farbe);
      sanEcke(aus, A.punkte[k + 1], A.normalen[k + 1], farbe);
    }
  }
}

// Gerader Stab mit Mantel und zwei Endscheiben (Arm, Fräser, Späne, Scheiben).
function stab(aus, p0, p1, rad, col, N = 8) {
  const t = unit(sub(p1, p0));
  const bezug = Math.abs(t[2]) > 0.9 ? [1, 0, 0] : [0, 0, 1];
  const u = unit(cross(t, bezug)), w = cross(t, u);
  for (let k = 0; k < N; k++) {
    const a1 = (2 * Math.PI * k) / N, a2 = (2 * Math.PI * (k + 1)) / N;
    const d1 = add(mul(u, Math.cos(a1)), mul(w, Math.sin(a1)));
    const d2 = add(mul(u, Math.cos(a2)), mul(w, Math.sin(a2)));
    const a = add(p0, mul(d1, rad)), bb = add(p1, mul(d1, rad)), c = add(p1, mul(d2, rad)), d = add(p0, mul(d2, rad));
    sanEcke(aus, a, d1, col); sanEcke(aus, bb, d1, col); sanEcke(aus, c, d2, col);
    sanEcke(aus, a, d1, col); sanEcke(aus, c, d2, col); sanEcke(aus, d, d2, col);
    sanEcke(aus, p0, t, col); sanEcke(aus, a, t, col); sanEcke(aus, d, t, col);
    sanEcke(aus, p1, t, col); sanEcke(aus, bb, t, col); sanEcke(aus, c, t, col);
  }
}

// Scheibe der Dicke 0,004 m quer zum Rohr an Station s, in Fahrtrichtung nach vorn oder hinten.
function sanScheibe(aus, b, s, rad, col, vorwaerts, tief = 0) {
  const fr = bahnAchsen(b, s);
  const p = sub(bahnPunkt(b, s), mul(fr.oben, tief));
  const q = add(p, mul(fr.f, vorwaerts ? 0.004 : -0.004));
  stab(aus, vorwaerts ? p : q, vorwaerts ? q : p, rad, col, 20);
}

// ---- Szenen: bewegte Teile anhängen, Kamerastation und Schritttext liefern

function sanKurz(l, m, t, aus, b) {
  const von = Number(m.von), bis = Number(m.bis);
  const bogen = sanArt(m) === 'bogen';
  const c0 = (von + bis) / 2, r = radiusBei(c0, l), len = Math.max(0.2, bis - von), pl = len + 0.16, nah = nahBei(r);
  const camFest = Math.max(0.05, von - 0.08 - nah), camStart = Math.max(0.05, camFest - 0.8);
  const start = camStart + nah + pl / 2;
  const packer = bogen ? 'Flexibler Packer' : 'Packer';
  const produkt = m.vorschau ? mText(m.typ) : bogen ? 'Bogenliner' : 'Kurzliner';
  let c = c0, rad = r - 0.008, cam = camFest, text;
  if (t < 0.35) {
    const u = weich(t / 0.35);
    c = misch(start, c0, u); rad = 0.55 * r; cam = misch(camStart, camFest, u);
    text = packer + ' mit getränkter Manschette fährt ein';
  } else if (t < 0.55) {
    rad = misch(0.55 * r, r - 0.008, weich((t - 0.35) / 0.2));
    text = packer + ' wird aufgeblasen – die Manschette legt sich an die Rohrwand';
  } else if (t < 0.7) {
    text = 'Aushärten – der ' + produkt + ' verklebt mit der Rohrwand, die Schäden darunter sind überdeckt';
  } else if (t < 0.8) {
    rad = misch(r - 0.008, 0.5 * r, weich((t - 0.7) / 0.1));
    text = packer + ' wird entlastet';
  } else {
    const u = weich((t - 0.8) / 0.2);
    c = misch(c0, start, u); rad = 0.5 * r; cam = misch(camFest, camStart, u);
    text = packer + ' fährt zurück – der ' + produkt + ' sitzt';
  }
  const pv = Math.max(0.01, c - pl / 2), pb = Math.min(b.L - 0.01, c + pl / 2);
  // Gerundete Enden: der Radius fällt auf den letzten 5 cm auf die Hälfte.
  rohrStueck(aus, pv, pb, (s) => rad * Math.min(1, 0.5 + (0.5 * Math.min(s - pv, pb - s)) / 0.05), SAN_GRAU, { bahn: b, N: 20, ds: 0.03 });
  sanScheibe(aus, b, pv, 0.5 * rad, SAN_GRAU, false);
  sanScheibe(aus, b, pb, 0.5 * rad, SAN_GRAU, true);
  if (cam + 0.1 < pv) rohrStueck(aus, cam + 0.1, pv, 0.008, SAN_SCHLAUCH, { bahn: b, N: 8, ds: 0.1, tief: r - 0.014 });
  if (t < 0.55) rohrStueck(aus, c - len / 2, c + len / 2, rad + 0.004, linerFarbe(m), { bahn: b, N: 20, ds: 0.03 });
  return { cam, text };
}

function sanStrecke(l, m, t, aus, b) {
  const von = Number(m.von), bis = Number(m.bis);
  const x = von + (bis - von) * Math.min(1, t / 0.85);
  const cam = clamp(x - Math.max(0.25, 3.3 * radiusBei(x, l)), Math.min(von + 0.05, b.L - 0.05), b.L - 0.05);
  if (t >= 0.85) return { cam, text: 'Der Liner härtet aus – neue, glatte Rohrwand. Anschlüsse sind zunächst überdeckt.' };
  rohrStueck(aus, Math.max(von, cam - 0.7), x, (s) => linerRadius(m, s, l), linerTon(m), { bahn: b });
  const r = linerRadius(m, x, l);
  const kopf = linerFarbe(m).map((c) => Math.min(1, c * 1.15));
  rohrStueck(aus, x, x + 0.14, (s) => r * (1 - 0.62 * weich((s - x) / 0.14)), kopf, { bahn: b, ds: 0.02 });
  if (x + 0.145 < b.L) stab(aus, bahnPunkt(b, x + 0.14), bahnPunkt(b, x + 0.145), 0.38 * r, kopf, 20);
  const anfang = m.vorschau ? mText(m.typ) + ' wird eingebracht' : 'Schlauchliner wird eingestülpt';
  return { cam, text: anfang + ' – ' + meterText(x - von) + ' von ' + meterText(bis - von) };
}

function sanAbzweig(l, m, t, aus, b) {
  const a = abzweigLage(l, Number(m.von));
  const st = a.station, r = radiusBei(st, l);
  const cam = Math.max(0.05, st - nahBei(r) - 0.2), park = cam + 0.1, ziel = Math.max(park, st - 0.17);
  const betroffen = massnahmenVon(l).filter((x) => x.id !== m.id && sanSitzt(x) && Number(x.von) <= st && st <= Number(x.bis));
  const stunde = Math.round((a.angle / (2 * Math.PI)) * 12) || 12;
  let cS = ziel, arm = 1, fraest = false, text;
  if (t < 0.3) {
    cS = misch(park, ziel, weich(t / 0.3)); arm = 0;
    text = 'Fräsroboter fährt zum Anschluss';
  } else if (t < 0.4) {
    arm = weich((t - 0.3) / 0.1);
    text = 'Fräskopf wird ausgerichtet (' + stunde + ' Uhr' + (a.bekannt ? '' : ', Lage angenommen') + ')';
  } else if (t < 0.85) {
    fraest = true;
    text = betroffen.length ? 'Der Liner wird am Anschluss aufgefräst' : 'Der Anschluss wird nachgefräst (an dieser Stelle liegt kein Liner)';
  } else {
    const u = weich((t - 0.85) / 0.15);
    cS = misch(ziel, park, u); arm = 1 - u;
    text = 'Der Anschluss ist wieder offen – der Roboter fährt zurück';
  }
  const offen = clamp((a.radius * (t - 0.4)) / 0.45, 0, a.radius);
  // Das Fenster dieser Maßnahme; baueFertig spart dasselbe aus, solange sie läuft.
  const fenster = [Number(m.von) - 0.4, Number(m.von) + 0.4];
  const loecher = [...(offen > 0 ? [{ station: st, angle: a.angle, radius: offen }] : []), ...loecherFertig(l)];
  for (const x of betroffen) {
    rohrStueck(aus, Math.max(Number(x.von), fenster[0]), Math.min(Number(x.bis), fenster[1]), (s) => linerRadius(x, s, l), linerTon(x),
      { bahn: b, loch: loecher });
  }
  // Roboter: Körper auf der Sohle mit gerundeten Enden, Arm zum Fräspunkt, Fräser mit vier Schneiden.
  const kv = cS - 0.1, kb = cS + 0.1;
  rohrStueck(aus, kv, kb, (s) => 0.3 * r * Math.min(1, 0.6 + (0.4 * Math.min(s - kv, kb - s)) / 0.03), SAN_ROBOTER,
    { bahn: b, N: 14, ds: 0.02, tief: 0.5 * r });
  sanScheibe(aus, b, kv, 0.18 * r, SAN_ROBOTER, false, 0.5 * r);
  const frS = bahnAchsen(b, st);
  const dirH = add(mul(frS.oben, Math.cos(a.angle)), mul(frS.rechts, Math.sin(a.angle)));
  const H = add(bahnPunkt(b, st), mul(dirH, r - 0.012));
  const e1 = frS.f, e2 = cross(dirH, frS.f);
  const frK = bahnAchsen(b, kb);
  const fuss = sub(bahnPunkt(b, kb), mul(frK.oben, 0.5 * r));
  stab(aus, fuss, add(fuss, mul(frK.f, 0.004)), 0.18 * r, SAN_ROBOTER, 20);
  const ruhe = add(fuss, mul(frK.f, 0.08));
  const phi = 7 * SAN.zeit;
  const spitze = fraest ? add(H, mul(add(mul(e1, Math.cos(phi)), mul(e2, Math.sin(phi))), 0.9 * offen)) : mischPunkt(ruhe, H, arm);
  stab(aus, fuss, spitze, 0.007, SAN_ARM);
  stab(aus, sub(spitze, mul(dirH, 0.016)), add(spitze, mul(dirH, 0.004)), 0.011, SAN_KOPF);
  for (let k = 0; k < 4; k++) {
    const psi = 25 * SAN.zeit + (k * Math.PI) / 2;
    stab(aus, spitze, add(spitze, mul(add(mul(e1, Math.cos(psi)), mul(e2, Math.sin(psi))), 0.018)), 0.004, SAN_FRAESER, 5);
  }
  if (fraest) {
    const farbe = betroffen.length ? linerFarbe(betroffen[0]) : SAN_SPAENE;
    for (let k = 0; k < 12; k++) {
      const alter = (1.6 * SAN.zeit + k / 12) % 1;
      const p = add(sub(sub(H, mul(dirH, 0.02 + 0.1 * alter)), mul(frS.oben, 0.22 * alter * alter)), mul(e1, 0.06 * alter * Math.sin(2.4 * k)));
      stab(aus, p, add(p, mul(e1, 0.008)), 0.004, farbe, 4);
    }
  }
  return { cam, text };
}

// Szene der Maßnahme m beim Fortschritt t; die bewegten Teile kommen in die Eckenliste aus.
function sanBild(l, m, t, aus) {
  const b = sanRohr(l).b;
  const art = sanArt(m);
  if (art === 'kurz' || art === 'bogen') return sanKurz(l, m, t, aus, b);
  if (art === 'strecke') return sanStrecke(l, m, t, aus, b);
  if (art === 'abzweig') return sanAbzweig(l, m, t, aus, b);
  const von = Number(m.von);
  return { cam: Math.max(0.05, von - nahBei(radiusBei(von, l)) - 0.1), text: mText(m.typ) + ': Für dieses Verfahren gibt es noch keine Animation.' };
}

// ---- Sitzende Liner

// Fertig aufgefräste Anschlüsse: Lage aller Anschluss-Maßnahmen mit Fortschritt 1.
function loecherFertig(l) {
  return massnahmenVon(l).filter((m) => sanArt(m) === 'abzweig' && (SAN.p[m.id] || 0) >= 1)
    .map((m) => { const a = abzweigLage(l, Number(m.von)); return { station: a.station, angle: a.angle, radius: a.radius }; });
}

// Das Fräsfenster um den Anschluss, an dem gerade gefräst wird; dort zeichnet die Szene den Liner.
function fraesFenster(l) {
  const m = SAN.aktiv === null ? null : massnahmenVon(l).find((x) => x.id === SAN.aktiv);
  if (!m || sanArt(m) !== 'abzweig') return null;
  return [Number(m.von) - 0.4, Number(m.von) + 0.4];
}

function fertigKennung(l) {
  return JSON.stringify([massnahmenVon(l).map((m) => [m.id, sanSitzt(m), m.von, m.bis, m.farbe]), loecherFertig(l), fraesFenster(l)]);
}

function baueFertig(l, kennung) {
  const aus = [];
  const b = sanRohr(l).b;
  const fenster = fraesFenster(l);
  const loecher = loecherFertig(l);
  for (const m of massnahmenVon(l)) {
    if (!sanSitzt(m)) continue;
    const von = Number(m.von), bis = Number(m.bis);
    const stuecke = fenster && fenster[0] < bis && fenster[1] > von ? [[von, fenster[0]], [fenster[1], bis]] : [[von, bis]];
    for (const [a, e] of stuecke) {
      if (e - a > 0) rohrStueck(aus, a, e, (s) => linerRadius(m, s, l), linerTon(m), { bahn: b, N: 24, ds: 0.04, loch: loecher });
    }
  }
  const daten = new Float32Array(aus);
  I.fertig = { kennung, ecken: daten.length / 9, leitung: l };
  falls('innenHochladen', 'fertig', daten, false);
  return daten;
}
