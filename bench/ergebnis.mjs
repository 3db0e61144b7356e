// ergebnis.mjs – die eine maschinenlesbare Zeile je Kennzahl, die bench/alle einsammelt.

// ERGEBNIS, Kennzahl, unser Wert, Wert des Vergleichs, Verhältnis unser/Vergleich – durch Tabulatoren getrennt.
export function ergebnis(kennzahl, unser, vergleich, verhaeltnis) {
  console.log(['ERGEBNIS', kennzahl, unser, vergleich, verhaeltnis.toFixed(2).replace('.', ',')].join('\t'));
}

export const msText = (ms) => ms.toFixed(1).replace('.', ',') + ' ms';
