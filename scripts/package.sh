#!/usr/bin/env bash
# Builds the Debian package: brings the changelog up to date with NEWS.md, then a Release build of the two programs (no tests, no benchmarks) with
# Debian's hardening flags, then CPack. Writes BUILD_DIR/tarvanix-data-ex_VERSION_ARCH.deb and
# prints its path as the last line. The package is reproducible: its file times are the last
# commit's (SOURCE_DATE_EPOCH, unless set already), and no build path goes into the programs, so two
# builds of one commit give the same bytes (scripts/check-install.sh checks it).
# Usage: scripts/package.sh [BUILD_DIR] [extra cmake args...]   (BUILD_DIR defaults to build-package)
# BUILD_TYPE (default Release) and JOBS (default: all cores) may be set in the environment.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build_dir=${1:-"$root/build-package"}
shift || true

fail() {
  echo "package: $*" >&2
  exit 1
}
for tool in cmake cpack ninja dpkg dpkg-shlibdeps dpkg-buildflags file gzip; do
  command -v "$tool" >/dev/null || fail "$tool is missing (Debian packages: cmake ninja-build dpkg-dev file)"
done

# Debian's build flags with all hardening (PIE, fortify, stack protector, relro, bindnow), without
# -g: the programs are stripped, and there is no debug-symbol package to put the symbols in.
flags() {
  (cd "$root" && DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_CFLAGS_MAINT_STRIP=-g \
    DEB_CXXFLAGS_MAINT_STRIP=-g dpkg-buildflags --get "$1")
}
if [[ -z ${SOURCE_DATE_EPOCH:-} ]]; then
  # Out of git (a source tarball) the changelog's file time stands in for the last commit's.
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
    stat -c %Y "$root/packaging/debian/changelog")
fi
export SOURCE_DATE_EPOCH
prefix_map="-ffile-prefix-map=$root=."
cxx_flags="$(flags CPPFLAGS) $(flags CXXFLAGS) $prefix_map"
c_flags="$(flags CPPFLAGS) $(flags CFLAGS) $prefix_map"
ld_flags=$(flags LDFLAGS)

# The changelog and the metainfo's releases are made from NEWS.md, so that the package says what
# NEWS.md says (the files change only when NEWS.md did).
"$root/scripts/release-notes.sh" update || fail "the release notes cannot be made from NEWS.md"

rm -f "$build_dir"/tarvanix-data-ex_*.deb
cmake -S "$root" -B "$build_dir" -G Ninja \
  -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-Release}" \
  -DTARVEX_TESTS=OFF -DTARVEX_BENCH=OFF -DTARVEX_WERROR=OFF \
  -DCMAKE_CXX_FLAGS="$cxx_flags" -DCMAKE_C_FLAGS="$c_flags" \
  -DCMAKE_EXE_LINKER_FLAGS="$ld_flags" -DCMAKE_SHARED_LINKER_FLAGS="$ld_flags" \
  "$@" || fail "configuring $build_dir failed"
cmake --build "$build_dir" --parallel "${JOBS:-$(nproc)}" || fail "building in $build_dir failed"
(cd "$build_dir" && cpack -G DEB) || fail "cpack failed"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build_dir/CPackConfig.cmake")
deb="$build_dir/tarvanix-data-ex_${version}_$(dpkg --print-architecture).deb"
[[ -n $version && -f $deb ]] || fail "cpack wrote no $deb"
echo "package: wrote $deb"
echo "$deb"
