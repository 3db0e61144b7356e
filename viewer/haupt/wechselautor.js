// wechselautor.js – Wechsel entscheiden, korrigieren und eintragen, nur in der Autorenanwendung (mit
// __vlWechselSpeichern): jede Entscheidung ergibt die vollständige neue Liste der gespeicherten Einträge.
'use strict';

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
  const formular = {
    el: form,
    bearbeiten(c) {
      bearbeitet = c;
      art.value = c.typ === 'dn' ? 'dn' : 'material';
      station.value = wechselFeld(c.station);
      wert.value = wechselFeld(c.wert);
      hinzufuegen.textContent = 'Änderung speichern';
      wert.focus();
    },
    // Die Knöpfe einer Karte in der Reihenfolge `namen`, wie der Status des Wechsels sie anbietet.
    knoepfe(c, namen) {
      const aktionen = {
        'Bestätigen': () => wechselUebergeben(l, wechselEntscheiden(l, c, 'bestaetigt'), meldung),
        'Verwerfen': () => wechselUebergeben(l, wechselEntscheiden(l, c, 'verworfen'), meldung),
        'Bearbeiten': () => formular.bearbeiten(c),
        'Entfernen': () => wechselUebergeben(l, wechselEntfernen(l, c), meldung),
      };
      const leiste = element('div', 'knoepfe');
      for (const name of namen) {
        const b = element('button', '', name);
        b.type = 'button';
        b.addEventListener('click', aktionen[name]);
        leiste.append(b);
      }
      return leiste;
    },
  };
  return formular;
}
