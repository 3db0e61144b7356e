// dokumente.js – Berichte und Pläne (PDF): Liste in der Seitenleiste, Übersicht, Seitenansicht aus
// Byte-Bereichen der Projektdatei und Speichern auf dem Gerät.
'use strict';

let pdfLib = null;
let pdfDok = null;
let pdfZoom = 1;
let pdfSeiten = [];
let pdfBeob = null;
let pdfLauf = 0;
let pdfAktuell = null;
let dokSpeichertGerade = false;
let dokMeldungUhr = 0;

const PDF_STUECK = 262144;   // Bereichsgröße, in der der Renderer liest
const SPEICHER_STUECK = 8388608;

function dokListe() {
  if (!P) return [];
  return liste(P.dokumente).filter((d) => d && d.datei);
}

function dokNorm(x) {
  return textVon(x).toLowerCase().replace(/\s+/g, ' ').trim();
}

function dokGroesse(b) {
  if (b > 1048576) return (b / 1048576).toLocaleString('de-DE', { maximumFractionDigits: 1 }) + ' MB';
  return Math.max(1, Math.round(b / 1024)) + ' KB';
}

function dokDateiname(d) {
  const name = String(d.original || d.titel || 'Bericht').trim();
  return /\.pdf$/i.test(name) ? name : name + '.pdf';
}

const dokVerwalten = () => typeof window.__vlDokumenteVerwalten === 'function';
const istProjektDok = (d) => !d.leitung && !d.schacht;
const istSchachtDok = (d) => !!d.schacht && !d.leitung;

function dokKnopf(d, titel) {
  const b = document.createElement('button');
  b.className = 'dok';
  b.title = d.original || d.titel || '';
  b.innerHTML = '<span>📄</span><span class="dt">' + esc(titel) + '</span><span class="dg">' +
    esc(d.groesse ? dokGroesse(d.groesse) : '') + '</span>';
  return b;
}

function zeigeDokumente() {
  const box = $('#doksBox'), ziel = $('#doks');
  if (!box || !ziel) return;
  if (!P) {
    ziel.textContent = '';
    box.hidden = true;
    return;
  }
  const alle = dokListe();
  box.hidden = !alle.length && !dokVerwalten();
  ziel.textContent = '';
  const l = leitungen()[sel];
  if (alle.length) {
    const id = dokNorm(l && l.id);
    const eigene = alle.filter((d) => d.leitung && dokNorm(d.leitung) === id);
    ziel.appendChild(element('div', 'dokk', 'Zur Leitung ' + (l ? l.id : '')));
    if (!eigene.length) ziel.appendChild(element('div', 'muted', 'Keine Berichte zu dieser Leitung.'));
    const zeile = (d, titel) => {
      const b = dokKnopf(d, titel);
      b.addEventListener('click', () => oeffnePdf(d));
      ziel.appendChild(b);
    };
    eigene.forEach((d) => zeile(d, d.titel));
    const projekt = alle.filter(istProjektDok), schacht = alle.filter(istSchachtDok);
    if (projekt.length) { ziel.appendChild(element('div', 'dokk', 'Projekt')); projekt.forEach((d) => zeile(d, d.titel)); }
    if (schacht.length) { ziel.appendChild(element('div', 'dokk', 'Schächte')); schacht.forEach((d) => zeile(d, d.schacht + ': ' + d.titel)); }
  } else {
    ziel.appendChild(element('div', 'muted', 'Noch keine Berichte oder Pläne im Projekt.'));
  }
  if (dokVerwalten()) {
    const v = document.createElement('button');
    v.id = 'dokVerw';
    v.textContent = '📑 Berichte und Pläne verwalten …';
    v.addEventListener('click', () => window.__vlDokumenteVerwalten());
    ziel.appendChild(v);
  }
  dokLeiste();
}

function dokLeiste() {
  const b = $('#doksBtn');
  if (!b) return;
  const n = dokListe().length;
  b.hidden = !P || (!n && !dokVerwalten());
  textSetzen(b, n ? '📄 Berichte (' + n + ')' : '📄 Berichte');
}

function zeigeDokListe() {
  const inhalt = $('#dokListeInhalt');
  inhalt.textContent = '';
  const alle = dokListe();
  const gruppen = [];
  const projekt = alle.filter(istProjektDok);
  if (projekt.length) gruppen.push(['Ganzes Projekt', projekt.map((d) => [d, d.titel])]);
  const leitungsWerte = [...new Set(alle.filter((d) => d.leitung).map((d) => d.leitung))];
  for (const w of leitungsWerte) gruppen.push(['Leitung ' + w, alle.filter((d) => d.leitung === w).map((d) => [d, d.titel])]);
  const schacht = alle.filter(istSchachtDok);
  if (schacht.length) gruppen.push(['Schächte', schacht.map((d) => [d, d.schacht + ': ' + d.titel])]);
  for (const [kopf, eintraege] of gruppen) {
    inhalt.appendChild(element('div', 'dokk', kopf));
    for (const [d, titel] of eintraege) {
      const zeile = document.createElement('div');
      zeile.className = 'dlz';
      const b = dokKnopf(d, titel);
      b.addEventListener('click', () => { schliesseDokListe(); oeffnePdf(d); });
      const s = document.createElement('button');
      s.className = 'dlsp';
      s.textContent = '💾 Speichern';
      s.title = 'PDF aus der Projektdatei auf diesem Gerät speichern';
      s.addEventListener('click', () => speichereDok(d, s));
      zeile.append(b, s);
      inhalt.appendChild(zeile);
    }
  }
  if (!alle.length) inhalt.appendChild(element('div', 'muted', 'Noch keine Berichte oder Pläne im Projekt.'));
  if (dokVerwalten()) {
    const v = document.createElement('button');
    v.textContent = '📑 Berichte und Pläne verwalten …';
    v.addEventListener('click', () => { schliesseDokListe(); window.__vlDokumenteVerwalten(); });
    inhalt.appendChild(v);
  }
  $('#dokListe').hidden = false;
}

function schliesseDokListe() {
  $('#dokListe').hidden = true;
}

async function pdfLaden() {
  if (!pdfLib) {
    pdfLib = await import(new URL('pdfjs/pdf.min.js', document.baseURI).href);
    pdfLib.GlobalWorkerOptions.workerSrc = new URL('pdfjs/pdf.worker.min.js', document.baseURI).href;
  }
  return pdfLib;
}

function pdfFehlerKasten(text) {
  const seiten = $('#pdfSeiten');
  seiten.textContent = '';
  const k = document.createElement('div');
  k.className = 'pdffehler';
  k.textContent = 'PDF kann nicht angezeigt werden: ' + text;
  seiten.appendChild(k);
  $('#pdfSeite').textContent = '';
}

function pdfBeobachtungBeenden() {
  if (pdfBeob) pdfBeob.disconnect();
  pdfBeob = null;
}

function pdfFreigeben() {
  const dok = pdfDok;
  pdfDok = null;
  if (dok) dok.destroy().catch(() => {});
}

async function oeffnePdf(d) {
  pdfAktuell = d;
  const lauf = ++pdfLauf;
  pdfBeobachtungBeenden();
  pdfFreigeben();
  pdfSeiten = [];
  pdfZoom = 1;
  $('#pdfAnsicht').hidden = false;
  $('#pdfTitel').textContent = d.titel + (d.leitung ? ' · Leitung ' + d.leitung : d.schacht ? ' · Schacht ' + d.schacht : '');
  $('#pdfSeite').textContent = 'wird geöffnet …';
  $('#pdfSeiten').textContent = '';
  let aufgabe = null;
  try {
    const lib = await pdfLaden();
    const groesse = VL ? VL.groesse(d.datei) : undefined;
    if (!groesse) throw new Error('Datei fehlt in der Projektdatei: ' + d.datei);
    const transport = new lib.PDFDataRangeTransport(groesse, null);
    transport.requestDataRange = (von, bis) => {
      VL.range(d.datei, von, Math.min(bis, groesse)).then((bytes) => {
        if (lauf === pdfLauf) transport.onDataRange(von, bytes);
      }, async (err) => {
        console.error(err);
        if (lauf !== pdfLauf) return;
        // Der Lesedienst nennt den Grund, etwa einen abgelaufenen Link, auch mitten im Dokument.
        const text = VL && !VL.blobUrls ? await lesefehlerMeldung(VL.urlOf(d.datei)) : null;
        // Ein fehlender Bereich ließe die Ansicht sonst endlos warten.
        if (lauf === pdfLauf) pdfLesefehler(text ? new Error(text) : err, aufgabe);
      });
    };
    aufgabe = lib.getDocument({
      range: transport, length: groesse, rangeChunkSize: PDF_STUECK, disableAutoFetch: true, disableStream: true,
      isEvalSupported: false, useSystemFonts: false,
      standardFontDataUrl: new URL('pdfjs/standard_fonts/', document.baseURI).href,
    });
    const dok = await aufgabe.promise;
    if (lauf !== pdfLauf) { dok.destroy().catch(() => {}); return; }
    pdfDok = dok;
    await pdfAufbauen(lauf);
  } catch (err) {
    if (lauf === pdfLauf && !$('#pdfSeiten .pdffehler')) pdfFehlerKasten(fehlerNachricht(err));
  }
}

// Lesefehler: vor dem Aufbau ein Fehlerkasten, danach der Text an den Seiten, die gerade laufen.
function pdfLesefehler(err, aufgabe) {
  const text = fehlerNachricht(err);
  if (!pdfDok || !pdfSeiten.length) {
    pdfFehlerKasten(text);
    if (aufgabe) aufgabe.destroy().catch(() => {});
    return;
  }
  pdfSeiten.forEach((s, i) => {
    if (!s.laeuft) return;
    s.laeuft = false;
    s.div.textContent = 'Seite ' + (i + 1) + ': ' + text;
  });
}

async function pdfAufbauen(lauf) {
  const seite1 = await pdfDok.getPage(1);
  if (lauf !== pdfLauf) return;
  const v1 = seite1.getViewport({ scale: 1 });
  const bereich = $('#pdfSeiten');
  const breite = Math.min(bereich.clientWidth - 24, 1100) * pdfZoom;
  pdfBeobachtungBeenden();
  bereich.textContent = '';
  pdfSeiten = [];
  const n = pdfDok.numPages;
  for (let i = 1; i <= n; i++) {
    const div = document.createElement('div');
    div.className = 'pdfseite';
    div.style.width = breite + 'px';
    div.style.height = (breite * v1.height) / v1.width + 'px';
    div.textContent = 'Seite ' + i;
    bereich.appendChild(div);
    pdfSeiten.push({ div, gezeichnet: 0, sichtbar: false, laeuft: false });
  }
  $('#pdfSeite').textContent = n + (n === 1 ? ' Seite' : ' Seiten');
  pdfBeob = new IntersectionObserver((meldungen) => {
    if (lauf !== pdfLauf) return;
    for (const m of meldungen) {
      const s = pdfSeiten.find((x) => x.div === m.target);
      if (s) s.sichtbar = m.isIntersecting;
    }
    pdfSeiten.forEach((s, i) => { if (s.sichtbar) pdfZeichne(i + 1, lauf); });
    pdfAufraeumen();
  }, { root: bereich, rootMargin: '150% 0px 150% 0px' });
  for (const s of pdfSeiten) pdfBeob.observe(s.div);
}

async function pdfZeichne(i, lauf) {
  const s = pdfSeiten[i - 1];
  if (!s || s.gezeichnet === pdfZoom || s.laeuft) return;
  s.laeuft = true;
  const zoom = pdfZoom;
  try {
    const seite = await pdfDok.getPage(i);
    if (lauf !== pdfLauf || !s.laeuft) return;
    const breite = parseFloat(s.div.style.width);
    const v = seite.getViewport({ scale: 1 });
    const massstab = (breite / v.width) * Math.min(window.devicePixelRatio || 1, 2);
    const vp = seite.getViewport({ scale: massstab });
    const c = document.createElement('canvas');
    c.width = Math.floor(vp.width);
    c.height = Math.floor(vp.height);
    c.style.width = '100%';
    await seite.render({ canvasContext: c.getContext('2d'), viewport: vp }).promise;
    if (lauf !== pdfLauf || !s.laeuft) return;
    s.div.style.height = (breite * v.height) / v.width + 'px';
    s.div.textContent = '';
    s.div.appendChild(c);
    s.gezeichnet = zoom;
    seite.cleanup();
  } catch (err) {
    if (lauf === pdfLauf) s.div.textContent = 'Seite ' + i + ': ' + fehlerNachricht(err);
  } finally {
    s.laeuft = false;
  }
  // Während des Zeichnens kann die Seite aus dem Blick geraten sein.
  if (lauf === pdfLauf) pdfAufraeumen();
}

function pdfAufraeumen() {
  pdfSeiten.forEach((s, i) => {
    if (s.gezeichnet && !s.sichtbar) {
      s.div.textContent = 'Seite ' + (i + 1);
      s.gezeichnet = 0;
    }
  });
}

function pdfSeitenanzeige() {
  if (!pdfSeiten.length) return;
  const bereich = $('#pdfSeiten');
  const mitte = bereich.getBoundingClientRect().top + bereich.clientHeight / 2;
  let k = pdfSeiten.findIndex((s) => s.div.getBoundingClientRect().bottom > mitte);
  if (k < 0) k = pdfSeiten.length - 1;
  $('#pdfSeite').textContent = 'Seite ' + (k + 1) + ' von ' + pdfSeiten.length;
}

async function pdfZoomen(f) {
  if (!pdfDok) return;
  const bereich = $('#pdfSeiten');
  const anteil = bereich.scrollHeight ? bereich.scrollTop / bereich.scrollHeight : 0;
  pdfZoom = f === 0 ? 1 : Math.min(4, Math.max(0.5, pdfZoom * f));
  await pdfAufbauen(pdfLauf);
  bereich.scrollTop = anteil * bereich.scrollHeight;
}

function schliessePdf() {
  pdfLauf++;
  pdfBeobachtungBeenden();
  pdfSeiten = [];
  pdfFreigeben();
  $('#pdfAnsicht').hidden = true;
  $('#pdfSeiten').textContent = '';
}

function dokMeldung(text, fehler) {
  const m = $('#dokMeldung');
  m.textContent = text;
  m.classList.toggle('fehler', !!fehler);
  m.hidden = false;
  clearTimeout(dokMeldungUhr);
  if (!text.includes('wird gespeichert')) dokMeldungUhr = setTimeout(() => { m.hidden = true; }, 9000);
}

async function speichereDok(d, knopf) {
  if (!d || dokSpeichertGerade) return;
  dokSpeichertGerade = true;
  const text = knopf ? knopf.textContent : '';
  if (knopf) { knopf.disabled = true; knopf.textContent = '⏳ speichert …'; }
  dokMeldung('„' + d.titel + '“ wird gespeichert …');
  try {
    if (BRUECKE) {
      const pfad = await BRUECKE.invoke('vl_dokument_speichern', { eintrag: d.datei, name: dokDateiname(d) });
      dokMeldung(pfad === null || pfad === undefined ? 'Speichern abgebrochen.' : 'Gespeichert: ' + pfad);
    } else {
      const groesse = VL.groesse(d.datei);
      if (groesse === undefined) throw new Error('Fehlt in Projektdatei: ' + d.datei);
      const stuecke = [];
      for (let p = 0; p < groesse; p += SPEICHER_STUECK) stuecke.push(await VL.range(d.datei, p, Math.min(groesse, p + SPEICHER_STUECK)));
      downloadAnbieten(new Blob(stuecke, { type: 'application/pdf' }), dokDateiname(d));
      dokMeldung('„' + d.titel + '“ wurde als Download angeboten.');
    }
  } catch (err) {
    dokMeldung('Speichern fehlgeschlagen: ' + fehlerNachricht(err), true);
  } finally {
    dokSpeichertGerade = false;
    if (knopf) { knopf.disabled = false; knopf.textContent = text; }
  }
}

function dokumenteEinrichten() {
  stileEinsetzen(`
  .dokk { font-size: 11px; font-weight: bold; color: #8fb0cc; text-transform: uppercase; letter-spacing: .04em; margin: 8px 0 3px; }
  button.dok { width: 100%; min-height: 36px; font-size: 13px; justify-content: flex-start; text-align: left; margin-bottom: 4px; }
  button.dok .dt { font-weight: 600; flex: 1; min-width: 0; }
  button.dok .dg { font-size: 11px; color: #9fb3c8; font-style: normal; }
  #pdfAnsicht { position: fixed; inset: 0; z-index: 60; background: #0a121c; display: flex; flex-direction: column; }
  #pdfAnsicht[hidden], #dokListe[hidden], #dokMeldung[hidden] { display: none; }
  #pdfKopf { display: flex; gap: 8px; padding: 8px 10px; background: #111e2d; border-bottom: 1px solid #2b4057; flex-wrap: wrap; align-items: center; }
  #pdfKopf button { min-height: 36px; }
  #pdfTitel { flex: 1; min-width: 140px; font-size: 15px; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
  #pdfSeite { font-size: 12px; color: #a8c4da; }
  #pdfSeiten { flex: 1; overflow: auto; padding: 12px; display: flex; flex-direction: column; align-items: center; gap: 12px; }
  .pdfseite { background: #fff; box-shadow: 0 2px 10px #0008; display: flex; align-items: center; justify-content: center; font-size: 14px; color: #889; flex: none; }
  .pdffehler { color: #ffb3b3; background: #3d1a1e; border: 1px solid #8a3a42; border-radius: 8px; padding: 12px; max-width: 600px; }
  #doksBtn { border-color: #d2a84a; }
  #dokListe { position: fixed; inset: 0; z-index: 59; background: #0009; display: flex; justify-content: center; align-items: flex-start; padding-top: 6vh; }
  #dokListe .fenster { background: #111e2d; border: 1px solid #2b4057; border-radius: 12px; width: 640px; max-width: calc(100% - 24px); max-height: 86vh; display: flex; flex-direction: column; }
  #dokListe .kopf { display: flex; align-items: center; justify-content: space-between; padding: 10px 12px; border-bottom: 1px solid #2b4057; font-weight: 600; }
  #dokListeInhalt { overflow: auto; padding: 8px 12px 12px; }
  .dlz { display: flex; gap: 6px; align-items: center; }
  .dlz button.dok { flex: 1; margin-bottom: 0; }
  .dlz { margin-bottom: 4px; }
  .dlsp { min-height: 36px; font-size: 13px; white-space: nowrap; }
  #dokMeldung { position: fixed; left: 50%; transform: translateX(-50%); bottom: 18px; z-index: 70; background: #173149; border: 1px solid #3d6a91; color: #e8f3fc; border-radius: 10px; font-size: 14px; padding: 10px 14px; max-width: min(92vw, 720px); overflow-wrap: anywhere; }
  #dokMeldung.fehler { background: #3d1a1e; border-color: #8a3a42; color: #ffd0d0; }`);

  const ansicht = document.createElement('div');
  ansicht.id = 'pdfAnsicht';
  ansicht.hidden = true;
  fensterKennzeichnen(ansicht, 'Bericht');
  ansicht.innerHTML = '<div id="pdfKopf"><button id="pdfZu">✕ Schließen</button><span id="pdfTitel"></span><span id="pdfSeite"></span>' +
    '<button id="pdfKlein" title="Verkleinern">−</button><button id="pdfBreite" title="Seitenbreite">Breite</button>' +
    '<button id="pdfGross" title="Vergrößern">+</button>' +
    '<button id="pdfSpeichern" title="PDF aus der Projektdatei auf diesem Gerät speichern">💾 Speichern</button></div>' +
    '<div id="pdfSeiten"></div>';
  const uebersicht = document.createElement('div');
  uebersicht.id = 'dokListe';
  uebersicht.hidden = true;
  fensterKennzeichnen(uebersicht, 'Berichte und Pläne');
  uebersicht.innerHTML = '<div class="fenster"><div class="kopf">📄 Berichte und Pläne<button id="dlZu">✕ Schließen</button></div>' +
    '<div id="dokListeInhalt"></div></div>';
  const meldung = document.createElement('div');
  meldung.id = 'dokMeldung';
  meldung.hidden = true;
  document.body.append(ansicht, uebersicht, meldung);

  seitenAbschnitt('doks', 'Berichte und Pläne', { id: 'doksBox', inhalt: 'doks', vor: 'wechsel', verborgen: true });
  $('#pdfZu').addEventListener('click', schliessePdf);
  $('#pdfKlein').addEventListener('click', () => pdfZoomen(1 / 1.25));
  $('#pdfGross').addEventListener('click', () => pdfZoomen(1.25));
  $('#pdfBreite').addEventListener('click', () => pdfZoomen(0));
  $('#pdfSpeichern').addEventListener('click', (e) => speichereDok(pdfAktuell, e.currentTarget));
  $('#pdfSeiten').addEventListener('scroll', pdfSeitenanzeige);
  $('#dlZu').addEventListener('click', schliesseDokListe);
  uebersicht.addEventListener('click', (e) => { if (e.target === uebersicht) schliesseDokListe(); });
  leisteEintragen(['knopf', 'doksBtn', '📄 Berichte', 'Berichte und Pläne (PDF) dieses Projekts ansehen oder speichern'],
    { vor: 'trenner', verborgen: true }).addEventListener('click', zeigeDokListe);
  beitragen('auswahl', () => zeigeDokumente());
  beitragen('leeren', () => zeigeDokumente());
  beitragen('leiste', () => dokLeiste());
  document.addEventListener('keydown', (e) => {
    if (e.key !== 'Escape') return;
    if (!$('#pdfAnsicht').hidden) schliessePdf();
    else if (!$('#dokListe').hidden) schliesseDokListe();
  });
}

dokumenteEinrichten();
