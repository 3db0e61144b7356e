// start_fenster.mjs – vom Prozessstart bis zum ersten Bild mit offenem Demoprojekt: die echte
// Shell (WebKitGTK unter Xvfb) gegen Chromium ohne Fenster, das dieselbe Seite von vl-serve lädt.
// Alles im selben Lauf, abwechselnd. Gibt Zahlen aus; es gibt kein Zeitlimit.
//
// Aufruf: node bench/start_fenster.mjs [-n WIEDERHOLUNGEN] [-t ABFRAGETAKT_MS] [-c]
// -c: alle Läufe der Shell teilen sich XDG_CACHE_HOME (Registry von GStreamer, Shader-Cache von Mesa),
// wie bei jedem Start nach dem ersten; sonst bekommt jeder Lauf einen frischen.
// Bauordner mit velorin-viewer, vl-serve und beispiele/demo.vl3d: VL_BAU (Vorgabe build/).
import { spawnSync } from 'node:child_process';
import { mkdirSync, writeFileSync, rmSync, existsSync } from 'node:fs';
import { loadavg, cpus } from 'node:os';
import { join } from 'node:path';
import { SHELL, DEMO, KEIN_UPDATE_SERVER, bisDa, warte, webDriverStarten } from '../tests/shell/fenster.mjs';
import { browserStarten, vlServe, VL_SERVE } from '../tests/viewer/hilfe.mjs';
import { FENSTER, argumente, median, merker, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis } from './ergebnis.mjs';

const arg = argumente('node bench/start_fenster.mjs [-n WIEDERHOLUNGEN] [-t ABFRAGETAKT_MS] [-c]',
  { n: zahl('-n', 7, 1), takt: zahl('-t', 2, 0), gemeinsamerCache: merker('-c') });

// Abfrage in der Seite: setTimeout(…, 2) (mit -t änderbar); Browser runden verschachtelte Zeitgeber
// auf mindestens 4 ms.
const TAKT_SEITE_MS = arg.takt;
// Solange noch kein Dokument antwortet (Seite lädt noch), fragt Node alle 10 ms erneut.
const TAKT_AUSSEN_MS = 10;

// Zeitpunkte der Seite in ms ab Navigationsbeginn: Antwort mit dem Dokument (Asset), Beginn des
// Hauptskripts, DOMContentLoaded (alle Modulskripte gelaufen) und die Protokollzeilen des Öffnens
// (ihre Zeit zählt ab dem Hauptskript, auf 10 ms gerundet). Die Startzeile mit den Codecs schreibt
// die Seite erst nach dem ersten Bild; sie fehlt hier.
const PHASEN_SEITE = `
  const phasen = (zeilen) => {
    const nav = performance.getEntriesByType('navigation')[0] || {};
    const start = typeof seitenStart === 'number' ? seitenStart : undefined;
    const zeile = (text) => {
      const z = zeilen.find((x) => x.includes('] ' + text));
      return z && start !== undefined ? start + Number(z.slice(1, z.indexOf('s]'))) * 1000 : undefined;
    };
    return { dokument: nav.responseEnd, hauptskript: start, dom: nav.domContentLoadedEventStart,
      index: zeile('Projekt von der App'), quelle: zeile('Quelle: '), plan: zeile('3D: ') };
  };`;
const PHASEN = [
  ['dokument', 'Navigationsbeginn bis Dokument da'],
  ['hauptskript', '  bis Hauptskript beginnt'],
  ['dom', '  bis DOMContentLoaded (Module gelaufen)'],
  ['index', '  bis Index da (open(\'app\'))'],
  ['quelle', '  bis Manifest und Projekt da ("Quelle:")'],
  ['plan', '  bis Plan gebaut ("3D:")'],
];

// Wartet in der Seite, bis sie ein Bild mit Projekt gezeichnet hat, und meldet den Zeitpunkt
// (Date.now(), dieselbe Systemuhr wie in Node). `schonDa`: schon beim ersten Blick gezeichnet,
// dann ist der Zeitpunkt nur eine obere Schranke.
const abfrage = () => `
  const takt = ${TAKT_SEITE_MS};
  ${PHASEN_SEITE}
  let erster = true, offen;
  return new Promise((fertig) => {
    const schau = () => {
      const s = window.__vl && window.__vl.state();
      if (s && offen === undefined && s.log.some((z) => z.includes('] 3D: '))) offen = Date.now();
      if (s && s.frames > 0) {
        fertig({
          t: Date.now(),
          phasen: phasen(s.log),
          schonDa: erster,
          ursprung: performance.timeOrigin,
          projekt: s.log.some((z) => z.includes('] 3D: ')),
          offen,
          breite: innerWidth,
          hoehe: innerHeight,
        });
        return;
      }
      erster = false;
      setTimeout(schau, takt);
    };
    schau();
  });`;

// Ein Xvfb mit einem WebKitWebDriver für alle Läufe der Shell: Start von Xvfb und Treiber
// liegen außerhalb der Zeitmessung.
function fensterTreiber(ordner) {
  return webDriverStarten({ ...process.env, HOME: ordner, TMPDIR: ordner, XDG_RUNTIME_DIR: ordner, LANG: 'C.UTF-8' }, 'ignore');
}

// Ein Lauf der Shell mit frischem HOME und frischen XDG-Ordnern. Der Treiber startet eine kleine
// Hülle, die nur die Umgebung setzt und die Shell mit exec startet (dieselbe Prozessnummer).
async function shellLauf(treiber, ordner, nr, gemeinsamerCache) {
  const lauf = join(ordner, 'shell-' + nr);
  for (const u of ['home', 'daten', 'cache']) mkdirSync(join(lauf, u), { recursive: true });
  const huelle = join(lauf, 'start.sh');
  const umgebung = { HOME: join(lauf, 'home'), XDG_DATA_HOME: join(lauf, 'daten'),
    XDG_CACHE_HOME: gemeinsamerCache ? join(ordner, 'cache-gemeinsam') : join(lauf, 'cache') };
  mkdirSync(umgebung.XDG_CACHE_HOME, { recursive: true });
  writeFileSync(huelle, '#!/bin/sh\n' +
    Object.entries(umgebung).map(([k, v]) => `export ${k}='${v}'\n`).join('') +
    `export XDG_RUNTIME_DIR='${lauf}' TMPDIR='${lauf}' VL_UPDATE_URL='${KEIN_UPDATE_SERVER}'\n` +
    `exec '${SHELL}' "$@"\n`, { mode: 0o755 });

  const t0 = Date.now();
  const s = await treiber.wd('POST', '/session', {
    capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: huelle, args: ['--automation', DEMO] } } },
  });
  const tSitzung = Date.now();
  let r;
  try {
    for (;;) {
      try {
        r = await treiber.wd('POST', `/session/${s.sessionId}/execute/async`,
          { script: 'const fertig = arguments[arguments.length - 1]; (async () => {' + abfrage() + '})().then(fertig);', args: [] });
        if (r && r.t) break;
      } catch (_) {
        // Noch kein Dokument oder die Navigation ersetzt es gerade.
      }
      if (Date.now() - t0 > 60000) throw new Error('Shell: kein Bild nach 60 s');
      await warte(TAKT_AUSSEN_MS);
    }
  } finally {
    await treiber.wd('DELETE', `/session/${s.sessionId}`).catch(() => {});
    await bisDa(() => (treiber.shellLaeuft() ? undefined : true), 'Ende der Shell');
    rmSync(lauf, { recursive: true, force: true });
  }
  return { gesamt: r.t - t0, sitzung: tSitzung - t0, bisNavigation: r.ursprung - t0, seite: r.t - r.ursprung, ...r };
}

// Chromium wird gestartet (chromium.launch), dann eine Seite geöffnet.
async function chromiumKaltLauf(ordner, url, nr) {
  const lauf = join(ordner, 'chromium-' + nr);
  mkdirSync(lauf);
  const t0 = Date.now();
  const browser = await browserStarten(lauf);
  let r;
  try {
    const tBrowser = Date.now();
    const page = await browser.newPage(FENSTER);
    r = await seiteMessen(page, url, t0);
    r.browser = tBrowser - t0;
  } finally {
    await browser.close();
    rmSync(lauf, { recursive: true, force: true });
  }
  return r;
}

// Chromium läuft schon; gemessen wird ab newContext (frischer Speicher wie ein frisches HOME).
async function chromiumWarmLauf(browser, url) {
  const t0 = Date.now();
  const kontext = await browser.newContext(FENSTER);
  try {
    const page = await kontext.newPage();
    return await seiteMessen(page, url, t0);
  } finally {
    await kontext.close();
  }
}

async function seiteMessen(page, url, t0) {
  const fehler = [];
  page.on('pageerror', (e) => fehler.push(e.message));
  // Nicht auf das load-Ereignis warten: wie bei der Shell fragt die Seite selbst, sobald ihr Dokument da ist.
  await page.goto(url + '#app', { waitUntil: 'commit' });
  let r;
  for (;;) {
    try {
      r = await page.evaluate('(async () => {' + abfrage() + '})()');
      break;
    } catch (f) {
      if (!/context was destroyed|navigation/i.test(f.message) || Date.now() - t0 > 60000) throw f;
      await warte(TAKT_AUSSEN_MS);
    }
  }
  if (fehler.length) throw new Error('Fehler in der Seite: ' + fehler.join('; '));
  return { gesamt: r.t - t0, bisNavigation: r.ursprung - t0, seite: r.t - r.ursprung, ...r };
}

const ms = (x) => (x === undefined ? '' : Math.round(x) + ' ms').padStart(9);
const mm = (werte) => (werte.length ? ms(median(werte)) + ' /' + ms(Math.min(...werte)) : '-'.padStart(20));

for (const [datei, was] of [[SHELL, 'velorin-viewer'], [VL_SERVE, 'vl-serve'], [DEMO, 'demo.vl3d']]) {
  if (!existsSync(datei)) {
    console.error(`${was} fehlt: ${datei} (VL_BAU setzen oder bauen)`);
    process.exit(1);
  }
}

// Chromium und vl-serve des Rahmens sind der Browser für „neue Seite“ und der Dienst aller Läufe von Chromium.
await seitenMessung(DEMO, async ({ ordner, browser: warmBrowser, dienst }) => {
  const treiber = await fensterTreiber(ordner);
  try {
    // Dauer des Starts von vl-serve bis zur ersten Zeile (Adresse), zur Einordnung; der Dienst für
    // die Messläufe läuft schon durchgehend.
    const dienstStart = [];
    for (let i = 0; i < 3; i++) {
      const t = Date.now();
      const d = await vlServe(DEMO);
      dienstStart.push(Date.now() - t);
      d.beenden();
    }

    const shell = [], kalt = [], warm = [];
    let schonDa = 0;
    const webkit = spawnSync('dpkg-query', ['-W', '-f=${Version}', 'libwebkit2gtk-4.1-0'], { encoding: 'utf8' }).stdout || '?';
    console.log(`Chromium ${warmBrowser.version()}, WebKitGTK ${webkit}, ${arg.n} Wiederholungen nach einer Aufwärmrunde, abwechselnd; ` +
      `Shell mit ${arg.gemeinsamerCache ? 'gemeinsamem' : 'frischem'} XDG_CACHE_HOME; Lastmittel (1 min) zu Beginn ${loadavg()[0].toFixed(2)}`);
    for (let i = 0; i <= arg.n; i++) {
      const a = await shellLauf(treiber, ordner, i, arg.gemeinsamerCache);
      const b = await chromiumKaltLauf(ordner, dienst.url, i);
      const c = await chromiumWarmLauf(warmBrowser, dienst.url);
      for (const x of [a, b, c]) {
        if (!x.projekt) throw new Error('Bild gezeichnet, aber keine Zeile "] 3D: " im Protokoll');
        if (x.schonDa) schonDa++;
      }
      if (i === 0) {
        console.log(`Fenster/Ansicht: Shell ${a.breite}×${a.hoehe}, Chromium ${b.breite}×${b.hoehe}`);
        continue;
      }
      shell.push(a); kalt.push(b); warm.push(c);
      console.log(`  Lauf ${i}: Shell ${ms(a.gesamt)}, Chromium mit Start ${ms(b.gesamt)}, neue Seite ${ms(c.gesamt)}`);
    }

    const z = (liste, f) => liste.map(f).filter((x) => x !== undefined);
    console.log();
    console.log('Median / Minimum'.padEnd(38) + 'Shell (WebKitGTK)'.padStart(21) + 'Chromium + Start'.padStart(21) +
      'Chromium neue Seite'.padStart(21));
    const zeile = (name, f) => console.log(name.padEnd(38) + mm(z(shell, f)).padStart(21) + mm(z(kalt, f)).padStart(21) +
      mm(z(warm, f)).padStart(21));
    zeile('Start bis erstes Bild', (x) => x.gesamt);
    zeile('  davon Start bis Navigationsbeginn', (x) => x.bisNavigation);
    zeile('  davon Navigationsbeginn bis Bild', (x) => x.seite);
    zeile('    darin Navigationsbeginn bis "3D:"', (x) => (x.offen && !x.schonDa ? x.offen - x.ursprung : undefined));
    zeile('  (Sitzung bzw. Browser bereit)', (x) => x.sitzung ?? x.browser);
    console.log('Zeitpunkte in der Seite ab Navigationsbeginn:');
    for (const [name, text] of PHASEN) zeile(text, (x) => x.phasen && x.phasen[name]);
    zeile('  bis erstes Bild', (x) => x.seite);
    const v = (a, b) => (median(a) / median(b)).toFixed(2) + ' / ' + (Math.min(...a) / Math.min(...b)).toFixed(2);
    const g = (l) => l.map((x) => x.gesamt), s = (l) => l.map((x) => x.seite);
    console.log();
    console.log('Verhältnis (Median / Minimum)');
    console.log('  Shell / Chromium mit Start        ' + v(g(shell), g(kalt)));
    console.log('  Shell / Chromium neue Seite       ' + v(g(shell), g(warm)));
    console.log('  nur Seite (Navigation bis Bild)   ' + v(s(shell), s(kalt)) + '  (Shell / Chromium mit Start)');
    console.log(`Lastmittel (1 min) am Ende: ${loadavg()[0].toFixed(2)} auf ${cpus().length} Kernen`);
    ergebnis('Start bis erstes Bild (Median' + (arg.gemeinsamerCache ? ', Cache vom vorigen Start' : '') + ')', median(g(shell)).toFixed(0) + ' ms (Shell)',
      median(g(kalt)).toFixed(0) + ' ms (Chromium mit Start)', median(g(shell)) / median(g(kalt)));
    console.log(`vl-serve: Start bis Adresse ${mm(dienstStart)} (Median/Minimum aus 3; nicht in den Chromium-Zeiten, der Dienst läuft schon)`);
    console.log();
    console.log(`Was die Uhr misst (Date.now() in Node und in der Seite, dieselbe Systemuhr, 1 ms Auflösung):
- Shell: von POST /session an WebKitWebDriver (der Treiber startet eine Hülle, die HOME/XDG auf einen
  frischen Ordner setzt und velorin-viewer --automation demo.vl3d mit exec startet) bis zu dem
  Augenblick, in dem ein eingeschleustes Skript in der Seite __vl.state().frames > 0 sieht. Das Skript
  fragt alle ${TAKT_SEITE_MS} ms (Browser runden auf >= 4 ms); bis es laufen kann, versucht Node es alle ${TAKT_AUSSEN_MS} ms.
  Ein Xvfb und ein Treiber für alle Läufe: deren Start ist nicht enthalten. Mit --automation lädt
  die Shell die Seite erst, wenn die Sitzung das Fenster übernommen hat; diese Übergabe ist enthalten.
- Chromium mit Start: von chromium.launch (Debian /usr/bin/chromium über playwright-core, ohne
  Fenster, frischer HOME) über newPage und goto(URL#app) bis frames > 0, gleiche Abfrage in der Seite.
  vl-serve läuft dabei schon (Start siehe oben).
- Chromium neue Seite: Browser läuft schon; ab newContext (frischer Speicher) über newPage und goto.
- "Navigationsbeginn" ist performance.timeOrigin der Seite; "3D:" ist der erste Blick derselben
  Abfrage, der die Protokollzeile "] 3D: " sieht (Projekt offen, 3D aufgebaut).
- Das Ende jedes Laufs (Schließen, Warten auf das Prozessende, Löschen der Ordner) liegt außerhalb.
- Bild schon beim ersten Blick der Abfrage da (Zeit dann nur obere Schranke): ${schonDa} von ${3 * (arg.n + 1)} Läufen.`);
  } finally {
    treiber.beenden();
  }
});
