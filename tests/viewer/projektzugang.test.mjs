// Projektzugang der Seite in echtem Chromium: App-Modus über vl-serve, Dateimodus über #file,
// Prüfung gegen das Manifest, Fehlerwege und Schutz vor Markup in Projekttexten.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync, readFileSync, truncateSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { vlServe, packen, bytesErsetzen, kopie, warteAufLog, DEMO, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

const MiB = 1048576;
let ordner, browser;

seitenUmgebung((u) => { ({ ordner, browser } = u); });

const PROJEKT = JSON.stringify({
  name: 'Testprojekt',
  leitungen: [{ id: 'L1', achse: [[0, 0, -2], [10, 0, -2.2]], inspektionslaenge: 10 }],
});

// Ein Eintrag über drei Blöcke: Muster, damit jeder Block eine andere Summe hat.
function grossesVideo() {
  const b = Buffer.alloc(20 * MiB);
  for (let i = 0; i < b.length; i++) b[i] = (i * 7 + (i >> 20)) & 255;
  return b;
}

async function seiteMitMeldungen() {
  const meldungen = [];
  const page = await neueSeite(browser, { fehler: meldungen, fehlerVorsatz: 'Seitenfehler: ', dialoge: meldungen });
  return { page, meldungen };
}

async function appModus(datei) {
  const dienst = await vlServe(datei);
  const { page, meldungen } = await seiteMitMeldungen();
  await page.goto(dienst.url + '#app');
  return { page, meldungen, dienst };
}

async function dateiModus(datei, url) {
  const { page, meldungen } = await seiteMitMeldungen();
  await page.goto(url);
  await page.setInputFiles('#file', datei);
  return { page, meldungen };
}

test('App-Modus mit dem Demoprojekt: Protokollzeile, Handle und Prüfung', async () => {
  const { page, meldungen, dienst } = await appModus(DEMO);
  try {
    const zeile = await warteAufLog(page, /Quelle: /);
    const groesse = statSync(DEMO).size;
    const mb = (groesse / MiB).toFixed(1).replace('.', ',');
    assert.match(zeile, new RegExp('^\\[\\d+\\.\\d\\ds\\] Quelle: App \\(Doppelklick / Öffnen mit\\) · demo\\.vl3d \\(' +
      mb + ' MB\\) · Inhaltsverzeichnis gelesen in \\d+\\.\\d\\d s · \\d+ Einträge · Format 0\\.1 · nichts entpackt$'));
    const s = await page.evaluate(() => {
      const { VL, P } = window.__vl.state();
      return { quelle: VL.quelle, kennung: VL.kennung, blobUrls: VL.blobUrls, zip64: VL.zip64, n: Object.keys(VL.entries).length,
        name: P.name, url: VL.urlOf('project.json'), titel: document.title,
        projname: document.querySelector('#projname').textContent, drop: document.querySelector('#drop').hidden,
        check: document.querySelector('#check').disabled, leiste: document.querySelector('#toolbar').hidden };
    });
    assert.equal(s.kennung, DEMO);
    assert.equal(s.blobUrls, false);
    assert.equal(s.zip64, false);
    assert.match(zeile, new RegExp(' · ' + s.n + ' Einträge · '));
    assert.equal(s.projname, s.name);
    // Relativ zur Seite, also unter der Adresse, die vl-serve ausgibt.
    assert.equal(s.url, 'vl/e/project.json');
    assert.equal(new URL(s.url, await page.evaluate(() => location.href)).href, dienst.url + 'vl/e/project.json');
    assert.deepEqual([s.drop, s.check, s.leiste, s.titel], [true, false, false, 'Velorin Viewer 0.18']);
    assert.match(await warteAufLog(page, /^\[.*\] 3D: /), /3D: \d+ Leitungen, \d+ Eckpunkte, WebGL aktiv$/);

    await page.click('#check');
    const ok = await warteAufLog(page, /Dateien unversehrt/, 60000);
    const manifest = await page.evaluate(() => window.__vl.state().VL.manifest.dateien.length);
    assert.match(ok, new RegExp('Alle ' + manifest + ' Dateien unversehrt \\(\\d+\\.\\d s\\)$'));
    assert.equal(await page.evaluate(() => document.querySelector('#prog').value), 1);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Dateimodus mit dem Demoprojekt über #file, dann Prüfung', async () => {
  const dienst = await vlServe(DEMO);
  const { page, meldungen } = await dateiModus(DEMO, dienst.url);
  try {
    const zeile = await warteAufLog(page, /Quelle: /);
    assert.match(zeile, /Quelle: Dateiauswahl · demo\.vl3d \(\d+,\d MB\) · Inhaltsverzeichnis gelesen in \d+\.\d\d s · \d+ Einträge · Format 0\.1 · nichts entpackt$/);
    const eintrag = await page.evaluate(() => {
      const e = window.__vl.state().VL.entries['project.json'];
      return { method: e.method, offset: e.offset, lho: e.lho, size: e.size };
    });
    assert.equal(eintrag.method, 0);
    assert.ok(eintrag.offset > eintrag.lho);
    await page.click('#check');
    assert.match(await warteAufLog(page, /Dateien unversehrt|BESCHÄDIGT/, 60000), /Alle \d+ Dateien unversehrt/);
    // Dieselbe Datei noch einmal wählen öffnet sie noch einmal.
    await page.setInputFiles('#file', DEMO);
    await page.waitForFunction(() => window.__vl.state().log.filter((z) => z.includes('Quelle: Dateiauswahl')).length === 2);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Beschädigter zweiter Block: genau diese Meldung, nur der schon vorausgelesene Block danach angefragt', async () => {
  const datei = packen(ordner, 'block', { 'project.json': PROJEKT, 'video/L1.mp4': grossesVideo(), 'foto/a.jpg': 'JPEG' });
  // Ein Byte im zweiten Block des Videos ändern (Daten beginnen kurz nach dem Kopf).
  const b = readFileSync(datei);
  const start = b.indexOf(Buffer.from('video/L1.mp4')) + 'video/L1.mp4'.length + 20;
  b[start + 8 * MiB + 12345] ^= 0xFF;
  writeFileSync(datei, b);

  const { page, meldungen, dienst } = await appModus(datei);
  const anfragen = [];
  // Die Summen rechnet der Lesedienst: die Seite fragt je Block nach seiner Summe.
  page.on('request', (r) => { if (r.url().includes('/vl/sha256/video%2FL1.mp4')) anfragen.push(r.headers().range); });
  try {
    await warteAufLog(page, /Quelle: /);
    await page.click('#check');
    const zeile = await warteAufLog(page, /BESCHÄDIGT|unversehrt/);
    assert.match(zeile, /BESCHÄDIGT: video\/L1\.mp4: Block 2 beschädigt$/);
    // Block 3 war schon unterwegs, während Block 2 verglichen wurde; danach wird nichts mehr angefragt.
    assert.deepEqual(anfragen, ['bytes=0-8388607', 'bytes=8388608-16777215', 'bytes=16777216-20971519']);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Fehlender Eintrag und Formatversion 1.0', async () => {
  const datei = packen(ordner, 'fehlt', { 'project.json': PROJEKT, 'foto/a.jpg': 'JPEG-A', 'foto/b.jpg': 'JPEG-B' });
  // Der Eintrag foto/b.jpg heißt danach foto/c.jpg; das Manifest nennt weiter foto/b.jpg
  // (dort folgt dem Namen ein Anführungszeichen, in den ZIP-Köpfen nicht).
  const roh = readFileSync(datei);
  for (let i = roh.indexOf('foto/b.jpg'); i >= 0; i = roh.indexOf('foto/b.jpg', i + 1)) {
    if (roh[i + 10] !== 0x22) roh.write('foto/c.jpg', i);
  }
  writeFileSync(datei, roh);

  let { page, meldungen, dienst } = await appModus(datei);
  try {
    await warteAufLog(page, /Quelle: /);
    await page.click('#check');
    assert.match(await warteAufLog(page, /BESCHÄDIGT|unversehrt/), /BESCHÄDIGT: foto\/b\.jpg: Größe falsch oder fehlt$/);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }

  const neu = kopie(ordner, datei, 'version1.vl3d');
  bytesErsetzen(neu, '"formatVersion": "0.1"', '"formatVersion": "1.0"');
  ({ page, meldungen, dienst } = await appModus(neu));
  try {
    assert.match(await warteAufLog(page, /Quelle: /), / · Format 1\.0 · nichts entpackt$/);
    await page.close();
    ({ page, meldungen } = await dateiModus(neu, dienst.url));
    await warteAufLog(page, /FEHLER: /);
    assert.deepEqual(meldungen, ['Projektdatei kann nicht geöffnet werden:\nDiese Datei hat Formatversion 1.0. Bitte Viewer aktualisieren.']);
    assert.equal(await page.evaluate(() => window.__vl.state().VL), null);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Beschädigte Projektdateien: Meldung des Verzeichnislesers im Hinweisfenster', async () => {
  const gut = packen(ordner, 'gut', { 'project.json': PROJEKT, 'a.bin': 'x'.repeat(1000) });
  const faelle = [
    ['abgeschnitten.vl3d', (d) => truncateSync(d, 500), 'Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)'],
    ['gepackt.vl3d', (d) => {
      const b = readFileSync(d);
      const z = b.lastIndexOf(Buffer.from([0x50, 0x4b, 0x01, 0x02]));  // letzter Satz des Zentralverzeichnisses
      b[z + 10] = 8;
      writeFileSync(d, b);
    }, 'Nicht unterstützte Kompression in a.bin'],
  ];
  const dienst = await vlServe(gut);
  try {
    for (const [name, beschaedigen, meldung] of faelle) {
      const datei = kopie(ordner, gut, name);
      beschaedigen(datei);
      const { page, meldungen } = await dateiModus(datei, dienst.url);
      await warteAufLog(page, /FEHLER: /);
      assert.deepEqual(meldungen, ['Projektdatei kann nicht geöffnet werden:\n' + meldung]);
      assert.ok((await page.evaluate(() => window.__vl.state().log)).some((z) => z.endsWith('FEHLER: ' + meldung)));
      await page.close();
    }
  } finally {
    dienst.beenden();
  }
});

test('Markup in Projekttexten und Dateinamen bleibt Text', async () => {
  const boese = '<img src=x onerror="window.__xss=1"><script>window.__xss=2</script>';
  const datei = packen(ordner, 'markup', {
    'project.json': JSON.stringify({ name: boese, leitungen: [{ id: boese, achse: [[0, 0, 0], [1, 0, 0]] }] }),
  });
  const dienst = await vlServe(datei);
  const { page, meldungen } = await dateiModus(datei, dienst.url);
  try {
    await warteAufLog(page, /Quelle: /);
    await page.waitForTimeout(300);
    const s = await page.evaluate(() => ({
      text: document.querySelector('#projname').textContent,
      kinder: document.querySelector('#projname').children.length,
      xss: window.__xss,
      // Kein Element aus dem Projekttext: weder das Bild mit src=x noch ein onerror-Attribut.
      bilder: document.querySelectorAll('img[src="x"], [onerror]').length,
    }));
    assert.deepEqual(s, { text: boese, kinder: 0, xss: undefined, bilder: 0 });
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Überlappendes Öffnen: das zuletzt begonnene gewinnt', async () => {
  const viele = {};
  for (let i = 0; i < 3000; i++) viele['foto/' + String(i).padStart(5, '0') + '.jpg'] = 'x'.repeat(5000);
  const langsam = packen(ordner, 'langsam', { 'project.json': PROJEKT.replace('Testprojekt', 'A'), ...viele });
  const schnell = packen(ordner, 'schnell', { 'project.json': PROJEKT.replace('Testprojekt', 'B') });
  const dienst = await vlServe(schnell);
  const { page, meldungen } = await seiteMitMeldungen();
  try {
    await page.goto(dienst.url);
    await page.evaluate(() => {
      const x = document.createElement('input');
      x.type = 'file'; x.multiple = true; x.id = 'zwei';
      document.body.appendChild(x);
    });
    await page.setInputFiles('#zwei', [langsam, schnell]);
    // Beide Öffnen laufen gleichzeitig; das langsame (viele Köpfe) endet zuletzt.
    await page.evaluate(async () => {
      const [a, b] = document.querySelector('#zwei').files;
      await Promise.all([window.__vl.open(a), window.__vl.open(b)]);
    });
    const s = await page.evaluate(() => ({ name: window.__vl.state().P.name, datei: window.__vl.state().VL.file.name }));
    assert.deepEqual(s, { name: 'B', datei: 'schnell.vl3d' });
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});

test('Lesefehler während der Prüfung bricht sie mit Meldung ab, der Balken bleibt stehen', async () => {
  const datei = packen(ordner, 'lesefehler', { 'project.json': PROJEKT, 'video/L1.mp4': grossesVideo() });
  const { page, meldungen, dienst } = await appModus(datei);
  try {
    await warteAufLog(page, /Quelle: /);
    truncateSync(datei, statSync(datei).size - 10 * MiB);
    await page.click('#check');
    const zeile = await warteAufLog(page, /Prüfung abgebrochen|unversehrt|BESCHÄDIGT/);
    assert.match(zeile, /Prüfung abgebrochen: Lesefehler in Projektdatei: video\/L1\.mp4$/);
    const s = await page.evaluate(() => ({ wert: document.querySelector('#prog').value, versteckt: document.querySelector('#prog').hidden,
      klasse: document.querySelector('#log').lastElementChild.className }));
    assert.equal(s.versteckt, false);
    assert.equal(s.klasse, 'err');
    assert.ok(s.wert > 0 && s.wert < 1, 'Balken bei ' + s.wert);
    assert.deepEqual(meldungen, []);
  } finally {
    dienst.beenden();
    await page.close();
  }
});
