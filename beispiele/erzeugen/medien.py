"""medien.py – Fotos, Inspektionsvideos und Umfeldbilder des Demoprojekts mit ffmpeg."""
import math
import os
import subprocess
import tempfile

import tunnel
from daten import INSPEKTIONSDATUM, PROJEKTNAME, meter_text

SCHRIFT = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf'
VIDEO_B, VIDEO_H, FPS = 384, 288, 15
FOTO_B, FOTO_H = 640, 480

# Ausgabe ohne Zeitstempel und Werkzeugkennung, damit wiederholte Läufe gleiche Dateien liefern.
_GLEICH = ['-map_metadata', '-1', '-fflags', '+bitexact', '-flags:v', '+bitexact']


def _ffmpeg(argumente):
    befehl = ['ffmpeg', '-hide_banner', '-loglevel', 'error', '-nostdin', '-y', '-filter_threads', str(os.cpu_count() or 1)] + argumente
    subprocess.run(befehl, check=True)


def ohne_markup(text):
    aus, drin = [], False
    for z in text:
        if z == '<':
            drin = True
        elif z == '>':
            drin = False
        elif not drin:
            aus.append(z)
    return ''.join(aus)


class Texte:
    """Legt Textdateien für drawtext an (textfile vermeidet jedes Maskieren von Sonderzeichen)."""

    def __init__(self, ordner):
        self.ordner = ordner
        self.n = 0

    def text(self, inhalt, x, y, groesse, farbe='white', box='black@0.55', von=None, bis=None):
        self.n += 1
        pfad = os.path.join(self.ordner, 't%03d.txt' % self.n)
        with open(pfad, 'w', encoding='utf-8') as f:
            f.write(inhalt)
        teile = ["fontfile=%s" % SCHRIFT, "textfile=%s" % pfad, "expansion=none", "fontsize=%d" % groesse,
                 "fontcolor=%s" % farbe, "x=%s" % x, "y=%s" % y, "line_spacing=3"]
        if box:
            teile += ["box=1", "boxcolor=%s" % box, "boxborderw=4"]
        if von is not None:
            teile.append("enable='between(t,%.2f,%.2f)'" % (von, bis))
        return 'drawtext=' + ':'.join(teile)


def zaehler(meter_ausdruck, x, y, groesse):
    """Eingeblendeter Meterzähler „12,34 m“ aus dem Ausdruck der Zeit t."""
    m = '(%s)+0.0001' % meter_ausdruck
    m = m.replace(',', '\\,')
    text = "%%{eif\\:trunc(%s)\\:d},%%{eif\\:mod(trunc((%s)*100)\\,100)\\:d\\:2} m" % (m, m)
    return ("drawtext=fontfile=%s:text='%s':fontsize=%d:fontcolor=white:x=%s:y=%s:box=1:boxcolor=black@0.6:"
            "boxborderw=5" % (SCHRIFT, text, groesse, x, y))


def abschnitte(leitung, befunde):
    """Materialgruppen entlang der Leitung, für die Wandfarbe."""
    aus = [(0.0, tunnel.materialgruppe(leitung['material']))]
    wechsel = []
    for b in befunde:
        if b.code == 'AED':
            wechsel.append((b.station, tunnel.materialgruppe(b.mehr.get('kennzeichen') or b.text)))
    for w in leitung.get('wechsel', []):
        if w['typ'] == 'material' and w['status'] in ('bestaetigt', 'manuell'):
            wechsel.append((w['station'], tunnel.materialgruppe(w['wert'])))
    for station, gruppe in sorted(wechsel):
        if gruppe != aus[-1][1]:
            aus.append((station, gruppe))
    return aus


def _dn(leitung):
    try:
        return float(leitung['dn'])
    except (TypeError, ValueError):
        return 150.0


def _tunnelfilter(leitung, befunde, meter, breite, hoehe, versatz_x='0', versatz_y='0'):
    lum, cb, cr = tunnel.ausdruecke(meter, _dn(leitung), leitung['inspektionslaenge'], abschnitte(leitung, befunde),
                                    befunde, breite, hoehe, versatz_x, versatz_y)
    return 'geq=lum=%s:cb=%s:cr=%s' % (tunnel.filter_escape(lum), tunnel.filter_escape(cb), tunnel.filter_escape(cr))


def _material_kurz(material):
    m = material.lower()
    if 'polyvinylchlorid' in m:
        return 'PVC-U' if ('weichmacherfrei' in m or 'hart' in m) else 'PVC'
    return {'steinzeug': 'STZ', 'beton': 'B'}.get(m, material)


def _kopfzeile(leitung):
    art = 'Hausanschluss %s' % leitung['id'][3:] if leitung['id'].startswith('HA') else 'Haltung %s' % leitung['id']
    return 'Lindenweg · %s · DN %s %s' % (art, leitung['dn'], _material_kurz(leitung['material']))


def _umbrechen(text, zeichen):
    zeilen, akt = [], ''
    for w in text.split():
        if len(akt) + len(w) + 1 > zeichen and akt:
            zeilen.append(akt)
            akt = w
        else:
            akt = (akt + ' ' + w).strip()
    if akt:
        zeilen.append(akt)
    return '\n'.join(zeilen)


def foto_befund(ziel, leitung, befunde, befund, name):
    """Standbild eines Befunds, 640 × 480, mit Station, Code und Text eingeblendet."""
    with tempfile.TemporaryDirectory() as tmp:
        t = Texte(tmp)
        filter_ = [_tunnelfilter(leitung, befunde, '%.3f' % befund.station, FOTO_B, FOTO_H),
                   t.text(_kopfzeile(leitung), 10, 10, 17),
                   t.text(INSPEKTIONSDATUM, 'w-tw-10', 10, 17),
                   t.text('%s · %s' % (meter_text(befund.station), befund.code), 10, 'h-th-62', 22),
                   t.text(_umbrechen(ohne_markup(befund.text), 58), 10, 'h-th-12', 16),
                   t.text(name, 'w-tw-10', 'h-th-62', 13, farbe='#dddddd')]
        skript = os.path.join(tmp, 'filter.txt')
        with open(skript, 'w', encoding='utf-8') as f:
            f.write(','.join(filter_))
        _ffmpeg(['-f', 'lavfi', '-i', 'color=c=black:s=%dx%d:r=1:d=1' % (FOTO_B, FOTO_H), '-filter_script:v', skript,
                 '-frames:v', '1', '-q:v', '5', '-pix_fmt', 'yuvj420p'] + _GLEICH + [ziel])


def _h264(ziel):
    return ['-c:v', 'libx264', '-preset', 'slow', '-crf', '27', '-pix_fmt', 'yuv420p', '-profile:v', 'high',
            '-g', str(FPS * 2), '-movflags', '+faststart', '-threads', '1', '-an'] + _GLEICH + [ziel]


def video_leitung(ziel, leitung, befunde, fahrt, richtung):
    """Inspektionsvideo der Leitung mit Meterzähler, der zur Kamerafahrt passt."""
    meter_t = fahrt.ausdruck('t')
    meter_T = fahrt.ausdruck('T')
    with tempfile.TemporaryDirectory() as tmp:
        t = Texte(tmp)
        filter_ = [_tunnelfilter(leitung, befunde, meter_T, VIDEO_B, VIDEO_H),
                   t.text(_kopfzeile(leitung), 6, 6, 12),
                   t.text(INSPEKTIONSDATUM, 'w-tw-6', 6, 12),
                   t.text(richtung, 6, 26, 11, farbe='#e8e8e8'),
                   zaehler(meter_t, 8, 'h-th-10', 20)]
        for b in befunde:
            an = fahrt.ankunft(b.station)
            von, bis = max(0.0, an - 1.6), min(fahrt.dauer, an + 2.6)
            zeile = '%s  %s' % (b.code, _umbrechen(ohne_markup(b.text), 44))
            filter_.append(t.text(zeile, 8, 'h-th-44', 12, box='0x102030@0.75', von=von, bis=bis))
        skript = os.path.join(tmp, 'filter.txt')
        with open(skript, 'w', encoding='utf-8') as f:
            f.write(','.join(filter_))
        _ffmpeg(['-f', 'lavfi', '-i', 'color=c=black:s=%dx%d:r=%d:d=%.2f' % (VIDEO_B, VIDEO_H, FPS, fahrt.dauer),
                 '-filter_script:v', skript] + _h264(ziel))


def clip_befund(ziel, leitung, befunde, befund, dauer=7.0):
    """Kurzer Schwenk auf einen Befund: Kamera steht fast, der Kopf schwenkt zur Schadstelle."""
    meter = '%.3f+0.05*T' % (befund.station - 0.2)
    uhr = (befund.uhr or [12])[0]
    w = (uhr % 12) / 12.0 * 2 * math.pi
    # Schwenk: der Fluchtpunkt wandert von der Bildmitte weg von der Schadstelle und zurück
    ausschlag = 'sin(PI*T/%.2f)' % dauer
    mx = '-%.1f*%s' % (110 * math.sin(w), ausschlag)
    my = '%.1f*%s' % (80 * math.cos(w), ausschlag)
    with tempfile.TemporaryDirectory() as tmp:
        t = Texte(tmp)
        filter_ = [_tunnelfilter(leitung, befunde, meter, VIDEO_B, VIDEO_H, mx, my),
                   t.text(_kopfzeile(leitung), 6, 6, 12),
                   t.text('Detailaufnahme · %s · %s' % (meter_text(befund.station), befund.code), 6, 26, 12),
                   t.text(_umbrechen(ohne_markup(befund.text), 44), 8, 'h-th-10', 12, box='0x102030@0.75')]
        skript = os.path.join(tmp, 'filter.txt')
        with open(skript, 'w', encoding='utf-8') as f:
            f.write(','.join(filter_))
        _ffmpeg(['-f', 'lavfi', '-i', 'color=c=black:s=%dx%d:r=%d:d=%.2f' % (VIDEO_B, VIDEO_H, FPS, dauer),
                 '-filter_script:v', skript] + _h264(ziel))


# Umfeldbilder: einfache gezeichnete Szenen, je nach Art
_SZENEN = {
    # Draufsicht auf einen Schachtdeckel im Asphalt
    'schacht': ("st(0,hypot(X-W/2,Y-H/2));"
                "if(lt(ld(0),150),70+25*gt(sin(ld(0)*0.35),0.6)+12*sin(X*0.9)*sin(Y*1.1),"
                "if(lt(ld(0),168),140,95+18*sin(X*1.7+Y*0.3)*sin(Y*2.3-X*0.7)+10*sin(X*0.21)))",
                '128', '128'),
    'schacht_offen': ("st(0,hypot(X-W/2,Y-H/2));"
                      "if(lt(ld(0),130),18+30*(1-ld(0)/130)*gt(mod(Y,22),17),"
                      "if(lt(ld(0),168),150,95+18*sin(X*1.7+Y*0.3)*sin(Y*2.3-X*0.7)))",
                      '128', '128'),
    'keller': ("if(between(X,220,420)*between(Y,170,330),if(between(X,235,405)*between(Y,185,315),85,150),"
               "150+15*gt(mod(X,80),77)+15*gt(mod(Y,80),77)+8*sin(X*0.3)*sin(Y*0.4))",
               '126', '131'),
    'ablauf': ("if(between(X,250,390)*between(Y,150,330),if(gt(mod(X,14),8),30,120),"
               "if(lt(X,200),150+6*sin(Y*0.8),95+18*sin(X*1.7+Y*0.3)*sin(Y*2.3-X*0.7)))",
               '128', '128'),
    'strasse': ("if(lt(Y,200),150+60*Y/200,"
                "if(lt(abs(X-W/2),(Y-200)*1.1+20),90+12*sin(X*1.3+Y*0.4)*sin(Y*2.1)+60*lt(abs(X-W/2),4)*gt(mod(Y,40),20),"
                "120+30*sin(X*0.05)))",
                "if(lt(Y/SH,200),165,if(lt(abs((X-W/2)/SW),(Y/SH-200)*1.1+20),128,108))",
                "if(lt(Y/SH,200),118,if(lt(abs((X-W/2)/SW),(Y/SH-200)*1.1+20),128,122))"),
}


def foto_umgebung(ziel, art, titel, original):
    lum, cb, cr = _SZENEN[art]
    with tempfile.TemporaryDirectory() as tmp:
        t = Texte(tmp)
        filter_ = ['geq=lum=%s:cb=%s:cr=%s' % (tunnel.filter_escape(lum), tunnel.filter_escape(cb),
                                                tunnel.filter_escape(cr))]
        if art == 'strasse':
            # Häuser links und rechts der Straße
            filter_ += ['drawbox=x=20:y=90:w=140:h=130:color=0xd9cdb5:t=fill',
                        'drawbox=x=40:y=130:w=30:h=30:color=0x3a4a5a:t=fill',
                        'drawbox=x=100:y=130:w=30:h=30:color=0x3a4a5a:t=fill',
                        'drawbox=x=480:y=70:w=150:h=150:color=0xe3d9c6:t=fill',
                        'drawbox=x=510:y=110:w=34:h=34:color=0x3a4a5a:t=fill',
                        'drawbox=x=570:y=110:w=34:h=34:color=0x3a4a5a:t=fill']
        filter_ += [t.text(titel, 12, 12, 22),
                    t.text('%s · %s · %s' % (PROJEKTNAME, original, INSPEKTIONSDATUM), 12, 'h-th-12', 13)]
        skript = os.path.join(tmp, 'filter.txt')
        with open(skript, 'w', encoding='utf-8') as f:
            f.write(','.join(filter_))
        _ffmpeg(['-f', 'lavfi', '-i', 'color=c=black:s=%dx%d:r=1:d=1' % (FOTO_B, FOTO_H), '-filter_script:v', skript,
                 '-frames:v', '1', '-q:v', '5', '-pix_fmt', 'yuvj420p'] + _GLEICH + [ziel])
