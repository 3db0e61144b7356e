// feststellungsliste.js – die Feststellungsliste der Seitenleiste. Lange Listen bestehen nur aus den
// Zeilen im sichtbaren Bereich; Innenabstände oben und unten stehen für die übrigen.
'use strict';

const FL_GANZ_BIS = 200;   // so kurze Listen stehen ganz im Dokument
const FL_VORRAT = 40;      // Zeilen über und unter dem sichtbaren Bereich
const FL_ZEILE_VORAB = 42; // angenommene Zeilenhöhe in Pixeln, bis die ersten Zeilen gemessen sind

// Zustand der gezeigten Liste. Höhen: gemessene Zeilen in Fenwick-Bäumen (Summe und Anzahl),
// ungemessene zählen mit dem Mittel der zuerst gemessenen. Die Schätzung bleibt danach fest: so
// verschiebt das Messen neuer Zeilen nur sie selbst und nicht alles, was über ihnen steht.
const FL = {
  l: null, liste: [], springbar: false, gewaehlt: -1, von: 0, bis: 0, zeilen: new Map(),
  hoehe: null, summe: null, anzahl: null, schaetzung: 0,
};

function flBaumAdd(baum, i, wert) {
  for (let k = i + 1; k < baum.length; k += k & -k) baum[k] += wert;
}

function flBaumSumme(baum, i) {   // Summe der ersten i Werte
  let s = 0;
  for (let k = i; k > 0; k -= k & -k) s += baum[k];
  return s;
}

// Oberkante der Zeile i in Pixeln ab dem Listenanfang.
function flOben(i) {
  const gemessen = flBaumSumme(FL.anzahl, i);
  return flBaumSumme(FL.summe, i) + (i - gemessen) * (FL.schaetzung || FL_ZEILE_VORAB);
}

// Die Zeile, in der die Höhe y liegt (0 … Länge).
function flZeileBei(y) {
  let lo = 0, hi = FL.liste.length;
  while (lo < hi) {
    const m = (lo + hi + 1) >> 1;
    if (flOben(m) <= y) lo = m; else hi = m - 1;
  }
  return lo;
}

function feststellungsListe(l) {
  const ziel = $('#events');
  ziel.textContent = '';
  ziel.style.paddingTop = ziel.style.paddingBottom = '';
  FL.zeilen.clear();
  FL.l = l;
  const quelle = beitragsListe('feststellungsQuelle')[0];
  FL.liste = (quelle && quelle(l)) || feststellungen(l);
  FL.gewaehlt = -1;
  FL.von = FL.bis = 0;
  const n = FL.liste.length;
  FL.hoehe = new Float64Array(n);
  FL.summe = new Float64Array(n + 1);
  FL.anzahl = new Float64Array(n + 1);
  FL.schaetzung = 0;
  if (!n) {
    ziel.innerHTML = '<div class="muted">Keine Feststellungen</div>';
    return;
  }
  const status = syncStatus(l);
  FL.springbar = hatVideo(l) && (status === 'vorschlag_xml_zeit' || status === 'bestaetigt');
  if (n <= FL_GANZ_BIS) {
    feststellungenZeigen();
    return;
  }
  // Welche Zeilen im Blick liegen, sagt erst das Layout. Der Frame nach der Auswahl rechnet es ohnehin
  // (die Beschriftungen messen sich vor dem Zeichnen); so zahlt die Auswahl es nicht noch einmal.
  ziel.style.paddingBottom = (n * FL_ZEILE_VORAB).toFixed(1) + 'px';
  const liste = FL.liste;
  requestAnimationFrame(() => { if (FL.liste === liste) feststellungenZeigen(); });
}

function feststellungsZeile(i) {
  const l = FL.l, e = FL.liste[i];
  const zeile = document.createElement('div');
  zeile.className = 'ev';
  zeile.dataset.i = String(i);
  const b = document.createElement('button');
  b.className = i === FL.gewaehlt ? 'evb sel' : 'evb';
  b.innerHTML = esc(stationText(e)) + ' · <b>' + esc(e.code) + '</b> · ' + esc(e.text) + esc(mengenText(e)) +
    (e.foto ? ' 📷' : '') + (e.video ? ' 🎞' : '');
  b.addEventListener('click', () => showEvent(l, e, b));
  zeile.appendChild(b);
  if (FL.springbar && e.xmlZeitSek !== undefined && e.xmlZeitSek !== null) {
    const j = document.createElement('button');
    j.className = 'jump';
    j.textContent = '▶ ' + String(e.xmlZeit).replace(/^00:/, '');
    j.title = 'Video zur XML-Zeit ' + e.xmlZeit + ' springen (Vorschlag, ungeprüft)';
    j.addEventListener('click', () => { showEvent(l, e, b); springe(e); });
    zeile.appendChild(j);
  }
  beitraegeRufen('feststellungsZeile', zeile, l, e);
  return zeile;
}

// Der sichtbare Ausschnitt der Liste in Pixeln ab ihrem Anfang: das Fenster, beschnitten durch
// die scrollende Seitenleiste (im schmalen Layout scrollt das Dokument selbst).
function flSichtbar(ziel) {
  const r = ziel.getBoundingClientRect();
  let oben = 0, unten = window.innerHeight;
  const panel = ziel.closest('aside');
  if (panel) {
    const p = panel.getBoundingClientRect();
    oben = Math.max(oben, p.top);
    unten = Math.min(unten, p.bottom);
  }
  // Zeile 0 stünde am oberen Rand der Liste: der Innenabstand oben steht für die Zeilen davor.
  return [oben - r.top, unten - r.top];
}

// Legt die Zeilen des sichtbaren Ausschnitts an, behält die schon vorhandenen und entfernt die übrigen.
// Die ersten gemessenen Zeilen setzen die Schätzung, neu gemessene sind anders hoch als geschätzt;
// beides ändert, welche Zeilen im Blick liegen: dann noch eine Runde, bis der Ausschnitt steht.
function feststellungenZeigen() {
  const ziel = $('#events');
  if (!FL.l || !FL.liste.length || !ziel.isConnected) return;
  for (let runde = 0; runde < 4 && flAusschnittSetzen(ziel); runde++);
}

function flAusschnittSetzen(ziel) {
  const n = FL.liste.length;
  let von = 0, bis = n;
  if (n > FL_GANZ_BIS) {
    const [y0, y1] = flSichtbar(ziel);
    von = Math.max(0, Math.min(n - 1, flZeileBei(y0)) - FL_VORRAT);
    bis = Math.min(n, Math.max(von, flZeileBei(y1)) + 1 + FL_VORRAT);
  }
  if (von === FL.von && bis === FL.bis && FL.zeilen.size) return false;
  for (const [i, zeile] of FL.zeilen) {
    if (i < von || i >= bis) { zeile.remove(); FL.zeilen.delete(i); }
  }
  // Die behaltenen Zeilen sind ein zusammenhängendes Stück; neue kommen davor oder dahinter.
  const erste = FL.zeilen.size ? Math.min(...FL.zeilen.keys()) : bis;
  const vorErster = FL.zeilen.get(erste) || null;
  const neu = [];
  for (let i = von; i < bis; i++) {
    if (FL.zeilen.has(i)) continue;
    const zeile = feststellungsZeile(i);
    FL.zeilen.set(i, zeile);
    neu.push([i, zeile]);
    ziel.insertBefore(zeile, i < erste ? vorErster : null);
  }
  FL.von = von;
  FL.bis = bis;
  if (neu.length) beitraegeRufen('feststellungen');
  if (n <= FL_GANZ_BIS) return false;
  const abstand = parseFloat(getComputedStyle(neu.length ? neu[0][1] : ziel).marginBottom) || 0;
  let summe = 0, anzahl = 0;
  for (const [i, zeile] of neu) {
    if (FL.hoehe[i]) continue;
    const h = zeile.offsetHeight + abstand;
    FL.hoehe[i] = h;
    flBaumAdd(FL.summe, i, h);
    flBaumAdd(FL.anzahl, i, 1);
    summe += h;
    anzahl++;
  }
  if (!FL.schaetzung && anzahl) FL.schaetzung = summe / anzahl;
  ziel.style.paddingTop = flOben(von).toFixed(1) + 'px';
  ziel.style.paddingBottom = (flOben(n) - flOben(bis)).toFixed(1) + 'px';
  return true;
}

// Markiert die Feststellung e (mit ihrem Knopf btn) als gewählt, auch für später angelegte Zeilen.
function feststellungMarkieren(e, btn) {
  const zeile = btn && btn.closest('.ev');
  FL.gewaehlt = zeile && zeile.dataset.i !== undefined ? Number(zeile.dataset.i) : FL.liste.indexOf(e);
  for (const b of document.querySelectorAll('#events button.evb')) b.classList.toggle('sel', b === btn);
}

// Der Index von e in `alle`, -1 ohne. Die neueste Inspektion steht zweimal im Projekt (in der Leitung
// und als erste ihrer inspektionen): dann zählt die Feststellung mit gleichem Ort, Code und Text.
function feststellungsIndex(alle, e) {
  const i = alle.indexOf(e);
  if (i >= 0 || !e) return i;
  return alle.findIndex((f) => f && f.station === e.station && f.tiefe === e.tiefe && f.code === e.code && f.text === e.text);
}

// Der Knopf der Zeile von e. In der Liste einer Leitung über FL: eine lange Liste legt die Zeile dafür
// erst an, wenn ihr Ort im Blick liegt. Die Liste eines Schachts steht ganz im Dokument, data-i nennt
// den Index in seiner gewählten Inspektion.
function feststellungsKnopf(e) {
  if (!FL.l) {
    const insp = gewaehlteInspektion();
    const i = feststellungsIndex(liste(insp && insp.feststellungen), e);
    return i >= 0 ? $('#events .ev[data-i="' + i + '"] button.evb') : null;
  }
  const i = feststellungsIndex(FL.liste, e);
  if (i < 0) return null;
  const ziel = $('#events');
  if (FL.liste.length > FL_GANZ_BIS) {
    feststellungenZeigen();   // misst die ersten Zeilen: erst dann schätzt flOben die übrigen
    const panel = ziel.closest('aside');
    const rollt = panel && panel.scrollHeight > panel.clientHeight;
    const rahmen = rollt ? panel : document.scrollingElement;
    const oben = rollt ? panel.getBoundingClientRect().top : 0;
    rahmen.scrollTop += ziel.getBoundingClientRect().top + flOben(i) - oben - rahmen.clientHeight / 3;
    feststellungenZeigen();
  }
  return FL.zeilen.has(i) ? FL.zeilen.get(i).querySelector('button.evb') : null;
}

// Wählt die Feststellung e der gezeigten Liste wie ein Klick auf ihre Zeile, rollt sie in den Blick und
// gibt ihr den Fokus.
function feststellungWaehlen(e) {
  const b = feststellungsKnopf(e);
  if (!b) return;
  b.scrollIntoView({ block: 'nearest' });
  b.focus({ preventScroll: true });
  b.click();
  // Das Video darüber bekommt seine Höhe erst mit seinen Metadaten und schöbe die Zeile aus dem Blick.
  if (video.readyState < 1) video.addEventListener('loadedmetadata', () => b.scrollIntoView({ block: 'nearest' }), { once: true });
}

document.addEventListener('scroll', () => { if (FL.liste.length > FL_GANZ_BIS) feststellungenZeigen(); },
  { capture: true, passive: true });
window.addEventListener('resize', () => { if (FL.liste.length > FL_GANZ_BIS) feststellungenZeigen(); });
