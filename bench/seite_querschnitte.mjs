// seite_querschnitte.mjs – Querschnitte des Rohrkörpers (rohrQuerschnitte) gegen die genaue Regel mit
// 9 Querschnitten an jedem inneren Punkt, beides im selben Lauf in derselben Seite:
//  - Vertexindizes, die ein Bild des großen Messprojekts (bench/grossprojekt.mjs) zeichnet (Ziel ≤ 1/5);
//  - Bildschirmfotos der Demo (Plan, Draufsicht, Schäden, Innenansicht jeder Leitung) mit beiden
//    Regeln, verglichen mit ImageMagick `compare -metric AE` (Ziel: 0 Bildpunkte verschieden), und die
//    Rohrkörper aller Achsen, die die Seitentests in ihre Projekte schreiben, Bit für Bit (Ziel: 0 anders);
//  - ein dichter Hausanschluss nah im Plan und seine Innenansicht mit beiden Regeln: verschiedene
//    Bildpunkte mit und ohne 5 % Farbunschärfe; die Fotos zum Ansehen in <bau>/bilder-querschnitte/.
// Gibt Zahlen aus; scheitert, wenn die Seite einen Fehler meldet oder compare fehlt.
//
// Aufruf: node bench/seite_querschnitte.mjs [-e 'ARGUMENTE FÜR gross.py']
// Bauordner mit vl-serve, vl3d-pack und der Demo: VL_BAU (Vorgabe build/).
import { spawnSync } from 'node:child_process';
import { mkdirSync, readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { BAU, DEMO, WURZEL, vlServe, warteAufLog } from '../tests/viewer/hilfe.mjs';
import { querschnitteGenau } from '../tests/viewer/querschnitte_genau.mjs';
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, liste, seitenMessung } from './seitenmessung.mjs';
import { ergebnis, zeile } from './ergebnis.mjs';

const { erzeuger } = argumente("node bench/seite_querschnitte.mjs [-e 'ARGUMENTE FÜR gross.py']", { erzeuger: liste('-e') });
const ziel = process.env.VL_BILDER || join(BAU, 'bilder-querschnitte');
mkdirSync(ziel, { recursive: true });
const zahlText = (n) => n.toLocaleString('de-DE');

// Verschiedene Bildpunkte zweier PNG: compare schreibt die Zahl auf stderr (Rückgabe 0 gleich, 1 verschieden).
function verschieden(a, b, unschaerfe = null) {
  const args = ['-metric', 'AE', ...(unschaerfe ? ['-fuzz', unschaerfe] : []), a, b, 'null:'];
  const r = spawnSync('compare', args, { encoding: 'utf8' });
  if (r.status !== 0 && r.status !== 1) throw new Error('compare: ' + (r.error || r.stderr));
  return Number(r.stderr.trim().split(/\s/)[0]);
}

// Vertexindizes eines Bildes des Plannetzes: Abschnitte mit Indexliste und Kugelinstanzen, ohne die
// Erweiterungen die schlichte Eckenliste.
function gezeichneteIndizes() {
  if (!gpuNetz) return vertCount;
  let n = 0;
  for (const a of gpuNetz.abschnitte) for (const [, k] of a.bereiche) n += k;
  for (const N of [6, 8]) { const v = kugelVorlagen[N]; if (v && v.n) n += v.anzahl * v.n; }
  return n;
}

// Fotos einer Folge von Ansichten mit beiden Regeln; Rückgabe je Ansicht die Dateien.
// Ansichten sind [Name, zeigen, Ausschnitt oder null]; `anfangen` stellt vor jedem Durchgang denselben
// Zustand der Seite her (die Demo lädt neu: Beschriftungen und Knöpfe hängen an der Bedienung davor).
// Durchgänge: genaue Regel, die der Seite, und mit `kontrolle` noch einmal die genaue – was zwischen
// den beiden genauen abweicht, hängt nicht an der Regel. Rückgabe je Ansicht die Dateien.
async function beideRegeln(page, name, ansichten, { anfangen = async () => {}, kontrolle = false } = {}) {
  const fotos = ansichten.map(([teil]) => ({ teil }));
  const durchgaenge = [['genau', true], ['ist', false], ...(kontrolle ? [['kontrolle', true]] : [])];
  for (const [art, genau] of durchgaenge) {
    await anfangen();
    await querschnitteGenau(page, genau);
    await page.evaluate(() => { buildMesh(); if (typeof I !== 'undefined') I.netz = null; redraw(); });
    for (const [k, [teil, zeigen, ausschnitt]] of ansichten.entries()) {
      await zeigen();
      // Ohne Zeiger über und Fokus auf den Knöpfen: deren Rahmen hängen an der Bedienung davor.
      await page.mouse.move(0, 0);
      await page.evaluate(() => { if (document.activeElement) document.activeElement.blur(); return window.__bench.zweiBilder(); });
      const datei = join(ziel, name + '-' + teil + (art === 'ist' ? '' : '-' + art) + '.png');
      const clip = ausschnitt ? await page.locator(ausschnitt).boundingBox() : undefined;
      await page.screenshot({ path: datei, clip });
      fotos[k][art] = datei;
    }
  }
  return fotos;
}

// Die Achsen, die die Seitentests als Zahlenlisten in ihre Projekte schreiben (außer denen der Tests
// der Querschnitte, die eigens kleine Knicke haben), je mit DN 150, 300 und 1000.
function testAchsen() {
  const ordner = join(WURZEL, 'tests', 'viewer');
  const aus = [];
  for (const datei of readdirSync(ordner).filter((d) => d.endsWith('.mjs') && !d.startsWith('querschnitte'))) {
    for (const m of readFileSync(join(ordner, datei), 'utf8').matchAll(/achse:\s*(\[\s*\[[-\d.,\s[\]e]*\]\s*\])/g)) {
      let achse = null;
      try { achse = JSON.parse(m[1]); } catch { continue; }
      if (achse.length >= 2 && achse.every((p) => Array.isArray(p) && p.length === 3)) aus.push(achse);
    }
  }
  return aus;
}

// Rohrkörper jeder Achse als Bits der Eckdaten, mit der Regel, die gerade in der Seite gilt.
const koerperBits = (page, achsen) => page.evaluate((achsen) => achsen.flatMap((achse) => [150, 300, 1000].map((dn) => {
  const p = new NetzPuffer();
  rohrNetz({ id: 'T', dn, achse }, 1, p, []);
  return Array.from(new Uint32Array(p.fertig().ecken.buffer)).join(',');
})), achsen);

const innenBei = (page, i, anteil) => async () => {
  await page.evaluate(([i, anteil]) => {
    window.__vl.innen.schliesse();
    selectLine(i);
    document.querySelector('#innenBtn').click();
    window.__vl.innen.setzeMeter(innenLaenge(leitungen()[i]) * anteil);
  }, [i, anteil]);
  await page.waitForTimeout(500);
};
const innenZu = (page) => page.evaluate(() => window.__vl.innen.schliesse());

const datei = grossProjekt(erzeuger);
await seitenMessung(datei, async ({ planSeite, neueSeite }) => {
  // Demo: jedes Bild mit beiden Regeln gleich.
  const demo = await vlServe(DEMO);
  try {
    const page = await neueSeite();
    await page.goto(demo.url + '#app');
    await warteAufLog(page, /^\[.*\] 3D: /);
    const n = await page.evaluate(() => leitungen().length);
    const ansichten = [
      ['plan', () => page.evaluate(() => ansicht('start'))],
      ['oben', () => page.evaluate(() => ansicht('oben'))],
      ['schaden', () => page.evaluate(() => { ansicht('start'); modusWaehlen('schaden'); })],
      // Die Innenansicht ohne das Video daneben, das beim Öffnen lädt.
      ...Array.from({ length: n }, (_, i) => ['innen' + i, innenBei(page, i, 0.5), '#igl']),
    ];
    const neu = async () => { await page.reload(); await warteAufLog(page, /^\[.*\] 3D: /); };
    let anders = 0, rauschen = 0;
    for (const f of await beideRegeln(page, 'demo', ansichten, { anfangen: neu, kontrolle: true })) {
      // Gegen das nähere der beiden Bilder der genauen Regel: im Modus „Schäden“ weichen schon diese voneinander ab.
      const ae = Math.min(verschieden(f.genau, f.ist), verschieden(f.kontrolle, f.ist)), kontrolle = verschieden(f.genau, f.kontrolle);
      zeile('Demo ' + f.teil + ': verschiedene Bildpunkte', ae + ' (genau gegen genau: ' + kontrolle + ')');
      anders += ae;
      rauschen += kontrolle;
    }
    ergebnis('Demo: verschiedene Bildpunkte gegen die genaue Regel (' + ansichten.length + ' Bilder, Ziel 0)', String(anders),
      rauschen + ' (genaue Regel gegen sich selbst)', anders === rauschen ? 1 : anders / rauschen);
    const achsen = testAchsen();
    await querschnitteGenau(page, true);
    const genau = await koerperBits(page, achsen);
    await querschnitteGenau(page, false);
    const ist = await koerperBits(page, achsen);
    const abweichend = ist.filter((x, k) => x !== genau[k]).length;
    zeile('Achsen der Seitentests (DN 150, 300, 1000)', achsen.length + ' Achsen, ' + abweichend + ' von ' + ist.length + ' Körpern anders');
    ergebnis('Seitentests: Rohrkörper mit anderen Eckdaten als mit der genauen Regel (Ziel 0)', String(abweichend),
      ist.length + ' (Körper)', abweichend / ist.length);
    await page.close();
  } finally {
    demo.beenden();
  }

  // Großes Projekt: Vertexindizes je Bild mit beiden Regeln.
  const page = await planSeite(1800000);
  const zaehlen = async (genau) => {
    await querschnitteGenau(page, genau);
    await page.evaluate(() => buildMesh());
    return page.evaluate(gezeichneteIndizes);
  };
  const genau = await zaehlen(true), ist = await zaehlen(false);
  zeile('Vertexindizes je Bild, genaue Regel', zahlText(genau));
  zeile('Vertexindizes je Bild, Regel der Seite', zahlText(ist));
  ergebnis('Großes Projekt: Vertexindizes je Bild (Ziel ≤ 0,2)', zahlText(ist), zahlText(genau) + ' (genaue Regel)', ist / genau);

  // Der längste Hausanschluss nah im Plan und innen; die Verschiebung der Wand gegen die Größe eines
  // Bildpunkts im Abstand der Kamera.
  const ha = await page.evaluate(() => {
    const L = leitungen();
    let lang = 0;
    L.forEach((l, i) => { if (l.achse.length > L[lang].achse.length) lang = i; });
    const l = L[lang], b = rohrBahn(l), r = innenRadius(dnWert(l.dn));
    const { zahl } = rohrQuerschnitte(b, () => r);
    let rho = 0;
    zahl.forEach((z, i) => { if (z === 1) rho = Math.max(rho, bogenRadius(b, i)); });
    const zahlen = [0, 1, 9].map((z) => zahl.slice(1, -1).filter((x) => x === z).length);
    return { i: lang, id: String(l.id), punkte: l.achse.length, rho, zahlen, L: b.L };
  });
  zeile('Hausanschluss', ha.id + ': ' + ha.punkte + ' Punkte, Querschnitte 0/1/9 an ' + ha.zahlen.join(' / ') + ' Punkten');
  const abstand = 3;
  const nah = () => page.evaluate(([i, d]) => {
    window.__vl.innen.schliesse();
    selectLine(i);
    const l = leitungen()[i];
    cam.target = pointAt(l, innenLaenge(l) * 0.37);
    cam.dist = d;
    redraw();
  }, [ha.i, abstand]);
  const bildpunkt = await page.evaluate((d) => (2 * d * Math.tan(0.4)) / gl.drawingBufferHeight, abstand);
  // Die Wand liegt an einem Knick mit einem Querschnitt höchstens ρ/2 neben der genauen; sonst 1 mm.
  zeile('Wand verschoben höchstens / Bildpunkt in ' + abstand + ' m', (Math.max(ha.rho / 2, 0.001) * 1000).toFixed(1) + ' mm / ' + (bildpunkt * 1000).toFixed(1) + ' mm');
  for (const f of await beideRegeln(page, 'hausanschluss', [['nah', nah], ['innen', innenBei(page, ha.i, 0.37), '#igl']])) {
    const ae = verschieden(f.genau, f.ist), unscharf = verschieden(f.genau, f.ist, '5%');
    const alle = Number(spawnSync('identify', ['-format', '%[fx:w*h]', f.ist], { encoding: 'utf8' }).stdout);
    zeile('Hausanschluss ' + f.teil + ': verschieden / über 5 %', ae + ' / ' + unscharf + ' von ' + zahlText(alle) + ' Bildpunkten');
    // Innen fährt die Kamera auf der begradigten Bahn statt im Zickzack der Messpunkte: ein anderes Bild, kein Ziel.
    const was = f.teil === 'nah' ? 'Ziel ≤ 1 % des Bilds' : 'Bahn begradigt, ohne Ziel';
    ergebnis('Hausanschluss ' + f.teil + ': Bildpunkte über 5 % verschieden (' + was + ')', String(unscharf), zahlText(alle) + ' (Bild)', unscharf / alle);
  }
  zeile('Bilder in', ziel);
  await page.close();
});
