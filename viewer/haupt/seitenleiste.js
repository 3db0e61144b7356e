// seitenleiste.js – Auswahl einer Leitung und die Seitenleiste: Leitungsliste, Fließrichtung,
// Video der Leitung und Feststellungen mit Fotos, Clips und Zeitsprüngen.
'use strict';

const video = $('#video');
let videoUrl = null;   // Adresse des geladenen Leitungsvideos
let fotoUrl = null;    // Adresse des gezeigten Feststellungsfotos
let videoLaden = null; // { pfad, groesse, t0 } des laufenden Ladens, für die Protokollzeile
let videoLesefehler = null; // Meldung des Lesedienstes, wenn das Leitungsvideo nicht gelesen werden kann

// Die Abschnitte des Kerns in der Seitenleiste; Module setzen ihre mit seitenAbschnitt dazwischen.
const seitenAbschnitte = new Map([
  ['leitungen', $('#lines').closest('section')],
  ['wechsel', $('#wechsel').closest('section')],
  ['video', $('#videobox')],
  ['feststellungen', $('#events').closest('section')],
  ['protokoll', $('#log').closest('section')],
]);

// Ein Abschnitt eines Moduls mit Überschrift: `id` des Abschnitts, `inhalt` als id eines leeren
// Inhaltsbereichs, `vor` oder `nach` nennt den Nachbarn, `verborgen` bis das Modul ihn zeigt.
function seitenAbschnitt(name, titel, { id, inhalt, vor, nach, verborgen = false }) {
  const abschnitt = document.createElement('section');
  if (id) abschnitt.id = id;
  if (verborgen) abschnitt.hidden = true;
  abschnitt.appendChild(element('h2', '', titel));
  if (inhalt) abschnitt.appendChild(document.createElement('div')).id = inhalt;
  if (vor) seitenAbschnitte.get(vor).before(abschnitt);
  else seitenAbschnitte.get(nach).after(abschnitt);
  seitenAbschnitte.set(name, abschnitt);
  return abschnitt;
}

// Objektadressen (Datei im Browser) gibt die Seite selbst wieder frei; Dienstadressen nicht.
function adresseFreigeben(url) {
  if (url && VL && VL.blobUrls) URL.revokeObjectURL(url);
}

function syncStatus(l) {
  const v = ersteVideo(l);
  return v && v.synchronisation ? v.synchronisation.status : undefined;
}

// Ein Eintrag, den die Daten nennen, der aber im Container fehlt, wird gemeldet statt geladen.
function eintragFehlt(name) {
  return !VL || VL.groesse(name) === undefined;
}

function selectLine(i) {
  sel = i;
  selSchacht = -1;
  selInspektion = 0;   // eine neu gewählte Leitung zeigt ihre neueste Inspektion
  netzAktualisieren();
  redraw();
  const l = leitungen()[i];
  if (!l) return;
  leitungsListe();
  zeigeWechsel(l);
  zeigeRichtung(l);
  beitraegeRufen('auswahl', l);
  feststellungsListe(l);
  beitraegeRufen('feststellungen');
  fotoLeeren();
  loadVideo(l);
}

// Ohne Projekt: leerer Plan und eine Seitenleiste wie nach dem Laden der Seite.
function seitenleisteLeeren() {
  buildMesh();
  redraw();
  for (const id of ['#lines', '#richtung', '#events', '#vinfo']) $(id).textContent = '';
  zeigeWechsel(null);
  beitraegeRufen('leeren');
  fotoLeeren();
  videoLeeren();
}

// Die Knöpfe der Leitungsliste bleiben, solange das Projekt dasselbe ist; eine Auswahl setzt nur die
// Markierung der alten und der neuen Zeile um (große Projekte haben Tausende Leitungen). Nach einer
// Bearbeitung über die Haken (ihre Texte können sich geändert haben) wird die Liste neu gebaut.
let leitungsKnoepfe = { P: null, knoepfe: [], markiert: -1 };
beimVergessen(() => { leitungsKnoepfe = { P: null, knoepfe: [], markiert: -1 }; });

function leitungsText(l) {
  // Eine Zahl (auch als Text) in deutscher Form; anderer Text bleibt, wie er gespeichert ist.
  const roh = l.inspektionslaenge;
  const fehlt = roh === undefined || roh === null || roh === '';
  const laenge = fehlt ? '–' : isFinite(Number(roh)) ? meterText(Number(roh)) : String(roh) + ' m';
  return '<b>' + esc(l.id) + '</b> · ' + esc(dnText(l)) + ' · ' + esc(materialText(l)) + ' · ' + esc(laenge) +
    (hatVideo(l) ? ' · 📹' : '');
}

const istAnschluss = (l) => !!l && l.art === 'anschluss';

// Die Leitungen in der Reihenfolge der Liste: erst die Haltungen (und andere Leitungen), dann die
// Anschlussleitungen, je Gruppe in der Reihenfolge des Projekts; eine Überschrift je Gruppe nur,
// wo es beide gibt.
function leitungsGruppen(alle) {
  const haltungen = [], anschluesse = [];
  alle.forEach((l, i) => (istAnschluss(l) ? anschluesse : haltungen).push(i));
  if (!haltungen.length || !anschluesse.length) return [[null, haltungen.length ? haltungen : anschluesse]];
  return [['Haltungen', haltungen], ['Anschlussleitungen', anschluesse]];
}

function leitungsListe() {
  const ziel = $('#lines');
  const alt = leitungsKnoepfe;
  const gewaehlt = selSchacht < 0 ? sel : -1;
  if (alt.P === P && alt.knoepfe.length === leitungen().length && alt.knoepfe.every((b) => b.parentNode === ziel)) {
    const vorher = alt.knoepfe[alt.markiert], jetzt = alt.knoepfe[gewaehlt];
    if (vorher && alt.markiert !== gewaehlt) vorher.removeAttribute('class');
    if (jetzt) jetzt.className = 'sel';
    alt.markiert = gewaehlt;
    zeileImBlick(ziel, jetzt);
    return;
  }
  ziel.textContent = '';
  const alle = leitungen();
  const knoepfe = alle.map(() => null);
  for (const [titel, indizes] of leitungsGruppen(alle)) {
    if (titel) ziel.appendChild(element('div', 'lgruppe', titel));
    for (const i of indizes) {
      const b = document.createElement('button');
      if (i === gewaehlt) b.className = 'sel';
      b.innerHTML = leitungsText(alle[i]);
      b.addEventListener('click', () => selectLine(i));
      ziel.appendChild(b);
      knoepfe[i] = b;
    }
  }
  leitungsKnoepfe = { P, knoepfe, markiert: gewaehlt };
  zeileImBlick(ziel, knoepfe[gewaehlt]);
}

// Rollt die Liste (nur sie, nicht die Seitenleiste), bis die Zeile ganz zu sehen ist.
function zeileImBlick(ziel, b) {
  if (!b || ziel.scrollHeight <= ziel.clientHeight) return;
  const oben = b.offsetTop, unten = oben + b.offsetHeight;
  if (oben < ziel.scrollTop) ziel.scrollTop = oben;
  else if (unten > ziel.scrollTop + ziel.clientHeight) ziel.scrollTop = unten - ziel.clientHeight;
}

function fotoLeeren() {
  adresseFreigeben(fotoUrl);
  fotoUrl = null;
  $('#foto').textContent = '';
}

function meldungImFoto(text) {
  const d = document.createElement('div');
  d.className = 'err';
  d.textContent = text;
  $('#foto').appendChild(d);
}

// Foto und Clip der Feststellung e unter der Liste (einer Leitung oder eines Schachts).
function feststellungsFoto(e) {
  fotoLeeren();
  const foto = $('#foto');
  if (e.foto) {
    if (eintragFehlt(e.foto)) {
      meldungImFoto('Foto fehlt in der Projektdatei: ' + e.foto);
    } else {
      fotoUrl = VL.urlOf(e.foto, 'image/jpeg');
      const img = document.createElement('img');
      lesefehlerZeigen(img, meldungImFoto);
      img.src = fotoUrl;
      img.alt = '';
      // Der Eintrag für Module, die das Foto groß zeigen.
      img.dataset.eintrag = e.foto;
      foto.appendChild(img);
      const name = document.createElement('div');
      name.className = 'muted';
      name.textContent = e.foto;
      foto.appendChild(name);
    }
  }
  // Clips nur über den Lesedienst: im Browser gewählte Dateien bieten sie nicht an.
  if (e.video && VL && !VL.blobUrls) {
    if (eintragFehlt(e.video)) {
      meldungImFoto('Clip fehlt in der Projektdatei: ' + e.video);
    } else {
      const clip = document.createElement('video');
      clip.controls = true;
      clip.playsInline = true;
      clip.preload = 'metadata';
      lesefehlerZeigen(clip, meldungImFoto);
      clip.src = VL.urlOf(e.video, 'video/mp4');
      foto.appendChild(clip);
      const zeile = document.createElement('div');
      zeile.className = 'muted';
      zeile.textContent = 'Video zur Feststellung: ' + (e.videoOriginal || e.video);
      foto.appendChild(zeile);
    }
  }
}

// Lage einer Feststellung als Text: „3 Uhr“ oder „2–4 Uhr“, leer ohne Angabe.
function uhrText(uhr) {
  if (!Array.isArray(uhr) || !uhr.length) return '';
  return uhr.map((h) => (((Number(h) % 12) + 12) % 12) || 12).join('–') + ' Uhr';
}

function showEvent(l, e, btn) {
  feststellungMarkieren(e, btn);
  feststellungsFoto(e);
  const vinfo = $('#vinfo');
  if (syncStatus(l) === 'bestaetigt') {
    const videoZeit = beitragsListe('videoZeit')[0];
    let t = videoZeit ? videoZeit(l, e.station) : null;
    if (t === null || t === undefined) t = e.xmlZeitSek;
    vinfo.textContent = 'Video springt zur Feststellung (bestätigte Synchronisation).';
    if (t !== null && t !== undefined) video.currentTime = t;
  } else {
    const lage = uhrText(e.uhr) ? ' · Lage ' + uhrText(e.uhr) : '';
    vinfo.textContent = 'Video und Stationierung sind noch nicht bestätigt synchronisiert – kein automatischer Sprung. XML-Zeit: ' +
      (e.xmlZeit || '–') + lage + ' ';
  }
}

// Liegt die Feststellung in einem anderen Film als dem geladenen (ein Beitrag „filmFuer“ stellt ihn
// dann ein), wird erst er geladen und danach gesprungen.
function springe(e, l = FL.l) {
  if (beitraegeSammeln('filmFuer', l, e).some(Boolean)) {
    loadVideo(l);
    video.addEventListener('loadedmetadata', () => springe(e, l), { once: true });
    return;
  }
  video.currentTime = e.xmlZeitSek;
  const abspielen = video.play();
  if (abspielen && abspielen.catch) abspielen.catch(() => {});
  $('#vinfo').textContent = 'Sprung zu XML-Zeit ' + e.xmlZeit + ' (' + stationText(e) +
    ') – Vorschlag, bitte mit eingeblendetem Meterzähler vergleichen.';
  log('Sprung auf Vorschlag XML-Zeit ' + e.xmlZeit + ' für ' + stationText(e) + ' – bitte mit eingeblendetem Meterzähler vergleichen');
}

function videoLeeren() {
  video.pause();
  adresseFreigeben(videoUrl);
  videoUrl = null;
  videoLaden = null;
  videoLesefehler = null;
  video.removeAttribute('src');
  video.load();
}

function loadVideo(l) {
  videoLeeren();
  const v = ersteVideo(l);
  const vinfo = $('#vinfo');
  if (!v) {
    vinfo.textContent = 'Kein Video für diese Leitung.';
    return;
  }
  if (eintragFehlt(v.pfad)) {
    vinfo.textContent = 'Video fehlt in der Projektdatei: ' + v.pfad;
    log('Video fehlt in der Projektdatei: ' + v.pfad, 'err');
    return;
  }
  const groesse = VL.groesse(v.pfad);
  videoLaden = { pfad: v.pfad, groesse, t0: performance.now() };
  videoUrl = VL.urlOf(v.pfad, 'video/mp4');
  const adresse = videoUrl;
  nachErstemBild(() => {
    if (videoUrl === adresse) video.src = adresse;
  });
  vinfo.textContent = v.pfad + ' · ' + fmtMB(groesse) + ' · Zuordnung: ' + v.zuordnung + ' · Original: ' + (v.quelleOriginal || '–');
}

video.addEventListener('loadedmetadata', () => {
  if (!videoLaden) return;
  const { pfad, groesse, t0 } = videoLaden;
  log('Video bereit nach ' + ((performance.now() - t0) / 1000).toFixed(2) + ' s: ' + pfad + ' · ' + fmtMB(groesse) +
      ' · Laufzeit ' + (video.duration / 60).toFixed(1).replace('.', ',') + ' min · ' + video.videoWidth + '×' + video.videoHeight, 'ok');
});
video.addEventListener('error', async () => {
  const laden = videoLaden;
  if (!laden || !video.error) return;
  log('Video kann nicht abgespielt werden: Fehler ' + video.error.code, 'err');
  // Auch mitten im Abspielen: der Lesedienst nennt den Grund, etwa einen abgelaufenen Link.
  const text = await lesefehlerMeldung(video.currentSrc || video.src);
  if (!text || videoLaden !== laden) return;
  videoLesefehler = text;
  $('#vinfo').textContent = text;
  log('Video ' + laden.pfad + ': ' + text, 'err');
  video.dispatchEvent(new Event('vllesefehler'));
});

function richtungText(l) {
  if (l.fliessrichtung === 'mit') return 'Inspektion in Fließrichtung – Start (0 m) am oberen Ende';
  if (l.fliessrichtung === 'gegen') return 'Inspektion gegen Fließrichtung – Start (0 m) am unteren Ende';
  return 'Fließrichtung unbekannt (in der XML nicht angegeben oder Projekt mit älterer Studio-Fassung erstellt)';
}

function zeigeRichtung(l) {
  const ziel = $('#richtung');
  ziel.innerHTML = '<b>' + esc(l.id) + ':</b> ' + esc(richtungText(l)) +
    (l.richtungQuelle ? ' · Quelle: ' + esc(l.richtungQuelle) : '') +
    (l.richtungHinweis ? '<div class="warn">' + esc(l.richtungHinweis) + '</div>' : '');
  if (typeof window.__vlLeitungSetzen !== 'function') return;
  const b = document.createElement('button');
  b.textContent = '⇄ Start und Ende tauschen';
  b.title = 'Falls Start und Ende vertauscht sind: Die Stationierung läuft danach vom anderen Leitungsende aus.';
  b.addEventListener('click', () => richtungTauschen(l));
  ziel.appendChild(b);
}

async function richtungTauschen(l) {
  const index = sel;
  if (!confirm('Start und Ende der Leitung ' + l.id + ' tauschen?\n\nAlle Meterangaben (Feststellungen, Wechsel) zählen danach vom anderen Leitungsende aus.')) return;
  const getauscht = new Map([['mit', 'gegen'], ['gegen', 'mit']]);
  try {
    await hakenRufen('__vlLeitungSetzen', l.id, 'richtung', {
      achse: [...l.achse].reverse(),
      fliessrichtung: getauscht.get(l.fliessrichtung) || 'unbekannt',
      achsRichtung: 'von Hand umgedreht (vorher: ' + (l.achsRichtung || '–') + ')',
      richtungQuelle: 'von Hand getauscht',
      richtungHinweis: null,
    });
  } catch (err) {
    alert('Speichern fehlgeschlagen: ' + fehlerNachricht(err));
  }
  selectLine(index);
}
