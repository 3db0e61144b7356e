// fenster.test.mjs – die echte Shell unter Xvfb: Fenster, Titel, Seite, Brücke, Loopback-Dienst, Start ohne Anzeige.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createServer } from 'node:http';
import { readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { createHash } from 'node:crypto';
import { join } from 'node:path';
import {
  BAU, DEMO, SHELL, TITEL, WURZEL, arbeitsordner, bildschirmLesen, bildschirmfoto, bisDa, hauptfenster, httpHolen, logMit, mitShell,
  oeffnenGescheitert, packen, programmDialog, streuung, umgebung, videoProbe,
} from './fenster.mjs';

const PROJEKT = JSON.stringify({ name: 'x', leitungen: [{ id: 'L1', achse: [[0, 0, 0], [1, 0, 0]] }] });

let ordner;
before(() => { ordner = arbeitsordner(); });
after(() => rmSync(ordner, { recursive: true, force: true }));

test('Projektdatei: Titel, Fenstergröße, geöffnetes Projekt, Brücke und Loopback-Dienst', async () => {
  const datei = packen(ordner, 'Haltung 12.vl3d', { 'project.json': PROJEKT });
  const zweite = packen(ordner, 'Zweite.vl3d', { 'project.json': PROJEKT });
  // Schalter werden übergangen, nur die erste Datei zählt.
  await mitShell(['-x', datei, zweite], async (treiber, s) => {
    const fenster = await bisDa(() => {
      const f = hauptfenster(treiber);
      return f && f.titel === 'Haltung 12.vl3d – ' + TITEL ? f : undefined;
    }, 'Fenstertitel mit Dateiname');
    assert.equal(fenster.breite, 1400);
    assert.equal(fenster.hoehe, 900);
    assert.equal(fenster.minBreite, 700);
    assert.equal(fenster.minHoehe, 500);
    assert.deepEqual(fenster.symbolGroessen, [16, 24, 32, 48, 64, 128, 256]);

    // Die Startzeile fragt GStreamer nach Codecs: erst nach dem ersten Bild des Projekts.
    const log = await logMit(s, /Viewer 0\.18 gestartet \(installierte App\) ·.* · H\.264: /);
    const zeileNr = (muster) => log.findIndex((z) => muster.test(z));
    assert.ok(zeileNr(/^\[[\d.]+s\] Quelle: App \(Doppelklick \/ Öffnen mit\) · Haltung 12\.vl3d /) >= 0, log.join('\n'));
    const bild = zeileNr(/\] 3D: /);
    assert.ok(bild >= 0 && bild < zeileNr(/Viewer 0\.18 gestartet/), log.join('\n'));
    assert.ok(log.some((z) => /Projekt von der App übergeben/.test(z)));
    assert.ok(!log.some((z) => /FEHLER/.test(z)), log.join('\n'));
    assert.equal(await s.ausfuehren('return window.__vl.state().P.name'), 'x');
    assert.equal(await s.ausfuehren('return location.href'), 'vlapp://localhost/index.html');
    assert.equal(await s.ausfuehren('return window.isSecureContext'), true);

    // Die Brücke: Basisadresse des Lesedienstes und abgelehnte Befehle als Error mit unserer Meldung.
    const basis = await s.ausfuehren("return window.__vlBruecke.basis('vl')");
    assert.match(basis, /^http:\/\/127\.0\.0\.1:\d+\/[0-9a-f]{32}\/$/);
    const abgelehnt = await s.asynchron(
      "const fertig = arguments[arguments.length - 1];" +
      "window.__vlBruecke.invoke('vl_gibt_es_nicht', {a: 1}).then((x) => fertig(['erfüllt', x])," +
      " (f) => fertig([f instanceof Error, f.message]));");
    assert.deepEqual(abgelehnt, [true, 'Unbekannter Befehl: vl_gibt_es_nicht']);
    assert.equal(await s.ausfuehren("try { window.__vlBruecke.basis('ipc'); return 'ok'; } catch (f) { return f.message; }"),
      'Unbekanntes Schema: ipc');
    assert.equal(await s.ausfuehren("return typeof window.__vlBasen + ' ' + Object.isFrozen(window.__vlBruecke)"),
      'undefined true');

    // Das Schema vl beantwortet dieselben Adressen, mit Status und Köpfen, die fetch sieht.
    const ueberSchema = await s.asynchron(`const fertig = arguments[arguments.length - 1];
      const holen = async (pfad, kopf) => {
        const a = await fetch('vl://localhost/' + pfad, { headers: kopf || {} });
        return [a.status, a.headers.get('content-range'), a.headers.get('content-type'), await a.text()];
      };
      Promise.all([holen('index'), holen('e/project.json', { Range: 'bytes=0-7' }), holen('e/gibt%2Fes%20nicht')])
        .then(fertig, (f) => fertig(String(f)));`);
    const [schemaIndex, bereich, fehlt] = ueberSchema;
    assert.equal(JSON.parse(schemaIndex[3]).name, 'Haltung 12.vl3d');
    assert.deepEqual(bereich, [206, 'bytes 0-7/' + Buffer.byteLength(PROJEKT), 'application/json', PROJEKT.slice(0, 8)]);
    assert.deepEqual(fehlt, [404, null, 'application/json', '{"fehler":"Fehlt in Projektdatei: gibt/es nicht"}']);

    // Die Richtlinie lässt zur Laufzeit eingefügte Inline-Skripte nicht laufen (sie liefen sofort
    // beim Einfügen). Die Meldung des Verstoßes trägt die Richtlinie, wie die Shell sie sendet.
    const [eingeschleust, richtlinie] = await s.asynchron(`const fertig = arguments[arguments.length - 1];
      document.addEventListener('securitypolicyviolation', (e) => fertig([typeof window.__vlEingeschleust, e.originalPolicy]), { once: true });
      const e = document.createElement('script');
      e.textContent = 'window.__vlEingeschleust = 1';
      document.body.appendChild(e);
      if (window.__vlEingeschleust) fertig(['lief', '']);`);
    assert.equal(eingeschleust, 'undefined');
    const hash = (text) => "'sha256-" + createHash('sha256').update(text).digest('base64') + "'";
    const bruecke = readFileSync(join(WURZEL, 'src', 'shell', 'bruecke.js'), 'utf8');
    const basen = 'window.__vlBasen = ' + JSON.stringify({ vl: basis }) + ';';
    const teile = Object.fromEntries(richtlinie.split('; ').map((t) => [t.split(' ')[0], t.split(' ').slice(1)]));
    assert.ok(teile['script-src'].includes(hash(bruecke)), richtlinie);
    assert.ok(teile['script-src'].includes(hash(basen)), richtlinie);
    assert.equal(teile['script-src'][0], "'self'");
    assert.deepEqual(teile['style-src'], ["'self'", "'unsafe-inline'"]);
    const herkunft = new URL(basis).origin;
    for (const art of ['img-src', 'media-src', 'connect-src']) assert.equal(teile[art].at(-1), herkunft, art);

    // Ein anderer Server, der jeder Herkunft antworten würde, bleibt unerreicht.
    const fremd = createServer((_, a) => { a.writeHead(200, { 'Access-Control-Allow-Origin': '*' }); a.end('{}'); });
    await new Promise((r) => fremd.listen(0, '127.0.0.1', r));
    let fremdeAnfragen = 0;
    fremd.on('request', () => { fremdeAnfragen++; });
    const fremdeAdresse = 'http://127.0.0.1:' + fremd.address().port + '/';
    const blockiert = await s.asynchron("const fertig = arguments[arguments.length - 1];" +
      "fetch(arguments[0]).then((a) => fertig('geladen ' + a.status), () => fertig('blockiert'));", fremdeAdresse);
    fremd.close();
    assert.equal(blockiert, 'blockiert');
    assert.equal(fremdeAnfragen, 0);

    // Von außen: richtiger Schlüssel und Host werden bedient, alles andere abgewiesen.
    const index = await httpHolen(basis + 'index');
    assert.equal(index.status, 200);
    assert.equal(JSON.parse(index.inhalt).name, 'Haltung 12.vl3d');
    const u = new URL(basis);
    const unbekannt = { status: 404, inhalt: '{"fehler":"Unbekannte Adresse"}' };
    assert.deepEqual(await httpHolen(u.origin + '/00000000000000000000000000000000/index'), unbekannt);
    assert.deepEqual(await httpHolen(u.origin + '/index'), unbekannt);
    assert.deepEqual(await httpHolen(basis + 'index', 'localhost:' + u.port), unbekannt);
    assert.deepEqual(await httpHolen(basis + 'index', 'boese.example'), unbekannt);

    // Bildschirmfoto für das Auge.
    assert.ok(statSync(await bildschirmfoto(treiber, s, 'fenster.png')).size > 10000);
  });
});

test('Demoprojekt: geöffnet, ein Video kommt über den Loopback-Dienst, spielt und springt', async () => {
  await mitShell([DEMO], async (treiber, s) => {
    await bisDa(() => (hauptfenster(treiber)?.titel === 'demo.vl3d – ' + TITEL ? true : undefined), 'Titel des Demoprojekts');
    const log = await logMit(s, /Quelle: App \(Doppelklick \/ Öffnen mit\) · demo\.vl3d /);
    assert.ok(!log.some((z) => /FEHLER/.test(z)), log.join('\n'));
    // Der Medienspieler von WebKitGTK liest nur http(s): genau dafür gibt es den Loopback-Dienst.
    const video = await videoProbe(s);
    assert.deepEqual([video.ueberBasis, video.bild, video.zeit], [true, true, 1], JSON.stringify(video));
    assert.ok(statSync(await bildschirmfoto(treiber, s, 'fenster-demo.png')).size > 10000);
  });
});

test('Datei prüfen: die Summen kommen vom Loopback-Dienst, ein beschädigter Block wird genannt', async () => {
  const video = Buffer.alloc(20 * 1048576);
  for (let i = 0; i < video.length; i++) video[i] = (i * 13 + (i >> 16)) & 255;
  const datei = packen(ordner, 'pruefen.vl3d', { 'project.json': PROJEKT, 'video/L1.mp4': video });
  const b = readFileSync(datei);
  b[b.indexOf(video.subarray(0, 64)) + 8 * 1048576 + 99] ^= 0xff;
  writeFileSync(datei, b);
  await mitShell([datei], async (treiber, s) => {
    await logMit(s, /Quelle: App .* pruefen\.vl3d /);
    await s.ausfuehren("document.querySelector('#check').click()");
    const log = await logMit(s, /BESCHÄDIGT|unversehrt|abgebrochen/);
    assert.match(log.at(-1), /\] BESCHÄDIGT: video\/L1\.mp4: Block 2 beschädigt$/);
  });
});

test('ohne Startargument: Titel bleibt, Seite zeigt den Startbildschirm', async () => {
  await mitShell([], async (treiber, s) => {
    const log = await logMit(s, /Viewer 0\.18 gestartet \(installierte App\)/);
    const basis = await s.ausfuehren("return window.__vlBruecke.basis('vl')");
    assert.equal((await httpHolen(basis + 'index')).status, 204);
    assert.ok(!log.some((z) => /Projekt von der App übergeben/.test(z)), log.join('\n'));
    assert.equal(await s.ausfuehren("return document.querySelector('#drop').hidden"), false);
    assert.equal(hauptfenster(treiber).titel, TITEL);
  });
});

test('Datei lässt sich nicht öffnen: Titel bleibt, Seite meldet den Fehler', async () => {
  const fehlt = join(ordner, 'fehlt.vl3d');
  await mitShell([fehlt], async (treiber, s) => {
    await oeffnenGescheitert(s);
    assert.equal(hauptfenster(treiber).titel, TITEL);
  });
});

test('das Fenster wird nicht kleiner als 700 × 500', async () => {
  await mitShell([], async (treiber, s) => {
    await bisDa(() => hauptfenster(treiber), 'Hauptfenster');
    await s.fensterSetzen({ width: 300, height: 200 });
    const f = await bisDa(() => {
      const g = hauptfenster(treiber);
      return g.breite !== 1400 || g.hoehe !== 900 ? g : undefined;
    }, 'Größenänderung');
    assert.deepEqual([f.breite, f.hoehe], [700, 500]);
  });
});

test('Schließen beendet das Programm mit 0; der lokale Speicher übersteht den Neustart', async () => {
  const daten = arbeitsordner();
  await mitShell([], async (treiber, s) => {
    assert.equal(await s.ausfuehren("const alt = localStorage.getItem('vl-test'); localStorage.setItem('vl-test', 'eins'); return alt"), null);
    await s.schliessen();
    assert.equal(await bisDa(() => treiber.exitCode(), 'Ende der Shell'), 0);
    // Ihr Netzprozess schreibt den Speicher beim Ende fort; erst danach neu starten.
    await treiber.shellEnde();
  }, daten, { exitCode: true });
  await mitShell([], async (_, s) => {
    assert.equal(await s.ausfuehren("return localStorage.getItem('vl-test')"), 'eins');
  }, daten);
  rmSync(daten, { recursive: true, force: true });
});

test('ohne Anzeige: Meldung und Exit-Code 101', () => {
  const env = umgebung(ordner);
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const lauf = spawnSync(SHELL, [], { env, encoding: 'utf8' });
  assert.equal(lauf.status, 101);
  assert.equal(lauf.stderr, 'Velorin Viewer konnte nicht gestartet werden: Keine grafische Anzeige verfügbar\n');
});

test('Speicherdialog über dem Fenster: gezeichnet, kein schwarzes Rechteck; Abbrechen speichert nichts', async () => {
  await mitShell([DEMO], async (treiber, s) => {
    await bisDa(async () => (await s.ausfuehren('return Boolean(window.__vl && window.__vl.state().P)')) || undefined, 'Projekt');
    await s.ausfuehren('speichereDok(window.__vl.state().P.dokumente[0], null)');
    const dialog = await bisDa(() => programmDialog(treiber), 'Speicherdialog');
    assert.equal(dialog.titel, 'Bericht speichern');
    const bild = join(BAU, 'tests', 'shell', 'dialog-speichern.png');
    await bisDa(() => (streuung(bildschirmLesen(treiber, bild), dialog) > 0.05 ? true : undefined), 'Speicherdialog gezeichnet');
    treiber.x('xdotool', 'windowfocus', dialog.id, 'key', 'Escape');
    await bisDa(() => (programmDialog(treiber) ? undefined : true), 'Speicherdialog geschlossen');
    assert.equal(await bisDa(async () => {
      const text = await s.ausfuehren("return document.querySelector('#dokMeldung').textContent");
      return text === 'Speichern abgebrochen.' ? text : undefined;
    }, 'Meldung nach Abbrechen'), 'Speichern abgebrochen.');
  });
});

test('Rückfrage der Seite (confirm) im Dialog des Programms: Eingabetaste bestätigt, Escape lehnt ab', async () => {
  await mitShell([], async (treiber, s) => {
    await logMit(s, /gestartet/);
    for (const [taste, erwartet] of [['Return', true], ['Escape', false]]) {
      // Erst nach der Rückkehr fragen: ein Skript, das auf den Dialog wartet, kehrt unter dem Treiber nicht zurück.
      await s.ausfuehren("window.__antwort = undefined; setTimeout(() => { window.__antwort = confirm('Start und Ende tauschen?'); }, 0)");
      assert.equal(await bisDa(() => s.meldung(), 'Rückfrage'), 'Start und Ende tauschen?');
      const dialog = await bisDa(() => programmDialog(treiber), 'Dialog des Programms');
      assert.equal(dialog.titel, TITEL);
      treiber.x('xdotool', 'windowfocus', dialog.id, 'key', taste);
      assert.equal(await bisDa(() => s.ausfuehren('return window.__antwort').then((a) => a ?? undefined), 'Antwort'), erwartet, taste);
      assert.equal(programmDialog(treiber), undefined);
    }
  });
});
