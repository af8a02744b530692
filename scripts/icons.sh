#!/usr/bin/env bash
# Renders the application icon, packaging/icons/tessarin.svg, into the PNG
# sizes that are installed beside it and into the window icon of app/qt. Run it
# after changing the SVG and commit the pictures it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh librsvg2-bin
svg=packaging/icons/tessarin.svg
for size in 16 24 32 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" "$svg" -o "packaging/icons/tessarin-$size.png"
done
cp packaging/icons/tessarin-128.png app/qt/tessarin_icon.png
