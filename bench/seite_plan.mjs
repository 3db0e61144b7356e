// seite_plan.mjs – Netzbau des Plans für ein großes erzeugtes Netz (1.000 Leitungen mit Bögen,
// 20.000 Feststellungen) in Chromium: buildMesh gegen eine schlichte Schleife, die dieselbe Zahl
// von Floats in ein Float32Array schreibt, und die Zeit eines ganzen Bildes (Netz, Beschriftung).
// Gibt Zahlen aus.
//
// Aufruf: node bench/seite_plan.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und der Demo: VL_BAU (Vorgabe build/).
import { DEMO } from '../tests/viewer/hilfe.mjs';
import { argumente, gegenSchleife, seitenMessung, zahl } from './seitenmessung.mjs';
import { zeile } from './ergebnis.mjs';

const { n } = argumente('node bench/seite_plan.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 7, 1) });
await seitenMessung(DEMO, async ({ neueSeite }) => {
  const page = await neueSeite({ pfad: '' });
  const r = await page.evaluate((n) => {
    // Ein Raster von Straßenzügen: jede Leitung mit drei Knicken, 20 Feststellungen,
    // jede fünfte mit Uhrlage, jede zwanzigste eine Revisionsöffnung, jede zehnte Leitung mit DN-Wechsel.
    const codes = ['BAB', 'BAC', 'BAJ', 'BCA', 'BCC', 'BDB'];
    const leitungen = [];
    for (let i = 0; i < 1000; i++) {
      const x = (i % 40) * 30, y = Math.floor(i / 40) * 30;
      const achse = [[x, y, -2], [x + 8, y + 1, -2.1], [x + 14, y + 6, -2.2], [x + 20, y + 6, -3.2], [x + 26, y + 7, -3.3]];
      const fs = [];
      for (let k = 0; k < 20; k++) {
        fs.push({ station: k * 1.4 + 0.3, code: codes[k % codes.length], text: k % 20 === 7 ? 'Revisionsöffnung' : 'Befund',
          uhr: k % 5 === 0 ? [k % 12] : undefined, klasse: ['A', 'B', 'C', ''][k % 4] });
      }
      leitungen.push({ id: 'L' + i, achse, inspektionslaenge: 29, dn: 300, material: 'STZ', feststellungen: fs,
        fliessrichtung: i % 2 ? 'mit' : 'gegen',
        wechsel: i % 10 === 0 ? [{ id: 'w' + i, typ: 'dn', station: 12, wert: '250', status: 'manuell' }] : [] });
    }
    P = { name: 'Messnetz', leitungen };
    sel = 0;
    ANS.modus = 'schaden';
    const { obererMedian, dauer, floatsSchreiben } = window.__bench;
    const netz = [], schleife = [], bild = [];
    buildMesh();
    for (let w = 0; w < n; w++) {
      netz.push(dauer(buildMesh));
      schleife.push(dauer(() => floatsSchreiben(vertCount * 9)));
      bild.push(dauer(() => {
        draw();
        gl.finish();
      }));
    }
    return { vert: vertCount, netz: obererMedian(netz), netzMin: Math.min(...netz), schleife: obererMedian(schleife), bild: obererMedian(bild) };
  }, n);
  zeile('Leitungen / Feststellungen', '1000 / 20000');
  zeile('Eckpunkte im Netz', String(r.vert));
  gegenSchleife('buildMesh', 'Plan: buildMesh, 1000 Leitungen (Median)', r, n);
  zeile('ein ganzes Bild: Netz + Beschriftung, Median', r.bild.toFixed(1) + ' ms');
});
