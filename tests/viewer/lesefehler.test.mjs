// Lesefehler mitten in einer Antwort: ein Ordovan-Server, der den Link während des Lesens ablaufen
// lässt (403) oder jede Antwort nach der Hälfte abbricht. Video, Foto und PDF zeigen danach die
// Meldung, die der Lesedienst für ein Byte desselben Eintrags gibt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { createServer } from 'node:http';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { vlServe, packen, warteAufLog, WURZEL, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

const ABGELAUFEN = 'Der Link ist abgelaufen oder ungültig. Bitte im Ordovan erneut auf „Im Velorin Viewer öffnen“ tippen.';
const DEMO_QUELLE = join(WURZEL, 'beispiele', 'demo');

let ordner, browser, datei, bytes, spannen;

const PROJEKT = {
  name: 'Lesefehler',
  leitungen: [{ id: 'L1', achse: [[0, 0, -2], [20, 0, -2]], inspektionslaenge: 20, dn: 200, material: 'PVC',
    videos: [{ pfad: 'video/L1.mp4', zuordnung: 'Dateiname' }],
    feststellungen: [{ station: 4, code: 'BAB', text: 'Riss', foto: 'foto/riss.jpg' }] }],
  dokumente: [{ id: 'd1', titel: 'Haltungsbericht', datei: 'doc/bericht.pdf', original: 'bericht.pdf', leitung: 'L1' }],
};

// Datenbereiche [von, bis) der gespeicherten Einträge, aus den lokalen Köpfen des Containers.
function datenSpannen(b) {
  const aus = {};
  for (let o = 0; b.readUInt32LE(o) === 0x04034b50;) {
    const groesse = b.readUInt32LE(o + 18), n = b.readUInt16LE(o + 26), extra = b.readUInt16LE(o + 28);
    const name = b.toString('utf8', o + 30, o + 30 + n);
    const von = o + 30 + n + extra;
    aus[name] = [von, von + groesse];
    o = von + groesse;
  }
  return aus;
}

// Ein Ordovan-Server auf 127.0.0.1 mit einer Störung für Bereiche in den Bytes [von, bis): „ablauf“
// bricht die erste Antwort dort nach der Hälfte ab und antwortet danach auf alles mit 403; „abbruch“ bricht jede
// Antwort dort nach der Hälfte ab, auch eine über ein einziges Byte (dann vor dem ersten).
function ordovanServer(stoerung) {
  let abgelaufen = false;
  const server = createServer((req, res) => {
    if (abgelaufen) { res.writeHead(403).end(); return; }
    const m = /^bytes=(\d+)-(\d*)$/.exec(req.headers.range || '');
    if (!m) { res.writeHead(200, { 'Content-Length': bytes.length }).end(bytes); return; }
    const a = Number(m[1]), e = m[2] === '' ? bytes.length - 1 : Math.min(Number(m[2]), bytes.length - 1);
    res.writeHead(206, { 'Content-Range': `bytes ${a}-${e}/${bytes.length}`, 'Content-Length': e - a + 1 });
    const [von, bis] = stoerung.spanne;
    // Nur Lesen im Eintrag selbst; das Fenster am Dateiende beim Öffnen kann in ihm beginnen.
    if (a >= von && e < bis) {
      if (stoerung.art === 'ablauf') abgelaufen = true;
      res.write(bytes.subarray(a, a + Math.floor((e - a + 1) / 2)), () => res.destroy());
      return;
    }
    res.end(bytes.subarray(a, e + 1));
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    link: 'velorin://oeffnen?url=' + encodeURIComponent(`http://127.0.0.1:${server.address().port}/api/vl3d/p.vl3d`) + '&name=Lesefehler.vl3d',
    beenden: () => new Promise((r) => { server.closeAllConnections(); server.close(r); }),
  })));
}

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  datei = packen(ordner, 'lesefehler', {
    'project.json': JSON.stringify(PROJEKT),
    'video/L1.mp4': readFileSync(join(DEMO_QUELLE, 'video', 'L1.mp4')),
    'foto/riss.jpg': readFileSync(join(DEMO_QUELLE, 'foto', 'L1_001.jpg')),
    'doc/bericht.pdf': readFileSync(join(DEMO_QUELLE, 'doc', 'haltung_s1_s2.pdf')),
  });
  bytes = readFileSync(datei);
  spannen = datenSpannen(bytes);
});

const VERBINDUNG = /^Verbindung abgebrochen: \S/;
const PDF = (m) => (t) => t.startsWith('PDF kann nicht angezeigt werden: ') && m(t.slice('PDF kann nicht angezeigt werden: '.length));
const gleich = (soll) => (t) => t === soll;
const passt = (muster) => (t) => muster.test(t);

// [Eintrag, Störung, wie die Seite ihn liest (in der Seite), wo die Meldung steht, Prüfung des Texts]
const FAELLE = [
  ['video/L1.mp4', 'ablauf', 'video.muted = true; video.play().catch(() => {})', '#vinfo', gleich(ABGELAUFEN)],
  ['video/L1.mp4', 'abbruch', 'video.muted = true; video.play().catch(() => {})', '#vinfo', passt(VERBINDUNG)],
  ['foto/riss.jpg', 'ablauf', "document.querySelector('#events .evb').click()", '#foto .err', gleich(ABGELAUFEN)],
  ['foto/riss.jpg', 'abbruch', "document.querySelector('#events .evb').click()", '#foto .err', passt(VERBINDUNG)],
  ['doc/bericht.pdf', 'ablauf', 'oeffnePdf(P.dokumente[0])', '#pdfSeiten .pdffehler', PDF(gleich(ABGELAUFEN))],
  ['doc/bericht.pdf', 'abbruch', 'oeffnePdf(P.dokumente[0])', '#pdfSeiten .pdffehler', PDF(passt(VERBINDUNG))],
];

for (const [eintrag, art, lesen, ort, pruefen] of FAELLE) {
  test(`${eintrag}, Link ${art === 'ablauf' ? 'läuft mitten im Lesen ab' : 'bricht jede Antwort ab'}: die Seite zeigt die Meldung des Lesedienstes`, { timeout: 90000 }, async () => {
    const ordovan = await ordovanServer({ art, spanne: spannen[eintrag] });
    const dienst = await vlServe(ordovan.link, { zeilen: [] });
    const fehler = [];
    const page = await neueSeite(browser, { fehler, viewport: { width: 1400, height: 900 } });
    try {
      await page.goto(dienst.url + '#app');
      await warteAufLog(page, /^\[.*\] 3D: /);
      // Nicht auf das Lesen warten: ein PDF ohne Bytes wird nie fertig.
      if (lesen) await page.evaluate((a) => { eval(a); }, lesen);
      const text = async () => page.evaluate((o) => { const el = document.querySelector(o); return el ? el.textContent : null; }, ort);
      let zuletzt = null;
      for (let i = 0; i < 200; i++) {
        zuletzt = await text();
        if (zuletzt !== null && pruefen(zuletzt)) break;
        await page.waitForTimeout(100);
      }
      assert.ok(zuletzt !== null && pruefen(zuletzt), ort + ': ' + zuletzt);
      assert.deepEqual(fehler, []);
    } finally {
      await page.close();
      dienst.beenden();
      await ordovan.beenden();
    }
  });
}
