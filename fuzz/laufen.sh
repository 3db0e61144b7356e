#!/usr/bin/env bash
# Baut die Fuzz-Ziele (clang, libFuzzer, ASan, UBSan) in build-fuzz/, erzeugt die
# Startkorpora und lässt jedes Ziel SEKUNDEN lang laufen; gibt je Ziel Ausführungen
# und Ausführungen pro Sekunde aus. Rückgabe 1, wenn ein Ziel abstürzt.
#
# Aufruf: fuzz/laufen.sh [-p PARALLEL] SEKUNDEN [ZIEL …]
#   -p N   höchstens N Ziele zugleich (Vorgabe 1; die Maschine teilen sich mehrere)
#   ZIEL   z. B. verzeichnis_fuzz; ohne Angabe alle
# Umgebung: VL_FUZZ_CXX (Vorgabe clang++-16), VL_FUZZ_BAU (Vorgabe build-fuzz/),
#           VL_BAU (Hauptbau mit vl3d-pack für eine Saat; Vorgabe build/)
set -euo pipefail
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
parallel=1
if [ "${1:-}" = "-p" ]; then
  parallel="$2"
  shift 2
fi
if [ $# -lt 1 ] || ! [[ "$1" =~ ^[0-9]+$ ]]; then
  echo "Aufruf: fuzz/laufen.sh [-p PARALLEL] SEKUNDEN [ZIEL …]" >&2
  exit 2
fi
sekunden="$1"
shift
bau="${VL_FUZZ_BAU:-$wurzel/build-fuzz}"
cxx="${VL_FUZZ_CXX:-clang++-16}"
if ! command -v "$cxx" >/dev/null 2>&1; then
  echo "$cxx fehlt (scripts/einrichten.sh installiert clang-16 und libclang-rt-16-dev)" >&2
  exit 1
fi

cmake -S "$wurzel/fuzz" -B "$bau" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
nice -n 10 ninja -C "$bau" >/dev/null

# Startkorpora bei jedem Lauf neu; die gefundenen Eingaben wachsen in korpus/ weiter.
pack="${VL_BAU:-$wurzel/build}/src/werkzeuge/vl3d-pack"
packschalter=()
if [ -x "$pack" ]; then
  packschalter=(--vl3d-pack "$pack")
else
  echo "Hinweis: $pack fehlt, keine Saat von vl3d-pack" >&2
fi
endung="$(sed -n 's/^VL_ORDOVAN_HOSTENDUNG:STRING=//p' "$bau/CMakeCache.txt")"
python3 "$wurzel/fuzz/saat_erzeugen.py" "$bau/saat" "${packschalter[@]}" --hostendung "$endung"

if [ $# -gt 0 ]; then
  ziele=("$@")
else
  mapfile -t ziele < <(grep -v '^$' "$bau/ziele.txt")
fi

# Eigene Schalter je Ziel: ganze Container brauchen mehr als 64 KiB (längster Kommentar).
schalter() {
  case "$1" in
    verzeichnis_fuzz) echo "-max_len=140000 -use_value_profile=1" ;;
    lesedienst_fuzz) echo "-max_len=4096" ;;
    *) echo "-max_len=4096" ;;
  esac
}

lauf() {
  local ziel="$1"
  local korpus="$bau/korpus/$ziel" funde="$bau/funde" log="$bau/logs/$ziel.log"
  mkdir -p "$korpus" "$funde" "$bau/logs"
  local woerter=()
  [ -f "$wurzel/fuzz/$ziel.dict" ] && woerter=(-dict="$wurzel/fuzz/$ziel.dict")
  local anfang ende rc=0
  anfang=$(date +%s.%N)
  # shellcheck disable=SC2046
  nice -n 10 "$bau/$ziel" -max_total_time="$sekunden" -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$funde/$ziel-" "${woerter[@]}" $(schalter "$ziel") \
    "$korpus" "$bau/saat/$ziel" >"$log" 2>&1 || rc=$?
  ende=$(date +%s.%N)
  local ausf stand
  ausf=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)
  # Abdeckung (Kanten, Merkmale) und Korpus aus der letzten Statuszeile von libFuzzer.
  stand=$(grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [0-9]+' "$log" | tail -1)
  awk -v z="$ziel" -v a="$anfang" -v e="$ende" -v n="${ausf:-0}" -v s="$stand" -v rc="$rc" 'BEGIN {
      d = e - a
      printf "%-18s %12d Ausführungen in %6.0f s = %9.0f/s  %s%s\n", z, n, d, n / d, s,
             rc == 0 ? "" : "  ABSTURZ"
    }'
  if [ "$rc" -ne 0 ]; then
    grep -E "Prüfung verletzt|ERROR: |SUMMARY|^artifact_prefix|Test unit written" "$log" | head -8 | sed 's/^/    /'
    echo "    Protokoll: $log"
  fi
  return "$rc"
}

echo "Fuzzing: ${#ziele[@]} Ziele je ${sekunden} s, höchstens $parallel zugleich ($cxx)"
status=0
laufend=0
for ziel in "${ziele[@]}"; do
  if [ "$laufend" -ge "$parallel" ]; then
    wait -n || status=1
    laufend=$((laufend - 1))
  fi
  lauf "$ziel" &
  laufend=$((laufend + 1))
done
while [ "$laufend" -gt 0 ]; do
  wait -n || status=1
  laufend=$((laufend - 1))
done
exit "$status"
