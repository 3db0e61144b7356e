// geschosse.js – Stockwerke der Gebäude.
'use strict';

// Farben der Stockwerke von unten nach oben; das sechste beginnt wieder vorn.
const GESCHOSS_FARBEN = [
  [0.62, 0.72, 0.86],
  [0.95, 0.8, 0.55],
  [0.7, 0.9, 0.7],
  [0.9, 0.7, 0.85],
  [0.75, 0.75, 0.95],
];

ANS.geschosse = true;

// Nur Gruppen mit vorhandenem Umriss und mindestens einem Stockwerk werden gezeichnet.
function geschossListe() {
  if (!P) return [];
  const umrisse = liste(P.gebaeude);
  return liste(P.geschosse).filter((g) => g && Array.isArray(umrisse[g.gebaeude]) && liste(g.stockwerke).length > 0);
}

// Ein Umriss gilt als geschlossen, wenn der letzte Punkt im Grundriss weniger als 1 cm vom
// ersten liegt; sonst wird der erste angehängt. `zu`: schon geschlossen übergeben.
function umrissSchliessen(umriss) {
  const pts = liste(umriss).filter(Array.isArray);
  if (!pts.length) return { pts, zu: false };
  const a = pts[0], b = pts[pts.length - 1];
  const zu = pts.length > 1 && Math.hypot(b[0] - a[0], b[1] - a[1]) < 0.01;
  return { pts: zu ? pts : [...pts, a], zu };
}

function hausName(name) {
  const t = textVon(name).trim();
  if (/^\d+[a-z]?$/i.test(t)) return 'Haus ' + t;
  return t || 'Gebäude';
}

// Drahtmodell: Umriss am Boden und an der Decke, dazwischen die senkrechten Kanten. So bleiben
// die Leitungen darunter sichtbar.
function geschossNetz(line, cyl) {
  if (!ANS.geschosse) return;
  for (const g of geschossListe()) {
    const { pts } = umrissSchliessen(P.gebaeude[g.gebaeude]);
    if (!pts.length) continue;
    const stockwerke = g.stockwerke
      .map((s) => ({ z0: Number(s && s.boden), z1: Number(s && s.boden) + Number(s && s.lichteHoehe) }))
      .filter((s) => isFinite(s.z0) && isFinite(s.z1))
      .sort((a, b) => a.z0 - b.z0);
    stockwerke.forEach(({ z0, z1 }, i) => {
      const farbe = GESCHOSS_FARBEN[i % GESCHOSS_FARBEN.length];
      const auf = (z) => pts.map((p) => [p[0], p[1], z]);
      line(auf(z0), 0.03, farbe);
      line(auf(z1), 0.02, farbe);
      // Der schließende Punkt wiederholt den ersten: keine doppelte Kante.
      for (const p of pts.slice(0, -1)) cyl([p[0], p[1], z0], [p[0], p[1], z1], 0.018, farbe, 5);
    });
  }
}

// Je Stockwerk eine Beschriftung in der Mitte des Geschosses über dem Schwerpunkt der Umrisspunkte.
function geschossLabels(k) {
  const teile = new BeschriftungsListe();
  if (!ANS.geschosse || !ANS.schrift) return teile;
  for (const g of geschossListe()) {
    // Der geschlossene Umriss endet immer mit einem wiederholten Punkt; ohne ihn zählen n Punkte.
    const { pts } = umrissSchliessen(P.gebaeude[g.gebaeude]);
    const n = pts.length - 1;
    if (n < 1) continue;
    let mx = 0, my = 0;
    for (let i = 0; i < n; i++) { mx += pts[i][0]; my += pts[i][1]; }
    mx /= n; my /= n;
    const haus = hausName(g.name);
    for (const s of g.stockwerke) {
      if (!s || typeof s !== 'object') continue;
      const boden = Number(s && s.boden), hoehe = Number(s && s.lichteHoehe);
      const q = project([mx, my, boden + hoehe / 2]);
      if (!(q[2] > 0)) continue;
      const name = textVon(s.name);
      const titel = haus + ', ' + name + ': Fußboden ' + meterText(boden) + ', lichte Höhe ' + meterText(hoehe);
      teile.push(beschriftungBei(q, k, 'geschoss', haus + ' · ' + name, { titel }));
    }
  }
  return teile;
}

(function geschosseEinrichten() {
  stileEinsetzen(`
#labels > span.geschoss {
  transform: translate(-50%, -50%); font-size: 11px; font-weight: 600; color: #e7eefb; background: #18263acc;
  border: 1px solid #4a6280; border-radius: 5px; padding: 1px 6px; text-shadow: none;
}
`);
  const schalter = leisteEintragen(['schalter', 'geschosse', '', 'Stockwerke der Gebäude (aus der Kummert-Datenbank) ein-/ausblenden',
    ['Stockwerke: AUS', 'Stockwerke: AN']], { nach: 'schrift', verborgen: true });
  beitragen('leiste', () => { schalter.hidden = geschossListe().length === 0; });
  beitragen('festesNetz', { schluessel: () => [ANS.geschosse, P.geschosse], bauen: (bs) => geschossNetz(bs.line, bs.cyl) });
  beitragen('beschriftungen', (k) => geschossLabels(k));
  beitragen('beschriftungsRang', { klasse: 'geschoss', rang: 2 });
})();
