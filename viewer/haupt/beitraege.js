// beitraege.js – benannte Stellen, an denen sich die Module der Seite beim Laden in den Kern eintragen.
// Der Kern ruft nur diese Stellen; welche Module es gibt, weiß er nicht. Knöpfe der Werkzeugleiste
// und Abschnitte der Seitenleiste setzen Module mit leisteEintragen und seitenAbschnitt an ihren Platz.
'use strict';

// Jede Stelle mit dem, was ihre Beiträge bekommen und wann der Kern sie ruft.
const BEITRAGSSTELLEN = {
  zuruecksetzen: '() – ein Projekt wird gezeigt oder der vorige Zustand wiederhergestellt',
  geoeffnet: '() – ein geöffnetes Projekt ist gezeigt und seine Startleitung gewählt',
  auswahl: '(l) – eine Leitung ist gewählt; die Abschnitte der Seitenleiste zeigen sie',
  schachtAuswahl: '(s) – ein Schacht ist gewählt (selSchacht); die Abschnitte der Seitenleiste zeigen ihn',
  listenWahl: '() – etwas ist aus einer Liste gewählt (Suche, Übersicht, Schächte); der Plan kann hinfahren',
  schachtInspektion: '(s) – beim gewählten Schacht ist eine andere Inspektion gewählt',
  inspektionsEintraege: '(o) → weitere Einträge der Inspektionswahl von o (Leitung oder Schacht), aus seinen Inspektionen zusammengesetzt',
  inspektionGewaehlt: '(o) – die Inspektionswahl der Auswahl o ist neu gezeigt (andere Auswahl oder Inspektion)',
  feststellungsQuelle: '(l) → Zeilen der Feststellungsliste statt feststellungen(l), oder null; der erste Beitrag entscheidet',
  leeren: '() – kein Projekt mehr; die Abschnitte der Seitenleiste leeren sich',
  modus: '(l) – der Anzeigemodus hat gewechselt, l ist die gewählte Leitung',
  feststellungen: '() – Zeilen der Feststellungsliste sind neu angelegt oder neu zu kennzeichnen',
  feststellungsZeile: '(zeile, l, e) – eine Zeile der Feststellungsliste ist angelegt',
  filmFuer: '(l, e) → true, wo der Beitrag für den Sprung zu e einen anderen Film der Leitung eingestellt hat',
  videoZeit: '(l, station) → Sekunde im Video der Leitung, oder null; der erste Beitrag entscheidet',
  leiste: '() – die Werkzeugleiste folgt den Ansichtseinstellungen ANS',
  festesNetz: '{ schluessel() → Eingaben, bauen(bs) } – Teile des festen Netzes nach Gebäuden und Schächten',
  sanierungsNetz: '(l, v) – Dreiecke der Maßnahmen einer Leitung im Modus „Sanierung“',
  symbolFarbe: '(e) → Farbe des Schadenssymbols einer Feststellung oder null; der erste Beitrag entscheidet',
  zeichnen: '() – nach den Rohren, mit dem Programm des Plans und M',
  beschriftungen: '(k) → Beschriftungen (beschriftung.js) vor denen des Plans im Layer #labels',
  beschriftungsRang: '{ klasse, rang } – Vorrang der Beschriftungen mit dieser Klasse beim Entzerren',
  planHindernisse: '(k) → Elemente über dem Plan, vor den Beschriftungen an ihren Platz gesetzt; Beschriftungen weichen ihnen wie den Knöpfen der Werkzeugleiste',
  schichten: '(k) – nach dem Entzerren: eigene Schichten über dem Plan',
  antippen: '(x, y) → true, wenn der Beitrag das Antippen an Canvas-Pixel x, y übernimmt; sonst die nächste Leitung',
  auswahlNetz: '{ schluessel() → Eingaben, bauen(bs) } – Teile des Plannetzes, die der Auswahl folgen, nach den Leitungen',
  symbolKugeln: '() → Blöcke { N, daten, gpu } weiterer Schadenssymbole im Modus „Schäden“ (wie die der Leitungen)',
  rohrFarbe: '(l) → [außen, innen] als Farben [r, g, b] des ganzen Rohrs statt der Werkstofffarben, oder null; der erste Beitrag entscheidet',
  legende: '(modus) → Einträge { farbe: "#rrggbb" oder [r, g, b], text, gruppe } der Legende im Plan; Gruppe „rohre“ ersetzt die Werkstofffarben',
};

const beitraege = new Map(Object.keys(BEITRAGSSTELLEN).map((stelle) => [stelle, []]));

function beitragsListe(stelle) {
  const liste = beitraege.get(stelle);
  if (!liste) throw new Error('Unbekannte Beitragsstelle: ' + stelle);
  return liste;
}

// Trägt einen Beitrag ein; die Beiträge einer Stelle kommen in der Reihenfolge des Ladens dran.
function beitragen(stelle, beitrag) {
  beitragsListe(stelle).push(beitrag);
}

function beitraegeRufen(stelle, ...args) {
  for (const f of beitragsListe(stelle)) f(...args);
}

function beitraegeSammeln(stelle, ...args) {
  return beitragsListe(stelle).map((f) => f(...args));
}
