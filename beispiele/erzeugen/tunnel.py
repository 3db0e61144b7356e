"""tunnel.py – Ausdrücke für ffmpeg, die den Blick in ein Rohr zeichnen (Filter geq).

Die Kamera steht auf der Rohrachse und blickt in Inspektionsrichtung. Ein Bildpunkt im
Abstand r von der Bildmitte zeigt die Rohrwand in der Tiefe z = K / r; die Station dort ist
Kamerameter + z − SICHT. Oben im Bild ist 12 Uhr, rechts 3 Uhr. Schäden werden als Marken
an ihrer Station und Uhrzeit in die Wand gezeichnet.
"""
import math
import re

# Der Meterzähler zeigt die Stelle, die SICHT Meter vor der Kamera liegt: dort ist der Befund gut im Bild.
SICHT = 0.45

# Helligkeit (Y, 0…1), Farbanteile Cb/Cr (−0.5…0.5) und Rohrlänge je Material
MATERIAL = {
    'steinzeug': (0.56, -0.125, 0.135, 1.0),
    'beton': (0.62, -0.012, 0.006, 2.0),
    'kunststoff': (0.64, -0.17, 0.145, 3.0),
}


def materialgruppe(material):
    m = (material or '').lower()
    if 'steinzeug' in m or m == 'stz':
        return 'steinzeug'
    if 'beton' in m or m in ('b', 'bet'):
        return 'beton'
    return 'kunststoff'


def _winkel(uhr):
    return (uhr % 12) / 12.0 * 2 * math.pi


def _abstand(a0):
    """Winkelabstand der Bildpunkt-Richtung zu a0 (Zahl oder Ausdruck; 0…π)."""
    a = '%.4f' % a0 if isinstance(a0, float) else '(%s)' % a0
    return 'abs(mod(ld(5)-%s+PI,2*PI)-PI)' % a


def _im_bogen(a0, a1):
    return 'lte(mod(ld(5)-%.4f,2*PI),%.4f)' % (a0, (a1 - a0) % (2 * math.pi) or 2 * math.pi)


def ist_revi(text):
    t = (text or '').lower()
    return bool(re.search(r'revi(sions)?[\s.\-]*(ö|oe)ffnung', t) or re.search(r'reinigungs[\s\-]*(ö|oe)ffnung', t))


def marke(befund, radius):
    """Ausdruck, der den Faktor ld(6) für einen Befund ändert, oder None."""
    code, text, uhr = befund.code, befund.text, befund.uhr or []
    ds = 'st(8,ld(4)-%.3f)' % befund.station
    a0 = _winkel(uhr[0]) if uhr else 0.0
    a1 = _winkel(uhr[1]) if len(uhr) > 1 else a0
    bogen = _im_bogen(a0, a1) if len(uhr) > 1 and uhr[0] % 12 != uhr[1] % 12 else '1'

    def setze(bedingung, faktor):
        return 'st(6,ld(6)*if(%s,%s,1))' % (bedingung, faktor)

    if ist_revi(text):
        rr = 0.9 * radius
        d = 'hypot(ld(8),%s*%.4f)' % (_abstand(0.0), radius)
        return '%s;%s;%s' % (ds, setze('lt(%s,%.4f)' % (d, rr), '0.07'),
                             setze('between(%s,%.4f,%.4f)' % (d, rr, rr + 0.02), '1.5'))
    if code in ('BCA', 'BAG'):
        try:
            dn = float(befund.mehr.get('wert1') or 100)
        except ValueError:
            dn = 100.0
        rr = min(0.9 * radius, dn / 2000.0)
        d = 'hypot(ld(8),%s*%.4f)' % (_abstand(a0), radius)
        rand = '1.55' if code == 'BAG' else '1.3'
        return '%s;%s;%s' % (ds, setze('lt(%s,%.4f)' % (d, rr), '0.05'),
                             setze('between(%s,%.4f,%.4f)' % (d, rr, rr + (0.03 if code == 'BAG' else 0.015)), rand))
    if code == 'BAB':
        if len(uhr) > 1:
            return '%s;%s' % (ds, setze('lt(abs(ld(8)-0.015*sin(ld(5)*9)),0.012)*%s' % bogen, '0.25'))
        if 'umlaufend' in text:
            return '%s;%s' % (ds, setze('lt(abs(ld(8)-0.02*sin(ld(5)*7)),0.012)', '0.25'))
        welle = '%.4f-0.05*sin(ld(8)*25)' % a0
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.4)*lt(%s,0.025)' % _abstand(welle), '0.25'))
    if code == 'BAJ':
        return '%s;%s;%s' % (ds, setze('between(ld(8),-0.03,0.03)', '0.35'), setze('between(ld(8),0.03,0.05)', '1.35'))
    if code == 'BAC':
        return '%s;%s;%s' % (ds, setze('lt(abs(ld(8)),0.2)*%s*gt(sin(ld(5)*17+ld(8)*40),-0.35)' % bogen, '0.1'),
                             setze('lt(abs(ld(8)),0.24)*%s' % bogen, '0.55'))
    if code == 'BBC':
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.6)*lt(abs(ld(5)-PI),0.8)', '(1.9+0.25*sin(ld(5)*50+ld(8)*80))'))
    if code == 'BBA':
        breite = 0.9 if len(uhr) < 2 else 2.0
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.28)*lt(%s,%.2f)*gt(sin(ld(5)*45+ld(8)*70)*sin(ld(8)*31+ld(5)*7),0.3)'
                                    % (_abstand((a0 + a1) / 2 if len(uhr) > 1 else a0), breite), '0.3'))
    if code == 'BBF':
        if len(uhr) > 1:
            return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.07)*%s' % bogen, '(1.5+0.3*sin(ld(8)*90+T*9))'))
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.05)*lt(%s,0.12)' % _abstand(a0), '(1.5+0.3*sin(ld(5)*40+T*9))'))
    if code == 'BAF':
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.5)*%s' % bogen, '(0.85+0.3*sin(ld(5)*60+ld(8)*90)*sin(ld(8)*53))'))
    if code == 'AEC':
        return '%s;%s' % (ds, setze('between(ld(8),0,0.05)', '0.4'))
    if code == 'BAA':
        return '%s;%s' % (ds, setze('lt(abs(ld(8)),0.3)*lt(abs(ld(5)-PI),1.2)', '0.8'))
    if code == 'BDB' and ('wechsel' in text.lower() or 'absturz' in text.lower()):
        return '%s;%s' % (ds, setze('between(ld(8),0,0.05)', '0.5'))
    return None


def _material_auswahl(abschnitte, index):
    """Wert `index` des Materials an der Station ld(4); abschnitte: [(ab_station, gruppe)]."""
    aus = '%.4f' % MATERIAL[abschnitte[-1][1]][index]
    for (ab, _), (_, gruppe) in reversed(list(zip(abschnitte[1:], abschnitte[:-1]))):
        aus = 'if(lt(ld(4),%.3f),%.4f,%s)' % (ab, MATERIAL[gruppe][index], aus)
    return aus


def ausdruecke(meter, dn, laenge, abschnitte, befunde, breite, hoehe, versatz_x='0', versatz_y='0'):
    """geq-Ausdrücke (lum, cb, cr). `meter` ist der Kamerameter als Ausdruck von T; der Fluchtpunkt
    liegt um versatz_x/versatz_y Bildpunkte (Ausdrücke von T) neben der Bildmitte."""
    radius = dn / 2000.0
    k = 300.0 * (breite / 384.0) * radius
    kopf = ('st(0,X-W/2-(%s));st(1,Y-H/2-(%s));st(2,hypot(ld(0),ld(1))+0.5);st(3,%.3f/ld(2));'
            'st(4,%s+ld(3)-%.3f);st(5,mod(atan2(ld(0),-ld(1))+2*PI,2*PI));st(6,1)'
            % (versatz_x, versatz_y, k, meter, SICHT))
    teile = [kopf]
    fugen = _material_auswahl(abschnitte, 3)
    teile.append('st(6,ld(6)*if(lt(mod(ld(4),%s),0.035),0.5,1))' % fugen)
    teile.append('st(6,ld(6)*(1+0.07*sin(ld(5)*37+ld(4)*3)*sin(ld(4)*23)+0.05*sin(ld(4)*7.3+ld(5)*5)))')
    teile.append('st(6,ld(6)*if(lt(abs(ld(5)-PI),0.5),0.72+0.12*sin(ld(4)*30+T*4),1))')
    for b in befunde:
        m = marke(b, radius)
        if m:
            teile.append(m)
    teile.append('st(6,ld(6)*if(gt(ld(4),%.3f),0.06,1))' % laenge)
    hell = _material_auswahl(abschnitte, 0)
    teile.append('clip(16+219*%s*ld(6)/(1+0.55*ld(3)*ld(3)),16,235)' % hell)
    lum = ';'.join(teile)

    def chroma(index, wasser):
        # Farbanteil mit dem Licht abnehmend; am Wasserspiegel in der Sohle leicht bläulich
        # W, H, X, Y zählen hier in Punkten der Farbebene; SW, SH rechnen auf die Helligkeitsebene um
        return ('st(0,(X-W/2)/SW-(%s));st(1,(Y-H/2)/SH-(%s));st(2,hypot(ld(0),ld(1))+0.5);st(3,%.3f/ld(2));'
                'st(4,%s+ld(3)-%.3f);st(5,mod(atan2(ld(0),-ld(1))+2*PI,2*PI));'
                'clip(128+224*(%s+if(lt(abs(ld(5)-PI),0.5),%.3f,0))*if(gt(ld(4),%.3f),0.1,1)/(1+0.55*ld(3)*ld(3)),16,240)'
                % (versatz_x, versatz_y, k, meter, SICHT, _material_auswahl(abschnitte, index), wasser, laenge))
    return lum, chroma(1, 0.05), chroma(2, -0.04)


def filter_escape(ausdruck):
    """Für die Filterbeschreibung: Kommas und Semikolons innerhalb von '…' sind erlaubt."""
    if "'" in ausdruck:
        raise ValueError('Hochkomma im Ausdruck')
    return "'" + ausdruck + "'"
