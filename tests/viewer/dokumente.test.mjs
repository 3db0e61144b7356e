// Berichte und Pläne: Listen, Seitenansicht aus Byte-Bereichen, Zoom, Speichern im Browser und
// über die App-Brücke, Lesefehler während des Ladens.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, readdirSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { packen, warteAufLog, WURZEL, BAU, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, datei;
const DEMO_QUELLE = join(WURZEL, 'beispiele', 'demo');

// 40 Seiten, jede mit einem eigenen Foto, damit die Datei mehrere Lesestücke umfasst.
function vierzigSeiten() {
  const fotos = readdirSync(join(DEMO_QUELLE, 'foto')).sort().map((f) => join(DEMO_QUELLE, 'foto', f));
  const skript = `
import sys, json
sys.path.insert(0, ${JSON.stringify(join(WURZEL, 'beispiele', 'erzeugen'))})
import pdf
fotos = json.loads(sys.argv[1])
d = pdf.Dokument('Vierzig Seiten')
for i in range(40):
    s = d.neue_seite()
    s.text(60, 780, 'Seite %d von 40' % (i + 1), 24, fett=True)
    s.bild(open(fotos[i % len(fotos)], 'rb').read() + bytes([0xFF, 0xD9]) * (i // len(fotos)), 60, 300, 470, 352)
sys.stdout.buffer.write(d.bytes())
`;
  return execFileSync('python3', ['-c', skript, JSON.stringify(fotos)], { maxBuffer: 64 << 20 });
}

const PROJEKT = {
  name: 'Berichte',
  leitungen: [{ id: 'S1-S2', achse: [[0, 0, -2], [30, 0, -2.2]], inspektionslaenge: 30, dn: 300 },
    { id: 'S2-S3', achse: [[30, 0, -2.2], [60, 0, -2.4]], inspektionslaenge: 30, dn: 300 }],
  dokumente: [
    { id: 'd1', titel: 'Zustandsbericht', datei: 'doc/d1.pdf', original: 'Bericht: Haltung 1/2', leitung: ' s1-S2 ' },
    { id: 'd2', titel: 'Vierzig Seiten', datei: 'doc/d40.pdf', leitung: 'S1-S2' },
    { id: 'd3', titel: 'Lageplan', datei: 'doc/plan.pdf', groesse: 1572864 },
    { id: 'd4', titel: 'Schachtprotokoll', datei: 'doc/s2.pdf', schacht: 'S2' },
    { id: 'd5', titel: 'Fehlt', datei: 'doc/fehlt.pdf' },
    { id: 'd6', titel: 'ohne Datei' },
  ],
};

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  const pdfs = readdirSync(join(DEMO_QUELLE, 'doc')).filter((f) => f.endsWith('.pdf')).sort();
  const einSeitig = readFileSync(join(DEMO_QUELLE, 'doc', 'lageplan.pdf'));
  datei = packen(ordner, 'berichte', {
    'project.json': JSON.stringify(PROJEKT),
    'doc/d1.pdf': readFileSync(join(DEMO_QUELLE, 'doc', pdfs.find((p) => p.startsWith('haltung')))),
    'doc/d40.pdf': vierzigSeiten(),
    'doc/plan.pdf': einSeitig,
    'doc/s2.pdf': readFileSync(join(DEMO_QUELLE, 'doc', 'schacht_s2.pdf')),
  });
  dienst = await u.vlServe(datei);
});

async function seite({ bruecke = null, hash = '#app' } = {}) {
  const ctx = await browser.newContext({ viewport: { width: 1400, height: 900 }, acceptDownloads: true });
  const fehler = [];
  const page = await neueSeite(ctx, { fehler, vorab: bruecke });
  await page.goto(dienst.url + hash);
  await warteAufLog(page, /3D: /);
  return { page, fehler, ctx };
}

test('Listen: Seitenleiste nach Leitung, Projekt und Schacht; Übersicht mit Gruppen; Namen und Größen', async () => {
  const { page, fehler, ctx } = await seite();
  const leiste = await page.evaluate(() => ({
    knopf: document.querySelector('#doksBtn').textContent, versteckt: document.querySelector('#doksBtn').hidden,
    box: document.querySelector('#doksBox').hidden,
    zeilen: [...document.querySelectorAll('#doks > *')].map((e) => e.className + ':' + e.textContent),
    hilfen: [dokNorm('  A \t B  '), dokNorm(null), dokGroesse(500), dokGroesse(1572864), dokGroesse(2097152), dokGroesse(1048576),
      dokDateiname({ original: 'Bericht: Haltung 1/2' }), dokDateiname({ titel: ' X.PDF ' }), dokDateiname({})],
  }));
  assert.equal(leiste.knopf, '📄 Berichte (5)');
  assert.deepEqual([leiste.versteckt, leiste.box], [false, false]);
  assert.deepEqual(leiste.zeilen, [
    'dokk:Zur Leitung S1-S2', 'dok:📄Zustandsbericht', 'dok:📄Vierzig Seiten',
    'dokk:Projekt', 'dok:📄Lageplan1,5 MB', 'dok:📄Fehlt', 'dokk:Schächte', 'dok:📄S2: Schachtprotokoll']);
  assert.deepEqual(leiste.hilfen, ['a b', '', '1 KB', '1,5 MB', '2 MB', '1024 KB', 'Bericht: Haltung 1/2.pdf', 'X.PDF', 'Bericht.pdf']);

  await page.click('#doksBtn');
  const gruppen = await page.evaluate(() => [...document.querySelectorAll('#dokListeInhalt > *')].map((e) =>
    e.className === 'dokk' ? '# ' + e.textContent : e.querySelector('.dt').textContent));
  assert.deepEqual(gruppen, ['# Ganzes Projekt', 'Lageplan', 'Fehlt', '# Leitung  s1-S2 ', 'Zustandsbericht',
    '# Leitung S1-S2', 'Vierzig Seiten', '# Schächte', 'S2: Schachtprotokoll']);
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.querySelector('#dokListe').hidden), true);
  await page.click('#lines button:nth-child(2)');
  assert.deepEqual(await page.evaluate(() => [...document.querySelectorAll('#doks > *')].slice(0, 2).map((e) => e.textContent)),
    ['Zur Leitung S2-S3', 'Keine Berichte zu dieser Leitung.']);
  assert.deepEqual(fehler, []);
  await ctx.close();
});

test('Seitenansicht: 1 Seite, 40 Seiten, Anzeige beim Blättern, Leinwände nur nahe der Sicht, nur nötige Bereiche', async () => {
  const { page, fehler, ctx } = await seite();
  await page.evaluate(() => {
    window.__bereiche = [];
    const echt = VL.range;
    VL.range = (name, a, b) => { window.__bereiche.push([name, a, b]); return echt(name, a, b); };
  });
  await page.evaluate(() => oeffnePdf(P.dokumente[2]));
  await page.waitForFunction(() => document.querySelector('#pdfSeite').textContent === '1 Seite');
  await page.waitForFunction(() => document.querySelectorAll('#pdfSeiten canvas').length === 1);
  assert.equal(await page.evaluate(() => document.querySelector('#pdfTitel').textContent), 'Lageplan');

  await page.evaluate(() => { window.__bereiche = []; oeffnePdf(P.dokumente[1]); });
  await page.waitForFunction(() => document.querySelector('#pdfSeite').textContent === '40 Seiten');
  await page.waitForFunction(() => document.querySelectorAll('#pdfSeiten canvas').length > 0);
  await page.waitForTimeout(500);
  const anfang = await page.evaluate(() => ({
    titel: document.querySelector('#pdfTitel').textContent, leinwaende: document.querySelectorAll('#pdfSeiten canvas').length,
    gelesen: window.__bereiche.reduce((s, [, a, b]) => s + (b - a), 0), groesse: VL.groesse('doc/d40.pdf'),
    stuecke: window.__bereiche.every(([n, a, b]) => n === 'doc/d40.pdf' && a % 262144 === 0 && (b - a === 262144 || b === VL.groesse(n))),
  }));
  assert.equal(anfang.titel, 'Vierzig Seiten · Leitung S1-S2');
  assert.ok(anfang.leinwaende >= 1 && anfang.leinwaende <= 6, 'Leinwände ' + anfang.leinwaende);
  assert.ok(anfang.stuecke);
  assert.ok(anfang.gelesen < anfang.groesse / 2, `gelesen ${anfang.gelesen} von ${anfang.groesse}`);

  // Blättern bis Seite 20: Anzeige, Leinwände wandern mit.
  await page.evaluate(() => { const b = document.querySelector('#pdfSeiten'); b.scrollTop = pdfSeiten[19].div.offsetTop - b.offsetTop; });
  await page.waitForFunction(() => /^Seite (19|20|21) von 40$/.test(document.querySelector('#pdfSeite').textContent));
  await page.waitForFunction(() => pdfSeiten[19].gezeichnet > 0);
  const mitte = await page.evaluate(() => pdfSeiten.map((s, i) => (s.div.querySelector('canvas') ? i + 1 : 0)).filter(Boolean));
  assert.ok(!mitte.includes(1) && mitte.includes(20) && mitte.every((k) => Math.abs(k - 20) <= 6), JSON.stringify(mitte));

  // Zoomgrenzen 0,5 und 4.
  for (let i = 0; i < 12; i++) await page.click('#pdfGross');
  assert.equal(await page.evaluate(() => pdfZoom), 4);
  for (let i = 0; i < 12; i++) await page.click('#pdfKlein');
  assert.equal(await page.evaluate(() => pdfZoom), 0.5);
  await page.click('#pdfBreite');
  assert.equal(await page.evaluate(() => pdfZoom), 1);

  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.evaluate(() => oeffnePdf(P.dokumente[0]));
    await page.waitForFunction(() => pdfSeiten.length > 0 && pdfSeiten[0].gezeichnet > 0);
    await page.screenshot({ path: join(bilder, 'pdf-bericht.png') });
  }
  await page.keyboard.press('Escape');
  assert.equal(await page.evaluate(() => document.querySelector('#pdfAnsicht').hidden), true);
  assert.deepEqual(fehler, []);
  await ctx.close();
});

test('Zweites Dokument während das erste lädt: nur das zweite; fehlender Eintrag und Lesefehler zeigen den Fehlerkasten', async () => {
  const { page, fehler, ctx } = await seite();
  await page.evaluate(() => {
    const echt = VL.range;
    // Das erste Dokument antwortet langsam.
    VL.range = (name, a, b) => new Promise((r) => setTimeout(r, name === 'doc/d40.pdf' ? 800 : 0)).then(() => echt(name, a, b));
    oeffnePdf(P.dokumente[1]);
    setTimeout(() => oeffnePdf(P.dokumente[2]), 100);
  });
  await page.waitForFunction(() => document.querySelector('#pdfSeite').textContent === '1 Seite');
  await page.waitForTimeout(1500);
  assert.deepEqual(await page.evaluate(() => [document.querySelector('#pdfTitel').textContent, document.querySelector('#pdfSeite').textContent, pdfSeiten.length]),
    ['Lageplan', '1 Seite', 1]);

  await page.evaluate(() => oeffnePdf(P.dokumente[4]));
  await page.waitForSelector('#pdfSeiten .pdffehler');
  assert.equal(await page.evaluate(() => document.querySelector('.pdffehler').textContent),
    'PDF kann nicht angezeigt werden: Datei fehlt in der Projektdatei: doc/fehlt.pdf');

  await page.evaluate(() => { VL.range = () => Promise.reject(new Error('Lesefehler in Projektdatei: doc/s2.pdf')); oeffnePdf(P.dokumente[3]); });
  await page.waitForSelector('#pdfSeiten .pdffehler', { timeout: 10000 });
  assert.equal(await page.evaluate(() => document.querySelector('.pdffehler').textContent),
    'PDF kann nicht angezeigt werden: Lesefehler in Projektdatei: doc/s2.pdf');
  assert.deepEqual(fehler, []);
  await ctx.close();
});

test('Speichern im Browser: ein Download mit den Bytes des Eintrags, zwei schnelle Klicks speichern einmal', async () => {
  const { page, fehler, ctx } = await seite();
  const downloads = [];
  page.on('download', (d) => downloads.push(d));
  await page.click('#doksBtn');
  await page.evaluate(() => { const b = document.querySelectorAll('.dlsp')[2]; b.click(); b.click(); });
  await page.waitForFunction(() => document.querySelector('#dokMeldung').textContent.includes('Download angeboten'));
  await page.waitForTimeout(300);
  assert.equal(downloads.length, 1);
  // Der Browser ersetzt Zeichen, die in Dateinamen nicht gehen; der Rest ist der vorgeschlagene Name.
  assert.match(downloads[0].suggestedFilename(), /^Bericht. Haltung 1.2\.pdf$/);
  const bytes = readFileSync(await downloads[0].path());
  const erwartet = readFileSync(join(DEMO_QUELLE, 'doc', readdirSync(join(DEMO_QUELLE, 'doc')).find((p) => p.startsWith('haltung'))));
  assert.ok(bytes.equals(erwartet));
  assert.equal(await page.evaluate(() => document.querySelector('#dokMeldung').textContent), '„Zustandsbericht“ wurde als Download angeboten.');
  assert.deepEqual(fehler, []);
  await ctx.close();
});

test('Speichern über die App-Brücke: Befehl mit Eintrag und Namen, Abbruch und Fehler', async () => {
  const { page, fehler, ctx } = await seite({ bruecke: () => {
    window.__befehle = [];
    let antwort = 0;
    window.__vlBruecke = {
      basis: () => 'vl/',
      invoke: (name, args) => {
        // Die Frage nach Updates kurz nach dem Start gehört nicht zu diesem Test.
        if (name.startsWith('vl_update_')) return Promise.resolve(null);
        window.__befehle.push([name, args]);
        antwort++;
        if (antwort === 1) return Promise.resolve('/home/nutzer/Downloads/Lageplan.pdf');
        if (antwort === 2) return Promise.resolve(null);
        return Promise.reject(new Error('Zieldatei kann nicht geschrieben werden: Permission denied'));
      },
    };
  }, hash: '' });
  const meldungNach = async () => {
    await page.evaluate(() => speichereDok(P.dokumente[2], null));
    return page.evaluate(() => [document.querySelector('#dokMeldung').textContent, document.querySelector('#dokMeldung').className]);
  };
  assert.deepEqual(await meldungNach(), ['Gespeichert: /home/nutzer/Downloads/Lageplan.pdf', '']);
  assert.deepEqual(await meldungNach(), ['Speichern abgebrochen.', '']);
  assert.deepEqual(await meldungNach(), ['Speichern fehlgeschlagen: Zieldatei kann nicht geschrieben werden: Permission denied', 'fehler']);
  assert.deepEqual(await page.evaluate(() => window.__befehle[0]), ['vl_dokument_speichern', { eintrag: 'doc/plan.pdf', name: 'Lageplan.pdf' }]);
  assert.deepEqual(fehler, []);
  await ctx.close();
});
