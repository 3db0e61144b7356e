// before_scheitert.mjs – Testdatei, deren before mittendrin scheitert; ausstattung.test.mjs startet sie
// und prüft, dass sie endet und nichts offen lässt. Wo sie stockt und wohin sie den Stand schreibt,
// sagen VL_SCHEITERN und VL_STAND.
import { test } from 'node:test';
import { writeFileSync } from 'node:fs';
import { execFileSync } from 'node:child_process';
import { seitenUmgebung } from '../ausstattung.mjs';
import { DEMO } from '../hilfe.mjs';

seitenUmgebung(async (u) => {
  // Die Chromium-Prozesse, die diese Datei gestartet hat.
  const browserPids = execFileSync('ps', ['-o', 'pid=,comm=', '--ppid', String(process.pid)], { encoding: 'utf8' })
    .split('\n').filter((z) => /chrom/.test(z)).map((z) => Number(z.trim().split(/\s+/)[0]));
  const stand = { ordner: u.ordner, browserPids };
  if (process.env.VL_SCHEITERN === 'dienst') {
    stand.dienst = (await u.vlServe(DEMO)).url;
    await (await u.neueSeite()).goto(stand.dienst);
  }
  writeFileSync(process.env.VL_STAND, JSON.stringify(stand));
  throw new Error('before scheitert mit Absicht');
});

test('läuft nie, weil before scheitert', () => {});
