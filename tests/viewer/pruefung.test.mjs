// „Datei prüfen“ mit Vorauslesen in echtem Chromium: verify mit einem Handle aus der Seite, dessen
// Lesungen sich verzögern oder scheitern lassen, und die echte Prüfung im App- und im Dateimodus.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';
import { vlServe, packen, warteAufLog, DEMO, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

const MiB = 1048576;
let ordner, browser, dienst, page;
const meldungen = [];

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(DEMO);
  page = await u.neueSeite({ fehler: meldungen, fehlerVorsatz: 'Seitenfehler: ', dialoge: meldungen });
  await page.goto(dienst.url);
});

// Ein Handle in der Seite mit Blöcken zu 4 Bytes. Jeder Satz: [pfad, Blöcke (Anzahl, ohne: ganzer
// Eintrag), Größe laut Manifest (Vorgabe: tatsächliche)]. `schaden`: beschädigte Bereiche "pfad#block"
// (ganzer Eintrag: "pfad#1"); `fehlschlag`: Bereiche, deren Lesung scheitert; `verzoegert`: ms je Bereich.
// Ergebnis: Fehler (oder Abbruchmeldung), Fortschritte und das Ereignisprotokoll (L = Lesung beginnt,
// H = Hash beginnt), alles in der Reihenfolge der Seite. Mit `summe` liefert der Handle wie im
// App-Modus die Prüfsumme selbst (L: Anfrage beginnt); die Seite hasht dann nichts. Mit `strom` liest
// er wie im Dateimodus je Eintrag einen Strom (S: Strom geöffnet, L: Block beginnt, C: Strom
// abgebrochen); 'ohneWorker' lässt keinen Worker zu, dann hasht die Seite selbst; 'workerStirbt' lässt
// jeden Worker nach dem Start sterben.
function pruefen(saetze, { schaden = [], fehlschlag = [], verzoegert = {}, summe = false, strom = false } = {}) {
  return page.evaluate(async ({ saetze, schaden, fehlschlag, verzoegert, summe, strom }) => {
    const B = 4;
    const inhalt = {}, dateien = [], kennung = new Map();
    for (const [pfad, bloecke, manifestGroesse] of saetze) {
      const groesse = bloecke === undefined ? 6 : bloecke * B - 1;  // letzter Block kürzer
      const bytes = new Uint8Array(groesse);
      for (let i = 0; i < groesse; i++) bytes[i] = (pfad.charCodeAt(0) * 31 + i) & 255;
      inhalt[pfad] = bytes;
      const satz = { pfad, groesse: manifestGroesse ?? groesse };
      const summe = async (a, b) => sha256hex(bytes.slice(a, b));
      if (bloecke === undefined) satz.sha256 = await summe(0, groesse);
      else {
        satz.bloecke = [];
        for (let i = 0; i < bloecke; i++) satz.bloecke.push(await summe(i * B, Math.min(groesse, (i + 1) * B)));
      }
      dateien.push(satz);
    }
    const ereignisse = [];
    const handle = {
      manifest: { format: 'vl3d', blockGroesse: B, dateien },
      groesse: (pfad) => (inhalt[pfad] ? inhalt[pfad].length : undefined),
      range: async (pfad, a, b) => {
        const name = pfad + '#' + (Math.floor(a / B) + 1);
        ereignisse.push('L ' + name);
        if (verzoegert[name]) await new Promise((r) => setTimeout(r, verzoegert[name]));
        if (fehlschlag.includes(name)) throw new Error('Lesefehler in Projektdatei: ' + pfad);
        const stueck = inhalt[pfad].slice(a, b);
        if (schaden.includes(name)) stueck[0] ^= 0xff;
        kennung.set(stueck, name);
        return stueck;
      },
    };
    if (summe) {
      const lesen = handle.range;
      delete handle.range;
      handle.pruefsumme = async (pfad, a, b) => {
        const stueck = await lesen(pfad, a, b);
        kennung.delete(stueck);
        return sha256hex(stueck);
      };
    }
    if (strom) {
      delete handle.range;
      const ganz = new Set(saetze.filter((x) => x[1] === undefined).map((x) => x[0]));
      handle.strom = (pfad, a, b) => {
        ereignisse.push('S ' + pfad);
        let pos = a;
        return new ReadableStream({
          type: 'bytes',
          async pull(c) {
            if (pos >= b) {
              c.close();
              if (c.byobRequest) c.byobRequest.respond(0);
              return;
            }
            const nr = Math.floor(pos / B) + 1;
            const name = pfad + '#' + nr;
            if (pos % B === 0) {
              ereignisse.push('L ' + name);
              if (verzoegert[name]) await new Promise((r) => setTimeout(r, verzoegert[name]));
              if (fehlschlag.includes(name)) {
                c.error(new Error('Lesefehler in Projektdatei: ' + pfad));
                return;
              }
            }
            // Ein ganzer Eintrag kommt in einem Stück, Blöcke einzeln.
            const stueck = inhalt[pfad].slice(pos, ganz.has(pfad) ? b : Math.min(b, nr * B));
            if (schaden.includes(name) && pos % B === 0) stueck[0] ^= 0xff;
            if (pos % B === 0) kennung.set(stueck, name);
            const v = c.byobRequest.view;
            const n = Math.min(v.byteLength, stueck.length);
            new Uint8Array(v.buffer, v.byteOffset, n).set(stueck.subarray(0, n));
            c.byobRequest.respond(n);
            pos += n;
          },
          cancel() { ereignisse.push('C ' + pfad); },
        });
      };
    }
    const worker = window.Worker;
    if (strom === 'ohneWorker') window.Worker = function () { throw new Error('verboten'); };
    // Jeder Worker beantwortet den Startauftrag und stirbt dann im Leerlauf: Fehlerereignis, keine Antwort mehr.
    if (strom === 'workerStirbt') {
      window.Worker = class {
        constructor(url) {
          this.echt = new worker(url);
          this.echt.onmessage = (e) => {
            this.onmessage(e);
            this.tot = true;
            this.onerror({ message: 'gestorben', preventDefault() {} });
          };
        }
        postMessage(nachricht, uebergeben) {
          if (!this.tot) this.echt.postMessage(nachricht, uebergeben);
        }
        terminate() { this.echt.terminate(); }
      };
    }
    const original = crypto.subtle.digest;
    const hasht = (bytes) => {
      for (const [stueck, name] of kennung) {
        if (stueck.length === bytes.length && stueck.every((x, i) => x === bytes[i])) return name;
      }
    };
    crypto.subtle.digest = function (alg, bytes) {
      if (kennung.has(bytes)) ereignisse.push('H ' + kennung.get(bytes));
      else if (strom && bytes.length) {
        const name = hasht(bytes);
        if (name) ereignisse.push('H ' + name);
      }
      return original.call(this, alg, bytes);
    };
    const fortschritte = [];
    let uhr;
    try {
      // Eine Prüfung, die nicht zu Ende kommt, zählt nach 30 s als Abbruch „hängt“.
      const haengt = new Promise((_, nein) => { uhr = setTimeout(() => nein(new Error('hängt')), 30000); });
      const fehler = await Promise.race([verify(handle, (x) => fortschritte.push(Math.round(x * 1000) / 1000)), haengt]);
      return { fehler, fortschritte, ereignisse };
    } catch (e) {
      return { abbruch: e.message, fortschritte, ereignisse };
    } finally {
      clearTimeout(uhr);
      delete crypto.subtle.digest;
      window.Worker = worker;
    }
  }, { saetze, schaden, fehlschlag, verzoegert, summe, strom });
}

// Die Hashes in ihrer Reihenfolge und, je Hash, welche Lesungen schon begonnen hatten.
const hashes = (ereignisse) => ereignisse.filter((e) => e.startsWith('H ')).map((e) => e.slice(2));
const gelesen = (ereignisse) => ereignisse.filter((e) => e.startsWith('L ')).map((e) => e.slice(2));
const vorHash = (ereignisse, name) => gelesen(ereignisse.slice(0, ereignisse.indexOf('H ' + name)));

test('Meldungen, Fortschritt und Abbruch eines Satzes wie beim Lesen nacheinander', async () => {
  const [voraus, stromVoraus] = await page.evaluate(() => [VORAUS_ANZAHL, STROM_VORAUS_ANZAHL]);
  assert.ok(voraus >= 1 && stromVoraus >= 1, 'die Prüfung liest voraus');
  // Größen: A mit 5 Blöcken 19 Bytes, mit 4 Blöcken 15; B laut Manifest 8; C 6; D 11. Ein beschädigter
  // Block und seine Nachfolger zählen nicht zum Fortschritt, ein falscher ganzer Eintrag schon.
  const faelle = [
    {
      name: 'alles unversehrt, über Satzgrenzen hinweg vorausgelesen',
      saetze: [['A', 5], ['C'], ['D', 3]],
      fehler: [],
      fortschritte: [4, 8, 12, 16, 19, 25, 29, 33, 36].map((x) => Math.round(x / 36 * 1000) / 1000),
      hashes: ['A#1', 'A#2', 'A#3', 'A#4', 'A#5', 'C#1', 'D#1', 'D#2', 'D#3'],
    },
    {
      name: 'Block 2 beschädigt, während Block 3 schon unterwegs ist',
      saetze: [['A', 5], ['D', 3]],
      schaden: ['A#2'],
      fehler: ['A: Block 2 beschädigt'],
      fortschritte: [4, 8, 12, 15].map((x) => Math.round(x / 30 * 1000) / 1000),
      hashes: ['A#1', 'A#2', 'D#1', 'D#2', 'D#3'],
    },
    {
      name: 'scheitert die Lesung eines verworfenen Blocks, zählt nur der Schaden davor',
      saetze: [['A', 5], ['D', 3]],
      schaden: ['A#2'],
      fehlschlag: ['A#3'],
      fehler: ['A: Block 2 beschädigt'],
      fortschritte: [4, 8, 12, 15].map((x) => Math.round(x / 30 * 1000) / 1000),
      hashes: ['A#1', 'A#2', 'D#1', 'D#2', 'D#3'],
    },
    {
      name: 'Lesefehler eines vorausgelesenen Blocks bricht erst ab, wenn er an der Reihe ist',
      saetze: [['A', 5], ['D', 3]],
      fehlschlag: ['A#3'],
      abbruch: 'Lesefehler in Projektdatei: A',
      fortschritte: [4, 8].map((x) => Math.round(x / 30 * 1000) / 1000),
      hashes: ['A#1', 'A#2'],
    },
    {
      name: 'Lesungen enden in anderer Reihenfolge, als sie gebraucht werden',
      saetze: [['A', 4], ['B', 2, 8], ['C'], ['D', 3]],
      verzoegert: { 'A#1': 40, 'A#2': 25, 'A#3': 5, 'C#1': 30 },
      schaden: ['C#1'],
      fehler: ['B: Größe falsch oder fehlt', 'C: Prüfsumme falsch'],
      fortschritte: [4, 8, 12, 15, 21, 25, 29, 32].map((x) => Math.round(x / 40 * 1000) / 1000),
      hashes: ['A#1', 'A#2', 'A#3', 'A#4', 'C#1', 'D#1', 'D#2', 'D#3'],
    },
  ];
  for (const f of faelle) {
    const r = await pruefen(f.saetze, f);
    // Mit Summen vom Handle: dieselben Ergebnisse und Anfragen, und kein Hash in der Seite.
    const s = await pruefen(f.saetze, { ...f, summe: true });
    assert.deepEqual(f.abbruch ? s.abbruch : s.fehler, f.abbruch ?? f.fehler, f.name + ' (Summen)');
    assert.deepEqual(s.fortschritte, f.fortschritte, f.name + ' (Summen)');
    assert.deepEqual(hashes(s.ereignisse), [], f.name + ' (Summen)');
    assert.deepEqual(gelesen(s.ereignisse), gelesen(r.ereignisse), f.name + ' (Summen)');
    // Mit Strömen (Dateimodus): dieselben Ergebnisse, je Eintrag ein Strom, der nach einem Schaden
    // abgebrochen wird; mit Workern hasht die Seite nichts, ohne hasht sie in der Reihenfolge des Plans,
    // ebenso, wenn alle Worker im Leerlauf sterben.
    for (const art of ['worker', 'ohneWorker', 'workerStirbt']) {
      const t = await pruefen(f.saetze, { ...f, strom: art });
      const wie = `${f.name} (Strom, ${art})`;
      assert.deepEqual(f.abbruch ? t.abbruch : t.fehler, f.abbruch ?? f.fehler, wie);
      assert.deepEqual(t.fortschritte, f.fortschritte, wie);
      // Vorausgelesene Blöcke werden schon gehasht, bevor feststeht, ob sie gebraucht werden.
      const gehasht = hashes(t.ereignisse);
      if (art === 'worker') assert.deepEqual(gehasht, [], wie);
      else {
        assert.deepEqual(gehasht.filter((h) => f.hashes.includes(h)), f.hashes, wie);
        assert.ok(gehasht.every((h) => gelesen(t.ereignisse).includes(h)), wie);
      }
      const stroeme = t.ereignisse.filter((e) => e.startsWith('S ')).map((e) => e.slice(2));
      assert.deepEqual(stroeme, [...new Set(stroeme)], `${wie}: ein Strom je Eintrag`);
      for (const s of f.schaden ?? []) {
        const [pfad, block] = s.split('#');
        const bloecke = f.saetze.find((x) => x[0] === pfad)[1];
        const spaeter = gelesen(t.ereignisse).filter((n) => n.startsWith(pfad + '#') && Number(n.split('#')[1]) > Number(block));
        assert.ok(spaeter.length <= stromVoraus, `${wie}: ${spaeter} nach dem Schaden gelesen`);
        // Ein gescheiterter Strom ist schon zu und wird nicht mehr abgebrochen.
        const gescheitert = (f.fehlschlag ?? []).some((n) => n.startsWith(pfad + '#'));
        if (bloecke !== undefined && Number(block) + spaeter.length < bloecke && !gescheitert) {
          assert.ok(t.ereignisse.includes('C ' + pfad), `${wie}: Strom von ${pfad} abgebrochen`);
        }
      }
    }
    assert.deepEqual(f.abbruch ? r.abbruch : r.fehler, f.abbruch ?? f.fehler, f.name);
    assert.deepEqual(r.fortschritte, f.fortschritte, f.name);
    assert.deepEqual(hashes(r.ereignisse), f.hashes, f.name);
    // Vorauslesen: vor jedem Hash hat die Lesung des nächsten Bereichs im Plan begonnen.
    const plan = gelesen(r.ereignisse);
    for (const h of hashes(r.ereignisse)) {
      const naechster = plan[plan.indexOf(h) + 1];
      if (naechster) assert.ok(vorHash(r.ereignisse, h).includes(naechster), `${f.name}: ${naechster} vor Hash ${h}`);
    }
    // Nach einem beschädigten Block liest der Satz nur noch, was schon unterwegs war.
    for (const s of f.schaden ?? []) {
      const [pfad, block] = s.split('#');
      const spaeter = plan.filter((n) => n.startsWith(pfad + '#') && Number(n.split('#')[1]) > Number(block));
      assert.ok(spaeter.every((n) => vorHash(r.ereignisse, s).includes(n)), `${f.name}: ${spaeter} erst nach dem Schaden`);
      assert.ok(spaeter.length <= voraus, `${f.name}: ${spaeter.length} Blöcke nach dem Schaden gelesen`);
    }
  }
  assert.deepEqual(meldungen, []);
});

// Der Worker rechnet Bündel in vier SIMD-Bahnen; Längen um die Grenzen des Auffüllens und der
// Kopierfenster (1 MiB), Bahnen verschieden lang und leere Bahnen, gegen den Digest des Browsers.
test('der Prüf-Worker hasht Bündel von Blöcken in vier Bahnen wie der Digest des Browsers', async () => {
  const buendel = [
    [0, 1, 55, 56],
    [57, 63, 64, 65],
    [119, 120, 128, 1000],
    [MiB - 1, MiB, MiB + 64 + 3, 3 * MiB + 7],
    [8 * MiB, 8 * MiB, 8 * MiB, 5 * MiB + 100],
    [2 * MiB, 70],
    [0, 0, 200],
  ];
  const r = await page.evaluate(async (buendel) => {
    const w = new Worker('pruefworker.js');
    const antwort = () => new Promise((ja) => { w.onmessage = (e) => ja(e.data); });
    const ergebnisse = [];
    try {
      for (const [nr, laengen] of buendel.entries()) {
        const auftraege = laengen.map((n, j) => {
          const puffer = new ArrayBuffer(n + 13);
          const b = new Uint8Array(puffer);
          for (let i = 0; i < b.length; i++) b[i] = (i * 131 + (i >> 9) + j * 7 + nr) & 255;
          return { puffer, laenge: n };
        });
        const erwartet = await Promise.all(auftraege.map(async ({ puffer, laenge }) =>
          sha256hex(new Uint8Array(puffer, 0, laenge))));
        const kommt = antwort();
        w.postMessage({ nr, auftraege }, auftraege.map((a) => a.puffer));
        const a = await kommt;
        ergebnisse.push({ nr: a.nr, simd: a.simd, fehler: a.fehler, gleich: (a.summen || []).map((s, i) => hexVon(s) === erwartet[i]),
          puffer: a.puffer.map((p) => p.byteLength) });
      }
    } finally {
      w.terminate();
    }
    return ergebnisse;
  }, buendel);
  r.forEach((e, nr) => {
    const wie = `Bündel ${buendel[nr]}`;
    assert.equal(e.fehler, undefined, wie);
    assert.equal(e.nr, nr, `${wie}: Antwort zum Auftrag`);
    assert.equal(e.simd, true, wie);
    assert.deepEqual(e.gleich, buendel[nr].map(() => true), wie);
    assert.deepEqual(e.puffer, buendel[nr].map((n) => n + 13), `${wie}: Puffer zurück`);
  });
});

test('ein Satz in „dateien“, der kein Objekt ist, bricht mit verständlicher Meldung ab, bevor gelesen wird', async () => {
  const r = await page.evaluate(async () => {
    const gelesen = [];
    const handle = {
      manifest: { format: 'vl3d', blockGroesse: 4, dateien: [{ pfad: 'a', groesse: 1, sha256: '' }, null, 7] },
      groesse: () => 1,
      range: async (pfad) => { gelesen.push(pfad); return new Uint8Array(1); },
    };
    try {
      return { fehler: await verify(handle, () => {}), gelesen };
    } catch (e) {
      return { abbruch: e.message, gelesen };
    }
  });
  assert.deepEqual(r, { abbruch: 'manifest.json: Satz 2 in „dateien“ ist kein Objekt', gelesen: [] });
});

// 20 MiB in drei Blöcken, der zweite beschädigt, dazu ein Foto danach im Manifest.
function beschaedigtesProjekt(name) {
  const video = Buffer.alloc(20 * MiB);
  for (let i = 0; i < video.length; i++) video[i] = (i * 7 + (i >> 20)) & 255;
  const datei = packen(ordner, name, {
    'project.json': JSON.stringify({ name: 'Prüfprojekt', leitungen: [{ id: 'L1', achse: [[0, 0, -2], [10, 0, -2]] }] }),
    'video/L1.mp4': video,
    'zz/foto.jpg': 'JPEG',
  });
  const b = readFileSync(datei);
  const start = b.indexOf(Buffer.from('video/L1.mp4')) + 'video/L1.mp4'.length + 20;
  b[start + 8 * MiB + 4711] ^= 0xff;
  writeFileSync(datei, b);
  return datei;
}

test('Datei prüfen im App- und im Dateimodus: Block 2 beschädigt, Balken beim ersten Block, Foto geprüft', async () => {
  const datei = beschaedigtesProjekt('schaden');
  const eigenerDienst = await vlServe(datei);
  try {
    for (const modus of ['app', 'datei']) {
      const fehlerSeite = [];
      const seite = await neueSeite(browser, { fehler: fehlerSeite, dialoge: fehlerSeite });
      try {
        if (modus === 'app') await seite.goto(eigenerDienst.url + '#app');
        else {
          await seite.goto(eigenerDienst.url);
          await seite.setInputFiles('#file', datei);
        }
        await warteAufLog(seite, /Quelle: /);
        // Das Foto steht im Manifest hinter dem Video: nach dem Schaden wird es noch geprüft.
        const r = await seite.evaluate(async () => {
          const { VL } = window.__vl.state();
          const dateien = VL.manifest.dateien;
          const gesamt = dateien.reduce((s, d) => s + d.groesse, 0);
          const ohneVideo = dateien.filter((d) => d.pfad !== 'video/L1.mp4').reduce((s, d) => s + d.groesse, 0);
          document.querySelector('#check').click();
          return { gesamt, ohneVideo, reihenfolge: dateien.map((d) => d.pfad) };
        });
        const zeile = await warteAufLog(seite, /BESCHÄDIGT|unversehrt|abgebrochen/, 60000);
        assert.match(zeile, /\] BESCHÄDIGT: video\/L1\.mp4: Block 2 beschädigt$/, modus);
        assert.equal(r.reihenfolge.at(-1), 'zz/foto.jpg', modus);
        const wert = await seite.evaluate(() => document.querySelector('#prog').value);
        assert.ok(Math.abs(wert - (r.ohneVideo + 8 * MiB) / r.gesamt) < 1e-6, `${modus}: Balken bei ${wert}`);
        assert.deepEqual(fehlerSeite, [], modus);
      } finally {
        await seite.close();
      }
    }
  } finally {
    eigenerDienst.beenden();
  }
});

// Das Ergebnis der Prüfung steht über dem Plan, nicht nur im Protokoll unten in der Seitenleiste.
test('Datei prüfen: das Ergebnis als Meldung über dem Plan, schließbar, weg beim nächsten Projekt', async () => {
  const faelle = [
    { datei: DEMO, art: 'ok', text: /^Alle \d+ Dateien unversehrt \(\d+\.\d s\)$/ },
    { datei: beschaedigtesProjekt('ueber_plan'), art: 'err', text: /^BESCHÄDIGT: video\/L1\.mp4: Block 2 beschädigt$/ },
  ];
  const seite = await neueSeite(browser, { fehler: meldungen, dialoge: meldungen });
  try {
    await seite.goto(dienst.url);
    for (const f of faelle) {
      await seite.setInputFiles('#file', f.datei);
      await seite.waitForFunction((n) => window.__vl.state().VL?.file.name === n, basename(f.datei));
      // Das Öffnen nimmt die Meldung der vorigen Prüfung weg.
      assert.equal(await seite.evaluate(() => document.querySelector('#planMeldung')?.hidden ?? true), true, f.datei);
      await seite.click('#check');
      // Während der Prüfung ohne Farbe, danach ok oder err.
      await seite.waitForFunction(() => document.querySelector('#planMeldung').className !== '', null, { timeout: 60000 });
      const m = await seite.evaluate(() => {
        const el = document.querySelector('#planMeldung');
        const r = el.getBoundingClientRect(), buehne = document.querySelector('#stage').getBoundingClientRect();
        const mitte = document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2);
        return { text: el.querySelector('.pmZeile').textContent, art: el.className, rolle: el.getAttribute('role'),
          sichtbar: !el.hidden && r.width > 0 && el.contains(mitte),
          ueberPlan: r.left >= buehne.left && r.right <= buehne.right && r.top >= buehne.top && r.bottom <= buehne.bottom };
      });
      assert.match(m.text, f.text);
      assert.deepEqual([m.art, m.rolle, m.sichtbar, m.ueberPlan], [f.art, 'status', true, true], f.datei);
    }
    // Esc auf dem Knopf der Meldung schließt sie.
    await seite.focus('#planMeldung .pmZu');
    await seite.keyboard.press('Escape');
    assert.equal(await seite.evaluate(() => document.querySelector('#planMeldung').hidden), true);
    assert.deepEqual(meldungen, []);
  } finally {
    await seite.close();
  }
});
