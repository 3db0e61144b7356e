// abwicklung.js – die abgewickelte Rohrwand der gewählten Leitung unter dem Video: Station entlang,
// Uhrlage quer (12 oben, 6 in der Mitte, 12 wieder unten), jede Feststellung als Marke ihrer Klasse.
// Überlappende Marken fallen zu Haufen mit ihrer Zahl zusammen, so bleibt das Band bei 100.000
// Feststellungen lesbar. Gezeichnet auf einem Canvas in Gerätepixeln, neu bei jeder Größenänderung.
'use strict';

// Flach genug, dass bei 900 Pixeln Fensterhöhe die erste Feststellung ohne Rollen im Blick bleibt.
const ABW_HOEHE = 86;           // CSS-Pixel des Canvas
const ABW_RAND = { links: 20, rechts: 8, oben: 13, unten: 14 };   // oben: der Kopfstreifen
const ABW_KOPF = -7;            // Höhe der Anker ohne Uhrlage, über der Oberkante des Bandes
const ABW_ZELLE = { b: 28, h: 12 };   // Haufenzellen in CSS-Pixeln: Platz für ein Schild mit der Zahl
const ABW_EINZELN = 3;          // so wenige Marken einer Zelle bleiben einzeln
const ABW_BEOBACHTUNG = '#8fa3b8';
const ABW_KLASSENRANG = { A: 3, B: 2, C: 1 };
// Wie eine Marke ihre Art im Vergleich zeigt (nicht allein durch Farbe); die Legende nennt dieselben.
const ABW_ARTEN = {
  neu: { form: 'ring', text: 'neu' },
  unverändert: { form: 'kreis', text: 'unverändert' },
  verändert: { form: 'raute', text: 'verändert' },
  'nicht mehr festgestellt': { form: 'hohl', text: 'nicht mehr festgestellt' },
  vorher: { form: 'geist', text: 'vorher (ältere Inspektion)' },
};

// Zustand des gezeigten Bandes: Eingaben des letzten Zeichnens, die gezeichneten Stücke, Hover.
const ABW = { angefordert: false, schluessel: null, stuecke: [], ueber: null };

// Die Uhrlage als Spanne [von, bis] in Stunden, von in 0 … 12, bis ≥ von (im Uhrzeigersinn, höchstens
// 12 weiter); ohne Uhrlage null. 12 und 0 sind dieselbe Stunde.
function abwUhrSpanne(uhr) {
  if (!Array.isArray(uhr) || !uhr.length) return null;
  const h = uhr.slice(0, 2).map(Number);
  if (!h.every(isFinite)) return null;
  const von = ((h[0] % 12) + 12) % 12;
  if (h.length < 2) return [von, von];
  const weite = ((((h[1] - h[0]) % 12) + 12) % 12);
  return [von, von + weite];
}

// Die senkrechten Stücke einer Spanne als Anteile der Bandhöhe (0 oben, 1 unten); über 12 Uhr
// hinweg zwei Stücke. Eine einzelne Stunde 12 liegt an der Oberkante.
function abwUhrStuecke([von, bis]) {
  if (bis <= 12) return [[von / 12, bis / 12]];
  return [[von / 12, 1], [0, (bis - 12) / 12]];
}

// Die Länge, über die das Band läuft: die Inspektionslänge der gezeigten Inspektion, sonst die der
// Leitung, sonst die größte Station.
function abwLaenge(l, zeilen) {
  const insp = gezeigteInspektion(l);
  const brauchbar = (n) => Number(n) > 0 && Number(n) < Infinity;
  for (const n of [insp && insp.inspektionslaenge, l && l.inspektionslaenge]) if (brauchbar(n)) return Number(n);
  let m = 0;
  for (const e of zeilen) for (const s of [e.station, e.stationBis]) if (brauchbar(s)) m = Math.max(m, Number(s));
  return m > 0 ? m : 1;
}

function abwFarbe(e) {
  const k = skKlasse(e);
  return k ? SK[k].farbe : ABW_BEOBACHTUNG;
}

// Die Marken des Bandes: je Zeile { e, ziel, art, x0, x1, stuecke, ganz } in CSS-Pixeln der Zeichenfläche
// (breite × hoehe ohne Ränder); im Vergleich mit der Art jeder Zeile und den älteren Partnern
// veränderter Feststellungen als „vorher“. ziel ist die Zeile der Liste, die ein Klick wählt.
function abwMarken(zeilen, laenge, breite, hoehe, marken = null) {
  const aus = [];
  const x = (s) => Math.max(0, Math.min(breite, (Number(s) / laenge) * breite));
  const dazu = (e, ziel, art) => {
    const s0 = Number(e.station), s1 = typeof e.stationBis === 'number' && isFinite(e.stationBis) ? e.stationBis : s0;
    if (!isFinite(s0)) return;
    const spanne = abwUhrSpanne(e.uhr);
    const stuecke = spanne ? abwUhrStuecke(spanne).map(([a, b]) => [a * hoehe, b * hoehe]) : [[0, hoehe]];
    aus.push({ e, ziel, art, x0: x(Math.min(s0, s1)), x1: x(Math.max(s0, s1)), stuecke, ganz: !spanne });
  };
  for (const e of zeilen) {
    const m = marken && marken.get(e);
    dazu(e, e, m ? m.art : null);
    if (m && m.art === 'verändert' && m.partner) dazu(m.partner, e, 'vorher');
  }
  return aus;
}

// Der Anker einer Marke: am Anfang ihrer Spanne; ohne Uhrlage im Kopfstreifen über dem Band.
const abwAnker = (m) => [m.x0, m.ganz ? ABW_KOPF : m.stuecke[0][0]];

// Fasst Marken zusammen, deren Anker in derselben Zelle liegen (Marken ohne Uhrlage in eigenen Zellen
// des Kopfstreifens). Bis zu ABW_EINZELN Marken einer Zelle bleiben, wie sie sind; ein Haufen steht als Zahl in der Mitte
// seiner Zelle, so überdecken sich keine zwei. Ergebnis: Stücke { marken, n, art, farbe, x0, x1,
// stuecke, ganz, ax, ay, r }, die schwerste Klasse gibt die Farbe, art nur, wo alle dieselbe haben.
function abwHaufen(marken, breite, hoehe) {
  // Ganze Zellen über Breite und Höhe verteilt: so liegt auch die Mitte der letzten im Band.
  const spalten = Math.max(1, Math.round(breite / ABW_ZELLE.b)), reihen = Math.max(1, Math.round(hoehe / ABW_ZELLE.h));
  const zb = breite / spalten, zh = hoehe / reihen;
  const haufen = new Map();
  for (const m of marken) {
    const [ax, ay] = abwAnker(m);
    const i = Math.min(spalten - 1, Math.floor(ax / zb)), j = m.ganz ? 0 : 1 + Math.min(reihen - 1, Math.floor(ay / zh));
    let h = haufen.get(i * 1024 + j);
    if (!h) haufen.set(i * 1024 + j, h = { marken: [], i, j, rang: -1, farbe: '', arten: new Set() });
    h.marken.push(m);
    h.arten.add(m.art);
    const rang = ABW_KLASSENRANG[skKlasse(m.e)] || 0;
    if (rang > h.rang) { h.rang = rang; h.farbe = abwFarbe(m.e); }
  }
  const einzeln = (m) => {
    const [ax, ay] = abwAnker(m);
    return { marken: [m], n: 1, art: m.art, farbe: abwFarbe(m.e), x0: m.x0, x1: m.x1, stuecke: m.stuecke, ganz: m.ganz, ax, ay, r: 4 };
  };
  return [...haufen.values()].flatMap((h) => {
    const m = h.marken[0], n = h.marken.length;
    if (n <= ABW_EINZELN) return h.marken.map(einzeln);
    let x0 = Infinity, x1 = -Infinity;
    for (const k of h.marken) { x0 = Math.min(x0, k.x0); x1 = Math.max(x1, k.x1); }
    const ax = (h.i + 0.5) * zb, ay = h.j === 0 ? ABW_KOPF : (h.j - 0.5) * zh;
    return [{ marken: h.marken, n, art: h.arten.size === 1 ? m.art : null, farbe: h.farbe, x0, x1, stuecke: [], ganz: h.j === 0,
      ax, ay, r: zb / 2 - 1 }];
  });
}

// Was in Haufen liegt, zeigt sich darunter als Dichte: je Feld von 3 Pixeln die Zahl der Marken, die es
// überdecken, als Deckkraft, in der Farbe der schwersten Klasse darunter. Differenzen je Zeile halten
// den Aufwand bei der Zahl der Zeilen je Marke, nicht ihrer Fläche.
function abwDichte(g, stuecke, breite, hoehe) {
  const F = 3, spalten = Math.ceil(breite / F) + 2, zeilen = Math.ceil(hoehe / F) + 1;
  const zahl = [0, 1, 2, 3].map(() => new Int32Array(zeilen * spalten));
  let irgendwas = false;
  for (const h of stuecke) {
    if (h.n < 2) continue;
    irgendwas = true;
    for (const m of h.marken) {
      const z = zahl[3 - (ABW_KLASSENRANG[skKlasse(m.e)] || 0)];
      const c0 = Math.floor(m.x0 / F), c1 = Math.floor(m.x1 / F) + 1;
      const reihen = m.ganz ? [[0, zeilen - 1]] : m.stuecke.map(([a, b]) => [Math.floor(a / F), Math.min(zeilen - 1, Math.floor(b / F))]);
      for (const [r0, r1] of reihen) {
        for (let r = r0; r <= r1; r++) { z[r * spalten + c0]++; z[r * spalten + c1]--; }
      }
    }
  }
  if (!irgendwas) return;
  for (const z of zahl) for (let r = 0; r < zeilen; r++) for (let c = 1; c < spalten; c++) z[r * spalten + c] += z[r * spalten + c - 1];
  let hoechste = 1;
  const summe = new Int32Array(zeilen * spalten);
  for (let k = 0; k < summe.length; k++) { summe[k] = zahl[0][k] + zahl[1][k] + zahl[2][k] + zahl[3][k]; hoechste = Math.max(hoechste, summe[k]); }
  const farben = ['A', 'B', 'C'].map((k) => SK[k].farbe).concat(ABW_BEOBACHTUNG);
  for (let k = 0; k < summe.length; k++) {
    if (!summe[k]) continue;
    g.fillStyle = farben[zahl.findIndex((z) => z[k] > 0)];
    g.globalAlpha = 0.15 + 0.5 * Math.log1p(summe[k]) / Math.log1p(hoechste);
    g.fillRect((k % spalten) * F, Math.floor(k / spalten) * F, F, F);
  }
  g.globalAlpha = 1;
}

// Ein Haufen: die Zahl auf einem Schild in der Klassenfarbe; seine Art im Vergleich als Zeichen davor
// und als Rand (hohl für Feststellungen, die es nur in der älteren gibt).
function abwSchild(g, h) {
  const zeichen = { neu: '+', verändert: '~' }[h.art] || '';
  const text = zeichen + (h.n > 999 ? (h.n / 1000).toFixed(h.n > 9999 ? 0 : 1).replace('.', ',') + 'k' : String(h.n));
  g.font = 'bold 9px sans-serif';
  const w = Math.min(2 * h.r, Math.max(14, g.measureText(text).width + 5)), x = h.ax - w / 2, y = h.ay - 5.5;
  g.beginPath();
  g.roundRect(x, y, w, 11, 5.5);
  const hohl = h.art === 'nicht mehr festgestellt' || h.art === 'vorher';
  g.fillStyle = hohl ? '#0b1622' : h.farbe;
  g.fill();
  g.strokeStyle = h.art === 'neu' ? '#ffffff' : hohl ? h.farbe : '#0b1622';
  if (hohl) g.setLineDash([2, 2]);
  g.lineWidth = 1;
  g.stroke();
  g.setLineDash([]);
  g.fillStyle = hohl ? h.farbe : '#0b1622';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  g.fillText(text, h.ax, h.ay + 0.5);
}

// Metermarken: ein Strich je Meter, wo sie mindestens 4 Pixel auseinander stehen, sonst je 5, 10, …;
// Zahlen so oft, dass zwischen ihnen 40 Pixel bleiben.
// Die Stufen 1, 2, 5, 10, 20, 50, … wachsen mit der Länge: so bleiben es bei jeder Länge höchstens
// breite / 4 Striche.
function abwTeilung(laenge, breite) {
  const stufe = (mindestens) => {
    if (!isFinite(mindestens)) return Infinity;
    for (let zehner = 1; ; zehner *= 10) for (const f of [1, 2, 5]) if (f * zehner >= mindestens) return f * zehner;
  };
  const proMeter = breite / laenge;
  return { strich: stufe(4 / proMeter), zahl: stufe(40 / proMeter) };
}

function abwForm(g, art, x, y, r, farbe) {
  const form = art ? ABW_ARTEN[art].form : 'kreis';
  g.beginPath();
  if (form === 'raute') {
    g.moveTo(x, y - r - 1.5); g.lineTo(x + r + 1.5, y); g.lineTo(x, y + r + 1.5); g.lineTo(x - r - 1.5, y); g.closePath();
  } else {
    g.arc(x, y, r, 0, 2 * Math.PI);
  }
  if (form === 'hohl' || form === 'geist') {
    if (form === 'hohl') g.setLineDash([2, 2]);
    g.strokeStyle = farbe;
    g.lineWidth = 1.5;
    g.stroke();
    g.setLineDash([]);
    return;
  }
  g.fillStyle = farbe;
  g.fill();
  g.strokeStyle = '#0b1622';
  g.lineWidth = 1;
  g.stroke();
  if (form === 'ring') {
    g.beginPath();
    g.arc(x, y, r + 2.5, 0, 2 * Math.PI);
    g.strokeStyle = '#ffffff';
    g.lineWidth = 1.5;
    g.stroke();
  }
}

// Zeichnet das Band auf g (in CSS-Pixeln) und gibt die gezeichneten Stücke mit ihrem Ankerpunkt zurück.
function abwZeichnen(g, breite, hoehe, zeilen, laenge, marken, gewaehlt) {
  const R = ABW_RAND, bw = breite - R.links - R.rechts, bh = hoehe - R.oben - R.unten;
  g.clearRect(0, 0, breite, hoehe);
  g.fillStyle = '#17293c';
  g.fillRect(R.links, R.oben, bw, bh);
  g.font = '10px sans-serif';
  g.textBaseline = 'middle';
  g.fillStyle = '#9fb3c8';
  g.textAlign = 'right';
  g.strokeStyle = '#2b4057';
  g.lineWidth = 1;
  for (const h of [0, 3, 6, 9, 12]) {
    const y = R.oben + (h / 12) * bh;
    g.fillText(String(h || 12), R.links - 4, y);
    if (h % 12) { g.beginPath(); g.moveTo(R.links, Math.round(y) + 0.5); g.lineTo(R.links + bw, Math.round(y) + 0.5); g.stroke(); }
  }
  const { strich, zahl } = abwTeilung(laenge, bw);
  g.textAlign = 'center';
  g.textBaseline = 'top';
  for (let s = 0; s <= laenge + 1e-9; s += strich) {
    const x = Math.round(R.links + (s / laenge) * bw) + 0.5, lang = Math.abs(s / zahl - Math.round(s / zahl)) < 1e-9;
    g.beginPath(); g.moveTo(x, R.oben + bh); g.lineTo(x, R.oben + bh + (lang ? 4 : 2)); g.stroke();
    if (lang) g.fillText(String(Math.round(s * 100) / 100).replace('.', ','), x, R.oben + bh + 4);
  }
  const stuecke = abwHaufen(abwMarken(zeilen, laenge, bw, bh, marken), bw, bh);
  // Einzelne Linien und Balken zuerst, breite unter schmalen, ältere Partner ganz unten; Anker darüber.
  const einzeln = stuecke.filter((h) => h.n === 1)
    .sort((a, b) => (b.art === 'vorher') - (a.art === 'vorher') || (b.x1 - b.x0) - (a.x1 - a.x0));
  const belegt = new Set();   // Zellen von 4 Pixeln, in denen schon ein Anker oder Code steht
  const frei = (x, y, w) => {
    for (let i = Math.floor(x / 4); i <= Math.floor((x + w) / 4); i++) {
      for (let j = Math.floor((y - 5) / 4); j <= Math.floor((y + 5) / 4); j++) if (belegt.has(i * 4096 + j)) return false;
    }
    return true;
  };
  const belegen = (x, y, w) => {
    for (let i = Math.floor(x / 4); i <= Math.floor((x + w) / 4); i++) {
      for (let j = Math.floor((y - 5) / 4); j <= Math.floor((y + 5) / 4); j++) belegt.add(i * 4096 + j);
    }
  };
  g.save();
  g.beginPath();
  g.rect(R.links - 8, 0, bw + 16, R.oben + bh + 6);
  g.clip();
  g.translate(R.links, R.oben);
  abwDichte(g, stuecke, bw, bh);
  for (const h of einzeln) {
    const dick = h.ganz ? 2 : 4;
    g.strokeStyle = g.fillStyle = h.farbe;
    const blass = h.art === 'vorher' || h.art === 'nicht mehr festgestellt';
    g.globalAlpha = blass ? 0.7 : 1;
    if (blass) g.setLineDash([3, 3]);
    for (const [a, b] of h.stuecke) {
      if (h.x1 - h.x0 >= 1) {
        if (h.ganz) { g.globalAlpha *= 0.35; g.fillRect(h.x0, a, h.x1 - h.x0, b - a); g.globalAlpha /= 0.35; }
        else if (b - a < 1) { g.lineWidth = dick; g.beginPath(); g.moveTo(h.x0, a); g.lineTo(h.x1, a); g.stroke(); }
        else g.fillRect(h.x0, a, h.x1 - h.x0, b - a);
      } else if (b - a >= 1) {
        g.lineWidth = dick; g.beginPath(); g.moveTo(h.x0, a); g.lineTo(h.x0, b); g.stroke();
      }
    }
    g.setLineDash([]);
    g.globalAlpha = 1;
  }
  for (const h of einzeln) { abwForm(g, h.art, h.ax, h.ay, h.r, h.farbe); belegen(h.ax - h.r, h.ay, 2 * h.r); }
  for (const h of stuecke) if (h.n > 1) { abwSchild(g, h); belegen(h.ax - h.r, h.ay, 2 * h.r); }
  g.font = '10px sans-serif';
  g.textAlign = 'left';
  g.textBaseline = 'middle';
  for (const h of einzeln.slice().reverse()) {
    if (h.art === 'vorher') continue;
    const text = textVon(h.marken[0].e.code), w = g.measureText(text).width, x = h.ax + h.r + 2;
    // Die Prüfung beginnt eine Zelle hinter dem eigenen Anker, den der Durchgang davor belegt hat.
    if (x + w > bw + 6 || !frei(x + 2, h.ay, w - 2)) continue;
    belegen(x, h.ay, w);
    g.fillStyle = '#e8f0f8';
    g.fillText(text, x, h.ay);
  }
  if (gewaehlt) {
    const h = stuecke.find((s) => s.marken.some((m) => m.ziel === gewaehlt && m.art !== 'vorher'));
    if (h) {
      g.strokeStyle = '#ffe066';
      g.lineWidth = 2;
      g.beginPath();
      g.arc(h.ax, h.ay, h.r + 5, 0, 2 * Math.PI);
      g.stroke();
    }
  }
  g.restore();
  return stuecke;
}

// Das Stück unter dem Punkt (x, y) in CSS-Pixeln des Canvas: der nächste Anker bis 8 Pixel, sonst die
// Linie oder der Balken darunter.
function abwStueckBei(x, y) {
  const px = x - ABW_RAND.links, py = y - ABW_RAND.oben;
  let best = null, bestD = 8;
  for (const h of ABW.stuecke) {
    const d = Math.hypot(px - h.ax, py - h.ay) - h.r;
    if (d < bestD) { best = h; bestD = d; }
  }
  if (best) return best;
  for (const h of ABW.stuecke) {
    if (px < h.x0 - 3 || px > h.x1 + 3) continue;
    if (h.stuecke.some(([a, b]) => py >= a - 3 && py <= b + 3)) return h;
  }
  return null;
}

function abwStueckText(h) {
  const zeile = (m) => (m.art === 'vorher' ? 'vorher: ' : '') + stationText(m.e) + ' · ' + textVon(m.e.code) + ' · ' +
    textVon(m.e.text) + (uhrText(m.e.uhr) ? ' · ' + uhrText(m.e.uhr) : '') +
    (m.art && m.art !== 'vorher' ? ' · ' + markenText(VG.marken.get(m.e)) : '');
  if (h.n === 1) return zeile(h.marken[0]);
  const teile = h.marken.slice(0, 5).map(zeile);
  if (h.n > 5) teile.push('… und ' + (h.n - 5) + ' weitere');
  return h.n + ' Feststellungen' + (h.art ? ' (' + ABW_ARTEN[h.art].text + ')' : '') + ':\n' + teile.join('\n');
}

// Die Zeilen, die das Band zeigt: die der Feststellungsliste der gewählten Leitung; beim Schacht keine.
function abwZeilen() {
  const l = leitungen()[sel];
  if (!P || selSchacht >= 0 || !l || FL.l !== l) return null;
  return { l, zeilen: FL.liste, marken: vergleichsZeilen(l) === FL.liste ? VG.marken : null };
}

// Der einzige Weg zum Zeichnen: im nächsten Frame, einmal je Frame.
function abwNeuZeichnen() {
  if (ABW.angefordert) return;
  ABW.angefordert = true;
  requestAnimationFrame(() => { ABW.angefordert = false; abwJetzt(); });
}

function abwJetzt() {
  const box = $('#abwicklungBox'), c = $('#abwicklung');
  const quelle = abwZeilen();
  box.hidden = !quelle;
  if (!quelle) { ABW.stuecke = []; ABW.schluessel = null; abwTipp(null); return; }
  const breite = c.clientWidth, dpr = window.devicePixelRatio || 1;
  if (!breite) return;
  const gewaehlt = FL.gewaehlt >= 0 ? FL.liste[FL.gewaehlt] : null;
  const laenge = abwLaenge(quelle.l, quelle.zeilen);
  const schluessel = [quelle.zeilen, quelle.marken, breite, dpr, laenge, gewaehlt, P];
  if (ABW.schluessel && schluessel.every((v, i) => v === ABW.schluessel[i])) return;
  ABW.schluessel = schluessel;
  c.width = Math.round(breite * dpr);
  c.height = Math.round(ABW_HOEHE * dpr);
  const g = c.getContext('2d');
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  ABW.stuecke = abwZeichnen(g, breite, ABW_HOEHE, quelle.zeilen, laenge, quelle.marken, gewaehlt);
  c.setAttribute('aria-label', 'Abwicklung der Rohrwand von ' + textVon(quelle.l.id) + ': ' + quelle.zeilen.length +
    ' Feststellungen auf ' + meterText(laenge) + ', Uhrlage 12 oben, 6 in der Mitte');
  $('#abwLegende').hidden = !quelle.marken;
  abwTipp(null);
}

function abwTipp(h, x = 0, y = 0) {
  const tipp = $('#abwTipp');
  ABW.ueber = h;
  tipp.hidden = !h;
  if (!h) return;
  tipp.textContent = abwStueckText(h);
  const c = $('#abwicklung');
  tipp.style.left = Math.max(0, Math.min(x + 12, c.clientWidth - 220)) + 'px';
  tipp.style.top = (y + 14) + 'px';
}

function abwMaus(ev) {
  const r = ev.currentTarget.getBoundingClientRect();
  const x = ev.clientX - r.left, y = ev.clientY - r.top;
  return { x, y, h: abwStueckBei(x, y) };
}

{
  stileEinsetzen(`
#abwicklungBox { position: relative; }
/* Die Überschrift bleibt für Bildschirmleser; sichtbar sagen Uhrlagen und Meter, was das Band ist. */
#abwicklungBox > h2 { position: absolute; width: 1px; height: 1px; margin: 0; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
#abwicklung { display: block; width: 100%; height: ${ABW_HOEHE}px; cursor: crosshair; }
#abwTipp { position: absolute; z-index: 3; max-width: 220px; white-space: pre-line; pointer-events: none; font-size: 11px;
  background: #0b1622; color: #e8f0f8; border: 1px solid #51657a; border-radius: 4px; padding: 3px 6px; }
#abwLegende { font-size: 11px; color: #cfe3f5; margin-top: 2px; }
#abwLegende span { margin-right: 8px; white-space: nowrap; }
`);
  const box = seitenAbschnitt('abwicklung', 'Abwicklung', { id: 'abwicklungBox', nach: 'video', verborgen: true });
  const c = document.createElement('canvas');
  c.id = 'abwicklung';
  c.setAttribute('role', 'img');
  c.setAttribute('aria-label', 'Abwicklung der Rohrwand');
  box.appendChild(c);
  const legende = element('div', '');
  legende.id = 'abwLegende';
  legende.hidden = true;
  legende.textContent = 'Vergleich: ';
  for (const [zeichen, art] of [['◉', 'neu'], ['●', 'unverändert'], ['◆', 'verändert'], ['◌', 'nicht mehr festgestellt'], ['○', 'vorher']]) {
    legende.appendChild(element('span', '', zeichen + ' ' + ABW_ARTEN[art].text));
  }
  box.appendChild(legende);
  const tipp = element('div', '');
  tipp.id = 'abwTipp';
  tipp.hidden = true;
  tipp.setAttribute('aria-hidden', 'true');
  box.appendChild(tipp);
  c.addEventListener('mousemove', (ev) => {
    const { x, y, h } = abwMaus(ev);
    if (h !== ABW.ueber || h) abwTipp(h, x, y + c.offsetTop);
    c.style.cursor = h ? 'pointer' : 'crosshair';
  });
  c.addEventListener('mouseleave', () => abwTipp(null));
  c.addEventListener('click', (ev) => {
    const { h } = abwMaus(ev);
    if (!h) return;
    // Ein Haufen wählt seine erste Feststellung entlang der Achse.
    const m = h.marken.reduce((a, b) => (Number(b.e.station) < Number(a.e.station) ? b : a));
    feststellungWaehlen(m.ziel);
    abwNeuZeichnen();
  });
  // Eine andere Pixeldichte (Fenster auf einem anderen Bildschirm, Zoom) ändert nicht immer die Größe.
  const dichteBeobachten = () => matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)')
    .addEventListener('change', () => { abwNeuZeichnen(); dichteBeobachten(); }, { once: true });
  dichteBeobachten();
  new ResizeObserver(() => abwNeuZeichnen()).observe(box);
  window.addEventListener('resize', () => abwNeuZeichnen());
  $('#events').addEventListener('click', () => abwNeuZeichnen());
  for (const stelle of ['auswahl', 'schachtAuswahl', 'feststellungen', 'inspektionGewaehlt', 'leeren', 'zuruecksetzen']) {
    beitragen(stelle, () => abwNeuZeichnen());
  }
}
