// Seitenkern und Module: die eine Modulliste baut die Skript-Marken der Seite, und ein neues Modul
// trägt sich an den benannten Stellen des Kerns ein, ohne dass der Kern es nennt. Das Probemodul hier
// ist eine Moduldatei wie jede andere; es schreibt mit, wann der Kern es ruft.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { execFileSync, spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { WURZEL, BAU, packen } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

const SEITE_BAUEN = join(BAU, 'src', 'seite', 'seite-bauen');

// Die Module in der Reihenfolge der Liste in src/seite/CMakeLists.txt.
function modulListe() {
  const text = readFileSync(join(WURZEL, 'src', 'seite', 'CMakeLists.txt'), 'utf8');
  return text.match(/^set\(seiten_module ([^)]*)\)/m)[1].trim().split(/\s+/);
}

const skriptMarken = (html) => [...html.matchAll(/<script src="([^"]+)\.js"><\/script>/g)].map((m) => m[1]);

const PROBE = `
// probe.js – ein Modul, das sich an jeder Stelle des Seitenkerns einträgt und mitschreibt.
'use strict';
const probeLog = [];
ANS.probe = true;
(function probeEinrichten() {
  leisteEintragen(['schalter', 'probe', '', 'Probe ein-/ausblenden', ['Probe: AUS', 'Probe: AN']], { vor: 'trenner' });
  seitenAbschnitt('probe', 'Probe', { id: 'probeBox', inhalt: 'probe', nach: 'wechsel' });
  beitragen('zuruecksetzen', () => probeLog.push('zuruecksetzen'));
  beitragen('auswahl', (l) => { probeLog.push('auswahl ' + l.id); document.querySelector('#probe').textContent = l.id; });
  beitragen('leeren', () => { probeLog.push('leeren'); document.querySelector('#probe').textContent = ''; });
  beitragen('modus', (l) => probeLog.push('modus ' + ANS.modus + ' ' + l.id));
  beitragen('feststellungen', () => probeLog.push('feststellungen ' + document.querySelectorAll('#events .ev').length));
  beitragen('feststellungsZeile', (zeile, l, e) => {
    const b = document.createElement('button');
    b.className = 'probe';
    b.textContent = l.id + ' ' + e.code;
    zeile.appendChild(b);
  });
  beitragen('leiste', () => probeLog.push('leiste'));
  beitragen('festesNetz', {
    schluessel: () => [ANS.probe],
    bauen: (bs) => { probeLog.push('festesNetz'); if (ANS.probe) bs.line([[0, 5, 0], [10, 5, 0]], 0.05, [1, 0, 0]); },
  });
  beitragen('sanierungsNetz', (l) => probeLog.push('sanierungsNetz ' + l.id));
  beitragen('zeichnen', () => probeLog.push('zeichnen ' + (gl.getParameter(gl.CURRENT_PROGRAM) === prog)));
  // Rang 3: der Name einer anderen Leitung (Rang 2) am selben Ort geht vor.
  beitragen('beschriftungsRang', { klasse: 'probe', rang: 3 });
  beitragen('beschriftungen', (k) => {
    const liste = new BeschriftungsListe();
    const q = project([5, 0, 0]);
    if (ANS.probe && q[2] > 0) liste.push(beschriftungBei(q, k, 'probe', 'Probe <b>', { titel: 'Titel' }));
    return liste;
  });
  beitragen('schichten', () => {
    const el = document.querySelector('#labels .probe');
    probeLog.push('schichten ' + (el ? el.style.visibility || 'sichtbar' : 'keine'));
  });
})();
`;

const PROJEKT = {
  name: 'Probe',
  leitungen: [
    { id: 'A', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10,
      feststellungen: [{ station: 2, code: 'BAB', text: 'Riss' }, { station: 6, code: 'BBA', text: 'Wurzel' }] },
    { id: 'B', achse: [[0, 20, 0], [10, 20, 0]], inspektionslaenge: 10 },
  ],
};

let seite;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  seite = s;
});

test('Eine Modulliste: die gebaute Seite lädt die Module in der Reihenfolge der Liste in CMake', () => {
  const gebaut = readFileSync(join(BAU, 'viewer', 'index.html'), 'utf8');
  assert.deepEqual(skriptMarken(gebaut), modulListe());
  assert.ok(modulListe().length > 5);
  assert.ok(!readFileSync(join(WURZEL, 'viewer', 'index.html'), 'utf8').includes('<script src='), 'die Vorlage nennt kein Modul');
});

test('seite-bauen: ein Name mehr in der Liste ist eine Skript-Marke mehr, an ihrer Stelle nach dem Hauptskript', () => {
  const { ordner } = seite;
  const vorlage = join(ordner, 'vorlage.html'), haupt = join(ordner, 'haupt.js'), ziel = join(ordner, 'ziel.html');
  writeFileSync(vorlage, '<body>\n<!-- @haupt -->\n<!-- @module -->\n</body>\n');
  writeFileSync(haupt, 'const kern = 1;\n');
  const module = [...modulListe(), 'probe'];
  execFileSync(SEITE_BAUEN, ['html', vorlage, ziel, '0.0', module.join(','), haupt]);
  const html = readFileSync(ziel, 'utf8');
  assert.deepEqual(skriptMarken(html), module);
  assert.ok(html.indexOf('const kern = 1;') < html.indexOf('<script src="massn.js">'));
  const letztes = modulListe().at(-1);
  assert.ok(html.endsWith(`<script src="${letztes}.js"></script>\n<script src="probe.js"></script>\n</body>\n`), html.slice(-120));

  writeFileSync(vorlage, '<body>\n<!-- @haupt -->\n</body>\n');
  const ohne = spawnSync(SEITE_BAUEN, ['html', vorlage, ziel, '0.0', 'massn', haupt], { encoding: 'utf8' });
  assert.equal(ohne.status, 1);
  assert.match(ohne.stderr, /Marke <!-- @module --> fehlt in der Vorlage/);
});

test('Ein neues Modul: eingetragen an jeder Stelle, gerufen vom Kern zur rechten Zeit', async () => {
  const { page, ordner, dienst } = seite;
  // Geladen wie jedes Modul, als Skriptdatei vom Dienst der Seite.
  await page.route('**/probe.js', (anfrage) => anfrage.fulfill({ body: PROBE, contentType: 'text/javascript; charset=utf-8' }));
  await page.addScriptTag({ url: dienst.url + 'probe.js' });
  await page.setInputFiles('#file', packen(ordner, 'probe', { 'project.json': JSON.stringify(PROJEKT) }));
  await page.waitForFunction(() => window.__vl.state().P && window.__vl.state().P.name === 'Probe');

  const r = await page.evaluate(() => {
    const schritte = {};
    const schritt = (name, f) => {
      probeLog.length = 0;
      f();
      schritte[name] = [...probeLog];
    };
    schritte.oeffnen = [...probeLog];
    const leiste = [...document.querySelector('#toolbar').children];
    const knopf = document.querySelector('#toolbar [data-schalter="probe"]');
    const lage = { vorTrenner: leiste[leiste.indexOf(knopf) + 1].className, text: knopf.textContent, an: knopf.classList.contains('active') };
    schritt('waehlen', () => selectLine(1));
    const box = document.querySelector('#probeBox');
    const abschnitt = { davor: box.previousElementSibling.querySelector('#wechsel') !== null,
      kopf: box.firstElementChild.outerHTML, inhalt: document.querySelector('#probe').textContent };
    schritt('zeichnen', () => draw());
    const label = document.querySelector('#labels .probe');
    const name = [...document.querySelectorAll('#labels > span')].find((s) => s.textContent.startsWith('A · '));
    const beschriftung = { text: label.textContent, titel: label.title, kinder: label.children.length,
      probe: label.style.visibility, nameVonA: name.style.visibility };
    schritt('modus', () => modusWaehlen('sanierung'));
    const ecken = vertCount;
    schritt('schalter', () => knopf.click());
    const weniger = ecken - vertCount;
    const ausText = knopf.textContent;
    schritt('zeilen', () => selectLine(0));
    const zeilen = [...document.querySelectorAll('#events .ev')].map((z) => z.lastElementChild.className + ':' + z.lastElementChild.textContent);
    schritt('leeren', () => seitenleisteLeeren());
    let unbekannt = null;
    try { beitragen('gibtEsNicht', () => {}); } catch (e) { unbekannt = e.message; }
    const geleert = document.querySelector('#probe').textContent;
    return { schritte, lage, abschnitt, geleert, beschriftung, weniger, ausText, zeilen, unbekannt };
  });

  // Beim Öffnen: erst zurücksetzen, dann die Leiste, das feste Netz, die Auswahl der ersten Leitung.
  assert.deepEqual(r.schritte.oeffnen.slice(0, 6), ['zuruecksetzen', 'leiste', 'festesNetz', 'auswahl A', 'feststellungen 2', 'feststellungen 2']);
  assert.deepEqual(r.lage, { vorTrenner: 'trenner', text: 'Probe: AN', an: true });
  // Die Eingaben des festen Netzes sind dieselben: es bleibt, nur Auswahl und Liste folgen.
  assert.deepEqual(r.schritte.waehlen, ['auswahl B', 'feststellungen 0']);
  assert.deepEqual(r.abschnitt, { davor: true, kopf: '<h2>Probe</h2>', inhalt: 'B' });
  assert.deepEqual(r.schritte.zeichnen, ['zeichnen true', 'schichten hidden']);
  assert.deepEqual(r.beschriftung, { text: 'Probe <b>', titel: 'Titel', kinder: 0, probe: 'hidden', nameVonA: '' });
  assert.deepEqual(r.schritte.modus, ['leiste', 'sanierungsNetz A', 'sanierungsNetz B', 'modus sanierung B', 'feststellungen 0']);
  // Der Schalter des Moduls ändert eine Eingabe seines festen Netzes: das wird neu gebaut, ohne die Linie.
  assert.deepEqual(r.schritte.schalter, ['leiste', 'festesNetz', 'sanierungsNetz A', 'sanierungsNetz B']);
  assert.ok(r.weniger > 0, 'die Linie des Probemoduls fehlt danach im Netz');
  assert.equal(r.ausText, 'Probe: AUS');
  assert.deepEqual(r.zeilen, ['probe:A BAB', 'probe:A BBA']);
  assert.deepEqual(r.schritte.leeren, ['festesNetz', 'sanierungsNetz A', 'sanierungsNetz B', 'leeren']);
  assert.equal(r.geleert, '');
  assert.equal(r.unbekannt, 'Unbekannte Beitragsstelle: gibtEsNicht');
  assert.deepEqual(fehler, []);
});
