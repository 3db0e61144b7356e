// sanierung.js – Sanierungsvorschau in der Innenansicht: Wiedergabe Maßnahme für Maßnahme, Schritte,
// Vorher/Nachher, Beschriftung und Bedienzeile; trägt sich in die Haken der Innenansicht ein.
'use strict';

const SAN_TEMPI = [['langsam', 0.5], ['normal', 1], ['schnell', 2.5]];

function sanBewegteLeeren() {
  I.dynAus = { ecken: 0 };
  falls('innenHochladen', 'bewegt', new Float32Array(0), true);
}

// Sitzende Liner nur bei neuem Schlüssel neu bauen.
function sanFertigPruefen(l) {
  const kennung = fertigKennung(l);
  if (!I.fertig || I.fertig.kennung !== kennung || I.fertig.leitung !== l) baueFertig(l, kennung);
}

// Kamera an die Station setzen, ohne das Video mitzunehmen.
function sanKamera(station) {
  falls('setzeMeter', station);
  I.schmutzig = true;
}

function sanSetze(modus) {
  SAN.queue = [];
  SAN.aktiv = null;
  SAN.pause = false;
  sanBewegteLeeren();
  const l = sanLeitung();
  if (modus === 'nachher') {
    SAN.modus = 'nachher';
    SAN.p = sanFortschritte();
    for (const m of sanListe()) SAN.p[m.id] = 1;
    SAN.text = 'Nachher: So sieht die Leitung aus, wenn alle geplanten Maßnahmen ausgeführt sind.';
  } else {
    SAN.modus = 'vorher';
    SAN.p = sanFortschritte();
    SAN.text = '';
  }
  if (l) sanFertigPruefen(l);
  sanAuswahlFuellen();
  sanAnzeige();
  sanKamera(I.m);
}

function sanStart(ids, schonFertig = []) {
  SAN.p = sanFortschritte();
  for (const id of ids) SAN.p[id] = 0;
  for (const id of schonFertig) SAN.p[id] = 1;
  SAN.queue = ids.slice();
  SAN.pause = false;
  SAN.modus = 'spielt';
  I.ziel = null;
  falls('fahrtStopp');
  I.fahrt = 0;
  I.yaw = 0;
  I.pitch = 0;
  if (typeof video === 'object' && video) video.pause();
  sanWeiter();
  sanAnzeige();
}

// Die gespielten Fortschritte bleiben: nach „▶ Diese“ bleiben spätere Maßnahmen unausgeführt.
function sanWeiter() {
  const id = SAN.queue.shift();
  if (id !== undefined) {
    SAN.aktiv = id;
    SAN.p[id] = 0;
    SAN.kamNeu = true;
    return;
  }
  SAN.aktiv = null;
  SAN.modus = 'nachher';
  SAN.pause = false;
  sanBewegteLeeren();
  SAN.text = 'Fertig – so sieht die Leitung nach der Sanierung aus.';
  const l = sanLeitung();
  if (l) sanFertigPruefen(l);
  sanAnzeige();
  sanKamera(I.m);
}

function sanSchritt() {
  const m = sanAktiveMassnahme();
  if (SAN.modus !== 'spielt' || !m) return;
  const p = SAN.p[m.id] || 0;
  // Ein Schrittende binnen 0,002 gilt als erreicht.
  const ende = SCHRITTE[sanArt(m)].find((x) => x > p + 0.002);
  SAN.pause = true;
  SAN.kamNeu = true;
  if (ende === undefined || ende >= 1) {
    SAN.p[m.id] = 1;
    sanWeiter();
  } else {
    SAN.p[m.id] = ende;
  }
  sanAnzeige();
}

// Ein Bild der Vorschau; true, solange sie die Kamera führt.
function sanTakt(dt) {
  if (SAN.modus !== 'spielt') return false;
  const l = sanLeitung();
  if (!l) return false;
  if (!sanAktiveMassnahme()) {
    sanWeiter();
    return SAN.modus === 'spielt';
  }
  SAN.zeit += dt;
  if (!SAN.pause) {
    const jetzt = sanAktiveMassnahme();
    SAN.p[jetzt.id] = Math.min(1, (SAN.p[jetzt.id] || 0) + (dt * SAN.tempo) / sanDauer(jetzt));
    if (SAN.p[jetzt.id] >= 1) {
      sanWeiter();
      if (SAN.modus !== 'spielt') return false;
    }
  }
  const m = sanAktiveMassnahme();
  if (!m) return false;
  sanFertigPruefen(l);
  const aus = [];
  const szene = sanBild(l, m, SAN.p[m.id] || 0, aus);
  I.dynAus = { ecken: aus.length / 9 };
  falls('innenHochladen', 'bewegt', new Float32Array(aus), true);
  const liste = massnahmenVon(l);
  const text = 'Maßnahme ' + (liste.indexOf(m) + 1) + ' von ' + liste.length + ' · ' + mText(m.typ) + ' ' + mBereich(m, l) + ': ' + szene.text;
  if (text !== SAN.text) {
    SAN.text = text;
    sanAnzeige();
  }
  if (!SAN.pause || SAN.kamNeu) {
    SAN.kamNeu = false;
    sanKamera(szene.cam);
  }
  I.schmutzig = true;
  return true;
}

// ---- Bedienzeile und Beschriftung

const SAN_MARKUP = `<b>Sanierungsvorschau</b>
<button id="svor" title="Bestand, wie inspiziert">Vorher</button>
<button id="snach" title="alle geplanten Maßnahmen ausgeführt">Nachher</button>
<button id="salle">▶ Sanierung abspielen</button>
<select id="swahl" aria-label="einzelne Maßnahme"></select>
<button id="seine" title="nur die gewählte Maßnahme zeigen (frühere gelten als ausgeführt)">▶ Diese</button>
<button id="spause">⏸ Pause</button>
<button id="sschritt" title="zum Ende des laufenden Arbeitsschritts springen">⏭ Schritt</button>
<select id="stempo" title="Geschwindigkeit der Vorschau" aria-label="Geschwindigkeit der Vorschau"></select>
<span id="skeine" class="muted"></span>`;

const SAN_STILE = `
#isan { font-size: 14px; font-weight: 600; background: #101c2be8; border: 1px solid #42c7b2; border-radius: 8px; padding: 6px 10px; }
#isan .sklein { font-size: 11px; font-weight: normal; color: #9eb2c8; margin-top: 2px; }
#isanctl button.an { background: #16473f; border-color: #4ce1c2; }
#isanctl select { font: inherit; font-size: 12px; color: #e8eef8; background-color: #0e1b2a; border: 1px solid #3a536b; border-radius: 6px;
  min-height: 36px; max-width: 260px; }
#skeine:empty { display: none; }
`;

function sanBedienungBauen() {
  const zeile = $('#isanctl');
  if (!zeile || zeile.dataset.gebaut) return !!zeile;
  zeile.dataset.gebaut = '1';
  const stil = document.createElement('style');
  stil.textContent = SAN_STILE;
  document.head.appendChild(stil);
  zeile.innerHTML = SAN_MARKUP;
  const tempo = $('#stempo');
  for (const [name, wert] of SAN_TEMPI) tempo.add(new Option(name, String(wert), wert === 1, wert === 1));
  $('#isan').innerHTML = '<div id="isantext"></div><div class="sklein">Schematische Darstellung – keine Ausführungsplanung</div>';
  $('#svor').addEventListener('click', () => sanSetze('vorher'));
  $('#snach').addEventListener('click', () => sanSetze('nachher'));
  $('#salle').addEventListener('click', () => sanStart(sanListe().map((m) => m.id), []));
  $('#seine').addEventListener('click', () => {
    const ids = sanListe().map((m) => m.id);
    const i = ids.indexOf($('#swahl').value);
    if (i >= 0) sanStart([ids[i]], ids.slice(0, i));
  });
  $('#spause').addEventListener('click', () => {
    if (SAN.modus !== 'spielt') return;
    SAN.pause = !SAN.pause;
    sanAnzeige();
  });
  $('#sschritt').addEventListener('click', sanSchritt);
  tempo.addEventListener('change', () => { SAN.tempo = Number(tempo.value) || 1; });
  return true;
}

function sanAuswahlFuellen() {
  if (!sanBedienungBauen()) return;
  const wahl = $('#swahl');
  const l = sanLeitung();
  wahl.textContent = '';
  // Die Nummer ist die Stelle in der Liste der Leitung, wie in der Seitenleiste und der Beschriftung.
  const alle = massnahmenVon(l);
  for (const m of sanListe()) wahl.add(new Option((alle.indexOf(m) + 1) + '. ' + mText(m.typ) + ' ' + mBereich(m, l), mText(m.id)));
}

function sanAnzeige() {
  if (!sanBedienungBauen()) return;
  $('#isanctl').hidden = false;
  const spielt = SAN.modus === 'spielt';
  const keine = !sanLeitung() || massnahmenVon(sanLeitung()).length === 0;
  $('#isan').hidden = SAN.modus === 'vorher';
  $('#isantext').textContent = SAN.text;
  $('#svor').classList.toggle('an', SAN.modus === 'vorher');
  $('#snach').classList.toggle('an', SAN.modus === 'nachher');
  $('#spause').disabled = !spielt;
  $('#sschritt').disabled = !spielt;
  $('#spause').textContent = spielt && SAN.pause ? '▶ Weiter' : '⏸ Pause';
  for (const id of ['#snach', '#salle', '#seine', '#swahl']) $(id).disabled = keine;
  $('#skeine').textContent = keine ? 'Für diese Leitung sind keine Sanierungsmaßnahmen geplant.' : '';
}

// Bericht für die Automatisierung, über __vl.innen.san.
function sanBericht() {
  return {
    modus: SAN.modus,
    aktiv: SAN.aktiv,
    pause: SAN.pause,
    text: SAN.text,
    fortschritt: sanListe().map((m) => [mText(m.typ), Math.round((SAN.p[m.id] || 0) * 1000) / 1000]),
    bewegteEcken: I.dynAus ? I.dynAus.ecken : 0,
    sitzendeEcken: I.fertig ? I.fertig.ecken : 0,
  };
}

// Die Innenansicht ruft die Vorschau nur über ihre Haken.
Object.assign(innenHaken, {
  modus: () => SAN.modus,
  takt: sanTakt,
  leitungGewaehlt: () => sanSetze('vorher'),
  schieberGezogen: () => {
    SAN.pause = true;
    sanAnzeige();
  },
  bericht: sanBericht,
});
