// innensync.js – Videozeit und Meter der Innenansicht: Stützstellen aus bestätigten Zeitankern oder
// den XML-Zeiten der Feststellungen, Umrechnung in beide Richtungen, eigene Videosprünge, Statuszeile
// und – nur in der Autorenanwendung – das Setzen der Zeitanker.
'use strict';

// Stückweise linear durch [x, y]-Paare (nach x sortiert), an beiden Enden geradlinig weiter.
function umrechnen(paare, x) {
  if (!paare || paare.length < 2) return null;
  let i = 0;
  while (x > paare[i + 1][0] && i + 2 < paare.length) i++;
  const [x0, y0] = paare[i], [x1, y1] = paare[i + 1];
  if (Math.abs(x1 - x0) < 1e-6) return y0;
  return y0 + ((x - x0) * (y1 - y0)) / (x1 - x0);
}

const endlich = (x) => x !== null && x !== undefined && x !== '' && isFinite(Number(x));

// Stützstellen aus den XML-Zeiten; bei gleicher Zeit zählt die kleinste Station.
function xmlAnker(l) {
  const punkte = feststellungen(l)
    .filter((e) => e && endlich(e.xmlZeitSek) && endlich(e.station))
    .map((e) => ({ meter: Number(e.station), zeit: Number(e.xmlZeitSek) }))
    .sort((a, b) => a.zeit - b.zeit || a.meter - b.meter);
  return punkte.filter((p, i) => i === 0 || p.zeit !== punkte[i - 1].zeit);
}

function gespeicherteAnker(l) {
  const v = ersteVideo(l);
  const s = v && v.synchronisation ? v.synchronisation : {};
  return liste(s.anker).filter((a) => a && endlich(a.meter) && endlich(a.zeit))
    .map((a) => ({ meter: Number(a.meter), zeit: Number(a.zeit) }));
}

function istBestaetigt(l) {
  const v = ersteVideo(l);
  return !!(v && v.synchronisation && v.synchronisation.status === 'bestaetigt' && gespeicherteAnker(l).length >= 2);
}

function kopplung(l) {
  if (!hatVideo(l)) return null;
  if (istBestaetigt(l)) return { art: 'bestaetigt', anker: gespeicherteAnker(l) };
  const xml = xmlAnker(l);
  return xml.length >= 2 ? { art: 'xml', anker: xml } : null;
}

// Vor der ersten und nach der letzten XML-Stützstelle steht die Kamera: die Enden werden gehalten.
function gehalten(paare, x) {
  if (x <= paare[0][0]) return paare[0][1];
  if (x >= paare[paare.length - 1][0]) return paare[paare.length - 1][1];
  return umrechnen(paare, x);
}

function zeitFuer(l, m, nurBestaetigt) {
  const k = kopplung(l);
  if (!k || (nurBestaetigt && k.art !== 'bestaetigt')) return null;
  const sortiert = k.anker.map((a) => [a.meter, a.zeit]).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  // Mehrere Zeiten an einer Station: die früheste zählt, dort kam die Kamera an.
  const paare = sortiert.filter((p, i) => i === 0 || p[0] > sortiert[i - 1][0] + 1e-6);
  if (paare.length < 2) return null;
  const t = k.art === 'xml' ? gehalten(paare, m) : umrechnen(paare, m);
  return Math.max(0, t);
}

function meterFuer(l, t) {
  const k = kopplung(l);
  if (!k) return null;
  const paare = k.anker.map((a) => [a.zeit, a.meter]).sort((a, b) => a[0] - b[0]);
  if (paare.length < 2) return null;
  const m = k.art === 'xml' ? gehalten(paare, t) : umrechnen(paare, t);
  return clamp(m, 0, innenLaenge(l));
}

// Seitenleiste: nur eine bestätigte Synchronisation springt von selbst.
window.vlZeit = (l, m) => zeitFuer(l, m, true);
beitragen('videoZeit', (l, m) => vlZeit(l, m));

// Die Seitenleiste setzt die Quelle als Attribut; currentSrc bleibt nach dem Entfernen stehen.
const videoHatQuelle = () => !!video.getAttribute('src');

// Ein Sprung der Ansicht öffnet ein Fenster von 700 ms, in dem das Rohr dem Video nicht nachläuft.
function springeVideo(t) {
  if (!videoHatQuelle() || typeof t !== 'number' || !isFinite(t)) return;
  if (Math.abs(video.currentTime - t) <= 0.15) return;
  I.eigenBis = performance.now() + 700;
  const dauer = video.duration;
  video.currentTime = isFinite(dauer) ? Math.min(t, dauer) : t;
}

const folgen = () => { const f = $('#ifolgen'); return !!f && f.checked; };

// Ein Sprung im Video (etwa über seine Zeitleiste) setzt die Kamera, wenn nichts anderes sie führt.
video.addEventListener('seeked', () => {
  if (performance.now() < I.eigenBis || !I.offen || !folgen() || I.fahrt !== 0 || I.ziel !== null) return;
  const l = leitungen()[sel];
  if (!l) return;
  const m = meterFuer(l, video.currentTime);
  if (m !== null) setzeMeter(m);
});

// Bild für Bild: spielt das Video, fährt das Rohr mit.
function rohrFolgtVideo(l) {
  const m = meterFuer(l, video.currentTime);
  if (m !== null && Math.abs(m - I.m) > 0.002) setzeMeter(m);
}

function zeigeSync() {
  const zeile = $('#isync');
  if (!zeile) return;
  const l = leitungen()[sel];
  const k = l ? kopplung(l) : null;
  if (!l || !hatVideo(l)) zeile.textContent = 'Kein Video für diese Leitung';
  else if (k && k.art === 'bestaetigt') zeile.textContent = '✓ Video und Meter synchronisiert (bestätigt, ' + k.anker.length + ' Zeitanker)';
  else if (k) {
    zeile.textContent = 'Rohr läuft nach den XML-Zeiten mit (' + k.anker.length +
      ' Stützstellen, ungeprüft: an den Feststellungen genau, dazwischen geschätzt)';
  } else zeile.textContent = 'Video und Rohr sind nicht gekoppelt (keine Zeiten in der XML, keine Zeitanker)';
  zeile.className = k && k.art === 'bestaetigt' ? 'ok' : k ? 'warn' : 'muted';
  $('#ifolgenL').hidden = !k;
  zeigeAnker(l);
}

// ---- Zeitanker setzen (nur mit dem Haken der Autorenanwendung)

const ankerAutor = () => typeof window.__vlSyncSpeichern === 'function';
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
  row.hidden = !(ankerAutor() && l && hatVideo(l));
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
