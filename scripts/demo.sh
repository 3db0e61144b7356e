#!/usr/bin/env bash
# Baut alles und zeigt das Demoprojekt.
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
"$wurzel/scripts/bauen.sh"
"$wurzel/build/src/werkzeuge/vl3d-ls" "$wurzel/build/beispiele/demo.vl3d"
