// Die Gruppe viewer/innen/ hängt nur nach vorn ab: jede Datei nutzt von den Namen der Gruppe nur ihre
// eigenen und die der Dateien vor ihr. So kennt die Innenansicht die Sanierungsvorschau nicht; die
// Vorschau trägt sich in innenHaken ein. Gelesen wird der Quelltext, ohne Browser.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { WURZEL } from './hilfe.mjs';

// In der Reihenfolge der Abhängigkeiten: erst die Innenansicht, dann die Vorschau.
const GRUPPE = ['innen.js', 'innensync.js', 'innenplatz.js', 'innensyncautor.js', 'sanzustand.js', 'sanbilder.js', 'sanierung.js'];
const VORSCHAU = new Set(['sanzustand.js', 'sanbilder.js', 'sanierung.js']);

// Quelltext ohne Kommentare und ohne den Inhalt von Zeichenketten: ein Name in falls('…') ist ein
// Beitragspunkt, den es geben darf oder nicht, keine Abhängigkeit.
function nurCode(text) {
  let aus = '';
  for (let i = 0; i < text.length; i++) {
    const c = text[i];
    if (c === '/' && text[i + 1] === '/') {
      while (i < text.length && text[i] !== '\n') i++;
      aus += '\n';
    } else if (c === '/' && text[i + 1] === '*') {
      i = text.indexOf('*/', i + 2) + 1;
    } else if (c === '\'' || c === '"' || c === '`') {
      for (i++; i < text.length && text[i] !== c; i++) if (text[i] === '\\') i++;
      aus += c + c;
    } else {
      aus += c;
    }
  }
  return aus;
}

const NAME = '[A-Za-z_$][\\w$]*';
const DEKLARATION = new RegExp(`^(?:async\\s+)?(?:function\\s+|const\\s+|let\\s+)(${NAME})`, 'gm');

function datei(name) {
  const code = nurCode(readFileSync(join(WURZEL, 'viewer', 'innen', name), 'utf8'));
  const eigene = new Set([...code.matchAll(DEKLARATION)].map((m) => m[1]));
  // Genutzt: jeder Name, der nicht hinter einem Punkt steht und kein Schlüssel eines Objekts ist.
  const genutzt = new Set([...code.matchAll(new RegExp(`(?<![\\w$.])(${NAME})(?!\\s*:(?!:))`, 'g'))].map((m) => m[1]));
  return { name, eigene, genutzt };
}

test('Jede Datei der Gruppe nutzt nur Namen aus sich und den Dateien vor ihr', () => {
  const dateien = GRUPPE.map(datei);
  const woher = new Map();
  for (const d of dateien) for (const n of d.eigene) {
    assert.ok(!woher.has(n), `${n} in ${woher.get(n)} und ${d.name}`);
    woher.set(n, d.name);
  }
  const rueckwaerts = [];
  dateien.forEach((d, i) => {
    for (const n of d.genutzt) {
      const quelle = woher.get(n);
      if (quelle && GRUPPE.indexOf(quelle) > i) rueckwaerts.push(`${d.name} → ${quelle}: ${n}`);
    }
  });
  assert.deepEqual(rueckwaerts, []);
});

test('Die Innenansicht ruft die Vorschau nur über innenHaken, in den sich sanierung.js einträgt', () => {
  const dateien = GRUPPE.map(datei);
  const vorschauNamen = new Set(dateien.filter((d) => VORSCHAU.has(d.name)).flatMap((d) => [...d.eigene]));
  for (const d of dateien.filter((x) => !VORSCHAU.has(x.name))) {
    assert.deepEqual([...d.genutzt].filter((n) => vorschauNamen.has(n)), [], d.name);
  }
  const sanierung = nurCode(readFileSync(join(WURZEL, 'viewer', 'innen', 'sanierung.js'), 'utf8'));
  const eintrag = /Object\.assign\(innenHaken, \{([\s\S]*?)\n\}\);/.exec(sanierung);
  assert.ok(eintrag, 'sanierung.js trägt sich nicht in innenHaken ein');
  const schluessel = [...eintrag[1].matchAll(/^ {2}(\w+):/gm)].map((m) => m[1]).sort();
  const innen = nurCode(readFileSync(join(WURZEL, 'viewer', 'innen', 'innen.js'), 'utf8'));
  const angeboten = /const innenHaken = \{([\s\S]*?)\n\};/.exec(innen);
  assert.ok(angeboten, 'innen.js bietet innenHaken nicht an');
  assert.deepEqual(schluessel, [...angeboten[1].matchAll(/^ {2}(\w+):/gm)].map((m) => m[1]).sort());
});
