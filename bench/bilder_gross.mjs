// bilder_gross.mjs – Bildschirmfotos des großen Messprojekts (beispiele/erzeugen/gross.py) in Chromium,
// zum Ansehen: Plan nach dem Öffnen und von oben, Modus „Schäden“ im Ganzen und nah an der Haltung
// mit den meisten Feststellungen, eine lange Achse nah im Plan und die Innenansicht beider.
// Die Bilder landen in <bau>/bilder-gross/ (oder VL_BILDER); die Zeilen nennen, was darauf sein soll.
// Scheitert, wenn die Seite einen Fehler meldet.
//
// Aufruf: node bench/bilder_gross.mjs [-e 'ARGUMENTE FÜR gross.py']
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { BAU } from '../tests/viewer/hilfe.mjs';
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, liste, seitenMessung } from './seitenmessung.mjs';
import { zeile } from './ergebnis.mjs';

const { erzeuger } = argumente("node bench/bilder_gross.mjs [-e 'ARGUMENTE FÜR gross.py']", { erzeuger: liste('-e') });
const datei = grossProjekt(erzeuger);
const ziel = process.env.VL_BILDER || join(BAU, 'bilder-gross');
mkdirSync(ziel, { recursive: true });

await seitenMessung(datei, async ({ planSeite }) => {
  const page = await planSeite(1800000);
  const bild = () => page.evaluate(() => window.__bench.zweiBilder());
  const foto = async (name, was) => {
    await bild();
    await page.screenshot({ path: join(ziel, name) });
    zeile(name, was);
  };
  const info = await page.evaluate(() => {
    const L = leitungen();
    let viele = 0, lang = 0;
    L.forEach((l, i) => {
      if (feststellungen(l).length > feststellungen(L[viele]).length) viele = i;
      if (l.achse.length > L[lang].achse.length) lang = i;
    });
    return { viele, lang, n: feststellungen(L[viele]).length, punkte: L[lang].achse.length, id: [L[viele].id, L[lang].id] };
  });
  // Die Kamera nah an die Mitte einer Leitung.
  const nah = (i, dist) => page.evaluate(([i, dist]) => {
    const l = leitungen()[i];
    cam.target = pointAt(l, (Number(l.inspektionslaenge) || geomLen(l.achse)) / 2);
    cam.dist = dist;
    redraw();
  }, [i, dist]);

  await foto('plan.png', 'Plan nach dem Öffnen: alle Leitungen, Schächte, Umrisse, Stockwerke, 3D-Gebäude, Beschriftungen');
  await page.evaluate(() => ansicht('oben'));
  await foto('plan-oben.png', 'Draufsicht auf das ganze Netz');
  await page.evaluate(() => { ansicht('start'); modusWaehlen('schaden'); });
  await foto('schaden.png', 'Modus „Schäden“, ganzes Netz: Kugeln an allen Leitungen');
  await page.evaluate((i) => selectLine(i), info.viele);
  await nah(info.viele, 25);
  await foto('schaden-viele.png', 'Haltung ' + info.id[0] + ' mit ' + info.n + ' Feststellungen (höchstens 2.000 als Symbol), nah');
  await page.evaluate(() => modusWaehlen('bestand'));
  await page.evaluate((i) => selectLine(i), info.lang);
  await nah(info.lang, 60);
  await foto('plan-lang.png', 'Hausanschluss ' + info.id[1] + ' mit ' + info.punkte + ' Achspunkten, nah');
  await page.click('#innenBtn');
  await page.waitForTimeout(1500);
  await foto('innen-lang.png', 'Innenansicht des Hausanschlusses ' + info.id[1]);
  await page.evaluate((i) => { const s = document.querySelector('#ileitung'); s.value = String(i); s.dispatchEvent(new Event('change')); }, info.viele);
  await page.waitForTimeout(1500);
  await foto('innen-viele.png', 'Innenansicht der Haltung ' + info.id[0] + ' mit ihren Feststellungen');
  zeile('Bilder in', ziel);
  await page.close();
});
