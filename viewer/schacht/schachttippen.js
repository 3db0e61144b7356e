// schachttippen.js – ein Tippen auf den gezeichneten Deckel eines Schachts wählt ihn: innerhalb seines
// Radius im Bild, mindestens 12 CSS-Pixel um die Mitte. Jedes andere Tippen bleibt beim Plan.
'use strict';

// Index des Schachts, auf dessen Deckel Canvas-Pixel x, y liegt (der nächste, wo mehrere), sonst −1.
function schachtAmPunkt(x, y) {
  if (!P || !M) return -1;
  const rechts = kameraRechts();
  let best = Infinity, wahl = -1;
  schaechte().forEach((s, i) => {
    if (!s || !Array.isArray(s.mitte)) return;
    const q = project(s.mitte);
    if (q[2] <= 0) return;
    const d = Math.hypot(x - q[0], y - q[1]);
    const r = Number(s.radius) > 0 ? Number(s.radius) : 0;
    // Der Radius im Bild: der Abstand zum Deckelrand quer zur Blickrichtung.
    const rand = project(add(s.mitte, mul(rechts, r)));
    const imBild = rand[2] > 0 ? Math.hypot(rand[0] - q[0], rand[1] - q[1]) : 0;
    if (d <= Math.max(imBild, toleranz(12)) && d < best) { best = d; wahl = i; }
  });
  return wahl;
}

(function schachttippenEinrichten() {
  beitragen('antippen', (x, y) => {
    const i = schachtAmPunkt(x, y);
    if (i < 0) return false;
    selectSchacht(i);
    return true;
  });
})();
