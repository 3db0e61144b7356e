"""umfeld.py – Gebäude, Stockwerke, amtliche 3D-Gebäude und Umgebungsfotos des Demoprojekts."""
import math

from daten import SCHAECHTE, _ZEIT_UMGEBUNG, _zufall36, base36

# Gebäudeumrisse aus dem Lageplan (DXF). Haus 4 ist L-förmig und offen gespeichert,
# die übrigen sind durch Wiederholung des ersten Punkts geschlossen.
_UMRISSE = [
    ('4', [(8, 9), (19, 9), (19, 15), (14, 15), (14, 19.5), (8, 19.5)], False),
    ('6', [(26, 10), (37, 10), (37, 19.5), (26, 19.5)], True),
    ('9', [(44, -9), (55, -9), (55, -19), (44, -19)], True),
    ('11', [(82, -8.5), (92, -8.5), (92, -17.5), (82, -17.5)], True),
    ('Nebengebäude', [(57, -10), (63, -10), (63, -16), (57, -16)], True),
    ('12a', [(84, 11), (95, 11), (95, 21), (84, 21)], True),
]


def gebaeude():
    aus = []
    for _, punkte, zu in _UMRISSE:
        ring = [[float(x), float(y), 0.0] for x, y in punkte]
        if zu:
            ring.append(list(ring[0]))
        aus.append(ring)
    return aus


def _stock(name, boden, hoehe):
    return {'name': name, 'boden': boden, 'lichteHoehe': hoehe}


def geschosse():
    return [
        {'gebaeude': 0, 'name': '4', 'stockwerke': [
            _stock('KG', -2.10, 2.20), _stock('EG', 0.35, 2.50), _stock('OG', 3.15, 2.45)]},
        # absichtlich nicht nach Höhe geordnet gespeichert, wie es die Datenbank liefert
        {'gebaeude': 1, 'name': '6', 'stockwerke': [
            _stock('OG', 3.20, 2.45), _stock('EG', 0.40, 2.50), _stock('KG', -2.15, 2.25), _stock('DG', 5.95, 2.10)]},
        {'gebaeude': 2, 'name': '9', 'stockwerke': [
            _stock('KG', -2.05, 2.15), _stock('EG', 0.30, 2.55), _stock('OG', 3.15, 2.40)]},
        {'gebaeude': 3, 'name': '11', 'stockwerke': [_stock('EG', 0.25, 2.60), _stock('OG', 3.10, 2.50)]},
        {'gebaeude': 4, 'name': 'Nebengebäude', 'stockwerke': [_stock('EG', 0.05, 2.40)]},
        {'gebaeude': 5, 'name': '12a', 'stockwerke': [_stock('KG', -2.00, 2.10), _stock('EG', 0.30, 2.60)]},
    ]


# Amtliche Gebäude: (Kennung, Grundriss, Traufhöhe, Firsthöhe oder None für Flachdach, aus DXF-Umriss?)
_AMTLICH = [
    ('DEHE0AL00004Q1KC', 0, 6.40, None),
    ('DEHE0AL00004Q1KD', 1, 6.10, 9.80),
    ('DEHE0AL00004Q1M2', 2, 6.00, 9.40),
    ('DEHE0AL00004Q1P7', 3, 5.80, 8.90),
    ('DEHE0AL00004Q1M3', 4, 2.60, 3.90),
    ('DEHE0AL00004Q1R0', 5, 3.20, 7.10),
    ('DEHE0AL00004Q1H8', [(-22, 8), (-10, 8), (-10, 18), (-22, 18)], 6.20, 9.60),
    ('DEHE0AL00004Q1L5', [(18, -9), (30, -9), (30, -18), (18, -18)], 6.00, 9.90),
    ('DEHE0AL00004Q1S4', [(100, -8), (110, -8), (110, -17), (100, -17)], 5.90, 9.20),
    ('DEHE0AL00004Q1U1', [(121, 8), (131, 8), (131, 18), (121, 18)], 6.30, 10.10),
    ('DEHE0AL00004Q1U9', [(100, 24), (109, 24), (109, 33), (100, 33)], 3.10, 6.80),
    ('DEHE0AL00004Q1V3', [(128, -9), (139, -9), (139, -19), (128, -19)], 6.00, 9.50),
]
HAUPTGEBAEUDE = 'DEHE0AL00004Q1M2'   # Lindenweg 9


def _versatz(kennung, i):
    """Kleine, feste Abweichung des amtlichen Umrisses vom DXF-Umriss (wenige Zentimeter)."""
    h = int(_zufall36('%s-%d' % (kennung, i), 6), 36)
    return ((h % 97) / 97.0 - 0.5) * 0.10, ((h // 97 % 89) / 89.0 - 0.5) * 0.10


def _flaechen(grundriss, traufe, first):
    """Wand- und Dachflächen als Ringe ohne wiederholten Anfangspunkt (implizit geschlossen)."""
    n = len(grundriss)
    flaechen = []
    if first is None:
        for i in range(n):
            a, b = grundriss[i], grundriss[(i + 1) % n]
            flaechen.append({'art': 'wand', 'ring': [[a[0], a[1], 0.0], [b[0], b[1], 0.0],
                                                     [b[0], b[1], traufe], [a[0], a[1], traufe]]})
        flaechen.append({'art': 'dach', 'ring': [[p[0], p[1], traufe] for p in grundriss]})
        return flaechen
    # Satteldach über dem Rechteck, First parallel zur längeren Seite
    p0, p1, p2, p3 = grundriss
    if math.dist(p0, p1) >= math.dist(p1, p2):
        lang = [(p0, p1), (p2, p3)]
        giebel = [(p1, p2), (p3, p0)]
    else:
        lang = [(p1, p2), (p3, p0)]
        giebel = [(p0, p1), (p2, p3)]

    def mitte(a, b):
        return [(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, first]

    for a, b in lang:
        flaechen.append({'art': 'wand', 'ring': [[a[0], a[1], 0.0], [b[0], b[1], 0.0],
                                                 [b[0], b[1], traufe], [a[0], a[1], traufe]]})
    for a, b in giebel:
        # Giebelwand als Fünfeck; die Firstpunkte liegen über der Mitte der Giebelseite
        flaechen.append({'art': 'wand', 'ring': [[a[0], a[1], 0.0], [b[0], b[1], 0.0], [b[0], b[1], traufe],
                                                 mitte(a, b), [a[0], a[1], traufe]]})
    (ga, gb), (gc, gd) = giebel
    f1, f2 = mitte(ga, gb), mitte(gc, gd)
    for a, b in lang:
        # Dachfläche zwischen Traufe a–b und First; der Firstpunkt über der Giebelseite bei b zuerst
        fb = f1 if b in (ga, gb) else f2
        fa = f2 if fb is f1 else f1
        flaechen.append({'art': 'dach', 'ring': [[a[0], a[1], traufe], [b[0], b[1], traufe], fb, fa]})
    return flaechen


def _runden(flaechen):
    for f in flaechen:
        f['ring'] = [[round(v, 3) + 0.0 for v in p] for p in f['ring']]
    return flaechen


def umgebung():
    haeuser = []
    for kennung, grund, traufe, first in _AMTLICH:
        if isinstance(grund, int):
            dxf = _UMRISSE[grund][1]
            grund = []
            for i, (x, y) in enumerate(dxf):
                dx, dy = _versatz(kennung, i)
                grund.append((round(x + 0.06 + dx, 3), round(y - 0.04 + dy, 3)))
        haeuser.append({'id': kennung, 'hauptgebaeude': kennung == HAUPTGEBAEUDE,
                        'hoehe': first if first is not None else traufe,
                        'flaechen': _runden(_flaechen(grund, traufe, first))})
    return {
        'gebaeude3d': haeuser,
        'radius': 85,
        'hoehenbezug': 'Höhen bezogen auf die Geländeoberkante am Schacht S1 (z = 0 m entspricht 148,20 m ü. NHN)',
        'quelle': 'HVBG Hessen, 3D-Gebäudemodelle LoD2 (Datenlizenz Deutschland – Namensnennung – Version 2.0)',
        'abgerufen': '2025-03-14',
    }


def umgebungsfotos():
    """Fotos des Umfelds; `art` sagt der Bilderzeugung, was zu zeichnen ist (nicht Teil des Projekts)."""
    s = SCHAECHTE
    daten = [
        ('Schacht S1 – Draufsicht', list(s['S1'][0]), {'art': 'schacht', 'name': 'S1'}, 'PD_0001.png', 'schacht'),
        ('Schacht S2 – Deckel geöffnet', list(s['S2'][0]), {'art': 'schacht', 'name': 'S2'}, 'PD_0002.png',
         'schacht_offen'),
        ('Revisionsöffnung Keller Haus 4', [12.60, 10.40, -2.10], {'art': 'leitung', 'leitung': 'HA 4', 'station': 0.0},
         'PD_0007.png', 'keller'),
        ('Straßenablauf vor Haus 6', [16.40, -1.60, 0.02], {'art': 'leitung', 'leitung': 'S1-S2', 'station': 16.05},
         'PD_0009.png', 'ablauf'),
        ('Hofeinfahrt Lindenweg 9', [49.30, -5.00, 0.05], {'art': 'leitung', 'leitung': 'HA 9'}, 'PD_0011.png',
         'strasse'),
        ('Blick in die Birkenstraße', [114.80, 16.00, 0.30], {'art': 'frei'}, 'PD_0014.png', 'strasse'),
        # Das Studio speichert nur Fotos, die im Plan gesetzt sind; so kommt jedes im Projekt an.
        ('Baustelleneinrichtung', [30.50, -6.20, 0.05], {'art': 'frei'}, 'PD_0015.png', 'strasse'),
    ]
    aus, arten = [], []
    for i, (titel, punkt, bezug, original, art) in enumerate(daten, start=1):
        uid = 'u' + base36(_ZEIT_UMGEBUNG + i * 7000) + _zufall36('umgebung-%d' % i, 4)
        if punkt is not None:
            punkt = [round(v, 3) + 0.0 for v in punkt]
        aus.append({'id': uid, 'titel': titel, 'punkt': punkt, 'bezug': bezug,
                    'foto': 'umgebung/foto%d.jpg' % i, 'original': original, 'key': None})
        arten.append(art)
    return aus, arten
