// wechsel.js – Nennweiten- und Materialwechsel: Kandidaten, wirksame Wechsel, Zustand, Texte, Seitenabschnitt;
// ihr Bearbeiten steht in wechselautor.js.
'use strict';

const MATERIAL_KUERZEL = new Map([
  ['STZ', 'Steinzeug'], ['PVC', 'PVC'], ['PVCM', 'PVC-M'], ['PVCU', 'PVC-U'], ['GG', 'Grauguss'],
  ['B', 'Beton'], ['BET', 'Beton'], ['PE', 'PE'], ['PP', 'PP'], ['GFK', 'GFK'],
]);

// Hinweis auf einen Materialwechsel im Freitext einer beliebigen Feststellung. Die Werkstoffe in
// dieser Reihenfolge, damit PVC und PE-HD vor PE greifen.
const MATERIAL_HINWEIS =
  /(?:Materialwechsel|Materialänderung|Wechsel\s+(?:auf|zu))\s*[:–-]?\s*(Steinzeug|PVC|PE-HD|PE|PP|Beton|GFK|Guss)/i;

// Zustandstext und Schaltflächen je Status; "verworfen" wird nie gelistet.
const WECHSEL_ARTEN = new Map([
  ['inspektion', { text: 'aus der Inspektion übernommen', knoepfe: ['Verwerfen', 'Bearbeiten'] }],
  ['vorschlag', { text: 'Unbestätigter Hinweis – ändert die Darstellung noch nicht', knoepfe: ['Bestätigen', 'Verwerfen', 'Bearbeiten'] }],
  ['bestaetigt', { text: 'Bestätigt', knoepfe: ['Bearbeiten', 'Entfernen'] }],
  ['manuell', { text: 'Manuell eingetragen', knoepfe: ['Bearbeiten', 'Entfernen'] }],
]);
const WECHSEL_SONST = { text: 'Manuell eingetragen', knoepfe: ['Bearbeiten'] };

// Zahl aus Zahl oder Zahltext; alles andere (auch leerer Text, der für Number 0 wäre) ist NaN.
function wechselZahl(x) {
  const n = typeof x === 'number' ? x : typeof x === 'string' && x.trim() !== '' ? Number(x) : NaN;
  return isFinite(n) ? n : NaN;
}

const wechselFeld = (x) => (x === undefined || x === null ? '' : String(x));

function materialName(s) {
  const t = wechselFeld(s).trim();
  const kurz = MATERIAL_KUERZEL.get(t.toUpperCase());
  if (kurz) return kurz;
  const klein = t.toLowerCase();
  if (klein.includes('polyvinylchlorid')) {
    if (klein.includes('modifiziert')) return 'PVC-M';
    return klein.includes('weichmacherfrei') || klein.includes('hart') ? 'PVC-U' : 'PVC';
  }
  return t || 'Unbekannt';
}

// Kandidaten aus den Feststellungen. Stationen und Nennweiten stehen in den ids in der kürzesten
// Form, die dieselbe Zahl zurückliest (String(n) wie JSON): gespeicherte autoId müssen bei jedem
// Öffnen wieder treffen.
function wechselVorschlaege(l) {
  const laenge = wechselZahl(l.inspektionslaenge);
  let dn = wechselZahl(l.dn);
  if (isNaN(dn)) dn = 0;
  let material = materialName(l.material);
  const befunde = feststellungen(l)
    .map((e) => ({ e, s: wechselZahl(e.station) }))
    .filter(({ s }) => s >= 0 && s <= laenge + 0.01)
    .sort((a, b) => a.s - b.s);
  const aus = [];
  for (const { e, s } of befunde) {
    const text = wechselFeld(e.text);
    if (e.code === 'AEC') {
      let n = wechselZahl(e.wert1);
      if (!(n > 0)) {
        const m = /(\d+(?:[.,]\d+)?)\s*mm/i.exec(text);
        n = m ? Number(m[1].replace(',', '.')) : NaN;
      }
      if (n > 0 && n !== dn) {
        dn = n;
        aus.push({ id: 'auto-' + s + '-' + n, typ: 'dn', station: s, wert: String(n),
          quelle: 'Inspektion, Code AEC („' + text + '“)', status: 'inspektion' });
      }
    } else if (e.code === 'AED') {
      const m = /Werkstoff\s*,\s*([\s\S]*)/i.exec(text);
      const kennzeichen = e.kennzeichen !== undefined && e.kennzeichen !== null && e.kennzeichen !== '';
      if (!m && !kennzeichen) continue;
      const name = materialName(m ? m[1] : e.kennzeichen);
      if (name !== material) {
        material = name;
        aus.push({ id: 'aed-' + s + '-' + name, typ: 'material', station: s, wert: name,
          quelle: 'Inspektion, Code AED („' + text + '“)', status: 'inspektion' });
      }
    } else {
      // Nur ein Hinweis: der laufende Werkstoff bleibt, auch wenn der Hinweis ihn wiederholt.
      const m = MATERIAL_HINWEIS.exec(text);
      if (m) {
        aus.push({ id: 'auto-mat-' + s, typ: 'material', station: s, wert: m[1],
          quelle: 'Feststellung ' + wechselFeld(e.code), status: 'vorschlag' });
      }
    }
  }
  return aus;
}

// Gespeicherte Einträge der Leitung; Lücken im Feld werden übergangen.
function gespeicherteWechsel(l) {
  return liste(l && l.wechsel).filter((w) => w !== null && typeof w === 'object');
}

function alleWechsel(l) {
  return ableitung(l, 'alleWechsel', () => wechselListe(l));
}

function wechselListe(l) {
  const gespeichert = gespeicherteWechsel(l);
  const erledigt = new Set(gespeichert.map((w) => w.autoId).filter((a) => a !== undefined && a !== null));
  const kandidaten = wechselVorschlaege(l).filter((c) => !erledigt.has(c.id));
  // Array.prototype.sort ist stabil: bei gleicher Station Kandidaten vor gespeicherten Einträgen.
  return [...kandidaten, ...gespeichert.filter((w) => w.status !== 'verworfen')]
    .sort((a, b) => wechselZahl(a.station) - wechselZahl(b.station));
}

function wirksameWechsel(l) {
  return ableitung(l, 'wirksameWechsel', () => alleWechsel(l).filter((c) => c.status !== 'vorschlag'));
}

// `wirksam`: die schon abgeleiteten wirksamen Wechsel der Leitung, wenn der Aufrufer viele Stationen
// derselben Leitung fragt; sonst würde jede Frage alle Feststellungen erneut durchgehen.
function rohrZustand(l, s, wirksam = wirksameWechsel(l)) {
  let dn = dnWert(l.dn);
  let material = materialName(l.material);
  for (const c of wirksam) {
    if (wechselZahl(c.station) > s + 1e-7) break;
    if (c.typ === 'dn') {
      // Eine Nennweite, die keine positive Zahl ist, lässt die bisherige stehen.
      const n = wechselZahl(c.wert);
      if (n > 0) dn = n;
    } else {
      material = c.wert;
    }
  }
  return { dn, material };
}

// Der neue Wert eines Wechsels ohne das Fragezeichen des Hinweises.
function wechselZiel(c) {
  return (c.typ === 'dn' ? 'DN ' : '') + wechselFeld(c.wert);
}

function wechselText(c) {
  return wechselZiel(c) + (c.status === 'vorschlag' ? ' ?' : '');
}

function dnText(l) {
  return ableitung(l, 'dnText', () => dnFolge(l));
}

function dnFolge(l) {
  const werte = wirksameWechsel(l).filter((c) => c.typ === 'dn').map((c) => wechselFeld(c.wert));
  return 'DN ' + [wechselFeld(l.dn), ...werte].join(' → ');
}

function materialText(l) {
  return ableitung(l, 'materialText', () => materialFolge(l));
}

function materialFolge(l) {
  const werte = wirksameWechsel(l).filter((c) => c.typ !== 'dn').map((c) => wechselFeld(c.wert));
  return [materialName(l.material), ...werte].join(' → ');
}

// ---- Seitenabschnitt #wechsel

function wechselKarte(l, c, form) {
  const art = WECHSEL_ARTEN.get(c.status) || WECHSEL_SONST;
  const karte = element('div', c.status === 'vorschlag' ? 'wechsel frage' : 'wechsel');
  karte.append(
    element('b', '', meterText(wechselZahl(c.station)) + ' · ' + (c.typ === 'dn' ? 'Nennweite' : 'Material') +
      ' wechselt auf ' + wechselZiel(c)),
    element('div', 'muted', (c.quelle || 'Manuell') + ' · ' + art.text));
  // Entscheiden und Bearbeiten nur mit dem Formular der Autorenanwendung (wechselautor.js).
  if (form) karte.append(form.knoepfe(c, art.knoepfe));
  return karte;
}

function zeigeWechsel(l) {
  const box = $('#wechsel');
  if (!box) return;
  box.textContent = '';
  if (!l) return;
  const form = typeof window.__vlWechselSpeichern === 'function' ? falls('wechselFormular', l) : null;
  const alle = alleWechsel(l);
  for (const c of alle) box.append(wechselKarte(l, c, form));
  if (!alle.length) {
    box.append(element('div', 'muted',
      'Keine Wechsel in dieser Leitung: durchgehend DN ' + wechselFeld(l.dn) + ', ' + materialName(l.material) + '.'));
  }
  if (form) box.append(form.el);
}
