// paket.test.mjs – das Debian-Paket: gebaut mit CPack, geprüft mit lintian, desktop-file-validate und
// appstreamcli, echt installiert (als root, wie die CI), auf dem Desktop geöffnet und wieder entfernt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { copyFileSync, existsSync, readFileSync, statSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { BAU, DEMO, WURZEL, bisDa, mitShell } from './fenster.mjs';
import { arbeitsordnerMitNginx, ordovanLink } from './nginx.mjs';
import { APP_EINTRAG, desktopPruefen, desktopUmgebung } from './desktop.mjs';

// Die Fassung des Baus, wie ihn fassung.hpp aus project() trägt.
const VERSION = readFileSync(join(BAU, 'erzeugt', 'fassung', 'fassung.hpp'), 'utf8').match(/kFassung = "([\d.]+)"/)[1];
const PROGRAMME = ['velorin-viewer', 'vl3d-ls', 'vl3d-pack', 'vl3d-import', 'vl-serve'];
const APT = { ...process.env, DEBIAN_FRONTEND: 'noninteractive' };
const MIME_CACHE = '/usr/share/applications/mimeinfo.cache';

const stand = arbeitsordnerMitNginx();

const installiert = () => /^ii/.test(spawnSync('dpkg-query', ['-W', '-f=${db:Status-Abbrev}', 'velorin-viewer'], { encoding: 'utf8' }).stdout);
function entfernen() {
  const r = spawnSync('apt-get', ['purge', '-y', '-qq', 'velorin-viewer'], { env: APT, encoding: 'utf8' });
  assert.equal(r.status, 0, r.stderr);
}

// Ein Programm aus dem Paket fragt keinen Update-Server und zeigt keinen Hinweis, obwohl einer auf
// 127.0.0.1 eine neuere Fassung anbietet: die kommt über die Paketverwaltung.
async function keinUpdateAngeboten(programm) {
  const anfragen = [];
  const server = createServer((a, antwort) => {
    anfragen.push(a.url);
    antwort.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify({
      version: '99.0.0', platforms: { 'linux-x86_64': { url: 'http://127.0.0.1:1/neu', signature: 'eA==' } },
    }));
  });
  await new Promise((fertig) => server.listen(0, '127.0.0.1', fertig));
  process.env.VL_UPDATE_URL = `http://127.0.0.1:${server.address().port}/latest-viewer.json`;
  try {
    await mitShell([], async (_treiber, s) => {
      // Die Seite prüft vier Sekunden nach dem Laden selbst; danach noch einmal über die Brücke.
      assert.equal(await bisDa(async () => (await s.ausfuehren('return window.__vlUpdateGefunden')) ?? undefined,
        'Update-Prüfung der Seite'), false);
      const antwort = await s.asynchron(`const fertig = arguments[arguments.length - 1];
        window.__vlBruecke.invoke('vl_update_pruefen', {}).then((x) => fertig(['ok', x]), (f) => fertig(['fehler', f.message]));`);
      assert.deepEqual(antwort, ['ok', null]);
      assert.equal(await s.ausfuehren("return document.getElementById('vlUpd')"), null);
    }, undefined, { programm });
    assert.deepEqual(anfragen, []);
  } finally {
    delete process.env.VL_UPDATE_URL;
    server.close();
  }
}

test('Debian-Paket: Inhalt, Abhängigkeiten, lintian, Installation mit Dateityp und Links, Entfernen', {
  skip: process.getuid() !== 0 && 'installiert ins System: nur als root',
}, async (t) => {
  execFileSync('cmake', ['--build', BAU, '--target', 'package'], { stdio: ['ignore', 'ignore', 'inherit'] });
  const deb = join(BAU, 'paket', `velorin-viewer_${VERSION}_amd64.deb`);
  assert.ok(existsSync(deb), deb);

  const feld = (name) => execFileSync('dpkg-deb', ['-f', deb, name], { encoding: 'utf8' }).trim();
  assert.equal(feld('Package'), 'velorin-viewer');
  assert.equal(feld('Version'), VERSION);
  assert.equal(feld('Architecture'), 'amd64');
  const abhaengig = feld('Depends').split(/,\s*/).map((d) => d.split(' ')[0]);
  // Aus den Programmen (dpkg-shlibdeps) und was H.264 im Fenster abspielt.
  for (const p of ['libwebkit2gtk-4.1-0', 'libgtk-3-0', 'libcurl4', 'libsodium23', 'libssl3', 'libmicrohttpd12', 'libxml2',
    'gstreamer1.0-libav', 'gstreamer1.0-plugins-good']) {
    assert.ok(abhaengig.includes(p), p + ' fehlt in ' + feld('Depends'));
  }
  // Keine Betreuerskripte: die Trigger von desktop-file-utils, shared-mime-info und des Symbol-Caches genügen.
  const steuerung = execFileSync('dpkg-deb', ['--ctrl-tarfile', deb]);
  const steuerDateien = execFileSync('tar', ['-t'], { input: steuerung, encoding: 'utf8' }).split('\n').filter(Boolean);
  assert.deepEqual(steuerDateien.filter((d) => /(pre|post)(inst|rm)$/.test(d)), []);

  const dateien = execFileSync('dpkg-deb', ['-c', deb], { encoding: 'utf8' }).split('\n')
    .filter((z) => z.startsWith('-')).map((z) => z.replace(/^.* \.\//, '/')).sort();
  const erwartet = [
    ...PROGRAMME.map((p) => '/usr/bin/' + p),
    '/usr/share/applications/' + APP_EINTRAG,
    '/usr/share/mime/packages/velorin-viewer.xml',
    '/usr/share/metainfo/de.velorin.Viewer.metainfo.xml',
    ...[16, 24, 32, 48, 64, 128, 256].map((g) => `/usr/share/icons/hicolor/${g}x${g}/apps/de.velorin.Viewer.png`),
    ...PROGRAMME.map((p) => `/usr/share/man/man1/${p}.1.gz`),
    '/usr/share/doc/velorin-viewer/changelog.gz',
    '/usr/share/doc/velorin-viewer/copyright',
  ].sort();
  assert.deepEqual(dateien, erwartet);

  for (const [befehl, ...args] of [
    ['desktop-file-validate', join(WURZEL, 'paket', APP_EINTRAG)],
    ['appstreamcli', 'validate', '--no-net', join(WURZEL, 'paket', 'de.velorin.Viewer.metainfo.xml')],
  ]) {
    const r = spawnSync(befehl, args, { encoding: 'utf8' });
    assert.equal(r.status, 0, befehl + '\n' + r.stdout + r.stderr);
  }
  const lintian = spawnSync('lintian', ['--fail-on', 'error', '--no-tag-display-limit', deb], { encoding: 'utf8' });
  t.diagnostic('lintian: ' + (lintian.stdout.trim() || 'keine Meldungen'));
  assert.equal(lintian.status, 0, lintian.stdout + lintian.stderr);
  assert.doesNotMatch(lintian.stdout, /^E: /m);

  if (installiert()) entfernen();  // Rest eines abgebrochenen Laufs
  const mimeVorher = readFileSync(MIME_CACHE, 'utf8');
  let liste = [];
  try {
    const r = spawnSync('apt-get', ['install', '-y', '-qq', '--no-install-recommends', './' + deb.split('/').pop()],
      { cwd: dirname(deb), env: APT, encoding: 'utf8' });
    assert.equal(r.status, 0, r.stdout + r.stderr);
    liste = execFileSync('dpkg', ['-L', 'velorin-viewer'], { encoding: 'utf8' }).split('\n')
      .filter((p) => p && statSync(p).isFile());
    assert.deepEqual([...liste].sort(), erwartet);
    // Die Trigger haben die Caches des Systems erneuert.
    assert.match(readFileSync(MIME_CACHE, 'utf8'), /^application\/x-vl3d=de\.velorin\.Viewer\.desktop;$/m);
    assert.match(readFileSync(MIME_CACHE, 'utf8'), /^x-scheme-handler\/velorin=de\.velorin\.Viewer\.desktop;$/m);
    assert.ok(existsSync('/usr/share/mime/application/x-vl3d.xml'));
    assert.match(execFileSync('man', ['-w', 'velorin-viewer'], { encoding: 'utf8' }), /^\/usr\/share\/man\/man1\/velorin-viewer\.1\.gz$/m);

    const demo = join(stand.ordner, 'demo.vl3d');
    copyFileSync(DEMO, demo);
    await desktopPruefen(desktopUmgebung(stand.ordner), {
      demo, nginx: stand.nginx, programm: '/usr/bin/velorin-viewer',
      link: ordovanLink(stand.nginx.adresse('/api/vl3d/demo.vl3d'), 'Lindenweg Demo.vl3d'),
    });
    await keinUpdateAngeboten('/usr/bin/velorin-viewer');
  } finally {
    entfernen();
  }
  assert.ok(!installiert());
  assert.deepEqual(liste.filter((p) => existsSync(p)), []);
  assert.ok(!existsSync('/usr/share/mime/application/x-vl3d.xml'));
  assert.equal(readFileSync(MIME_CACHE, 'utf8'), mimeVorher);
});
