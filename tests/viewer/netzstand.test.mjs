// Das nachgeführte Plannetz gegen den ganzen Neubau: gleiche Ecken und gleiche Bilder nach
// Auswahl, Modi, Schaltern, Filtern, Stockwerken, Beschriftung, Datenänderungen und neuem Projekt,
// mit Indexliste und Kugelinstanzen wie mit der schlichten Eckenliste; ebenso die bei Kamerafahrten
// weiterbenutzten Beschriftungen gegen ihren frischen Aufbau. Dazu die binäre Suche auf der
// geglätteten Bahn gegen den Lauf über alle Punkte.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { warteAufLog } from './hilfe.mjs';
import { demoUmgebung } from './ausstattung.mjs';

let ordner, browser, dienst, page;
const fehler = [];

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ ordner, browser, dienst, page } = s);
});

// Öffnet die Demo neu und legt die Hilfen in die Seite: Vergleich mit dem frischen Neubau und
// Bildvergleich des aktuellen Puffers mit dem nach buildMesh.
async function demoNeu() {
  await page.reload();
  await warteAufLog(page, /^\[.*\] 3D: /);
  await page.evaluate(() => {
    window.__netzVergleich = () => {
      const ist = netzAktuell.eben(), soll = netzBauen(neuerNetzSpeicher()).eben();
      let erster = -1;
      if (ist.length === soll.length) {
        for (let i = 0; i < ist.length; i++) if (!Object.is(ist[i], soll[i])) { erster = i; break; }
      }
      return { ist: ist.length, soll: soll.length, erster, ecken: vertCount * 9 === ist.length };
    };
    window.__bild = () => {
      draw();
      const px = new Uint8Array(gl.drawingBufferWidth * gl.drawingBufferHeight * 4);
      gl.readPixels(0, 0, gl.drawingBufferWidth, gl.drawingBufferHeight, gl.RGBA, gl.UNSIGNED_BYTE, px);
      return px;
    };
    window.__pixelAnders = (a, b) => {
      let anders = 0, gemalt = 0;
      for (let i = 0; i < a.length; i += 4) {
        if (a[i + 3]) gemalt++;
        if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) anders++;
      }
      return { anders, gemalt };
    };
    window.__bildVergleich = () => {
      const vorher = window.__bild();
      buildMesh();
      return window.__pixelAnders(vorher, window.__bild());
    };
  });
}

// Schritte als Text, damit sie in der Seite laufen; jeder ruft, was die Bedienung ruft.
const SCHRITTE = [
  ['Leitung 1', 'selectLine(1 % leitungen().length)'],
  ['Schäden', "modusWaehlen('schaden')"],
  ['Leitung 2', 'selectLine(2 % leitungen().length)'],
  ['Filter B', "skKlick('B')"],
  ['Filter A dazu', "skKlick('A')"],
  ['Beschriftung aus', "schalte('schrift')"],
  ['Leitung 0', 'selectLine(0)'],
  ['Beschriftung an', "schalte('schrift')"],
  ['Symbole aus', "schalte('symbole')"],
  ['Symbole an', "schalte('symbole')"],
  ['Stockwerke aus', "schalte('geschosse')"],
  ['Filter alle', 'skKlick(null)'],
  ['Sanierung', "modusWaehlen('sanierung')"],
  ['Leitung 1 in Sanierung', 'selectLine(1 % leitungen().length)'],
  ['Stockwerke an', "schalte('geschosse')"],
  ['Schnitt an', "schalte('schnitt')"],
  ['Material realistisch', "schalte('real')"],
  ['Bestand', "modusWaehlen('bestand')"],
  ['3D-Rohre aus', "schalte('rohre')"],
  ['Schäden ohne Rohre', "modusWaehlen('schaden')"],
  ['3D-Rohre an', "schalte('rohre')"],
  ['Schnitt aus, technisch', "schalte('schnitt'); schalte('real')"],
  ['Fließrichtung geändert', "leitungen()[sel].fliessrichtung = leitungen()[sel].fliessrichtung === 'mit' ? 'gegen' : 'mit'; selectLine(sel)"],
  ['DN-Wechsel dazu', "leitungen()[0].wechsel = [...(leitungen()[0].wechsel || []), { id: 'neu', typ: 'dn', station: 1.5, wert: '400', status: 'manuell' }]; selectLine(0)"],
  ['anderes Projekt', "P = { name: 'klein', leitungen: [{ id: 'K1', achse: [[0, 0, 0], [4, 0, 0], [4, 3, 0]], dn: 200, fliessrichtung: 'mit', feststellungen: [{ station: 1, code: 'BAB', klasse: 'A', uhr: [3] }, { station: 2, code: 'BAJ' }] }, { id: 'K2', achse: [[0, 1, 0], [3, 5, 0]], dn: 300, feststellungen: [{ station: 1, code: 'BAC', klasse: 'B' }] }] }; fitView(); selectLine(1)"],
  ['Leitung 0 im neuen Projekt', 'selectLine(0)'],
];

async function folgeVergleichen(mitBild) {
  await page.evaluate(() => { ANS.modus = 'bestand'; ANS.sk && Object.assign(ANS.sk, { A: true, B: true, C: true, beob: true }); buildMesh(); });
  for (const [name, schritt] of SCHRITTE) {
    const r = await page.evaluate((schritt) => {
      (0, eval)(schritt);
      return window.__netzVergleich();
    }, schritt);
    assert.equal(r.ist, r.soll, name + ': Zahl der Floats');
    assert.equal(r.erster, -1, name + ': erster abweichender Float');
    assert.ok(r.ecken, name + ': vertCount passt nicht');
    if (mitBild) {
      const b = await page.evaluate(() => window.__bildVergleich());
      assert.equal(b.anders, 0, name + ': verschiedene Pixel');
      assert.ok(b.gemalt > 1000, name + ': Bild leer');
    }
  }
  // Nach der ganzen Folge ohne Zwischenneubau: dasselbe Bild wie nach buildMesh.
  if (!mitBild) {
    const b = await page.evaluate(() => window.__bildVergleich());
    assert.equal(b.anders, 0, 'Ende der Folge: verschiedene Pixel');
    assert.ok(b.gemalt > 100);
  }
}

test('Nachführen gleich Neubau: Ecken nach jedem Schritt, Bild am Ende der Folge und nach jedem Schritt', async () => {
  await demoNeu();
  await folgeVergleichen(false);
  await demoNeu();
  await folgeVergleichen(true);
  assert.deepEqual(fehler, []);
});

test('Beschriftungen: bei Kamerafahrten weiterbenutzte Spans gleich dem frischen Aufbau, nach jedem Schritt', async () => {
  await demoNeu();
  await page.evaluate(() => {
    // Was die Seite von einer Beschriftung zeigt und wo.
    window.__schicht = () => [...document.querySelector('#labels').children].map((e) => [e.tagName, e.className,
      e.textContent, e.title, e.dataset.nr, e.style.left, e.style.top, e.style.visibility]);
    window.__fahrt = (bewegen) => {
      const kinder = [...document.querySelector('#labels').children];
      const vorher = new Map(kinder.map((e) => [e, e.style.visibility]));
      (0, eval)(bewegen);
      draw();
      const nachher = [...document.querySelector('#labels').children];
      const weiter = nachher.filter((e) => vorher.has(e));
      const ist = window.__schicht();
      document.querySelector('#labels').textContent = '';
      draw();
      return { ist, soll: window.__schicht(), weiter: weiter.length,
        umgeschaltet: weiter.filter((e) => vorher.get(e) !== e.style.visibility).length };
    };
  });
  // Nah heran, weit weg (viele Beschriftungen überlappen und weichen), gedreht, zurück.
  const FAHRTEN = ['cam.dist /= 3', 'cam.dist *= 12', 'cam.yaw += 0.4; cam.pitch -= 0.2', 'cam.dist /= 4; cam.yaw -= 0.4; cam.pitch += 0.2'];
  let weiter = 0, umgeschaltet = 0, versteckt = 0;
  for (const [name, schritt] of SCHRITTE) {
    await page.evaluate((schritt) => { (0, eval)(schritt); draw(); }, schritt);
    for (const fahrt of FAHRTEN) {
      const r = await page.evaluate((f) => window.__fahrt(f), fahrt);
      assert.deepEqual(r.ist, r.soll, name + ', ' + fahrt);
      weiter += r.weiter;
      umgeschaltet += r.umgeschaltet;
      versteckt += r.soll.filter((z) => z[7] === 'hidden').length;
    }
  }
  // Der Weg über weiterbenutzte Knoten lief wirklich, auch mit wechselnder Sichtbarkeit.
  assert.ok(weiter > 100 && umgeschaltet > 10 && versteckt > 10, JSON.stringify({ weiter, umgeschaltet, versteckt }));
  assert.deepEqual(fehler, []);
});

test('Beschriftungen nachgeführt statt neu gebaut: nach Auswahl, Modi, Filtern, Kamera und neuem Projekt gleich dem Neuaufbau', async () => {
  await demoNeu();
  await page.evaluate(() => {
    const layer = document.querySelector('#labels');
    // Jeder Span mit Attributen (auch dem Stil als Text) in ihrer Reihenfolge, Text, Stelle, Sichtbarkeit und Kasten.
    window.__spans = () => [...layer.children].map((e) => {
      const r = e.getBoundingClientRect();
      return [e.tagName, [...e.attributes].map((a) => a.name + '=' + a.value), e.textContent,
        e.style.left, e.style.top, e.style.visibility, [r.left, r.top, r.width, r.height].map((v) => v.toFixed(1)).join(' ')];
    });
    // Was im Plan zu sehen ist: Text, Klasse und Kasten der gezeigten Spans, die den Layer schneiden.
    window.__sichtbar = () => {
      const rl = layer.getBoundingClientRect();
      return [...layer.children].filter((e) => {
        const r = e.getBoundingClientRect();
        return e.style.visibility !== 'hidden' && r.right > rl.left && r.left < rl.right && r.bottom > rl.top && r.top < rl.bottom;
      }).map((e) => {
        const r = e.getBoundingClientRect();
        return [e.className, e.textContent, [r.left, r.top, r.width, r.height].map((v) => v.toFixed(1)).join(' ')];
      });
    };
    window.__vergleich = () => {
      const vorher = new Set(layer.children);
      draw();
      const ist = window.__spans(), weiter = [...layer.children].filter((e) => vorher.has(e)).length;
      const draussen = [...layer.children].filter((e) => e.style.display === 'none').length;
      const sichtbar = window.__sichtbar();
      layer.textContent = '';
      draw();
      const soll = window.__spans();
      // Dazu der Neuaufbau aus allen Einträgen, auch den weit außerhalb: dasselbe im Bild.
      const k = canvas.clientWidth / canvas.width;
      const alle = [...beitraegeSammeln('beschriftungen', k), planBeschriftungsListe(k)].flat().filter(Boolean);
      layer.innerHTML = beschriftungenHtml(alle);
      entzerren(layer, alle.map((b) => b.rang), null, planHindernisse(k));
      const ohneAuslassen = window.__sichtbar();
      layer.textContent = '';
      draw();
      return { ist, soll, weiter, draussen, sichtbar, ohneAuslassen, alle: alle.length };
    };
  });
  const FAHRTEN = ['', 'cam.dist /= 3', 'cam.dist /= 6; cam.yaw += 0.3', 'cam.dist *= 40', 'cam.dist /= 2.2; cam.yaw -= 0.3; cam.pitch -= 0.1'];
  let weiter = 0, ausgelassen = 0, gezeigt = 0;
  for (const [name, schritt] of SCHRITTE) {
    for (const fahrt of FAHRTEN) {
      const r = await page.evaluate(([s, f]) => { (0, eval)(s + ';' + f); return window.__vergleich(); }, [fahrt ? '' : schritt, fahrt]);
      const wo = name + (fahrt ? ', ' + fahrt : '');
      assert.deepEqual(r.ist, r.soll, wo);
      assert.deepEqual(r.sichtbar, r.ohneAuslassen, wo + ': gezeigt wie ohne Auslassen');
      assert.equal(r.ist.length, r.alle, wo + ': jede Beschriftung steht im Layer');
      weiter += r.weiter;
      ausgelassen += r.draussen;
      gezeigt += r.sichtbar.length;
    }
  }
  // Die Spans blieben wirklich stehen, Anker weit außerhalb wurden wirklich nicht gesetzt, und es war etwas zu sehen.
  assert.ok(weiter > 500 && ausgelassen > 50 && gezeigt > 200, JSON.stringify({ weiter, ausgelassen, gezeigt }));
  assert.deepEqual(fehler, []);
});

// Was die gemerkten Maße der Beschriftungen ändert: danach zeigt der Plan, was frisch gemessene zeigen.
const MASS_AENDERUNGEN = [
  ['größere Schrift aus einem neuen Stil', "stileEinsetzen('#labels > span { font-size: 23px; }')"],
  ['Leiste über die Mitte des Plans', "document.querySelector('#toolbar').style.top = '48%'"],
  ['Knöpfe der Leiste verborgen', "[...document.querySelector('#toolbar').children].slice(0, 6).forEach((k) => { k.hidden = true; })"],
  ['Knöpfe wieder da', "[...document.querySelector('#toolbar').children].slice(0, 6).forEach((k) => { k.hidden = false; })"],
  ['Leiste zurück', "document.querySelector('#toolbar').style.top = ''"],
  ['schmalere Bühne', "document.querySelector('main').style.gridTemplateColumns = '1fr 640px'"],
  ['kleinere Schrift aus einem weiteren Stil', "stileEinsetzen('#labels > span { font-size: 9px; }')"],
];

test('Beschriftungen aus gemerkten Maßen: nach neuen Stilen, anderer Leiste und Bühne gezeigt wie frisch gemessen', async () => {
  await demoNeu();
  // Weit weg: viele Beschriftungen weichen einander, über der Mitte auch den Knöpfen der Leiste.
  await page.evaluate(() => { cam.dist *= 4; draw(); });
  for (const [name, aenderung] of MASS_AENDERUNGEN) {
    const r = await page.evaluate(async (aenderung) => {
      const layer = document.querySelector('#labels');
      const sichtbar = () => [...layer.children].filter((e) => e.style.display !== 'none' && e.style.visibility !== 'hidden')
        .map((e) => e.className + ' ' + e.textContent).sort();
      (0, eval)(aenderung);
      // Die Bühne folgt erst mit dem nächsten Layout; das Bild danach nimmt ihre neue Größe.
      await new Promise((f) => requestAnimationFrame(() => requestAnimationFrame(f)));
      draw();
      const ist = sichtbar();
      const k = canvas.clientWidth / canvas.width;
      const alle = [...beitraegeSammeln('beschriftungen', k), planBeschriftungsListe(k)].flat().filter(Boolean);
      layer.innerHTML = beschriftungenHtml(alle);
      entzerren(layer, alle.map((b) => b.rang));
      const soll = sichtbar();
      layer.textContent = '';
      draw();
      return { ist, soll, verborgen: alle.length - soll.length };
    }, aenderung);
    assert.deepEqual(r.ist, r.soll, name);
    assert.ok(r.verborgen > 5 && r.soll.length > 5, name + ': ' + JSON.stringify({ verborgen: r.verborgen, gezeigt: r.soll.length }));
  }
  assert.deepEqual(fehler, []);
});

test('Ohne die Erweiterungen: schlichte Eckenliste, dasselbe Bild wie mit Indizes und Instanzen', async () => {
  await demoNeu();
  // Bestand und Schäden der gewählten Leitung, je einmal auf beiden Wegen gezeichnet.
  const vergleich = await page.evaluate(() => {
    const erw = planErw, aus = {};
    // Mit einem kleinen Zwischenfeld dasselbe Bild wie mit dem gewohnten: die Rohrkörper gehen dann
    // einzeln hinauf, die kleinen Stücke in vielen Sammlungen.
    const sammeln = [SAMMEL_ECKEN, SAMMEL_INDIZES];
    for (const modus of ['bestand', 'schaden']) {
      ANS.modus = modus;
      planErw = null; buildMesh();
      const schlicht = window.__bild();
      const ecken = vertCount;
      planErw = erw; buildMesh();
      const indiziert = window.__bild();
      aus[modus] = { ...window.__pixelAnders(schlicht, indiziert), gleichViele: ecken === vertCount };
      [SAMMEL_ECKEN, SAMMEL_INDIZES] = [300, 900];
      buildMesh();
      const groesse = gpuNetz.stuecke.map((s) => s.ecken.length / 9);
      aus[modus + ' klein gesammelt'] = { ...window.__pixelAnders(indiziert, window.__bild()),
        einzeln: groesse.filter((n) => n > 300).length, gesammelt: groesse.filter((n) => n > 0 && n <= 300).length };
      [SAMMEL_ECKEN, SAMMEL_INDIZES] = sammeln;
    }
    ANS.modus = 'bestand';
    planErw = null;
    return aus;
  });
  assert.equal(vergleich.bestand.anders, 0, JSON.stringify(vergleich));
  assert.ok(vergleich.bestand.gleichViele && vergleich.schaden.gleichViele);
  // Die Kugeln rechnet der Shader aus Mitte und Radius in 32 Bit: höchstens Randpixel weichen ab.
  assert.ok(vergleich.schaden.anders <= vergleich.schaden.gemalt / 500, JSON.stringify(vergleich));
  for (const modus of ['bestand', 'schaden']) {
    const k = vergleich[modus + ' klein gesammelt'];
    assert.equal(k.anders, 0, modus + ' klein gesammelt: ' + JSON.stringify(k));
    assert.ok(k.einzeln >= 3 && k.gesammelt >= 10, modus + ' klein gesammelt: ' + JSON.stringify(k));
  }
  // Die ganze Folge auf dem schlichten Weg.
  await folgeVergleichen(true);
  assert.equal(await page.evaluate(() => planErw), null);
  assert.deepEqual(fehler, []);
});

test('bahnPunkt mit binärer Suche gleich dem Lauf über alle Punkte', async () => {
  const r = await page.evaluate(() => {
    // Der Lauf über alle inneren Punkte, wie die geglättete Bahn definiert ist.
    const lauf = (b, s) => {
      const t = clamp(s / b.L, 0, 1) * b.G;
      const { pts, cum, len } = b;
      for (let i = 1; i < pts.length - 1; i++) {
        const rho = bogenRadius(b, i);
        if (rho < 1e-6 || t < cum[i] - rho || t > cum[i] + rho) continue;
        const A = add(pts[i], mul(unit(sub(pts[i - 1], pts[i])), rho));
        const C = add(pts[i], mul(unit(sub(pts[i + 1], pts[i])), rho));
        const u = (t - (cum[i] - rho)) / (2 * rho), w = 1 - u;
        return add(add(mul(A, w * w), mul(pts[i], 2 * u * w)), mul(C, u * u));
      }
      let j = 1;
      while (j < pts.length - 1 && cum[j] < t) j++;
      return lerp(pts[j - 1], pts[j], len[j - 1] > 0 ? clamp((t - cum[j - 1]) / len[j - 1], 0, 1) : 0);
    };
    let saat = 7;
    const zufall = () => ((saat = (saat * 1103515245 + 12345) % 2147483648) / 2147483648);
    const achsen = [
      [[0, 0, 0], [5, 0, 0], [5, 0, 0], [5, 4, 0], [9, 4, 1]],           // Stück der Länge 0
      [[0, 0, 0], [0.001, 0, 0], [0.002, 0.001, 0], [3, 3, 0]],          // winzige Stücke
      Array.from({ length: 400 }, (_, i) => [i * 0.3 + zufall() * 0.2, Math.sin(i / 9) * 4, -zufall()]),
      Array.from({ length: 50 }, (_, i) => [i, 0, 0]),                    // gerade Punktreihe
    ];
    let geprueft = 0;
    const abweichend = [];
    for (const achse of achsen) {
      for (const laenge of [undefined, 7, 1000]) {
        const b = rohrBahn({ achse, inspektionslaenge: laenge });
        const stationen = [-1, 0, b.L, b.L + 3, NaN, ...b.cum.map((c) => (c / b.G) * b.L),
          ...b.cum.flatMap((c, i) => [-1, 1].map((k) => ((c + k * bogenRadius(b, Math.max(1, Math.min(i, b.pts.length - 2)))) / b.G) * b.L)),
          ...Array.from({ length: 300 }, () => zufall() * b.L)];
        for (const s of stationen) {
          geprueft++;
          const a = bahnPunkt(b, s), e = lauf(b, s);
          if (!a.every((x, k) => Object.is(x, e[k]))) abweichend.push({ s, a, e });
        }
      }
    }
    return { geprueft, abweichend: abweichend.slice(0, 5) };
  });
  assert.deepEqual(r.abweichend, []);
  assert.ok(r.geprueft > 3000);
});

test('pointAt und markerPos über die gemerkten Achsmaße gleich dem Lauf über alle Stücke; eine neue Achse gilt sofort', async () => {
  const r = await page.evaluate(() => {
    // Der Lauf über alle Stücke, wie die Station auf dem Polygonzug definiert ist.
    const lauf = (l, station) => {
      const pts = l.achse;
      let G = 0;
      for (let i = 1; i < pts.length; i++) G += abstand(pts[i - 1], pts[i]);
      const L = stationsLaenge(l, G) || 1;
      const t = clamp(station / L, 0, 1) * G;
      let acc = 0;
      for (let i = 1; i < pts.length; i++) {
        const seg = abstand(pts[i - 1], pts[i]);
        if (acc + seg >= t || i === pts.length - 1) return lerp(pts[i - 1], pts[i], seg > 0 ? clamp((t - acc) / seg, 0, 1) : 0);
        acc += seg;
      }
      return pts[0].slice();
    };
    let saat = 11;
    const zufall = () => ((saat = (saat * 1103515245 + 12345) % 2147483648) / 2147483648);
    const achsen = [
      [[0, 0, 0], [5, 0, 0], [5, 0, 0], [5, 4, 0], [9, 4, 1]],
      [[1, 1, 1], [1, 1, 1]],
      Array.from({ length: 300 }, (_, i) => [i * 0.4 + zufall() * 0.3, Math.cos(i / 7) * 3, -zufall()]),
    ];
    const gleich = (a, b) => a.length === b.length && a.every((x, k) => Object.is(x, b[k]));
    let geprueft = 0;
    const abweichend = [];
    for (const achse of achsen) {
      for (const inspektionslaenge of [undefined, 0, 6, 500]) {
        const l = { achse, inspektionslaenge };
        const G = geomLen(achse);
        const stationen = [-2, 0, NaN, Infinity, G, 6, 500, ...Array.from({ length: 200 }, () => zufall() * (inspektionslaenge || G) * 1.1)];
        for (const s of stationen) {
          geprueft++;
          if (!gleich(pointAt(l, s), lauf(l, s))) abweichend.push({ s, a: pointAt(l, s), e: lauf(l, s) });
        }
        // markerPos nimmt die Länge aus denselben Maßen.
        const e = { station: 3.3, uhr: [2] };
        const t = unit(sub(lauf(l, Math.min(e.station + 0.05, stationsLaenge(l, G))), lauf(l, Math.max(e.station - 0.05, 0))));
        const oben = unit(sub([0, 0, 1], mul(t, t[2])));
        const rechts = cross(t, oben), w = (2 / 12) * 2 * Math.PI;
        const soll = add(lauf(l, 3.3), mul(add(mul(oben, Math.cos(w)), mul(rechts, Math.sin(w))), 0.2 * 1.05));
        if (!gleich(markerPos(l, e, 0.2), soll)) abweichend.push({ markerPos: markerPos(l, e, 0.2), soll });
      }
    }
    // Eine ersetzte oder verlängerte Achse wird neu vermessen.
    const l = { achse: [[0, 0, 0], [10, 0, 0]] };
    const vorher = pointAt(l, 5)[0];
    l.achse.push([10, 10, 0]);
    const verlaengert = pointAt(l, 15)[1];
    l.achse = [[0, 0, 0], [2, 0, 0]];
    return { geprueft, abweichend: abweichend.slice(0, 5), neu: [vorher, verlaengert, pointAt(l, 1)[0]] };
  });
  assert.deepEqual(r.abweichend, []);
  assert.ok(r.geprueft > 2000);
  assert.deepEqual(r.neu, [5, 5, 1]);
});

test('Wechsel, Texte und Revisionsöffnungen je Leitung folgen geänderten Daten', async () => {
  const r = await page.evaluate(() => {
    const l = { id: 'X', dn: 200, material: 'STZ', inspektionslaenge: 20, achse: [[0, 0, 0], [20, 0, 0]],
      feststellungen: [{ station: 4, code: 'AEC', wert1: 300, text: 'Profil' }, { station: 6, code: 'BDB', text: 'Revisionsöffnung' }] };
    const stand = () => [dnText(l), materialText(l), alleWechsel(l).length, wirksameWechsel(l).length, reviListe(l).length];
    const aus = [stand()];
    l.feststellungen = [...l.feststellungen, { station: 8, code: 'AED', text: 'Werkstoff, PVC' }];
    aus.push(stand());
    l.wechsel = [{ id: 'w1', autoId: 'auto-4-300', typ: 'dn', station: 4, wert: '300', status: 'verworfen' }];
    aus.push(stand());
    l.dn = 250;
    aus.push(stand());
    l.feststellungen.push({ station: 9, code: 'BDB', text: 'Reinigungsöffnung' });
    aus.push(stand());
    return aus;
  });
  assert.deepEqual(r, [
    ['DN 200 → 300', 'Steinzeug', 1, 1, 1],
    ['DN 200 → 300', 'Steinzeug → PVC', 2, 2, 1],
    ['DN 200', 'Steinzeug → PVC', 1, 1, 1],
    ['DN 250', 'Steinzeug → PVC', 1, 1, 1],
    ['DN 250', 'Steinzeug → PVC', 1, 1, 2],
  ]);
});

test('Auswahl und Bild leiten Wechsel und Öffnungen nicht neu ab; nur die Leitung, deren Daten sich ändern', async () => {
  await demoNeu();
  const r = await page.evaluate(() => {
    // Gezählt wird, für welche Leitungen die Kandidaten und die Öffnungen aus den Feststellungen entstehen.
    const echt = { wechselVorschlaege, istRevi }, gerufen = [];
    let revi = 0;
    wechselVorschlaege = (l) => { gerufen.push(l.id); return echt.wechselVorschlaege(l); };
    istRevi = (e) => { revi++; return echt.istRevi(e); };
    try {
      const n = leitungen().length;
      selectLine(0);
      draw();
      gerufen.length = 0;
      revi = 0;
      for (let i = 0; i < 2 * n; i++) {
        selectLine(i % n);
        draw();
      }
      modusWaehlen('schaden');
      draw();
      modusWaehlen('bestand');
      draw();
      const ruhig = { wechsel: gerufen.length, revi };
      // Eine neue Feststellung an Leitung 1: nur sie wird neu abgeleitet.
      const l = leitungen()[1];
      l.feststellungen = [...l.feststellungen, { station: 0.5, code: 'AEC', wert1: 999, text: 'Profil' }];
      selectLine(0);
      draw();
      return { n, ruhig, geaendert: [...new Set(gerufen)], reviNachher: revi, feststellungen: l.feststellungen.length };
    } finally {
      ({ wechselVorschlaege, istRevi } = echt);
    }
  });
  assert.deepEqual(r.ruhig, { wechsel: 0, revi: 0 }, JSON.stringify(r));
  assert.ok(r.n >= 3, JSON.stringify(r));
  assert.deepEqual(r.geaendert, [await page.evaluate(() => leitungen()[1].id)]);
  assert.equal(r.reviNachher, r.feststellungen);
  assert.deepEqual(fehler, []);
});

test('Zylinder komponentenweise gleich der Vektorrechnung; weiterbenutzte Puffer geben dieselben Stücke wie frische', async () => {
  await demoNeu();
  const r = await page.evaluate(() => {
    // Der Zylinder mit Vektoren je Ringpunkt, wie er definiert ist: je Dreiecksecke Ort, Normale, Farbe.
    const soll = (a, b, rad, col, N) => {
      const t = unit(sub(b, a));
      const bezug = Math.abs(t[2]) > 0.9 ? [1, 0, 0] : [0, 0, 1];
      const u = unit(cross(t, bezug)), w = cross(t, u);
      const ra = [], rb = [];
      for (let k = 0; k <= N; k++) {
        const wk = (2 * Math.PI * k) / N;
        const p = add(mul(u, Math.cos(wk)), mul(w, Math.sin(wk)));
        ra.push([add(a, mul(p, rad)), p, col]);
        rb.push([add(b, mul(p, rad)), p, col]);
      }
      const aus = [];
      for (let k = 0; k < N; k++) aus.push(ra[k], rb[k], rb[k + 1], ra[k], rb[k + 1], ra[k + 1]);
      return aus.flatMap(([p, n, c]) => [...p, ...n, ...c]);
    };
    const ist = (a, b, rad, col, N) => {
      const werte = [];
      bausteine((p, n, c) => werte.push(...p, ...n, ...c)).cyl(a, b, rad, col, N);
      return werte;
    };
    const faelle = [
      [[0, 0, 0], [3, 1, 0.5], 0.05, [0.5, 0.6, 0.7], 6],
      [[1.5, -2, 3], [1.5, -2, 7.25], 0.018, [0.9, 0.7, 0.85], 5],        // senkrecht: anderer Bezug
      [[1e5 + 0.1, 2e5 - 0.3, 12], [1e5 + 4.7, 2e5 + 0.9, 11.2], 0.3, [1, 0.84, 0.25], 12],
      [[0, 0, 0], [0, 0, 0], 0.1, [0.3, 0.3, 0.3], 14],                  // entartet
      [[2, 2, 2], [2.5, 2, 2], 0.2, [0.1, 0.2, 0.3], 6],                  // nach einem größeren N: Ringe wiederbenutzt
    ];
    const abweichend = [];
    for (const f of faelle) {
      const a = ist(...f), e = soll(...f);
      if (a.length !== e.length || !a.every((x, k) => Object.is(x, e[k]))) abweichend.push({ fall: f, ist: a.slice(0, 9), soll: e.slice(0, 9) });
    }
    // Das feste Netz und ein Rohrkörper über den weiterbenutzten Puffern, nachdem größere Stücke
    // darin standen, gegen frische Puffer.
    const frisch = (zeichnen) => { const p = new NetzPuffer(); zeichnen(bausteine(p)); return p.fertig(); };
    const gleich = (x, y) => x.ecken.length === y.ecken.length && x.indizes.length === y.indizes.length &&
      x.ecken.every((v, k) => Object.is(v, y.ecken[k])) && x.indizes.every((v, k) => v === y.indizes[k]);
    const l = leitungen()[0];
    const gross = { id: 'G', dn: 300, achse: Array.from({ length: 60 }, (_, i) => [i, Math.sin(i), 0]) };
    rohrGrund(gross);
    stueckVon((bs) => bs.line(gross.achse, 0.2, [1, 1, 1]));
    const festGleich = gleich(stueckVon(festesNetz), frisch(festesNetz));
    const grund = rohrGrund(l);
    const fp = new FarbPuffer();
    rohrNetz(l, 1, fp, wirksameWechsel(l));
    const rohrGleich = gleich(grund.stueck, fp.fertig()) && grund.farbe.every((v, k) => v === fp.nummern[k]) &&
      grund.farbe.length === fp.ne && grund.grundfarben.length === fp.grundfarben.length &&
      grund.grundfarben.every((c, k) => c.every((x, j) => Object.is(x, fp.grundfarben[k][j])));
    return { abweichend, festGleich, rohrGleich, festEcken: stueckVon(festesNetz).ecken.length };
  });
  assert.deepEqual(r.abweichend, []);
  assert.ok(r.festGleich, 'festes Netz über weiterbenutzte Puffer');
  assert.ok(r.rohrGleich, 'Rohrkörper über weiterbenutzte Puffer');
  assert.ok(r.festEcken > 1000);
});

test('Netz in vielen kleinen Abschnitten: dasselbe Bild wie in einem, Nachführen gleich Neubau', async () => {
  await demoNeu();
  const vergleich = await page.evaluate(() => {
    const aus = {};
    for (const modus of ['bestand', 'schaden', 'sanierung']) {
      ANS.modus = modus;
      NETZ_ABSCHNITT_ECKEN = 1 << 22; buildMesh();
      const eins = window.__bild();
      const einer = gpuNetz.abschnitte.length;
      NETZ_ABSCHNITT_ECKEN = 1000; buildMesh();
      aus[modus] = { ...window.__pixelAnders(eins, window.__bild()), einer, viele: gpuNetz.abschnitte.length };
    }
    ANS.modus = 'bestand';
    return aus;
  });
  for (const [modus, v] of Object.entries(vergleich)) {
    assert.equal(v.einer, 1, modus + ': ' + JSON.stringify(v));
    assert.ok(v.viele > 5, modus + ': ' + JSON.stringify(v));
    assert.equal(v.anders, 0, modus + ': ' + JSON.stringify(v));
    assert.ok(v.gemalt > 1000, modus + ': Bild leer');
  }
  // Die ganze Folge mit Abschnitten, die sich beim Wachsen und Schrumpfen von Stücken verschieben.
  await folgeVergleichen(true);
  await page.evaluate(() => { NETZ_ABSCHNITT_ECKEN = 1 << 22; });
  assert.deepEqual(fehler, []);
});
