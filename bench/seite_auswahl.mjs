// seite_auswahl.mjs – Bedienschritt samt Bild auf dem großen Messprojekt (beispiele/erzeugen/gross.py)
// gegen dieselben Schritte auf der Demo, im selben Chromium-Lauf:
//  - Leitung wählen und ihr Bild zeichnen (selectLine, dann draw mit Beschriftungen), Skriptzeit,
//    Median; Ziel: groß höchstens 10 × Demo;
//  - Modus wechseln, Beschriftung schalten, Klassenfilter klicken, je mit dem Bild danach; Ziel: je
//    höchstens 50 ms auf dem großen Projekt.
// Die GPU wartet außerhalb der Zeitnahme (gl.finish), so zählt nur, was die Seite selbst rechnet.
// Mit -p schreibt Chromiums Profiler je gemessenem Schritt mit (console.profile, über CDP), und die
// Ausgabe nennt je Projekt die Funktionen mit der meisten Eigenzeit in den gemessenen Schritten.
//
// Aufruf: node bench/seite_auswahl.mjs [-n WIEDERHOLUNGEN] [-p] [-e 'ARGUMENTE FÜR gross.py']
// Bauordner mit vl-serve, vl3d-pack und beispiele/demo.vl3d: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, liste, merker, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';
import { DEMO, vlServe, warteAufLog } from '../tests/viewer/hilfe.mjs';

const arg = argumente("node bench/seite_auswahl.mjs [-n WIEDERHOLUNGEN] [-p] [-e 'ARGUMENTE FÜR gross.py']",
  { n: zahl('-n', 20, 1), profil: merker('-p'), erzeuger: liste('-e') });

// In der Seite: jeder Schritt k mit dem Bild danach, Skriptzeit; zuvor stehen zwei Bilder, danach
// wartet die GPU ungemessen. Gewählt werden Leitungen mit gewöhnlich vielen Feststellungen (die eine
// mit 100.000 misst seite_gross.mjs).
// `teile`: Namen globaler Funktionen, deren Zeit je Schritt eigens gezählt wird (Aufschlüsselung).
async function schritteMessen({ n, teile, profil }) {
  const { obererMedian, dauer, zweiBilder } = window.__bench;
  const echt = {}, zeit = {};
  for (const f of teile) {
    echt[f] = window[f];
    window[f] = function () {
      const t = performance.now();
      try { return echt[f].apply(this, arguments); } finally { zeit[f] += performance.now() - t; }
    };
  }
  const alle = leitungen();
  const normale = alle.map((l, i) => i).filter((i) => feststellungen(alle[i]).length < 1000);
  async function messen(schritt) {
    const zeiten = [], anteile = Object.fromEntries(teile.map((f) => [f, []]));
    for (let k = 0; k < n; k++) {
      await zweiBilder();
      for (const f of teile) zeit[f] = 0;
      if (profil) console.profile('schritt');
      zeiten.push(dauer(() => {
        schritt(k);
        draw();
      }));
      if (profil) console.profileEnd('schritt');
      for (const f of teile) anteile[f].push(zeit[f]);
      gl.finish();
    }
    return { median: obererMedian(zeiten), max: Math.max(...zeiten),
      anteile: teile.map((f) => [f, obererMedian(anteile[f])]) };
  }
  const aus = { ...(await window.__bench.bedienschritte(messen, normale)), leitungen: alle.length };
  aus.beschriftungen = document.querySelector('#labels').children.length;
  for (const f of teile) window[f] = echt[f];
  return aus;
}

// Eigenzeit je Funktion aus CDP-Profilen (eines je gemessenem Schritt), die größten zuerst.
function eigenzeiten(profile, wieviele = 12) {
  const summe = new Map();
  for (const { nodes, samples, timeDeltas } of profile) {
    const nachId = new Map(nodes.map((k) => [k.id, k]));
    samples.forEach((id, i) => {
      const f = nachId.get(id).callFrame;
      const name = (f.functionName || '(anonym)') + (f.url ? ' ' + f.url.split('/').pop() + ':' + (f.lineNumber + 1) : '');
      summe.set(name, (summe.get(name) || 0) + (timeDeltas[i] || 0) / 1000);
    });
  }
  const gesamt = [...summe.values()].reduce((a, b) => a + b, 0);
  return { gesamt, oben: [...summe].sort((a, b) => b[1] - a[1]).slice(0, wieviele) };
}

async function projektMessen(page, name) {
  const profile = [];
  if (arg.profil) {
    const cdp = await page.context().newCDPSession(page);
    cdp.on('Profiler.consoleProfileFinished', ({ profile: p }) => profile.push(p));
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', { interval: 200 });
  }
  const r = await page.evaluate(schritteMessen, { n: arg.n, teile: TEILE, profil: arg.profil });
  if (arg.profil) {
    // Die Profile kommen als Ereignisse nach; eines je Schritt und Wiederholung.
    for (let w = 0; profile.length < SCHRITTE.length * arg.n && w < 100; w++) await new Promise((r) => setTimeout(r, 100));
    const { gesamt, oben } = eigenzeiten(profile);
    zeile(name + ': Profil, Eigenzeit gesamt', msText(gesamt));
    for (const [f, ms] of oben) zeile('  ' + f.slice(0, 46), msText(ms) + ' (' + (100 * ms / gesamt).toFixed(0) + ' %)');
  }
  zeile(name + ': Leitungen / Beschriftungen im Layer', r.leitungen + ' / ' + r.beschriftungen);
  return r;
}

// Was in einem Schritt samt Bild Zeit kostet: Nachführen des Netzes, Größe der Zeichenfläche (liest
// das Layout: hier zahlt das Bild, was der Schritt im Dokument geändert hat), Zeichnen der Rohre, die
// Beschriftungen (Einträge bauen, in den Layer setzen, entzerren, die Fotos der Schäden danach),
// Leitungs- und Feststellungsliste.
const TEILE = ['netzAktualisieren', 'zeichenflaecheAnpassen', 'netzZeichnen', 'labelsZeichnen', 'planBeschriftungsListe',
  'labelsSetzen', 'entzerren', 'schadenBilder', 'leitungsListe', 'feststellungsListe'];

const SCHRITTE = [['waehlen', 'Leitung wählen'], ['modus', 'Modus Bestand/Schäden'], ['schrift', 'Beschriftung schalten'],
  ['filter', 'Klassenfilter klicken']];

const datei = grossProjekt(arg.erzeuger);
if (arg.erzeuger.length) zeile('Erzeuger mit', arg.erzeuger.join(' '));
await seitenMessung(datei, async ({ planSeite, neueSeite }) => {
  const gross = await projektMessen(await planSeite(1800000), 'groß');
  const demoDienst = await vlServe(DEMO);
  let demo;
  try {
    const page = await neueSeite();
    await page.goto(demoDienst.url + '#app');
    await warteAufLog(page, /^\[.*\] 3D: /);
    demo = await projektMessen(page, 'Demo');
    await page.close();
  } finally {
    demoDienst.beenden();
  }
  for (const [k, name] of SCHRITTE) {
    zeile(name + ', Anteile groß/Demo:', '');
    zeile('', gross[k].anteile.map(([f, ms], i) =>
      f + ' ' + ms.toFixed(1) + '/' + demo[k].anteile[i][1].toFixed(1)).join(', '));
  }
  for (const [k, name] of SCHRITTE) {
    zeile(name + ' + Bild, groß / Demo (' + arg.n + ')', msText(gross[k].median) + ' / ' + msText(demo[k].median) +
      ' (längster groß ' + msText(gross[k].max) + ')');
  }
  ergebnis('Großes Projekt: Leitung wählen und Bild, Skriptzeit (Median, Ziel ≤ 10 × Demo)', msText(gross.waehlen.median),
    msText(demo.waehlen.median) + ' (Demo)', gross.waehlen.median / demo.waehlen.median);
  for (const [k, name] of SCHRITTE) {
    ergebnis('Großes Projekt: ' + name + ' und Bild, Skriptzeit (Median, Ziel ≤ 50 ms)', msText(gross[k].median),
      '50 ms', gross[k].median / 50);
  }
});
