// seite_oeffnen.mjs – Öffnen einer Projektdatei mit 50.000 kleinen Einträgen in der Seite
// (Dateimodus): unser Leser gegen @zip.js/zip.js, beide in derselben Chromium-Seite und auf
// demselben File-Objekt. Gibt Zahlen aus; es gibt kein Zeitlimit.
//
// Aufruf: node bench/seite_oeffnen.mjs [-n WIEDERHOLUNGEN] [-e EINTRAEGE] [PFAD]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
// Ohne PFAD entsteht der Container in einem temporären Ordner und wird danach gelöscht.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, readFileSync, statSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';
import { WURZEL, VL3D_PACK } from '../tests/viewer/hilfe.mjs';
import { argumente, frei, median, seitenMessung, zahl } from './seitenmessung.mjs';
import { zufall } from './zufall.mjs';
import { ergebnis, msText } from './ergebnis.mjs';

// Projektordner wie aus einer Inspektion: project.json, Fotos je Leitung (200–900 Bytes,
// hier nur Füllbytes) und Messdaten als JSON; vl3d-pack setzt manifest.json davor.
function projektordnerSchreiben(ordner, eintraege) {
  const naechste = zufall(0x5eed1234);
  const muster = Buffer.alloc(1024);
  for (let i = 0; i < muster.length; i++) muster[i] = naechste() & 255;
  const dateien = eintraege - 2;  // ohne manifest.json und project.json
  const messungen = Math.floor(dateien / 25);
  mkdirSync(join(ordner, 'foto'), { recursive: true });
  mkdirSync(join(ordner, 'messung'), { recursive: true });
  const leitungen = [];
  for (let l = 1; l <= 40; l++) leitungen.push({ id: 'L' + String(l).padStart(2, '0'), achse: [[l, 0, -2], [l, 10, -2.1]] });
  writeFileSync(join(ordner, 'project.json'), JSON.stringify({ name: 'Messprojekt 50.000 Einträge', leitungen }));
  for (let i = 0; i < dateien; i++) {
    const l = String(1 + (i % 40)).padStart(2, '0'), k = String(Math.floor(i / 40)).padStart(6, '0');
    if (i < messungen) {
      const text = JSON.stringify({ leitung: 'L' + l, station: i / 10, werte: [naechste() % 1000, naechste() % 1000] });
      writeFileSync(join(ordner, 'messung', 'L' + l + '_' + k + '.json'), text.padEnd(300 + (naechste() % 600)));
    } else {
      const start = naechste() % 128;
      writeFileSync(join(ordner, 'foto', 'L' + l + '_' + k + '.jpg'), muster.subarray(start, start + 200 + (naechste() % 700)));
    }
  }
}

const ms = (x) => x.toFixed(1).padStart(8) + ' ms';

const arg = argumente('node bench/seite_oeffnen.mjs [-n WIEDERHOLUNGEN] [-e EINTRAEGE] [PFAD]',
  { n: zahl('-n', 9, 1), e: zahl('-e', 50000, 3), pfad: frei() });

// Ohne PFAD liegt der Container im Arbeitsordner der Messung.
let container = arg.pfad;
const containerSchreiben = (ordner) => {
  container ||= join(ordner, 'oeffnen.vl3d');
  const t = performance.now();
  const quelle = join(ordner, 'quelle');
  projektordnerSchreiben(quelle, arg.e);
  execFileSync(VL3D_PACK, [quelle, container]);
  rmSync(quelle, { recursive: true, force: true });
  const bytes = statSync(container).size;
  console.log(`Container: ${arg.e} Einträge, ${bytes} Bytes, geschrieben in ${((performance.now() - t) / 1000).toFixed(1)} s`);
  return container;
};

await seitenMessung(containerSchreiben, async ({ browser, neueSeite }) => {
  // Die Seite erlaubt nur ihre eigenen Skripte. Ein per Skript-Tag eingefügtes zip.js blockiert sie;
  // deshalb läuft nur diese Messseite mit abgeschalteter Inhaltsrichtlinie.
  const page = await neueSeite({ pfad: '', seite: { bypassCSP: true } });
  await page.addScriptTag({ content: readFileSync(join(WURZEL, 'node_modules/@zip.js/zip.js/dist/zip.min.js'), 'utf8') });
  const version = JSON.parse(readFileSync(join(WURZEL, 'node_modules/@zip.js/zip.js/package.json'), 'utf8')).version;
  console.log(`Chromium ${browser.version()}, @zip.js/zip.js ${version} (Inhaltsrichtlinie der Messseite abgeschaltet, sonst blockiert sie zip.js)`);

  // Eine eigene Dateiauswahl, damit nicht die der Seite das Öffnen auslöst.
  await page.evaluate(() => {
    const e = document.createElement('input');
    e.type = 'file';
    e.id = 'messdatei';
    e.hidden = true;
    document.body.append(e);
    window.zip.configure({ useWebWorkers: false });
  });
  await page.setInputFiles('#messdatei', container);

  const messen = {
    // Das ganze Öffnen im Dateimodus: Verzeichnis, lokale Köpfe, manifest.json und project.json.
    oeffnen: () => page.evaluate(async () => {
      const f = document.querySelector('#messdatei').files[0];
      const t0 = performance.now();
      const h = await openVl3d(f);
      const ms = performance.now() - t0;
      return { ms, n: Object.keys(h.entries).length };
    }),
    // Nur das Verzeichnis (mit allen lokalen Köpfen): das, was zip.js auch liest, und etwas mehr.
    verzeichnis: () => page.evaluate(async () => {
      const f = document.querySelector('#messdatei').files[0];
      const t0 = performance.now();
      const { entries } = await zipVerzeichnis(f);
      const ms = performance.now() - t0;
      return { ms, n: Object.keys(entries).length };
    }),
    // zip.js liest Endsatz und Zentralverzeichnis, keine lokalen Köpfe.
    zipjs: () => page.evaluate(async () => {
      const f = document.querySelector('#messdatei').files[0];
      const t0 = performance.now();
      const leser = new zip.ZipReader(new zip.BlobReader(f));
      const liste = await leser.getEntries();
      let n = 0;
      for (const e of liste) if (e.filename) n++;
      await leser.close();
      const ms = performance.now() - t0;
      return { ms, n };
    }),
  };

  // Abgleich außerhalb der Zeitmessung: gleiche Namen, Größen und Kopfoffsets.
  const abgleich = await page.evaluate(async () => {
    const f = document.querySelector('#messdatei').files[0];
    const { entries } = await zipVerzeichnis(f);
    const leser = new zip.ZipReader(new zip.BlobReader(f));
    const liste = await leser.getEntries();
    await leser.close();
    const abweichungen = [];
    for (const e of liste) {
      const u = entries[e.filename];
      if (!u) abweichungen.push('fehlt bei uns: ' + e.filename);
      else if (u.size !== e.uncompressedSize || u.lho !== e.offset) abweichungen.push('anders: ' + e.filename);
    }
    return { unser: Object.keys(entries).length, zipjs: liste.length, abweichungen: abweichungen.slice(0, 5) };
  });

  const zeiten = { oeffnen: [], verzeichnis: [], zipjs: [] };
  const anzahl = { oeffnen: new Set(), verzeichnis: new Set(), zipjs: new Set() };
  // Zwei Aufwärmrunden, dann abwechselnd, damit Schwankungen alle Leser gleich treffen.
  for (let r = -2; r < arg.n; r++) {
    for (const art of Object.keys(messen)) {
      const { ms, n } = await messen[art]();
      anzahl[art].add(n);
      if (r >= 0) zeiten[art].push(ms);
    }
  }

  const zeilen = [
    ['unser Leser: openVl3d (mit manifest.json, project.json)', 'oeffnen'],
    ['unser Leser: zipVerzeichnis (mit lokalen Köpfen)', 'verzeichnis'],
    ['zip.js: ZipReader.getEntries', 'zipjs'],
  ];
  console.log(`\n${arg.n} Wiederholungen je Leser, warmer Cache`);
  console.log('Leser'.padEnd(58) + '  Median'.padStart(11) + '  Minimum'.padStart(11) + '  Einträge');
  for (const [text, art] of zeilen) {
    console.log(text.padEnd(58) + ms(median(zeiten[art])).padStart(11) + ms(Math.min(...zeiten[art])).padStart(11) +
      '  ' + [...anzahl[art]].join('/'));
  }
  const verhaeltnis = (art) => (median(zeiten[art]) / median(zeiten.zipjs)).toFixed(2) + ' (Median), ' +
    (Math.min(...zeiten[art]) / Math.min(...zeiten.zipjs)).toFixed(2) + ' (Minimum)';
  console.log('Verhältnis openVl3d/zip.js:      ' + verhaeltnis('oeffnen'));
  console.log('Verhältnis zipVerzeichnis/zip.js: ' + verhaeltnis('verzeichnis'));
  for (const [art, text] of [['oeffnen', 'openVl3d'], ['verzeichnis', 'zipVerzeichnis']]) {
    ergebnis(`Seite: ${text}, ${arg.e} Einträge (Median)`, msText(median(zeiten[art])),
      msText(median(zeiten.zipjs)) + ' (zip.js)', median(zeiten[art]) / median(zeiten.zipjs));
  }

  let ok = true;
  const alle = new Set([...anzahl.oeffnen, ...anzahl.verzeichnis, ...anzahl.zipjs]);
  if (alle.size !== 1 || !alle.has(arg.e)) {
    console.error(`FEHLER: Einträge verschieden oder nicht ${arg.e}: ${[...alle].join(', ')}`);
    ok = false;
  }
  if (abgleich.abweichungen.length || abgleich.unser !== abgleich.zipjs) {
    console.error(`FEHLER: Abgleich unser ${abgleich.unser} / zip.js ${abgleich.zipjs}: ${abgleich.abweichungen.join('; ')}`);
    ok = false;
  }
  return ok;
});
