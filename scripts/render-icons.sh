#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/hicolor/scalable/apps/tarvanix-data-ex.svg) into the
# PNG sizes of the hicolor theme beside it. Run it after changing the SVG and commit the PNGs; the
# build only copies them. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icons="$root/packaging/icons/hicolor"
svg="$icons/scalable/apps/tarvanix-data-ex.svg"
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing; install the Debian package librsvg2-bin" >&2
  exit 1
fi
for size in 16 22 24 32 48 64 128 256; do
  mkdir -p "$icons/${size}x${size}/apps"
  rsvg-convert --width "$size" --height "$size" --format png "$svg" \
    --output "$icons/${size}x${size}/apps/tarvanix-data-ex.png"
done
echo "render-icons: wrote the PNGs under $icons"
