#!/usr/bin/env bash
# Richtet die Abhängigkeiten ein und baut alles in build/ (Release mit Debug-Infos).
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
"$wurzel/scripts/einrichten.sh"
cmake -S "$wurzel" -B "$wurzel/build" -G Ninja >/dev/null
ninja -C "$wurzel/build"
