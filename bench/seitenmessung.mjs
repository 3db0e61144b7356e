// seitenmessung.mjs – der Rahmen aller Seitenmessungen: Aufruf lesen, Chromium und vl-serve starten,
// Seiten öffnen, deren Fehler mitschreiben, Mediane bilden, am Ende alles schließen.
import { aufraeumen, arbeitsordner, browserStarten, vlServe, warteAufLog } from '../tests/viewer/hilfe.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

// Optionen der Kommandozeile, je Art eine Beschreibung mit Vorgabe.
export const zahl = (schalter, vorgabe, mindestens = -Infinity) =>
  ({ schalter, vorgabe, lesen: Number, fehlt: (x) => (x >= mindestens ? null : schalter + ' braucht ' +
    (mindestens > -Infinity ? 'mindestens ' + mindestens : 'eine Zahl')) });
// Ein Text, an Leerzeichen zerlegt (etwa die Argumente für gross.py).
export const liste = (schalter) => ({ schalter, vorgabe: [], lesen: (t) => t.split(/\s+/).filter(Boolean), fehlt: () => null });
// Ein Schalter ohne Wert.
export const merker = (schalter) => ({ schalter, vorgabe: false });
// Das eine Argument ohne Schalter (ein Pfad).
export const frei = () => ({ schalter: null, vorgabe: null });

// Liest process.argv nach `optionen` ({ name: zahl(…) | liste(…) | merker(…) | frei() }) und liefert
// { name: wert }. Unbekanntes oder ein ungültiger Wert: Grund und `aufruf` auf stderr, Rückgabe 2.
export function argumente(aufruf, optionen) {
  const werte = {}, nachSchalter = new Map();
  let freiName = null;
  for (const [name, o] of Object.entries(optionen)) {
    werte[name] = o.vorgabe;
    if (o.schalter) nachSchalter.set(o.schalter, [name, o]);
    else freiName = name;
  }
  const abbrechen = (grund) => {
    if (grund) console.error(grund);
    console.error('Aufruf: ' + aufruf);
    process.exit(2);
  };
  const woerter = process.argv.slice(2);
  for (let i = 0; i < woerter.length; i++) {
    const treffer = nachSchalter.get(woerter[i]);
    if (treffer) {
      const [name, o] = treffer;
      if (!o.lesen) {
        werte[name] = true;
        continue;
      }
      if (i + 1 >= woerter.length) abbrechen(woerter[i] + ' braucht einen Wert');
      werte[name] = o.lesen(woerter[++i]);
      const grund = o.fehlt(werte[name]);
      if (grund) abbrechen(grund);
    } else if (freiName && !woerter[i].startsWith('-') && werte[freiName] === null) {
      werte[freiName] = woerter[i];
    } else {
      abbrechen();
    }
  }
  return werte;
}

// Bei gerader Zahl von Werten das Mittel der beiden mittleren.
export function median(werte) {
  const s = [...werte].sort((a, b) => a - b);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
}

// Vor jedem Skript einer Messseite: die Hilfen, mit denen eine Messung in der Seite Zeit nimmt, unter
// window.__bench (die Seite selbst kennt den Namen nicht).
function hilfenDerSeite() {
  window.__bench = {
    // Bei gerader Zahl der obere der beiden mittleren Werte (oberer Median).
    obererMedian: (z) => [...z].sort((a, b) => a - b)[Math.floor(z.length / 2)],
    // Dauer eines Aufrufs in ms (Skriptzeit des Hauptthreads).
    dauer: (f) => {
      const t = performance.now();
      f();
      return performance.now() - t;
    },
    // Der Vergleich der Netzmessungen: so viele Floats in ein frisches Float32Array schreiben, wie das Netz hat.
    floatsSchreiben: (floats) => {
      const a = new Float32Array(floats);
      for (let i = 0; i < floats; i++) a[i] = i * 0.5;
      return a;
    },
    // Zwei Animationsframes: das Bild samt Beschriftungen steht.
    zweiBilder: () => new Promise((fertig) => requestAnimationFrame(() => requestAnimationFrame(fertig))),
    // Die Bedienschritte der Planmessungen im Modus „Schäden“, jeder mit messen(schritt), wo schritt(k)
    // den k-ten Schritt tut: eine der Leitungen (Indizes) wählen, Bestand/Schäden wechseln, die
    // Beschriftung schalten, den Klassenfilter B und wieder alle klicken.
    bedienschritte: async (messen, gewaehlte) => {
      const aus = {};
      modusWaehlen('schaden');
      aus.waehlen = await messen((k) => selectLine(gewaehlte[(k * 97 + 13) % gewaehlte.length]));
      aus.modus = await messen((k) => modusWaehlen(k % 2 ? 'schaden' : 'bestand'));
      modusWaehlen('schaden');
      aus.schrift = await messen(() => schalte('schrift'));
      if (!ANS.schrift) schalte('schrift');
      aus.filter = await messen((k) => skKlick(k % 2 ? null : 'B'));
      skKlick(null);
      return aus;
    },
  };
}

// Die Ausgabe eines Netzbaus gegen floatsSchreiben mit gleich vielen Floats: Median und Minimum des Baus
// (`netz`, `netzMin`), Median der Schleife, Verhältnis und die Ergebniszeile.
export function gegenSchleife(was, kennzahl, { netz, netzMin, schleife }, n) {
  zeile(was + ', Median (' + n + ' Läufe)', netz.toFixed(1) + ' ms (min ' + netzMin.toFixed(1) + ' ms)');
  zeile('Schleife über gleich viele Floats, Median', schleife.toFixed(1) + ' ms');
  zeile('Verhältnis ' + was + ' / Schleife', (netz / schleife).toFixed(1));
  ergebnis(kennzahl, msText(netz), msText(schleife) + ' (Schleife, gleich viele Floats)', netz / schleife);
}

// Seiten in der Größe des Fensters der Shell.
export const FENSTER = { viewport: { width: 1400, height: 900 } };

// Startet Chromium und vl-serve mit der Projektdatei `projekt` (ein Pfad, oder eine Funktion, die im
// Arbeitsordner eine schreibt und ihren Pfad liefert; sie läuft vor dem Start von Chromium), führt
// `messen(rahmen)` aus, schließt alles und beendet den Prozess. rahmen:
//  - ordner, browser, dienst ({ url, beenden });
//  - neueSeite({ pfad, seite, vorab }): eine Seite, deren Fehler und Dialoge mitgeschrieben werden;
//    seite: Optionen für browser.newPage (Vorgabe FENSTER), vorab: ein Skript vor denen der Seite,
//    pfad: wird unter der Adresse des Dienstes geöffnet;
//  - planSeite(frist, optionen): dasselbe im App-Modus, zurück, sobald der Plan steht („3D:“);
//  - chromiumBeenden(): Chromium und vl-serve schon vor dem Ende schließen.
// Rückgabe 1, wenn `messen` scheitert oder false liefert oder eine Seite einen Fehler meldet: dann
// gelten die Zahlen nicht.
export async function seitenMessung(projekt, messen) {
  const ordner = arbeitsordner();
  const seitenfehler = [];
  let browser = null, dienst = null, status = 0;
  const chromiumBeenden = async () => {
    if (browser) await browser.close();
    if (dienst) dienst.beenden();
    browser = dienst = null;
  };
  // Auch nach einem Abbruch von außen bleibt kein Dienst und kein Ordner zurück.
  process.on('exit', () => {
    if (dienst) dienst.beenden();
    aufraeumen(ordner);
  });
  for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) process.on(signal, () => process.exit(1));
  try {
    const datei = typeof projekt === 'function' ? await projekt(ordner) : projekt;
    browser = await browserStarten(ordner);
    dienst = await vlServe(datei);
    const neueSeite = async ({ pfad = null, seite = FENSTER, vorab = null } = {}) => {
      const page = await browser.newPage(seite);
      page.on('pageerror', (e) => seitenfehler.push(e.message));
      page.on('dialog', (d) => { seitenfehler.push('Dialog: ' + d.message()); d.dismiss(); });
      await page.addInitScript(hilfenDerSeite);
      if (vorab) await page.addInitScript(vorab);
      if (pfad !== null) await page.goto(dienst.url + pfad);
      return page;
    };
    const planSeite = async (frist = 20000, optionen = {}) => {
      const page = await neueSeite({ ...optionen, pfad: '#app' });
      await warteAufLog(page, /^\[.*\] 3D: /, frist);
      return page;
    };
    if ((await messen({ ordner, browser, dienst, neueSeite, planSeite, chromiumBeenden })) === false) status = 1;
  } catch (err) {
    console.error(err);
    status = 1;
  } finally {
    await chromiumBeenden();
  }
  if (seitenfehler.length) {
    console.error('Fehler der Seite während der Messung:\n' + seitenfehler.join('\n'));
    status = 1;
  }
  process.exit(status);
}
