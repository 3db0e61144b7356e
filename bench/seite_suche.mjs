// seite_suche.mjs – die Suche im Kopf der Seite auf dem großen Messprojekt (2.000 Leitungen, 50.000
// Feststellungen und eine Leitung mit 100.000): Skriptzeit vom Tippen bis zur gezeigten Ergebnisliste
// (Median über Fragen verschiedener Art) gegen eine schlichte Suche im selben Lauf, die jedes Feld
// bei jeder Frage neu in Kleinbuchstaben wandelt und mit includes vergleicht; dazu der einmalige Aufbau
// des Suchbestands beim ersten Fokus.
//
// Aufruf: node bench/seite_suche.mjs [-n WIEDERHOLUNGEN]
// Bauordner mit vl-serve und vl3d-pack: VL_BAU (Vorgabe build/).
import { grossProjekt } from './grossprojekt.mjs';
import { argumente, seitenMessung, zahl } from './seitenmessung.mjs';
import { ergebnis, msText, zeile } from './ergebnis.mjs';

const { n: N } = argumente('node bench/seite_suche.mjs [-n WIEDERHOLUNGEN]', { n: zahl('-n', 20, 1) });

// Ohne lange Hausanschlüsse: die Suche liest nur Texte, und ihre Achsen kosten auf SwiftShader
// Minuten an Zeichenzeit, die hier nichts messen.
const datei = grossProjekt(['--lange', '0']);
await seitenMessung(datei, async ({ planSeite }) => {
  const page = await planSeite(600000);
  const r = await page.evaluate((n) => {
    const { obererMedian, dauer } = window.__bench;
    const feld = document.querySelector('#suche');
    const aufbau = dauer(() => feld.focus());
    // Fragen der täglichen Arbeit: eine Kennung, ein Teil davon, ein Code, ein Wort mit Umlaut, nichts.
    const alle = leitungen();
    const fragen = [String(alle[alle.length >> 1].id), String(alle[7].id).slice(0, 3), 'BAB', 'längs', 'wurzel', 'zzzz'];
    const tippen = (q) => { feld.value = q; feld.dispatchEvent(new Event('input')); };
    const schlicht = (q) => {
      const k = q.toLowerCase(), treffer = [];
      alle.forEach((l, i) => {
        if (String(l.id).toLowerCase().includes(k)) treffer.push(i);
        for (const e of feststellungen(l)) {
          if (String(e.code).toLowerCase().includes(k) || String(e.text).toLowerCase().includes(k)) treffer.push(e);
        }
      });
      return treffer.length;
    };
    const unsere = [], schlichte = [];
    const treffer = {};
    for (let w = 0; w < n; w++) {
      for (const q of fragen) {
        unsere.push(dauer(() => tippen(q)));
        schlichte.push(dauer(() => schlicht(q)));
        treffer[q] = document.querySelectorAll('#suchergebnis .treffer').length;
      }
    }
    return { aufbau, unsere: obererMedian(unsere), max: Math.max(...unsere), schlichte: obererMedian(schlichte),
      eintraege: SU.index.length, fragen, treffer };
  }, N);
  zeile('Einträge im Suchbestand', String(r.eintraege));
  zeile('Fragen (gezeigte Treffer)', r.fragen.map((q) => q + ' (' + r.treffer[q] + ')').join(', '));
  zeile('Suchbestand aufbauen (erster Fokus)', msText(r.aufbau));
  zeile('Tippen bis zur Ergebnisliste, Median (' + N * r.fragen.length + ' Fragen)', msText(r.unsere) + ' (max ' + msText(r.max) + ')');
  zeile('schlichte Suche über dieselben Felder, Median', msText(r.schlichte));
  ergebnis('Suche: Tippen bis zur Ergebnisliste (Median)', msText(r.unsere), msText(r.schlichte) + ' (schlichte Suche)',
    r.unsere / r.schlichte);
  ergebnis('Suche: Suchbestand beim ersten Fokus', msText(r.aufbau), '–', null);
});
