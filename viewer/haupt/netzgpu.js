// netzgpu.js – bringt das Netz in die Puffer des Plans und zeichnet es: die Stücke der Reihe nach in
// Abschnitten aus Eckpunktpuffer mit 32-Bit-Indexliste, die Schadenssymbole als Instanzen zweier
// Kugelvorlagen. Fehlt eine der beiden Erweiterungen, bleibt die schlichte Eckenliste mit drawArrays.
'use strict';

let planErw = null;     // { inst } mit OES_element_index_uint und ANGLE_instanced_arrays, sonst null
// Was in den Puffern steht: alle Stücke, je Abschnitt seine Puffer, Stücke, ihre Lage, Platz und
// Zeichenbereiche; platzE und platzI zählen über alle Abschnitte.
let gpuNetz = null;
// Höchstens so viele Ecken je Abschnitt (ein Stück, das allein mehr hat, bekommt einen für sich).
// Einen Puffer über etwa 1 GB lehnt WebGL ab (SwiftShader: INVALID_VALUE); Hausanschlüsse mit
// Tausenden Achspunkten bringen ein großes Projekt auf über 30 Millionen Ecken, und ohne Abschnitte
// fehlte dann der ganze Plan. 2^22 Ecken sind 151 MB.
let NETZ_ABSCHNITT_ECKEN = 1 << 22;
const kugelVorlagen = {};   // Feinheit N → Puffer der Vorlage und der Instanzen

function planErweiterungen(g) {
  const uint = g.getExtension('OES_element_index_uint'), inst = g.getExtension('ANGLE_instanced_arrays');
  return uint && inst ? { inst } : null;
}

// Erste Ecke und erster Index jedes Stücks im Puffer.
function netzLage(stuecke) {
  const basis = [], start = [];
  let e = 0, i = 0;
  for (const s of stuecke) {
    basis.push(e); start.push(i);
    e += s.ecken.length / 9;
    i += s.indizes.length;
  }
  return { basis, start, ecken: e, indizes: i };
}

// Schreibt ein Stück an seinen Platz in den gebundenen Puffern; seine Indizes zählen ab der ersten
// Ecke des Stücks. Die verschobenen Indizes entstehen in einem Feld, das bleibt: sonst käme jedes
// Stück als neue Kopie.
let indexFeld = new Uint32Array(0);
function stueckSchreiben(s, basis, start) {
  gl.bufferSubData(gl.ARRAY_BUFFER, basis * 36, s.ecken);
  const n = s.indizes.length;
  let idx = s.indizes;
  if (basis) {
    if (indexFeld.length < n) indexFeld = new Uint32Array(Math.max(n, indexFeld.length * 2));
    idx = indexFeld.subarray(0, n);
    indizesVerschieben(s.indizes, basis, idx, 0);
  }
  gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, start * 4, idx);
}

// Die Indizes eines Stücks, dessen Ecken ab `basis` liegen, nach ziel ab start.
function indizesVerschieben(quelle, basis, ziel, start) {
  if (!basis) {
    ziel.set(quelle, start);
    return;
  }
  for (let k = 0; k < quelle.length; k++) ziel[start + k] = quelle[k] + basis;
}

// Die Stücke der Reihe nach in Abschnitte zu höchstens NETZ_ABSCHNITT_ECKEN Ecken: je Abschnitt
// [von, bis). Ohne Stücke ein leerer Abschnitt.
function netzAbschnitte(stuecke) {
  const aus = [];
  let von = 0, e = 0;
  stuecke.forEach((s, i) => {
    const n = s.ecken.length / 9;
    if (i > von && e + n > NETZ_ABSCHNITT_ECKEN) { aus.push([von, i]); von = i; e = 0; }
    e += n;
  });
  aus.push([von, stuecke.length]);
  return aus;
}

// Ein Abschnitt ganz neu in seine Puffer, mit etwas Platz, damit angehängte Stücke (Pfeile,
// Maßnahmen) ihn nicht gleich wieder neu anlegen; der Platz dahinter bleibt 0. Kleine Stücke
// sammeln sich in einem Zwischenfeld und gehen gemeinsam hinauf (Tausende kleine bufferSubData
// kosten beim Öffnen großer Projekte viel), große gehen aus ihren eigenen Feldern hinauf: ein Feld
// für den ganzen Abschnitt anzulegen und zu füllen kostete bei langen Achsen mehr als ihr Erzeugen.
let SAMMEL_ECKEN = 1 << 16, SAMMEL_INDIZES = 1 << 18;
let sammelEcken = new Float32Array(0), sammelIndizes = new Uint32Array(0);

function abschnittVoll(puffer, stuecke, von, bis) {
  const teil = stuecke.slice(von, bis);
  const lage = netzLage(teil);
  const platzE = Math.ceil(lage.ecken * 1.125) + 1024, platzI = Math.ceil(lage.indizes * 1.125) + 1024;
  gl.bindBuffer(gl.ARRAY_BUFFER, puffer.buf);
  gl.bufferData(gl.ARRAY_BUFFER, platzE * 36, gl.STATIC_DRAW);
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, puffer.ibuf);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, platzI * 4, gl.STATIC_DRAW);
  if (sammelEcken.length !== SAMMEL_ECKEN * 9) sammelEcken = new Float32Array(SAMMEL_ECKEN * 9);
  if (sammelIndizes.length !== SAMMEL_INDIZES) sammelIndizes = new Uint32Array(SAMMEL_INDIZES);
  // Gesammelt sind e Ecken und i Indizes ab Stück `erstes`.
  let erstes = 0, e = 0, i = 0;
  const hinauf = () => {
    if (!e && !i) return;
    gl.bufferSubData(gl.ARRAY_BUFFER, lage.basis[erstes] * 36, sammelEcken.subarray(0, e * 9));
    gl.bufferSubData(gl.ELEMENT_ARRAY_BUFFER, lage.start[erstes] * 4, sammelIndizes.subarray(0, i));
    e = 0;
    i = 0;
  };
  teil.forEach((s, k) => {
    const ne = s.ecken.length / 9, ni = s.indizes.length;
    if (ne > SAMMEL_ECKEN || ni > SAMMEL_INDIZES) {
      hinauf();
      stueckSchreiben(s, lage.basis[k], lage.start[k]);
      return;
    }
    if (e + ne > SAMMEL_ECKEN || i + ni > SAMMEL_INDIZES) hinauf();
    if (!e && !i) erstes = k;
    sammelEcken.set(s.ecken, e * 9);
    indizesVerschieben(s.indizes, lage.basis[k], sammelIndizes, i);
    e += ne;
    i += ni;
  });
  hinauf();
  return { buf: puffer.buf, ibuf: puffer.ibuf, von, bis, stuecke: teil, ...lage, platzE, platzI };
}

// Schreibt nur, was sich im Abschnitt geändert hat: Stücke am selben Platz werden überschrieben; ab
// dem ersten, dessen Größe sich ändert, rücken die folgenden nach. Reicht der Platz nicht, neu.
function abschnittNachladen(a, stuecke, von, bis) {
  const teil = stuecke.slice(von, bis);
  const lage = netzLage(teil);
  if (lage.ecken > a.platzE || lage.indizes > a.platzI) return abschnittVoll(a, stuecke, von, bis);
  gl.bindBuffer(gl.ARRAY_BUFFER, a.buf);
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, a.ibuf);
  let verschoben = false;
  teil.forEach((s, i) => {
    const alt = a.stuecke[i];
    if (!verschoben && alt === s) return;
    stueckSchreiben(s, lage.basis[i], lage.start[i]);
    if (!alt || alt.ecken.length !== s.ecken.length || alt.indizes.length !== s.indizes.length) verschoben = true;
  });
  return { buf: a.buf, ibuf: a.ibuf, von, bis, stuecke: teil, ...lage, platzE: a.platzE, platzI: a.platzI };
}

const neuePuffer = () => ({ buf: gl.createBuffer(), ibuf: gl.createBuffer() });

// Der neue Stand aus den Abschnitten; Puffer nicht mehr gebrauchter Abschnitte werden freigegeben.
function netzStand(netz, abschnitte, alte) {
  for (const a of alte.slice(abschnitte.length)) { gl.deleteBuffer(a.buf); gl.deleteBuffer(a.ibuf); }
  let platzE = 0, platzI = 0;
  for (const a of abschnitte) { platzE += a.platzE; platzI += a.platzI; }
  gpuNetz = { stuecke: netz.stuecke.slice(), abschnitte, platzE, platzI };
  netzRest(netz);
}

function kugelVorlage(N) {
  if (kugelVorlagen[N]) return kugelVorlagen[N];
  const gitter = kugelGitter(N);
  const ecken = new Float32Array(gitter.length * 9);
  gitter.forEach((d, k) => ecken.set([0, 0, 0, d[0], d[1], d[2], 0, 0, 0], k * 9));
  const idx = [];
  kugelDreiecke(N, (i, j) => i * (N + 1) + j, (i) => idx.push(i));
  const v = { ecken: gl.createBuffer(), indizes: gl.createBuffer(), inst: gl.createBuffer(), anzahl: idx.length, n: 0 };
  gl.bindBuffer(gl.ARRAY_BUFFER, v.ecken);
  gl.bufferData(gl.ARRAY_BUFFER, ecken, gl.STATIC_DRAW);
  gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, v.indizes);
  gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, new Uint16Array(idx), gl.STATIC_DRAW);
  kugelVorlagen[N] = v;
  return v;
}

// Zeichenbereiche aus den gezeichneten Stücken (benachbarte zusammengefasst) und die Instanzen der
// Kugeln: je Kugel Mitte, Radius und Farbe, sieben Zahlen.
function netzRest(netz) {
  for (const a of gpuNetz.abschnitte) {
    const bereiche = [];
    a.stuecke.forEach((s, i) => {
      if (!netz.an[a.von + i] || !s.indizes.length) return;
      const anfang = a.start[i], letzter = bereiche[bereiche.length - 1];
      if (letzter && letzter[0] + letzter[1] === anfang) letzter[1] += s.indizes.length;
      else bereiche.push([anfang, s.indizes.length]);
    });
    a.bereiche = bereiche;
  }
  for (const N of [6, 8]) {
    const bloecke = netz.kugeln[N];
    if (!bloecke.length && !kugelVorlagen[N]) continue;
    const v = kugelVorlage(N);
    // Dieselben Blöcke wie zuletzt: die Instanzen im Puffer stimmen schon.
    if (v.bloecke && gleicheSchluessel(v.bloecke, bloecke)) continue;
    const n = netz.kugelZahl(N);
    const d = new Float32Array(n * 7);
    let o = 0;
    for (const { gpu } of bloecke) { d.set(gpu, o); o += gpu.length; }
    gl.bindBuffer(gl.ARRAY_BUFFER, v.inst);
    gl.bufferData(gl.ARRAY_BUFFER, d, gl.STATIC_DRAW);
    v.n = n;
    v.bloecke = bloecke.slice();
  }
}

// Alles neu in die Puffer; vorhandene Puffer werden weiterbenutzt.
function netzVoll(netz) {
  const alte = gpuNetz ? gpuNetz.abschnitte : [];
  const abschnitte = netzAbschnitte(netz.stuecke).map(([von, bis], k) => abschnittVoll(alte[k] || neuePuffer(), netz.stuecke, von, bis));
  netzStand(netz, abschnitte, alte);
}

function netzHochladen(netz) {
  vertCount = netz.length / 9;
  if (!gl) return;
  if (planErw) { netzVoll(netz); return; }
  if (gpuNetz) for (const a of gpuNetz.abschnitte) { gl.deleteBuffer(a.buf); gl.deleteBuffer(a.ibuf); }
  gpuNetz = null;
  gl.bindBuffer(gl.ARRAY_BUFFER, buf);
  gl.bufferData(gl.ARRAY_BUFFER, netz.eben(), gl.STATIC_DRAW);
}

// Schreibt je Abschnitt nur, was sich geändert hat. Die Einteilung bleibt gleich, solange die
// Stücke ihre Größe behalten (Auswahl, Filter, Beschriftung); sonst ändern sich nur die
// Abschnitte ab der ersten Verschiebung.
function netzNachladen(alt, neu) {
  vertCount = neu.length / 9;
  if (!gl) return;
  if (!planErw || !gpuNetz) { netzHochladen(neu); return; }
  const alte = gpuNetz.abschnitte;
  const abschnitte = netzAbschnitte(neu.stuecke).map(([von, bis], k) =>
    (alte[k] ? abschnittNachladen(alte[k], neu.stuecke, von, bis) : abschnittVoll(neuePuffer(), neu.stuecke, von, bis)));
  netzStand(neu, abschnitte, alte);
}

function attributZeigen(name, groesse, schritt, offset, teiler) {
  gl.enableVertexAttribArray(loc[name]);
  gl.vertexAttribPointer(loc[name], groesse, gl.FLOAT, false, schritt, offset);
  if (planErw) planErw.inst.vertexAttribDivisorANGLE(loc[name], teiler);
}

// Eine Ecke im Puffer: 36 Bytes, je drei Floats Ort (p), Normale (n) und Farbe (c). Jeder Puffer des
// Plans hat diese Lage; gezeigt wird sie nur hier.
function eckenZeigen() {
  for (const [name, offset] of [['p', 0], ['n', 12], ['c', 24]]) attributZeigen(name, 3, 36, offset, 0);
}

// Der Zeichenteil eines Bildes; danach gilt wieder die Lage, die die Beiträge an „zeichnen“ erwarten:
// kein Teiler, Attribut o aus (konstant 0).
function netzZeichnen() {
  gl.bindBuffer(gl.ARRAY_BUFFER, buf);
  eckenZeigen();
  if (!planErw) {
    if (vertCount > 0) gl.drawArrays(gl.TRIANGLES, 0, vertCount);
    return;
  }
  if (!gpuNetz) return;
  for (const a of gpuNetz.abschnitte) {
    if (!a.bereiche.length) continue;
    gl.bindBuffer(gl.ARRAY_BUFFER, a.buf);
    for (const [name, offset] of [['p', 0], ['n', 12], ['c', 24]]) attributZeigen(name, 3, 36, offset, 0);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, a.ibuf);
    for (const [anfang, n] of a.bereiche) gl.drawElements(gl.TRIANGLES, n, gl.UNSIGNED_INT, anfang * 4);
  }
  for (const N of [6, 8]) {
    const v = kugelVorlagen[N];
    if (!v || !v.n) continue;
    gl.bindBuffer(gl.ARRAY_BUFFER, v.ecken);
    attributZeigen('p', 3, 36, 0, 0);
    attributZeigen('n', 3, 36, 12, 0);
    gl.bindBuffer(gl.ARRAY_BUFFER, v.inst);
    attributZeigen('o', 4, 28, 0, 1);
    attributZeigen('c', 3, 28, 16, 1);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, v.indizes);
    planErw.inst.drawElementsInstancedANGLE(gl.TRIANGLES, v.anzahl, gl.UNSIGNED_SHORT, 0, v.n);
    planErw.inst.vertexAttribDivisorANGLE(loc.o, 0);
    planErw.inst.vertexAttribDivisorANGLE(loc.c, 0);
    gl.disableVertexAttribArray(loc.o);
  }
}
