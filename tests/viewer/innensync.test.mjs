// Videozeit und Meter in echtem Chromium: Umrechnung mit bestätigten Ankern und XML-Zeiten, der
// Sprung der Seitenleiste, und mit den echten H.264-Videos der Demo über vl-serve: Rohr folgt dem
// Video, Rad und Feststellung bewegen das Video, eigene Sprünge laufen dem Rohr nicht nach;
// Statuszeilen, Hinweise unter dem Video, Zeitanker nur mit Haken; Bildschirmfotos des Arbeitsplatzes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { packen, warteAufLog, BAU } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];
const bilder = process.env.VL_BILDER !== '0' ? process.env.VL_BILDER || join(BAU, 'testbilder') : null;

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ ordner, browser, dienst, page } = s);
  if (bilder) mkdirSync(bilder, { recursive: true });
});

test('Umrechnung: Segmente, Enden, gleiche Stützstellen', async () => {
  const r = await page.evaluate(() => {
    const gerade = [[0, 0], [10, 100]];
    return [
      umrechnen([], 1), umrechnen([[1, 2]], 1), umrechnen(gerade, 5), umrechnen(gerade, -5), umrechnen(gerade, 20),
      umrechnen([[1, 5], [1, 9], [3, 11]], 1), umrechnen([[1, 5], [1, 9], [3, 11]], 2),
      umrechnen([[0, 0], [2, 10], [4, 30]], 2), umrechnen([[0, 0], [2, 10], [4, 30]], 3),
      ...[0, 65.9, 3725, NaN, undefined, Infinity].map(zeitText),
    ];
  });
  assert.deepEqual(r, [null, null, 50, -50, 200, 5, 10, 10, 20, '00:00', '01:05', '62:05', '–', '–', '–']);
});

test('Kopplung: bestätigte Anker, XML-Zeiten, gehaltene Enden, früheste Zeit je Station', async () => {
  const r = await page.evaluate(() => {
    const rohr = ({ anker = [], status = 'bestaetigt', fs = [], L = 20, video = true }) => ({
      id: 'R', inspektionslaenge: L, achse: [[0, 0, 0], [L, 0, 0]], feststellungen: fs,
      videos: video ? [{ pfad: 'v.mp4', synchronisation: { status, anker } }] : [],
    });
    const a = (meter, zeit) => ({ meter, zeit });
    const x = (station, sek) => ({ station, code: 'BAB', xmlZeitSek: sek, xmlZeit: '00:00:' + sek });
    const zeiten = (l, ms, nur = false) => ms.map((m) => zeitFuer(l, m, nur));
    const meter = (l, ts) => ts.map((t) => meterFuer(l, t));
    const fest = rohr({ anker: [a(0, 0), a(10, 100)] });
    const kurz = rohr({ anker: [a(0, 0), a(10, 100)], L: 12 });
    const xml = rohr({ status: 'vorschlag_xml_zeit', fs: [x(8, 90), x(2, 30)] });
    const doppelt = rohr({ anker: [a(4, 55), a(9, 100), a(4, 40)] });
    const negativ = rohr({ anker: [a(2, 10), a(4, 30)] });
    const eine = rohr({ status: 'vorschlag_xml_zeit', fs: [x(2, 30), { station: 4, code: 'BAB' }] });
    const gleicheZeit = rohr({ status: '', fs: [x(5, 20), x(3, 20), x(8, 50), { station: 'x', code: 'BAB', xmlZeitSek: 60 }] });
    const zuWenig = rohr({ anker: [a(1, 1)], fs: [x(2, 30), x(8, 90)] });
    const ohneVideo = rohr({ anker: [a(0, 0), a(10, 100)], fs: [x(2, 30), x(8, 90)], video: false });
    return {
      fest: [kopplung(fest).art, ...zeiten(fest, [5, 12, 0]), ...meter(fest, [130, 50, -20]), meterFuer(kurz, 130), vlZeit(fest, 5)],
      xml: [kopplung(xml).art, ...zeiten(xml, [1, 9, 5, 2]), ...meter(xml, [10, 100, 60]), vlZeit(xml, 5), zeitFuer(xml, 5, true)],
      doppelt: [zeitFuer(doppelt, 6), meterFuer(doppelt, 70).toFixed(4)],
      negativ: zeiten(negativ, [0, 1, 3]),
      eine: [kopplung(eine), zeitFuer(eine, 2), meterFuer(eine, 30)],
      gleicheZeit: xmlAnker(gleicheZeit),
      zuWenig: [kopplung(zuWenig).art, istBestaetigt(zuWenig), vlZeit(zuWenig, 2)],
      ohneVideo: [kopplung(ohneVideo), zeitFuer(ohneVideo, 5), meterFuer(ohneVideo, 5)],
    };
  });
  assert.deepEqual(r.fest, ['bestaetigt', 50, 120, 0, 13, 5, 0, 12, 50]);
  // Vor der ersten und nach der letzten XML-Stützstelle steht die Kamera.
  assert.deepEqual(r.xml, ['xml', 30, 90, 60, 30, 2, 8, 5, null, null]);
  // (4 m, 40 s) und (4 m, 55 s): für Station 6 zählt 40 s; rückwärts wird nichts verworfen.
  assert.deepEqual(r.doppelt, [64, '5.6667']);
  assert.deepEqual(r.negativ, [0, 0, 20]);
  assert.deepEqual(r.eine, [null, null, null]);
  assert.deepEqual(r.gleicheZeit, [{ meter: 3, zeit: 20 }, { meter: 8, zeit: 50 }]);
  assert.deepEqual(r.zuWenig, ['xml', false, null]);
  assert.deepEqual(r.ohneVideo, [null, null, null]);
});

const zustand = (p = page) => p.evaluate(() => window.__vl.innen.zustand());
const leitungWaehlen = (id) => page.evaluate((id) => {
  const i = leitungen().findIndex((l) => l.id === id);
  const s = document.querySelector('#ileitung');
  s.value = String(i);
  s.dispatchEvent(new Event('change'));
}, id);
const warteAufMetadaten = () => page.waitForFunction(() => video.readyState >= 1 && isFinite(video.duration), null, { timeout: 20000 });
const gesehen = () => page.evaluate(() => new Promise((r) => video.addEventListener('seeked', () => r(video.currentTime), { once: true })));

test('Echtes Video: Rohr folgt dem Video, Rad verschiebt das Video, eigene Sprünge laufen nicht nach', async () => {
  await page.click('#innenBtn');
  await warteAufMetadaten();
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#video').parentElement.id,
    document.querySelector('#isync').textContent, document.querySelector('#ifolgenL').hidden, document.querySelector('#ivnote').hidden,
    document.querySelector('#ivinfo').textContent]),
  ['ivideohost', '✓ Video und Meter synchronisiert (bestätigt, 7 Zeitanker)', false, true, 'S1-S2_20250312_0912.mpg']);

  // Ein Sprung über die Zeitleiste des Videos (kein eigener): die Kamera geht an die passende Stelle.
  let seek = gesehen();
  await page.evaluate(() => { video.currentTime = 20; });
  await seek;
  await page.waitForFunction(() => Math.abs(window.__vl.innen.zustand().m - 13.3) < 1e-6);

  // Das Video spielt: das Rohr fährt mit, Bild für Bild nach meterFuer.
  await page.evaluate(() => video.play());
  await page.waitForFunction(() => window.__vl.innen.zustand().m > 13.8, null, { timeout: 20000 });
  const mit = await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => {
    video.pause();
    r([window.__vl.innen.zustand().m, window.__vl.innen.meterFuer(video.currentTime)]);
  })));
  assert.ok(Math.abs(mit[0] - mit[1]) < 0.1, String(mit));
  await page.waitForFunction(() => video.paused && !video.seeking);

  // Das Rad fährt 1,5 m weiter; das Video springt auf die Zeit dazu.
  const vorher = (await zustand()).m;
  const box = await page.locator('#igl').boundingBox();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  seek = gesehen();
  await page.mouse.wheel(0, -1000);
  const t = await seek;
  let z = await zustand();
  assert.ok(Math.abs(z.m - (vorher + 1.5)) < 1e-9, z.m + ' nach ' + vorher);
  assert.ok(Math.abs(t - await page.evaluate((m) => window.__vl.innen.zeitFuer(m), z.m)) < 0.05, 'Videozeit ' + t);

  // Ein eigener Sprung an eine ganz andere Stelle: das Rohr bleibt stehen.
  seek = gesehen();
  await page.evaluate(() => springeVideo(40));
  await seek;
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  assert.equal((await zustand()).m, z.m);
  // Derselbe Sprung von außen, nach dem Fenster von 700 ms: das Rohr folgt.
  await page.waitForFunction(() => performance.now() > window.__vl.innen.zustand().eigenBis);
  seek = gesehen();
  await page.evaluate(() => { video.currentTime = 41; });
  await seek;
  await page.waitForFunction(() => Math.abs(window.__vl.innen.zustand().m - 31.3) < 1e-6);

  // Innerhalb von 0,15 s springt das Video nicht, und das Fenster bleibt zu.
  const nah = await page.evaluate(() => {
    const bis = window.__vl.innen.zustand().eigenBis;
    springeVideo(video.currentTime + 0.1);
    return [video.seeking, window.__vl.innen.zustand().eigenBis === bis];
  });
  assert.deepEqual(nah, [false, true]);

  // Ohne Haken bei „Rohr folgt dem Video“ folgt keiner dem anderen.
  await page.uncheck('#ifolgen');
  z = await zustand();
  await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await page.mouse.wheel(0, -200);
  await page.waitForFunction((m) => window.__vl.innen.zustand().m > m, z.m);
  assert.equal(await page.evaluate(() => video.seeking), false);
  assert.equal(Math.round(await page.evaluate(() => video.currentTime)), 41);
  await page.check('#ifolgen');
  assert.deepEqual(fehler, []);
});

test('Feststellung wählen: Videozeile bestätigt, XML-Zeit, ungekoppelt mit Vorschlagsknopf', async () => {
  await page.evaluate(() => window.__vl.innen.oeffne());
  await leitungWaehlen('S1-S2');
  await warteAufMetadaten();
  const zeile = () => page.evaluate(() => document.querySelector('#ivzeile').textContent);
  // Ohne Video: die Zeile nennt die Zeit, das Video bleibt stehen.
  const vorher = await page.evaluate(() => video.currentTime);
  await page.evaluate(() => window.__vl.innen.waehle(1, { ohneVideo: true }));
  assert.equal(await zeile(), 'Video springt auf 00:05 (bestätigte Synchronisation).');
  assert.equal(await page.evaluate(() => video.currentTime), vorher);
  let seek = gesehen();
  await page.click('#ievents button >> nth=2');
  assert.equal(await zeile(), 'Video springt auf 00:18 (bestätigte Synchronisation).');
  assert.ok(Math.abs((await seek) - (16 + 1.7 * 8 / 5.4)) < 0.05);
  await page.waitForFunction(() => window.__vl.innen.zustand().ziel === null);
  assert.ok(Math.abs((await zustand()).m - 11.95) < 1e-9);
  if (bilder) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    await page.screenshot({ path: join(bilder, 'innen-arbeitsplatz.png') });
  }

  await leitungWaehlen('S2-S3');
  await warteAufMetadaten();
  assert.equal(await page.evaluate(() => document.querySelector('#isync').textContent),
    'Rohr läuft nach den XML-Zeiten mit (10 Stützstellen, ungeprüft: an den Feststellungen genau, dazwischen geschätzt)');
  assert.deepEqual(await page.evaluate(() => [vlZeit(leitungen()[sel], 5), window.__vl.innen.zeitFuer(5).toFixed(3),
    window.__vl.innen.zustand().bestaetigt]), [null, (6 + (0.8 / 3.25) * 5).toFixed(3), false]);
  seek = gesehen();
  await page.evaluate(() => window.__vl.innen.waehle(2));
  assert.equal(await zeile(), 'Video springt auf 00:11 (XML-Zeit, ungeprüft – bitte mit dem eingeblendeten Meterzähler vergleichen).');
  assert.equal(await seek, 11);
  // Ohne Kopplung (Haken aus) bietet die Zeile den Sprung zur XML-Zeit als Vorschlag an.
  await page.uncheck('#ifolgen');
  await page.evaluate(() => window.__vl.innen.waehle(4));
  assert.equal(await zeile(), 'XML-Zeit 00:00:22 – Video und Rohr sind nicht gekoppelt. ▶ Video zur XML-Zeit 00:00:22 (Vorschlag)');
  seek = gesehen();
  await page.click('#ixml');
  // Die Wiedergabe beginnt sofort; bis zum Ereignis kann sie ein Stück gelaufen sein.
  const ab = await seek;
  assert.ok(ab >= 22 && ab < 23, String(ab));
  await page.waitForFunction(() => !video.paused);
  await page.evaluate(() => video.pause());
  await page.check('#ifolgen');

  await leitungWaehlen('S4-S3');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#isync').textContent, document.querySelector('#ifolgenL').hidden,
    document.querySelector('#ivinfo').textContent]),
  ['Video und Rohr sind nicht gekoppelt (keine Zeiten in der XML, keine Zeitanker)', true, 'Haltung S4-S3 (Nachbefahrung).mpg']);
  await page.evaluate(() => window.__vl.innen.waehle(1));
  assert.equal(await zeile(), 'XML-Zeit – – Video und Rohr sind nicht gekoppelt.');

  await leitungWaehlen('S5-S4');
  const ohne = await page.evaluate(() => {
    springeVideo(5);
    return [document.querySelector('#isync').textContent, document.querySelector('#ifolgenL').hidden,
      document.querySelector('#ivnote').hidden, document.querySelector('#ivnote').textContent, video.seeking, video.currentTime];
  });
  assert.deepEqual(ohne, ['Kein Video für diese Leitung', true, false,
    'Für diese Leitung ist kein Video im Projekt. Es kann im Velorin Studio hinzugefügt werden.', false, 0]);
  if (bilder) {
    await leitungWaehlen('S1-S2');
    await page.setViewportSize({ width: 700, height: 1000 });
    await page.evaluate(() => window.__vl.innen.waehle(4));
    await page.waitForFunction(() => window.__vl.innen.zustand().ziel === null);
    await page.screenshot({ path: join(bilder, 'innen-schmal.png') });
    await page.setViewportSize({ width: 1400, height: 900 });
  }
  assert.deepEqual(fehler, []);
});

test('Schmales Fenster: eine Spalte, Rohr mindestens 46 % hoch, Quelle und Hilfe verborgen', async () => {
  await page.evaluate(() => window.__vl.innen.oeffne());
  await page.setViewportSize({ width: 700, height: 1000 });
  const r = await page.evaluate(() => {
    const rect = (s) => document.querySelector(s).getBoundingClientRect();
    const sichtbar = (s) => getComputedStyle(document.querySelector(s)).display !== 'none';
    return { rohr: rect('#irohr').height, video: rect('#ivideohost').height, untereinander: rect('#irohr').top > rect('#ivideohost').bottom,
      hud: getComputedStyle(document.querySelector('#ihud')).fontSize, quelle: sichtbar('#ivinfo'), hilfe: sichtbar('.ihilfe') };
  });
  await page.setViewportSize({ width: 1400, height: 900 });
  const breit = await page.evaluate(() => {
    const rect = (s) => document.querySelector(s).getBoundingClientRect();
    return { nebeneinander: Math.abs(rect('#irohr').top - rect('#ivideohost').top) < 40, hud: getComputedStyle(document.querySelector('#ihud')).fontSize };
  });
  assert.ok(r.rohr >= 460, 'Rohr ' + r.rohr);
  assert.deepEqual([r.video, r.untereinander, r.hud, r.quelle, r.hilfe], [150, true, '11px', false, false]);
  assert.deepEqual(breit, { nebeneinander: true, hud: '12px' });
});

test('Schließen gibt das Video zurück; ein Video, das nicht spielt, meldet sich unter dem Video und in der Seitenleiste', async () => {
  await page.evaluate(() => window.__vl.innen.oeffne());
  await page.click('#izu');
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#video').parentElement.id,
    document.querySelector('#video').nextElementSibling.id, window.__vl.innen.zustand().offen]), ['videobox', 'vinfo', false]);
  const datei = packen(ordner, 'kaputt', {
    'project.json': JSON.stringify({ name: 'Kaputt', leitungen: [{ id: 'K', dn: 200, inspektionslaenge: 5, achse: [[0, 0, 0], [5, 0, 0]],
      videos: [{ pfad: 'video/k.mp4', quelleOriginal: 'k.mpg' }], feststellungen: [] }] }),
    'video/k.mp4': Buffer.from('kein Video, nur Text'.repeat(50)),
  });
  await page.setInputFiles('#file', datei);
  await page.waitForFunction(() => window.__vl.state().P && window.__vl.state().P.name === 'Kaputt');
  await page.click('#innenBtn');
  await page.waitForFunction(() => !document.querySelector('#ivnote').hidden, null, { timeout: 20000 });
  const r = await page.evaluate(() => [document.querySelector('#vinfo').textContent, document.querySelector('#ivnote').textContent]);
  assert.match(r[0], /^Dieses Video kann nicht abgespielt werden \(Fehler \d\)\. Es muss als MP4 \(H\.264\) vorliegen – im Velorin Studio neu zuordnen bzw\. umwandeln lassen\.$/);
  assert.match(r[1], /^Dieses Video kann nicht abgespielt werden \(Fehler \d\)\. Bitte die Projektdatei im Velorin Studio neu erstellen lassen; dabei wird das Video als MP4 \(H\.264\) umgewandelt\.$/);
  await page.click('#izu');
  assert.deepEqual(fehler, []);
});

test('Zeitanker nur mit Haken: übernehmen, prüfen, speichern und Fehler beim Speichern', async () => {
  // Neu laden (ein goto auf dieselbe Adresse mit # wäre nur ein Sprung im Dokument).
  await page.reload();
  await warteAufLog(page, /^\[.*\] 3D: /);
  await page.click('#innenBtn');
  assert.equal(await page.evaluate(() => document.querySelector('#ianker').hidden), true);
  await page.evaluate(() => {
    window.__gespeichert = [];
    window.__vlSyncSpeichern = async (id, anker, bestaetigt) => {
      if (window.__ablehnen) throw new Error('Datei gesperrt');
      window.__gespeichert.push([id, anker, bestaetigt]);
      const v = leitungen().find((l) => l.id === id).videos[0];
      v.synchronisation = { status: bestaetigt ? 'bestaetigt' : '', anker };
    };
  });
  await leitungWaehlen('S2-S3');
  const reihe = () => page.evaluate(() => [...document.querySelector('#ianker').children].map((e) => e.id || e.textContent));
  assert.deepEqual(await reihe(), ['iasetz', 'iaxml', 'Mindestens 2 Anker nötig (am besten Anfang und Ende, bei Abweichungen weitere dazwischen).']);
  await page.click('#iaxml');
  const r = await reihe();
  assert.equal(r.length, 14);
  assert.deepEqual(r.slice(0, 3), ['iasetz', '0,00 m ↔ 00:00 ✕', '4,20 m ↔ 00:06 ✕']);
  assert.deepEqual(r.slice(-3), ['ialeer', 'iaok', 'Noch nicht gespeichert.']);
  // Ein Anker mit fallender Zeit sperrt das Speichern.
  await page.evaluate(() => { I.anker.push({ meter: 36.8, zeit: 1 }); zeigeSync(); });
  assert.deepEqual([await page.evaluate(() => document.querySelector('#iaok').disabled), (await reihe()).at(-1)],
    [true, 'Die Videozeiten müssen mit den Metern ansteigen – bitte Anker prüfen.']);
  await page.locator('#ianker .ichip').last().locator('button').click();
  await page.evaluate(() => window.__ablehnen = true);
  await page.click('#iaok');
  await page.waitForFunction(() => document.querySelector('#isync').textContent.startsWith('Speichern fehlgeschlagen'));
  assert.equal(await page.evaluate(() => document.querySelector('#isync').textContent), 'Speichern fehlgeschlagen: Datei gesperrt');
  await page.evaluate(() => window.__ablehnen = false);
  await page.click('#iaok');
  await page.waitForFunction(() => window.__gespeichert.length === 1);
  const [id, anker, bestaetigt] = await page.evaluate(() => window.__gespeichert[0]);
  assert.deepEqual([id, anker.length, anker[0], anker.at(-1), bestaetigt], ['S2-S3', 10, { meter: 0, zeit: 0 }, { meter: 36.7, zeit: 52 }, true]);
  await page.waitForFunction(() => document.querySelector('#isync').textContent.startsWith('✓'));
  assert.equal(await page.evaluate(() => document.querySelector('#isync').textContent), '✓ Video und Meter synchronisiert (bestätigt, 10 Zeitanker)');
  // Selbst gesetzt: das Video hält bei 20 s, die Kamera steht bei 12,34 m.
  await warteAufMetadaten();
  await page.evaluate(() => { video.currentTime = 20.004; window.__vl.innen.setzeMeter(12.343); });
  await page.waitForFunction(() => !video.seeking);
  await page.evaluate(() => window.__vl.innen.setzeMeter(12.343));
  await page.click('#iasetz');
  assert.ok((await page.evaluate(() => I.anker)).some((a) => a.meter === 12.34 && a.zeit === 20));
  // Alles löschen speichert eine leere, unbestätigte Liste.
  await page.click('#ialeer');
  await page.waitForFunction(() => window.__gespeichert.length === 2);
  assert.deepEqual(await page.evaluate(() => window.__gespeichert[1]), ['S2-S3', [], false]);
  assert.deepEqual(fehler, []);
});
