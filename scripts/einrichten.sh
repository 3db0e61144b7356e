#!/usr/bin/env bash
# Installiert, was Bau, Tests und Demo brauchen (Debian 12, als root). Mehrfach aufrufbar:
# vorhandene Pakete bleiben unberührt, die Paketquellen werden nur bei Bedarf gelesen.
set -euo pipefail

pakete=(
  # Bau
  g++ cmake ninja-build pkg-config
  nlohmann-json3-dev libmicrohttpd-dev libsodium-dev zlib1g-dev
  # Tests und Messungen
  googletest libgtest-dev libzip-dev zip unzip python3 curl
)

fehlend=()
for p in "${pakete[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Abbrev}' "$p" 2>/dev/null | grep -q '^ii'; then
    fehlend+=("$p")
  fi
done

if ((${#fehlend[@]})); then
  echo "Installiere: ${fehlend[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Bitte als root aufrufen (fehlende Pakete: ${fehlend[*]})" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${fehlend[@]}"
fi
