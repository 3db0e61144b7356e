#!/usr/bin/env bash
# Baut alles und führt jeden Test aus, alle über CTest: Kern, Werkzeuge und Import, die Seitentests
# in Chromium (Label seite), die Fenstertests der Shell unter Xvfb (Label fenster), dann die
# Kerntests noch einmal mit AddressSanitizer und UBSan und zuletzt jedes Fuzz-Ziel kurz (12 s).
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
"$wurzel/scripts/bauen.sh"
python3 "$wurzel/beispiele/erzeugen/pruefen.py" "$wurzel/beispiele/demo"
python3 -m unittest discover -s "$wurzel/beispiele/erzeugen" -p 'test_*.py'
# Erst Kern, Werkzeuge und Import parallel, dann die Seitentests und die Fenstertests je Datei
# nacheinander; eine Datei, die hängt, beendet CTest nach ihrer Frist samt Browser und Xvfb.
ctest --test-dir "$wurzel/build" --output-on-failure -j "$(nproc)" -LE 'seite|fenster'
ctest --test-dir "$wurzel/build" --output-on-failure -L seite
ctest --test-dir "$wurzel/build" --output-on-failure -L fenster

cmake -S "$wurzel" -B "$wurzel/build-san" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVL_SANITIZE=ON -DVL_NUR_KERN=ON >/dev/null
ninja -C "$wurzel/build-san"
ctest --test-dir "$wurzel/build-san" --output-on-failure -j "$(nproc)"
# Der lange Lauf steht in fuzz/README.md.
VL_BAU="$wurzel/build" "$wurzel/fuzz/laufen.sh" 12
echo "Alle Tests bestanden."
