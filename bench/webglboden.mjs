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
// Die Ecken liegen zeilenweise der Reihe nach über dem Bild, je Ecke etwa ein Drittel Pixel weiter;
// Dreieck t eines Abschnitts nimmt die Ecken j, j+1, j+2, j gleichmäßig mit t von 0 bis n − 3. So sind die
// Dreiecke kleiner als ein Pixel, und aufeinanderfolgende teilen ihre Ecken: jede Ecke wird einmal
// gerechnet, jedes Dreieck aufgesetzt, kaum Fläche gefüllt. Das ist eine untere Grenze für jedes Netz
// mit so vielen Ecken und Indizes.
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
  const schritt = 2 / Math.max(breite, hoehe) / 10;
  const spalten = Math.ceil(Math.sqrt((ecken * breite) / hoehe)), zeilen = Math.ceil(ecken / spalten);
  for (let von = 0, ivon = 0; von < ecken; von += ABSCHNITT) {
    const n = Math.min(ABSCHNITT, ecken - von);
    // Die Indizes im Verhältnis der Ecken auf die Abschnitte, je ein Vielfaches von 3.
    const bis = von + n >= ecken ? indizes : Math.min(indizes, Math.round((indizes * (von + n)) / ecken / 3) * 3);
    const ni = bis - ivon;
    ivon = bis;
    const e = new Float32Array(n * 9);
    for (let k = 0; k < n; k++) {
      const i = von + k, o = k * 9;
      e[o] = ((i % spalten) / spalten) * 2 - 1;
      e[o + 1] = (Math.floor(i / spalten) / zeilen) * 2 - 1 + (i % 2) * schritt;
    }
    const idx = new Uint32Array(ni), dreiecke = ni / 3, weit = Math.max(0, n - 3);
    for (let t = 0; t < dreiecke; t++) {
      const j = Math.floor((t * weit) / Math.max(1, dreiecke - 1));
      idx[3 * t] = j;
      idx[3 * t + 1] = Math.min(j + 1, n - 1);
      idx[3 * t + 2] = Math.min(j + 2, n - 1);
    }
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
