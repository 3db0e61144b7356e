// zipleser.js – liest das Inhaltsverzeichnis einer gewählten Projektdatei über Scheiben der Datei.
'use strict';

const ZIP_MELDUNG = {
  keinVerzeichnis: 'Keine gültige Projektdatei (Inhaltsverzeichnis fehlt – Download unvollständig?)',
  zip64: 'ZIP64-Verzeichnis beschädigt',
  abgeschnitten: 'Datei ist abgeschnitten (Download unvollständig)',
  leseAbgeschnitten: 'Datei ist abgeschnitten (Download unvollständig?)',
  verzeichnis: 'Inhaltsverzeichnis beschädigt',
  // Verweise, die über das Verzeichnis oder die Datei hinauszeigen.
  ausserhalb: 'Projektdatei beschädigt: ein Verweis zeigt über das Verzeichnis oder die Datei hinaus',
};

async function readBytes(blob, start, length) {
  return new Uint8Array(await blob.slice(start, start + length).arrayBuffer());
}

// Little-Endian-64-Bit als Zahl (genau bis 2^53).
function u64(view, off) {
  return view.getUint32(off, true) + view.getUint32(off + 4, true) * 4294967296;
}

const ZIP_FENSTER = 65536 + 22 + 20;
// Nahe lokale Köpfe teilen sich eine Scheibe; mehrere Scheiben sind zugleich unterwegs.
const KOPF_GRUPPE = 65536;
const KOPF_PARALLEL = 32;

function alsAusserhalb(err) {
  if (err instanceof RangeError) return new Error(ZIP_MELDUNG.ausserhalb);
  return err;
}

// Liefert { entries, zip64 }: entries ist ein Objekt Name → {name, method, size, lho, offset}.
async function zipVerzeichnis(file) {
  try {
    const saetze = await zentralVerzeichnis(file);
    await lokaleKoepfe(file, saetze.map);
    const entries = Object.create(null);
    for (const [name, e] of saetze.map) entries[name] = e;
    return { entries, zip64: saetze.zip64 };
  } catch (err) {
    throw alsAusserhalb(err);
  }
}

async function zentralVerzeichnis(file) {
  const size = file.size;
  if (size <= 21) throw new Error(ZIP_MELDUNG.keinVerzeichnis);
  const win = Math.min(size, ZIP_FENSTER);
  const tail = await readBytes(file, size - win, win);
  const tv = new DataView(tail.buffer);
  let i = win - 22;
  while (i >= 0 && tv.getUint32(i, true) !== 0x06054b50) i--;
  if (i < 0) throw new Error(ZIP_MELDUNG.keinVerzeichnis);
  let count = tv.getUint16(i + 10, true);
  let cdSize = tv.getUint32(i + 12, true);
  let cdOff = tv.getUint32(i + 16, true);
  let zip64 = false;
  if (i >= 20 && tv.getUint32(i - 20, true) === 0x07064b50) {
    zip64 = true;
    const recOff = u64(tv, i - 12);
    const rec = await readBytes(file, recOff, 56);
    if (rec.length < 56) throw new Error(ZIP_MELDUNG.leseAbgeschnitten);
    const rv = new DataView(rec.buffer);
    if (rv.getUint32(0, true) !== 0x06064b50) throw new Error(ZIP_MELDUNG.zip64);
    count = u64(rv, 32);
    cdSize = u64(rv, 40);
    cdOff = u64(rv, 48);
  }
  if (cdOff + cdSize > size) throw new Error(ZIP_MELDUNG.abgeschnitten);

  const cd = await readBytes(file, cdOff, cdSize);
  const dv = new DataView(cd.buffer);
  const dec = new TextDecoder('utf-8');
  // Spätere Sätze gleichen Namens ersetzen frühere und behalten deren Platz.
  const map = new Map();
  let p = 0;
  for (let r = 0; r < count; r++) {
    if (dv.getUint32(p, true) !== 0x02014b50) throw new Error(ZIP_MELDUNG.verzeichnis);
    const method = dv.getUint16(p + 10, true);
    let csize = dv.getUint32(p + 20, true);
    let usize = dv.getUint32(p + 24, true);
    const n = dv.getUint16(p + 28, true), m = dv.getUint16(p + 30, true), k = dv.getUint16(p + 32, true);
    let lho = dv.getUint32(p + 42, true);
    if (p + 46 + n + m + k > cd.length) throw new RangeError('Satz reicht über das Verzeichnis');
    const name = dec.decode(cd.subarray(p + 46, p + 46 + n));
    let q = p + 46 + n;
    const ende = q + m;
    while (q + 4 <= ende) {
      const id = dv.getUint16(q, true), len = dv.getUint16(q + 2, true);
      if (id === 0x0001) {
        let r64 = q + 4;
        if (usize === 0xFFFFFFFF) { usize = u64(dv, r64); r64 += 8; }
        if (csize === 0xFFFFFFFF) { csize = u64(dv, r64); r64 += 8; }
        if (lho === 0xFFFFFFFF) { lho = u64(dv, r64); r64 += 8; }
      }
      q += 4 + len;
    }
    map.set(name, { name, method, size: usize, lho, offset: 0 });
    p += 46 + n + m + k;
  }
  return { map, zip64 };
}

// Liest alle lokalen Köpfe und prüft sie in der Reihenfolge des ersten Auftretens.
async function lokaleKoepfe(file, map) {
  const eintraege = [...map.values()];
  for (const e of eintraege) if (e.lho + 30 > file.size) throw new RangeError('Kopf hinter dem Dateiende');
  const sortiert = [...eintraege].sort((a, b) => a.lho - b.lho);
  const gruppen = [];
  for (let a = 0; a < sortiert.length;) {
    let b = a + 1;
    while (b < sortiert.length && sortiert[b].lho + 30 - sortiert[a].lho <= KOPF_GRUPPE) b++;
    gruppen.push(sortiert.slice(a, b));
    a = b;
  }
  const koepfe = new Map();
  let naechste = 0;
  async function arbeiter() {
    while (naechste < gruppen.length) {
      const g = gruppen[naechste++];
      const start = g[0].lho, bytes = await readBytes(file, start, g[g.length - 1].lho + 30 - start);
      for (const e of g) koepfe.set(e, new DataView(bytes.buffer, e.lho - start, 30));
    }
  }
  await Promise.all(Array.from({ length: Math.min(KOPF_PARALLEL, gruppen.length) }, arbeiter));
  for (const e of eintraege) {
    const kv = koepfe.get(e);
    if (kv.getUint32(0, true) !== 0x04034b50) throw new Error('Eintrag beschädigt: ' + e.name);
    if (e.method !== 0) throw new Error('Nicht unterstützte Kompression in ' + e.name);
    const daten = e.lho + 30 + kv.getUint16(26, true) + kv.getUint16(28, true);
    if (daten + e.size > file.size) throw new Error('Eintrag reicht über Dateiende: ' + e.name);
    e.offset = daten;
  }
}
