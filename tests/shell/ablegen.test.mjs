// ablegen.test.mjs – die echte Shell unter Xvfb: Dateien, echt (XDND) aus einer eigenen Ziehquelle auf das
// Fenster gezogen. Austauschdateien, erkannt am Inhalt, importiert die Shell mit Fortschritt in der Seite und
// öffnet das Ergebnis; eine Projektdatei öffnet wie ein Doppelklick; eine Mischung oder fremdes XML bekommt eine Meldung.
// WebKit gibt der Seite bei einer Ablage aus einem anderen Programm keine Dateien: es zählt, was die Shell merkte.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { copyFileSync, mkdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { BAU, DEMO, TITEL, arbeitsordner, bisDa, hauptfenster, logMit, treiberStarten, warte } from './fenster.mjs';
import { isybauExport } from '../viewer/isybau_daten.mjs';

const ZIEH_QUELLE = join(BAU, 'tests', 'shell', 'zieh_quelle');
// Die Ziehquelle liegt rechts neben dem Hauptfenster (1400 breit, oben links), beide ganz auf dem Schirm.
const QUELLE = { x: 1500, y: 100 };

// Ein kleiner DWA-M-150-Export: zwei Knoten mit Lage und Höhen, eine Haltung dazwischen.
const DWA = `<?xml version="1.0" encoding="UTF-8"?>
<DATA>
<FD><FD001>04-2010</FD001><FD002>D</FD002></FD>
<KG><KG001>S10</KG001><KG201>3500010,5</KG201><KG202>5800000,0</KG202><KG204>101,0</KG204><KG211>2,0</KG211></KG>
<KG><KG001>S11</KG001><KG201>3500040,5</KG201><KG202>5800000,0</KG202><KG204>100,5</KG204><KG211>2,0</KG211></KG>
<HG><HG001>D1</HG001><HG003>S10</HG003><HG004>S11</HG004><HG307>300</HG307></HG>
</DATA>
`;

let ordner;
before(() => { ordner = realpathSync(arbeitsordner()); });
after(() => rmSync(ordner, { recursive: true, force: true }));

// Startet die Ziehquelle mit diesen Dateien und wartet, bis ihr Fenster steht; liefert Prozess und Zeilen.
async function quelleStarten(treiber, pfade) {
  const kind = spawn(ZIEH_QUELLE, [String(QUELLE.x), String(QUELLE.y), ...pfade],
    { env: treiber.xEnv, stdio: ['ignore', 'pipe', 'inherit'] });
  const zeilen = [];
  kind.stdout.setEncoding('utf8');
  kind.stdout.on('data', (d) => zeilen.push(...d.split('\n').filter(Boolean)));
  await bisDa(() => (zeilen.includes('bereit') ? true : undefined), 'Ziehquelle bereit');
  return { kind, zeilen };
}

// Zieht mit der Maus wie ein Mensch aus der Ziehquelle auf den Punkt (x, y) des Bildschirms und lässt los:
// erst über die Schwelle, ab der GTK ein Ziehen beginnt, dann in Schritten, damit das Ziel jeden sieht.
async function ziehen(treiber, x, y) {
  const maus = (...a) => treiber.x('xdotool', ...a.map(String));
  maus('mousemove', QUELLE.x + 100, QUELLE.y + 100);
  await warte(200);
  maus('mousedown', 1);
  for (const [dx, dy] of [[4, 4], [12, 12], [30, 30]]) {
    maus('mousemove', QUELLE.x + 100 + dx, QUELLE.y + 100 + dy);
    await warte(100);
  }
  for (let i = 1; i <= 8; ++i) {
    maus('mousemove', Math.round(QUELLE.x + 130 + (x - QUELLE.x - 130) * i / 8), Math.round(QUELLE.y + 130 + (y - QUELLE.y - 130) * i / 8));
    await warte(100);
  }
  maus('mousemove', x + 3, y + 3);
  await warte(400);
  maus('mouseup', 1);
}

// Eine Shell unter WebDriver, in die jeder Fall eine Ablage macht; `ablauf` bekommt die Sitzung, eine Funktion,
// die die Pfade auf die Mitte des Plans zieht, und eine, die den Titel des Hauptfensters liest.
async function mitAblage(ablauf) {
  const daten = arbeitsordner();
  const treiber = await treiberStarten(daten);
  try {
    const s = await treiber.sitzung([]);
    await logMit(s, /gestartet/);
    const plan = await s.ausfuehren("const r = document.getElementById('stage').getBoundingClientRect();" +
      'return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]');
    // Das Hauptfenster vor dem ersten Ziehen: danach hat das Programm auch GTKs unsichtbares Fenster des Ziehens.
    const fenster = hauptfenster(treiber);
    const titel = () => (treiber.x('xprop', '-id', fenster.id, '_NET_WM_NAME').match(/= "(.*)"/) || [])[1];
    const ablegen = async (pfade) => {
      const geo = treiber.x('xwininfo', '-id', fenster.id);
      const links = Number(geo.match(/Absolute upper-left X:\s+(-?\d+)/)[1]);
      const oben = Number(geo.match(/Absolute upper-left Y:\s+(-?\d+)/)[1]);
      const quelle = await quelleStarten(treiber, pfade);
      try {
        await ziehen(treiber, links + plan[0], oben + plan[1]);
        await bisDa(() => (quelle.zeilen.some((z) => z === 'abgelegt' || z.startsWith('abgebrochen')) ? true : undefined),
          'Ende des Ziehens');
        assert.ok(quelle.zeilen.includes('abgelegt'), quelle.zeilen.join('\n'));
      } finally {
        quelle.kind.kill('SIGTERM');
      }
    };
    await ablauf(s, ablegen, titel);
  } finally {
    treiber.beenden();
    rmSync(daten, { recursive: true, force: true });
  }
}

const protokoll = (s) => s.ausfuehren('return window.__vl.state().log');
const geoeffnet = (s) => s.ausfuehren('const st = window.__vl.state(); return st.P ? [st.VL.quelle, st.P.leitungen.map((l) => l.id)] : null');

test('Abgelegte Austauschdateien: Import in der Shell mit Fortschritt über dem Plan, dann das Projekt; am Inhalt erkannt', async () => {
  const isybau = isybauExport(join(ordner, 'isybau'));
  // Dieselbe DWA-M-150-Datei unter einem Namen, der nichts über ihren Inhalt sagt.
  mkdirSync(join(ordner, 'dwa'));
  const dwa = join(ordner, 'dwa', 'kanal_export.dat');
  writeFileSync(dwa, DWA);
  await mitAblage(async (s, ablegen, titel) => {
    // Der Fortschritt über dem Plan wird mitgeschrieben, während der Import läuft: jeder Text, den die
    // Meldung bekam, aus den Änderungen selbst – folgen zwei Texte ohne Pause, sähe ein Blick auf die
    // Meldung nur den letzten.
    await s.ausfuehren(`window.__testMeldungen = [];
      new MutationObserver((aenderungen) => {
        for (const a of aenderungen) {
          if (!a.target.closest || !a.target.closest('#planMeldung .pmZeile')) continue;
          for (const n of a.addedNodes) if (n.nodeType === 3) window.__testMeldungen.push(n.data);
        }
      }).observe(document.getElementById('stage'), { subtree: true, childList: true });`);
    await ablegen([isybau, dwa]);
    await bisDa(() => (titel() === 'ISYBAU_2013.xml – ' + TITEL ? true : undefined), 'Titel des Imports');
    const offen = await bisDa(async () => (await geoeffnet(s)) ?? undefined, 'Projekt geöffnet');
    assert.deepEqual([offen[0], offen[1].sort()], ['App (Doppelklick / Öffnen mit)', ['D1', 'H1', 'H2']]);
    const log = await protokoll(s);
    for (const zeile of ['Öffne die abgelegten Dateien …', 'Import: wandle ' + isybau + ' in ein Projekt um',
      'Import: wandle ' + dwa + ' in ein Projekt um', 'Import: Leitungen: 3']) assert.ok(log.some((z) => z.endsWith('] ' + zeile)), zeile + '\n' + log.join('\n'));
    const meldungen = await s.ausfuehren('return window.__testMeldungen');
    // Während des Imports: die Zeile des Anfangs und darunter die jüngste Zeile der Shell.
    assert.ok(meldungen.some((m) => /^Öffne die abgelegten Dateien …\n(Lese|Film wandeln|Schreibe|Packe|Import: ).*$/.test(m)),
      meldungen.join('\n'));
    assert.equal(meldungen.at(-1), 'Importiert: ISYBAU_2013.xml', meldungen.join('\n'));
  });
});

test('Abgelegt: eine Mischung und fremdes XML bekommen ihre Meldung, eine Projektdatei öffnet wie ein Doppelklick', async () => {
  mkdirSync(join(ordner, 'gemischt'));
  const demo = join(ordner, 'gemischt', 'demo.vl3d');
  copyFileSync(DEMO, demo);
  const dwa = join(ordner, 'gemischt', 'netz.xml');
  writeFileSync(dwa, DWA);
  const fremd = join(ordner, 'gemischt', 'fremd.xml');
  writeFileSync(fremd, '<?xml version="1.0"?>\n<!-- kein Austausch -->\n<KanalDaten xmlns="urn:beispiel:anderes"><Haltung/></KanalDaten>\n');
  await mitAblage(async (s, ablegen, titel) => {
    const faelle = [
      { pfade: [dwa, demo], meldung: 'Austauschdateien (ISYBAU-XML, DWA-M 150) lassen sich nur unter sich zusammen ' +
        'importieren, nicht mit „demo.vl3d“. Bitte „netz.xml“ ohne die anderen Dateien öffnen.' },
      // Die Meldung des Imports, der fremdes XML ablehnt.
      { pfade: [fremd], meldung: fremd + ' ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum ' },
    ];
    for (const f of faelle) {
      await ablegen(f.pfade);
      const meldung = await bisDa(() => s.meldung(), 'Meldung');
      assert.ok(meldung.startsWith('Abgelegte Dateien können nicht geöffnet werden:\n' + f.meldung), meldung);
      await s.meldungSchliessen();
      assert.equal(await geoeffnet(s), null);
      assert.equal(titel(), TITEL);
    }
    const log = await protokoll(s);
    assert.ok(!log.some((z) => /Import: wandle .*netz\.xml/.test(z)), log.join('\n'));

    // Eine Projektdatei öffnet die Shell wie ein Startargument.
    const bisher = log.length;
    await ablegen([demo]);
    const offen = await bisDa(async () => (await geoeffnet(s)) ?? undefined, 'Projektdatei geöffnet');
    assert.equal(offen[0], 'App (Doppelklick / Öffnen mit)');
    await bisDa(() => (titel() === 'demo.vl3d – ' + TITEL ? true : undefined), 'Titel der Projektdatei');
    const danach = (await protokoll(s)).slice(bisher);
    assert.ok(!danach.some((z) => /FEHLER/.test(z)), danach.join('\n'));
  });
});
