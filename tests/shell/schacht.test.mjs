// schacht.test.mjs – die echte Shell unter Xvfb mit einem Projekt mit Schachtinspektion: den Schacht
// wählen und im Film (H.264 über GStreamer) zur XML-Zeit einer Feststellung springen.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, statSync } from 'node:fs';
import { arbeitsordner, bildschirmfoto, logMit, mitShell, packen } from './fenster.mjs';
import { schachtProjekt, schachtMedien, S1_NEU } from '../viewer/schachtprojekt.mjs';

let ordner;
before(() => { ordner = arbeitsordner(); });
after(() => rmSync(ordner, { recursive: true, force: true }));

test('Schacht im Fenster: Feststellungen nach Tiefe und Sprung im Film der Schachtinspektion', async () => {
  const datei = packen(ordner, 'Schaechte.vl3d', { 'project.json': JSON.stringify(schachtProjekt()), ...schachtMedien() });
  await mitShell([datei], async (treiber, s) => {
    const log = await logMit(s, /^\[.*\] 3D: 4 Leitungen/);
    assert.ok(!log.some((z) => /FEHLER/.test(z)), log.join('\n'));
    const stand = await s.ausfuehren(`selectSchacht(0);
      return { titel: document.querySelector('#schachtBox h2').textContent,
        zeilen: [...document.querySelectorAll('#events .ev button.evb')].map((b) => b.textContent) };`);
    assert.equal(stand.titel, 'Schacht S1');
    assert.equal(stand.zeilen.length, S1_NEU.length);
    assert.match(stand.zeilen[1], /^B1,20 m · 3 Uhr · Schachtrohr · DAG · /);
    // Die zweite Zeile (1,20 m) springt auf ihre XML-Zeit 5 s; dann steht der Film dort.
    const sprung = await s.asynchron(`const fertig = arguments[arguments.length - 1];
      const v = document.querySelector('#video');
      const melden = () => { v.pause(); fertig([v.currentTime, v.videoWidth, v.error && v.error.code]); };
      const springen = () => {
        v.addEventListener('seeked', melden, { once: true });
        document.querySelector('#events .ev:nth-child(2) button.jump').click();
      };
      v.addEventListener('error', () => fertig(['Fehler', 0, v.error && v.error.code]));
      if (v.readyState >= 1) springen(); else v.addEventListener('loadedmetadata', springen, { once: true });`);
    assert.equal(sprung[2], null, 'Videofehler ' + sprung);
    assert.equal(sprung[1], 320);
    assert.ok(sprung[0] >= 5 - 0.05 && sprung[0] < 6.5, 'Filmzeit ' + sprung[0]);
    assert.match(await s.ausfuehren("return document.querySelector('#vinfo').textContent"), /^Sprung zu XML-Zeit 00:00:05 \(1,20 m Tiefe\)/);
    assert.ok(statSync(await bildschirmfoto(treiber, s, 'fenster-schacht.png')).size > 10000);
  });
});
