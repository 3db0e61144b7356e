// innensyncautor.js – Zeitanker setzen, nur in der Autorenanwendung (mit __vlSyncSpeichern): Anker an der
// Kameraposition, aus den XML-Zeiten, Prüfen, Bestätigen und Speichern in der Projektdatei.
'use strict';

const rund2 = (x) => Math.round(x * 100) / 100;

// Anker nach Station; die Zeiten müssen mit den Metern echt ansteigen.
function ankerSteigen(anker) {
  const s = [...anker].sort((a, b) => a.meter - b.meter);
  return s.every((a, i) => i === 0 || a.zeit > s[i - 1].zeit);
}

function ankerKnopf(id, text, titel, aktion) {
  const b = document.createElement('button');
  if (id) b.id = id;
  b.textContent = text;
  if (titel) b.title = titel;
  b.addEventListener('click', aktion);
  return b;
}

function zeigeAnker(l) {
  const row = $('#ianker');
  if (!row) return;
  row.textContent = '';
  row.hidden = !(innenAutor() && l && hatVideo(l));
  if (row.hidden) return;
  const neuZeigen = () => zeigeAnker(l);
  row.append(ankerKnopf('iasetz', '⚓ Zeitanker setzen (Videozeit ↔ Meter)',
    'Video an einer Stelle anhalten, an der der eingeblendete Meterzähler gut lesbar ist; denselben Meterwert rechts einstellen; dann hier klicken',
    () => {
      if (!videoHatQuelle() || !isFinite(video.currentTime)) return;
      I.anker = I.anker.filter((a) => Math.abs(a.meter - I.m) > 0.03);
      I.anker.push({ meter: rund2(I.m), zeit: rund2(video.currentTime) });
      I.geaendert = true;
      neuZeigen();
    }));
  for (const a of [...I.anker].sort((x, y) => x.meter - y.meter)) {
    const chip = document.createElement('span');
    chip.className = 'ichip';
    chip.textContent = meterText(a.meter) + ' ↔ ' + zeitText(a.zeit) + ' ';
    chip.append(ankerKnopf('', '✕', 'Diesen Anker entfernen', () => {
      I.anker = I.anker.filter((b) => b.meter !== a.meter);
      I.geaendert = true;
      neuZeigen();
    }));
    row.append(chip);
  }
  const xml = xmlAnker(l);
  if (I.anker.length) {
    row.append(ankerKnopf('ialeer', 'Anker löschen', '', () => speichereAnker(l, [], false)));
  } else if (xml.length >= 2) {
    row.append(ankerKnopf('iaxml', 'XML-Zeiten als Anker übernehmen',
      'Übernimmt die Zeiten der Feststellungen aus der XML als Zeitanker. Danach prüfen und bestätigen.', () => {
        const kept = [];
        for (const p of xml) {
          const letzte = kept[kept.length - 1];
          if (!letzte || (p.meter > letzte.meter + 0.01 && p.zeit > letzte.zeit)) kept.push({ ...p });
        }
        I.anker = kept;
        I.geaendert = true;
        neuZeigen();
      }));
  }
  const steigen = ankerSteigen(I.anker);
  if (I.geaendert || (I.anker.length >= 2 && !istBestaetigt(l))) {
    const ok = ankerKnopf('iaok', '✓ Synchronisation bestätigen und speichern', '',
      () => speichereAnker(l, [...I.anker].sort((a, b) => a.meter - b.meter), true));
    ok.disabled = !(I.anker.length >= 2 && steigen);
    row.append(ok);
  }
  let hinweis = '';
  if (I.anker.length < 2) hinweis = 'Mindestens 2 Anker nötig (am besten Anfang und Ende, bei Abweichungen weitere dazwischen).';
  else if (!steigen) hinweis = 'Die Videozeiten müssen mit den Metern ansteigen – bitte Anker prüfen.';
  else if (I.geaendert) hinweis = 'Noch nicht gespeichert.';
  if (hinweis) {
    const h = document.createElement('span');
    h.className = 'warn';
    h.textContent = hinweis;
    row.append(h);
  }
}

async function speichereAnker(l, anker, bestaetigt) {
  if (!anker.length && !gespeicherteAnker(l).length) {
    I.anker = [];
    I.geaendert = false;
    zeigeSync();
    return;
  }
  const index = sel, station = I.m, zeit = video.currentTime;
  $('#isync').textContent = 'Wird in der Projektdatei gespeichert …';
  try {
    await hakenRufen('__vlSyncSpeichern', l.id, anker, bestaetigt);
  } catch (err) {
    $('#isync').textContent = 'Speichern fehlgeschlagen: ' + fehlerNachricht(err);
    return;
  }
  if (sel !== index) selectLine(index);
  else { netzAktualisieren(); redraw(); }
  I.netz = null;
  uebernimmLeitung();
  setzeMeter(station);
  // Das neu geladene Video kennt seine Zeitleiste erst mit den Metadaten.
  if (video.readyState >= 1) video.currentTime = zeit;
  else video.addEventListener('loadedmetadata', () => { video.currentTime = zeit; }, { once: true });
}
