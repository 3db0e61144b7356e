// pruefung.js – Prüfung aller Dateien gegen die SHA-256-Summen des Manifests.
'use strict';

// Während ein Bereich gehasht wird, sind die nächsten schon unterwegs: höchstens so viele und
// zusammen höchstens so viele Bytes (der nächste darf immer starten, auch wenn er größer ist).
const VORAUS_ANZAHL = 2;
const VORAUS_BYTES = 32 * 1048576;

async function sha256hex(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  let hex = '';
  for (const b of digest) hex += b.toString(16).padStart(2, '0');
  return hex;
}

// Die Lesungen der Prüfung in ihrer Reihenfolge: je Satz mit passender Größe seine Blöcke oder
// der ganze Eintrag. Die Größen kennt der Handle ohne zu lesen.
function pruefPlan(handle, dateien) {
  const plan = [];
  const B = handle.manifest.blockGroesse;
  for (const d of dateien) {
    const groesse = handle.groesse(d.pfad);
    if (groesse !== d.groesse) continue;
    if (Array.isArray(d.bloecke)) {
      for (let i = 0; i < d.bloecke.length; i++) plan.push({ pfad: d.pfad, a: i * B, b: Math.min(groesse, (i + 1) * B) });
    } else {
      plan.push({ pfad: d.pfad, a: 0, b: groesse });
    }
  }
  return plan;
}

// Liest den Plan der Reihe nach und hält dabei die nächsten Bereiche unterwegs. Ein Lesefehler
// zählt erst, wenn sein Bereich gebraucht wird; übersprungene Bereiche werden verworfen. Ein Handle
// mit eigener Prüfsumme (App-Modus) liefert statt der Bytes gleich ihre Summe.
function vorleser(handle, plan) {
  const unterwegs = new Map();
  let naechster = 0;
  const laenge = (k) => Math.max(0, plan[k].b - plan[k].a) || 0;
  const starten = (k) => {
    const { pfad, a, b } = plan[k];
    const p = Promise.resolve().then(() => (handle.pruefsumme ? handle.pruefsumme(pfad, a, b) : handle.range(pfad, a, b)));
    p.catch(() => {});
    unterwegs.set(k, p);
  };
  return {
    holen(k) {
      for (const j of unterwegs.keys()) if (j < k) unterwegs.delete(j);
      if (!unterwegs.has(k)) starten(k);
      const p = unterwegs.get(k);
      unterwegs.delete(k);
      naechster = Math.max(naechster, k + 1);
      let bytes = 0;
      for (const j of unterwegs.keys()) bytes += laenge(j);
      while (naechster < plan.length && unterwegs.size < VORAUS_ANZAHL &&
             (unterwegs.size === 0 || bytes + laenge(naechster) <= VORAUS_BYTES)) {
        bytes += laenge(naechster);
        starten(naechster++);
      }
      return p;
    },
  };
}

// Prüft Satz für Satz, Block für Block. Im Speicher sind der Bereich, der gerade gehasht wird, und
// die vorausgelesenen; Meldungen, Fortschritt und Abbruch eines Satzes folgen der Plan-Reihenfolge.
async function verify(handle, fortschritt) {
  const dateien = handle.manifest && handle.manifest.dateien;
  if (!Array.isArray(dateien)) throw new Error('manifest.json nennt keine Dateien („dateien“ fehlt oder ist keine Liste)');
  const unlesbar = dateien.findIndex((d) => d === null || typeof d !== 'object');
  if (unlesbar >= 0) throw new Error('manifest.json: Satz ' + (unlesbar + 1) + ' in „dateien“ ist kein Objekt');
  const gesamt = dateien.reduce((s, d) => s + (Number(d.groesse) || 0), 0);
  let fertig = 0;
  const fehler = [];
  const melde = () => fortschritt(gesamt > 0 ? fertig / gesamt : 1);
  const leser = vorleser(handle, pruefPlan(handle, dateien));
  const summe = handle.pruefsumme ? (k) => leser.holen(k) : async (k) => sha256hex(await leser.holen(k));
  let k = 0;
  for (const d of dateien) {
    const groesse = handle.groesse(d.pfad);
    if (groesse !== d.groesse) {
      fehler.push(d.pfad + ': Größe falsch oder fehlt');
      continue;
    }
    if (Array.isArray(d.bloecke)) {
      const B = handle.manifest.blockGroesse;
      const ende = k + d.bloecke.length;
      for (let i = 0; i < d.bloecke.length; i++) {
        if ((await summe(k++)) !== d.bloecke[i]) {
          fehler.push(d.pfad + ': Block ' + (i + 1) + ' beschädigt');
          break;
        }
        fertig += Math.min(B, groesse - i * B);
        melde();
      }
      k = ende;
    } else {
      if ((await summe(k++)) !== d.sha256) fehler.push(d.pfad + ': Prüfsumme falsch');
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
