// zufall.mjs – deterministischer Zufall (xorshift32) der Seitenmessungen: jeder Lauf schreibt dieselben Daten.

// Liefert eine Funktion, die bei jedem Aufruf die nächste Zahl (32 Bit, ohne Vorzeichen) gibt.
export function zufall(start) {
  let z = start >>> 0;
  return () => {
    z ^= z << 13; z >>>= 0;
    z ^= z >>> 17;
    z ^= z << 5; z >>>= 0;
    return z;
  };
}
