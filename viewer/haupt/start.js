// start.js – Öffnen, Startablauf, Wiederprüfung beim Sichtbarwerden und die Testschnittstelle.
'use strict';

let VL = null;         // der Projekt-Handle
let oeffnenNr = 0;     // das zuletzt begonnene Öffnen gewinnt
let letzteFehlerKennung = null;

// Ruft eine Funktion eines anderen Teils der Seite, wenn es sie gibt.
function falls(name, ...args) {
  const f = window[name];
  return typeof f === 'function' ? f(...args) : undefined;
}

// `art` ist die schon bestimmte Art der Datei (dateiArt), sonst wird sie hier bestimmt.
async function open(file, art) {
  const nr = ++oeffnenNr;
  const t0 = performance.now();
  let vorher = null;
  try {
    let handle;
    if (file === 'app') {
      log('Projekt von der App übergeben (Doppelklick) …');
      handle = await openFromApp();
    } else {
      log('Öffne ' + file.name + ' (' + fmtMB(file.size) + ') …');
      // Austauschdateien liest die Seite nicht selbst: sie wandeln das Programm und vl-serve um.
      const ablehnung = seiteOeffnetNicht(file.name, art || await dateiArt(file));
      if (ablehnung) throw new Error(ablehnung);
      handle = await openVl3d(file);
    }
    // Ein später begonnenes Öffnen hat Vorrang, auch wenn dieses zuerst fertig wird.
    if (nr !== oeffnenNr) return;
    projektPruefen(handle.projekt);
    vorher = seitenZustand();
    projektZeigen(handle, t0);
  } catch (err) {
    if (nr !== oeffnenNr) return;
    // Scheitert ein Schritt nach dem Umschalten, gilt wieder das vorige Projekt (oder der Start).
    if (vorher) seitenZustandZurueck(vorher);
    const meldung = fehlerNachricht(err);
    log('FEHLER: ' + meldung, 'err');
    alert('Projektdatei kann nicht geöffnet werden:\n' + meldung);
  }
}

// Macht den Handle zum aktuellen Projekt und baut Leiste, Plan und Seitenleiste dafür auf.
function projektZeigen(handle, t0) {
  VL = handle;
  P = handle.projekt;
  einmalGemeldet.clear();
  beitraegeRufen('zuruecksetzen');
  log('Quelle: ' + VL.quelle + ' · ' + VL.file.name + ' (' + fmtMB(VL.file.size) + ') · Inhaltsverzeichnis gelesen in ' +
      ((performance.now() - t0) / 1000).toFixed(2) + ' s · ' + Object.keys(VL.entries).length + ' Einträge · Format ' +
      VL.manifest.formatVersion + (VL.zip64 ? ' · ZIP64 (> 4 GB)' : '') + ' · nichts entpackt', 'ok');
  $('#drop').hidden = true;
  $('#projname').textContent = P.name === undefined ? '' : String(P.name);
  $('#check').disabled = false;
  for (const b of knoepfeMitProjekt) b.disabled = false;
  $('#toolbar').hidden = false;
  zeigeLeiste();
  fitView();
  sel = startLeitung();
  selectLine(sel);
  log('3D: ' + leitungen().length + ' Leitungen, ' + vertCount + ' Eckpunkte, WebGL ' + (gl ? 'aktiv' : 'NICHT verfügbar'),
      gl ? 'ok' : 'err');
  beitraegeRufen('geoeffnet');
}

// Was ein Öffnen umstellt: Projekt, Auswahl, Kamera, Meldungen und die Schalter des Rahmens.
function seitenZustand() {
  return {
    VL, P, sel,
    cam: { ...cam, target: [...cam.target] },
    gemeldet: [...einmalGemeldet],
    drop: $('#drop').hidden,
    projname: $('#projname').textContent,
    check: $('#check').disabled,
    gesperrt: knoepfeMitProjekt.map((b) => b.disabled),
    toolbar: $('#toolbar').hidden,
  };
}

// Stellt den gemerkten Zustand wieder her und baut Leiste, Plan und Seitenleiste aus ihm neu auf.
function seitenZustandZurueck(z) {
  VL = z.VL;
  P = z.P;
  sel = z.sel;
  Object.assign(cam, z.cam);
  einmalGemeldet.clear();
  for (const m of z.gemeldet) einmalGemeldet.add(m);
  beitraegeRufen('zuruecksetzen');
  $('#drop').hidden = z.drop;
  $('#projname').textContent = z.projname;
  $('#check').disabled = z.check;
  knoepfeMitProjekt.forEach((b, i) => { b.disabled = z.gesperrt[i]; });
  $('#toolbar').hidden = z.toolbar;
  zeigeLeiste();
  if (P) selectLine(sel);
  else seitenleisteLeeren();
}

function browserKennung() {
  return (navigator.userAgent.match(/\b(?:Chrome|Firefox|Safari|Edg)\/[\d.]+/g) || []).join(' ');
}

function dateiWaehlenEinrichten() {
  const eingabe = $('#file');
  eingabe.addEventListener('change', () => {
    const dateien = Array.from(eingabe.files || []);
    eingabe.value = '';
    dateienOeffnen(dateien);
  });
  const stage = $('#stage');
  stage.addEventListener('dragover', (ev) => ev.preventDefault());
  stage.addEventListener('drop', (ev) => {
    ev.preventDefault();
    const dateien = Array.from((ev.dataTransfer && ev.dataTransfer.files) || []);
    // Ohne Dateien, aber mit einer Liste von Adressen: eine Ablage aus einem anderen Programm, die nur die Shell kennt.
    if (!dateien.length && BRUECKE && ev.dataTransfer && [...ev.dataTransfer.types].includes('text/uri-list')) ablageOeffnen();
    else dateienOeffnen(dateien);
  });
  $('#check').addEventListener('click', dateiPruefen);
}

// Ein in der Seite gewähltes Projekt bleibt: nur ein Projekt der App darf die App ersetzen.
const appProjektOderKeines = () => !VL || VL.quelle === APP_QUELLE;

// In der App: kommt das Fenster zurück, kann ein anderes Projekt übergeben worden sein. Gefragt wird
// vor dem Abruf und wieder danach, denn inzwischen kann der Nutzer eine Datei geöffnet haben.
async function wiederPruefen() {
  if (document.visibilityState !== 'visible' || !appProjektOderKeines()) return;
  let antwort;
  try {
    antwort = await fetch(APP_BASIS + 'index');
  } catch (_) {
    return;
  }
  if (antwort.status === 204) return;
  if (!antwort.ok) {
    const text = await fehlerText(antwort);
    if (text !== letzteFehlerKennung && appProjektOderKeines()) {
      letzteFehlerKennung = text;
      open('app');
    }
    return;
  }
  let index = null;
  try {
    index = await antwort.json();
  } catch (_) {
    return;
  }
  if (appProjektOderKeines() && (!VL || index.kennung !== VL.kennung)) open('app');
}

// Die Startzeile: Fassung, Browser und die Codecs. canPlayType startet in WebKit GStreamer (beim
// ersten Start baut es seine Registry) und hält die Seite so lange an.
function startzeileSchreiben() {
  const v = document.createElement('video');
  log('Viewer @FASSUNG@ gestartet' + (BRUECKE ? ' (installierte App)' : '') + ' ·' + browserKennung() +
      ' · H.264: ' + (v.canPlayType('video/mp4; codecs="avc1.640028"') || 'nein') +
      ' · MPEG-2 (MPG): ' + (v.canPlayType('video/mpeg') || 'nein'));
}

async function seiteStarten() {
  let oeffnen = null;
  if (BRUECKE) {
    document.addEventListener('visibilitychange', wiederPruefen);
    try {
      const antwort = await fetch(APP_BASIS + 'index');
      if (antwort.status !== 204) oeffnen = open('app');
    } catch (err) {
      log('Lesedienst nicht erreichbar: ' + err.message, 'err');
    }
  } else if (/^#app(&|$)/.test(location.hash) && location.protocol.startsWith('http')) {
    oeffnen = open('app');
  }
  // Die Startzeile kommt nach dem ersten Bild des übergebenen Projekts, ohne Projekt gleich.
  await oeffnen;
  if (VL) nachErstemBild(startzeileSchreiben);
  else startzeileSchreiben();
}

// Griffe für Tests und Automatisierung; Module hängen ihre an (innen, geb3d). Alle window.__vl…
// der Seite nennt viewer/HAKEN.md.
window.__vl = {
  open,
  verify: () => verify(VL, () => {}),
  state: () => ({
    VL,
    P,
    sel,
    vertCount,
    frames,
    log: logLines,
    ansicht: { ...ANS },
    cam: { ...cam, target: [...cam.target] },
  }),
  planKlick: planKlickSetzen,
  planPunkt: planPunktAus,
};

dateiWaehlenEinrichten();
zeigeLeiste();
document.addEventListener('DOMContentLoaded', seiteStarten);
