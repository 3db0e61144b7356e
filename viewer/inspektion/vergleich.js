// vergleich.js – zwei Inspektionen der Auswahl nebeneinander entlang der Achse: was neu ist, was
// unverändert, was sich verändert hat und was nicht mehr festgestellt wurde. Der Plan zeigt die neuere.
'use strict';

const VERGLEICH_METER = 0.5;   // höchster Abstand zweier Partner nach Umrechnen der Richtung
const VERGLEICH_STUNDEN = 1;   // höchster Abstand der Uhrlagen, wo beide eine tragen

// Der laufende Vergleich: { o, alt, neu, marken: Map(Feststellung → Marke), zeilen, zahl } oder null.
let VG = null;

const hauptKode = (e) => textVon(e && e.code).trim().slice(0, 3).toUpperCase();
const ortAufAchse = (e) => Number(e.station !== undefined ? e.station : e.tiefe);
const hatUhr = (e) => Array.isArray(e.uhr) && e.uhr.length > 0 && isFinite(Number(e.uhr[0]));

function uhrAbstand(a, b) {
  const d = Math.abs((((Number(a.uhr[0]) - Number(b.uhr[0])) % 12) + 12) % 12);
  return Math.min(d, 12 - d);
}

// Ob f (ältere) als Partner von e (neuere) gilt: gleicher Hauptkode, nahe auf der Achse und, wo
// beide eine Uhrlage tragen, nahe am Umfang.
function sindPartner(e, f) {
  if (hauptKode(e) !== hauptKode(f) || !hauptKode(e)) return false;
  if (!(Math.abs(ortAufAchse(e) - ortAufAchse(f)) <= VERGLEICH_METER + 1e-9)) return false;
  return !(hatUhr(e) && hatUhr(f)) || uhrAbstand(e, f) <= VERGLEICH_STUNDEN + 1e-9;
}

const gleicherWert = (a, b) => textVon(a).trim() === textVon(b).trim() ||
  (textVon(a).trim() !== '' && textVon(b).trim() !== '' && Number(a) === Number(b));
const gleicheKlasse = (e, f) => gleicherWert(e.klasse, f.klasse) && gleicherWert(e.zustandsklasse, f.zustandsklasse);
const gleicheMengen = (e, f) => gleicherWert(e.wert1, f.wert1) && gleicherWert(e.wert2, f.wert2);

// Klasse in Worten für „verändert B → A“; mit der Zustandsklasse der Austauschdatei.
function klasseKurz(e) {
  const teile = [textVon(e.klasse).trim(), e.zustandsklasse !== undefined && e.zustandsklasse !== null ? 'ZK ' + e.zustandsklasse : '']
    .filter(Boolean);
  return teile.length ? teile.join(' ') : 'ohne Klasse';
}

// Schlechter geworden: kleinere Zustandsklasse, sonst die schwerere Klasse A vor B vor C.
function schlechter(f, e) {
  const zf = Number(f.zustandsklasse), ze = Number(e.zustandsklasse);
  if (isFinite(zf) && isFinite(ze) && textVon(f.zustandsklasse) !== '' && textVon(e.zustandsklasse) !== '') return ze < zf;
  const rang = (x) => ({ A: 3, B: 2, C: 1 })[textVon(x.klasse).trim().toUpperCase()] || 0;
  return rang(e) > rang(f);
}

// Paart die Feststellungen der neueren (neu) mit denen der älteren (alt), jede höchstens einmal,
// die nächsten zuerst. Ergebnis: je Feststellung der neueren ihre Marke und die ohne Partner der älteren.
function vergleichen(alt, neu) {
  const kandidaten = [];
  neu.forEach((e, a) => alt.forEach((f, b) => {
    if (sindPartner(e, f)) kandidaten.push({ a, b, d: Math.abs(ortAufAchse(e) - ortAufAchse(f)) });
  }));
  kandidaten.sort((x, y) => x.d - y.d || x.a - y.a || x.b - y.b);
  const partnerVon = new Map(), vergeben = new Set();
  for (const { a, b } of kandidaten) {
    if (partnerVon.has(a) || vergeben.has(b)) continue;
    partnerVon.set(a, b);
    vergeben.add(b);
  }
  const marken = neu.map((e, a) => {
    if (!partnerVon.has(a)) return { art: 'neu' };
    const f = alt[partnerVon.get(a)];
    if (gleicheKlasse(e, f) && gleicheMengen(e, f)) return { art: 'unverändert', partner: f };
    return { art: 'verändert', partner: f, schlechter: schlechter(f, e) };
  });
  const weg = alt.filter((f, b) => !vergeben.has(b));
  return { marken, weg };
}

function markenText(m) {
  return m.art === 'verändert' ? 'verändert ' + klasseKurz(m.partner) + ' → ' + klasseKurz(m.e) : m.art;
}

// Vergleicht Inspektion alt mit Inspektion neu der Auswahl (Indizes in ihren Inspektionen). Die
// Liste zeigt beide entlang der Achse, Plan und Film die neuere.
function vergleichAn(alt, neu) {
  const o = auswahlObjekt();
  const alle = inspektionenVon(o);
  if (!alle[alt] || !alle[neu] || alt === neu) return;
  const vorher = gewaehlteInspektion();
  selInspektion = neu;
  const neuListe = selSchacht < 0 ? feststellungen(o) : liste(alle[neu].feststellungen);
  const altListe = selSchacht < 0 ? inspektionsFeststellungen(o, alle[alt]) : liste(alle[alt].feststellungen);
  const { marken, weg } = vergleichen(altListe, neuListe);
  const zuordnung = new Map();
  neuListe.forEach((e, a) => zuordnung.set(e, { ...marken[a], e }));
  // Nicht mehr Festgestelltes ist eine Zeile ohne Sprung: der geladene Film ist der der neueren.
  const alteZeilen = weg.map((f) => {
    const z = { ...f, xmlZeitSek: undefined, video: undefined };
    zuordnung.set(z, { art: 'nicht mehr festgestellt', e: z });
    return z;
  });
  const zeilen = neuListe.concat(alteZeilen).sort((x, y) => ortAufAchse(x) - ortAufAchse(y));
  const zahl = { neu: 0, unverändert: 0, verändert: 0, 'nicht mehr festgestellt': 0 };
  for (const m of zuordnung.values()) zahl[m.art]++;
  VG = { o, alt, neu, marken: zuordnung, zeilen, zahl };
  inspektionZeigen(o, gewaehlteInspektion() === vorher);
}

function vergleichBeenden() {
  VG = null;
}

// Die Zeilen der Feststellungsliste während eines Vergleichs der Auswahl l.
function vergleichsZeilen(l) {
  return VG && VG.o === l && selInspektion === VG.neu ? VG.zeilen : null;
}

function vergleichInZeile(zeile, l, e) {
  const m = vergleichsZeilen(l) && VG.marken.get(e);
  if (!m) return;
  const s = document.createElement('span');
  s.className = 'vmarke vm-' + (m.art === 'verändert' ? 'veraendert' : m.art === 'neu' ? 'neu' :
    m.art === 'unverändert' ? 'gleich' : 'weg');
  s.textContent = markenText(m);
  zeilenKnopfMitMarken(zeile).querySelector('.evtext').prepend(s);
  if (m.art === 'nicht mehr festgestellt') zeile.classList.add('vweg');
}

// Zeile über der Liste mit der Zahl jeder Marke, und die Wahl des Vergleichs neben der Inspektionswahl.
function vergleichZeigen(o) {
  const zeile = $('#vergleichsZahl');
  const aktiv = VG && VG.o === o && selInspektion === VG.neu;
  if (!aktiv) VG = null;
  const alle = inspektionenVon(o);
  zeile.hidden = !aktiv;
  zeile.textContent = aktiv ? 'Vergleich ' + datumDeutsch(alle[VG.alt].datum) + ' → ' + datumDeutsch(alle[VG.neu].datum) + ': ' +
    Object.entries(VG.zahl).map(([art, n]) => n + ' ' + art).join(' · ') : '';
  const wahl = $('#vergleich');
  wahl.hidden = alle.length < 2;
  wahl.textContent = '';
  if (alle.length < 2) return;
  const neu = aktiv ? VG.neu : vergleichsBasis(o);
  wahl.appendChild(new Option('Vergleichen mit …', ''));
  alle.forEach((i, k) => {
    if (k === neu) return;
    const opt = new Option(inspektionsText(i), String(k));
    opt.selected = aktiv && k === VG.alt;
    wahl.appendChild(opt);
  });
}

// Die Inspektion (Index in inspektionen), die ein Vergleich neben die gewählte stellt: bei beiden
// Richtungen eines Tages ihr erster Teil.
function vergleichsBasis(o) {
  const alle = inspektionenVon(o), g = gewaehlteInspektion();
  return g && g.teile ? alle.indexOf(g.teile[0]) : Math.min(selInspektion, alle.length - 1);
}

// Vergleich der gewählten Inspektion mit der in der Wahl genannten; die neuere ist die weiter vorn
// stehende (die Inspektionen stehen neueste zuerst).
function vergleichGewaehlt() {
  const wahl = $('#vergleich');
  if (wahl.value === '') { vergleichBeenden(); inspektionZeigen(auswahlObjekt(), true); return; }
  const andere = Number(wahl.value);
  const jetzt = VG ? VG.neu : vergleichsBasis(auswahlObjekt());
  vergleichAn(Math.max(andere, jetzt), Math.min(andere, jetzt));
}

// Im Schadensmodus: Ringe um die neuen und verschlechterten Feststellungen der neueren Inspektion.
function vergleichRinge(k) {
  const layer = $('#vringe');
  const l = leitungen()[sel];
  const zeigen = !!P && !!l && ANS.modus === 'schaden' && !!vergleichsZeilen(l);
  if (!zeigen) { if (layer.childElementCount) layer.textContent = ''; return; }
  const ringe = VG.zeilen.filter((e) => { const m = VG.marken.get(e); return m.art === 'neu' || (m.art === 'verändert' && m.schlechter); });
  while (layer.childElementCount > ringe.length) layer.lastChild.remove();
  while (layer.childElementCount < ringe.length) layer.appendChild(document.createElement('div'));
  const r = innenRadius(dnWert(l.dn));
  ringe.forEach((e, n) => {
    const ring = layer.children[n];
    const m = VG.marken.get(e);
    ring.className = 'vring ' + (m.art === 'neu' ? 'vm-neu' : 'vm-veraendert');
    ring.title = stationText(e) + ' · ' + textVon(e.code) + ' · ' + markenText(m);
    const q = project(markerPos(l, e, 1.05 * r));
    ring.style.visibility = q[2] > 0 ? '' : 'hidden';
    ring.style.left = (q[0] * k).toFixed(1) + 'px';
    ring.style.top = (q[1] * k).toFixed(1) + 'px';
  });
}

{
  stileEinsetzen(`
#vergleich { margin-top: 4px; width: 100%; }
#vergleichsZahl { margin: 4px 0 6px; font-size: 12px; color: #cfe3f5; }
#events .vmarke { font-size: 11px; font-weight: bold; border-radius: 9px; padding: 0 6px; margin-right: 5px; border: 1px solid; white-space: nowrap; }
.vm-neu { color: #ffb3b5; border-color: #e5484d; }
.vm-veraendert { color: #ffd9a0; border-color: #f5a524; }
.vm-gleich { color: #b9c7d6; border-color: #51657a; }
.vm-weg { color: #9fb3c8; border-color: #51657a; border-style: dashed; }
#events .ev.vweg button.evb { opacity: 0.7; font-style: italic; }
#vringe { position: absolute; inset: 0; pointer-events: none; overflow: hidden; }
#vringe .vring { position: absolute; width: 26px; height: 26px; margin: -15px 0 0 -15px; border: 3px solid; border-radius: 50%; }
#vringe .vring.vm-neu { border-color: #ff5a5f; }
#vringe .vring.vm-veraendert { border-color: #ffb02e; }
`);
  const wahl = document.createElement('select');
  wahl.id = 'vergleich';
  wahl.hidden = true;
  wahl.title = 'Die gewählte Inspektion mit einer anderen vergleichen';
  wahl.addEventListener('change', vergleichGewaehlt);
  $('#inspektionen').after(wahl);
  const zahl = document.createElement('div');
  zahl.id = 'vergleichsZahl';
  zahl.hidden = true;
  $('#inspektionsKopf').after(zahl);
  const ringe = document.createElement('div');
  ringe.id = 'vringe';
  $('#labels').after(ringe);
  beitragen('inspektionGewaehlt', (o) => vergleichZeigen(o));
  beitragen('feststellungsQuelle', (l) => vergleichsZeilen(l));
  beitragen('feststellungsZeile', (zeile, l, e) => vergleichInZeile(zeile, l, e));
  beitragen('schichten', (k) => vergleichRinge(k));
}
