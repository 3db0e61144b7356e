"""geometrie.py – Punkte, Achsen und Kamerafahrten für das Demoprojekt."""
import math


def sub(a, b):
    return [a[0] - b[0], a[1] - b[1], a[2] - b[2]]


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def mul(a, k):
    return [a[0] * k, a[1] * k, a[2] * k]


def dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def betrag(a):
    return math.sqrt(dot(a, a))


def unit(a):
    n = betrag(a)
    return [0.0, 0.0, 0.0] if n == 0 else mul(a, 1.0 / n)


def runde(p, stellen=3):
    return [round(v, stellen) + 0.0 for v in p]


def achslaenge(achse):
    return sum(betrag(sub(achse[i + 1], achse[i])) for i in range(len(achse) - 1))


def punkt_bei(achse, station, laenge):
    """Station auf der Polylinie, anteilig von 0 bis `laenge` (wie der Viewer sie legt)."""
    g = achslaenge(achse)
    t = min(max(station / (laenge or g), 0.0), 1.0) * g
    acc = 0.0
    for i in range(len(achse) - 1):
        seg = betrag(sub(achse[i + 1], achse[i]))
        if acc + seg >= t or i == len(achse) - 2:
            k = 0.0 if seg == 0 else min(max((t - acc) / seg, 0.0), 1.0)
            return add(achse[i], mul(sub(achse[i + 1], achse[i]), k))
        acc += seg
    return list(achse[-1])


def rahmen(achse, station, laenge):
    """Vorwärts, oben, rechts an einer Station (oben = Scheitel, rechts = 3 Uhr)."""
    f = unit(sub(punkt_bei(achse, min(station + 0.05, laenge), laenge),
                 punkt_bei(achse, max(station - 0.05, 0.0), laenge)))
    oben = unit(sub([0, 0, 1], mul(f, f[2])))
    rechts = cross(f, oben)
    return f, oben, rechts


def wandpunkt(achse, laenge, station, uhr, abstand):
    """Punkt im Abstand `abstand` von der Achse in Richtung der Uhrzeit `uhr`."""
    c = punkt_bei(achse, station, laenge)
    _, oben, rechts = rahmen(achse, station, laenge)
    w = (uhr % 12) / 12.0 * 2 * math.pi
    return add(c, mul(add(mul(oben, math.cos(w)), mul(rechts, math.sin(w))), abstand))


def station_von_punkt(achse, index, laenge):
    """Station des Achspunkts `index` (anteilig auf die Inspektionslänge umgerechnet)."""
    g = achslaenge(achse)
    teil = sum(betrag(sub(achse[i + 1], achse[i])) for i in range(index))
    return teil / g * laenge


class Fahrt:
    """Kamerafahrt als Stützpunkte (Zeit s, Meter m), dazwischen geradlinig."""

    def __init__(self, punkte):
        self.punkte = [(float(t), float(m)) for t, m in punkte]
        for (t0, m0), (t1, m1) in zip(self.punkte, self.punkte[1:]):
            if t1 <= t0 or m1 < m0:
                raise ValueError('Fahrt muss in der Zeit steigen und darf nicht rückwärts laufen')

    @property
    def dauer(self):
        return self.punkte[-1][0]

    def meter(self, t):
        p = self.punkte
        if t <= p[0][0]:
            return p[0][1]
        for (t0, m0), (t1, m1) in zip(p, p[1:]):
            if t <= t1:
                return m0 + (t - t0) * (m1 - m0) / (t1 - t0)
        return p[-1][1]

    def ankunft(self, m):
        """Erster Zeitpunkt, zu dem die Kamera den Meter m erreicht."""
        p = self.punkte
        if m <= p[0][1]:
            return p[0][0]
        for (t0, m0), (t1, m1) in zip(p, p[1:]):
            if m1 >= m and m1 > m0:
                return t0 + (m - m0) * (t1 - t0) / (m1 - m0)
        return p[-1][0]

    def ausdruck(self, var):
        """Meter als ffmpeg-Ausdruck der Zeitvariablen `var` (ohne Doppelpunkte)."""
        p = self.punkte
        teile = []
        for (t0, m0), (t1, m1) in zip(p, p[1:]):
            k = (m1 - m0) / (t1 - t0)
            teile.append(('lt(%s,%.4f)' % (var, t1), '%.5f+(%s-%.4f)*%.6f' % (m0, var, t0, k)))
        aus = '%.5f' % p[-1][1]
        for bed, wert in reversed(teile):
            aus = 'if(%s,%s,%s)' % (bed, wert, aus)
        return aus


def fahrt_mit_halten(halte, laenge, tempo=0.9, halt_dauer=3, vorlauf=2, nachlauf=2):
    """Fahrt, die an den Stationen `halte` anhält; Ankunftszeiten sind ganze Sekunden."""
    punkte = [(0.0, 0.0)]
    t = vorlauf
    m = 0.0
    punkte.append((t, m))
    ziele = sorted(s for s in set(halte) if 0 < s < laenge) + [laenge]
    for ziel in ziele:
        dauer = math.ceil((ziel - m) / tempo)
        t += dauer
        m = ziel
        punkte.append((t, m))
        if ziel < laenge:
            t += halt_dauer
            punkte.append((t, m))
    punkte.append((t + nachlauf, m))
    return Fahrt(punkte)
