// Haken und Griffe der Seite: viewer/HAKEN.md nennt genau die window.__vl…-Namen, die die Quellen der
// Seite und das Brückenskript der Shell gebrauchen, jeden einmal und mit Setzer und Rufer.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL } from './hilfe.mjs';

const skripte = (ordner) => readdirSync(join(WURZEL, ordner)).filter((d) => d.endsWith('.js')).map((d) => join(ordner, d));
const QUELLEN = [...skripte('viewer'), ...skripte(join('viewer', 'haupt')), ...skripte(join('viewer', 'innen')),
  join('src', 'shell', 'bruecke.js')];

// Namen in einem Text: __vl allein oder mit angehängtem Namen, nicht als Teil eines längeren Worts.
const namenIn = (text) => new Set([...text.matchAll(/(?<![\w$])__vl[A-Za-z0-9]*(?![\w$])/g)].map((m) => m[0]));

function gelistet() {
  const zeilen = readFileSync(join(WURZEL, 'viewer', 'HAKEN.md'), 'utf8').split('\n').filter((z) => /^\| `__vl/.test(z));
  return zeilen.map((z) => {
    const spalten = z.split('|').slice(1, -1).map((s) => s.trim());
    return { name: spalten[0].replace(/`/g, ''), setzt: spalten[1], ruft: spalten[2] };
  });
}

test('HAKEN.md nennt jeden Namen der Quellen und keinen, den es nicht mehr gibt', () => {
  const inQuellen = new Map();
  for (const q of QUELLEN) {
    for (const n of namenIn(readFileSync(join(WURZEL, q), 'utf8'))) inQuellen.set(n, [...(inQuellen.get(n) || []), q]);
  }
  const liste = gelistet();
  const namen = liste.map((e) => e.name);
  assert.deepEqual(namen.filter((n, i) => namen.indexOf(n) !== i), [], 'doppelt gelistet');
  assert.deepEqual([...inQuellen.keys()].filter((n) => !namen.includes(n)).map((n) => n + ' in ' + inQuellen.get(n).join(', ')), [],
    'in den Quellen, aber nicht gelistet');
  assert.deepEqual(namen.filter((n) => !inQuellen.has(n)), [], 'gelistet, aber in keiner Quelle');
  for (const e of liste) assert.ok(e.setzt && e.ruft, e.name + ': Setzer und Rufer fehlen');
});

test('Die Namenssuche findet Haken und Griffe, aber keine längeren Wörter', () => {
  assert.deepEqual([...namenIn("window.__vl.state(); window.__vlInnen = 1; x__vlNicht; __vlGeb3dLaden(); 'a__vl'")],
    ['__vl', '__vlInnen', '__vlGeb3dLaden']);
});
