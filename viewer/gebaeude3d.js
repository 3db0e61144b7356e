// gebaeude3d.js – amtliche 3D-Gebäude der Umgebung.
'use strict';

const GEB3D_TEXT = { halb: '🏠 Gebäude: halbtransparent', voll: '🏠 Gebäude: voll', aus: '🏠 Gebäude: aus' };
const GEB3D_FOLGE = { halb: 'voll', voll: 'aus', aus: 'halb' };
// Farben je Flächenart: [Hauptgebäude, andere Gebäude].
const GEB3D_FARBE = {
  dach: [[0.86, 0.36, 0.28], [0.62, 0.42, 0.38]],
  wand: [[0.95, 0.91, 0.82], [0.78, 0.78, 0.76]],
};
const GEB3D_BODEN = [0.42, 0.55, 0.40];
const GEB3D_OHREN = 5000;   // Obergrenze je Fläche, damit eine kaputte Fläche den Plan nicht aufhält

const geb3dGueltig = (m) => Object.prototype.hasOwnProperty.call(GEB3D_TEXT, m);

function geb3dGespeichert() {
  const m = speicherText('vl-geb3d-modus');
  return geb3dGueltig(m) ? m : 'halb';
}

const GEB3D = { buf: null, anzahl: 0, haeuser: 0, fuer: null, modus: geb3dGespeichert(), pruef: null };
// Nach einer Bearbeitung an Ort und Stelle gilt der Puffer nicht mehr für P.
beimVergessen(() => { GEB3D.fuer = null; });

const geb3dHaeuser = (p) => liste(p && p.umgebung && p.umgebung.gebaeude3d);

// Dreiecke einer ebenen Fläche: Ohrenschneiden in der Projektion auf ihre Hauptebene.
function geb3dDreiecke(ring) {
  const punkte = liste(ring);
  const n = punkte.length;
  if (n < 3) return [];
  const q = punkte.map((p) => [0, 1, 2].map((k) => Number(Array.isArray(p) ? p[k] : NaN)));
  let nx = 0, ny = 0, nz = 0;
  for (let i = 0; i < n; i++) {
    const a = q[i], b = q[(i + 1) % n];
    nx += (a[1] - b[1]) * (a[2] + b[2]);
    ny += (a[2] - b[2]) * (a[0] + b[0]);
    nz += (a[0] - b[0]) * (a[1] + b[1]);
  }
  const ax = Math.abs(nx), ay = Math.abs(ny), az = Math.abs(nz);
  // Gleichstand: erst z, dann x.
  const [u, v] = az >= ax && az >= ay ? [0, 1] : ax >= ay ? [1, 2] : [0, 2];
  const eben = q.map((p) => [p[u], p[v]]);

  let flaeche = 0;
  for (let i = 0; i < n; i++) {
    const a = eben[i], b = eben[(i + 1) % n];
    flaeche += a[0] * b[1] - b[0] * a[1];
  }
  const idx = [...Array(n).keys()];
  if (flaeche < 0) idx.reverse();

  const cr = (a, b, c) => (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
  // Ein anderer Punkt im Dreieck oder auf seinem Rand – auch einer, der auf einer Ecke liegt – sperrt das Ohr.
  const istOhr = (a, b, c) => {
    if (!(cr(eben[a], eben[b], eben[c]) > 1e-9)) return false;
    for (const j of idx) {
      if (j === a || j === b || j === c) continue;
      const p = eben[j];
      if (cr(eben[a], eben[b], p) >= 0 && cr(eben[b], eben[c], p) >= 0 && cr(eben[c], eben[a], p) >= 0) return false;
    }
    return true;
  };

  const aus = [];
  let schnitte = 0;
  while (idx.length > 3 && schnitte < GEB3D_OHREN) {
    const m = idx.length;
    let ohr = -1;
    for (let i = 0; i < m; i++) {
      if (istOhr(idx[(i + m - 1) % m], idx[i], idx[(i + 1) % m])) { ohr = i; break; }
    }
    if (ohr < 0) break;
    aus.push([idx[(ohr + m - 1) % m], idx[ohr], idx[(ohr + 1) % m]]);
    idx.splice(ohr, 1);
    schnitte++;
  }
  // Blieb mehr als ein Dreieck übrig, bleibt dieser Rest offen.
  if (idx.length === 3) aus.push([idx[0], idx[1], idx[2]]);
  // Die Zahlen, nicht die gespeicherten Punkte: ein Punkt, der keiner ist, gibt NaN statt eines Fehlers.
  return aus.map((t) => t.map((i) => q[i]));
}

// Eckpunkte (je neun Zahlen: Lage, Normale, Farbe) aller Gebäude, danach die Bodenscheibe.
function geb3dEckpunkte(projekt) {
  const haeuser = geb3dHaeuser(projekt);
  if (!haeuser.length) return { daten: new Float32Array(0), haeuser: 0 };
  const werte = [];
  const ecke = (p, n, c) => werte.push(p[0], p[1], p[2], n[0], n[1], n[2], c[0], c[1], c[2]);
  for (const h of haeuser) {
    const spalte = h && h.hauptgebaeude === true ? 0 : 1;
    for (const f of liste(h && h.flaechen)) {
      const farbe = GEB3D_FARBE[f && f.art === 'dach' ? 'dach' : 'wand'][spalte];
      for (const [a, b, c] of geb3dDreiecke(f && f.ring)) {
        const n = unit(cross(sub(b, a), sub(c, a)));
        ecke(a, n, farbe);
        ecke(b, n, farbe);
        ecke(c, n, farbe);
      }
    }
  }
  const anzahlHaeuser = werte.length / 9;

  // Die Scheibe liegt knapp unter null um die Mitte der Leitungen; die Rohre liegen darunter im Boden.
  const achsen = liste(projekt.leitungen).flatMap((l) => liste(l && l.achse)).filter(Array.isArray);
  const mitte = [0, 1].map((k) => (achsen.length ? achsen.reduce((s, p) => s + Number(p[k]), 0) / achsen.length : 0));
  const angabe = projekt.umgebung.radius;
  const radius = typeof angabe === 'number' && isFinite(angabe) ? angabe : 60;
  const R = Math.min(120, Math.max(30, 0.75 * radius));
  const rand = (k) => {
    const w = (2 * Math.PI * k) / 64;
    return [mitte[0] + R * Math.cos(w), mitte[1] + R * Math.sin(w), -0.02];
  };
  for (let k = 0; k < 64; k++) {
    for (const p of [[mitte[0], mitte[1], -0.02], rand(k), rand(k + 1)]) ecke(p, [0, 0, 1], GEB3D_BODEN);
  }
  return { daten: new Float32Array(werte), haeuser: anzahlHaeuser };
}

// Einmal je Projekt: Puffer füllen und die Lagekontrolle rechnen.
function geb3dBauen() {
  GEB3D.fuer = P;
  GEB3D.anzahl = 0;
  GEB3D.haeuser = 0;
  GEB3D.pruef = null;
  const { daten, haeuser } = geb3dEckpunkte(P);
  if (!daten.length) return;
  if (gl) {
    if (!GEB3D.buf) GEB3D.buf = gl.createBuffer();
    gl.bindBuffer(gl.ARRAY_BUFFER, GEB3D.buf);
    gl.bufferData(gl.ARRAY_BUFFER, daten, gl.STATIC_DRAW);
  }
  GEB3D.haeuser = haeuser;
  GEB3D.anzahl = daten.length / 9;
  GEB3D.pruef = geb3dLagekontrolle();
}

// Nach den Rohren: halbtransparente Gebäude schreiben keine Tiefe, so bleiben Rohre sichtbar.
function gebaeude3dZeichnen() {
  if (GEB3D.fuer !== P) geb3dBauen();
  if (!GEB3D.anzahl || GEB3D.modus === 'aus' || !gl || !GEB3D.buf) return;
  gl.bindBuffer(gl.ARRAY_BUFFER, GEB3D.buf);
  eckenZeigen();
  const durchsichtig = (alpha) => {
    gl.enable(gl.BLEND);
    gl.blendFunc(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA);
    gl.depthMask(false);
    gl.uniform1f(loc.al, alpha);
  };
  if (GEB3D.modus === 'halb') {
    durchsichtig(0.32);
  } else {
    gl.disable(gl.BLEND);
    gl.depthMask(true);
    gl.uniform1f(loc.al, 1);
  }
  if (GEB3D.haeuser) gl.drawArrays(gl.TRIANGLES, 0, GEB3D.haeuser);
  // Der Boden bleibt immer durchscheinend, auch bei vollen Gebäuden.
  durchsichtig(0.28);
  gl.drawArrays(gl.TRIANGLES, GEB3D.haeuser, GEB3D.anzahl - GEB3D.haeuser);
  gl.depthMask(true);
  gl.disable(gl.BLEND);
  gl.uniform1f(loc.al, 1);
}

// Waagrechter Abstand eines Punkts zur Strecke a–b; eine Strecke ohne Länge zählt als ihr Anfang.
function geb3dAbstand(p, a, b) {
  const ux = b[0] - a[0], uy = b[1] - a[1];
  const l2 = ux * ux + uy * uy;
  const t = l2 > 0 ? clamp(((p[0] - a[0]) * ux + (p[1] - a[1]) * uy) / l2, 0, 1) : 0;
  return Math.hypot(p[0] - (a[0] + ux * t), p[1] - (a[1] + uy * t));
}

// Nur Kanten bis 3 m Abstand zählen: ein Raster nach ihren um 3 m erweiterten Umrissrechtecken liefert
// je Ecke die Kanten, die dafür in Frage kommen. Kanten mit nicht endlichen oder riesigen Koordinaten
// stehen in jeder Antwort, damit das Ergebnis dasselbe bleibt wie beim Vergleich mit allen.
const GEB3D_ZELLE = 8;
function geb3dKantenRaster(kanten) {
  const raster = new Map(), immer = [];
  const zelle = (v) => Math.floor(v / GEB3D_ZELLE);
  for (const k of kanten) {
    const [a, b] = k;
    const x0 = zelle(Math.min(a[0], b[0]) - 3), x1 = zelle(Math.max(a[0], b[0]) + 3);
    const y0 = zelle(Math.min(a[1], b[1]) - 3), y1 = zelle(Math.max(a[1], b[1]) + 3);
    if (!(x1 - x0 <= 64 && y1 - y0 <= 64)) { immer.push(k); continue; }
    for (let x = x0; x <= x1; x++) {
      for (let y = y0; y <= y1; y++) {
        const s = x + ',' + y;
        const fach = raster.get(s);
        if (fach) fach.push(k); else raster.set(s, [k]);
      }
    }
  }
  return (p) => {
    const fach = raster.get(zelle(p[0]) + ',' + zelle(p[1]));
    return fach ? (immer.length ? fach.concat(immer) : fach) : immer;
  };
}

// Passen die DXF-Umrisse des Projekts zu den amtlichen Grundrissen? Ecken weiter als 3 m zählen nicht.
function geb3dLagekontrolle(projekt = P) {
  const ecken = liste(projekt && projekt.gebaeude).flatMap((g) => liste(g)).filter(Array.isArray).map((p) => p.map(Number));
  if (!ecken.length) return null;
  const kanten = [];
  for (const h of geb3dHaeuser(projekt)) {
    const flaechen = liste(h && h.flaechen).filter((f) => f && typeof f === 'object');
    let zmin = Infinity;
    for (const f of flaechen) {
      for (const p of liste(f.ring)) if (Array.isArray(p) && isFinite(Number(p[2]))) zmin = Math.min(zmin, Number(p[2]));
    }
    for (const f of flaechen) {
      if (f.art === 'dach') continue;
      const ring = liste(f.ring).filter(Array.isArray).map((p) => p.map(Number));
      for (let i = 0; i < ring.length; i++) {
        const a = ring[i], b = ring[(i + 1) % ring.length];
        if (a[2] < zmin + 0.3 && b[2] < zmin + 0.3 && Math.hypot(b[0] - a[0], b[1] - a[1]) > 0.05) kanten.push([a, b]);
      }
    }
  }
  if (!kanten.length) return null;
  const naehe = geb3dKantenRaster(kanten);
  const abstaende = [];
  for (const e of ecken) {
    let d = Infinity;
    for (const [a, b] of naehe(e)) d = Math.min(d, geb3dAbstand(e, a, b));
    if (d <= 3) abstaende.push(d);
  }
  if (!abstaende.length) return { ecken: 0, gesamt: ecken.length };
  // Eine Schleife statt Math.max(...abstaende): so viele Argumente sprengten ab etwa 125.000 Ecken den Stapel.
  let summe = 0, max = -Infinity;
  for (const d of abstaende) {
    summe += d;
    if (d > max) max = d;
  }
  return { ecken: abstaende.length, gesamt: ecken.length, mittel: summe / abstaende.length, max };
}

// 85 → "85", 6.4 → "6,4": höchstens zwei Nachkommastellen.
function geb3dZahl(x) {
  const n = Number(x);
  return String(Math.round((isFinite(n) ? n : 0) * 100) / 100).replace('.', ',');
}

const geb3dCm = (m) => Math.round(m * 100) + ' cm';

// Inhalt des Kastens in der Seitenleiste, als HTML; Projekttexte sind geschützt.
function geb3dKastenHtml(umgebung, pruef) {
  const u = umgebung || {};
  const haeuser = liste(u.gebaeude3d);
  if (!haeuser.length) {
    return '<div>' + esc(u.hinweis ? u.hinweis : 'Noch keine amtlichen 3D-Gebäude im Projekt.') + '</div>';
  }
  const haupt = haeuser.find((h) => h && h.hauptgebaeude === true);
  let html = '<div><b>' + haeuser.length + ' Gebäude</b> im Umkreis von ' + geb3dZahl(u.radius) + ' m' +
    (haupt ? ' · Hauptgebäude ' + esc(haupt.id) + ', ' + geb3dZahl(haupt.hoehe) + ' m hoch' : '') + '</div>';
  if (pruef && pruef.ecken > 0) {
    html += '<div class="' + (pruef.mittel <= 0.3 ? 'ok' : 'warn') + '">Lagekontrolle: DXF-Gebäudeumriss ↔ amtlicher Umriss im Mittel ' +
      geb3dCm(pruef.mittel) + ', höchstens ' + geb3dCm(pruef.max) + ' (' + pruef.ecken + ' von ' + pruef.gesamt + ' Ecken)</div>';
  } else if (pruef) {
    html += '<div class="warn">Lagekontrolle: Keine DXF-Gebäudeecke liegt näher als 3 m an einem amtlichen Gebäude – Lage bitte prüfen.</div>';
  }
  const abgerufen = u.abgerufen === undefined || u.abgerufen === null || u.abgerufen === '' ? '' :
    ' · abgerufen ' + esc(datumDeutsch(u.abgerufen));
  return html + '<div class="geb3dQuelle">' + esc(u.hoehenbezug) + '<br>Quelle: ' + esc(u.quelle) + abgerufen + '</div>';
}

function gebaeude3dLeiste() {
  if (P && !P.umgebung && typeof window.__vlGeb3dAuto === 'function') geb3dHaken(window.__vlGeb3dAuto);
  const haeuser = geb3dHaeuser(P);
  const knopf = $('#geb3dBtn');
  if (knopf) {
    knopf.hidden = !haeuser.length;
    textSetzen(knopf, GEB3D_TEXT[GEB3D.modus]);
    knopf.classList.toggle('active', GEB3D.modus !== 'aus');
  }
  const box = $('#geb3dBox'), ziel = $('#geb3d');
  if (!box || !ziel) return;
  const u = (P && P.umgebung) || {};
  const autor = typeof window.__vlGeb3dLaden === 'function';
  box.hidden = !P || !(haeuser.length || u.hinweis || autor);
  if (box.hidden) {
    ziel.textContent = '';
    return;
  }
  // Erst bauen, damit die Lagekontrolle vorliegt.
  if (GEB3D.fuer !== P) geb3dBauen();
  ziel.innerHTML = geb3dKastenHtml(u, GEB3D.pruef);
  if (autor) geb3dLadenTeil(ziel, haeuser.length > 0);
}

// Haken der Autorenanwendung; ihre Fehler melden sich im Protokoll statt die Leiste abzubrechen.
// Danach zeichnet der Plan P, wie der Haken es hinterlassen hat.
function geb3dHaken(f, ...args) {
  let versprechen;
  try {
    versprechen = Promise.resolve(f(...args));
  } catch (err) {
    versprechen = Promise.reject(err);
  }
  versprechen.catch((err) => log('3D-Gebäude: ' + fehlerNachricht(err), 'err')).finally(() => {
    abgeleitetesVergessen();
    redraw();
  });
}

function geb3dLadenTeil(ziel, vorhanden) {
  const zeile = document.createElement('div');
  zeile.className = 'geb3dLaden';
  const feld = document.createElement('input');
  feld.type = 'number';
  feld.min = '20';
  feld.max = '400';
  feld.step = '5';
  const gespeichert = speicherText('vl-geb3d-radius');
  feld.value = gespeichert !== null && isFinite(Number(gespeichert)) ? gespeichert : '85';
  feld.addEventListener('change', () => {
    const wert = Number(feld.value);
    feld.value = String(isFinite(wert) ? clamp(Math.round(wert / 5) * 5, 20, 400) : 85);
    speicherSetzen('vl-geb3d-radius', feld.value);
  });
  const name = document.createElement('label');
  name.textContent = 'Umkreis';
  name.appendChild(feld);
  name.append('m');
  const laden = document.createElement('button');
  laden.textContent = vorhanden ? '↻ Gebäude neu laden' : '🏠 Gebäude laden';
  laden.addEventListener('click', () => geb3dHaken(window.__vlGeb3dLaden, { vonHand: true }));
  zeile.append(name, laden);
  ziel.appendChild(zeile);
}

function geb3dModus(m) {
  if (!geb3dGueltig(m)) return;
  GEB3D.modus = m;
  speicherSetzen('vl-geb3d-modus', m);
  gebaeude3dLeiste();
  redraw();
}

(function gebaeude3dEinrichten() {
  stileEinsetzen(`
#geb3d { font-size: 13px; line-height: 1.45; }
#geb3d .ok { color: #7fe0b0; }
#geb3d .warn { color: #ffb86b; }
#geb3d > div + div { margin-top: 6px; }
#geb3d .geb3dQuelle { font-size: 11.5px; color: #9db0c2; }
#geb3d .geb3dLaden { display: flex; align-items: center; gap: 8px; flex-wrap: wrap; }
#geb3d .geb3dLaden label { display: inline-flex; align-items: center; gap: 6px; font-size: 12px; }
#geb3d .geb3dLaden input {
  width: 72px; font: inherit; color: #e8eef8; background: #0e1b2a; border: 1px solid #3a536b;
  border-radius: 6px; min-height: 34px; padding: 0 6px;
}
`);
  seitenAbschnitt('geb3d', 'Amtliche 3D-Gebäude', { id: 'geb3dBox', inhalt: 'geb3d', nach: 'leitungen', verborgen: true });
  leisteEintragen(['knopf', 'geb3dBtn', '🏠 Gebäude: halbtransparent',
    'Amtliche 3D-Gebäude der Umgebung (HVBG Hessen, LoD2): halbtransparent / voll / aus'], { nach: 'geschosse', verborgen: true })
    .addEventListener('click', () => geb3dModus(GEB3D_FOLGE[GEB3D.modus]));
  beitragen('leiste', () => gebaeude3dLeiste());
  beitragen('zeichnen', () => gebaeude3dZeichnen());
  window.__vl.geb3d = {
    zustand: () => ({ anzahl: GEB3D.anzahl, modus: GEB3D.modus, gebaeude: geb3dHaeuser(P).length, pruef: GEB3D.pruef }),
    modus: geb3dModus,
  };
})();
