#!/usr/bin/env bash
# Baut alles und führt jeden Test aus: CTest im normalen Bau, die Seitentests in
# Chromium, die Fenstertests der Shell unter Xvfb, dann die Kerntests noch einmal
# mit AddressSanitizer und UBSan und zuletzt jedes Fuzz-Ziel kurz (12 s).
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
"$wurzel/scripts/bauen.sh"
python3 "$wurzel/beispiele/erzeugen/pruefen.py" "$wurzel/beispiele/demo"
python3 -m unittest discover -s "$wurzel/beispiele/erzeugen" -p 'test_*.py'
ctest --test-dir "$wurzel/build" --output-on-failure -j "$(nproc)"
VL_BAU="$wurzel/build" node --test --test-concurrency=1 --test-timeout=300000 "$wurzel"/tests/viewer/*.test.mjs
VL_BAU="$wurzel/build" node --test --test-concurrency=1 --test-timeout=300000 "$wurzel"/tests/shell/*.test.mjs

cmake -S "$wurzel" -B "$wurzel/build-san" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DVL_SANITIZE=ON -DVL_NUR_KERN=ON >/dev/null
ninja -C "$wurzel/build-san"
ctest --test-dir "$wurzel/build-san" --output-on-failure -j "$(nproc)"
# Der lange Lauf steht in fuzz/README.md.
VL_BAU="$wurzel/build" "$wurzel/fuzz/laufen.sh" 12
echo "Alle Tests bestanden."
