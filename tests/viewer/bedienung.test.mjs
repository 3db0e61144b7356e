// Bedienung des Plans und Beschriftungen in echtem Chromium: Antippen und Wählen, Drehen,
// Verschieben, Zoomen mit Rad und zwei Fingern, Ortsrückruf, Ortsbestimmung, Matrixinverse,
// Klassen, Texte, Reihenfolge und Entzerren der Beschriftungen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { projektOeffnen, packen, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, { seite: { hasTouch: true } }, async (s) => {
  // Berührung an, damit echte Fingereingaben über CDP ankommen.
  ({ ordner, browser, dienst, page } = s);
  await zaehlerEinrichten(page);
});

// Zähler, um auf verarbeitete Eingaben zu warten; Kontextmenüs und Rad werden mitgeschrieben.
function zaehlerEinrichten(p) {
  return p.evaluate(() => {
    window.__ein = { pointerup: 0, wheel: 0, menues: [], rad: [] };
    document.addEventListener('pointerup', () => window.__ein.pointerup++);
    document.addEventListener('wheel', (e) => { window.__ein.wheel++; window.__ein.rad.push(e.defaultPrevented); });
    document.addEventListener('contextmenu', (e) => window.__ein.menues.push(e.defaultPrevented));
  });
}

const nahe = (a, b, eps = 1e-9) => Math.abs(a - b) <= eps;
function punktNahe(a, b, eps = 1e-9) {
  assert.ok(a.length === b.length && a.every((x, i) => nahe(x, b[i], eps)), JSON.stringify(a) + ' ≠ ' + JSON.stringify(b));
}

// A und B kreuzen sich im Ursprung; D1 und D2 liegen genau übereinander; C liegt weit ab und
// dient als neutrale Auswahl. A ist gezeichnet 20 m lang, inspiziert 25 m.
const BEDIENUNG = {
  name: 'Bedienung',
  leitungen: [
    { id: 'A', achse: [[-10, 0, 0], [10, 0, 0]], inspektionslaenge: 25, dn: 200 },
    { id: 'B', achse: [[0, -10, 0], [0, 10, 0]], inspektionslaenge: 20, dn: 200 },
    { id: 'D1', achse: [[4, 6, 0], [10, 6, 0]], inspektionslaenge: 6 },
    { id: 'D2', achse: [[4, 6, 0], [10, 6, 0]], inspektionslaenge: 6 },
    { id: 'C', achse: [[30, 20, 0], [40, 20, 0]], inspektionslaenge: 10 },
  ],
  schaechte: [{ name: 'S1', mitte: [5, 0.8, 0.5], radius: 0.5, sohle: -2 }],
  // Ein Gebäude auf 0,5 m: die Geländehöhe für freie Orte.
  gebaeude: [[[-20, -20, 0.5], [-15, -20, 0.5], [-15, -15, 0.5], [-20, -20, 0.5]]],
};
const INDEX = Object.fromEntries(BEDIENUNG.leitungen.map((l, i) => [l.id, i]));

// Blick von Süden schräg herab: A erscheint waagrecht, B senkrecht durch die Bildmitte.
const KAMERA = { yaw: -Math.PI / 2, pitch: 1.2, dist: 40, target: [0, 0, 0] };

const oeffnen = (projekt) => projektOeffnen(page, ordner, projekt);

// Setzt die Kamera, zeichnet sofort und wählt die Leitung `waehle`.
async function vorbereiten(kamera = KAMERA, waehle = INDEX.C) {
  await page.evaluate(([k, w]) => {
    if (w !== null) selectLine(w);
    Object.assign(cam, { yaw: k.yaw, pitch: k.pitch, dist: k.dist, target: k.target.slice() });
    draw();
  }, [kamera, waehle]);
}

// Fensterkoordinaten (CSS-Pixel) eines Weltpunkts.
function aufSchirm(punkt) {
  return page.evaluate((p) => {
    const r = canvas.getBoundingClientRect(), q = project(p);
    return [r.left + q[0] * r.width / canvas.width, r.top + q[1] * r.height / canvas.height];
  }, punkt);
}

const zustand = () => page.evaluate(() => ({ sel, id: leitungen()[sel] && leitungen()[sel].id, cam: { ...cam, target: [...cam.target] } }));

// Wartet, bis der Zähler `art` um `n` gewachsen ist: die Eingabe ist dann verarbeitet.
async function warteEingabe(art, vorher, n = 1) {
  await page.waitForFunction(([a, v]) => window.__ein[a] >= v, [art, vorher + n]);
}
const zaehler = (art) => page.evaluate((a) => window.__ein[a], art);

async function tippe([x, y]) {
  const v = await zaehler('pointerup');
  await page.mouse.click(x, y);
  await warteEingabe('pointerup', v);
}

test('Antippen wählt die nächste Leitung innerhalb von 30 px, bei Gleichstand die frühere', async () => {
  await oeffnen(BEDIENUNG);
  await vorbereiten();
  const mitte = await aufSchirm([0, 0, 0]);
  const d = await aufSchirm([7, 6, 0]);
  const faelle = [
    { fall: '20 px von A, 25 px von B', tipp: [mitte[0] + 25, mitte[1] + 20], erwartet: 'A' },
    { fall: '25 px von A, 20 px von B', tipp: [mitte[0] + 20, mitte[1] + 25], erwartet: 'B' },
    // Dort liegt der Deckel von S1 (Mitte knapp 8 px entfernt): das Tippen wählt den Schacht.
    { fall: '29 px von A, weit von B, auf dem Deckel von S1', tipp: [mitte[0] + 120, mitte[1] - 29], erwartet: 'C', schacht: 0 },
    { fall: '35 px von allen: Auswahl bleibt', tipp: [mitte[0] + 35, mitte[1] + 35], erwartet: 'C' },
    { fall: '31 px von A, weit von B: Auswahl bleibt', tipp: [mitte[0] + 120, mitte[1] + 31], erwartet: 'C' },
    { fall: 'D1 und D2 gleich weit: die frühere', tipp: [d[0], d[1] + 10], erwartet: 'D1' },
    { fall: 'D2 vor D1 in der Liste: D2', tipp: [d[0], d[1] + 10], erwartet: 'D2', tauschen: true },
  ];
  for (const f of faelle) {
    await vorbereiten();
    if (f.tauschen) await page.evaluate(() => { const l = P.leitungen; [l[2], l[3]] = [l[3], l[2]]; });
    await tippe(f.tipp);
    const s = await zustand();
    if (f.tauschen) await page.evaluate(() => { const l = P.leitungen; [l[2], l[3]] = [l[3], l[2]]; });
    assert.equal(s.id, f.erwartet, f.fall);
    assert.equal(await page.evaluate(() => selSchacht), f.schacht ?? -1, f.fall);
  }
  // Die Abstände der Fälle stimmen wirklich: A liegt waagrecht, B senkrecht durch die Mitte.
  const probe = await page.evaluate(() => [project([-10, 0, 0]), project([10, 0, 0]), project([0, -10, 0]), project([0, 10, 0])]);
  assert.ok(nahe(probe[0][1], probe[1][1], 1e-6) && nahe(probe[2][0], probe[3][0], 1e-6), JSON.stringify(probe));
  assert.deepEqual(fehler, []);
});

test('Bei Pixeldichte 2 gilt die Toleranz in Canvas-Pixeln mal Dichte, also wieder 30 CSS-Pixel', async () => {
  const meldungen = [];
  const dicht = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 1000, height: 700 }, deviceScaleFactor: 2 });
  await dicht.goto(dienst.url);
  await zaehlerEinrichten(dicht);
  const datei = packen(ordner, 'dicht', { 'project.json': JSON.stringify({ ...BEDIENUNG, name: 'dicht' }) });
  await dicht.setInputFiles('#file', datei);
  await dicht.waitForFunction(() => window.__vl.state().P && window.__vl.state().P.name === 'dicht');
  for (const [versatz, erwartet] of [[27, 'A'], [33, 'C']]) {
    const tipp = await dicht.evaluate(([k, c]) => {
      selectLine(c);
      Object.assign(cam, { yaw: k.yaw, pitch: k.pitch, dist: k.dist, target: k.target.slice() });
      draw();
      const r = canvas.getBoundingClientRect(), q = project([0, 0, 0]);
      return { x: r.left + q[0] * r.width / canvas.width, y: r.top + q[1] * r.height / canvas.height, breite: canvas.width, css: r.width };
    }, [KAMERA, INDEX.C]);
    assert.equal(tipp.breite, 2 * tipp.css);
    const v = await dicht.evaluate(() => window.__ein.pointerup);
    await dicht.mouse.click(tipp.x + 150, tipp.y - versatz);
    await dicht.waitForFunction((n) => window.__ein.pointerup > n, v);
    const id = await dicht.evaluate(() => leitungen()[sel].id);
    assert.equal(id, erwartet, versatz + ' CSS-Pixel über A');
  }
  assert.deepEqual(meldungen, []);
  await dicht.close();
});

test('Ziehen dreht; Bewegungen von höchstens 2 px je Ereignis bleiben ein Antippen', async () => {
  await oeffnen(BEDIENUNG);
  const faelle = [
    { fall: 'langsam nach rechts und schräg', schritte: [[1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 0], [1, 1], [-1, -1], [0, 2]], tippen: true },
    { fall: 'ein Schritt von 3 px', schritte: [[3, 0]], tippen: false },
    { fall: 'ein Schritt von 2 + 1 px', schritte: [[2, 1]], tippen: false },
  ];
  for (const f of faelle) {
    await vorbereiten();
    const start = await aufSchirm([5, 0, 0]);
    const vorher = (await zustand()).cam;
    // Bewegungen ohne gedrückte Taste gehören keinem Druck und ändern nichts.
    await page.mouse.move(start[0] - 40, start[1] - 40);
    await page.mouse.move(start[0], start[1]);
    assert.deepEqual((await zustand()).cam, vorher, f.fall + ': Schweben');
    const v = await zaehler('pointerup');
    await page.mouse.down();
    let [x, y] = start;
    for (const [dx, dy] of f.schritte) {
      x += dx; y += dy;
      await page.mouse.move(x, y);
    }
    await page.mouse.up();
    await warteEingabe('pointerup', v);
    const s = await zustand();
    const summe = f.schritte.reduce((a, [dx, dy]) => [a[0] + dx, a[1] + dy], [0, 0]);
    assert.ok(nahe(s.cam.yaw, vorher.yaw - summe[0] * 0.008, 1e-12), f.fall + ': yaw ' + s.cam.yaw);
    assert.ok(nahe(s.cam.pitch, vorher.pitch + summe[1] * 0.008, 1e-12), f.fall + ': pitch ' + s.cam.pitch);
    punktNahe(s.cam.target, vorher.target);
    assert.equal(s.id, f.tippen ? 'A' : 'C', f.fall);
  }
  assert.deepEqual(fehler, []);
});

test('Drehen: nach unten ziehen hebt den Blick, die Neigung bleibt zwischen −1,45 und 1,55', async () => {
  const faelle = [
    { dx: 50, dy: 25, pitch: 1.2 + 25 * 0.008 },
    { dx: 0, dy: 100, pitch: 1.55 },
    { dx: -30, dy: -400, pitch: -1.45 },
  ];
  for (const f of faelle) {
    await vorbereiten();
    const start = await aufSchirm([-6, -6, 0]);
    const v = await zaehler('pointerup');
    await page.mouse.move(start[0], start[1]);
    await page.mouse.down();
    await page.mouse.move(start[0] + f.dx, start[1] + f.dy, { steps: 5 });
    await page.mouse.up();
    await warteEingabe('pointerup', v);
    const s = await zustand();
    assert.ok(nahe(s.cam.pitch, f.pitch, 1e-12), JSON.stringify([f, s.cam.pitch]));
    assert.ok(nahe(s.cam.yaw, KAMERA.yaw - f.dx * 0.008, 1e-12));
  }
});

test('Verschieben mit rechter und mittlerer Taste oder Umschalt; kein Kontextmenü', async () => {
  const faelle = [
    { fall: 'rechte Taste', taste: 'right', menue: true },
    { fall: 'mittlere Taste', taste: 'middle' },
    { fall: 'Umschalt + links', taste: 'left', umschalt: true },
  ];
  for (const f of faelle) {
    await vorbereiten();
    const start = await aufSchirm([-6, -6, 0]);
    const menuesVorher = (await zaehler('menues')).length;
    const v = await zaehler('pointerup');
    await page.mouse.move(start[0], start[1]);
    if (f.umschalt) await page.keyboard.down('Shift');
    await page.mouse.down({ button: f.taste });
    await page.mouse.move(start[0] + 40, start[1] + 20, { steps: 4 });
    await page.mouse.up({ button: f.taste });
    if (f.umschalt) await page.keyboard.up('Shift');
    await warteEingabe('pointerup', v);
    const s = await zustand();
    const erwartet = await page.evaluate(([k, dx, dy]) => {
      const m = k.dist / canvas.clientHeight;
      const rechts = [-Math.sin(k.yaw), Math.cos(k.yaw), 0];
      const oben = [-Math.sin(k.pitch) * Math.cos(k.yaw), -Math.sin(k.pitch) * Math.sin(k.yaw), Math.cos(k.pitch)];
      return k.target.map((t, i) => t - rechts[i] * dx * m + oben[i] * dy * m);
    }, [KAMERA, 40, 20]);
    punktNahe(s.cam.target, erwartet, 1e-9);
    assert.deepEqual([s.cam.yaw, s.cam.pitch, s.cam.dist], [KAMERA.yaw, KAMERA.pitch, KAMERA.dist], f.fall);
    assert.equal(s.id, 'C', f.fall + ': ein Ziehen wählt nichts');
    const menues = (await zaehler('menues')).slice(menuesVorher);
    if (f.menue) assert.ok(menues.length > 0, 'die rechte Taste löst ein Kontextmenü-Ereignis aus');
    assert.ok(menues.every((verhindert) => verhindert), f.fall + ': Kontextmenü unterdrückt');
  }
  // Die Szene folgt dem Zeiger: der Punkt unter dem Zeiger bleibt etwa darunter.
  await vorbereiten();
  const p = await aufSchirm([0, 0, 0]);
  const v = await zaehler('pointerup');
  await page.mouse.move(p[0], p[1]);
  await page.mouse.down({ button: 'right' });
  await page.mouse.move(p[0] + 30, p[1] + 10, { steps: 3 });
  await page.mouse.up({ button: 'right' });
  await warteEingabe('pointerup', v);
  await page.evaluate(() => draw());
  // k = dist / Canvashöhe ist nur ungefähr der Maßstab am Ziel: Richtung gleich, Weg ähnlich.
  const danach = await aufSchirm([0, 0, 0]);
  const weg = [danach[0] - p[0], danach[1] - p[1]], zug = [30, 10];
  const laenge = Math.hypot(...weg), cos = (weg[0] * zug[0] + weg[1] * zug[1]) / (laenge * Math.hypot(...zug));
  assert.ok(cos > 0.999 && laenge / Math.hypot(...zug) > 0.8 && laenge / Math.hypot(...zug) < 1.5, JSON.stringify([p, danach]));
  assert.deepEqual(fehler, []);
});

test('Rad: Abstand mal e^(0,001·deltaY), begrenzt auf 1 bis 500 (oder den weiteren Abstand, wo die Kamera steht), Seite blättert nicht', async () => {
  const faelle = [
    { dist: 40, delta: 100, erwartet: 40 * Math.exp(0.1) },
    { dist: 40, delta: -100, erwartet: 40 * Math.exp(-0.1) },
    { dist: 500, delta: 100, erwartet: 500 },
    { dist: 800, delta: 100, erwartet: 800 },
    { dist: 800, delta: -100, erwartet: 800 * Math.exp(-0.1) },
    { dist: 1.05, delta: -200, erwartet: 1 },
  ];
  for (const f of faelle) {
    await vorbereiten({ ...KAMERA, dist: f.dist });
    const mitte = await aufSchirm([0, 0, 0]);
    await page.mouse.move(mitte[0], mitte[1]);
    const v = await zaehler('wheel');
    await page.mouse.wheel(0, f.delta);
    await warteEingabe('wheel', v);
    const s = await zustand();
    assert.ok(nahe(s.cam.dist, f.erwartet, 1e-9), JSON.stringify([f, s.cam.dist]));
  }
  const rad = await zaehler('rad');
  assert.ok(rad.length >= faelle.length && rad.every((verhindert) => verhindert));
  assert.equal(await page.evaluate(() => document.scrollingElement.scrollTop), 0);
});

// Erfundene Zeigerereignisse auf dem Canvas, für Gesten mit genau bekannten Lagen.
function zeigerFolge(folge) {
  return page.evaluate((folge) => {
    for (const [typ, id, x, y] of folge) {
      canvas.dispatchEvent(new PointerEvent(typ, {
        pointerId: id, pointerType: 'touch', clientX: x, clientY: y, isPrimary: id === 1,
        buttons: typ === 'pointerup' || typ === 'pointercancel' ? 0 : 1, bubbles: true, cancelable: true,
      }));
    }
    return { cam: { ...cam, target: [...cam.target] }, zeiger: ptr.size, geste: gesture, gezogen: moved, id: leitungen()[sel].id };
  }, folge);
}

test('Zwei Finger: Spreizen zoomt und die Mitte verschiebt; die erste Bewegung merkt nur die Lage', async () => {
  const faelle = [
    // Abstand 100 → 110 (erste Bewegung) → 120: Faktor 110/120, Mitte 445 → 450.
    { dist: 40, erwartet: 40 * 110 / 120, mitte: [5, 0] },
    { dist: 800, erwartet: 500, mitte: [5, 0] },
    { dist: 1.02, erwartet: 1, mitte: [5, 0] },
  ];
  for (const f of faelle) {
    await vorbereiten({ ...KAMERA, dist: f.dist });
    const s = await zeigerFolge([
      ['pointerdown', 1, 400, 400], ['pointerdown', 2, 500, 400],
      ['pointermove', 1, 390, 400], ['pointermove', 2, 510, 400],
    ]);
    assert.ok(nahe(s.cam.dist, f.erwartet, 1e-9), JSON.stringify([f, s.cam.dist]));
    const erwartetZiel = await page.evaluate(([k, d, [mx, my]]) => {
      const m = d / canvas.clientHeight;
      const rechts = [-Math.sin(k.yaw), Math.cos(k.yaw), 0];
      const oben = [-Math.sin(k.pitch) * Math.cos(k.yaw), -Math.sin(k.pitch) * Math.sin(k.yaw), Math.cos(k.pitch)];
      return k.target.map((t, i) => t - rechts[i] * mx * m + oben[i] * my * m);
    }, [KAMERA, f.erwartet, f.mitte]);
    punktNahe(s.cam.target, erwartetZiel, 1e-9);
    assert.deepEqual([s.cam.yaw, s.cam.pitch], [KAMERA.yaw, KAMERA.pitch]);
    assert.deepEqual(s.geste, { d: 120, mid: { x: 450, y: 400 } });
    const los = await zeigerFolge([['pointerup', 1, 390, 400], ['pointerup', 2, 510, 400]]);
    assert.deepEqual([los.zeiger, los.geste, los.id], [0, null, 'C'], 'eine Geste ist kein Antippen');
  }
});

test('Ein zweiter Finger beginnt einen neuen Druck: ohne Bewegung ist das Heben ein Antippen', async () => {
  await vorbereiten();
  const [ax, ay] = await aufSchirm([5, 0, 0]);
  const gezogen = await zeigerFolge([['pointerdown', 1, ax - 40, ay], ['pointermove', 1, ax, ay]]);
  assert.equal(gezogen.gezogen, true);
  // Der Blick hat sich gedreht: B neu aufsuchen, nachdem gezeichnet ist.
  await page.evaluate(() => draw());
  const [bx2, by2] = await aufSchirm([0, 6, 0]);
  const zweiter = await zeigerFolge([['pointerdown', 2, bx2, by2]]);
  assert.equal(zweiter.gezogen, false);
  const los = await zeigerFolge([['pointerup', 1, ax, ay], ['pointerup', 2, bx2, by2]]);
  assert.deepEqual([los.zeiger, los.id], [0, 'B']);
});

test('Drei Finger bewegen die Kamera nicht; Abbruch entfernt den Zeiger', async () => {
  await vorbereiten();
  const vorher = (await zustand()).cam;
  const s = await zeigerFolge([
    ['pointerdown', 1, 400, 400], ['pointerdown', 2, 500, 400], ['pointerdown', 3, 450, 500],
    ['pointermove', 1, 300, 350], ['pointermove', 2, 600, 450], ['pointermove', 3, 420, 520],
  ]);
  assert.deepEqual(s.cam, vorher);
  assert.equal(s.zeiger, 3);
  const ab = await zeigerFolge([['pointercancel', 1, 300, 350], ['pointercancel', 2, 600, 450], ['pointercancel', 3, 420, 520]]);
  assert.deepEqual([ab.zeiger, ab.geste, ab.id], [0, null, 'C']);
});

test('Zwei echte Finger auf und ab ohne Bewegung: Antippen beim zuletzt gehobenen Finger', async () => {
  const cdp = await page.context().newCDPSession(page);
  // Chromium setzt die Finger in der Reihenfolge der Liste auf und hebt sie in derselben ab.
  const faelle = [
    { fall: 'erst auf A, dann auf B', finger: ['A', 'B'], erwartet: 'B' },
    { fall: 'erst auf B, dann auf A', finger: ['B', 'A'], erwartet: 'A' },
  ];
  for (const f of faelle) {
    await vorbereiten();
    const orte = { A: await aufSchirm([5, 0, 0]), B: await aufSchirm([0, 6, 0]) };
    const punkte = f.finger.map((n, i) => ({ x: orte[n][0], y: orte[n][1], id: i + 1 }));
    const v = await zaehler('pointerup');
    // Jede Wahl wird mitgeschrieben: nur das Heben des letzten Fingers darf wählen.
    await page.evaluate(() => {
      window.__ab = [];
      window.__wahl = [];
      window.__echteWahl = selectLine;
      window.selectLine = (i) => { window.__wahl.push(i); window.__echteWahl(i); };
      canvas.addEventListener('pointerup', (e) => window.__ab.push([e.clientX, e.clientY]));
    });
    try {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: punkte });
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      await warteEingabe('pointerup', v, 2);
    } finally {
      await page.evaluate(() => { window.selectLine = window.__echteWahl; });
    }
    const r = await page.evaluate(() => ({ ab: window.__ab.slice(-2), wahl: window.__wahl }));
    assert.ok(r.ab[1].every((x, i) => nahe(x, orte[f.finger[1]][i], 0.01)), f.fall + ': zuletzt gehoben ' + JSON.stringify(r.ab));
    assert.deepEqual(r.wahl, [INDEX[f.erwartet]], f.fall);
    assert.equal((await zustand()).id, f.erwartet, f.fall);
  }
  await cdp.detach();
  assert.deepEqual(fehler, []);
});

test('Ortsrückruf: Schacht vor näherer Leitung, Himmel ergibt null, nach einem Antippen entfernt', async () => {
  await oeffnen(BEDIENUNG);
  const faelle = [
    { fall: 'auf A, Schacht S1 keine 30 px entfernt', kamera: KAMERA, punkt: [5, 0, 0],
      erwartet: { punkt: [5, 0.8, 0.5], bezug: { art: 'schacht', name: 'S1' } } },
    { fall: 'Himmel über dem Horizont', kamera: { ...KAMERA, pitch: 0.05 }, css: [500, 200], erwartet: null },
  ];
  for (const f of faelle) {
    await vorbereiten(f.kamera);
    const tipp = f.punkt ? await aufSchirm(f.punkt) : await page.evaluate(([x, y]) => {
      const r = canvas.getBoundingClientRect();
      return [r.left + x, r.top + y];
    }, f.css);
    if (f.punkt) {
      // Vorbedingung: die Leitung liegt näher als der Schacht, der Schacht innerhalb von 30 px.
      const s1 = await aufSchirm([5, 0.8, 0.5]);
      const d = Math.hypot(s1[0] - tipp[0], s1[1] - tipp[1]);
      assert.ok(d > 5 && d < 30, 'Schacht ' + d + ' px entfernt');
    }
    await page.evaluate(() => {
      window.__orte = [];
      window.__vl.planKlick((ort) => window.__orte.push(ort));
    });
    assert.equal(await page.evaluate(() => getComputedStyle(canvas).cursor), 'crosshair');
    await tippe(tipp);
    const r = await page.evaluate(() => ({ orte: window.__orte, cursor: getComputedStyle(canvas).cursor, id: leitungen()[sel].id }));
    assert.deepEqual(r.orte, [f.erwartet], f.fall);
    assert.equal(r.cursor, 'auto', f.fall + ': Mauszeiger zurück');
    assert.equal(r.id, 'C', f.fall + ': keine Leitung gewählt');
    // Der Rückruf galt einem Antippen: das nächste wählt wieder eine Leitung.
    await vorbereiten();
    await tippe(await aufSchirm([5, 0, 0]));
    const danach = await page.evaluate(() => ({ orte: window.__orte.length, id: leitungen()[sel].id }));
    assert.deepEqual(danach, { orte: 1, id: 'A' }, f.fall);
  }
  // Mit null entfernt, bevor getippt wird.
  await vorbereiten();
  await page.evaluate(() => {
    window.__orte = [];
    window.__vl.planKlick((ort) => window.__orte.push(ort));
    window.__vl.planKlick(null);
  });
  assert.equal(await page.evaluate(() => getComputedStyle(canvas).cursor), 'auto');
  await tippe(await aufSchirm([5, 0, 0]));
  assert.deepEqual(await page.evaluate(() => [window.__orte.length, leitungen()[sel].id]), [0, 'A']);
  assert.deepEqual(fehler, []);
});

test('planPunktAus: Schacht, Leitung mit Station auf die Hundertstel, freies Gelände, null', async () => {
  await vorbereiten();
  // Canvas-Pixel eines Weltpunkts, gegebenenfalls versetzt; die Orte werden direkt erfragt.
  const ort = (punkt, versatz = [0, 0]) => page.evaluate(([p, [dx, dy]]) => {
    const q = project(p);
    return window.__vl.planPunkt(q[0] + dx, q[1] + dy);
  }, [punkt, versatz]);
  const faelle = [
    // A ist 20 m gezeichnet und 25 m inspiziert: x = 1,2345 liegt bei 11,2345 / 20 · 25 = 14,043 m.
    { fall: 'auf A', punkt: [1.2345, 0, 0], bezug: { art: 'leitung', leitung: 'A', station: 14.04 }, ort: [1.2345, 0, 0] },
    { fall: 'Anfang von B', punkt: [0, -10, 0], bezug: { art: 'leitung', leitung: 'B', station: 0 }, ort: [0, -10, 0] },
    { fall: 'Schacht', punkt: [5, 0.8, 0.5], versatz: [3, 4], bezug: { art: 'schacht', name: 'S1' }, ort: [5, 0.8, 0.5] },
    { fall: 'frei auf Geländehöhe 0,5 m', punkt: [-6, -7, 0.5], bezug: { art: 'frei' }, ort: [-6, -7, 0.5] },
    { fall: 'B 25 px daneben: schon frei', punkt: [0, -7.5, 0], versatz: [25, 0], bezug: { art: 'frei' } },
  ];
  for (const f of faelle) {
    const r = await ort(f.punkt, f.versatz);
    assert.deepEqual(r.bezug, f.bezug, f.fall);
    if (f.ort) punktNahe(r.punkt, f.ort, 1e-6);
  }
  // 20 px neben A: der Punkt von A, der dem Sehstrahl durch den Pixel am nächsten liegt, hier durch
  // Absuchen der Strecke in Schritten von 0,1 mm bestimmt.
  const daneben = await ort([-7.2, 0, 0], [0, 20]);
  const gesucht = await page.evaluate(() => {
    const q = project([-7.2, 0, 0]), I = inv4(M);
    const nx = q[0] / canvas.width * 2 - 1, ny = 1 - (q[1] + 20) / canvas.height * 2;
    const [a, b] = [-1, 1].map((z) => {
      const v = [0, 1, 2, 3].map((r) => I[r] * nx + I[4 + r] * ny + I[8 + r] * z + I[12 + r]);
      return [v[0] / v[3], v[1] / v[3], v[2] / v[3]];
    });
    const u = unit(sub(b, a));
    let best = Infinity, x = 0;
    for (let i = 0; i <= 200000; i++) {
      const p = [-10 + i * 1e-4, 0, 0], w = sub(p, a);
      const d = Math.hypot(...sub(w, mul(u, dot(w, u))));
      if (d < best) { best = d; x = p[0]; }
    }
    return x;
  });
  assert.equal(daneben.bezug.art, 'leitung');
  assert.equal(daneben.bezug.leitung, 'A');
  punktNahe(daneben.punkt, [gesucht, 0, 0], 2e-4);
  assert.ok(nahe(daneben.bezug.station, Math.round((gesucht + 10) / 20 * 25 * 100) / 100, 0.011), JSON.stringify([daneben, gesucht]));
  const frei = await ort([0, -7.5, 0], [25, 0]);
  assert.ok(nahe(frei.punkt[2], 0.5, 1e-6), 'freie Orte liegen auf Geländehöhe');
  // Ein Strahl über dem Horizont trifft das Gelände nicht; ohne Matrix gibt es keinen Ort.
  await vorbereiten({ ...KAMERA, pitch: 0.05 });
  assert.equal(await page.evaluate(() => planPunktAus(500, 100)), null);
  assert.equal(await page.evaluate(() => { const m = M; M = null; try { return planPunktAus(500, 500); } finally { M = m; } }), null);
});

test('planPunktAus: unter Perspektive liegt die Station unter dem Finger, auch auf geknickten Achsen', async () => {
  await oeffnen({ ...BEDIENUNG, leitungen: [...BEDIENUNG.leitungen,
    { id: 'K', achse: [[-10, 30, 0], [-2, 30, -1.5], [6, 34, -2]], inspektionslaenge: 20 }] });
  // Von hinter dem Anfang flach die Leitungen entlang: die ferne Hälfte ist stark gestaucht.
  const kameras = [
    { yaw: Math.PI, pitch: 0.35, dist: 15, target: [0, 0, 0] },
    { yaw: Math.PI - 0.3, pitch: 0.2, dist: 12, target: [-2, 0, 0] },
    { yaw: Math.PI + 0.2, pitch: 0.3, dist: 14, target: [-2, 31, -1] },
  ];
  const faelle = [['A', 2.5], ['A', 5], ['A', 7.5], ['A', 10], ['K', 3], ['K', 9.5], ['K', 14]];
  for (const [k, kamera] of kameras.entries()) {
    await vorbereiten(kamera);
    let geprueft = 0;
    for (const [id, station] of faelle) {
      const r = await page.evaluate(([id, s]) => {
        const l = leitungen().find((x) => x.id === id), soll = pointAt(l, s), q = project(soll);
        const sichtbar = q[2] > 0 && q[0] > 0 && q[0] < canvas.width && q[1] > 0 && q[1] < canvas.height;
        return { sichtbar, soll, ort: sichtbar ? planPunktAus(q[0], q[1]) : null };
      }, [id, station]);
      if (!r.sichtbar) continue;
      const fall = 'Kamera ' + k + ', ' + id + ' bei ' + station + ' m';
      assert.deepEqual([r.ort.bezug.art, r.ort.bezug.leitung], ['leitung', id], fall);
      assert.ok(Math.abs(r.ort.bezug.station - station) <= 0.02, fall + ': Station ' + r.ort.bezug.station);
      punktNahe(r.ort.punkt, r.soll, 0.02);
      geprueft++;
    }
    assert.ok(geprueft >= 3, 'Kamera ' + k + ': nur ' + geprueft + ' Stellen im Bild');
  }
  assert.deepEqual(fehler, []);
});

test('inv4: Inverse mal Matrix ergibt die Einheit, singulär ergibt null', async () => {
  const r = await page.evaluate(() => {
    const einheit = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    // Skalierung 2, 4, 5 und Verschiebung (1, 2, 3), spaltenweise.
    const bekannt = [2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 5, 0, 1, 2, 3, 1];
    const matrizen = {
      plan: M,
      bekannt,
      persp: persp(0.8, 1.5, 0.05, 2000),
      blick: look([3, -4, 5], [1, 1, 0], [0, 0, 1]),
      schief: [1, 2, 0, 1, 3, -1, 2, 0, 0, 4, 1, 2, 5, 0, 3, 1],
    };
    const produkte = Object.fromEntries(Object.entries(matrizen).map(([n, m]) => [n, mm(inv4(m), m)]));
    return {
      einheit, produkte,
      bekanntInv: inv4(bekannt),
      singulaer: [
        inv4([1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 5, 5, 5]),   // zwei abhängige Spalten
        inv4(new Array(16).fill(0)),
        inv4([1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1]),   // eine Nullzeile und -spalte
      ],
    };
  });
  for (const [name, p] of Object.entries(r.produkte)) punktNahe(p, r.einheit, 1e-9 * (name === 'persp' ? 1e3 : 1));
  punktNahe(r.bekanntInv, [0.5, 0, 0, 0, 0, 0.25, 0, 0, 0, 0, 0.2, 0, -0.5, -0.5, -0.6, 1], 1e-15);
  assert.deepEqual(r.singulaer, [null, null, null]);
});

// ---------------------------------------------------------------- Beschriftungen

const BESCHRIFTUNG = {
  name: 'Beschriftung',
  leitungen: [
    { id: 'L1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: 200,
      feststellungen: [{ station: 1, code: 'BDB', text: 'Revisionsöffnung' }, { station: 5, code: 'BAB', text: 'Riss' }],
      wechsel: [{ id: 'w1', typ: 'dn', station: 4, wert: '250', status: 'manuell' }] },
    { id: 'L2', achse: [[0, 10, 0], [10, 10, 0]], inspektionslaenge: 12.5, dn: 300,
      feststellungen: [{ station: 6, code: 'BDB', text: 'Revi.-Öffnung' }],
      wechsel: [{ id: 'w2', typ: 'material', station: 8, wert: 'PVC', status: 'vorschlag' }] },
  ],
  schaechte: [{ name: 'S1', mitte: [-6, 0, 0.5], radius: 0.5, sohle: -2 }, { name: 'S2', mitte: [12, 10, 0.5], radius: 0.5, sohle: -2 }],
};
const BESCHRIFTUNG_KAMERA = { yaw: -Math.PI / 2, pitch: 1.2, dist: 40, target: [5, 5, 0] };

// Inhalt des Layers: Klasse, Text und ob die Beschriftung zu sehen ist.
const layer = () => page.evaluate(() => [...document.querySelector('#labels').children].map((e) => {
  const st = getComputedStyle(e);
  return { k: e.className, t: e.textContent, zu: st.visibility !== 'hidden' && st.display !== 'none' };
}));

test('Beschriftungen: Klassen, Texte, Reihenfolge und Lage am Ankerpunkt', async () => {
  await oeffnen(BESCHRIFTUNG);
  await vorbereiten(BESCHRIFTUNG_KAMERA, 0);
  const ist = await layer();
  assert.deepEqual(ist.map(({ k, t }) => [k, t]), [
    ['revi', 'Revisionsöffnung 1,00 m'],
    ['revi fern', 'Revisionsöffnung'],
    ['sel', 'L1 · DN 200 → 250'],
    ['', 'L2 · DN 300'],
    ['w ende', 'Start 0 m'],
    ['w ende', 'Ende 10,00 m'],
    ['schacht', 'Schacht S1'],
    ['schacht', 'Schacht S2'],
    ['w ok', 'DN 250 ab 4,00 m'],
    ['w frage fern', 'PVC ? ab 8,00 m'],
  ]);
  // Mit der anderen Leitung gewählt wechseln sel, fern, die Station der Öffnung und die Enden.
  await vorbereiten(BESCHRIFTUNG_KAMERA, 1);
  assert.deepEqual((await layer()).map(({ k, t }) => [k, t]), [
    ['revi fern', 'Revisionsöffnung'],
    ['revi', 'Revisionsöffnung 6,00 m'],
    ['', 'L1 · DN 200 → 250'],
    ['sel', 'L2 · DN 300'],
    ['w ende', 'Start 0 m'],
    ['w ende', 'Ende 12,50 m'],
    ['schacht', 'Schacht S1'],
    ['schacht', 'Schacht S2'],
    ['w ok fern', 'DN 250 ab 4,00 m'],
    ['w frage', 'PVC ? ab 8,00 m'],
  ]);
  // Anker: Projektion mal k, eine Nachkommastelle; Öffnungen 0,2 m über der Achse.
  const lage = await page.evaluate(() => {
    const k = canvas.clientWidth / canvas.width;
    const kinder = [...document.querySelector('#labels').children];
    const an = (p) => { const q = project(p); return 'left:' + (q[0] * k).toFixed(1) + 'px;top:' + (q[1] * k).toFixed(1) + 'px'; };
    return {
      ist: [0, 3, 5, 6, 9].map((i) => kinder[i].getAttribute('style')),
      soll: [an([1, 0, 0.2]), an([5, 10, 0]), an([10, 10, 0]), an([-6, 0, 0.5]), an([10 * 8 / 12.5, 10, 0])],
    };
  });
  assert.deepEqual(lage.ist, lage.soll);
  assert.deepEqual(fehler, []);
});

test('Ohne Beschriftungen bleiben Start, Ende und Wechsel; Namen, Schächte und Öffnungen gehen', async () => {
  await vorbereiten(BESCHRIFTUNG_KAMERA, 0);
  // Das Bild, das der Schalter anfordert, läuft vor einem danach angeforderten Animationsbild.
  const naechstesBild = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  await page.click('[data-schalter="schrift"]');
  await naechstesBild();
  const aus = await layer();
  await page.click('[data-schalter="schrift"]');
  await naechstesBild();
  assert.deepEqual(aus.map(({ k, t }) => [k, t]), [
    ['w ende', 'Start 0 m'],
    ['w ende', 'Ende 10,00 m'],
    ['w ok', 'DN 250 ab 4,00 m'],
    ['w frage fern', 'PVC ? ab 8,00 m'],
  ]);
  assert.ok(aus.every((b) => b.zu), JSON.stringify(aus));
  assert.equal(await page.evaluate(() => ANS.schrift), true);
});

test('Hinter der Kamera gibt es keine Beschriftung', async () => {
  // Von L2 aus nach Süden geschaut: L1, S1 und der Wechsel auf L1 liegen vorn, L2 dahinter.
  await vorbereiten({ yaw: Math.PI / 2, pitch: 0.1, dist: 3, target: [5, 5, 0] }, 0);
  const texte = (await layer()).map((b) => b.t);
  assert.ok(texte.includes('L1 · DN 200 → 250') && texte.includes('Schacht S1'), JSON.stringify(texte));
  assert.ok(!texte.includes('L2 · DN 300') && !texte.includes('Schacht S2') && !texte.includes('PVC ? ab 8,00 m'), JSON.stringify(texte));
});

test('Aussehen je Klasse: Farbe, Gewicht, Größe, Deckkraft und Versatz zum Anker', async () => {
  await vorbereiten(BESCHRIFTUNG_KAMERA, 0);
  const r = await page.evaluate(() => {
    const lage = document.querySelector('#labels');
    const klassen = ['', 'sel', 'revi', 'revi fern', 'w', 'w ok', 'w frage', 'w fern', 'w ende', 'schacht'];
    lage.innerHTML = klassen.map((k) => '<span class="' + k + '" style="left:300px;top:300px">Probe</span>').join('');
    const aussen = lage.getBoundingClientRect();
    const aus = [...lage.children].map((e) => {
      const s = getComputedStyle(e), b = e.getBoundingClientRect();
      return {
        k: e.className, farbe: s.color, gewicht: s.fontWeight, groesse: s.fontSize, deckkraft: s.opacity, umbruch: s.whiteSpace,
        schatten: s.textShadow,
        links: Math.round((b.left - aussen.left - 300) * 10) / 10, breite: b.width,
        hoch: Math.round(((b.top - aussen.top - 300) / b.height) * 100) / 100,
      };
    });
    redraw();
    return aus;
  });
  const soll = {
    '': ['rgb(168, 199, 227)', '400', '12px', '1', 'rechts', -1.2],
    sel: ['rgb(214, 255, 246)', '700', '12px', '1', 'rechts', -1.2],
    revi: ['rgb(255, 224, 122)', '700', '12px', '1', 'mitte', -1.35],
    'revi fern': ['rgb(255, 224, 122)', '400', '11px', '0.85', 'mitte', -1.35],
    w: ['rgb(168, 199, 227)', '700', '12px', '1', 'rechts10', 0.4],
    'w ok': ['rgb(144, 255, 224)', '700', '12px', '1', 'rechts10', 0.4],
    'w frage': ['rgb(255, 224, 160)', '700', '12px', '1', 'rechts10', 0.4],
    'w fern': ['rgb(168, 199, 227)', '400', '11px', '0.8', 'rechts10', 0.4],
    'w ende': ['rgb(255, 255, 255)', '600', '12px', '1', 'mitte', 0.6],
    schacht: ['rgb(207, 224, 238)', '600', '12px', '1', 'mitte', -1.6],
  };
  for (const e of r) {
    const [farbe, gewicht, groesse, deckkraft, quer, hoch] = soll[e.k];
    assert.deepEqual([e.farbe, e.gewicht, e.groesse, e.deckkraft, e.umbruch], [farbe, gewicht, groesse, deckkraft, 'nowrap'], e.k);
    assert.equal(e.schatten, 'rgb(10, 20, 33) 0px 0px 3px, rgb(10, 20, 33) 0px 0px 3px, rgb(10, 20, 33) 0px 0px 6px', e.k);
    const links = { rechts: 8, rechts10: 10, mitte: Math.round((-e.breite / 2) * 10) / 10 }[quer];
    assert.ok(Math.abs(e.links - links) <= 0.1, e.k + ': waagrecht ' + e.links + ' statt ' + links);
    assert.ok(Math.abs(e.hoch - hoch) <= 0.01, e.k + ': senkrecht ' + e.hoch + ' statt ' + hoch);
  }
});

test('Vorrang beim Entzerren: Rang je Klasse', async () => {
  const raenge = await page.evaluate(() => {
    const klassen = ['ufoto', 'ufoto ziel', 'utitel', 'geschoss', 'revi', 'revi fern', 'sel', 'w ok', 'w frage', 'w ende',
      'schacht', 'w ok fern', 'w frage fern', ''];
    return klassen.map((k) => {
      const e = document.createElement('span');
      e.className = k;
      return [k, labelRang(e)];
    });
  });
  assert.deepEqual(raenge, [['ufoto', 0], ['ufoto ziel', 0], ['utitel', 2], ['geschoss', 2], ['revi', 1], ['revi fern', 3],
    ['sel', 0], ['w ok', 0], ['w frage', 0], ['w ende', 0], ['schacht', 1], ['w ok fern', 3], ['w frage fern', 3], ['', 2]]);
});

test('Entzerren: gesetzte Kästen zählen 4 px breiter und 1 px höher; Rang 0 zeigt sich immer, ein Ende auf dem Start weicht', async () => {
  // Zwei Kästen 40 × 10 px; der zweite steht um (dx, dy) versetzt.
  const faelle = [
    { dx: 43, dy: 0, zu: false }, { dx: 45, dy: 0, zu: true }, { dx: -43, dy: 0, zu: false }, { dx: -45, dy: 0, zu: true },
    { dx: 0, dy: 10.5, zu: false }, { dx: 0, dy: 11.5, zu: true }, { dx: 0, dy: -11.5, zu: true }, { dx: 20, dy: 5, zu: false },
    // Rang 0 kommt zuerst: der erste Kasten weicht, obwohl er früher im Layer steht.
    { dx: 20, dy: 5, zu: true, rang0: true, erster: false },
    // Start und Ende der gewählten Leitung: beide stehen, nur ein Ende auf dem Start weicht.
    { dx: 20, dy: 5, zu: false, klasse: 'w ende' }, { dx: 45, dy: 0, zu: true, klasse: 'w ende' },
    { dx: 0, dy: 11.5, zu: true, klasse: 'w ende' },
  ];
  const ist = await page.evaluate((faelle) => faelle.map((f) => {
    const probe = document.createElement('div');
    probe.style.cssText = 'position:absolute;inset:0;pointer-events:none';
    const kasten = (x, y, klasse) => {
      const e = document.createElement('span');
      e.className = klasse;
      e.style.cssText = 'position:absolute;display:block;width:40px;height:10px;left:' + x + 'px;top:' + y + 'px';
      probe.appendChild(e);
      return e;
    };
    const erster = kasten(200, 200, f.klasse || ''), zweiter = kasten(200 + f.dx, 200 + f.dy, f.klasse || (f.rang0 ? 'w ok' : ''));
    document.querySelector('#stage').appendChild(probe);
    entzerren(probe);
    const zu = (e) => getComputedStyle(e).visibility !== 'hidden';
    const aus = [zu(erster), zu(zweiter)];
    probe.remove();
    return aus;
  }), faelle);
  faelle.forEach((f, i) => assert.deepEqual(ist[i], [f.erster !== false, f.zu], JSON.stringify(f)));
});

test('Entzerren: unter den Knöpfen der Werkzeugleiste weicht eine Beschriftung, außer mit Rang 0', async () => {
  await vorbereiten(BESCHRIFTUNG_KAMERA, 0);
  const ist = await page.evaluate(() => {
    const layer = document.querySelector('#labels');
    const aussen = layer.getBoundingClientRect();
    const knopf = document.querySelector('#toolbar').children[0].getBoundingClientRect();
    // Je eine Probe mitten auf dem ersten Knopf, halb über seinem unteren Rand und weit unter der Leiste
    // (mitten im Plan: am unteren Rand liegt die Hilfezeile).
    const proben = [['schacht', knopf.top + 4], ['sel', knopf.top + 4], ['schacht', knopf.bottom - 3], ['schacht', aussen.top + aussen.height / 2]]
      .map(([klasse, y]) => {
        const e = document.createElement('span');
        e.className = klasse;
        e.textContent = 'Probe';
        e.style.left = (knopf.left - aussen.left + 30) + 'px';
        e.style.top = (y - aussen.top) + 'px';
        e.style.transform = 'none';
        return e;
      });
    layer.replaceChildren(...proben);
    entzerren(layer);
    const zu = proben.map((e) => getComputedStyle(e).visibility !== 'hidden');
    redraw();
    return zu;
  });
  assert.deepEqual(ist, [false, true, false, true]);
});

// Drei Leitungen, deren Namen am selben Ort stehen, und eine weit entfernte.
const UEBERLAPPUNG = {
  name: 'Überlappung',
  leitungen: [
    { id: 'O1', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10 },
    { id: 'O2', achse: [[0, 0.05, 0], [10, 0.05, 0]], inspektionslaenge: 10 },
    { id: 'O3', achse: [[5, -5, 0], [5, 5, 0]], inspektionslaenge: 10 },
    { id: 'F', achse: [[-25, 20, 0], [-15, 20, 0]], inspektionslaenge: 10 },
  ],
};

test('Überlappende Namen: der frühere bleibt, der gewählte wird nie verdeckt', async () => {
  await oeffnen(UEBERLAPPUNG);
  const faelle = [
    { fall: 'F gewählt', waehle: 3, zu: { O1: true, O2: false, O3: false, F: true } },
    { fall: 'O2 gewählt', waehle: 1, zu: { O1: false, O2: true, O3: false, F: true } },
    { fall: 'O3 gewählt', waehle: 2, zu: { O1: false, O2: false, O3: true, F: true } },
  ];
  for (const f of faelle) {
    await vorbereiten({ yaw: -Math.PI / 2, pitch: 1.2, dist: 60, target: [0, 10, 0] }, f.waehle);
    const namen = (await layer()).filter((b) => b.k === '' || b.k === 'sel');
    assert.deepEqual(Object.fromEntries(namen.map((b) => [b.t.split(' · ')[0], b.zu])), f.zu, f.fall);
  }
  assert.deepEqual(fehler, []);
});

test('Beiträge der Module: zuerst was im Weg liegt, dann ihre Beschriftungen, nach dem Entzerren ihre eigenen Schichten', async () => {
  await oeffnen(BESCHRIFTUNG);
  const r = await page.evaluate(() => {
    const namen = ['umgebungLabels', 'geschossLabels', 'massnLabels', 'schadenBilder'];
    const alt = Object.fromEntries(namen.map((n) => [n, window[n]]));
    const aufrufe = [];
    const an = (p) => { const q = project(p), k = canvas.clientWidth / canvas.width; return 'left:' + (q[0] * k).toFixed(1) + 'px;top:' + (q[1] * k).toFixed(1) + 'px'; };
    // Foto-Symbol und Titel genau auf dem Namen von L1, das Stockwerk auf dem Schacht S1.
    window.umgebungLabels = (k) => {
      aufrufe.push(['umgebungLabels', k]);
      return '<span class="ufoto" style="' + an([5, 0, 0]) + '">📷</span><span class="utitel" style="' + an([5, 0, 0]) + '">Titel</span>';
    };
    window.geschossLabels = (k) => {
      aufrufe.push(['geschossLabels', k]);
      return '<span class="geschoss" style="' + an([-6, 0, 0.5]) + ';transform:translate(-50%,-160%)">Haus 4 · EG</span>';
    };
    const schicht = () => [...document.querySelector('#labels').children].map((e) => [e.className, getComputedStyle(e).visibility !== 'hidden']);
    window.massnLabels = (k) => aufrufe.push(['massnLabels', k, schicht()]);
    window.schadenBilder = (k) => aufrufe.push(['schadenBilder', k]);
    try {
      selectLine(0);
      Object.assign(cam, { yaw: -Math.PI / 2, pitch: 1.2, dist: 40, target: [5, 5, 0] });
      draw();
      return { aufrufe, k: canvas.clientWidth / canvas.width, schicht: schicht() };
    } finally {
      for (const n of namen) {
        if (alt[n] === undefined) delete window[n];
        else window[n] = alt[n];
      }
      draw();
    }
  });
  // Die Fotos im Plan stehen vor dem Entzerren an ihrem Platz: Beschriftungen weichen ihnen.
  assert.deepEqual(r.aufrufe.map((a) => a.slice(0, 2)), [['schadenBilder', r.k], ['umgebungLabels', r.k], ['geschossLabels', r.k], ['massnLabels', r.k]]);
  // Beim Aufruf von massnLabels ist schon entzerrt: das Ergebnis steht bereits fest.
  assert.deepEqual(r.aufrufe[3][2], r.schicht);
  assert.deepEqual(r.schicht.slice(0, 5), [
    ['ufoto', true],          // Rang 0
    ['utitel', false],        // Rang 2, liegt auf dem Symbol
    ['geschoss', false],      // Rang 2, liegt auf dem Schacht (Rang 1)
    ['revi', true],
    ['revi fern', false],     // Rang 3, liegt auf dem Namen von L2 (Rang 2)
  ]);
  assert.deepEqual(r.schicht.find((s) => s[0] === 'sel'), ['sel', true], 'der gewählte Name zeigt sich auch auf dem Symbol');
  assert.deepEqual(r.schicht.filter((s) => s[0] === 'schacht').map((s) => s[1]), [true, true]);
  assert.deepEqual(fehler, []);
});

test('Projekttexte mit Markup erscheinen als Text: kein Element, kein Skript', async () => {
  const boese = '<img src=x onerror="window.__boese=1">';
  await oeffnen({
    name: 'Markup',
    leitungen: [
      { id: boese, achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10, dn: '<b>200</b>',
        feststellungen: [{ station: 2, code: 'BDB', text: 'Revisionsöffnung <i>x</i>' }],
        wechsel: [{ id: 'w', typ: 'material', station: 5, wert: '<svg onload="window.__boese=2">', status: 'manuell' }] },
    ],
    schaechte: [{ name: '<script>window.__boese=3</script>', mitte: [-2, 0, 0], radius: 0.5, sohle: -2 }],
  });
  await vorbereiten(BESCHRIFTUNG_KAMERA, 0);
  const r = await page.evaluate(() => ({
    elemente: document.querySelectorAll('#labels *').length,
    kinder: document.querySelector('#labels').children.length,
    texte: [...document.querySelector('#labels').children].map((e) => e.textContent),
    boese: window.__boese,
  }));
  assert.equal(r.elemente, r.kinder, 'nur die Beschriftungen selbst');
  assert.ok(r.texte.includes(boese + ' · DN <b>200</b>'), JSON.stringify(r.texte));
  assert.ok(r.texte.includes('Schacht <script>window.__boese=3</script>'));
  assert.ok(r.texte.includes('<svg onload="window.__boese=2"> ab 5,00 m'));
  assert.equal(r.boese, undefined);
  assert.deepEqual(fehler, []);
});
