// massnautor.js – Planen der Maßnahmen, nur in der Autorenanwendung (mit __vlMassnahmenSpeichern):
// Vorschlag aus einer Feststellung, Formular mit Prüfung, Reihenfolge, eigene Verfahren, Speichern.
'use strict';

let mEntwurf = null;      // Entwurf des Formulars: { leitung, id, typ, von, bis, farbe, kommentar, ausFeststellung, vorschlag, eigeneFarbe }
let mMeldung = '';        // Meldungszeile des Formulars
let mVerfahrenOffen = false;
let mVerwaltenOffen = false;
let mSpeichertGerade = false;
let mFarbenOffen = false;

const M_EIGENES = '＋ Eigenes Verfahren anlegen …';

// Vorschlag je Feststellungscode (DIN EN 13508-2): erste passende Zeile, Spanne um die Station.
const M_VORSCHLAG = [
  [(c) => c === 'BCA', 'Abzweig öffnen / erhalten', 0],
  [(c) => c === 'BCC', 'Bogenliner', 0.3],
  [(c) => ['BBA', 'BBB', 'BBE', 'BAG'].includes(c), 'Fräsarbeiten', 0],
  [(c) => ['BBC', 'BBD'].includes(c), 'Leitung vorbereiten', 0.5],
  [(c) => /^BA[A-Z]$/.test(c), 'Kurzliner', 0.25],
  [() => true, 'Sonstige Maßnahme', 0],
];

const mRund = (x) => Math.round(x * 100) / 100;
const mLaenge = (l) => mZahl(l && l.inspektionslaenge) || 0;

function mTypFarbe(typ) {
  const t = mTypen().find((x) => x.name === typ);
  return t ? t.farbe : M_ERSATZFARBE;
}

function massnAusFeststellung(l, e) {
  if (!mAutor() || !l || !e) return;
  const code = mText(e.code);
  const [, typ, rand] = M_VORSCHLAG.find(([passt]) => passt(code));
  const st = mZahl(e.station), L = mLaenge(l);
  mEntwurf = {
    leitung: l.id, id: null, typ, kommentar: '', vorschlag: true, eigeneFarbe: false, farbe: mTypFarbe(typ),
    von: rand ? mRund(Math.max(0, st - rand)) : st, bis: rand ? mRund(Math.min(L, st + rand)) : st,
    ausFeststellung: meterText(st) + ' ' + code + ' ' + mText(e.text).slice(0, 60),
  };
  mMeldung = '';
  if (ANS.mAnsicht !== 'leitung') {
    ANS.mAnsicht = 'leitung';
    mLeiste();
  }
  zeigeMassnahmen(l);
  $('#massn').scrollIntoView({ block: 'start' });
}

// Nach jeder Änderung: Nummern 1 … n je Leitung in der jetzigen Reihenfolge, Modus „Sanierung“, neu zeichnen.
function mGeaendert() {
  for (const l of leitungen()) massnahmenVon(l).forEach((m, i) => { m.reihenfolge = i + 1; });
  massnGeaendert = true;
  if (ANS.modus !== 'sanierung') modusWaehlen('sanierung');
  buildMesh();
  redraw();
  zeigeMassnahmen(leitungen()[sel]);
}

function mVerschieben(l, m, richtung) {
  const liste = massnahmenVon(l);
  const i = liste.indexOf(m), j = i + richtung;
  if (i < 0 || j < 0 || j >= liste.length) return;
  const a = liste[i].reihenfolge;
  liste[i].reihenfolge = liste[j].reihenfolge;
  liste[j].reihenfolge = a;
  mGeaendert();
}

function mEntfernen(m) {
  P.massnahmen = liste(P.massnahmen).filter((x) => x !== m);
  if (mEntwurf && mEntwurf.id === m.id) mEntwurf = null;
  mGeaendert();
}

function mAutorKnoepfe(ziel, l, m, i) {
  const n = massnahmenVon(l).length;
  const hoch = knopf('▲', 'früher ausführen', () => mVerschieben(l, m, -1));
  hoch.disabled = i === 0;
  const runter = knopf('▼', 'später ausführen', () => mVerschieben(l, m, 1));
  runter.disabled = i === n - 1;
  ziel.append(hoch, runter,
    knopf('Bearbeiten', '', () => {
      mEntwurf = { leitung: l.id, id: m.id, typ: mText(m.typ), von: mZahl(m.von), bis: mZahl(m.bis), farbe: mCssFarbe(m.farbe),
        kommentar: mText(m.kommentar), ausFeststellung: m.ausFeststellung, vorschlag: false,
        eigeneFarbe: mCssFarbe(m.farbe).toLowerCase() !== mTypFarbe(mText(m.typ)).toLowerCase() };
      mMeldung = '';
      zeigeMassnahmen(l);
    }),
    knopf('Entfernen', '', () => mEntfernen(m)));
}

function mAutorHinweis(ziel) {
  if (!massnGeaendert) return;
  const box = element('div', 'warn mungespeichert');
  box.appendChild(element('div', '', mSpeichertGerade ? 'Wird gespeichert …' : 'Ungespeicherte Änderungen an den Maßnahmen.'));
  const speichern = knopf('💾 Maßnahmen in Projektdatei speichern', '', mSpeichernKlick, 'primary');
  speichern.disabled = mSpeichertGerade;
  box.appendChild(speichern);
  ziel.appendChild(box);
}

async function mSpeichernKlick() {
  const index = sel;
  mSpeichertGerade = true;
  zeigeMassnahmen(leitungen()[sel]);
  try {
    await hakenRufen('__vlMassnahmenSpeichern', liste(P && P.massnahmen));
    massnGeaendert = false;
  } catch (err) {
    alert('Speichern fehlgeschlagen: ' + fehlerNachricht(err));
  } finally {
    mSpeichertGerade = false;
  }
  selectLine(index);
}

// Verfahren aus dem Projekt, die dieser Rechner noch nicht kennt und die nicht entfernt wurden, kommen dazu.
function mVerfahrenUebernehmen() {
  const bekannt = new Set(mTypen().map((t) => t.name.toLowerCase()));
  const entfernt = new Set(mEntfernteVerfahren().map((n) => n.toLowerCase()));
  const neu = [];
  for (const m of liste(P && P.massnahmen)) {
    const name = mText(m && m.typ).trim();
    if (!name || bekannt.has(name.toLowerCase()) || entfernt.has(name.toLowerCase())) continue;
    bekannt.add(name.toLowerCase());
    neu.push({ name, farbe: mCssFarbe(m.farbe), punkt: mPunkt(m), vorschau: mText(m.vorschau) || 'ohne' });
  }
  if (neu.length) mEigeneSpeichern([...mEigeneVerfahren(), ...neu]);
}

function mEigeneSpeichern(liste) {
  speicherSetzen('vl-eigene-verfahren', JSON.stringify(liste.map(({ name, farbe, punkt, vorschau }) => ({ name, farbe, punkt, vorschau }))));
}

function mFeld(beschriftung, el) {
  const label = element('label', 'mfeld');
  label.append(beschriftung, el);
  return label;
}

function mEingabe(typ, wert, platzhalter) {
  const el = document.createElement('input');
  el.type = typ;
  el.value = textVon(wert);
  if (platzhalter) el.placeholder = platzhalter;
  return el;
}

const mZahlAus = (text) => (String(text).trim() === '' ? NaN : Number(String(text).replace(',', '.')));

function mAutorFormular(ziel, l) {
  mVerfahrenUebernehmen();
  const L = mLaenge(l);
  if (!mEntwurf || mEntwurf.leitung !== l.id) {
    mEntwurf = null;
  }
  const e = mEntwurf || { typ: 'Kurzliner', von: 0, bis: Math.min(1, L), farbe: mTypFarbe('Kurzliner'), kommentar: '', eigeneFarbe: false };
  const form = element('div', 'mform');
  form.appendChild(element('b', '', e.id ? 'Maßnahme bearbeiten' : 'Neue Maßnahme'));
  if (e.vorschlag) form.appendChild(element('div', 'muted', 'Vorschlag aus Feststellung ' + mText(e.ausFeststellung) + ' – bitte prüfen.'));
  const wahl = document.createElement('select');
  const typen = mTypen();
  for (const t of typen) wahl.add(new Option(t.name + (t.eigen ? ' (eigenes)' : ''), t.name));
  if (e.typ && !typen.some((t) => t.name === e.typ)) wahl.add(new Option(e.typ + ' (nicht mehr in der Auswahl)', e.typ));
  wahl.add(new Option(M_EIGENES, M_EIGENES));
  wahl.value = e.typ;
  const gesamt = mEingabe('checkbox');
  const von = mEingabe('text', e.von), bis = mEingabe('text', e.bis);
  von.inputMode = bis.inputMode = 'decimal';
  const ganz = L > 0 && mZahl(e.von) === 0 && Math.abs(mZahl(e.bis) - L) < 1e-9;
  gesamt.checked = ganz;
  von.disabled = bis.disabled = ganz;
  gesamt.addEventListener('change', () => {
    if (gesamt.checked) { von.value = '0'; bis.value = String(L); }
    von.disabled = bis.disabled = gesamt.checked;
  });
  const farbe = mEingabe('color', mCssFarbe(e.farbe));
  let eigeneFarbe = !!e.eigeneFarbe;
  farbe.addEventListener('input', () => { eigeneFarbe = true; });
  wahl.addEventListener('change', () => {
    if (wahl.value === M_EIGENES) {
      mVerfahrenOffen = true;
      zeigeMassnahmen(l);
      return;
    }
    if (!eigeneFarbe) farbe.value = mTypFarbe(wahl.value);
  });
  const kommentar = mEingabe('text', e.kommentar, 'z. B. vom Schacht aus');
  const meldung = element('div', 'warn mmeldung', mMeldung);
  form.append(mFeld('Verfahren', wahl), mFeld('Gesamte Leitung', gesamt), mFeld('Von Meter', von), mFeld('Bis Meter', bis),
    mFeld('Farbe', farbe), mFeld('Kommentar', kommentar));
  const knoepfe = element('div', 'mknoepfe');
  knoepfe.appendChild(knopf(e.id ? 'Änderung übernehmen' : 'Maßnahme hinzufügen', '', () =>
    mUebernehmen(l, { typ: wahl.value, von: von.value, bis: bis.value, farbe: farbe.value, kommentar: kommentar.value }), 'primary'));
  if (mEntwurf) knoepfe.appendChild(knopf('Abbrechen', '', () => { mEntwurf = null; mMeldung = ''; zeigeMassnahmen(l); }));
  form.append(knoepfe, meldung);
  ziel.appendChild(form);
  if (mVerfahrenOffen) ziel.appendChild(mVerfahrenFormular(l));
  const verwalten = element('div', 'mknoepfe');
  verwalten.appendChild(knopf('Farben der Verfahren festlegen', '', () => { mFarbenOffen = !mFarbenOffen; zeigeMassnahmen(l); }));
  const eigene = typen.filter((t) => t.eigen);
  if (eigene.length) {
    verwalten.appendChild(knopf('Eigene Verfahren verwalten (' + eigene.length + ')', '', () => { mVerwaltenOffen = !mVerwaltenOffen; zeigeMassnahmen(l); }));
  }
  ziel.appendChild(verwalten);
  if (mFarbenOffen) ziel.appendChild(mFarbenTafel());
  if (eigene.length) {
    if (mVerwaltenOffen) {
      for (const t of eigene) {
        const zeile = element('div', 'mknoepfe');
        zeile.append(element('span', '', t.name), knopf('Aus der Auswahl entfernen', '', () => {
          mEigeneSpeichern(mEigeneVerfahren().filter((v) => v.name !== t.name));
          speicherSetzen('vl-verfahren-entfernt', JSON.stringify([...mEntfernteVerfahren(), t.name]));
          zeigeMassnahmen(l);
        }));
        ziel.appendChild(zeile);
      }
    }
  }
}

// Neue Farbe eines Verfahrens (null: Standard eines eingebauten). Maßnahmen mit der bisherigen Farbe gehen mit.
function mFarbeSetzen(typ, neu) {
  const alt = mTypFarbe(typ).toLowerCase();
  const eingebaut = M_TYPEN.find((t) => t.name === typ);
  const ziel = neu === null ? eingebaut.farbe : neu.toLowerCase();
  if (eingebaut) {
    const farben = Object.fromEntries(mFarbUeberschreibungen());
    if (neu === null) delete farben[typ];
    else farben[typ] = ziel;
    speicherSetzen('vl-verfahren-farben', JSON.stringify(farben));
  } else {
    mEigeneSpeichern(mEigeneVerfahren().map((v) => (v.name === typ ? { ...v, farbe: ziel } : v)));
  }
  const betroffen = liste(P && P.massnahmen).filter((m) => m && m.typ === typ && mText(m.farbe).toLowerCase() === alt);
  for (const m of betroffen) m.farbe = ziel;
  if (betroffen.length) mGeaendert();
  else zeigeMassnahmen(leitungen()[sel]);
}

function mFarbenTafel() {
  const box = element('div', 'mform');
  box.appendChild(element('b', '', 'Farben der Verfahren festlegen'));
  for (const t of mTypen()) {
    const zeile = element('div', 'mknoepfe');
    const farbe = mEingabe('color', t.farbe);
    farbe.addEventListener('change', () => mFarbeSetzen(t.name, farbe.value));
    zeile.append(farbe, element('span', '', t.name));
    if (!t.eigen) zeile.appendChild(knopf('Standard', '', () => mFarbeSetzen(t.name, null)));
    box.appendChild(zeile);
  }
  return box;
}

// Prüft die Eingaben und übernimmt neue oder geänderte Maßnahme.
function mUebernehmen(l, ein) {
  const L = mLaenge(l);
  const von = mZahlAus(ein.von), bis = mZahlAus(ein.bis);
  const punktErlaubt = mPunktErlaubt(ein.typ);
  let fehler = '';
  if (ein.typ === M_EIGENES) fehler = 'Bitte zuerst das eigene Verfahren speichern oder ein vorhandenes wählen.';
  else if (!(von >= 0) || !(bis <= L + 0.001) || !(bis >= von) || (!punktErlaubt && bis - von < 0.05)) {
    fehler = punktErlaubt ? 'Bitte gültige Meterangaben innerhalb der Leitung eingeben.'
      : 'Bitte gültige Meterangaben eingeben; „bis“ muss größer als „von“ sein (0 bis ' + meterText(L) + ').';
  }
  if (fehler) {
    mMeldung = fehler;
    mEntwurf = { ...(mEntwurf || {}), leitung: l.id, typ: ein.typ, von: ein.von, bis: ein.bis, farbe: ein.farbe, kommentar: ein.kommentar };
    zeigeMassnahmen(l);
    return;
  }
  const eigen = mEigeneVerfahren().find((v) => v.name === ein.typ);
  const werte = { typ: ein.typ, von, bis, farbe: ein.farbe.toLowerCase(), kommentar: ein.kommentar.trim() };
  P.massnahmen = liste(P.massnahmen);
  const alt = mEntwurf && mEntwurf.id ? P.massnahmen.find((m) => m.id === mEntwurf.id) : null;
  if (alt) {
    const gleich = alt.typ === ein.typ;
    Object.assign(alt, werte);
    if (!gleich) {
      if (eigen) alt.vorschau = eigen.vorschau;
      else delete alt.vorschau;
    }
  } else {
    const neu = { id: neueId('m', 3), leitung: l.id, ...werte, reihenfolge: massnahmenVon(l).length + 1 };
    if (mEntwurf && mEntwurf.ausFeststellung) neu.ausFeststellung = mEntwurf.ausFeststellung;
    if (eigen) neu.vorschau = eigen.vorschau;
    P.massnahmen.push(neu);
  }
  mEntwurf = null;
  mMeldung = '';
  mGeaendert();
}

function mVerfahrenFormular(l) {
  const box = element('div', 'mform');
  box.appendChild(element('b', '', 'Eigenes Verfahren anlegen'));
  const name = mEingabe('text', '', 'z. B. Hutprofil, Injektion, Reparaturmanschette');
  const farbe = mEingabe('color', '#7fd17f');
  const punkt = mEingabe('checkbox');
  const vorschau = document.createElement('select');
  const arten = typeof VORSCHAU_ARTEN !== 'undefined' ? VORSCHAU_ARTEN : [['ohne', 'keine Animation (nur Hinweistext)']];
  for (const [art, text] of arten) vorschau.add(new Option(text, art));
  const meldung = element('div', 'warn mmeldung');
  const knoepfe = element('div', 'mknoepfe');
  knoepfe.append(knopf('Verfahren speichern', '', () => {
    const bezeichnung = name.value.trim().replace(/\s+/g, ' ');
    if (!bezeichnung) { meldung.textContent = 'Bitte eine Bezeichnung eingeben.'; return; }
    if (mTypen().some((t) => t.name.toLowerCase() === bezeichnung.toLowerCase())) {
      meldung.textContent = 'Ein Verfahren mit dieser Bezeichnung gibt es schon.';
      return;
    }
    mEigeneSpeichern([...mEigeneVerfahren(), { name: bezeichnung, farbe: farbe.value, punkt: punkt.checked, vorschau: vorschau.value }]);
    speicherSetzen('vl-verfahren-entfernt', JSON.stringify(mEntfernteVerfahren().filter((n) => n.toLowerCase() !== bezeichnung.toLowerCase())));
    mVerfahrenOffen = false;
    mEntwurf = { ...(mEntwurf || { leitung: l.id, von: 0, bis: Math.min(1, mLaenge(l)), kommentar: '' }), typ: bezeichnung, farbe: farbe.value, eigeneFarbe: false };
    zeigeMassnahmen(l);
  }, 'primary'), knopf('Abbrechen', '', () => { mVerfahrenOffen = false; zeigeMassnahmen(l); }));
  box.append(mFeld('Bezeichnung', name), mFeld('Farbe', farbe), mFeld('darf an einer einzelnen Stelle liegen (ohne von–bis)', punkt),
    mFeld('Darstellung in der Sanierungsvorschau', vorschau), knoepfe, meldung);
  return box;
}

(function massnAutorEinrichten() {
  stileEinsetzen(`
#massn .mform { display: grid; gap: 6px; background: #1b2b3e; border-radius: 6px; padding: 8px; margin: 8px 0; font-size: 12px; }
#massn .mfeld { display: grid; grid-template-columns: 110px 1fr; align-items: center; gap: 6px; }
#massn .mform input[type="text"], #massn .mform select {
  font: inherit; color: #e8eef8; background-color: #0e1b2a; border: 1px solid #3a536b; border-radius: 6px; min-height: 34px; padding: 0 8px; min-width: 0;
}
#massn .mmeldung:empty { display: none; }
#massn .mungespeichert { display: grid; gap: 6px; margin: 6px 0; font-size: 12px; }
`);
  beitragen('feststellungsZeile', (zeile, l, e) => {
    if (!mAutor()) return;
    const m = document.createElement('button');
    m.className = 'jump';
    m.textContent = '🔧';
    m.title = 'Sanierungsmaßnahme aus dieser Feststellung anlegen (wird vorbelegt)';
    m.addEventListener('click', () => massnAusFeststellung(l, e));
    zeile.appendChild(m);
  });
})();
