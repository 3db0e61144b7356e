// fenstergroessen.test.mjs – die echte Shell (WebKitGTK) in der kleinsten und der vorgegebenen
// Fenstergröße: die Werkzeugleiste bleibt im Plan, der Meterregler des Arbeitsplatzes zeigt seine Bahn
// und die Auswahlfelder sind dunkel mit heller Schrift. Bildschirmfotos unter build/tests/shell/.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { DEMO, bildschirmfoto, bisDa, hauptfenster, logMit, mitShell } from './fenster.mjs';

// Anteil der Bildpunkte im Ausschnitt, die sich von der Farbe `grund` (#rrggbb) unterscheiden, und die
// mittlere und größte Helligkeit, gerechnet von ImageMagick auf dem Bildschirmfoto.
function ausschnitt(treiber, bild, fenster, k, grund) {
  const feld = `${Math.max(1, Math.round(k.width))}x${Math.max(1, Math.round(k.height))}+${Math.round(fenster.x + k.x)}+${Math.round(fenster.y + k.y)}`;
  const werte = (...ops) => Number(treiber.x('/usr/bin/convert', bild, '-crop', feld, '+repage', ...ops, 'info:'));
  const [r, g, b] = [1, 3, 5].map((i) => parseInt(grund.slice(i, i + 2), 16) / 255);
  return {
    anders: werte('-fx', `abs(r-${r})+abs(g-${g})+abs(b-${b})>0.094`, '-format', '%[fx:mean]'),
    hell: werte('-colorspace', 'Gray', '-format', '%[fx:mean]'),
    hellste: werte('-colorspace', 'Gray', '-format', '%[fx:maxima]'),
  };
}

// Lage des Fensters auf dem Bildschirm (ohne Fensterverwaltung liegt die Ansicht bündig darin).
function fensterLage(treiber, id) {
  const geo = treiber.x('xwininfo', '-id', id);
  return { x: Number(geo.match(/Absolute upper-left X:\s+(-?\d+)/)[1]), y: Number(geo.match(/Absolute upper-left Y:\s+(-?\d+)/)[1]) };
}

const KASTEN = `const e = document.querySelector(arguments[0]);
  e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };`;

test('Kleinste und vorgegebene Fenstergröße: Leiste im Plan, Meterregler und Auswahlfelder lesbar', async () => {
  await mitShell([DEMO], async (treiber, s) => {
    await logMit(s, /3D: /);
    for (const [breite, hoehe] of [[700, 500], [1400, 900]]) {
      await s.fensterSetzen({ width: breite, height: hoehe });
      await bisDa(async () => {
        const f = hauptfenster(treiber);
        const innen = await s.ausfuehren('return [innerWidth, innerHeight]');
        return f && f.breite === breite && f.hoehe === hoehe && innen[0] === breite ? true : undefined;
      }, `Fenster ${breite} × ${hoehe}`);
      const fenster = fensterLage(treiber, hauptfenster(treiber).id);
      for (const modus of ['bestand', 'schaden', 'sanierung']) {
        await s.ausfuehren('modusWaehlen(arguments[0])', modus);
        const leiste = await s.ausfuehren(KASTEN, '#toolbar');
        const buehne = await s.ausfuehren(KASTEN, '#stage');
        const wo = `${breite} × ${hoehe}, ${modus}: Leiste ${JSON.stringify(leiste)} in Bühne ${JSON.stringify(buehne)}`;
        assert.ok(leiste.x >= buehne.x && leiste.x + leiste.width <= buehne.x + buehne.width + 0.5, wo);
        assert.ok(leiste.y >= buehne.y && leiste.y + leiste.height <= buehne.y + buehne.height / 3, wo);
      }
      await bildschirmfoto(treiber, s, `fenster-${breite}x${hoehe}-sanierung.png`);
      await s.ausfuehren("modusWaehlen('bestand'); document.querySelector('#innenBtn').click()");
      await bisDa(() => s.ausfuehren("return !document.querySelector('#innen').hidden || undefined"), 'Innenansicht offen');
      await bildschirmfoto(treiber, s, `fenster-${breite}x${hoehe}-innen.png`);
      // Jedes Feld wird erst in den sichtbaren Bereich gerollt (in kleinen Fenstern rollt der Arbeitsplatz)
      // und dann auf einem frischen Bildschirmfoto gemessen.
      const regler = await s.ausfuehren(KASTEN, '#imeter');
      assert.ok(regler.width >= 120, 'Meterregler ' + regler.width + ' px breit');
      const bahn = ausschnitt(treiber, await bildschirmfoto(treiber, s, 'fenster-messung.png'), fenster,
        { x: regler.x + 30, y: regler.y + regler.height / 2, width: regler.width - 40, height: 1 }, '#0a1421');
      assert.ok(bahn.anders >= 0.9, `${breite} × ${hoehe}: Bahn des Meterreglers nur zu ${bahn.anders} sichtbar`);
      for (const sel of ['#ileitung', '#itempo']) {
        const k = await s.ausfuehren(KASTEN, sel);
        const f = ausschnitt(treiber, await bildschirmfoto(treiber, s, 'fenster-messung.png'), fenster, k, '#000000');
        assert.ok(f.hell < 0.3 && f.hellste > 0.7, `${breite} × ${hoehe}, ${sel}: mittlere Helligkeit ${f.hell}, hellste ${f.hellste}`);
      }
      await s.ausfuehren("document.querySelector('#izu').click()");
    }
  });
});
