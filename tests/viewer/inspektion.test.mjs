// Inspektionsgeschichte einer Haltung in echtem Chromium: die Wahl und die Zeilen jeder Inspektion,
// Orte gegen die Achse, der Eintrag beider Richtungen mit Sprüngen in den Film seines Teils, der
// Vergleich mit seinen Marken und Regeln, Stammdaten, Zustandsklassen und Streckenschäden.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen, packen, warteAufLog } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';
import { inspektionsProjekt, inspektionsDateien } from './inspektionsprojekt.mjs';

let ordner, page, dateien;
const fehler = [];

const umgebung = demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page } = s);
  dateien = inspektionsDateien(ordner);
});

async function oeffnen(projekt = inspektionsProjekt()) {
  await projektOeffnen(page, ordner, projekt, dateien);
  await page.evaluate(() => { modusWaehlen('bestand'); selectLine(0); });
}

// x der Kugeln der gewählten Leitung (Feinheit 8) im Plan; die Achsen laufen entlang x.
const kugelnX = () => page.evaluate(() => netzAktuell.kugeln[8].flatMap((b) => {
  const x = [];
  for (let k = 0; k < b.daten.length; k += 7) x.push(b.daten[k]);
  return x;
}));
const wahlTexte = () => page.$$eval('#inspektionen button', (bs) => bs.map((b) => [b.textContent, b.classList.contains('sel')]));
// Text der Zeilen ohne die Marken (Klasse, Zustandsklasse, Vergleich, Richtung), die eigens geprüft werden.
const zeilen = () => page.$$eval('#events button.evb', (bs) => bs.map((b) => {
  const c = b.cloneNode(true);
  for (const m of c.querySelectorAll('.skb, .zkb, .vmarke, .irichtung')) m.remove();
  return c.textContent;
}));

test('Wahl: ein Eintrag je Inspektion, neueste zuerst und gewählt, dazu beide Richtungen eines Tages', async () => {
  await oeffnen();
  assert.deepEqual(await wahlTexte(), [
    ['15.06.2021 · 7 Feststellungen · Kanal-TV Master', true],
    ['30.04.2013 · 5 Feststellungen · Rohrblick GmbH', false],
    ['30.04.2013 · 3 Feststellungen · Rohrblick GmbH', false],
    ['30.04.2013 · beide Richtungen', false],
  ]);
  assert.equal(await page.isVisible('#inspektionBox'), true);
  // Eine andere Inspektion gewählt, dann die Leitung neu gewählt: wieder die neueste.
  await page.click('#inspektionen button[data-k="1"]');
  assert.equal((await wahlTexte())[1][1], true);
  await page.evaluate(() => selectLine(0));
  assert.equal((await wahlTexte())[0][1], true);
  // Ohne Inspektionen bleibt die Wahl verborgen.
  await page.evaluate(() => selectLine(1));
  assert.equal(await page.isVisible('#inspektionBox'), false);
  assert.deepEqual(fehler, []);
});

test('Jede Inspektion zeigt ihre Zeilen, ihren Film und ihre Kugeln im Plan; die andere Haltung bleibt bei ihren', async () => {
  await oeffnen();
  const stand = async () => ({ zeilen: await zeilen(), ...await page.evaluate(() => ({
    film: document.querySelector('#video').getAttribute('src') !== null && document.querySelector('#vinfo').textContent.split(' · ')[0],
    andere: feststellungen(P.leitungen[1]).map((e) => e.station),
  })) });
  const erwartet = [
    [0, ['0,00 m · BCD · Rohranfang', '5,20 m · BABA · Riss längs', '10,00 m · BAJ · Versatz · 40 mm',
      '12,30–18,70 m · BBA · Wurzeleinwuchs · 15 %', '25,00 m · BAF · Oberflächenschaden', '33,00 m · BDB · Ablagerung',
      '40,00 m · BCE · Rohrende'], 'video/h1_2021.mp4'],
    [1, ['0,00 m · BCD · Rohranfang', '5,00 m · BAB · Riss', '10,30 m · BAJ · Versatz · 20 mm',
      '12,30–18,70 m · BBA · Wurzeleinwuchs · 15 %', '20,00 m · BDC · Hindernis, Abbruch'], 'video/h1_2013a.mp4'],
    [2, ['0,00 m · BCD · Rohranfang unten', '15,00 m · BAF · Oberflächenschaden', '20,00 m · BDC · Hindernis, Abbruch'],
      'video/h1_2013b.mp4'],
  ];
  for (const [k, texte, film] of erwartet) {
    await page.evaluate((k) => waehleInspektion(k), k);
    const s = await stand();
    assert.deepEqual(s.zeilen, texte, 'Inspektion ' + k);
    assert.equal(s.film, film);
    assert.deepEqual(s.andere, [7]);
  }
  assert.deepEqual(fehler, []);
});

test('Gegen die Achse: Orte bei Länge − Station, Stationen wie aufgenommen, die Richtung im Kopf der Liste', async () => {
  await oeffnen();
  await page.evaluate(() => { modusWaehlen('schaden'); waehleInspektion(2); });
  const s = await page.evaluate(() => {
    const l = P.leitungen[0];
    return {
      achse: feststellungen(l).map((e) => e.station),
      aufgenommen: feststellungen(l).map((e) => e.stationErfasst),
      daten: l.inspektionen[2].feststellungen.map((e) => e.station),
      kopf: document.querySelector('#inspektionsKopf').textContent,
    };
  });
  assert.deepEqual(s.achse, [40, 25, 20]);
  assert.deepEqual(s.aufgenommen, [0, 15, 20]);
  assert.deepEqual(s.daten, [0, 15, 20], 'die Daten des Projekts bleiben, wie sie sind');
  assert.match(s.kopf, /gegen die Achsrichtung/);
  const kugeln = (await kugelnX()).map(Math.round);
  assert.ok(kugeln.includes(25) && kugeln.includes(40) && kugeln.includes(20), 'Kugeln bei ' + kugeln);
  assert.ok(!kugeln.includes(15), 'keine Kugel an der aufgenommenen Station');
  assert.deepEqual((await zeilen()).map((t) => t.split(' · ')[0]), ['0,00 m', '15,00 m', '20,00 m']);
  await page.evaluate(() => waehleInspektion(1));
  assert.match(await page.textContent('#inspektionsKopf'), /in Achsrichtung/);
  assert.deepEqual(fehler, []);
});

// Sprünge im Eintrag „beide Richtungen“: der Film steht an der Laufzeit, 8 s der obere Teil, 6 s der untere.
async function teilSpruenge(p) {
  const sprung = async (zeile, laufzeit, sekunde) => {
    await p.click(`#events .ev:nth-child(${zeile}) button.jump`);
    await p.waitForFunction(([d, t]) => {
      const v = document.querySelector('#video');
      return Math.abs(v.duration - d) < 0.5 && v.currentTime >= t - 0.05 && v.currentTime < t + 2;
    }, [laufzeit, sekunde], { timeout: 15000 });
  };
  await sprung(7, 6, 2);    // BAF, unterer Teil
  await sprung(3, 8, 3);    // BAJ, oberer Teil
  await sprung(8, 6, 1);    // BCD unten
  await p.evaluate(() => document.querySelector('#video').pause());
}

test('Beide Richtungen: eine Liste entlang der Achse, Station und Richtung wie aufgenommen, Sprünge in den Film des Teils', async () => {
  await oeffnen();
  await page.click('#inspektionen button[data-k="3"]');
  const richtung = await page.$$eval('#events button.evb', (bs) => bs.map((b) => (b.querySelector('.irichtung') || {}).textContent));
  assert.deepEqual((await zeilen()).map((t) => t.split(' · ').slice(0, 2).join(' · ')), [
    '0,00 m · BCD', '5,00 m · BAB', '10,30 m · BAJ', '12,30–18,70 m · BBA', '20,00 m · BDC', '20,00 m · BDC', '15,00 m · BAF', '0,00 m · BCD',
  ]);
  const mit = '↦ in Achsrichtung', gegen = '↤ gegen Achsrichtung';
  assert.deepEqual(richtung, [mit, mit, mit, mit, mit, gegen, gegen, gegen]);
  assert.match(await page.textContent('#inspektionsKopf'), /^Beide Richtungen/);
  await teilSpruenge(page);
  assert.match(await page.textContent('#vinfo'), /Sprung zu XML-Zeit 00:00:01 \(0,00 m\)/);
  assert.deepEqual(fehler, []);
});

test('Vergleich: Marken als Wörter in den Zeilen, die Zahl jeder Marke darüber, der Plan zeigt die neuere', async () => {
  await oeffnen();
  assert.equal(await page.isVisible('#vergleich'), true);
  await page.selectOption('#vergleich', '1');
  const marken = await page.$$eval('#events button.evb', (bs) => bs.map((b) => [(b.querySelector('.vmarke') || {}).textContent, b.textContent.includes('BDC')]));
  assert.deepEqual(marken.map((m) => m[0]), ['unverändert', 'unverändert', 'verändert B ZK 2 → A ZK 1', 'unverändert',
    'nicht mehr festgestellt', 'neu', 'neu', 'neu']);
  assert.equal(marken[4][1], true, 'das Hindernis von 2013 fehlt 2021');
  assert.equal(await page.textContent('#vergleichsZahl'),
    'Vergleich 30.04.2013 → 15.06.2021: 3 neu · 3 unverändert · 1 verändert · 1 nicht mehr festgestellt');
  const s = await page.evaluate(() => ({ sel: selInspektion, plan: feststellungen(P.leitungen[0]).length, api: typeof vergleichAn }));
  assert.deepEqual(s, { sel: 0, plan: 7, api: 'function' });
  // Im Schadensmodus Ringe um die neuen und die verschlechterten Feststellungen.
  await page.click('[data-modus="schaden"]');
  await page.waitForFunction(() => document.querySelectorAll('#vringe .vring').length === 4);
  const ringe = await page.$$eval('#vringe .vring', (rs) => rs.map((r) => r.title));
  assert.deepEqual(ringe.map((t) => t.split(' · ').slice(0, 2).join(' · ')), ['10,00 m · BAJ', '25,00 m · BAF', '33,00 m · BDB', '40,00 m · BCE']);
  // Eine andere Inspektion gewählt: der Vergleich endet.
  await page.click('#inspektionen button[data-k="0"]');
  assert.equal(await page.isVisible('#vergleichsZahl'), false);
  assert.equal(await page.$$eval('#events .vmarke', (m) => m.length), 0);
  await page.waitForFunction(() => document.querySelectorAll('#vringe .vring').length === 0);
  // Über die Seitenfunktion, mit der gegen die Achse aufgenommenen als ältere.
  await page.evaluate(() => vergleichAn(2, 0));
  assert.equal(await page.textContent('#vergleichsZahl'),
    'Vergleich 30.04.2013 → 15.06.2021: 7 neu · 0 unverändert · 0 verändert · 3 nicht mehr festgestellt');
  assert.deepEqual(fehler, []);
});

// Regeln der Partnerschaft: [Fall, ältere, neuere, Marke der neueren]. Orte in Achsrichtung.
const F = (station, code, mehr = {}) => ({ station, code, text: code, ...mehr });
const REGELN = [
  ['gleicher Ort, gleiche Klasse', F(5, 'BAB', { klasse: 'B' }), F(5, 'BAB', { klasse: 'B' }), 'unverändert'],
  ['0,5 m entfernt ist noch derselbe', F(5, 'BAB'), F(5.5, 'BAB'), 'unverändert'],
  ['0,6 m entfernt ist neu', F(5, 'BAB'), F(5.6, 'BAB'), 'neu'],
  ['Hauptkode sind die ersten drei Buchstaben', F(5, 'BABA'), F(5, 'BABB'), 'unverändert'],
  ['anderer Hauptkode ist neu', F(5, 'BAB'), F(5, 'BAC'), 'neu'],
  ['eine Stunde Uhrlage ist derselbe', F(5, 'BAB', { uhr: [12] }), F(5, 'BAB', { uhr: [1] }), 'unverändert'],
  ['über 12 Uhr hinweg', F(5, 'BAB', { uhr: [11] }), F(5, 'BAB', { uhr: [12] }), 'unverändert'],
  ['zwei Stunden Uhrlage ist neu', F(5, 'BAB', { uhr: [11] }), F(5, 'BAB', { uhr: [1] }), 'neu'],
  ['eine Stunde zurück über 12 Uhr', F(5, 'BAB', { uhr: [1] }), F(5, 'BAB', { uhr: [12] }), 'unverändert'],
  ['zwei Stunden zurück ist neu', F(5, 'BAB', { uhr: [1] }), F(5, 'BAB', { uhr: [11] }), 'neu'],
  ['Uhrlage nur bei einem zählt nicht', F(5, 'BAB'), F(5, 'BAB', { uhr: [6] }), 'unverändert'],
  ['andere Klasse ist verändert', F(5, 'BAB', { klasse: 'C' }), F(5, 'BAB', { klasse: 'B' }), 'verändert C → B'],
  ['andere Zustandsklasse ist verändert', F(5, 'BAB', { zustandsklasse: 3 }), F(5, 'BAB', { zustandsklasse: 2 }), 'verändert ZK 3 → ZK 2'],
  ['andere Menge ist verändert', F(5, 'BAJ', { wert1: 20 }), F(5, 'BAJ', { wert1: 40 }), 'verändert ohne Klasse → ohne Klasse'],
  ['zweite Menge zählt auch', F(5, 'BAJ', { wert2: 1 }), F(5, 'BAJ', { wert2: 2 }), 'verändert ohne Klasse → ohne Klasse'],
];

test('Vergleich: Partner je Hauptkode, Abstand und Uhrlage; Klasse und Mengen entscheiden über unverändert', async () => {
  await oeffnen();
  const ergebnis = await page.evaluate((faelle) => faelle.map(([, alt, neu]) => {
    const { marken, weg } = vergleichen([alt], [neu]);
    return [markenText({ ...marken[0], e: neu }), weg.length];
  }), REGELN);
  REGELN.forEach(([fall, , , marke], i) => {
    assert.equal(ergebnis[i][0], marke, fall);
    assert.equal(ergebnis[i][1], marke === 'neu' ? 1 : 0, fall + ': die ältere ohne Partner');
  });
  // Je Feststellung höchstens ein Partner, der nächste zuerst.
  const zwei = await page.evaluate(() => {
    const { marken, weg } = vergleichen([{ station: 5, code: 'BAB' }], [{ station: 5.4, code: 'BAB' }, { station: 5.1, code: 'BAB' }]);
    return [marken.map((m) => m.art), weg.length];
  });
  assert.deepEqual(zwei, [['neu', 'unverändert'], 0]);
});

test('Stammdaten über den Feststellungen, Zustandsklasse neben der Klasse, Streckenschäden über ihre Länge', async () => {
  await oeffnen();
  assert.deepEqual(await page.$$eval('#stammdaten .sdfeld', (fs) => fs.map((f) => f.textContent)), [
    'Lage Lindenweg, Musterstadt', 'Schächte S10 → S11', 'Sohle 101,25 → 100,85 m', 'Gefälle 10 ‰', 'Baujahr 1968',
    'Kanalart Freispiegelleitung', 'Nutzung Schmutzwasser', 'Profil Kreisprofil',
  ]);
  // Der Block steht über den Feststellungen.
  assert.equal(await page.evaluate(() => !!(document.querySelector('#stammdaten').compareDocumentPosition(document.querySelector('#events')) &
    Node.DOCUMENT_POSITION_FOLLOWING)), true);
  const marken = await page.$$eval('#events button.evb', (bs) => bs.map((b) => [...b.querySelectorAll('.skb, .zkb')].map((m) => m.textContent).join(' ')));
  assert.deepEqual(marken, ['', 'B ZK 3', 'A ZK 1', 'C ZK 4', 'B ZK 2', 'A ZK 0', '']);
  // Im Plan Kugeln vom Anfang bis zum Ende des Wurzeleinwuchses (12,3 … 18,7 m).
  await page.click('[data-modus="schaden"]');
  const xs = await kugelnX();
  const imBereich = xs.filter((x) => x >= 12.3 - 1e-6 && x <= 18.7 + 1e-6);
  assert.ok(imBereich.length >= 25, 'Kugeln im Bereich: ' + imBereich.length);
  assert.ok(imBereich.some((x) => Math.abs(x - 18.7) < 1e-6), 'bis zum Ende');
  // In der Innenansicht färbt er die Wand über seine Länge.
  const wand = await page.evaluate(() => {
    const mk = marken(P.leitungen[0]).find((m) => m.st > 12 && m.st < 13);
    return [mk.st, mk.bis];
  });
  assert.deepEqual(wand, [12.3, 18.7]);
  // Die zweite Haltung hat keine Stammdaten: der Block verschwindet.
  await page.evaluate(() => selectLine(1));
  assert.equal(await page.isVisible('#stammdaten'), false);
  assert.deepEqual(fehler, []);
});

test('Die Zähler der Klassen in der Werkzeugleiste zählen die gezeigte Inspektion', async () => {
  await oeffnen();
  await page.click('[data-modus="schaden"]');
  const zahlen = () => page.$$eval('#skFilter button.skc', (bs) => bs.map((b) => b.textContent));
  assert.deepEqual(await zahlen(), ['sehr stark (2)', 'mittel (2)', 'sehr gering (2)']);
  await page.click('#inspektionen button[data-k="2"]');
  assert.deepEqual(await zahlen(), ['sehr stark (0)', 'mittel (1)', 'sehr gering (1)']);
  await page.evaluate(() => vergleichAn(1, 0));
  assert.deepEqual(await zahlen(), ['sehr stark (2)', 'mittel (2)', 'sehr gering (2)']);
  assert.deepEqual(fehler, []);
});

test('Kugeln und Liste folgen der Inspektion auch bei gleich vielen Feststellungen', async () => {
  await oeffnen();
  await page.evaluate(() => {
    const l = P.leitungen[1];
    l.inspektionen = [
      { datum: '2020-01-01', feststellungen: l.feststellungen },
      { datum: '2010-01-01', feststellungen: [{ station: 15, code: 'BAB', text: 'Riss', klasse: 'C' }] },
    ];
    modusWaehlen('schaden');
    selectLine(1);
  });
  const xs = [await kugelnX()];
  await page.evaluate(() => waehleInspektion(1));
  xs.push(await kugelnX());
  await page.evaluate(() => waehleInspektion(0));
  xs.push(await kugelnX());
  assert.deepEqual(xs.map((x) => x.map(Math.round)), [[7], [15], [7]]);
  assert.deepEqual(await zeilen(), ['7,00 m · BAB · Riss']);
  assert.deepEqual(fehler, []);
});

test('Über vl-serve (App-Modus): Wahl, Zeilen gegen die Achse und Sprünge in den Film jedes Teils', async () => {
  const datei = packen(ordner, 'geschichte', { 'project.json': JSON.stringify(inspektionsProjekt()), ...dateien });
  const dienst = await umgebung.vlServe(datei);
  const p = await umgebung.neueSeite({ fehler, viewport: { width: 1400, height: 900 } });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  await p.evaluate(() => selectLine(0));
  assert.equal(await p.$$eval('#inspektionen button', (bs) => bs.length), 4);
  await p.click('#inspektionen button[data-k="2"]');
  assert.match(await p.textContent('#events'), /15,00 m · BAF/);
  await p.click('#inspektionen button[data-k="3"]');
  await teilSpruenge(p);
  assert.deepEqual(fehler, []);
});

test('Vergleich aus der Wahl neben beiden Richtungen: ihr Teil in Achsrichtung mit der gewählten anderen', async () => {
  await oeffnen();
  await page.click('#inspektionen button[data-k="3"]');
  const angebot = await page.$$eval('#vergleich option', (os) => os.map((o) => o.value));
  assert.deepEqual(angebot, ['', '0', '2']);
  await page.selectOption('#vergleich', '0');
  assert.equal(await page.textContent('#vergleichsZahl'),
    'Vergleich 30.04.2013 → 15.06.2021: 3 neu · 3 unverändert · 1 verändert · 1 nicht mehr festgestellt');
  // „Vergleichen mit …“ beendet den Vergleich und zeigt die neuere allein.
  await page.selectOption('#vergleich', '');
  assert.equal(await page.isVisible('#vergleichsZahl'), false);
  assert.equal((await zeilen()).length, 7);
  assert.deepEqual(fehler, []);
});
