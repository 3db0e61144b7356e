// umgebung.js – Umgebungsfotos im Plan und groß; ihr Bearbeiten steht in umgebungautor.js.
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
    teile.push(beschriftungBei(q, k, 'ufoto' + ziel, '📷', { nr: n, titel: textVon(u.titel), schluessel: 'foto ' + n }));
    if (ANS.schrift) teile.push(beschriftungBei(q, k, 'utitel', u.titel, { schluessel: 'titel ' + n }));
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
    if (uZiel !== null) falls('uSetzenAbbrechen');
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
    falls('uAutorAnsicht', ziel, fotos);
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

  // Die Großansicht liegt über der Werkzeugleiste, die Hilfezeile darüber.
  const box = document.createElement('div');
  box.id = 'fotoGross';
  box.hidden = true;
  fensterKennzeichnen(box, 'Umgebungsfoto');
  $('#overlay').before(box);
  box.innerHTML = '<img id="fgBild" alt=""><div id="fgText"></div><div class="fgKnoepfe">' +
    '<button id="fgZurueck" title="Vorheriges Foto">‹</button>' +
    '<button id="fgWeiter" title="Nächstes Foto">›</button><button id="fgZu">✕ Schließen</button></div>';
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
    // ← und → blättern, solange die Großansicht offen ist.
    if (!box.hidden && (ev.key === 'ArrowLeft' || ev.key === 'ArrowRight')) {
      ev.preventDefault();
      fgBlaettern(ev.key === 'ArrowLeft' ? -1 : 1);
      return;
    }
    if (ev.key !== 'Escape') return;
    if (uZiel !== null) falls('uSetzenAbbrechen');
    if (!box.hidden) schliesseFotoGross();
  });

  $('#labels').addEventListener('pointerdown', (ev) => {
    const symbol = ev.target.closest && ev.target.closest('[data-nr]');
    if (!symbol) return;
    ev.preventDefault();
    zeigeFotoGross(Number(symbol.dataset.nr));
  });
})();
