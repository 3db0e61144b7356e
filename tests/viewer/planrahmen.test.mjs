// Nordpfeil, Maßstabsleiste, Legende und der Schalter „Zustand“ im Plan, in echtem Chromium: die
// Leiste gegen den wirklichen Maßstab der Kamera, der Pfeil gegen die Nordrichtung im Bild, die
// Legende je Modus und die Farbe jeder Leitung gegen ihre schlechteste Schadensklasse; Beschriftungen
// weichen diesen Elementen, der Hilfezeile und den Fotos im Plan.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, BAU, WURZEL } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, page, dienst;
const fehler = [];

const umgebung = demoUmgebung(fehler, {}, async (s) => {
  ({ ordner, page, dienst } = s);
});

const gerade = (id, y, extra = {}) => ({ id, achse: [[-12, y, 0], [12, y, 0]], inspektionslaenge: 24, dn: 400, material: 'Beton', ...extra });
const fest = (station, klasse, code = 'BAB') => ({ station, code, klasse });

// Fünf parallele Leitungen; die schlechteste Klasse ist A, B, C, keine und (kleingeschrieben) B.
const ZUSTAND = {
  name: 'Zustand',
  leitungen: [
    gerade('LA', 0, { feststellungen: [fest(2, 'C'), fest(5, 'A'), fest(9, 'B')] }),
    gerade('LB', 4, { feststellungen: [fest(3, 'C'), fest(6, 'B')] }),
    gerade('LC', 8, { feststellungen: [fest(3, 'C')] }),
    gerade('L0', 12, { feststellungen: [{ station: 4, code: 'BCA' }] }),
    gerade('Lb', 16, { material: 'Steinzeug', feststellungen: [fest(1, ' b ')] }),
  ],
  schaechte: [{ name: 'S1', mitte: [-14, 8, 0.6], radius: 0.5, sohle: -2 }],
  massnahmen: [
    { id: 'm1', leitung: 'LA', typ: 'Kurzliner', von: 4, bis: 6, farbe: '#e85a60', kommentar: '' },
    { id: 'm2', leitung: 'LA', typ: 'Streckenliner', von: 0, bis: 24, farbe: '#4c8dff', kommentar: '' },
  ],
};
const SCHLECHTESTE = ['A', 'B', 'C', null, 'B'];

const kameraSetzen = (k, p = page) => p.evaluate((k) => {
  Object.assign(cam, { yaw: k.yaw, pitch: k.pitch, dist: k.dist, target: k.target.slice() });
  draw();
}, k);

test('Maßstabsleiste: runde Länge, so lang wie diese Meter am Ziel im Bild, in deutscher Form, auch bei Pixeldichte 2', async () => {
  await projektOeffnen(page, ordner, ZUSTAND);
  const dicht = await umgebung.neueSeite({ fehler, viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  await dicht.goto(dienst.url);
  await projektOeffnen(dicht, ordner, ZUSTAND);
  const faelle = [
    { yaw: -Math.PI / 2, pitch: 1.55, dist: 40, target: [0, 0, 0] },
    { yaw: -0.6, pitch: 0.75, dist: 3, target: [2, 4, 0] },
    { yaw: 1.1, pitch: 0.3, dist: 480, target: [0, 8, 0] },
    { yaw: -2.5, pitch: 1.2, dist: 17, target: [-5, 2, -1] },
  ];
  for (const [p, k] of [page, dicht].flatMap((p) => faelle.map((k) => [p, k]))) {
    await kameraSetzen(k, p);
    const r = await p.evaluate(() => {
      const leiste = document.querySelector('#massstab'), balken = leiste.querySelector('.balken');
      const m = Number(leiste.dataset.meter);
      // Zwei Punkte m Meter auseinander, waagrecht quer zum Blick durch das Ziel, im Bild gemessen.
      const quer = [-Math.sin(cam.yaw), Math.cos(cam.yaw), 0];
      const a = project(cam.target), b = project(cam.target.map((t, i) => t + quer[i] * m));
      const css = canvas.clientWidth / canvas.width;
      const stil = getComputedStyle(balken);
      return {
        m, text: leiste.querySelector('.text').textContent, sichtbar: !document.querySelector('#planrahmen').hidden,
        balken: balken.getBoundingClientRect().width - parseFloat(stil.borderLeftWidth) - parseFloat(stil.borderRightWidth),
        soll: Math.hypot(b[0] - a[0], b[1] - a[1]) * css, dichte: canvas.width / canvas.clientWidth,
      };
    });
    const fall = JSON.stringify(k) + ' → ' + JSON.stringify(r);
    assert.ok(r.sichtbar, fall);
    assert.ok(Math.abs(r.balken - r.soll) <= 1, fall);
    const stufe = r.m / Math.pow(10, Math.floor(Math.log10(r.m) + 1e-9));
    assert.ok([1, 2, 5].some((s) => Math.abs(stufe - s) < 1e-9), fall);
    // Die nächste runde Länge wäre länger als 140 px, diese ist es nicht.
    assert.ok(r.balken <= 140 && r.balken > 140 / 2.5, fall);
    assert.equal(r.text, String(r.m).replace('.', ',') + ' m', fall);
  }
  assert.equal(await dicht.evaluate(() => canvas.width / canvas.clientWidth), 2);
  await dicht.close();
  const texte = await page.evaluate(() => [0.5, 2, 20, 1000, 2000, 0.05].map(massstabText));
  assert.deepEqual(texte, ['0,5 m', '2 m', '20 m', '1 km', '2 km', '0,05 m']);
  assert.deepEqual(fehler, []);
});

test('Nordpfeil zeigt im Bild nach Norden, je Blickrichtung', async () => {
  await projektOeffnen(page, ordner, ZUSTAND);
  // Blick aus Süden: Norden oben; aus Osten (nach Westen): Norden rechts … Winkel im Uhrzeigersinn von oben.
  const faelle = [[-Math.PI / 2, 0], [0, 90], [Math.PI / 2, 180], [Math.PI, -90], [-Math.PI / 4, 45]];
  for (const [yaw, soll] of faelle) {
    await kameraSetzen({ yaw, pitch: 1.55, dist: 40, target: [0, 0, 0] });
    const winkel = await page.evaluate(() => {
      const m = new DOMMatrix(getComputedStyle(document.querySelector('#nordpfeil')).transform);
      return Math.atan2(m.b, m.a) * 180 / Math.PI;
    });
    const abweichung = ((winkel - soll + 540) % 360) - 180;
    assert.ok(Math.abs(abweichung) < 0.5, 'yaw ' + yaw + ': ' + winkel + '° statt ' + soll + '°');
  }
  assert.deepEqual(fehler, []);
});

// Die Legende wie gezeigt: Titel und je Zeile Text und Farbe der Marke.
const legende = () => page.evaluate(async () => {
  draw();
  const box = document.querySelector('#legende');
  return {
    titel: box.querySelector('.titel').textContent,
    zeilen: [...box.querySelectorAll('.eintrag')].map((z) => [z.textContent, getComputedStyle(z.querySelector('.marke')).backgroundColor]),
  };
});

const rgb = (c) => 'rgb(' + c.map((x) => Math.floor(x * 255)).join(', ') + ')';
const hexRgb = (h) => 'rgb(' + [1, 3, 5].map((i) => parseInt(h.slice(i, i + 2), 16)).join(', ') + ')';

test('Legende je Modus: Werkstoffe, Symbolklassen, Zustand der Leitungen, Maßnahmen', async () => {
  await projektOeffnen(page, ordner, ZUSTAND);
  const werkstoffe = (real) => page.evaluate((real) => {
    const vorher = ANS.real;
    ANS.real = real;
    const f = ['Steinzeug', 'Beton', 'PVC', 'Grauguss', 'xyz'].map((m) => rohrFarben(m)[0]);
    ANS.real = vorher;
    return f;
  }, real);
  const technisch = await werkstoffe(false), realistisch = await werkstoffe(true);
  const namen = ['Steinzeug', 'Beton', 'Kunststoff', 'Guss', 'Sonstige'];
  const symbole = [['Symbol Klasse A (sehr stark)', '#e5484d'], ['Symbol Klasse B (mittel)', '#f5a524'],
    ['Symbol Klasse C (sehr gering)', '#3fbf6f'], ['Symbol ohne Klasse (Beobachtung)', '#8c9eb3']].map(([t, h]) => [t, hexRgb(h)]);
  const sk = await page.evaluate(() => SK_KLASSEN.map((k) => SK[k].kugel));
  const faelle = [
    { fall: 'Bestand', tun: "modusWaehlen('bestand')", titel: 'Legende · Bestand', zeilen: namen.map((n, i) => [n, rgb(technisch[i])]) },
    { fall: 'Bestand realistisch', tun: "schalte('real')", titel: 'Legende · Bestand', zeilen: namen.map((n, i) => [n, rgb(realistisch[i])]) },
    { fall: 'Schäden', tun: "schalte('real'); modusWaehlen('schaden')", titel: 'Legende · Schäden',
      zeilen: [...namen.map((n, i) => [n, rgb(technisch[i])]), ...symbole] },
    { fall: 'Schäden ohne Symbole', tun: "schalte('symbole')", titel: 'Legende · Schäden', zeilen: namen.map((n, i) => [n, rgb(technisch[i])]) },
    { fall: 'Schäden, Zustand', tun: "schalte('symbole'); schalte('zustand')", titel: 'Legende · Schäden', zeilen: [
      ...['A', 'B', 'C'].map((k, i) => ['Leitung: schlechteste Klasse ' + k, rgb(sk[i])]),
      ['Leitung ohne Schadensklasse', rgb([0.5, 0.5, 0.5])], ...symbole] },
    { fall: 'Sanierung, Zustand bleibt für Schäden', tun: "modusWaehlen('sanierung'); selectLine(0)", titel: 'Legende · Sanierung',
      zeilen: [...namen.map((n, i) => [n, rgb(technisch[i])]), ['Streckenliner', hexRgb('#4c8dff')], ['Kurzliner', hexRgb('#e85a60')]] },
  ];
  for (const f of faelle) {
    await page.evaluate((t) => { eval(t); }, f.tun);
    const l = await legende();
    assert.equal(l.titel, f.titel, f.fall);
    assert.deepEqual(l.zeilen, f.zeilen, f.fall);
  }
  await page.evaluate(() => { schalte('zustand'); modusWaehlen('bestand'); });
  assert.deepEqual(fehler, []);
});

// Farbe [r, g, b] des Plans an jedem Weltpunkt: der hellste gemalte Bildpunkt in 7 × 7 Pixeln um ihn
// (eine Linie ist im Bild nur einen Pixel breit).
const farbeAm = (punkte) => page.evaluate((ps) => {
  draw();
  return ps.map((p) => {
    const q = project(p), px = new Uint8Array(7 * 7 * 4);
    gl.readPixels(Math.round(q[0]) - 3, canvas.height - 1 - Math.round(q[1]) - 3, 7, 7, gl.RGBA, gl.UNSIGNED_BYTE, px);
    let beste = [0, 0, 0];
    for (let i = 0; i < px.length; i += 4) {
      if (px[i + 3] && px[i] + px[i + 1] + px[i + 2] > beste[0] + beste[1] + beste[2]) beste = [px[i], px[i + 1], px[i + 2]];
    }
    return beste;
  });
}, punkte);

// Welche der Farben hat denselben Farbton wie c (Anteile der Kanäle, unabhängig von der Helligkeit)?
function naechsteFarbe(c, farben) {
  const anteil = (f) => { const s = f[0] + f[1] + f[2] || 1; return f.map((x) => x / s); };
  const a = anteil(c);
  let beste = null, abstand = Infinity;
  for (const [name, f] of Object.entries(farben)) {
    const b = anteil(f), d = Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
    if (d < abstand) { abstand = d; beste = name; }
  }
  return beste;
}

test('„Zustand“ färbt jede Leitung nach ihrer schlechtesten Klasse, nur im Modus „Schäden“', async () => {
  await projektOeffnen(page, ordner, ZUSTAND);
  const klassen = await page.evaluate(() => leitungen().map(schlechtesteKlasse));
  assert.deepEqual(klassen, SCHLECHTESTE);
  const farben = await page.evaluate(() => ({ A: SK.A.kugel, B: SK.B.kugel, C: SK.C.kugel, ohne: ZUSTAND_OHNE,
    beton: rohrFarben('Beton')[0], steinzeug: rohrFarben('Steinzeug')[0] }));
  const alle = Object.fromEntries(Object.entries(farben).map(([n, f]) => [n, f.map((x) => x * 255)]));
  // Draufsicht ohne Symbole: die Mitte jeder Leitung zeigt ihren Scheitel.
  await page.evaluate(() => { selectLine(4); modusWaehlen('schaden'); if (ANS.symbole) schalte('symbole'); });
  await kameraSetzen({ yaw: -Math.PI / 2, pitch: 1.55, dist: 45, target: [0, 8, 0] });
  const mitten = ZUSTAND.leitungen.map((l) => [6, l.achse[0][1], 0.2]);
  const sehen = async () => (await farbeAm(mitten)).map((c) => naechsteFarbe(c, alle));
  const werkstoff = ['beton', 'beton', 'beton', 'beton', 'steinzeug'];
  assert.deepEqual(await sehen(), werkstoff, 'Schäden ohne Zustand');
  const schalter = () => page.evaluate(() => {
    const b = document.querySelector('[data-schalter="zustand"]');
    return [b.hidden, b.textContent];
  });
  assert.deepEqual(await schalter(), [false, 'Zustand: AUS']);
  await page.evaluate(() => { window.__rohre = netzSpeicher.teile.map((t) => t.rohr.wert); });
  await page.click('[data-schalter="zustand"]');
  // Umgefärbt, nicht neu gebaut: die Rohrkörper sind dieselben, nur ihre Farben neu.
  assert.equal(await page.evaluate(() => netzSpeicher.teile.every((t, i) => t.rohr.wert === window.__rohre[i])), true);
  assert.deepEqual(await schalter(), [false, 'Zustand: AN']);
  assert.deepEqual(await sehen(), SCHLECHTESTE.map((k) => k || 'ohne'), 'Zustand an');
  // Dasselbe ohne 3D-Rohre: die Achsen als Linien.
  await page.evaluate(() => schalte('rohre'));
  const linien = ZUSTAND.leitungen.map((l) => [6, l.achse[0][1], 0]);
  assert.deepEqual((await farbeAm(linien)).map((c) => naechsteFarbe(c, alle)), SCHLECHTESTE.map((k) => k || 'ohne'), 'Linien');
  await page.evaluate(() => schalte('rohre'));
  // Im Stadtteil ist ein Rohr schmaler als ein Pixel: die Achse steht als Linie in seiner Farbe da
  // (3 × 3 Pixel um die Achse, die Nachbarn liegen gut 4 Pixel entfernt).
  await kameraSetzen({ yaw: -Math.PI / 2, pitch: 1.55, dist: 900, target: [0, 8, 0] });
  const fern = await page.evaluate((ps) => {
    draw();
    return ps.map((p) => {
      const q = project(p), px = new Uint8Array(36);
      gl.readPixels(Math.round(q[0]) - 1, canvas.height - 1 - Math.round(q[1]) - 1, 3, 3, gl.RGBA, gl.UNSIGNED_BYTE, px);
      let beste = [0, 0, 0];
      for (let i = 0; i < px.length; i += 4) if (px[i] + px[i + 1] + px[i + 2] > beste[0] + beste[1] + beste[2]) beste = [px[i], px[i + 1], px[i + 2]];
      return beste;
    });
  }, linien);
  assert.deepEqual(fern.map((c) => naechsteFarbe(c, alle)), SCHLECHTESTE.map((k) => k || 'ohne'), 'Stadtteil: ' + JSON.stringify(fern));
  // 2,5 km entfernt (hinter der früheren Fernebene von 2 km) steht das Netz da, mit den Linien
  // deutlich kräftiger als mit den Rohrkörpern allein (ohne „Zustand“).
  await kameraSetzen({ yaw: -Math.PI / 2, pitch: 1.55, dist: 2500, target: [0, 8, 0] });
  const gemalt = () => page.evaluate(() => {
    draw();
    const px = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
    gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, px);
    let n = 0;
    for (let i = 3; i < px.length; i += 4) if (px[i] > 128) n++;
    return n;
  });
  const mitLinien = await gemalt();
  await page.evaluate(() => schalte('zustand'));
  const ohneLinien = await gemalt();
  await page.evaluate(() => schalte('zustand'));
  assert.ok(mitLinien > 40 && mitLinien > 1.5 * ohneLinien, 'bei 2,5 km ' + mitLinien + ' statt ' + ohneLinien + ' Pixel gemalt');
  await kameraSetzen({ yaw: -Math.PI / 2, pitch: 1.55, dist: 45, target: [0, 8, 0] });
  // Das nachgeführte Netz gleicht dem Neubau.
  assert.equal(await page.evaluate(() => {
    const ist = netzAktuell.eben(), soll = netzBauen(neuerNetzSpeicher()).eben();
    return ist.length === soll.length && ist.every((x, i) => Object.is(x, soll[i]));
  }), true);
  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.evaluate(() => { schalte('symbole'); draw(); });
    await page.screenshot({ path: join(bilder, 'plan-zustand-legende.png') });
    await page.evaluate(() => schalte('symbole'));
  }
  // Im Bestand gilt der Werkstoff wieder, der Schalter ist verborgen.
  await page.evaluate(() => modusWaehlen('bestand'));
  assert.deepEqual(await sehen(), werkstoff, 'Bestand');
  assert.equal((await schalter())[0], true);
  await page.evaluate(() => { modusWaehlen('schaden'); schalte('zustand'); schalte('symbole'); modusWaehlen('bestand'); });
  assert.deepEqual(fehler, []);
});

// Eine Leitung mit einem Foto, das im Modus „Schäden“ im Plan steht.
const MIT_FOTO = {
  name: 'Foto im Plan',
  leitungen: [gerade('LF', 0, { feststellungen: [{ station: 12, code: 'BAB', klasse: 'B', foto: 'foto/f.jpg' }] })],
};

test('Beschriftungen weichen Legende, Nordpfeil, Maßstab, Hilfezeile und den Fotos im Plan, außer mit Rang 0', async () => {
  await projektOeffnen(page, ordner, MIT_FOTO, { 'foto/f.jpg': readFileSync(join(WURZEL, 'beispiele', 'demo', 'foto', 'L1_002.jpg')) });
  const ziele = { legende: '#legende', nordpfeil: '#nordpfeil', massstab: '#massstab', hilfezeile: '#overlay', foto: '#sfotos .sfoto' };
  const sichtbar = (klasse) => page.evaluate(([ziele, klasse]) => {
    if (!window.__proben) {
      window.__proben = [];
      beitragen('beschriftungen', () => window.__proben);
    }
    modusWaehlen('schaden');
    ANS.schrift = false;
    draw();
    const aussen = document.querySelector('#labels').getBoundingClientRect();
    // Ein Name (Verschiebung 8 px nach rechts, 120 % nach oben), dessen Kasten in der Mitte des Elements liegt;
    // dazu eine Probe, wo nichts über dem Plan liegt.
    const anker = Object.entries(ziele).map(([name, wahl]) => {
      const r = document.querySelector(wahl).getBoundingClientRect();
      return [name, r.left - aussen.left + r.width / 2 - 24, r.top - aussen.top + r.height / 2 + 10];
    });
    anker.push(['frei', aussen.width * 0.3, aussen.height * 0.45]);
    window.__proben = anker.map(([name, x, y]) => ({ anker: [x, y], klasse, text: 'Probe', rang: klassenRang(klasse), schluessel: 'probe ' + name }));
    draw();
    const zu = Object.fromEntries([...document.querySelectorAll('#labels > span')].filter((e) => e.textContent === 'Probe')
      .map((e, i) => [anker[i][0], getComputedStyle(e).visibility !== 'hidden']));
    window.__proben = [];
    ANS.schrift = true;
    draw();
    return zu;
  }, [ziele, klasse]);
  assert.deepEqual(await sichtbar(''), { legende: false, nordpfeil: false, massstab: false, hilfezeile: false, foto: false, frei: true });
  assert.deepEqual(await sichtbar('sel'), { legende: true, nordpfeil: true, massstab: true, hilfezeile: true, foto: true, frei: true });
  assert.deepEqual(fehler, []);
});
