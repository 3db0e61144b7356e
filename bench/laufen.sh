#!/usr/bin/env bash
# Baut alle Messprogramme aus bench/ in einem eigenen Bauordner (Release mit
# Debug-Infos, ohne Sanitizer) und führt jedes nacheinander aus, danach die
# Seitenmessungen (bench/seite_*.mjs) in Chromium und der Start der Shell (bench/start_fenster.mjs).
# Aufruf: bench/laufen.sh [BAUORDNER]   (Vorgabe: build-bench/)
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
bau="${1:-$wurzel/build-bench}"

cmake -S "$wurzel" -B "$bau" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVL_SANITIZE=OFF -DVL_NUR_KERN=OFF >/dev/null
# vl-serve und vl3d-pack brauchen die Seitenmessungen, velorin-viewer und demo.vl3d die Startmessung.
ninja -C "$bau" messungen vl-serve vl3d-pack velorin-viewer demo >/dev/null

echo "Maschine: $(nproc) Kerne, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(date '+%Y-%m-%d %H:%M')"
status=0
# Dauer jeder Messung in Sekunden (Wanduhr), nach ihrer Ausgabe als eigene Zeile; die Summe am Ende.
beginn_alle=$SECONDS
dauer() { echo "Dauer: $(( SECONDS - $1 )) s"; }
# Damit der ganze Lauf unter 30 Minuten bleibt: weniger Wiederholungen, wo jede ein Bild des großen
# Projekts kostet (unter SwiftShader 2–3 s), und die Last halb so lange. Gemessen wird dasselbe; die
# Vorgaben der Skripte bleiben für einen Lauf mit allen Wiederholungen (Dauern in bench/VERLAUF.md).
argumente_fuer() {
  case "$1" in
    last_bench) echo "-s 30" ;;
    seite_auswahl.mjs | seite_inspektion.mjs | seite_netz.mjs) echo "-n 10" ;;
  esac
}
liste="$bau/bench/messungen.txt"
if [ ! -s "$liste" ]; then
  echo "Keine Messprogramme gebaut (libzip fehlt? pkg-config libzip)" >&2
  status=1
else
  while IFS= read -r programm; do
    [ -n "$programm" ] || continue
    echo
    echo "=== $(basename "$programm")"
    t=$SECONDS
    # shellcheck disable=SC2046 # die Argumente sind einzelne Wörter
    "$programm" $(argumente_fuer "$(basename "$programm")") </dev/null || status=1
    dauer "$t"
  done <"$liste"
fi

# Seitenmessungen: Node, playwright-core und @zip.js/zip.js aus node_modules, Chromium aus Debian.
if ! command -v node >/dev/null 2>&1 || [ ! -d "$wurzel/node_modules/playwright-core" ] ||
   [ ! -d "$wurzel/node_modules/@zip.js/zip.js" ] || [ ! -x /usr/bin/chromium ]; then
  echo "Seitenmessungen übersprungen: node, node_modules oder /usr/bin/chromium fehlt (scripts/einrichten.sh)" >&2
  exit 1
fi
for skript in "$wurzel"/bench/seite_*.mjs; do
  echo
  echo "=== $(basename "$skript")"
  t=$SECONDS
  # shellcheck disable=SC2046
  VL_BAU="$bau" node "$skript" $(argumente_fuer "$(basename "$skript")") </dev/null || status=1
  dauer "$t"
done

# Start bis zum ersten Bild: die Shell unter Xvfb (über WebKitWebDriver) gegen Chromium.
echo
echo "=== start_fenster.mjs"
if ! command -v Xvfb >/dev/null 2>&1 || ! command -v WebKitWebDriver >/dev/null 2>&1; then
  echo "Startmessung übersprungen: Xvfb oder WebKitWebDriver fehlt (scripts/einrichten.sh)" >&2
  status=1
else
  t=$SECONDS
  VL_BAU="$bau" node "$wurzel/bench/start_fenster.mjs" </dev/null || status=1
  dauer "$t"
  # Dasselbe für jeden Start nach dem ersten: Registry von GStreamer und Shader von Mesa liegen schon im Cache.
  echo
  echo "=== start_fenster.mjs -c"
  t=$SECONDS
  VL_BAU="$bau" node "$wurzel/bench/start_fenster.mjs" -c </dev/null || status=1
  dauer "$t"
fi
echo
echo "Alle Messungen zusammen: $(( SECONDS - beginn_alle )) s"
exit "$status"
