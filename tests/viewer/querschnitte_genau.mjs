// querschnitte_genau.mjs – der Vergleich für Tests und Messungen: Rohrkörper und Innenansicht mit der
// genauen Regel (9 Querschnitte an jedem inneren Punkt, wie ohne Vereinfachung) und zurück.

// Setzt in der Seite rohrQuerschnitte auf die genaue Regel (genau true) oder zurück auf die der Seite.
export async function querschnitteGenau(page, genau) {
  await page.evaluate((an) => {
    if (!window.__querschnitteSeite) window.__querschnitteSeite = rohrQuerschnitte;
    window.rohrQuerschnitte = an ? (b) => {
      const zahl = new Uint8Array(b.pts.length), stationen = [];
      for (let i = 1; i < b.pts.length - 1; i++) {
        zahl[i] = 9;
        const rho = bogenRadius(b, i);
        for (let k = -4; k <= 4; k++) stationen.push(((b.cum[i] + (rho * k) / 4) / b.G) * b.L);
      }
      return { zahl, stationen };
    } : window.__querschnitteSeite;
  }, genau);
}
