// pruefworker.js – hasht Blöcke für „Datei prüfen“ neben der Seite, damit das Hashen nicht auf dem
// Kern der Seite liegt. Ein Auftrag bringt einen Block oder ein Bündel von bis zu vier; ein Bündel
// geht zusammen durch sha256vier.wasm (vier Bahnen SIMD), ein einzelner Block – und jeder, wenn das
// Modul nicht lädt – durch den Digest des Browsers. Die Puffer gehen mit den Summen zurück und
// werden für die nächsten Blöcke wiederverwendet.
'use strict';

const ANFANG = [0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19];

// Die Richtlinie der Seite (script-src 'self') verbietet ihr, WebAssembly zu übersetzen; der Worker
// kommt als eigene Datei, für die sie nicht gilt.
const modul = WebAssembly.instantiateStreaming(fetch('sha256vier.wasm'))
  .then((m) => m.instance.exports, () => null);

function summeLesen(speicher, zustand, bahn) {
  const summe = new DataView(new ArrayBuffer(32));
  for (let i = 0; i < 8; i++) summe.setUint32(4 * i, speicher.getUint32(zustand + 16 * i + 4 * bahn, true));
  return summe.buffer;
}

// SHA-256 von bis zu vier Nachrichten in einem Durchgang. Jede Bahn hat zwei Abschnitte: die vollen
// 64-Byte-Blöcke ihrer Nachricht, die fensterweise in den Speicher des Moduls kopiert werden (so
// bleibt er klein), und das aufgefüllte Ende mit der Länge (ein oder zwei Blöcke). Bahnen ohne
// Nachricht oder schon fertige laufen auf einem Leerblock mit.
const FENSTER = 1048576;

function vierHashen(wasm, nachrichten) {
  const basis = (wasm.__heap_base.value + 15) & ~15;
  const ZUSTAND = basis, ZEIGER = basis + 128, SCHRITT = ZEIGER + 16, LEER = SCHRITT + 16;
  const ENDEN = LEER + 64, FENSTER_ANFANG = ENDEN + 4 * 128;
  const noetig = FENSTER_ANFANG + 4 * FENSTER;
  const vorhanden = wasm.memory.buffer.byteLength;
  if (vorhanden < noetig) wasm.memory.grow(Math.ceil((noetig - vorhanden) / 65536));
  const bytes = new Uint8Array(wasm.memory.buffer), speicher = new DataView(wasm.memory.buffer);
  bytes.fill(0, LEER, LEER + 64);
  const bahnen = nachrichten.map((n, b) => {
    const ende = ENDEN + b * 128;
    const voll = Math.floor(n.length / 64) * 64, rest = n.length - voll;
    const endBloecke = rest < 56 ? 1 : 2;
    bytes.fill(0, ende, ende + 128);
    bytes.set(n.subarray(voll), ende);
    bytes[ende + rest] = 0x80;
    const bits = n.length * 8;
    speicher.setUint32(ende + 64 * endBloecke - 8, Math.floor(bits / 2 ** 32));
    speicher.setUint32(ende + 64 * endBloecke - 4, bits >>> 0);
    return { n, pos: 0, voll, ende, endBloecke, summe: null };
  });
  for (let i = 0; i < 8; i++) for (let b = 0; b < 4; b++) speicher.setUint32(ZUSTAND + 16 * i + 4 * b, ANFANG[i], true);
  for (;;) {
    // Je Bahn das nächste Stück am Stück: ein Fenster ihrer Nachricht oder ihr Ende. Gerechnet werden
    // so viele Blöcke, wie das kürzeste Stück hat.
    let k = Infinity;
    const stuecke = bahnen.map((bahn, b) => {
      if (bahn.summe) return null;
      if (bahn.pos < bahn.voll) {
        const laenge = Math.min(FENSTER, bahn.voll - bahn.pos);
        const ort = FENSTER_ANFANG + b * FENSTER;
        bytes.set(bahn.n.subarray(bahn.pos, bahn.pos + laenge), ort);
        k = Math.min(k, laenge / 64);
        return ort;
      }
      k = Math.min(k, bahn.endBloecke);
      return bahn.ende;
    });
    if (k === Infinity) break;
    for (let b = 0; b < 4; b++) {
      const ort = stuecke[b] ?? null;
      speicher.setUint32(ZEIGER + 4 * b, ort ?? LEER, true);
      speicher.setUint32(SCHRITT + 4 * b, ort === null ? 0 : 64, true);
    }
    wasm.sha256_vier(ZUSTAND, ZEIGER, SCHRITT, k);
    bahnen.forEach((bahn, b) => {
      if (stuecke[b] === null) return;
      if (bahn.pos < bahn.voll) {
        bahn.pos += 64 * k;
      } else {
        bahn.endBloecke -= k;
        bahn.ende += 64 * k;
        if (bahn.endBloecke === 0) bahn.summe = summeLesen(speicher, ZUSTAND, b);
      }
    });
  }
  return bahnen.map((bahn) => bahn.summe);
}

onmessage = async (e) => {
  const { nr, auftraege } = e.data;
  const puffer = auftraege.map((a) => a.puffer);
  try {
    const nachrichten = auftraege.map((a) => new Uint8Array(a.puffer, 0, a.laenge));
    const wasm = nachrichten.length > 1 ? await modul : null;
    const summen = wasm
      ? vierHashen(wasm, nachrichten)
      : await Promise.all(nachrichten.map((n) => crypto.subtle.digest('SHA-256', n)));
    // `simd` sagt, welcher Weg gerechnet hat.
    postMessage({ nr, puffer, summen, simd: wasm !== null }, [...puffer, ...summen]);
  } catch (err) {
    postMessage({ nr, puffer, fehler: String((err && err.message) || err) }, puffer);
  }
};
