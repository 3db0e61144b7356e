// ausstattung.test.mjs – Die Ausstattung der Seitentests räumt auf: scheitert before einer Testdatei,
// nachdem Chromium (und vl-serve) liefen, endet die Datei von selbst, ihr Browser und ihr Dienst sind
// fort und der Arbeitsordner gelöscht.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const FALL = join(import.meta.dirname, 'faelle', 'before_scheitert.mjs');
// Schutz gegen Hänger: eine Datei, die ihren Browser offen lässt, endet nie von selbst.
const GEDULD_MS = 60000;

function laeuft(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch (f) {
    return f.code !== 'ESRCH';
  }
}

for (const scheitern of ['browser', 'dienst']) {
  test(`before scheitert nach dem Start von ${scheitern === 'browser' ? 'Chromium' : 'Chromium, vl-serve und einer Seite'}: die Datei endet und lässt nichts offen`, async () => {
    const ablage = mkdtempSync(join(tmpdir(), 'vl-ausstattung-'));
    try {
      const stand = join(ablage, 'stand.json');
      const lauf = spawnSync(process.execPath, ['--test', FALL], {
        // Ohne NODE_TEST_CONTEXT berichtet der Kindlauf selbst, statt an diesen Lauf.
        env: { ...process.env, NODE_TEST_CONTEXT: undefined, VL_SCHEITERN: scheitern, VL_STAND: stand },
        encoding: 'utf8', timeout: GEDULD_MS, killSignal: 'SIGKILL',
      });
      assert.equal(lauf.signal, null, 'die Testdatei endete nicht von selbst:\n' + lauf.stdout);
      assert.equal(lauf.status, 1);
      assert.match(lauf.stdout, /before scheitert mit Absicht/);
      const { ordner, browserPids, dienst } = JSON.parse(readFileSync(stand, 'utf8'));
      assert.equal(browserPids.length, 1);
      assert.deepEqual(browserPids.filter(laeuft), [], 'Chromium läuft noch');
      assert.equal(existsSync(ordner), false, 'Arbeitsordner noch da');
      if (scheitern === 'dienst') {
        await assert.rejects(fetch(dienst, { signal: AbortSignal.timeout(5000) }), 'vl-serve antwortet noch');
      }
    } finally {
      rmSync(ablage, { recursive: true, force: true });
    }
  });
}
