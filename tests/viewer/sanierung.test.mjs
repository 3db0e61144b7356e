// Sanierungsvorschau in echtem Chromium: Art und Dauer je Maßnahme, Szenen mit Kamera und Schritttexten,
// Röhrenstücke und Stäbe, sitzende Liner mit Schlüssel, Takt mit Pause und Schritt, „▶ Diese“,
// Bedienzeile in der Innenansicht; Bildschirmfotos von Vorschaubildern der Demo.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, warteAufLog, BAU, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

async function oeffnen(p, projekt) {
  await projektOeffnen(p, ordner, projekt);
  // Jeder Fall beginnt ohne Vorschau.
  await p.evaluate(() => { SAN.tempo = 1; SAN.zeit = 0; sanSetze('vorher'); });
}

const nahe = (a, b, eps = 1e-6) => Math.abs(a - b) <= eps;
const gerade = (id, laenge, extra = {}) => ({ id, achse: [[0, 0, 0], [laenge, 0, 0]], inspektionslaenge: laenge, dn: 300, ...extra });
const massnahme = (id, typ, von, bis, farbe, reihenfolge, extra = {}) => ({ id, leitung: 'L', typ, von, bis, farbe, kommentar: '', reihenfolge, ...extra });

test('Art nach Vorschau oder Verfahren, Dauer je Art, Streckenliner nach Länge zwischen 6 und 22 s', async () => {
  await oeffnen(page, { name: 'Arten', leitungen: [gerade('L', 10)] });
  const faelle = [
    [{ typ: 'Streckenliner', von: 0, bis: 40 }, 'strecke', 22],
    [{ typ: 'Streckenliner', von: 0, bis: 2 }, 'strecke', 6],
    [{ typ: 'Streckenliner', von: 1, bis: 11 }, 'strecke', 9.5],
    [{ typ: 'Kurzliner', von: 1, bis: 2 }, 'kurz', 9],
    [{ typ: 'Bogenliner', von: 1, bis: 2 }, 'bogen', 10],
    [{ typ: 'Abzweig öffnen / erhalten', von: 1, bis: 1 }, 'abzweig', 8],
    [{ typ: 'Abzweig auffräsen', von: 1, bis: 1 }, 'abzweig', 8],
    [{ typ: 'Fräsarbeiten', von: 1, bis: 1 }, 'ohne', 2.5],
    [{ typ: 'Leitung vorbereiten', von: 0, bis: 10 }, 'ohne', 2.5],
    [{ typ: 'abzweig klein', von: 1, bis: 1 }, 'ohne', 2.5],
    [{ typ: 'Hutprofil', vorschau: 'kurz', von: 1, bis: 2 }, 'kurz', 9],
    [{ typ: 'Injektion', vorschau: 'strecke', von: 0, bis: 100 }, 'strecke', 22],
    [{ typ: 'Kurzliner', vorschau: 'ohne', von: 1, bis: 2 }, 'ohne', 2.5],
    [{ typ: 'Kurzliner', vorschau: 'quatsch', von: 1, bis: 2 }, 'kurz', 9],
    [{ typ: 'Reparatur', vorschau: 'abzweig', von: 3, bis: 3 }, 'abzweig', 8],
  ];
  const r = await page.evaluate((f) => f.map(([m]) => [sanArt(m), sanDauer(m)]), faelle);
  assert.deepEqual(r, faelle.map(([, art, dauer]) => [art, dauer]));
  assert.deepEqual(await page.evaluate(() => VORSCHAU_ARTEN.map(([a]) => a)), ['ohne', 'kurz', 'strecke', 'abzweig', 'bogen']);
  assert.deepEqual(fehler, []);
});

// Ecken einer Szene je Farbe: Bereich in x (die Leitung liegt längs x) und Abstände von der Achse.
function szene(mId, t) {
  return page.evaluate(([id, fortschritt]) => {
    const l = P.leitungen[sel];
    const m = massnahmenVon(l).find((x) => x.id === id);
    const aus = [];
    const s = sanBild(l, m, fortschritt, aus);
    const je = {};
    for (let i = 0; i < aus.length; i += 9) {
      const k = [aus[i + 6], aus[i + 7], aus[i + 8]].map((c) => c.toFixed(3)).join(',');
      const e = je[k] || (je[k] = { n: 0, xmin: Infinity, xmax: -Infinity, rmax: 0 });
      e.n++;
      e.xmin = Math.min(e.xmin, aus[i]);
      e.xmax = Math.max(e.xmax, aus[i]);
      e.rmax = Math.max(e.rmax, Math.hypot(aus[i + 1], aus[i + 2]));
    }
    return { ...s, je, ecken: aus.length / 9, linerFarbe: linerFarbe(m).map((c) => c.toFixed(3)).join(',') };
  }, [mId, t]);
}
const GRAU = '0.170,0.180,0.200';

test('Kurzliner 4,0–4,5 m in DN 300: Manschette 0,5 m, Packer 0,66 m, Kamera 2,67 → 3,47 m, Packer ab Mitte 3,45 m', async () => {
  await oeffnen(page, {
    name: 'Kurz', leitungen: [gerade('L', 10)],
    massnahmen: [massnahme('k', 'Kurzliner', 4.0, 4.5, '#e85a60', 1), massnahme('b', 'Bogenliner', 6, 7, '#b06cff', 2),
      massnahme('h', 'Hutprofil', 8, 8.3, '#7fd17f', 3, { vorschau: 'kurz' })],
  });
  const start = await szene('k', 0);
  assert.ok(nahe(start.cam, 2.67, 1e-9), String(start.cam));
  // Packer 0,66 m lang um 3,45 m, mit Endscheiben; die Manschette fährt mit ihm.
  assert.ok(nahe(start.je[GRAU].xmin, 3.45 - 0.33 - 0.004, 1e-6) && nahe(start.je[GRAU].xmax, 3.45 + 0.33 + 0.004, 1e-6), JSON.stringify(start.je[GRAU]));
  assert.ok(nahe(start.je[start.linerFarbe].xmin, 3.2, 1e-6) && nahe(start.je[start.linerFarbe].xmax, 3.7, 1e-6));
  assert.ok(nahe(start.je[start.linerFarbe].rmax, 0.55 * 0.15 + 0.004, 1e-6), String(start.je[start.linerFarbe].rmax));
  const angekommen = await szene('k', 0.35);
  assert.ok(nahe(angekommen.cam, 3.47, 1e-9), String(angekommen.cam));
  const aufgeblasen = await szene('k', 0.5);
  assert.ok(nahe(aufgeblasen.je[aufgeblasen.linerFarbe].xmin, 4.0, 1e-6) && nahe(aufgeblasen.je[aufgeblasen.linerFarbe].xmax, 4.5, 1e-6));
  // Ab 0,55 sitzt der Liner und gehört zu den sitzenden Linern, nicht mehr zu den bewegten Teilen.
  assert.equal((await szene('k', 0.6)).je[aufgeblasen.linerFarbe], undefined);
  assert.ok(nahe((await szene('k', 1)).cam, 2.67, 1e-9));

  const texte = async (id) => { const r = []; for (const t of [0.1, 0.4, 0.6, 0.75, 0.9]) r.push((await szene(id, t)).text); return r; };
  assert.deepEqual(await texte('k'), [
    'Packer mit getränkter Manschette fährt ein',
    'Packer wird aufgeblasen – die Manschette legt sich an die Rohrwand',
    'Aushärten – der Kurzliner verklebt mit der Rohrwand, die Schäden darunter sind überdeckt',
    'Packer wird entlastet',
    'Packer fährt zurück – der Kurzliner sitzt']);
  assert.deepEqual(await texte('b'), [
    'Flexibler Packer mit getränkter Manschette fährt ein',
    'Flexibler Packer wird aufgeblasen – die Manschette legt sich an die Rohrwand',
    'Aushärten – der Bogenliner verklebt mit der Rohrwand, die Schäden darunter sind überdeckt',
    'Flexibler Packer wird entlastet',
    'Flexibler Packer fährt zurück – der Bogenliner sitzt']);
  const hut = await texte('h');
  assert.equal(hut[2], 'Aushärten – der Hutprofil verklebt mit der Rohrwand, die Schäden darunter sind überdeckt');
  assert.equal(hut[4], 'Packer fährt zurück – der Hutprofil sitzt');
  assert.deepEqual(fehler, []);
});

// Spielt bis zum Ende mit festen Bildzeiten; liefert die gespielte Zeit.
const spielzeit = (ids, tempo, dt) => page.evaluate(([liste, tp, schritt]) => {
  SAN.tempo = tp;
  sanStart(liste, []);
  let t = 0;
  while (sanTakt(schritt)) t += schritt;
  const r = { t: t + schritt, modus: SAN.modus, text: SAN.text };
  SAN.tempo = 1;
  return r;
}, [ids, tempo, dt]);

test('Dauer im Takt: Kurzliner 9 s bei „normal“, 3,6 s bei „schnell“; danach „Fertig“', async () => {
  await oeffnen(page, { name: 'Takt', leitungen: [gerade('L', 10)], massnahmen: [massnahme('k', 'Kurzliner', 4.0, 4.5, '#e85a60', 1)] });
  const normal = await spielzeit(['k'], 1, 0.05);
  assert.ok(nahe(normal.t, 9, 0.051), String(normal.t));
  assert.deepEqual([normal.modus, normal.text], ['nachher', 'Fertig – so sieht die Leitung nach der Sanierung aus.']);
  const schnell = await spielzeit(['k'], 2.5, 0.05);
  assert.ok(nahe(schnell.t, 3.6, 0.051), String(schnell.t));
  const langsam = await spielzeit(['k'], 0.5, 0.1);
  assert.ok(nahe(langsam.t, 18, 0.11), String(langsam.t));
  assert.deepEqual(fehler, []);
});

test('Schlauchliner, Anschlussfräsen mit bekannter und angenommener Lage, Hinweis ohne Animation', async () => {
  await oeffnen(page, {
    name: 'Szenen',
    leitungen: [gerade('L', 20, { feststellungen: [{ station: 12.2, code: 'BCA', text: 'Anschluss', uhr: [3], wert1: 150 }] })],
    massnahmen: [
      massnahme('s', 'Streckenliner', 2, 14, '#4c8dff', 1),
      massnahme('e', 'Inliner Typ X', 2, 14, '#4c8dff', 2, { vorschau: 'strecke' }),
      massnahme('a', 'Abzweig öffnen / erhalten', 12.3, 12.3, '#56d8ef', 3),
      massnahme('f', 'Abzweig auffräsen', 15, 15, '#1e9bb5', 4),
      massnahme('v', 'Leitung vorbereiten', 0, 20, '#9aa7b5', 5),
    ],
  });
  const s = await szene('s', 0.425);
  assert.equal(s.text, 'Schlauchliner wird eingestülpt – 6,00 m von 12,00 m');
  // Kamera 3,3 × Radius hinter der Front bei 8 m.
  assert.ok(nahe(s.cam, 8 - 3.3 * 0.15, 1e-9), String(s.cam));
  assert.equal((await szene('e', 0.17)).text, 'Inliner Typ X wird eingebracht – 2,40 m von 12,00 m');
  const fertig = await szene('s', 0.9);
  assert.deepEqual([fertig.text, fertig.ecken], ['Der Liner härtet aus – neue, glatte Rohrwand. Anschlüsse sind zunächst überdeckt.', 0]);
  assert.ok(nahe(fertig.cam, 14 - 0.495, 1e-9));

  const texte = async (id) => { const r = []; for (const t of [0.1, 0.35, 0.6, 0.9]) r.push((await szene(id, t)).text); return r; };
  // Die Öffnungsmarke bei 12,2 m liegt binnen 0,35 m: 3 Uhr, bekannt. Noch sitzt kein Liner.
  assert.deepEqual(await texte('a'), ['Fräsroboter fährt zum Anschluss', 'Fräskopf wird ausgerichtet (3 Uhr)',
    'Der Anschluss wird nachgefräst (an dieser Stelle liegt kein Liner)', 'Der Anschluss ist wieder offen – der Roboter fährt zurück']);
  assert.deepEqual((await texte('f')).slice(1, 2), ['Fräskopf wird ausgerichtet (12 Uhr, Lage angenommen)']);
  const lage = await page.evaluate(() => [abzweigLage(P.leitungen[0], 12.3), abzweigLage(P.leitungen[0], 12.56)]);
  assert.deepEqual(lage[0], { station: 12.2, angle: Math.PI / 2, radius: 0.075, bekannt: true });
  assert.deepEqual(lage[1], { station: 12.56, angle: 0, radius: 0.05, bekannt: false });
  // Mit sitzendem Streckenliner fräst der Roboter den Liner auf.
  await page.evaluate(() => { SAN.p.s = 1; });
  assert.equal((await szene('a', 0.6)).text, 'Der Liner wird am Anschluss aufgefräst');
  const ohne = await szene('v', 0.5);
  assert.deepEqual([ohne.text, ohne.ecken], ['Leitung vorbereiten: Für dieses Verfahren gibt es noch keine Animation.', 0]);
  assert.ok(nahe(ohne.cam, 0.05, 1e-12));
  // Die Beschriftung im Takt nennt Nummer, Verfahren und Bereich.
  const zeile = await page.evaluate(() => { sanStart(['v'], []); sanTakt(0.1); const t = SAN.text; sanSetze('vorher'); return t; });
  assert.equal(zeile, 'Maßnahme 5 von 5 · Leitung vorbereiten gesamte Leitung (0,00–20,00 m): Leitung vorbereiten: Für dieses Verfahren gibt es noch keine Animation.');
  assert.deepEqual(fehler, []);
});

test('Röhrenstück und Stab: Querschnitte, Löcher, Grenzen der Leitung, Ecken mit Normalen', async () => {
  await oeffnen(page, { name: 'Geometrie', leitungen: [gerade('L', 10)] });
  const r = await page.evaluate(() => {
    const zaehle = (f) => { const aus = []; f(aus); return aus; };
    const gerade = zaehle((aus) => rohrStueck(aus, 1, 1.5, 0.1, [1, 0, 0], { N: 8, ds: 0.1 }));
    const radien = new Set();
    for (let i = 0; i < gerade.length; i += 9) radien.add(Math.hypot(gerade[i + 1], gerade[i + 2]).toFixed(6));
    const kurz = zaehle((aus) => rohrStueck(aus, 1, 1.0039, 0.1, [1, 0, 0])).length;
    const geklemmt = zaehle((aus) => rohrStueck(aus, -1, 0.5, 0.1, [1, 0, 0], { N: 8, ds: 0.25 }));
    const xs = []; for (let i = 0; i < geklemmt.length; i += 9) xs.push(geklemmt[i]);
    const loch = zaehle((aus) => rohrStueck(aus, 1, 1.5, 0.1, [1, 0, 0], { N: 8, ds: 0.1, loch: [{ station: 1.25, angle: 0, radius: 0.06 }] }));
    const tief = zaehle((aus) => rohrStueck(aus, 1, 1.5, 0.02, [1, 0, 0], { N: 8, ds: 0.5, tief: 0.1 }));
    const tiefZ = []; for (let i = 0; i < tief.length; i += 9) tiefZ.push(tief[i + 2]);
    const farbe = zaehle((aus) => rohrStueck(aus, 1, 1.2, 0.1, (s, w) => [s, w, 0], { N: 4, ds: 0.1 }));
    const st = zaehle((aus) => stab(aus, [0, 0, 0], [0, 0, 1], 0.5, [0, 1, 0], 6));
    return { gerade: gerade.length / 9, radien: [...radien], kurz, geklemmt: [geklemmt.length / 9, Math.min(...xs), Math.max(...xs)],
      loch: loch.length / 9, tiefZ: [Math.min(...tiefZ), Math.max(...tiefZ)], farbe: [farbe[6], farbe[7]], stab: st.length / 9,
      stabNormal: [st[3], st[4], st[5]], stabDeckel: [st[6 * 9 + 3], st[6 * 9 + 4], st[6 * 9 + 5]] };
  });
  assert.equal(r.gerade, 5 * 8 * 6);
  assert.deepEqual(r.radien, ['0.100000']);
  assert.equal(r.kurz, 0);
  assert.deepEqual(r.geklemmt, [2 * 8 * 6, 0, 0.5]);
  // Das Loch um 1,25 m bei 12 Uhr nimmt die oberen Sektoren der beiden mittleren Abschnitte.
  assert.ok(r.loch < r.gerade && r.loch >= r.gerade - 4 * 6 * 2, String(r.loch));
  assert.ok(nahe(r.tiefZ[0], -0.12, 1e-6) && nahe(r.tiefZ[1], -0.08, 1e-6), JSON.stringify(r.tiefZ));
  // Farbe als Funktion: Mittelstation und Sektormitte.
  assert.ok(nahe(r.farbe[0], 1.05, 1e-6) && nahe(r.farbe[1], Math.PI / 4, 1e-6), JSON.stringify(r.farbe));
  // Je Seite zwei Mantel- und zwei Deckeldreiecke.
  assert.equal(r.stab, 6 * 12);
  assert.ok(nahe(Math.hypot(...r.stabNormal), 1, 1e-9) && nahe(r.stabNormal[2], 0, 1e-9));
  assert.deepEqual(r.stabDeckel, [0, 0, 1]);
  assert.deepEqual(fehler, []);
});

test('Sitzende Liner: zwei über derselben Strecke 2,5 mm ineinander, Schlüssel, Fräsfenster ausgespart', async () => {
  await oeffnen(page, {
    name: 'Liner',
    leitungen: [gerade('L', 10, { feststellungen: [{ station: 5, code: 'BCA', text: 'Anschluss', uhr: [12], wert1: 100 }] })],
    massnahmen: [massnahme('a', 'Kurzliner', 3, 6, '#e85a60', 1), massnahme('b', 'Kurzliner', 3, 6, '#4c8dff', 2),
      massnahme('z', 'Abzweig öffnen / erhalten', 5, 5, '#56d8ef', 3)],
  });
  const r = await page.evaluate(() => {
    const l = P.leitungen[0];
    const radien = (daten) => { const s = new Set(); for (let i = 0; i < daten.length; i += 9) s.add(Math.hypot(daten[i + 1], daten[i + 2]).toFixed(5)); return [...s].sort(); };
    const leer = fertigKennung(l);
    SAN.p = { a: 1, b: 1 };
    const k1 = fertigKennung(l);
    const beide = baueFertig(l, k1);
    // Während am Anschluss gefräst wird, fehlt das Fenster 4,6–5,4 m in den sitzenden Linern.
    SAN.aktiv = 'z';
    const fenster = fraesFenster(l);
    const k2 = fertigKennung(l);
    const mitFenster = baueFertig(l, k2);
    const xs = []; for (let i = 0; i < mitFenster.length; i += 9) xs.push(mitFenster[i]);
    SAN.aktiv = null;
    SAN.p.z = 1;
    const k3 = fertigKennung(l);
    const mitLoch = baueFertig(l, k3);
    SAN.p = {};
    return { leer, k1, radien: radien(beide), n: [beide.length, mitFenster.length, mitLoch.length].map((x) => x / 9), fenster, k2,
      imFenster: xs.filter((x) => x > 4.6 + 1e-6 && x < 5.4 - 1e-6).length, bericht: I.fertig.ecken, k3 };
  });
  assert.deepEqual(JSON.parse(r.leer), [[['a', false, 3, 6, '#e85a60'], ['b', false, 3, 6, '#4c8dff'], ['z', false, 5, 5, '#56d8ef']], [], null]);
  assert.deepEqual(JSON.parse(r.k1)[0].map((x) => x[1]), [true, true, false]);
  assert.deepEqual(r.radien, ['0.14350', '0.14600']);
  // 3–6 m in Schritten von 0,04 m: 75 Abschnitte, 24 Sektoren, zwei Liner.
  assert.equal(r.n[0], 2 * 75 * 24 * 6);
  assert.deepEqual(r.fenster, [4.6, 5.4]);
  assert.deepEqual(JSON.parse(r.k2)[2], [4.6, 5.4]);
  assert.equal(r.imFenster, 0);
  assert.ok(r.n[1] < r.n[0]);
  assert.deepEqual(JSON.parse(r.k3)[1], [{ station: 5, angle: 0, radius: 0.05 }]);
  // Das fertige Loch nimmt Sektoren am Scheitel um 5 m aus beiden Linern.
  assert.ok(r.n[2] < r.n[0] && r.n[2] > r.n[0] - 2 * 6 * 24 * 6, String(r.n[2]));
  assert.equal(r.bericht, r.n[2]);
  assert.deepEqual(fehler, []);
});

test('Schritt: Kurzliner bei 0,549 springt auf 0,7 und hält; am Ende wartet die nächste Maßnahme bei 0', async () => {
  await oeffnen(page, {
    name: 'Schritt', leitungen: [gerade('L', 10)],
    massnahmen: [massnahme('k', 'Kurzliner', 4, 4.5, '#e85a60', 1), massnahme('s', 'Streckenliner', 0, 10, '#4c8dff', 2)],
  });
  const r = await page.evaluate(() => {
    const schritte = [];
    sanStart(['k', 's'], []);
    SAN.p.k = 0.549;
    sanSchritt();
    schritte.push([SAN.aktiv, SAN.p.k, SAN.pause]);
    sanSchritt();
    schritte.push([SAN.aktiv, SAN.p.k, SAN.pause]);
    sanSchritt();
    schritte.push([SAN.aktiv, SAN.p.k, SAN.p.s, SAN.pause]);
    sanTakt(0.5);
    schritte.push([SAN.p.s, SAN.modus]);
    sanSchritt(); sanSchritt();
    schritte.push([SAN.p.s, SAN.modus, SAN.aktiv]);
    sanSchritt();
    return schritte;
  });
  assert.deepEqual(r, [['k', 0.7, true], ['k', 0.8, true], ['s', 1, 0, true], [0, 'spielt'], [1, 'nachher', null]]);
  assert.deepEqual(fehler, []);
});

test('Pause: Fräser dreht und Späne fliegen weiter, Fortschritt und Kamera stehen', async () => {
  await oeffnen(page, {
    name: 'Pause',
    leitungen: [gerade('L', 10)],
    massnahmen: [massnahme('k', 'Kurzliner', 4, 4.5, '#e85a60', 1), massnahme('a', 'Abzweig auffräsen', 6, 6, '#1e9bb5', 2)],
  });
  const r = await page.evaluate(() => {
    const echt = window.innenHochladen;
    let bewegt = null;
    window.innenHochladen = (name, daten, dyn) => { if (name === 'bewegt') bewegt = Array.from(daten); if (echt) echt(name, daten, dyn); };
    try {
      const aus = {};
      sanStart(['k'], []);
      sanTakt(1);
      SAN.pause = true;
      const m0 = I.m, p0 = SAN.p.k;
      I.m = 1.234;   // der Meterschieber hat die Kamera bewegt
      sanTakt(0.5);
      aus.kurz = [p0, SAN.p.k, I.m, m0];
      SAN.pause = false;
      sanTakt(0.1);
      aus.weiter = [SAN.p.k > p0, I.m !== 1.234];
      sanStart(['a'], []);
      SAN.p.a = 0.6;
      sanTakt(0);
      SAN.pause = true;
      sanTakt(0.05);
      const b1 = bewegt, zeit1 = SAN.zeit;
      sanTakt(0.05);
      const b2 = bewegt;
      let verschieden = 0;
      for (let i = 0; i < b1.length; i++) if (Math.abs(b1[i] - b2[i]) > 1e-6) verschieden++;
      aus.fraesen = [SAN.p.a, b1.length === b2.length, verschieden > 0, nahe(SAN.zeit - zeit1, 0.05)];
      sanSetze('vorher');
      aus.vorher = [SAN.modus, bewegt.length, SAN.text];
      return aus;
    } finally {
      window.innenHochladen = echt;
    }
    function nahe(a, b) { return Math.abs(a - b) < 1e-9; }
  });
  assert.deepEqual(r.kurz.slice(0, 3), [r.kurz[0], r.kurz[0], 1.234]);
  assert.ok(nahe(r.kurz[0], 1 / 9, 1e-9), String(r.kurz[0]));
  assert.deepEqual(r.weiter, [true, true]);
  assert.deepEqual(r.fraesen, [0.6, true, true, true]);
  assert.deepEqual(r.vorher, ['vorher', 0, '']);
  assert.deepEqual(fehler, []);
});

const bericht = (p = page) => p.evaluate(() => window.__vl.innen.san());

test('Innenansicht: Bedienzeile, „▶ Diese“ auf der dritten von fünf, Nachher, Vorher, Leitung ohne Maßnahmen', async () => {
  await oeffnen(page, {
    name: 'Bedienung',
    leitungen: [gerade('L', 10), { ...gerade('M', 10), achse: [[0, 3, 0], [10, 3, 0]] }],
    massnahmen: [
      massnahme('m1', 'Kurzliner', 1, 1.5, '#e85a60', 1), massnahme('m2', 'Kurzliner', 2, 2.5, '#e85a60', 2),
      massnahme('m3', 'Fräsarbeiten', 3, 3, '#ffb347', 3), massnahme('m4', 'Kurzliner', 4, 4.5, '#e85a60', 4),
      massnahme('m5', 'Bogenliner', 5, 6, '#b06cff', 5),
    ],
  });
  await page.evaluate(() => { selectLine(0); window.__vl.innen.oeffne(); });
  const zeile = await page.evaluate(() => ({
    text: [...document.querySelector('#isanctl').children].map((e) => [e.tagName, e.id, e.tagName === 'SELECT' ? '' : e.textContent, e.title,
      e.getAttribute('aria-label') || '', !!e.disabled]),
    wahl: [...document.querySelectorAll('#swahl option')].map((o) => [o.value, o.textContent]),
    tempo: [...document.querySelectorAll('#stempo option')].map((o) => [o.value, o.textContent, o.selected]),
    caption: document.querySelector('#isan').hidden, versteckt: document.querySelector('#isanctl').hidden,
  }));
  assert.deepEqual(zeile.text, [
    ['B', '', 'Sanierungsvorschau', '', '', false],
    ['BUTTON', 'svor', 'Vorher', 'Bestand, wie inspiziert', '', false],
    ['BUTTON', 'snach', 'Nachher', 'alle geplanten Maßnahmen ausgeführt', '', false],
    ['BUTTON', 'salle', '▶ Sanierung abspielen', '', '', false],
    ['SELECT', 'swahl', '', '', 'einzelne Maßnahme', false],
    ['BUTTON', 'seine', '▶ Diese', 'nur die gewählte Maßnahme zeigen (frühere gelten als ausgeführt)', '', false],
    ['BUTTON', 'spause', '⏸ Pause', '', '', true],
    ['BUTTON', 'sschritt', '⏭ Schritt', 'zum Ende des laufenden Arbeitsschritts springen', '', true],
    ['SELECT', 'stempo', '', 'Geschwindigkeit der Vorschau', 'Geschwindigkeit der Vorschau', false],
    ['SPAN', 'skeine', '', '', '', false],
  ]);
  assert.deepEqual(zeile.wahl, [['m1', '1. Kurzliner 1,00–1,50 m'], ['m2', '2. Kurzliner 2,00–2,50 m'], ['m3', '3. Fräsarbeiten bei 3,00 m'],
    ['m4', '4. Kurzliner 4,00–4,50 m'], ['m5', '5. Bogenliner 5,00–6,00 m']]);
  assert.deepEqual(zeile.tempo, [['0.5', 'langsam', false], ['1', 'normal', true], ['2.5', 'schnell', false]]);
  assert.deepEqual([zeile.caption, zeile.versteckt], [true, false]);
  assert.equal(await page.evaluate(() => document.querySelector('#svor').classList.contains('an')), true);

  // „▶ Diese“ auf der dritten: die ersten beiden sind sofort ausgeführt, danach „nachher“ ohne 4 und 5.
  await page.selectOption('#stempo', '2.5');
  await page.selectOption('#swahl', 'm3');
  await page.click('#seine');
  const sofort = await bericht();
  assert.deepEqual([sofort.modus, sofort.aktiv], ['spielt', 'm3']);
  assert.deepEqual(sofort.fortschritt.map((x) => x[1]).filter((_, i) => i !== 2), [1, 1, 0, 0]);
  assert.equal(await page.evaluate(() => [document.querySelector('#isan').hidden, document.querySelector('#spause').disabled].join()), 'false,false');
  await page.waitForFunction(() => window.__vl.innen.san().modus === 'nachher', null, { timeout: 10000 });
  const danach = await bericht();
  assert.deepEqual(danach.fortschritt, [['Kurzliner', 1], ['Kurzliner', 1], ['Fräsarbeiten', 1], ['Kurzliner', 0], ['Bogenliner', 0]]);
  assert.equal(danach.text, 'Fertig – so sieht die Leitung nach der Sanierung aus.');
  assert.equal(await page.evaluate(() => JSON.parse(fertigKennung(P.leitungen[0]))[0].map((x) => x[1]).join()), 'true,true,false,false,false');
  assert.ok(danach.sitzendeEcken > 0 && danach.bewegteEcken === 0);
  assert.equal(await page.evaluate(() => [document.querySelector('#snach').classList.contains('an'), document.querySelector('#isantext').textContent].join('|')),
    'true|Fertig – so sieht die Leitung nach der Sanierung aus.');

  await page.click('#snach');
  const nachher = await bericht();
  assert.deepEqual([nachher.modus, nachher.fortschritt.map((x) => x[1]), nachher.text], ['nachher', [1, 1, 1, 1, 1],
    'Nachher: So sieht die Leitung aus, wenn alle geplanten Maßnahmen ausgeführt sind.']);
  assert.ok(nachher.sitzendeEcken > danach.sitzendeEcken);

  // Abspielen, dann der Meterschieber: die Vorschau hält an.
  await page.click('#salle');
  await page.waitForFunction(() => window.__vl.innen.san().fortschritt[0][1] > 0.05);
  await page.evaluate(() => { const s = document.querySelector('#imeter'); s.value = '8'; s.dispatchEvent(new Event('input')); });
  const gehalten = await bericht();
  assert.deepEqual([gehalten.modus, gehalten.pause], ['spielt', true]);
  assert.equal(await page.evaluate(() => document.querySelector('#spause').textContent), '▶ Weiter');
  await page.click('#spause');
  assert.equal((await bericht()).pause, false);

  await page.click('#svor');
  const vorher = await bericht();
  assert.deepEqual([vorher.modus, vorher.text, vorher.sitzendeEcken, vorher.bewegteEcken], ['vorher', '', 0, 0]);
  assert.equal(await page.evaluate(() => document.querySelector('#isan').hidden), true);

  // Eine Leitung ohne Maßnahmen: nur „Vorher“ bleibt bedienbar.
  await page.selectOption('#ileitung', '1');
  const keine = await page.evaluate(() => ({
    aus: ['#snach', '#salle', '#seine', '#swahl', '#spause', '#sschritt'].map((id) => document.querySelector(id).disabled),
    vor: document.querySelector('#svor').disabled,
    hinweis: document.querySelector('#skeine').textContent,
    wahl: document.querySelectorAll('#swahl option').length,
  }));
  assert.deepEqual(keine, { aus: [true, true, true, true, true, true], vor: false, hinweis: 'Für diese Leitung sind keine Sanierungsmaßnahmen geplant.', wahl: 0 });
  await page.evaluate(() => { window.__vl.innen.schliesse(); SAN.tempo = 1; });
  assert.deepEqual(fehler, []);
});

// „▶ Sanierung abspielen“ in der Innenansicht, Takt für Takt bis zum Ende oder höchstens `takte` Takte.
const abspielen = (takte) => page.evaluate((n) => {
  selectLine(0);
  window.__vl.innen.oeffne();
  const wahl = [...document.querySelectorAll('#swahl option')].map((o) => [o.value, o.textContent]);
  SAN.tempo = 2.5;
  document.querySelector('#salle').click();
  const texte = new Set();
  let k = 0;
  while (k < n && sanTakt(0.05)) { k++; texte.add(SAN.text); }
  const r = { wahl, takte: k, texte: [...texte], ...window.__vl.innen.san() };
  window.__vl.innen.schliesse();
  SAN.tempo = 1;
  return r;
}, takte);

test('Vorschau: Maßnahmen ohne Zahlen als Anfang oder Ende werden übergangen, die Wiedergabe endet', async () => {
  await oeffnen(page, {
    name: 'Ohne Zahlen', leitungen: [gerade('L', 10)],
    massnahmen: [
      massnahme('a', 'Streckenliner', 'ab 1 m', 4, '#4c8dff', 1), massnahme('b', 'Streckenliner', 1, undefined, '#4c8dff', 2),
      massnahme('c', 'Kurzliner', null, 2, '#e85a60', 3), massnahme('d', 'Bogenliner', 2, true, '#b06cff', 4),
      massnahme('e', 'Kurzliner', 5, 5.5, '#e85a60', 5),
    ],
  });
  const r = await abspielen(2000);
  assert.deepEqual(r.wahl, [['e', '5. Kurzliner 5,00–5,50 m']]);
  assert.ok(r.takte < 2000, 'die Vorschau endet nicht');
  assert.deepEqual([r.modus, r.text], ['nachher', 'Fertig – so sieht die Leitung nach der Sanierung aus.']);
  assert.deepEqual(r.fortschritt, [['Kurzliner', 1]]);
  assert.ok(r.texte.length > 1);
  for (const t of r.texte) assert.ok(!t.includes('NaN') && !t.includes('undefined'), t);
  assert.ok(r.texte.some((t) => t.startsWith('Maßnahme 5 von 5 · Kurzliner 5,00–5,50 m: ')), r.texte.join('\n'));
  assert.deepEqual(fehler, []);
});

test('Vorschau: Maßnahmen-ids wie __proto__ oder constructor sind gewöhnliche Schlüssel', async () => {
  const ids = ['__proto__', 'constructor', 'toString', 'hasOwnProperty'];
  await oeffnen(page, {
    name: 'Ids', leitungen: [gerade('L', 10)],
    massnahmen: ids.map((id, i) => massnahme(id, 'Kurzliner', 1 + 2 * i, 1.5 + 2 * i, '#e85a60', i + 1)),
  });
  const vorher = await page.evaluate(() => massnahmenVon(P.leitungen[0]).map((m) => sanSitzt(m)));
  assert.deepEqual(vorher, [false, false, false, false]);
  const r = await abspielen(4000);
  assert.ok(r.takte < 4000, 'die Vorschau endet nicht');
  assert.deepEqual([r.modus, r.fortschritt], ['nachher', ids.map(() => ['Kurzliner', 1])]);
  assert.deepEqual(r.wahl.map(([id]) => id), ids);
  assert.deepEqual(fehler, []);
});

test('Demo: Vorschaubilder eines Kurzliners und des Fräsens am Anschluss, angesehen als Bildschirmfotos', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 1400, height: 900 } });
  await p.goto(dienst.url + '#app');
  await warteAufLog(p, /^\[.*\] 3D: /);
  const s23 = await p.evaluate(() => P.leitungen.findIndex((l) => l.id === 'S2-S3'));
  await p.evaluate((i) => { selectLine(i); window.__vl.innen.oeffne(); }, s23);
  await p.click('#salle');
  await p.click('#sschritt');   // Packer mit Manschette ist angekommen und hält
  const kurz = await bericht(p);
  assert.deepEqual([kurz.modus, kurz.pause, kurz.fortschritt[0]], ['spielt', true, ['Kurzliner', 0.35]]);
  await p.waitForFunction(() => window.__vl.innen.san().text ===
    'Maßnahme 1 von 4 · Kurzliner 7,15–7,75 m: Packer wird aufgeblasen – die Manschette legt sich an die Rohrwand');
  const bilder = process.env.VL_BILDER === '0' ? null : process.env.VL_BILDER || join(BAU, 'testbilder');
  if (bilder) mkdirSync(bilder, { recursive: true });
  if (bilder) await p.screenshot({ path: join(bilder, 'sanierung-kurzliner.png') });

  // S1-S2: Streckenliner und Vorbereitung gelten als ausgeführt, am Anschluss bei 12,30 m wird gefräst.
  await p.evaluate(() => { selectLine(0); uebernimmLeitung(); });
  await p.selectOption('#swahl', { index: 3 });
  await p.click('#seine');
  await p.click('#sschritt');
  await p.click('#sschritt');
  const fraesen = await bericht(p);
  assert.deepEqual([fraesen.aktiv, fraesen.fortschritt[3][1], fraesen.pause], ['mm8fsajvcfhs', 0.4, true]);
  await p.evaluate(() => { SAN.p.mm8fsajvcfhs = 0.75; SAN.kamNeu = true; });
  await p.waitForFunction(() => window.__vl.innen.san().text.endsWith('Der Liner wird am Anschluss aufgefräst'));
  assert.ok((await bericht(p)).sitzendeEcken > 0);
  if (bilder) await p.screenshot({ path: join(bilder, 'sanierung-fraesen.png') });
  await p.evaluate(() => window.__vl.innen.schliesse());
  assert.deepEqual(meldungen, []);
  await p.close();
});
