"""daten.py – Inhalt des Demoprojekts „Lindenweg, Hainbach“: Netz, Befunde, Maßnahmen, Umgebung.

Örtliches System in Metern: x nach Osten, y nach Norden, z nach oben; Gelände um z = 0.
Alles wird hier berechnet, damit Achsen, Stationen und Anschlusspunkte zusammenpassen.
"""
import hashlib

from geometrie import (Fahrt, achslaenge, add, fahrt_mit_halten, punkt_bei, runde, station_von_punkt,
                       sub, unit, wandpunkt, mul)

PROJEKTNAME = 'Lindenweg Hainbach – Demoprojekt'
INSPEKTIONSDATUM = '12.03.2025'
AUFTRAGGEBER = 'Gemeinde Hainbach, Eigenbetrieb Abwasser'
INSPEKTEUR = 'Kanal-TV Weidner GmbH, Hainbach'

# Zeitstempel der gespeicherten Entscheidungen (ms seit 1970), daraus die Kennungen.
_ZEIT_WECHSEL = 1742290200000      # 18.03.2025 09:30 UTC
_ZEIT_MASSN = 1742380200000        # 19.03.2025 10:30 UTC
_ZEIT_UMGEBUNG = 1742203800000     # 17.03.2025 09:30 UTC


def base36(n):
    ziffern = '0123456789abcdefghijklmnopqrstuvwxyz'
    aus = ''
    while n:
        n, r = divmod(n, 36)
        aus = ziffern[r] + aus
    return aus or '0'


def _zufall36(saat, anzahl):
    h = int(hashlib.sha1(saat.encode()).hexdigest(), 16)
    return base36(h)[:anzahl]


def meter_text(m):
    return ('%.2f' % m).replace('.', ',') + ' m'


def zeit_text(sek):
    sek = int(sek)
    return '%02d:%02d:%02d' % (sek // 3600, sek % 3600 // 60, sek % 60)


# Schächte: Name → (Deckelmitte, Sohle)
SCHAECHTE = {
    'S1': ([0.00, 0.00, 0.00], -3.10),
    'S2': ([38.40, 0.90, 0.03], -2.93),
    'S3': ([76.10, 1.30, 0.06], -2.76),
    'S4': ([112.20, 0.60, 0.08], -2.56),
    'S5': ([116.80, 33.50, 0.12], -1.98),
    'S6': ([146.30, 0.10, 0.10], -1.55),
}
SCHACHT_RADIUS = 0.5


def _schachtrand(von, nach, z):
    """Punkt an der Innenwand von Schacht `von` in Richtung `nach` (Grundriss), Höhe z."""
    m = SCHAECHTE[von][0]
    r = unit([nach[0] - m[0], nach[1] - m[1], 0.0])
    return [m[0] + r[0] * SCHACHT_RADIUS, m[1] + r[1] * SCHACHT_RADIUS, z]


def _hoehen_einteilen(punkte, z0, z1):
    """Setzt z linear über die Lauflänge von z0 auf z1 (für Haltungen ohne Absturz)."""
    laengen = [0.0]
    for a, b in zip(punkte, punkte[1:]):
        laengen.append(laengen[-1] + ((b[0] - a[0]) ** 2 + (b[1] - a[1]) ** 2) ** 0.5)
    return [[p[0], p[1], z0 + (z1 - z0) * l / laengen[-1]] for p, l in zip(punkte, laengen)]


def _achsen():
    s = SCHAECHTE
    a = {}
    # S1-S2: von S1 (unteres Ende) gegen die Fließrichtung
    a['S1-S2'] = [_schachtrand('S1', s['S2'][0], s['S1'][1] + 0.15), _schachtrand('S2', s['S1'][0], s['S2'][1] + 0.15)]
    # S2-S3: DN 300, ab 21,80 m DN 250
    a['S2-S3'] = [_schachtrand('S2', s['S3'][0], s['S2'][1] + 0.15), _schachtrand('S3', s['S2'][0], s['S3'][1] + 0.125)]
    # S4-S3: von S4 (oberes Ende) in Fließrichtung
    a['S4-S3'] = [_schachtrand('S4', s['S3'][0], s['S4'][1] + 0.125), _schachtrand('S3', s['S4'][0], s['S3'][1] + 0.125)]
    # S5-S4: gekrümmter Altkanal in der Birkenstraße
    knicke = [[116.40, 24.00], [114.60, 14.50], [113.00, 6.00]]
    roh = [_schachtrand('S5', knicke[0], 0)[:2]] + knicke + [_schachtrand('S4', knicke[-1], 0)[:2]]
    a['S5-S4'] = _hoehen_einteilen(roh, s['S5'][1] + 0.10, -2.25)
    # S6-S4: Außenabsturz vor S4 (senkrechtes Stück von -1,70 auf -2,42)
    a['S6-S4'] = [_schachtrand('S6', s['S4'][0], s['S6'][1] + 0.125), [113.60, 0.56, -1.70], [113.60, 0.56, -2.42],
                  _schachtrand('S4', s['S6'][0], -2.43)]
    return {k: [runde(p) for p in v] for k, v in a.items()}


def _hausanschluss_ende(achsen, laengen, haltung, station, uhr, dn_haltung):
    return runde(wandpunkt(achsen[haltung], laengen[haltung], station, uhr, dn_haltung / 2000.0))


class Befund:
    """Eine Feststellung mit den Angaben, die nur die Medienerzeugung braucht."""

    def __init__(self, station, code, text, uhr=None, klasse=None, foto=False, clip=None, **mehr):
        self.station, self.code, self.text = station, code, text
        self.uhr, self.klasse, self.foto, self.clip = uhr, klasse, foto, clip
        self.mehr = mehr


B = Befund


def _befunde():
    return {
        'S1-S2': [
            B(0.00, 'BCD', 'Rohranfang, Schacht S1', foto=True),
            B(3.15, 'BAB', 'Rissbildung, Riss längs, 3 Uhr', uhr=[3], klasse='C', foto=True, kennzeichen='A'),
            B(7.00, 'BAJ', 'Verschobene Verbindung, Längsversatz 18 mm', klasse='C'),
            B(12.30, 'BCA', 'Anschluss, Abzweig DN 150, offen (Haus 4)', uhr=[10], foto=True, wert1=150),
            B(16.05, 'BAG', 'Einragender Anschluss (Straßenablauf), 40 mm einragend', uhr=[2], klasse='B', foto=True),
            B(19.40, 'BAB', 'Rissbildung, Riss in Umfangsrichtung, 10 - 2 Uhr', uhr=[10, 2], klasse='B', foto=True,
              kennzeichen='B'),
            B(22.80, 'BBC', 'Ablagerungen, fest anhaftend, Querschnittsminderung 10 %', uhr=[5, 7], klasse='C',
              foto=True),
            B(26.10, 'BAC', 'Rohrbruch, Scherbenbildung 10 - 12 Uhr', uhr=[10, 12], klasse='A', foto=True,
              clip='S1-S2_26,10m_BAC_Schwenk.mpg'),
            B(29.70, 'BCA', 'Anschluss, Abzweig DN 150, offen (Haus 6)', uhr=[10], foto=True, wert1=150),
            B(33.20, 'BAJ', 'Verschobene Verbindung, Radialversatz 25 mm', uhr=[6], klasse=' b '),
            B(37.40, 'BCE', 'Rohrende, Schacht S2', foto=True),
        ],
        'S2-S3': [
            B(0.00, 'BCD', 'Rohranfang, Schacht S2'),
            B(4.20, 'BDA', 'Allgemeinfoto, Rohrverbindung dicht', foto=True),
            B(7.45, 'BAJ', 'Verschobene Verbindung, Längsversatz 30 mm, Dichtring sichtbar', klasse='B', foto=True),
            B(10.40, 'BCA', 'Anschluss, Abzweig DN 150 (Haus 9)', uhr=[2], foto=True, wert1=150),
            B(14.95, 'BAB', 'Rissbildung, Riss längs 11 Uhr, Länge 0,6 m', uhr=[11], klasse='B', foto=True),
            B(18.30, 'BBF', 'Infiltration, tropfend bei 1 Uhr', uhr=[1], klasse='A', foto=True),
            B(21.80, 'AEC', 'Profiländerung, Form, 250 mm', foto=True, wert1=250),
            B(25.60, 'BCA', 'Anschluss, Abzweig DN 150, verschlossen (Stopfen)', uhr=[10], foto=True, wert1='150'),
            B(30.10, 'BCC', 'Krümmung der Leitung, nach links'),
            B(36.70, 'BCE', 'Rohrende, Schacht S3'),
        ],
        'S4-S3': [
            B(0.00, 'BCD', 'Rohranfang, Schacht S4'),
            B(4.60, 'BAF', 'Oberflächenschaden, Korrosion, Zuschlagstoffe freiliegend, 9 - 3 Uhr', uhr=[9, 3],
              klasse='B', foto=True),
            B(9.80, 'BAB', 'Rissbildung, Riss längs, 12 Uhr', uhr=[12], klasse='C'),
            B(14.20, 'AED', 'Werkstoffänderung', foto=True, kennzeichen='STZ'),
            B(18.50, 'BBA', 'Wurzeleinwuchs, Wurzelstrang im Stoß, Querschnittsminderung 15 %', uhr=[12], klasse='B',
              foto=True),
            B(24.70, 'BCA', 'Anschluss, Abzweig DN 150 (Haus 11)', uhr=[10], foto=True, wert1=150),
            B(30.50, 'BDB', 'Allgemeine Anmerkung: Muffe mit Wechsel zu Beton-Formstück (Reparaturmanschette)',
              foto=True),
            B(32.90, 'BBF', 'Infiltration, fließend 3 - 5 Uhr', uhr=[3, 5], klasse='A', foto=True,
              clip='S4-S3_32,90m_BBF.mpg'),
            B(35.10, 'BCE', 'Rohrende, Schacht S3'),
        ],
        'S5-S4': None,   # Stationen hängen an den Knicken der Achse, siehe _befunde_s5_s4
        'S6-S4': [
            B(0.00, 'BCD', 'Rohranfang, Schacht S6'),
            B(8.40, 'BAF', 'Oberflächenschaden, erhöhte Rauheit, 4 - 8 Uhr', uhr=[4, 8], klasse='C', foto=True),
            B(17.90, 'BBF', 'Infiltration, Schwitzen an der Muffe', uhr=[9], klasse='C'),
            # bleibt ein unbestätigter Hinweis (gelb im Plan), nichts dazu gespeichert
            B(20.60, 'BDB', 'Allgemeine Anmerkung: Materialwechsel zu Steinzeug (Reparaturstück, ca. 1 m)', foto=True),
            B(25.00, 'BAB', 'Rissbildung, Riss längs 2 Uhr', uhr=[2], klasse='B', foto=True),
            B(32.20, 'BDB', 'Absturz, Absturzhöhe 0,72 m (Außenabsturz an S4)', foto=True),
            B(33.80, 'BCE', 'Rohrende, Schacht S4'),
        ],
        'HA 4': [
            B(0.00, 'BDB', 'Revisionsöffnung im Kellerboden, Beginn der Inspektion', foto=True),
            B(1.80, 'BCC', 'Krümmung der Leitung, Bogen 15°'),
            B(4.20, 'BAB', 'Rissbildung, Riss längs, 6 Uhr', uhr=[6], klasse='C', foto=True),
            B(5.40, 'BDB', 'Materialwechsel: PVC (Erneuerung bis Hauptkanal)', foto=True),
            B(7.90, 'BAJ', 'Verschobene Verbindung, Längsversatz 12 mm', klasse='C'),
            B(None, 'BCE', 'Rohrende, Einmündung in Haltung S1-S2'),
        ],
        'HA 6': [
            B(0.30, 'BDB', 'Reinigungsöffnung DN 150 im Keller, Deckel undicht', klasse='C', foto=True),
            B(1.60, 'BCC', 'Krümmung der Leitung, Bogen 30°'),
            B(5.80, 'BBA', 'Wurzeleinwuchs, Feinwurzeln 3 - 9 Uhr', uhr=[3, 9], klasse='A', foto=True),
            B(None, 'BCE', 'Rohrende, Einmündung in Haltung S1-S2'),
        ],
        'HA 9': [
            B(0.00, 'BCD', 'Rohranfang, Abzweig in Haltung S2-S3 (Satellitenkamera)'),
            B(2.10, 'BAJ', 'Verschobene Verbindung, Längsversatz 10 mm', klasse='C'),
            B(3.80, 'BAA', 'Verformung, vertikal, 6 %', klasse='B', foto=True),
            B(None, 'BCE', 'Rohrende, Revi.-Öffnung im Keller Haus 9', foto=True),
        ],
        'HA 11': [
            B(0.00, 'BDB', 'Inspektion ab Reinigungsöffnung im Kontrollschacht vor dem Haus', foto=True),
            B(3.50, 'BAB', 'Rissbildung, Riss in Umfangsrichtung, umlaufend', klasse='B', foto=True),
            B(None, 'BDB', 'Absturz senkrecht, Höhe 0,95 m'),
            B(None, 'BCE', 'Rohrende, Einmündung in Haltung S4-S3'),
        ],
    }


def _befunde_s5_s4(achse, laenge):
    knick1 = round(station_von_punkt(achse, 1, laenge), 2)
    knick2 = round(station_von_punkt(achse, 2, laenge), 2)
    knick3 = round(station_von_punkt(achse, 3, laenge), 2)
    return [
        B(0.00, 'BCD', 'Rohranfang, Schacht S5'),
        B(knick1, 'BCC', 'Krümmung der Leitung, nach rechts, ca. 8°'),
        B(round(knick1 + 4.35, 2), 'BAA', 'Verformung, vertikal, 7 %', klasse='B', foto=True),
        B(knick2, 'BCC', 'Krümmung der Leitung, nach links, ca. 6°', foto=True),
        B(knick3, 'BCC', 'Krümmung der Leitung, nach rechts, ca. 4°'),
        B(round(knick3 + 2.95, 2), 'BAJ', 'Verschobene Verbindung, Winkelabweichung 3°', klasse='C', foto=True),
        B(laenge, 'BCE', 'Rohrende, Schacht S4'),
    ]


LAENGEN = {'S1-S2': 37.40, 'S2-S3': 36.70, 'S4-S3': 35.10, 'S5-S4': 34.85, 'S6-S4': 33.80}

# Kamerafahrt S1-S2: gleichmäßige Abschnitte ohne Halt; die Knickpunkte sind die bestätigten Zeitanker.
FAHRT_S1_S2 = [(0, 0.0), (2, 0.0), (10, 7.0), (16, 10.6), (24, 16.0), (33, 26.5), (41, 31.3), (48, 37.4), (50, 37.4)]


def _js_zahl(x):
    """Zahl so geschrieben, wie JSON sie schreibt (12.5 → "12.5", 150.0 → "150")."""
    x = float(x)
    return str(int(x)) if x == int(x) else repr(x)


def _leitung(lid, achse, laenge, dn, material, fliess, **mehr):
    rec = {'id': lid, 'achse': achse, 'inspektionslaenge': laenge, 'dn': dn, 'material': material}
    if fliess is not None:
        rec['fliessrichtung'] = fliess
    rec.update(mehr)
    return rec


def baue_netz():
    """Gibt (leitungen, schaechte, medienplan) zurück."""
    achsen = _achsen()
    laengen = dict(LAENGEN)
    for lid, l in laengen.items():
        g = achslaenge(achsen[lid])
        if lid != 'S5-S4' and abs(g - l) > 0.1:
            raise ValueError('Achse %s ist %.2f m lang, Inspektion %.2f m' % (lid, g, l))

    # Hausanschlüsse enden an der Rohrwand der Haltung, an der Uhrzeit ihres Anschlusses.
    achsen['HA 4'] = [[12.60, 10.40, -2.20], [12.60, 8.60, -2.26], [12.85, 2.40, -2.45],
                      _hausanschluss_ende(achsen, laengen, 'S1-S2', 12.30, 10, 300)]
    achsen['HA 6'] = [[30.60, 11.30, -2.18], [30.60, 9.60, -2.24], [30.25, 2.60, -2.45],
                      _hausanschluss_ende(achsen, laengen, 'S1-S2', 29.70, 10, 300)]
    # HA 9 wurde vom Hauptkanal aus inspiziert: Station 0 am Anschluss.
    achsen['HA 9'] = [_hausanschluss_ende(achsen, laengen, 'S2-S3', 10.40, 2, 300), [49.35, -1.40, -2.50],
                      [49.20, -8.60, -2.30], [49.20, -10.30, -2.22]]
    # HA 11 mit senkrechtem Absturz kurz vor der Haltung.
    achsen['HA 11'] = [[87.00, -7.60, -1.15], [86.85, -3.00, -1.38], [86.90, -1.10, -1.43], [86.90, -1.10, -2.38],
                       _hausanschluss_ende(achsen, laengen, 'S4-S3', 24.70, 10, 250)]
    for lid in ('HA 4', 'HA 6', 'HA 9', 'HA 11'):
        laengen[lid] = round(achslaenge(achsen[lid]), 2)

    befunde = _befunde()
    befunde['S5-S4'] = _befunde_s5_s4(achsen['S5-S4'], laengen['S5-S4'])
    for lid in ('HA 4', 'HA 6', 'HA 9', 'HA 11'):
        for b in befunde[lid]:
            if b.station is None and b.code == 'BCE':
                b.station = laengen[lid]
    # Absturz am oberen Ende des senkrechten Stücks (Achspunkt 2 → 3)
    befunde['HA 11'][2].station = round(station_von_punkt(achsen['HA 11'], 2, laengen['HA 11']), 2)

    reihenfolge = ['S1-S2', 'S2-S3', 'S4-S3', 'S5-S4', 'S6-S4', 'HA 4', 'HA 6', 'HA 9', 'HA 11']
    fahrten = {
        'S1-S2': Fahrt(FAHRT_S1_S2),
        'S2-S3': fahrt_mit_halten([b.station for b in befunde['S2-S3']], laengen['S2-S3'], tempo=1.2, halt_dauer=2),
        'S4-S3': fahrt_mit_halten([4.60, 14.20, 18.50, 32.90], laengen['S4-S3'], tempo=1.0),
    }

    leitungen = []
    plan = {}
    for n, lid in enumerate(reihenfolge, start=1):
        kurz = 'L%d' % n
        fahrt = fahrten.get(lid)
        liste = []
        for k, b in enumerate(befunde[lid], start=1):
            e = {'station': b.station, 'code': b.code, 'text': b.text}
            if b.uhr is not None:
                e['uhr'] = b.uhr
            if b.klasse is not None:
                e['klasse'] = b.klasse
            if b.foto:
                e['foto'] = 'foto/%s_%03d.jpg' % (kurz, k)
            if b.clip:
                e['video'] = 'video/%s_%03d.mp4' % (kurz, k)
                e['videoOriginal'] = b.clip
            if fahrt is not None and lid in ('S1-S2', 'S2-S3'):
                sek = int(round(fahrt.ankunft(b.station)))
                e['xmlZeit'] = zeit_text(sek)
                e['xmlZeitSek'] = sek
            e.update(b.mehr)
            liste.append(e)
        plan[lid] = {'kurz': kurz, 'fahrt': fahrt, 'befunde': befunde[lid]}
        leitungen.append((lid, liste))

    a, L = achsen, laengen
    rec = {}
    rec['S1-S2'] = _leitung(
        'S1-S2', a['S1-S2'], L['S1-S2'], 300, 'STZ', 'gegen',
        achsRichtung='aus der Schachtfolge der Inspektion (S1 → S2)', richtungQuelle='Inspektionsdaten (XML)',
        abzweige=[_abzweig(a['S1-S2'], L['S1-S2'], 16.05, 2, 300)],
        videos=[{'pfad': 'video/L1.mp4', 'zuordnung': 'automatisch über den Videoverweis der XML',
                 'quelleOriginal': 'S1-S2_20250312_0912.mpg',
                 'synchronisation': {'status': 'bestaetigt', 'anker': [
                     {'meter': m, 'zeit': float(t)} for t, m in FAHRT_S1_S2[1:-1]]}}])
    rec['S2-S3'] = _leitung(
        'S2-S3', a['S2-S3'], L['S2-S3'], 300, 'STZ', 'gegen',
        achsRichtung='aus der Schachtfolge der Inspektion (S2 → S3)', richtungQuelle='Inspektionsdaten (XML)',
        abzweige=[_abzweig(a['S2-S3'], L['S2-S3'], 25.60, 10, 300)],
        videos=[{'pfad': 'video/L2.mp4', 'zuordnung': 'automatisch über den Videoverweis der XML',
                 'quelleOriginal': 'S2-S3_20250312_0951.mpg',
                 'synchronisation': {'status': 'vorschlag_xml_zeit', 'anker': []}}])
    rec['S4-S3'] = _leitung(
        'S4-S3', a['S4-S3'], L['S4-S3'], 250, 'B', 'mit',
        achsRichtung='aus der Schachtfolge der Inspektion (S4 → S3)', richtungQuelle='Inspektionsdaten (XML)',
        wechsel=[{'id': 'w' + base36(_ZEIT_WECHSEL + 415000), 'typ': 'material', 'station': 30.5, 'wert': 'Beton',
                  'status': 'verworfen', 'quelle': 'Feststellung BDB', 'autoId': 'auto-mat-30.5'}],
        videos=[{'pfad': 'video/L3.mp4', 'zuordnung': 'von Hand zugeordnet',
                 'quelleOriginal': 'Haltung S4-S3 (Nachbefahrung).mpg'}])
    rec['S5-S4'] = _leitung(
        'S5-S4', a['S5-S4'], L['S5-S4'], '200', 'PVC', 'unbekannt',
        achsRichtung='aus dem Lageplan (DXF) übernommen', richtungQuelle='keine Angabe in der XML',
        richtungHinweis='Achse aus dem Lageplan – bitte Start und Ende prüfen: die Sohlhöhen sprechen für '
                        'Fließen von S5 nach S4.')
    rec['S6-S4'] = _leitung(
        'S6-S4', a['S6-S4'], L['S6-S4'], 250, 'B', 'mit',
        achsRichtung='aus der Schachtfolge der Inspektion (S6 → S4)', richtungQuelle='Inspektionsdaten (XML)')
    rec['HA 4'] = _leitung(
        'HA 4', a['HA 4'], L['HA 4'], 150, 'STZ', 'mit',
        achsRichtung='vom Haus zum Kanal', richtungQuelle='Kummert-Datenbank (Hausanschluss)',
        wechsel=[{'id': 'w' + base36(_ZEIT_WECHSEL), 'typ': 'material', 'station': 5.4, 'wert': 'PVC',
                  'status': 'bestaetigt', 'quelle': 'Feststellung BDB', 'autoId': 'auto-mat-' + _js_zahl(5.4)}])
    rec['HA 6'] = _leitung(
        'HA 6', a['HA 6'], L['HA 6'], 150, 'Polyvinylchlorid, weichmacherfrei', 'mit',
        achsRichtung='vom Haus zum Kanal', richtungQuelle='Kummert-Datenbank (Hausanschluss)')
    rec['HA 9'] = _leitung(
        'HA 9', a['HA 9'], L['HA 9'], 150, 'PP', 'gegen',
        achsRichtung='vom Kanal zum Haus', richtungQuelle='Inspektion vom Hauptkanal (Satellitenkamera)',
        wechsel=[{'id': 'w' + base36(_ZEIT_WECHSEL + 128000), 'typ': 'dn', 'station': 6.4, 'wert': '125',
                  'status': 'manuell', 'quelle': 'Manuell eingetragen'}])
    rec['HA 11'] = _leitung(
        'HA 11', a['HA 11'], L['HA 11'], 150, 'Steinzeug', 'mit',
        achsRichtung='vom Haus zum Kanal', richtungQuelle='Kummert-Datenbank (Hausanschluss)')

    aus = []
    for lid, liste in leitungen:
        r = rec[lid]
        r['feststellungen'] = liste
        # Schlüssel in fester Reihenfolge: Stammdaten, Richtung, Befunde, Wechsel, Video.
        ordnung = ['id', 'achse', 'inspektionslaenge', 'dn', 'material', 'fliessrichtung', 'achsRichtung',
                   'richtungQuelle', 'richtungHinweis', 'abzweige', 'feststellungen', 'wechsel', 'videos']
        aus.append({k: r[k] for k in ordnung if k in r})

    schaechte = [{'name': name, 'mitte': m, 'radius': SCHACHT_RADIUS, 'sohle': sohle}
                 for name, (m, sohle) in SCHAECHTE.items()]
    return aus, schaechte, plan


def _abzweig(achse, laenge, station, uhr, dn):
    basis = punkt_bei(achse, station, laenge)
    spitze = wandpunkt(achse, laenge, station, uhr, dn / 2000.0 + 0.9)
    spitze[2] += 0.35
    return {'basis': runde(basis), 'spitze': runde(spitze)}


def aus_feststellung(e):
    return '%s %s %s' % (meter_text(e['station']), e['code'], e['text'][:60])


# Eingebaute Verfahren mit ihren Standardfarben
FARBE = {'Streckenliner': '#4c8dff', 'Kurzliner': '#e85a60', 'Bogenliner': '#b06cff',
         'Leitung vorbereiten': '#9aa7b5', 'Abzweig öffnen / erhalten': '#56d8ef',
         'Abzweig auffräsen': '#1e9bb5', 'Fräsarbeiten': '#ffb347', 'Sonstige Maßnahme': '#e9a3d2'}


def baue_massnahmen(leitungen):
    nach_id = {l['id']: l for l in leitungen}

    def befund(lid, station):
        for e in nach_id[lid]['feststellungen']:
            if abs(e['station'] - station) < 1e-6:
                return e
        raise KeyError('%s: keine Feststellung bei %.2f m' % (lid, station))

    L = {lid: l['inspektionslaenge'] for lid, l in nach_id.items()}
    bogen = befund('S5-S4', [e['station'] for e in nach_id['S5-S4']['feststellungen'] if e['code'] == 'BCC'][1])
    plaene = [
        ('S1-S2', 'Leitung vorbereiten', 0.0, L['S1-S2'],
         'HD-Reinigung, Ablagerungen bei 22,80 m abtragen, Scherben bei 26,10 m sichern', None),
        ('S1-S2', 'Fräsarbeiten', 16.05, 16.05, 'Einragenden Stutzen bündig abfräsen', befund('S1-S2', 16.05)),
        ('S1-S2', 'Streckenliner', 0.0, L['S1-S2'], 'GFK-Schlauchliner DN 300, Einbau von S1 aus', None),
        ('S1-S2', 'Abzweig öffnen / erhalten', 12.30, 12.30, 'Anschluss Haus 4 nach dem Liner wieder öffnen',
         befund('S1-S2', 12.30)),
        ('S1-S2', 'Hutprofil', 12.15, 12.45, 'Anschlussmanschette (Hutprofil) Haus 4', None),
        ('S1-S2', 'Abzweig öffnen / erhalten', 29.70, 29.70, 'Anschluss Haus 6 wieder öffnen', befund('S1-S2', 29.70)),
        ('S2-S3', 'Kurzliner', 7.15, 7.75, 'Muffe abdichten, vom Schacht S2 aus', befund('S2-S3', 7.45)),
        ('S2-S3', 'Kurzliner', 14.55, 15.35, '', befund('S2-S3', 14.95)),
        ('S2-S3', 'Kurzliner', 25.30, 25.90, 'Über den verschlossenen Anschluss hinweg', None),
        ('S2-S3', 'Abzweig auffräsen', 25.60, 25.60, 'Anschluss nach Rücksprache mit dem Eigentümer öffnen',
         befund('S2-S3', 25.60)),
        ('S5-S4', 'Bogenliner', round(bogen['station'] - 0.6, 2), round(bogen['station'] + 0.6, 2),
         'Flexibler Packer, Bogen ca. 6°', bogen),
        ('S6-S4', 'Sonstige Maßnahme', 31.90, L['S6-S4'], 'Außenabsturz an S4 in offener Bauweise erneuern',
         befund('S6-S4', 32.20)),
        ('HA 6', 'Sonstige Maßnahme', 0.30, 0.30, 'Deckel der Reinigungsöffnung mit neuer Dichtung',
         befund('HA 6', 0.30)),
        ('HA 6', 'Fräsarbeiten', 5.80, 5.80, 'Wurzeln fräsen', befund('HA 6', 5.80)),
        ('HA 6', 'Kurzliner', 5.50, 6.10, 'Nach dem Fräsen, Zugang über die Reinigungsöffnung', befund('HA 6', 5.80)),
    ]
    liste = []
    zaehler = {}
    for i, (lid, typ, von, bis, kommentar, quelle) in enumerate(plaene):
        zaehler[lid] = zaehler.get(lid, 0) + 1
        mid = 'm' + base36(_ZEIT_MASSN + i * 61000) + _zufall36('massnahme-%d' % i, 3)
        m = {'id': mid, 'leitung': lid, 'typ': typ, 'von': von, 'bis': bis,
             'farbe': FARBE.get(typ, '#7fd17f'), 'kommentar': kommentar, 'reihenfolge': zaehler[lid]}
        if typ == 'Hutprofil':
            m['vorschau'] = 'kurz'
            m['labelOffset'] = {'x': 70, 'y': -96}
        if quelle is not None:
            m['ausFeststellung'] = aus_feststellung(quelle)
        liste.append(m)
    return liste


def dokumente_liste():
    """Die Berichte ohne Größe; die trägt erzeugen.py nach dem Schreiben ein."""
    return [
        {'id': 'bericht_projekt', 'titel': 'Zustandsbericht Kanalnetz Lindenweg', 'datei': 'doc/bericht_projekt.pdf',
         'original': 'Zustandsbericht_Lindenweg_2025-03.pdf'},
        {'id': 'lageplan', 'titel': 'Lageplan Kanal und Hausanschlüsse', 'datei': 'doc/lageplan.pdf',
         'original': 'Lageplan_Lindenweg_M1-500.pdf'},
        {'id': 'haltung_s1_s2', 'titel': 'Zustandsbericht Haltung S1–S2', 'datei': 'doc/haltung_s1_s2.pdf',
         'original': 'Haltungsbericht S1-S2.pdf', 'leitung': 'S1-S2'},
        {'id': 'schacht_s2', 'titel': 'Schachtprotokoll S2', 'datei': 'doc/schacht_s2.pdf',
         'original': 'Schachtprotokoll_S2.pdf', 'schacht': 'S2'},
    ]
