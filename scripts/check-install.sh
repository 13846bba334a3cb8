#!/usr/bin/env bash
# Checks what the project installs and the Debian package made from it:
#  1. builds the package with scripts/package.sh into BUILD_DIR (default build-package);
#  2. installs the same build with `cmake --install` into a staging folder and checks that every
#     file is there, the screenshots the metainfo names, the release notes made from NEWS.md,
#     then desktop-file-validate, appstreamcli validate and the MIME type;
#  3. lintian --pedantic on the .deb: nothing but the tags packaging/debian/lintian-overrides
#     explains;
#  4. builds the package a second time in BUILD_DIR-again and compares: the same bytes;
#  5. configures a packager's plain build (no options) with and without GoogleTest;
#  6. installs the .deb with dpkg, runs the installed tarvex --help and starts the installed window
#     offscreen, then removes the package again, leaving the machine as it was.
# Step 6 needs root (or sudo). Usage: scripts/check-install.sh [BUILD_DIR]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-package"}
package=tarvanix-data-ex

fail() {
  echo >&2
  echo "check-install: FAILED: $*" >&2
  exit 1
}
step() {
  echo
  echo "== check-install: $*"
}

for tool in desktop-file-validate appstreamcli update-mime-database lintian dpkg file gzip strings; do
  command -v "$tool" >/dev/null ||
    fail "$tool is missing (Debian packages: desktop-file-utils appstream shared-mime-info lintian dpkg-dev file)"
done
if [[ $(id -u) -eq 0 ]]; then
  as_root=()
elif command -v sudo >/dev/null; then
  as_root=(sudo)
else
  fail "installing the package needs root; run as root: scripts/check-install.sh $*"
fi
# The package goes onto this machine and off again: only when it is not there already.
found=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
if [[ -n $found && $found != *not-installed ]]; then
  fail "the package $package is on this machine already ($found); remove it first: dpkg --purge $package"
fi
for program in /usr/bin/tarvanix-data-ex /usr/bin/tarvex /usr/libexec/tarvex; do
  [[ ! -e $program ]] || fail "$program exists outside the package; remove it first"
done

# dpkg, waiting up to two minutes while another dpkg or apt holds its lock.
as_root_dpkg() {
  local try output
  for try in $(seq 60); do
    if output=$("${as_root[@]}" dpkg "$@" 2>&1); then
      echo "$output"
      return 0
    fi
    if ! grep -q 'lock' <<<"$output"; then
      echo "$output" >&2
      return 1
    fi
    sleep 2
  done
  echo "$output" >&2
  return 1
}

work=$(mktemp -d)
installed=0
cleanup() {
  if [[ $installed -eq 1 ]]; then
    echo "check-install: removing the package again"
    as_root_dpkg --purge "$package" >/dev/null || echo "check-install: dpkg --purge $package failed" >&2
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# The metainfo names every screenshot in docs/screenshots, and only those, each with a caption
# and its size, at the homepage's address plus its path in the repository; the README shows one.
check_screenshots() {
  step "the screenshots"
  local metainfo="$share/metainfo/io.github.ostrel.TarvanixDataEX.metainfo.xml" homepage line
  local url name width height named=() shot
  homepage=$(sed -n 's|^ *<url type="homepage">\(.*\)</url>$|\1|p' "$metainfo")
  [[ -n $homepage ]] || fail "the metainfo has no homepage"
  [[ $(grep -c '<screenshot[ >]' "$metainfo") -eq $(grep -c '<caption>.\+</caption>' "$metainfo") ]] ||
    fail "a screenshot in the metainfo has no caption"
  while read -r line; do
    url=$(sed 's|.*>\(.*\)</image>.*|\1|' <<<"$line")
    width=$(sed -n 's|.* width="\([0-9]*\)".*|\1|p' <<<"$line")
    height=$(sed -n 's|.* height="\([0-9]*\)".*|\1|p' <<<"$line")
    [[ $url == "${homepage}docs/screenshots/"* ]] ||
      fail "the screenshot $url is not at ${homepage}docs/screenshots/"
    name=${url#"${homepage}docs/screenshots/"}
    shot="$root/docs/screenshots/$name"
    [[ -f $shot ]] || fail "the metainfo names $url, but docs/screenshots has no $name"
    file -b "$shot" | grep -q "^PNG image data, $width x $height," ||
      fail "docs/screenshots/$name is not a $width x $height PNG, as the metainfo says: $(file -b "$shot")"
    named+=("$name")
  done < <(grep '<image' "$metainfo")
  [[ ${#named[@]} -gt 0 ]] || fail "the metainfo names no screenshot"
  for shot in "$root"/docs/screenshots/*; do
    [[ " ${named[*]} " == *" $(basename "$shot") "* ]] ||
      fail "the metainfo does not name docs/screenshots/$(basename "$shot")"
  done
  name=$(sed -n 's|.*](docs/screenshots/\([^)]*\)).*|\1|p' "$root/README.md" | head -n 1)
  [[ -n $name && -f $root/docs/screenshots/$name ]] || fail "the README shows no screenshot of docs/screenshots"
  echo "check-install: the metainfo names the ${#named[@]} screenshots, the README shows $name"
}

# The package's changelog is the one made from NEWS.md, and dpkg reads it as the package's.
check_release_notes() {
  step "the release notes"
  zcat "$share/doc/$package/changelog.gz" | cmp -s - "$root/packaging/debian/changelog" ||
    fail "the installed changelog is not packaging/debian/changelog"
  if command -v dpkg-parsechangelog >/dev/null; then
    zcat "$share/doc/$package/changelog.gz" >"$work/changelog"
    [[ $(dpkg-parsechangelog -l "$work/changelog" -S Version) == "$version" ]] ||
      fail "dpkg-parsechangelog does not read version $version from the changelog"
    echo "check-install: dpkg-parsechangelog reads version $version"
  fi
}

step "the release notes follow NEWS.md"
# Before the package is built, which brings them up to date: what is committed must follow it.
"$root/scripts/release-notes.sh" check ||
  fail "the release notes do not follow NEWS.md: run scripts/release-notes.sh update"

step "building the package"
# package.sh takes both builds' file times from the last commit.
"$root/scripts/package.sh" "$build_dir" || fail "scripts/package.sh failed"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
deb="$build_dir/${package}_${version}_$(dpkg --print-architecture).deb"
[[ -n $version && -f $deb ]] || fail "scripts/package.sh wrote no package ($deb)"

step "cmake --install into a staging folder"
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build_dir" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log"; fail "cmake --install failed"; }
(cd "$stage" && find . -type f | sort | sed 's|^\./|/|')

share="$stage/usr/share"
app_id=io.github.ostrel.TarvanixDataEX
mime_icon=application-x-tarvanix-war-archive
expected=(
  "$stage/usr/bin/tarvanix-data-ex"
  "$stage/usr/bin/tarvex"
  "$stage/usr/libexec/tarvex/tarvex-paste"
  "$stage/usr/libexec/tarvex/tarvex-pack"
  "$share/applications/$app_id.desktop"
  "$share/icons/hicolor/scalable/apps/tarvanix-data-ex.svg"
  "$share/icons/hicolor/scalable/mimetypes/$mime_icon.svg"
  "$share/mime/packages/tarvanix-data-ex.xml"
  "$share/metainfo/io.github.ostrel.TarvanixDataEX.metainfo.xml"
  "$share/doc/$package/copyright"
  "$share/doc/$package/changelog.gz"
)
sizes=(16 22 24 32 48 64 128 256)
for size in "${sizes[@]}"; do
  expected+=("$share/icons/hicolor/${size}x${size}/apps/tarvanix-data-ex.png")
  expected+=("$share/icons/hicolor/${size}x${size}/mimetypes/$mime_icon.png")
done
shopt -s nullglob
for page in "$root"/docs/man/*.[1-8]; do
  name=$(basename "$page")
  expected+=("$share/man/man${name##*.}/$name.gz")
done
for completion in "$root"/docs/completion/*.bash; do
  expected+=("$share/bash-completion/completions/$(basename "$completion" .bash)")
done
shopt -u nullglob
missing=0
for path in "${expected[@]}"; do
  if [[ ! -f $path ]]; then
    echo "check-install: missing ${path#"$stage"}" >&2
    missing=1
  fi
done
[[ $missing -eq 0 ]] || fail "cmake --install left out the files above"
echo "check-install: all ${#expected[@]} files are in place"

for program in bin/tarvanix-data-ex bin/tarvex libexec/tarvex/tarvex-paste libexec/tarvex/tarvex-pack; do
  file -b "$stage/usr/$program" | grep -q '^ELF .* executable' ||
    fail "/usr/$program is no executable: $(file -b "$stage/usr/$program")"
  [[ -x "$stage/usr/$program" ]] || fail "/usr/$program is not executable"
done
for size in "${sizes[@]}"; do
  for png in "$share/icons/hicolor/${size}x${size}/apps/tarvanix-data-ex.png" \
    "$share/icons/hicolor/${size}x${size}/mimetypes/$mime_icon.png"; do
    file -b "$png" | grep -q "^PNG image data, $size x $size," ||
      fail "${png#"$stage"} is not a $size x $size PNG: $(file -b "$png")"
  done
done
[[ -f $share/man/man1/tarvanix-data-ex.1.gz && -f $share/man/man1/tarvex.1.gz ]] ||
  fail "the manual pages of the window and of tarvex are not both installed"
zcat "$share/doc/$package/changelog.gz" | head -n 1 | grep -q "^$package ($version) " ||
  fail "the changelog's latest entry is not $version: packaging/debian/changelog needs an entry"
grep -q "<release version=\"$version\"" "$share/metainfo/io.github.ostrel.TarvanixDataEX.metainfo.xml" ||
  fail "the metainfo lists no release $version: packaging/io.github.ostrel.TarvanixDataEX.metainfo.xml needs one"
head -n 1 "$share/doc/$package/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' ||
  fail "the copyright file is not in Debian's machine-readable format"

check_screenshots
check_release_notes

step "desktop-file-validate"
desktop-file-validate "$share/applications/$app_id.desktop" ||
  fail "desktop-file-validate found problems in the desktop entry"
echo "check-install: the desktop entry is valid"

step "appstreamcli validate --pedantic --no-net"
# One application id: the metainfo's id names the desktop entry, and the window gives the same name
# (QGuiApplication::setDesktopFileName, checked by the window's tests).
metainfo="$share/metainfo/$app_id.metainfo.xml"
grep -q "<id>$app_id</id>" "$metainfo" || fail "the metainfo's id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" ||
  fail "the metainfo's launchable does not name $app_id.desktop"
strings "$stage/usr/bin/tarvanix-data-ex" | grep -qx "$app_id" ||
  strings -el "$stage/usr/bin/tarvanix-data-ex" | grep -qx "$app_id" ||
  fail "the window does not carry its desktop file name $app_id"
# The one hint left is that the id has capitals: the id is the one published, so it stays.
status=0
appstreamcli validate --pedantic --no-net "$metainfo" >"$work/appstream.log" 2>&1 || status=$?
cat "$work/appstream.log"
if [[ $status -ne 0 ]] || grep -E '^[EWIP]: ' "$work/appstream.log" |
  grep -qv "^P: $app_id:[0-9]*: cid-contains-uppercase-letter $app_id\$"; then
  fail "appstreamcli reports problems in the metainfo"
fi

step "the MIME type"
# update-mime-database reports a file it cannot read but still exits 0; what it built tells.
mkdir -p "$work/mime/packages"
cp "$share/mime/packages/tarvanix-data-ex.xml" "$work/mime/packages/"
update-mime-database "$work/mime" >"$work/mime.log" 2>&1 || true
if grep -q 'Failed\|error' "$work/mime.log" ||
  ! grep -qx 'application/x-tarvanix-war-archive:war\*\.dir' "$work/mime/globs"; then
  cat "$work/mime.log" >&2
  fail "the MIME type file does not give application/x-tarvanix-war-archive for WAR*.DIR"
fi
grep -qx "application/x-tarvanix-war-archive:$mime_icon" "$work/mime/icons" ||
  fail "the MIME type does not name its own icon $mime_icon"
echo "check-install: WAR*.DIR (any case) is application/x-tarvanix-war-archive, with its own icon"

step "lintian --pedantic $(basename "$deb")"
lintian --pedantic --display-info --display-experimental --fail-on error,warning,info,pedantic,experimental \
  "$deb" >"$work/lintian.log" 2>&1 || { cat "$work/lintian.log" >&2; fail "lintian reports problems in $deb"; }
if grep -E '^[EWIPX]: ' "$work/lintian.log"; then
  fail "lintian reports the tags above in $deb"
fi
echo "check-install: lintian reports nothing (its overrides: packaging/debian/lintian-overrides)"

step "a second build of the package gives the same bytes"
again="$build_dir-again"
rm -rf "$again"
"$root/scripts/package.sh" "$again" >"$work/again.log" 2>&1 ||
  { tail -n 30 "$work/again.log" >&2; fail "the second scripts/package.sh failed"; }
if ! cmp "$deb" "$again/$(basename "$deb")"; then
  mkdir "$work/first" "$work/second"
  dpkg-deb -R "$deb" "$work/first" && dpkg-deb -R "$again/$(basename "$deb")" "$work/second" &&
    diff -r "$work/first" "$work/second" >&2 || true
  fail "two builds of one commit gave different packages ($deb, $again)"
fi
rm -rf "$again"
echo "check-install: two builds gave the same $(basename "$deb"), sha256 $(sha256sum "$deb" | cut -c1-16)…"

step "a packager's plain build: cmake -S . -B DIR -DCMAKE_BUILD_TYPE=Release"
# Without GoogleTest (here: with CMake told not to find it) the tests are left out with one line;
# BUILD_TESTING=OFF leaves them out unsaid; with GoogleTest there they are built.
plain="$build_dir-plain"
configure_plain() {
  rm -rf "$plain"
  cmake -S "$root" -B "$plain" -DCMAKE_BUILD_TYPE=Release "$@" >"$work/plain.log" 2>&1 ||
    { cat "$work/plain.log" >&2; fail "the plain configure with $* failed"; }
}
gtest_line='-- GoogleTest not found: the tests are left out'
configure_plain -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
[[ $(grep -ci 'gtest\|googletest' "$work/plain.log") -eq 1 ]] && grep -q -- "^$gtest_line" "$work/plain.log" ||
  { cat "$work/plain.log" >&2; fail "without GoogleTest the plain configure did not say it in one line"; }
[[ ! -e $plain/tests ]] || fail "without GoogleTest the plain configure still has the tests"
configure_plain -DBUILD_TESTING=OFF
! grep -qi 'gtest\|googletest' "$work/plain.log" && [[ ! -e $plain/tests ]] ||
  fail "with BUILD_TESTING=OFF the plain configure still looked for the tests"
configure_plain
grep -q 'subdirs("tests")' "$plain/CTestTestfile.cmake" ||
  fail "with GoogleTest there the plain configure has no tests"
rm -rf "$plain"
echo "check-install: the plain configure follows BUILD_TESTING and needs no GoogleTest"

step "dpkg -i $(basename "$deb")"
installed=1
as_root_dpkg -i "$deb" ||
  fail "dpkg -i failed (a missing dependency? apt-get install -f brings it)"
for program in /usr/bin/tarvex /usr/libexec/tarvex/tarvex-paste /usr/libexec/tarvex/tarvex-pack; do
  dpkg -L "$package" | grep -qx "$program" || fail "the package did not install $program"
done
grep -q '^application/x-tarvanix-war-archive:' /usr/share/mime/globs ||
  fail "the installed MIME type is not in the MIME database (did the shared-mime-info trigger run?)"

step "the installed programs run"
/usr/bin/tarvex --help >"$work/help.txt" || fail "/usr/bin/tarvex --help failed"
grep -q 'tarvex' "$work/help.txt" || fail "/usr/bin/tarvex --help printed no usage"
head -n 3 "$work/help.txt"
# paste and pack run in the helpers, found relative to /usr/bin/tarvex.
helper_run="$work/helpers"
mkdir "$helper_run"
{
  /usr/bin/tarvex demo "$helper_run/WARDEMO.DIR" &&
    /usr/bin/tarvex extract "$helper_run/WARDEMO.DIR" -o "$helper_run" TITLE.BMP &&
    /usr/bin/tarvex decode "$helper_run/TITLE.BMP" -o "$helper_run/title.png" &&
    /usr/bin/tarvex paste "$helper_run/WARDEMO.DIR" TITLE.BMP "$helper_run/title.png" --yes &&
    TARVEX_PACK_PASSWORD=check /usr/bin/tarvex pack build "$helper_run/WARDEMO.DIR" \
      "$helper_run/title.pack" TITLE.BMP
} >"$work/helpers.log" 2>&1 || { cat "$work/helpers.log" >&2; fail "the installed paste or pack failed"; }
echo "check-install: the installed paste and pack ran in their helpers"
mkdir -m 700 "$work/runtime" "$work/settings"
status=0
XDG_RUNTIME_DIR="$work/runtime" TARVEX_SETTINGS_DIR="$work/settings" QT_QPA_PLATFORM=offscreen \
  timeout 5 /usr/bin/tarvanix-data-ex >"$work/window.log" 2>&1 || status=$?
if [[ $status -ne 124 ]]; then
  cat "$work/window.log" >&2
  fail "the installed window ended with code $status within 5 seconds instead of running"
fi
echo "check-install: the installed window ran until stopped"

step "dpkg --purge $package"
as_root_dpkg --purge "$package" || fail "dpkg --purge $package failed"
installed=0
[[ ! -e /usr/bin/tarvex && ! -e /usr/bin/tarvanix-data-ex && ! -e /usr/libexec/tarvex ]] ||
  fail "removing the package left its programs behind"

echo
echo "check-install: all checks passed"
