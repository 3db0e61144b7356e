// seite_schacht.mjs – Auswahl eines Schachts im großen Messprojekt (beispiele/erzeugen/gross.py) in
// Chromium: Skriptzeit von selectSchacht (ganze Seitenleiste und Netz eingeschlossen, Median aus 20)
// im Bestand und im Modus „Schäden“ mit Kugeln an den Schachtwänden, gegen die Auswahl einer Leitung
// mit wenigen Feststellungen im selben Lauf. Der Erzeuger gibt den Schächten keine Inspektionen: die
// Messung gibt jedem dritten zwei (die neueste mit acht Feststellungen), bevor sie misst.
// Die Auswahlen laufen ohne Bild dazwischen; Seitenleiste und Netz sind darin, das Zeichnen nicht.
// Gibt Zahlen aus; scheitert nur, wenn die Seite einen Fehler meldet oder die Auswahl nicht ankommt.
//
// Aufruf: node bench/seite_schacht.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, median, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n: N } = argumente('node bench/seite_schacht.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 20, 1) });

// In der Seite: Inspektionen für jeden dritten Schacht, dann die Liste „Schächte“ neu.
function inspektionenGeben() {
  const klassen = ['A', 'B', 'C', '', 'B', 'C', '', 'C'];
  schaechte().forEach((s, i) => {
    if (i % 3) return;
    const tiefe = Math.max(0.5, s.mitte[2] - s.sohle);
    s.inspektionen = [
      { datum: '2024-05-02', firma: 'Messfirma', feststellungen: klassen.map((k, j) => ({
        tiefe: Math.round((tiefe * (j + 0.5)) / klassen.length * 100) / 100, uhr: j % 2 ? [(i + j) % 12] : undefined,
        bereich: 'Schachtrohr', code: 'DAB', text: 'Riss ' + j, klasse: k, xmlZeit: '00:00:0' + j, xmlZeitSek: j })) },
      { datum: '2018-04-01', feststellungen: [{ tiefe: 1, uhr: [3], code: 'DAG', text: 'Wasser', klasse: 'C' }] },
    ];
  });
  schachtListeBauen();
}

const datei = grossProjekt();
await seitenMessung(datei, async ({ planSeite }) => {
  const t0 = Date.now();
  const page = await planSeite(1800000);
  zeile('Öffnen bis zum Plan (ohne Messung)', ((Date.now() - t0) / 1000).toFixed(0) + ' s');
  await page.evaluate(inspektionenGeben);
  const r = await page.evaluate(async (n) => {
    const { dauer, zweiBilder } = window.__bench;
    const mit = schaechte().map((s, i) => i).filter((i) => inspektionenVon(schaechte()[i]).length);
    const [a, b] = [mit[Math.floor(mit.length / 3)], mit[Math.floor((2 * mit.length) / 3)]];
    const L = leitungen();
    const wenige = L.map((l, i) => i).filter((i) => feststellungen(L[i]).length > 5 && feststellungen(L[i]).length < 60).slice(0, 2);
    // Im Wechsel, ohne Bild dazwischen (wie seite_gross.mjs): ein Bild des ganzen Projekts kostet auf
    // SwiftShader Sekunden und gehört nicht zur Auswahl.
    const messen = (waehlen, ziele) => Array.from({ length: n }, (_, k) => dauer(() => waehlen(ziele[k % 2])));
    const ergebnis = {};
    for (const modus of ['bestand', 'schaden']) {
      modusWaehlen(modus);
      await zweiBilder();
      ergebnis[modus] = { schacht: messen(selectSchacht, [a, b]), leitung: messen(selectLine, wenige) };
    }
    selectSchacht(a);
    const kugeln = [6, 8].reduce((s, N) => s + netzAktuell.kugelZahl(N), 0);
    const angekommen = selSchacht === a && document.querySelector('#schachtBox h2').textContent === 'Schacht ' + schaechte()[a].name &&
      document.querySelectorAll('#events .ev').length === 8;
    return { ...ergebnis, mit: mit.length, schaechte: schaechte().length, leitungen: L.length, kugeln, angekommen };
  }, N);
  if (!r.angekommen) throw new Error('Die Auswahl des Schachts kam nicht in der Seitenleiste an');
  zeile('Leitungen / Schächte / mit Inspektion', r.leitungen + ' / ' + r.schaechte + ' / ' + r.mit);
  zeile('Kugeln im Modus „Schäden“ (Leitungen und Schächte)', String(r.kugeln));
  for (const modus of ['bestand', 'schaden']) {
    zeile('Schacht wählen (' + modus + '), Skript, Median (' + N + ')', msText(median(r[modus].schacht)) +
      ' (max ' + Math.max(...r[modus].schacht).toFixed(1) + ' ms)');
    zeile('Leitung wählen (' + modus + '), Skript, Median (' + N + ')', msText(median(r[modus].leitung)));
  }
  ergebnis('Großes Projekt: Schacht wählen (Skript, Median)', msText(median(r.bestand.schacht)),
    msText(median(r.bestand.leitung)) + ' (Leitung mit wenigen Feststellungen)', median(r.bestand.schacht) / median(r.bestand.leitung));
  ergebnis('Großes Projekt: Schacht wählen im Modus „Schäden“ (Skript, Median)', msText(median(r.schaden.schacht)),
    msText(median(r.schaden.leitung)) + ' (Leitung mit wenigen Feststellungen)', median(r.schaden.schacht) / median(r.schaden.leitung));
  await page.close();
});
