// seite_netz.mjs – das Plannetz des großen Messprojekts (beispiele/erzeugen/gross.py) in Chromium:
//  - Skriptzeit je Bedienschritt (Leitung wählen, Modus wechseln, Beschriftung schalten,
//    Klassenfilter klicken; Median aus 20) gegen den ganzen Neubau (buildMesh) im selben Lauf, das
//    Zeichnen danach getrennt gemessen;
//  - Skriptzeit eines Bildes nach einer Kameradrehung gegen dasselbe Bild mit Beschriftungen, die
//    neu aus HTML entstehen;
//  - Bytes der Puffer gegen die schlichte Eckenliste desselben Bilds (36 Bytes je Dreiecksecke);
//  - Bau des Rohrkörpers der längsten Achse des Projekts und derselben Achse, fortgesetzt auf 5.000
//    Punkte, gegen 25 Achsen mit 200 Punkten derselben Art (gleich viele Querschnitte, jede Suche
//    auf kurzer Achse).
// Gibt Zahlen aus; scheitert nur, wenn die Seite einen Fehler meldet oder das nachgeführte Netz
// vom Neubau abweicht.
//
// Aufruf: node bench/seite_netz.mjs [-n WIEDERHOLUNGEN] [-l LANGE_ACHSEN]
// -l: so viele Hausanschlüsse mit 2.000–5.000 Achspunkten statt der 20 des Erzeugers (jede Achse
// hat einen Querschnitt je vermessenem Knick; auf SwiftShader kostet ein Bild dann Sekunden).
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n: N, lange: LANGE } = argumente('node bench/seite_netz.mjs [-n WIEDERHOLUNGEN] [-l LANGE_ACHSEN]',
  { n: zahl('-n', 20, 1), lange: zahl('-l', null, 0) });
const mbText = (b) => (b / 1048576).toFixed(1).replace('.', ',') + ' MB';

const datei = grossProjekt(LANGE === null ? [] : ['--lange', String(LANGE)]);
await seitenMessung(datei, async ({ planSeite }) => {
    const page = await planSeite(600000);

    const r = await page.evaluate(async (n) => {
      const { obererMedian, dauer, zweiBilder: bild } = window.__bench;
      const alle = leitungen();
      // Leitungen mit gewöhnlich vielen Feststellungen; die eine mit 100.000 misst seite_gross.mjs.
      const normale = alle.map((l, i) => i).filter((i) => feststellungen(alle[i]).length < 1000);
      let netzZeit = 0;
      const echt = netzAktualisieren;
      netzAktualisieren = () => { const t = performance.now(); echt(); netzZeit += performance.now() - t; };
      async function messen(schritt) {
        const skript = [], netz = [], zeichnen = [];
        for (let k = 0; k < n; k++) {
          await bild();
          netzZeit = 0;
          skript.push(dauer(() => schritt(k)));
          netz.push(netzZeit);
          zeichnen.push(dauer(() => {
            draw();
            gl.finish();
          }));
        }
        return { skript: obererMedian(skript), netz: obererMedian(netz), zeichnen: obererMedian(zeichnen), max: Math.max(...skript) };
      }
      ANS.modus = 'schaden';
      const aus = await window.__bench.bedienschritte(messen, normale);
      netzAktualisieren = echt;

      // Kamera drehen: die Skriptzeit eines Bildes (draw), dessen Beschriftungen ihre Knoten
      // weiterbenutzen, im Wechsel mit einem, dessen Layer leer beginnt und neu aus HTML entsteht.
      // Vor jedem gemessenen Bild der ersten Art läuft eines ungemessen, wie beim Drehen mit der Maus,
      // wo ein Bild auf das andere folgt.
      const layer = document.querySelector('#labels');
      const weiter = [], frisch = [];
      const drehen = (messung) => {
        cam.yaw += 0.01;
        const t = performance.now();
        draw();
        if (messung) messung.push(performance.now() - t);
      };
      for (let k = 0; k < n; k++) {
        await bild();
        drehen(null);
        await bild();
        drehen(weiter);
        await bild();
        layer.textContent = '';
        drehen(frisch);
      }
      aus.kamera = { weiter: obererMedian(weiter), frisch: obererMedian(frisch), labels: layer.children.length,
        sichtbar: [...layer.children].filter((e) => e.style.visibility !== 'hidden').length };

      // Der ganze Neubau als Vergleich, im Modus „Schäden“.
      const neubau = [];
      for (let k = 0; k < 3; k++) neubau.push(dauer(buildMesh));
      aus.neubau = obererMedian(neubau);

      // Bytes: Ecken, Indizes, Kugelinstanzen (7 Floats) und -vorlagen gegen 36 Bytes je Dreiecksecke.
      const bytes = () => {
        let b = 0;
        for (const s of gpuNetz.stuecke) b += s.ecken.byteLength + s.indizes.byteLength;
        for (const N of [6, 8]) {
          b += netzAktuell.kugelZahl(N) * 28;
          if (kugelVorlagen[N]) b += ((N + 1) ** 2) * 36 + 6 * N * N * 2;
        }
        return { unser: b, schlicht: vertCount * 36, platz: gpuNetz.platzE * 36 + gpuNetz.platzI * 4 };
      };
      aus.bytes = {};
      for (const modus of ['bestand', 'schaden']) {
        modusWaehlen(modus);
        buildMesh();
        aus.bytes[modus] = bytes();
      }
      aus.leitungen = alle.length;
      aus.feststellungen = alle.reduce((s, l) => s + feststellungen(l).length, 0);
      aus.punkte = Math.max(...alle.map((l) => l.achse.length));

      // Achse: die längste des Projekts gegen 25 Achsen mit 200 Punkten aus ihrem Anfang (gleiche Art).
      const lang = alle.reduce((a, l) => (l.achse.length > a.achse.length ? l : a));
      const kurze = [];
      const schritt = Math.floor((lang.achse.length - 200) / 24);
      for (let k = 0; k < 25; k++) kurze.push({ ...lang, achse: lang.achse.slice(k * schritt, k * schritt + 200), inspektionslaenge: undefined, wechsel: [] });
      const langKopie = { ...lang, inspektionslaenge: undefined, wechsel: [] };
      // Dieselbe Achse, Stück an Stück fortgesetzt, bis sie 5.000 Punkte hat (das Längste des Erzeugers).
      const fuenftausend = [];
      for (let versatz = [0, 0, 0]; fuenftausend.length < 5000;) {
        for (const p of lang.achse.slice(fuenftausend.length ? 1 : 0)) {
          if (fuenftausend.length < 5000) fuenftausend.push([p[0] + versatz[0], p[1] + versatz[1], p[2] + versatz[2]]);
        }
        const a0 = lang.achse[0], a1 = lang.achse.at(-1);
        versatz = [versatz[0] + a1[0] - a0[0], versatz[1] + a1[1] - a0[1], versatz[2] + a1[2] - a0[2]];
      }
      const ringe = (l) => l.achse.length - 2;
      const koerper = (l) => rohrNetz(l, 1, new NetzPuffer());
      const innenKurz = kurze.reduce((s, l) => s + ringe(l), 0);
      aus.achsen = [langKopie, { ...langKopie, achse: fuenftausend }].map((l) => {
        const achsZeit = [], kurzZeit = [];
        for (let k = 0; k < 3; k++) {
          achsZeit.push(dauer(() => koerper(l)));
          kurzZeit.push(dauer(() => { for (const kurz of kurze) koerper(kurz); }));
        }
        const innenLang = ringe(l);
        return { punkte: l.achse.length, lang: obererMedian(achsZeit), kurz: obererMedian(kurzZeit) * innenLang / innenKurz,
          kurzRoh: obererMedian(kurzZeit), innenLang, innenKurz };
      });

      // Das nachgeführte Netz muss dem Neubau gleichen.
      selectLine(normale[5]);
      modusWaehlen('schaden');
      skKlick('B');
      const ist = netzAktuell.length, soll = netzBauen(neuerNetzSpeicher()).length;
      skKlick(null);
      aus.gleich = ist === soll;
      return aus;
    }, N);

    zeile('Leitungen / Feststellungen / längste Achse', r.leitungen + ' / ' + r.feststellungen + ' / ' + r.punkte + ' Punkte');
    zeile('ganzer Neubau (buildMesh, Schäden), Median', msText(r.neubau));
    const schritte = [['waehlen', 'Leitung wählen'], ['modus', 'Modus Bestand/Schäden'], ['schrift', 'Beschriftung schalten'],
      ['filter', 'Klassenfilter klicken']];
    for (const [k, name] of schritte) {
      const s = r[k];
      zeile(name + ': Skript, Median aus ' + N, msText(s.skript) + ' (Netz ' + msText(s.netz) + ', längster ' + msText(s.max) + ')');
      zeile(name + ': Zeichnen danach, Median', msText(s.zeichnen));
      ergebnis('Plan groß: ' + name + ', Skriptzeit (Median aus ' + N + ', Ziel ≤ 50 ms)', msText(s.skript),
        msText(r.neubau) + ' (ganzer Neubau)', s.skript / r.neubau);
    }
    const kam = r.kamera;
    zeile('Kamera drehen: Skript, Median aus ' + N, msText(kam.weiter) + ' (Beschriftungen neu aus HTML: ' +
      msText(kam.frisch) + '; ' + kam.labels + ' Beschriftungen, ' + kam.sichtbar + ' sichtbar)');
    ergebnis('Plan groß: Kamera drehen, Skriptzeit eines Bildes (Median aus ' + N + ')', msText(kam.weiter),
      msText(kam.frisch) + ' (Beschriftungen neu aus HTML)', kam.weiter / kam.frisch);
    for (const modus of ['bestand', 'schaden']) {
      const b = r.bytes[modus];
      zeile('Bytes ' + modus + ': Puffer / schlichte Liste', mbText(b.unser) + ' / ' + mbText(b.schlicht) + ' (angelegt ' + mbText(b.platz) + ')');
      ergebnis('Plan groß: Bytes der Eckdaten, ' + modus + ' (Ziel ≤ 0,5)', mbText(b.unser),
        mbText(b.schlicht) + ' (schlichte Eckenliste)', b.unser / b.schlicht);
    }
    for (const a of r.achsen) {
      zeile('Achse mit ' + a.punkte + ' Punkten: Rohrkörper', msText(a.lang) + ' (' + a.innenLang + ' Knicke)');
      zeile('25 Achsen mit 200 Punkten, hochgerechnet', msText(a.kurz) + ' (gemessen ' + msText(a.kurzRoh) + ' für ' + a.innenKurz + ' Knicke)');
      ergebnis('Plan: Rohrkörper einer Achse mit ' + a.punkte + ' Punkten (Ziel ≤ 2)', msText(a.lang),
        msText(a.kurz) + ' (kurze Achsen, gleich viele Querschnitte)', a.lang / a.kurz);
    }
    if (!r.gleich) {
      console.error('Nachgeführtes Netz weicht vom Neubau ab');
      return false;
    }
});
