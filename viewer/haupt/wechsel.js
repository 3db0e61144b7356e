// wechsel.js – Nennweiten- und Materialwechsel: Kandidaten, wirksame Wechsel, Zustand, Texte, Seitenabschnitt.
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

// ---- Bearbeiten: jede Entscheidung ergibt die vollständige neue Liste der gespeicherten Einträge.

// Kopien der gespeicherten Einträge ohne `ohne` (ein Kandidat ist nicht darunter).
function wechselKopien(l, ohne) {
  return gespeicherteWechsel(l).filter((w) => w !== ohne).map((w) => ({ ...w }));
}

// Bestätigen oder Verwerfen eines Wechsels aus alleWechsel(l). Ein gespeicherter Hinweis wird
// dabei ersetzt, sonst bliebe er neben seiner Entscheidung stehen; seine autoId geht mit.
function wechselEntscheiden(l, c, status) {
  const autoId = c.autoId !== undefined && c.autoId !== null && c.autoId !== '' ? c.autoId : c.id;
  return [...wechselKopien(l, c), { ...c, id: neueId('w'), autoId, status }];
}

function wechselEntfernen(l, c) {
  return gespeicherteWechsel(l).filter((w) => w.id !== c.id).map((w) => ({ ...w }));
}

// Eingabe des Formulars → neue Liste, oder null bei ungültiger Eingabe. `bearbeitet` ist der
// Wechsel, der korrigiert wird, beim Hinzufügen null.
function wechselAusEingabe(l, typ, stationText, wertText, bearbeitet) {
  const station = wechselZahl(wechselFeld(stationText).trim().replace(',', '.'));
  const wert = wechselFeld(wertText).trim();
  const dn = wechselZahl(wert);
  if (!(station >= 0 && station <= wechselZahl(l.inspektionslaenge)) || !wert || (typ === 'dn' && !(dn > 0))) {
    return null;
  }
  const neu = { id: neueId('w'), typ, station, wert: typ === 'dn' ? String(dn) : wert, status: 'manuell',
    quelle: bearbeitet ? 'Manuell korrigiert' : 'Manuell eingetragen' };
  if (!bearbeitet) return [...wechselKopien(l, null), neu];
  // Die Korrektur eines Kandidaten verdeckt ihn, wie Bestätigen und Verwerfen es tun.
  const abgeleitet = bearbeitet.status === 'vorschlag' || bearbeitet.status === 'inspektion';
  const autoId = bearbeitet.autoId || (abgeleitet ? bearbeitet.id : undefined);
  if (autoId !== undefined) neu.autoId = autoId;
  return [...wechselKopien(l, bearbeitet), neu];
}

// ---- Seitenabschnitt #wechsel

// Übergibt die neue Liste dem Haken der Autorenanwendung und baut danach die Leitung neu auf,
// die beim Klick gewählt war – auch wenn inzwischen eine andere gewählt ist.
async function wechselUebergeben(l, neu, meldung) {
  const i = sel;
  meldung.textContent = 'Wird gespeichert …';
  try {
    await hakenRufen('__vlWechselSpeichern', l.id, neu);
  } catch (err) {
    alert('Speichern fehlgeschlagen: ' + (err && err.message !== undefined ? err.message : err));
  }
  if (typeof selectLine === 'function') selectLine(i);
  else zeigeWechsel(leitungen()[i]);
}

function wechselFormular(l) {
  const form = element('form', 'wform');
  form.noValidate = true; // Grenzen prüft die Seite selbst und meldet sie in der Meldezeile
  const art = element('select');
  art.append(new Option('Nennweite', 'dn'), new Option('Material', 'material'));
  const station = element('input');
  station.type = 'number';
  station.min = '0';
  if (l.inspektionslaenge !== undefined && l.inspektionslaenge !== null) station.max = String(l.inspektionslaenge);
  station.step = '0.01';
  station.placeholder = 'bei Meter';
  const wert = element('input');
  wert.type = 'text';
  wert.placeholder = 'z. B. 100 oder PVC';
  const hinzufuegen = element('button', '', 'Wechsel hinzufügen');
  hinzufuegen.type = 'submit';
  const meldung = element('div', 'warn wmeldung');
  form.append(art, station, wert, hinzufuegen, meldung);

  let bearbeitet = null;
  form.addEventListener('submit', (ev) => {
    ev.preventDefault();
    const neu = wechselAusEingabe(l, art.value, station.value, wert.value, bearbeitet);
    if (!neu) {
      meldung.textContent = 'Meterposition oder Wert ungültig.';
      return;
    }
    wechselUebergeben(l, neu, meldung);
  });
  return {
    el: form,
    meldung,
    bearbeiten(c) {
      bearbeitet = c;
      art.value = c.typ === 'dn' ? 'dn' : 'material';
      station.value = wechselFeld(c.station);
      wert.value = wechselFeld(c.wert);
      hinzufuegen.textContent = 'Änderung speichern';
      wert.focus();
    },
  };
}

function wechselKarte(l, c, form) {
  const art = WECHSEL_ARTEN.get(c.status) || WECHSEL_SONST;
  const karte = element('div', c.status === 'vorschlag' ? 'wechsel frage' : 'wechsel');
  karte.append(
    element('b', '', meterText(wechselZahl(c.station)) + ' · ' + (c.typ === 'dn' ? 'Nennweite' : 'Material') +
      ' wechselt auf ' + wechselZiel(c)),
    element('div', 'muted', (c.quelle || 'Manuell') + ' · ' + art.text));
  if (!form) return karte;
  const aktionen = {
    'Bestätigen': () => wechselUebergeben(l, wechselEntscheiden(l, c, 'bestaetigt'), form.meldung),
    'Verwerfen': () => wechselUebergeben(l, wechselEntscheiden(l, c, 'verworfen'), form.meldung),
    'Bearbeiten': () => form.bearbeiten(c),
    'Entfernen': () => wechselUebergeben(l, wechselEntfernen(l, c), form.meldung),
  };
  const leiste = element('div', 'knoepfe');
  for (const name of art.knoepfe) {
    const b = element('button', '', name);
    b.type = 'button';
    b.addEventListener('click', aktionen[name]);
    leiste.append(b);
  }
  karte.append(leiste);
  return karte;
}

function zeigeWechsel(l) {
  const box = $('#wechsel');
  if (!box) return;
  box.textContent = '';
  if (!l) return;
  const form = typeof window.__vlWechselSpeichern === 'function' ? wechselFormular(l) : null;
  const alle = alleWechsel(l);
  for (const c of alle) box.append(wechselKarte(l, c, form));
  if (!alle.length) {
    box.append(element('div', 'muted',
      'Keine Wechsel in dieser Leitung: durchgehend DN ' + wechselFeld(l.dn) + ', ' + materialName(l.material) + '.'));
  }
  if (form) box.append(form.el);
}
