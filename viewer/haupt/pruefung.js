// pruefung.js – Prüfung aller Dateien gegen die SHA-256-Summen des Manifests.
'use strict';

async function sha256hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  let hex = '';
  for (const b of digest) hex += b.toString(16).padStart(2, '0');
  return hex;
}

// Prüft Satz für Satz, Block für Block; nie mehr als ein Block im Speicher.
async function verify(handle, fortschritt) {
  const dateien = handle.manifest && handle.manifest.dateien;
  if (!Array.isArray(dateien)) throw new Error('manifest.json nennt keine Dateien („dateien“ fehlt oder ist keine Liste)');
  const gesamt = dateien.reduce((s, d) => s + (Number(d.groesse) || 0), 0);
  let fertig = 0;
  const fehler = [];
  const melde = () => fortschritt(gesamt > 0 ? fertig / gesamt : 1);
  for (const d of dateien) {
    const groesse = handle.groesse(d.pfad);
    if (groesse !== d.groesse) {
      fehler.push(d.pfad + ': Größe falsch oder fehlt');
      continue;
    }
    if (Array.isArray(d.bloecke)) {
      const B = handle.manifest.blockGroesse;
      for (let i = 0; i < d.bloecke.length; i++) {
        const bytes = await handle.range(d.pfad, i * B, Math.min(groesse, (i + 1) * B));
        if ((await sha256hex(bytes)) !== d.bloecke[i]) {
          fehler.push(d.pfad + ': Block ' + (i + 1) + ' beschädigt');
          break;
        }
        fertig += Math.min(B, groesse - i * B);
        melde();
      }
    } else {
      const bytes = await handle.range(d.pfad, 0, groesse);
      if ((await sha256hex(bytes)) !== d.sha256) fehler.push(d.pfad + ': Prüfsumme falsch');
      fertig += d.groesse;
      melde();
    }
  }
  return fehler;
}

async function dateiPruefen() {
  // Das geprüfte Projekt; ein inzwischen geöffnetes anderes ändert die Ergebniszeile nicht.
  const handle = VL;
  if (!handle) return;
  const prog = $('#prog');
  prog.hidden = false;
  prog.value = 0;
  log('Prüfe alle Dateien gegen Prüfsummen …');
  const t0 = performance.now();
  let fehler;
  try {
    fehler = await verify(handle, (anteil) => { prog.value = anteil; });
  } catch (err) {
    // Der Balken bleibt stehen, wo die Prüfung abbrach.
    log('Prüfung abgebrochen: ' + fehlerNachricht(err), 'err');
    return;
  }
  if (fehler.length) log('BESCHÄDIGT: ' + fehler.join('; '), 'err');
  else log('Alle ' + handle.manifest.dateien.length + ' Dateien unversehrt (' + ((performance.now() - t0) / 1000).toFixed(1) + ' s)', 'ok');
}
