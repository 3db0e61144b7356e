// ordovan_link.test.mjs – die echte Shell, gestartet mit einem Ordovan-Link auf ein nginx auf 127.0.0.1.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { statSync } from 'node:fs';
import { DEMO, TITEL, bisDa, hauptfenster, httpHolen, logMit, mitShell, videoProbe } from './fenster.mjs';
import { arbeitsordnerMitNginx, ordovanLink as link } from './nginx.mjs';

const ABGELAUFEN = 'Der Link ist abgelaufen oder ungültig. Bitte im Ordovan erneut auf „Im Velorin Viewer öffnen“ tippen.';

const stand = arbeitsordnerMitNginx();

test('Ordovan-Link: Titel aus dem Link, Projekt geöffnet, Video kommt über den Link und spielt', async () => {
  const name = 'Lindenweg Demo.vl3d';
  await mitShell([link(stand.nginx.adresse('/api/vl3d/demo.vl3d'), name)], async (treiber, s) => {
    await bisDa(() => (hauptfenster(treiber)?.titel === name + ' – ' + TITEL ? true : undefined), 'Titel aus dem Link');
    const log = await logMit(s, /Quelle: App \(Doppelklick \/ Öffnen mit\) · Lindenweg Demo\.vl3d /);
    assert.ok(!log.some((z) => /FEHLER/.test(z)), log.join('\n'));
    const video = await videoProbe(s);
    assert.equal(video.bild, true, JSON.stringify(video));
    assert.equal(video.zeit, 1);
    // Alles kam mit Range-Anfragen aus nginx; das Öffnen waren die ersten drei.
    const zeilen = stand.nginx.protokoll();
    assert.ok(zeilen.length > 3);
    const groesse = statSync(DEMO).size;
    assert.deepEqual(zeilen[0], ['/api/vl3d/demo.vl3d', 'bytes=0-0', '206']);
    assert.deepEqual(zeilen[1], ['/api/vl3d/demo.vl3d', `bytes=${groesse - 65578}-${groesse - 1}`, '206']);
    for (const [pfad, range, status] of zeilen) {
      assert.equal(pfad, '/api/vl3d/demo.vl3d');
      assert.match(range, /^bytes=\d+-\d+$/);
      assert.equal(status, '206');
    }
  });
});

test('Ordovan-Link abgelaufen: Titel bleibt, Seite meldet den Link', async () => {
  await mitShell([link(stand.nginx.adresse('/api/vl3d/abgelaufen.vl3d'), 'Alt.vl3d')], async (treiber, s) => {
    const meldung = await bisDa(() => s.meldung(), 'Meldungsfenster der Seite');
    await s.meldungSchliessen();
    assert.equal(meldung, 'Projektdatei kann nicht geöffnet werden:\n' + ABGELAUFEN);
    const basis = await s.ausfuehren("return window.__vlBruecke.basis('vl')");
    const index = await httpHolen(basis + 'index');
    assert.equal(index.status, 500);
    assert.equal(JSON.parse(index.inhalt).fehler, ABGELAUFEN);
    assert.equal(hauptfenster(treiber).titel, TITEL);
  });
});

test('Ordovan-Link mit Ort: die Shell öffnet an Leitung und Feststellung, und der Link des Gezeigten ist wieder ein Ordovan-Link', async () => {
  const basis = link(stand.nginx.adresse('/api/vl3d/demo.vl3d'), 'Lindenweg Demo.vl3d');
  await mitShell([basis + '&leitung=S4-S3&station=14.2'], async (treiber, s) => {
    const gezeigt = await bisDa(async () => (await s.ausfuehren(`if (!window.__vl || !window.__vl.state().P) return null;
      const zeile = document.querySelector('#events button.evb.sel');
      return [auswahlObjekt().id, zeile && zeile.textContent, ortsLink()];`)) ?? undefined, 'Projekt aus dem Link an seinem Ort');
    assert.equal(gezeigt[0], 'S4-S3');
    assert.match(gezeigt[1], /^14,20 m · AED · /);
    assert.deepEqual(gezeigt[2], { link: basis + '&leitung=S4-S3&station=14.2' });
    // Der Knopf nennt den Link auch dann, wenn die Web-Ansicht keine Zwischenablage freigibt.
    await s.ausfuehren("document.querySelector('#linkBtn').click()");
    const meldung = await bisDa(async () => (await s.ausfuehren("return document.querySelector('#planMeldung .pmZeile').textContent")) || undefined,
      'Meldung des Knopfs');
    assert.ok(meldung.endsWith(': ' + gezeigt[2].link), meldung);
  });
});
