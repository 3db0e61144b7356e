#!/usr/bin/env bash
# Zeichnet das Programmsymbol (Blick in ein Rohr, daneben der Punkt aus dem Kopf der Seite)
# mit ImageMagick in den Größen, die das Fenster anbietet. Einmal ausgeführt; die PNGs liegen bei.
set -euo pipefail
cd "$(dirname "$0")"
/usr/bin/convert -size 1024x1024 xc:none \
  -fill '#0f2236' -draw 'roundrectangle 32,32 991,991 192,192' \
  -fill '#3ad1b0' -draw 'circle 512,528 512,192' \
  -fill '#143a56' -draw 'circle 512,528 512,264' \
  -fill '#0b1a2a' -draw 'circle 512,528 512,360' \
  -fill '#07111d' -draw 'circle 512,528 512,432' \
  -fill '#0f2236' -draw 'circle 784,240 784,128' \
  -fill '#3ad1b0' -draw 'circle 784,240 784,160' \
  /tmp/vl-symbol-gross.png
for g in 16 24 32 48 64 128 256; do
  /usr/bin/convert /tmp/vl-symbol-gross.png -filter Lanczos -resize "${g}x${g}" -strip "PNG32:$g.png"
done
rm /tmp/vl-symbol-gross.png

# Die Symboldateien der Installation unter icons/: PNGs, ICO für Windows, ICNS (PNG-Einträge ic07/ic08).
icons=../../../icons
mkdir -p "$icons"
cp 32.png "$icons/32x32.png"
cp 128.png "$icons/128x128.png"
cp 256.png "$icons/128x128@2x.png"
/usr/bin/convert 16.png 24.png 32.png 48.png 64.png 256.png "$icons/icon.ico"
python3 - "$icons/icon.icns" <<'PY'
import struct, sys
eintraege = b''.join(typ + struct.pack('>I', 8 + len(d)) + d
                     for typ, d in ((b'ic07', open('128.png', 'rb').read()), (b'ic08', open('256.png', 'rb').read())))
open(sys.argv[1], 'wb').write(b'icns' + struct.pack('>I', 8 + len(eintraege)) + eintraege)
PY
