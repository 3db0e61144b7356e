// pruefworker.js – hasht Blöcke für „Datei prüfen“ neben der Seite, damit mehrere Kerne zugleich
// hashen. Der Puffer geht mit der Summe zurück und wird für den nächsten Block wiederverwendet.
'use strict';

onmessage = async (e) => {
  const { nr, puffer, laenge } = e.data;
  try {
    const summe = await crypto.subtle.digest('SHA-256', new Uint8Array(puffer, 0, laenge));
    postMessage({ nr, puffer, summe }, [puffer, summe]);
  } catch (err) {
    postMessage({ nr, puffer, fehler: String((err && err.message) || err) }, [puffer]);
  }
};
