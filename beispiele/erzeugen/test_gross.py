"""test_gross.py – das große Messprojekt muss eine mögliche Leitung beschreiben, auch die mit sehr vielen Feststellungen.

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

import gross  # noqa: E402


class Anschluesse(unittest.TestCase):
    def setUp(self):
        self.ordner = tempfile.mkdtemp(prefix='gross-test-')
        ziel = os.path.join(self.ordner, 'projekt')
        argumente = [ziel, '--leitungen', '30', '--lange', '1', '--gebaeude', '10', '--feststellungen', '600',
                     '--viele', '20000', '--massnahmen', '5', '--ohne-fotos']
        self.assertEqual(gross.main(argumente), 0)
        with open(os.path.join(ziel, 'project.json'), encoding='utf-8') as f:
            self.projekt = json.load(f)

    def tearDown(self):
        shutil.rmtree(self.ordner, ignore_errors=True)

    def test_anschluesse_einer_leitung_ueberlappen_nicht(self):
        # Die Öffnung eines Anschlusses DN 150 ist 15 cm breit; auf der Leitung mit 20.000 Feststellungen
        # auf 50 m lägen sonst über tausend Öffnungen übereinander.
        anschluesse = 0
        for l in self.projekt['leitungen']:
            stationen = [e['station'] for e in l['feststellungen'] if e['code'] == 'BCA']
            anschluesse += len(stationen)
            for a, b in zip(stationen, stationen[1:]):
                self.assertGreaterEqual(b - a, gross.ABZWEIG_ABSTAND, '%s: Anschlüsse bei %.2f und %.2f m' % (l['id'], a, b))
        self.assertGreater(anschluesse, 10)

    def test_die_leitung_mit_vielen_behaelt_ihre_feststellungen(self):
        zahlen = sorted(len(l['feststellungen']) for l in self.projekt['leitungen'])
        self.assertEqual(zahlen[-1], 20000)


if __name__ == '__main__':
    unittest.main()
