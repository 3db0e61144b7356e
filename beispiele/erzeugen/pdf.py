"""pdf.py – kleiner PDF-Schreiber für die Berichte des Demoprojekts (nur Standardbibliothek).

Schreibt PDF 1.4 mit den Standardschriften Helvetica/Helvetica-Bold (WinAnsi), Linien,
Flächen und eingebetteten JPEG-Bildern. Ohne Zeitstempel und ohne Zufall: gleiche
Eingabe ergibt byte-gleiche Dateien.
"""
import zlib

A4 = (595.28, 841.89)
A4_QUER = (841.89, 595.28)

# Zeichenbreiten der Helvetica in 1/1000 em (Auszug; sonst Mittelwert), reicht für Umbruch und Kürzen.
_BREITE = {' ': 278, '!': 278, '"': 355, '#': 556, '%': 889, '&': 667, "'": 191, '(': 333, ')': 333,
           '*': 389, '+': 584, ',': 278, '-': 333, '.': 278, '/': 278, ':': 278, ';': 278, '<': 584,
           '=': 584, '>': 584, '?': 556, '@': 1015, '[': 278, ']': 278, '_': 556, '|': 260, '°': 400,
           '–': 556, '—': 1000, '·': 278, '„': 333, '“': 333, '”': 333, '€': 556, '×': 584,
           'I': 278, 'J': 500, 'M': 833, 'W': 944, 'm': 833, 'w': 722, 'f': 278, 'i': 222, 'j': 222,
           'l': 222, 'r': 333, 't': 278, 'c': 500, 'k': 500, 's': 500, 'v': 500, 'x': 500, 'y': 500,
           'z': 500, 'ß': 611}


def textbreite(text, groesse, fett=False):
    """Breite eines Textes in Punkt (genähert)."""
    summe = 0
    for z in text:
        if z in _BREITE:
            b = _BREITE[z]
        elif z.isdigit():
            b = 556
        elif z.isupper():
            b = 667
        else:
            b = 556
        summe += b
    return summe * groesse / 1000.0 * (1.06 if fett else 1.0)


def umbrechen(text, breite, groesse, fett=False):
    """Zerlegt Text in Zeilen, die höchstens `breite` Punkt breit sind."""
    zeilen, aktuell = [], ''
    for wort in text.split():
        probe = (aktuell + ' ' + wort).strip()
        if textbreite(probe, groesse, fett) <= breite or not aktuell:
            aktuell = probe
        else:
            zeilen.append(aktuell)
            aktuell = wort
    if aktuell:
        zeilen.append(aktuell)
    return zeilen or ['']


def _pdf_text(s):
    roh = s.encode('cp1252', errors='replace')
    return b'(' + roh.replace(b'\\', b'\\\\').replace(b'(', b'\\(').replace(b')', b'\\)') + b')'


def _info_text(s):
    """Text für das Info-Verzeichnis (UTF-16BE mit Kennung, dort gilt nicht WinAnsi)."""
    return b'<feff' + s.encode('utf-16-be').hex().encode() + b'>'


def _zahl(v):
    t = ('%.2f' % v).rstrip('0').rstrip('.')
    return '0' if t in ('-0', '') else t


def jpeg_groesse(daten):
    """Breite und Höhe aus dem SOF-Abschnitt einer JPEG-Datei."""
    i = 2
    while i < len(daten):
        if daten[i] != 0xFF:
            raise ValueError('kein gültiges JPEG')
        marke = daten[i + 1]
        laenge = int.from_bytes(daten[i + 2:i + 4], 'big')
        if marke in (0xC0, 0xC1, 0xC2):
            hoehe = int.from_bytes(daten[i + 5:i + 7], 'big')
            breite = int.from_bytes(daten[i + 7:i + 9], 'big')
            return breite, hoehe
        i += 2 + laenge
    raise ValueError('JPEG ohne SOF')


class Seite:
    def __init__(self, dok, format_):
        self.dok = dok
        self.breite, self.hoehe = format_
        self.ops = []
        self.bilder = {}

    # Farben als r, g, b in 0…1
    def text(self, x, y, s, groesse=10, fett=False, farbe=(0, 0, 0), rechts=False, mitte=False):
        if rechts:
            x -= textbreite(s, groesse, fett)
        elif mitte:
            x -= textbreite(s, groesse, fett) / 2
        f = 'F2' if fett else 'F1'
        self.ops.append('BT %s %s %s rg /%s %s Tf %s %s Td ' % (
            _zahl(farbe[0]), _zahl(farbe[1]), _zahl(farbe[2]), f, _zahl(groesse), _zahl(x), _zahl(y)))
        self.ops.append(_pdf_text(s))
        self.ops.append(' Tj ET\n')

    def absatz(self, x, y, s, breite, groesse=10, fett=False, farbe=(0, 0, 0), zeilenabstand=1.3):
        """Umbrochener Text; gibt die y-Position unter dem letzten Zeilenanfang zurück."""
        for zeile in umbrechen(s, breite, groesse, fett):
            self.text(x, y, zeile, groesse, fett, farbe)
            y -= groesse * zeilenabstand
        return y

    def linie(self, x1, y1, x2, y2, breite=0.5, farbe=(0, 0, 0), strich=None):
        d = '[%s] 0 d ' % ' '.join(_zahl(v) for v in strich) if strich else '[] 0 d '
        self.ops.append('%s%s w %s %s %s RG %s %s m %s %s l S\n' % (
            d, _zahl(breite), _zahl(farbe[0]), _zahl(farbe[1]), _zahl(farbe[2]),
            _zahl(x1), _zahl(y1), _zahl(x2), _zahl(y2)))

    def zug(self, punkte, breite=0.5, farbe=(0, 0, 0), geschlossen=False, fuellung=None):
        if len(punkte) < 2:
            return
        teile = ['[] 0 d %s w %s %s %s RG ' % (_zahl(breite), _zahl(farbe[0]), _zahl(farbe[1]), _zahl(farbe[2]))]
        if fuellung:
            teile.append('%s %s %s rg ' % tuple(_zahl(v) for v in fuellung))
        teile.append('%s %s m ' % (_zahl(punkte[0][0]), _zahl(punkte[0][1])))
        for p in punkte[1:]:
            teile.append('%s %s l ' % (_zahl(p[0]), _zahl(p[1])))
        if fuellung:
            teile.append('h B\n')
        else:
            teile.append('h S\n' if geschlossen else 'S\n')
        self.ops.append(''.join(teile))

    def rechteck(self, x, y, b, h, fuellung=None, rand=(0, 0, 0), breite=0.5):
        if fuellung is not None:
            self.ops.append('%s %s %s rg ' % tuple(_zahl(v) for v in fuellung))
        if rand is not None:
            self.ops.append('[] 0 d %s w %s %s %s RG ' % (_zahl(breite), _zahl(rand[0]), _zahl(rand[1]), _zahl(rand[2])))
        op = 'B' if (fuellung is not None and rand is not None) else ('f' if fuellung is not None else 'S')
        self.ops.append('%s %s %s %s re %s\n' % (_zahl(x), _zahl(y), _zahl(b), _zahl(h), op))

    def kreis(self, cx, cy, r, fuellung=None, rand=(0, 0, 0), breite=0.5):
        k = 0.5523 * r
        pfad = ('%s %s m %s %s %s %s %s %s c %s %s %s %s %s %s c %s %s %s %s %s %s c %s %s %s %s %s %s c ' % tuple(
            _zahl(v) for v in (cx + r, cy,
                               cx + r, cy + k, cx + k, cy + r, cx, cy + r,
                               cx - k, cy + r, cx - r, cy + k, cx - r, cy,
                               cx - r, cy - k, cx - k, cy - r, cx, cy - r,
                               cx + k, cy - r, cx + r, cy - k, cx + r, cy)))
        vor = ''
        if fuellung is not None:
            vor += '%s %s %s rg ' % tuple(_zahl(v) for v in fuellung)
        if rand is not None:
            vor += '[] 0 d %s w %s %s %s RG ' % (_zahl(breite), _zahl(rand[0]), _zahl(rand[1]), _zahl(rand[2]))
        op = 'B' if (fuellung is not None and rand is not None) else ('f' if fuellung is not None else 'S')
        self.ops.append(vor + pfad + op + '\n')

    def bild(self, jpeg, x, y, b, h):
        name = self.dok.bild_anmelden(jpeg)
        self.bilder[name] = True
        self.ops.append('q %s 0 0 %s %s %s cm /%s Do Q\n' % (_zahl(b), _zahl(h), _zahl(x), _zahl(y), name))


class Dokument:
    def __init__(self, titel, autor='Velorin Studio', thema=''):
        self.titel, self.autor, self.thema = titel, autor, thema
        self.seiten = []
        self._bilder = []       # (name, daten)
        self._bildnamen = {}

    def neue_seite(self, format_=A4):
        s = Seite(self, format_)
        self.seiten.append(s)
        return s

    def bild_anmelden(self, jpeg):
        if jpeg not in self._bildnamen:
            name = 'Im%d' % (len(self._bilder) + 1)
            self._bildnamen[jpeg] = name
            self._bilder.append((name, jpeg))
        return self._bildnamen[jpeg]

    def bytes(self):
        objekte = []  # Inhalt je Objektnummer (1-basiert)

        def neu(inhalt=None):
            objekte.append(inhalt)
            return len(objekte)

        katalog = neu()
        seitenbaum = neu()
        f1 = neu(b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>')
        f2 = neu(b'<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>')
        bildobj = {}
        for name, daten in self._bilder:
            b, h = jpeg_groesse(daten)
            kopf = ('<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB '
                    '/BitsPerComponent 8 /Filter /DCTDecode /Length %d >>\nstream\n' % (b, h, len(daten))).encode()
            bildobj[name] = neu(kopf + daten + b'\nendstream')
        seitennummern = []
        for s in self.seiten:
            inhalt = zlib.compress(b''.join(o if isinstance(o, bytes) else o.encode('latin-1') for o in s.ops), 9)
            strom = neu(('<< /Length %d /Filter /FlateDecode >>\nstream\n' % len(inhalt)).encode() + inhalt + b'\nendstream')
            xobj = ''.join('/%s %d 0 R ' % (n, bildobj[n]) for n in sorted(s.bilder))
            res = '<< /Font << /F1 %d 0 R /F2 %d 0 R >>%s >>' % (f1, f2, (' /XObject << %s>>' % xobj) if xobj else '')
            seite = neu(('<< /Type /Page /Parent %d 0 R /MediaBox [0 0 %s %s] /Resources %s /Contents %d 0 R >>' % (
                seitenbaum, _zahl(s.breite), _zahl(s.hoehe), res, strom)).encode())
            seitennummern.append(seite)
        objekte[katalog - 1] = ('<< /Type /Catalog /Pages %d 0 R >>' % seitenbaum).encode()
        objekte[seitenbaum - 1] = ('<< /Type /Pages /Kids [%s] /Count %d >>' % (
            ' '.join('%d 0 R' % n for n in seitennummern), len(seitennummern))).encode()
        info = neu(b'<< /Title ' + _info_text(self.titel) + b' /Author ' + _info_text(self.autor) +
                   b' /Subject ' + _info_text(self.thema) + b' /Producer (Velorin Beispielerzeugung)'
                   b' /CreationDate (D:20250318120000+01\'00\') >>')

        aus = bytearray(b'%PDF-1.4\n%\xe2\xe3\xcf\xd3\n')
        versatz = []
        for i, inhalt in enumerate(objekte, start=1):
            versatz.append(len(aus))
            aus += b'%d 0 obj\n' % i + inhalt + b'\nendobj\n'
        xref = len(aus)
        aus += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objekte) + 1)
        for v in versatz:
            aus += b'%010d 00000 n \n' % v
        aus += b'trailer\n<< /Size %d /Root %d 0 R /Info %d 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (
            len(objekte) + 1, katalog, info, xref)
        return bytes(aus)
