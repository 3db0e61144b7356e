#!/usr/bin/env python3
"""gross.py – erzeugt ein großes Projekt (Stadtteil) zum Messen: Straßenraster, Zehntausende Feststellungen.

Aufruf: python3 beispiele/erzeugen/gross.py ZIELORDNER [--saat N] [--leitungen N] [--feststellungen N]
        [--viele N] [--lange N] [--gebaeude N] [--massnahmen N]
Der Zielordner wird geleert und neu geschrieben; `vl3d-pack ZIELORDNER DATEI.vl3d` packt ihn.
Gleiche Saat und gleiche Zahlen ergeben dieselbe project.json. Fotos: ein Lauf von ffmpeg.
"""
import argparse
import json
import math
import os
import random
import shutil
import subprocess
import sys

HIER = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HIER)

import daten  # noqa: E402
import pruefen  # noqa: E402
import umfeld  # noqa: E402

RASTER = 50.0            # Abstand der Schächte entlang der Straßen, m
SCHACHT_RADIUS = 0.5
MATERIALIEN = ['STZ', 'B', 'PVC', 'PP', 'GFK', 'Steinzeug', 'Beton']
NENNWEITEN = [200, 250, 300, 300, 400, 500]
FOTO_GROESSE = '96x72'
# So weit liegen zwei Anschlüsse (BCA) einer Leitung mindestens auseinander: ihre Öffnungen überlappen nicht.
ABZWEIG_ABSTAND = 0.5

# (Code, Text, Klassen, Uhr: None, 'punkt' oder 'bereich')
BEFUNDE = [
    ('BAB', 'Rissbildung, Riss längs', 'ABC', 'punkt'),
    ('BAB', 'Rissbildung, Riss in Umfangsrichtung', 'BC', 'bereich'),
    ('BAC', 'Rohrbruch, Scherbenbildung', 'A', 'bereich'),
    ('BAF', 'Oberflächenschaden, erhöhte Rauheit', 'BC', 'bereich'),
    ('BAG', 'Einragender Anschluss, 30 mm einragend', 'B', 'punkt'),
    ('BAJ', 'Verschobene Verbindung, Längsversatz 15 mm', 'BC', None),
    ('BBA', 'Wurzeleinwuchs, Feinwurzeln', 'AB', 'bereich'),
    ('BBC', 'Ablagerungen, fest anhaftend', 'C', 'bereich'),
    ('BBF', 'Infiltration, tropfend', 'AB', 'punkt'),
    ('BCA', 'Anschluss, Abzweig DN 150', '', 'punkt'),
    ('BCC', 'Krümmung der Leitung, nach rechts', '', None),
    ('BDA', 'Allgemeinfoto, Rohrverbindung dicht', '', None),
]


def _laenge(achse):
    return sum(math.dist(a, b) for a, b in zip(achse, achse[1:]))


def _r(x, n=3):
    return round(x, n) + 0.0


def anschluesse_auseinander(liste):
    """Ein Anschluss näher als ABZWEIG_ABSTAND am vorigen derselben Leitung wird zur Krümmung: echte
    Anschlüsse liegen nicht übereinander. Ohne Zufall, damit alles Übrige gleich bleibt."""
    voriger = None
    for k, e in enumerate(liste):
        if e['code'] != 'BCA':
            continue
        if voriger is not None and e['station'] - voriger < ABZWEIG_ABSTAND:
            liste[k] = {'station': e['station'], 'code': 'BCC', 'text': 'Krümmung der Leitung, nach rechts'}
        else:
            voriger = e['station']
    return liste


class Gross:
    def __init__(self, args):
        self.a = args
        self.rng = random.Random(args.saat)
        # quadratisches Raster, gerade groß genug für die Haltungen
        self.n = 2
        while 2 * (self.n - 1) * self.n < args.leitungen - args.lange:
            self.n += 1
        self.fotos = 0

    # --- Schächte und Haltungen ---------------------------------------------------------------
    def schacht_name(self, i, j):
        return 'S%d' % (j * self.n + i + 1)

    def schaechte(self):
        aus = []
        for j in range(self.n):
            for i in range(self.n):
                deckel = 0.25 * math.sin(i / 5.0) + 0.2 * math.cos(j / 7.0) + 0.2
                sohle = deckel - 2.4 - 0.03 * (i + j) % 1.7
                aus.append({'name': self.schacht_name(i, j), 'mitte': [i * RASTER, j * RASTER, _r(deckel, 2)],
                            'radius': SCHACHT_RADIUS, 'sohle': _r(sohle, 2)})
        return aus

    def haltungen(self, schaechte):
        """Alle Kanten des Rasters, in Straßen geordnet; die ersten werden genommen."""
        kanten = []
        for j in range(self.n):
            for i in range(self.n - 1):
                kanten.append(((i, j), (i + 1, j)))
        for i in range(self.n):
            for j in range(self.n - 1):
                kanten.append(((i, j), (i, j + 1)))
        aus = []
        for (i0, j0), (i1, j1) in kanten[:self.a.leitungen - self.a.lange]:
            s0 = schaechte[j0 * self.n + i0]
            s1 = schaechte[j1 * self.n + i1]
            if self.rng.random() < 0.5:
                s0, s1 = s1, s0
            p0, p1 = s0['mitte'], s1['mitte']
            d = [(p1[0] - p0[0]) / RASTER, (p1[1] - p0[1]) / RASTER]
            z0, z1 = s0['sohle'] + 0.05, s1['sohle'] + 0.05
            achse = [[_r(p0[0] + d[0] * SCHACHT_RADIUS), _r(p0[1] + d[1] * SCHACHT_RADIUS), _r(z0)],
                     [_r(p1[0] - d[0] * SCHACHT_RADIUS), _r(p1[1] - d[1] * SCHACHT_RADIUS), _r(z1)]]
            fliess = self.rng.choice(['mit', 'gegen', 'unbekannt'])
            aus.append(self.leitung('%s-%s' % (s0['name'], s1['name']), achse, fliess))
        return aus

    def leitung(self, lid, achse, fliess):
        laenge = _r(_laenge(achse) * (1 + self.rng.uniform(-0.01, 0.03)), 2)
        l = {'id': lid, 'achse': achse, 'inspektionslaenge': laenge, 'dn': self.rng.choice(NENNWEITEN),
             'material': self.rng.choice(MATERIALIEN), 'fliessrichtung': fliess}
        if fliess != 'unbekannt':
            l['richtungQuelle'] = 'Inspektionsdaten (XML)'
        return l

    # --- Hausanschlüsse mit vermessenen, sehr langen Achsen ---------------------------------
    def hausanschluesse(self, gebaeude, haltungen):
        aus = []
        for k in range(self.a.lange):
            umriss = gebaeude[(k * 97) % len(gebaeude)]
            x0, y0 = umriss[0][0] + 1.0, umriss[0][1] + 1.0
            # zur Straße südlich des Blocks, dann ein Stück an ihr entlang bis zum Anschlusspunkt
            strasse_y = math.floor(y0 / RASTER) * RASTER + 1.2
            entlang = self.rng.uniform(15, 60) * (1 if (x0 % RASTER) < RASTER / 2 else -1)
            eck = [(x0, y0, -1.6), (x0, strasse_y + 2.0, -1.9), (x0 + entlang * 0.2, strasse_y, -2.1),
                   (x0 + entlang, strasse_y, -2.4), (x0 + entlang, strasse_y - 1.0, -2.5)]
            punkte = self.rng.randint(2000, 5000)
            aus.append(self.leitung('HA %d' % (k + 1), self._dicht(eck, punkte, k), self.rng.choice(['mit', 'gegen'])))
            aus[-1]['dn'] = 150
            aus[-1]['material'] = 'PVC'
        return aus

    def _dicht(self, eck, punkte, k):
        """Die Eckpunkte, gleichmäßig in punkte Messpunkte zerlegt, mit Zentimeterstreuung der Vermessung."""
        teile = [math.dist(a, b) for a, b in zip(eck, eck[1:])]
        gesamt = sum(teile)
        achse = []
        for m in range(punkte):
            s = gesamt * m / (punkte - 1)
            t = 0
            while t < len(teile) - 1 and s > teile[t]:
                s -= teile[t]
                t += 1
            f = min(1.0, s / teile[t]) if teile[t] else 0.0
            a, b = eck[t], eck[t + 1]
            rand = 0 < m < punkte - 1
            achse.append([_r(a[q] + (b[q] - a[q]) * f + (self.rng.uniform(-0.01, 0.01) if rand and q < 2 else 0))
                          for q in range(3)])
        return achse

    # --- Feststellungen ---------------------------------------------------------------------
    def feststellung(self, laenge, station):
        code, text, klassen, uhr = self.rng.choice(BEFUNDE)
        e = {'station': _r(station, 2), 'code': code, 'text': text}
        if uhr == 'punkt':
            e['uhr'] = [self.rng.randint(1, 12)]
        elif uhr == 'bereich':
            h = self.rng.randint(1, 12)
            e['uhr'] = [h, (h + self.rng.randint(1, 5)) % 12 or 12]
        if klassen:
            e['klasse'] = self.rng.choice(klassen)
        if code == 'BCA':
            e['wert1'] = 150
        return e

    def befunde_verteilen(self, leitungen, viele_index):
        """feststellungen über alle Leitungen außer der einen mit sehr vielen; jede zehnte mit Foto."""
        zahl = [0] * len(leitungen)
        andere = [i for i in range(len(leitungen)) if i != viele_index]
        for _ in range(self.a.feststellungen):
            zahl[self.rng.choice(andere)] += 1
        zahl[viele_index] = self.a.viele
        for i, l in enumerate(leitungen):
            laenge = l['inspektionslaenge']
            stationen = sorted(self.rng.uniform(0, laenge) for _ in range(zahl[i]))
            liste = anschluesse_auseinander([self.feststellung(laenge, s) for s in stationen])
            if i % 97 == 5 and liste:
                # Revisionsöffnung am Anfang mancher Leitungen, damit Revisionsbeschriftungen vorkommen
                liste[0] = {'station': 0.0, 'code': 'BDB', 'text': 'Revisionsöffnung im Kellerboden'}
            if i % 89 == 7 and len(liste) > 3:
                mitte = liste[len(liste) // 2]
                liste[len(liste) // 2] = {'station': mitte['station'], 'code': 'AEC',
                                          'text': 'Profiländerung, Nennweite', 'wert1': l['dn'] - 50}
            for e in liste:
                self.fotos += 1
                if self.fotos % 10 == 0:
                    e['foto'] = 'foto/F%06d.jpg' % (self.fotos // 10)
            l['feststellungen'] = liste

    # --- Gebäude, Stockwerke, amtliche 3D-Gebäude ------------------------------------------
    def gebaeude(self):
        """Bis zu vier Häuser je Block; aus allen Plätzen werden so viele gezogen wie verlangt."""
        plaetze = [(bi, bj, s) for bj in range(self.n - 1) for bi in range(self.n - 1) for s in range(4)]
        gewaehlt = sorted(self.rng.sample(range(len(plaetze)), min(self.a.gebaeude, len(plaetze))))
        umrisse, formen = [], []
        for nr, p in enumerate(gewaehlt):
            bi, bj, s = plaetze[p]
            x = bi * RASTER + (9 if s % 2 == 0 else 28)
            y = bj * RASTER + (9 if s < 2 else 28)
            b, h = self.rng.uniform(9, 13), self.rng.uniform(8, 12)
            if nr % 7 == 3:
                punkte = [(x, y), (x + b, y), (x + b, y + h / 2), (x + b / 2, y + h / 2), (x + b / 2, y + h), (x, y + h)]
            else:
                punkte = [(x, y), (x + b, y), (x + b, y + h), (x, y + h)]
            punkte = [(_r(px, 2), _r(py, 2)) for px, py in punkte]
            ring = [[px, py, 0.0] for px, py in punkte]
            if nr % 5 != 0:
                ring.append(list(ring[0]))   # meist geschlossen gespeichert, manche offen
            umrisse.append(ring)
            formen.append(punkte)
        return umrisse, formen

    def geschosse(self, umrisse):
        aus = []
        for g in range(len(umrisse)):
            stock = []
            if self.rng.random() < 0.7:
                stock.append({'name': 'KG', 'boden': -2.3, 'lichteHoehe': 2.2})
            stock.append({'name': 'EG', 'boden': 0.3, 'lichteHoehe': 2.5})
            if self.rng.random() < 0.6:
                stock.append({'name': 'OG', 'boden': 3.1, 'lichteHoehe': 2.45})
                if self.rng.random() < 0.4:
                    stock.append({'name': 'DG', 'boden': 5.85, 'lichteHoehe': 2.1})
            name = str(g + 1) + ('a' if g % 11 == 4 else '')
            aus.append({'gebaeude': g, 'name': name, 'stockwerke': stock})
        return aus

    def umgebung(self, formen):
        haeuser = []
        for g, punkte in enumerate(formen):
            traufe = _r(self.rng.uniform(3.0, 7.0), 2)
            first = _r(traufe + self.rng.uniform(2.5, 4.0), 2) if len(punkte) == 4 and g % 3 else None
            haeuser.append({'id': 'DEHE0AL0%07d' % (g + 1), 'hauptgebaeude': g == 0,
                            'hoehe': first if first is not None else traufe,
                            'flaechen': umfeld._runden(umfeld._flaechen(punkte, traufe, first))})
        return {'gebaeude3d': haeuser, 'radius': _r(RASTER * self.n * 0.75, 0),
                'hoehenbezug': 'Höhen bezogen auf die Geländeoberkante (z = 0 m)',
                'quelle': 'Erzeugtes Messprojekt, Gebäude aus den Umrissen hochgezogen',
                'abgerufen': '2025-06-01'}

    # --- Maßnahmen ------------------------------------------------------------------------
    def massnahmen(self, leitungen, viele_index):
        typen = sorted(daten.FARBE)
        aus, zaehler = [], {}
        kandidaten = [i for i in range(len(leitungen)) if i != viele_index]
        for k in range(self.a.massnahmen):
            l = leitungen[self.rng.choice(kandidaten)]
            typ = typen[k % len(typen)]
            L = l['inspektionslaenge']
            if typ in ('Streckenliner', 'Leitung vorbereiten'):
                von, bis = 0.0, L
            elif typ in ('Kurzliner', 'Bogenliner'):
                von = _r(self.rng.uniform(0, max(0.0, L - 1.0)), 2)
                bis = _r(min(L, von + self.rng.uniform(0.4, 1.0)), 2)
            else:
                von = bis = _r(self.rng.uniform(0, L), 2)
            zaehler[l['id']] = zaehler.get(l['id'], 0) + 1
            aus.append({'id': 'm%s' % daten.base36(1750000000000 + k * 61000), 'leitung': l['id'], 'typ': typ,
                        'von': von, 'bis': bis, 'farbe': daten.FARBE[typ], 'kommentar': 'Maßnahme %d' % (k + 1),
                        'reihenfolge': zaehler[l['id']]})
        return aus

    def projekt(self):
        schaechte = self.schaechte()
        umrisse, formen = self.gebaeude()
        haltungen = self.haltungen(schaechte)
        leitungen = haltungen + self.hausanschluesse(umrisse, haltungen)
        viele_index = min(len(leitungen) - 1, len(leitungen) // 2)
        self.befunde_verteilen(leitungen, viele_index)
        return {
            'name': 'Stadtteil Hainbach-Nord – großes Messprojekt',
            'leitungen': leitungen,
            'schaechte': schaechte,
            'gebaeude': umrisse,
            'geschosse': self.geschosse(umrisse),
            'umgebung': self.umgebung(formen),
            'massnahmen': self.massnahmen(leitungen, viele_index),
        }


def fotos_schreiben(ziel, anzahl):
    """Kleine, verschiedene JPEGs (Testbild mit laufender Nummer) in einem einzigen ffmpeg-Lauf."""
    if anzahl == 0:
        return
    os.makedirs(os.path.join(ziel, 'foto'), exist_ok=True)
    subprocess.run(['ffmpeg', '-v', 'error', '-nostdin', '-y', '-f', 'lavfi',
                    '-i', 'testsrc=size=%s:rate=25' % FOTO_GROESSE, '-frames:v', str(anzahl),
                    '-q:v', '8', '-fflags', '+bitexact', '-flags:v', '+bitexact', '-start_number', '1',
                    os.path.join(ziel, 'foto', 'F%06d.jpg')], check=True)


def main(argv=None):
    ap = argparse.ArgumentParser(description='Erzeugt ein großes Projekt zum Messen.')
    ap.add_argument('ziel')
    ap.add_argument('--saat', type=int, default=2026)
    ap.add_argument('--leitungen', type=int, default=2000, help='alle Leitungen, Hausanschlüsse eingeschlossen')
    ap.add_argument('--feststellungen', type=int, default=50000, help='auf allen Leitungen außer der einen')
    ap.add_argument('--viele', type=int, default=100000, help='Feststellungen der einen Leitung in der Mitte')
    ap.add_argument('--lange', type=int, default=20, help='Hausanschlüsse mit 2.000–5.000 Achspunkten')
    ap.add_argument('--gebaeude', type=int, default=2000)
    ap.add_argument('--massnahmen', type=int, default=300)
    ap.add_argument('--ohne-fotos', action='store_true', help='nur project.json, keine Fotos (nicht packbar)')
    args = ap.parse_args(argv)
    if args.leitungen < args.lange + 1 or args.gebaeude < 1:
        ap.error('mindestens eine Haltung neben den Hausanschlüssen und ein Gebäude')
    g = Gross(args)
    projekt = g.projekt()
    ziel = os.path.normpath(args.ziel)
    if os.path.isdir(ziel):
        shutil.rmtree(ziel)
    os.makedirs(ziel)
    with open(os.path.join(ziel, 'project.json'), 'w', encoding='utf-8') as f:
        json.dump(projekt, f, ensure_ascii=False, separators=(',', ':'))
        f.write('\n')
    if args.ohne_fotos:
        return 0
    fotos_schreiben(ziel, g.fotos // 10)
    fehler = pruefen.pruefe(ziel, inhalt_pruefen=False)
    for text in fehler[:50]:
        print('FEHLER: ' + text, file=sys.stderr)
    if fehler:
        return 1
    n = sum(len(l['feststellungen']) for l in projekt['leitungen'])
    print('%s: %d Leitungen, %d Feststellungen, %d Fotos, %d Gebäude' % (
        ziel, len(projekt['leitungen']), n, g.fotos // 10, len(projekt['gebaeude'])))
    return 0


if __name__ == '__main__':
    sys.exit(main())
