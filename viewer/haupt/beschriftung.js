// beschriftung.js – die HTML-Beschriftungen über dem Plan, je Bild neu gesetzt und ohne Überlappung.
'use strict';

// Eine Beschriftung ist ein Eintrag: `anker` (Stelle im Layer in CSS-Pixeln), `klasse`, `text`, `rang`
// beim Entzerren, wo nötig `titel` (Tooltip) und `nr` (data-nr). Ein Schlüssel dessen, was sie
// beschriftet, hätte hier ebenfalls Platz. Erzeuger geben Listen solcher Einträge; als Text gelesen
// ist eine Liste ihr HTML.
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
function beschriftung(punkt, klasse, text, k) {
  const q = project(punkt);
  return q[2] <= 0 ? null : beschriftungBei(q, k, klasse, text);
}

const ortText = (b) => 'left:' + b.anker[0].toFixed(1) + 'px;top:' + b.anker[1].toFixed(1) + 'px';

// Das HTML einer Beschriftung; Texte und Titel werden hier geschützt.
function beschriftungHtml(b) {
  return '<span' + (b.klasse ? ' class="' + b.klasse + '"' : '') + (b.nr !== undefined ? ' data-nr="' + b.nr + '"' : '') +
    (b.titel !== undefined ? ' title="' + esc(b.titel) + '"' : '') + ' style="' + ortText(b) + '">' + esc(b.text) + '</span>';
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
  const gewaehlt = alle[sel];
  if (ANS.schrift) {
    alle.forEach((l, i) => {
      for (const e of reviListe(l)) {
        const p = pointAt(l, e.station);
        teile.push(beschriftung([p[0], p[1], p[2] + 0.2], i === sel ? 'revi' : 'revi fern',
          'Revisionsöffnung' + (i === sel ? ' ' + meterText(e.station) : ''), k));
      }
    });
    alle.forEach((l, i) => {
      teile.push(beschriftung(pointAt(l, (Number(l.inspektionslaenge) || 0) / 2), i === sel ? 'sel' : '',
        textVon(l.id) + ' · ' + dnText(l), k));
    });
  }
  if (gewaehlt) {
    // Ohne Inspektionslänge steht das Ende am Achsende und zeigt 0 m.
    const laenge = Number(gewaehlt.inspektionslaenge) || 0;
    teile.push(beschriftung(pointAt(gewaehlt, 0), 'w ende', 'Start 0 m', k));
    teile.push(beschriftung(pointAt(gewaehlt, stationsLaenge(gewaehlt, geomLen(gewaehlt.achse))), 'w ende',
      'Ende ' + meterText(laenge), k));
  }
  if (ANS.schrift) {
    for (const s of liste(P.schaechte)) {
      if (s && Array.isArray(s.mitte)) teile.push(beschriftung(s.mitte, 'schacht', 'Schacht ' + textVon(s.name), k));
    }
  }
  alle.forEach((l, i) => {
    for (const c of alleWechsel(l)) {
      const station = Number(c.station);
      teile.push(beschriftung(pointAt(l, station),
        'w ' + (c.status === 'vorschlag' ? 'frage' : 'ok') + (i === sel ? '' : ' fern'),
        wechselText(c) + ' ab ' + meterText(station), k));
    }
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
  if (c.contains('w')) return 3;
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
// ersten Ausblenden gemessen, so rechnet der Browser das Layout nur einmal. `raenge` je Kind, wo
// sie die Einträge schon tragen; sonst aus den Klassen.
function entzerren(layer, raenge = null) {
  const eintraege = [...layer.children].map((el, i) => ({ el, i, rang: raenge ? raenge[i] : labelRang(el), box: el.getBoundingClientRect() }));
  // Start und Ende der gewählten Leitung zeigen sich immer; nur wenn das Ende auf dem Start läge (die
  // Leitung ist im Bild nur wenige Pixel lang), weicht es, statt beide unlesbar zu machen.
  const enden = eintraege.filter((e) => e.el.classList.contains('ende'));
  if (enden.length === 2 && kastenUeberlappt(enden[1].box, enden[0].box)) enden[1].weicht = true;
  eintraege.sort((a, b) => a.rang - b.rang || a.i - b.i);
  // Die Knöpfe der Werkzeugleiste liegen über dem Plan: darunter wäre eine Beschriftung nur in den
  // Lücken zu sehen. Sie zählen wie gesetzte Kästen; Rang 0 bleibt trotzdem.
  const leiste = layer.id === 'labels' ? $('#toolbar') : null;
  const hindernisse = leiste && !leiste.hidden
    ? [...leiste.children].map((k) => k.getBoundingClientRect()).filter((r) => r.width > 0 && r.height > 0) : [];
  const gesetzt = entzerrenKaesten(eintraege, hindernisse);
  // Weiterbenutzte Spans tragen noch die Sichtbarkeit des letzten Bildes.
  eintraege.forEach(({ el }, i) => {
    const sicht = gesetzt[i] ? '' : 'hidden';
    if (el.style.visibility !== sicht) el.style.visibility = sicht;
  });
}

// Die Einträge im Layer, wie zuletzt gesetzt; null, wenn der Layer anderes HTML trägt.
let labelsGesetzt = null;

const gleicheBeschriftung = (a, b) => a.klasse === b.klasse && a.text === b.text && a.titel === b.titel && a.nr === b.nr;

// Setzt die Beiträge in den Layer: Listen von Einträgen, oder HTML-Text, den ein Erzeuger selbst
// schreibt. Gleichen die Einträge den zuletzt gesetzten bis auf die Stellen (die Kamera hat sich
// bewegt), behalten die Spans ihre Knoten und bekommen nur die neuen Stellen: dann muss der Browser
// bei Tausenden Beschriftungen keinen Text neu setzen. Das Ergebnis gleicht dem Neuaufbau.
// Gibt die Ränge je Kind zurück, oder null, wenn sie aus den Klassen kommen.
function labelsSetzen(layer, beitraege) {
  if (beitraege.some((t) => typeof t === 'string' && t)) {
    layer.innerHTML = beitraege.map((t) => (typeof t === 'string' ? t : beschriftungenHtml(t || []))).join('');
    labelsGesetzt = null;
    return null;
  }
  const eintraege = [];
  for (const t of beitraege) if (t) for (const b of t) if (b) eintraege.push(b);
  const kinder = layer.children, alt = labelsGesetzt;
  if (!alt || alt.length !== eintraege.length || kinder.length !== eintraege.length ||
      !eintraege.every((b, i) => gleicheBeschriftung(b, alt[i]))) {
    layer.innerHTML = beschriftungenHtml(eintraege);
  } else {
    for (let i = 0; i < kinder.length; i++) {
      const stil = kinder[i].style;
      stil.left = eintraege[i].anker[0].toFixed(1) + 'px';
      stil.top = eintraege[i].anker[1].toFixed(1) + 'px';
    }
  }
  labelsGesetzt = eintraege;
  return eintraege.map((b) => b.rang);
}

// Der Beschriftungsdurchgang am Ende jedes Bildes (draw ruft ihn): zuerst die Beschriftungen der
// Module, dann die des Plans; nach dem Entzerren zeichnen die Module ihre eigenen Schichten.
function labelsZeichnen() {
  const layer = $('#labels');
  if (!P || !M) {
    layer.textContent = '';
    labelsGesetzt = null;
    return;
  }
  const k = canvas.clientWidth / canvas.width;
  entzerren(layer, labelsSetzen(layer, [...beitraegeSammeln('beschriftungen', k), planBeschriftungsListe(k)]));
  beitraegeRufen('schichten', k);
}
