// desktop.test.mjs – der Viewer auf dem Desktop des Benutzers: Start mit einer file://-URI, wie der
// Desktop sie mit %u übergibt; --registrieren und --abmelden mit echtem xdg-mime, gio open unter Xvfb
// und einem Link auf nginx.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, copyFileSync, existsSync, mkdirSync, readFileSync, renameSync } from 'node:fs';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { DEMO, SHELL, TITEL, bisDa, hauptfenster, mitShell, packen } from './fenster.mjs';
import { arbeitsordnerMitNginx, ordovanLink } from './nginx.mjs';
import { APP_EINTRAG, baum, desktopPruefen, desktopUmgebung, xdgMime } from './desktop.mjs';

const PROJEKT = JSON.stringify({ name: 'x', leitungen: [{ id: 'L1', achse: [[0, 0, 0], [1, 0, 0]] }] });

const stand = arbeitsordnerMitNginx();

// file://-URI eines Pfades aus Bytes: alles außer unreservierten Zeichen und „/“ prozentkodiert.
function dateiUri(bytes) {
  let uri = 'file://';
  for (const b of bytes) uri += /[A-Za-z0-9\-._~/]/.test(String.fromCharCode(b)) ? String.fromCharCode(b) : '%' + b.toString(16).toUpperCase().padStart(2, '0');
  return uri;
}

test('Start mit einer file://-URI: Leerzeichen, Umlaut und ein Name, der kein UTF-8 ist', async () => {
  const utf8 = packen(stand.ordner, 'Prüfung 7.vl3d', { 'project.json': PROJEKT });
  const latin1 = Buffer.from(join(stand.ordner, 'Pr\xfcfung 8.vl3d'), 'latin1');
  renameSync(packen(stand.ordner, 'latin1.vl3d', { 'project.json': PROJEKT }), latin1);
  const faelle = [
    [pathToFileURL(utf8).href, 'Prüfung 7.vl3d'],
    [dateiUri(Buffer.from(utf8)).replace('file://', 'file://localhost'), 'Prüfung 7.vl3d'],
    [dateiUri(latin1), 'Pr\ufffdfung 8.vl3d'],
  ];
  for (const [uri, name] of faelle) {
    await mitShell([uri], async (treiber, s) => {
      await bisDa(() => (hauptfenster(treiber)?.titel === name + ' – ' + TITEL ? true : undefined), 'Titel ' + name);
      // WebDriver gibt undefined als null zurück; bisDa wartet nur auf undefined.
      assert.equal(await bisDa(async () => (await s.ausfuehren('return window.__vl.state().P?.name')) ?? undefined), 'x', uri);
    });
  }
});

test('--registrieren: Doppelklick und Link öffnen diese Programmdatei; --abmelden lässt nichts zurück', async () => {
  assert.ok(!existsSync('/usr/share/applications/' + APP_EINTRAG), 'das Paket ist installiert, der Test braucht ein System ohne');
  const env = desktopUmgebung(stand.ordner);
  const daten = env.XDG_DATA_HOME;
  // Ein eigener Ordner mit Leerzeichen und Umlaut: Exec muss den Pfad als ein Argument nennen.
  const programm = join(stand.ordner, 'Eigene Programme ä', 'velorin-viewer');
  mkdirSync(join(stand.ordner, 'Eigene Programme ä'));
  copyFileSync(SHELL, programm);
  chmodSync(programm, 0o755);
  const demo = join(stand.ordner, 'demo.vl3d');
  copyFileSync(DEMO, demo);
  assert.equal(xdgMime(env, 'query', 'default', 'application/x-vl3d'), '');

  const an = spawnSync(programm, ['--registrieren'], { env, encoding: 'utf8' });
  assert.equal(an.status, 0, an.stderr);
  const eintrag = join(daten, 'applications', APP_EINTRAG);
  assert.ok(an.stdout.includes('Geschrieben: ' + eintrag + '\n'), an.stdout);
  assert.ok(an.stdout.includes('Cache erneuert: ' + join(daten, 'mime') + '\n'), an.stdout);
  assert.ok(an.stdout.endsWith('Angemeldet: .vl3d-Dateien und Links velorin: öffnen ' + programm + '\n'), an.stdout);
  assert.ok(readFileSync(eintrag, 'utf8').includes('\nExec="' + programm + '" %u\n'));
  const pruefung = spawnSync('desktop-file-validate', [eintrag], { encoding: 'utf8' });
  assert.equal(pruefung.status, 0, pruefung.stdout + pruefung.stderr);
  for (const g of [16, 24, 32, 48, 64, 128, 256]) {
    assert.ok(existsSync(join(daten, 'icons', 'hicolor', `${g}x${g}`, 'apps', 'de.velorin.Viewer.png')), String(g));
  }

  await desktopPruefen(env, {
    demo, nginx: stand.nginx, programm, link: ordovanLink(stand.nginx.adresse('/api/vl3d/demo.vl3d'), 'Lindenweg Demo.vl3d'),
  });

  const ab = spawnSync(programm, ['--abmelden'], { env, encoding: 'utf8' });
  assert.equal(ab.status, 0, ab.stderr);
  assert.ok(ab.stdout.includes('Entfernt: ' + eintrag + '\n'), ab.stdout);
  assert.ok(ab.stdout.endsWith('Abgemeldet.\n'), ab.stdout);
  // Übrig sind nur die Website-Daten der geöffneten Fenster.
  assert.deepEqual(baum(daten).filter((p) => /^(applications|mime|icons)/.test(p)), []);
  assert.equal(xdgMime(env, 'query', 'default', 'application/x-vl3d'), '');
  assert.equal(xdgMime(env, 'query', 'default', 'x-scheme-handler/velorin'), '');
  assert.equal(xdgMime(env, 'query', 'filetype', demo), 'application/zip');

  const nochmal = spawnSync(programm, ['--abmelden'], { env, encoding: 'utf8' });
  assert.equal(nochmal.status, 0);
  assert.equal(nochmal.stdout, 'Nichts zu entfernen: Velorin Viewer war in ' + daten + ' nicht angemeldet\nAbgemeldet.\n');
});

test('--registrieren scheitert mit Meldung und 1, wenn der Datenordner nicht beschreibbar ist', async () => {
  const env = { ...desktopUmgebung(stand.ordner), XDG_DATA_HOME: join(stand.ordner, 'datei-statt-ordner') };
  copyFileSync(DEMO, env.XDG_DATA_HOME);
  const an = spawnSync(SHELL, ['--registrieren'], { env, encoding: 'utf8' });
  assert.equal(an.status, 1);
  assert.match(an.stderr, /^Velorin Viewer: Anmelden fehlgeschlagen: Ordner nicht anlegbar \(.*datei-statt-ordner\/applications\): /);
  assert.equal(an.stdout, '');
});
