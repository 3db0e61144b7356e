// ergebnis.mjs – die eine maschinenlesbare Zeile je Kennzahl, die bench/alle einsammelt.

// ERGEBNIS, Kennzahl, unser Wert, Wert des Vergleichs, Verhältnis unser/Vergleich – durch Tabulatoren getrennt.
// Das Verhältnis mit drei gültigen Ziffern, damit auch 0,0075 nicht zu 0,00 wird; keine Zahl (0/0) als "–".
export function ergebnis(kennzahl, unser, vergleich, verhaeltnis) {
  const v = Number.isFinite(verhaeltnis) ? String(Number(verhaeltnis.toPrecision(3))).replace('.', ',') : '–';
  console.log(['ERGEBNIS', kennzahl, unser, vergleich, v].join('\t'));
}

export const msText = (ms) => ms.toFixed(1).replace('.', ',') + ' ms';

// Eine Zeile der lesbaren Ausgabe: Bezeichnung links in fester Breite, dann der Wert.
export const zeile = (name, wert) => console.log(name.padEnd(48) + wert);
