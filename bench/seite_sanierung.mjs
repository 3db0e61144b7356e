// seite_sanierung.mjs – ein Bild der Sanierungsvorschau in Chromium: Fräsen am Anschluss der Demo-Leitung
// S1-S2 mit sitzendem Schlauchliner über 37,4 m. Gemessen wird sanTakt, das die sitzenden Liner aus dem
// statischen Puffer wiederverwendet, gegen dasselbe Bild mit neu gebauten Linern (baueFertig in jedem
// Bild). Gibt Zahlen aus.
//
// Aufruf: node bench/seite_sanierung.mjs [-n BILDER]
// Bauordner mit vl-serve und der Demo: VL_BAU (Vorgabe build/).
import { DEMO } from '../tests/viewer/hilfe.mjs';
import { argumente, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n } = argumente('node bench/seite_sanierung.mjs [-n BILDER]', { n: zahl('-n', 60, 1) });
await seitenMessung(DEMO, async ({ planSeite }) => {
  const page = await planSeite();
  await page.evaluate(() => { selectLine(P.leitungen.findIndex((l) => l.id === 'S1-S2')); window.__vl.innen.oeffne(); window.__vl.innen.schliesse(); });
  const r = await page.evaluate((n) => {
    const l = P.leitungen[sel];
    const ids = massnahmenVon(l).map((m) => m.id);
    const { obererMedian, dauer } = window.__bench;
    const messen = (neuBauen) => {
      sanStart([ids[3]], ids.slice(0, 3));
      SAN.p[ids[3]] = 0.5;
      SAN.pause = true;   // Fortschritt steht, der Fräser dreht weiter: jedes Bild gleich teuer
      sanTakt(0);
      const zeiten = [];
      for (let i = 0; i < n; i++) {
        zeiten.push(dauer(() => {
          if (neuBauen) baueFertig(l, fertigKennung(l));
          sanTakt(1 / 60);
        }));
      }
      return obererMedian(zeiten);
    };
    const mitPuffer = messen(false), ohnePuffer = messen(true);
    sanSetze('vorher');
    return { mitPuffer, ohnePuffer, sitzend: I.fertig.ecken, bewegt: I.dynAus.ecken };
  }, n);
  zeile('Leitung / Bilder', 'S1-S2, Fräsen bei 12,30 m / ' + n);
  zeile('sanTakt mit statischen Linern, Median', r.mitPuffer.toFixed(2) + ' ms');
  zeile('sanTakt mit Linern in jedem Bild neu, Median', r.ohnePuffer.toFixed(2) + ' ms');
  zeile('Verhältnis neu gebaut / statisch', (r.ohnePuffer / r.mitPuffer).toFixed(1));
  ergebnis('Sanierungsvorschau: ein Bild (Median)', msText(r.mitPuffer) + ' (statische Liner)',
    msText(r.ohnePuffer) + ' (Liner je Bild neu)', r.mitPuffer / r.ohnePuffer);
});
