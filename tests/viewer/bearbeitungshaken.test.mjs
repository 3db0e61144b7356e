// Bearbeitungshaken, die P an Ort und Stelle ändern: nach ihrem Versprechen (erfüllt oder abgelehnt)
// zeigen Netz und Beschriftungen P so, wie es ist – gleich dem Aufbau aus einer frischen Kopie von P,
// an der kein gemerkter Wert hängt.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let seite, ordner, page;
const dialoge = [], fehler = [];

const PROJEKT = {
  name: 'Haken',
  leitungen: [
    // Ungleich lange Stücke: umgedreht hat die Achse andere Abstände ab dem Anfang.
    { id: 'A', achse: [[0, 0, -2], [4, 0, -2], [4, 10, -2.5]], inspektionslaenge: 14, dn: 200, material: 'PVC', fliessrichtung: 'mit',
      feststellungen: [{ station: 2, code: 'BDB', text: 'Revisionsöffnung' }, { station: 6, code: 'BAB', text: 'Riss', klasse: 'A', uhr: [3] },
        { station: 11, code: 'BAJ', text: 'Versatz', klasse: 'B' }] },
    { id: 'B', achse: [[0, 3, -2], [10, 3, -2]], inspektionslaenge: 10, dn: 300, material: 'Beton',
      feststellungen: [{ station: 3, code: 'BAJ', text: 'Versatz', klasse: 'C' }] },
  ],
  massnahmen: [{ id: 'm1', leitung: 'A', typ: 'Kurzliner', von: 1, bis: 3, farbe: '#e85a60', kommentar: '', reihenfolge: 1 }],
};

// [Fall, Modus, Haken, was der Haken an P ändert (Text, läuft in der Seite), wie die Seite ihn ruft]
const FAELLE = [
  ['Achse umgedreht, Stationen von der anderen Seite', 'schaden', '__vlLeitungSetzen',
    `const l = P.leitungen.find((x) => x.id === args[0]);
     l.achse.reverse();
     for (const e of l.feststellungen) e.station = l.inspektionslaenge - e.station;
     l.fliessrichtung = args[2].fliessrichtung;`,
    'richtungTauschen(P.leitungen[0])'],
  ['Feststellung verschoben, Revisionsöffnung versetzt', 'schaden', '__vlWechselSpeichern',
    `const l = P.leitungen[0];
     l.feststellungen[1].station = 9; l.feststellungen[1].uhr[0] = 9;
     l.feststellungen[0].station = 4;`,
    "wechselUebergeben(P.leitungen[0], [], document.createElement('div'))"],
  ['Achspunkt verschoben', 'bestand', '__vlWechselSpeichern',
    'P.leitungen[0].achse[2][0] = 7; P.leitungen[1].achse[1][2] = -3;',
    "wechselUebergeben(P.leitungen[0], [], document.createElement('div'))"],
  ['Maß geändert', 'sanierung', '__vlMassnahmenSpeichern',
    'P.massnahmen[0].von = 5; P.massnahmen[0].bis = 8.5;',
    'mSpeichernKlick()'],
  ['Haken ändert und lehnt dann ab', 'schaden', '__vlWechselSpeichern',
    "P.leitungen[0].achse[1][1] = 2; P.leitungen[0].feststellungen[2].station = 13; throw new Error('Datei gesperrt');",
    "wechselUebergeben(P.leitungen[0], [], document.createElement('div'))"],
];

demoUmgebung(fehler, {}, async (s) => {
  seite = s;
  ({ ordner, page } = seite);
  // Das Tauschen fragt nach: hier wird jede Frage bejaht und jede Meldung gemerkt.
  page.removeAllListeners('dialog');
  page.on('dialog', (d) => { dialoge.push(d.message()); d.accept(); });
});

// Netz und Beschriftungen, wie die Seite sie jetzt zeigt, und wie sie aus einer Kopie von P entstehen.
async function vergleich() {
  return page.evaluate(() => {
    draw();
    const ist = { netz: netzAktuell.eben(), schrift: planBeschriftungen(1), ecken: vertCount * 9 };
    const echt = P;
    P = structuredClone(echt);
    const soll = { netz: netzBauen(neuerNetzSpeicher()).eben(), schrift: planBeschriftungen(1) };
    P = echt;
    let erster = -1;
    if (ist.netz.length === soll.netz.length) {
      for (let i = 0; i < ist.netz.length; i++) if (!Object.is(ist.netz[i], soll.netz[i])) { erster = i; break; }
    }
    return { laenge: [ist.netz.length, soll.netz.length], erster, hochgeladen: ist.ecken === ist.netz.length,
      schriftGleich: ist.schrift === soll.schrift };
  });
}

for (const [fall, modus, haken, aenderung, aufruf] of FAELLE) {
  test('Haken ändert P an Ort und Stelle: ' + fall, async () => {
    await projektOeffnen(page, ordner, structuredClone(PROJEKT));
    await page.evaluate(([name, rumpf]) => {
      window.__hakenFertig = false;
      const aendern = new Function('args', rumpf);
      window[name] = async (...args) => {
        await new Promise((r) => setTimeout(r, 10));
        try {
          aendern(args);
        } finally {
          window.__hakenFertig = true;
        }
      };
    }, [haken, aenderung]);
    await page.evaluate((m) => { modusWaehlen(m); selectLine(0); }, modus);
    // Vorher einmal aufbauen, damit die Speicher gefüllt sind, die der Haken veralten lassen könnte.
    const vorher = await vergleich();
    assert.deepEqual([vorher.erster, vorher.hochgeladen, vorher.schriftGleich], [-1, true, true]);
    assert.ok(vorher.laenge[0] > 0);
    dialoge.length = 0;
    await page.evaluate((a) => { window.__aufruf = eval(a); }, aufruf);
    await page.waitForFunction(() => window.__hakenFertig);
    await page.evaluate(() => window.__aufruf);
    const nachher = await vergleich();
    assert.deepEqual(nachher, { laenge: [nachher.laenge[1], nachher.laenge[1]], erster: -1, hochgeladen: true, schriftGleich: true });
    if (fall.includes('lehnt')) assert.ok(dialoge.includes('Speichern fehlgeschlagen: Datei gesperrt'), JSON.stringify(dialoge));
    assert.deepEqual(fehler, []);
  });
}
