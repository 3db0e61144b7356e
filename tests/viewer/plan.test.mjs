// Der 3D-Plan in echtem Chromium: Geometrie der Achsen, Netz, Zeichnen auf Anforderung,
// Kamera und Werkzeugleiste.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { packen, warteAufLog, DEMO, BAU, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

const nahe = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;
function punktNahe(a, b, eps = 1e-9) {
  assert.ok(a.every((x, i) => nahe(x, b[i], eps)), JSON.stringify(a) + ' ≠ ' + JSON.stringify(b));
}

test('Stationen auf beiden Achsmodellen, Bogenradien und Rahmen', async () => {
  const r = await page.evaluate(() => {
    const gerade = { achse: [[0, 0, 0], [20, 0, 0]], inspektionslaenge: 25 };
    const knick = { achse: [[0, 0, 0], [10, 0, 0], [10, 10, 0]], inspektionslaenge: 20 };
    const kurz = (a, b) => rohrBahn({ achse: [[0, 0, 0], [a, 0, 0], [a, b, 0]] });
    const b = rohrBahn(gerade);
    const fall = { achse: [[0, 0, 0], [5, 0, 0], [5, 0, -3], [10, 0, -3]] };
    const bf = rohrBahn(fall);
    const oben1 = bahnAchsen(bf, 5 - 0.0).oben;
    const senkrecht = bahnAchsen(bf, 6.5, [0, 1, 0]);
    const senkrechtGetragen = bahnAchsen(bf, 6.5, oben1);
    const nurSenkrecht = rohrBahn({ achse: [[0, 0, 0], [0, 0, -2]] });
    return {
      mitte: [pointAt(gerade, 12.5), bahnPunkt(b, 12.5)],
      klemmen: [pointAt(gerade, -3), pointAt(gerade, 99), bahnPunkt(b, -3), bahnPunkt(b, 99)],
      ohneLaenge: pointAt({ achse: [[0, 0, 0], [4, 0, 0]] }, 1),
      knickMitte: bahnPunkt(rohrBahn(knick), 10),
      knickVorher: bahnPunkt(rohrBahn(knick), 9.5),
      radien: [bogenRadius(kurz(0.5, 10), 1), bogenRadius(kurz(2, 3), 1)],
      senkrecht, senkrechtGetragen, oben1,
      ersterSenkrecht: bahnAchsen(nurSenkrecht, 1),
    };
  });
  punktNahe(r.mitte[0], [10, 0, 0]);
  punktNahe(r.mitte[1], [10, 0, 0]);
  punktNahe(r.klemmen[0], [0, 0, 0]); punktNahe(r.klemmen[1], [20, 0, 0]);
  punktNahe(r.klemmen[2], [0, 0, 0]); punktNahe(r.klemmen[3], [20, 0, 0]);
  punktNahe(r.ohneLaenge, [1, 0, 0]);
  // Im Bogen liegt der Knickpunkt nicht auf der Bahn: A·¼ + P·½ + C·¼.
  punktNahe(r.knickMitte, [10 - 0.32 / 4, 0.32 / 4, 0]);
  punktNahe(r.knickVorher, [9.5, 0, 0]);
  assert.ok(nahe(r.radien[0], 0.14) && nahe(r.radien[1], 0.32), JSON.stringify(r.radien));
  // Senkrecht: „oben“ ist ohne Vorgänger die y-Achse, sonst der fortgetragene Vorgänger.
  punktNahe(r.ersterSenkrecht.f, [0, 0, -1]);
  punktNahe(r.ersterSenkrecht.oben, [0, 1, 0]);
  punktNahe(r.senkrecht.oben, [0, 1, 0]);
  punktNahe(r.senkrechtGetragen.oben, [1, 0, 0], 1e-6);
  punktNahe(r.senkrecht.rechts, [1, 0, 0].map((x) => x * 1), 1e-6);
});

test('Uhrlage, Revisionsöffnungen, Farben, Pfeilstationen', async () => {
  const r = await page.evaluate(() => {
    const ost = { achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10 };
    const texte = ['Revisionsöffnung', 'Revi.-Öffnung', 'Reinigungsoeffnung', 'REVISIONS - ÖFFNUNG', 'Reinigungs-Öffnung',
      'Revision Öffnung', 'Revisionsschacht', '', undefined];
    const vorher = ANS.real;
    ANS.real = false;
    const technisch = ['Steinzeug', 'Beton', 'PVC-U', 'Grauguss', 'GG', 'Unbekannt'].map(rohrFarben);
    ANS.real = true;
    const real = rohrFarben('Steinzeug');
    ANS.real = vorher;
    return {
      drei: markerPos(ost, { station: 5, uhr: [3] }, 1),
      zwoelf: markerPos(ost, { station: 5, uhr: [12] }, 1),
      ohne: markerPos(ost, { station: 5 }, 1),
      revi: texte.map((t) => istRevi({ text: t })),
      technisch, real,
      pfeile: [pfeilStationen(2), pfeilStationen(20), pfeilStationen(0.5)],
    };
  });
  punktNahe(r.drei, [5, -1.05, 0], 1e-9);   // 3 Uhr auf einer Leitung nach Osten liegt im Süden
  punktNahe(r.zwoelf, [5, 0, 1.05], 1e-9);
  punktNahe(r.ohne, [5, 0, 0]);
  assert.deepEqual(r.revi, [true, true, true, true, true, false, false, false, false]);
  assert.deepEqual(r.technisch.map((f) => f[0]), [[0.27, 0.63, 0.77], [0.56, 0.61, 0.72], [0.26, 0.66, 0.48],
    [0.55, 0.45, 0.7], [0.55, 0.45, 0.7], [0.46, 0.57, 0.72]]);
  assert.deepEqual(r.real, [[0.64, 0.37, 0.21], [0.72, 0.47, 0.29]]);
  assert.deepEqual(r.pfeile[0], [1]);
  assert.deepEqual(r.pfeile[1].map((s) => Number(s.toFixed(2))), [3.33, 10, 16.67]);
  assert.deepEqual(r.pfeile[2], [0.25]);
});

// Baut das Netz für ein kleines Projekt und gibt Eckpunkte zurück; ANS wird danach wiederhergestellt.
async function netzVon(projekt, ans = {}) {
  return page.evaluate(([projekt, ans]) => {
    const altP = P, altSel = sel, altAns = { ...ANS };
    P = projekt; sel = 0;
    Object.assign(ANS, ans);
    const stueck = [];
    const v = (p, n, c) => stueck.push({ p, n, c });
    try {
      buildMesh();
      const anzahl = vertCount;
      rohrNetz(projekt.leitungen[0], 1, v);
      return { anzahl, rohr: stueck };
    } finally {
      P = altP; sel = altSel; Object.assign(ANS, altAns);
      buildMesh();
    }
  }, [projekt, ans]);
}

const ROHR = (weiter = {}) => ({ leitungen: [{ id: 'L', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 300, material: 'STZ', ...weiter }] });

test('Netz: Eckpunkte eines bekannten Rohrs, Schnitt über dem Scheitel, Pfeile nur mit Beschriftung', async () => {
  const einfach = await netzVon(ROHR());
  // Zwei Ringe zu 20 Segmenten: außen und innen je 120, zwei Stirnringe je 120.
  assert.equal(einfach.anzahl, 480);
  const schnitt = await netzVon(ROHR(), { schnitt: true });
  assert.equal(schnitt.anzahl, 492);
  // Kein Eckpunkt des Körpers liegt im offenen Scheitelbereich von 0,44 π.
  const winkel = (e) => Math.atan2(Math.abs(e.p[1]), e.p[2]);   // 0 = 12 Uhr
  const kleinster = Math.min(...schnitt.rohr.map(winkel));
  assert.ok(Math.abs(kleinster - 0.22 * Math.PI) < 1e-5, 'kleinster Winkel ' + kleinster);
  assert.ok(Math.min(...einfach.rohr.map(winkel)) < 1e-6);
  // Innenradius 0,15 m, Außenradius 0,15 + 0,0195.
  const radien = einfach.rohr.map((e) => Math.hypot(e.p[1], e.p[2]));
  assert.ok(nahe(Math.min(...radien), 0.15, 1e-6) && nahe(Math.max(...radien), 0.1695, 1e-6));

  const mitPfeilen = await netzVon(ROHR({ fliessrichtung: 'mit' }));
  assert.equal(mitPfeilen.anzahl, 480 + 2 * (36 + 30));
  assert.equal((await netzVon(ROHR({ fliessrichtung: 'mit' }), { schrift: false })).anzahl, 480);
  assert.equal((await netzVon(ROHR({ fliessrichtung: 'unbekannt' }))).anzahl, 480);
});

test('Abschnitte: Wechsel bei 4 m teilt, bei 0 und bei L nicht; Vorschläge ändern nichts', async () => {
  const wechsel = (station, status = 'manuell') => ({ wechsel: [{ id: 'w1', typ: 'dn', station, wert: '200', status }] });
  const kugel = 8 * 8 * 6;
  const bei4 = await netzVon(ROHR(wechsel(4)));
  assert.equal(bei4.anzahl, 2 * 480 + kugel);
  const bei0 = await netzVon(ROHR(wechsel(0)));
  assert.equal(bei0.anzahl, 480 + kugel);
  assert.ok(nahe(Math.min(...bei0.rohr.map((e) => Math.hypot(e.p[1], e.p[2]))), 0.1, 1e-6));
  assert.equal((await netzVon(ROHR(wechsel(10)))).anzahl, 480 + kugel);
  const vorschlag = await netzVon(ROHR(wechsel(4, 'vorschlag')));
  assert.equal(vorschlag.anzahl, 480 + kugel);
  assert.ok(nahe(Math.min(...vorschlag.rohr.map((e) => Math.hypot(e.p[1], e.p[2]))), 0.15, 1e-6));
});

test('Demo gezeichnet: Bild nicht leer, ein Bild für zehn Anforderungen, Ansichten und Einpassen', async () => {
  await page.setInputFiles('#file', DEMO);
  await warteAufLog(page, /^\[.*\] 3D: /);
  const s = await page.evaluate(async () => {
    const zwei = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    await zwei();
    const vorher = frames;
    for (let i = 0; i < 10; i++) redraw();
    await zwei();
    const nachher = frames;
    draw();
    const px = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
    gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, px);
    let gemalt = 0;
    for (let i = 3; i < px.length; i += 4) if (px[i] > 0) gemalt++;
    // Ein Bild außer der Reihe, während eines angefordert ist: das angeforderte fällt weg.
    redraw();
    const vorAusser = frames;
    draw();
    await zwei();
    return { vorher, nachher, gemalt, alle: px.length / 4, vert: window.__vl.state().vertCount, ausser: frames - vorAusser };
  });
  assert.equal(s.nachher - s.vorher, 1);
  assert.equal(s.ausser, 1);
  assert.ok(s.vert > 0);
  assert.ok(s.gemalt > 1000 && s.gemalt < s.alle, JSON.stringify(s));

  await page.click('#tTop');
  let cam = await page.evaluate(() => window.__vl.state().cam);
  assert.ok(nahe(cam.yaw, -Math.PI / 2) && nahe(cam.pitch, 1.55));
  await page.click('#tReset');
  cam = await page.evaluate(() => window.__vl.state().cam);
  assert.ok(nahe(cam.yaw, -0.6) && nahe(cam.pitch, 0.75));
  const erwartet = await page.evaluate(() => {
    const pts = [...P.leitungen.flatMap((l) => l.achse), ...(P.gebaeude || []).flat()];
    const lo = [0, 1, 2].map((k) => Math.min(...pts.map((p) => p[k])));
    const hi = [0, 1, 2].map((k) => Math.max(...pts.map((p) => p[k])));
    return { target: lo.map((x, k) => (x + hi[k]) / 2), dist: Math.hypot(...hi.map((x, k) => x - lo[k])) };
  });
  punktNahe(cam.target, erwartet.target, 1e-9);
  assert.ok(nahe(cam.dist, Math.max(5, erwartet.dist), 1e-9));

  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.screenshot({ path: join(bilder, 'plan-bestand-technisch.png') });
    await page.click('[data-schalter="real"]');
    await page.screenshot({ path: join(bilder, 'plan-bestand-realistisch.png') });
    await page.click('[data-schalter="real"]');
    await page.click('[data-schalter="schnitt"]');
    await page.screenshot({ path: join(bilder, 'plan-schnitt.png') });
    await page.click('[data-schalter="schnitt"]');
  }
  assert.deepEqual(fehler, []);
});

test('Kleines Netz wird mit Abstand 5 eingepasst', async () => {
  const datei = packen(ordner, 'klein', {
    'project.json': JSON.stringify({ name: 'klein', leitungen: [{ id: 'K', achse: [[0, 0, 0], [1, 1, 0]], dn: 150 }] }),
  });
  await page.setInputFiles('#file', datei);
  await page.waitForFunction(() => window.__vl.state().P.name === 'klein');
  const cam = await page.evaluate(() => window.__vl.state().cam);
  assert.equal(cam.dist, 5);
  punktNahe(cam.target, [0.5, 0.5, 0]);
});

test('Werkzeugleiste: Reihenfolge, Texte, Modi und Schalter', async () => {
  // Filterleiste des Schadensmodus und Ansichtsumschalter der Maßnahmen hängen ihre Module ein;
  // hier zählt die Leiste des Hauptskripts.
  const leiste = () => page.evaluate(() => [...document.querySelector('#toolbar').children].filter((e) => !['skFilter', 'mAnsicht'].includes(e.id)).map((e) => ({
    text: e.textContent, titel: e.title || '', modus: e.dataset.modus || '', schalter: e.dataset.schalter || '',
    aktiv: e.classList.contains('active'), versteckt: e.hidden, id: e.id, trenner: e.className === 'trenner',
  })));
  const vorher = await leiste();
  assert.deepEqual(vorher.map((e) => e.trenner ? '|' : e.text), ['Bestand', 'Schäden', 'Zustand: AUS', 'Sanierung', '📄 Berichte', '|',
    'Ansicht zurücksetzen', 'Draufsicht', 'Auf Auswahl', 'Alles zeigen', '3D-Rohre: AN', 'Material: technisch', 'Schnitt: AUS',
    '🎥 Innenansicht', 'Schadenssymbole: AN', 'Beschriftungen: AN', 'Stockwerke: AN', '🏠 Gebäude: halbtransparent',
    '📷 Umgebungsfotos: AN', 'Messen', '📋 Tabelle exportieren', '🔗 Link kopieren']);
  assert.deepEqual(vorher.filter((e) => e.modus).map((e) => [e.modus, e.aktiv]), [['bestand', true], ['schaden', false], ['sanierung', false]]);
  assert.deepEqual(vorher.filter((e) => e.schalter).map((e) => [e.schalter, e.aktiv]),
    [['zustand', false], ['rohre', true], ['real', false], ['schnitt', false], ['symbole', true], ['schrift', true], ['geschosse', true],
      ['fotos', true]]);
  assert.equal(vorher.find((e) => e.schalter === 'schrift').titel, 'Leitungsnamen mit DN im 3D-Plan ein-/ausblenden');
  assert.deepEqual(vorher.filter((e) => e.versteckt).map((e) => e.id || e.schalter), ['zustand', 'doksBtn', 'geschosse', 'geb3dBtn']);

  const vorherNetz = await page.evaluate(() => vertCount);
  await page.click('[data-schalter="rohre"]');
  await page.click('[data-modus="schaden"]');
  const nachher = await leiste();
  assert.equal(nachher.find((e) => e.schalter === 'rohre').text, '3D-Rohre: AUS');
  assert.equal(nachher.find((e) => e.schalter === 'rohre').aktiv, false);
  assert.deepEqual(nachher.filter((e) => e.aktiv && e.modus).map((e) => e.modus), ['schaden']);
  const s = await page.evaluate(() => ({ modus: ANS.modus, rohre: ANS.rohre, n: vertCount }));
  assert.deepEqual([s.modus, s.rohre], ['schaden', false]);
  assert.notEqual(s.n, vorherNetz);
  await page.click('[data-schalter="rohre"]');
  await page.click('[data-modus="bestand"]');
  assert.deepEqual(fehler, []);
});

test('Ohne WebGL bleibt der Plan leer, alles andere geht', async () => {
  const meldungen = [];
  const ohne = await neueSeite(browser, { fehler: meldungen });
  await ohne.addInitScript(() => {
    const echt = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (art, ...rest) {
      return art === 'webgl' || art === 'experimental-webgl' ? null : echt.call(this, art, ...rest);
    };
  });
  await ohne.goto(dienst.url + '#app');
  const zeile = await warteAufLog(ohne, /^\[.*\] 3D: /);
  assert.match(zeile, /3D: 9 Leitungen, \d+ Eckpunkte, WebGL NICHT verfügbar$/);
  // Was sonst nach dem ersten Bild kommt, kommt auch ohne eines: Startzeile und Video der Startleitung.
  await warteAufLog(ohne, /Viewer .* gestartet ·.* · H\.264: /, 5000);
  await ohne.waitForFunction(() => document.querySelector('#video').getAttribute('src'), null, { timeout: 5000 });
  const s = await ohne.evaluate(async () => {
    redraw();
    await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
    return { frames: window.__vl.state().frames, klasse: [...document.querySelectorAll('#log div')].find((d) => d.textContent.includes('] 3D: ')).className,
      leiste: document.querySelector('#toolbar').hidden, name: document.querySelector('#projname').textContent };
  });
  assert.deepEqual([s.frames, s.klasse, s.leiste], [0, 'err', false]);
  assert.ok(s.name.length > 0);
  assert.deepEqual(meldungen, []);
  await ohne.close();
});
