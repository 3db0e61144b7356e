// demoseite.mjs – der Rahmen der Seitenmessungen: die Demo-Seite in Chromium öffnen, messen, schließen.
import { demoSeiteOeffnen, demoSeiteSchliessen } from '../tests/viewer/hilfe.mjs';

// Führt `messen(page)` auf der Demo-Seite (mit pfad '#app' nach fertigem Plan) aus und beendet den
// Prozess. Rückgabe 1, wenn die Messung scheitert oder die Seite dabei einen Fehler meldet: dann
// gelten ihre Zahlen nicht.
export async function aufDemoSeiteMessen(pfad, messen) {
  const seitenfehler = [];
  const seite = await demoSeiteOeffnen(seitenfehler, { pfad });
  let status = 0;
  try {
    await messen(seite.page);
  } catch (err) {
    console.error(err);
    status = 1;
  } finally {
    await demoSeiteSchliessen(seite);
  }
  if (seitenfehler.length) {
    console.error('Fehler der Seite während der Messung:\n' + seitenfehler.join('\n'));
    status = 1;
  }
  process.exit(status);
}
