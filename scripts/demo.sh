#!/usr/bin/env bash
# Baut alles und öffnet das Demoprojekt im Fenster des Viewers.
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
"$wurzel/scripts/bauen.sh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # Ohne grafische Sitzung bleibt nur das Inhaltsverzeichnis.
  echo "Keine grafische Anzeige – zeige das Inhaltsverzeichnis des Demoprojekts:" >&2
  exec "$wurzel/build/src/werkzeuge/vl3d-ls" "$wurzel/build/beispiele/demo.vl3d"
fi
exec "$wurzel/build/src/shell/velorin-viewer" "$wurzel/build/beispiele/demo.vl3d"
