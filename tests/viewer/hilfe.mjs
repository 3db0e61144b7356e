// hilfe.mjs – gemeinsame Hilfen der Seitentests: Chromium, vl-serve, Projektdateien.
import { chromium } from 'playwright-core';
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, readFileSync, writeFileSync, mkdirSync, cpSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const WURZEL = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const BAU = process.env.VL_BAU || join(WURZEL, 'build');
export const VL_SERVE = join(BAU, 'src', 'werkzeuge', 'vl-serve');
export const VL3D_PACK = join(BAU, 'src', 'werkzeuge', 'vl3d-pack');
export const DEMO = join(BAU, 'beispiele', 'demo.vl3d');

// Ein Arbeitsordner je Testdatei; Chromium schreibt nur dorthin.
export function arbeitsordner() {
  return mkdtempSync(join(tmpdir(), 'vl-seite-'));
}

export async function browserStarten(ordner) {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: [
      '--no-sandbox', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
      '--disable-gpu', '--autoplay-policy=no-user-gesture-required',
      '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1',
    ],
    env: { ...process.env, HOME: ordner, TMPDIR: ordner },
  });
}

// Startet vl-serve für eine Projektdatei und liefert { url, beenden }. Mit `env` läuft er in dieser
// Umgebung; mit `zeilen` (ein Feld) kommen seine stderr-Zeilen dorthin statt auf die des Tests.
export function vlServe(projekt, { env, zeilen } = {}) {
  return new Promise((resolve, reject) => {
    const kind = spawn(VL_SERVE, ['--port', '0', projekt],
      { stdio: ['ignore', 'pipe', zeilen ? 'pipe' : 'inherit'], env: env || process.env });
    if (zeilen) {
      let rest = '';
      kind.stderr.on('data', (d) => {
        const teile = (rest + d).split('\n');
        rest = teile.pop();
        zeilen.push(...teile);
      });
    }
    let puffer = '';
    kind.stdout.on('data', (d) => {
      puffer += d;
      const zeile = puffer.split('\n')[0];
      if (puffer.includes('\n')) resolve({ url: zeile, beenden: () => kind.kill('SIGTERM') });
    });
    kind.on('exit', (code) => reject(new Error('vl-serve endete mit ' + code)));
  });
}

// Packt einen Ordner aus { Eintragsname: Inhalt } mit vl3d-pack.
export function packen(ordner, name, dateien, optionen = []) {
  const quelle = join(ordner, name + '.quelle');
  for (const [pfad, inhalt] of Object.entries(dateien)) {
    mkdirSync(dirname(join(quelle, pfad)), { recursive: true });
    writeFileSync(join(quelle, pfad), inhalt);
  }
  const ziel = join(ordner, name + '.vl3d');
  execFileSync(VL3D_PACK, [...optionen, quelle, ziel]);
  return ziel;
}

// Ersetzt in einer Datei jedes Vorkommen von `alt` durch `neu` gleicher Länge.
export function bytesErsetzen(datei, alt, neu) {
  const b = readFileSync(datei);
  const a = Buffer.from(alt), n = Buffer.from(neu);
  if (a.length !== n.length) throw new Error('ungleiche Länge');
  let treffer = 0;
  for (let i = b.indexOf(a); i >= 0; i = b.indexOf(a, i + 1)) { n.copy(b, i); treffer++; }
  if (!treffer) throw new Error('nicht gefunden: ' + alt);
  writeFileSync(datei, b);
}

// Öffnet ein Projekt aus seinen Feldern (und `weitere` Einträgen) wie vom Nutzer gewählt; eine
// laufende Nummer im Namen macht jedes Öffnen erkennbar, auch desselben Projekts.
let projektNr = 0;
export async function projektOeffnen(page, ordner, projekt, weitere = {}) {
  const name = projekt.name + ' ' + ++projektNr;
  await page.setInputFiles('#file', packen(ordner, 'projekt' + projektNr,
    { 'project.json': JSON.stringify({ ...projekt, name }), ...weitere }));
  await page.waitForFunction((n) => window.__vl.state().P && window.__vl.state().P.name === n, name);
}

export function kopie(ordner, datei, name) {
  const ziel = join(ordner, name);
  cpSync(datei, ziel);
  return ziel;
}

// Wartet, bis eine Protokollzeile auf das Muster passt, und gibt sie zurück.
export async function warteAufLog(page, muster, timeout = 20000) {
  const quelle = muster.source, flags = muster.flags;
  await page.waitForFunction(([q, f]) => window.__vl.state().log.some((z) => new RegExp(q, f).test(z)),
    [quelle, flags], { timeout });
  const zeilen = await page.evaluate(() => window.__vl.state().log);
  return zeilen.find((z) => muster.test(z));
}

// Die Bildpunkte [r, g, b] eines Ausschnitts der Seite (Zeile für Zeile), aus einem Bildschirmfoto,
// das die Seite selbst entschlüsselt.
export async function bildpunkte(page, clip) {
  const png = await page.screenshot({ clip });
  return page.evaluate(async (daten) => {
    const bild = new Image();
    bild.src = 'data:image/png;base64,' + daten;
    await bild.decode();
    const c = document.createElement('canvas');
    c.width = bild.width; c.height = bild.height;
    const g = c.getContext('2d');
    g.drawImage(bild, 0, 0);
    const d = g.getImageData(0, 0, c.width, c.height).data;
    const aus = [];
    for (let i = 0; i < d.length; i += 4) aus.push([d[i], d[i + 1], d[i + 2]]);
    return aus;
  }, png.toString('base64'));
}

export function aufraeumen(ordner) {
  rmSync(ordner, { recursive: true, force: true });
}

// Stellvertreter der App-Brücke ohne Dienste der App: Adressen relativ, jeder Aufruf scheitert.
export function brueckeOhneApp() {
  window.__vlBruecke = { basis: () => 'vl/', invoke: () => Promise.reject(new Error('nicht verfügbar')) };
}

// Eine neue Seite mit Mitschrift: Seitenfehler nach `fehler` (mit `fehlerVorsatz`), Dialoge nach
// `dialoge` (ohne eigenes Feld nach `fehler` als „Dialog: …“; mit false gar nicht, dann verwirft
// Playwright sie still), dann verworfen oder mit `annehmen` bestätigt. `vorab` (eine Funktion) läuft
// vor jedem Skript der Seite, etwa der Stellvertreter der App-Brücke; der Rest geht an newPage.
export async function neueSeite(browser, {
  fehler = [], fehlerVorsatz = '', dialoge, annehmen = false, vorab, ...seite
} = {}) {
  const page = await browser.newPage(seite);
  const ziel = dialoge || fehler;
  const vorsatz = dialoge ? '' : 'Dialog: ';
  page.on('pageerror', (e) => fehler.push(fehlerVorsatz + e.message));
  // Schließt die Seite, während ein Dialog offen ist, scheitert sein Verwerfen; das ist kein Befund.
  if (dialoge !== false) {
    page.on('dialog', (d) => { ziel.push(vorsatz + d.message()); (annehmen ? d.accept() : d.dismiss()).catch(() => {}); });
  }
  if (vorab) await page.addInitScript(vorab);
  return page;
}
