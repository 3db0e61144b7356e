#!/usr/bin/env bash
# Installiert, was Bau, Tests und Demo brauchen (Debian 12, als root). Mehrfach aufrufbar:
# vorhandene Pakete bleiben unberührt, die Paketquellen werden nur bei Bedarf gelesen.
set -euo pipefail

pakete=(
  # Bau
  g++ cmake ninja-build pkg-config ccache
  nlohmann-json3-dev libmicrohttpd-dev libsodium-dev zlib1g-dev libbrotli-dev libcurl4-openssl-dev libssl-dev
  # Tests und Messungen (ps aus procps, sha256sum und timeout aus coreutils)
  googletest libgtest-dev libzip-dev zip unzip python3 curl chromium fonts-dejavu-core fonts-noto-color-emoji
  procps coreutils
  # Signierte Aktualisierungen: echter Signierer für die Testschlüssel
  minisign
  # ISYBAU-Import: XML-Leser; Filme ins H.264-MP4 wandeln und die Demomedien erzeugen
  libxml2-dev ffmpeg
  # Ordovan-Links gegen einen echten Server, auch mit https und einer eigenen Test-CA
  nginx openssl
  # Fuzz-Ziele (libFuzzer): clang 16, denn clang 14 übersetzt std::expected aus libstdc++ 12 nicht
  clang-16 libclang-rt-16-dev
  # Prüfsummen der Seite in WebAssembly (SIMD): clang 16 mit seinem wasm-ld
  lld-16
  # Fenster des Viewers: WebKitGTK mit H.264 über GStreamer; im Test unter Xvfb,
  # gesteuert über WebKitWebDriver, geprüft mit xprop und Bildschirmfotos (import, convert);
  # die eigenen Dialoge des Programms beantwortet der Test mit Tasten wie ein Mensch (xdotool)
  libwebkit2gtk-4.1-dev gstreamer1.0-libav gstreamer1.0-plugins-good
  xvfb xauth webkit2gtk-driver x11-utils x11-apps imagemagick xdotool
  # Debian-Paket und Desktop: bauen (dpkg-shlibdeps), prüfen (lintian, desktop-file-validate,
  # appstreamcli) und im Test echt installieren und öffnen (xdg-mime mit mimetype, gio, Caches)
  dpkg-dev lintian desktop-file-utils appstream xdg-utils libfile-mimeinfo-perl
  shared-mime-info libglib2.0-bin gtk-update-icon-cache hicolor-icon-theme man-db
)
# Node.js bringt die Maschine meist schon mit; sonst das aus Debian.
command -v node >/dev/null 2>&1 || pakete+=(nodejs)
command -v npm >/dev/null 2>&1 || pakete+=(npm)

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
  # Pakete mit Diensten (nginx lauschte sonst auf Port 80 aller Adressen) werden nur installiert,
  # nicht gestartet: die Tests starten ihre eigenen Server auf 127.0.0.1.
  richtlinie=/usr/sbin/policy-rc.d
  if [ ! -e "$richtlinie" ]; then
    printf '#!/bin/sh\nexit 101\n' >"$richtlinie"
    chmod +x "$richtlinie"
    trap 'rm -f "$richtlinie"' EXIT
  fi
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${fehlend[@]}"
fi

# Pakete der Browser-Tests aus der npm-Registry, genau nach package-lock.json; nie ein Browser-Download.
wurzel="$(cd "$(dirname "$0")/.." && pwd)"
stempel="$wurzel/node_modules/.vl-lock"
if ! cmp -s "$wurzel/package-lock.json" "$stempel"; then
  (cd "$wurzel" && npm ci --no-audit --no-fund --omit=optional)
  cp "$wurzel/package-lock.json" "$stempel"
fi
