// inspektionsprojekt.mjs – ein kleines Projekt mit der Inspektionsgeschichte einer Haltung für die
// Seitentests: mehrere Inspektionen, beide Richtungen, Teile eines Tages von beiden Enden mit eigenem
// Film (echtes H.264 aus ffmpeg), Klassen, die sich ändern, Streckenschäden, Zustandsklassen,
// Einheiten und Stammdaten. Weitere Teile (Schächte, Anschlüsse) kommen als eigene Felder dazu.
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

// Ein Film mit eingeblendeter Zeit (testsrc), H.264 in MP4, `sekunden` lang.
export function h264Film(ordner, name, sekunden) {
  const ziel = join(ordner, name);
  execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y', '-f', 'lavfi', '-i', `testsrc=duration=${sekunden}:size=160x120:rate=25`,
    '-c:v', 'libx264', '-preset', 'ultrafast', '-pix_fmt', 'yuv420p', '-movflags', '+faststart', ziel]);
  return readFileSync(ziel);
}

const film = (pfad) => [{ pfad, zuordnung: 'Dateiname', synchronisation: { status: 'vorschlag_xml_zeit', anker: [] } }];
const zeit = (s) => ({ xmlZeit: '00:00:' + String(s).padStart(2, '0'), xmlZeitSek: s });

// Neueste Inspektion 2021, in Achsrichtung: zugleich die eigenen Felder der Haltung.
export const NEUESTE = {
  datum: '2021-06-15', uhrzeit: '09:30', firma: 'Kanal-TV Master', inspektionslaenge: 40, quelle: 'H1_2021.xml (ISYBAU-XML 2013)',
  videos: film('video/h1_2021.mp4'),
  feststellungen: [
    { station: 0, code: 'BCD', text: 'Rohranfang', ...zeit(1) },
    { station: 5.2, code: 'BABA', text: 'Riss längs', klasse: 'B', zustandsklasse: 3, uhr: [12], ...zeit(2) },
    { station: 10, code: 'BAJ', text: 'Versatz', klasse: 'A', zustandsklasse: 1, wert1: 40, einheit1: 'mm', ...zeit(3) },
    { station: 12.3, stationBis: 18.7, code: 'BBA', text: 'Wurzeleinwuchs', klasse: 'C', zustandsklasse: 4, wert1: 15, einheit1: '%', ...zeit(4) },
    { station: 25, code: 'BAF', text: 'Oberflächenschaden', klasse: 'B', zustandsklasse: 2, uhr: [3], ...zeit(5) },
    { station: 33, code: 'BDB', text: 'Ablagerung', klasse: 'A', zustandsklasse: 0, ...zeit(6) },
    { station: 40, code: 'BCE', text: 'Rohrende', ...zeit(7) },
  ],
};

// 2013 vom oberen Ende bis zu einem Hindernis …
export const TEIL_MIT = {
  datum: '2013-04-30', uhrzeit: '10:00', firma: 'Rohrblick GmbH', inspektionslaenge: 40,
  videos: film('video/h1_2013a.mp4'),
  feststellungen: [
    { station: 0, code: 'BCD', text: 'Rohranfang', ...zeit(1) },
    { station: 5, code: 'BAB', text: 'Riss', klasse: 'B', zustandsklasse: 3, uhr: [1], ...zeit(2) },
    { station: 10.3, code: 'BAJ', text: 'Versatz', klasse: 'B', zustandsklasse: 2, wert1: 20, einheit1: 'mm', ...zeit(3) },
    { station: 12.3, stationBis: 18.7, code: 'BBA', text: 'Wurzeleinwuchs', klasse: 'C', zustandsklasse: 4, wert1: 15, einheit1: '%', ...zeit(4) },
    { station: 20, code: 'BDC', text: 'Hindernis, Abbruch', ...zeit(5) },
  ],
};

// … und am selben Tag vom unteren Ende her (Station 0 am Achsende).
export const TEIL_GEGEN = {
  datum: '2013-04-30', uhrzeit: '11:15', firma: 'Rohrblick GmbH', inspektionslaenge: 40, gegenAchse: true,
  videos: film('video/h1_2013b.mp4'),
  feststellungen: [
    { station: 0, code: 'BCD', text: 'Rohranfang unten', ...zeit(1) },
    { station: 15, code: 'BAF', text: 'Oberflächenschaden', klasse: 'B', zustandsklasse: 2, uhr: [9], ...zeit(2) },
    { station: 20, code: 'BDC', text: 'Hindernis, Abbruch', ...zeit(3) },
  ],
};

export const STAMMDATEN = {
  strasse: 'Lindenweg', ort: 'Musterstadt', schachtOben: 'S10', schachtUnten: 'S11', sohleOben: 101.25, sohleUnten: 100.85,
  gefaelle: 10, baujahr: 1968, kanalart: 'Freispiegelleitung', nutzung: 'Schmutzwasser', profil: 'Kreisprofil',
};

// Die Felder des Projekts (ohne Dateien); die zweite Haltung kennt nichts von alledem.
export function inspektionsProjekt() {
  return {
    name: 'Inspektionsgeschichte',
    leitungen: [
      {
        id: 'H1', achse: [[0, 0, 0], [40, 0, 0]], dn: 300, material: 'Steinzeug', fliessrichtung: 'mit',
        inspektionslaenge: NEUESTE.inspektionslaenge, feststellungen: NEUESTE.feststellungen, videos: NEUESTE.videos,
        stammdaten: STAMMDATEN, inspektionen: [NEUESTE, TEIL_MIT, TEIL_GEGEN],
      },
      {
        id: 'H2', achse: [[0, 8, 0], [20, 8, 0]], dn: 200, inspektionslaenge: 20,
        feststellungen: [{ station: 7, code: 'BAB', text: 'Riss', klasse: 'C' }],
      },
    ],
  };
}

// Die Filme des Projekts als Einträge, verschieden lang: so ist an der Laufzeit zu sehen, welcher geladen ist.
export function inspektionsDateien(ordner) {
  return {
    'video/h1_2021.mp4': h264Film(ordner, 'h1_2021.mp4', 12),
    'video/h1_2013a.mp4': h264Film(ordner, 'h1_2013a.mp4', 8),
    'video/h1_2013b.mp4': h264Film(ordner, 'h1_2013b.mp4', 6),
  };
}
