// grossprojekt.mjs – das große Messprojekt (beispiele/erzeugen/gross.py) als .vl3d im Bauordner.
// Es wird nur neu erzeugt, wenn sich der Erzeuger oder seine Argumente geändert haben.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, writeFileSync, mkdirSync, rmSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL, BAU, VL3D_PACK } from '../tests/viewer/hilfe.mjs';

const ERZEUGER = join(WURZEL, 'beispiele', 'erzeugen');
const QUELLEN = ['gross.py', 'daten.py', 'umfeld.py', 'pruefen.py'];

// Liefert den Pfad der gepackten Datei; argumente gehen unverändert an gross.py (etwa ['--viele', '1000']).
// Jede Folge von Argumenten hat ihre eigene Datei (gross.vl3d ohne, sonst etwa gross-lange1.vl3d).
export function grossProjekt(argumente = []) {
  const name = argumente.length ? 'gross-' + argumente.join('').replace(/[^\w]+/g, '') : 'gross';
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
