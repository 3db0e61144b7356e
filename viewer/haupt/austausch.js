// austausch.js – gewählte oder abgelegte Dateien nach ihrem Inhalt sortieren und Austauschdateien
// (ISYBAU-XML, DWA-M 150) in der App über die Shell importieren; im Browser der Hinweis, wie sie sich öffnen.
'use strict';

const ISYBAU_NAMENSRAEUME = ['http://www.ofd-hannover.la/Identifikation', 'http://www.bfr-abwasser.de'];
// So weit reicht die Suche nach dem Wurzelelement (Deklaration, Kommentare, Doctype davor).
const WURZEL_FENSTER = 65536;

// Das Wurzelelement eines XML-Anfangs: { name (ohne Präfix), namensraum } oder null, wenn der Anfang
// kein XML ist oder die Wurzel nicht im Fenster liegt.
function xmlWurzel(text) {
  let i = text.charCodeAt(0) === 0xfeff ? 1 : 0;
  for (;;) {
    while (i < text.length && /\s/.test(text[i])) ++i;
    if (text[i] !== '<') return null;
    const vorspann = [['<?', '?>'], ['<!--', '-->'], ['<!', '>']].find(([a]) => text.startsWith(a, i));
    if (!vorspann) break;
    const ende = text.indexOf(vorspann[1], i + vorspann[0].length);
    if (ende < 0) return null;
    i = ende + vorspann[1].length;
  }
  const kopf = text.slice(i + 1).match(/^([A-Za-z_][\w.-]*:)?([A-Za-z_][\w.-]*)([^>]*)/);
  if (!kopf) return null;
  const praefix = kopf[1] ? ':' + kopf[1].slice(0, -1) : '';
  const ns = kopf[3].match(new RegExp('\\sxmlns' + praefix + '\\s*=\\s*(["\'])(.*?)\\1'));
  return { name: kopf[2], namensraum: ns ? ns[2] : '' };
}

// Was eine Datei ist, nach ihrem Inhalt wie im Import, nie nach ihrem Namen: 'projekt' (ZIP),
// 'austausch' (Wurzel „Identifikation“ in einem ISYBAU-Namensraum oder „DATA“ der DWA-M 150),
// 'xml' (anderes XML) oder 'anderes'. Die Namen der Elemente sind ASCII: Latin-1 liest jede Kodierung.
async function dateiArt(file) {
  const b = new Uint8Array(await file.slice(0, WURZEL_FENSTER).arrayBuffer());
  if (b[0] === 0x50 && b[1] === 0x4b) return 'projekt';
  const text = new TextDecoder('latin1').decode(b[0] === 0xef && b[1] === 0xbb && b[2] === 0xbf ? b.subarray(3) : b);
  const w = xmlWurzel(text);
  if (!w) return text.trimStart().startsWith('<') ? 'xml' : 'anderes';
  const isybau = w.name === 'Identifikation' && ISYBAU_NAMENSRAEUME.includes(w.namensraum);
  return isybau || w.name === 'DATA' ? 'austausch' : 'xml';
}

const namenListe = (dateien) => dateien.map((f) => '„' + f.name + '“').join(', ');

// Austauschdateien werden nur unter sich importiert: zusammen mit anderen Dateien die Meldung dazu, sonst null.
function mischungAblehnung(dateien, arten) {
  const austausch = dateien.filter((_, i) => arten[i] === 'austausch');
  const andere = dateien.filter((_, i) => arten[i] !== 'austausch');
  if (!austausch.length || !andere.length) return null;
  return 'Austauschdateien (ISYBAU-XML, DWA-M 150) lassen sich nur unter sich zusammen importieren, nicht mit ' +
    namenListe(andere) + '. Bitte ' + namenListe(austausch) + ' ohne die anderen Dateien öffnen.';
}

// Warum die Seite eine Datei dieser Art nicht selbst öffnet, oder null für eine mögliche Projektdatei.
function seiteOeffnetNicht(name, art) {
  if (art === 'xml') return name + ' ist eine XML-Datei, aber weder ISYBAU-XML noch DWA-M 150 und keine Projektdatei (.vl3d).';
  if (art !== 'austausch') return null;
  return name + ' ist eine Austauschdatei (ISYBAU-XML oder DWA-M 150), keine Projektdatei. Austauschdateien ' +
    'öffnet das Programm: ein Doppelklick auf die Datei oder „velorin-viewer ' + name + '“; für einen Browser „vl-serve ' +
    name + '“ und dessen Adresse mit #app. Hier lassen sich Projektdateien (.vl3d) öffnen.';
}

// Gewählte oder abgelegte Dateien: Austauschdateien importiert in der App die Shell (sie nennt nur, was
// der Nutzer in diesem Fenster gewählt oder abgelegt hat); sonst öffnet die Seite die erste Datei selbst.
async function dateienOeffnen(dateien) {
  if (!dateien.length) return;
  const arten = await Promise.all(dateien.map(dateiArt));
  const ablehnung = mischungAblehnung(dateien, arten);
  if (ablehnung) {
    ++oeffnenNr;  // ein noch laufendes Öffnen zeigt sein Ergebnis nicht mehr
    log('FEHLER: ' + ablehnung, 'err');
    planMeldung(ablehnung, 'err');
    alert('Dateien können nicht geöffnet werden:\n' + ablehnung);
    return;
  }
  if (arten[0] === 'austausch' && BRUECKE) return austauschImportieren(dateien.map((f) => f.name));
  return open(dateien[0], arten[0]);
}

// Gewählte Austauschdateien importiert die Shell; sie nennt die Seite nur mit ihren Namen.
const austauschImportieren = (namen) => inDerShellOeffnen('vl_austausch_oeffnen', { namen },
  'Importiere ' + namen.join(', ') + ' …', 'Austauschdatei kann nicht importiert werden');

// Abgelegte Dateien kennt nur die Shell: WebKit gibt der Seite bei einer Ablage aus einem anderen Programm
// keine Dateien. Sie sortiert sie wie dateienOeffnen und importiert oder öffnet sie.
const ablageOeffnen = () => inDerShellOeffnen('vl_ablage_oeffnen', {}, 'Öffne die abgelegten Dateien …',
  'Abgelegte Dateien können nicht geöffnet werden');

// Der Import läuft in der Shell; ihre Zeilen kommen ins Protokoll und über den Plan, solange er läuft.
// Danach übergibt die App das Ergebnis wie ein Startargument.
async function inDerShellOeffnen(befehl, argumente, anfang, fehlerTitel) {
  const nr = ++oeffnenNr;
  log(anfang);
  planMeldung(anfang, '', null);
  let ausgang = null;
  const auftrag = BRUECKE.invoke(befehl, argumente)
    .then((antwort) => { ausgang = { antwort }; }, (err) => { ausgang = { err }; });
  for (let ab = 0; ;) {
    const fertig = ausgang !== null;
    const stand = await BRUECKE.invoke('vl_austausch_stand', { ab }).catch(() => ({ zeilen: [], bis: ab }));
    for (const z of stand.zeilen) log(z);
    if (stand.zeilen.length && nr === oeffnenNr) planMeldung(anfang + '\n' + stand.zeilen[stand.zeilen.length - 1], '', null);
    ab = stand.bis;
    if (fertig) break;
    await Promise.race([auftrag, new Promise((r) => setTimeout(r, 250))]);
  }
  if (ausgang.err) {
    const meldung = fehlerNachricht(ausgang.err);
    log('FEHLER: ' + meldung, 'err');
    if (nr !== oeffnenNr) return;
    planMeldung(fehlerTitel + ': ' + meldung, 'err');
    alert(fehlerTitel + ':\n' + meldung);
    return;
  }
  if (nr !== oeffnenNr) return;
  const { name, art } = ausgang.antwort || {};
  if (art !== 'projekt') planMeldung('Importiert: ' + textVon(name), 'ok');
  else planMeldungSchliessen();
  return open('app');
}
