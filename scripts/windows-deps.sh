#!/usr/bin/env bash
# Builds the libraries the Windows program needs from Debian's own source packages, with Debian's
# MinGW-w64 compiler, into one prefix outside the checkout:
#   Qt (qtbase: Core, Gui, Widgets, Test and the windows and offscreen platforms, as DLLs),
#   libzip, libarchive (its zip reader), libpng and libsndfile (wave only), as static libraries,
#   zlib from Debian's libz-mingw-w64-dev, and CLI11's headers.
# The prefix's name holds the sources' versions and this script's hash, so a later run with the
# same sources and recipe finds it built and returns at once.
# Usage: scripts/windows-deps.sh            build the prefix when it is missing, print its place
#        scripts/windows-deps.sh --prefix   print the prefix's place; exit 1 when it is not built
# Environment: TARVEX_WINDOWS_CACHE (default /var/cache/tarvex-windows), JOBS (parallel jobs).
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
cache=${TARVEX_WINDOWS_CACHE:-/var/cache/tarvex-windows}
jobs=${JOBS:-$(nproc)}
# Debian's source package names, and the name each has in the prefix's key.
packages=(qt6-base libzip libarchive libpng1.6 libsndfile)
triple=x86_64-w64-mingw32

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi

# The version apt would fetch for a source package, from the package lists; empty when apt knows
# no such source (no deb-src line yet).
source_version() {
  apt-get source --print-uris -qq "$1" 2>/dev/null |
    awk -v name="$1" '$2 ~ /\.dsc$/ { sub("^" name "_", "", $2); sub("\\.dsc$", "", $2); print $2; exit }'
}

prefix_key() {
  local key="" version
  for pkg in "${packages[@]}"; do
    version=$(source_version "$pkg")
    [ -n "$version" ] || return 1
    key+="${pkg%%[0-9.]*}-${version//[:+~]/.}_"
    key=${key//dfsg./}
  done
  key+=$(dpkg-query -W -f='${Version}' g++-mingw-w64-x86-64-posix 2>/dev/null | tr ':+~' '...')
  echo "${key}_$(sha256sum "${BASH_SOURCE[0]}" | cut -c1-12)"
}

if [ "${1:-}" = --prefix ]; then
  # Without the cache there is no prefix, and nothing to ask apt.
  [ -d "$cache" ] || exit 1
  key=$(prefix_key) || exit 1
  [ -f "$cache/$key/.complete" ] || exit 1
  echo "$cache/$key"
  exit 0
fi

# Apt needs the sources' lines for the same mirrors the machine installs from.
add_source_lines() {
  local list=/etc/apt/sources.list.d/tarvex-deb-src.sources
  if grep -rqsE '^\s*(deb-src|Types:.*deb-src)' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    return 0
  fi
  {
    for file in /etc/apt/sources.list.d/*.sources; do
      [ -f "$file" ] && grep -q 'debian' "$file" && sed -E 's/^Types:.*/Types: deb-src/' "$file"
      echo
    done
  } | "${as_root[@]}" tee "$list.new" >/dev/null
  if [ -f /etc/apt/sources.list ]; then
    sed -nE 's/^\s*deb\s/deb-src /p' /etc/apt/sources.list |
      "${as_root[@]}" tee /etc/apt/sources.list.d/tarvex-deb-src.list >/dev/null
  fi
  "${as_root[@]}" mv "$list.new" "$list"
  "${as_root[@]}" apt-get update -qq
}

"$here/setup.sh" test
add_source_lines
key=$(prefix_key) || {
  echo "windows-deps: apt knows no source package of ${packages[*]}" >&2
  exit 1
}
prefix=$cache/$key
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

"${as_root[@]}" mkdir -p "$cache"
"${as_root[@]}" chown "$(id -u):$(id -g)" "$cache"
# Each library is built into a stage of its own, named by its source's version and its recipe, and
# kept: a change to one recipe builds that library again, not Qt. The prefix is the stages put
# together.
work=$cache/work
logs=$work/logs
stages=$cache/stages
mkdir -p "$work/sources" "$logs" "$stages"
SECONDS=0

# Runs one library's recipe with its output in its own log, and says how long it took; the log is
# shown when it fails. Without output when the library's stage is there already.
run_step() {
  local name=$1 stage=$2 started=$SECONDS status=0
  shift 2
  if [ -f "$stage/.complete" ]; then
    return 0
  fi
  rm -rf "$stage"
  mkdir -p "$stage"
  # In a subshell of its own, so that the recipe stops at its first failing command.
  set +e
  (
    set -e
    "$@"
  ) >"$logs/$name.log" 2>&1
  status=$?
  set -e
  if [ $status -eq 0 ]; then
    touch "$stage/.complete"
    echo "windows-deps: $name in $((SECONDS - started))s" >&2
  else
    echo "windows-deps: $name failed; the end of $logs/$name.log:" >&2
    tail -n 60 "$logs/$name.log" >&2
    return 1
  fi
}

# Fetches a source package and prints the version fetched: the newest apt knows, or, when the
# mirror lags behind its lists (a security update's sources), the newest it has.
fetch() {
  local pkg=$1 version
  cd "$work/sources"
  for version in $(apt-cache showsrc --only-source "$pkg" | sed -n 's/^Version: //p' |
    sort -u | sort -r -V); do
    if [ -d "$pkg-$version" ]; then
      echo "$version"
      return 0
    fi
    if apt-get source -qq --download-only "$pkg=$version" >>"$logs/sources.log" 2>&1; then
      dpkg-source --no-check -x "${pkg}_${version#*:}.dsc" "$pkg-$version" >>"$logs/sources.log"
      echo "$version"
      return 0
    fi
  done
  echo "windows-deps: the mirror has no sources of $pkg" >&2
  return 1
}

# Builds a library with CMake into its stage, for Windows, finding zlib in zlib's stage.
cmake_build() {
  local source=$1 stage=$2 threads=$3
  shift 3
  {
    echo "set(CMAKE_SYSTEM_NAME Windows)"
    echo "set(CMAKE_SYSTEM_PROCESSOR x86_64)"
    echo "set(CMAKE_C_COMPILER $triple-gcc-posix)"
    echo "set(CMAKE_CXX_COMPILER $triple-g++-posix)"
    echo "set(CMAKE_RC_COMPILER $triple-windres)"
    echo "set(CMAKE_FIND_ROOT_PATH $stage $zlib_stage /usr/$triple)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)"
    echo "set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
  } >"$work/$source.toolchain.cmake"
  rm -rf "$work/build/$source"
  cmake -S "$work/sources/$source" -B "$work/build/$source" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$work/$source.toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$stage" \
    -DCMAKE_PREFIX_PATH="$zlib_stage" "$@"
  cmake --build "$work/build/$source" --parallel "$threads"
  cmake --install "$work/build/$source"
  rm -rf "$work/build/$source"
}

# A static library is used with its define, which its .pc file does not give by itself.
add_cflags() {
  sed -i -E "s|^Cflags:(.*)|Cflags:\1 $3|" "$1/lib/pkgconfig/$2.pc"
}

zlib() {
  local stage=$1 version
  version=$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev | sed 's/+.*//')
  mkdir -p "$stage/include" "$stage/lib/pkgconfig"
  cp /usr/$triple/include/zlib.h /usr/$triple/include/zconf.h "$stage/include/"
  cp /usr/$triple/lib/libz.a "$stage/lib/"
  printf '%s\n' "prefix=$stage" "libdir=\${prefix}/lib" "includedir=\${prefix}/include" \
    "Name: zlib" "Description: zlib compression library" "Version: $version" \
    "Libs: -L\${libdir} -lz" "Cflags: -I\${includedir}" >"$stage/lib/pkgconfig/zlib.pc"
}

# CLI11 is headers only: Debian's, with its CMake file, which finds them relative to itself.
cli11() {
  local stage=$1
  mkdir -p "$stage/include" "$stage/share/cmake"
  cp -a /usr/include/CLI "$stage/include/"
  cp -a /usr/share/cmake/CLI11 "$stage/share/cmake/"
}

qtbase() {
  # Only what the programs and their tests use, as DLLs, with Qt's own copies of the image, text
  # and compression libraries. Debian's tarball has no wintab.h, which only tablet input needs.
  # Fonts come from GDI: the DirectWrite font database is left out of Gui's DLL by MinGW's build,
  # which the windows platform then fails to link against.
  cmake_build "$1" "$2" "$jobs" -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake" -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_directwrite3=OFF \
    -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_opengl=OFF -DINPUT_opengl=no \
    -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF -DFEATURE_icu=OFF -DFEATURE_zstd=OFF \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    -DFEATURE_system_pcre2=OFF -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_testlib=ON -DFEATURE_widgets=ON
}

libzip() {
  cmake_build "$1" "$2" 2 -DBUILD_SHARED_LIBS=OFF -DENABLE_BZIP2=OFF -DENABLE_LZMA=OFF \
    -DENABLE_ZSTD=OFF -DENABLE_GNUTLS=OFF -DENABLE_OPENSSL=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_COMMONCRYPTO=OFF -DENABLE_WINDOWS_CRYPTO=OFF -DBUILD_TOOLS=OFF -DBUILD_REGRESS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_DOC=OFF
  add_cflags "$2" libzip -DZIP_STATIC
}

libarchive() {
  # Only its zip reader is used, with zlib. Its configuration runs a test program (whether zlib
  # wants ZLIB_WINAPI), which Wine runs here.
  export WINEPREFIX=$work/wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  unset DISPLAY WAYLAND_DISPLAY
  cmake_build "$1" "$2" 2 -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" \
    -DENABLE_OPENSSL=OFF -DENABLE_LZMA=OFF -DENABLE_ZSTD=OFF \
    -DENABLE_BZip2=OFF -DENABLE_LIBXML2=OFF -DENABLE_EXPAT=OFF -DENABLE_LZ4=OFF -DENABLE_LZO=OFF \
    -DENABLE_LIBB2=OFF -DENABLE_CNG=OFF -DENABLE_ICONV=OFF -DENABLE_TAR=OFF -DENABLE_CPIO=OFF \
    -DENABLE_CAT=OFF -DENABLE_TEST=OFF -DENABLE_ACL=OFF -DENABLE_XATTR=OFF -DENABLE_MBEDTLS=OFF \
    -DENABLE_NETTLE=OFF -DENABLE_PCREPOSIX=OFF -DENABLE_WERROR=OFF -DENABLE_INSTALL=ON
  wineserver -k >/dev/null 2>&1 || true
  # It installs a DLL and a static library; the programs take the static one.
  rm -f "$2/bin/libarchive.dll" "$2/lib/libarchive.dll.a"
  if [ -f "$2/lib/libarchive_static.a" ]; then
    mv "$2/lib/libarchive_static.a" "$2/lib/libarchive.a"
  fi
  add_cflags "$2" libarchive -DLIBARCHIVE_STATIC
}

libpng() {
  cmake_build "$1" "$2" 2 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$zlib_stage"
}

libsndfile() {
  cmake_build "$1" "$2" 2 -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=OFF -DENABLE_CPACK=OFF \
    -DINSTALL_MANPAGES=OFF -DBUILD_REGTEST=OFF
}

# A stage's name: the library, its source's version and a hash of its recipe.
stage_of() {
  local recipe
  recipe=$(declare -f "$1" cmake_build add_cflags | sha256sum | cut -c1-12)
  echo "$stages/$1-${2//[:+~]/.}-$recipe"
}

zlib_stage=$(stage_of zlib "$(dpkg-query -W -f='${Version}' libz-mingw-w64-dev)")
run_step zlib "$zlib_stage" zlib "$zlib_stage"
cli11_stage=$(stage_of cli11 "$(dpkg-query -W -f='${Version}' libcli11-dev)")
run_step cli11 "$cli11_stage" cli11 "$cli11_stage"
declare -A source_of=([qtbase]=qt6-base [libzip]=libzip [libarchive]=libarchive
  [libpng]=libpng1.6 [libsndfile]=libsndfile)
declare -A stage=([zlib]=$zlib_stage [cli11]=$cli11_stage) folder=()
started=$SECONDS
: >"$work/VERSIONS"
for lib in qtbase libzip libarchive libpng libsndfile; do
  version=$(fetch "${source_of[$lib]}")
  stage[$lib]=$(stage_of "$lib" "$version")
  folder[$lib]=${source_of[$lib]}-$version
  echo "${source_of[$lib]} $version" >>"$work/VERSIONS"
done
echo "windows-deps: sources in $((SECONDS - started))s" >&2
# Qt takes the most; the small libraries build beside it, one after the other.
(
  renice -n 10 "$BASHPID" >/dev/null
  run_step qt6-base "${stage[qtbase]}" qtbase "${folder[qtbase]}" "${stage[qtbase]}"
) &
qt=$!
(
  for lib in libzip libarchive libpng libsndfile; do
    run_step "${source_of[$lib]}" "${stage[$lib]}" "$lib" "${folder[$lib]}" "${stage[$lib]}"
  done
) &
small=$!
failed=0
wait "$qt" || failed=1
wait "$small" || failed=1
if [ $failed -ne 0 ]; then
  exit 1
fi

# The prefix: the stages copied together, the stages' own paths in their .pc and CMake files made
# the prefix's.
rm -rf "$prefix.new"
mkdir -p "$prefix.new"
for lib in "${!stage[@]}"; do
  cp -a "${stage[$lib]}/." "$prefix.new/"
done
rm -f "$prefix.new/.complete"
mv "$work/VERSIONS" "$prefix.new/VERSIONS"
grep -rlF "$stages/" "$prefix.new" --include='*.pc' --include='*.cmake' --include='*.conf' |
  while read -r file; do
    sed -i -E "s|$stages/[^/\"' ]+|$prefix|g" "$file"
  done
touch "$prefix.new/.complete"
rm -rf "$prefix"
mv "$prefix.new" "$prefix"
echo "windows-deps: the prefix $prefix is ready in ${SECONDS}s" >&2
echo "$prefix"
