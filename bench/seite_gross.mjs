// seite_gross.mjs – das große Messprojekt (beispiele/erzeugen/gross.py: 2.000 Leitungen, 150.000
// Feststellungen, 100.000 davon auf einer Haltung) in Chromium über vl-serve:
//  - Öffnen bis zum ersten Bild gegen den Boden jedes WebGL-Betrachters (bench/webglboden.mjs: in
//    einer leeren Seite desselben Chromium project.json holen, so viele Ecken und Indizes wie das
//    fertige Netz füllen, hinaufladen, einmal zeichnen, ein Pixel lesen); daneben der alte Boden
//    (project.json und ein Float32Array mit so vielen Floats wie das Netz, in der Seite selbst);
//  - Auswahl der Haltung mit 100.000 Feststellungen (Skriptzeit) gegen die Auswahl einer Haltung mit
//    wenigen, das Bild danach getrennt;
//  - die Feststellungsliste bis ans Ende scrollen; geprüft wird, dass die richtigen Zeilen stehen.
// Gibt Zahlen aus; scheitert nur, wenn die Liste falsche Zeilen zeigt oder die Seite einen Fehler meldet.
//
// Aufruf: node bench/seite_gross.mjs [-n ÖFFNEN] [-a AUSWAHLEN] [-e 'ARGUMENTE FÜR gross.py']
// (etwa -e '--lange 0' ohne die Hausanschlüsse mit langen Achsen)
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, liste, median, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';
import { netzZahlenDerSeite, webglBoden } from './webglboden.mjs';

const arg = argumente("node bench/seite_gross.mjs [-n ÖFFNEN] [-a AUSWAHLEN] [-e 'ARGUMENTE FÜR gross.py']",
  { oeffnen: zahl('-n', 3, 1), auswahlen: zahl('-a', 20, 1), erzeuger: liste('-e') });

// Vor jedem Skript der Seite: sobald die Protokollzeile „3D: …“ erscheint, ist das Öffnen durch; das
// Bild dazu zeichnet der nächste Animationsframe. Ein Frame-Rückruf danach liest ein Pixel (wartet so
// auf die GPU) und hält die Zeit seit dem Navigationsstart fest.
function ersteBildUhr() {
  new MutationObserver((aenderungen, beobachter) => {
    for (const a of aenderungen) {
      for (const n of a.addedNodes) {
        if (!/\] 3D: /.test(n.textContent || '')) continue;
        beobachter.disconnect();
        requestAnimationFrame(() => {
          const c = document.querySelector('#gl');
          const g = c.getContext('webgl');
          if (g) g.readPixels(0, 0, 1, 1, g.RGBA, g.UNSIGNED_BYTE, new Uint8Array(4));
          window.__ersteBild = performance.now();
        });
      }
    }
  }).observe(document, { childList: true, subtree: true });
}

const datei = grossProjekt(arg.erzeuger);
if (arg.erzeuger.length) zeile('Erzeuger mit', arg.erzeuger.join(' '));
await seitenMessung(datei, async ({ planSeite, neueSeite, dienst }) => {
    const oeffnen = [], boden = [], netz = [], webgl = [];
    let page = null, vert = 0, floats = 0, zahlen = null;
    for (let w = 0; w < arg.oeffnen; w++) {
      if (page) await page.close();
      page = await planSeite(1800000, { vorab: ersteBildUhr });
      await page.waitForFunction(() => window.__ersteBild, null, { timeout: 600000 });
      const r = await page.evaluate(async () => {
        const erstesBild = window.__ersteBild;
        // So viele Zahlen, wie das fertige Netz in die Puffer bringt: Ecken und Indizes der
        // Abschnitte und die Kugelinstanzen; ohne die Erweiterungen die schlichte Eckenliste.
        const floats = gpuNetz
          ? gpuNetz.abschnitte.reduce((s, a) => s + a.ecken * 9 + a.indizes, 0) +
            [6, 8].reduce((s, N) => s + netzAktuell.kugelZahl(N) * 7, 0)
          : vertCount * 9;
        const t0 = performance.now();
        const projekt = await (await fetch(APP_BASIS + 'e/project.json')).json();
        const a = window.__bench.floatsSchreiben(floats);
        const boden = performance.now() - t0;
        const netz = window.__bench.dauer(buildMesh);
        return { erstesBild, boden, netz, vert: vertCount, floats, leitungen: P.leitungen.length, ok: projekt.leitungen.length === P.leitungen.length && a[floats - 1] > 0 };
      });
      if (!r.ok) throw new Error('Boden: project.json oder Puffer stimmt nicht');
      oeffnen.push(r.erstesBild);
      boden.push(r.boden);
      netz.push(r.netz);
      vert = r.vert;
      floats = r.floats;
      // Der Boden im Wechsel mit dem Öffnen, je in einer frischen leeren Seite.
      zahlen = await page.evaluate(netzZahlenDerSeite);
      // Die leere Seite: die Fehlerantwort des Dienstes außerhalb seines Pfads (ein Dokument mit einer
      // Zeile), auf demselben Ursprung, damit project.json ohne CORS zu holen ist.
      const leer = await neueSeite();
      await leer.goto(new URL(dienst.url).origin + '/leer');
      const b = await leer.evaluate(webglBoden, { url: dienst.url + 'vl/e/project.json', ...zahlen });
      await leer.close();
      if (b.fehler || b.fehlerGl || b.leitungen !== r.leitungen) throw new Error('WebGL-Boden: ' + JSON.stringify(b));
      webgl.push(b);
    }
    zeile('Leitungen / Feststellungen', await page.evaluate(() =>
      P.leitungen.length + ' / ' + P.leitungen.reduce((s, l) => s + feststellungen(l).length, 0)));
    zeile('Eckpunkte im Netz (Dreiecksecken)', String(vert));
    zeile('Zahlen in den Puffern (Ecken, Indizes, Kugeln)', String(floats));
    zeile('Öffnen bis zum ersten Bild, Median (' + arg.oeffnen + ')', msText(median(oeffnen)) + ' (' + oeffnen.map((x) => x.toFixed(0)).join(', ') + ')');
    zeile('Boden: project.json holen, parsen, Puffer füllen', msText(median(boden)));
    zeile('davon Netz (ein buildMesh), Median', msText(median(netz)));
    zeile('Öffnen ohne ein buildMesh', msText(median(oeffnen) - median(netz)));
    const teil = (k) => msText(median(webgl.map((b) => b[k])));
    zeile('WebGL-Boden: Ecken / Indizes / Bild', zahlen.ecken + ' / ' + zahlen.indizes + ' / ' + zahlen.breite + ' × ' + zahlen.hoehe);
    zeile('WebGL-Boden, Median (' + arg.oeffnen + ')', teil('gesamt') + ' (' + webgl.map((b) => b.gesamt.toFixed(0)).join(', ') + ')');
    zeile('  davon project.json / füllen und hinaufladen / zeichnen und Pixel lesen', teil('json') + ' / ' + teil('fuellen') + ' / ' + teil('zeichnen'));
    ergebnis('Großes Projekt: Öffnen bis zum ersten Bild (Median, Ziel ≤ 2)', msText(median(oeffnen)),
      teil('gesamt') + ' (WebGL-Boden: project.json, gleich viele Ecken und Indizes, ein Bild)', median(oeffnen) / median(webgl.map((b) => b.gesamt)));
    ergebnis('Großes Projekt: Öffnen bis zum ersten Bild gegen den alten Boden (Median)', msText(median(oeffnen)),
      msText(median(boden)) + ' (project.json holen, parsen, Puffer füllen)', median(oeffnen) / median(boden));

    // Auswahl: die Haltung mit den meisten Feststellungen gegen eine mit wenigen, abwechselnd.
    const a = await page.evaluate((n) => {
      const L = P.leitungen;
      let viele = 0;
      L.forEach((l, i) => { if (feststellungen(l).length > feststellungen(L[viele]).length) viele = i; });
      const wenige = L.findIndex((l, i) => i !== viele && feststellungen(l).length > 5 && feststellungen(l).length < 60);
      const { dauer } = window.__bench;
      const skript = { viele: [], wenige: [] }, ohneNetz = { viele: [], wenige: [] }, bild = [];
      // Das Nachführen des Netzes in selectLine wird eigens gezählt: so ist zu sehen, was Liste und
      // Seitenleiste kosten.
      const echt = netzAktualisieren;
      let netzZeit = 0;
      netzAktualisieren = function () {
        const t = performance.now();
        try { return echt.apply(this, arguments); } finally { netzZeit += performance.now() - t; }
      };
      for (let w = 0; w < n; w++) {
        for (const [art, i] of [['viele', viele], ['wenige', wenige]]) {
          netzZeit = 0;
          skript[art].push(dauer(() => selectLine(i)));
          ohneNetz[art].push(skript[art].at(-1) - netzZeit);
          if (art === 'viele') {
            bild.push(dauer(() => {
              draw();
              gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
            }));
          }
        }
      }
      netzAktualisieren = echt;
      return { viele, wenige, anzahl: feststellungen(L[viele]).length, wenigeAnzahl: feststellungen(L[wenige]).length, skript, ohneNetz, bild };
    }, arg.auswahlen);
    zeile('Auswahl ' + a.anzahl + ' Feststellungen, Skript, Median', msText(median(a.skript.viele)) +
      ' (max ' + Math.max(...a.skript.viele).toFixed(1) + ' ms)');
    zeile('Auswahl ' + a.wenigeAnzahl + ' Feststellungen, Skript, Median', msText(median(a.skript.wenige)));
    zeile('  davon ohne Netz (Liste, Seitenleiste), Median', msText(median(a.ohneNetz.viele)) + ' / ' +
      msText(median(a.ohneNetz.wenige)) + ' (viele / wenige)');
    zeile('Bild danach (draw + ein Pixel lesen), Median', msText(median(a.bild)));
    ergebnis('Großes Projekt: Auswahl der Haltung mit 100.000 Feststellungen (Skript, Median)', msText(median(a.skript.viele)),
      msText(median(a.skript.wenige)) + ' (Haltung mit ' + a.wenigeAnzahl + ')', median(a.skript.viele) / median(a.skript.wenige));
    ergebnis('Großes Projekt: dieselbe Auswahl ohne Netz (Skript, Median)', msText(median(a.ohneNetz.viele)),
      msText(median(a.ohneNetz.wenige)) + ' (Haltung mit ' + a.wenigeAnzahl + ')', median(a.ohneNetz.viele) / median(a.ohneNetz.wenige));

    // Liste bis ans Ende: jede angelegte Zeile zeigt ihre Feststellung, die letzte ist sichtbar.
    await page.evaluate((i) => selectLine(i), a.viele);
    const s = await page.evaluate(async () => {
      const panel = document.querySelector('aside');
      const zeiten = [];
      for (let k = 0; k < 3; k++) {
        zeiten.push(window.__bench.dauer(() => {
          panel.scrollTop = panel.scrollHeight;
          feststellungenZeigen();
        }));
        await window.__bench.zweiBilder();
      }
      const liste = feststellungen(P.leitungen[sel]);
      const zeilen = [...document.querySelectorAll('#events .ev')];
      const falsch = zeilen.filter((z) => {
        const e = liste[Number(z.dataset.i)];
        const text = z.querySelector('.evb').textContent.replace(/^[ABC]/, '');
        return !e || text !== meterText(e.station) + ' · ' + e.code + ' · ' + e.text + (e.foto ? ' 📷' : '') + (e.video ? ' 🎞' : '');
      }).length;
      const letzte = zeilen.at(-1);
      const unten = letzte.getBoundingClientRect().bottom <= panel.getBoundingClientRect().bottom + 1;
      return { zeiten, zeilen: zeilen.length, falsch, letzte: Number(letzte.dataset.i), n: liste.length, unten };
    });
    zeile('Liste ans Ende scrollen, Skript (erster, zweiter, dritter Schritt)', s.zeiten.map((x) => x.toFixed(1)).join(' / ') + ' ms');
    zeile('Zeilen im Dokument / Feststellungen', s.zeilen + ' / ' + s.n);
    if (s.falsch || s.letzte !== s.n - 1 || !s.unten) {
      throw new Error('Liste am Ende falsch: ' + JSON.stringify(s));
    }
    zeile('am Ende', 'letzte Zeile ' + (s.letzte + 1) + ' sichtbar, alle ' + s.zeilen + ' Zeilen richtig');
    ergebnis('Großes Projekt: Feststellungsliste ans Ende scrollen (Skript)', msText(s.zeiten[0]),
      s.zeilen + ' von ' + s.n + ' Zeilen angelegt', NaN);
    await page.close();
});
