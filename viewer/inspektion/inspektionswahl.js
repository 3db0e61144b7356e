// inspektionswahl.js – die Inspektionen der Auswahl (Leitung oder Schacht) in der Seitenleiste: ein
// Eintrag je Inspektion, neueste zuerst; die gewählte bestimmt Liste, Foto, Film und Plan.
'use strict';

function anzahlFeststellungen(n) {
  return n + (n === 1 ? ' Feststellung' : ' Feststellungen');
}

// „30.04.2013 · 25 Feststellungen · Kanal-TV Master“; zusammengesetzte Einträge nennen sich selbst.
function inspektionsText(i) {
  if (i.eintragText) return i.eintragText;
  return [datumDeutsch(i.datum) || 'ohne Datum', anzahlFeststellungen(liste(i.feststellungen).length), textVon(i.firma)]
    .filter(Boolean).join(' · ');
}

// Wie die gezeigte Inspektion aufgenommen ist, für die Kopfzeile der Feststellungsliste.
function inspektionsRichtung(i) {
  if (!i) return '';
  if (i.teile) return 'Beide Richtungen: Zeilen entlang der Achse, jede mit Station und Richtung, wie aufgenommen';
  return i.gegenAchse
    ? 'Aufgenommen gegen die Achsrichtung: Station 0 am Achsende, Stationen wie aufgenommen'
    : 'Aufgenommen in Achsrichtung: Station 0 am Achsanfang';
}

function inspektionswahlZeigen() {
  const o = auswahlObjekt();
  const eintraege = inspektionsEintraege(o);
  const box = $('#inspektionBox'), ziel = $('#inspektionen');
  ziel.textContent = '';
  box.hidden = !eintraege.length;
  const gewaehlt = gewaehlteInspektion();
  eintraege.forEach((i, k) => {
    const b = knopf(inspektionsText(i), textVon(i.quelle) || inspektionsText(i), () => waehleInspektion(k));
    b.dataset.k = String(k);
    if (i === gewaehlt) b.className = 'sel';
    ziel.appendChild(b);
  });
  const kopf = $('#inspektionsKopf');
  kopf.textContent = eintraege.length ? inspektionsRichtung(gewaehlt) : '';
  kopf.hidden = !kopf.textContent;
  beitraegeRufen('inspektionGewaehlt', o);
}

// Wählt Eintrag k der Inspektionswahl der Auswahl: Liste, Foto, Film und Plan zeigen ihn.
function waehleInspektion(k) {
  const o = auswahlObjekt();
  const n = inspektionsEintraege(o).length;
  if (!Number.isInteger(k) || k < 0 || k >= n) return;
  const vorher = gewaehlteInspektion();
  selInspektion = k;
  vergleichBeenden();
  inspektionZeigen(o, gewaehlteInspektion() === vorher);
}

// Zeigt die gewählte Inspektion der Auswahl o; Schächte zeigt ihr eigener Beitrag. Mit `nurListe`
// ist es dieselbe wie zuvor (ein Vergleich beginnt oder endet): Plan, Film und Leiste bleiben.
function inspektionZeigen(o, nurListe = false) {
  if (selSchacht < 0 && o) {
    if (!nurListe) {
      netzAktualisieren();
      redraw();
    }
    feststellungsListe(o);
    fotoLeeren();
    if (!nurListe) loadVideo(o);
  }
  if (selSchacht >= 0 && o) beitraegeRufen('schachtInspektion', o);
  inspektionswahlZeigen();
  if (selSchacht < 0 && o) beitraegeRufen('feststellungen');
  // Die Zähler der Klassen in der Werkzeugleiste zählen die gezeigten Feststellungen.
  if (!nurListe) beitraegeRufen('leiste');
  else redraw();
}

// Der Knopf einer Zeile, die Marken dieser Gruppe trägt: ihr Text steht dann in einem Stück, damit
// er neben den Marken umbricht wie ein Satz und nicht Wort für Wort.
function zeilenKnopfMitMarken(zeile) {
  const b = zeile.querySelector('button.evb');
  if (!b.querySelector(':scope > .evtext')) {
    const text = element('span', 'evtext');
    for (const n of [...b.childNodes]) if (!(n.nodeType === 1 && n.matches('.skb, .zkb'))) text.appendChild(n);
    b.appendChild(text);
  }
  return b;
}

{
  stileEinsetzen('#events .evtext { flex: 1 1 auto; min-width: 0; }');
  const box = seitenAbschnitt('inspektion', 'Inspektionen', { id: 'inspektionBox', inhalt: 'inspektionen', vor: 'feststellungen', verborgen: true });
  box.querySelector('#inspektionen').className = 'inspektionsliste';
  box.classList.add('schachtTeil');   // auch ein Schacht hat Inspektionen
  const kopf = document.createElement('div');
  kopf.id = 'inspektionsKopf';
  kopf.className = 'muted';
  kopf.hidden = true;
  $('#events').before(kopf);
  beitragen('auswahl', () => { vergleichBeenden(); inspektionswahlZeigen(); });
  beitragen('schachtAuswahl', () => { vergleichBeenden(); inspektionswahlZeigen(); });
  beitragen('leeren', () => inspektionswahlZeigen());
}
