// schaeden.js – Schadensmodus: Klassen, Filter, Fotos im Plan.
'use strict';

// Schadensklassen aus den Inspektionsdaten (Feld HZ011).
const SK = {
  A: { name: 'sehr stark', farbe: '#e5484d', kugel: [0.9, 0.28, 0.3] },
  B: { name: 'mittel', farbe: '#f5a524', kugel: [0.96, 0.65, 0.14] },
  C: { name: 'sehr gering', farbe: '#3fbf6f', kugel: [0.25, 0.75, 0.44] },
};
const SK_KLASSEN = ['A', 'B', 'C'];

// Der Filter bleibt beim Öffnen eines anderen Projekts, wie er ist.
ANS.sk = { A: true, B: true, C: true, beob: true };

const skUrls = new Map();  // Eintragsname → Adresse, eine je Foto für das ganze Projekt
let skSchluessel = '';     // Schlüssel der gebauten Bilder; leer, wenn keine gebaut sind
let skElemente = [];       // gebaute Bilder: { el, l, e, i }
// Nach einer Bearbeitung können Stationen und Texte anders sein: die Bilder werden neu gebaut.
beimVergessen(() => { skSchluessel = ''; });


// Klasse einer Feststellung: "A", "B", "C" oder null (Beobachtung).
function skKlasse(e) {
  // Der übliche Fall ohne Textarbeit: Zähler und Symbole fragen jede Feststellung des Projekts.
  const roh = e && e.klasse;
  if (roh === 'A' || roh === 'B' || roh === 'C') return roh;
  const k = textVon(roh).trim().toUpperCase();
  return SK_KLASSEN.includes(k) ? k : null;
}

// Die Feststellungen, die Zähler und Hinweis der Filterleiste zählen: die der Leitungen und die der
// neuesten Inspektion jedes Schachts (der Filter gilt auch für ihre Kugeln).
function skGezaehlte() {
  return [...leitungen(), ...schaechte().map((s) => inspektionenVon(s)[0])].map(feststellungen);
}

function skHatKlassen() {
  return skGezaehlte().some((fs) => fs.some((e) => skKlasse(e) !== null));
}

function skAlle() {
  const f = ANS.sk;
  return !!(f.A && f.B && f.C && f.beob);
}

function skSichtbar(e) {
  return !!ANS.sk[skKlasse(e) || 'beob'];
}

// Beobachtungen zeigen die Farbe ihres Codes gedämpft, damit die Klassenfarben vorn stehen.
function schadenFarbe(e) {
  if (!skSichtbar(e)) return null;
  const k = skKlasse(e);
  if (k) return SK[k].kugel.slice();
  const code = textVon(e && e.code);
  if (!Object.prototype.hasOwnProperty.call(KIND, code)) return [0.55, 0.62, 0.7];
  return KIND[code].map((c) => 0.8 * c + 0.1);
}

function skKlassenTitel(k) {
  return 'Schadensklasse ' + k + ': ' + SK[k].name;
}

// Filterleiste in der Werkzeugleiste, nur im Modus „Schäden“.
function skLeiste() {
  const box = $('#skFilter');
  const zeigen = !!P && ANS.modus === 'schaden';
  box.hidden = !zeigen;
  if (!zeigen) return;
  const zahl = { A: 0, B: 0, C: 0 };
  for (const fs of skGezaehlte()) {
    for (const e of fs) {
      const k = skKlasse(e);
      if (k) zahl[k]++;
    }
  }
  const alle = skAlle();
  const texte = ['Alle Feststellungen', ...SK_KLASSEN.map((k) => SK[k].name + ' (' + zahl[k] + ')')];
  const hinweis = skHatKlassen() ? '' : typeof window.__vlKummertErgaenzen === 'function'
    ? 'Keine Schadensklassen im Projekt – „Aus Kummert ergänzen“'
    : 'Keine Schadensklassen in dieser Projektdatei';
  // Stehen dieselben Knöpfe schon da, wechselt nur, welche aktiv sind: nach einem Neubau der Leiste
  // rechnete der Browser die Stile des ganzen Dokuments neu, auch für Tausende Beschriftungen im Plan.
  const gebaut = [...box.querySelectorAll('button')], alterHinweis = box.querySelector('.skhinweis');
  if (gebaut.length !== texte.length || gebaut.some((b, i) => b.textContent !== texte[i]) ||
    (alterHinweis ? alterHinweis.textContent : '') !== hinweis) {
    skLeisteBauen(box, texte, hinweis);
  }
  box.querySelectorAll('button').forEach((b) => b.classList.toggle('active', b.dataset.sk === 'alle' ? alle : !alle && !!ANS.sk[b.dataset.sk]));
}

// Die Knöpfe der Filterleiste neu: „alle“ und je Klasse einer (texte in dieser Folge), dazu der Hinweis, wo einer ist.
function skLeisteBauen(box, texte, hinweis) {
  box.textContent = '';
  const a = knopf(texte[0], 'Alle Feststellungen zeigen, auch Beobachtungen ohne Schadensklasse', () => skKlick(null));
  a.dataset.sk = 'alle';
  box.appendChild(a);
  SK_KLASSEN.forEach((k, i) => {
    const b = knopf(texte[i + 1], skKlassenTitel(k), () => skKlick(k));
    b.classList.add('skc', 'sk-' + k);
    b.dataset.sk = k;
    box.appendChild(b);
  });
  if (hinweis) {
    const h = document.createElement('span');
    h.className = 'skhinweis';
    h.title = 'Die Schadensklassen kommen aus der Kummert-XML (Feld HZ011). Projektdateien aus älteren Studio-Fassungen enthalten sie noch nicht.';
    h.textContent = hinweis;
    box.appendChild(h);
  }
}

// Aus „alle“ führt ein Klassenklick zu dieser Klasse allein; Beobachtungen allein gibt es nicht,
// darum schaltet eine leere Auswahl wieder alles ein.
function skKlick(k) {
  const f = ANS.sk;
  if (k === null) {
    f.A = f.B = f.C = f.beob = true;
  } else if (skAlle()) {
    f.A = f.B = f.C = f.beob = false;
    f[k] = true;
  } else {
    f[k] = !f[k];
    f.beob = false;
    if (!f.A && !f.B && !f.C) f.A = f.B = f.C = f.beob = true;
  }
  skLeiste();
  netzAktualisieren();
  redraw();
  skListe();
}

// Klassenmarken in der Feststellungsliste (in jedem Modus), Abdunkeln nur im Modus „Schäden“.
function skListe() {
  if (!P) return;
  const liste = auswahlFeststellungen();
  const abdunkeln = ANS.modus === 'schaden';
  // Die Liste legt nur sichtbare Zeilen an; jede nennt den Index ihrer Feststellung.
  document.querySelectorAll('#events button.evb').forEach((b) => {
    const e = liste[Number(b.closest('.ev').dataset.i)];
    if (!e) return;
    const k = skKlasse(e);
    if (k && !b.querySelector('.skb')) {
      const m = document.createElement('span');
      m.className = 'skb sk-' + k;
      m.textContent = k;
      m.title = skKlassenTitel(k);
      b.prepend(m);
    }
    const zeile = b.closest('.ev') || b;
    zeile.classList.toggle('skaus', abdunkeln && !skSichtbar(e));
  });
}

// Neues Projekt: alle Fotoadressen vergessen. Objektadressen werden freigegeben, gleich von
// welchem Handle sie stammen; Dienstadressen brauchen das nicht.
function skZuruecksetzen() {
  for (const url of skUrls.values()) if (String(url).startsWith('blob:')) URL.revokeObjectURL(url);
  skUrls.clear();
  skSchluessel = '';
  skElemente = [];
  const layer = $('#sfotos');
  if (layer) layer.textContent = '';
}

function skUrl(name) {
  if (!skUrls.has(name)) skUrls.set(name, VL.urlOf(name, /\.png$/i.test(name) ? 'image/png' : 'image/jpeg'));
  return skUrls.get(name);
}

// Ein Foto, das der Container nicht enthält, bekommt kein Bild; die Seitenleiste meldet es.
function skFotoDa(name) {
  return !!name && !!VL && VL.groesse(name) !== undefined;
}

function skFotos() {
  // Fotos im Plan stehen an der Leitung; ein gewählter Schacht zeigt seine in der Seitenleiste.
  const l = selSchacht < 0 ? leitungen()[sel] : null;
  if (!l) return [];
  const aus = [];
  feststellungen(l).forEach((e, i) => { if (skFotoDa(e.foto) && skSichtbar(e)) aus.push({ l, e, i }); });
  return aus;
}

function skFotoText(e) {
  const k = skKlasse(e);
  return stationText(e) + ' · ' + textVon(e.code) + ' · ' + textVon(e.text) +
    (k ? ' · Schadensklasse ' + k + ' (' + SK[k].name + ')' : '');
}

// Mehr Fotos als so viele passen nie nebeneinander in den Plan; jedes wäre ein Bild im Dokument.
const SK_PLAN_FOTOS = 200;

function skBilderBauen(layer) {
  const fotos = skFotos();
  if (fotos.length > SK_PLAN_FOTOS) {
    logEinmal('Leitung ' + textVon(fotos[0].l.id) + ': nur die ersten ' + SK_PLAN_FOTOS + ' von ' + fotos.length +
      ' Fotos im Plan', 'err');
  }
  skElemente = fotos.slice(0, SK_PLAN_FOTOS).map(({ l, e, i }, n) => {
    const k = skKlasse(e);
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'sfoto' + (k ? ' sk-' + k : '');
    b.title = skFotoText(e);
    b.dataset.n = String(n);
    const img = document.createElement('img');
    img.alt = '';
    img.loading = 'lazy';
    img.decoding = 'async';
    img.src = skUrl(e.foto);
    b.appendChild(img);
    if (k) {
      const m = document.createElement('span');
      m.className = 'skmarke';
      m.textContent = k;
      b.appendChild(m);
    }
    layer.appendChild(b);
    return { el: b, l, e, i };
  });
}

// Größe eines Fotoknopfs: sie hängt nur an seiner Klasse und den Stilen. Gemessen wird je Klasse
// einmal, solange die Maße der Beschriftungen gelten (beschriftungsMasse: Layer, Stile, Schriften);
// in jedem Bild gelesen, rechnete der Browser nach den Beschriftungen das Layout ein zweites Mal.
const skFotoMasse = { stand: null, nachKlasse: new Map() };

function skFotoMass(el) {
  if (skFotoMasse.stand !== beschriftungsMasse.stand) {
    skFotoMasse.stand = beschriftungsMasse.stand;
    skFotoMasse.nachKlasse.clear();
  }
  let mass = skFotoMasse.nachKlasse.get(el.className);
  if (!mass) {
    mass = [el.offsetWidth || 56, el.offsetHeight || 56];
    // Ohne Layout (Layer verborgen) gibt es nichts zu merken.
    if (el.offsetWidth) skFotoMasse.nachKlasse.set(el.className, mass);
  }
  return mass;
}

// Fotos der gewählten Leitung im Plan: gebaut nur bei neuem Schlüssel, sonst nur verschoben.
// Frühere Feststellungen haben Vorrang; ein später Kasten, der überlappt, bleibt verborgen.
function schadenBilder(k) {
  const layer = $('#sfotos');
  const zeigen = !!P && ANS.modus === 'schaden' && !!ANS.symbole;
  const schluessel = zeigen ? [VL && VL.kennung, P.name, sel, selSchacht, selInspektion, JSON.stringify(ANS.sk)].map(textVon).join('|') : '';
  if (schluessel !== skSchluessel) {
    layer.textContent = '';
    skElemente = [];
    if (zeigen) skBilderBauen(layer);
    skSchluessel = schluessel;
  }
  if (!zeigen || !skElemente.length) return;
  const r = Math.max(0.03, dnWert(leitungen()[sel].dn) / 2000);
  const mass = skElemente.map(({ el }) => skFotoMass(el));
  const gesetzt = [];
  skElemente.forEach(({ el, l, e }, n) => {
    const q = project(markerPos(l, e, 1.15 * r));
    let frei = q[2] > 0;
    if (frei) {
      const [w, h] = mass[n];
      const px = q[0] * k, py = q[1] * k;
      const box = { l: px - w / 2, r: px + w / 2, o: py - h - 10, u: py - 10 };
      frei = gesetzt.every((g) => box.r <= g.l || box.l >= g.r || box.u <= g.o || box.o >= g.u);
      if (frei) {
        gesetzt.push(box);
        el.style.left = px.toFixed(1) + 'px';
        el.style.top = py.toFixed(1) + 'px';
      }
    }
    el.style.visibility = frei ? '' : 'hidden';
  });
}

function skBildGross(n) {
  const fotos = skFotos();
  if (!fotos.length) return;
  // Die Adresse wird erst beim Zeigen gelesen; jede bleibt die eine des Fotos.
  const eintraege = fotos.map(({ l, e }) => ({
    get url() { return skUrl(e.foto); },
    text: textVon(l.id) + ' · ' + skFotoText(e),
  }));
  falls('zeigeBilder', eintraege, n);
}

// Mischung von Farbe a (Anteil t) in Farbe b, beide als #rrggbb.
function skMischen(a, b, t) {
  const kanal = (hex, i) => parseInt(hex.slice(1 + 2 * i, 3 + 2 * i), 16);
  return '#' + [0, 1, 2].map((i) => Math.round(t * kanal(a, i) + (1 - t) * kanal(b, i)).toString(16).padStart(2, '0')).join('');
}

function skStile() {
  const klassen = SK_KLASSEN.map((k) => '.sk-' + k + ' { --skf: ' + SK[k].farbe + '; --skm: ' +
    skMischen(SK[k].farbe, '#192b40', 0.35) + '; }').join('\n');
  return klassen + `
#skFilter { display: contents; }
#skFilter[hidden] { display: none; }
#skFilter .skc::before { content: ""; width: 10px; height: 10px; border-radius: 50%; background: var(--skf); flex: none; }
#skFilter .skc.active { background: var(--skm); border-color: var(--skf); }
#skFilter .skhinweis {
  font-size: 12px; color: #ffd9a0; background: #3a2c14e6; border: 1px solid #7a5a22; border-radius: 7px;
  padding: 6px 10px; flex: none; white-space: nowrap;
}
#sfotos { position: absolute; inset: 0; pointer-events: none; overflow: hidden; }
#sfotos .sfoto {
  position: absolute; display: block; pointer-events: auto; width: 58px; height: 58px; min-height: 0; padding: 0;
  border: 3px solid var(--skf, #9fb3c8); border-radius: 7px; background: #0a1421; box-shadow: 0 3px 10px #000a;
  transform: translate(-50%, calc(-100% - 10px));
}
#sfotos .sfoto:hover { background: #0a1421; filter: brightness(1.15); z-index: 1; }
#sfotos .sfoto img { display: block; width: 100%; height: 100%; object-fit: cover; border-radius: 4px; }
#sfotos .sfoto::after {
  content: ""; position: absolute; left: 50%; bottom: -12px; width: 2px; height: 9px; margin-left: -1px; background: #0a1421;
}
#sfotos .skmarke, .skb {
  display: inline-flex; align-items: center; justify-content: center; box-sizing: border-box; height: 18px;
  min-width: 18px; padding: 0 5px; border-radius: 9px; background: var(--skf); color: #fff; font-size: 11px;
  line-height: 1; font-weight: bold; flex: none;
}
#sfotos .skmarke { position: absolute; top: -12px; right: -10px; }
#events .ev.skaus { opacity: 0.38; }
@media (max-width: 760px) { #sfotos .sfoto { width: 46px; height: 46px; } }
`;
}

(function skEinrichten() {
  stileEinsetzen(skStile());
  const filter = document.createElement('span');
  filter.id = 'skFilter';
  filter.hidden = true;
  $('#toolbar [data-modus="schaden"]').after(filter);
  const layer = document.createElement('div');
  layer.id = 'sfotos';
  $('#labels').after(layer);
  layer.addEventListener('click', (ev) => {
    const b = ev.target.closest('.sfoto');
    if (b) skBildGross(Number(b.dataset.n));
  });
  beitragen('zuruecksetzen', () => skZuruecksetzen());
  beitragen('symbolFarbe', (e) => schadenFarbe(e));
  beitragen('feststellungen', () => skListe());
  beitragen('leiste', () => skLeiste());
  beitragen('planHindernisse', (k) => {
    schadenBilder(k);
    return skElemente.map(({ el }) => el).filter((el) => el.style.visibility !== 'hidden');
  });
  beitragen('legende', (modus) => (modus !== 'schaden' || !ANS.symbole ? [] : [
    ...SK_KLASSEN.map((k) => ({ farbe: SK[k].farbe, text: 'Symbol Klasse ' + k + ' (' + SK[k].name + ')', gruppe: 'symbole' })),
    { farbe: '#8c9eb3', text: 'Symbol ohne Klasse (Beobachtung)', gruppe: 'symbole' },
  ]));
})();
