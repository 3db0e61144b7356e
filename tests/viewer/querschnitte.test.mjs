// Querschnitte des Rohrkörpers an den inneren Punkten einer Achse: 9 im Bogen, 1 an einem Knick,
// dessen Bogen in der Wand verschwindet, 0 auf vermessenen Geraden – im Plan wie in der Innenansicht;
// die Stationen liegen dabei, wo sie lagen, und die Demo bleibt Ecke für Ecke dieselbe.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { demoUmgebung } from './ausstattung.mjs';
import { querschnitteGenau } from './querschnitte_genau.mjs';

let page;
const fehler = [];

demoUmgebung(fehler, { pfad: '#app' }, async (s) => {
  ({ page } = s);
});

// Die Achsen der Fälle; `zahl` die erwarteten Querschnitte je innerem Punkt, `ringe` die des Körpers.
const reihe = (n, f) => Array.from({ length: n }, (_, i) => f(i));
const FAELLE = {
  gerade: { achse: [[0, 0, 0], [10, 0, 0]], zahl: [], ringe: 2 },
  kollinear: { achse: reihe(201, (i) => [i * 0.015, 0, 0]), zahl: reihe(199, () => 0), ringe: 2 },
  // Messrauschen von 0,4 mm quer zur Geraden verschiebt die Achse um weniger als 1 mm.
  kollinearRauschen: { achse: reihe(201, (i) => [i * 0.015, i % 2 && i < 200 ? 0.0004 : 0, 0]), zahl: reihe(199, () => 0), ringe: 2 },
  bogen4mm: { achse: [[0, 0, 0], [0.015, 0, 0], [0.015, 0.015, 0]], zahl: [1], ringe: 3 },
  echterBogen: { achse: [[0, 0, 0], [10, 0, 0], [10, 10, 0]], dn: 300, zahl: [9], ringe: 11 },
  geradeDannKnick: { achse: [...reihe(67, (i) => [i * 0.015, 0, 0]), ...reihe(66, (i) => [0.99, (i + 1) * 0.015, 0])],
    zahl: [...reihe(65, () => 0), 1, ...reihe(65, () => 0)], ringe: 3 },
  ersterUndLetzterNah: { achse: [[0, 0, 0], [0.015, 0, 0], [0.015, 0.015, 0], [0.03, 0.015, 0]], zahl: [1, 1], ringe: 4 },
  // ρ = 0,32 genau ein Viertel des Innenradius (DN 2560): 9; ein Millimeter mehr Nennweite: 1.
  schwelleGross: { achse: [[0, 0, 0], [10, 0, 0], [10, 10, 0]], dn: 2560, zahl: [9], ringe: 11 },
  schwelleGrossDarunter: { achse: [[0, 0, 0], [10, 0, 0], [10, 10, 0]], dn: 2561, zahl: [1], ringe: 3 },
  // ρ = 0,28 · 0,25 m genau ein Viertel des Innenradius (DN 560).
  schwelleStueck: { achse: [[0, 0, 0], [0.25, 0, 0], [0.25, 0.25, 0]], dn: 560, zahl: [9], ringe: 11 },
  schwelleStueckDarunter: { achse: [[0, 0, 0], [0.25, 0, 0], [0.25, 0.25, 0]], dn: 561, zahl: [1], ringe: 3 },
};

// Prüft in der Seite je Fall Zahlen, Ringe des Körpers, Stationen mit und ohne Vereinfachung und die
// Bahn der Innenansicht.
async function faelleAuswerten() {
  return page.evaluate((faelle) => {
    const aus = {};
    const ringe = (l) => {
      let n = 0;
      rohrNetz(l, 1, { ecke: () => 0, eckeAus: () => { n++; return 0; }, index: () => {} });
      return n / 42;
    };
    for (const [name, f] of Object.entries(faelle)) {
      const l = { id: name, achse: f.achse, dn: f.dn, inspektionslaenge: undefined };
      const b = rohrBahn(l);
      const r = innenRadius(dnWert(l.dn));
      const { zahl, stationen } = rohrQuerschnitte(b, () => r);
      const L = b.L;
      const proben = [...b.cum.map((c) => (c / b.G) * L), ...Array.from({ length: 50 }, (_, k) => (L * (k + 0.5)) / 50)];
      const orte = proben.map((s) => [bahnPunkt(b, s), bahnAchsen(b, s), pointAt(l, s),
        markerPos(l, { station: s, uhr: [3] }, r)]);
      // Innenansicht: an den Stationen der Querschnitte auf der geglätteten Bahn, sonst höchstens
      // um die Toleranz der Geraden oder den Bogen eines Knicks mit einem Querschnitt daneben.
      const rb = ringBahn(b, () => r);
      const anRingen = stationen.every((s) => ringBahnPunkt(rb, s).every((x, k) => Math.abs(x - bahnPunkt(b, s)[k]) < 1e-12));
      const abweichung = Math.max(...proben.map((s) => abstand(ringBahnPunkt(rb, s), bahnPunkt(b, s))));
      // Ein Knick mit einem Querschnitt kürzt seinen Bogen ab: höchstens um dessen Radius.
      const grenze = Math.max(zahl.includes(0) ? 0.001 : 0, ...b.pts.map((_, i) => (zahl[i] === 1 ? bogenRadius(b, i) : 0)));
      aus[name] = { zahl: Array.from(zahl.slice(1, -1)), enden: [zahl[0], zahl[zahl.length - 1]], ringe: ringe(l),
        stationen: stationen.length, orte, anRingen, abweichung, grenze };
    }
    return aus;
  }, FAELLE);
}

test('Querschnitte je innerem Punkt: Geraden, 4-mm-Bogen, echter Bogen, Enden, Schwellen; Stationen bleiben', async () => {
  const vereinfacht = await faelleAuswerten();
  await querschnitteGenau(page, true);
  const genau = await faelleAuswerten();
  await querschnitteGenau(page, false);
  for (const [name, f] of Object.entries(FAELLE)) {
    const v = vereinfacht[name], g = genau[name];
    assert.deepEqual(v.zahl, f.zahl, name);
    assert.deepEqual(v.enden, [0, 0], name + ': erster und letzter Punkt');
    assert.equal(v.ringe, f.ringe, name + ': Ringe im Körper');
    assert.equal(v.stationen, f.zahl.reduce((s, z) => s + z, 0), name);
    assert.equal(g.ringe, 2 + 9 * f.zahl.length, name + ': mit der genauen Regel 9 je Punkt');
    // Stationen im Plan, Rahmen, Beschriftungsorte und Marken: mit und ohne Vereinfachung dieselben.
    assert.deepEqual(v.orte, g.orte, name + ': Stationen');
    assert.ok(v.anRingen, name + ': Innenansicht an den Querschnitten');
    assert.equal(g.abweichung, 0, name + ': genaue Regel, Innenansicht auf der geglätteten Bahn');
    assert.ok(v.abweichung <= v.grenze, name + ': Innenansicht weicht ' + v.abweichung + ' m ab, erlaubt ' + v.grenze);
  }
  assert.deepEqual(fehler, []);
});

test('Ein sanfter Bogen, dicht vermessen: die vereinfachte Achse weicht nirgends um 1 mm ab', async () => {
  const r = await page.evaluate(() => {
    // Viertelkreis mit 2 m Radius, Punkte 1,5 cm auseinander: jeder einzelne Punkt läge unter 1 mm
    // neben der Sehne seiner Nachbarn, der ganze Bogen aber bis zu 0,6 m neben der Sehne.
    const n = Math.round((Math.PI * 2) / 2 / 0.015);
    const achse = Array.from({ length: n + 1 }, (_, i) => [2 * Math.sin((i / n) * (Math.PI / 2)), 2 - 2 * Math.cos((i / n) * (Math.PI / 2)), 0]);
    const b = rohrBahn({ achse });
    const { zahl } = rohrQuerschnitte(b, () => 0.075);
    const behalten = [0, ...achse.map((_, i) => i).filter((i) => zahl[i] > 0), n];
    let weit = 0;
    for (let k = 1; k < behalten.length; k++) {
      for (let m = behalten[k - 1]; m <= behalten[k]; m++) weit = Math.max(weit, abstandZurStrecke(achse[m], achse[behalten[k - 1]], achse[behalten[k]]));
    }
    return { punkte: n + 1, behalten: behalten.length, weit, arten: [...new Set(zahl.slice(1, -1))].sort() };
  });
  assert.ok(r.weit < 0.001, JSON.stringify(r));
  assert.ok(r.behalten > 10 && r.behalten < r.punkte / 4, JSON.stringify(r));
  assert.deepEqual(r.arten, [0, 1]);
});

test('Demo: Rohrkörper und Wand der Innenansicht Zahl für Zahl wie mit der genauen Regel', async () => {
  // In der Seite gemerkt und verglichen: die Wände langer Rohre sind Millionen Zahlen.
  const netze = (genau) => page.evaluate((genau) => {
    const netze = leitungen().map((l) => {
      const p = new NetzPuffer();
      rohrNetz(l, 1, p, wirksameWechsel(l));
      const { ecken, indizes } = p.fertig();
      return { ecken: ecken.slice(), indizes: indizes.slice(), wand: baueNetz(l) };
    });
    if (!genau) { window.__netzeVereinfacht = netze; return null; }
    const gleich = (a, b) => a.length === b.length && a.every((x, k) => Object.is(x, b[k]));
    return window.__netzeVereinfacht.map((v, i) => ({ ecken: v.ecken.length, wand: v.wand.length,
      gleich: ['ecken', 'indizes', 'wand'].filter((teil) => !gleich(v[teil], netze[i][teil])) }));
  }, genau);
  await netze(false);
  await querschnitteGenau(page, true);
  const r = await netze(true);
  await querschnitteGenau(page, false);
  assert.ok(r.length >= 3);
  r.forEach((v, i) => {
    assert.ok(v.ecken > 0 && v.wand > 0, JSON.stringify(v));
    assert.deepEqual(v.gleich, [], 'Leitung ' + i + ': abweichend');
  });
  assert.deepEqual(fehler, []);
});

test('Dichter Hausanschluss: höchstens ein Fünftel der Ecken der genauen Regel', async () => {
  const ecken = () => page.evaluate(() => {
    let saat = 3;
    const zufall = () => ((saat = (saat * 1103515245 + 12345) % 2147483648) / 2147483648);
    // 2.000 Punkte 1,5 cm auseinander mit Zentimeterstreuung, DN 150, wie vermessene Hausanschlüsse.
    const achse = Array.from({ length: 2000 }, (_, i) => [i * 0.015, i % 1999 ? (zufall() - 0.5) * 0.02 : 0, -1]);
    const p = new NetzPuffer();
    rohrNetz({ id: 'HA', dn: 150, achse }, 1, p, []);
    return p.fertig().ecken.length;
  });
  const vereinfacht = await ecken();
  await querschnitteGenau(page, true);
  const genau = await ecken();
  await querschnitteGenau(page, false);
  assert.ok(vereinfacht * 5 <= genau, vereinfacht + ' gegen ' + genau);
});
