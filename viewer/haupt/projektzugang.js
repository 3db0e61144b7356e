// projektzugang.js – der Projekt-Handle VL: Datei im Browser oder Lesedienst der App.
'use strict';

// Die Brücke der App; im reinen Browser fehlt sie. Dort liegt der Lesedienst neben der Seite
// (relativ, denn vl-serve liefert beide unter dem Schlüssel im ersten Pfadteil).
const BRUECKE = window.__vlBruecke || null;
const APP_BASIS = BRUECKE ? BRUECKE.basis('vl') : 'vl/';
const APP_QUELLE = 'App (Doppelklick / Öffnen mit)';

function manifestPruefen(manifest, dateiModus) {
  if (!manifest || manifest.format !== 'vl3d') throw new Error('Keine Velorin-Projektdatei');
  if (dateiModus) {
    const haupt = Number(String(manifest.formatVersion).split('.')[0]);
    if (haupt > 0) {
      throw new Error('Diese Datei hat Formatversion ' + manifest.formatVersion + '. Bitte Viewer aktualisieren.');
    }
  }
}

async function openVl3d(file) {
  const { entries, zip64 } = await zipVerzeichnis(file);
  const blobOf = (name, type) => {
    const e = entries[name];
    if (!e) throw new Error('Fehlt in Projektdatei: ' + name);
    return file.slice(e.offset, e.offset + e.size, type);
  };
  const text = (name) => blobOf(name, 'application/json').text();
  const manifest = JSON.parse(await text('manifest.json'));
  manifestPruefen(manifest, true);
  const projekt = JSON.parse(await text('project.json'));
  return {
    quelle: 'Dateiauswahl',
    file,
    entries,
    manifest,
    projekt,
    zip64,
    blobUrls: true,
    blobOf,
    urlOf: (name, type) => URL.createObjectURL(blobOf(name, type)),
    range: async (name, a, b) => {
      const blob = blobOf(name);
      return b > a ? readBytes(blob, a, b - a) : new Uint8Array(0);
    },
    // Ein Strom über einen Bereich: die Prüfung liest so einen Eintrag am Stück.
    strom: (name, a, b) => blobOf(name).slice(a, b).stream(),
    groesse: (name) => (entries[name] ? entries[name].size : undefined),
  };
}

async function fehlerText(antwort) {
  try {
    return (await antwort.json()).fehler;
  } catch (_) {
    return undefined;
  }
}

async function openFromApp() {
  const antwort = await fetch(APP_BASIS + 'index');
  if (!antwort.ok) throw new Error((await fehlerText(antwort)) || 'Projektdatei kann nicht gelesen werden');
  if (antwort.status === 204) throw new Error('Die App hat kein Projekt übergeben');
  const index = await antwort.json();
  const entries = Object.create(null);
  for (const [name, e] of Object.entries(index.eintraege || {})) {
    entries[name] = { name, size: e.groesse, offset: e.offset };
  }
  const urlOf = (name) => APP_BASIS + 'e/' + encodeURIComponent(name);
  const json = async (name) => {
    const a = await fetch(urlOf(name));
    if (!a.ok) throw new Error('Fehlt in Projektdatei: ' + name);
    return a.json();
  };
  const manifest = await json('manifest.json');
  manifestPruefen(manifest, false);
  const projekt = await json('project.json');
  return {
    quelle: APP_QUELLE,
    kennung: index.kennung,
    file: { name: index.name, size: index.groesse },
    entries,
    manifest,
    projekt,
    zip64: index.groesse >= 0xFFFFFFFF,
    blobUrls: false,
    urlOf,
    range: (name, a, b) => appBereich(urlOf(name), name, a, b),
    pruefsumme: appPruefsumme,
    groesse: (name) => (entries[name] ? entries[name].size : undefined),
  };
}

// Bild- und Videoelemente lesen die Fehlerantwort des Lesedienstes nicht, und eine Antwort, die
// mittendrin abbricht, hat ihren Status schon gesendet: nach einem gescheiterten Lesen fragt die
// Seite darum ein Byte derselben Adresse nach. Scheitert auch das, trägt die Antwort die Meldung
// (etwa den abgelaufenen Link); ist die Adresse wieder lesbar oder keine des Lesedienstes, gibt es keine.
async function lesefehlerMeldung(url) {
  if (!url || !String(new URL(url, location.href)).startsWith(String(new URL(APP_BASIS, location.href)))) return null;
  let antwort;
  try {
    antwort = await fetch(url, { headers: { Range: 'bytes=0-0' } });
  } catch (err) {
    return 'Lesedienst nicht erreichbar: ' + fehlerNachricht(err);
  }
  if (antwort.ok) return null;
  return (await fehlerText(antwort)) || null;
}

// Scheitert das Bild oder Video el, kommt die Meldung des Lesedienstes zu zeigen(text), solange
// el noch im Dokument steht und dieselbe Adresse zeigt.
function lesefehlerZeigen(el, zeigen) {
  el.addEventListener('error', async () => {
    const url = el.currentSrc || el.src;
    const text = await lesefehlerMeldung(url);
    if (text && el.isConnected && (el.currentSrc || el.src) === url) zeigen(text);
  });
}

// SHA-256 der Bytes a … b − 1 eines Eintrags, gerechnet vom Lesedienst, der die Bytes ohnehin hat:
// so läuft die Prüfung so schnell, wie die Datei gelesen werden kann, statt so schnell, wie die
// Web-Ansicht Bytes herüberreicht.
async function appPruefsumme(name, a, b) {
  if (b <= a) return sha256hex(new Uint8Array(0));
  const antwort = await fetch(APP_BASIS + 'sha256/' + encodeURIComponent(name),
    { headers: { Range: 'bytes=' + a + '-' + (b - 1) } });
  const hex = antwort.ok ? await antwort.text() : '';
  if (!/^[0-9a-f]{64}$/.test(hex)) throw new Error('Lesefehler in Projektdatei: ' + name);
  return hex;
}

// Der Dienst antwortet höchstens 32 MiB am Stück; es wird nachgefragt, bis alles da ist.
async function appBereich(url, name, a, b) {
  const stuecke = [];
  let p = a;
  while (p < b) {
    const antwort = await fetch(url, { headers: { Range: 'bytes=' + p + '-' + (b - 1) } });
    // Ein Server, der den Bereich übergeht, liefert den Eintrag ab 0: nur dann brauchbar.
    const passend = antwort.status === 206 || (antwort.status === 200 && p === 0);
    const stueck = passend ? new Uint8Array(await antwort.arrayBuffer()).subarray(0, b - p) : null;
    if (!stueck || stueck.length === 0) throw new Error('Lesefehler in Projektdatei: ' + name);
    stuecke.push(stueck);
    p += stueck.length;
  }
  if (stuecke.length === 1) return stuecke[0];
  const ganz = new Uint8Array(stuecke.reduce((s, x) => s + x.length, 0));
  let o = 0;
  for (const s of stuecke) { ganz.set(s, o); o += s.length; }
  return ganz;
}
