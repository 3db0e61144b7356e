// pruefung.js – Prüfung aller Dateien gegen die SHA-256-Summen des Manifests.
'use strict';

// Während ein Bereich gehasht wird, sind die nächsten schon unterwegs: höchstens so viele und
// zusammen höchstens so viele Bytes (der nächste darf immer starten, auch wenn er größer ist).
const VORAUS_ANZAHL = 2;
const VORAUS_BYTES = 32 * 1048576;
// Im Dateimodus hasht ein Worker vier Blöcke zugleich; voraus liegen darum bis zu zwei Bündel, damit
// sich das nächste füllt, während eines gehasht wird.
const STROM_VORAUS_ANZAHL = 7;
const STROM_VORAUS_BYTES = 56 * 1048576;

function hexVon(summe) {
  let hex = '';
  for (const b of new Uint8Array(summe)) hex += b.toString(16).padStart(2, '0');
  return hex;
}

async function sha256hex(bytes) {
  return hexVon(await crypto.subtle.digest('SHA-256', bytes));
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

const planLaenge = (plan, k) => Math.max(0, plan[k].b - plan[k].a) || 0;

// Darf Bereich j des Plans schon gelesen werden, während Bereich k gebraucht wird? Der nächste immer,
// danach höchstens `anzahl` voraus und zusammen höchstens `grenze` Bytes.
function vorausErlaubt(plan, k, j, anzahl = VORAUS_ANZAHL, grenze = VORAUS_BYTES) {
  if (j === k + 1) return true;
  if (j - k > anzahl) return false;
  let bytes = 0;
  for (let i = k + 1; i <= j; i++) bytes += planLaenge(plan, i);
  return bytes <= grenze;
}

// Liest den Plan der Reihe nach und hält dabei die nächsten Bereiche unterwegs. Ein Lesefehler
// zählt erst, wenn sein Bereich gebraucht wird; übersprungene Bereiche werden verworfen. Ein Handle
// mit eigener Prüfsumme (App-Modus) liefert statt der Bytes gleich ihre Summe.
function vorleser(handle, plan) {
  const unterwegs = new Map();
  let naechster = 0;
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
      // Unterwegs sind danach genau die Bereiche k + 1 … naechster − 1.
      naechster = Math.max(naechster, k + 1);
      while (naechster < plan.length && vorausErlaubt(plan, k, naechster)) starten(naechster++);
      return p;
    },
  };
}

// Hashen in Workern (pruefworker.js): jeder hasht ein Bündel von bis zu vier Blöcken zugleich,
// während die Seite die nächsten liest. Die Blöcke sammeln sich zu vollen Bündeln; ein kleineres
// geht los, wenn der Leser nicht weiterkommt (antreiben). Lässt sich kein Worker starten (etwa bei
// einer aus dem Dateisystem geöffneten Seite), hasht die Seite selbst.
const BUENDEL = 4;
const BUENDEL_BYTES = 16 * 1048576;
const HASH_WORKER = 2;

async function hashPool(anzahl) {
  const selbst = {
    hashen: async (puffer, laenge) => ({ hex: await sha256hex(new Uint8Array(puffer, 0, laenge)), puffer }),
    antreiben() {},
    beenden() {},
  };
  const worker = [];
  const frei = [];
  const offen = new Map();
  const warteschlange = [];
  // Gedrängt: der Leser wartet, also geht auch ein kleineres Bündel los, sobald ein Worker frei ist.
  let gedraengt = false;
  let nr = 0;
  const beenden = () => {
    for (const w of worker) w.terminate();
    const haengend = [...warteschlange, ...[...offen.values()].flatMap((b) => b.auftraege)];
    for (const { nein } of haengend) nein(new Error('Prüfung beendet'));
    offen.clear();
    warteschlange.length = 0;
  };
  // Vorn in der Schlange ein Bündel: bis zu BUENDEL Blöcke, große Bereiche allein.
  const buendelLaenge = () => {
    let n = 0;
    while (n < Math.min(BUENDEL, warteschlange.length) && warteschlange[n].laenge <= BUENDEL_BYTES) n++;
    return Math.max(n, warteschlange.length ? 1 : 0);
  };
  const verteilen = () => {
    while (frei.length && warteschlange.length) {
      const n = buendelLaenge();
      if (n < BUENDEL && n === warteschlange.length && !gedraengt) return;
      const w = frei.pop();
      const auftraege = warteschlange.splice(0, n);
      offen.set(nr, { auftraege, worker: w });
      w.postMessage({ nr: nr++, auftraege: auftraege.map(({ puffer, laenge }) => ({ puffer, laenge })) },
        auftraege.map((a) => a.puffer));
    }
  };
  try {
    const url = new URL('pruefworker.js', document.baseURI).href;
    for (let i = 0; i < anzahl; i++) {
      const w = new Worker(url);
      w.onmessage = (e) => {
        const buendel = offen.get(e.data.nr);
        if (!buendel) return;
        offen.delete(e.data.nr);
        frei.push(w);
        buendel.auftraege.forEach((auftrag, i) => {
          if (e.data.fehler !== undefined) auftrag.nein(new Error(e.data.fehler));
          else auftrag.ja({ hex: hexVon(e.data.summen[i]), puffer: e.data.puffer[i] });
        });
        verteilen();
      };
      // Ein abgestürzter Worker lässt seine Aufträge nicht hängen und bekommt keine neuen. Ist keiner
      // mehr übrig, hasht die Seite selbst, was noch wartet und was noch kommt.
      w.onerror = (e) => {
        e.preventDefault();
        if (!worker.includes(w)) return;
        w.terminate();
        worker.splice(worker.indexOf(w), 1);
        if (frei.includes(w)) frei.splice(frei.indexOf(w), 1);
        for (const [k, buendel] of offen) {
          if (buendel.worker !== w) continue;
          offen.delete(k);
          for (const auftrag of buendel.auftraege) auftrag.nein(new Error('Prüfsummen-Worker: ' + (e.message || 'abgestürzt')));
        }
        if (worker.length) return;
        for (const { puffer, laenge, ja, nein } of warteschlange.splice(0)) selbst.hashen(puffer, laenge).then(ja, nein);
      };
      worker.push(w);
      frei.push(w);
    }
    const pool = {
      hashen: (puffer, laenge) => (!worker.length ? selbst.hashen(puffer, laenge) : new Promise((ja, nein) => {
        gedraengt = false;
        warteschlange.push({ puffer, laenge, ja, nein });
        verteilen();
      })),
      antreiben: () => {
        gedraengt = true;
        verteilen();
      },
      beenden,
    };
    // Ein leerer Auftrag je Worker zeigt, dass sie laufen und hashen können.
    await Promise.all(worker.map(() => {
      const p = pool.hashen(new ArrayBuffer(0), 0);
      pool.antreiben();
      return p;
    }));
    return pool;
  } catch (_) {
    beenden();
    return selbst;
  }
}

// Füllt Blöcke nacheinander aus einem Strom; mit BYOB liest der Strom direkt in den Puffer.
function blockLeser(strom) {
  let byob = null, leser = null, rest = null;
  try {
    byob = strom.getReader({ mode: 'byob' });
  } catch (_) {
    leser = strom.getReader();
  }
  return {
    // Liefert den gefüllten Puffer; bei BYOB ist es ein neues ArrayBuffer-Objekt derselben Bytes.
    async fuellen(puffer, laenge, pfad) {
      let voll = 0;
      while (voll < laenge) {
        if (byob) {
          const { done, value } = await byob.read(new Uint8Array(puffer, voll, laenge - voll));
          if (value) puffer = value.buffer;
          if (done) throw Object.assign(new Error('Lesefehler in Projektdatei: ' + pfad), { puffer });
          voll += value.byteLength;
        } else {
          if (!rest || rest.length === 0) {
            const { done, value } = await leser.read();
            if (done) throw Object.assign(new Error('Lesefehler in Projektdatei: ' + pfad), { puffer });
            rest = new Uint8Array(value.buffer, value.byteOffset, value.byteLength);
          }
          const n = Math.min(rest.length, laenge - voll);
          new Uint8Array(puffer, voll, n).set(rest.subarray(0, n));
          rest = rest.subarray(n);
          voll += n;
        }
      }
      return puffer;
    },
    abbrechen() {
      (byob || leser).cancel().catch(() => {});
    },
  };
}

// Ein Versprechen mit seinen beiden Ausgängen; ein Ablehnen ohne Abnehmer bleibt still.
function aufgeschoben() {
  const e = {};
  e.versprechen = new Promise((ja, nein) => { e.ja = ja; e.nein = nein; });
  e.versprechen.catch(() => {});
  return e;
}

// Wie vorleser, aber für einen Handle mit Strömen (Dateimodus): ein Eintrag wird am Stück gelesen,
// Block für Block in wiederverwendete Puffer, und der Pool hasht die vorausgelesenen Blöcke
// nebeneinander. holen(k) liefert die Summe. Im Speicher sind höchstens der gebrauchte und die
// vorausgelesenen Blöcke; der übersprungene Rest eines Eintrags wird nicht mehr gelesen.
function stromPruefer(handle, plan, pool) {
  const B = handle.manifest.blockGroesse;
  const summen = new Map();
  const platz = (k) => {
    if (!summen.has(k)) summen.set(k, aufgeschoben());
    return summen.get(k);
  };
  let gebraucht = -1, naechster = 0, lauf = null, pumpt = false, beendet = false, wecker = null;
  // Nur die Pumpe wartet, also genügt ein Wecker.
  const warten = () => new Promise((w) => { wecker = w; });
  const wecken = () => {
    const w = wecker;
    wecker = null;
    if (w) w();
  };
  // Puffer zu einer Blockgröße, einer je gebrauchtem und vorausgelesenem Block; ein beim Abbruch
  // eines Stroms verlorener wird neu angelegt. Größere Bereiche bekommen einen eigenen.
  const frei = [];
  let vorhanden = 0;
  const pufferHolen = async (n) => {
    if (!(n <= B)) return new ArrayBuffer(n);
    while (!frei.length && vorhanden > STROM_VORAUS_ANZAHL) {
      pool.antreiben();
      await warten();
    }
    if (frei.length) return frei.pop();
    vorhanden++;
    return new ArrayBuffer(B);
  };
  const pufferZurueck = (puffer, n) => {
    if (!(n <= B)) return;
    if (puffer && puffer.byteLength === B) frei.push(puffer);
    else vorhanden--;
    wecken();
  };
  // Bis zum gebrauchten Bereich immer, danach wie vorleser.
  const darf = (j) => j <= gebraucht || vorausErlaubt(plan, gebraucht, j, STROM_VORAUS_ANZAHL, STROM_VORAUS_BYTES);
  const laufSchliessen = () => {
    if (lauf && lauf.leser) lauf.leser.abbrechen();
    lauf = null;
  };
  // Ein Lauf: die aneinander anschließenden Bereiche eines Eintrags ab k, in einem Strom.
  const laufOeffnen = (k) => {
    let ende = k + 1;
    while (ende < plan.length && plan[ende].pfad === plan[k].pfad && plan[ende].a === plan[ende - 1].b) ende++;
    lauf = { naechster: k, ende, leser: null, fehler: null };
    try {
      lauf.leser = blockLeser(handle.strom(plan[k].pfad, plan[k].a, plan[ende - 1].b));
    } catch (err) {
      lauf.fehler = err;
    }
  };
  // Liest Bereich k in einen Puffer und gibt ihn dem Pool; `gelesen` löst, sobald der Strom frei ist.
  const starten = (k, ziel) => {
    const gelesen = aufgeschoben();
    (async () => {
      const n = planLaenge(plan, k);
      let puffer;
      try {
        if (!lauf || lauf.naechster !== k || k >= lauf.ende) {
          laufSchliessen();
          laufOeffnen(k);
        }
        const eigener = lauf;
        eigener.naechster = k + 1;
        if (eigener.fehler) throw eigener.fehler;
        puffer = await pufferHolen(n);
        try {
          puffer = await eigener.leser.fuellen(puffer, n, plan[k].pfad);
        } catch (err) {
          // Nach einem Lesefehler liefert der Strom nichts Verlässliches mehr.
          eigener.fehler = err;
          pufferZurueck(err && err.puffer, n);
          throw err;
        }
      } finally {
        gelesen.ja();
      }
      let ergebnis;
      try {
        ergebnis = await pool.hashen(puffer, n);
      } catch (err) {
        pufferZurueck(null, n);
        throw err;
      }
      pufferZurueck(ergebnis.puffer, n);
      return ergebnis.hex;
    })().then(ziel.ja, ziel.nein);
    return gelesen.versprechen;
  };
  const pumpe = async () => {
    if (pumpt) return;
    pumpt = true;
    while (!beendet && naechster < plan.length) {
      if (!darf(naechster)) {
        pool.antreiben();
        await warten();
        continue;
      }
      const k = naechster++;
      await starten(k, platz(k));
    }
    pool.antreiben();
    pumpt = false;
  };
  return {
    holen(k) {
      gebraucht = Math.max(gebraucht, k);
      for (const j of summen.keys()) if (j < k) summen.delete(j);
      if (naechster < k) {
        naechster = k;
        if (lauf && lauf.naechster !== k) laufSchliessen();
      }
      const ziel = platz(k);
      wecken();
      pumpe();
      return ziel.versprechen;
    },
    beenden() {
      beendet = true;
      laufSchliessen();
      wecken();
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
  const plan = pruefPlan(handle, dateien);
  let leser, summe, pool = null;
  if (handle.pruefsumme) {
    leser = vorleser(handle, plan);
    summe = (k) => leser.holen(k);
  } else if (handle.strom) {
    pool = await hashPool(Math.max(1, Math.min(HASH_WORKER, navigator.hardwareConcurrency || 1)));
    leser = stromPruefer(handle, plan, pool);
    summe = (k) => leser.holen(k);
  } else {
    leser = vorleser(handle, plan);
    summe = async (k) => sha256hex(await leser.holen(k));
  }
  try {
    return await pruefenNachPlan(handle, dateien, summe, fortschritt);
  } finally {
    if (leser.beenden) leser.beenden();
    if (pool) pool.beenden();
  }
}

async function pruefenNachPlan(handle, dateien, summe, fortschritt) {
  const gesamt = dateien.reduce((s, d) => s + (Number(d.groesse) || 0), 0);
  let fertig = 0;
  const fehler = [];
  const melde = () => fortschritt(gesamt > 0 ? fertig / gesamt : 1);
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
  // Das Ergebnis steht auch über dem Plan, wo der Nutzer hinsieht, solange dieses Projekt offen ist.
  const melden = (text, art, anteil) => {
    if (VL === handle) planMeldung(text, art, anteil);
  };
  log('Prüfe alle Dateien gegen Prüfsummen …');
  melden('Prüfe alle Dateien gegen Prüfsummen …', '', 0);
  const t0 = performance.now();
  let fehler;
  try {
    fehler = await verify(handle, (anteil) => {
      prog.value = anteil;
      melden('Prüfe alle Dateien gegen Prüfsummen …', '', anteil);
    });
  } catch (err) {
    // Der Balken bleibt stehen, wo die Prüfung abbrach.
    const text = 'Prüfung abgebrochen: ' + fehlerNachricht(err);
    log(text, 'err');
    melden(text, 'err');
    return;
  }
  const text = fehler.length ? 'BESCHÄDIGT: ' + fehler.join('; ')
    : 'Alle ' + handle.manifest.dateien.length + ' Dateien unversehrt (' + ((performance.now() - t0) / 1000).toFixed(1) + ' s)';
  const art = fehler.length ? 'err' : 'ok';
  log(text, art);
  melden(text, art);
}
