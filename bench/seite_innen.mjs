// seite_innen.mjs – Wandnetz und Bild der Innenansicht in Chromium: baueNetz für eine 100 m lange
// Leitung mit Bögen, 200 Feststellungen und Wechseln gegen eine schlichte Schleife, die dieselbe Zahl
// von Floats in ein Float32Array schreibt; dazu die Zeit eines Bildes (zeichne) mit fertigem Netz.
// Gibt Zahlen aus.
//
// Aufruf: node bench/seite_innen.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und der Demo: VL_BAU (Vorgabe build/).
import { DEMO } from '../tests/viewer/hilfe.mjs';
import { argumente, gegenSchleife, seitenMessung, zahl } from './seitenmessung.mjs';
import { zeile } from './ergebnis.mjs';

const { n } = argumente('node bench/seite_innen.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 9, 1) });
await seitenMessung(DEMO, async ({ planSeite }) => {
  const page = await planSeite();
  await page.click('#innenBtn');
  const r = await page.evaluate((n) => {
    // 100 m mit vier Knicken; Feststellungen mit Uhrlagen, Bereichen im Text, Anschlüssen und Wechseln.
    const codes = ['BAB', 'BAC', 'BAJ', 'BCA', 'BBF', 'BDB', 'AEC'];
    const fs = [];
    for (let k = 0; k < 200; k++) {
      const code = codes[k % codes.length];
      fs.push({ station: k * 0.5 + 0.2, code, text: k % 3 === 0 ? 'Riss ' + (k % 12) + ' - ' + ((k + 5) % 12) + ' Uhr' : 'Befund',
        uhr: k % 4 === 0 ? [k % 12] : undefined, wert1: code === 'AEC' ? 300 - (k % 2) * 50 : code === 'BCA' ? 150 : undefined });
    }
    const l = { id: 'Mess', dn: 300, material: 'STZ', inspektionslaenge: 100, feststellungen: fs,
      achse: [[0, 0, -2], [25, 2, -2.2], [45, 12, -2.4], [70, 12, -2.9], [85, 30, -3.1], [96, 33, -3.3]] };
    P.leitungen.push(l);
    sel = P.leitungen.length - 1;
    window.__vl.innen.neu();
    const { obererMedian, dauer, floatsSchreiben } = window.__bench;
    const netz = [], schleife = [], bild = [];
    baueNetz(l);
    for (let w = 0; w < n; w++) {
      let daten;
      netz.push(dauer(() => { daten = baueNetz(l); }));
      schleife.push(dauer(() => floatsSchreiben(daten.length)));
    }
    const pixel = new Uint8Array(4);
    for (let w = 0; w < n; w++) {
      I.m = 5 + w * 9;
      bild.push(dauer(() => {
        zeichne();
        ig.readPixels(0, 0, 1, 1, ig.RGBA, ig.UNSIGNED_BYTE, pixel); // wartet, bis das Bild fertig ist
      }));
    }
    return { ecken: I.netz.ecken, netz: obererMedian(netz), netzMin: Math.min(...netz), schleife: obererMedian(schleife), bild: obererMedian(bild),
      groesse: [ig.drawingBufferWidth, ig.drawingBufferHeight] };
  }, n);
  zeile('Leitung / Feststellungen', '100 m / 200');
  zeile('Eckpunkte im Wandnetz', String(r.ecken));
  gegenSchleife('baueNetz', 'Innenansicht: baueNetz, 100 m (Median)', r, n);
  zeile('ein Bild (zeichne), Median', r.bild.toFixed(1) + ' ms bei ' + r.groesse.join(' × ') + ' Pixeln');
});
