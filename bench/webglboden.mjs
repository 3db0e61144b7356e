// webglboden.mjs – der Boden jedes WebGL-Betrachters für dasselbe Bild: project.json holen und parsen,
// typisierte Felder mit so vielen Ecken (36 Bytes wie im Plan) und Indizes füllen, wie das Netz der
// Seite hat, hinaufladen, einmal mit einem einzeiligen Shader zeichnen und ein Pixel lesen (wartet,
// bis das Bild fertig ist). Läuft in einer leeren Seite; die Seite des Plans liefert nur die Zahlen.

// In der Seite des Plans nach dem ersten Bild: was ihre Puffer halten und ein Bild zeichnet.
// ecken: Ecken der Abschnitte, die Instanzen der Kugeln (je 7 Floats, auf Ecken zu 9 umgerechnet)
// und die Gebäude; indizes: gezeichnete Indizes der Abschnitte und der Kugeln (Vorlage × Instanzen)
// und die Ecken der Gebäude (drawArrays zählt wie ein Index je Ecke).
export function netzZahlenDerSeite() {
  let ecken = 0, indizes = 0, instanzFloats = 0;
  if (gpuNetz) {
    for (const a of gpuNetz.abschnitte) {
      ecken += a.ecken;
      for (const [, n] of a.bereiche) indizes += n;
    }
    for (const N of [6, 8]) {
      const v = kugelVorlagen[N];
      if (!v || !v.n) continue;
      instanzFloats += v.n * 7;
      indizes += v.anzahl * v.n;
    }
  } else {
    ecken = indizes = vertCount;
  }
  ecken += Math.ceil(instanzFloats / 9) + (GEB3D.anzahl || 0);
  indizes += GEB3D.anzahl || 0;
  indizes -= indizes % 3;
  return { ecken, indizes, breite: gl.drawingBufferWidth, hoehe: gl.drawingBufferHeight };
}

// In der leeren Seite: die Zeit in ms vom Holen von project.json bis zum gelesenen Pixel, dazu die
// Teile. Wie im Plan höchstens 2^22 Ecken je Puffer (SwiftShader lehnt Puffer über etwa 1 GB ab).
// Die Dreiecke sind ein Zehntel Pixel groß und liegen der Reihe nach zeilenweise über dem Bild wie
// die Körper eines Netzes, dessen Dreiecke aus der Ferne klein sind: das Zeichnen muss jede Ecke
// rechnen und jedes Dreieck aufsetzen, aber kaum Flächen füllen; so ist der Boden eine untere Grenze.
export async function webglBoden({ url, ecken, indizes, breite, hoehe }) {
  const ABSCHNITT = 1 << 22;
  const c = document.createElement('canvas');
  c.width = breite;
  c.height = hoehe;
  document.body.append(c);
  const g = c.getContext('webgl', { antialias: true });
  if (!g || !g.getExtension('OES_element_index_uint')) return { fehler: 'WebGL oder OES_element_index_uint fehlt' };
  const shader = (art, text) => {
    const s = g.createShader(art);
    g.shaderSource(s, text);
    g.compileShader(s);
    return s;
  };
  const prog = g.createProgram();
  g.attachShader(prog, shader(g.VERTEX_SHADER, 'attribute vec3 p; void main() { gl_Position = vec4(p, 1.0); }'));
  g.attachShader(prog, shader(g.FRAGMENT_SHADER, 'void main() { gl_FragColor = vec4(1.0); }'));
  g.linkProgram(prog);
  g.useProgram(prog);
  g.enable(g.DEPTH_TEST);

  const t0 = performance.now();
  const projekt = await (await fetch(url)).json();
  const tJson = performance.now();
  const abschnitte = [];
  const px = 2 / Math.max(breite, hoehe), schritt = px / 10;
  // Gruppen (je drei Ecken) je Zeile, so dass alle Gruppen das Bild einmal überdecken.
  const gruppenAlle = Math.max(1, Math.ceil(ecken / 3)), spalten = Math.ceil(Math.sqrt(gruppenAlle * breite / hoehe));
  const zeilen = Math.ceil(gruppenAlle / spalten);
  for (let von = 0, ivon = 0; von < ecken; von += ABSCHNITT) {
    const n = Math.min(ABSCHNITT, ecken - von);
    // Die Indizes im Verhältnis der Ecken auf die Abschnitte, je ein Vielfaches von 3.
    const bis = von + n >= ecken ? indizes : Math.min(indizes, Math.round((indizes * (von + n)) / ecken / 3) * 3);
    const ni = bis - ivon;
    ivon = bis;
    const e = new Float32Array(n * 9);
    for (let k = 0; k < n; k++) {
      const d = ((von + k) / 3) | 0, o = k * 9;
      e[o] = ((d % spalten) / spalten) * 2 - 1 + (k % 3 === 1 ? schritt : 0);
      e[o + 1] = (((d / spalten) | 0) / zeilen) * 2 - 1 + (k % 3 === 2 ? schritt : 0);
      e[o + 2] = 0;
    }
    // Dreieck t nimmt die drei Ecken der Gruppe t (reihum, wenn es mehr Dreiecke als Gruppen gibt).
    const idx = new Uint32Array(ni), gruppen = Math.max(1, Math.floor(n / 3));
    for (let k = 0; k < ni; k++) idx[k] = (((k / 3) | 0) % gruppen) * 3 + (k % 3);
    const buf = g.createBuffer(), ibuf = g.createBuffer();
    g.bindBuffer(g.ARRAY_BUFFER, buf);
    g.bufferData(g.ARRAY_BUFFER, e, g.STATIC_DRAW);
    g.bindBuffer(g.ELEMENT_ARRAY_BUFFER, ibuf);
    g.bufferData(g.ELEMENT_ARRAY_BUFFER, idx, g.STATIC_DRAW);
    abschnitte.push({ buf, ibuf, ni });
  }
  const tHoch = performance.now();
  g.clear(g.COLOR_BUFFER_BIT | g.DEPTH_BUFFER_BIT);
  const p = g.getAttribLocation(prog, 'p');
  g.enableVertexAttribArray(p);
  for (const a of abschnitte) {
    g.bindBuffer(g.ARRAY_BUFFER, a.buf);
    g.vertexAttribPointer(p, 3, g.FLOAT, false, 36, 0);
    g.bindBuffer(g.ELEMENT_ARRAY_BUFFER, a.ibuf);
    g.drawElements(g.TRIANGLES, a.ni, g.UNSIGNED_INT, 0);
  }
  const pixel = new Uint8Array(4);
  g.readPixels(0, 0, 1, 1, g.RGBA, g.UNSIGNED_BYTE, pixel);
  const t1 = performance.now();
  return {
    gesamt: t1 - t0, json: tJson - t0, fuellen: tHoch - tJson, zeichnen: t1 - tHoch,
    leitungen: projekt.leitungen.length, fehlerGl: g.getError(),
  };
}
