"""berichte.py – die PDF-Berichte des Demoprojekts: Projektbericht, Lageplan, Haltungs- und Schachtbericht."""
import os

from geometrie import punkt_bei
from daten import AUFTRAGGEBER, INSPEKTEUR, INSPEKTIONSDATUM, PROJEKTNAME, meter_text
from pdf import A4, A4_QUER, Dokument, textbreite
from medien import ohne_markup

BLAU = (0.10, 0.23, 0.38)
GRAU = (0.45, 0.48, 0.52)
HELL = (0.93, 0.95, 0.97)
KLASSENFARBE = {'A': (0.90, 0.28, 0.30), 'B': (0.96, 0.65, 0.14), 'C': (0.25, 0.75, 0.44)}
RAND = 50


def klasse(e):
    k = (e.get('klasse') or '').strip().upper()
    return k if k in ('A', 'B', 'C') else ''


def _zahl(v, stellen=2):
    return ('%.*f' % (stellen, v)).replace('.', ',')


def _richtung(l):
    return {'mit': 'in Fließrichtung', 'gegen': 'gegen Fließrichtung'}.get(l.get('fliessrichtung'), 'unbekannt')


def _material(m):
    kurz = {'STZ': 'Steinzeug', 'B': 'Beton', 'PVC': 'PVC', 'PP': 'PP'}
    return kurz.get(m, m)


def _kopf(seite, titel, unter=''):
    seite.rechteck(0, seite.hoehe - 62, seite.breite, 62, fuellung=BLAU, rand=None)
    seite.text(RAND, seite.hoehe - 34, titel, 17, fett=True, farbe=(1, 1, 1))
    if unter:
        seite.text(RAND, seite.hoehe - 52, unter, 9.5, farbe=(0.85, 0.9, 0.96))
    return seite.hoehe - 90


def _fusszeilen(dok):
    n = len(dok.seiten)
    for i, s in enumerate(dok.seiten, start=1):
        s.linie(RAND, 38, s.breite - RAND, 38, 0.4, GRAU)
        s.text(RAND, 26, '%s · %s' % (PROJEKTNAME, dok.titel), 8, farbe=GRAU)
        s.text(s.breite - RAND, 26, 'Seite %d von %d' % (i, n), 8, farbe=GRAU, rechts=True)


def _tabelle(dok, seite, y, spalten, zeilen, kopf_fn, groesse=8.5):
    """Einfache Tabelle mit Umbruch in der letzten Textspalte; beginnt bei Bedarf neue Seiten.
    spalten: [(Überschrift, Breite, rechtsbündig)]. Gibt (seite, y) zurück."""
    x0 = RAND

    def kopfzeile(s, y):
        s.rechteck(x0, y - 4, sum(b for _, b, _ in spalten), 15, fuellung=HELL, rand=None)
        x = x0
        for titel, b, rechts in spalten:
            s.text(x + (b - 3 if rechts else 3), y, titel, groesse, fett=True, rechts=rechts)
            x += b
        return y - 15

    y = kopfzeile(seite, y)
    for zeile in zeilen:
        farbe = zeile[1] if isinstance(zeile, tuple) else None
        werte = zeile[0] if isinstance(zeile, tuple) else zeile
        from pdf import umbrechen
        umbrueche = [umbrechen(str(w), b - 6, groesse) for w, (_, b, _) in zip(werte, spalten)]
        hoehe = max(len(u) for u in umbrueche) * groesse * 1.25 + 3
        if y - hoehe < 60:
            seite = dok.neue_seite(A4)
            y = kopf_fn(seite)
            y = kopfzeile(seite, y)
        x = x0
        for (titel, b, rechts), teile in zip(spalten, umbrueche):
            yy = y
            for t in teile:
                seite.text(x + (b - 3 if rechts else 3), yy, t, groesse, rechts=rechts)
                yy -= groesse * 1.25
            x += b
        if farbe:
            seite.rechteck(x0 - 6, y - hoehe + groesse + 2, 3, hoehe - 3, fuellung=farbe, rand=None)
        seite.linie(x0, y - hoehe + groesse, x0 + sum(b for _, b, _ in spalten), y - hoehe + groesse, 0.3,
                    (0.8, 0.82, 0.85))
        y -= hoehe
    return seite, y


def projektbericht(ziel, projekt):
    dok = Dokument('Zustandsbericht Kanalnetz Lindenweg', thema='Optische Inspektion März 2025')
    leitungen = projekt['leitungen']
    alle = [(l, e) for l in leitungen for e in l.get('feststellungen', [])]
    s = dok.neue_seite(A4)
    y = _kopf(s, 'Zustandsbericht Kanalnetz Lindenweg', 'Optische Inspektion nach DIN EN 13508-2 · Bewertung nach DWA-M 149-3')
    daten = [('Projekt', PROJEKTNAME), ('Ort', 'Lindenweg und Birkenstraße, Hainbach'),
             ('Auftraggeber', AUFTRAGGEBER), ('Inspektion', '%s, %s' % (INSPEKTIONSDATUM, INSPEKTEUR)),
             ('Umfang', '%d Haltungen, %d Hausanschlüsse, %d Schächte' % (
                 sum(1 for l in leitungen if not l['id'].startswith('HA')),
                 sum(1 for l in leitungen if l['id'].startswith('HA')), len(projekt.get('schaechte', [])))),
             ('Gesamtlänge', meter_text(sum(l['inspektionslaenge'] for l in leitungen))),
             ('Feststellungen', '%d' % len(alle))]
    y -= 10
    for k, v in daten:
        s.text(RAND, y, k, 10, fett=True)
        s.text(RAND + 110, y, v, 10)
        y -= 17
    y -= 12
    s.text(RAND, y, 'Schadensklassen', 12, fett=True, farbe=BLAU)
    y -= 20
    namen = {'A': 'sehr stark', 'B': 'mittel', 'C': 'sehr gering'}
    for k in 'ABC':
        anzahl = sum(1 for _, e in alle if klasse(e) == k)
        s.rechteck(RAND, y - 3, 12, 12, fuellung=KLASSENFARBE[k], rand=None)
        s.text(RAND + 20, y, 'Klasse %s (%s): %d Feststellungen' % (k, namen[k], anzahl), 10)
        y -= 17
    s.text(RAND + 20, y, 'ohne Klasse (Beobachtungen): %d' % sum(1 for _, e in alle if not klasse(e)), 10)
    y -= 30
    s.text(RAND, y, 'Zusammenfassung', 12, fett=True, farbe=BLAU)
    y -= 18
    y = s.absatz(RAND, y, 'Die Haltung S1–S2 zeigt einen Rohrbruch mit Scherbenbildung bei 26,10 m (Klasse A) und '
                 'mehrere Risse; sie wird mit einem Schlauchliner saniert. In S2–S3 und S4–S3 treten Infiltrationen '
                 'auf (Klasse A). Die Hausanschlüsse sind überwiegend in gutem Zustand; im Anschluss Haus 6 ist '
                 'starker Wurzeleinwuchs festgestellt. Die Haltung S5–S4 wurde nach dem Lageplan verortet; ihre '
                 'Fließrichtung ist in den Inspektionsdaten nicht angegeben.', s.breite - 2 * RAND, 10)
    y -= 12
    s.absatz(RAND, y, 'Hinweis: Alle Angaben dieses Beispielprojekts sind frei erfunden und dienen nur der '
             'Vorführung des Viewers.', s.breite - 2 * RAND, 8.5, farbe=GRAU)

    def kopf_uebersicht(seite):
        return _kopf(seite, 'Leitungsübersicht', 'Stammdaten und Zustand je Leitung')
    s = dok.neue_seite(A4)
    y = kopf_uebersicht(s)
    spalten = [('Leitung', 60, False), ('DN', 40, True), ('Material', 120, False), ('Länge', 55, True),
               ('Inspektion', 95, False), ('Fest.', 35, True), ('Klasse', 45, False)]
    zeilen = []
    for l in leitungen:
        ks = sorted({klasse(e) for e in l.get('feststellungen', []) if klasse(e)})
        zeilen.append([l['id'], str(l['dn']), _material(l['material']), meter_text(l['inspektionslaenge']),
                       _richtung(l), str(len(l.get('feststellungen', []))), ks[0] if ks else '–'])
    s, y = _tabelle(dok, s, y, spalten, zeilen, kopf_uebersicht)

    for l in leitungen:
        def kopf_leitung(seite, l=l):
            return _kopf(seite, 'Feststellungen %s' % l['id'], 'DN %s · %s · %s · %s' % (
                l['dn'], _material(l['material']), meter_text(l['inspektionslaenge']), _richtung(l)))
        if y < 220 or l is leitungen[0]:
            s = dok.neue_seite(A4)
            y = kopf_leitung(s)
        else:
            y -= 16
            s.text(RAND, y, 'Feststellungen %s' % l['id'], 12, fett=True, farbe=BLAU)
            y -= 20
        spalten = [('Station', 55, True), ('Code', 38, False), ('Text', 270, False), ('Lage', 50, False),
               ('Klasse', 40, False)]
        zeilen = []
        for e in l.get('feststellungen', []):
            uhr = '–'.join(str(int(h) % 12 or 12) for h in e.get('uhr', [])) + (' Uhr' if e.get('uhr') else '')
            k = klasse(e)
            zeilen.append(([meter_text(e['station']), e['code'], ohne_markup(e['text']), uhr, k or '–'],
                           KLASSENFARBE.get(k)))
        s, y = _tabelle(dok, s, y, spalten, zeilen, kopf_leitung)

    def kopf_massn(seite):
        return _kopf(seite, 'Sanierungskonzept', 'Geplante Maßnahmen in der Reihenfolge der Ausführung')
    s = dok.neue_seite(A4)
    y = kopf_massn(s)
    spalten = [('Leitung', 50, False), ('Nr.', 25, True), ('Verfahren', 120, False), ('Bereich', 85, False),
               ('Bemerkung', 215, False)]
    zeilen = []
    for l in leitungen:
        ms = sorted((m for m in projekt.get('massnahmen', []) if m['leitung'] == l['id']),
                    key=lambda m: m['reihenfolge'])
        for m in ms:
            bereich = ('bei ' + meter_text(m['von'])) if m['bis'] - m['von'] < 0.05 else \
                '%s–%s' % (_zahl(m['von']), meter_text(m['bis']))
            farbe = tuple(int(m['farbe'][i:i + 2], 16) / 255 for i in (1, 3, 5))
            zeilen.append(([l['id'], str(m['reihenfolge']), m['typ'], bereich, m['kommentar']], farbe))
    s, y = _tabelle(dok, s, y, spalten, zeilen, kopf_massn)
    _fusszeilen(dok)
    _schreiben(ziel, dok)


def _schreiben(ziel, dok):
    os.makedirs(os.path.dirname(ziel), exist_ok=True)
    inhalt = dok.bytes()
    with open(ziel + '.teil', 'wb') as f:
        f.write(inhalt)
    os.replace(ziel + '.teil', ziel)


def lageplan(ziel, projekt):
    dok = Dokument('Lageplan Kanal und Hausanschlüsse', thema='Übersichtsplan')
    s = dok.neue_seite(A4_QUER)
    _kopf(s, 'Lageplan Kanal und Hausanschlüsse', 'Lindenweg / Birkenstraße, Hainbach · örtliches System, Meter')
    alle = [p for l in projekt['leitungen'] for p in l['achse']] + [p for g in projekt['gebaeude'] for p in g] + \
        [p for h in projekt['umgebung']['gebaeude3d'] for f in h['flaechen'] for p in f['ring']]
    xmin, xmax = min(p[0] for p in alle) - 4, max(p[0] for p in alle) + 4
    ymin, ymax = min(p[1] for p in alle) - 4, max(p[1] for p in alle) + 4
    feld = (RAND, 70, s.breite - 2 * RAND - 150, s.hoehe - 170)
    mass = min(feld[2] / (xmax - xmin), feld[3] / (ymax - ymin))

    rand_y = (feld[3] - (ymax - ymin) * mass) / 2

    def pp(p):
        return feld[0] + (p[0] - xmin) * mass, feld[1] + rand_y + (p[1] - ymin) * mass

    for geb in projekt['umgebung']['gebaeude3d']:
        for f in geb['flaechen']:
            if f['art'] == 'dach':
                s.zug([pp(p) for p in f['ring']], 0.3, (0.75, 0.6, 0.55), fuellung=(0.97, 0.93, 0.9))
    for g in projekt['gebaeude']:
        s.zug([pp(p) for p in g], 1.0, (0.25, 0.3, 0.4), geschlossen=True)
    for gruppe in projekt.get('geschosse', []):
        umriss = projekt['gebaeude'][gruppe['gebaeude']]
        mx = sum(p[0] for p in umriss[:4]) / 4
        my = sum(p[1] for p in umriss[:4]) / 4
        name = gruppe['name']
        s.text(*pp([mx, my]), ('Haus ' + name) if name[0].isdigit() else name, 7, mitte=True, farbe=(0.25, 0.3, 0.4))
    farbe = {'STZ': (0.64, 0.37, 0.21), 'Steinzeug': (0.64, 0.37, 0.21), 'B': (0.45, 0.47, 0.5),
             'PVC': (0.2, 0.55, 0.3), 'PP': (0.2, 0.55, 0.3)}
    for l in projekt['leitungen']:
        try:
            dn = float(l['dn'])
        except ValueError:
            dn = 150
        s.zug([pp(p) for p in l['achse']], max(0.8, dn / 110), farbe.get(l['material'], (0.2, 0.55, 0.3)))
        a, b = l['achse'][0], l['achse'][-1]
        if not l['id'].startswith('HA'):
            m = pp([(a[0] + b[0]) / 2, (a[1] + b[1]) / 2])
            s.text(m[0], m[1] + 5, '%s  DN %s' % (l['id'], l['dn']), 7, mitte=True, fett=True)
        else:
            m = pp(punkt_bei(l['achse'], l['inspektionslaenge'] / 2, l['inspektionslaenge']))
            s.text(m[0] + 4, m[1] - 2, l['id'], 6.5, fett=True)
    for sch in projekt['schaechte']:
        c = pp(sch['mitte'])
        s.kreis(c[0], c[1], 3.2, fuellung=(1, 1, 1), rand=(0, 0, 0), breite=0.8)
        s.text(c[0] + 5, c[1] - 9, sch['name'], 8, fett=True)
    # Nordpfeil und Maßstab
    nx, ny = s.breite - RAND - 60, s.hoehe - 120
    s.zug([(nx, ny), (nx - 7, ny - 22), (nx, ny - 16), (nx + 7, ny - 22)], 0.6, (0, 0, 0), fuellung=(0, 0, 0))
    s.text(nx, ny + 5, 'N', 10, fett=True, mitte=True)
    sx, sy = s.breite - RAND - 120, 90
    for i in range(3):
        s.rechteck(sx + i * 10 * mass, sy, 10 * mass, 4, fuellung=(0, 0, 0) if i % 2 == 0 else (1, 1, 1))
    for i in range(4):
        s.text(sx + i * 10 * mass, sy + 8, '%d' % (i * 10), 7, mitte=True)
    s.text(sx + 30 * mass + 8, sy + 8, 'm', 7)
    ly = 200
    for text, f in (('Steinzeug', (0.64, 0.37, 0.21)), ('Beton', (0.45, 0.47, 0.5)), ('Kunststoff', (0.2, 0.55, 0.3))):
        s.linie(sx, ly, sx + 22, ly, 2.5, f)
        s.text(sx + 28, ly - 3, text, 8)
        ly -= 14
    s.text(sx, ly - 4, 'Gebäude: Lageplan (DXF)', 7, farbe=GRAU)
    s.text(sx, ly - 14, 'Dächer: amtliche 3D-Gebäude', 7, farbe=GRAU)
    _fusszeilen(dok)
    _schreiben(ziel, dok)


def haltungsbericht(ziel, projekt, leitung_id, foto_ordner):
    l = next(x for x in projekt['leitungen'] if x['id'] == leitung_id)
    titel = 'Zustandsbericht Haltung %s' % leitung_id.replace('-', '–')
    dok = Dokument(titel, thema='Haltungsbericht')
    unter = 'DN %s · %s · %s · Inspektion %s' % (l['dn'], _material(l['material']), _richtung(l), INSPEKTIONSDATUM)
    s = dok.neue_seite(A4)
    y = _kopf(s, titel, unter)
    stamm = [('Haltung', leitung_id), ('Oberer / unterer Schacht', 'S2 / S1'), ('Nennweite', 'DN %s' % l['dn']),
             ('Werkstoff', _material(l['material'])), ('Inspektionslänge', meter_text(l['inspektionslaenge'])),
             ('Inspektionsrichtung', _richtung(l)), ('Video', l['videos'][0]['quelleOriginal'])]
    for k, v in stamm:
        s.text(RAND, y, k, 10, fett=True)
        s.text(RAND + 150, y, v, 10)
        y -= 16
    # Haltungsgrafik: Band mit den Feststellungen über der Station
    y -= 30
    s.text(RAND, y, 'Haltungsgrafik', 12, fett=True, farbe=BLAU)
    y -= 70
    x0, x1 = RAND + 10, s.breite - RAND - 10
    laenge = l['inspektionslaenge']
    s.rechteck(x0, y, x1 - x0, 14, fuellung=(0.84, 0.62, 0.47), rand=(0.3, 0.2, 0.15))
    for m in range(0, int(laenge) + 1, 5):
        x = x0 + (x1 - x0) * m / laenge
        s.linie(x, y - 4, x, y, 0.5)
        s.text(x, y - 14, '%d' % m, 7, mitte=True)
    for i, e in enumerate(l['feststellungen']):
        x = x0 + (x1 - x0) * e['station'] / laenge
        k = klasse(e)
        hoch = 22 + (i % 3) * 12
        s.linie(x, y + 14, x, y + 14 + hoch, 0.5, GRAU)
        s.kreis(x, y + 14 + hoch, 3, fuellung=KLASSENFARBE.get(k, (0.6, 0.65, 0.7)), rand=None)
        s.text(x + 4, y + 11 + hoch, e['code'], 7, fett=True)
    s.text(x0, y - 28, 'S1 (Start, 0,00 m)', 8, farbe=GRAU)
    s.text(x1, y - 28, 'S2 (%s)' % meter_text(laenge), 8, farbe=GRAU, rechts=True)
    y -= 60

    def kopf_fest(seite):
        return _kopf(seite, titel, unter)
    spalten = [('Station', 55, True), ('Code', 38, False), ('Text', 270, False), ('Lage', 50, False),
               ('Klasse', 40, False)]
    zeilen = []
    for e in l['feststellungen']:
        uhr = '–'.join(str(int(h) % 12 or 12) for h in e.get('uhr', [])) + (' Uhr' if e.get('uhr') else '')
        zeilen.append(([meter_text(e['station']), e['code'], ohne_markup(e['text']), uhr, klasse(e) or '–'],
                       KLASSENFARBE.get(klasse(e))))
    s, y = _tabelle(dok, s, y, spalten, zeilen, kopf_fest)

    # Fotoseiten, sechs Bilder je Seite
    fotos = [e for e in l['feststellungen'] if e.get('foto')]
    for start in range(0, len(fotos), 6):
        s = dok.neue_seite(A4)
        y = _kopf(s, 'Fotodokumentation %s' % leitung_id.replace('-', '–'), unter)
        b = (s.breite - 2 * RAND - 20) / 2
        h = b * 0.75
        for j, e in enumerate(fotos[start:start + 6]):
            spalte, reihe = j % 2, j // 2
            x = RAND + spalte * (b + 20)
            yy = y - (reihe + 1) * (h + 34) + 20
            with open(os.path.join(foto_ordner, e['foto']), 'rb') as f:
                s.bild(f.read(), x, yy, b, h)
            s.text(x, yy - 12, '%s · %s' % (meter_text(e['station']), e['code']), 8.5, fett=True)
            text = ohne_markup(e['text'])
            while textbreite(text, 8) > b - 80 and len(text) > 10:
                text = text[:-2]
            s.text(x + 80, yy - 12, text, 8)
    _fusszeilen(dok)
    _schreiben(ziel, dok)


def schachtprotokoll(ziel, projekt, name, foto):
    sch = next(x for x in projekt['schaechte'] if x['name'] == name)
    titel = 'Schachtprotokoll %s' % name
    dok = Dokument(titel, thema='Schachtinspektion')
    s = dok.neue_seite(A4)
    y = _kopf(s, titel, 'Lindenweg, Hainbach · Inspektion %s' % INSPEKTIONSDATUM)
    tiefe = sch['mitte'][2] - sch['sohle']
    daten = [('Schacht', name), ('Deckelhöhe (örtlich)', '%s m' % _zahl(sch['mitte'][2])),
             ('Sohlhöhe (örtlich)', '%s m' % _zahl(sch['sohle'])), ('Schachttiefe', meter_text(tiefe)),
             ('Nennweite', 'DN 1000'), ('Werkstoff', 'Beton, Fertigteilringe'), ('Abdeckung', 'Klasse D 400, Guss'),
             ('Zulauf', 'S2–S3 (DN 300)'), ('Ablauf', 'S1–S2 (DN 300)')]
    for k, v in daten:
        s.text(RAND, y, k, 10, fett=True)
        s.text(RAND + 140, y, v, 10)
        y -= 16
    with open(foto, 'rb') as f:
        s.bild(f.read(), s.breite - RAND - 200, s.hoehe - 250, 200, 150)
    s.text(s.breite - RAND - 200, s.hoehe - 262, 'Blick auf den geöffneten Schacht', 8, farbe=GRAU)
    # Schnitt durch den Schacht
    y -= 20
    s.text(RAND, y, 'Schnitt', 12, fett=True, farbe=BLAU)
    mass = 60
    ox, oy = RAND + 60, y - 40
    s.rechteck(ox, oy - tiefe * mass, 1.0 * mass, tiefe * mass, fuellung=(0.95, 0.95, 0.95), rand=(0.2, 0.2, 0.2),
               breite=1.2)
    s.rechteck(ox - 10, oy, 1.0 * mass + 20, 6, fuellung=(0.3, 0.3, 0.3), rand=None)
    for i in range(1, int(tiefe / 0.3)):
        s.linie(ox + 6, oy - i * 0.3 * mass, ox + 16, oy - i * 0.3 * mass, 1.0, (0.4, 0.4, 0.45))
    s.rechteck(ox - 40, oy - tiefe * mass + 2, 40, 0.3 * mass, fuellung=(0.84, 0.62, 0.47), rand=(0.3, 0.2, 0.15))
    s.rechteck(ox + mass, oy - tiefe * mass + 2, 40, 0.3 * mass, fuellung=(0.84, 0.62, 0.47), rand=(0.3, 0.2, 0.15))
    s.text(ox + mass + 60, oy - 4, 'Deckel %s m' % _zahl(sch['mitte'][2]), 8)
    s.text(ox + mass + 60, oy - tiefe * mass + 4, 'Sohle %s m' % _zahl(sch['sohle']), 8)
    y = oy - tiefe * mass - 40
    s.text(RAND, y, 'Feststellungen', 12, fett=True, farbe=BLAU)
    y -= 20
    zeilen = [(['0,85 m', 'DAF', 'Oberflächenschaden, Steigeisen korrodiert (3 Stück)', 'B'], KLASSENFARBE['B']),
              (['2,10 m', 'DAB', 'Rissbildung, Riss im Schachtring, waagerecht', 'C'], KLASSENFARBE['C']),
              (['2,95 m', 'DBC', 'Ablagerungen im Gerinne, gering', '–'], None)]
    _tabelle(dok, s, y, [('Tiefe', 55, True), ('Code', 40, False), ('Text', 300, False), ('Klasse', 45, False)],
             zeilen, lambda seite: _kopf(seite, titel))
    _fusszeilen(dok)
    _schreiben(ziel, dok)
