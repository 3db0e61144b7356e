// Update-Hinweis: im Browser still, mit der App-Brücke nach vier Sekunden ein Hinweis mit geschützten
// Texten und seinem Stil, Maßnahmen zuerst speichern, Fortschritt in Prozent und MB, Fehler und
// neuer Versuch, zweimal geladenes Modul. Die Brücke ist hier ein Stellvertreter der Seite.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { mkdirSync } from 'node:fs';
import { packen, BAU, neueSeite } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst;
const PROJEKT = JSON.stringify({ name: 'Update', leitungen: [{ id: 'L1', achse: [[0, 0, 0], [1, 0, 0]] }] });
const SPEICHERN_ZUERST = 'Bitte zuerst die Maßnahmen speichern („💾 Maßnahmen in Projektdatei speichern“), ' +
  'dann erneut auf „Jetzt installieren“ klicken.';
const GEFUNDEN = {
  version: '0.19.0-rc.1+<b>x</b>',
  aktuell: '0.18.0 "<script>window.__boese = 2</script>"',
  notizen: 'Neu: <b>fett</b>\n<img src=x onerror=__boese=1>\n– Messen & mehr',
  datum: '2026-11-24',
};

seitenUmgebung(async (u) => {
  ({ ordner, browser } = u);
  dienst = await u.vlServe(packen(ordner, 'update', { 'project.json': PROJEKT }));
});

// Die Brücke antwortet je Befehl mit window.__antworten[name](args); jeder Aufruf wird mit
// seiner Zeit seit dem Navigationsbeginn festgehalten.
function brueckeStellvertreter() {
  window.__aufrufe = [];
  window.__antworten = {};
  window.__vlBruecke = {
    basis: () => 'vl/',
    invoke: (name, args) => {
      window.__aufrufe.push({ name, args, zeit: performance.now() });
      const f = window.__antworten[name];
      return f ? f(args) : Promise.reject(new Error('nicht beantwortet: ' + name));
    },
  };
}

async function seite({ bruecke = true, antworten = '' } = {}) {
  const fehler = [], anfragen = [];
  const page = await neueSeite(browser, { fehler, viewport: { width: 1400, height: 900 } });
  page.on('request', (r) => anfragen.push(r.url()));
  if (bruecke) {
    await page.addInitScript(brueckeStellvertreter);
    // Antworten für die erste Prüfung stehen vor dem Laden der Module fest.
    if (antworten) await page.addInitScript(antworten);
  }
  await page.goto(dienst.url);
  return { page, fehler, anfragen };
}

const aufrufe = (page, name) => page.evaluate((n) => window.__aufrufe.filter((a) => a.name === n), name);

test('Im Browser ohne Brücke: keine Frage, kein Hinweis, keine Globalen', async () => {
  const { page, fehler, anfragen } = await seite({ bruecke: false });
  await page.waitForFunction(() => document.readyState === 'complete');
  await page.waitForTimeout(4600);
  const s = await page.evaluate(() => ({
    hinweis: !!document.getElementById('vlUpd'),
    globale: ['__vlUpdateDa', '__vlUpdateGefunden', '__vlUpdateFehler', '__vlUpdatePruefen', '__vlUpdateErgebnis']
      .filter((k) => k in window),
    stil: [...document.querySelectorAll('style')].some((st) => st.textContent.includes('#vlUpd')),
  }));
  assert.deepEqual(s, { hinweis: false, globale: [], stil: false });
  const fremd = anfragen.filter((u) => !u.startsWith(dienst.url) && !u.startsWith('blob:') && !u.startsWith('data:'));
  assert.deepEqual(fremd, []);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Hinweis nach vier Sekunden: Texte als Text, Notizen mit Zeilen, Stil, „Später“ schließt', async () => {
  const { page, fehler } = await seite({
    antworten: `window.__antworten.vl_update_pruefen = () => Promise.resolve(${JSON.stringify(GEFUNDEN)});`,
  });
  await page.waitForSelector('#vlUpd', { timeout: 20000 });
  const [pruefung] = await aufrufe(page, 'vl_update_pruefen');
  assert.deepEqual(pruefung.args, {});
  assert.ok(pruefung.zeit >= 4000, 'erste Prüfung nach ' + pruefung.zeit + ' ms');
  await page.waitForTimeout(200);
  const h = await page.evaluate(() => {
    const box = document.getElementById('vlUpd');
    const stil = (el) => getComputedStyle(el);
    const knoepfe = [...box.querySelectorAll('button')];
    const b = stil(box), notizen = box.querySelector('.vlu-notizen'), fehlerZeile = box.querySelector('.vlu-fehler');
    return {
      teile: [...box.children].map((k) => k.textContent),
      elemente: box.querySelectorAll('img, script, b').length,
      boese: window.__boese,
      gefunden: window.__vlUpdateGefunden,
      elternteil: box.parentElement === document.body,
      fehlerSichtbar: fehlerZeile.offsetHeight > 0,
      knoepfe: knoepfe.map((k) => [k.textContent, stil(k).backgroundColor, stil(k).borderTopColor, stil(k).borderRadius, stil(k).padding]),
      box: [b.position, b.right, b.bottom, b.zIndex, b.maxWidth, b.backgroundColor, b.color, b.borderTopWidth, b.borderTopColor,
        b.borderRadius, b.padding, b.boxShadow, b.fontSize, b.lineHeight],
      kopf: [stil(box.firstChild).fontWeight, stil(box.firstChild).color],
      notizen: [stil(notizen).fontSize, stil(notizen).color, stil(notizen).marginTop, stil(notizen).maxHeight, stil(notizen).whiteSpace,
        stil(notizen).overflowY],
      zeilen: Math.round(notizen.getBoundingClientRect().height / parseFloat(stil(notizen).lineHeight)),
      fehlerStil: [stil(fehlerZeile).color, stil(fehlerZeile).marginTop],
      reihe: [stil(box.lastChild).display, stil(box.lastChild).justifyContent, stil(box.lastChild).columnGap, stil(box.lastChild).marginTop],
      rechtsUnten: [Math.round(innerWidth - box.getBoundingClientRect().right), Math.round(innerHeight - box.getBoundingClientRect().bottom)],
    };
  });
  assert.deepEqual(h.teile, [
    'Neue Fassung verfügbar: 0.19.0-rc.1+<b>x</b>',
    'Installiert ist 0.18.0 "<script>window.__boese = 2</script>". Jetzt herunterladen und installieren?',
    GEFUNDEN.notizen,
    '',
    'SpäterJetzt installieren',
  ]);
  assert.equal(h.elemente, 0);
  assert.equal(h.boese, undefined);
  assert.deepEqual(h.gefunden, GEFUNDEN);
  assert.ok(h.elternteil);
  assert.equal(h.fehlerSichtbar, false);
  assert.deepEqual(h.box, ['fixed', '16px', '16px', '9000', '360px', 'rgb(19, 34, 50)', 'rgb(238, 245, 250)', '1px',
    'rgb(76, 225, 194)', '12px', '14px 16px', 'rgba(0, 0, 0, 0.45) 0px 10px 30px 0px', '14px', '19.6px']);
  assert.deepEqual(h.kopf, ['700', 'rgb(76, 225, 194)']);
  assert.deepEqual(h.notizen, ['12px', 'rgb(168, 196, 218)', '6px', '120px', 'pre-wrap', 'auto']);
  assert.equal(h.zeilen, 3);
  assert.deepEqual(h.fehlerStil, ['rgb(255, 155, 155)', '6px']);
  assert.deepEqual(h.reihe, ['flex', 'flex-end', '8px', '10px']);
  assert.deepEqual(h.rechtsUnten, [16, 16]);
  assert.deepEqual(h.knoepfe, [
    ['Später', 'rgb(27, 46, 68)', 'rgb(58, 83, 107)', '8px', '7px 12px'],
    ['Jetzt installieren', 'rgb(31, 143, 120)', 'rgb(76, 225, 194)', '8px', '7px 12px'],
  ]);
  if (process.env.VL_BILDER !== '0') {
    const bilder = process.env.VL_BILDER || join(BAU, 'testbilder');
    mkdirSync(bilder, { recursive: true });
    await page.screenshot({ path: join(bilder, 'update-hinweis.png') });
  }

  const speicherVorher = await page.evaluate(() => Object.keys(localStorage).sort());
  await page.click('#vlUpd .vlu-spaeter');
  assert.equal(await page.$('#vlUpd'), null);
  assert.deepEqual(await page.evaluate(() => Object.keys(localStorage).sort()), speicherVorher);
  assert.equal((await aufrufe(page, 'vl_update_installieren')).length, 0);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Keine neuere Fassung, gescheiterte Prüfung und zweimal geladenes Modul: höchstens ein Hinweis', async () => {
  const { page, fehler } = await seite({ antworten: 'window.__antworten.vl_update_pruefen = () => Promise.resolve(null);' });
  await page.waitForFunction(() => window.__aufrufe.length === 1, null, { timeout: 20000 });
  await page.waitForFunction(() => window.__vlUpdateGefunden === false);
  assert.equal(await page.$('#vlUpd'), null);

  await page.evaluate(() => { window.__antworten.vl_update_pruefen = () => Promise.reject(new Error('Keine Verbindung zum Update-Server (Connection refused).')); });
  await page.evaluate(() => window.__vlUpdatePruefen());
  assert.deepEqual(await page.evaluate(() => [window.__vlUpdateGefunden, window.__vlUpdateFehler, !!document.getElementById('vlUpd')]),
    [false, 'Keine Verbindung zum Update-Server (Connection refused).', false]);

  // Das Modul ein zweites Mal laden, wie es das Autorenprogramm tun kann.
  const pruefenVorher = await page.evaluateHandle(() => window.__vlUpdatePruefen);
  await page.evaluate(() => new Promise((fertig, fehlt) => {
    const s = document.createElement('script');
    s.src = 'update.js';
    s.onload = fertig;
    s.onerror = () => fehlt(new Error('update.js nicht geladen'));
    document.body.appendChild(s);
  }));
  assert.ok(await page.evaluate((f) => f === window.__vlUpdatePruefen, pruefenVorher));
  await page.evaluate((g) => { window.__antworten.vl_update_pruefen = () => Promise.resolve(g); }, GEFUNDEN);
  await page.evaluate(() => Promise.all([window.__vlUpdatePruefen(), window.__vlUpdatePruefen()]));
  await page.waitForTimeout(4600);  // eine zweite erste Prüfung käme jetzt
  const s = await page.evaluate(() => ({
    hinweise: document.querySelectorAll('#vlUpd').length,
    stile: [...document.querySelectorAll('style')].filter((st) => st.textContent.includes('#vlUpd')).length,
    pruefungen: window.__aufrufe.filter((a) => a.name === 'vl_update_pruefen').length,
  }));
  assert.deepEqual(s, { hinweise: 1, stile: 1, pruefungen: 4 });
  assert.deepEqual(fehler, []);
  await page.close();
});

// Knopftexte des Installationsknopfs der Reihe nach, ohne Wiederholungen.
async function knopfTexteMitschreiben(page) {
  await page.evaluate(() => {
    const k = document.querySelector('#vlUpd .vlu-jetzt');
    window.__texte = [k.textContent];
    new MutationObserver(() => {
      if (window.__texte[window.__texte.length - 1] !== k.textContent) window.__texte.push(k.textContent);
    }).observe(k, { childList: true, characterData: true, subtree: true });
  });
}

const zustand = (page) => page.evaluate(() => {
  const box = document.getElementById('vlUpd');
  const f = box.querySelector('.vlu-fehler');
  return {
    knopf: box.querySelector('.vlu-jetzt').textContent,
    gesperrt: [...box.querySelectorAll('button')].map((b) => b.disabled),
    fehler: f.offsetHeight > 0 ? f.textContent : null,
  };
});

test('Installieren: erst speichern, dann Fortschritt in MB und Prozent, Testergebnis; der Stand ruht danach', async () => {
  const { page, fehler } = await seite({
    antworten: `window.__antworten.vl_update_pruefen = () => Promise.resolve(${JSON.stringify(GEFUNDEN)});`,
  });
  await page.waitForSelector('#vlUpd', { timeout: 20000 });

  // Ungespeicherte Maßnahmen: nur die Bitte, nichts wird geladen.
  await page.evaluate(() => { window.__vlUngespeichert = () => true; });
  await page.click('#vlUpd .vlu-jetzt');
  assert.deepEqual(await zustand(page), { knopf: 'Jetzt installieren', gesperrt: [false, false], fehler: SPEICHERN_ZUERST });
  await page.waitForTimeout(900);
  assert.equal((await aufrufe(page, 'vl_update_installieren')).length, 0);
  assert.equal((await aufrufe(page, 'vl_update_stand')).length, 0);

  // Gespeichert: laden mit Stand alle 400 ms; der Server nennt erst keine Länge, dann eine.
  await page.evaluate(() => {
    window.__vlUngespeichert = () => false;
    const staende = [{ geladen: 0, gesamt: 0 }, { geladen: 1572864, gesamt: 0 }, { geladen: 5, gesamt: 200 },
      { geladen: 199, gesamt: 200 }];
    let n = 0;
    window.__antworten.vl_update_stand = () => Promise.resolve(staende[Math.min(n++, staende.length - 1)]);
    window.__antworten.vl_update_installieren = () => new Promise((fertig) => { window.__installFertig = fertig; });
  });
  await knopfTexteMitschreiben(page);
  await page.click('#vlUpd .vlu-jetzt');
  assert.deepEqual(await zustand(page), { knopf: 'Jetzt installieren', gesperrt: [true, true], fehler: null });
  await page.waitForFunction(() => window.__texte.length >= 5, null, { timeout: 20000 });
  await page.evaluate(() => window.__installFertig({ geladen: 1234, geprueft: true, installiert: false }));
  await page.waitForFunction(() => window.__vlUpdateErgebnis);
  const stand = (await aufrufe(page, 'vl_update_stand')).map((a) => a.zeit);
  await page.waitForTimeout(900);
  assert.equal((await aufrufe(page, 'vl_update_stand')).length, stand.length);
  assert.deepEqual(await page.evaluate(() => window.__texte), ['Jetzt installieren', 'Wird geladen … 0 MB',
    'Wird geladen … 1,5 MB', 'Wird geladen … 3 %', 'Wird geladen … 100 %', 'Geladen und geprüft (Test)']);
  for (let i = 1; i < stand.length; i++) assert.ok(stand[i] - stand[i - 1] >= 350, 'Abstand ' + (stand[i] - stand[i - 1]));
  assert.deepEqual(await page.evaluate(() => window.__vlUpdateErgebnis), { geladen: 1234, geprueft: true, installiert: false });
  assert.deepEqual(await zustand(page), { knopf: 'Geladen und geprüft (Test)', gesperrt: [true, true], fehler: null });
  assert.deepEqual((await aufrufe(page, 'vl_update_installieren')).map((a) => a.args), [{}]);
  assert.deepEqual(fehler, []);
  await page.close();
});

test('Gescheiterte Installation: Meldung, Knöpfe frei, „Nochmal versuchen“ und das verbrauchte Update', async () => {
  const { page, fehler } = await seite({
    antworten: `window.__antworten.vl_update_pruefen = () => Promise.resolve(${JSON.stringify(GEFUNDEN)});`,
  });
  await page.waitForSelector('#vlUpd', { timeout: 20000 });
  const meldungen = ['Das Update konnte nicht geladen oder nicht bestätigt werden: Die Signatur passt nicht zur geladenen Datei.',
    'Es liegt kein Update bereit – bitte das Programm neu starten.'];
  await page.evaluate((m) => {
    let n = 0;
    // Ein scheiternder Stand wird übergangen; die Installation scheitert nach einer Weile.
    window.__antworten.vl_update_stand = () => Promise.reject(new Error('Stand nicht lesbar'));
    window.__antworten.vl_update_installieren = () => new Promise((_, nein) => setTimeout(() => nein(new Error(m[n++])), 1000));
  }, meldungen);
  await page.click('#vlUpd .vlu-jetzt');
  await page.waitForFunction(() => document.querySelector('#vlUpd .vlu-fehler').offsetHeight > 0, null, { timeout: 20000 });
  assert.deepEqual(await zustand(page), { knopf: 'Nochmal versuchen', gesperrt: [false, false], fehler: meldungen[0] });
  assert.ok((await aufrufe(page, 'vl_update_stand')).length >= 1);

  await page.click('#vlUpd .vlu-jetzt');
  assert.deepEqual(await zustand(page), { knopf: 'Nochmal versuchen', gesperrt: [true, true], fehler: null });
  await page.waitForFunction((m) => document.querySelector('#vlUpd .vlu-fehler').textContent === m, meldungen[1], { timeout: 20000 });
  assert.deepEqual(await zustand(page), { knopf: 'Nochmal versuchen', gesperrt: [false, false], fehler: meldungen[1] });
  assert.equal(await page.evaluate(() => window.__vlUpdateErgebnis), undefined);
  assert.deepEqual(fehler, []);
  await page.close();
});

// Der Schalter im Menü „Einstellungen“, nur mit der Tastatur bedient: aus, so fragt die neu geladene Seite nach
// dem Start nicht; „Jetzt nach Updates suchen“ fragt trotzdem und sagt das Ergebnis; wieder an, so fragt sie wieder.
test('Einstellungen: automatische Suche abschaltbar (im Speicher), die Suche von Hand fragt trotzdem', async () => {
  const { page, fehler } = await seite({ antworten: 'window.__antworten.vl_update_pruefen = () => Promise.resolve(null);' });
  const menue = () => page.evaluate(() => {
    const m = document.getElementById('vlEinstMenue'), k = document.querySelector('#vlEinst .vle-oeffner');
    return { offen: !m.hidden, erweitert: k.getAttribute('aria-expanded'), fokus: document.activeElement.className || document.activeElement.type,
      an: m.querySelector('input[type=checkbox]').checked, stand: m.querySelector('.vle-stand').textContent };
  });
  await page.focus('#vlEinst .vle-oeffner');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), '⚙ Einstellungen');
  await page.keyboard.press('Enter');
  assert.deepEqual(await menue(), { offen: true, erweitert: 'true', fokus: 'checkbox', an: true, stand: '' });
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => localStorage.getItem('vl-update-automatisch')), 'aus');
  await page.keyboard.press('Escape');
  assert.deepEqual(await menue(), { offen: false, erweitert: 'false', fokus: 'vle-oeffner', an: false, stand: '' });
  // Ein Klick daneben schließt es auch.
  await page.keyboard.press('Enter');
  assert.equal((await menue()).offen, true);
  await page.mouse.click(400, 500);
  assert.equal((await menue()).offen, false);

  await page.reload();
  await page.waitForTimeout(4600);  // die Frage nach dem Start käme jetzt
  assert.deepEqual(await aufrufe(page, 'vl_update_pruefen'), []);
  assert.equal((await menue()).an, false);
  // Von Hand: Menü auf, zum Knopf, Enter.
  await page.focus('#vlEinst .vle-oeffner');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Jetzt nach Updates suchen');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => document.querySelector('#vlEinst .vle-stand').textContent === 'Keine neuere Fassung verfügbar.');
  await page.evaluate((g) => { window.__antworten.vl_update_pruefen = () => Promise.resolve(g); }, GEFUNDEN);
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => !!document.getElementById('vlUpd'));
  assert.equal(await page.evaluate(() => document.querySelector('#vlEinst .vle-stand').textContent),
    'Neue Fassung verfügbar: ' + GEFUNDEN.version);
  assert.equal((await aufrufe(page, 'vl_update_pruefen')).length, 2);
  // Wieder an: nach dem nächsten Laden fragt die Seite nach dem Start.
  await page.focus('#vlEinst input[type=checkbox]');
  await page.keyboard.press('Space');
  assert.equal(await page.evaluate(() => localStorage.getItem('vl-update-automatisch')), 'an');
  await page.reload();
  await page.waitForFunction(() => window.__aufrufe.some((a) => a.name === 'vl_update_pruefen'), null, { timeout: 20000 });
  assert.deepEqual(fehler, []);
  await page.close();
});
