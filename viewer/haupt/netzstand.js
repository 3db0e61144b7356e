// netzstand.js – das Plannetz aus Teilen je Leitung, die bleiben, bis sich ihre Eingaben ändern.
'use strict';

// Das gezeichnete Netz: Stücke (Eckpunkte mit Indizes) in der Reihenfolge des Puffers, `an[i]`
// sagt, ob Stück i gezeichnet wird, und die Kugeln der Schadenssymbole je Feinheit 6 und 8 als
// Blöcke (je Leitung einer) zu je sieben Zahlen: Mitte, Radius, Farbe, in `daten` doppelt genau und
// in `gpu` als Floats für den Instanzpuffer. Es liest sich wie die schlichte Liste aller
// Dreiecksecken zu je neun Zahlen.
class Netz {
  constructor(stuecke, an, kugeln) {
    this.stuecke = stuecke;
    this.an = an;
    this.kugeln = kugeln;
  }
  kugelZahl(N) {
    let n = 0;
    for (const block of this.kugeln[N]) n += block.daten.length / 7;
    return n;
  }
  get length() {
    let n = 0;
    this.stuecke.forEach((s, i) => { if (this.an[i]) n += s.indizes.length; });
    for (const N of [6, 8]) n += this.kugelZahl(N) * 6 * N * N;
    return n * 9;
  }
  *[Symbol.iterator]() {
    yield* this.eben();
  }
  // Die schlichte Eckenliste: jede Dreiecksecke mit Ort, Normale und Farbe.
  eben() {
    const aus = new Float32Array(this.length);
    let o = 0;
    this.stuecke.forEach((s, i) => {
      if (!this.an[i]) return;
      for (const k of s.indizes) { aus.set(s.ecken.subarray(k * 9, k * 9 + 9), o); o += 9; }
    });
    const bs = bausteine((p, n, c) => { aus[o++] = p[0]; aus[o++] = p[1]; aus[o++] = p[2]; aus[o++] = n[0]; aus[o++] = n[1]; aus[o++] = n[2]; aus[o++] = c[0]; aus[o++] = c[1]; aus[o++] = c[2]; });
    for (const N of [6, 8]) {
      for (const { daten: d } of this.kugeln[N]) {
        for (let k = 0; k < d.length; k += 7) bs.ball([d[k], d[k + 1], d[k + 2]], d[k + 3], [d[k + 4], d[k + 5], d[k + 6]], N);
      }
    }
    return aus;
  }
}

// Die Puffer werden von Stück zu Stück weiterbenutzt: Tausende Leitungen legten sonst je Stück neue
// Felder an und ließen sie wachsen; fertig() kopiert genau das Stück heraus.
const werkPuffer = { netz: null, farbe: null };

// Ein Stück aus dem, was `zeichnen(bs)` mit den Bausteinen ausgibt.
function stueckVon(zeichnen) {
  const puffer = werkPuffer.netz ? werkPuffer.netz.leeren() : new NetzPuffer(1 << 14);
  werkPuffer.netz = null;
  try {
    zeichnen(bausteine(puffer));
    return puffer.fertig();
  } finally {
    werkPuffer.netz = puffer;
  }
}

// Teile des Projekts P: das feste Netz und je Leitung Körper, Pfeile und die Orte der Symbole.
let netzSpeicher = null;
// Das zuletzt hochgeladene Netz.
let netzAktuell = null;

function neuerNetzSpeicher() {
  return { P, fest: null, teile: leitungen().map(() => ({})) };
}

// Der gespeicherte Wert unter `name`, solange seine Eingaben (`schluessel`, je Eintrag mit ===
// verglichen) dieselben sind; sonst neu gebaut.
function teilHolen(speicher, name, schluessel, bauen) {
  const alt = speicher[name];
  if (alt && gleicheSchluessel(alt.schluessel, schluessel)) return alt.wert;
  const wert = bauen();
  speicher[name] = { schluessel, wert };
  return wert;
}

// Baut das Netz aus den Teilen im Speicher; was fehlt oder andere Eingaben hat, wird neu gebaut.
// Reihenfolge im Puffer: festes Netz, alle Körper, alle Pfeile, Maßnahmen. Pfeile bleiben im
// Puffer, wenn die Beschriftung ausgeht, und werden dann nur nicht gezeichnet.
function netzBauen(sp) {
  const stuecke = [], an = [], kugeln = { 6: [], 8: [] };
  if (!P) return new Netz(stuecke, an, kugeln);
  const festeEingaben = [P.gebaeude, P.schaechte, ...beitragsListe('festesNetz').flatMap((b) => b.schluessel())];
  stuecke.push(teilHolen(sp, 'fest', festeEingaben, () => stueckVon(festesNetz)));
  an.push(true);
  const alle = leitungen(), daten = alle.map(leitungsDaten);
  alle.forEach((l, i) => {
    const t = sp.teile[i], g = i === sel && selSchacht < 0, farbe = String(rohrFarbeVon(l));
    // Der Rohrkörper hängt an der Auswahl nur mit seiner Helligkeit: dann werden nur Farben neu geschrieben.
    if (ANS.rohre) {
      const grund = teilHolen(t, 'rohr', [ANS.schnitt, ANS.real, ...daten[i]], () => rohrGrund(l));
      stuecke.push(teilHolen(t, 'rohrFarbe', [g, grund, farbe], () => rohrGefaerbt(grund, g ? 1.25 : 0.82, rohrFarbeVon(l))));
      an.push(true);
    }
    // Die eigene Farbe trägt der Körper nur als Linie ohne 3D-Rohr.
    stuecke.push(teilHolen(t, 'koerper', [g, ANS.rohre, ANS.schnitt, ANS.real, ANS.rohre ? '' : farbe, ...daten[i]],
      () => stueckVon((bs) => leitungKoerper(bs, l, g, false))));
    an.push(true);
  });
  alle.forEach((l, i) => {
    const t = sp.teile[i], g = i === sel && selSchacht < 0;
    if (ANS.schrift) teilHolen(t, 'pfeile', [g, ANS.rohre, ...daten[i]], () => stueckVon((bs) => leitungPfeile(bs, l, g)));
    if (t.pfeile) { stuecke.push(t.pfeile.wert); an.push(ANS.schrift); }
  });
  // Teile der Auswahl (etwa ein gewählter Schacht), nur wenn sie etwas zeichnen.
  beitragsListe('auswahlNetz').forEach((b, k) => {
    const stueck = teilHolen(sp, 'auswahl' + k, b.schluessel(), () => stueckVon((bs) => b.bauen(bs)));
    if (stueck.ecken.length) { stuecke.push(stueck); an.push(true); }
  });
  if (ANS.modus === 'sanierung') {
    stuecke.push(stueckVon((bs) => alle.forEach((l) => beitraegeRufen('sanierungsNetz', l, bs.v))));
    an.push(true);
  }
  if (ANS.modus === 'schaden' && ANS.symbole) {
    const filter = JSON.stringify(ANS.sk);
    alle.forEach((l, i) => {
      const t = sp.teile[i], g = i === sel && selSchacht < 0;
      // Orte am Umfang je Feststellung, erst bei Bedarf berechnet; die Farbe folgt dem Filter.
      const orte = teilHolen(t, 'orte', [ANS.rohre, ...daten[i]], () => []);
      const symbole = teilHolen(t, 'symbole', [ANS.rohre, ...daten[i]], () => new Map());
      const schluessel = g + '|' + filter;
      let block = symbole.get(schluessel);
      if (!block) {
        block = symbolBlock(l, g, orte);
        // Wenige Filterstände wechseln sich ab; ältere fallen heraus.
        if (symbole.size >= SYMBOL_STAENDE) symbole.delete(symbole.keys().next().value);
        symbole.set(schluessel, block);
      }
      if (block.daten.length) kugeln[block.N].push(block);
    });
    for (const bloecke of beitraegeSammeln('symbolKugeln')) {
      for (const block of bloecke) if (block.daten.length) kugeln[block.N].push(block);
    }
  }
  return new Netz(stuecke, an, kugeln);
}

// Rohrkörper einer Leitung in Werkstofffarben mit der Helligkeit 1, je Ecke der Nummer ihrer
// Grundfarbe und je Grundfarbe ihrer Rolle (0 außen, 1 innen) für eigene Farben.
function rohrGrund(l) {
  const puffer = werkPuffer.farbe ? werkPuffer.farbe.leeren() : new FarbPuffer();
  werkPuffer.farbe = null;
  try {
    rohrNetz(l, 1, puffer, wirksameWechsel(l), null);
    return { stueck: puffer.fertig(), farbe: puffer.nummern.slice(0, puffer.ne), grundfarben: puffer.grundfarben,
      rollen: puffer.grundfarben.map((c) => (innenFarben.has(c) ? 1 : 0)) };
  } finally {
    werkPuffer.farbe = puffer;
  }
}

// Der Rohrkörper mit der Helligkeit `hell`: Orte und Indizes bleiben, die Farben sind die Grundfarben
// (oder `eigene` [außen, innen] nach ihrer Rolle) mal hell (dieselbe Rechnung wie in rohrNetz). Umgefärbt wird im selben Feld: erreichbar ist nur das
// zuletzt gefärbte Stück (ein Platz je Teil), ältere Stücke dienen nur noch als Vergleich beim
// Nachladen. Darum ist das Stück ein neues Objekt, damit das Nachladen es schreibt.
function rohrGefaerbt(grund, hell, eigene = null) {
  const ecken = grund.stueck.ecken;
  const farben = eigene ? grund.rollen.map((r) => mul(eigene[r], hell)) : grund.grundfarben.map((c) => mul(c, hell));
  const nummern = grund.farbe;
  for (let v = 0, o = 6; v < nummern.length; v++, o += 9) {
    const f = farben[nummern[v]];
    ecken[o] = f[0]; ecken[o + 1] = f[1]; ecken[o + 2] = f[2];
  }
  grund.stueck = { ecken, indizes: grund.stueck.indizes, an: true };
  return grund.stueck;
}

const SYMBOL_STAENDE = 4;

// Die Kugeln der Symbole einer Leitung als ein Block zu je sieben Zahlen, alle in einer Feinheit N:
// doppelt genau, wie sie die schlichte Eckenliste braucht, und als Floats zum Hochladen.
function symbolBlock(l, gewaehlt, orte) {
  const werte = [];
  let N = gewaehlt ? 8 : 6;
  leitungSymbole(l, gewaehlt, (k, e, ra) => orte[k] || (orte[k] = markerPos(l, e, ra)), (c, r, farbe, n) => {
    N = n;
    werte.push(c[0], c[1], c[2], r, farbe[0], farbe[1], farbe[2]);
  });
  return { N, daten: Float64Array.from(werte), gpu: Float32Array.from(werte) };
}

// Ganzer Neubau aus dem Projekt: verwirft alle gespeicherten Teile. Er ist die Bezugsgröße, an der
// sich das Nachführen misst, und läuft nach jeder Änderung der Projektdaten.
function buildMesh() {
  netzSpeicher = neuerNetzSpeicher();
  netzAktuell = netzBauen(netzSpeicher);
  netzHochladen(netzAktuell);
}

// Nach Auswahl, Modus, Schalter oder Filter: nur Teile mit geänderten Eingaben werden neu gebaut
// und in den Puffer geschrieben. Ein anderes Projekt baut alles neu.
function netzAktualisieren() {
  if (!netzSpeicher || netzSpeicher.P !== P || netzSpeicher.teile.length !== leitungen().length) {
    buildMesh();
    return;
  }
  const alt = netzAktuell;
  netzAktuell = netzBauen(netzSpeicher);
  netzNachladen(alt, netzAktuell);
}
