#!/usr/bin/env bash
# The Windows build: installs the MinGW-w64 cross compiler and Wine (only
# what is missing), fetches and checks the sources of the Allegro 4 library
# (with its PNG add-on, loadpng), libpng, zlib and giflib from the system's
# own package archive (cached), cross-builds them statically, builds
# build-windows/spriteconv.exe, packs spriteconv-<version>-win64.zip, then
# runs the black-box tests against the .exe under Wine.
#
#   scripts/windows.sh            everything above
#   scripts/windows.sh --no-tests the .exe and the zip only
#   scripts/windows.sh -- ARGS    extra ctest arguments (for instance -R dialogue)
#
# SPRITECONV_CACHE (default ~/.cache/spriteconv) keeps the source tarballs,
# the libraries built from them and the Wine prefix between runs and
# between clones (CI may keep that folder from one run to the next);
# SPRITECONV_WINEPREFIX names another Wine prefix for the tests.
#
# A step that fails shows the end of its output and ends the script with
# status 2, as scripts/setup.sh does; failing tests end it with ctest's.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=$root/build-windows
cache=${SPRITECONV_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/spriteconv}
jobs=$(nproc)
[ "$jobs" -le 8 ] || jobs=8

run_tests=1
ctest_args=()
while [ $# -gt 0 ]; do
  case "$1" in
    --no-tests) run_tests=0 ;;
    --) shift; ctest_args=("$@"); break ;;
    *) echo "usage: $0 [--no-tests] [-- ctest arguments]" >&2; exit 2 ;;
  esac
  shift
done

say() { echo "windows.sh: $*" >&2; }
# shellcheck source=install_access.sh
. "$root/scripts/install_access.sh"
# shellcheck source=quietly.sh
. "$root/scripts/quietly.sh"
# Each step's output in a log of its own, from this run only.
logs=$out/logs
mkdir -p "$logs"
rm -f "$logs"/*.log
quiet_logs=$logs
elapsed() { echo "$(( $(date +%s) - started ))s"; }
started=$(date +%s)

# --- tools --------------------------------------------------------------
packages=(g++-mingw-w64-x86-64 mingw-w64-tools wine cmake make groff-base unzip ca-certificates patch xz-utils bzip2)
[ "$run_tests" -eq 0 ] || packages+=(g++ pkg-config liballegro4-dev libloadpng4-dev libpng-dev libdeflate-dev libgif-dev libgtest-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  install_access "$(echo "${missing[*]}" | sed 's/ /, /g')" "${missing[*]}"
  say "installing ${missing[*]}"
  quietly apt-update $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  quietly apt-install $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- the sources ------------------------------------------------------------
# Each file: the source package it comes from (with the version where the
# newest cannot be fetched whole), its name and its SHA-256. libpng and
# giflib are built with Debian's patches (their security fixes); zlib's two
# concern only its shared library and minizip, so its own tarball is built
# as it is.
lib_version=4.4.3.1
png_version=1.6.39-2+deb12u5
png_upstream=${png_version%%-*}
zlib_version=1:1.2.13.dfsg-1
zlib_upstream=${zlib_version#*:}
zlib_upstream=${zlib_upstream%%-*}
gif_version=5.2.1-2.5+deb12u1
gif_upstream=${gif_version%%-*}
sources=(
  "allegro4.4 allegro4.4_${lib_version}.orig.tar.gz ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4"
  "libpng1.6=$png_version libpng1.6_${png_upstream}.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
  "libpng1.6=$png_version libpng1.6_${png_version}.debian.tar.xz ab14906eda9fddf14cbb1e589b9ba7439c22e233dc3c5e3cf9356c9625565a82"
  "zlib=$zlib_version zlib_${zlib_upstream}.orig.tar.bz2 71feb7947e3c00ef125f83b79a4e529bde31171e5babe48b391f06758d1ab0a1"
  "giflib=$gif_version giflib_${gif_upstream}.orig.tar.gz 31da5562f44c5f15d63340a09a4fd62b48c45620cd302f77a6d9acf0077879bd"
  "giflib=$gif_version giflib_${gif_version}.debian.tar.xz efa4369de943f7918c2b0b049a125268937ab12039ea6ed01d34ab2125def0df"
)

checksum_ok() { [ -f "$1" ] && echo "$2  $1" | sha256sum --quiet -c - >/dev/null 2>&1; }

# The system's own archive entries, turned into deb-src entries in a private
# list, so that apt-get fetches the source packages without any change to the
# system's apt configuration or state.
private_source_list() {
  local dir=$1 f
  : > "$dir/sources.list"
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n -E 's/^[[:space:]]*deb[[:space:]]+/deb-src /p' "$f" >> "$dir/sources.list"
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$dir/parts/$(basename "$f")"
  done
}

# Fetches into the cache every source file not already there with its
# checksum, with one look at the archive for all of them.
fetch_sources() {
  local entry package name sha wanted=()
  for entry in "${sources[@]}"; do
    read -r package name sha <<<"$entry"
    checksum_ok "$cache/$name" "$sha" || wanted+=("$entry")
  done
  [ ${#wanted[@]} -gt 0 ] || return 0
  say "fetching the source packages"
  mkdir -p "$cache"
  local work
  work=$(mktemp -d)
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
  private_source_list "$work"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=$(id -un)")
  "${apt[@]}" update > "$logs/source-fetch.log" 2>&1 || say "some source lists could not be fetched"
  local packages=()
  for entry in "${wanted[@]}"; do
    read -r package name sha <<<"$entry"
    [[ " ${packages[*]-} " == *" $package "* ]] || packages+=("$package")
  done
  # The archive may lack a package's other files (its packaging tarball, or a
  # security update's files), so apt-get can fail after the tarballs needed
  # have arrived: their checksums are what count.
  for package in "${packages[@]}"; do
    (cd "$work/download" && "${apt[@]}" source --download-only "$package" >> "$logs/source-fetch.log" 2>&1) || true
  done
  for entry in "${wanted[@]}"; do
    read -r package name sha <<<"$entry"
    if ! checksum_ok "$work/download/$name" "$sha"; then
      tail -20 "$logs/source-fetch.log" >&2
      say "could not fetch $name ($package) with SHA-256 $sha"
      rm -rf "$work"
      exit 2
    fi
    mv "$work/download/$name" "$cache/$name"
  done
  rm -rf "$work"
}

# --- the libraries, cross-built once per compiler version and kept in the cache
# One folder holds them all (include/, lib/, their licences); its name says what
# is in it, so that a library built before loadpng or giflib was is never
# taken for one.
toolchain=$root/cmake/mingw-w64-x86_64.cmake
target_gcc=x86_64-w64-mingw32-gcc
allegro=$cache/allegro-$lib_version-loadpng-libpng-$png_version-zlib-${zlib_version#*:}-giflib-$gif_version-mingw-w64-$($target_gcc -dumpfullversion)
libraries_built() {
  local f
  for f in liballeg.a libloadpng.a libpng16.a libz.a libgif.a; do [ -f "$allegro/lib/$f" ] || return 1; done
}

# zlib's own build files make a shared library too; the static one is its
# library sources compiled and archived, as its plain makefiles do.
# shellcheck disable=SC2317 # run through quietly
build_zlib() {
  local src=$1 prefix=$2 f
  mkdir -p "$prefix/include" "$prefix/lib" "$src/objects"
  for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do
    $target_gcc -O2 -c "$src/$f.c" -o "$src/objects/$f.o" || return 1
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libz.a" "$src"/objects/*.o &&
    cp "$src/zlib.h" "$src/zconf.h" "$prefix/include/"
}

# giflib's makefile builds its shared library and its tools too; the static
# library is its library sources (with quantize.c, which Debian's patches
# move back into it) compiled as that makefile compiles them, and archived.
# shellcheck disable=SC2317 # run through quietly
build_giflib() {
  local src=$1 prefix=$2 f
  mkdir -p "$prefix/include" "$prefix/lib" "$src/objects"
  for f in dgif_lib egif_lib gifalloc gif_err gif_font gif_hash openbsd-reallocarray quantize; do
    $target_gcc -std=gnu99 -O2 -c "$src/$f.c" -o "$src/objects/$f.o" || return 1
  done
  x86_64-w64-mingw32-ar rcs "$prefix/lib/libgif.a" "$src"/objects/*.o &&
    cp "$src/gif_lib.h" "$prefix/include/"
}

# Debian's patch series, in its order (commented-out entries stay out).
# shellcheck disable=SC2317 # run through quietly
apply_patches() {
  local src=$1 patch options
  sed -e 's/#.*//' -e '/^[[:space:]]*$/d' "$src/debian/patches/series" | while read -r patch options; do
    # shellcheck disable=SC2086 # the series' options are words
    patch -d "$src" -p1 -s -f --no-backup-if-mismatch $options < "$src/debian/patches/$patch" || return 1
  done
}

build_libraries() {
  libraries_built && return 0
  fetch_sources
  say "building zlib, libpng, giflib and the Allegro $lib_version library with loadpng for Windows"
  local work prefix
  work=$(mktemp -d)
  prefix=$work/install
  tar -xjf "$cache/zlib_${zlib_upstream}.orig.tar.bz2" -C "$work"
  quietly zlib-build build_zlib "$work/zlib-$zlib_upstream" "$prefix"

  tar -xzf "$cache/libpng1.6_${png_upstream}.orig.tar.gz" -C "$work"
  tar -xJf "$cache/libpng1.6_${png_version}.debian.tar.xz" -C "$work/libpng-$png_upstream"
  quietly libpng-patch apply_patches "$work/libpng-$png_upstream"
  local with_zlib=(-DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include")
  quietly libpng-configure cmake -S "$work/libpng-$png_upstream" -B "$work/libpng-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF "${with_zlib[@]}"
  quietly libpng-build cmake --build "$work/libpng-build" -j "$jobs"
  quietly libpng-install cmake --install "$work/libpng-build"

  tar -xzf "$cache/giflib_${gif_upstream}.orig.tar.gz" -C "$work"
  tar -xJf "$cache/giflib_${gif_version}.debian.tar.xz" -C "$work/giflib-$gif_upstream"
  quietly giflib-patch apply_patches "$work/giflib-$gif_upstream"
  quietly giflib-build build_giflib "$work/giflib-$gif_upstream" "$prefix"

  tar -xzf "$cache/allegro4.4_${lib_version}.orig.tar.gz" -C "$work"
  quietly allegro-configure cmake -S "$work/allegro-$lib_version" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DSHARED=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_ALLEGROGL=OFF \
    -DWANT_LOADPNG=ON -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_DOCS=OFF \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" "${with_zlib[@]}"
  quietly allegro-build cmake --build "$work/build" -j "$jobs"
  quietly allegro-install cmake --install "$work/build"

  # What the zip carries beside the .exe for the libraries linked into it.
  cp "$work/allegro-$lib_version/docs/txt/license.txt" "$prefix/LICENSE.txt"
  mkdir -p "$prefix/licences"
  cp "$work/libpng-$png_upstream/LICENSE" "$prefix/licences/libpng.txt"
  cp "$work/zlib-$zlib_upstream/LICENSE" "$prefix/licences/zlib.txt"
  cp "$work/giflib-$gif_upstream/COPYING" "$prefix/licences/giflib.txt"
  cp "$work/allegro-$lib_version/addons/loadpng/LICENSE.txt" "$prefix/licences/loadpng.txt"
  # Moved in whole, so that a run that stops half way leaves no half library.
  mkdir -p "$cache"
  mv -T "$prefix" "$allegro" 2>/dev/null || libraries_built
  rm -rf "$work"
}
build_libraries

# --- spriteconv.exe and its zip -------------------------------------------
quietly configure cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DALLEGRO_ROOT="$allegro" -DSPRITECONV_WERROR=ON
quietly build cmake --build "$out" -j "$jobs"
(cd "$out" && quietly package cpack -G ZIP)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
zip=$out/spriteconv-$version-win64.zip
[ -f "$zip" ] || { say "cpack made no $zip"; exit 2; }
say "built $out/spriteconv.exe and $zip ($(elapsed))"
[ "$run_tests" -eq 1 ] || exit 0

# --- the black-box tests under Wine ----------------------------------------
# A private prefix, made once; no display, no Wine debug output.
export WINEPREFIX=${SPRITECONV_WINEPREFIX:-$cache/wine64}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  say "making the Wine prefix $WINEPREFIX (once)"
  mkdir -p "$(dirname "$WINEPREFIX")"
  wineboot -i > /dev/null 2>&1 || true
  wineserver -w
fi

# The tests themselves are Linux programs that start the .exe through Wine.
host=$out/host
quietly host-configure cmake -S "$root" -B "$host" -DSPRITECONV_WERROR=ON \
  -DSPRITECONV_WINDOWS_EXE="$out/spriteconv.exe" -DSPRITECONV_WINEPREFIX="$WINEPREFIX"
# Only the programs the Windows tests run (tests/CMakeLists.txt lists them).
quietly host-build cmake --build "$host" -j "$jobs" --target windows_test_programs
cd "$host"
# One server for the whole run, started before the test programs start
# their first .exe at once and kept between runs: a start of Wine that meets
# the server just as another client starts it, or as it shuts down after
# its idle seconds, can fail at once with status 1 and no output. It ends on
# its own once the suite has been idle for a while.
wineserver -p30 < /dev/null > /dev/null 2>&1 || true
status=0
ctest -L windows --output-on-failure -j "$jobs" ${ctest_args[@]+"${ctest_args[@]}"} || status=$?
say "done ($(elapsed))"
exit $status
