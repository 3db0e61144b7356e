// innenplatz.js – der Inspektionsarbeitsplatz der Innenansicht: Überlagerung über der Seite mit Video
// links und virtuellem Rohr rechts, Fahrt und Umsehen, Anzeige über dem Rohr, Feststellungsleiste,
// Einzelheiten, das Rohr, das dem Video folgt, Statuszeile der Kopplung und Bildschleife.
'use strict';

let innenLauf = 0;        // Nummer des angeforderten Animationsbilds, 0 ohne Schleife
let innenFotoUrl = null;  // Adresse des Fotos in #idetail, beim Wechsel freigegeben
let innenZug = null;      // letzte Zeigerlage beim Umsehen

// Video-Zeiten: Minuten und Sekunden, je mindestens zweistellig; Minuten laufen über 60 hinaus.
function zeitText(t) {
  if (typeof t !== 'number' || !isFinite(t)) return '–';
  const s = Math.max(0, Math.floor(t));
  return String(Math.floor(s / 60)).padStart(2, '0') + ':' + String(s % 60).padStart(2, '0');
}

const innenAutor = () => typeof window.__vlSyncSpeichern === 'function';
const vorschauSpielt = () => innenHaken.modus() === 'spielt';

const INNEN_STILE = `
#innen { position: fixed; inset: 0; z-index: 50; background: #0c1422; padding: 10px; box-sizing: border-box;
  display: flex; flex-direction: column; gap: 8px; overflow: auto; }
#innen[hidden] { display: none; }
#innen > * { flex-shrink: 0; }
#innen .ikopf { display: flex; align-items: center; gap: 10px; }
#innen #ititel { font-size: 16px; }
#innen #izu { margin-left: auto; }
#innen .ispalten { display: grid; grid-template-columns: 1fr 1fr; gap: 10px; min-height: 260px; flex: 1 0 auto; }
#innen .ipane { background: #0a1421; border: 1px solid #36506a; border-radius: 9px; padding: 8px; min-width: 0;
  display: flex; flex-direction: column; gap: 6px; }
#innen .ipane h3 { margin: 0; font-size: 12px; font-weight: 600; color: #9fb3c8; }
#ivideohost { position: relative; min-height: 180px; flex: 1; background: #050a11; border-radius: 6px; overflow: hidden; }
#ivideohost #video { position: absolute; inset: 0; width: 100%; height: 100%; max-height: none; border-radius: 0; object-fit: contain; }
#ivnote { background: #34291e; color: #ffe4bc; padding: 6px 8px; border-radius: 6px; }
#ivnote[hidden] { display: none; }
#irohr { position: relative; min-height: 180px; flex: 1; border-radius: 6px; overflow: hidden; background: #000; }
#igl { position: absolute; inset: 0; width: 100%; height: 100%; display: block; cursor: grab; touch-action: none; }
#igl.zieht { cursor: grabbing; }
#ihud { position: absolute; top: 8px; left: 8px; max-width: calc(100% - 16px); font-size: 12px; line-height: 1.45;
  background: #050a11c4; padding: 6px 9px; border-radius: 6px; pointer-events: none; }
#isan { position: absolute; left: 8px; right: 8px; bottom: 8px; pointer-events: none; }
#isan[hidden], #isanctl[hidden], #ianker[hidden], #ifolgenL[hidden] { display: none; }
#innen .ifahrt, #innen .isynczeile, #ianker, #isanctl { display: flex; flex-wrap: wrap; align-items: center; gap: 6px; }
#innen .ifahrt button.an { background: #16473f; border-color: #4ce1c2; }
#imeter { flex: 1; min-width: 120px; }
#imzahl { width: 86px; box-sizing: border-box; }
#innen .ihilfe { font-size: 11px; color: #9fb3c8; }
#innen .isynczeile label { display: inline-flex; align-items: center; gap: 4px; }
#isync { font-size: 12px; }
#innen .ichip { background: #16263a; border-radius: 12px; padding: 2px 4px 2px 9px; font-size: 12px; }
#ievents { display: flex; flex-wrap: nowrap; gap: 6px; overflow-x: auto; padding-bottom: 4px; }
#ievents button { flex: 0 0 auto; width: 190px; min-width: 160px; max-width: 220px; text-align: left; white-space: normal;
  border-left: 4px solid; font-size: 12px; }
#ievents button.sel { border-color: #4ce1c2; background: #16473f; }
#ievents .iluecke { flex: 0 0 auto; }
#idetail { display: flex; gap: 10px; align-items: flex-start; font-size: 13px; }
#idetail img { max-height: 110px; border-radius: 6px; }
@media (max-width: 760px) {
  #innen .ispalten { grid-template-columns: 1fr; }
  #irohr { min-height: 46vh; }
  #ivideohost { flex: none; min-height: 0; height: 150px; max-height: 30vh; }
  #ihud { font-size: 11px; }
  #ivinfo, #innen .ihilfe { display: none; }
}`;

const INNEN_MARKUP = `
<div class="ikopf"><b id="ititel">Innenansicht</b><select id="ileitung" aria-label="Leitung"></select>
  <button id="izu">✕ Außenansicht</button></div>
<div class="ispalten">
  <section class="ipane"><h3>📹 Inspektionsvideo</h3><div id="ivideohost"></div><div id="ivnote" hidden></div>
    <div id="ivinfo" class="muted"></div></section>
  <section class="ipane"><h3>🧱 Virtuelles Rohr von innen (schematisch, keine Rekonstruktion aus dem Video)</h3>
    <div id="irohr"><canvas id="igl"></canvas><div id="ihud"></div><div id="isan" hidden></div></div>
    <div class="ifahrt"><button id="iback">◀ Fahrt</button><button id="ivor">Fahrt ▶</button>
      <select id="itempo" aria-label="Tempo"><option value="0.1">langsam</option><option value="0.25" selected>normal</option>
      <option value="0.6">schnell</option></select>
      <input id="imeter" type="range" min="0" max="1" step="0.01" value="0" aria-label="Meter">
      <input id="imzahl" type="text" inputmode="decimal" step="0.01" aria-label="Meter als Zahl"> m
      <button id="igerade">Blick geradeaus</button></div>
    <div id="isanctl" hidden></div>
    <div class="ihilfe">Ziehen: umsehen · Mausrad oder ← →: fahren · helle Ringe: volle Meter · farbige Marken: Feststellungen in ihrer Uhrzeigerlage</div>
  </section>
</div>
<div class="isynczeile"><b>Feststellungen</b><span id="isync"></span>
  <label id="ifolgenL"><input type="checkbox" id="ifolgen" checked> Rohr folgt dem Video</label>
  <label><input type="checkbox" id="imass" checked> Sanierungsmaßnahmen zeigen</label></div>
<div id="ianker" hidden></div>
<div id="ievents"></div>
<div id="idetail"></div>`;

function innenBauen() {
  if ($('#innen')) return;
  const stil = document.createElement('style');
  stil.textContent = INNEN_STILE;
  document.head.appendChild(stil);
  const box = document.createElement('div');
  box.id = 'innen';
  box.hidden = true;
  fensterKennzeichnen(box, 'Innenansicht');
  box.innerHTML = INNEN_MARKUP;
  document.body.appendChild(box);

  $('#izu').addEventListener('click', schliesse);
  $('#ievents').addEventListener('scroll', leisteFuellen);
  $('#ileitung').addEventListener('change', (ev) => {
    selectLine(Number(ev.target.value));
    uebernimmLeitung();
  });
  const c = $('#igl');
  c.addEventListener('pointerdown', (ev) => {
    try { c.setPointerCapture(ev.pointerId); } catch (_) { /* erfundene Zeiger lassen sich nicht fangen */ }
    innenZug = { x: ev.clientX, y: ev.clientY };
    c.classList.add('zieht');
  });
  c.addEventListener('pointermove', (ev) => {
    if (!innenZug) return;
    umsehen(ev.clientX - innenZug.x, ev.clientY - innenZug.y);
    innenZug = { x: ev.clientX, y: ev.clientY };
  });
  const loslassen = () => { innenZug = null; c.classList.remove('zieht'); };
  c.addEventListener('pointerup', loslassen);
  c.addEventListener('pointercancel', loslassen);
  c.addEventListener('wheel', (ev) => {
    ev.preventDefault();
    I.ziel = null;
    setzeMeter(I.m - 0.0015 * ev.deltaY, { video: true });
  }, { passive: false });
  $('#imeter').addEventListener('input', (ev) => {
    I.ziel = null;
    fahrtStopp();
    const spielt = vorschauSpielt();
    if (spielt) innenHaken.schieberGezogen();
    setzeMeter(Number(ev.target.value), { video: !spielt });
  });
  $('#imzahl').addEventListener('change', (ev) => {
    const m = Number(String(ev.target.value).trim().replace(',', '.'));
    if (String(ev.target.value).trim() === '' || !isFinite(m)) return;
    I.ziel = null;
    setzeMeter(m, { video: true });
  });
  $('#ivor').addEventListener('click', () => fahrtUmschalten(1));
  $('#iback').addEventListener('click', () => fahrtUmschalten(-1));
  $('#itempo').addEventListener('change', (ev) => { I.tempo = Number(ev.target.value); });
  $('#igerade').addEventListener('click', () => { I.yaw = 0; I.pitch = 0; I.schmutzig = true; });
  $('#ifolgen').addEventListener('change', zeigeSync);
  $('#imass').addEventListener('change', (ev) => {
    I.massnAus = !ev.target.checked;
    const l = leitungen()[sel];
    if (l) zeigeHud(l);
    I.schmutzig = true;
  });
}

// Umsehen: 0,006 rad je Pixel, seitlich bis ±2,6, hoch und runter bis ±1,4.
function umsehen(dx, dy) {
  I.yaw = clamp(I.yaw + 0.006 * dx, -2.6, 2.6);
  I.pitch = clamp(I.pitch - 0.006 * dy, -1.4, 1.4);
  I.schmutzig = true;
}

function fahrtKnoepfe() {
  const vor = $('#ivor'), zurueck = $('#iback');
  if (vor) vor.classList.toggle('an', I.fahrt === 1);
  if (zurueck) zurueck.classList.toggle('an', I.fahrt === -1);
}

function fahrtStopp() {
  I.fahrt = 0;
  fahrtKnoepfe();
}

function fahrtUmschalten(richtung) {
  I.ziel = null;
  I.fahrt = I.fahrt === richtung ? 0 : richtung;
  fahrtKnoepfe();
}

// Tasten nur bei offener Ansicht und nicht, während ein Eingabefeld sie braucht.
document.addEventListener('keydown', (ev) => {
  if (!I.offen) return;
  const a = document.activeElement;
  if (a && /^(INPUT|SELECT|TEXTAREA)$/.test(a.tagName)) return;
  if (ev.key === 'Escape') {
    schliesse();
    return;
  }
  if (ev.key !== 'ArrowRight' && ev.key !== 'ArrowLeft') return;
  ev.preventDefault();
  const schritt = (ev.shiftKey ? 1 : 0.1) * (ev.key === 'ArrowRight' ? 1 : -1);
  I.ziel = null;
  setzeMeter(I.m + schritt, { video: true });
});
window.addEventListener('resize', () => { I.schmutzig = true; });

function setzeMeter(m, opt = {}) {
  const l = leitungen()[sel];
  if (!l || typeof m !== 'number' || !isFinite(m)) return;
  I.m = clamp(m, 0, innenLaenge(l));
  I.schmutzig = true;
  const schieber = $('#imeter'), zahl = $('#imzahl');
  if (schieber) schieber.value = String(I.m);
  if (zahl && document.activeElement !== zahl) zahl.value = meterZahl(I.m);
  if ($('#ihud')) zeigeHud(l);
  if (opt.video && folgen()) {
    const t = zeitFuer(l, I.m, false);
    if (t !== null) springeVideo(t);
  }
}

// ---- Anzeige über dem Rohr

function zeigeHud(l) {
  const m = I.m;
  const z = rohrZustand(l, m);
  const richtung = l.fliessrichtung === 'mit' ? ' · Blick in Fließrichtung'
    : l.fliessrichtung === 'gegen' ? ' · Blick gegen Fließrichtung' : '';
  const zeilen = ['<div><b>' + esc(meterText(m)) + '</b> von ' + esc(meterText(innenLaenge(l))) + ' · <b>DN ' + esc(z.dn) +
    '</b> · <b>' + esc(z.material) + '</b>' + esc(richtung) + '</div>'];
  const wechsel = alleWechsel(l).map((c) => ({ c, x: wechselZahl(c.station) })).filter((w) => isFinite(w.x));
  const hinter = wechsel.filter((w) => w.x <= m + 0.005).pop();
  const ziel = (c) => wechselZiel(c);
  if (hinter && m - hinter.x < 1) {
    const frage = hinter.c.status === 'vorschlag';
    zeilen.push('<div class="' + (frage ? 'warn' : 'ok') + '">' + (frage ? 'Möglicher Wechsel (unbestätigt)' : 'Wechsel') +
      ' bei ' + esc(meterText(hinter.x)) + ': ' + esc(ziel(hinter.c)) + '</div>');
  }
  const vor = wechsel.find((w) => w.x > m + 0.005);
  if (vor) {
    zeilen.push('<div>in ' + esc(meterText(vor.x - m)) + ': ' + (vor.c.status === 'vorschlag' ? 'möglicher Wechsel' : 'Wechsel') +
      ' auf ' + esc(ziel(vor.c)) + '</div>');
  }
  const gezeigt = gezeigteMassnahmen(l);
  const quadrat = (mm) => '<span style="color:' + farbeCss(hexFarbe(mm.farbe)) + '">■</span>';
  for (const mm of gezeigt) {
    if (Number(mm.von) - 0.1 <= m && m <= Number(mm.bis) + 0.1) {
      zeilen.push('<div>' + quadrat(mm) + ' Geplant: ' + esc(mm.typ) + ' · ' + esc(falls('mBereich', mm, l)) + '</div>');
    }
  }
  const naechste = gezeigt.filter((mm) => Number(mm.von) > m + 0.1).sort((a, b) => Number(a.von) - Number(b.von))[0];
  if (naechste) {
    zeilen.push('<div>' + quadrat(naechste) + ' in ' + esc(meterText(Number(naechste.von) - m)) + ': ' + esc(naechste.typ) + '</div>');
  }
  $('#ihud').innerHTML = zeilen.join('');
}

// ---- Feststellungen

// Die Leiste legt bei langen Listen nur die Knöpfe im sichtbaren Bereich an und einige daneben;
// Lücken am Anfang und Ende stehen für die übrigen. Alle Knöpfe sind gleich breit (Stil oben).
const IL_GANZ_BIS = 200;   // so kurze Leisten stehen ganz im Dokument
const IL_VORRAT = 12;      // Knöpfe links und rechts des sichtbaren Bereichs
const IL_ABSTAND = 6;      // gap von #ievents
const IL = { l: null, liste: [], schritt: 190 + IL_ABSTAND, von: 0, bis: 0 };

function leistenKnopf(e, i) {
  const b = document.createElement('button');
  b.dataset.i = String(i);
  const text = e.text === undefined || e.text === null ? '' : String(e.text);
  b.textContent = stationText(e) + ' · ' + text.slice(0, 55) + (e.foto ? ' 📷' : '');
  b.title = String(e.code) + ' · XML-Zeit ' + (e.xmlZeit || 'unbekannt');
  b.style.borderLeftColor = farbeCss(markenFarbe(e.code));
  if (I.gewaehlt === i) b.classList.add('sel');
  b.addEventListener('click', () => waehle(i));
  return b;
}

// Eine Lücke für `anzahl` Knöpfe samt ihren Abständen (der Abstand nach der Lücke zählt mit).
function leistenLuecke(anzahl) {
  const d = document.createElement('div');
  d.className = 'iluecke';
  d.style.width = anzahl * IL.schritt - IL_ABSTAND + 'px';
  return d;
}

function feststellungsLeiste(l) {
  const bar = $('#ievents');
  bar.textContent = '';
  bar.scrollLeft = 0;
  IL.l = l;
  IL.liste = [];
  feststellungen(l).forEach((e, i) => { if (innenGezeigt(e)) IL.liste.push(i); });
  IL.von = IL.bis = -1;
  if (!IL.liste.length) bar.innerHTML = '<div class="muted">Keine Feststellungen</div>';
  else leisteFuellen();
}

// Legt die Knöpfe an, die im sichtbaren Bereich der Leiste liegen, wenn sich dieser Bereich geändert hat.
function leisteFuellen() {
  const bar = $('#ievents'), n = IL.liste.length;
  if (!n || !IL.l) return;
  let von = 0, bis = n;
  if (n > IL_GANZ_BIS) {
    // Die Breite eines Knopfs steht erst fest, wenn die Leiste zu sehen ist.
    const knopf = bar.querySelector('button');
    const breit = knopf ? knopf.getBoundingClientRect().width : 0;
    if (breit && breit + IL_ABSTAND !== IL.schritt) {
      IL.schritt = breit + IL_ABSTAND;
      IL.von = -1;
    }
    const breite = bar.clientWidth || window.innerWidth;
    von = clamp(Math.floor(bar.scrollLeft / IL.schritt) - IL_VORRAT, 0, n);
    bis = clamp(Math.ceil((bar.scrollLeft + breite) / IL.schritt) + IL_VORRAT, von, n);
  }
  if (von === IL.von && bis === IL.bis) return;
  IL.von = von;
  IL.bis = bis;
  const alle = feststellungen(IL.l), teile = [];
  if (von > 0) teile.push(leistenLuecke(von));
  for (let k = von; k < bis; k++) teile.push(leistenKnopf(alle[IL.liste[k]], IL.liste[k]));
  if (bis < n) teile.push(leistenLuecke(n - bis));
  bar.replaceChildren(...teile);
  const knopf = n > IL_GANZ_BIS ? bar.querySelector('button') : null;
  const breit = knopf ? knopf.getBoundingClientRect().width : 0;
  if (breit && breit + IL_ABSTAND !== IL.schritt) leisteFuellen();
}

function innenMeldung(text) {
  const d = document.createElement('div');
  d.className = 'err';
  d.textContent = text;
  return d;
}

function detailFoto(e) {
  adresseFreigeben(innenFotoUrl);
  innenFotoUrl = null;
  if (!e.foto || eintragFehlt(e.foto)) return '';
  innenFotoUrl = VL.urlOf(e.foto, 'image/jpeg');
  return '<img src="' + esc(innenFotoUrl) + '" alt="">';
}

function waehle(i, opt = {}) {
  const l = leitungen()[sel];
  const e = l ? feststellungen(l)[i] : null;
  if (!e) return;
  // Auch vor dem ersten Öffnen: Einzelheiten und Videozeile brauchen die Überlagerung.
  innenBauen();
  I.gewaehlt = i;
  for (const b of document.querySelectorAll('#ievents button')) b.classList.toggle('sel', b.dataset.i === String(i));
  // 35 cm vor der Marke: so hat die Kamera sie im Blick. Ohne lesbare Station bleibt sie stehen.
  const station = Number(e.station);
  I.ziel = isFinite(station) ? clamp(station - 0.35, 0, innenLaenge(l)) : null;
  fahrtStopp();
  I.yaw = 0;
  I.pitch = 0;
  I.schmutzig = true;
  const lage = uhrText(e.uhr) ? ' · Lage ' + uhrText(e.uhr) : '';
  const detail = $('#idetail');
  detail.innerHTML = detailFoto(e) + '<div><b>' + esc(stationText(e)) + ' · ' + esc(e.code) + '</b> ' + esc(e.text) +
    esc(lage) + '<div id="ivzeile"></div></div>';
  const bild = detail.querySelector('img');
  if (bild) lesefehlerZeigen(bild, (text) => bild.replaceWith(innenMeldung(text)));
  videoZeile(l, e, !!opt.ohneVideo);
}

// Zeile unter einer gewählten Feststellung: wohin das Video springt, oder warum es nicht springt.
function videoZeile(l, e, ohneVideo) {
  const zeile = $('#ivzeile');
  const k = kopplung(l);
  let t = null;
  if (k && folgen()) t = k.art === 'xml' && endlich(e.xmlZeitSek) ? Number(e.xmlZeitSek) : zeitFuer(l, Number(e.station), false);
  if (t !== null) {
    zeile.textContent = 'Video springt auf ' + zeitText(t) + (k.art === 'bestaetigt' ? ' (bestätigte Synchronisation).'
      : ' (XML-Zeit, ungeprüft – bitte mit dem eingeblendeten Meterzähler vergleichen).');
    if (!ohneVideo) springeVideo(t);
    return;
  }
  zeile.textContent = 'XML-Zeit ' + (e.xmlZeit || '–') + ' – Video und Rohr sind nicht gekoppelt.';
  if (!endlich(e.xmlZeitSek) || !hatVideo(l)) return;
  const b = document.createElement('button');
  b.id = 'ixml';
  b.textContent = '▶ Video zur XML-Zeit ' + e.xmlZeit + ' (Vorschlag)';
  b.addEventListener('click', () => {
    video.currentTime = Number(e.xmlZeitSek);
    const los = video.play();
    if (los && los.catch) los.catch(() => {});
  });
  zeile.append(' ', b);
}

// ---- Dem Video folgen

const folgen = () => { const f = $('#ifolgen'); return !!f && f.checked; };

// Ein Sprung im Video (etwa über seine Zeitleiste) setzt die Kamera, wenn nichts anderes sie führt.
video.addEventListener('seeked', () => {
  if (performance.now() < I.eigenBis || !I.offen || !folgen() || I.fahrt !== 0 || I.ziel !== null) return;
  const l = leitungen()[sel];
  if (!l) return;
  const m = meterFuer(l, video.currentTime);
  if (m !== null) setzeMeter(m);
});

// Bild für Bild: spielt das Video, fährt das Rohr mit.
function rohrFolgtVideo(l) {
  const m = meterFuer(l, video.currentTime);
  if (m !== null && Math.abs(m - I.m) > 0.002) setzeMeter(m);
}

function zeigeSync() {
  const zeile = $('#isync');
  if (!zeile) return;
  const l = leitungen()[sel];
  const k = l ? kopplung(l) : null;
  if (!l || !hatVideo(l)) zeile.textContent = 'Kein Video für diese Leitung';
  else if (k && k.art === 'bestaetigt') zeile.textContent = '✓ Video und Meter synchronisiert (bestätigt, ' + k.anker.length + ' Zeitanker)';
  else if (k) {
    zeile.textContent = 'Rohr läuft nach den XML-Zeiten mit (' + k.anker.length +
      ' Stützstellen, ungeprüft: an den Feststellungen genau, dazwischen geschätzt)';
  } else zeile.textContent = 'Video und Rohr sind nicht gekoppelt (keine Zeiten in der XML, keine Zeitanker)';
  zeile.className = k && k.art === 'bestaetigt' ? 'ok' : k ? 'warn' : 'muted';
  $('#ifolgenL').hidden = !k;
  // Die Zeitanker setzt nur die Autorenanwendung (innensyncautor.js).
  falls('zeigeAnker', l);
}


// ---- Video

function videoFehlerText(code) {
  return 'Dieses Video kann nicht abgespielt werden (Fehler ' + code + '). ';
}

function videoHinweis() {
  const note = $('#ivnote');
  if (!note) return;
  const l = leitungen()[sel];
  const v = l ? ersteVideo(l) : null;
  let text = '';
  if (!v) {
    text = 'Für diese Leitung ist kein Video im Projekt.' + (innenAutor() ? ' Über „🖼 Fotos und Videos“ kann eines zugeordnet werden.'
      : ' Es kann im Velorin Studio hinzugefügt werden.');
  } else if (video.error && videoHatQuelle() && videoLesefehler) {
    text = videoLesefehler;
  } else if (video.error && videoHatQuelle()) {
    text = videoFehlerText(video.error.code) + (innenAutor()
      ? 'Bitte das Originalvideo über „🖼 Fotos und Videos“ neu zuordnen – es wird dabei als MP4 (H.264) umgewandelt.'
      : 'Bitte die Projektdatei im Velorin Studio neu erstellen lassen; dabei wird das Video als MP4 (H.264) umgewandelt.');
  }
  note.textContent = text;
  note.hidden = !text;
  $('#ivinfo').textContent = v ? String(v.quelleOriginal || v.pfad || '') : '';
}

video.addEventListener('error', () => {
  if (!video.error || !videoHatQuelle()) return;
  $('#vinfo').textContent = videoFehlerText(video.error.code) +
    'Es muss als MP4 (H.264) vorliegen – im Velorin Studio neu zuordnen bzw. umwandeln lassen.';
  if (I.offen) videoHinweis();
});
video.addEventListener('loadedmetadata', () => { if (I.offen) videoHinweis(); });
video.addEventListener('vllesefehler', () => { if (I.offen) videoHinweis(); });

// ---- Öffnen, Übernehmen, Schließen

// Nennweite in der Leitungswahl: eine Zahl mit Komma, fehlend oder 0 wie in der Anzeige über dem Rohr
// 150 mm; anderer Text bleibt wörtlich stehen.
function innenDnText(dn) {
  const n = wechselZahl(dn);
  if (isFinite(n)) return String(dnWert(n)).replace('.', ',');
  return wechselFeld(dn).trim() === '' ? '150' : String(dn);
}

function uebernimmLeitung() {
  const l = leitungen()[sel];
  if (!l) return;
  const auswahl = $('#ileitung');
  auswahl.textContent = '';
  leitungen().forEach((x, i) => {
    const o = new Option(textVon(x.id) + ' · DN ' + innenDnText(x.dn) + ' · ' + meterText(innenLaenge(x)) +
      (hatVideo(x) ? ' · 📹' : ''), String(i));
    o.selected = i === sel;
    auswahl.appendChild(o);
  });
  $('#ititel').textContent = 'Innenansicht';
  const L = innenLaenge(l);
  $('#imeter').max = String(L);
  $('#imzahl').max = String(L);
  I.anker = gespeicherteAnker(l);
  I.geaendert = false;
  I.gewaehlt = null;
  I.ziel = null;
  fahrtStopp();
  I.yaw = 0;
  I.pitch = 0;
  feststellungsLeiste(l);
  adresseFreigeben(innenFotoUrl);
  innenFotoUrl = null;
  $('#idetail').textContent = 'Feststellung auswählen: Die Kamera fährt im Rohr an die Stelle.';
  setzeMeter(Math.min(0.5, L));
  innenHaken.leitungGewaehlt();
  zeigeSync();
  videoHinweis();
}

function oeffne() {
  if (!P) return;
  innenBauen();
  if (!initGl()) {
    alert('3D-Darstellung (WebGL) ist auf diesem Gerät nicht verfügbar.');
    return;
  }
  I.offen = true;
  $('#innen').hidden = false;
  $('#ivideohost').appendChild(video);
  I.netz = null;
  uebernimmLeitung();
  I.zuletzt = performance.now();
  I.schmutzig = true;
  if (!innenLauf) innenLauf = requestAnimationFrame(takt);
}

function schliesse() {
  if (!I.offen) return;
  I.offen = false;
  fahrtStopp();
  $('#innen').hidden = true;
  $('#videobox').insertBefore(video, $('#vinfo'));
  redraw();
}

// Ein Bild der Schleife: Vorschau, sonst Gleiten zum Ziel, Fahrt oder dem Video folgen.
function takt(jetzt) {
  innenLauf = 0;
  if (!I.offen) return;
  const dt = clamp((jetzt - I.zuletzt) / 1000, 0, 0.1);
  I.zuletzt = jetzt;
  const l = leitungen()[sel];
  const vorschau = innenHaken.takt(dt);
  if (!vorschau && l) {
    if (I.ziel !== null) {
      if (Math.abs(I.ziel - I.m) < 0.005) {
        const ziel = I.ziel;
        I.ziel = null;
        setzeMeter(ziel);
      } else {
        setzeMeter(I.m + (I.ziel - I.m) * Math.min(1, 6 * dt));
      }
    } else if (I.fahrt !== 0) {
      const neu = I.m + I.fahrt * I.tempo * dt;
      setzeMeter(neu, { video: true });
      if (neu <= 0 || neu >= innenLaenge(l)) fahrtStopp();
    } else if (folgen() && !video.paused && !video.seeking) {
      rohrFolgtVideo(l);
    }
  }
  if (I.schmutzig) {
    I.schmutzig = false;
    zeichne();
  }
  innenLauf = requestAnimationFrame(takt);
}

// Automatisierung: Zustand als Kopie, Netz nur als Eckenzahl, ohne Bahn.
window.__vl.innen = {
  oeffne,
  schliesse,
  setzeMeter,
  waehle,
  zustand() {
    const l = leitungen()[sel];
    const { bahn, netz, ...rest } = I;
    return { ...JSON.parse(JSON.stringify(rest)), netz: netz ? netz.ecken : null,
      bestaetigt: !!l && istBestaetigt(l), anker: I.anker.map((a) => ({ ...a })) };
  },
  zeitFuer: (m) => { const l = leitungen()[sel]; return l ? zeitFuer(l, m, false) : null; },
  meterFuer: (t) => { const l = leitungen()[sel]; return l ? meterFuer(l, t) : null; },
  neu() {
    I.netz = null;
    if (I.offen) uebernimmLeitung();
  },
  san: () => innenHaken.bericht() || null,
};

leisteEintragen(['knopf', 'innenBtn', '🎥 Innenansicht', 'Im Rohr fahren: Video links, virtuelles Rohr rechts'],
  { nach: 'schnitt', mitProjekt: true }).addEventListener('click', oeffne);
