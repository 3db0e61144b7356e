#!/usr/bin/env bash
# Baut alles und öffnet das Demoprojekt im Fenster des Viewers; ohne grafische Sitzung stellt vl-serve
# es für einen Browser bereit. Mit VL_BAU=ORDNER zeigt es einen fertigen Bau, ohne zu bauen.
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
if [ -n "${VL_BAU:-}" ]; then
  bau="$VL_BAU"
else
  "$wurzel/scripts/bauen.sh"
  bau="$wurzel/build"
fi
demo="$bau/beispiele/demo.vl3d"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # vl-serve nennt seine Adresse als erste Zeile, sobald er lauscht, und läuft bis Strg+C.
  coproc dienst { exec "$bau/src/werkzeuge/vl-serve" "$demo"; }
  dienstPid="$dienst_PID"
  trap 'kill "$dienstPid" 2>/dev/null || true' INT TERM EXIT
  if ! read -r adresse <&"${dienst[0]}"; then
    wait "$dienstPid"  # vl-serve lauscht nicht; seine Meldung steht auf stderr
    exit 1
  fi
  echo "Keine grafische Anzeige – das Demoprojekt im Browser öffnen (Ende mit Strg+C):" >&2
  echo "${adresse}#app"
  wait "$dienstPid"
  exit
fi
exec "$bau/src/shell/velorin-viewer" "$demo"
