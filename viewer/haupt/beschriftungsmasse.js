// beschriftungsmasse.js – die Kästen der Beschriftungen im Layer #labels aus einmal gemessenen Maßen je
// Klasse und Text, und die Knöpfe der Werkzeugleiste als Hindernisse: ein Bild liest das Layout nur,
// wo ein Text neu ist oder sich geändert hat, was Größen ändern kann.
'use strict';

// Der Kasten einer Beschriftung relativ zu ihrem Anker hängt nur an Klasse und Text: die Stelle ist
// `left/top` des Ankers, die Verschiebung steht in der Klasse. Gemessen wird er relativ zum Layer.
// Der Browser setzt `left/top` auf Layout-Einheiten (1/64 px, zur Null hin), die Maße gelten ab dort.
const layoutEinheit = (px) => Math.trunc(px * 64) / 64;

// Maße je Schlüssel aus Klasse und Text: { dx, dy, w, h }; `stand` nennt, wofür sie gelten.
const beschriftungsMasse = { stand: '', masse: new Map(), hindernisse: null, leisteBeobachter: null };

// Schriften, die nachladen, ändern Breiten; ebenso neue Stile der Module, ein anderer Layer (Größe,
// Media- und Container-Abfragen) und eine andere Pixeldichte.
let schriftStand = 0;
if (document.fonts && document.fonts.addEventListener) document.fonts.addEventListener('loadingdone', () => { schriftStand++; });

const masseSchluessel = (b) => (b.klasse || '') + '\n' + geparst(b.text);

// Bringt den Stand der Maße auf den Layer (Größe in CSS-Pixeln: breite × hoehe, vor dem Setzen
// gelesen) und vergisst sie, wo etwas anderes gilt. Die Hindernisse vergisst auch jede Änderung
// an der Werkzeugleiste (Knöpfe, Texte, Sichtbarkeit) und ihr seitliches Rollen.
function masseStand(breite, hoehe) {
  const m = beschriftungsMasse;
  const stand = [breite, hoehe, window.devicePixelRatio || 1, document.styleSheets.length, schriftStand].join(' ');
  if (m.stand !== stand) {
    m.stand = stand;
    m.masse.clear();
    m.hindernisse = null;
  }
  const leiste = $('#toolbar');
  if (leiste && !m.leisteBeobachter && typeof MutationObserver === 'function') {
    m.leisteBeobachter = new MutationObserver(() => { m.hindernisse = null; });
    m.leisteBeobachter.observe(leiste, { subtree: true, childList: true, attributes: true, characterData: true });
    leiste.addEventListener('scroll', () => { m.hindernisse = null; }, { passive: true });
  }
  // Änderungen dieser Aufgabe meldet der Beobachter erst danach: hier schon abholen.
  if (m.leisteBeobachter && m.leisteBeobachter.takeRecords().length) m.hindernisse = null;
}

// Die Knöpfe der Werkzeugleiste relativ zum Layer (rahmen: sein Kasten im Fenster), gemerkt bis zur
// nächsten Änderung an der Leiste; wie entzerren sie misst, nur die mit Fläche.
function leistenHindernisse(rahmen) {
  const m = beschriftungsMasse;
  if (!m.hindernisse) {
    const leiste = $('#toolbar');
    m.hindernisse = leiste && !leiste.hidden ? ueberPlanKaesten([...leiste.children], rahmen) : [];
  }
  return m.hindernisse;
}

// Die Kästen der Elemente mit Fläche (verborgene haben keine), im Fenster.
function kaestenMitFlaeche(elemente) {
  return elemente.map((el) => el.getBoundingClientRect()).filter((r) => r.width > 0 && r.height > 0);
}

// Elemente über dem Plan relativ zum Layer. Was Modus und Kamera folgt (planHindernisse), wird in
// jedem Bild gemessen; gelesen mit dem Layer, bevor Beschriftungen gesetzt werden, rechnet der
// Browser dafür kein eigenes Layout.
function ueberPlanKaesten(elemente, rahmen) {
  return kaestenMitFlaeche(elemente).map((r) => relativerKasten(r, rahmen));
}

const relativerKasten = (r, rahmen) => ({ left: r.left - rahmen.left, top: r.top - rahmen.top, right: r.right - rahmen.left,
  bottom: r.bottom - rahmen.top, width: r.width, height: r.height });

const kastenAusMassen = (mass, x, y) => {
  const left = x + mass.dx, top = y + mass.dy;
  return { left, top, right: left + mass.w, bottom: top + mass.h, width: mass.w, height: mass.h };
};

// Die Kästen der Spans relativ zum Layer (rahmen: sein Kasten im Fenster, vor dem Setzen gelesen):
// aus den Maßen, wo Klasse und Text bekannt sind; die übrigen werden in einem Zug gemessen und
// gemerkt. `eintraege` und `orte` wie aus labelEintraege, null-Ort: nicht gesetzt, kein Kasten.
function beschriftungsKaesten(spans, eintraege, orte, rahmen) {
  const m = beschriftungsMasse.masse;
  const kaesten = new Array(spans.length).fill(null), neu = [];
  for (let i = 0; i < spans.length; i++) {
    if (orte[i] === null) continue;
    const b = eintraege[i], x = layoutEinheit(Number(b.anker[0].toFixed(1))), y = layoutEinheit(Number(b.anker[1].toFixed(1)));
    const mass = m.get(masseSchluessel(b));
    if (mass) kaesten[i] = kastenAusMassen(mass, x, y);
    else neu.push([i, x, y]);
  }
  // Erst alle lesen: das Layout rechnet der Browser dafür einmal.
  const gemessen = neu.map(([i]) => spans[i].getBoundingClientRect());
  neu.forEach(([i, x, y], n) => {
    const r = relativerKasten(gemessen[n], rahmen);
    m.set(masseSchluessel(eintraege[i]), { dx: r.left - x, dy: r.top - y, w: r.width, h: r.height });
    kaesten[i] = r;
  });
  return kaesten;
}
