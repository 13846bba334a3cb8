#!/usr/bin/env bash
# Seeds the pack reader with packs written by Info-ZIP and 7-Zip, when they are installed.
set -euo pipefail
out=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '\002\000A.BMP\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\005\000\000\000\000\000\000\000\001\000\000\00012345' >"$work/DATA"
cd "$work"
pw=QqVvBbXxJjHhGgYy
if command -v zip >/dev/null; then
  zip -q -e -P "$pw" -9 "$out/infozip.QVK" DATA
  zip -q -e -P "$pw" -0 "$out/infozip-stored.QVK" DATA
  zip -q -e -P "$pw" -9 - - <DATA >"$out/infozip-stream.QVK"
fi
if command -v 7z >/dev/null; then
  7z a -tzip -mem=ZipCrypto -p"$pw" "$out/7zip.QVK" DATA >/dev/null
fi
