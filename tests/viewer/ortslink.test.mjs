// ortslink.test.mjs – Links auf einen Ort: die Seite öffnet an Leitung, Schacht und Station aus #app&… in
// vl-serve und aus einem Ordovan-Link auf ein nginx auf 127.0.0.1; „Link kopieren“ gibt die Adresse des
// Gezeigten, und sie führt wieder dorthin. Unbekanntes meldet die Seite, das Projekt bleibt offen.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { chmodSync } from 'node:fs';
import { join } from 'node:path';
import { packen, projektOeffnen, warteAufLog } from './hilfe.mjs';
import { seitenUmgebung } from './ausstattung.mjs';
import { nginxStarten, ordovanLink } from '../shell/nginx.mjs';

const lang = Array.from({ length: 300 }, (_, i) => ({ station: i + 0.5, code: 'BAB', text: 'Riss ' + i }));
const PROJEKT = {
  name: 'Orte',
  leitungen: [
    { id: 'H1', achse: [[0, 0, 0], [30, 0, 0]], feststellungen: [
      { station: 3.15, code: 'BAB', text: 'Riss' }, { station: 26.1, code: 'BAC', text: 'Bruch' }] },
    { id: 'H 2/ä&x', achse: [[30, 0, 0], [60, 0, 0]], feststellungen: [{ station: 12.5, code: 'BBC', text: 'Ablagerung' }] },
    { id: 'LANG', achse: [[60, 0, 0], [400, 0, 0]], feststellungen: lang },
  ],
  schaechte: [{ name: 'S7', mitte: [0, 0, 0], radius: 0.5, sohle: -3 }, { name: 'S8', mitte: [30, 0, 0], radius: 0.5, sohle: -3 }],
};

const u = seitenUmgebung(async (u) => {
  u.datei = packen(u.ordner, 'orte', { 'project.json': JSON.stringify(PROJEKT) });
  u.dienst = await u.vlServe(u.datei);
  chmodSync(u.ordner, 0o755);  // nginx-Arbeitsprozesse laufen bei root als eigener Benutzer
  u.nginx = await nginxStarten(join(u.ordner, 'nginx'));
  u.dienste.push(u.nginx);  // after beendet es mit den Diensten
});

// Eine Seite, die Zwischenablage lesen und schreiben darf, an `adresse`, mit geöffnetem Projekt.
async function seiteBei(adresse) {
  const fehler = [];
  const page = await u.neueSeite({ fehler, dialoge: fehler, viewport: { width: 1400, height: 900 },
    permissions: ['clipboard-read', 'clipboard-write'] });
  await page.goto(adresse);
  await warteAufLog(page, /^\[.*\] 3D: /);
  return { page, fehler };
}

// Was gezeigt ist: gewählte Leitung (oder Schacht), die markierte Zeile der Feststellungen und die Meldung.
const gezeigt = (page) => page.evaluate(() => {
  const o = auswahlObjekt();
  const zeile = document.querySelector('#events button.evb.sel');
  const m = document.querySelector('#planMeldung');
  return {
    auswahl: selSchacht >= 0 ? 'Schacht ' + o.name : o.id,
    feststellung: FL.gewaehlt >= 0 ? FL.liste[FL.gewaehlt].station : null,
    zeile: zeile ? zeile.textContent : null,
    meldung: !m || m.hidden ? '' : m.querySelector('.pmZeile').textContent,
  };
});

const OFFEN = ' Das Projekt ist geöffnet.';

test('vl-serve: #app&… wählt Leitung und Feststellung; Unbekanntes meldet die Seite, das Projekt bleibt offen', async () => {
  const faelle = [
    ['&leitung=H1&station=26.1', { auswahl: 'H1', feststellung: 26.1, zeile: '26,10 m · BAC · Bruch', meldung: '' }],
    ['&leitung=H1&station=3%2C15', { auswahl: 'H1', feststellung: 3.15, zeile: '3,15 m · BAB · Riss', meldung: '' }],
    ['&leitung=H%202%2F%C3%A4%26x', { auswahl: 'H 2/ä&x', feststellung: null, zeile: null, meldung: '' }],
    ['&leitung=+h1+', { auswahl: 'H1', feststellung: null, zeile: null, meldung: '' }],
    // Lange Listen legen nur sichtbare Zeilen an: die Seite blättert zur Zeile und markiert sie.
    ['&leitung=LANG&station=250.5', { auswahl: 'LANG', feststellung: 250.5, zeile: '250,50 m · BAB · Riss 250', meldung: '' }],
    ['&leitung=GIBTS&station=1', { auswahl: 'H1', feststellung: null, zeile: null,
      meldung: 'Die Leitung „GIBTS“ gibt es in diesem Projekt nicht.' + OFFEN }],
    ['&leitung=H1&station=99', { auswahl: 'H1', feststellung: null, zeile: null,
      meldung: 'Bei 99,00 m gibt es keine Feststellung.' + OFFEN }],
    ['&leitung=H1&station=abc', { auswahl: 'H1', feststellung: null, zeile: null,
      meldung: 'Die Station „abc“ ist keine Zahl.' + OFFEN }],
    ['&schacht=S99', { auswahl: 'H1', feststellung: null, zeile: null,
      meldung: 'Den Schacht „S99“ gibt es in diesem Projekt nicht.' + OFFEN }],
    ['&anderes=1', { auswahl: 'H1', feststellung: null, zeile: null, meldung: '' }],
  ];
  for (const [ort, erwartet] of faelle) {
    const { page, fehler } = await seiteBei(u.dienst.url + '#app' + ort);
    assert.deepEqual(await gezeigt(page), erwartet, ort);
    assert.equal(await page.evaluate(() => P.name), 'Orte');
    assert.deepEqual(fehler, [], ort);
    await page.close();
  }
});

test('vl-serve: ein geänderter Ort in der Adresse wählt ohne neues Öffnen', async () => {
  const { page, fehler } = await seiteBei(u.dienst.url + '#app');
  const vorher = await page.evaluate(() => VL);
  await page.evaluate(() => { location.hash = '#app&leitung=H1&station=26.10'; });
  await page.waitForFunction(() => FL.gewaehlt >= 0);
  assert.deepEqual((await gezeigt(page)).zeile, '26,10 m · BAC · Bruch');
  assert.deepEqual(await page.evaluate(() => VL), vorher);
  assert.deepEqual(fehler, []);
});

test('vl-serve: der Schacht aus der Adresse ist gewählt', async (t) => {
  const { page, fehler } = await seiteBei(u.dienst.url + '#app&schacht=S8');
  if (!(await page.evaluate(() => typeof selectSchacht === 'function'))) {
    t.skip('selectSchacht fehlt dieser Seite noch: die Auswahl von Schächten kommt mit der Schachtansicht');
    return;
  }
  assert.deepEqual(await gezeigt(page), { auswahl: 'Schacht S8', feststellung: null, zeile: null, meldung: '' });
  assert.deepEqual(await page.evaluate(() => ortsLink()), { link: u.dienst.url + '#app&schacht=S8' });
  assert.deepEqual(fehler, []);
});

test('Link kopieren in vl-serve: die Adresse des Gezeigten, und sie öffnet wieder dort', async () => {
  const { page, fehler } = await seiteBei(u.dienst.url + '#app');
  await page.evaluate(() => { selectLine(1); document.querySelector('#events button.evb').click(); });
  await page.click('#linkBtn');
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, u.dienst.url + '#app&leitung=H%202%2F%C3%A4%26x&station=12.5');
  assert.equal(await page.textContent('#planMeldung .pmZeile'), 'Link kopiert: ' + link);
  // Ohne gewählte Feststellung nennt der Link nur die Leitung.
  await page.evaluate(() => selectLine(2));
  await page.click('#linkBtn');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), u.dienst.url + '#app&leitung=LANG');

  const wieder = await seiteBei(link);
  assert.deepEqual(await gezeigt(wieder.page), { auswahl: 'H 2/ä&x', feststellung: 12.5, zeile: '12,50 m · BBC · Ablagerung', meldung: '' });
  assert.deepEqual([...fehler, ...wieder.fehler], []);
});

test('Link kopieren mit einer im Browser gewählten Datei: kein Link, die Seite sagt warum; #app&… gilt nicht für sie', async () => {
  const fehler = [];
  const page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 }, permissions: ['clipboard-read', 'clipboard-write'] });
  await page.goto(u.dienst.url + '#leitung=H1');
  await warteAufLog(page, /gestartet/);
  await page.evaluate(() => navigator.clipboard.writeText('vorher'));
  await projektOeffnen(page, u.ordner, { ...PROJEKT, leitungen: PROJEKT.leitungen.slice(1) });
  assert.equal((await gezeigt(page)).auswahl, 'H 2/ä&x');
  await page.click('#linkBtn');
  assert.equal(await page.textContent('#planMeldung .pmZeile'), 'Kein Link: diese Projektdatei wurde im Browser gewählt und liegt nur auf ' +
    'diesem Gerät. Links gibt es für Projekte aus vl-serve und aus dem Ordovan.');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'vorher');
  assert.deepEqual(fehler, []);
});

test('Ordovan-Link über nginx: der Ort im Link wählt Leitung und Feststellung; Link kopieren gibt den Ordovan-Link mit dem neuen Ort', async () => {
  const basisLink = ordovanLink(u.nginx.adresse('/api/vl3d/demo.vl3d'), 'Lindenweg Demo.vl3d');
  const dienst = await u.vlServe(basisLink + '&leitung=S4-S3&station=14.2');
  const { page, fehler } = await seiteBei(dienst.url + '#app');
  const stand = await gezeigt(page);
  assert.deepEqual([stand.auswahl, stand.feststellung, stand.meldung], ['S4-S3', 14.2, '']);
  assert.match(stand.zeile, /^14,20 m · AED · /);
  assert.ok(u.nginx.protokoll().every(([pfad, , status]) => pfad === '/api/vl3d/demo.vl3d' && status === '206'));

  await page.evaluate(() => {
    selectLine(leitungen().findIndex((l) => l.id === 'HA 4'));
    document.querySelectorAll('#events button.evb')[2].click();
  });
  await page.click('#linkBtn');
  const link = await page.evaluate(() => navigator.clipboard.readText());
  assert.equal(link, basisLink + '&leitung=HA%204&station=4.2');

  // Ein Ort, den das Projekt nicht kennt: Meldung, das Projekt aus dem Link ist dennoch offen.
  const unbekannt = await u.vlServe(basisLink + '&leitung=NIX');
  const zweite = await seiteBei(unbekannt.url + '#app');
  assert.deepEqual(await gezeigt(zweite.page), { auswahl: 'S1-S2', feststellung: null, zeile: null,
    meldung: 'Die Leitung „NIX“ gibt es in diesem Projekt nicht.' + OFFEN });
  assert.deepEqual([...fehler, ...zweite.fehler], []);
});
