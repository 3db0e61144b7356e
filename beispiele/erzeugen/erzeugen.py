#!/usr/bin/env python3
"""erzeugen.py – baut den Quellordner des Demoprojekts: project.json, Fotos, Videos und Berichte.

Aufruf: python3 beispiele/erzeugen/erzeugen.py [--ohne-videos] [ZIELORDNER]
Braucht ffmpeg (mit libx264 und drawtext); alles andere ist Standardbibliothek.
"""
import argparse
import json
import os
import shutil
import sys
import time

HIER = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HIER)

import berichte  # noqa: E402
import daten  # noqa: E402
import medien  # noqa: E402
import pruefen  # noqa: E402
import umfeld  # noqa: E402

RICHTUNG = {'mit': 'Inspektion in Fließrichtung', 'gegen': 'Inspektion gegen Fließrichtung'}


def projekt_bauen():
    leitungen, schaechte, plan = daten.baue_netz()
    fotos, arten = umfeld.umgebungsfotos()
    projekt = {
        'name': daten.PROJEKTNAME,
        'leitungen': leitungen,
        'schaechte': schaechte,
        'gebaeude': umfeld.gebaeude(),
        'geschosse': umfeld.geschosse(),
        'umgebung': umfeld.umgebung(),
        'umgebungsfotos': fotos,
        'massnahmen': daten.baue_massnahmen(leitungen),
        'dokumente': daten.dokumente_liste(),
    }
    return projekt, plan, arten


def _schritt(text):
    print('  %s' % text, flush=True)


def medien_bauen(ziel, projekt, plan, arten, ohne_videos):
    for unter in ('foto', 'video', 'doc', 'umgebung'):
        os.makedirs(os.path.join(ziel, unter), exist_ok=True)
    for l in projekt['leitungen']:
        p = plan[l['id']]
        for b, e in zip(p['befunde'], l['feststellungen']):
            if e.get('foto'):
                _schritt(e['foto'])
                medien.foto_befund(os.path.join(ziel, e['foto']), l, p['befunde'], b,
                                   os.path.splitext(os.path.basename(e['foto']))[0])
    for u, art in zip(projekt['umgebungsfotos'], arten):
        _schritt(u['foto'])
        medien.foto_umgebung(os.path.join(ziel, u['foto']), art, u['titel'], u['original'])

    for l in projekt['leitungen']:
        p = plan[l['id']]
        auftraege = []
        if l.get('videos'):
            auftraege.append((l['videos'][0]['pfad'], lambda pfad, l=l, p=p: medien.video_leitung(
                pfad, l, p['befunde'], p['fahrt'], RICHTUNG.get(l.get('fliessrichtung'), 'Fließrichtung unbekannt'))))
        for b, e in zip(p['befunde'], l['feststellungen']):
            if e.get('video'):
                auftraege.append((e['video'], lambda pfad, l=l, p=p, b=b: medien.clip_befund(pfad, l, p['befunde'], b)))
        for name, auftrag in auftraege:
            pfad = os.path.join(ziel, name)
            if ohne_videos and os.path.isfile(pfad):
                _schritt('%s (vorhanden, übersprungen)' % name)
                continue
            _schritt('%s (dauert einige Minuten)' % name)
            beginn = time.time()
            auftrag(pfad + '.teil.mp4')
            os.replace(pfad + '.teil.mp4', pfad)
            _schritt('%s fertig nach %.0f s' % (name, time.time() - beginn))

    _schritt('doc/*.pdf')
    docs = {d['id']: os.path.join(ziel, d['datei']) for d in projekt['dokumente']}
    berichte.projektbericht(docs['bericht_projekt'], projekt)
    berichte.lageplan(docs['lageplan'], projekt)
    berichte.haltungsbericht(docs['haltung_s1_s2'], projekt, 'S1-S2', ziel)
    schacht_foto = next(u['foto'] for u in projekt['umgebungsfotos'] if (u['bezug'] or {}).get('name') == 'S2')
    berichte.schachtprotokoll(docs['schacht_s2'], projekt, 'S2', os.path.join(ziel, schacht_foto))
    for d in projekt['dokumente']:
        d['groesse'] = os.path.getsize(os.path.join(ziel, d['datei']))


def aufraeumen(ziel, projekt):
    """Entfernt Dateien früherer Läufe, die das Projekt nicht mehr nennt."""
    genannt = {'project.json'}
    for l in projekt['leitungen']:
        genannt.update(v['pfad'] for v in l.get('videos', []))
        for e in l['feststellungen']:
            genannt.update(e[k] for k in ('foto', 'video') if e.get(k))
    genannt.update(u['foto'] for u in projekt['umgebungsfotos'])
    genannt.update(d['datei'] for d in projekt['dokumente'])
    for wurzel, ordner, namen in os.walk(ziel):
        for n in namen:
            rel = os.path.relpath(os.path.join(wurzel, n), ziel).replace(os.sep, '/')
            if rel not in genannt:
                print('  entferne %s' % rel)
                os.remove(os.path.join(wurzel, n))


def main():
    ap = argparse.ArgumentParser(description='Erzeugt den Quellordner des Demoprojekts.')
    ap.add_argument('ziel', nargs='?', default=os.path.join(HIER, '..', 'demo'))
    ap.add_argument('--ohne-videos', action='store_true',
                    help='vorhandene Videos nicht neu rechnen (sie sind am langsamsten)')
    args = ap.parse_args()
    if not shutil.which('ffmpeg'):
        print('ffmpeg fehlt: apt-get install -y ffmpeg', file=sys.stderr)
        return 1
    ziel = os.path.normpath(args.ziel)
    os.makedirs(ziel, exist_ok=True)
    projekt, plan, arten = projekt_bauen()
    print('Erzeuge Medien in %s' % ziel)
    medien_bauen(ziel, projekt, plan, arten, args.ohne_videos)
    with open(os.path.join(ziel, 'project.json'), 'w', encoding='utf-8') as f:
        json.dump(projekt, f, ensure_ascii=False, indent=1)
        f.write('\n')
    aufraeumen(ziel, projekt)
    fehler = pruefen.pruefe(ziel)
    for text in fehler:
        print('FEHLER: ' + text, file=sys.stderr)
    if fehler:
        return 1
    print('Fertig; Prüfung ohne Fehler.')
    return 0


if __name__ == '__main__':
    sys.exit(main())
