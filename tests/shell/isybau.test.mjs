// isybau.test.mjs – die echte Shell mit einer ISYBAU- oder DWA-M-150-Datei als Startargument: umgewandelt im Cache,
// Titel mit dem Namen der XML, Netz und Feststellungen in der Seite, Sprung im gewandelten Film;
// XML-Dateien, die der Import nicht liest, mit seiner Meldung im eigenen Dialog und auf stderr.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  BAU, TITEL, arbeitsordner, bildschirmLesen, bildschirmfoto, bisDa, hauptfenster, logMit, mitShell, oeffnenGescheitert,
  programmDialog, streuung, treiberStarten,
} from './fenster.mjs';
import { H1_FESTSTELLUNGEN, isybauExport, isybauXml } from '../viewer/isybau_daten.mjs';

let ordner;
before(() => { ordner = arbeitsordner(); });
after(() => rmSync(ordner, { recursive: true, force: true }));

test('ISYBAU-Datei im Fenster: Titel, Netz, Feststellungen und Sprung im gewandelten Film', async () => {
  const xml = isybauExport(join(ordner, 'export'));
  const daten = arbeitsordner();
  try {
    await mitShell([xml], async (treiber, s) => {
      await bisDa(() => (hauptfenster(treiber)?.titel === 'ISYBAU_2013.xml – ' + TITEL ? true : undefined),
        'Titel mit dem Namen der XML');
      const log = await logMit(s, /^\[.*\] 3D: 2 Leitungen/);
      assert.ok(log.some((z) => /Quelle: App \(Doppelklick \/ Öffnen mit\) · ISYBAU_2013\.xml /.test(z)), log.join('\n'));
      assert.ok(!log.some((z) => /FEHLER/.test(z)), log.join('\n'));

      // Das Projekt liegt im Cache unter XDG_CACHE_HOME der Shell.
      const imCache = readdirSync(join(daten, 'cache', 'velorin-viewer', 'isybau'));
      assert.equal(imCache.filter((n) => n.endsWith('.vl3d')).length, 1, imCache.join(', '));

      const stand = await s.ausfuehren(`const P = window.__vl.state().P;
        return { ids: P.leitungen.map((l) => l.id), gewaehlt: P.leitungen[sel].id,
          zeilen: [...document.querySelectorAll('#events .ev button.evb')].map((b) => b.textContent) };`);
      assert.deepEqual(stand.ids, ['H1', 'H2']);
      assert.equal(stand.gewaehlt, 'H1');
      assert.equal(stand.zeilen.length, H1_FESTSTELLUNGEN.length);
      H1_FESTSTELLUNGEN.forEach((f, i) => assert.ok(stand.zeilen[i].includes(' · ' + f.code + ' · '), stand.zeilen[i]));
      assert.match(stand.zeilen[1], /Längsriss an der Muffe, Prüfung nötig/);

      // Wahl und Sprung: Lage am Umfang, dann steht der gewandelte Film (H.264 über GStreamer) an
      // der XML-Zeit der Feststellung.
      await s.ausfuehren("document.querySelector('#events .ev:nth-child(2) button.evb').click()");
      assert.match(await s.ausfuehren("return document.querySelector('#vinfo').textContent"), / · Lage 2–4 Uhr /);
      const sprung = await s.asynchron(`const fertig = arguments[arguments.length - 1];
        const v = document.querySelector('#video');
        const melden = () => { v.pause(); fertig([v.currentTime, v.videoWidth, v.error && v.error.code]); };
        const warten = () => (v.readyState >= 1 ? springen() : v.addEventListener('loadedmetadata', springen, { once: true }));
        const springen = () => {
          v.addEventListener('seeked', melden, { once: true });
          document.querySelector('#events .ev:nth-child(3) button.jump').click();
        };
        v.addEventListener('error', () => fertig(['Fehler', v.error && v.error.code]));
        warten();`);
      const ziel = H1_FESTSTELLUNGEN[2].sek;
      assert.equal(sprung[2], null, 'Videofehler ' + sprung);
      assert.equal(sprung[1], 320);
      assert.ok(sprung[0] >= ziel - 0.05 && sprung[0] < ziel + 1.5, 'Filmzeit ' + sprung[0]);
      assert.ok(statSync(await bildschirmfoto(treiber, s, 'fenster-isybau.png')).size > 10000);
    }, daten);
  } finally {
    rmSync(daten, { recursive: true, force: true });
  }
});

// Eine kleine DWA-M-150-Datei (Fassung 2010) mit Dezimalkomma: zwei Schächte, eine Haltung, eine Inspektion.
const DWA_XML = '<?xml version="1.0" encoding="ISO-8859-1"?>\n<DATA><FD><FD001>04-2010</FD001><FD002>D</FD002></FD>' +
  '<KG><KG001>S1</KG001><KG201>3512345,0</KG201><KG202>5700100,0</KG202><KG204>100,5</KG204><KG211>2,5</KG211></KG>' +
  '<KG><KG001>S2</KG001><KG201>3512375,0</KG201><KG202>5700100,0</KG202><KG204>100,3</KG204><KG211>2,6</KG211></KG>' +
  '<HG><HG001>H1</HG001><HG003>S1</HG003><HG004>S2</HG004><HG304>STZ</HG304><HG307>300</HG307>' +
  '<HI><HI101>I</HI101><HI104>02.04.2024</HI104><HZ><HZ001>0,0</HZ001><HZ002>BCD</HZ002></HZ>' +
  '<HZ><HZ001>7,5</HZ001><HZ002>BAB</HZ002><HZ003>1</HZ003><HZ208>2</HZ208><HZ010>Riss im K\xE4mpfer</HZ010></HZ>' +
  '<HZ><HZ001>30,0</HZ001><HZ002>BCE</HZ002></HZ></HI></HG></DATA>\n';

test('DWA-M-150-Datei im Fenster: am Inhalt erkannt, Netz und Feststellungen in der Seite', async () => {
  const o = join(ordner, 'dwa');
  mkdirSync(o, { recursive: true });
  const xml = join(o, 'Kanal Süd.xml');
  writeFileSync(xml, Buffer.from(DWA_XML, 'latin1'));
  await mitShell([xml], async (treiber, s) => {
    await logMit(s, /^\[.*\] 3D: 1 Leitungen/);
    assert.equal(hauptfenster(treiber).titel, 'Kanal Süd.xml – ' + TITEL);
    const stand = await s.ausfuehren(`const l = window.__vl.state().P.leitungen[0];
      return { id: l.id, material: l.material, texte: l.feststellungen.map((f) => f.text), klasse: l.feststellungen[1].klasse,
        inspektionen: l.inspektionen.length };`);
    assert.deepEqual(stand, { id: 'H1', material: 'Steinzeug', klasse: 'B', inspektionen: 1,
      texte: ['Anfangsknoten', 'Rissbildung, Rissbreite 1 mm, Zustandsklasse 2 – Riss im Kämpfer', 'Endknoten'] });
  });
});

test('ISYBAU-Datei ohne Haltung mit Lage: Titel bleibt, Seite meldet die Meldung des Imports', async () => {
  const xml = join(ordner, 'nur_schaechte.xml');
  writeFileSync(xml, Buffer.from(isybauXml({ nurSchaechte: true }), 'latin1'));
  await mitShell([xml], async (treiber, s) => {
    const text = await oeffnenGescheitert(s);
    assert.match(text, /^Keine Haltung mit Lage/);
    assert.equal(hauptfenster(treiber).titel, TITEL);
  });
});

test('Kopf der Seite ohne Liegenschaft: der Name der XML wie im Titel', async () => {
  const o = join(ordner, 'ohne-name');
  mkdirSync(o, { recursive: true });
  const xml = join(o, 'Stammdaten ohne Namen.xml');
  writeFileSync(xml, Buffer.from(isybauXml({ liegenschaft: '' }), 'latin1'));
  await mitShell([xml], async (treiber, s) => {
    await logMit(s, /^\[.*\] 3D: 2 Leitungen/);
    assert.equal(await s.ausfuehren("return document.querySelector('#projname').textContent"), 'Stammdaten ohne Namen.xml');
    assert.equal(hauptfenster(treiber).titel, 'Stammdaten ohne Namen.xml – ' + TITEL);
  });
});

test('XML, die der Import nicht liest: seine Meldung im Dialog des Programms und auf stderr', async () => {
  const xml = join(ordner, 'netz_fremd.xml');
  writeFileSync(xml, '<?xml version="1.0" encoding="UTF-8"?>\n<KanalDaten xmlns="urn:beispiel:anderes-format"><Haltung/></KanalDaten>\n');
  const meldung = xml + ' ist weder eine ISYBAU-XML-Datei (Wurzel „Identifikation“ im Namensraum ' +
    'http://www.ofd-hannover.la/Identifikation oder http://www.bfr-abwasser.de) noch eine DWA-M-150-Datei ' +
    '(Wurzel „DATA“ mit dem Kopf „FD“, der in FD001 die Fassung nennt)';
  const daten = arbeitsordner();
  const zeilen = [];
  const treiber = await treiberStarten(daten, { zeilen });
  try {
    const s = await treiber.sitzung([xml]);
    assert.equal(await bisDa(() => s.meldung(), 'Meldung der Seite'), 'Projektdatei kann nicht geöffnet werden:\n' + meldung);
    // Ein Dialog des Programms über dem Hauptfenster, mit dessen Namen als Titel, nicht WebKits
    // „JavaScript - vlapp://…“; gezeichnet, kein schwarzes Rechteck.
    const dialog = await bisDa(() => programmDialog(treiber), 'Dialog des Programms');
    assert.equal(dialog.titel, TITEL);
    mkdirSync(join(BAU, 'tests', 'shell'), { recursive: true });
    const bild = join(BAU, 'tests', 'shell', 'dialog-meldung.png');
    const gezeichnet = await bisDa(() => (streuung(bildschirmLesen(treiber, bild), dialog) > 0.05 ? true : undefined),
      'Dialog gezeichnet');
    assert.ok(gezeichnet);
    await s.meldungSchliessen();
    assert.equal(programmDialog(treiber), undefined);
    const log = await logMit(s, /FEHLER: /);
    assert.ok(log.some((z) => z.endsWith('FEHLER: ' + meldung)), log.join('\n'));
    assert.ok(zeilen.includes(TITEL + ': ' + meldung), zeilen.join('\n'));
  } finally {
    treiber.beenden();
    rmSync(daten, { recursive: true, force: true });
  }
});
