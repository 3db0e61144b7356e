// tabelle.js – „Tabelle exportieren“: die Feststellungen der Auswahl oder des ganzen Projekts als CSV,
// wie deutsche Tabellenprogramme sie lesen (UTF-8 mit Byte-Order-Mark, Semikolon, Dezimalkomma).
'use strict';

const TABELLE_KOPF = ['Leitung/Schacht', 'Inspektionsdatum', 'Station/Tiefe (m)', 'Code', 'Text', 'Uhrlage',
  'Klasse', 'Foto', 'Videozeit'];

// Ein Feld nach RFC 4180 mit Semikolon als Trenner. Ein Text, den ein Tabellenprogramm als Formel
// ausführen würde (Anfang =, +, -, @, Tabulator oder Wagenrücklauf), bekommt absichtlich ein „'“
// davor: so bleibt er Text. Zahlen, die die Seite selbst schreibt, bleiben Zahlen.
function csvFeld(wert, zahl = false) {
  let t = textVon(wert);
  if (!zahl && /^[=+\-@\t\r]/.test(t)) t = "'" + t;
  return /[;"\r\n]/.test(t) ? '"' + t.replace(/"/g, '""') + '"' : t;
}

// Zeilen (Felder als [Wert, istZahl] oder Wert) als CSV-Text mit Kopfzeile und CRLF nach jeder Zeile.
function tabelleCsv(zeilen) {
  const zeile = (felder) => felder.map((f) => (Array.isArray(f) ? csvFeld(f[0], f[1]) : csvFeld(f))).join(';');
  return '\uFEFF' + [TABELLE_KOPF, ...zeilen].map(zeile).join('\r\n') + '\r\n';
}

// Die Uhrlage wie in der Seitenleiste (10–2); ein Gedankenstrich, damit kein Programm ein Datum liest.
function tabellenUhr(uhr) {
  const stunden = Array.isArray(uhr) ? uhr : uhr === undefined || uhr === null || uhr === '' ? [] : [uhr];
  return stunden.map((h) => (isFinite(Number(h)) ? (((Number(h) % 12) + 12) % 12) || 12 : textVon(h))).join('–');
}

function tabellenZeile(o, istSchacht, inspektion, e) {
  const lage = istSchacht ? e.tiefe : e.station;
  return [
    istSchacht ? o.name : o.id,
    datumDeutsch(inspektion && inspektion.datum),
    [typeof lage === 'number' && isFinite(lage) ? meterZahl(lage) : '', true],
    e.code, e.text,
    tabellenUhr(e.uhr),
    skKlasse(e) || '',
    e.foto, e.xmlZeit,
  ];
}

// Jede Inspektion eines Objekts mit ihren Feststellungen; ohne Inspektionen die eigenen Feststellungen.
function inspektionenMitFeststellungen(o) {
  const alle = inspektionenVon(o);
  return alle.length ? alle.map((i) => [i, feststellungen(i)]) : [[null, feststellungen(o)]];
}

// Die Zeilen der Tabelle: `ganz` jede Feststellung jeder Inspektion jeder Leitung und jedes Schachts,
// sonst die gewählte Inspektion der Auswahl (ohne Inspektionen deren eigene Feststellungen).
function tabellenZeilen(ganz) {
  const zeilen = [];
  const dazu = (o, istSchacht, inspektion, liste) => {
    for (const e of liste) if (e && typeof e === 'object') zeilen.push(tabellenZeile(o, istSchacht, inspektion, e));
  };
  if (!ganz) {
    const o = auswahlObjekt();
    const inspektion = gewaehlteInspektion();
    if (o) dazu(o, selSchacht >= 0, inspektion, feststellungen(inspektion || o));
    return zeilen;
  }
  for (const l of leitungen()) for (const [i, liste] of inspektionenMitFeststellungen(l)) dazu(l, false, i, liste);
  for (const s of schaechte()) for (const [i, liste] of inspektionenMitFeststellungen(s)) dazu(s, true, i, liste);
  return zeilen;
}

function tabellenName(ganz) {
  if (ganz) return 'Feststellungen ' + (textVon(P && P.name).trim() || 'Projekt') + '.csv';
  const o = auswahlObjekt();
  const inspektion = gewaehlteInspektion();
  const wer = selSchacht >= 0 ? 'Schacht ' + textVon(o && o.name) : textVon(o && o.id);
  return 'Feststellungen ' + wer + (inspektion && inspektion.datum ? ' ' + inspektion.datum : '') + '.csv';
}

function tabelleMeldung(text, fehler) {
  const m = $('#tabelleMeldung');
  m.textContent = text;
  m.classList.toggle('fehler', !!fehler);
}

// In der App über den Speicherdialog der Shell, im Browser als Download.
async function tabelleExportieren(ganz) {
  const text = tabelleCsv(tabellenZeilen(ganz));
  const name = tabellenName(ganz);
  tabelleMeldung('„' + name + '“ wird gespeichert …');
  try {
    if (BRUECKE) {
      const pfad = await BRUECKE.invoke('vl_tabelle_speichern', { text, name });
      tabelleMeldung(pfad === null || pfad === undefined ? 'Speichern abgebrochen.' : 'Gespeichert: ' + pfad);
    } else {
      downloadAnbieten(new Blob([text], { type: 'text/csv;charset=utf-8' }), name);
      tabelleMeldung('„' + name + '“ wurde als Download angeboten.');
    }
  } catch (err) {
    tabelleMeldung('Speichern fehlgeschlagen: ' + fehlerNachricht(err), true);
  }
}

// Die Wahl zeigt, was jede Tabelle enthielte: die Auswahl mit ihrem Namen und die Anzahl der Zeilen.
function tabellenWahlZeigen() {
  const wahl = $('#tabelleWahl');
  if (!wahl.hidden) { wahl.hidden = true; return; }
  const o = auswahlObjekt();
  const wer = !o ? '–' : selSchacht >= 0 ? 'Schacht ' + textVon(o.name) : 'Leitung ' + textVon(o.id);
  const anzahl = (n) => ' (' + n + (n === 1 ? ' Feststellung)' : ' Feststellungen)');
  $('#tabelleAuswahl').textContent = 'Gewählt: ' + wer + anzahl(tabellenZeilen(false).length);
  $('#tabelleGanz').textContent = 'Ganzes Projekt' + anzahl(tabellenZeilen(true).length);
  $('#tabelleAuswahl').disabled = !o;
  tabelleMeldung('');
  // Unter ihrem Knopf, wo immer die Leiste ihn hin umbricht.
  const knopfRand = $('#tabelleBtn').getBoundingClientRect(), buehne = $('#stage').getBoundingClientRect();
  wahl.style.top = (knopfRand.bottom - buehne.top + 6).toFixed(0) + 'px';
  wahl.style.left = Math.max(8, Math.min(knopfRand.left - buehne.left, buehne.width - 330)).toFixed(0) + 'px';
  wahl.hidden = false;
}

function tabelleEinrichten() {
  stileEinsetzen(`
  #tabelleWahl { position: absolute; z-index: 20; background: #111e2d; border: 1px solid #2b4057;
    border-radius: 6px; padding: 8px; display: flex; flex-direction: column; gap: 6px; max-width: 320px; box-shadow: 0 2px 10px #0008; }
  #tabelleWahl[hidden] { display: none; }
  #tabelleWahl .kopf { font-size: 12px; color: #a8c4da; }
  #tabelleWahl button { min-height: 36px; justify-content: flex-start; text-align: left; }
  #tabelleMeldung { font-size: 12px; color: #a8c4da; overflow-wrap: anywhere; }
  #tabelleMeldung.fehler { color: #ff9c8f; }
  `);
  const wahl = element('div');
  wahl.id = 'tabelleWahl';
  wahl.hidden = true;
  wahl.setAttribute('role', 'dialog');
  wahl.setAttribute('aria-label', 'Tabelle exportieren');
  const auswahl = knopf('', 'Die Feststellungen der gewählten Inspektion als CSV', () => tabelleExportieren(false));
  auswahl.id = 'tabelleAuswahl';
  const ganz = knopf('', 'Jede Feststellung jeder Inspektion aller Leitungen und Schächte als CSV', () => tabelleExportieren(true));
  ganz.id = 'tabelleGanz';
  const meldung = element('div');
  meldung.id = 'tabelleMeldung';
  meldung.setAttribute('role', 'status');
  wahl.append(element('div', 'kopf', 'Feststellungen als Tabelle (CSV, Semikolon, Dezimalkomma)'), auswahl, ganz, meldung);
  $('#stage').appendChild(wahl);
  leisteEintragen(['knopf', 'tabelleBtn', '📋 Tabelle exportieren', 'Feststellungen als CSV-Tabelle für Tabellenprogramme speichern'],
    { mitProjekt: true }).addEventListener('click', tabellenWahlZeigen);
  beitragen('leeren', () => { wahl.hidden = true; });
  beitragen('zuruecksetzen', () => { wahl.hidden = true; });
  document.addEventListener('keydown', (e) => { if (e.key === 'Escape') wahl.hidden = true; });
}

tabelleEinrichten();
