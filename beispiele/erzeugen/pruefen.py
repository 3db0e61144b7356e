#!/usr/bin/env python3
"""pruefen.py – prüft den Quellordner des Demoprojekts (project.json und Medien), nur Standardbibliothek.

Aufruf: python3 beispiele/erzeugen/pruefen.py [ORDNER]   (Vorgabe: beispiele/demo)
Beendet sich mit 1 und nennt jeden Fehler, wenn etwas nicht stimmt.
"""
import json
import os
import re
import sys

EINGEBAUTE_VERFAHREN = ['Streckenliner', 'Kurzliner', 'Bogenliner', 'Leitung vorbereiten',
                        'Abzweig öffnen / erhalten', 'Abzweig auffräsen', 'Fräsarbeiten', 'Sonstige Maßnahme']
VORSCHAU_ARTEN = {'ohne', 'kurz', 'strecke', 'abzweig', 'bogen'}
MATERIAL_KUERZEL = {'STZ': 'Steinzeug', 'PVC': 'PVC', 'PVCM': 'PVC-M', 'PVCU': 'PVC-U', 'GG': 'Grauguss',
                    'B': 'Beton', 'BET': 'Beton', 'PE': 'PE', 'PP': 'PP', 'GFK': 'GFK'}
FARBE = re.compile(r'^#[0-9a-fA-F]{6}$')
ZEIT = re.compile(r'^(\d+):(\d{2}):(\d{2})$')


def zahl(v):
    """Zahlwert wie Number(v) im Viewer; None, wenn keiner."""
    if isinstance(v, bool) or v is None:
        return None
    if isinstance(v, (int, float)):
        return float(v)
    try:
        return float(str(v).strip())
    except ValueError:
        return None


def js_zahl(x):
    """Kürzeste Schreibweise einer Zahl, wie JSON sie schreibt (150.0 → "150", 12.5 → "12.5")."""
    x = float(x)
    return str(int(x)) if x == int(x) and abs(x) < 1e21 else repr(x)


def material_name(s):
    t = str(s).strip() if s is not None else ''
    if t.upper() in MATERIAL_KUERZEL:
        return MATERIAL_KUERZEL[t.upper()]
    klein = t.lower()
    if 'polyvinylchlorid' in klein:
        if 'modifiziert' in klein:
            return 'PVC-M'
        return 'PVC-U' if ('weichmacherfrei' in klein or 'hart' in klein) else 'PVC'
    return t or 'Unbekannt'


_MM = re.compile(r'(\d+(?:[.,]\d+)?)\s*mm', re.I)
_WERKSTOFF = re.compile(r'Werkstoff\s*,\s*(.*)', re.I | re.S)
_FREITEXT = re.compile(r'(?:Materialwechsel|Materialänderung|Wechsel\s+(?:auf|zu))\s*[:–-]?\s*'
                       r'(Steinzeug|PVC|PE-HD|PE|PP|Beton|GFK|Guss)', re.I)


def wechsel_vorschlaege(l):
    """Die Wechsel, die der Viewer aus den Feststellungen ableitet (Kennung, Typ, Station, Wert, Status)."""
    dn = zahl(l.get('dn')) or 0.0
    material = material_name(l.get('material'))
    laenge = zahl(l.get('inspektionslaenge'))
    aus = []
    befunde = sorted(enumerate(l.get('feststellungen') or []), key=lambda p: (p[1]['station'], p[0]))
    for _, e in befunde:
        st = e['station']
        if laenge is None or not (0 <= st <= laenge + 0.01):
            continue
        code, text = e.get('code'), e.get('text') or ''
        if code == 'AEC':
            n = zahl(e.get('wert1'))
            if not (n is not None and n > 0):
                m = _MM.search(text)
                n = float(m.group(1).replace(',', '.')) if m else None
            if n is not None and n > 0 and n != dn:
                dn = n
                aus.append({'id': 'auto-%s-%s' % (js_zahl(st), js_zahl(n)), 'typ': 'dn', 'station': st,
                            'wert': js_zahl(n), 'status': 'inspektion'})
        elif code == 'AED':
            m = _WERKSTOFF.search(text)
            kennz = e.get('kennzeichen')
            name = material_name(m.group(1)) if m else material_name(kennz)
            if (m or kennz) and name != material:
                material = name
                aus.append({'id': 'aed-%s-%s' % (js_zahl(st), name), 'typ': 'material', 'station': st,
                            'wert': name, 'status': 'inspektion'})
        else:
            m = _FREITEXT.search(text)
            if m:
                aus.append({'id': 'auto-mat-%s' % js_zahl(st), 'typ': 'material', 'station': st,
                            'wert': m.group(1), 'status': 'vorschlag'})
    return aus


def ist_revi(text):
    t = (text or '').lower()
    return bool(re.search(r'revi(sions)?[\s.\-]*(ö|oe)ffnung', t) or re.search(r'reinigungs[\s\-]*(ö|oe)ffnung', t))


def dreiecke(ring):
    """Ohrenschneiden auf der Hauptebene der Fläche, wie der Viewer die amtlichen Gebäude füllt."""
    n = len(ring)
    if n < 3:
        return []
    nx = ny = nz = 0.0
    for i in range(n):
        a, b = ring[i], ring[(i + 1) % n]
        nx += (a[1] - b[1]) * (a[2] + b[2])
        ny += (a[2] - b[2]) * (a[0] + b[0])
        nz += (a[0] - b[0]) * (a[1] + b[1])
    if abs(nz) >= abs(nx) and abs(nz) >= abs(ny):
        p2 = [(q[0], q[1]) for q in ring]
    elif abs(nx) >= abs(ny):
        p2 = [(q[1], q[2]) for q in ring]
    else:
        p2 = [(q[0], q[2]) for q in ring]
    idx = list(range(n))
    if sum(p2[i][0] * p2[(i + 1) % n][1] - p2[(i + 1) % n][0] * p2[i][1] for i in range(n)) < 0:
        idx.reverse()

    def cr(a, b, c):
        return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0])

    aus, schnitte = [], 0
    while len(idx) > 3 and schnitte <= 5000:
        gefunden = False
        for i in range(len(idx)):
            v, c, w = idx[i - 1], idx[i], idx[(i + 1) % len(idx)]
            a, b, d = p2[v], p2[c], p2[w]
            if cr(a, b, d) <= 1e-9:
                continue
            if any(cr(a, b, p2[j]) >= 0 and cr(b, d, p2[j]) >= 0 and cr(d, a, p2[j]) >= 0
                   for j in idx if j not in (v, c, w)):
                continue
            aus.append((v, c, w))
            idx.pop(i)
            schnitte += 1
            gefunden = True
            break
        if not gefunden:
            break
    if len(idx) == 3:
        aus.append(tuple(idx))
    return aus


def _punkt(p):
    return isinstance(p, list) and len(p) == 3 and all(zahl(v) is not None and not isinstance(v, str) for v in p)


class Pruefung:
    def __init__(self, ordner):
        self.ordner = ordner
        self.fehler = []
        self.verweise = {}   # Eintragsname → wo er genannt wird

    def f(self, text):
        self.fehler.append(text)

    def verweis(self, name, wo, endungen):
        if not isinstance(name, str) or not name:
            self.f('%s: Eintragsname fehlt' % wo)
            return
        if name.startswith('/') or '\\' in name or '..' in name.split('/'):
            self.f('%s: unzulässiger Eintragsname %r' % (wo, name))
            return
        if not name.lower().endswith(endungen):
            self.f('%s: %s hat nicht die Endung %s' % (wo, name, ' oder '.join(endungen)))
        self.verweise.setdefault(name, wo)

    def leitungen(self, p):
        leitungen = p.get('leitungen')
        if not isinstance(leitungen, list) or not leitungen:
            self.f('project.json: "leitungen" fehlt oder ist leer')
            return {}
        ids = {}
        for i, l in enumerate(leitungen):
            wo = 'Leitung %s' % l.get('id', '#%d' % i)
            if not isinstance(l.get('id'), str) or not l['id']:
                self.f('%s: "id" fehlt' % wo)
            elif l['id'] in ids:
                self.f('%s: "id" doppelt' % wo)
            ids[l.get('id')] = l
            achse = l.get('achse')
            if not isinstance(achse, list) or len(achse) < 2 or not all(_punkt(q) for q in achse):
                self.f('%s: "achse" braucht mindestens zwei Punkte [x, y, z]' % wo)
            laenge = zahl(l.get('inspektionslaenge'))
            if laenge is None or laenge <= 0:
                self.f('%s: "inspektionslaenge" muss eine Zahl > 0 sein' % wo)
                laenge = 0.0
            for k, e in enumerate(l.get('feststellungen') or []):
                self.feststellung(l, laenge, k, e)
            self.wechsel(l)
            self.videos(l)
            for a in l.get('abzweige') or []:
                if not (_punkt(a.get('basis')) and _punkt(a.get('spitze'))):
                    self.f('%s: Abzweig braucht "basis" und "spitze" als Punkte' % wo)
        return ids

    def feststellung(self, l, laenge, k, e):
        wo = 'Leitung %s, Feststellung %d' % (l.get('id'), k + 1)
        st = e.get('station')
        if not isinstance(st, (int, float)) or isinstance(st, bool):
            self.f('%s: "station" ist keine Zahl' % wo)
            return
        if not (0 <= st <= laenge + 0.01):
            self.f('%s: Station %.2f liegt außerhalb 0 … %.2f m' % (wo, st, laenge))
        if not isinstance(e.get('code'), str) or not e['code']:
            self.f('%s: "code" fehlt' % wo)
        uhr = e.get('uhr')
        if uhr is not None and (not isinstance(uhr, list) or len(uhr) not in (1, 2)
                                or not all(isinstance(h, (int, float)) for h in uhr)):
            self.f('%s: "uhr" muss eine oder zwei Zahlen enthalten' % wo)
        if 'xmlZeitSek' in e and e['xmlZeitSek'] is not None:
            m = ZEIT.match(str(e.get('xmlZeit', '')))
            if not m:
                self.f('%s: "xmlZeitSek" ohne gültige "xmlZeit"' % wo)
            elif int(m.group(1)) * 3600 + int(m.group(2)) * 60 + int(m.group(3)) != int(e['xmlZeitSek']):
                self.f('%s: "xmlZeit" %s passt nicht zu "xmlZeitSek" %s' % (wo, e['xmlZeit'], e['xmlZeitSek']))
        if e.get('foto') is not None:
            self.verweis(e['foto'], wo + ' (foto)', ('.jpg', '.jpeg', '.png'))
        if e.get('video') is not None:
            self.verweis(e['video'], wo + ' (video)', ('.mp4',))

    def wechsel(self, l):
        wo = 'Leitung %s' % l.get('id')
        kandidaten = {c['id']: c for c in wechsel_vorschlaege(l)}
        gesehen = set()
        for w in l.get('wechsel') or []:
            if w.get('id') in gesehen:
                self.f('%s: Wechsel-Kennung %s doppelt' % (wo, w.get('id')))
            gesehen.add(w.get('id'))
            if w.get('typ') not in ('dn', 'material'):
                self.f('%s: Wechsel %s hat unbekannten Typ %r' % (wo, w.get('id'), w.get('typ')))
            if w.get('status') not in ('bestaetigt', 'manuell', 'verworfen', 'vorschlag'):
                self.f('%s: Wechsel %s hat unbekannten Status %r' % (wo, w.get('id'), w.get('status')))
            if not isinstance(w.get('wert'), str) or not w['wert']:
                self.f('%s: Wechsel %s: "wert" muss Text sein' % (wo, w.get('id')))
            if w.get('typ') == 'dn' and not (zahl(w.get('wert')) or 0) > 0:
                self.f('%s: Wechsel %s: Nennweite %r ist keine positive Zahl' % (wo, w.get('id'), w.get('wert')))
            if 'autoId' in w:
                c = kandidaten.get(w['autoId'])
                if c is None:
                    self.f('%s: Wechsel %s verweist mit autoId %s auf keinen abgeleiteten Wechsel (vorhanden: %s)'
                           % (wo, w.get('id'), w['autoId'], ', '.join(sorted(kandidaten)) or 'keiner'))
                elif abs(c['station'] - w.get('station', -1)) > 1e-9 or c['typ'] != w.get('typ'):
                    self.f('%s: Wechsel %s passt nicht zu %s' % (wo, w.get('id'), w['autoId']))

    def videos(self, l):
        wo = 'Leitung %s' % l.get('id')
        for i, v in enumerate(l.get('videos') or []):
            self.verweis(v.get('pfad'), '%s, Video %d' % (wo, i + 1), ('.mp4',))
            sync = v.get('synchronisation') or {}
            if sync.get('status') == 'bestaetigt':
                anker = sync.get('anker') or []
                if len(anker) < 2:
                    self.f('%s: bestätigte Synchronisation braucht mindestens zwei Zeitanker' % wo)
                for a, b in zip(anker, anker[1:]):
                    if not (b['meter'] > a['meter'] and b['zeit'] > a['zeit']):
                        self.f('%s: Zeitanker müssen mit den Metern ansteigen (%s → %s)' % (wo, a, b))

    def rest(self, p, ids):
        schaechte = {s.get('name'): s for s in p.get('schaechte') or []}
        for s in schaechte.values():
            if not _punkt(s.get('mitte')) or zahl(s.get('radius')) is None or zahl(s.get('sohle')) is None:
                self.f('Schacht %s: "mitte", "radius" und "sohle" nötig' % s.get('name'))
        gebaeude = p.get('gebaeude') or []
        for g in p.get('geschosse') or []:
            if not (isinstance(g.get('gebaeude'), int) and 0 <= g['gebaeude'] < len(gebaeude)):
                self.f('Geschosse %s: Gebäude %r gibt es nicht' % (g.get('name'), g.get('gebaeude')))
            for st in g.get('stockwerke') or []:
                if zahl(st.get('boden')) is None or not (zahl(st.get('lichteHoehe')) or 0) > 0:
                    self.f('Geschosse %s: Stockwerk %s braucht "boden" und "lichteHoehe"' % (g.get('name'), st.get('name')))
        umg = p.get('umgebung')
        if umg is not None:
            haeuser = umg.get('gebaeude3d') or []
            if haeuser and sum(1 for h in haeuser if h.get('hauptgebaeude')) != 1:
                self.f('umgebung: genau ein Hauptgebäude erwartet')
            for h in haeuser:
                for fl in h.get('flaechen') or []:
                    ring = fl.get('ring') or []
                    if len(ring) < 3 or not all(_punkt(q) for q in ring):
                        self.f('umgebung %s: Fläche mit weniger als drei Punkten' % h.get('id'))
                    elif ring[0] == ring[-1]:
                        self.f('umgebung %s: Ring wiederholt den Anfangspunkt (Fläche bliebe teils leer)' % h.get('id'))
                    elif len(dreiecke(ring)) != len(ring) - 2:
                        self.f('umgebung %s: %s-Fläche lässt sich nicht ganz in Dreiecke zerlegen' % (h.get('id'), fl.get('art')))
            if umg.get('abgerufen') and not re.match(r'^\d{4}-\d{2}-\d{2}$', umg['abgerufen']):
                self.f('umgebung: "abgerufen" ist kein Datum JJJJ-MM-TT')
        for u in p.get('umgebungsfotos') or []:
            wo = 'Umgebungsfoto %s' % u.get('titel')
            if u.get('foto') is not None:
                self.verweis(u['foto'], wo, ('.jpg', '.jpeg', '.png'))
            b = u.get('bezug')
            if b is None:
                continue
            if b.get('art') == 'schacht' and b.get('name') not in schaechte:
                self.f('%s: Schacht %s gibt es nicht' % (wo, b.get('name')))
            elif b.get('art') == 'leitung' and b.get('leitung') not in ids:
                self.f('%s: Leitung %s gibt es nicht' % (wo, b.get('leitung')))
            elif b.get('art') not in ('schacht', 'leitung', 'frei'):
                self.f('%s: unbekannter Bezug %r' % (wo, b.get('art')))
        self.massnahmen(p, ids)
        for d in p.get('dokumente') or []:
            wo = 'Dokument %s' % d.get('id')
            self.verweis(d.get('datei'), wo, ('.pdf',))
            if d.get('leitung') is not None and d['leitung'] not in ids:
                self.f('%s: Leitung %s gibt es nicht' % (wo, d['leitung']))
            if d.get('schacht') is not None and d['schacht'] not in schaechte:
                self.f('%s: Schacht %s gibt es nicht' % (wo, d['schacht']))
            pfad = os.path.join(self.ordner, d.get('datei') or '')
            if os.path.isfile(pfad) and d.get('groesse') != os.path.getsize(pfad):
                self.f('%s: "groesse" %s, die Datei hat aber %d Bytes' % (wo, d.get('groesse'), os.path.getsize(pfad)))

    def massnahmen(self, p, ids):
        je_leitung = {}
        for m in p.get('massnahmen') or []:
            wo = 'Maßnahme %s (%s)' % (m.get('id'), m.get('typ'))
            l = ids.get(m.get('leitung'))
            if l is None:
                self.f('%s: Leitung %s gibt es nicht' % (wo, m.get('leitung')))
                continue
            von, bis = zahl(m.get('von')), zahl(m.get('bis'))
            if von is None or bis is None or not (0 <= von <= bis <= l['inspektionslaenge'] + 0.001):
                self.f('%s: von/bis %s–%s liegt nicht in 0 … %s m' % (wo, m.get('von'), m.get('bis'),
                                                                       l['inspektionslaenge']))
            if not FARBE.match(str(m.get('farbe', ''))):
                self.f('%s: Farbe %r ist nicht "#" und sechs Hexziffern' % (wo, m.get('farbe')))
            if m.get('vorschau') is not None and m['vorschau'] not in VORSCHAU_ARTEN:
                self.f('%s: unbekannte Vorschau %r' % (wo, m['vorschau']))
            je_leitung.setdefault(m['leitung'], []).append(m.get('reihenfolge'))
        for lid, folge in je_leitung.items():
            if sorted(folge) != list(range(1, len(folge) + 1)):
                self.f('Maßnahmen %s: "reihenfolge" muss 1 … %d lückenlos sein, ist %s' % (lid, len(folge), folge))

    def dateien(self):
        vorhanden = set()
        for wurzel, _, namen in os.walk(self.ordner):
            for n in namen:
                rel = os.path.relpath(os.path.join(wurzel, n), self.ordner).replace(os.sep, '/')
                vorhanden.add(rel)
        if 'manifest.json' in vorhanden:
            self.f('manifest.json gehört nicht in den Quellordner (vl3d-pack erzeugt es)')
        for name, wo in sorted(self.verweise.items()):
            if name not in vorhanden:
                self.f('%s: Eintrag %s fehlt im Ordner' % (wo, name))
        for name in sorted(vorhanden - set(self.verweise) - {'project.json', 'manifest.json'}):
            self.f('Datei %s wird in project.json nirgends genannt' % name)
        for name in sorted(vorhanden & set(self.verweise)):
            with open(os.path.join(self.ordner, name), 'rb') as f:
                kopf = f.read(1 << 16)
            klein = name.lower()
            if klein.endswith(('.jpg', '.jpeg')) and not kopf.startswith(b'\xff\xd8\xff'):
                self.f('%s ist kein JPEG' % name)
            elif klein.endswith('.png') and not kopf.startswith(b'\x89PNG'):
                self.f('%s ist kein PNG' % name)
            elif klein.endswith('.pdf'):
                with open(os.path.join(self.ordner, name), 'rb') as f:
                    inhalt = f.read()
                if not inhalt.startswith(b'%PDF-') or b'%%EOF' not in inhalt[-1024:]:
                    self.f('%s ist kein vollständiges PDF' % name)
            elif klein.endswith('.mp4'):
                # ftyp vorn; mit +faststart steht moov vor mdat, darin der Eintrag avc1 (H.264)
                if kopf[4:8] != b'ftyp' or b'avc1' not in kopf:
                    self.f('%s ist kein MP4 mit H.264 am Anfang (ftyp/avc1 fehlt, faststart?)' % name)


def inhalt(p, fehler):
    """Was das Demoprojekt zeigen soll, damit jede Funktion des Viewers etwas zu zeigen hat."""
    typen = {m.get('typ') for m in p.get('massnahmen') or []}
    for t in EINGEBAUTE_VERFAHREN:
        if t not in typen:
            fehler.append('Inhalt: keine Maßnahme vom Typ „%s“' % t)
    leitungen = p.get('leitungen') or []
    richtungen = {l.get('fliessrichtung') for l in leitungen}
    for r in ('mit', 'gegen', 'unbekannt'):
        if r not in richtungen:
            fehler.append('Inhalt: keine Leitung mit fliessrichtung "%s"' % r)
    status = {((l.get('videos') or [{}])[0].get('synchronisation') or {}).get('status') for l in leitungen}
    for s in ('bestaetigt', 'vorschlag_xml_zeit'):
        if s not in status:
            fehler.append('Inhalt: keine Leitung mit Synchronisation "%s"' % s)
    befunde = [e for l in leitungen for e in l.get('feststellungen') or []]
    klassen = {(e.get('klasse') or '').strip().upper() for e in befunde}
    for k in 'ABC':
        if k not in klassen:
            fehler.append('Inhalt: keine Feststellung der Klasse %s' % k)
    if not any(ist_revi(e.get('text')) for e in befunde):
        fehler.append('Inhalt: keine Revisionsöffnung')
    arten = {(u.get('bezug') or {}).get('art') for u in p.get('umgebungsfotos') or []}
    for a in ('schacht', 'leitung', 'frei'):
        if a not in arten:
            fehler.append('Inhalt: kein Umgebungsfoto mit Bezug "%s"' % a)
    docs = p.get('dokumente') or []
    if not any(d.get('leitung') for d in docs) or not any(d.get('schacht') and not d.get('leitung') for d in docs) \
            or not any(not d.get('leitung') and not d.get('schacht') for d in docs):
        fehler.append('Inhalt: Berichte zu einer Leitung, einem Schacht und dem ganzen Projekt erwartet')
    # Wie ein echtes Projekt: Texte aus der Inspektion tragen kein Markup, und das Studio speichert
    # Umgebungsfotos erst, wenn alle im Plan gesetzt sind (ungesetzte hätten im Viewer keine Großansicht).
    for wo, text in _texte(p):
        if MARKUP.search(text):
            fehler.append('Inhalt: %s enthält Markup: %s' % (wo, text))
    for u in p.get('umgebungsfotos') or []:
        if not _punkt(u.get('punkt')):
            fehler.append('Inhalt: Umgebungsfoto %s ist nicht im Plan gesetzt' % u.get('titel'))


MARKUP = re.compile(r'<\s*/?\s*[A-Za-z!][^<>]*>|&#?\w+;')


def _texte(x, wo='project.json'):
    """Alle Texte des Projekts mit ihrem Ort, etwa leitungen[0].feststellungen[3].text."""
    if isinstance(x, str):
        yield wo, x
    elif isinstance(x, dict):
        for k, v in x.items():
            yield from _texte(v, '%s.%s' % (wo, k))
    elif isinstance(x, list):
        for i, v in enumerate(x):
            yield from _texte(v, '%s[%d]' % (wo, i))


def pruefe(ordner, inhalt_pruefen=True):
    """Liste der Fehler (leer, wenn alles stimmt); inhalt_pruefen: auch, was das Demoprojekt vorführen soll."""
    pfad = os.path.join(ordner, 'project.json')
    try:
        with open(pfad, encoding='utf-8') as f:
            p = json.load(f)
    except (OSError, ValueError) as e:
        return ['project.json kann nicht gelesen werden: %s' % e]
    if not isinstance(p, dict):
        return ['project.json ist kein JSON-Objekt']
    pr = Pruefung(ordner)
    if not isinstance(p.get('name'), str) or not p['name']:
        pr.f('project.json: "name" fehlt')
    ids = pr.leitungen(p)
    pr.rest(p, ids)
    pr.dateien()
    if inhalt_pruefen:
        inhalt(p, pr.fehler)
    return pr.fehler


def main(argv):
    ordner = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'demo')
    fehler = pruefe(ordner)
    if fehler:
        for f in fehler:
            print('FEHLER: ' + f, file=sys.stderr)
        print('%d Fehler im Demoprojekt %s' % (len(fehler), os.path.normpath(ordner)), file=sys.stderr)
        return 1
    print('Demoprojekt %s in Ordnung.' % os.path.normpath(ordner))
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
