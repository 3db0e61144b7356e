// austausch.test.mjs – die echte Shell: Austauschdateien im Dateidialog der Seite gewählt werden in der Shell
// importiert und geöffnet (Titel, Zeilen des Imports, Meldung des Imports); eine Datei, die nicht durch den
// Dialog der Shell kam, importiert sie nicht.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdirSync, readdirSync, realpathSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  SHELL, TITEL, arbeitsordner, bisDa, hauptfenster, logMit, programmDialog, treiberStarten, warte,
} from './fenster.mjs';
import { isybauExport, isybauXml } from '../viewer/isybau_daten.mjs';

let ordner;
before(() => { ordner = arbeitsordner(); });
after(() => rmSync(ordner, { recursive: true, force: true }));

const NICHT_GEWAEHLT = 'Diese Datei wurde in diesem Fenster nicht gewählt oder hineingezogen: ';

test('Eine Datei, die WebDriver dem Dateifeld gibt, kam nicht durch den Dialog der Shell: kein Import', async () => {
  const xml = isybauExport(join(ordner, 'webdriver'));
  const daten = arbeitsordner();
  const treiber = await treiberStarten(daten);
  try {
    const s = await treiber.sitzung([]);
    await logMit(s, /gestartet/);
    await s.dateiGeben('#file', xml);
    assert.equal(await bisDa(() => s.meldung(), 'Meldung'),
      'Austauschdatei kann nicht importiert werden:\n' + NICHT_GEWAEHLT + 'ISYBAU_2013.xml');
    await s.meldungSchliessen();
    const log = await logMit(s, /FEHLER: /);
    assert.ok(log.some((z) => z.includes('Importiere ISYBAU_2013.xml …')), log.join('\n'));
    assert.ok(log.some((z) => z.endsWith('FEHLER: ' + NICHT_GEWAEHLT + 'ISYBAU_2013.xml')), log.join('\n'));
    // Auch unmittelbar über die Brücke: kein Name, den der Nutzer nicht gab.
    const abgelehnt = await s.asynchron("const fertig = arguments[arguments.length - 1];" +
      "window.__vlBruecke.invoke('vl_austausch_oeffnen', { namen: ['ISYBAU_2013.xml'] })" +
      ".then(() => fertig('importiert'), (f) => fertig(f.message));");
    assert.equal(abgelehnt, NICHT_GEWAEHLT + 'ISYBAU_2013.xml');
    assert.equal(hauptfenster(treiber).titel, TITEL);
    assert.equal(existsSync(join(daten, 'cache', 'velorin-viewer', 'isybau')), false);
  } finally {
    treiber.beenden();
    rmSync(daten, { recursive: true, force: true });
  }
});

// Die Shell ohne WebDriver: unter Automation beantwortet WebKit den Dateidialog selbst, nur ohne zeigt die
// Shell ihren eigenen. Die Lage des Knopfes misst vorher eine Sitzung mit derselben Fenstergröße.
test('Im Dialog der Shell gewählt: Import mit seinen Zeilen, Titel der XML; eine kaputte mit der Meldung des Imports', async () => {
  const xml = isybauExport(join(realpathSync(ordner), 'dialog'));
  mkdirSync(join(ordner, 'kaputt'));
  const kaputt = join(realpathSync(ordner), 'kaputt', 'kaputt.xml');
  writeFileSync(kaputt, isybauXml({}).slice(0, 400), 'latin1');
  const daten = arbeitsordner();
  const treiber = await treiberStarten(daten);
  let shell = null;
  try {
    const s = await treiber.sitzung([]);
    await logMit(s, /gestartet/);
    const knopf = await s.ausfuehren("const r = document.querySelector('label[for=file]').getBoundingClientRect();" +
      'return [Math.round(r.x + r.width / 2), Math.round(r.y + r.height / 2)]');
    await s.schliessen();
    await treiber.shellEnde();

    const fehler = [];
    shell = spawn(SHELL, [], { env: treiber.xEnv, stdio: ['ignore', 'ignore', 'pipe'], detached: true });
    let rest = '';
    shell.stderr.setEncoding('utf8');
    shell.stderr.on('data', (d) => {
      const teile = (rest + d).split('\n');
      rest = teile.pop();
      fehler.push(...teile);
    });
    const fenster = await bisDa(() => hauptfenster(treiber), 'Hauptfenster');
    const geo = treiber.x('xwininfo', '-id', fenster.id);
    const links = Number(geo.match(/Absolute upper-left X:\s+(-?\d+)/)[1]);
    const oben = Number(geo.match(/Absolute upper-left Y:\s+(-?\d+)/)[1]);

    const waehlen = async (pfad) => {
      // Die Seite lädt, während das Fenster schon steht: klicken, bis der Dialog da ist.
      const dialog = await bisDa(async () => {
        treiber.x('xdotool', 'mousemove', String(links + knopf[0]), String(oben + knopf[1]), 'click', '1');
        await warte(1500);
        return programmDialog(treiber);
      }, 'Dateidialog der Shell');
      treiber.x('xdotool', 'windowfocus', '--sync', dialog.id, 'key', 'ctrl+l');
      treiber.x('xdotool', 'type', '--delay', '20', pfad);
      // Die Vervollständigung des Ortsfelds kann die erste Eingabetaste nehmen.
      await bisDa(async () => {
        if (programmDialog(treiber)?.id !== dialog.id) return true;
        treiber.x('xdotool', 'windowfocus', '--sync', dialog.id, 'key', 'Return');
        await warte(1000);
        return undefined;
      }, 'Dateidialog geschlossen');
    };

    const faelle = [
      { pfad: kaputt, titel: TITEL, zeile: /^Velorin Viewer: .*kaputt\.xml/ },
      { pfad: xml, titel: 'ISYBAU_2013.xml – ' + TITEL, zeile: /^Import: Leitungen: 2$/ },
    ];
    for (const f of faelle) {
      fehler.length = 0;
      await waehlen(f.pfad);
      await bisDa(() => (fehler.some((z) => f.zeile.test(z)) ? true : undefined), 'Zeile ' + f.zeile + ' auf stderr')
        .catch((e) => { throw new Error(e.message + ':\n' + fehler.join('\n')); });
      assert.ok(fehler.some((z) => z === 'Import: wandle ' + f.pfad + ' in ein Projekt um'), fehler.join('\n'));
      if (f.titel === TITEL) {
        // Die Meldung des Imports zeigt die Seite im Dialog des Programms; die Eingabetaste schließt ihn.
        const meldung = await bisDa(() => programmDialog(treiber), 'Meldung der Seite');
        assert.equal(meldung.titel, TITEL);
        treiber.x('xdotool', 'windowfocus', '--sync', meldung.id, 'key', 'Return');
        await bisDa(() => (programmDialog(treiber) ? undefined : true), 'Meldung geschlossen');
      }
      await bisDa(() => (hauptfenster(treiber)?.titel === f.titel ? true : undefined), 'Titel ' + f.titel);
    }
    const imCache = readdirSync(join(daten, 'cache', 'velorin-viewer', 'isybau'));
    assert.equal(imCache.filter((n) => n.startsWith('ISYBAU_2013-') && n.endsWith('.vl3d')).length, 1, imCache.join(', '));
  } finally {
    if (shell && shell.exitCode === null) process.kill(-shell.pid, 'SIGTERM');
    treiber.beenden();
    rmSync(daten, { recursive: true, force: true });
  }
});
