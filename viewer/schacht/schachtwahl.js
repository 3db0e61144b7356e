// schachtwahl.js – Auswahl eines Schachts und seine Ansicht in der Seitenleiste: Tiefe und Durchmesser,
// Feststellungen nach Tiefe mit Foto, der Film der Inspektion mit Zeitsprüngen, Berichte und
// Umgebungsfotos, die ihn nennen. Eine Leitung zu wählen führt zurück zur Ansicht der Leitung.
'use strict';

// Wählt Schacht i von P.schaechte; die neueste Inspektion ist gewählt.
function selectSchacht(i) {
  const s = schaechte()[i];
  if (!s) return;
  selSchacht = i;
  selInspektion = 0;
  netzAktualisieren();
  redraw();
  leitungsListe();
  zeigeWechsel(null);
  $('#richtung').textContent = '';
  schachtAbschnitteZeigen(true);
  schachtAnsicht();
  beitraegeRufen('schachtAuswahl', s);
}

const schachtMass = (m) => (m === null ? '–' : meterText(m));

// Zeigt den gewählten Schacht mit der gewählten Inspektion (gewaehlteInspektion); ruft auch, wer die
// Inspektion wechselt.
function schachtAnsicht() {
  const s = auswahlObjekt();
  if (selSchacht < 0 || !s) return;
  const box = seitenAbschnitte.get('schacht');
  box.hidden = false;
  box.querySelector('h2').textContent = 'Schacht ' + textVon(s.name);
  const kopf = $('#schachtKopf');
  kopf.textContent = '';
  kopf.appendChild(element('div', '', 'Tiefe ' + schachtMass(schachtTiefe(s)) + ' · Durchmesser ' +
    schachtMass(schachtDurchmesser(s)) + (s.art ? ' · ' + textVon(s.art) : '')));
  const insp = gewaehlteInspektion();
  if (insp) {
    const teile = [insp.datum ? datumDeutsch(insp.datum) : 'ohne Datum', insp.verfahren, insp.firma].filter(Boolean).map(textVon);
    kopf.appendChild(element('div', 'muted', 'Inspektion ' + teile.join(' · ')));
  } else {
    kopf.appendChild(element('div', 'muted', 'Keine Inspektion zu diesem Schacht.'));
  }
  schachtNennungen(kopf, s);
  schachtFeststellungsListe(insp);
  beitraegeRufen('feststellungen');
  fotoLeeren();
  loadVideo(insp);
  if (!hatVideo(insp)) $('#vinfo').textContent = 'Kein Video für diesen Schacht.';
}

// Berichte und Umgebungsfotos, die den Schacht mit Namen nennen, als Knöpfe.
function schachtNennungen(ziel, s) {
  const name = dokNorm(s.name);
  const berichte = liste(P.dokumente).filter((d) => d && d.datei && d.schacht && !d.leitung && dokNorm(d.schacht) === name);
  const fotos = liste(P.umgebungsfotos).filter((u) => u && Array.isArray(u.punkt) && u.bezug &&
    u.bezug.art === 'schacht' && dokNorm(u.bezug.name) === name);
  if (!berichte.length && !fotos.length) return;
  const box = element('div', 'schachtNennungen');
  for (const d of berichte) box.appendChild(knopf('📄 ' + textVon(d.titel || d.original || d.datei), textVon(d.original), () => falls('oeffnePdf', d)));
  for (const u of fotos) box.appendChild(knopf('📷 ' + textVon(u.titel), 'Umgebungsfoto groß zeigen', () => falls('uGross', u)));
  ziel.appendChild(box);
}

// Eine Zeile je Feststellung, nach Tiefe: „1,20 m“ unter dem Deckel, Lage, Bereich, Code und Text;
// mit Film und Zeit ein Sprungknopf. data-i nennt den Index in der Liste der Inspektion.
function schachtFeststellungsListe(insp) {
  const ziel = $('#events');
  ziel.textContent = '';
  ziel.style.paddingTop = ziel.style.paddingBottom = '';
  FL.l = null;
  FL.liste = [];
  const zeilen = schachtFeststellungen(insp);
  if (!zeilen.length) {
    ziel.innerHTML = '<div class="muted">Keine Feststellungen</div>';
    return;
  }
  const status = syncStatus(insp);
  const springbar = hatVideo(insp) && (status === 'vorschlag_xml_zeit' || status === 'bestaetigt');
  for (const { e, i } of zeilen) {
    const zeile = element('div', 'ev');
    zeile.dataset.i = String(i);
    const b = document.createElement('button');
    b.className = 'evb';
    const tiefe = tiefeVon(e);
    // Ein Element im Knopf, sonst würde jedes Textstück ein eigenes Flex-Element.
    b.innerHTML = '<span>' + [tiefe === null ? '–' : meterText(tiefe), uhrText(e.uhr), textVon(e.bereich)].filter(Boolean).map(esc).join(' · ') +
      ' · <b>' + esc(e.code) + '</b> · ' + esc(e.text) + (e.foto ? ' 📷' : '') + '</span>';
    b.addEventListener('click', () => schachtFeststellungZeigen(e, b));
    zeile.appendChild(b);
    if (springbar && e.xmlZeitSek !== undefined && e.xmlZeitSek !== null) {
      const j = knopf('▶ ' + String(e.xmlZeit).replace(/^00:/, ''), 'Video zur XML-Zeit ' + e.xmlZeit + ' springen (Vorschlag, ungeprüft)',
        () => { schachtFeststellungZeigen(e, b); schachtSpringen(e); }, 'jump');
      zeile.appendChild(j);
    }
    ziel.appendChild(zeile);
  }
}

function schachtFeststellungZeigen(e, btn) {
  for (const b of document.querySelectorAll('#events button.evb')) b.classList.toggle('sel', b === btn);
  feststellungsFoto(e);
  const lage = uhrText(e.uhr);
  $('#vinfo').textContent = 'Feststellung in ' + (tiefeVon(e) === null ? '–' : meterText(tiefeVon(e))) + ' Tiefe' +
    (lage ? ' · Lage ' + lage : '') + ' · XML-Zeit: ' + (e.xmlZeit || '–');
}

function schachtSpringen(e) {
  video.currentTime = e.xmlZeitSek;
  const abspielen = video.play();
  if (abspielen && abspielen.catch) abspielen.catch(() => {});
  const wo = tiefeVon(e) === null ? '' : ' (' + meterText(tiefeVon(e)) + ' Tiefe)';
  $('#vinfo').textContent = 'Sprung zu XML-Zeit ' + e.xmlZeit + wo + ' – Vorschlag, bitte mit dem Film vergleichen.';
  log('Sprung auf Vorschlag XML-Zeit ' + e.xmlZeit + ' für Schacht ' + textVon(auswahlObjekt() && auswahlObjekt().name) + wo);
}

// Abschnitte, die auch zu einem Schacht gehören; alle übrigen zeigen eine Leitung und treten zurück,
// solange ein Schacht gewählt ist. Ein Modul nimmt seinen Abschnitt mit der Klasse „schachtTeil“ dazu.
const SCHACHT_ABSCHNITTE = ['leitungen', 'schacht', 'video', 'feststellungen', 'schaechte', 'protokoll'];

function schachtAbschnitteZeigen(an) {
  for (const name of SCHACHT_ABSCHNITTE) {
    const a = seitenAbschnitte.get(name);
    if (a) a.classList.add('schachtTeil');
  }
  $('#panel').classList.toggle('schachtGewaehlt', an);
  const box = seitenAbschnitte.get('schacht');
  if (box && !an) box.hidden = true;
}

// Zurück zur Leitung oder ohne Projekt: die Ansicht des Schachts verschwindet.
function schachtAnsichtSchliessen() {
  schachtAbschnitteZeigen(false);
}

(function schachtwahlEinrichten() {
  stileEinsetzen(`
#panel.schachtGewaehlt > section:not(.schachtTeil) { display: none; }
#schachtKopf { font-size: 13px; }
#schachtKopf .schachtNennungen { display: flex; flex-wrap: wrap; gap: 6px; margin-top: 6px; }
`);
  const box = seitenAbschnitt('schacht', 'Schacht', { id: 'schachtBox', inhalt: 'schachtKopf', nach: 'leitungen', verborgen: true });
  box.querySelector('h2').id = 'schachtTitel';
  beitragen('auswahl', () => schachtAnsichtSchliessen());
  beitragen('leeren', () => schachtAnsichtSchliessen());
  beitragen('zuruecksetzen', () => { selSchacht = -1; schachtAnsichtSchliessen(); });
  beitragen('schachtInspektion', () => schachtAnsicht());
})();
