#!/usr/bin/env bash
# The release notes have one source, NEWS.md; this makes the Debian changelog and the metainfo's
# <releases> from it.
# Usage: scripts/release-notes.sh changelog|releases|update|check
#   changelog  prints the Debian changelog
#   releases   prints the metainfo's <releases> element
#   update     writes packaging/debian/changelog and the <releases> of the metainfo
#   check      exits 1 when either of them is not what NEWS.md gives
# NEWS.md holds one section per version, newest first: a heading "## VERSION (YYYY-MM-DD)", a
# paragraph, then items that begin with "- " (continued by indented lines). `code` is written
# without its backticks.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
news="$root/NEWS.md"
changelog="$root/packaging/debian/changelog"
metainfo="$root/packaging/io.github.ostrel.TarvanixDataEX.metainfo.xml"
package=tarvanix-data-ex

fail() {
  echo "release-notes: $*" >&2
  exit 1
}

# NEWS.md as records, one a line: "R<TAB>VERSION<TAB>DATE", "P<TAB>PARAGRAPH", "I<TAB>ITEM".
records() {
  awk '
    function flush() {
      if (text != "") { gsub(/`/, "", text); print kind "\t" text }
      text = ""
    }
    /^## / {
      flush()
      if (!match($0, /^## [^ ]+ \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]\)$/)) {
        print "NEWS.md:" NR ": a version heading is \"## VERSION (YYYY-MM-DD)\"" > "/dev/stderr"
        bad = 1
        exit 1
      }
      split($0, words, " ")
      date = words[3]
      gsub(/[()]/, "", date)
      print "R\t" words[2] "\t" date
      inside = 1
      next
    }
    !inside { next }
    /^[ \t]*$/ { flush(); next }
    /^- / { flush(); kind = "I"; text = substr($0, 3); next }
    /^  / && kind == "I" && text != "" { sub(/^ +/, ""); text = text " " $0; next }
    { if (text == "") { kind = "P"; text = $0 } else text = text " " $0 }
    END { if (!bad) flush() }
  ' "$news"
}

maintainer() {
  sed -n 's/^set(TARVEX_PACKAGE_MAINTAINER "\(.*\)"$/\1/p' "$root/packaging/CMakeLists.txt"
}

# One changelog item: "  * " and the text wrapped at 78 columns, continued under it.
changelog_item() {
  printf '%s\n' "$1" | fold -s -w 74 | sed 's/ *$//' | sed '1s/^/  * /; 2,$s/^/    /'
}

print_changelog() {
  local who version="" date="" kind text rest
  who=$(maintainer)
  [[ -n $who ]] || fail "no TARVEX_PACKAGE_MAINTAINER in packaging/CMakeLists.txt"
  end_entry() {
    [[ -n $version ]] || return 0
    printf '\n -- %s  %s\n' "$who" "$(LC_ALL=C date -u -R -d "$date")"
  }
  while IFS=$'\t' read -r kind text rest; do
    case $kind in
      R)
        if [[ -n $version ]]; then end_entry && echo; fi
        version=$text date=$rest
        printf '%s (%s) unstable; urgency=medium\n\n' "$package" "$version"
        ;;
      P | I) changelog_item "$text" ;;
    esac
  done < <(records)
  end_entry
}

xml_text() {
  sed -e 's/&/\&amp;/g' -e 's/</\&lt;/g' -e 's/>/\&gt;/g' <<<"$1"
}

print_releases() {
  local open="" kind text rest
  echo "  <releases>"
  close_release() {
    [[ -n $open ]] || return 0
    [[ $open == list ]] && echo "        </ul>"
    echo "      </description>"
    echo "    </release>"
  }
  while IFS=$'\t' read -r kind text rest; do
    case $kind in
      R)
        close_release
        echo "    <release version=\"$text\" date=\"$rest\">"
        echo "      <description>"
        open=release
        ;;
      P)
        [[ $open == list ]] && { echo "        </ul>"; open=release; }
        echo "        <p>$(xml_text "$text")</p>"
        ;;
      I)
        [[ $open == list ]] || { echo "        <ul>"; open=list; }
        echo "          <li>$(xml_text "$text")</li>"
        ;;
    esac
  done < <(records)
  close_release
  echo "  </releases>"
}

# The metainfo with its <releases> element (from "  <releases>" to "  </releases>") replaced.
metainfo_with_releases() {
  local releases
  releases=$(print_releases)
  grep -q '^  <releases>$' "$metainfo" && grep -q '^  </releases>$' "$metainfo" ||
    fail "the metainfo has no <releases> element of its own lines"
  awk -v releases="$releases" '
    /^  <releases>$/ { print releases; skip = 1; next }
    /^  <\/releases>$/ { skip = 0; next }
    !skip { print }
  ' "$metainfo"
}

[[ $# -eq 1 ]] || fail "usage: scripts/release-notes.sh changelog|releases|update|check"
records >/dev/null || fail "NEWS.md cannot be read"
case $1 in
  changelog) print_changelog ;;
  releases) print_releases ;;
  update)
    print_changelog >"$changelog.new" && mv "$changelog.new" "$changelog"
    metainfo_with_releases >"$metainfo.new" && mv "$metainfo.new" "$metainfo"
    ;;
  check)
    status=0
    diff -u "$changelog" <(print_changelog) ||
      { echo "release-notes: packaging/debian/changelog is not what NEWS.md gives" >&2; status=1; }
    diff -u "$metainfo" <(metainfo_with_releases) ||
      { echo "release-notes: the metainfo's <releases> are not what NEWS.md gives" >&2; status=1; }
    [[ $status -eq 0 ]] && echo "release-notes: the changelog and the metainfo follow NEWS.md"
    exit $status
    ;;
  *) fail "usage: scripts/release-notes.sh changelog|releases|update|check" ;;
esac
