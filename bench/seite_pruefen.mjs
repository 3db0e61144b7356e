// seite_pruefen.mjs – Prüfung einer Projektdatei mit einem Eintrag von 1 GiB in der Seite:
// verify im Dateimodus und im App-Modus (über vl-serve) in Chromium und im App-Modus der echten
// Shell (WebKitGTK unter Xvfb) gegen sha256sum auf denselben Bytes, dazu dieselben Blöcke strikt
// nacheinander in der Seite gelesen und gehasht und nur gelesen.
// Gibt Zahlen aus; es gibt kein Zeitlimit.
//
// Aufruf: node bench/seite_pruefen.mjs [-n WIEDERHOLUNGEN] [-m MIB]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
// Alle großen Dateien liegen in einem temporären Ordner und werden am Ende gelöscht.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync, openSync, writeSync, closeSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { loadavg, cpus } from 'node:os';
import { performance } from 'node:perf_hooks';
import { VL3D_PACK, warteAufLog } from '../tests/viewer/hilfe.mjs';
import { mitShell, bisDa } from '../tests/shell/fenster.mjs';
import { argumente, median, seitenMessung, zahl } from './seitenmessung.mjs';
import { zufall } from './zufall.mjs';
import { ergebnis } from './ergebnis.mjs';

const MiB = 1048576;
const BLOCK = 8 * MiB;

// Festes Muster in Stücken von 8 MiB; der Stückzähler vorn macht jeden Block anders.
function grosseDateiSchreiben(pfad, bytes) {
  const stueck = Buffer.alloc(BLOCK);
  const naechste = zufall(0x9e3779b9);
  for (let i = 0; i < stueck.length; i += 4) stueck.writeUInt32LE(naechste(), i);
  const fd = openSync(pfad, 'w');
  try {
    for (let p = 0, k = 0; p < bytes; p += BLOCK, k++) {
      stueck.writeUInt32LE(k, 0);
      writeSync(fd, stueck, 0, Math.min(BLOCK, bytes - p));
    }
  } finally {
    closeSync(fd);
  }
}

// MB wie in der Seite: 2^20 Bytes.
const mbs = (bytes, ms) => bytes / MiB / (ms / 1000);

// Prüft den offenen Handle der Seite und liefert Zeit, Fehlerliste und letzten Fortschritt.
function verifyMessen(page) {
  return page.evaluate(async () => {
    const { VL } = window.__vl.state();
    let meldungen = 0, letzte = 0;
    const t0 = performance.now();
    const fehler = await verify(VL, (anteil) => { meldungen++; letzte = anteil; });
    const ms = performance.now() - t0;
    return { ms, fehler, meldungen, letzte };
  });
}

// Dieselben Blöcke wie verify, aber strikt nacheinander: lesen, dann hashen, dann den nächsten lesen
// (so prüfte die Seite vor dem Vorauslesen). `hashen` false: nur lesen.
function nacheinanderMessen(page, hashen) {
  return page.evaluate(async (hashen) => {
    const { VL } = window.__vl.state();
    const B = VL.manifest.blockGroesse;
    const t0 = performance.now();
    let schaeden = 0;
    for (const d of VL.manifest.dateien) {
      const bereiche = Array.isArray(d.bloecke) ? d.bloecke.map((h, i) => [i * B, Math.min(d.groesse, (i + 1) * B), h])
        : [[0, d.groesse, d.sha256]];
      for (const [a, b, h] of bereiche) {
        const bytes = await VL.range(d.pfad, a, b);
        if (hashen && (await sha256hex(bytes)) !== h) schaeden++;
      }
    }
    return { ms: performance.now() - t0, schaeden };
  }, hashen);
}

// Nur das Hashen: ein Block im Speicher, so oft wie die Datei Blöcke hat.
function digestMessen(page, bytes) {
  return page.evaluate(async ([bytes, B]) => {
    const puffer = new Uint8Array(B);
    for (let i = 0; i < B; i += 4096) puffer[i] = i >> 12;
    const t0 = performance.now();
    for (let p = 0; p < bytes; p += B) await crypto.subtle.digest('SHA-256', p + B <= bytes ? puffer : puffer.subarray(0, bytes - p));
    return performance.now() - t0;
  }, [bytes, BLOCK]);
}

// Nur das Hashen im Prüf-Worker: Bündel zu vier Blöcken in seinen SIMD-Bahnen, ein Kern.
function buendelMessen(page, bytes) {
  return page.evaluate(async ([bytes, B]) => {
    const w = new Worker('pruefworker.js');
    const antwort = () => new Promise((ja) => { w.onmessage = (e) => ja(e.data); });
    let puffer = [0, 1, 2, 3].map(() => new ArrayBuffer(B));
    for (const p of puffer) for (let i = 0; i < B; i += 4096) new Uint8Array(p)[i] = i >> 12;
    try {
      // Aufwärmen: das Modul lädt und wird übersetzt.
      let kommt = antwort();
      w.postMessage({ nr: -1, auftraege: puffer.map((p) => ({ puffer: p, laenge: 64 })) }, puffer);
      puffer = (await kommt).puffer;
      const t0 = performance.now();
      for (let p = 0, nr = 0; p < bytes; p += 4 * B, nr++) {
        kommt = antwort();
        const auftraege = puffer.map((x, i) => ({ puffer: x, laenge: Math.max(0, Math.min(B, bytes - p - i * B)) }));
        w.postMessage({ nr, auftraege }, puffer);
        const a = await kommt;
        if (!a.simd) throw new Error('der Worker hat ohne SIMD gehasht');
        puffer = a.puffer;
      }
      return performance.now() - t0;
    } finally {
      w.terminate();
    }
  }, [bytes, BLOCK]);
}

// verify in der echten Shell, `n` Mal nach einer Aufwärmrunde. Die Prüfung läuft in der Seite
// und legt ihr Ergebnis ab; WebDriver fragt danach, weil ein Skript dort nur 30 s warten darf.
async function shellMessen(container, n) {
  const laeufe = [];
  await mitShell([container], async (_treiber, s) => {
    await bisDa(async () => ((await s.ausfuehren('return !!(window.__vl && window.__vl.state().P)')) || undefined),
      'Projekt in der Shell offen');
    for (let r = -1; r < n; r++) {
      await s.ausfuehren(`window.__messung = null;
        const { VL } = window.__vl.state();
        let meldungen = 0, letzte = 0;
        const t0 = performance.now();
        verify(VL, (anteil) => { meldungen++; letzte = anteil; })
          .then((fehler) => { window.__messung = { ms: performance.now() - t0, fehler, meldungen, letzte }; },
            (e) => { window.__messung = { ms: 0, fehler: [String(e)], meldungen, letzte }; });`);
      let m;
      while (!(m = await s.ausfuehren('return window.__messung'))) await new Promise((w) => setTimeout(w, 100));
      if (r >= 0) laeufe.push(m);
    }
  });
  return laeufe;
}

const arg = argumente('node bench/seite_pruefen.mjs [-n WIEDERHOLUNGEN] [-m MIB]', { n: zahl('-n', 3, 1), mib: zahl('-m', 1024, 1) });
const bytesVideo = arg.mib * MiB;
let video, container;

// Video und Container im Arbeitsordner der Messung; die Quelle bleibt für sha256sum (gleiche Bytes wie der Eintrag).
function containerSchreiben(ordner) {
  const t = performance.now();
  const quelle = join(ordner, 'quelle');
  mkdirSync(join(quelle, 'video'), { recursive: true });
  writeFileSync(join(quelle, 'project.json'), JSON.stringify({
    name: 'Messprojekt Prüfung', leitungen: [{ id: 'L1', achse: [[0, 0, -2], [40, 0, -2.3]], videos: [{ pfad: 'video/L1.mp4' }] }],
  }));
  video = join(quelle, 'video', 'L1.mp4');
  grosseDateiSchreiben(video, bytesVideo);
  container = join(ordner, 'pruefen.vl3d');
  execFileSync(VL3D_PACK, [quelle, container]);
  const bytesDatei = statSync(container).size;
  console.log(`Container: ${bytesDatei} Bytes, Eintrag video/L1.mp4 mit ${bytesVideo} Bytes, ` +
    `geschrieben in ${((performance.now() - t) / 1000).toFixed(1)} s`);
  return container;
}

await seitenMessung(containerSchreiben, async ({ browser, neueSeite, chromiumBeenden }) => {
  let t;
  // Dateimodus über die Dateiauswahl der Seite, App-Modus über den Lesedienst von vl-serve.
  const dateiSeite = await neueSeite({ pfad: '', seite: {} });
  await dateiSeite.setInputFiles('#file', container);
  await warteAufLog(dateiSeite, /Quelle: Dateiauswahl/);
  const appSeite = await neueSeite({ pfad: '#app', seite: {} });
  await warteAufLog(appSeite, /Quelle: App/);
  const gesamt = await dateiSeite.evaluate(() =>
    window.__vl.state().VL.manifest.dateien.reduce((s, d) => s + d.groesse, 0));
  console.log(`Chromium ${browser.version()}, ${gesamt} Bytes laut Manifest, Blöcke zu ${BLOCK / MiB} MiB`);

  const zeiten = { datei: [], app: [], sha256sum: [], digest: [], buendel: [], dateiNacheinander: [], appNacheinander: [],
    dateiLesen: [], appLesen: [] };
  let ok = true;
  const pruefe = (art, r) => {
    if (r.fehler.length || r.letzte !== 1 || r.meldungen < Math.ceil(bytesVideo / BLOCK)) {
      console.error(`FEHLER ${art}: ${JSON.stringify(r.fehler)}, Fortschritt ${r.letzte} nach ${r.meldungen} Meldungen`);
      ok = false;
    }
  };
  // Eine Aufwärmrunde, dann abwechselnd.
  for (let r = -1; r < arg.n; r++) {
    const d = await verifyMessen(dateiSeite);
    pruefe('Dateimodus', d);
    const a = await verifyMessen(appSeite);
    pruefe('App-Modus', a);
    t = performance.now();
    const summe = execFileSync('sha256sum', [video], { encoding: 'utf8' });
    const msSumme = performance.now() - t;
    if (!/^[0-9a-f]{64} /.test(summe)) {
      console.error('FEHLER: sha256sum lieferte ' + summe);
      ok = false;
    }
    const msDigest = await digestMessen(dateiSeite, bytesVideo);
    const msBuendel = await buendelMessen(dateiSeite, bytesVideo);
    const nacheinander = {};
    for (const [art, seite] of [['datei', dateiSeite], ['app', appSeite]]) {
      const n = await nacheinanderMessen(seite, true);
      if (n.schaeden) {
        console.error(`FEHLER ${art} nacheinander: ${n.schaeden} Blöcke falsch`);
        ok = false;
      }
      nacheinander[art + 'Nacheinander'] = n.ms;
      nacheinander[art + 'Lesen'] = (await nacheinanderMessen(seite, false)).ms;
    }
    if (r >= 0) {
      for (const [art, ms] of Object.entries(nacheinander)) zeiten[art].push(ms);
      zeiten.datei.push(d.ms);
      zeiten.app.push(a.ms);
      zeiten.sha256sum.push(msSumme);
      zeiten.digest.push(msDigest);
      zeiten.buendel.push(msBuendel);
    }
  }

  // Chromium ist fertig; die Shell misst allein auf der Maschine.
  await chromiumBeenden();
  zeiten.shell = [];
  for (const m of await shellMessen(container, arg.n)) {
    pruefe('Shell', m);
    zeiten.shell.push(m.ms);
  }

  const zeilen = [
    ['verify im Dateimodus (Strom, Bündel in SIMD-Bahnen)', 'datei', gesamt],
    ['verify im App-Modus (Summen von vl-serve)', 'app', gesamt],
    ['verify in der Shell (Summen vom Loopback-Dienst)', 'shell', gesamt],
    ['  zum Vergleich: nacheinander, Dateimodus', 'dateiNacheinander', gesamt],
    ['  zum Vergleich: nacheinander, App-Modus', 'appNacheinander', gesamt],
    ['  nur Lesen (Scheiben, nacheinander), Dateimodus', 'dateiLesen', gesamt],
    ['  nur Lesen (nacheinander), App-Modus', 'appLesen', gesamt],
    ['sha256sum der Quelldatei (eigener Prozess)', 'sha256sum', bytesVideo],
    ['nur crypto.subtle.digest, 8 MiB im Speicher', 'digest', bytesVideo],
    ['nur Worker, 4 × 8 MiB in SIMD-Bahnen', 'buendel', bytesVideo],
  ];
  console.log(`\n${arg.n} Wiederholungen, warmer Cache; MB = 2^20 Bytes wie in der Seite; ` +
    `Lastmittel (1 min) am Ende: ${loadavg()[0].toFixed(2)} auf ${cpus().length} Kernen`);
  console.log('Messung'.padEnd(48) + 'Median'.padStart(10) + 'Minimum'.padStart(10) + 'MB/s (Median)'.padStart(15));
  for (const [text, art, bytes] of zeilen) {
    const m = median(zeiten[art]);
    console.log(text.padEnd(48) + (m / 1000).toFixed(2).padStart(8) + ' s' +
      (Math.min(...zeiten[art]) / 1000).toFixed(2).padStart(8) + ' s' + mbs(bytes, m).toFixed(0).padStart(15));
  }
  const rate = (art, bytes) => mbs(bytes, median(zeiten[art]));
  console.log('Verhältnis verify Dateimodus/sha256sum (MB/s): ' + (rate('datei', gesamt) / rate('sha256sum', bytesVideo)).toFixed(2));
  console.log('Verhältnis verify App-Modus/sha256sum (MB/s):  ' + (rate('app', gesamt) / rate('sha256sum', bytesVideo)).toFixed(2));
  console.log('Verhältnis verify Shell/sha256sum (MB/s):      ' + (rate('shell', gesamt) / rate('sha256sum', bytesVideo)).toFixed(2));
  console.log('Ein Kern im Dateimodus: nur Lesen (Scheiben)/sha256sum ' + (rate('dateiLesen', gesamt) / rate('sha256sum', bytesVideo)).toFixed(2) +
    ', nur digest/sha256sum ' + (rate('digest', bytesVideo) / rate('sha256sum', bytesVideo)).toFixed(2) +
    ', nur SIMD-Bahnen/sha256sum ' + (rate('buendel', bytesVideo) / rate('sha256sum', bytesVideo)).toFixed(2));
  console.log('Verhältnis verify/nacheinander (Zeit), Dateimodus: ' + (median(zeiten.datei) / median(zeiten.dateiNacheinander)).toFixed(2) +
    ', App-Modus: ' + (median(zeiten.app) / median(zeiten.appNacheinander)).toFixed(2));
  for (const [art, text] of [['datei', 'Dateimodus'], ['app', 'App-Modus'], ['shell', 'App-Modus der Shell']]) {
    ergebnis(`Prüfen: verify im ${text} (MB/s, Median)`, rate(art, gesamt).toFixed(0),
      rate('sha256sum', bytesVideo).toFixed(0) + ' (sha256sum)', rate(art, gesamt) / rate('sha256sum', bytesVideo));
  }

  return ok;
});
