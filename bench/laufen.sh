#!/usr/bin/env bash
# Baut alle Messprogramme aus bench/ in einem eigenen Bauordner (Release mit
# Debug-Infos, ohne Sanitizer) und führt jedes nacheinander aus.
# Aufruf: bench/laufen.sh [BAUORDNER]   (Vorgabe: build-bench/)
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
bau="${1:-$wurzel/build-bench}"

cmake -S "$wurzel" -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVL_SANITIZE=OFF -DVL_NUR_KERN=OFF >/dev/null
ninja -C "$bau" messungen >/dev/null

liste="$bau/bench/messungen.txt"
if [ ! -s "$liste" ]; then
  echo "Keine Messprogramme gebaut (libzip fehlt? pkg-config libzip)" >&2
  exit 1
fi

echo "Maschine: $(nproc) Kerne, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(date '+%Y-%m-%d %H:%M')"
status=0
while IFS= read -r programm; do
  [ -n "$programm" ] || continue
  echo
  echo "=== $(basename "$programm")"
  "$programm" </dev/null || status=1
done <"$liste"
exit "$status"
