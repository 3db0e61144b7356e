// sanzustand.js – Zustand der Sanierungsvorschau und was jede Maßnahme darin ist: Vorschauart, Dauer,
// Arbeitsschritte, ob ihr Liner schon sitzt, welche Maßnahmen der gewählten Leitung spielen können.
'use strict';

// Fortschritte je Maßnahmen-id: eine Tabelle ohne Prototyp, denn die ids sind Projekttext.
const sanFortschritte = () => Object.create(null);
const SAN = { p: sanFortschritte(), queue: [], aktiv: null, pause: false, tempo: 1, modus: 'vorher', text: '', zeit: 0, kamNeu: false };

// Vorschauarten und wie die Autorenanwendung sie für eigene Verfahren anbietet.
const VORSCHAU_ARTEN = [
  ['ohne', 'keine Animation (nur Hinweistext)'],
  ['kurz', 'wie Kurzliner – Packer setzt eine Manschette'],
  ['strecke', 'wie Streckenliner – wird durch die Leitung eingebracht'],
  ['abzweig', 'wie Anschluss öffnen – Fräsroboter arbeitet an der Stelle'],
  ['bogen', 'wie Bogenliner – flexibler Packer'],
];
// Ende jedes Arbeitsschritts in Fortschrittseinheiten.
const SCHRITTE = {
  kurz: [0.35, 0.55, 0.7, 0.8, 1],
  bogen: [0.35, 0.55, 0.7, 0.8, 1],
  strecke: [0.85, 1],
  abzweig: [0.3, 0.4, 0.85, 1],
  ohne: [1],
};
// Ab diesem Fortschritt liegt der Liner an der Wand; Fräsen und Hinweise setzen keinen.
const SITZT_AB = { kurz: 0.55, bogen: 0.55, strecke: 0.85 };

function sanArt(m) {
  if (VORSCHAU_ARTEN.some(([art]) => art === m.vorschau)) return m.vorschau;
  const typ = mText(m.typ);
  if (typ === 'Streckenliner') return 'strecke';
  if (typ === 'Kurzliner') return 'kurz';
  if (typ === 'Bogenliner') return 'bogen';
  return typ.startsWith('Abzweig') ? 'abzweig' : 'ohne';
}

// Dauer in Sekunden bei Tempo 1; ein Streckenliner braucht mit seiner Länge länger.
function sanDauer(m) {
  const art = sanArt(m);
  if (art === 'strecke') return clamp(5 + 0.45 * (Number(m.bis) - Number(m.von)), 6, 22);
  return { kurz: 9, bogen: 10, abzweig: 8, ohne: 2.5 }[art];
}

function sanSitzt(m) {
  const ab = SITZT_AB[sanArt(m)];
  return ab !== undefined && (SAN.p[m.id] || 0) >= ab;
}

const sanLeitung = () => leitungen()[sel];
// Nur Maßnahmen mit Zahlen als Anfang und Ende spielen: ohne sie hätte die Vorschau weder Ort noch
// Dauer und endete nie. Wand, Anzeige und Hüllen übergehen sie ebenso.
const sanSpielbar = (m) => isFinite(mZahl(m.von)) && isFinite(mZahl(m.bis));
const sanListe = () => (sanLeitung() ? massnahmenVon(sanLeitung()).filter(sanSpielbar) : []);
const sanAktiveMassnahme = () => sanListe().find((m) => m.id === SAN.aktiv) || null;
