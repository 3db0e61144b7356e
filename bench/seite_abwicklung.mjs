// seite_abwicklung.mjs – die Abwicklung der Rohrwand auf dem großen Messprojekt (2.000 Leitungen, eine
// davon mit 100.000 Feststellungen): Skriptzeit eines ganzen Zeichnens des Bandes (Median) für diese
// Leitung und für eine gewöhnliche, gegen eine schlichte Schleife im selben Lauf, die auf demselben
// Canvas je Feststellung ein Rechteck an Station und Uhrlage zeichnet, ohne Haufen und ohne Codes.
// Scheitert nur, wenn die Seite einen Fehler meldet.
//
// Aufruf: node bench/seite_abwicklung.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n: N } = argumente('node bench/seite_abwicklung.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 20, 1) });

// Ohne lange Hausanschlüsse: das Band liest nur Feststellungen, die Achsen kosten nur Zeichenzeit im Plan.
const datei = grossProjekt(['--lange', '0']);
await seitenMessung(datei, async ({ planSeite }) => {
  const page = await planSeite(600000);
  const r = await page.evaluate(async (n) => {
    const { obererMedian, dauer, zweiBilder: bild } = window.__bench;
    const alle = leitungen();
    const zahlen = alle.map((l) => feststellungen(l).length);
    const viele = zahlen.indexOf(Math.max(...zahlen));
    // Eine gewöhnliche Leitung: die mit der mittleren Zahl an Feststellungen.
    const sortiert = zahlen.map((z, i) => [z, i]).sort((a, b) => a[0] - b[0]);
    const gewoehnlich = sortiert[sortiert.length >> 1][1];
    const c = document.querySelector('#abwicklung');
    // Der Vergleich: ein Rechteck je Feststellung, Station entlang, Uhrlage quer, in der Klassenfarbe.
    function schlicht(zeilen, laenge) {
      const g = c.getContext('2d'), b = c.clientWidth, h = ABW_HOEHE;
      g.clearRect(0, 0, b, h);
      for (const e of zeilen) {
        const k = skKlasse(e);
        g.fillStyle = k ? SK[k].farbe : '#8fa3b8';
        const x = (Number(e.station) / laenge) * b;
        const uhr = Array.isArray(e.uhr) && e.uhr.length ? ((Number(e.uhr[0]) % 12) + 12) % 12 : null;
        if (uhr === null) g.fillRect(x, 0, 2, h);
        else g.fillRect(x - 2, (uhr / 12) * h - 2, 4, 4);
      }
    }
    async function messen(i) {
      selectLine(i);
      await bild();
      const l = alle[i], laenge = abwLaenge(l, FL.liste);
      const unser = [], peer = [];
      for (let k = 0; k < n; k++) {
        await bild();
        ABW.schluessel = null;   // sonst erkennt das Band gleiche Eingaben und zeichnet nicht
        unser.push(dauer(() => abwJetzt()));
        await bild();
        peer.push(dauer(() => schlicht(FL.liste, laenge)));
      }
      ABW.schluessel = null;
      abwJetzt();
      return { feststellungen: FL.liste.length, stuecke: ABW.stuecke.length, haufen: ABW.stuecke.filter((h) => h.n > 1).length,
        unser: obererMedian(unser), max: Math.max(...unser), peer: obererMedian(peer), breite: c.clientWidth };
    }
    return { viele: await messen(viele), gewoehnlich: await messen(gewoehnlich) };
  }, N);
  for (const [name, kurz, s] of [['100.000 Feststellungen', 'viele', r.viele], ['gewöhnliche Leitung', 'gewöhnlich', r.gewoehnlich]]) {
    zeile(kurz + ': Feststellungen / Stücke / Haufen', s.feststellungen + ' / ' + s.stuecke + ' / ' + s.haufen + ' (' + s.breite + ' px breit)');
    zeile(kurz + ': Band zeichnen, Median aus ' + N, msText(s.unser) + ' (längster ' + msText(s.max) + ')');
    zeile(kurz + ': ein Rechteck je Feststellung, Median', msText(s.peer));
    ergebnis('Abwicklung: Band zeichnen, ' + name + ' (Median aus ' + N + ')', msText(s.unser),
      msText(s.peer) + ' (ein Rechteck je Feststellung)', s.unser / s.peer);
  }
});
