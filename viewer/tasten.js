// tasten.js – die Seite mit der Tastatur: ↑/↓ vorige und nächste Feststellung, Bild↑/Bild↓ vorige und
// nächste Leitung, Eingabe springt im Video zur Feststellung, Leertaste spielt und hält an.
'use strict';

// Über offenen Fenstern (Innenansicht, große Fotos, Berichte) gelten deren eigene Tasten.
function tastenFensterOffen() {
  return [...document.querySelectorAll('[aria-modal="true"]')].some((el) => !el.hidden && el.getClientRects().length);
}

// Ein Eingabefeld, eine Auswahl oder ein Schieber braucht die Tasten selbst.
function tastenImFeld(el) {
  return !!(el && el.closest && el.closest('input, textarea, select, [contenteditable], video'));
}

// Ein anderer Knopf als eine Zeile der Feststellungsliste: Eingabe und Leertaste lösen ihn selbst aus.
function tastenAufFremdemKnopf(el) {
  const b = el && el.closest && el.closest('button, a[href], summary, [role="option"]');
  return !!b && !b.closest('#events');
}

// Die Liste eines Schachts steht ganz im Dokument: die Nachbarzeile dort, gewählt wie mit einem Klick.
function tastenZeileImDokument(schritt) {
  const knoepfe = [...document.querySelectorAll('#events .ev button.evb')];
  if (!knoepfe.length) return;
  const jetzt = knoepfe.findIndex((b) => b.classList.contains('sel'));
  const ziel = jetzt < 0 ? (schritt > 0 ? 0 : knoepfe.length - 1) : clamp(jetzt + schritt, 0, knoepfe.length - 1);
  if (ziel === jetzt) return;
  knoepfe[ziel].scrollIntoView({ block: 'nearest' });
  knoepfe[ziel].focus({ preventScroll: true });
  knoepfe[ziel].click();
}

function tastenFeststellung(schritt) {
  if (!FL.l) return tastenZeileImDokument(schritt);
  const n = FL.liste.length;
  if (!n) return;
  const jetzt = FL.gewaehlt;
  const ziel = jetzt < 0 ? (schritt > 0 ? 0 : n - 1) : Math.min(n - 1, Math.max(0, jetzt + schritt));
  if (ziel !== jetzt) feststellungWaehlen(FL.liste[ziel]);
}

function tastenLeitung(schritt) {
  const n = leitungen().length;
  if (!n) return;
  const gewaehlt = selSchacht >= 0 ? -1 : sel;
  const ziel = gewaehlt < 0 ? (schritt > 0 ? 0 : n - 1) : Math.min(n - 1, Math.max(0, gewaehlt + schritt));
  if (ziel !== gewaehlt) selectLine(ziel);
}

// Der Sprung ins Video wie über den Sprungknopf der Zeile; ohne Sprungknopf nur die Wahl der Zeile.
function tastenSprung() {
  const sprung = document.querySelector('#events .ev:has(> button.evb.sel) > button.jump');
  if (sprung) sprung.click();
}

function tastenVideo() {
  if (!video.currentSrc) return;
  if (video.paused) {
    const abspielen = video.play();
    if (abspielen && abspielen.catch) abspielen.catch(() => {});
  } else {
    video.pause();
  }
}

const TASTEN = {
  ArrowDown: () => tastenFeststellung(1),
  ArrowUp: () => tastenFeststellung(-1),
  PageDown: () => tastenLeitung(1),
  PageUp: () => tastenLeitung(-1),
  Enter: tastenSprung,
  ' ': tastenVideo,
};

(function tastenEinrichten() {
  document.addEventListener('keydown', (ev) => {
    const tat = TASTEN[ev.key];
    if (!tat || !P || ev.ctrlKey || ev.altKey || ev.metaKey || ev.defaultPrevented) return;
    if (tastenFensterOffen() || tastenImFeld(ev.target)) return;
    if ((ev.key === 'Enter' || ev.key === ' ') && tastenAufFremdemKnopf(ev.target)) return;
    ev.preventDefault();
    tat();
  });
})();
