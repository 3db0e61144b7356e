// Umgebungsfotos in echtem Chromium: Bezugstexte und Bildadressen, Kamerasymbole und Titel im
// Beschriftungslayer, Liste in der Seitenleiste, Großansicht mit Blättern, Hintergrund und Escape,
// Freigabe der Objektadressen im Browser und – nur mit Haken – Übernehmen, Setzen und Speichern.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { projektOeffnen, warteAufLog, DEMO, WURZEL, BAU, neueSeite } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];
const FOTO = readFileSync(join(WURZEL, 'beispiele', 'demo', 'umgebung', 'foto1.jpg'));

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ ordner, browser, dienst, page } = s);
  await bild(page);
});

// Wartet, bis ein Bild mit dem aktuellen Stand gezeichnet ist.
const bild = (p) => p.evaluate(() => new Promise((r) => { redraw(); requestAnimationFrame(() => requestAnimationFrame(r)); }));

const gross = (p) => p.evaluate(() => ({
  offen: !document.querySelector('#fotoGross').hidden,
  text: document.querySelector('#fgText').textContent,
  src: document.querySelector('#fgBild').getAttribute('src'),
  zurueck: !document.querySelector('#fgZurueck').hidden,
  weiter: !document.querySelector('#fgWeiter').hidden,
}));

const listenTexte = (p) => p.evaluate(() => [...document.querySelectorAll('#umgebung button.ufb')].map((b) => b.textContent));

const symbole = (p) => p.evaluate(() => ({
  fotos: [...document.querySelectorAll('#labels .ufoto')].map((e) => ({ nr: e.dataset.nr, titel: e.title, text: e.textContent,
    left: parseFloat(e.style.left), top: parseFloat(e.style.top) })),
  titel: [...document.querySelectorAll('#labels .utitel')].map((e) => e.textContent),
}));

async function oeffneDatei(p, projekt, weitere = {}) {
  await projektOeffnen(p, ordner, projekt, weitere);
  await bild(p);
}

test('Bezugstexte und Bildadressen', async () => {
  const r = await page.evaluate(() => {
    const texte = [
      { punkt: null, bezug: { art: 'schacht', name: 'S1' } },
      { punkt: [0, 0, 0], bezug: { art: 'schacht', name: 'S1' } },
      { punkt: [0, 0, 0], bezug: { art: 'leitung', leitung: 'S3' } },
      { punkt: [0, 0, 0], bezug: { art: 'leitung', leitung: 'S3', station: 2.5 } },
      { punkt: [0, 0, 0], bezug: { art: 'leitung', leitung: 'S3', station: 0 } },
      { punkt: [0, 0, 0], bezug: { art: 'frei' } },
      { punkt: [0, 0, 0], bezug: null },
      { punkt: 'irgendwo', bezug: { art: 'frei' } },
    ].map(uBezugText);
    const echt = VL.urlOf;
    const gefragt = [];
    VL.urlOf = (name, typ) => { gefragt.push([name, typ]); return 'x'; };
    try {
      for (const foto of ['umgebung/Schacht.PNG', 'a.png', 'b.jpg', 'c.JPEG', 'ohne']) uUrl({ foto });
      return { texte, gefragt, schluessel: uUrl({ key: 'a b/ü?', foto: 'nie.png' }), basis: APP_BASIS };
    } finally {
      VL.urlOf = echt;
    }
  });
  assert.deepEqual(r.texte, ['noch nicht im Plan', 'an Schacht S1', 'an Leitung S3', 'an Leitung S3 bei 2,50 m',
    'an Leitung S3 bei 0,00 m', 'frei im Plan', 'frei im Plan', 'noch nicht im Plan']);
  assert.deepEqual(r.gefragt, [['umgebung/Schacht.PNG', 'image/png'], ['a.png', 'image/png'], ['b.jpg', 'image/jpeg'],
    ['c.JPEG', 'image/jpeg'], ['ohne', 'image/jpeg']]);
  // Fotos der Autorenanwendung, die noch nicht in der Projektdatei stehen, kommen über „m/“.
  assert.equal(r.schluessel, r.basis + 'm/a%20b%2F%C3%BC%3F');
});

test('Seitenleiste: ein Knopf je Foto mit Bezug; gesetzte öffnen die Großansicht, ungesetzte nicht', async () => {
  const box = await page.evaluate(() => ({ versteckt: document.querySelector('#umgebungBox').hidden,
    kopf: document.querySelector('#umgebungBox h2').textContent }));
  assert.deepEqual(box, { versteckt: false, kopf: 'Umgebungsfotos' });
  assert.deepEqual(await listenTexte(page), [
    '📷 Schacht S1 – Draufsicht · an Schacht S1',
    '📷 Schacht S2 – Deckel geöffnet · an Schacht S2',
    '📷 Revisionsöffnung Keller Haus 4 · an Leitung HA 4 bei 0,00 m',
    '📷 Straßenablauf vor Haus 6 · an Leitung S1-S2 bei 16,05 m',
    '📷 Hofeinfahrt Lindenweg 9 · an Leitung HA 9',
    '📷 Blick in die Birkenstraße · frei im Plan',
    '📷 Baustelleneinrichtung · frei im Plan',
  ]);
  const knoepfe = page.locator('#umgebung button.ufb');
  await knoepfe.nth(3).click();
  let g = await gross(page);
  assert.equal(g.offen, true);
  assert.equal(g.text, 'Straßenablauf vor Haus 6 · an Leitung S1-S2 bei 16,05 m (4 von 7)');
  // Über den Lesedienst: die Eintragsadresse, und das Bild kommt wirklich an.
  assert.equal(g.src, (await page.evaluate(() => APP_BASIS)) + 'e/' + encodeURIComponent('umgebung/foto4.jpg'));
  await page.waitForFunction(() => { const b = document.querySelector('#fgBild'); return b.complete && b.naturalWidth > 0; });
  await page.click('#fgZu');
  assert.equal((await gross(page)).offen, false);
  // Wie jedes Foto eines gespeicherten Projekts ist auch die Baustelleneinrichtung gesetzt und öffnet sich.
  await knoepfe.nth(6).click();
  g = await gross(page);
  assert.deepEqual([g.offen, g.text], [true, 'Baustelleneinrichtung · frei im Plan (7 von 7)']);
  await page.click('#fgZu');
  // Ein ungesetztes Foto hat keine Großansicht: sein Knopf tut nichts.
  await page.evaluate(() => {
    const u = P.umgebungsfotos[6];
    window.__gesetzt = { punkt: u.punkt, bezug: u.bezug };
    Object.assign(u, { punkt: null, bezug: null });
    zeigeUmgebung();
  });
  try {
    assert.equal((await listenTexte(page))[6], '📷 Baustelleneinrichtung · noch nicht im Plan');
    await knoepfe.nth(6).click();
    g = await gross(page);
    assert.deepEqual([g.offen, g.src], [false, null]);
  } finally {
    await page.evaluate(() => { Object.assign(P.umgebungsfotos[6], window.__gesetzt); zeigeUmgebung(); });
  }
  assert.deepEqual(fehler, []);
});

test('Großansicht blättert im Kreis; ein einzelnes Bild ohne Zähler und ohne Blätterknöpfe', async () => {
  const gelesen = await page.evaluate(() => {
    window.__gelesen = [];
    const eintraege = [1, 2, 3, 4, 5].map((i) => ({
      get url() { window.__gelesen.push(i); return 'data:image/gif;base64,R0lGODlhAQABAAAAACw='; },
      text: 'Bild ' + i,
    }));
    window.__fuenf = eintraege;
    zeigeBilder(eintraege, 4);
    return window.__gelesen.slice();
  });
  // Die Adresse wird erst beim Zeigen gelesen, und nur die des gezeigten Bildes.
  assert.deepEqual(gelesen, [5]);
  let g = await gross(page);
  assert.deepEqual([g.offen, g.text, g.zurueck, g.weiter], [true, 'Bild 5 (5 von 5)', true, true]);
  await page.click('#fgWeiter');
  assert.equal((await gross(page)).text, 'Bild 1 (1 von 5)');
  await page.click('#fgZurueck');
  assert.equal((await gross(page)).text, 'Bild 5 (5 von 5)');
  await page.evaluate(() => { fgBlaettern(-1); fgBlaettern(-1); });
  assert.equal((await gross(page)).text, 'Bild 3 (3 von 5)');
  await page.evaluate(() => zeigeBilder(window.__fuenf, 12));
  assert.equal((await gross(page)).text, 'Bild 3 (3 von 5)');

  await page.evaluate(() => zeigeBilder([{ url: 'data:image/gif;base64,R0lGODlhAQABAAAAACw=', text: 'Nur eins' }], 0));
  g = await gross(page);
  assert.deepEqual([g.offen, g.text, g.zurueck, g.weiter], [true, 'Nur eins', false, false]);
  assert.equal(await page.locator('#fgWeiter').isVisible(), false);
  assert.equal(await page.locator('#fgZurueck').isVisible(), false);
  await page.evaluate(() => schliesseFotoGross());

  // Leere Liste oder negativer Index: nichts geschieht.
  await page.evaluate(() => { zeigeBilder([], 0); zeigeBilder(window.__fuenf, -1); fgBlaettern(1); });
  g = await gross(page);
  assert.deepEqual([g.offen, g.src], [false, null]);
  assert.deepEqual(fehler, []);
});

test('Der öffnende Tipp schließt nicht; der Hintergrund schließt erst nach 600 ms, Bild und Escape wie vorgesehen', async () => {
  await page.evaluate(() => schliesseFotoGross());
  await bild(page);
  // Die Zeit der Seite steht still und wird von Hand weitergestellt.
  await page.evaluate(() => { window.__jetzt = 1000; performance.now = () => window.__jetzt; });
  try {
    const s = (await symbole(page)).fotos;
    const rahmen = await page.evaluate(() => { const r = canvas.getBoundingClientRect(); return [r.left, r.top]; });
    // Mitte des Symbols: waagrecht mittig, um 115 % seiner Höhe (32 px) über dem Punkt.
    const zweites = s.find((e) => e.nr === '1');
    await page.mouse.click(rahmen[0] + zweites.left, rahmen[1] + zweites.top - 0.65 * 32);
    let g = await gross(page);
    assert.equal(g.offen, true, 'der Tipp auf das Symbol öffnet');
    assert.equal(g.text, 'Schacht S2 – Deckel geöffnet · an Schacht S2 (2 von 7)');

    const ecke = await page.evaluate(() => { const r = document.querySelector('#fotoGross').getBoundingClientRect(); return [r.left + 5, r.top + 5]; });
    await page.evaluate(() => { window.__jetzt = 1100; });
    await page.mouse.click(...ecke);
    assert.equal((await gross(page)).offen, true, 'nach 100 ms bleibt die Ansicht offen');
    await page.evaluate(() => { window.__jetzt = 1700; });
    await page.click('#fgBild');
    await page.click('#fgText');
    assert.equal((await gross(page)).offen, true, 'Bild und Text schließen nicht');
    await page.mouse.click(...ecke);
    g = await gross(page);
    assert.deepEqual([g.offen, g.src], [false, null]);

    await page.locator('#umgebung button.ufb').nth(0).click();
    assert.equal((await gross(page)).offen, true);
    await page.keyboard.press('Escape');
    assert.equal((await gross(page)).offen, false);
  } finally {
    await page.evaluate(() => { delete performance.now; });
  }
  assert.deepEqual(fehler, []);
});

test('Kamerasymbole und Titel im Beschriftungslayer; Titel nur mit Beschriftungen, Symbole nur mit dem Schalter', async () => {
  await page.evaluate(() => schliesseFotoGross());
  await bild(page);
  const erwartet = await page.evaluate(() => {
    const k = canvas.clientWidth / canvas.width;
    return P.umgebungsfotos.filter((u) => Array.isArray(u.punkt)).map((u) => {
      const q = project([u.punkt[0], u.punkt[1], u.punkt[2] + 0.35]);
      return { titel: u.titel, left: Number((q[0] * k).toFixed(1)), top: Number((q[1] * k).toFixed(1)) };
    });
  });
  let s = await symbole(page);
  assert.equal(erwartet.length, 7);
  assert.deepEqual(s.fotos.map((e) => [e.nr, e.titel, e.text]), erwartet.map((e, i) => [String(i), e.titel, '📷']));
  assert.deepEqual(s.fotos.map((e) => [e.left, e.top]), erwartet.map((e) => [e.left, e.top]));
  assert.deepEqual(s.titel, erwartet.map((e) => e.titel));
  // Das Symbol nimmt Zeiger an, der Layer selbst nicht; Symbole und Titel stehen vor den Plantexten.
  const stil = await page.evaluate(() => {
    const e = document.querySelector('#labels .ufoto'), c = getComputedStyle(e);
    const t = getComputedStyle(document.querySelector('#labels .utitel'));
    return { zeiger: c.pointerEvents, breite: c.width, rand: c.borderTopColor, titel: [t.fontSize, t.color, t.maxWidth, t.textOverflow],
      erste: [...document.querySelector('#labels').children].slice(0, 2).map((x) => x.className) };
  });
  assert.deepEqual(stil, { zeiger: 'auto', breite: '32px', rand: 'rgb(255, 209, 92)',
    titel: ['11px', 'rgb(255, 233, 176)', '150px', 'ellipsis'], erste: ['ufoto', 'utitel'] });

  await page.click('[data-schalter="schrift"]');
  await bild(page);
  s = await symbole(page);
  assert.deepEqual([s.fotos.length, s.titel.length], [7, 0]);
  await page.click('[data-schalter="schrift"]');

  await page.click('[data-schalter="fotos"]');
  assert.equal(await page.textContent('[data-schalter="fotos"]'), '📷 Umgebungsfotos: AUS');
  await bild(page);
  s = await symbole(page);
  assert.deepEqual([s.fotos.length, s.titel.length], [0, 0]);
  assert.equal((await listenTexte(page)).length, 7, 'die Liste in der Seitenleiste bleibt');
  await page.click('[data-schalter="fotos"]');
  await bild(page);
  assert.equal((await symbole(page)).fotos.length, 7);

  // Ein Auge bei x = 30 mit Blick nach Osten: Fotos westlich davon liegen hinter der Kamera.
  const vorne = await page.evaluate(() => {
    const alt = M;
    M = mm(persp(0.8, canvas.width / canvas.height, 0.05, 2000), look([30, 0, 0.35], [100, 0, 0.35], [0, 0, 1]));
    try {
      const d = document.createElement('div');
      d.innerHTML = umgebungLabels(1);
      return [...d.querySelectorAll('.ufoto')].map((e) => e.dataset.nr);
    } finally {
      M = alt;
    }
  });
  assert.deepEqual(vorne, ['1', '4', '5', '6']);
  assert.deepEqual(fehler, []);
});

test('Im Browser geöffnet: Objektadressen der Großansicht werden beim Wechsel und Schließen freigegeben', async () => {
  const meldungen = [];
  const datei = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 1200, height: 800 } });
  await datei.goto(dienst.url);
  await datei.setInputFiles('#file', DEMO);
  await warteAufLog(datei, /^\[.*\] 3D: /);
  const r = await datei.evaluate(async () => {
    const erzeugt = [], frei = [];
    const echtErz = URL.createObjectURL, echtFrei = URL.revokeObjectURL;
    URL.createObjectURL = (b) => { const u = echtErz.call(URL, b); erzeugt.push(u); return u; };
    URL.revokeObjectURL = (u) => { frei.push(u); return echtFrei.call(URL, u); };
    try {
      const schritte = [];
      const merke = () => schritte.push({ erzeugt: erzeugt.slice(), frei: frei.slice(), src: document.querySelector('#fgBild').src });
      zeigeFotoGross(0);
      merke();
      await new Promise((ok) => { const b = document.querySelector('#fgBild'); if (b.complete) ok(); else b.onload = b.onerror = ok; });
      const geladen = document.querySelector('#fgBild').naturalWidth > 0;
      fgBlaettern(1);
      merke();
      schliesseFotoGross();
      merke();
      // Fremde Listen ohne Freigabevermerk gibt die Ansicht nicht frei.
      const fremd = URL.createObjectURL(new Blob(['x']));
      zeigeBilder([{ url: fremd, text: 'fremd' }], 0);
      schliesseFotoGross();
      merke();
      return { schritte, geladen, fremd };
    } finally {
      URL.createObjectURL = echtErz;
      URL.revokeObjectURL = echtFrei;
    }
  });
  const [a, b, c, d] = r.schritte;
  assert.ok(r.geladen, 'das Bild aus der Datei lädt');
  assert.equal(a.erzeugt.length, 1);
  assert.ok(a.src.startsWith('blob:') && a.src === a.erzeugt[0]);
  assert.deepEqual(a.frei, []);
  assert.equal(b.erzeugt.length, 2);
  assert.deepEqual(b.frei, [a.erzeugt[0]], 'beim Blättern wird die vorige Adresse freigegeben');
  assert.deepEqual(c.frei, [a.erzeugt[0], b.erzeugt[1]], 'beim Schließen die gezeigte');
  assert.ok(!d.frei.includes(r.fremd));
  assert.deepEqual(meldungen, []);
  await datei.close();

  // Über den Lesedienst gibt es nichts freizugeben.
  const app = await page.evaluate(() => {
    const frei = [];
    const echt = URL.revokeObjectURL;
    URL.revokeObjectURL = (u) => frei.push(u);
    try {
      zeigeFotoGross(0);
      fgBlaettern(1);
      schliesseFotoGross();
      return frei;
    } finally {
      URL.revokeObjectURL = echt;
    }
  });
  assert.deepEqual(app, []);
});

test('Bildschirmfotos: Kamerasymbole im Plan, Liste in der Seitenleiste, Großansicht', async () => {
  if (process.env.VL_BILDER === '0') return;
  const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
  mkdirSync(bilder, { recursive: true });
  await page.evaluate(() => { schliesseFotoGross(); ansicht('start'); document.querySelector('#umgebungBox').scrollIntoView(); });
  await bild(page);
  await page.screenshot({ path: join(bilder, 'umgebung-plan-und-liste.png') });
  await page.evaluate(() => zeigeFotoGross(0));
  await page.waitForFunction(() => { const b = document.querySelector('#fgBild'); return b.complete && b.naturalWidth > 0; });
  await page.screenshot({ path: join(bilder, 'umgebung-grossansicht.png') });
  await page.evaluate(() => { schliesseFotoGross(); document.querySelector('#panel').scrollTop = 0; });
  assert.deepEqual(fehler, []);
});

const MARKUP = '<img src=x onerror="window.__boese=1">';

test('Projekttexte bleiben Text; ein PNG wird als image/png angefordert; ein neues Projekt schließt die Großansicht', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, dialoge: false, viewport: { width: 1200, height: 800 } });
  await p.goto(dienst.url);
  const projekt = {
    name: 'Markup',
    leitungen: [{ id: 'L', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10 }],
    schaechte: [{ name: '<b>S</b>', mitte: [0, 0, 0.5] }],
    umgebungsfotos: [
      { id: 'a', titel: MARKUP, punkt: [5, 0, 0], bezug: { art: 'schacht', name: MARKUP }, foto: 'umgebung/Schacht.PNG' },
      { id: 'b', titel: 'Zweites', punkt: [8, 0, 0], bezug: { art: 'frei' }, foto: 'umgebung/b.jpg' },
    ],
  };
  await oeffneDatei(p, projekt, { 'umgebung/Schacht.PNG': FOTO, 'umgebung/b.jpg': FOTO });
  // Der Typ der Objektadresse ist der des Blobs, den die Seite aus dem Eintrag schneidet.
  const typ = await p.evaluate(() => {
    const echt = URL.createObjectURL;
    let typ = null;
    URL.createObjectURL = (b) => { typ = b.type; return echt.call(URL, b); };
    try {
      zeigeFotoGross(0);
    } finally {
      URL.createObjectURL = echt;
    }
    return typ;
  });
  assert.equal(typ, 'image/png');
  await p.waitForFunction(() => { const b = document.querySelector('#fgBild'); return b.complete && b.naturalWidth > 0; });
  const r = await p.evaluate(() => ({
    liste: [...document.querySelectorAll('#umgebung button.ufb')].map((b) => b.textContent),
    titel: [...document.querySelectorAll('#labels .utitel')].map((e) => e.textContent),
    tooltip: document.querySelector('#labels .ufoto').title,
    gross: document.querySelector('#fgText').textContent,
    bilder: document.querySelectorAll('#labels img, #umgebung img, #fgText img').length,
    boese: window.__boese,
  }));
  assert.deepEqual(r.liste, ['📷 ' + MARKUP + ' · an Schacht ' + MARKUP, '📷 Zweites · frei im Plan']);
  assert.deepEqual(r.titel, [MARKUP, 'Zweites']);
  assert.equal(r.tooltip, MARKUP);
  assert.equal(r.gross, MARKUP + ' · an Schacht ' + MARKUP + ' (1 von 2)');
  assert.equal(r.bilder, 0);
  assert.equal(r.boese, undefined);

  // Ein anderes Projekt ohne Fotos: Großansicht zu, Kasten versteckt, keine Symbole.
  await oeffneDatei(p, { name: 'Ohne', leitungen: [{ id: 'L', achse: [[0, 0, 0], [10, 0, 0]] }] });
  const ohne = await p.evaluate(() => ({ gross: document.querySelector('#fotoGross').hidden,
    box: document.querySelector('#umgebungBox').hidden, symbole: document.querySelectorAll('#labels .ufoto').length }));
  assert.deepEqual(ohne, { gross: true, box: true, symbole: 0 });
  assert.deepEqual(meldungen, []);
  await p.close();
});

test('Mit den Haken der Autorenanwendung: übernehmen, setzen, umbenennen, speichern', async () => {
  const meldungen = [];
  const p = await neueSeite(browser, { fehler: meldungen, viewport: { width: 1200, height: 800 } });
  await p.goto(dienst.url);
  await oeffneDatei(p, {
    name: 'Autor',
    leitungen: [{ id: 'L1 (2)', achse: [[0, 0, 0], [10, 0, 0]], inspektionslaenge: 10 }],
    schaechte: [{ name: 'S2', mitte: [10, 0, 0.4] }],
    umgebungsfotos: [{ id: 'u1', titel: 'Alt', punkt: [5, 0, 0], bezug: { art: 'frei' }, foto: 'umgebung/a.jpg', original: 'PD_0001.png', key: null }],
  }, { 'umgebung/a.jpg': FOTO });
  const texte = () => p.evaluate(() => ({
    knoepfe: [...document.querySelectorAll('#umgebung button')].map((b) => [b.textContent, b.title, b.disabled]),
    zeilen: [...document.querySelectorAll('#umgebung .umeldung, #umgebung > .warn, #umgebung .ukarte .muted, #umgebung > .muted')]
      .map((e) => e.textContent),
  }));

  // Ohne Haken: nur die Liste.
  let t = await texte();
  assert.deepEqual(t.knoepfe.map((k) => k[0]), ['📷 Alt · frei im Plan']);

  await p.evaluate(() => {
    window.__gespeichert = [];
    window.__antwort = null;
    window.__vlUmgebungSpeichern = async (l) => {
      if (window.__speicherFehler) throw new Error(window.__speicherFehler);
      window.__gespeichert.push(l);
    };
    window.__vlUmgebungWaehlen = async (art) => { window.__art = art; return window.__antwort; };
    if (ANS.fotos) schalte('fotos');
    selectLine(0);
  });
  t = await texte();
  assert.deepEqual(t.knoepfe.slice(0, 2), [
    ['＋ Aus Kummert-Ordner', 'Kummert-Projektordner wählen; alle Fotos aus dem Kummert-Plan werden übernommen', false],
    ['＋ Einzelne Fotos', 'Beliebige Fotos wählen', false]]);
  assert.deepEqual(t.knoepfe.slice(2).map((k) => k[0]), ['📍 Verschieben', 'Ansehen', 'Entfernen']);

  await p.evaluate(() => { window.__antwort = { fotos: [] }; });
  await p.click('text=＋ Aus Kummert-Ordner');
  await p.waitForFunction(() => document.querySelector('#umgebung .umeldung'));
  assert.equal(await p.evaluate(() => window.__art), 'kummert');
  assert.equal(await p.textContent('#umgebung .umeldung'), 'Keine Kummert-Umgebungsfotos gefunden (Dateien „PD_….png“). ' +
    'Bitte den Kummert-Projektordner wählen – die Fotos liegen dort im Ordner „Media“.');

  await p.evaluate(() => {
    window.__antwort = { fotos: [
      { key: 'k1', name: 's2.png', vorschlag: 'S2' },
      { key: 'k2', name: 'Hof Ost.jpg', vorschlag: null },
      { key: 'k3', name: ' pd_0001.PNG ' },
      { key: 'k4', name: 'x.png', mehrdeutig: true },
      { key: 'k5', name: 'L1.png', vorschlag: 'l1' },
      { key: 'k1', name: 'nochmal.png' },
    ] };
  });
  await p.click('text=＋ Einzelne Fotos');
  await p.waitForFunction(() => document.querySelectorAll('#umgebung .ukarte').length === 4);
  t = await texte();
  assert.equal(await p.evaluate(() => window.__art), 'dateien');
  assert.deepEqual(t.zeilen, [
    '3 Fotos eingefügt, 2 davon gleich an Schacht oder Leitung gesetzt (Name passt); 1 bitte mit „📍 Im Plan setzen“ platzieren' +
      ' · 2 schon vorhanden · 1 nicht verwendet (gleicher Dateiname mit anderem Inhalt).',
    'frei im Plan',
    'an Schacht S2 · neu',
    '⚠ noch nicht im Plan · neu',
    'an Leitung L1 (2) bei 0,00 m · neu',
    'Ungespeicherte Änderungen an den Umgebungsfotos.',
    '1 Foto noch nicht im Plan – bitte setzen oder entfernen.',
  ]);
  const speichern = () => t.knoepfe.find((k) => k[0] === '💾 Umgebungsfotos in Projektdatei speichern');
  assert.equal(speichern()[2], true, 'Speichern gesperrt, solange ein Foto fehlt');
  const stand = await p.evaluate(() => ({ fotos: ANS.fotos, liste: uListe().map((u) => [u.titel, u.punkt, u.bezug, u.key, u.original]),
    ids: uListe().map((u) => u.id), symbole: document.querySelectorAll('#labels .ufoto').length }));
  assert.equal(stand.fotos, true, 'der Schalter für Fotos wird eingeschaltet');
  assert.deepEqual(stand.liste.slice(1), [
    ['S2', [10, 0, 0.4], { art: 'schacht', name: 'S2' }, 'k1', 's2.png'],
    ['Hof Ost', null, null, 'k2', 'Hof Ost.jpg'],
    ['l1', [0, 0, 0], { art: 'leitung', leitung: 'L1 (2)', station: 0 }, 'k5', 'L1.png'],
  ]);
  for (const id of stand.ids.slice(1)) assert.match(id, /^u[0-9a-z]{8,}[0-9a-z]{4}$/);

  // Setzen: Hinweis, Escape bricht ab, ein Tipp auf den Schacht setzt.
  const setzen = p.locator('#umgebung .ukarte').nth(2).locator('text=📍 Im Plan setzen');
  await setzen.click();
  assert.equal(await p.textContent('#uHinweis span'),
    'Jetzt in den Plan tippen, wo „Hof Ost“ hingehört. Ein Schacht oder eine Leitung in der Nähe wird gefangen.');
  assert.equal(await p.isVisible('#uHinweis'), true);
  assert.equal(await p.evaluate(() => typeof planKlick), 'function');
  await p.keyboard.press('Escape');
  assert.deepEqual(await p.evaluate(() => [document.querySelector('#uHinweis').hidden, planKlick]), [true, null]);
  await setzen.click();
  await p.evaluate(() => draw());
  const ort = await p.evaluate(() => {
    const r = canvas.getBoundingClientRect(), q = project([10, 0, 0.4]);
    return [r.left + q[0] * r.width / canvas.width, r.top + q[1] * r.height / canvas.height];
  });
  await p.mouse.click(...ort);
  await p.waitForFunction(() => document.querySelector('#uHinweis').hidden);
  t = await texte();
  assert.equal(t.zeilen[0], '„Hof Ost“ an Schacht S2 gesetzt.');
  assert.equal(speichern()[2], false);

  // Ein geleerter Titel heißt „Umgebungsfoto“.
  const feld = p.locator('#umgebung .ukarte').nth(0).locator('input');
  assert.equal(await feld.getAttribute('title'), 'Beschriftung im Plan');
  await feld.fill('  ');
  await feld.press('Enter');
  await feld.blur();
  await p.waitForFunction(() => uListe()[0].titel === 'Umgebungsfoto');

  await p.evaluate(() => { window.__speicherFehler = 'Platte voll'; });
  await p.click('text=💾 Umgebungsfotos in Projektdatei speichern');
  await p.waitForFunction(() => document.querySelector('#umgebung .umeldung.err'));
  assert.equal(await p.textContent('#umgebung .umeldung'), 'Speichern fehlgeschlagen: Platte voll');

  await p.evaluate(() => { window.__speicherFehler = null; });
  await p.click('text=💾 Umgebungsfotos in Projektdatei speichern');
  await p.waitForFunction(() => window.__gespeichert.length === 1);
  const gespeichert = await p.evaluate(() => window.__gespeichert[0]);
  assert.equal(gespeichert.length, 4);
  for (const u of gespeichert) assert.deepEqual(Object.keys(u), ['id', 'titel', 'punkt', 'bezug', 'key', 'foto', 'original']);
  assert.deepEqual(gespeichert.map((u) => [u.titel, u.punkt, u.foto, u.key]), [
    ['Umgebungsfoto', [5, 0, 0], 'umgebung/a.jpg', null],
    ['S2', [10, 0, 0.4], null, 'k1'],
    ['Hof Ost', [10, 0, 0.4], null, 'k2'],
    ['l1', [0, 0, 0], null, 'k5'],
  ]);
  assert.deepEqual(gespeichert[2].bezug, { art: 'schacht', name: 'S2' });
  await p.waitForFunction(() => document.querySelector('#umgebung .umeldung.ok'));
  assert.equal(await p.textContent('#umgebung .umeldung'), '4 Umgebungsfotos gespeichert.');
  assert.equal(await p.evaluate(() => uEntwurf), null);

  // Entfernen legt einen Entwurf an; Verwerfen kehrt zur Liste des Projekts zurück.
  await p.locator('#umgebung .ukarte').nth(0).locator('text=Entfernen').click();
  assert.equal(await p.locator('#umgebung .ukarte').count(), 0);
  t = await texte();
  assert.ok(t.zeilen.includes('Noch keine Umgebungsfotos. Kummert schreibt sie nicht in die XML – hier einfügen: ' +
    '„Aus Kummert-Ordner“ übernimmt alle Fotos aus dem Kummert-Plan mit dem dort vergebenen Namen.'));
  await p.click('text=Änderungen verwerfen');
  assert.equal(await p.locator('#umgebung .ukarte').count(), 1);
  assert.deepEqual(meldungen, []);
  await p.close();
});
