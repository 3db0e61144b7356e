// update.test.mjs – Aktualisierung im echten Fenster: nach dem Start bietet die Seite eine neuere
// Fassung von einem Server auf 127.0.0.1 an; die Shell lädt sie, lehnt eine Signatur ab, die nicht
// vom eingestellten Schlüssel stammt, installiert nichts und läuft weiter.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { randomBytes } from 'node:crypto';
import { readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BAU, SHELL, arbeitsordner, bildschirmfoto, bisDa, treiberStarten } from './fenster.mjs';

let ordner, server;
const anfragen = [];
const neu = randomBytes(300000);

// Kennung des eingestellten Schlüssels, wie minisign sie in den Kommentar der Schlüsseldatei schreibt.
function eingestellteKennung() {
  const cache = readFileSync(join(BAU, 'CMakeCache.txt'), 'utf8');
  const b64 = cache.match(/^VL_UPDATE_SCHLUESSEL:STRING=(.*)$/m)[1];
  return Buffer.from(b64, 'base64').toString('utf8').match(/minisign public key ([0-9A-F]+)/)[1];
}

before(async () => {
  ordner = arbeitsordner();
  const pub = join(ordner, 'test.pub'), sec = join(ordner, 'test.sec'), datei = join(ordner, 'velorin-viewer-0.19.0');
  execFileSync('minisign', ['-G', '-W', '-p', pub, '-s', sec], { stdio: 'ignore' });
  writeFileSync(datei, neu);
  execFileSync('minisign', ['-S', '-s', sec, '-m', datei], { stdio: 'ignore' });
  const manifest = JSON.stringify({
    version: '0.19.0',
    notes: 'Neue Fassung mit <Messung> & mehr',
    pub_date: '2026-12-01T23:30:00-05:00',
    platforms: { 'linux-x86_64': { url: '', signature: readFileSync(datei + '.minisig').toString('base64') } },
  });
  server = createServer((a, antwort) => {
    anfragen.push(a.url);
    if (a.url === '/latest-viewer.json') {
      const m = JSON.parse(manifest);
      m.platforms['linux-x86_64'].url = `http://127.0.0.1:${server.address().port}/velorin-viewer-0.19.0`;
      antwort.writeHead(200, { 'Content-Type': 'application/json' }).end(JSON.stringify(m));
    } else if (a.url === '/velorin-viewer-0.19.0') {
      antwort.writeHead(200, { 'Content-Length': neu.length }).end(neu);
    } else {
      antwort.writeHead(404).end();
    }
  });
  await new Promise((fertig) => server.listen(0, '127.0.0.1', fertig));
  // Der Treiber gibt seine Umgebung an die Shell weiter.
  process.env.VL_UPDATE_URL = `http://127.0.0.1:${server.address().port}/latest-viewer.json`;
});
after(() => {
  delete process.env.VL_UPDATE_URL;
  server.close();
  rmSync(ordner, { recursive: true, force: true });
});

test('Hinweis im Fenster, fremd signiertes Update abgelehnt, zweiter Versuch ohne Update, Programm unverändert', async () => {
  const vorher = statSync(SHELL).mtimeMs;
  const treiber = await treiberStarten(ordner);
  try {
    const s = await treiber.sitzung([]);
    const gefunden = await bisDa(async () => (await s.ausfuehren(
      "return document.getElementById('vlUpd') ? window.__vlUpdateGefunden : null")) ?? undefined, 'Update-Hinweis');
    assert.deepEqual(gefunden, { version: '0.19.0', aktuell: '0.18.0', notizen: 'Neue Fassung mit <Messung> & mehr', datum: '2026-12-01' });
    assert.deepEqual(await s.ausfuehren("return [...document.querySelectorAll('#vlUpd > div')].map((d) => d.textContent)"), [
      'Neue Fassung verfügbar: 0.19.0', 'Installiert ist 0.18.0. Jetzt herunterladen und installieren?',
      'Neue Fassung mit <Messung> & mehr', '', 'SpäterJetzt installieren']);
    await bildschirmfoto(treiber, s, 'update-hinweis.png');

    const fehlerZeile = () => s.ausfuehren(`const f = document.querySelector('#vlUpd .vlu-fehler');
      return f.offsetHeight > 0 ? [f.textContent, document.querySelector('#vlUpd .vlu-jetzt').textContent,
        [...document.querySelectorAll('#vlUpd button')].map((b) => b.disabled)] : null;`);
    await s.ausfuehren("document.querySelector('#vlUpd .vlu-jetzt').click()");
    const erst = await bisDa(async () => (await fehlerZeile()) ?? undefined, 'Meldung der Installation');
    const fremdeKennung = readFileSync(join(ordner, 'test.pub'), 'utf8').match(/minisign public key ([0-9A-F]+)/)[1];
    assert.deepEqual(erst, ['Das Update konnte nicht geladen oder nicht bestätigt werden: Die Signatur des Updates stammt ' +
      `von einem anderen Schlüssel (${fremdeKennung} statt ${eingestellteKennung()}).`, 'Nochmal versuchen', [false, false]]);
    // Die Signatur wird erst über die ganzen Bytes geprüft: das Update war vollständig geladen.
    assert.deepEqual(await s.asynchron("window.__vlBruecke.invoke('vl_update_stand', {}).then(arguments[0])"),
      { geladen: neu.length, gesamt: neu.length });
    await bildschirmfoto(treiber, s, 'update-abgelehnt.png');

    await s.ausfuehren("document.querySelector('#vlUpd .vlu-jetzt').click()");
    const zweit = await bisDa(async () => {
      const z = await fehlerZeile();
      return z && z[0].startsWith('Es liegt') ? z : undefined;
    }, 'zweite Meldung');
    assert.deepEqual(zweit, ['Es liegt kein Update bereit – bitte das Programm neu starten.', 'Nochmal versuchen', [false, false]]);
    assert.deepEqual(anfragen, ['/latest-viewer.json', '/velorin-viewer-0.19.0']);
    // Das Programm läuft weiter und ist dasselbe.
    assert.equal(await s.ausfuehren('return document.title.length > 0'), true);
    assert.equal(statSync(SHELL).mtimeMs, vorher);
  } finally {
    treiber.beenden();
  }
});
