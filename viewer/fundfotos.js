// fundfotos.js – das Foto einer Feststellung groß: ein Klick auf das Foto in der Seitenleiste öffnet es in der
// Großansicht der Umgebungsfotos; ← und → blättern durch die Fotos der Auswahl, Esc schließt.
'use strict';

// Die Feststellungen, deren Fotos geblättert werden: die der gewählten Inspektion, wo sie eigene trägt, sonst
// die der Auswahl (die Leitung trägt die ihrer neuesten Inspektion).
function ffFeststellungen() {
  const inspektion = gewaehlteInspektion();
  if (inspektion && Array.isArray(inspektion.feststellungen)) return inspektion.feststellungen;
  return feststellungen(auswahlObjekt());
}

// Jedes Foto einmal, in der Reihenfolge der Feststellungen; fehlende Einträge zeigen nichts Großes.
function ffBilder() {
  const gesehen = new Set(), bilder = [];
  for (const e of ffFeststellungen()) {
    if (!e || typeof e.foto !== 'string' || gesehen.has(e.foto) || eintragFehlt(e.foto)) continue;
    gesehen.add(e.foto);
    const ort = typeof e.station === 'number' ? meterText(e.station) : typeof e.tiefe === 'number' ? meterText(e.tiefe) + ' Tiefe' : '';
    bilder.push({
      name: e.foto,
      get url() { return VL.urlOf(e.foto, 'image/jpeg'); },
      frei: !!VL.blobUrls,
      text: [textVon(e.code), ort, textVon(e.text)].filter(Boolean).join(' · ') || e.foto,
    });
  }
  return bilder;
}

function ffGross(eintrag) {
  const bilder = ffBilder();
  const nr = bilder.findIndex((b) => b.name === eintrag);
  if (nr >= 0) zeigeBilder(bilder, nr);
}

(function fundfotosEinrichten() {
  stileEinsetzen('#foto img[data-eintrag] { cursor: zoom-in; }');
  const foto = $('#foto');
  foto.addEventListener('click', (ev) => {
    const bild = ev.target.closest && ev.target.closest('img[data-eintrag]');
    if (bild) ffGross(bild.dataset.eintrag);
  });
})();
