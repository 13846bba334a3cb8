#!/usr/bin/env bash
# Fails when a translation file in translations/ no longer matches the window's texts: lupdate
# reads src/ui and src/widgets into a copy of each file, and the copy must equal the file.
# Usage: scripts/check-translations.sh          (check)
#        scripts/check-translations.sh --update (bring the files up to date)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
# Qt 6's own: /usr/bin/lupdate may be qtchooser's, which picks Qt 5's.
qt6_lupdate=/usr/lib/qt6/bin/lupdate
[ -x "$qt6_lupdate" ] || qt6_lupdate=$(command -v lupdate || echo lupdate)
lupdate=${LUPDATE:-$qt6_lupdate}
options=(-silent -no-obsolete -locations none -extensions cpp,h -I src)
status=0
for ts in translations/*.ts; do
  if [ "${1:-}" = --update ]; then
    "$lupdate" "${options[@]}" src/ui src/widgets -ts "$ts"
    continue
  fi
  copy=$(mktemp --suffix=.ts)
  cp "$ts" "$copy"
  "$lupdate" "${options[@]}" src/ui src/widgets -ts "$copy" >/dev/null
  if ! diff -u "$ts" "$copy"; then
    echo "$ts is out of date: run scripts/check-translations.sh --update and translate" >&2
    status=1
  fi
  if grep -q 'type="unfinished"' "$copy"; then
    echo "$ts has untranslated texts" >&2
    status=1
  fi
  rm -f "$copy"
done
if [ "${1:-}" != --update ] && [ "$status" = 0 ]; then
  echo "check-translations: the translations match the window's texts"
fi
exit "$status"
