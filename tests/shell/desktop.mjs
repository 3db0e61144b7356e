// desktop.mjs – Hilfen der Desktoptests: eine Anzeige unter Xvfb ohne Treiber, eine Umgebung, in der
// xdg-mime und gio nur das System und den eigenen Benutzerordner sehen, und Fenster, die gio open startet.
import assert from 'node:assert/strict';
import { spawnSync, execFileSync } from 'node:child_process';
import { closeSync, mkdirSync, openSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { join, relative } from 'node:path';
import { bisDa, hauptfenster, umgebung, xvfbStarten } from './fenster.mjs';

// Wie ein Dateimanager ohne eigene Desktop-Sitzung: XDG-Ordner im Arbeitsordner, Systemdaten nur aus
// /usr/share, kein Desktop, der xdg-mime auf eigene Werkzeuge lenkt.
export function desktopUmgebung(ordner) {
  for (const u of ['config', 'config-sys']) mkdirSync(join(ordner, u), { recursive: true });
  const env = {
    ...umgebung(ordner),
    XDG_CONFIG_HOME: join(ordner, 'config'),
    XDG_CONFIG_DIRS: join(ordner, 'config-sys'),
    XDG_DATA_DIRS: '/usr/share',
  };
  for (const k of ['XDG_CURRENT_DESKTOP', 'XDG_SESSION_DESKTOP', 'DESKTOP_SESSION', 'KDE_FULL_SESSION',
    'GNOME_DESKTOP_SESSION_ID', 'XDG_MENU_PREFIX', 'DBUS_SESSION_BUS_ADDRESS', 'DISPLAY', 'WAYLAND_DISPLAY']) delete env[k];
  return env;
}

export const xdgMime = (env, ...args) => execFileSync('xdg-mime', args, { env, encoding: 'utf8' }).trim();

// Xvfb allein; liefert { xEnv, x(befehl, ...), beenden() }, passend zu hauptfenster().
export async function anzeigeStarten(env) {
  const { xEnv, beenden } = await xvfbStarten(env);
  return {
    xEnv,
    x: (befehl, ...argumente) => execFileSync(befehl, argumente, { env: xEnv, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }),
    beenden,
  };
}

const laeuft = (pid) => {
  try {
    return !/^\d+ \(.*\) Z/.test(readFileSync(`/proc/${pid}/stat`, 'utf8'));
  } catch (_) {
    return false;
  }
};

// `gio open ZIEL`, wie ein Doppelklick oder ein Link im Browser; wartet auf das Fenster mit `titel`
// und gibt es mit Prozessnummer und Programmdatei zurück.
export async function gioOeffnen(anzeige, ziel, titel) {
  // Das gestartete Programm erbt die Ausgaben von gio: an Rohren hielte es spawnSync bis zu seinem Ende
  // fest, darum gehen sie in eine Datei, die ein Fehlschlag mit anzeigt.
  const protokoll = join(anzeige.xEnv.TMPDIR, 'gio-open.log');
  const ausgabe = openSync(protokoll, 'a');
  const gio = spawnSync('gio', ['open', ziel], { env: anzeige.xEnv, stdio: ['ignore', ausgabe, ausgabe] });
  closeSync(ausgabe);
  assert.equal(gio.status, 0, 'gio open ' + ziel);
  let fenster;
  try {
    fenster = await bisDa(() => {
      const f = hauptfenster(anzeige);
      if (f && f.titel !== titel) throw new Error('Fenster mit Titel „' + f.titel + '“');
      return f;
    }, 'Fenster „' + titel + '“');
  } catch (f) {
    f.message += '\nAusgaben des Programms:\n' + readFileSync(protokoll, 'utf8').slice(-4000);
    throw f;
  }
  const pid = Number(anzeige.x('xprop', '-id', fenster.id, '_NET_WM_PID').match(/= (\d+)/)[1]);
  return { ...fenster, pid, programm: readlinkSync(`/proc/${pid}/exe`) };
}

// Beendet das von gio gestartete Programm über seine Prozessnummer und wartet, bis es fort ist.
export async function fensterSchliessen(fenster) {
  process.kill(fenster.pid, 'SIGTERM');
  await bisDa(() => (laeuft(fenster.pid) ? undefined : true), 'Ende von ' + fenster.pid);
}

// Alle Pfade unter `wurzel`, relativ und sortiert.
export function baum(wurzel) {
  return readdirSync(wurzel, { recursive: true }).map((p) => relative(wurzel, join(wurzel, p))).sort();
}

export const APP_EINTRAG = 'de.velorin.Viewer.desktop';

// Was ein Desktop mit dem installierten oder angemeldeten Programm kann: den Dateityp des Demoprojekts
// erkennen, Dateityp und Links unserem Eintrag zuordnen, und gio open startet `programm` mit der
// Datei und mit einem Link auf `nginx`, der das Projekt mit Byte-Bereichen liest.
export async function desktopPruefen(env, { demo, nginx, link, programm }) {
  assert.equal(xdgMime(env, 'query', 'filetype', demo), 'application/x-vl3d');
  assert.equal(xdgMime(env, 'query', 'default', 'application/x-vl3d'), APP_EINTRAG);
  assert.equal(xdgMime(env, 'query', 'default', 'x-scheme-handler/velorin'), APP_EINTRAG);
  const anzeige = await anzeigeStarten(env);
  try {
    const datei = await gioOeffnen(anzeige, demo, 'demo.vl3d – Velorin Viewer');
    assert.equal(datei.programm, programm);
    await fensterSchliessen(datei);

    const vorher = nginx.protokoll().length;
    const ueberLink = await gioOeffnen(anzeige, link, 'Lindenweg Demo.vl3d – Velorin Viewer');
    assert.equal(ueberLink.programm, programm);
    const zeilen = nginx.protokoll().slice(vorher);
    assert.ok(zeilen.length >= 3, JSON.stringify(zeilen));
    for (const [pfad, range, status] of zeilen) {
      assert.equal(pfad, '/api/vl3d/demo.vl3d');
      assert.match(range, /^bytes=\d+-\d+$/);
      assert.equal(status, '206');
    }
    await fensterSchliessen(ueberLink);
  } finally {
    anzeige.beenden();
  }
}
