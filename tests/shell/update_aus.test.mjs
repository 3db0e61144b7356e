// update_aus.test.mjs – die echte Shell mit einem echten nginx auf 127.0.0.1 als Update-Server: ist die
// automatische Suche in den Einstellungen abgeschaltet, erreicht ihn nach dem nächsten Start keine Anfrage,
// bis der Nutzer von Hand sucht. Die Einstellung übersteht den Neustart im Datenordner der Shell.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { bisDa, logMit, treiberStarten, warte } from './fenster.mjs';
import { arbeitsordnerMitNginx } from './nginx.mjs';

const stand = arbeitsordnerMitNginx();

test('Automatische Suche aus: nach dem Neustart keine Anfrage an den Update-Server, von Hand eine', async () => {
  const anfragen = () => stand.nginx.protokoll().filter(([uri]) => uri === '/latest-viewer.json').length;
  // Der Treiber gibt seine Umgebung an die Shell weiter.
  process.env.VL_UPDATE_URL = stand.nginx.adresse('/latest-viewer.json');
  const treiber = await treiberStarten(join(stand.ordner));
  try {
    // Erst eingeschaltet: die Frage nach dem Start erreicht nginx (der Weg dorthin steht also offen).
    const erste = await treiber.sitzung([]);
    await logMit(erste, /gestartet/);
    await bisDa(() => (anfragen() === 1 ? true : undefined), 'Frage nach dem Start bei nginx');
    await erste.ausfuehren(`document.querySelector('#vlEinst .vle-oeffner').click();
      document.querySelector('#vlEinstMenue input[type=checkbox]').click();`);
    assert.equal(await erste.ausfuehren("return localStorage.getItem('vl-update-automatisch')"), 'aus');
    await erste.schliessen();
    await treiber.shellEnde();

    const zweite = await treiber.sitzung([]);
    await logMit(zweite, /gestartet/);
    assert.equal(await zweite.ausfuehren("return document.querySelector('#vlEinstMenue input[type=checkbox]').checked"), false);
    await warte(8000);  // doppelt so lange, wie die Seite bis zur Frage nach dem Start wartet
    assert.equal(anfragen(), 1, stand.nginx.protokoll().join('\n'));

    await zweite.ausfuehren(`document.querySelector('#vlEinst .vle-oeffner').click();
      document.querySelector('#vlEinstMenue .vle-jetzt').click();`);
    await bisDa(() => (anfragen() === 2 ? true : undefined), 'Suche von Hand bei nginx');
    // nginx hat kein Manifest: die Seite sagt, woran die Suche scheiterte.
    const meldung = await bisDa(async () => {
      const t = await zweite.ausfuehren("return document.querySelector('#vlEinstMenue .vle-stand').textContent");
      return t && t !== 'Suche …' ? t : undefined;
    }, 'Ergebnis der Suche von Hand');
    assert.match(meldung, /404/);
  } finally {
    delete process.env.VL_UPDATE_URL;
    treiber.beenden();
  }
});
