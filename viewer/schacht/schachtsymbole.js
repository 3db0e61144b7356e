// schachtsymbole.js – der Schacht im Plan: der gewählte hebt sich mit hellen Ringen ab, und im Modus
// „Schäden“ stehen seine Feststellungen als Kugeln an der Schachtwand, in ihrer Tiefe und Lage, gefärbt
// und gefiltert wie die der Leitungen.
'use strict';

const SCHACHT_FARBE_GEWAEHLT = [0.33, 0.91, 0.82];

// Ringe an Deckel und Sohle und Stäbe dazwischen für den gewählten Schacht.
function schachtHervorheben(bs) {
  const s = selSchacht >= 0 ? schaechte()[selSchacht] : null;
  if (!s || !Array.isArray(s.mitte)) return;
  const [mx, my, mz] = s.mitte, rad = Number(s.radius), sohle = Number(s.sohle);
  if (!(rad > 0)) return;
  for (const z of isFinite(sohle) ? [mz, sohle] : [mz]) {
    const ring = [];
    for (let k = 0; k <= 32; k++) ring.push([mx + rad * Math.cos((k * Math.PI) / 16), my + rad * Math.sin((k * Math.PI) / 16), z]);
    bs.line(ring, 0.05, SCHACHT_FARBE_GEWAEHLT);
  }
  if (!isFinite(sohle)) return;
  for (let k = 0; k < 8; k++) {
    const x = mx + rad * Math.cos((k * Math.PI) / 4), y = my + rad * Math.sin((k * Math.PI) / 4);
    bs.cyl([x, y, sohle], [x, y, mz], 0.03, SCHACHT_FARBE_GEWAEHLT, 5);
  }
}

// Größe der Kugel einer Schachtfeststellung: wie bei den Leitungen kleiner am Umfang, kleiner an
// nicht gewählten Schächten, etwas größer mit Klasse.
function schachtKugelRadius(s, e, gewaehlt) {
  const grund = Math.max(0.06, 0.16 * (Number(s.radius) || 0.5));
  const mitKlasse = e.klasse !== undefined && e.klasse !== null && e.klasse !== '';
  return grund * (Array.isArray(e.uhr) && e.uhr.length ? 1 : 1.6) * (gewaehlt ? 1 : 0.6) * (mitKlasse ? 1.15 : 1);
}

// Je Feinheit ein Block zu je sieben Zahlen (Mitte, Radius, Farbe): der gewählte Schacht mit der
// gewählten Inspektion in Feinheit 8, die übrigen mit ihrer neuesten in 6.
function schachtKugelBloecke() {
  const werte = { 6: [], 8: [] };
  schaechte().forEach((s, i) => {
    if (!s || !Array.isArray(s.mitte)) return;
    const gewaehlt = i === selSchacht;
    const insp = gewaehlt ? gewaehlteInspektion() : neuesteSchachtInspektion(s);
    const w = werte[gewaehlt ? 8 : 6];
    const abstand = Number(s.radius) > 0 ? Number(s.radius) : 0.5;
    for (const e of feststellungen(insp)) {
      const farbe = symbolFarbe(e);
      if (!farbe) continue;
      const c = schachtWandPunkt(s, e, abstand);
      w.push(c[0], c[1], c[2], schachtKugelRadius(s, e, gewaehlt), farbe[0], farbe[1], farbe[2]);
    }
  });
  return [6, 8].map((N) => ({ N, daten: Float64Array.from(werte[N]), gpu: Float32Array.from(werte[N]) }));
}

// Die Blöcke bleiben, bis sich Projekt, Auswahl oder Filter ändern.
let schachtKugelStand = { schluessel: null, bloecke: [] };
beimVergessen(() => { schachtKugelStand = { schluessel: null, bloecke: [] }; });

function schachtKugeln() {
  const schluessel = [P, P && P.schaechte, selSchacht, selInspektion, JSON.stringify(ANS.sk)];
  if (!schachtKugelStand.schluessel || !gleicheSchluessel(schachtKugelStand.schluessel, schluessel)) {
    schachtKugelStand = { schluessel, bloecke: schachtKugelBloecke() };
  }
  return schachtKugelStand.bloecke;
}

(function schachtsymboleEinrichten() {
  beitragen('auswahlNetz', { schluessel: () => [P, P && P.schaechte, selSchacht], bauen: schachtHervorheben });
  beitragen('symbolKugeln', () => schachtKugeln());
})();
