// isybau.test.mjs – vl-serve mit einer ISYBAU-Datei: umgewandelt im Cache, geöffnet in Chromium,
// Leitungen am Platz, Feststellungen mit Kode, Text und Lage, Sprung im gewandelten Film.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BAU, vlServe, warteAufLog, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { H1_FESTSTELLUNGEN, SCHAECHTE, isybauExport, isybauXml } from './isybau_daten.mjs';

let ordner, browser;
seitenUmgebung((u) => { ({ ordner, browser } = u); });

const umgebung = (cache) => ({ ...process.env, XDG_CACHE_HOME: cache });
const nahe = (a, b, eps) => Math.abs(a - b) <= eps;

async function seiteMit(dienst, fehler) {
  const page = await neueSeite(browser, { fehler, viewport: { width: 1400, height: 900 } });
  await page.goto(dienst.url + '#app');
  return page;
}

test('ISYBAU-Export über vl-serve: Netz am Platz, Feststellungen, Foto und gewandelter Film', async () => {
  const exportOrdner = join(ordner, 'export');
  const xml = isybauExport(exportOrdner);
  const cache = join(ordner, 'cache');
  const zeilen = [];
  const dienst = await vlServe(xml, { env: umgebung(cache), zeilen });
  const fehler = [];
  const page = await seiteMit(dienst, fehler);
  try {
    await warteAufLog(page, /^\[.*\] 3D: 2 Leitungen/, 180000);

    // Umgewandelt in den Cache des Benutzers, mit Fortschritt und Zusammenfassung auf stderr.
    assert.equal(readdirSync(join(cache, 'velorin-viewer', 'isybau')).filter((n) => n.endsWith('.vl3d')).length, 1);
    assert.ok(zeilen.some((z) => /^Film wandeln: h1_film\.mpg 100 %$/i.test(z) || /^Film wandeln: H1_FILM\.MPG 100 %$/.test(z)),
      zeilen.join('\n'));
    // Die Zusammenfassung in denselben Zeilen wie die von vl3d-import.
    for (const zeile of [/^Import: Leitungen: 2$/, /^Import: Schächte: 3$/, /^Import: Rohrinspektionen: 2$/,
      /^Import: Feststellungen: 7$/, /^Import: Fotos: 1$/, /^Import: Filme: 1$/, /^Import: Warnungen: [1-9]\d*$/]) {
      assert.ok(zeilen.some((z) => zeile.test(z)), zeile + '\n' + zeilen.join('\n'));
    }
    assert.ok(zeilen.some((z) => z.startsWith('Import: Warnung: ') && z.includes('fehlt_h1_2.jpg')), zeilen.join('\n'));

    const s = await page.evaluate(() => {
      const { VL, P } = window.__vl.state();
      return { name: VL.file.name, leitungen: P.leitungen, schaechte: P.schaechte, eintraege: Object.keys(VL.entries) };
    });
    assert.equal(s.name, 'ISYBAU_2013.xml');
    assert.deepEqual(s.leitungen.map((l) => l.id), ['H1', 'H2']);
    const [h1, h2] = s.leitungen;
    const schacht = (n) => s.schaechte.find((x) => x.name === n);

    // Lage: ein lokaler Ursprung, die Abstände der Rechts- und Hochwerte bleiben auf den Millimeter.
    const d = (a, b, k) => a[k] - b[k];
    assert.ok(nahe(d(h1.achse.at(-1), h1.achse[0], 0), 40, 1e-3) && nahe(d(h1.achse.at(-1), h1.achse[0], 1), 0, 1e-3),
      JSON.stringify(h1.achse));
    assert.ok(h1.achse.flat().every((x) => Math.abs(x) < 1000), 'lokale Koordinaten: ' + JSON.stringify(h1.achse));
    // H2 wurde gegen die Fließrichtung inspiziert: die Achse beginnt am Ablauf (S3) und läuft über den
    // Zwischenpunkt der Kantengeometrie zum Zulauf (S2).
    assert.equal(h1.fliessrichtung, 'mit');
    assert.equal(h2.fliessrichtung, 'gegen');
    assert.equal(h2.achse.length, 3, 'Zwischenpunkt der Kantengeometrie');
    assert.ok(nahe(d(h2.achse[1], h2.achse[2], 0), 5, 1e-3) && nahe(d(h2.achse[1], h2.achse[2], 1), 15, 1e-3));
    assert.ok(nahe(d(h2.achse[0], h2.achse[2], 1), 30, 1e-3));
    assert.ok(nahe(h2.achse[2][0], h1.achse.at(-1)[0], 1e-3) && nahe(h2.achse[2][1], h1.achse.at(-1)[1], 1e-3));
    const s1 = schacht('S1'), s2 = schacht('S2'), s3 = schacht('S3');
    assert.ok(nahe(s1.mitte[0], h1.achse[0][0], 1e-3) && nahe(s1.mitte[1], h1.achse[0][1], 1e-3));
    assert.ok(nahe(s3.mitte[0] - s2.mitte[0], 0, 1e-3) && nahe(s3.mitte[1] - s2.mitte[1], 30, 1e-3));
    // Höhen: der Boden (Deckel) liegt nahe z = 0, die Sohlen um ihren Abstand darunter.
    assert.ok(Math.abs(s1.mitte[2]) < 1, 'Deckel S1 nahe 0: ' + s1.mitte[2]);
    assert.ok(nahe(s1.mitte[2] - h1.achse[0][2], SCHAECHTE.S1.deckel - 102.7, 1e-3));
    assert.ok(nahe(h1.achse[0][2] - h1.achse.at(-1)[2], 0.2, 1e-3));
    assert.ok(nahe(s2.mitte[2] - s2.sohle, SCHAECHTE.S2.tiefe, 1e-3), 'Sohle aus der Schachttiefe');

    // Gezeichnet am Platz: in der Draufsicht hat die Mitte jeder Leitung eine andere Farbe als der
    // Boden 8 m daneben, der aussieht wie eine leere Ecke des Bildes.
    const px = await page.evaluate(() => {
      ansicht('oben');
      draw();
      // Einmal das ganze Bild lesen: danach gibt der Zeichenpuffer nichts Verlässliches mehr her.
      const w = canvas.width, h = canvas.height, bild = new Uint8Array(w * h * 4);
      gl.readPixels(0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bild);
      const lesen = (q) => {
        const i = ((h - 1 - Math.floor(q[1])) * w + Math.floor(q[0])) * 4;
        return [...bild.subarray(i, i + 4)];
      };
      const imBild = (q) => q[2] > 0 && q[0] >= 0 && q[0] < w && q[1] >= 0 && q[1] < h;
      return P.leitungen.map((l) => {
        // Mitte des ersten Achsstücks (bei einem Knick liegt die Mitte der Enden nicht auf dem Rohr).
        const a = l.achse[0], b = l.achse[1];
        const mitte = [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2];
        // Quer zur Leitung 8 m daneben.
        const r = [b[0] - a[0], b[1] - a[1]], n = Math.hypot(r[0], r[1]);
        const daneben = [mitte[0] - r[1] / n * 8, mitte[1] + r[0] / n * 8, mitte[2]];
        const q = project(mitte), qd = project(daneben);
        return { id: l.id, imBild: imBild(q) && imBild(qd), rohr: lesen(q), daneben: lesen(qd), ecke: lesen([2, 2]) };
      });
    });
    const abstand = (a, b) => Math.max(...[0, 1, 2].map((k) => Math.abs(a[k] - b[k])));
    for (const p of px) {
      assert.ok(p.imBild, p.id + ' im Bild');
      assert.ok(abstand(p.rohr, p.daneben) > 30, p.id + ': Rohr ' + p.rohr + ' gegen daneben ' + p.daneben);
      assert.ok(abstand(p.daneben, p.ecke) <= 3, p.id + ': daneben ' + p.daneben + ' wie die Ecke ' + p.ecke);
    }

    // Die erste Leitung mit Video (H1) ist gewählt; ihr Film ist gewandelt und als MP4 gepackt.
    assert.equal(await page.evaluate(() => P.leitungen[sel].id), 'H1');
    const film = s.leitungen[0].videos[0];
    assert.match(film.pfad, /\.mp4$/);
    assert.ok(s.eintraege.includes(film.pfad), film.pfad);
    assert.equal(film.synchronisation.status, 'vorschlag_xml_zeit');
    assert.ok(s.leitungen[1].videos === undefined || s.leitungen[1].videos.length === 0);

    // Die Liste zeigt Station, Kode und Text; Foto-Zeichen nur beim gefundenen Foto.
    const zeilenListe = await page.$$eval('#events .ev', (ev) => ev.map((e) => ({
      text: e.querySelector('button.evb').textContent,
      sprung: e.querySelector('button.jump') ? e.querySelector('button.jump').textContent : null,
    })));
    assert.equal(zeilenListe.length, H1_FESTSTELLUNGEN.length);
    H1_FESTSTELLUNGEN.forEach((f, i) => {
      const station = f.station.toFixed(2).replace('.', ',') + ' m';
      assert.ok(zeilenListe[i].text.includes(station + ' · ' + f.code + ' · '), zeilenListe[i].text);
      assert.equal(zeilenListe[i].text.endsWith(' 📷'), Boolean(f.foto), zeilenListe[i].text);
      const mmss = String(Math.floor(f.sek / 60)).padStart(2, '0') + ':' + String(f.sek % 60).padStart(2, '0');
      assert.equal(zeilenListe[i].sprung, '▶ ' + mmss);
    });
    // Texte aus der Bedeutung des Kodes, dem Kommentar mit Umlauten (aus ISO-8859-1) und der Klasse.
    assert.match(zeilenListe[1].text, /Rissbildung/);
    assert.match(zeilenListe[1].text, /Längsriss an der Muffe, Prüfung nötig/);
    assert.match(zeilenListe[1].text, /Zustandsklasse 2/);
    assert.match(zeilenListe[2].text, /Wurzeleinwuchs über dem Scheitel/);
    assert.ok(!zeilenListe[2].text.endsWith(' 📷'), 'fehlendes Foto ohne Verweis');

    // Wahl einer Feststellung: Lage am Umfang (0 Uhr zählt als 12) und das Foto aus dem Unterordner.
    await page.click('#events .ev:nth-child(2) button.evb');
    assert.match(await page.textContent('#vinfo'), / · Lage 2–4 Uhr /);
    await page.waitForFunction(() => {
      const img = document.querySelector('#foto img');
      return img && img.complete && img.naturalWidth === 320;
    });
    await page.click('#events .ev:nth-child(3) button.evb');
    assert.match(await page.textContent('#vinfo'), / · Lage 12–2 Uhr /);

    // Sprung: der gewandelte Film steht an der XML-Zeit der Feststellung (Timecode minus Offset).
    await page.click('#events .ev:nth-child(3) button.jump');
    const t = await page.evaluate(async () => {
      const v = document.querySelector('#video');
      await new Promise((ok) => (v.seeking ? v.addEventListener('seeked', ok, { once: true }) : ok()));
      v.pause();
      return { zeit: v.currentTime, dauer: v.duration, fehler: v.error && v.error.code, breite: v.videoWidth };
    });
    assert.equal(t.fehler, null);
    assert.equal(t.breite, 320);
    assert.ok(nahe(t.dauer, 16, 0.2), 'Dauer ' + t.dauer);
    assert.ok(t.zeit >= H1_FESTSTELLUNGEN[2].sek - 0.05 && t.zeit < H1_FESTSTELLUNGEN[2].sek + 1.5, 'Filmzeit ' + t.zeit);
    const p = await page.evaluate(() => P.leitungen[0].feststellungen.map((f) => [f.xmlZeitSek, f.uhr]));
    assert.deepEqual(p.map((x) => x[0]), H1_FESTSTELLUNGEN.map((f) => f.sek));
    assert.deepEqual(p[1][1], [2, 4]);
    assert.deepEqual(p[2][1], [12, 2]);

    if (process.env.VL_BILDER !== '0') {
      const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
      mkdirSync(bilder, { recursive: true });
      await page.evaluate(() => { ansicht('schraeg'); redraw(); });
      await page.screenshot({ path: join(bilder, 'isybau-seite.png') });
    }
    assert.deepEqual(fehler, []);
  } finally {
    await page.close();
    dienst.beenden();
  }

  // Ein zweiter Start mit unveränderten Eingaben nimmt das Projekt aus dem Cache.
  const wieder = [];
  const zweiter = await vlServe(xml, { env: umgebung(cache), zeilen: wieder });
  const fehler2 = [];
  const page2 = await seiteMit(zweiter, fehler2);
  try {
    await warteAufLog(page2, /^\[.*\] 3D: 2 Leitungen/, 60000);
    assert.ok(wieder.some((z) => z.startsWith('Import: unverändert, umgewandeltes Projekt aus dem Cache: ')), wieder.join('\n'));
    assert.ok(!wieder.some((z) => z.startsWith('Film wandeln: ')), wieder.join('\n'));
    assert.deepEqual(fehler2, []);
  } finally {
    await page2.close();
    zweiter.beenden();
  }
});

test('Eine ISYBAU-Datei ohne Haltung mit Lage: Meldung im Protokoll und als Meldungsfenster', async () => {
  const leer = join(ordner, 'leer');
  mkdirSync(leer, { recursive: true });
  const xml = join(leer, 'nur_schaechte.xml');
  writeFileSync(xml, Buffer.from(isybauXml({ nurSchaechte: true }), 'latin1'));
  const cache = join(ordner, 'cache-leer');
  const dienst = await vlServe(xml, { env: umgebung(cache), zeilen: [] });
  const meldungen = [];
  const page = await neueSeite(browser, { dialoge: meldungen });
  try {
    const index = await (await fetch(dienst.url + 'vl/index')).json();
    assert.match(index.fehler, /^Keine Haltung mit Lage/);
    await page.goto(dienst.url + '#app');
    await warteAufLog(page, /^\[.*\] FEHLER: /);
    assert.deepEqual(meldungen, ['Projektdatei kann nicht geöffnet werden:\n' + index.fehler]);
    const log = await page.evaluate(() => window.__vl.state().log);
    assert.ok(log.some((z) => z.endsWith('FEHLER: ' + index.fehler)), log.join('\n'));
    // Nichts Halbes im Cache.
    const imCache = join(cache, 'velorin-viewer', 'isybau');
    assert.deepEqual(readdirSync(imCache), []);
  } finally {
    await page.close();
    dienst.beenden();
  }
});

test('Kopf der Seite: der Name der Liegenschaft, ohne ihn der Name der XML, nie der des Projekts im Cache', async () => {
  const faelle = [
    { datei: 'mit_name.xml', liegenschaft: 'Straße am Mühlbach', kopf: 'Straße am Mühlbach' },
    { datei: 'ISYBAU_ohne_Name.xml', liegenschaft: '', kopf: 'ISYBAU_ohne_Name.xml' },
  ];
  for (const f of faelle) {
    const o = join(ordner, 'kopf-' + f.datei);
    mkdirSync(o, { recursive: true });
    const xml = join(o, f.datei);
    writeFileSync(xml, Buffer.from(isybauXml({ liegenschaft: f.liegenschaft }), 'latin1'));
    const dienst = await vlServe(xml, { env: umgebung(join(o, 'cache')), zeilen: [] });
    const fehler = [];
    const page = await seiteMit(dienst, fehler);
    try {
      await warteAufLog(page, /^\[.*\] 3D: 2 Leitungen/, 60000);
      assert.equal(await page.textContent('#projname'), f.kopf, f.datei);
      assert.deepEqual(fehler, []);
    } finally {
      await page.close();
      dienst.beenden();
    }
  }
});

test('XML-Dateien, die der Import nicht liest: seine Meldung im Meldungsfenster und auf stderr', async () => {
  const o = join(ordner, 'fremd');
  mkdirSync(o, { recursive: true });
  const faelle = [
    { datei: 'netz_fremd.xml', inhalt: '<?xml version="1.0" encoding="UTF-8"?>\n<KanalDaten xmlns="urn:beispiel:anderes-format"><Haltung/></KanalDaten>\n',
      meldung: (p) => p + ' ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum ' +
        'http://www.ofd-hannover.la/Identifikation oder http://www.bfr-abwasser.de) noch eine DWA-M-150-Datei ' +
        '(Wurzel „DATA“ mit dem Kopf „FD“, der in FD001 die Fassung nennt)' },
    { datei: 'tabelle.xml', inhalt: 'Haltung;Station;Kode\nH1;5,5;BAB\n', meldung: (p) => p + ' ist keine XML-Datei' },
  ];
  for (const f of faelle) {
    const xml = join(o, f.datei);
    writeFileSync(xml, f.inhalt);
    const zeilen = [];
    const dienst = await vlServe(xml, { env: umgebung(join(o, 'cache')), zeilen });
    const meldungen = [];
    const page = await neueSeite(browser, { dialoge: meldungen });
    try {
      await page.goto(dienst.url + '#app');
      await warteAufLog(page, /^\[.*\] FEHLER: /);
      assert.deepEqual(meldungen, ['Projektdatei kann nicht geöffnet werden:\n' + f.meldung(xml)], f.datei);
      assert.ok(zeilen.includes(f.meldung(xml)), f.datei + ':\n' + zeilen.join('\n'));
    } finally {
      await page.close();
      dienst.beenden();
    }
  }
});

test('Eine Austauschdatei in der Seite gewählt: der Hinweis, wie man sie öffnet, statt einer Meldung über ZIP', async () => {
  const o = join(ordner, 'gewaehlt');
  mkdirSync(o, { recursive: true });
  const dienst = await vlServe(join(BAU, 'beispiele', 'demo.vl3d'), { zeilen: [] });
  const meldungen = [];
  const page = await neueSeite(browser, { dialoge: meldungen });
  try {
    await page.goto(dienst.url);
    // Am Inhalt erkannt, unter jedem Namen; eine Projektdatei unter dem Namen „.dat“ bleibt eine.
    const faelle = [
      { name: 'Kanal Nord.xml', inhalt: Buffer.from(isybauXml({}), 'latin1') },
      { name: 'export.dat', inhalt: Buffer.from('\uFEFF  <?xml version="1.0"?><DATA/>') },
    ];
    for (const f of faelle) {
      const datei = join(o, f.name);
      writeFileSync(datei, f.inhalt);
      meldungen.length = 0;
      await page.setInputFiles('#file', datei);
      await warteAufLog(page, new RegExp('FEHLER: ' + f.name.replace('.', '\\.') + ' ist eine Austauschdatei'));
      assert.equal(meldungen.length, 1, f.name);
      assert.ok(meldungen[0].includes('„velorin-viewer ' + f.name + '“') && meldungen[0].includes('„vl-serve ' + f.name + '“'),
        meldungen[0]);
    }
    const demo = join(o, 'demo.dat');
    writeFileSync(demo, readFileSync(join(BAU, 'beispiele', 'demo.vl3d')));
    await page.setInputFiles('#file', demo);
    await page.waitForFunction(() => window.__vl.state().P && window.__vl.state().VL.file.name === 'demo.dat');
  } finally {
    await page.close();
    dienst.beenden();
  }
});

// Die Art einer gewählten Datei sagt ihr Inhalt, nicht ihr Name: fremdes XML unter „.xml“ ist keine
// Austauschdatei, eine Projektdatei unter „.xml“ bleibt eine; Austauschdateien nur unter sich.
test('Gewählte Dateien nach dem Inhalt: fremdes XML und eine Mischung mit ihrer Meldung, Projektdatei unter .xml', async () => {
  const o = join(ordner, 'inhalt');
  mkdirSync(o, { recursive: true });
  const dienst = await vlServe(join(BAU, 'beispiele', 'demo.vl3d'), { zeilen: [] });
  const meldungen = [];
  const page = await neueSeite(browser, { dialoge: meldungen });
  const datei = (name, inhalt) => {
    writeFileSync(join(o, name), inhalt);
    return join(o, name);
  };
  try {
    await page.goto(dienst.url);
    const faelle = [
      { dateien: [datei('fremd.xml', '<?xml version="1.0"?>\n<!-- Kanalnetz -->\n<Identifikation xmlns="urn:anders"/>')],
        meldung: 'Projektdatei kann nicht geöffnet werden:\nfremd.xml ist eine XML-Datei, aber weder ISYBAU-XML noch ' +
          'DWA-M 150 und keine Projektdatei (.vl3d).' },
      { dateien: [datei('Kanal.xml', Buffer.from(isybauXml({}), 'latin1')), join(BAU, 'beispiele', 'demo.vl3d')],
        meldung: 'Dateien können nicht geöffnet werden:\nAustauschdateien (ISYBAU-XML, DWA-M 150) lassen sich nur unter ' +
          'sich zusammen importieren, nicht mit „demo.vl3d“. Bitte „Kanal.xml“ ohne die anderen Dateien öffnen.' },
    ];
    for (const [i, f] of faelle.entries()) {
      meldungen.length = 0;
      await page.setInputFiles('#file', f.dateien);
      await page.waitForFunction((n) => window.__vl.state().log.filter((z) => z.includes('FEHLER: ')).length === n, i + 1);
      assert.deepEqual(meldungen, [f.meldung]);
      assert.ok((await page.evaluate(() => window.__vl.state().log)).at(-1).endsWith('FEHLER: ' + f.meldung.split('\n')[1]));
      assert.equal(await page.evaluate(() => window.__vl.state().P), null);
    }
    await page.setInputFiles('#file', datei('projekt.xml', readFileSync(join(BAU, 'beispiele', 'demo.vl3d'))));
    await page.waitForFunction(() => window.__vl.state().P && window.__vl.state().VL.file.name === 'projekt.xml');
  } finally {
    await page.close();
    dienst.beenden();
  }
});
