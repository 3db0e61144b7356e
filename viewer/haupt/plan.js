// plan.js – zeichnet den Plan mit WebGL 1: ein Programm, statische Puffer mit Indexlisten,
// die Schadenssymbole als Instanzen einer Kugel, Bilder nur auf Anforderung.
'use strict';

const canvas = $('#gl');
let gl = null, prog = null, loc = null, buf = null;
let vertCount = 0;
let M = null;
const cam = { yaw: -0.6, pitch: 0.75, dist: 40, target: [0, 0, 0] };
let frameReq = 0;
let frames = 0;
// Was das erste Bild nicht braucht, aber in WebKit GStreamer auf dem Hauptfaden der Seite startet
// (Videos, Abfrage der Codecs): läuft erst nach dem ersten Bild, danach sofort; ohne WebGL gibt es
// kein Bild, worauf zu warten wäre.
const nachErstemBildListe = [];
function nachErstemBild(f) {
  if (frames > 0 || !gl) f();
  else nachErstemBildListe.push(f);
}

const VERTEX_SHADER = `
attribute vec3 p;
attribute vec3 n;
attribute vec3 c;
attribute vec4 o;
uniform mat4 m;
varying vec3 vn;
varying vec3 vc;
void main() {
  // o: Mitte und Radius einer Kugelinstanz (die Vorlage hat p = 0 und n = Richtung); sonst 0.
  gl_Position = m * vec4(p + o.xyz + n * o.w, 1.0);
  vn = n;
  vc = c;
}`;

// Der Betrag des Skalarprodukts beleuchtet beide Seiten gleich: Innenwände und Flächen jeder Windung.
const FRAGMENT_SHADER = `
precision mediump float;
uniform float al;
varying vec3 vn;
varying vec3 vc;
void main() {
  vec3 licht = normalize(vec3(0.3, 0.5, 0.8));
  float l = 0.35 + 0.65 * abs(dot(normalize(vn), licht));
  gl_FragColor = vec4(vc * l, al);
}`;

function shader(g, art, text) {
  const s = g.createShader(art);
  g.shaderSource(s, text);
  g.compileShader(s);
  if (!g.getShaderParameter(s, g.COMPILE_STATUS)) throw new Error('Shader: ' + g.getShaderInfoLog(s));
  return s;
}

// Ein Programm aus zwei Shadern im Kontext g; auch die Innenansicht baut ihres so.
function programm(g, vertex, fragment) {
  const p = g.createProgram();
  g.attachShader(p, shader(g, g.VERTEX_SHADER, vertex));
  g.attachShader(p, shader(g, g.FRAGMENT_SHADER, fragment));
  g.linkProgram(p);
  if (!g.getProgramParameter(p, g.LINK_STATUS)) throw new Error('Shader: ' + g.getProgramInfoLog(p));
  return p;
}

function glStarten() {
  try {
    gl = canvas.getContext('webgl', { antialias: true });
  } catch (_) {
    gl = null;
  }
  if (!gl) return;
  prog = programm(gl, VERTEX_SHADER, FRAGMENT_SHADER);
  loc = {
    p: gl.getAttribLocation(prog, 'p'), n: gl.getAttribLocation(prog, 'n'), c: gl.getAttribLocation(prog, 'c'),
    o: gl.getAttribLocation(prog, 'o'), m: gl.getUniformLocation(prog, 'm'), al: gl.getUniformLocation(prog, 'al'),
  };
  gl.vertexAttrib4f(loc.o, 0, 0, 0, 0);
  buf = gl.createBuffer();
  planErw = planErweiterungen(gl);
}

// Senkrechter Öffnungswinkel der Kamera (Bogenmaß).
const SICHTWINKEL = 0.8;

// Ort der Kamera: im Abstand cam.dist vom Ziel, nach Richtung und Neigung.
function kameraAuge() {
  const cp = Math.cos(cam.pitch);
  return add(cam.target, mul([cp * Math.cos(cam.yaw), cp * Math.sin(cam.yaw), Math.sin(cam.pitch)], cam.dist));
}

// Matrizen spaltenweise: Zeile r, Spalte c an Index c * 4 + r.
function persp(f, a, n, fa) {
  const t = 1 / Math.tan(f / 2);
  return [t / a, 0, 0, 0, 0, t, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, (2 * fa * n) / (n - fa), 0];
}

function look(e, t, u) {
  const z = unit(sub(e, t)), x = unit(cross(u, z)), y = cross(z, x);
  return [x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x, e), -dot(y, e), -dot(z, e), 1];
}

function mm(A, B) {
  const C = new Array(16).fill(0);
  for (let c = 0; c < 4; c++) {
    for (let r = 0; r < 4; r++) {
      let s = 0;
      for (let k = 0; k < 4; k++) s += A[k * 4 + r] * B[c * 4 + k];
      C[c * 4 + r] = s;
    }
  }
  return C;
}

// Pixelort eines Weltpunkts im Canvas und sein w (> 0: vor der Kamera).
function project(p) {
  const x = M[0] * p[0] + M[4] * p[1] + M[8] * p[2] + M[12];
  const y = M[1] * p[0] + M[5] * p[1] + M[9] * p[2] + M[13];
  const w = M[3] * p[0] + M[7] * p[1] + M[11] * p[2] + M[15];
  return [(x / w * 0.5 + 0.5) * canvas.width, (1 - (y / w * 0.5 + 0.5)) * canvas.height, w];
}

// Rahmt alle Achsen und Umrisse. Ein Punkt ohne drei Zahlen zählt nicht mit; eine Ausdehnung, die
// keine Zahl mehr ist, ließe die Kamera nur NaN rechnen: dann bleibt sie, wo sie ist.
function fitView() {
  const punkte = [...leitungen().flatMap((l) => liste(l.achse)), ...liste(P && P.gebaeude).flatMap((g) => liste(g))]
    .filter((p) => Array.isArray(p) && [0, 1, 2].every((k) => Number.isFinite(p[k])));
  if (!punkte.length) return;
  const lo = [Infinity, Infinity, Infinity], hi = [-Infinity, -Infinity, -Infinity];
  for (const p of punkte) {
    for (let k = 0; k < 3; k++) {
      lo[k] = Math.min(lo[k], p[k]);
      hi[k] = Math.max(hi[k], p[k]);
    }
  }
  const mitte = mul(add(lo, hi), 0.5), weite = abstand(hi, lo);
  if (!isFinite(weite) || !mitte.every(isFinite)) return;
  cam.target = mitte;
  cam.dist = Math.max(5, weite);
}

function ansicht(art) {
  if (!P) return;
  fitView();
  if (art === 'oben') { cam.yaw = -Math.PI / 2; cam.pitch = 1.55; }
  else { cam.yaw = -0.6; cam.pitch = 0.75; }
  redraw();
}

// Die Zeichenfläche c folgt ihrer Anzeigegröße, höchstens mit doppelter Pixeldichte.
function zeichenflaecheAnpassen(c) {
  const d = Math.min(window.devicePixelRatio || 1, 2);
  const w = Math.max(1, Math.floor(c.clientWidth * d)), h = Math.max(1, Math.floor(c.clientHeight * d));
  if (c.width !== w || c.height !== h) {
    c.width = w;
    c.height = h;
  }
}

function resize() {
  zeichenflaecheAnpassen(canvas);
}

function draw() {
  // Ein Bild außer der Reihe (Messungen, Tests) macht ein angefordertes überflüssig; auf großen
  // Projekten kostet jedes Bild unter SwiftShader Sekunden.
  if (frameReq) cancelAnimationFrame(frameReq);
  frameReq = 0;
  resize();
  if (!gl) return;
  gl.viewport(0, 0, canvas.width, canvas.height);
  gl.clearColor(0, 0, 0, 0);
  gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
  if (!P) return;
  gl.enable(gl.DEPTH_TEST);
  gl.disable(gl.BLEND);
  gl.useProgram(prog);
  // Nah- und Fernebene wachsen erst über 500 m Abstand mit: ein ganzer Stadtteil liegt sonst hinter der Fernebene.
  const nah = Math.max(0.05, cam.dist / 10000), fern = Math.max(2000, 4 * cam.dist);
  M = mm(persp(SICHTWINKEL, canvas.width / canvas.height, nah, fern), look(kameraAuge(), cam.target, [0, 0, 1]));
  gl.uniformMatrix4fv(loc.m, false, new Float32Array(M));
  gl.uniform1f(loc.al, 1);
  netzZeichnen();
  beitraegeRufen('zeichnen');
  frames++;
  labelsZeichnen();
  if (frames === 1) setTimeout(() => { for (const f of nachErstemBildListe.splice(0)) f(); }, 0);
}

// Einzige Art, ein Bild anzufordern: Anforderungen bis zum nächsten Frame fallen zusammen.
function redraw() {
  if (!frameReq) frameReq = requestAnimationFrame(draw);
}

glStarten();
window.addEventListener('resize', redraw);
if (typeof ResizeObserver === 'function') new ResizeObserver(redraw).observe(canvas);
