// massn.js – Sanierungsmaßnahmen: Verfahren, Hüllen im Plan, verschiebbare Beschriftungen,
// Liste je Leitung und Gesamtübersicht.
'use strict';

// Eingebaute Verfahren mit Standardfarbe, in der Reihenfolge der Auswahl.
const M_TYPEN = [
  { name: 'Streckenliner', farbe: '#4c8dff' },
  { name: 'Kurzliner', farbe: '#e85a60' },
  { name: 'Bogenliner', farbe: '#b06cff' },
  { name: 'Leitung vorbereiten', farbe: '#9aa7b5' },
  { name: 'Abzweig öffnen / erhalten', farbe: '#56d8ef' },
  { name: 'Abzweig auffräsen', farbe: '#1e9bb5' },
  { name: 'Fräsarbeiten', farbe: '#ffb347' },
  { name: 'Sonstige Maßnahme', farbe: '#e9a3d2' },
];
// Verfahren, die an einer einzelnen Stelle liegen dürfen.
const M_PUNKT = new Set(['Abzweig öffnen / erhalten', 'Abzweig auffräsen', 'Fräsarbeiten', 'Sonstige Maßnahme']);

const M_HEX = /^#[0-9a-fA-F]{6}$/;
const M_ERSATZFARBE = '#e66666';   // 0.9, 0.4, 0.4 als Text, für ungültige Farben in HTML und SVG
// Ausweichhöhen einer Beschriftung in der Gesamtansicht, in dieser Reihenfolge.
const M_AUSWEICHEN = [-30, 30, -60, 60, -90, 90];

let massnGeaendert = false;  // nur Autorenanwendung: ungespeicherte Änderungen
let mZieh = null;            // laufendes Ziehen: { m, x0, y0, dx0, dy0, bewegt }
let mLabelSchluessel = '';   // Inhalt der gebauten Beschriftungskästen
let mLabelKaesten = [];      // gebaute Kästen in Reihenfolge der Einträge
// Einstellungen, die der Browser nicht speichern kann, gelten bis zum Schließen der Seite.

const mText = (x) => (x === undefined || x === null ? '' : String(x));
const mZahl = (x) => (x === null || x === '' || typeof x === 'boolean' ? NaN : Number(x));
const mAutor = () => typeof window.__vlMassnahmenSpeichern === 'function';
// Farbe für Stile und SVG: nur gültige Werte gelangen ins Markup.
const mCssFarbe = (h) => (typeof h === 'string' && M_HEX.test(h) ? h : M_ERSATZFARBE);

function mEigeneVerfahren() {
  const roh = speicherJson('vl-eigene-verfahren');
  if (!Array.isArray(roh)) return [];
  return roh.filter((v) => v && typeof v === 'object' && typeof v.name === 'string' && v.name.trim() !== '')
    .map((v) => ({ name: v.name, farbe: mCssFarbe(v.farbe), punkt: v.punkt === true, vorschau: mText(v.vorschau) || 'ohne' }));
}

function mEntfernteVerfahren() {
  const roh = speicherJson('vl-verfahren-entfernt');
  return Array.isArray(roh) ? roh.filter((n) => typeof n === 'string') : [];
}

function mFarbUeberschreibungen() {
  const roh = speicherJson('vl-verfahren-farben');
  const aus = new Map();
  if (!roh || typeof roh !== 'object' || Array.isArray(roh)) return aus;
  for (const [name, farbe] of Object.entries(roh)) {
    if (typeof farbe === 'string' && M_HEX.test(farbe)) aus.set(name, farbe.toLowerCase());
  }
  return aus;
}

// Wirksame Verfahren: eingebaute mit ihrer (gespeicherten oder Standard-)Farbe, dann die eigenen.
// Eigene, die wie ein früheres heißen oder entfernt wurden, fallen weg.
function mTypen() {
  const farben = mFarbUeberschreibungen();
  const aus = M_TYPEN.map((t) => ({ name: t.name, farbe: farben.get(t.name) || t.farbe, punkt: M_PUNKT.has(t.name), eigen: false }));
  const entfernt = new Set(mEntfernteVerfahren().map((n) => n.toLowerCase()));
  const bekannt = new Set(aus.map((t) => t.name.toLowerCase()));
  for (const v of mEigeneVerfahren()) {
    const schluessel = v.name.toLowerCase();
    if (bekannt.has(schluessel) || entfernt.has(schluessel)) continue;
    bekannt.add(schluessel);
    aus.push({ ...v, eigen: true });
  }
  return aus;
}

function mPunktErlaubt(typ) {
  return mTypen().some((t) => t.name === typ && t.punkt);
}

// ---- Maßnahmen des Projekts ----

function massnahmenVon(l) {
  if (!P || !l) return [];
  // Array.prototype.sort ist stabil: gleiche Reihenfolge behält die Projektreihenfolge.
  return liste(P.massnahmen).filter((m) => m && typeof m === 'object' && m.leitung === l.id)
    .sort((a, b) => (mZahl(a.reihenfolge) || 0) - (mZahl(b.reihenfolge) || 0));
}

function hexFarbe(h) {
  if (typeof h !== 'string' || !M_HEX.test(h)) return [0.9, 0.4, 0.4];
  return [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16) / 255);
}

function mPunkt(m) {
  return mZahl(m.bis) - mZahl(m.von) < 0.05;
}

function mBereich(m, l) {
  const von = mZahl(m.von), bis = mZahl(m.bis);
  if (mPunkt(m)) return 'bei ' + meterText(von);
  // Ohne Inspektionslänge gilt die gezeichnete, wie für Stationen auf der Achse.
  const laenge = l ? stationsLaenge(l, geomLen(liste(l.achse))) : NaN;
  if (von < 0.005 && bis > laenge - 0.005) return 'gesamte Leitung (0,00–' + meterText(bis) + ')';
  return meterZahl(von) + '–' + meterText(bis);
}

// Summen je Verfahren: nach Länge, dann Anzahl absteigend; Gleichstand in Reihenfolge des ersten Auftretens.
function mSummen(massnahmen) {
  const je = new Map();
  for (const m of massnahmen) {
    const typ = mText(m.typ);
    if (!je.has(typ)) je.set(typ, { typ, farbe: m.farbe, anzahl: 0, laenge: 0, nurPunkte: true, rang: je.size });
    const s = je.get(typ);
    s.anzahl++;
    if (!mPunkt(m)) {
      s.laenge += mZahl(m.bis) - mZahl(m.von);
      s.nurPunkte = false;
    }
  }
  return [...je.values()].sort((a, b) => b.laenge - a.laenge || b.anzahl - a.anzahl || a.rang - b.rang)
    .map(({ rang, ...s }) => s);
}

// Die Leitungen, deren Maßnahmen die gewählte Ansicht zeigt, mit ihrem Index.
function mLeitungen() {
  const alle = leitungen().map((l, i) => [l, i]);
  return ANS.mAnsicht === 'gesamt' ? alle : alle.filter(([, i]) => i === sel);
}

// ---- Hüllen im Plan ----

// Bezugsradius: die größte Nennweite der Leitung, auch nach Wechseln, damit keine Hülle im Rohr verschwindet.
function mBezugsRadius(l) {
  let dn = dnWert(l.dn);
  for (const c of wirksameWechsel(l)) {
    if (c.typ !== 'dn') continue;
    const n = wechselZahl(c.wert);
    if (n > dn) dn = n;
  }
  return dn / 2000;
}

// Offene Röhre mit 16 Sektoren von a bis b; Querschnitte an den Enden und auf jedem Vielfachen von 0,25 m.
function mBand(v, b, a, e, radius, col) {
  const stationen = rasterStationen(a, e, 0.25, 1e-9);
  let oben = null;
  const ringe = stationen.map((s) => {
    const c = bahnPunkt(b, s);
    const rahmen = bahnAchsen(b, s, oben);
    oben = rahmen.oben;
    const punkte = [], normalen = [];
    for (let k = 0; k <= 16; k++) {
      const w = (2 * Math.PI * k) / 16;
      const n = add(mul(rahmen.oben, Math.cos(w)), mul(rahmen.rechts, Math.sin(w)));
      normalen.push(n);
      punkte.push(add(c, mul(n, radius)));
    }
    return { punkte, normalen };
  });
  for (let q = 1; q < ringe.length; q++) {
    const A = ringe[q - 1], B = ringe[q];
    for (let k = 0; k < 16; k++) {
      v(A.punkte[k], A.normalen[k], col); v(B.punkte[k], B.normalen[k], col); v(B.punkte[k + 1], B.normalen[k + 1], col);
      v(A.punkte[k], A.normalen[k], col); v(B.punkte[k + 1], B.normalen[k + 1], col); v(A.punkte[k + 1], A.normalen[k + 1], col);
    }
  }
}

// Lange Maßnahmen liegen innen, kurze außen, so bleibt jede sichtbar.
function massnNetz(l, v) {
  if (!P || ANS.modus !== 'sanierung') return;
  if (ANS.mAnsicht !== 'gesamt' && leitungen()[sel] !== l) return;
  const liste = massnahmenVon(l);
  if (!liste.length) return;
  const r0 = mBezugsRadius(l);
  const ra = ANS.rohre ? aussenRadius(r0) : 0.03;
  const b = rohrBahn(l);
  const rang = liste.map((m, i) => ({ m, i, laenge: mZahl(m.bis) - mZahl(m.von) }))
    .sort((x, y) => y.laenge - x.laenge || x.i - y.i);
  rang.forEach(({ m }, n) => {
    let von = mZahl(m.von), bis = mZahl(m.bis);
    if (!isFinite(von) || !isFinite(bis)) return;
    if (mPunkt(m)) {
      von = Math.max(0, von - 0.1);
      bis = Math.min(b.L, bis + 0.1);
    }
    if (!(bis > von)) return;
    const radius = ra + 0.012 + 0.016 * n;
    const col = hexFarbe(m.farbe);
    mBand(v, b, von, bis, radius, col);
    mBand(v, b, von, Math.min(bis, von + 0.05), radius + 0.014, col);
    mBand(v, b, Math.max(von, bis - 0.05), bis, radius + 0.014, col);
  });
}

// ---- Beschriftungen im Plan ----

// Lage der Kästen. Jeder Eintrag: Anker x, y, Größe w, h, Position i in seiner Leitung und der
// gespeicherte Versatz (oder null). Ergebnis je Eintrag { dx, dy } oder null (verborgen).
function mPlatzieren(eintraege, W, H, gesamt) {
  const gesetzt = [];
  const kollidiert = (l, o, w, h) => gesetzt.some((g) => l < g.r + 3 && l + w > g.l - 3 && o < g.u + 2 && o + h > g.o - 2);
  const passtHoehe = (y, dy, h) => y + dy >= 52 && y + dy + h <= H - 4;
  return eintraege.map(({ x, y, w, h, i, versatz }) => {
    let dx = versatz ? versatz.x : 46;
    dx = Math.max(4 - x, Math.min(W - w - 4 - x, dx));
    let dy = versatz ? versatz.y : -40 - 26 * (i % 4);
    dy = Math.max(52 - y, Math.min(H - h - 4 - y, dy));
    if (gesamt && !versatz && kollidiert(x + dx, y + dy, w, h)) {
      const frei = M_AUSWEICHEN.map((d) => dy + d)
        .find((d) => passtHoehe(y, d, h) && !kollidiert(x + dx, y + d, w, h));
      if (frei === undefined) return null;
      dy = frei;
    }
    gesetzt.push({ l: x + dx, r: x + dx + w, o: y + dy, u: y + dy + h });
    return { dx, dy };
  });
}

function mVersatz(m) {
  const o = m.labelOffset;
  if (!o || typeof o !== 'object') return null;
  const x = mZahl(o.x), y = mZahl(o.y);
  return isFinite(x) && isFinite(y) ? { x, y } : null;
}

function mLabelHtml(l, m, i) {
  return (ANS.mAnsicht === 'gesamt' ? '<span class="mleitung">' + esc(l.id) + ':</span> ' : '') +
    esc((i + 1) + '. ' + mText(m.typ) + ' · ' + mBereich(m, l));
}

// Endpunkt der Führungslinie am Kasten, oder null, wenn der Anker im Kasten liegt.
function mLinienEnde(x, y, l, o, w, h) {
  if (x < l) return [l, o + h / 2];
  if (x > l + w) return [l + w, o + h / 2];
  if (y < o) return [x, o];
  if (y > o + h) return [x, o + h];
  return null;
}

function mLabelsLeeren(layer) {
  if (mLabelSchluessel !== '' || layer.childNodes.length) layer.textContent = '';
  mLabelSchluessel = '';
  mLabelKaesten = [];
}

function massnLabels(k) {
  const layer = $('#mlabels');
  if (!P || !M || ANS.modus !== 'sanierung' || !ANS.schrift) {
    mLabelsLeeren(layer);
    return;
  }
  const eintraege = [];
  for (const [l] of mLeitungen()) {
    massnahmenVon(l).forEach((m, i) => {
      const von = mZahl(m.von), bis = mZahl(m.bis);
      const q = project(pointAt(l, mPunkt(m) ? von : (von + bis) / 2));
      if (!(q[2] > 0)) return;
      eintraege.push({ l, m, i, x: q[0] * k, y: q[1] * k, html: mLabelHtml(l, m, i), farbe: mCssFarbe(m.farbe) });
    });
  }
  // Kästen bleiben stehen, solange sich ihr Inhalt nicht ändert: ein gezogener Kasten bleibt unter dem Zeiger.
  const schluessel = JSON.stringify(eintraege.map((e) => [e.m.id, e.html, e.farbe]));
  if (schluessel !== mLabelSchluessel) {
    layer.innerHTML = '<svg class="mlinien" xmlns="http://www.w3.org/2000/svg"></svg>' + eintraege.map((e) =>
      '<div class="mlabel" title="Ziehen: Beschriftung verschieben" style="--mf:' + e.farbe + '">' + e.html + '</div>').join('');
    mLabelKaesten = [...layer.querySelectorAll('.mlabel')];
    mLabelSchluessel = schluessel;
  }
  const W = layer.clientWidth, H = layer.clientHeight;
  // Erst alle an den Ursprung, dann messen, dann schreiben: die Umbruchbreite hängt nicht vom alten Ort ab.
  for (const el of mLabelKaesten) { el.style.left = '0px'; el.style.top = '0px'; }
  const mass = mLabelKaesten.map((el) => [el.offsetWidth, el.offsetHeight]);
  const lagen = mPlatzieren(eintraege.map((e, n) => ({ x: e.x, y: e.y, w: mass[n][0], h: mass[n][1], i: e.i, versatz: mVersatz(e.m) })),
    W, H, ANS.mAnsicht === 'gesamt');
  let linien = '';
  eintraege.forEach((e, n) => {
    const el = mLabelKaesten[n];
    el._massnahme = e.m;
    const lage = lagen[n];
    if (!lage) {
      el.style.visibility = 'hidden';
      return;
    }
    const [w, h] = mass[n];
    const links = e.x + lage.dx, oben = e.y + lage.dy;
    el.style.visibility = '';
    el.style.left = links.toFixed(1) + 'px';
    el.style.top = oben.toFixed(1) + 'px';
    el.dataset.dx = String(lage.dx);
    el.dataset.dy = String(lage.dy);
    el.classList.toggle('rechts', e.x > links + w / 2);
    const ende = mLinienEnde(e.x, e.y, links, oben, w, h);
    if (ende) {
      linien += '<line x1="' + e.x.toFixed(1) + '" y1="' + e.y.toFixed(1) + '" x2="' + ende[0].toFixed(1) + '" y2="' +
        ende[1].toFixed(1) + '" stroke="' + e.farbe + '" stroke-width="1.8"/>';
    }
    linien += '<circle cx="' + e.x.toFixed(1) + '" cy="' + e.y.toFixed(1) + '" r="4" fill="' + e.farbe + '"/>';
  });
  layer.firstChild.innerHTML = linien;
}

// Ziehen wirkt auch im Viewer; der Versatz bleibt nur im Speicher, bis das Projekt neu geöffnet wird.
function mZiehenStart(ev) {
  const el = ev.target.closest('.mlabel');
  if (!el || !el._massnahme) return;
  ev.preventDefault();
  mZieh = { m: el._massnahme, x0: ev.clientX, y0: ev.clientY, dx0: Number(el.dataset.dx) || 0, dy0: Number(el.dataset.dy) || 0, bewegt: false };
  if (el.setPointerCapture) el.setPointerCapture(ev.pointerId);
}

function mZiehen(ev) {
  if (!mZieh) return;
  mZieh.m.labelOffset = { x: Math.round(mZieh.dx0 + ev.clientX - mZieh.x0), y: Math.round(mZieh.dy0 + ev.clientY - mZieh.y0) };
  mZieh.bewegt = true;
  redraw();
}

function mZiehenEnde() {
  if (!mZieh) return;
  const bewegt = mZieh.bewegt;
  mZieh = null;
  if (!bewegt) return;
  if (mAutor()) massnGeaendert = true;
  zeigeMassnahmen(leitungen()[sel]);
}

function mBeschriftungZuruecksetzen(m) {
  delete m.labelOffset;
  if (mAutor()) massnGeaendert = true;
  redraw();
  zeigeMassnahmen(leitungen()[sel]);
}

// ---- Ansicht: gewählte Leitung oder alle ----

function mAnsichtGespeichert() {
  return speicherText('vl-massn-ansicht') === 'gesamt' ? 'gesamt' : 'leitung';
}

function mLeiste() {
  const box = $('#mAnsicht');
  box.hidden = !P || ANS.modus !== 'sanierung';
  for (const b of box.querySelectorAll('button')) b.classList.toggle('active', b.dataset.ansicht === ANS.mAnsicht);
}

function setzeMAnsicht(a) {
  ANS.mAnsicht = a === 'gesamt' ? 'gesamt' : 'leitung';
  speicherSetzen('vl-massn-ansicht', ANS.mAnsicht);
  mLeiste();
  if (!P) return;
  buildMesh();
  redraw();
  zeigeMassnahmen(leitungen()[sel]);
}

function mSchalter(l) {
  const box = element('div', 'mschalter');
  const knoepfe = [['leitung', 'Diese Leitung (' + mText(l && l.id) + ')'], ['gesamt', 'Alle Leitungen']];
  for (const [a, text] of knoepfe) {
    const b = knopf(text, '', () => setzeMAnsicht(a));
    b.classList.toggle('active', ANS.mAnsicht === a);
    box.appendChild(b);
  }
  return box;
}

// Hinweis auf den Modus und der Angebotsknopf, in beiden Ansichten gleich.
function mFuss(ziel, mitMassnahmen) {
  if (mitMassnahmen && ANS.modus !== 'sanierung') ziel.appendChild(element('div', 'muted', 'Im 3D sichtbar im Modus „Sanierung“ (Werkzeugleiste).'));
  if (typeof window.__vlAngebot === 'function' && liste(P && P.massnahmen).length) {
    ziel.appendChild(knopf('📄 Angebot erstellen …',
      'Angebot aus allen geplanten Maßnahmen, gegliedert nach Leitungen – als PDF, Word-Datei oder Entwurf in Lexware Office',
      () => window.__vlAngebot()));
  }
}

function mKarte(l, m, i) {
  const karte = element('div', 'mkarte');
  karte.style.borderLeftColor = mCssFarbe(m.farbe);
  const kopf = element('div');
  kopf.append(element('b', '', (i + 1) + '. ' + mText(m.typ)), ' · ' + mBereich(m, l));
  karte.appendChild(kopf);
  if (mText(m.kommentar) !== '') karte.appendChild(element('div', '', mText(m.kommentar)));
  if (m.ausFeststellung !== undefined && m.ausFeststellung !== null) {
    karte.appendChild(element('div', 'muted', 'aus Feststellung ' + mText(m.ausFeststellung)));
  }
  const knoepfe = element('div', 'mknoepfe');
  if (m.labelOffset !== undefined && m.labelOffset !== null) {
    knoepfe.appendChild(knopf('Beschriftung zurücksetzen', 'Beschriftung im 3D wieder automatisch platzieren',
      () => mBeschriftungZuruecksetzen(m)));
  }
  if (mAutor()) falls('mAutorKnoepfe', knoepfe, l, m, i);
  if (knoepfe.childElementCount) karte.appendChild(knoepfe);
  return karte;
}

function zeigeMassnahmen(l) {
  const ziel = $('#massn');
  ziel.textContent = '';
  if (!P) return;
  if (ANS.mAnsicht === 'gesamt') {
    zeigeGesamtuebersicht();
    return;
  }
  ziel.appendChild(mSchalter(l));
  if (mAutor()) falls('mAutorHinweis', ziel);
  const massnahmen = massnahmenVon(l);
  if (!massnahmen.length) ziel.appendChild(element('div', 'muted', 'Noch keine Maßnahmen für diese Leitung.'));
  massnahmen.forEach((m, i) => ziel.appendChild(mKarte(l, m, i)));
  if (massnahmen.length > 1) ziel.appendChild(element('div', 'muted', 'Die Nummern geben die Reihenfolge der Ausführung an.'));
  mFuss(ziel, massnahmen.length > 0);
  if (mAutor()) falls('mAutorFormular', ziel, l);
}

const mLaengeText = (x) => x.toLocaleString('de-DE', { minimumFractionDigits: 2, maximumFractionDigits: 2 }) + ' m';

function zeigeGesamtuebersicht() {
  const ziel = $('#massn');
  ziel.textContent = '';
  if (!P) return;
  const alle = leitungen();
  ziel.appendChild(mSchalter(alle[sel]));
  const je = alle.map((l, i) => ({ l, i, massnahmen: massnahmenVon(l) }));
  const mit = je.filter((x) => x.massnahmen.length);
  const gesamt = mit.flatMap((x) => x.massnahmen);
  if (!gesamt.length) {
    ziel.appendChild(element('div', 'muted', 'In diesem Projekt sind noch keine Sanierungsmaßnahmen geplant.'));
    mGesamtFuss(ziel, false);
    return;
  }
  const summe = element('div', 'msumme');
  summe.appendChild(element('b', '', gesamt.length + ' Maßnahmen an ' + mit.length + ' von ' + alle.length + ' Leitungen'));
  const tabelle = element('table');
  for (const s of mSummen(gesamt)) {
    const zeile = document.createElement('tr');
    const punkt = element('span', 'mpunkt');
    punkt.style.background = mCssFarbe(s.farbe);
    const zelle = element('td');
    zelle.appendChild(punkt);
    zeile.append(zelle, element('td', '', s.typ), element('td', 'zahl', s.anzahl + '×'),
      element('td', 'zahl', s.nurPunkte ? '' : mLaengeText(s.laenge)));
    tabelle.appendChild(zeile);
  }
  summe.appendChild(tabelle);
  ziel.appendChild(summe);
  for (const { l, i, massnahmen } of mit) {
    const block = element('div', 'mblock' + (i === sel ? ' gewaehlt' : ''));
    const kopf = element('div', 'mknoepfe');
    const waehlen = knopf('', 'Leitung im Plan wählen', () => selectLine(i));
    const beschriftung = element('span');
    beschriftung.append(element('b', '', mText(l.id)), ' · ' + massnahmen.length + (massnahmen.length === 1 ? ' Maßnahme' : ' Maßnahmen'));
    waehlen.appendChild(beschriftung);
    kopf.appendChild(waehlen);
    kopf.appendChild(knopf(mAutor() ? 'Bearbeiten' : 'Nur diese', 'Nur diese Leitung anzeigen' + (mAutor() ? ' und bearbeiten' : ''), () => {
      ANS.mAnsicht = 'leitung';
      speicherSetzen('vl-massn-ansicht', 'leitung');
      mLeiste();
      selectLine(i);
    }));
    block.appendChild(kopf);
    massnahmen.forEach((m, n) => {
      block.appendChild(element('div', 'mzeile', (n + 1) + '. ' + mText(m.typ) + ' · ' + mBereich(m, l) +
        (mText(m.kommentar) !== '' ? ' – ' + mText(m.kommentar) : '')));
    });
    ziel.appendChild(block);
  }
  const ohne = je.filter((x) => !x.massnahmen.length);
  if (ohne.length) ziel.appendChild(element('div', 'muted', 'Ohne Maßnahmen: ' + ohne.map((x) => mText(x.l.id)).join(', ')));
  mGesamtFuss(ziel, true);
}

function mGesamtFuss(ziel, mitMassnahmen) {
  mFuss(ziel, mitMassnahmen);
  if (!mAutor()) return;
  falls('mAutorHinweis', ziel);
  ziel.appendChild(element('div', 'muted', 'Anlegen und Bearbeiten: „Diese Leitung“ wählen oder bei einer Leitung „Bearbeiten“.'));
}

function mStile() {
  return `
#mAnsicht { display: contents; }
#mAnsicht[hidden] { display: none; }
#mlabels { position: absolute; inset: 0; pointer-events: none; overflow: hidden; }
#mlabels .mlinien { position: absolute; left: 0; top: 0; width: 100%; height: 100%; overflow: visible; pointer-events: none; }
#mlabels .mlabel {
  position: absolute; pointer-events: auto; touch-action: none; cursor: move; user-select: none; -webkit-user-select: none;
  font-size: 12px; font-weight: bold; line-height: 1.3; color: #f2f7ff; background: #0d1a29f5;
  border: 1px solid #486079; border-left: 4px solid var(--mf); border-radius: 5px; padding: 3px 8px;
  max-width: min(230px, 62vw); overflow-wrap: anywhere; white-space: normal;
}
#mlabels .mlabel.rechts { border-left: 1px solid #486079; border-right: 4px solid var(--mf); }
#mlabels .mleitung { color: #9fd8ff; }
#massn .mschalter, #massn .mknoepfe { display: flex; flex-wrap: wrap; gap: 6px; margin-bottom: 8px; }
#massn .mschalter button.active { background: #156b64; border-color: #42c7b2; }
#massn .mkarte {
  border-left: 4px solid #e66666; background: #1b2b3e; border-radius: 6px; font-size: 12px;
  padding: 6px 8px; margin-bottom: 6px;
}
#massn .mkarte .mknoepfe { margin: 6px 0 0; }
#massn .msumme { background: #1b2b3e; border-radius: 6px; font-size: 12px; padding: 6px 8px; margin-bottom: 8px; }
#massn .msumme table { border-collapse: collapse; margin-top: 4px; }
#massn .msumme td { padding: 2px 6px 2px 0; }
#massn .msumme td.zahl { text-align: right; white-space: nowrap; }
#massn .mpunkt { display: inline-block; width: 10px; height: 10px; border-radius: 50%; }
#massn .mblock { font-size: 12px; padding: 6px 8px; margin-bottom: 6px; border-radius: 6px; border: 1px solid transparent; }
#massn .mblock.gewaehlt { border-color: #4ce1c2; background: #16473f; }
#massn .mblock .mknoepfe { margin-bottom: 4px; }
#massn .mzeile { padding: 1px 0; }
#massn > .muted { margin: 4px 0; }
`;
}

(function massnEinrichten() {
  seitenAbschnitt('massn', 'Sanierungsmaßnahmen', { inhalt: 'massn', nach: 'wechsel' });
  ANS.mAnsicht = mAnsichtGespeichert();
  stileEinsetzen(mStile());
  const box = document.createElement('span');
  box.id = 'mAnsicht';
  box.hidden = true;
  box.append(
    knopf('Gewählte Leitung', 'Nur die Maßnahmen der gewählten Leitung', () => setzeMAnsicht('leitung')),
    knopf('Alle Leitungen', 'Maßnahmen aller Leitungen im Plan und als Gesamtübersicht', () => setzeMAnsicht('gesamt')));
  box.children[0].dataset.ansicht = 'leitung';
  box.children[1].dataset.ansicht = 'gesamt';
  $('#toolbar [data-modus="sanierung"]').after(box);
  // Die eigene Schicht der Maßnahmenkästen liegt über den Beschriftungen des Plans.
  const layer = document.createElement('div');
  layer.id = 'mlabels';
  $('#labels').after(layer);
  layer.addEventListener('pointerdown', mZiehenStart);
  window.addEventListener('pointermove', mZiehen);
  window.addEventListener('pointerup', mZiehenEnde);
  window.addEventListener('pointercancel', mZiehenEnde);
  window.__vlUngespeichert = () => (massnGeaendert && P ? liste(P.massnahmen) : null);
  window.__vlGespeichert = () => { massnGeaendert = false; };
  beitragen('auswahl', (l) => zeigeMassnahmen(l));
  beitragen('leeren', () => zeigeMassnahmen(null));
  beitragen('modus', (l) => zeigeMassnahmen(l));
  beitragen('leiste', () => mLeiste());
  beitragen('sanierungsNetz', (l, v) => massnNetz(l, v));
  beitragen('legende', (modus) => (modus !== 'sanierung' ? [] : mSummen(mLeitungen().flatMap(([l]) => massnahmenVon(l)))
    .map((s) => ({ farbe: mCssFarbe(s.farbe), text: s.typ, gruppe: 'massnahmen' }))));
  beitragen('schichten', (k) => massnLabels(k));
})();
