// schachtprojekt.mjs – ein kleines Projekt mit Schachtinspektionen und Anschlussleitungen für die
// Seiten- und Fenstertests: Schacht S1 mit zwei Inspektionen (Feststellungen mit Tiefe, Lage, Bereich
// und Klassen, ein Foto, ein echter H.264-Film aus ffmpeg), S4 neben der Haltung H1, Anschlussleitungen.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';

export const FILM = 'video/S1_2024.mp4';
export const FOTO = 'foto/S1_riss.jpg';
export const BERICHT = 'doc/S1.pdf';
const DEMO_QUELLE = join(dirname(fileURLToPath(import.meta.url)), '..', '..', 'beispiele', 'demo');

// Feststellungen der neuesten Inspektion von S1, in der Reihenfolge der Aufnahme (nicht nach Tiefe).
export const S1_NEU = [
  { tiefe: 2.3, uhr: [9], bereich: 'Schachtunterteil', code: 'DAB', text: 'Riss längs', klasse: 'A', foto: FOTO,
    xmlZeit: '00:00:09', xmlZeitSek: 9 },
  { tiefe: 0.1, bereich: 'Abdeckung', code: 'DAA', text: 'Deckel verschoben', klasse: 'C', xmlZeit: '00:00:02', xmlZeitSek: 2 },
  { tiefe: 1.2, uhr: [3], bereich: 'Schachtrohr', code: 'DAG', text: 'Wasser dringt ein', klasse: 'B', xmlZeit: '00:00:05', xmlZeitSek: 5 },
  { tiefe: 1.2, uhr: [12], bereich: 'Schachtrohr', code: 'DBX', text: 'Beobachtung' },
];
// Die Reihenfolge nach Tiefe (gleiche Tiefen wie aufgenommen): Indizes in S1_NEU.
export const S1_NACH_TIEFE = [1, 2, 3, 0];

const haltung = (id, von, bis, mehr = {}) => ({
  id, achse: [von, bis], dn: 300, material: 'Steinzeug', inspektionslaenge: Math.hypot(bis[0] - von[0], bis[1] - von[1]),
  fliessrichtung: 'mit', feststellungen: [{ station: 1, code: 'BAB', text: 'Riss', klasse: 'B' }], ...mehr,
});

// Das Projekt; `mitFilm` gibt S1 den Film in der neuesten Inspektion.
export function schachtProjekt({ mitFilm = true } = {}) {
  return {
    name: 'Schächte',
    leitungen: [
      haltung('H1', [0, 0, 97.8], [20, 0, 97.6]),
      haltung('H2', [20, 0, 97.6], [20, 15, 97.4]),
      haltung('A1', [8, 0, 97.8], [8, 7, 98.1], { art: 'anschluss', dn: 150, material: 'PVC', anschlussAn: { leitung: 'H1', station: 8 } }),
      haltung('A2', [14, 0, 97.7], [14, -6, 98.0], { art: 'anschluss', dn: 150, material: 'PVC' }),
    ],
    schaechte: [
      { name: 'S1', mitte: [0, 0, 100], radius: 0.5, sohle: 97.5, schachttiefe: 2.5, art: 'Schacht', inspektionen: [
        { datum: '2024-05-02', firma: 'Kanal-TV Nord', verfahren: 'TV-Inspektion', feststellungen: S1_NEU,
          videos: mitFilm ? [{ pfad: FILM, zuordnung: 'Filmobjekt der ISYBAU-Daten', quelleOriginal: 'S1.MPG',
            synchronisation: { status: 'vorschlag_xml_zeit', anker: [] } }] : [] },
        { datum: '2019-03-11', firma: 'Altfirma', feststellungen: [
          { tiefe: 1.0, uhr: [3], bereich: 'Schachtrohr', code: 'DAG', text: 'Wasser tropft', klasse: 'C' },
        ] },
      ] },
      { name: 'S2', mitte: [20, 0, 100], radius: 0.5, sohle: 97.4, inspektionen: [
        { datum: '2024-05-02', feststellungen: [{ tiefe: 0.8, uhr: [6], bereich: 'Konus', code: 'DAB', text: 'Riss', klasse: 'B' }] },
      ] },
      { name: 'S3', mitte: [20, 15, 100], radius: 0.5, sohle: 97.3 },
      // Neben der Haltung H1, ohne Inspektion: das Tippen auf seinen Deckel gegen das auf die Leitung.
      { name: 'S4', mitte: [4, 1.6, 100], radius: 0.4, sohle: 98 },
    ],
    dokumente: [{ id: 'd1', titel: 'Schachtprotokoll S1', datei: BERICHT, schacht: 'S1' }],
    umgebungsfotos: [{ id: 'u1', titel: 'Straße am S1', foto: 'umgebung/u1.jpg', punkt: [0.5, 0.5, 100], bezug: { art: 'schacht', name: 'S1' } }],
  };
}

// Film und Foto, mit ffmpeg erzeugt: { Eintragsname: Inhalt }. testsrc zeigt die Sekunden im Bild.
export function schachtMedien() {
  const ordner = mkdtempSync(join(tmpdir(), 'vl-schacht-'));
  try {
    const ffmpeg = (...args) => execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y', ...args]);
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=duration=14:size=320x240:rate=25', '-c:v', 'libx264', '-pix_fmt', 'yuv420p',
      '-g', '25', '-movflags', '+faststart', join(ordner, 'film.mp4'));
    ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x240', '-frames:v', '1', join(ordner, 'foto.jpg'));
    return {
      [FILM]: readFileSync(join(ordner, 'film.mp4')), [FOTO]: readFileSync(join(ordner, 'foto.jpg')),
      [BERICHT]: readFileSync(join(DEMO_QUELLE, 'doc', 'schacht_s2.pdf')), 'umgebung/u1.jpg': readFileSync(join(DEMO_QUELLE, 'umgebung', 'foto1.jpg')),
    };
  } finally {
    rmSync(ordner, { recursive: true, force: true });
  }
}
