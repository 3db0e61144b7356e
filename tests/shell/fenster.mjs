// fenster.mjs – Hilfen der Fenstertests: die echte Shell unter Xvfb, gesteuert über WebKitWebDriver.
import assert from 'node:assert/strict';
import { spawn, spawnSync, execFileSync } from 'node:child_process';
import { createServer } from 'node:net';
import { request } from 'node:http';
import { randomBytes } from 'node:crypto';
import { mkdtempSync, mkdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WURZEL = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BAU = process.env.VL_BAU || join(WURZEL, 'build');
export const SHELL = join(BAU, 'src', 'shell', 'velorin-viewer');
export const VL3D_PACK = join(BAU, 'src', 'werkzeuge', 'vl3d-pack');
export const DEMO = join(BAU, 'beispiele', 'demo.vl3d');
export const TITEL = 'Velorin Viewer';

// Schutz gegen Hänger, keine Zeitvorgabe an das Programm.
const GEDULD_MS = 60000;

export const warte = (ms) => new Promise((r) => setTimeout(r, ms));

// Fragt `probe`, bis sie etwas anderes als undefined liefert.
export async function bisDa(probe, was) {
  const ende = Date.now() + GEDULD_MS;
  let letzter;
  for (;;) {
    try {
      const wert = await probe();
      if (wert !== undefined) return wert;
    } catch (f) {
      letzter = f;
    }
    if (Date.now() > ende) throw new Error('Nicht eingetreten: ' + was + (letzter ? ' (' + letzter.message + ')' : ''));
    await warte(100);
  }
}

// Wartet, bis das Protokoll der Seite eine Zeile hat, die auf `muster` passt, und gibt es zurück.
export const logMit = (s, muster) => bisDa(async () => {
  const log = await s.ausfuehren('return window.__vl ? window.__vl.state().log : null');
  return log && log.some((z) => muster.test(z)) ? log : undefined;
}, 'Protokollzeile ' + muster);

// Ein Arbeitsordner je Test; HOME und die XDG-Ordner der Shell liegen darin.
export function arbeitsordner() {
  const o = mkdtempSync(join(tmpdir(), 'vl-fenster-'));
  for (const u of ['home', 'daten', 'cache']) mkdirSync(join(o, u));
  return o;
}

// Die Shell fragt kurz nach dem Start nach Updates. In Tests nie beim eingestellten Server:
// ohne eigene Adresse auf diesem Rechner geht die Frage an einen Port, auf dem niemand lauscht.
export const KEIN_UPDATE_SERVER = 'http://127.0.0.1:1/latest-viewer.json';
const updateAdresse = (wert) => (wert && wert.startsWith('http://127.0.0.1:') ? wert : KEIN_UPDATE_SERVER);

export function umgebung(ordner) {
  return {
    ...process.env,
    VL_UPDATE_URL: updateAdresse(process.env.VL_UPDATE_URL),
    HOME: join(ordner, 'home'),
    XDG_DATA_HOME: join(ordner, 'daten'),
    XDG_CACHE_HOME: join(ordner, 'cache'),
    XDG_RUNTIME_DIR: ordner,
    TMPDIR: ordner,
    LANG: 'C.UTF-8',
  };
}

// Gruppen der gestarteten Treiber; endet der Testprozess vorzeitig, enden sie mit ihm.
const gruppen = new Set();
function gruppeBeenden(pid) {
  gruppen.delete(pid);
  try {
    process.kill(-pid, 'SIGTERM');
  } catch (_) {
    // schon beendet
  }
}
process.on('exit', () => { for (const pid of [...gruppen]) gruppeBeenden(pid); });
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP', 'SIGPIPE']) {
  process.on(signal, () => {
    for (const pid of [...gruppen]) gruppeBeenden(pid);
    process.exit(1);
  });
}

// Ein freier Port auf 127.0.0.1 für einen Dienst, den der Test gleich startet.
export function freierPort() {
  return new Promise((resolve, reject) => {
    const s = createServer();
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
    s.on('error', reject);
  });
}

// Eine Anfrage an den WebKitWebDriver unter `basis`; ein Fehler des Treibers wird eine Ausnahme.
function webDriver(basis) {
  return async (methode, pfad, inhalt) => {
    const a = await fetch(basis + pfad, {
      signal: AbortSignal.timeout(GEDULD_MS),
      method: methode,
      headers: { 'content-type': 'application/json' },
      body: inhalt === undefined ? undefined : JSON.stringify(inhalt),
    });
    const json = await a.json();
    if (json.value && json.value.error) throw new Error('WebDriver ' + pfad + ': ' + json.value.error + ' ' + json.value.message);
    return json.value;
  };
}

// Sammelt die Zeilen eines Stroms in `zeilen`.
function zeilenSammeln(strom, zeilen) {
  let rest = '';
  strom.setEncoding('utf8');
  strom.on('data', (d) => {
    const teile = (rest + d).split('\n');
    rest = teile.pop();
    zeilen.push(...teile);
  });
}

// Ein eigener Xvfb. Die Nummer der Anzeige wählt er selbst (-displayfd): zwischen Prüfen und Belegen
// einer Nummer liegt so kein Fenster, in dem ein zweiter Xvfb dieselbe nimmt. Zugang nur mit eigenem
// Schlüssel: der Server liest ihn aus der Datei, ehe die Nummer feststeht; der Eintrag für die Nummer,
// den die Programme suchen, kommt danach dazu. Liefert { anzeige, xEnv, beenden() }.
export async function xvfbStarten(env) {
  const schluessel = randomBytes(16).toString('hex');
  const xauth = join(env.TMPDIR || tmpdir(), 'Xauthority-' + randomBytes(4).toString('hex'));
  const zugang = (anzeige) => execFileSync('xauth', ['-q', '-f', xauth, 'add', anzeige, '.', schluessel], { stdio: 'ignore' });
  zugang(':0');
  const kind = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1920x1080x24', '-nolisten', 'tcp', '-auth', xauth],
    { env, stdio: ['ignore', 'ignore', 'pipe', 'pipe'], detached: true });
  gruppen.add(kind.pid);
  let nummer = '';
  let meldungen = '';
  kind.stdio[3].on('data', (d) => { nummer += d; });
  kind.stderr.on('data', (d) => { meldungen = (meldungen + d).slice(-2000); });
  let beendet = null;
  kind.on('exit', (code) => { beendet = code; });
  const anzeige = await bisDa(() => {
    if (nummer.includes('\n')) return ':' + nummer.trim();
    if (beendet !== null) throw new Error('Xvfb endete mit ' + beendet + ': ' + meldungen);
    return undefined;
  }, 'Xvfb meldet die Anzeige');
  zugang(anzeige);
  return { anzeige, xEnv: { ...env, DISPLAY: anzeige, XAUTHORITY: xauth }, beenden: () => gruppeBeenden(kind.pid) };
}

// Ein eigener Xvfb mit einem WebKitWebDriver darauf, bereit für Sitzungen. `fehlerAusgabe`: wohin
// die Meldungen des Treibers und der von ihm gestarteten Shell gehen. Liefert { anzeige, xEnv,
// wd(methode, pfad, inhalt), shellLaeuft(), beenden() }.
export async function webDriverStarten(env, fehlerAusgabe = 'inherit') {
  const port = await freierPort();
  const xvfb = await xvfbStarten(env);
  const kind = spawn('WebKitWebDriver', ['--port=' + port], { env: xvfb.xEnv, stdio: ['ignore', 'ignore', fehlerAusgabe], detached: true });
  gruppen.add(kind.pid);
  const wd = webDriver('http://127.0.0.1:' + port);
  await bisDa(() => wd('GET', '/status').then((s) => (s.ready ? true : undefined)), 'WebKitWebDriver bereit');
  return {
    anzeige: xvfb.anzeige,
    xEnv: xvfb.xEnv,
    wd,
    fehlerStrom: kind.stderr,
    // Läuft in der Sitzung des Treibers noch eine Shell oder ein WebKit-Prozess?
    shellLaeuft() {
      const r = spawnSync('ps', ['-o', 'comm=', '--sid', String(kind.pid)], { encoding: 'utf8' });
      return /velorin-viewer|WebKitNetwork|WebKitWebProc/.test(r.stdout);
    },
    beenden: () => {
      gruppeBeenden(kind.pid);
      xvfb.beenden();
    },
  };
}

// Startet Xvfb mit WebKitWebDriver; die Shell startet der Treiber beim Öffnen der Sitzung.
// Liefert { sitzung(args), x(befehl, ...), beenden() }.
// Mit `zeilen` landen die Zeilen, die Treiber und Shell auf stderr schreiben, in diesem Feld.
export async function treiberStarten(ordner, { zeilen } = {}) {
  const env = { ...umgebung(ordner), VL_SHELL: SHELL, VL_EXIT_DATEI: join(ordner, 'exit-code') };
  const { anzeige, xEnv, wd, shellLaeuft, beenden, fehlerStrom } = await webDriverStarten(env, zeilen ? 'pipe' : 'inherit');
  if (zeilen) zeilenSammeln(fehlerStrom, zeilen);
  const x = (befehl, ...argumente) => execFileSync(befehl, argumente,
    { env: xEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'], timeout: GEDULD_MS });
  return {
    anzeige,
    xEnv,
    // Öffnet eine Sitzung: der Treiber startet die Shell mit --automation und diesen Argumenten.
    // Mit `exitCode` startet der Treiber die Shell über eine Hülle, die ihren Exit-Code in
    // die Datei schreibt, die `exitCode()` liest.
    // `programm` ersetzt die gebaute Shell, etwa durch eine installierte.
    async sitzung(args, { exitCode, programm = SHELL } = {}) {
      if (exitCode) {
        programm = join(ordner, 'shell-huelle.sh');
        writeFileSync(programm, '#!/bin/sh\n"$VL_SHELL" "$@"\necho $? > "$VL_EXIT_DATEI"\n', { mode: 0o755 });
      }
      const s = await wd('POST', '/session', {
        capabilities: { alwaysMatch: { 'webkitgtk:browserOptions': { binary: programm, args: ['--automation', ...args] } } },
      });
      const id = s.sessionId;
      return {
        ausfuehren: (skript, ...argumente) => wd('POST', `/session/${id}/execute/sync`, { script: skript, args: argumente }),
        // Das Skript bekommt als letztes Argument `fertig`.
        asynchron: (skript, ...argumente) => wd('POST', `/session/${id}/execute/async`, { script: skript, args: argumente }),
        // Meldungsfenster der Seite (alert): Text, solange eines offen ist, und Schließen. Die Shell
        // zeigt es als eigenen Dialog, den WebDriver nicht schließen kann: die Eingabetaste drückt
        // „OK“ wie ein Mensch.
        meldung: () => wd('GET', `/session/${id}/alert/text`),
        async meldungSchliessen() {
          let gedrueckt = null;
          await bisDa(async () => {
            const dialog = programmDialog({ x });
            if (dialog && dialog.id !== gedrueckt) {
              x('xdotool', 'windowfocus', dialog.id, 'key', 'Return');
              gedrueckt = dialog.id;
            }
            return wd('GET', `/session/${id}/alert/text`).then(() => undefined, () => true);
          }, 'Meldung geschlossen');
        },
        // Gibt dem Dateifeld `selektor` eine Datei, wie WebDriver es tut: an der Shell und ihrem Dialog vorbei.
        async dateiGeben(selektor, pfad) {
          const feld = await wd('POST', `/session/${id}/element`, { using: 'css selector', value: selektor });
          await wd('POST', `/session/${id}/element/${Object.values(feld)[0]}/value`, { text: pfad });
        },
        fenster: () => wd('GET', `/session/${id}/window/rect`),
        fensterSetzen: (rect) => wd('POST', `/session/${id}/window/rect`, rect),
        schliessen: () => wd('DELETE', `/session/${id}/window`),
      };
    },
    exitCode: () => {
      try {
        return Number(readFileSync(env.VL_EXIT_DATEI, 'utf8'));
      } catch (_) {
        return undefined;
      }
    },
    // Wartet, bis die Shell und ihre WebKit-Prozesse von selbst geendet haben (nach dem Schließen).
    async shellEnde() {
      await bisDa(() => (shellLaeuft() ? undefined : true), 'Ende der Shell');
    },
    x,
    beenden,
  };
}

// Eine Shell mit eigenem Xvfb und Treiber; `ablauf` bekommt Treiber und Sitzung. Ohne mitgegebenen
// Datenordner arbeitet sie in einem frischen, der danach wieder verschwindet.
export async function mitShell(args, ablauf, datenOrdner, optionen = {}) {
  const ordner = datenOrdner || arbeitsordner();
  const treiber = await treiberStarten(ordner);
  try {
    await ablauf(treiber, await treiber.sitzung(args, optionen));
  } finally {
    treiber.beenden();
    if (!datenOrdner) rmSync(ordner, { recursive: true, force: true, maxRetries: 5 });
  }
}

// Das Hauptfenster der Shell: das Fenster der Klasse velorin-viewer mit einer Mindestgröße.
export function hauptfenster(treiber) {
  const ids = treiber.x('xwininfo', '-root', '-children').match(/0x[0-9a-f]+/g) || [];
  for (const id of ids) {
    let p;
    try {
      p = treiber.x('xprop', '-id', id, 'WM_CLASS', '_NET_WM_NAME', 'WM_NORMAL_HINTS', '_NET_WM_WINDOW_TYPE');
    } catch (_) {
      continue;
    }
    // Auch Kurzinfos und Menüs der Ansicht sind Fenster des Programms mit fester Größe; nur das normale zählt.
    if (!/WM_CLASS\(STRING\) = "velorin-viewer"/.test(p) || !/minimum size/.test(p)
      || !/_NET_WM_WINDOW_TYPE\(ATOM\) = _NET_WM_WINDOW_TYPE_NORMAL/.test(p)) continue;
    const titel = (p.match(/_NET_WM_NAME\(UTF8_STRING\) = "(.*)"/) || [])[1];
    const symbol = execFileSync('xprop', ['-len', '100000000', '-id', id, '_NET_WM_ICON'],
      { env: treiber.xEnv, encoding: 'utf8', maxBuffer: 1 << 28 });
    const symbolGroessen = [...symbol.matchAll(/Icon \((\d+) x \d+\)/g)].map((m) => Number(m[1]));
    const min = p.match(/program specified minimum size: (\d+) by (\d+)/);
    const geo = treiber.x('xwininfo', '-id', id);
    const breite = Number(geo.match(/Width: (\d+)/)[1]);
    const hoehe = Number(geo.match(/Height: (\d+)/)[1]);
    return { id, titel, minBreite: Number(min[1]), minHoehe: Number(min[2]), breite, hoehe, symbolGroessen };
  }
  return undefined;
}

// Der sichtbare Dialog des Programms über seinem Hauptfenster: { id, titel, x, y, breite, hoehe }.
export function programmDialog({ x }) {
  const ids = x('xwininfo', '-root', '-children').match(/0x[0-9a-f]+/g) || [];
  for (const id of ids) {
    let p, geo;
    try {
      p = x('xprop', '-id', id, 'WM_CLASS', '_NET_WM_NAME', '_NET_WM_WINDOW_TYPE', 'WM_TRANSIENT_FOR');
      geo = x('xwininfo', '-id', id);
    } catch (_) {
      continue;
    }
    if (!/WM_CLASS\(STRING\) = "velorin-viewer"/.test(p) || !/_NET_WM_WINDOW_TYPE_DIALOG/.test(p)
      || !/WM_TRANSIENT_FOR\(WINDOW\): window id # 0x/.test(p) || !/Map State: IsViewable/.test(geo)) continue;
    const zahl = (muster) => Number(geo.match(muster)[1]);
    return {
      id,
      titel: (p.match(/_NET_WM_NAME\(UTF8_STRING\) = "(.*)"/) || [])[1],
      x: zahl(/Absolute upper-left X:\s+(-?\d+)/), y: zahl(/Absolute upper-left Y:\s+(-?\d+)/),
      breite: zahl(/Width: (\d+)/), hoehe: zahl(/Height: (\d+)/),
    };
  }
  return undefined;
}

// Liest den ganzen Bildschirm nach `bild` (PNG). Nicht mit `xwd -root`: GTK zeichnet mit einem
// GLX-Visual statt dem der Wurzel, und dann gibt xwd jeden Dialog über dem Hauptfenster als
// schwarzes Rechteck aus, obwohl Xvfb ihn gezeichnet hat (import und ein GetImage der Wurzel zeigen ihn).
export function bildschirmLesen(treiber, bild) {
  treiber.x('/usr/bin/import', '-silent', '-window', 'root', 'png:' + bild);
  return bild;
}

// Streuung der Helligkeit im Rechteck `r` ({ x, y, breite, hoehe }) eines Bildes: 0 für eine
// einfarbige Fläche, etwa ein schwarzes Rechteck statt eines gezeichneten Dialogs.
export function streuung(bild, r) {
  return Number(execFileSync('/usr/bin/convert', [bild, '-crop', `${r.breite}x${r.hoehe}+${r.x}+${r.y}`,
    '-colorspace', 'Gray', '-format', '%[fx:standard_deviation]', 'info:'], { encoding: 'utf8' }));
}

// Nimmt den Bildschirm nach build/tests/shell/NAME auf. Das Fenster zeigt den Stand der Seite
// erst mit Verzögerung; darum wird eine Marke oben links eingeblendet und wieder entfernt: das
// erste Bild ohne Marke danach zeigt alles, was die Seite vorher gezeichnet hat.
export async function bildschirmfoto(treiber, s, name) {
  mkdirSync(join(BAU, 'tests', 'shell'), { recursive: true });
  const bild = join(BAU, 'tests', 'shell', name);
  const markeSichtbar = () => {
    bildschirmLesen(treiber, bild);
    return treiber.x('/usr/bin/convert', bild, '-format', '%[hex:p{4,4}]', 'info:').startsWith('FF00FF');
  };
  await s.ausfuehren(`const m = document.createElement('div');
    m.id = '__vlTestMarke';
    m.style.cssText = 'position:fixed;left:0;top:0;width:16px;height:16px;background:#ff00ff;z-index:2147483647';
    document.body.appendChild(m);`);
  await bisDa(() => (markeSichtbar() ? true : undefined), 'Marke im Fenster');
  await s.ausfuehren("document.getElementById('__vlTestMarke').remove()");
  await bisDa(() => (markeSichtbar() ? undefined : true), 'Marke wieder weg');
  return bild;
}

// Packt ein kleines Projekt aus { Eintragsname: Inhalt } mit vl3d-pack.
export function packen(ordner, dateiname, dateien) {
  const quelle = join(ordner, 'quelle-' + dateiname);
  for (const [pfad, inhalt] of Object.entries(dateien)) {
    mkdirSync(dirname(join(quelle, pfad)), { recursive: true });
    writeFileSync(join(quelle, pfad), inhalt);
  }
  const ziel = join(ordner, dateiname);
  execFileSync(VL3D_PACK, [quelle, ziel]);
  return ziel;
}

// Eine HTTP-Anfrage mit frei wählbarem Host-Kopf (fetch setzt ihn selbst).
export function httpHolen(url, host) {
  return new Promise((resolve, reject) => {
    const u = new URL(url);
    const r = request({ host: u.hostname, port: u.port, path: u.pathname, method: 'GET', headers: host ? { Host: host } : {} },
      (antwort) => {
        let inhalt = '';
        antwort.setEncoding('utf8');
        antwort.on('data', (d) => { inhalt += d; });
        antwort.on('end', () => resolve({ status: antwort.statusCode, inhalt }));
      });
    r.on('error', reject);
    r.end();
  });
}

// Spielt das erste Video des geöffneten Projekts stumm in einem eigenen Element an und springt auf
// Sekunde 1. Liefert { name, ueberBasis (kam es über den Loopback-Dienst der Brücke?), bild (hat es
// Bildpunkte?), zeit } oder, wenn das Element scheitert, { fehler }.
export function videoProbe(s) {
  return s.asynchron(`const fertig = arguments[arguments.length - 1];
    const VL = window.__vl.state().VL;
    const name = Object.keys(VL.entries).find((n) => n.endsWith('.mp4'));
    const v = document.createElement('video');
    v.muted = true;
    v.addEventListener('loadeddata', () => { v.currentTime = 1; }, { once: true });
    v.addEventListener('seeked', () => fertig({ name, ueberBasis: v.src.startsWith(window.__vlBruecke.basis('vl')),
      bild: v.videoWidth > 0, zeit: v.currentTime }));
    v.addEventListener('error', () => fertig({ fehler: v.error && v.error.message }));
    v.src = VL.urlOf(name);`);
}

// Ein gescheitertes Öffnen, wie das Fenster es zeigt: index antwortet 500, das Meldungsfenster und
// die Protokollzeile „FEHLER: …“ tragen denselben Text. Gibt diesen Text zurück.
export async function oeffnenGescheitert(s) {
  // Erst das Meldungsfenster abwarten: ein Skript, das läuft, während es aufgeht, kehrt
  // unter WebKitWebDriver nicht zurück.
  const meldung = await bisDa(() => s.meldung(), 'Meldungsfenster der Seite');
  await s.meldungSchliessen();
  const log = await logMit(s, /FEHLER: /);
  const basis = await s.ausfuehren("return window.__vlBruecke.basis('vl')");
  const index = await httpHolen(basis + 'index');
  assert.equal(index.status, 500);
  const text = JSON.parse(index.inhalt).fehler;
  assert.equal(meldung, 'Projektdatei kann nicht geöffnet werden:\n' + text);
  assert.equal(log.find((z) => /FEHLER: /.test(z)).replace(/^.*FEHLER: /, ''), text);
  return text;
}
