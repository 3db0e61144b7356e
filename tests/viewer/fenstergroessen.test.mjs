// Jede Fenstergröße, die das Programm erlaubt (ab 700 × 500): die Werkzeugleiste bleibt im Plan und
// nimmt höchstens ein Drittel seiner Höhe; im Arbeitsplatz der Innenansicht zeigt der Meterregler
// seine Bahn über die ganze Breite und die Auswahlfelder dunkle Felder mit heller Schrift.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { bildpunkte } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let seite;
const fehler = [];

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  seite = s;
});

// [Breite, Höhe]: die kleinste, knapp über und unter dem einspaltigen Aufbau, niedrig und breit, die Vorgabe.
const GROESSEN = [[700, 500], [900, 500], [901, 500], [1000, 700], [1400, 500], [1400, 900], [1920, 1080]];
const MODI = ['bestand', 'schaden', 'sanierung'];

// Anteil der Bildpunkte eines Ausschnitts, die sich von `grund` unterscheiden, und ihre mittlere und größte Helligkeit.
async function ausschnitt(page, box, grund) {
  const punkte = await bildpunkte(page, box);
  const hell = punkte.map(([r, g, b]) => (0.2126 * r + 0.7152 * g + 0.0722 * b) / 255);
  return {
    anders: punkte.filter(([r, g, b]) => Math.abs(r - grund[0]) + Math.abs(g - grund[1]) + Math.abs(b - grund[2]) > 24).length / punkte.length,
    hell: hell.reduce((a, b) => a + b, 0) / hell.length,
    hellste: Math.max(...hell),
  };
}

// Der Kasten eines Elements, nachdem es in den sichtbaren Bereich gerollt ist (der Arbeitsplatz rollt
// in kleinen Fenstern).
const kasten = (page, sel) => page.evaluate((s) => {
  const e = document.querySelector(s);
  e.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = e.getBoundingClientRect();
  return { x: r.x, y: r.y, width: r.width, height: r.height };
}, sel);

for (const [breite, hoehe] of GROESSEN) {
  test(`${breite} × ${hoehe}: Werkzeugleiste im Plan, Meterregler und Auswahlfelder lesbar`, async () => {
    const { page } = seite;
    await page.setViewportSize({ width: breite, height: hoehe });
    for (const modus of MODI) {
      await page.evaluate((m) => modusWaehlen(m), modus);
      const [leiste, buehne] = [await kasten(page, '#toolbar'), await kasten(page, '#stage')];
      const wo = `${modus}: Leiste ${JSON.stringify(leiste)} in Bühne ${JSON.stringify(buehne)}`;
      assert.ok(leiste.x >= buehne.x && leiste.x + leiste.width <= buehne.x + buehne.width + 0.5, wo);
      assert.ok(leiste.y >= buehne.y && leiste.y + leiste.height <= buehne.y + buehne.height / 3, wo);
      // Rollt die Leiste, schrumpft kein Knopf auf mehrere Textzeilen.
      const hoehen = await page.evaluate(() => [...document.querySelectorAll('#toolbar button')]
        .map((k) => k.getBoundingClientRect().height).filter((h) => h > 0));
      assert.ok(Math.max(...hoehen) <= 44, modus + ': Knopfhöhen ' + hoehen);
      if (process.env.VL_BILDER && process.env.VL_BILDER !== '0') {
        await page.screenshot({ path: join(process.env.VL_BILDER, `chromium-${breite}x${hoehe}-${modus}.png`) });
      }
    }
    await page.evaluate(() => { modusWaehlen('bestand'); document.querySelector('#innenBtn').click(); });
    await page.waitForFunction(() => !document.querySelector('#innen').hidden);
    try {
      const regler = await kasten(page, '#imeter');
      assert.ok(regler.width >= 120, 'Meterregler ' + regler.width + ' px breit');
      // Eine Zeile durch die Mitte des Reglers, rechts vom Knopf (er steht nahe 0): dort liegt die Bahn.
      const bahn = await ausschnitt(page, { x: regler.x + 30, y: regler.y + regler.height / 2, width: regler.width - 40, height: 1 },
        [0x0a, 0x14, 0x21]);
      assert.ok(bahn.anders >= 0.9, 'Bahn des Meterreglers nur zu ' + bahn.anders + ' sichtbar');
      for (const feld of ['#ileitung', '#itempo']) {
        const k = await kasten(page, feld);
        const f = await ausschnitt(page, k, [0, 0, 0]);
        assert.ok(f.hell < 0.3 && f.hellste > 0.7, feld + ': mittlere Helligkeit ' + f.hell + ', hellste ' + f.hellste);
      }
      if (process.env.VL_BILDER && process.env.VL_BILDER !== '0') {
        await page.screenshot({ path: join(process.env.VL_BILDER, `chromium-${breite}x${hoehe}-innen.png`) });
      }
    } finally {
      await page.evaluate(() => document.querySelector('#izu').click());
    }
    assert.deepEqual(fehler, []);
  });
}
