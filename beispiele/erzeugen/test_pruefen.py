"""test_pruefen.py – die Prüfung des Demoprojekts muss echte Fehler finden.

Aufruf: python3 -m unittest discover -s beispiele/erzeugen -p 'test_*.py'
"""
import json
import os
import shutil
import sys
import tempfile
import unittest

HIER = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HIER)

import pruefen  # noqa: E402

DEMO = os.path.join(HIER, '..', 'demo')


class Demoordner(unittest.TestCase):
    """Jeder Fall arbeitet an einer Kopie des Demoordners und verdirbt sie gezielt."""

    def setUp(self):
        self.tmp = tempfile.mkdtemp()
        self.ordner = os.path.join(self.tmp, 'demo')
        shutil.copytree(DEMO, self.ordner)
        with open(os.path.join(self.ordner, 'project.json'), encoding='utf-8') as f:
            self.p = json.load(f)

    def tearDown(self):
        shutil.rmtree(self.tmp)

    def schreiben(self):
        with open(os.path.join(self.ordner, 'project.json'), 'w', encoding='utf-8') as f:
            json.dump(self.p, f, ensure_ascii=False)

    def fehler_mit(self, teil):
        fehler = pruefen.pruefe(self.ordner)
        self.assertTrue(any(teil in f for f in fehler), 'erwartet „%s“ in %s' % (teil, fehler))

    def leitung(self, lid):
        return next(l for l in self.p['leitungen'] if l['id'] == lid)

    def test_unveraendert_ohne_fehler(self):
        self.assertEqual(pruefen.pruefe(self.ordner), [])

    def test_fehlendes_foto(self):
        os.remove(os.path.join(self.ordner, 'foto', 'L1_002.jpg'))
        self.fehler_mit('foto/L1_002.jpg fehlt im Ordner')

    def test_ungenannte_datei(self):
        with open(os.path.join(self.ordner, 'foto', 'uebrig.jpg'), 'wb') as f:
            f.write(b'\xff\xd8\xff\xe0')
        self.fehler_mit('foto/uebrig.jpg wird in project.json nirgends genannt')

    def test_manifest_gehoert_nicht_hinein(self):
        with open(os.path.join(self.ordner, 'manifest.json'), 'w') as f:
            f.write('{}')
        self.fehler_mit('manifest.json gehört nicht in den Quellordner')

    def test_falsche_groesse(self):
        self.p['dokumente'][0]['groesse'] += 1
        self.schreiben()
        self.fehler_mit('"groesse"')

    def test_autoid_ohne_abgeleiteten_wechsel(self):
        self.leitung('HA 4')['wechsel'][0]['autoId'] = 'auto-mat-5.40'
        self.schreiben()
        self.fehler_mit('verweist mit autoId auto-mat-5.40')

    def test_anker_muessen_steigen(self):
        anker = self.leitung('S1-S2')['videos'][0]['synchronisation']['anker']
        anker[2]['zeit'] = anker[1]['zeit']
        self.schreiben()
        self.fehler_mit('Zeitanker müssen mit den Metern ansteigen')

    def test_reihenfolge_lueckenlos(self):
        m = next(m for m in self.p['massnahmen'] if m['leitung'] == 'S2-S3' and m['reihenfolge'] == 2)
        m['reihenfolge'] = 5
        self.schreiben()
        self.fehler_mit('"reihenfolge" muss 1 … 4 lückenlos sein')

    def test_verfahren_fehlt(self):
        self.p['massnahmen'] = [m for m in self.p['massnahmen'] if m['typ'] != 'Bogenliner']
        self.schreiben()
        self.fehler_mit('keine Maßnahme vom Typ „Bogenliner“')

    def test_video_ohne_h264(self):
        with open(os.path.join(self.ordner, 'video', 'L2.mp4'), 'r+b') as f:
            kopf = f.read(1 << 16)
            f.seek(0)
            f.write(kopf.replace(b'avc1', b'xxxx'))
        self.fehler_mit('video/L2.mp4 ist kein MP4 mit H.264')

    def test_xml_zeit_passt_nicht(self):
        e = next(e for e in self.leitung('S2-S3')['feststellungen'] if e.get('xmlZeitSek'))
        e['xmlZeitSek'] += 1
        self.schreiben()
        self.fehler_mit('passt nicht zu "xmlZeitSek"')

    def test_kein_markup_in_texten(self):
        # [wo, Text]: Markup und Zeichenreferenzen fallen auf, ein Kleiner-Zeichen im Klartext nicht.
        for teil, text, erwartet in [
                ('text', 'Ablagerungen, <b>fest</b> anhaftend', True),
                ('text', 'Riss <script>alert(1)</script>', True),
                ('text', 'Wurzeleinwuchs &amp; Riss', True),
                ('text', 'Querschnittsminderung < 10 % bei DN > 150', False)]:
            with self.subTest(text=text):
                e = self.leitung('S1-S2')['feststellungen'][0]
                alt = e[teil]
                e[teil] = text
                self.schreiben()
                gefunden = any('enthält Markup' in f for f in pruefen.pruefe(self.ordner))
                self.assertEqual(gefunden, erwartet, text)
                e[teil] = alt
        self.p['umgebungsfotos'][0]['titel'] = 'Schacht <i>S1</i>'
        self.schreiben()
        self.fehler_mit('umgebungsfotos[0].titel enthält Markup')

    def test_umgebungsfoto_nicht_gesetzt(self):
        self.p['umgebungsfotos'][-1]['punkt'] = None
        self.p['umgebungsfotos'][-1]['bezug'] = None
        self.schreiben()
        self.fehler_mit('Umgebungsfoto %s ist nicht im Plan gesetzt' % self.p['umgebungsfotos'][-1]['titel'])

    def test_ring_mit_wiederholtem_anfang(self):
        ring = self.p['umgebung']['gebaeude3d'][0]['flaechen'][0]['ring']
        ring.append(list(ring[0]))
        self.schreiben()
        self.fehler_mit('Ring wiederholt den Anfangspunkt')


class Dreiecke(unittest.TestCase):
    def test_rechteck_und_l_form(self):
        self.assertEqual(len(pruefen.dreiecke([[0, 0, 5], [4, 0, 5], [4, 3, 5], [0, 3, 5]])), 2)
        l_form = [[0, 0, 0], [6, 0, 0], [6, 2, 0], [2, 2, 0], [2, 5, 0], [0, 5, 0]]
        self.assertEqual(len(pruefen.dreiecke(l_form)), 4)

    def test_senkrechte_wand(self):
        wand = [[3, 0, 0], [3, 4, 0], [3, 4, 6], [3, 2, 9], [3, 0, 6]]
        self.assertEqual(len(pruefen.dreiecke(wand)), 3)

    def test_wiederholter_anfang_bleibt_teils_leer(self):
        ring = [[0, 0, 0], [4, 0, 0], [4, 3, 0], [0, 3, 0], [0, 0, 0]]
        self.assertLess(len(pruefen.dreiecke(ring)), 3)


def _leitung(befunde, dn=150, material='STZ', laenge=10.0):
    return {'id': 'T', 'dn': dn, 'material': material, 'inspektionslaenge': laenge, 'feststellungen': befunde}


class Wechselableitung(unittest.TestCase):
    """Die abgeleiteten Kennungen müssen denen des Viewers gleichen, sonst greift autoId ins Leere."""

    def test_aec_aus_text_mit_komma(self):
        c = pruefen.wechsel_vorschlaege(_leitung([{'station': 4, 'code': 'AEC', 'text': 'Form, 12,5 mm'}]))
        self.assertEqual([(x['id'], x['wert']) for x in c], [('auto-4-12.5', '12.5')])

    def test_aec_gleiche_nennweite_zweimal(self):
        befunde = [{'station': 2, 'code': 'AEC', 'text': 'Form, 150 mm'}, {'station': 3, 'code': 'AEC', 'wert1': 150}]
        self.assertEqual(pruefen.wechsel_vorschlaege(_leitung(befunde)), [])
        ohne_dn = _leitung(befunde, dn=None)
        self.assertEqual([x['id'] for x in pruefen.wechsel_vorschlaege(ohne_dn)], ['auto-2-150'])

    def test_aed_gleiches_und_neues_material(self):
        gleich = [{'station': 1.5, 'code': 'AED', 'text': 'Werkstoff, Steinzeug'}]
        self.assertEqual(pruefen.wechsel_vorschlaege(_leitung(gleich)), [])
        neu = [{'station': 1.5, 'code': 'AED', 'text': 'Werkstoff, PVCM'}]
        self.assertEqual([x['id'] for x in pruefen.wechsel_vorschlaege(_leitung(neu))], ['aed-1.5-PVC-M'])
        kennz = [{'station': 14.2, 'code': 'AED', 'text': 'Werkstoffänderung', 'kennzeichen': 'STZ'}]
        self.assertEqual([x['id'] for x in pruefen.wechsel_vorschlaege(_leitung(kennz, material='B', laenge=20))],
                         ['aed-14.2-Steinzeug'])

    def test_freitext_bleibt_vorschlag(self):
        c = pruefen.wechsel_vorschlaege(_leitung([{'station': 5.4, 'code': 'BDB', 'text': 'Materialwechsel: pvc'}],
                                                 material='PVC'))
        self.assertEqual([(x['id'], x['wert'], x['status']) for x in c], [('auto-mat-5.4', 'pvc', 'vorschlag')])

    def test_ohne_inspektionslaenge_keine_kandidaten(self):
        l = _leitung([{'station': 1, 'code': 'AEC', 'wert1': 200}])
        del l['inspektionslaenge']
        self.assertEqual(pruefen.wechsel_vorschlaege(l), [])

    def test_revisionsoeffnung_schreibweisen(self):
        for text, soll in (('Revisionsöffnung', True), ('Revi.-Öffnung', True), ('Reinigungsoeffnung', True),
                           ('Revision Öffnung', False), ('Revisionsschacht', False)):
            self.assertEqual(pruefen.ist_revi(text), soll, text)


if __name__ == '__main__':
    unittest.main()
