#!/usr/bin/env bash
# Renders the program's icon (packaging/icons/hicolor/scalable/apps/tarvanix-data-ex.svg) and the
# archives' file icon (scalable/mimetypes/application-x-tarvanix-war-archive.svg) into the PNG
# sizes of the hicolor theme beside them. Run it after changing the SVG and commit the PNGs; the
# build only copies them. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
icons="$root/packaging/icons/hicolor"
if ! command -v rsvg-convert >/dev/null; then
  echo "render-icons: rsvg-convert is missing; install the Debian package librsvg2-bin" >&2
  exit 1
fi
for icon in apps/tarvanix-data-ex mimetypes/application-x-tarvanix-war-archive; do
  for size in 16 22 24 32 48 64 128 256; do
    mkdir -p "$icons/${size}x${size}/$(dirname "$icon")"
    rsvg-convert --width "$size" --height "$size" --format png "$icons/scalable/$icon.svg" \
      --output "$icons/${size}x${size}/$icon.png"
  done
done
echo "render-icons: wrote the PNGs under $icons"
