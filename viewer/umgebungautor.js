// umgebungautor.js – Umgebungsfotos bearbeiten, nur in der Autorenanwendung (mit __vlUmgebungSpeichern):
// Fotos wählen, im Plan setzen, beschriften, entfernen und in der Projektdatei speichern.
'use strict';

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

// Der Hinweis über dem Plan, solange ein Foto gesetzt wird.
(function umgebungAutorEinrichten() {
  const hinweis = document.createElement('div');
  hinweis.id = 'uHinweis';
  hinweis.hidden = true;
  hinweis.append(document.createElement('span'), knopf('Abbrechen', '', uSetzenAbbrechen));
  $('#stage').appendChild(hinweis);
})();
