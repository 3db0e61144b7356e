// update.js – Hinweis auf eine neue Fassung: kurz nach dem Start bei der Shell nachfragen, das Update
// anbieten und auf Wunsch laden, prüfen, installieren und neu starten. Nur mit der Brücke der App.
// Im Menü „Einstellungen“ lässt sich die Frage nach dem Start abschalten (Rechner, die nicht nach außen
// rufen dürfen); „Jetzt nach Updates suchen“ fragt trotzdem.
'use strict';

(() => {
  const bruecke = window.__vlBruecke;
  // Im Browser gibt es nichts zu installieren; ein zweites Laden (Velorin Studio) ändert nichts.
  if (!bruecke || window.__vlUpdateDa) return;
  window.__vlUpdateDa = true;

  const ERSTE_PRUEFUNG_MS = 4000;
  const STAND_MS = 400;
  const MB = 1048576;
  // Im Speicher des Browsers „aus“: keine Frage nach dem Start.
  const AUTOMATISCH_SCHLUESSEL = 'vl-update-automatisch';
  const automatisch = () => speicherText(AUTOMATISCH_SCHLUESSEL) !== 'aus';
  const SPEICHERN_ZUERST = 'Bitte zuerst die Maßnahmen speichern („💾 Maßnahmen in Projektdatei speichern“), ' +
    'dann erneut auf „Jetzt installieren“ klicken.';

  stileEinsetzen(`
  #vlUpd { position: fixed; right: 16px; bottom: 16px; z-index: 9000; max-width: 360px; background: #132232; color: #eef5fa;
    border: 1px solid #4ce1c2; border-radius: 12px; padding: 14px 16px; box-shadow: 0 10px 30px rgba(0,0,0,.45);
    font: 14px/1.4 system-ui, -apple-system, "Segoe UI", sans-serif; }
  #vlUpd .vlu-kopf { font-weight: bold; color: #4ce1c2; }
  #vlUpd .vlu-notizen { font-size: 12px; color: #a8c4da; margin-top: 6px; max-height: 120px; overflow: auto; white-space: pre-wrap; }
  #vlUpd .vlu-fehler { color: #ff9b9b; margin-top: 6px; }
  #vlUpd .vlu-fehler[hidden] { display: none; }
  #vlUpd .vlu-knoepfe { display: flex; justify-content: flex-end; gap: 8px; margin-top: 10px; }
  #vlUpd button { font: inherit; border-radius: 8px; padding: 7px 12px; border: 1px solid #3a536b; background: #1b2e44; color: #eef5fa; min-height: 0; }
  #vlUpd button.vlu-jetzt { background: #1f8f78; border-color: #4ce1c2; }
  #vlEinst { position: relative; }
  #vlEinst .vle-menue { position: absolute; right: 0; top: calc(100% + 6px); z-index: 8000; min-width: 290px; padding: 10px 12px;
    display: flex; flex-direction: column; gap: 8px; background: #132232; border: 1px solid #3a536b; border-radius: 8px;
    box-shadow: 0 10px 30px rgba(0,0,0,.45); }
  #vlEinst .vle-menue[hidden] { display: none; }
  #vlEinst label { display: flex; gap: 8px; align-items: center; cursor: pointer; }
  #vlEinst .vle-stand { font-size: 12px; color: #a8c4da; }`);

  const aufrufen = (name) => bruecke.invoke(name, {});

  // „Wird geladen … 42 %“ mit angekündigter Größe, sonst die geladenen MB.
  function standText(s) {
    const geladen = Number(s && s.geladen) || 0, gesamt = Number(s && s.gesamt) || 0;
    if (gesamt) return 'Wird geladen … ' + Math.round((100 * geladen) / gesamt) + ' %';
    return 'Wird geladen … ' + (geladen / MB).toLocaleString('de-DE', { maximumFractionDigits: 1 }) + ' MB';
  }

  function ungespeichert() {
    return typeof window.__vlUngespeichert === 'function' && !!window.__vlUngespeichert();
  }

  async function installieren(box) {
    const jetzt = box.querySelector('.vlu-jetzt'), spaeter = box.querySelector('.vlu-spaeter');
    const fehlerZeile = box.querySelector('.vlu-fehler');
    if (ungespeichert()) {
      fehlerZeile.textContent = SPEICHERN_ZUERST;
      fehlerZeile.hidden = false;
      return;
    }
    jetzt.disabled = spaeter.disabled = true;
    fehlerZeile.hidden = true;
    // Antworten des Stands können sich überholen; nach der Antwort der Installation zählt keine mehr.
    let fertig = false;
    const uhr = setInterval(() => {
      aufrufen('vl_update_stand').then((s) => { if (!fertig) jetzt.textContent = standText(s); }, () => {});
    }, STAND_MS);
    try {
      const ergebnis = await aufrufen('vl_update_installieren');
      fertig = true;
      clearInterval(uhr);
      jetzt.textContent = ergebnis && ergebnis.installiert === false ? 'Geladen und geprüft (Test)' : 'Wird installiert …';
      window.__vlUpdateErgebnis = ergebnis;
    } catch (err) {
      fertig = true;
      clearInterval(uhr);
      fehlerZeile.textContent = fehlerNachricht(err);
      fehlerZeile.hidden = false;
      jetzt.disabled = spaeter.disabled = false;
      jetzt.textContent = 'Nochmal versuchen';
    }
  }

  function zeigen(u) {
    const alt = document.getElementById('vlUpd');
    if (alt) alt.remove();
    const box = document.createElement('div');
    box.id = 'vlUpd';
    box.innerHTML =
      '<div class="vlu-kopf">Neue Fassung verfügbar: ' + esc(u.version) + '</div>' +
      '<div>Installiert ist ' + esc(u.aktuell) + '. Jetzt herunterladen und installieren?</div>' +
      (u.notizen ? '<div class="vlu-notizen">' + esc(u.notizen) + '</div>' : '') +
      '<div class="vlu-fehler" hidden></div>' +
      '<div class="vlu-knoepfe"><button class="vlu-spaeter">Später</button>' +
      '<button class="vlu-jetzt">Jetzt installieren</button></div>';
    box.querySelector('.vlu-spaeter').addEventListener('click', () => box.remove());
    box.querySelector('.vlu-jetzt').addEventListener('click', () => installieren(box));
    document.body.appendChild(box);
  }

  // Offline, ohne Manifest oder ohne neuere Fassung bleibt alles still; das Ergebnis in Worten für das Menü.
  async function pruefen() {
    try {
      const u = await aufrufen('vl_update_pruefen');
      window.__vlUpdateGefunden = u || false;
      if (u) zeigen(u);
      return u ? 'Neue Fassung verfügbar: ' + u.version : 'Keine neuere Fassung verfügbar.';
    } catch (err) {
      window.__vlUpdateGefunden = false;
      window.__vlUpdateFehler = fehlerNachricht(err);
      return window.__vlUpdateFehler;
    }
  }

  // Das Menü „Einstellungen“ im Kopf der Seite: ein Schalter für die Frage nach dem Start und die Frage von Hand.
  // Esc schließt es und gibt den Fokus an seinen Knopf zurück, ein Klick daneben schließt es.
  function einstellungenEinrichten() {
    const huelle = element('span');
    huelle.id = 'vlEinst';
    const menue = element('div', 'vle-menue');
    menue.id = 'vlEinstMenue';
    menue.hidden = true;
    menue.setAttribute('role', 'group');
    menue.setAttribute('aria-label', 'Einstellungen');
    const menueZeigen = (offen) => {
      menue.hidden = !offen;
      oeffner.setAttribute('aria-expanded', String(offen));
    };
    const oeffner = knopf('⚙ Einstellungen', 'Einstellungen', () => {
      menueZeigen(menue.hidden);
      if (!menue.hidden) schalter.focus();
    }, 'vle-oeffner');
    oeffner.setAttribute('aria-controls', menue.id);
    oeffner.setAttribute('aria-expanded', 'false');
    const schalter = element('input');
    schalter.type = 'checkbox';
    schalter.checked = automatisch();
    schalter.addEventListener('change', () => speicherSetzen(AUTOMATISCH_SCHLUESSEL, schalter.checked ? 'an' : 'aus'));
    const zeile = element('label');
    zeile.append(schalter, element('span', '', 'Beim Start automatisch nach Updates suchen'));
    const stand = element('div', 'vle-stand');
    stand.setAttribute('role', 'status');
    const jetzt = knopf('Jetzt nach Updates suchen', '', async () => {
      jetzt.disabled = true;
      stand.textContent = 'Suche …';
      stand.textContent = await pruefen();
      jetzt.disabled = false;
    }, 'vle-jetzt');
    menue.append(zeile, jetzt, stand);
    huelle.append(oeffner, menue);
    huelle.addEventListener('keydown', (ev) => {
      if (ev.key !== 'Escape' || menue.hidden) return;
      menueZeigen(false);
      oeffner.focus();
    });
    // Ein Klick daneben schließt es wie ein Menü.
    document.addEventListener('pointerdown', (ev) => {
      if (!menue.hidden && !huelle.contains(ev.target)) menueZeigen(false);
    });
    document.querySelector('header').appendChild(huelle);
  }

  window.__vlUpdatePruefen = pruefen;
  einstellungenEinrichten();
  if (automatisch()) setTimeout(pruefen, ERSTE_PRUEFUNG_MS);
})();
