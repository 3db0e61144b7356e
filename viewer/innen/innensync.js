// innensync.js – Videozeit und Meter der Innenansicht: Stützstellen aus bestätigten Zeitankern oder
// den XML-Zeiten der Feststellungen, Umrechnung in beide Richtungen und eigene Videosprünge.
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
