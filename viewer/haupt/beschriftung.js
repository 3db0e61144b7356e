// beschriftung.js – die HTML-Beschriftungen über dem Plan, je Bild nachgeführt und ohne Überlappung.
'use strict';

// Eine Beschriftung ist ein Eintrag: `anker` (Stelle im Layer in CSS-Pixeln), `klasse`, `text`, `rang`
// beim Entzerren, wo nötig `titel` (Tooltip) und `nr` (data-nr), und `schluessel`: was sie beschriftet
// (über die Bilder gleich, solange sie dasselbe beschriftet). Erzeuger geben Listen solcher Einträge;
// als Text gelesen ist eine Liste ihr HTML.
class BeschriftungsListe extends Array {
  toString() {
    return beschriftungenHtml(this);
  }
}

// Die Beschriftung zum projizierten Punkt q (project), k CSS-Pixel je Canvas-Pixel.
function beschriftungBei(q, k, klasse, text, mehr) {
  return { anker: [q[0] * k, q[1] * k], klasse, text, rang: klassenRang(klasse), ...mehr };
}

// Eine Beschriftung an einem Weltpunkt, oder null hinter der Kamera.
function beschriftung(punkt, klasse, text, k, schluessel) {
  const q = project(punkt);
  return q[2] <= 0 ? null : beschriftungBei(q, k, klasse, text, { schluessel });
}

const pxText = (v) => v.toFixed(1) + 'px';
const ortText = (b) => 'left:' + pxText(b.anker[0]) + ';top:' + pxText(b.anker[1]);

// Das HTML einer Beschriftung; Texte und Titel werden hier geschützt. `ort`: der Stil, Vorgabe ihre Stelle.
function beschriftungHtml(b, ort = ortText(b)) {
  return '<span' + (b.klasse ? ' class="' + b.klasse + '"' : '') + (b.nr !== undefined ? ' data-nr="' + b.nr + '"' : '') +
    (b.titel !== undefined ? ' title="' + esc(b.titel) + '"' : '') + ' style="' + ort + '">' + esc(b.text) + '</span>';
}

function beschriftungenHtml(liste) {
  let html = '';
  for (const b of liste) if (b) html += beschriftungHtml(b);
  return html;
}

// Die eigenen Beschriftungen des Plans in ihrer Reihenfolge im Layer.
function planBeschriftungsListe(k) {
  const teile = new BeschriftungsListe();
  const alle = leitungen();
  // Solange ein Schacht gewählt ist, ist keine Leitung gewählt.
  const s = selSchacht < 0 ? sel : -1;
  const gewaehlt = alle[s];
  if (ANS.schrift) {
    alle.forEach((l, i) => {
      reviListe(l).forEach((e, j) => {
        const p = pointAt(l, e.station);
        teile.push(beschriftung([p[0], p[1], p[2] + 0.2], i === s ? 'revi' : 'revi fern',
          'Revisionsöffnung' + (i === s ? ' ' + stationText(e) : ''), k, 'revi ' + i + ' ' + j));
      });
    });
    // Anschlussleitungen tragen ihre Art als Klasse: ihre Namen weichen denen der Haltungen.
    alle.forEach((l, i) => {
      const klasse = [i === s ? 'sel' : '', l.art === 'anschluss' ? 'anschluss' : ''].filter(Boolean).join(' ');
      teile.push(beschriftung(pointAt(l, (Number(l.inspektionslaenge) || 0) / 2), klasse, textVon(l.id) + ' · ' + dnText(l), k, 'leitung ' + i));
    });
  }
  if (gewaehlt) {
    // Ohne Inspektionslänge steht das Ende am Achsende und zeigt 0 m.
    const laenge = Number(gewaehlt.inspektionslaenge) || 0;
    teile.push(beschriftung(pointAt(gewaehlt, 0), 'w ende', 'Start 0 m', k, 'start'));
    teile.push(beschriftung(pointAt(gewaehlt, stationsLaenge(gewaehlt, achsMass(gewaehlt.achse).cum.at(-1))), 'w ende',
      'Ende ' + meterText(laenge), k, 'ende'));
  }
  if (ANS.schrift) {
    liste(P.schaechte).forEach((sch, j) => {
      if (sch && Array.isArray(sch.mitte)) {
        teile.push(beschriftung(sch.mitte, j === selSchacht ? 'schacht sel' : 'schacht', 'Schacht ' + textVon(sch.name), k, 'schacht ' + j));
      }
    });
  }
  alle.forEach((l, i) => {
    alleWechsel(l).forEach((c, j) => {
      const station = Number(c.station);
      teile.push(beschriftung(pointAt(l, station),
        'w ' + (c.status === 'vorschlag' ? 'frage' : 'ok') + (i === s ? '' : ' fern'),
        wechselText(c) + ' ab ' + meterText(station), k, 'wechsel ' + i + ' ' + j));
    });
  });
  return teile.filter(Boolean);
}

// Dieselben als HTML: zwei Stände lassen sich so als Text vergleichen.
function planBeschriftungen(k) {
  return String(planBeschriftungsListe(k));
}

// Vorrang beim Entzerren: 0 zeigt sich immer, danach je kleiner, desto früher. Klassen der Module
// (Stelle „beschriftungsRang“) gehen denen des Plans vor. `c`: eine classList oder ihresgleichen.
function rangDerKlassen(c) {
  for (const { klasse, rang } of beitragsListe('beschriftungsRang')) if (c.contains(klasse)) return rang;
  if (c.contains('revi')) return c.contains('fern') ? 3 : 1;
  if (c.contains('sel') || (c.contains('w') && !c.contains('fern'))) return 0;
  if (c.contains('schacht')) return 1;
  if (c.contains('w') || c.contains('anschluss')) return 3;
  return 2;
}

// Rang je Klassentext, gemerkt: jedes Bild fragt Tausende Male nach denselben wenigen Klassen.
const klassenRaenge = { module: -1, raenge: new Map() };

function klassenRang(klassen) {
  const module = beitragsListe('beschriftungsRang').length;
  if (klassenRaenge.module !== module) {
    klassenRaenge.module = module;
    klassenRaenge.raenge.clear();
  }
  let rang = klassenRaenge.raenge.get(klassen);
  if (rang === undefined) {
    rang = rangDerKlassen({ contains: (n) => (' ' + klassen + ' ').includes(' ' + n + ' ') });
    klassenRaenge.raenge.set(klassen, rang);
  }
  return rang;
}

function labelRang(el) {
  return rangDerKlassen(el.classList);
}

// Rasterweite für die Suche nach Nachbarn beim Entzerren, in Pixeln (etwa eine Beschriftung breit).
const ENTZERR_ZELLE = 64;
// Weiter außen liegende Kästen teilen sich die Randzellen; geprüft wird trotzdem genau.
const ENTZERR_RAND = 1 << 12;

// Überlappt `box` den gesetzten Kasten g, der 4 px breiter je Seite und 1 px höher oben und unten zählt?
function kastenUeberlappt(box, g) {
  return !(box.right <= g.left - 4 || box.left >= g.right + 4 || box.bottom <= g.top - 1 || box.top >= g.bottom + 1);
}

// Welche der Kästen (in Vorrangfolge, mit rang) gesetzt werden: ein Kasten ist frei, wenn er keinen
// gesetzten und kein Hindernis überlappt (kastenUeberlappt); Rang 0 immer, außer `weicht`.
// Die gesetzten Kästen liegen in einem Raster, so prüft jeder Kasten nur seine Nachbarn.
function entzerrenKaesten(eintraege, hindernisse = []) {
  const zelle = (v) => Math.floor(Math.max(-ENTZERR_RAND, Math.min(ENTZERR_RAND, v)) / ENTZERR_ZELLE);
  const raster = new Map();
  const eintragen = (box) => {
    for (let x = zelle(box.left - 4); x <= zelle(box.right + 4); x++) {
      for (let y = zelle(box.top - 1); y <= zelle(box.bottom + 1); y++) {
        const k = x * 65536 + y;
        const fach = raster.get(k);
        if (fach) fach.push(box); else raster.set(k, [box]);
      }
    }
  };
  for (const h of hindernisse) eintragen(h);
  const gesetzt = [];
  for (const { box, rang, weicht } of eintraege) {
    if (weicht) {
      gesetzt.push(false);
      continue;
    }
    const x0 = zelle(box.left - 4), x1 = zelle(box.right + 4), y0 = zelle(box.top - 1), y1 = zelle(box.bottom + 1);
    let frei = true;
    pruefen: for (let x = x0; x <= x1; x++) {
      for (let y = y0; y <= y1; y++) {
        for (const g of raster.get(x * 65536 + y) || []) {
          if (kastenUeberlappt(box, g)) {
            frei = false;
            break pruefen;
          }
        }
      }
    }
    gesetzt.push(frei || rang === 0);
    if (gesetzt[gesetzt.length - 1]) eintragen(box);
  }
  return gesetzt;
}

// Blendet Beschriftungen aus, die mit schon gesetzten überlappen. Alle Kästen werden vor dem
// ersten Ausblenden gemessen, so rechnet der Browser das Layout nur einmal. `weitere`: Elemente über
// dem Plan, denen Beschriftungen in #labels weichen wie der Werkzeugleiste. `raenge` je Kind, wo
// sie die Einträge schon tragen; sonst aus den Klassen. `bekannt`, wo der Aufrufer seine Spans schon
// kennt: { spans, kaesten, hindernisse, ende, sicht, orte } – je Kind sein Kasten (beschriftungsKaesten,
// wie die Hindernisse in `hindernisse` relativ zum Layer), ob er ein Ende ist, welche
// Sichtbarkeit er trägt und sein Stil ohne sie (null: nicht gesetzt, er nimmt nicht teil); so fragt
// ein Bild bei Tausenden Beschriftungen das Dokument nicht nach. Gibt die Sichtbarkeit je Kind zurück.
function entzerren(layer, raenge = null, bekannt = null, weitere = []) {
  const spans = bekannt ? bekannt.spans : [...layer.children];
  const eintraege = [];
  const sichtbarkeit = new Array(spans.length).fill('');
  spans.forEach((el, i) => {
    if (bekannt && bekannt.orte[i] === null) return;
    const box = bekannt ? bekannt.kaesten[i] : el.getBoundingClientRect();
    eintraege.push({ el, i, rang: raenge ? raenge[i] : labelRang(el), box });
  });
  // Start und Ende der gewählten Leitung zeigen sich immer; nur wenn das Ende auf dem Start läge (die
  // Leitung ist im Bild nur wenige Pixel lang), weicht es, statt beide unlesbar zu machen.
  const enden = eintraege.filter((e) => (bekannt ? bekannt.ende[e.i] : e.el.classList.contains('ende')));
  if (enden.length === 2 && kastenUeberlappt(enden[1].box, enden[0].box)) enden[1].weicht = true;
  eintraege.sort((a, b) => a.rang - b.rang || a.i - b.i);
  // Die Knöpfe der Werkzeugleiste liegen über dem Plan: darunter wäre eine Beschriftung nur in den
  // Lücken zu sehen. Sie zählen wie gesetzte Kästen, ebenso was sonst über dem Plan liegt (`weitere`,
  // aus planHindernisse); Rang 0 bleibt trotzdem. Verborgene Elemente haben keinen Kasten.
  const leiste = !bekannt && layer.id === 'labels' ? $('#toolbar') : null;
  const hindernisse = bekannt ? bekannt.hindernisse
    : leiste ? kaestenMitFlaeche([...(leiste.hidden ? [] : leiste.children), ...weitere]) : [];
  const gesetzt = entzerrenKaesten(eintraege, hindernisse);
  // Weiterbenutzte Spans tragen noch die Sichtbarkeit des letzten Bildes. Wird ein bekannter wieder
  // sichtbar, bekommt er seinen Stil als Text zurück, wie ihn der Neuaufbau aus HTML trägt.
  eintraege.forEach(({ el, i: kind }, i) => {
    const sicht = gesetzt[i] ? '' : 'hidden';
    sichtbarkeit[kind] = sicht;
    if ((bekannt ? bekannt.sicht[kind] : el.style.visibility) === sicht) return;
    if (bekannt && !sicht) el.setAttribute('style', bekannt.orte[kind]);
    else el.style.visibility = sicht;
  });
  return { sicht: sichtbarkeit };
}

// Der Stand des Layers #labels: seine Spans in Reihenfolge und je Schlüssel Span und Eintrag, wie
// zuletzt gesetzt; null, wenn der Layer anderes trägt (HTML eines Erzeugers, geleert).
let labelsGesetzt = null;

// Höchstens so viele CSS-Pixel je Zeichen nimmt eine Beschriftung ein (12 px fett, Zeichen bis 0,75 em),
// dazu Rand, Verschiebung der Klasse und Höhe: so weit kann ein Kasten über seinen Anker hinausragen.
const LABEL_PX_JE_ZEICHEN = 9;
const LABEL_RAND_ZUSATZ = 64;

// Text so, wie ihn der HTML-Parser aus esc(x) liest: dieselben Zeichen wie beim Neuaufbau.
const geparst = (x) => (x === undefined || x === null ? '' : String(x).replace(/\r\n?/g, '\n').replace(/\0/g, '\uFFFD'));

// Ein Span wie aus beschriftungHtml, mit den Attributen in derselben Reihenfolge.
function beschriftungsSpan(b, ort) {
  const el = document.createElement('span');
  if (b.klasse) el.setAttribute('class', b.klasse);
  if (b.nr !== undefined) el.setAttribute('data-nr', String(b.nr));
  if (b.titel !== undefined) el.setAttribute('title', geparst(b.titel));
  el.setAttribute('style', ort);
  el.textContent = geparst(b.text);
  return el;
}

// Welche Attribute ein Span trägt; wechselt das, entsteht er neu (die Reihenfolge bliebe sonst nicht).
const attributArt = (b) => (b.klasse ? 1 : 0) + (b.nr !== undefined ? 2 : 0) + (b.titel !== undefined ? 4 : 0);

// Zeigt der Span von Eintrag a (mit Stil altOrt) schon Eintrag b mit Stil ort?
const gleichGezeigt = (a, altOrt, b, ort) => a.klasse === b.klasse && a.text === b.text && a.titel === b.titel &&
  a.nr === b.nr && altOrt === ort;

// Bringt den Span el von Eintrag a auf Eintrag b: nur was sich geändert hat. Ein neuer Stil wird als
// Text gesetzt, wie ihn der Neuaufbau trägt (die Sichtbarkeit setzt danach das Entzerren). Gibt den
// Span zurück (einen neuen, wenn sich die Art der Attribute geändert hat).
function spanNachfuehren(el, a, altOrt, b, ort) {
  if (attributArt(a) !== attributArt(b)) {
    const neu = beschriftungsSpan(b, ort);
    el.replaceWith(neu);
    return neu;
  }
  if (a.klasse !== b.klasse) el.setAttribute('class', b.klasse);
  if (a.text !== b.text) el.textContent = geparst(b.text);
  if (a.titel !== b.titel) el.setAttribute('title', geparst(b.titel));
  if (a.nr !== b.nr) el.setAttribute('data-nr', String(b.nr));
  if (altOrt !== ort) el.setAttribute('style', ort);
  return el;
}

// Stil einer Beschriftung, deren Anker zu weit außerhalb liegt: sie steht im Layer, wird aber weder
// gesetzt noch gemessen noch entzerrt.
const STIL_DRAUSSEN = 'display:none';

// Die Einträge der Beiträge in Reihenfolge, je mit einem eindeutigen Schlüssel (fehlt er, steht der
// Platz in der Liste des Erzeugers dafür) und ihrem Stil: die Stelle, oder STIL_DRAUSSEN, wenn der
// Anker weiter außerhalb des Layers (breite × hoehe) liegt, als die längste Beschriftung der Liste
// über ihren Anker hinausragen kann (sie wäre nicht zu sehen).
function labelEintraege(breite, hoehe, beitraege) {
  let zeichen = 0;
  for (const t of beitraege) if (t) for (const b of t) if (b) zeichen = Math.max(zeichen, geparst(b.text).length);
  const rand = zeichen * LABEL_PX_JE_ZEICHEN + LABEL_RAND_ZUSATZ;
  const x0 = -rand, y0 = -rand, x1 = breite + rand, y1 = hoehe + rand;
  const eintraege = [], schluessel = [], orte = [], gesehen = new Set();
  beitraege.forEach((t, n) => {
    if (!t) return;
    for (let j = 0; j < t.length; j++) {
      const b = t[j];
      if (!b) continue;
      let s = n + ' ' + (b.schluessel === undefined ? '#' + j : b.schluessel);
      while (gesehen.has(s)) s += "'";
      gesehen.add(s);
      eintraege.push(b);
      schluessel.push(s);
      orte.push(b.anker[0] > x0 && b.anker[0] < x1 && b.anker[1] > y0 && b.anker[1] < y1 ? ortText(b) : STIL_DRAUSSEN);
    }
  });
  return { eintraege, schluessel, orte };
}

// Trägt der Layer noch genau die zuletzt gesetzten Spans?
function labelsUnberuehrt(layer) {
  const g = labelsGesetzt;
  return !!g && layer.children.length === g.spans.length &&
    (g.spans.length === 0 || (layer.firstElementChild === g.spans[0] && layer.lastElementChild === g.spans[g.spans.length - 1]));
}

// Setzt die Beiträge in den Layer: Listen von Einträgen, oder HTML-Text, den ein Erzeuger selbst
// schreibt. Einträge werden nachgeführt: Spans mit neuem Schlüssel entstehen, die verschwundener
// gehen, die übrigen ändern nur, was anders ist; ist weniger als die Hälfte schon da (Beschriftung
// eingeschaltet), entsteht der Layer in einem Zug aus HTML. Das Ergebnis gleicht dem Neuaufbau.
// Gibt die Ränge je Kind zurück (oder null, wenn sie aus den Klassen kommen) und je Kind seinen
// Kasten relativ zum Layer (beschriftungsKaesten). Gelesen wird das Layout vor dem ersten Setzen.
function labelsSetzen(layer, beitraege, weitere = []) {
  if (beitraege.some((t) => typeof t === 'string' && t)) {
    layer.innerHTML = beitraege.map((t) => (typeof t === 'string' ? t : beschriftungenHtml(t || []))).join('');
    labelsGesetzt = null;
    return { raenge: null, bekannt: null };
  }
  const breite = layer.clientWidth, hoehe = layer.clientHeight, rahmen = layer.getBoundingClientRect();
  masseStand(breite, hoehe);
  const hindernisse = [...leistenHindernisse(rahmen), ...ueberPlanKaesten(weitere, rahmen)];
  const { eintraege, schluessel, orte } = labelEintraege(breite, hoehe, beitraege);
  const nachSchluessel = new Map(), sicht = new Array(eintraege.length).fill('');
  let spans;
  const alt = labelsUnberuehrt(layer) ? labelsGesetzt.nachSchluessel : null;
  if (!alt || 2 * schluessel.filter((s) => alt.has(s)).length < eintraege.length) {
    let html = '';
    for (let i = 0; i < eintraege.length; i++) html += beschriftungHtml(eintraege[i], orte[i]);
    layer.innerHTML = html;
    spans = [...layer.children];
  } else {
    const { sicht: altSicht, orte: altOrte } = labelsGesetzt;
    const bleibt = new Set(schluessel);
    for (const [s, { el }] of alt) if (!bleibt.has(s)) el.remove();
    spans = new Array(eintraege.length);
    let stelle = layer.firstElementChild;
    for (let i = 0; i < eintraege.length; i++) {
      const vorher = alt.get(schluessel[i]);
      if (!vorher) {
        spans[i] = layer.insertBefore(beschriftungsSpan(eintraege[i], orte[i]), stelle);
        continue;
      }
      let el = vorher.el;
      const altOrt = altOrte[vorher.i];
      if (gleichGezeigt(vorher.b, altOrt, eintraege[i], orte[i])) {
        sicht[i] = altSicht[vorher.i];
      } else {
        el = spanNachfuehren(el, vorher.b, altOrt, eintraege[i], orte[i]);
        // Ein neuer Stil hat die Sichtbarkeit abgelegt.
        if (el === vorher.el && altOrt === orte[i]) sicht[i] = altSicht[vorher.i];
      }
      if (el === stelle) stelle = el.nextElementSibling;
      else if (vorher.el === stelle) stelle = el.nextElementSibling;
      else layer.insertBefore(el, stelle);
      spans[i] = el;
    }
  }
  for (let i = 0; i < eintraege.length; i++) nachSchluessel.set(schluessel[i], { el: spans[i], b: eintraege[i], i });
  labelsGesetzt = { spans, nachSchluessel, orte, sicht: [] };
  const ende = eintraege.map((b) => typeof b.klasse === 'string' && (' ' + b.klasse + ' ').includes(' ende '));
  const stile = orte.map((o) => (o === STIL_DRAUSSEN ? null : o));
  const kaesten = beschriftungsKaesten(spans, eintraege, stile, rahmen);
  return { raenge: eintraege.map((b) => b.rang), bekannt: { spans, kaesten, hindernisse, ende, sicht, orte: stile } };
}

// Was über dem Plan liegt: die Hilfezeile und was die Module darüber legen, an seinem Platz für
// dieses Bild (k CSS-Pixel je Canvas-Pixel).
function planHindernisse(k) {
  return [$('#overlay'), ...beitraegeSammeln('planHindernisse', k).flat().filter(Boolean)];
}

// Der Beschriftungsdurchgang am Ende jedes Bildes (draw ruft ihn): zuerst setzen die Module, was den
// Beschriftungen im Weg liegt, dann deren Beschriftungen, dann die des Plans; nach dem Entzerren
// zeichnen die Module ihre eigenen Schichten.
function labelsZeichnen() {
  const layer = $('#labels');
  if (!P || !M) {
    layer.textContent = '';
    labelsGesetzt = null;
    return;
  }
  const k = canvas.clientWidth / canvas.width;
  // Zuerst an ihren Platz, dann die Beschriftungen, dann alles gemessen: ein Layout je Bild.
  const hindernisse = planHindernisse(k);
  const { raenge, bekannt } = labelsSetzen(layer, [...beitraegeSammeln('beschriftungen', k), planBeschriftungsListe(k)], hindernisse);
  const stand = entzerren(layer, raenge, bekannt, hindernisse);
  if (labelsGesetzt) Object.assign(labelsGesetzt, stand);
  beitraegeRufen('schichten', k);
}
