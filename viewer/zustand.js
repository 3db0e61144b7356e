// zustand.js – Schalter „Zustand“ im Modus „Schäden“: jede Leitung in der Farbe ihrer schlechtesten
// Schadensklasse, damit die schlechten Rohre auch im Stadtteil auffallen.
'use strict';

ANS.zustand = false;

// Rohre ohne Feststellung mit Klasse treten grau zurück.
const ZUSTAND_OHNE = [0.5, 0.5, 0.5];

// Die schlechteste Klasse der Feststellungen einer Leitung ("A" vor "B" vor "C"), oder null.
function schlechtesteKlasse(l) {
  return ableitung(l, 'schlechtesteKlasse', () => {
    let beste = null;
    for (const e of feststellungen(l)) {
      const k = skKlasse(e);
      if (k && (beste === null || k < beste)) beste = k;
      if (beste === 'A') break;
    }
    return beste;
  });
}

const zustandAktiv = () => !!P && ANS.modus === 'schaden' && !!ANS.zustand;

// [außen, innen] einer Leitung nach ihrer schlechtesten Klasse; innen etwas heller.
function zustandFarbe(l) {
  if (!zustandAktiv()) return null;
  const k = schlechtesteKlasse(l);
  const aussen = k ? SK[k].kugel : ZUSTAND_OHNE;
  return [aussen, aussen.map((c) => Math.min(1, c * 1.15 + 0.05))];
}

function zustandLegende() {
  if (!zustandAktiv()) return [];
  return [...SK_KLASSEN.map((k) => ({ farbe: SK[k].kugel, text: 'Leitung: schlechteste Klasse ' + k, gruppe: 'rohre' })),
    { farbe: ZUSTAND_OHNE, text: 'Leitung ohne Schadensklasse', gruppe: 'rohre' }];
}

// Die Achsen zusätzlich als Bildschirmlinien von zwei Pixeln Breite: ein Rohr im Stadtteil ist
// schmaler als ein Pixel und fiele sonst aus dem Bild. Nah verdeckt der Rohrkörper seine Achse.
const zustandLinien = { fuer: null, buf: null, n: 0 };
beimVergessen(() => { zustandLinien.fuer = null; });

function zustandLinienBauen() {
  const werte = [];
  // Die Normale zeigt zum Licht: die Linien stehen in ihrer vollen Farbe.
  const licht = unit([0.3, 0.5, 0.8]);
  for (const l of leitungen()) {
    const farbe = zustandFarbe(l)[0], pts = liste(l.achse);
    for (let j = 1; j < pts.length; j++) {
      for (const p of [pts[j - 1], pts[j]]) werte.push(p[0], p[1], p[2], licht[0], licht[1], licht[2], farbe[0], farbe[1], farbe[2]);
    }
  }
  if (!zustandLinien.buf) zustandLinien.buf = gl.createBuffer();
  gl.bindBuffer(gl.ARRAY_BUFFER, zustandLinien.buf);
  gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(werte), gl.STATIC_DRAW);
  zustandLinien.n = werte.length / 9;
  zustandLinien.fuer = P;
}

function zustandLinienZeichnen() {
  if (!zustandAktiv() || !gl) return;
  if (zustandLinien.fuer !== P) zustandLinienBauen();
  if (!zustandLinien.n) return;
  gl.bindBuffer(gl.ARRAY_BUFFER, zustandLinien.buf);
  eckenZeigen();
  // Vier um je einen Pixel versetzte Durchgänge: eine Verschiebung im Bildraum ist w mal die
  // Verschiebung im Clipraum, also Zeile 3 der Matrix auf die Zeilen 0 und 1 addiert.
  for (const [ox, oy] of [[0, 0], [1, 0], [0, 1], [1, 1]]) {
    const tx = 2 * ox / canvas.width, ty = 2 * oy / canvas.height;
    const V = M.map((x, i) => (i % 4 === 0 ? x + tx * M[i + 3] : i % 4 === 1 ? x + ty * M[i + 2] : x));
    gl.uniformMatrix4fv(loc.m, false, new Float32Array(V));
    gl.drawArrays(gl.LINES, 0, zustandLinien.n);
  }
  gl.uniformMatrix4fv(loc.m, false, new Float32Array(M));
}

(function zustandEinrichten() {
  const schalter = leisteEintragen(['schalter', 'zustand', '', 'Jede Leitung in der Farbe ihrer schlechtesten Schadensklasse',
    ['Zustand: AUS', 'Zustand: AN']], { nach: 'schaden', verborgen: true });
  $('#skFilter').after(schalter);
  beitragen('leiste', () => { schalter.hidden = !P || ANS.modus !== 'schaden'; });
  beitragen('rohrFarbe', (l) => zustandFarbe(l));
  beitragen('legende', () => zustandLegende());
  beitragen('zeichnen', () => zustandLinienZeichnen());
  beitragen('zuruecksetzen', () => { zustandLinien.fuer = null; });
})();
