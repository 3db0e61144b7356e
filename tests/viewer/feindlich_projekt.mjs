// feindlich_projekt.mjs – Projekte für die Feindtests: jedes Textfeld, das die Seite zeigt, trägt
// Markup, Skript und Ausbrüche aus Attributen, Stilen und Adressen; dazu eines mit unsinnigen Zahlen.
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { createHash } from 'node:crypto';
import { execFileSync } from 'node:child_process';
import { WURZEL } from './hilfe.mjs';

const DEMO_QUELLE = join(WURZEL, 'beispiele', 'demo');
const FOTO = readFileSync(join(DEMO_QUELLE, 'foto', 'L1_001.jpg'));
const VIDEO = readFileSync(join(DEMO_QUELLE, 'video', 'L1_008.mp4'));
const PDF = readFileSync(join(DEMO_QUELLE, 'doc', 'lageplan.pdf'));

// Wege, auf denen ein Text zu Markup, Skript, Stil oder Adresse werden könnte. Jeder nennt sein
// Feld: läuft etwas, sagt die Spur, woher es kam. __feindLief legt der Test vor dem Laden an.
const ANGRIFFE = [
  (f) => `<img src=/feind/${f} onerror=__feindLief('${f}')>`,
  (f) => `"><svg onload="__feindLief('${f}')">`,
  (f) => `'><script>__feindLief('${f}')</script>`,
  (f) => `</span></b></style></title></textarea><iframe src="/feind/${f}/rahmen"></iframe>`,
  (f) => `javascript:__feindLief('${f}')`,
  (f) => `;background:url(/feind/${f}/stil);x:"`,
  (f) => `&lt;i&gt;&amp;amp;${f}&#39;`,
];

// Der feindliche Text eines Felds; `f` ist kurz und ohne Anführungszeichen.
export function boese(f) {
  return ANGRIFFE.map((a) => a(f)).join(' ');
}

// Für Eintragsnamen und Dateinamen: ohne Schrägstrich, sonst dieselben Angriffe.
export function boeserName(f) {
  return `"><img src=x onerror=__feindLief('${f}')>'${f}`;
}

const B = boese;

export const EINTRAG = {
  foto: 'foto/' + boeserName('fotoname') + '.jpg',
  clip: 'video/' + boeserName('clipname') + '.mp4',
  video: 'video/' + boeserName('videoname') + '.mp4',
  pdf: 'doc/' + boeserName('pdfname') + '.pdf',
  umgebung: 'umgebung/' + boeserName('ufotoname') + '.jpg',
};

// Das Projekt, in dem alles feindlich ist, was angezeigt wird. Zwei Leitungen, damit Auswahl,
// „fern“-Beschriftungen und Dokumentgruppen beider Arten vorkommen.
export function feindProjekt() {
  const achse1 = [[0, 0, -2], [12, 0, -2.1], [20, 6, -2.2]];
  const achse2 = [[20, 6, -2.2], [20, 20, -2.4]];
  return {
    name: B('projekt'),
    leitungen: [
      {
        id: B('leitung1'), achse: achse1, inspektionslaenge: 22, dn: B('dn'), material: B('material'),
        fliessrichtung: 'mit', richtungQuelle: B('richtungQuelle'), richtungHinweis: B('richtungHinweis'),
        achsRichtung: B('achsRichtung'),
        videos: [{ pfad: EINTRAG.video, zuordnung: B('zuordnung'), quelleOriginal: B('quelleOriginal'),
          synchronisation: { status: 'vorschlag_xml_zeit', anker: [] } }],
        feststellungen: [
          { station: 1.5, code: B('code1'), text: B('text1'), klasse: 'B', uhr: [3], foto: EINTRAG.foto,
            video: EINTRAG.clip, videoOriginal: B('videoOriginal'), xmlZeit: B('xmlZeit'), xmlZeitSek: 1 },
          { station: 4, code: 'BDB', text: 'Revisionsöffnung ' + B('revi'), klasse: 'a', foto: EINTRAG.foto },
          { station: 6, code: 'AEC', text: B('aecText') + ' 200 mm', wert1: 200 },
          { station: 8, code: 'AED', text: B('aedText'), kennzeichen: B('kennzeichen') },
          { station: 10, code: B('hinweisCode'), text: 'Materialwechsel: PVC ' + B('hinweisText'), klasse: ' c ' },
        ],
        wechsel: [
          { id: 'w1', typ: 'dn', station: 14, wert: B('wechselDn'), status: 'manuell', quelle: B('wechselQuelle') },
          { id: 'w2', typ: B('wechselTyp'), station: 16, wert: B('wechselMaterial'), status: B('wechselStatus') },
        ],
      },
      { id: B('leitung2'), achse: achse2, inspektionslaenge: B('laenge'), dn: 150, material: 'PVC' },
    ],
    schaechte: [
      { name: B('schacht1'), mitte: [0, 0, 0], radius: 0.5, sohle: -2.3 },
      { name: B('schacht2'), mitte: [20, 20, 0], radius: 0.5, sohle: -2.6 },
    ],
    gebaeude: [[[2, 3, 0], [8, 3, 0], [8, 9, 0], [2, 9, 0], [2, 3, 0]]],
    geschosse: [{ gebaeude: 0, name: B('haus'), stockwerke: [{ name: B('stockwerk'), boden: 0, lichteHoehe: 2.5 }] }],
    umgebung: {
      gebaeude3d: [{ id: B('gebaeudeId'), hauptgebaeude: true, hoehe: 6, flaechen: [
        { art: 'wand', ring: [[2, 3, 0], [8, 3, 0], [8, 3, 6], [2, 3, 6]] },
        { art: 'dach', ring: [[2, 3, 6], [8, 3, 6], [8, 9, 6], [2, 9, 6]] },
      ] }],
      radius: 60, hoehenbezug: B('hoehenbezug'), quelle: B('quelle'), abgerufen: B('abgerufen'), hinweis: B('hinweisA'),
    },
    umgebungsfotos: [
      { id: B('ufotoId'), titel: B('ufoto1'), punkt: [4, -3, 0], bezug: { art: 'schacht', name: B('bezugSchacht') },
        foto: EINTRAG.umgebung, original: B('original') },
      { id: 'u2', titel: B('ufoto2'), punkt: [12, 0, 0], bezug: { art: 'leitung', leitung: B('bezugLeitung'), station: 3 },
        foto: EINTRAG.umgebung },
    ],
    massnahmen: [
      { id: B('massnId'), leitung: B('leitung1'), typ: B('massnTyp'), von: 2, bis: 9, farbe: '#ff0000',
        kommentar: B('kommentar'), reihenfolge: 1, ausFeststellung: B('ausFeststellung') },
      { id: 'm2', leitung: B('leitung1'), typ: 'Kurzliner', von: 11, bis: 12, farbe: B('farbe'),
        kommentar: 'zweite', reihenfolge: 2, vorschau: B('vorschau') },
    ],
    dokumente: [
      { id: 'd1', titel: B('dokTitel1'), datei: EINTRAG.pdf, original: B('dokOriginal'), leitung: B('leitung1') },
      { id: 'd2', titel: B('dokTitel2'), datei: EINTRAG.pdf, schacht: B('dokSchacht') },
      { id: 'd3', titel: B('dokTitel3'), datei: EINTRAG.pdf, groesse: 3388 },
      { id: 'd4', titel: B('dokTitel4'), datei: EINTRAG.pdf, leitung: B('dokLeitung') },
    ],
  };
}

// Das zweite Projekt: ohne amtliche Gebäude (dann zeigt sich der Hinweis) und über die Dateiauswahl.
export function feindProjektHinweis() {
  const p = feindProjekt();
  p.name = B('projektB');
  p.umgebung = { gebaeude3d: [], hinweis: B('hinweisB'), quelle: B('quelleB') };
  return p;
}

// Die Einträge des Containers zu einem Projekt.
export function feindEintraege(projekt) {
  return {
    'project.json': JSON.stringify(projekt),
    [EINTRAG.foto]: FOTO,
    [EINTRAG.clip]: VIDEO,
    [EINTRAG.video]: VIDEO,
    [EINTRAG.pdf]: PDF,
    [EINTRAG.umgebung]: FOTO,
  };
}

// Packt wie ein fremdes Werkzeug mit Info-ZIP (gespeichert, mit Manifest), ohne die Prüfung von
// vl3d-pack: so kommen auch Projekte in den Container, die vl3d-pack ablehnen würde.
export function fremdPacken(ordner, name, dateien) {
  const quelle = join(ordner, name + '.fremd');
  const manifest = { format: 'vl3d', formatVersion: '0.1', dateien: [] };
  for (const [pfad, inhalt] of Object.entries(dateien)) {
    mkdirSync(dirname(join(quelle, pfad)), { recursive: true });
    writeFileSync(join(quelle, pfad), inhalt);
    const bytes = Buffer.from(inhalt);
    manifest.dateien.push({ pfad, groesse: bytes.length, sha256: createHash('sha256').update(bytes).digest('hex') });
  }
  writeFileSync(join(quelle, 'manifest.json'), JSON.stringify(manifest));
  const ziel = join(ordner, name + '.vl3d');
  execFileSync('zip', ['-q', '-0', '-X', '-r', ziel, '.'], { cwd: quelle });
  return ziel;
}
