// seite_inspektion.mjs – Inspektion wechseln im großen Messprojekt (beispiele/erzeugen/gross.py) in
// Chromium: eine Haltung mit gewöhnlich vielen Feststellungen bekommt drei ältere Inspektionen (eine
// gegen die Achse, am selben Tag wie eine andere, also auch „beide Richtungen“); gemessen wird die
// Skriptzeit von waehleInspektion und vergleichAn (Median aus 20, ganze Seitenleiste und Netz
// eingeschlossen) gegen die Auswahl derselben Leitung mit selectLine im selben Lauf.
// Scheitert nur, wenn die Seite einen Fehler meldet.
//
// Aufruf: node bench/seite_inspektion.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n: N } = argumente('node bench/seite_inspektion.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 20, 1) });

await seitenMessung(grossProjekt(), async ({ planSeite }) => {
  const page = await planSeite(600000);
  const r = await page.evaluate(async (n) => {
    const { obererMedian, dauer, zweiBilder: bild } = window.__bench;
    const alle = leitungen();
    // Die Haltung mit den meisten Feststellungen unter denen mit weniger als 1.000 (die eine mit
    // 100.000 misst seite_gross.mjs).
    let i = 0;
    alle.forEach((l, k) => { const z = feststellungen(l).length; if (z < 1000 && z > feststellungen(alle[i]).length) i = k; });
    const l = alle[i];
    const L = Number(l.inspektionslaenge) > 0 ? Number(l.inspektionslaenge) : 50;
    const eigene = feststellungen(l);
    const aelter = (datum, mehr, ort) => ({ datum, firma: 'Messfirma', inspektionslaenge: L, videos: l.videos, ...mehr,
      feststellungen: eigene.map((e, k) => ({ ...e, station: ort(e), klasse: k % 3 ? e.klasse : 'A' })) });
    l.inspektionen = [
      { datum: '2024-05-02', firma: 'Messfirma', inspektionslaenge: L, feststellungen: l.feststellungen, videos: l.videos },
      aelter('2018-03-01', {}, (e) => e.station + 0.2),
      aelter('2018-03-01', { gegenAchse: true }, (e) => L - e.station),
      aelter('2011-09-20', {}, (e) => e.station - 0.3),
    ];
    ANS.modus = 'schaden';
    modusWaehlen('schaden');
    selectLine(i);
    async function messen(schritt) {
      const skript = [];
      for (let k = 0; k < n; k++) {
        await bild();
        skript.push(dauer(() => schritt(k)));
      }
      return { skript: obererMedian(skript), max: Math.max(...skript) };
    }
    const eintraege = inspektionsEintraege(l).length;
    const aus = { feststellungen: eigene.length, leitungen: alle.length, eintraege };
    aus.wechseln = await messen((k) => waehleInspektion((k + 1) % eintraege));
    aus.vergleich = await messen((k) => vergleichAn(1 + (k % 3), 0));
    aus.auswahl = await messen(() => selectLine(i));
    return aus;
  }, N);
  zeile('Leitungen / Feststellungen / Einträge der Wahl', r.leitungen + ' / ' + r.feststellungen + ' / ' + r.eintraege);
  for (const [name, s] of [['Inspektion wechseln', r.wechseln], ['Vergleichen', r.vergleich]]) {
    zeile(name + ': Skript, Median aus ' + N, msText(s.skript) + ' (längster ' + msText(s.max) + ')');
    ergebnis('Plan groß: ' + name + ', Skriptzeit (Median aus ' + N + ', Ziel ≤ 50 ms)', msText(s.skript),
      msText(r.auswahl.skript) + ' (dieselbe Leitung wählen)', s.skript / r.auswahl.skript);
  }
  zeile('selectLine derselben Leitung: Skript, Median', msText(r.auswahl.skript));
});
