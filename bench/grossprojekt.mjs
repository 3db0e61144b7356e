// grossprojekt.mjs – das große Messprojekt (beispiele/erzeugen/gross.py) als .vl3d im Bauordner.
// Es wird nur neu erzeugt, wenn sich der Erzeuger oder seine Argumente geändert haben.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL, BAU, VL3D_PACK, arbeitsordner, browserStarten, vlServe, aufraeumen } from '../tests/viewer/hilfe.mjs';

const ERZEUGER = join(WURZEL, 'beispiele', 'erzeugen');
const QUELLEN = ['gross.py', 'daten.py', 'umfeld.py', 'pruefen.py'];

// Liefert den Pfad der gepackten Datei; argumente gehen unverändert an gross.py (etwa ['--viele', '1000']).
export function grossProjekt(argumente = [], name = 'gross') {
  const ordner = join(BAU, 'beispiele');
  mkdirSync(ordner, { recursive: true });
  const datei = join(ordner, name + '.vl3d');
  const stempel = join(ordner, name + '.stempel');
  const h = createHash('sha256');
  for (const q of QUELLEN) h.update(readFileSync(join(ERZEUGER, q)));
  h.update(JSON.stringify(argumente));
  const soll = h.digest('hex');
  if (existsSync(datei) && existsSync(stempel) && readFileSync(stempel, 'utf8') === soll) return datei;
  const quelle = join(ordner, name + '.quelle');
  execFileSync('python3', [join(ERZEUGER, 'gross.py'), quelle, ...argumente], { stdio: ['ignore', 'ignore', 'inherit'] });
  execFileSync(VL3D_PACK, [quelle, datei], { stdio: ['ignore', 'ignore', 'inherit'] });
  rmSync(quelle, { recursive: true, force: true });
  writeFileSync(stempel, soll);
  return datei;
}

// Der Rahmen der Messungen am großen Projekt: Chromium und vl-serve mit `datei` starten,
// `messen({ dienst, neueSeite })` ausführen, alles schließen und den Prozess beenden. neueSeite()
// öffnet eine Seite, deren Fehler und Dialoge mitgeschrieben werden. Rückgabe 1, wenn die Messung
// scheitert oder die Seite einen Fehler meldet: dann gelten ihre Zahlen nicht.
export async function amGrossProjektMessen(datei, messen) {
  const ordner = arbeitsordner();
  const browser = await browserStarten(ordner);
  const dienst = await vlServe(datei);
  const seitenfehler = [];
  const neueSeite = async () => {
    const page = await browser.newPage({ viewport: { width: 1400, height: 900 } });
    page.on('pageerror', (e) => seitenfehler.push(e.message));
    page.on('dialog', (d) => { seitenfehler.push('Dialog: ' + d.message()); d.dismiss(); });
    return page;
  };
  let status = 0;
  try {
    if ((await messen({ dienst, neueSeite })) === false) status = 1;
  } catch (err) {
    console.error(err);
    status = 1;
  } finally {
    dienst.beenden();
    await browser.close();
    aufraeumen(ordner);
  }
  if (seitenfehler.length) {
    console.error('Fehler der Seite während der Messung:\n' + seitenfehler.join('\n'));
    status = 1;
  }
  process.exit(status);
}
