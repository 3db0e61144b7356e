// Seitenleiste: Auswahl beim Öffnen, Leitungs- und Feststellungsliste, Uhrlagen, Zeitsprünge,
// Clips nur über den Lesedienst, Bearbeitung nur mit Haken der Autorenanwendung.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { vlServe, packen, warteAufLog, DEMO, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

let ordner, browser, demoDienst, klein, kleinDienst;

// Ein echtes H.264-Video aus dem Demoprojekt dient den kleinen Projekten als Leitungsvideo.
const VIDEO = readFileSync(join(import.meta.dirname, '..', '..', 'beispiele', 'demo', 'video', 'L1.mp4'));

function kleinesProjekt(status) {
  const achse = [[0, 0, -2], [30, 0, -2.3]];
  return {
    name: 'Seitenleiste',
    leitungen: [
      { id: 'A', achse, inspektionslaenge: 30, dn: 200, material: 'PVC', feststellungen: [] },
      { id: 'B', achse: [[0, 5, -2], [20, 5, -2]], inspektionslaenge: 23.4, dn: 300, material: 'STZ',
        feststellungen: [{ station: 2, code: 'BAB', text: 'Riss', xmlZeit: '00:00:05', xmlZeitSek: 5 }] },
      { id: 'C', achse, inspektionslaenge: 30, dn: '200', material: 'B', fliessrichtung: 'mit', richtungQuelle: 'XML',
        richtungHinweis: 'Richtung <b>geschätzt</b>', achsRichtung: 'aus Schachtfolge',
        videos: [{ pfad: 'video/C.mp4', zuordnung: 'Dateiname', synchronisation: { status, anker: [] } }],
        feststellungen: [
          { station: 12.5, code: 'BAB', text: 'Riss <i>längs</i>', uhr: [3, 9], xmlZeit: '00:03:25', xmlZeitSek: 10, foto: 'foto/c1.jpg', video: 'video/c1.mp4', videoOriginal: 'clip 1.mpg' },
          { station: 20, code: 'BCA', text: 'Zulauf', uhr: [0], xmlZeit: '00:00:20', xmlZeitSek: 20 },
          { station: 25, code: 'BDB', text: 'Anmerkung', uhr: [12] },
        ] },
    ],
  };
}

function kleinPacken(name, status) {
  return packen(ordner, name, {
    'project.json': JSON.stringify(kleinesProjekt(status)),
    'video/C.mp4': VIDEO, 'video/c1.mp4': VIDEO, 'foto/c1.jpg': readFileSync(join(import.meta.dirname, '..', '..', 'beispiele', 'demo', 'foto', 'L1_001.jpg')),
  });
}

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  demoDienst = await u.vlServe(DEMO);
  klein = kleinPacken('xml', 'vorschlag_xml_zeit');
  kleinDienst = await u.vlServe(klein);
});

async function seite(url, haken = null) {
  const fehler = [];
  const page = await neueSeite(browser, { fehler, annehmen: true, vorab: haken, viewport: { width: 1400, height: 900 } });
  await page.goto(url);
  return { page, fehler };
}

const texte = (page, sel) => page.evaluate((s) => [...document.querySelectorAll(s)].map((e) => e.textContent), sel);

test('Demo: erste Leitung mit Video gewählt, Video bereit, Liste mit Längen in deutscher Form', async () => {
  const { page, fehler } = await seite(demoDienst.url + '#app');
  await warteAufLog(page, /Video bereit nach \d+\.\d\d s: /);
  const s = await page.evaluate(() => {
    const i = P.leitungen.findIndex((l) => (l.videos || []).length > 0);
    return { sel, i, anzahl: document.querySelectorAll('#lines button').length, gewaehlt: document.querySelector('#lines button.sel').textContent,
      l: P.leitungen[i], vinfo: document.querySelector('#vinfo').textContent, richtung: document.querySelector('#richtung').textContent };
  });
  assert.equal(s.sel, s.i);
  assert.equal(s.anzahl, 9);
  assert.ok(s.gewaehlt.startsWith(s.l.id + ' · DN ') && s.gewaehlt.endsWith(' · ' + s.l.inspektionslaenge.toFixed(2).replace('.', ',') + ' m · 📹'), s.gewaehlt);
  assert.match(s.vinfo, new RegExp('^' + s.l.videos[0].pfad.replace('.', '\\.') + ' · \\d+,\\d MB · Zuordnung: .+ · Original: .+$'));
  assert.ok(s.richtung.startsWith(s.l.id + ': '));
  const bereit = (await page.evaluate(() => window.__vl.state().log)).find((z) => z.includes('Video bereit'));
  assert.match(bereit, /Video bereit nach \d+\.\d\d s: video\/\S+\.mp4 · \d+,\d MB · Laufzeit \d+,\d min · \d+×\d+$/);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Kleines Projekt: Feststellungen, Uhrlagen, Sprungknöpfe nur mit Video und Vorschlag oder Bestätigung', async () => {
  const { page, fehler } = await seite(kleinDienst.url + '#app');
  await warteAufLog(page, /Video bereit/);
  assert.equal(await page.evaluate(() => sel), 2);
  assert.deepEqual(await texte(page, '#events .ev .evb'), ['12,50 m · BAB · Riss <i>längs</i> 📷 🎞', '20,00 m · BCA · Zulauf', '25,00 m · BDB · Anmerkung']);
  assert.deepEqual(await texte(page, '#events .jump'), ['▶ 03:25', '▶ 00:20']);
  assert.equal(await page.evaluate(() => document.querySelector('#events .jump').title), 'Video zur XML-Zeit 00:03:25 springen (Vorschlag, ungeprüft)');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#events i').length), 0);

  const vinfoNach = async (n) => {
    await page.click(`#events .ev:nth-child(${n}) .evb`);
    return page.evaluate(() => document.querySelector('#vinfo').textContent);
  };
  const vorn = 'Video und Stationierung sind noch nicht bestätigt synchronisiert – kein automatischer Sprung. XML-Zeit: ';
  assert.equal(await vinfoNach(1), vorn + '00:03:25 · Lage 3–9 Uhr ');
  assert.equal(await vinfoNach(2), vorn + '00:00:20 · Lage 12 Uhr ');
  assert.equal(await vinfoNach(3), vorn + '– · Lage 12 Uhr ');
  // Foto und Clip der ersten Feststellung, der Clip nur über den Lesedienst.
  await page.click('#events .ev:nth-child(1) .evb');
  const foto = await page.evaluate(() => ({ bilder: document.querySelectorAll('#foto img').length, clips: document.querySelectorAll('#foto video').length,
    texte: [...document.querySelectorAll('#foto .muted')].map((e) => e.textContent), gewaehlt: document.querySelectorAll('#events .evb.sel').length }));
  assert.deepEqual(foto, { bilder: 1, clips: 1, texte: ['foto/c1.jpg', 'Video zur Feststellung: clip 1.mpg'], gewaehlt: 1 });

  // Leitung B hat eine XML-Zeit, aber kein Video: kein Sprungknopf.
  await page.click('#lines button:nth-child(2)');
  assert.deepEqual(await texte(page, '#events .jump'), []);
  assert.equal(await page.evaluate(() => document.querySelector('#vinfo').textContent), 'Kein Video für diese Leitung.');
  await page.click('#lines button:nth-child(1)');
  assert.deepEqual(await texte(page, '#events'), ['Keine Feststellungen']);

  // Ohne Haken: kein Tauschen, kein 🔧, keine Bearbeitung der Wechsel.
  const ohne = await page.evaluate(() => ({ knoepfe: [...document.querySelectorAll('#richtung button, #events .jump, #wechsel button, #wechsel form')].map((b) => b.textContent) }));
  assert.deepEqual(ohne.knoepfe, []);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Sprung zur XML-Zeit spielt; bestätigte Synchronisation springt beim Antippen ohne zu spielen', async () => {
  const bestaetigt = kleinPacken('bestaetigt', 'bestaetigt');
  const dienst = await vlServe(bestaetigt);
  const { page, fehler } = await seite(dienst.url + '#app');
  try {
    await warteAufLog(page, /Video bereit/);
    await page.click('#events .ev:nth-child(2) .evb');
    const nachKlick = await page.evaluate(() => ({ t: video.currentTime, pause: video.paused, vinfo: document.querySelector('#vinfo').textContent }));
    assert.deepEqual(nachKlick, { t: 20, pause: true, vinfo: 'Video springt zur Feststellung (bestätigte Synchronisation).' });
    await page.click('#events .ev:nth-child(1) .jump');
    await page.waitForFunction(() => !video.paused);
    const nachSprung = await page.evaluate(() => ({ vinfo: document.querySelector('#vinfo').textContent, log: window.__vl.state().log.at(-1) }));
    assert.equal(nachSprung.vinfo, 'Sprung zu XML-Zeit 00:03:25 (12,50 m) – Vorschlag, bitte mit eingeblendetem Meterzähler vergleichen.');
    assert.match(nachSprung.log, /Sprung auf Vorschlag XML-Zeit 00:03:25 für 12,50 m – bitte mit eingeblendetem Meterzähler vergleichen$/);
    assert.ok(await page.evaluate(() => video.currentTime >= 10));
    assert.deepEqual(fehler, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Längen in der Leitungsliste und im Sprungprotokoll: zwei Nachkommastellen, Dezimalkomma, auch bei Rundungsresten', async () => {
  // [gespeicherte Inspektionslänge, gezeigter Text]
  const faelle = [[55.800000000000004, '55,80 m'], [8.290000000000001, '8,29 m'], [23.4, '23,40 m'], [0.1 + 0.2, '0,30 m'],
    [12, '12,00 m'], ['17.5', '17,50 m'], [1234.5, '1234,50 m'], [undefined, '–'], ['etwa 12', 'etwa 12 m']];
  const datei = packen(ordner, 'laengen', { 'project.json': JSON.stringify({ name: 'Längen',
    leitungen: faelle.map(([laenge], i) => ({ id: 'L' + i, achse: [[0, i, 0], [5, i, 0]], inspektionslaenge: laenge, dn: 200, material: 'PVC',
      feststellungen: [{ station: 2.0000000000000004 + i, code: 'BAB', text: 'Riss', xmlZeit: '00:00:05', xmlZeitSek: 5 }] })) }) });
  const dienst = await vlServe(datei);
  const { page, fehler } = await seite(dienst.url + '#app');
  try {
    await warteAufLog(page, /3D: /);
    assert.deepEqual(await texte(page, '#lines button'), faelle.map(([, text], i) => 'L' + i + ' · DN 200 · PVC · ' + text));
    await page.evaluate(() => springe(P.leitungen[0].feststellungen[0]));
    assert.match(await page.evaluate(() => window.__vl.state().log.at(-1)), / für 2,00 m – bitte mit eingeblendetem Meterzähler vergleichen$/);
    assert.deepEqual(fehler, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Datei im Browser: kein Clip, Objektadressen werden freigegeben', async () => {
  const { page, fehler } = await seite(kleinDienst.url);
  await page.evaluate(() => {
    window.__freigegeben = [];
    const echt = URL.revokeObjectURL;
    URL.revokeObjectURL = (u) => { window.__freigegeben.push(u); echt.call(URL, u); };
  });
  await page.setInputFiles('#file', klein);
  await warteAufLog(page, /Video bereit/);
  await page.click('#events .ev:nth-child(1) .evb');
  const erst = await page.evaluate(() => ({ clips: document.querySelectorAll('#foto video').length, foto: fotoUrl, video: videoUrl }));
  assert.equal(erst.clips, 0);
  assert.ok(erst.foto.startsWith('blob:') && erst.video.startsWith('blob:'));
  await page.click('#lines button:nth-child(2)');
  const frei = await page.evaluate(() => window.__freigegeben);
  assert.ok(frei.includes(erst.foto) && frei.includes(erst.video), JSON.stringify(frei));
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Fehlende Einträge werden gemeldet, die Auswahl bleibt bedienbar', async () => {
  const p = kleinesProjekt('vorschlag_xml_zeit');
  const datei = packen(ordner, 'fehlend', { 'project.json': JSON.stringify(p) });
  const dienst = await vlServe(datei);
  const { page, fehler } = await seite(dienst.url + '#app');
  try {
    await warteAufLog(page, /3D: /);
    assert.equal(await page.evaluate(() => document.querySelector('#vinfo').textContent), 'Video fehlt in der Projektdatei: video/C.mp4');
    await page.click('#events .ev:nth-child(1) .evb');
    assert.deepEqual(await texte(page, '#foto .err'), ['Foto fehlt in der Projektdatei: foto/c1.jpg', 'Clip fehlt in der Projektdatei: video/c1.mp4']);
    await page.click('#lines button:nth-child(2)');
    assert.equal(await page.evaluate(() => sel), 1);
    assert.deepEqual(fehler, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Mit Haken: Tauschen übergibt genau die vorgesehenen Felder und wählt die Leitung neu', async () => {
  const { page, fehler } = await seite(kleinDienst.url + '#app', () => {
    window.__aufrufe = [];
    window.__vlLeitungSetzen = async (...args) => { window.__aufrufe.push(args); throw new Error('gesperrt'); };
    window.__vlMassnahmenSpeichern = async () => {};
  });
  await warteAufLog(page, /Video bereit/);
  assert.equal(await page.evaluate(() => document.querySelector('#richtung').textContent),
    'C: Inspektion in Fließrichtung – Start (0 m) am oberen Ende · Quelle: XMLRichtung <b>geschätzt</b>⇄ Start und Ende tauschen');
  assert.equal(await page.evaluate(() => document.querySelectorAll('#events .jump').length), 5);   // 2 Sprünge, 3 × 🔧
  await page.click('#richtung button');
  await page.waitForFunction(() => window.__aufrufe.length === 1);
  const aufruf = await page.evaluate(() => window.__aufrufe[0]);
  assert.deepEqual(aufruf, ['C', 'richtung', {
    achse: [[30, 0, -2.3], [0, 0, -2]], fliessrichtung: 'gegen', achsRichtung: 'von Hand umgedreht (vorher: aus Schachtfolge)',
    richtungQuelle: 'von Hand getauscht', richtungHinweis: null,
  }]);
  assert.ok(fehler.includes('Dialog: Start und Ende der Leitung C tauschen?\n\nAlle Meterangaben (Feststellungen, Wechsel) zählen danach vom anderen Leitungsende aus.'));
  for (let i = 0; i < 100 && !fehler.includes('Dialog: Speichern fehlgeschlagen: gesperrt'); i++) await page.waitForTimeout(20);
  assert.ok(fehler.includes('Dialog: Speichern fehlgeschlagen: gesperrt'), JSON.stringify(fehler));
  // Danach ist dieselbe Leitung neu gewählt.
  assert.equal(await page.evaluate(() => [sel, document.querySelector('#lines button.sel').textContent.split(' ·')[0]].join()), '2,C');
  await page.close();
});

test('Tauschen: eine Fließrichtung wie constructor oder __proto__ wird „unbekannt“, nie etwas Geerbtes', async () => {
  const faelle = [['mit', 'gegen'], ['gegen', 'mit'], ['constructor', 'unbekannt'], ['toString', 'unbekannt'],
    ['__proto__', 'unbekannt'], ['hasOwnProperty', 'unbekannt'], ['unbekannt', 'unbekannt']];
  const datei = packen(ordner, 'richtungen', { 'project.json': JSON.stringify({ name: 'Richtungen',
    leitungen: faelle.map(([f], i) => ({ id: 'R' + i, achse: [[0, i, 0], [5, i, 0]], fliessrichtung: f })) }) });
  const dienst = await vlServe(datei);
  const { page, fehler } = await seite(dienst.url + '#app', () => {
    window.__aufrufe = [];
    window.__vlLeitungSetzen = async (id, art, felder) => {
      window.__aufrufe.push([id, typeof felder.fliessrichtung, String(felder.fliessrichtung)]);
    };
  });
  try {
    await warteAufLog(page, /3D: /);
    for (let i = 0; i < faelle.length; i++) {
      await page.click('#lines button:nth-child(' + (i + 1) + ')');
      await page.click('#richtung button');
      await page.waitForFunction((n) => window.__aufrufe.length === n, i + 1);
    }
    assert.deepEqual(await page.evaluate(() => window.__aufrufe), faelle.map(([, neu], i) => ['R' + i, 'string', neu]));
    assert.deepEqual(fehler.filter((f) => !f.startsWith('Dialog: Start und Ende der Leitung')), []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});
