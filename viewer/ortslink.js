// ortslink.js – Links auf einen Ort: die Seite öffnet an der Leitung, dem Schacht und der Station, die
// ihre Adresse (#app&leitung=…&station=…) oder der Ordovan-Link nennt; „Link kopieren“ gibt den Link dessen,
// was gerade gezeigt ist.
'use strict';

const ORT_SCHLUESSEL = ['leitung', 'schacht', 'station'];
const ORT_STATION_GENAU = 0.005;  // Meter: so nah liegt eine Feststellung an der genannten Station (Anzeige auf cm)

// Die Ortsangaben einer Query (ohne „?“ oder „#app&“), formdekodiert wie der Ordovan-Link; der erste
// Wert eines Schlüssels zählt. Andere Schlüssel übergeht die Seite.
function ortAusQuery(query) {
  const ort = {};
  for (const [k, v] of new URLSearchParams(query)) if (ORT_SCHLUESSEL.includes(k) && !(k in ort)) ort[k] = v;
  return ort;
}

// Der Ort aus der Adresse der Seite (#app&…), sonst aus dem Ordovan-Link, mit dem das Projekt kam.
function ortDerAdresse() {
  const m = /^#app&(.*)$/s.exec(location.hash);
  const ausAdresse = m ? ortAusQuery(m[1]) : {};
  if (Object.keys(ausAdresse).length) return ausAdresse;
  const kennung = textVon(VL && VL.kennung);
  const frage = kennung.indexOf('?');
  return kennung.startsWith('velorin:') && frage >= 0 ? ortAusQuery(kennung.slice(frage + 1)) : {};
}

// „12,5“ wie „12.5“; nichts, wenn der Text keine Zahl ist.
function ortStation(text) {
  const t = textVon(text).trim().replace(',', '.');
  return t !== '' && isFinite(Number(t)) ? Number(t) : null;
}

// Wo eine Feststellung liegt: die Station einer Leitung, die Tiefe im Schacht.
const ortLage = (e) => (e && typeof e.station === 'number' ? e.station : e && typeof e.tiefe === 'number' ? e.tiefe : null);

// Ein Name der Daten, wie er gemeint ist: genau, sonst ohne Leerraum an den Enden und ohne Fallbeachtung.
function ortIndex(liste, feld, name) {
  const genau = liste.findIndex((o) => o && textVon(o[feld]) === name);
  if (genau >= 0) return genau;
  const norm = (t) => textVon(t).trim().toLocaleLowerCase('de');
  return liste.findIndex((o) => o && norm(o[feld]) === norm(name));
}

// Meldungen des Links über dem Plan; ein leerer Text nimmt sie weg.
function ortMeldung(text, art = 'err') {
  if (text) planMeldung(text, art);
  else planMeldungSchliessen();
}

// Wählt die Feststellung an `station` in der gezeigten Liste, wie ein Klick auf ihre Zeile.
function ortFeststellungWaehlen(station) {
  const e = FL.liste.find((f) => ortLage(f) !== null && Math.abs(ortLage(f) - station) <= ORT_STATION_GENAU);
  if (!e) return false;
  feststellungWaehlen(e);
  return true;
}

// Stellt den Ort ein. Was das Projekt nicht kennt, meldet die Seite; das Projekt bleibt offen.
function ortZeigen(ort) {
  const fehlt = [];
  if (ort.leitung !== undefined) {
    const i = ortIndex(leitungen(), 'id', ort.leitung);
    if (i >= 0) selectLine(i);
    else fehlt.push('Die Leitung „' + ort.leitung + '“ gibt es in diesem Projekt nicht.');
  } else if (ort.schacht !== undefined) {
    const i = ortIndex(schaechte(), 'name', ort.schacht);
    if (i < 0) fehlt.push('Den Schacht „' + ort.schacht + '“ gibt es in diesem Projekt nicht.');
    else if (typeof selectSchacht === 'function') selectSchacht(i);
    else fehlt.push('Den Schacht „' + ort.schacht + '“ kann diese Fassung der Seite nicht wählen.');
  }
  if (ort.station !== undefined && !fehlt.length) {
    const station = ortStation(ort.station);
    if (station === null) fehlt.push('Die Station „' + ort.station + '“ ist keine Zahl.');
    else if (!ortFeststellungWaehlen(station)) fehlt.push('Bei ' + meterText(station) + ' gibt es keine Feststellung.');
  }
  for (const text of fehlt) log('Link: ' + text, 'err');
  ortMeldung(fehlt.join(' ') + (fehlt.length ? ' Das Projekt ist geöffnet.' : ''));
}

// Die Ortsangaben dessen, was gezeigt ist: Leitung oder Schacht und die Station der gewählten Feststellung.
function ortJetzt() {
  const o = auswahlObjekt();
  if (!o) return [];
  const paare = selSchacht >= 0 ? [['schacht', textVon(o.name)]] : [['leitung', textVon(o.id)]];
  const e = FL.gewaehlt >= 0 ? FL.liste[FL.gewaehlt] : null;
  if (ortLage(e) !== null) paare.push(['station', String(ortLage(e))]);
  return paare;
}

const ortKodiert = (paare) => paare.map(([k, v]) => k + '=' + encodeURIComponent(v)).join('&');

// Der Link auf das Gezeigte, oder { grund }, warum es keinen gibt. Ein Ordovan-Link behält alles, was er
// trägt, und bekommt die Ortsangaben neu; ein Projekt aus vl-serve die Adresse der Seite mit #app.
function ortsLink() {
  if (!VL) return { grund: 'Kein Link: es ist kein Projekt geöffnet.' };
  if (VL.quelle !== APP_QUELLE) {
    return { grund: 'Kein Link: diese Projektdatei wurde im Browser gewählt und liegt nur auf diesem Gerät. ' +
      'Links gibt es für Projekte aus vl-serve und aus dem Ordovan.' };
  }
  const ort = ortJetzt();
  const kennung = textVon(VL.kennung);
  if (kennung.startsWith('velorin:')) {
    const frage = kennung.indexOf('?');
    const basis = frage >= 0 ? kennung.slice(0, frage) : kennung;
    const bleibt = (frage >= 0 ? kennung.slice(frage + 1).split('&') : []).filter((paar) => {
      const k = paar.split('=')[0];
      let schluessel = k;
      try { schluessel = decodeURIComponent(k.replace(/\+/g, ' ')); } catch (_) { /* bleibt, wie er ist */ }
      return paar && !ORT_SCHLUESSEL.includes(schluessel);
    });
    return { link: basis + '?' + [...bleibt, ortKodiert(ort)].filter(Boolean).join('&') };
  }
  if (BRUECKE) {
    return { grund: 'Kein Link: diese Projektdatei liegt auf diesem Rechner. Links gibt es für Projekte aus dem Ordovan und aus vl-serve.' };
  }
  return { link: location.origin + location.pathname + location.search + '#app' + (ort.length ? '&' + ortKodiert(ort) : '') };
}

async function ortKopieren() {
  const { link, grund } = ortsLink();
  if (!link) return ortMeldung(grund);
  try {
    await navigator.clipboard.writeText(link);
    ortMeldung('Link kopiert: ' + link, 'ok');
  } catch (_) {
    ortMeldung('Link (Zwischenablage nicht verfügbar, bitte von Hand kopieren): ' + link);
  }
}

function ortslinkEinrichten() {
  leisteEintragen(['knopf', 'linkBtn', '🔗 Link kopieren', 'Link auf die gewählte Leitung, den Schacht und die Feststellung kopieren'],
    { mitProjekt: true }).addEventListener('click', ortKopieren);
  // Nur ein Projekt der App hat eine Adresse; eine im Browser gewählte Datei öffnet wie immer am Anfang.
  beitragen('geoeffnet', () => {
    ortMeldung('');
    if (VL.quelle === APP_QUELLE) ortZeigen(ortDerAdresse());
  });
  beitragen('leeren', () => ortMeldung(''));
  window.addEventListener('hashchange', () => { if (P && VL.quelle === APP_QUELLE) ortZeigen(ortDerAdresse()); });
}

ortslinkEinrichten();
