// isybau_daten.mjs – ein kleiner ISYBAU-Export (Format 2013, ISO-8859-1) mit Foto und MPEG-1-Film
// für die Seiten- und Fenstertests; der Film und das Foto entstehen mit ffmpeg beim Testlauf.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const NS_2013 = 'http://www.ofd-hannover.la/Identifikation';

// Rechts- und Hochwerte mit Zonenkennung vorn (UTM 32), Höhen über NHN.
export const SCHAECHTE = {
  S1: { r: 32512300, h: 5712300, deckel: 105.2, smp: 102.7 },
  S2: { r: 32512340, h: 5712300, deckel: 105.0, tiefe: 2.5 },
  S3: { r: 32512340, h: 5712330, deckel: 104.8, smp: 102.2 },
};

// Die Feststellungen der Haltung H1 mit den Werten, die die Seite zeigen muss.
// Film: 25 Bilder je Sekunde, Timecode-Frame 250 (00:00:10:00) ist Bild 0 des MPEG-Films.
export const H1_FESTSTELLUNGEN = [
  { station: 0, code: 'BCD', timecode: '00001000', sek: 0 },
  { station: 12.5, code: 'BAB', timecode: '00001500', sek: 5, uhr: [2, 4], foto: true },
  { station: 20, code: 'BBA', timecode: '00002200', sek: 12, uhr: [12, 2] },
  { station: 40, code: 'BCE', timecode: '00002400', sek: 14 },
];

const zahl = (x, stellen = 3) => x.toFixed(stellen);

function punkt(tag, s, hoehe, attr) {
  return `<${tag}><Rechtswert>${zahl(s.r)}</Rechtswert><Hochwert>${zahl(s.h)}</Hochwert>` +
    (hoehe === undefined ? '' : `<Punkthoehe>${zahl(hoehe)}</Punkthoehe>`) +
    `<PunktattributAbwasser>${attr}</PunktattributAbwasser></${tag}>`;
}

function schacht(name) {
  const s = SCHAECHTE[name];
  return `<AbwassertechnischeAnlage><Objektbezeichnung>${name}</Objektbezeichnung><Objektart>2</Objektart>` +
    `<Knoten><KnotenTyp>0</KnotenTyp><Schacht>` +
    (s.tiefe === undefined ? '' : `<Schachttiefe>${zahl(s.tiefe, 2)}</Schachttiefe>`) +
    `</Schacht></Knoten><Geometrie><Geometriedaten><Knoten>` + punkt('Punkt', s, s.deckel, 'DMP') +
    (s.smp === undefined ? '' : punkt('Punkt', s, s.smp, 'SMP')) +
    `</Knoten></Geometriedaten><CRSLage>ETRS89/UTM32</CRSLage></Geometrie></AbwassertechnischeAnlage>`;
}

function haltung(name, zu, ab, sohleZu, sohleAb, material, dn, kanten = '') {
  return `<AbwassertechnischeAnlage><Objektbezeichnung>${name}</Objektbezeichnung><Objektart>1</Objektart>` +
    `<Kante><KantenTyp>0</KantenTyp><KnotenZulauf>${zu}</KnotenZulauf><KnotenZulaufTyp>0</KnotenZulaufTyp>` +
    `<KnotenAblauf>${ab}</KnotenAblauf><KnotenAblaufTyp>0</KnotenAblaufTyp>` +
    `<SohlhoeheZulauf>${zahl(sohleZu)}</SohlhoeheZulauf><SohlhoeheAblauf>${zahl(sohleAb)}</SohlhoeheAblauf>` +
    `<Material>${material}</Material><Profil><SonderprofilVorhanden>false</SonderprofilVorhanden>` +
    `<Profilart>0</Profilart><Profilhoehe>${dn}</Profilhoehe></Profil><Haltung/></Kante>` +
    (kanten ? `<Geometrie><Geometriedaten><Kanten>${kanten}</Kanten></Geometriedaten></Geometrie>` : '') +
    `</AbwassertechnischeAnlage>`;
}

function standsicherheit(klasse) {
  return `<Klassifizierung><Standsicherheit><SKSvAuto>${klasse}</SKSvAuto><SZSvAuto>40</SZSvAuto>` +
    `<SZSeAuto>40</SZSeAuto><SKSeAuto>${klasse}</SKSeAuto></Standsicherheit></Klassifizierung>`;
}

function inspektion(name, richtung, laenge, zu, ab, zustaende) {
  return `<InspizierteAbwassertechnischeAnlage><Objektbezeichnung>${name}</Objektbezeichnung><Anlagentyp>1</Anlagentyp>` +
    `<OptischeInspektion><Auftragskennung>1</Auftragskennung><Inspektionsdatum>2024-04-02</Inspektionsdatum>` +
    `<Rohrleitung><Rohrleitungstyp>0</Rohrleitungstyp><Inspektionsrichtung>${richtung}</Inspektionsrichtung>` +
    `<Inspektionslaenge>${zahl(laenge, 2)}</Inspektionslaenge><RGrunddaten><KnotenZulauf>${zu}</KnotenZulauf>` +
    `<KnotenZulaufTyp>0</KnotenZulaufTyp><KnotenAblauf>${ab}</KnotenAblauf><KnotenAblaufTyp>0</KnotenAblaufTyp>` +
    `</RGrunddaten><Inspektionsdaten>${zustaende}</Inspektionsdaten></Rohrleitung></OptischeInspektion>` +
    `</InspizierteAbwassertechnischeAnlage>`;
}

function zustand(station, zeit, kode, rest = '') {
  return `<RZustand><Station>${zahl(station, 2)}</Station>${zeit}<InspektionsKode>${kode}</InspektionsKode>${rest}</RZustand>`;
}

// Das Dokument als Text (UTF-8 im Speicher, geschrieben als ISO-8859-1).
// Mit `nurSchaechte` bleiben Haltungen und Inspektionen weg: kein Netz, das sich zeichnen ließe.
// Ohne `liegenschaft` nennen die Daten keinen Namen für das Projekt.
export function isybauXml({ ns = NS_2013, version = '2013-02', nurSchaechte = false, liegenschaft = 'Straße am Mühlbach' } = {}) {
  const [f0, f1, f2, f3] = H1_FESTSTELLUNGEN;
  const stamm = [
    schacht('S1'), schacht('S2'), schacht('S3'),
    ...(nurSchaechte ? [] : [
      haltung('H1', 'S1', 'S2', 102.7, 102.5, 'B', 300),
      // H2 mit eigener Kantengeometrie über einen Zwischenpunkt.
      haltung('H2', 'S2', 'S3', 102.5, 102.2, 'STZ', 250,
        `<Kante>${punkt('Start', SCHAECHTE.S2, 102.5, 'LHP')}${punkt('Ende', { r: 32512345, h: 5712315 }, 102.35, 'LHP')}</Kante>` +
        `<Kante>${punkt('Start', { r: 32512345, h: 5712315 }, 102.35, 'LHP')}${punkt('Ende', SCHAECHTE.S3, 102.2, 'LHP')}</Kante>`),
    ]),
  ].join('\n');
  const tc = (f) => `<Timecode>${f.timecode}</Timecode>`;
  const zustaende = [
    inspektion('H1', 'O', 40, 'S1', 'S2', [
      zustand(f0.station, tc(f0), f0.code),
      zustand(f1.station, tc(f1), f1.code,
        '<Charakterisierung1>A</Charakterisierung1><Quantifizierung1Numerisch>2</Quantifizierung1Numerisch>' +
        '<PositionVon>2</PositionVon><PositionBis>4</PositionBis><Fotodatei>foto_h1_1.jpg</Fotodatei>' +
        '<Kommentar>Längsriss an der Muffe, Prüfung nötig</Kommentar>' + standsicherheit(2)),
      zustand(f2.station, tc(f2), f2.code,
        '<Charakterisierung1>A</Charakterisierung1><PositionVon>0</PositionVon><PositionBis>2</PositionBis>' +
        '<Fotodatei>fehlt_h1_2.jpg</Fotodatei><Kommentar>Wurzeleinwuchs über dem Scheitel</Kommentar>'),
      zustand(f3.station, tc(f3), f3.code),
    ].join('')),
    // Gegen die Fließrichtung, ohne Film.
    inspektion('H2', 'U', 30.5, 'S2', 'S3', [
      zustand(0, '<Frame>0</Frame>', 'BCD'),
      zustand(8.25, '<Frame>100</Frame>', 'BAF', '<Charakterisierung1>B</Charakterisierung1>' +
        '<PositionVon>3</PositionVon><PositionBis>9</PositionBis><Kommentar>Oberfläche abgetragen</Kommentar>'),
      zustand(30.5, '<Frame>300</Frame>', 'BCE'),
    ].join('')),
  ].join('\n');
  const filme = `<Filme><Film><Filmname>h1_film.mpg</Filmname><Auftragskennung>1</Auftragskennung>` +
    `<Videoablagereferenz>DVD 1</Videoablagereferenz><Frame><fps>25</fps><Start>0</Start><Ende>400</Ende></Frame>` +
    `<Offsets><Offset><TcFrameNr>250</TcFrameNr><MPEGFrameNr>0</MPEGFrameNr></Offset></Offsets>` +
    `<FilmObjekte><FilmObjekt><Objektbezeichnung>H1</Objektbezeichnung><Typ>1</Typ></FilmObjekt></FilmObjekte></Film></Filme>`;
  return `<?xml version="1.0" encoding="ISO-8859-1"?>
<Identifikation xmlns="${ns}">
<Version>${version}</Version>
<Admindaten><Liegenschaft><Liegenschaftsnummer>1</Liegenschaftsnummer>${liegenschaft ? `<Liegenschaftsbezeichnung>${liegenschaft}</Liegenschaftsbezeichnung>` : ''}</Liegenschaft></Admindaten>
<Datenkollektive><Datenstatus>1</Datenstatus><Erstellungsdatum>2024-05-01</Erstellungsdatum>
<Kennungen><Kollektiv><Kennung>K1</Kennung><Kollektivart>1</Kollektivart></Kollektiv></Kennungen>
<Stammdatenkollektiv><Kennung>K1</Kennung>
${stamm}
</Stammdatenkollektiv>
${nurSchaechte ? '' : `<Zustandsdatenkollektiv><Kennung>K1</Kennung>
${zustaende}
${filme}
</Zustandsdatenkollektiv>`}
</Datenkollektive>
</Identifikation>
`;
}

// Legt den Export in `ordner` an: die XML, den Film und das Foto in Unterordnern mit anderer
// Schreibweise als in der XML. Liefert den Pfad der XML.
export function isybauExport(ordner, optionen = {}) {
  mkdirSync(join(ordner, 'Medien', 'Filme'), { recursive: true });
  mkdirSync(join(ordner, 'Medien', 'Fotos', 'Tag 1'), { recursive: true });
  const ffmpeg = (...args) => execFileSync('ffmpeg', ['-nostdin', '-v', 'error', '-y', ...args]);
  // testsrc blendet die Sekunden ein: im Bildschirmfoto ist die Filmzeit zu lesen.
  ffmpeg('-f', 'lavfi', '-i', 'testsrc=duration=16:size=320x240:rate=25', '-c:v', 'mpeg1video', '-q:v', '4',
    join(ordner, 'Medien', 'Filme', 'H1_FILM.MPG'));
  ffmpeg('-f', 'lavfi', '-i', 'testsrc=size=320x240', '-frames:v', '1', join(ordner, 'Medien', 'Fotos', 'Tag 1', 'FOTO_H1_1.JPG'));
  const xml = join(ordner, optionen.name || 'ISYBAU_2013.xml');
  writeFileSync(xml, Buffer.from(isybauXml(optionen), 'latin1'));
  return xml;
}
