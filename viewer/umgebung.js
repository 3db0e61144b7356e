// umgebung.js – Umgebungsfotos im Plan und groß.
'use strict';

// Zustand des Moduls; Entwurf, Meldung und Setzen gehören zur Projektkennung in uFuer.
let uEntwurf = null;    // nur mit Speicherhaken: die bearbeitete Liste
let uFuer = null;
let uZiel = null;       // id des Fotos, das gerade im Plan gesetzt wird
let uMeldung = null;    // { text, klasse } der Meldungszeile
let uProjekt = null;    // das Projektobjekt, dessen Bilder die Großansicht zeigen darf
let uVorschau = [];     // Objektadressen der Vorschaubilder, beim Neuaufbau freigegeben

// Großansicht: Liste der Einträge { url, text, frei }, gezeigter Index (−1 = zu), Adresse.
let fgListe = [];
let fgNr = -1;
let fgUrl = null;
let fgFrei = false;
let fgSeit = 0;

const uAutor = () => typeof window.__vlUmgebungSpeichern === 'function';
const uNorm = (x) => textVon(x).toLowerCase().replace(/\s+/g, ' ').trim();

function uKennung() {
  return textVon(VL && VL.kennung) + '|' + textVon(P && P.name);
}

// Die aktuelle Liste: der Entwurf, solange er zu diesem Projekt gehört, sonst die des Projekts.
function uListe() {
  if (uEntwurf && uFuer === uKennung()) return uEntwurf;
  return liste(P && P.umgebungsfotos).filter((u) => u && typeof u === 'object');
}

// Die gesetzten Fotos; ihr Index benennt ein Foto im Plan und in der Großansicht.
function umgebungsfotos() {
  return uListe().filter((u) => Array.isArray(u.punkt));
}

function uUrl(u) {
  if (u.key) return APP_BASIS + 'm/' + encodeURIComponent(u.key);
  if (!u.foto || !VL) return '';
  return VL.urlOf(u.foto, /\.png$/i.test(u.foto) ? 'image/png' : 'image/jpeg');
}

// Eine im Container fehlende Datei zeigt ein leeres Bild statt abzubrechen.
function uBildAdresse(u) {
  try {
    return uUrl(u);
  } catch (_) {
    return '';
  }
}

function uBezugText(u) {
  if (!u || !Array.isArray(u.punkt)) return 'noch nicht im Plan';
  const b = u.bezug;
  if (b && b.art === 'schacht') return 'an Schacht ' + textVon(b.name);
  if (b && b.art === 'leitung') {
    const station = b.station === undefined || b.station === null || b.station === '' ? NaN : Number(b.station);
    return 'an Leitung ' + textVon(b.leitung) + (isFinite(station) ? ' bei ' + meterText(station) : '');
  }
  return 'frei im Plan';
}

// Kamerasymbole und Titel für den Beschriftungslayer; das Entzerren lässt Symbole stehen.
function umgebungLabels(k) {
  const teile = new BeschriftungsListe();
  if (!P || !M || !ANS.fotos) return teile;
  umgebungsfotos().forEach((u, n) => {
    const p = u.punkt.map(Number);
    const q = project([p[0], p[1], p[2] + 0.35]);
    if (!(q[2] > 0)) return;
    const ziel = uZiel !== null && u.id === uZiel ? ' ziel' : '';
    teile.push(beschriftungBei(q, k, 'ufoto' + ziel, '📷', { nr: n, titel: textVon(u.titel) }));
    if (ANS.schrift) teile.push(beschriftungBei(q, k, 'utitel', u.titel));
  });
  return teile;
}

// ---- Großansicht ----

function fgFreigeben() {
  if (fgFrei && fgUrl) URL.revokeObjectURL(fgUrl);
  fgUrl = null;
  fgFrei = false;
}

function zeigeBilder(eintraege, nr) {
  const n = eintraege ? eintraege.length : 0;
  if (!n || !(nr >= 0)) return;
  const i = ((Math.trunc(nr) % n) + n) % n;
  fgFreigeben();
  fgListe = eintraege;
  fgNr = i;
  const e = eintraege[i] || {};
  // Die Adresse wird erst jetzt gelesen: Objektadressen entstehen nur für das gezeigte Bild.
  fgUrl = e.url || null;
  fgFrei = !!e.frei;
  const bild = $('#fgBild');
  if (fgUrl) bild.src = fgUrl;
  else bild.removeAttribute('src');
  bild.alt = textVon(e.text);
  $('#fgText').textContent = textVon(e.text) + (n > 1 ? ' (' + (i + 1) + ' von ' + n + ')' : '');
  $('#fgZurueck').hidden = $('#fgWeiter').hidden = n < 2;
  const box = $('#fotoGross');
  if (box.hidden) {
    fgSeit = performance.now();
    box.hidden = false;
  }
}

function zeigeFotoGross(nr) {
  const blob = !!(VL && VL.blobUrls);
  const eintraege = umgebungsfotos().map((u) => ({
    get url() { return uBildAdresse(u); },
    frei: !u.key && blob,
    text: textVon(u.titel) + ' · ' + uBezugText(u),
  }));
  zeigeBilder(eintraege, nr);
}

// Im Kreis: vom ersten Bild zurück geht es zum letzten.
function fgBlaettern(d) {
  const n = fgListe.length;
  if (fgNr >= 0 && n) zeigeBilder(fgListe, (((fgNr + d) % n) + n) % n);
}

function schliesseFotoGross() {
  fgFreigeben();
  fgNr = -1;
  fgListe = [];
  const box = $('#fotoGross');
  box.hidden = true;
  $('#fgBild').removeAttribute('src');
}

// ---- Seitenleiste ----

function uVorschauFreigeben() {
  for (const url of uVorschau) URL.revokeObjectURL(url);
  uVorschau = [];
}

function zeigeUmgebung() {
  const box = $('#umgebungBox'), ziel = $('#umgebung');
  if (!box || !ziel) return;
  if (!P) {
    uVorschauFreigeben();
    ziel.textContent = '';
    box.hidden = true;
    return;
  }
  const kennung = uKennung();
  if (kennung !== uFuer) {
    uEntwurf = null;
    uMeldung = null;
    if (uZiel !== null) uSetzenAbbrechen();
    uFuer = kennung;
  }
  // Bilder eines vorigen Projekts bleiben nicht offen stehen.
  if (uProjekt !== P) {
    uProjekt = P;
    if (fgNr >= 0) schliesseFotoGross();
  }
  uVorschauFreigeben();
  ziel.textContent = '';
  const fotos = uListe();
  if (uAutor()) {
    box.hidden = false;
    uAutorAnsicht(ziel, fotos);
    return;
  }
  box.hidden = !fotos.length;
  for (const u of fotos) {
    const b = document.createElement('button');
    b.className = 'ufb';
    // Ein Element im Knopf, sonst würde jedes Textstück ein eigenes Flex-Element.
    b.innerHTML = '<span>📷 <b>' + esc(u.titel) + '</b> · ' + esc(uBezugText(u)) + '</span>';
    b.addEventListener('click', () => uGross(u));
    ziel.appendChild(b);
  }
}

// Ein ungesetztes Foto hat keine Großansicht.
function uGross(u) {
  const nr = umgebungsfotos().indexOf(u);
  if (nr >= 0) zeigeFotoGross(nr);
}

// ---- Bearbeiten, nur mit den Haken der Autorenanwendung ----

function uAutorAnsicht(ziel, fotos) {
  const knoepfe = document.createElement('div');
  knoepfe.className = 'uknoepfe';
  knoepfe.append(
    knopf('＋ Aus Kummert-Ordner', 'Kummert-Projektordner wählen; alle Fotos aus dem Kummert-Plan werden übernommen', () => uWaehlen('kummert')),
    knopf('＋ Einzelne Fotos', 'Beliebige Fotos wählen', () => uWaehlen('dateien')));
  ziel.appendChild(knoepfe);
  if (uMeldung) ziel.appendChild(element('div', 'umeldung ' + uMeldung.klasse, uMeldung.text));
  if (!fotos.length) {
    ziel.appendChild(element('div', 'muted', 'Noch keine Umgebungsfotos. Kummert schreibt sie nicht in die XML – hier einfügen: ' +
      '„Aus Kummert-Ordner“ übernimmt alle Fotos aus dem Kummert-Plan mit dem dort vergebenen Namen.'));
  }
  fotos.forEach((u, i) => ziel.appendChild(uKarte(u, i)));
  if (!uEntwurf) return;
  ziel.appendChild(element('div', 'warn', 'Ungespeicherte Änderungen an den Umgebungsfotos.'));
  const offen = fotos.filter((u) => !Array.isArray(u.punkt)).length;
  if (offen) {
    ziel.appendChild(element('div', 'warn', offen + (offen === 1 ? ' Foto' : ' Fotos') + ' noch nicht im Plan – bitte setzen oder entfernen.'));
  }
  const speichern = knopf('💾 Umgebungsfotos in Projektdatei speichern', '', uSpeichern);
  speichern.className = 'primary';
  speichern.disabled = offen > 0;
  const unten = document.createElement('div');
  unten.className = 'uknoepfe';
  unten.append(speichern, knopf('Änderungen verwerfen', '', uVerwerfen));
  ziel.appendChild(unten);
}

function uKarte(u, i) {
  const gesetzt = Array.isArray(u.punkt);
  const karte = document.createElement('div');
  karte.className = 'ukarte';
  const bild = document.createElement('img');
  bild.className = 'uvorschau';
  bild.alt = '';
  const url = uBildAdresse(u);
  if (url) {
    bild.src = url;
    if (!u.key && VL && VL.blobUrls) uVorschau.push(url);
  }
  bild.addEventListener('click', () => uGross(u));
  const koerper = document.createElement('div');
  koerper.className = 'ukoerper';
  const feld = document.createElement('input');
  feld.value = textVon(u.titel);
  feld.title = 'Beschriftung im Plan';
  feld.addEventListener('change', () => uBearbeiten((l) => {
    l[i].titel = feld.value.trim() ? feld.value.trim() : 'Umgebungsfoto';
  }));
  const bezug = element('div', gesetzt ? 'muted' : 'muted warn', (gesetzt ? '' : '⚠ ') + uBezugText(u) + (u.key ? ' · neu' : ''));
  const knoepfe = document.createElement('div');
  knoepfe.className = 'uknoepfe';
  knoepfe.appendChild(knopf(gesetzt ? '📍 Verschieben' : '📍 Im Plan setzen', '', () => uSetzenBeginnen(u)));
  if (gesetzt) knoepfe.appendChild(knopf('Ansehen', '', () => uGross(u)));
  knoepfe.appendChild(knopf('Entfernen', '', () => {
    if (uZiel !== null && uZiel === u.id) uSetzenAbbrechen();
    uBearbeiten((l) => l.splice(i, 1));
  }));
  koerper.append(feld, bezug, knoepfe);
  karte.append(bild, koerper);
  return karte;
}

// Jede Änderung geht in den Entwurf; danach werden Seitenleiste und Symbole neu gebaut.
function uBearbeiten(aendern) {
  if (!uEntwurf || uFuer !== uKennung()) {
    uEntwurf = uListe().map((u) => ({ ...u,
      punkt: Array.isArray(u.punkt) ? [...u.punkt] : u.punkt,
      bezug: u.bezug && typeof u.bezug === 'object' ? { ...u.bezug } : u.bezug }));
    uFuer = uKennung();
  }
  aendern(uEntwurf);
  zeigeUmgebung();
  redraw();
}

function uVerwerfen() {
  if (uZiel !== null) uSetzenAbbrechen();
  uEntwurf = null;
  uMeldung = null;
  zeigeUmgebung();
  redraw();
}

// Ein vorgeschlagener Name, der einen Schacht oder eine Leitung nennt, setzt das Foto gleich dorthin.
function uOrtZumNamen(name) {
  const n = uNorm(name);
  if (!n) return null;
  const s = liste(P.schaechte).find((x) => x && Array.isArray(x.mitte) && uNorm(x.name) === n);
  if (s) return { punkt: s.mitte.slice(), bezug: { art: 'schacht', name: s.name } };
  const l = leitungen().find((x) => x && liste(x.achse).length &&
    (uNorm(x.id) === n || uNorm(textVon(x.id).replace(/ \(\d+\)$/, '')) === n));
  if (l) return { punkt: pointAt(l, 0), bezug: { art: 'leitung', leitung: l.id, station: 0 } };
  return null;
}

async function uWaehlen(art) {
  let antwort;
  try {
    antwort = await window.__vlUmgebungWaehlen(art);
  } catch (err) {
    alert('Fotos konnten nicht gelesen werden: ' + fehlerNachricht(err));
    return;
  }
  if (!antwort) return;   // Auswahl abgebrochen
  const gewaehlt = liste(antwort.fotos).filter((f) => f && typeof f === 'object');
  if (!gewaehlt.length) {
    uMeldung = { text: 'Keine Kummert-Umgebungsfotos gefunden (Dateien „PD_….png“). Bitte den Kummert-Projektordner ' +
      'wählen – die Fotos liegen dort im Ordner „Media“.', klasse: 'warn' };
    zeigeUmgebung();
    return;
  }
  const bisher = uListe();
  const neue = [];
  let gesetzt = 0, da = 0, mehrdeutig = 0;
  for (const f of gewaehlt) {
    if (f.mehrdeutig) { mehrdeutig++; continue; }
    const alle = [...bisher, ...neue];
    const schonDa = alle.some((u) => (f.key !== undefined && f.key !== null && u.key === f.key) ||
      (u.original !== undefined && u.original !== null && uNorm(u.original) === uNorm(f.name)));
    if (schonDa) { da++; continue; }
    const u = { id: neueId('u', 4), titel: f.vorschlag ? textVon(f.vorschlag) : textVon(f.name).replace(/\.[^.]*$/, ''),
      punkt: null, bezug: null, foto: null, original: f.name === undefined ? null : f.name,
      key: f.key === undefined ? null : f.key };
    const ort = f.vorschlag ? uOrtZumNamen(f.vorschlag) : null;
    if (ort) {
      u.punkt = ort.punkt;
      u.bezug = ort.bezug;
      gesetzt++;
    }
    neue.push(u);
  }
  const teile = [];
  if (neue.length) {
    const offen = neue.length - gesetzt;
    teile.push(neue.length + (neue.length === 1 ? ' Foto' : ' Fotos') + ' eingefügt' +
      (gesetzt ? ', ' + gesetzt + ' davon gleich an Schacht oder Leitung gesetzt (Name passt)' : '') +
      (offen ? '; ' + offen + ' bitte mit „📍 Im Plan setzen“ platzieren' : ''));
  }
  if (da) teile.push(da + ' schon vorhanden');
  if (mehrdeutig) teile.push(mehrdeutig + ' nicht verwendet (gleicher Dateiname mit anderem Inhalt)');
  uMeldung = { text: teile.join(' · ') + '.', klasse: 'ok' };
  ANS.fotos = true;
  zeigeLeiste();
  if (neue.length) uBearbeiten((l) => { for (const u of neue) l.push(u); });
  else zeigeUmgebung();
  redraw();
}

function uSetzenBeginnen(u) {
  if (uZiel !== null) uSetzenAbbrechen();
  const id = u.id;
  uZiel = id;
  const hinweis = $('#uHinweis');
  hinweis.firstChild.textContent = 'Jetzt in den Plan tippen, wo „' + textVon(u.titel) +
    '“ hingehört. Ein Schacht oder eine Leitung in der Nähe wird gefangen.';
  hinweis.hidden = false;
  planKlickSetzen((ort) => uGesetzt(id, ort));
  redraw();
}

function uSetzenAbbrechen() {
  uZiel = null;
  $('#uHinweis').hidden = true;
  planKlickSetzen(null);
  redraw();
}

function uGesetzt(id, ort) {
  if (uZiel !== id) return;
  uZiel = null;
  $('#uHinweis').hidden = true;
  if (!ort) {
    uMeldung = { text: 'Dort liegt keine Stelle im Plan – bitte noch einmal „📍“ wählen und näher an die Leitungen tippen.',
      klasse: 'warn' };
    zeigeUmgebung();
    redraw();
    return;
  }
  uBearbeiten((l) => {
    const u = l.find((x) => x.id === id);
    if (!u) return;
    u.punkt = ort.punkt.map((x) => Math.round(x * 1000) / 1000);
    u.bezug = ort.bezug;
    uMeldung = { text: '„' + textVon(u.titel) + '“ ' + uBezugText(u) + ' gesetzt.', klasse: 'ok' };
  });
}

async function uSpeichern() {
  const feld = (x) => (x === undefined ? null : x);
  const daten = uListe().map((u) => ({ id: feld(u.id), titel: feld(u.titel), punkt: feld(u.punkt), bezug: feld(u.bezug),
    key: feld(u.key), foto: feld(u.foto), original: feld(u.original) }));
  try {
    await hakenRufen('__vlUmgebungSpeichern', daten);
  } catch (err) {
    uMeldung = { text: 'Speichern fehlgeschlagen: ' + fehlerNachricht(err), klasse: 'err' };
    zeigeUmgebung();
    return;
  }
  uEntwurf = null;
  uMeldung = { text: daten.length + (daten.length === 1 ? ' Umgebungsfoto' : ' Umgebungsfotos') + ' gespeichert.', klasse: 'ok' };
  zeigeUmgebung();
  redraw();
}

// ---- beim Laden: Stile, Elemente und Bedienung ----

const U_STILE = `
#labels > span.ufoto {
  width: 32px; height: 32px; border: 2px solid #ffd15c; border-radius: 50%; background: #0d1a29f2;
  font-size: 16px; line-height: 1; display: flex; align-items: center; justify-content: center;
  transform: translate(-50%, -115%); pointer-events: auto; cursor: pointer; text-shadow: none;
}
#labels > span.ufoto:hover { background: #27405c; }
#labels > span.ufoto.ziel { border-color: #4ce1c2; box-shadow: 0 0 0 4px #4ce1c255; }
#labels > span.utitel {
  font-size: 11px; font-weight: bold; color: #ffe9b0; transform: translate(-50%, 8%);
  max-width: 150px; overflow: hidden; text-overflow: ellipsis; white-space: nowrap;
}
#fotoGross[hidden] { display: none; }
#fotoGross {
  position: absolute; inset: 0; z-index: 30; background: #07101aee; display: flex; flex-direction: column;
  align-items: center; justify-content: center; gap: 10px; padding: 14px;
}
#fgBild {
  flex: 0 1 auto; min-height: 0; max-width: 100%; max-height: 100%; object-fit: contain;
  border: 1px solid #3b5067; border-radius: 8px;
}
#fgText { font-size: 13px; color: #dbe7f3; text-align: center; }
#fotoGross .fgKnoepfe { display: flex; gap: 10px; }
#fotoGross .fgKnoepfe button { min-height: 38px; height: 38px; }
#fotoGross .fgKnoepfe [hidden] { display: none; }
#uHinweis {
  position: absolute; left: 50%; top: 64px; transform: translateX(-50%); z-index: 25; display: flex;
  align-items: center; gap: 10px; max-width: calc(100% - 24px); padding: 8px 12px; font-size: 13px;
  background: #0d2a33f2; border: 1px solid #4ce1c2; border-radius: 10px;
}
#uHinweis[hidden] { display: none; }
#umgebung button.ufb {
  width: 100%; justify-content: flex-start; text-align: left; font-size: 12px; min-height: 34px; margin-bottom: 6px;
}
#umgebung .uknoepfe { display: flex; flex-wrap: wrap; gap: 6px; margin: 6px 0; }
#umgebung .uknoepfe button { min-height: 34px; font-size: 12px; }
#umgebung .umeldung { font-size: 12px; margin: 6px 0; }
#umgebung > .warn { font-size: 12px; margin: 4px 0; }
#umgebung .ukarte {
  display: flex; gap: 8px; background: #1b2b3e; border-radius: 6px; padding: 6px; margin-bottom: 6px;
}
#umgebung .uvorschau {
  width: 64px; height: 64px; flex: none; object-fit: cover; border-radius: 6px; background: #0a1421; cursor: pointer;
}
#umgebung .ukoerper { flex: 1; min-width: 0; }
#umgebung .ukoerper input {
  width: 100%; font: inherit; font-size: 12px; color: #e8eef8; background: #0e1b2a; border: 1px solid #3a536b;
  border-radius: 6px; min-height: 32px; padding: 0 8px;
}
`;

ANS.fotos = true;

(function umgebungEinrichten() {
  leisteEintragen(['schalter', 'fotos', '', 'Umgebungsfotos (z. B. von Schächten) als Kamerasymbol im Plan ein-/ausblenden; Antippen zeigt das Foto',
    ['📷 Umgebungsfotos: AUS', '📷 Umgebungsfotos: AN']]);
  beitragen('auswahl', () => zeigeUmgebung());
  beitragen('leeren', () => zeigeUmgebung());
  beitragen('beschriftungen', (k) => umgebungLabels(k));
  beitragen('beschriftungsRang', { klasse: 'ufoto', rang: 0 });
  beitragen('beschriftungsRang', { klasse: 'utitel', rang: 2 });
  stileEinsetzen(U_STILE);

  seitenAbschnitt('umgebung', 'Umgebungsfotos', { id: 'umgebungBox', inhalt: 'umgebung', vor: 'video', verborgen: true });

  const hinweis = document.createElement('div');
  hinweis.id = 'uHinweis';
  hinweis.hidden = true;
  hinweis.append(document.createElement('span'), knopf('Abbrechen', '', uSetzenAbbrechen));
  $('#stage').appendChild(hinweis);

  // Die Großansicht liegt über der Werkzeugleiste, die Hilfezeile darüber.
  const box = document.createElement('div');
  box.id = 'fotoGross';
  box.hidden = true;
  $('#overlay').before(box);
  box.innerHTML = '<img id="fgBild" alt=""><div id="fgText"></div><div class="fgKnoepfe">' +
    '<button id="fgZurueck" title="Vorheriges Umgebungsfoto">‹</button>' +
    '<button id="fgWeiter" title="Nächstes Umgebungsfoto">›</button><button id="fgZu">✕ Schließen</button></div>';
  // Kann das Bild nicht gelesen werden, steht die Meldung des Lesedienstes unter ihm.
  lesefehlerZeigen($('#fgBild'), (text) => { $('#fgText').textContent = text; });
  $('#fgZurueck').addEventListener('click', () => fgBlaettern(-1));
  $('#fgWeiter').addEventListener('click', () => fgBlaettern(1));
  $('#fgZu').addEventListener('click', schliesseFotoGross);
  // Nur der Hintergrund selbst schließt, und erst nach 600 ms: sonst schlösse der öffnende Tipp gleich wieder.
  box.addEventListener('click', (ev) => {
    if (ev.target === box && performance.now() - fgSeit > 600) schliesseFotoGross();
  });

  document.addEventListener('keydown', (ev) => {
    if (ev.key !== 'Escape') return;
    if (uZiel !== null) uSetzenAbbrechen();
    if (!box.hidden) schliesseFotoGross();
  });

  $('#labels').addEventListener('pointerdown', (ev) => {
    const symbol = ev.target.closest && ev.target.closest('[data-nr]');
    if (!symbol) return;
    ev.preventDefault();
    zeigeFotoGross(Number(symbol.dataset.nr));
  });
})();
