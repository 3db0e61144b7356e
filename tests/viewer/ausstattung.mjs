// ausstattung.mjs – Ausstattung einer Seitentestdatei: before und after für Arbeitsordner, Chromium,
// vl-serve und Seiten, mit einem after, das immer schließt, was lief.
import { before, after } from 'node:test';
import { arbeitsordner, browserStarten, vlServe, neueSeite, warteAufLog, aufraeumen, DEMO } from './hilfe.mjs';

// Die Ausstattung einer Testdatei: meldet selbst before und after an. before legt den Arbeitsordner
// an, startet Chromium und ruft dann `vorbereiten(u)`; after schließt alles, was bis dahin lief, auch
// wenn before mittendrin scheiterte – sonst hielte ein offener Browser node fest. Dienste und Seiten,
// die über `u.vlServe` und `u.neueSeite` entstehen, schließt after mit.
export function seitenUmgebung(vorbereiten = async () => {}) {
  const u = {
    ordner: null,
    browser: null,
    dienste: [],
    seiten: [],
    async vlServe(projekt, optionen) {
      const dienst = await vlServe(projekt, optionen);
      u.dienste.push(dienst);
      return dienst;
    },
    async neueSeite(optionen) {
      const page = await neueSeite(u.browser, optionen);
      u.seiten.push(page);
      return page;
    },
  };
  before(async () => {
    u.ordner = arbeitsordner();
    u.browser = await browserStarten(u.ordner);
    await vorbereiten(u);
  });
  after(async () => {
    for (const page of u.seiten) await page.close().catch(() => {});
    for (const dienst of u.dienste) dienst.beenden();
    if (u.browser) await u.browser.close();
    if (u.ordner) aufraeumen(u.ordner);
  });
  return u;
}

// Die gemeinsame Ausstattung der meisten Seitentests: eine Seite vom Dienst mit der Demo, Fenster
// 1400×900. Seitenfehler und Dialoge landen in `fehler`; mit pfad '#app' wartet sie, bis der Plan
// steht. `uebernehmen` bekommt { ordner, browser, dienst, page }, sobald alles bereit ist.
export function demoUmgebung(fehler, { pfad = '', seite = {} } = {}, uebernehmen = () => {}) {
  return seitenUmgebung(async (u) => {
    const dienst = await u.vlServe(DEMO);
    const page = await u.neueSeite({ fehler, viewport: { width: 1400, height: 900 }, ...seite });
    await page.goto(dienst.url + pfad);
    if (pfad === '#app') await warteAufLog(page, /^\[.*\] 3D: /);
    await uebernehmen({ ordner: u.ordner, browser: u.browser, dienst, page });
  });
}
