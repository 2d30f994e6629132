#!/usr/bin/env bash
# The Windows build: installs the MinGW-w64 cross compiler and Wine (only
# what is missing), fetches and checks the Allegro 4 library's source from
# the system's own package archive (cached), cross-builds it statically,
# builds build-windows/spriteconv.exe, packs spriteconv-<version>-win64.zip,
# then runs the black-box tests against the .exe under Wine.
#
#   scripts/windows.sh            everything above
#   scripts/windows.sh --no-tests the .exe and the zip only
#   scripts/windows.sh -- ARGS    extra ctest arguments (for instance -R dialogue)
#
# SPRITECONV_CACHE (default ~/.cache/spriteconv) keeps the library's source
# tarball, the library built from it and the Wine prefix between runs and
# between clones (CI may keep that folder from one run to the next);
# SPRITECONV_WINEPREFIX names another Wine prefix for the tests.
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
# Runs a step with its output in a log, shown only when the step fails.
logs=$out/logs
mkdir -p "$logs"
quietly() {
  local log=$logs/$1.log
  shift
  if ! "$@" > "$log" 2>&1; then
    tail -40 "$log" >&2
    say "failed: $* (whole log: $log)"
    exit 1
  fi
}
elapsed() { echo "$(( $(date +%s) - started ))s"; }
started=$(date +%s)

# --- tools --------------------------------------------------------------
packages=(g++-mingw-w64-x86-64 mingw-w64-tools wine cmake make groff-base unzip ca-certificates)
[ "$run_tests" -eq 0 ] || packages+=(g++ pkg-config liballegro4-dev libgtest-dev)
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

# --- the library's source -----------------------------------------------
lib_version=4.4.3.1
tarball_name=allegro4.4_${lib_version}.orig.tar.gz
tarball_sha256=ec19dbc9a021244582b4819b3583ee594b50141f9fcf6944a4ed8069cbf8d4d4
tarball=$cache/$tarball_name

checksum_ok() { [ -f "$1" ] && echo "$tarball_sha256  $1" | sha256sum --quiet -c - >/dev/null 2>&1; }

# The system's own archive entries, turned into deb-src entries in a private
# list, so that apt-get fetches the source package without any change to the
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

fetch_source() {
  checksum_ok "$tarball" && return 0
  say "fetching the library's source package"
  mkdir -p "$cache"
  local work
  work=$(mktemp -d)
  mkdir -p "$work/parts" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"
  private_source_list "$work"
  local apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/parts"
             -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=$(id -un)")
  "${apt[@]}" update > "$logs/source-fetch.log" 2>&1 || say "some source lists could not be fetched"
  # The archive may lack the packaging tarball, so apt-get can fail after the
  # upstream tarball has arrived: its checksum is what counts.
  (cd "$work/download" && "${apt[@]}" source --download-only allegro4.4 >> "$logs/source-fetch.log" 2>&1) || true
  if ! checksum_ok "$work/download/$tarball_name"; then
    tail -20 "$logs/source-fetch.log" >&2
    say "could not fetch $tarball_name with SHA-256 $tarball_sha256"
    rm -rf "$work"
    exit 1
  fi
  mv "$work/download/$tarball_name" "$tarball"
  rm -rf "$work"
}

# --- the library, cross-built once per compiler version and kept in the cache
toolchain=$root/cmake/mingw-w64-x86_64.cmake
allegro=$cache/allegro-$lib_version-mingw-w64-$(x86_64-w64-mingw32-gcc -dumpfullversion)
build_library() {
  [ -f "$allegro/lib/liballeg.a" ] && return 0
  fetch_source
  say "building the Allegro $lib_version library for Windows"
  local work
  work=$(mktemp -d)
  tar -xzf "$tarball" -C "$work"
  quietly allegro-configure cmake -S "$work/allegro-$lib_version" -B "$work/build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$work/install" \
    -DSHARED=OFF -DWANT_EXAMPLES=OFF -DWANT_TOOLS=OFF -DWANT_TESTS=OFF -DWANT_ALLEGROGL=OFF \
    -DWANT_LOADPNG=OFF -DWANT_LOGG=OFF -DWANT_JPGALLEG=OFF -DWANT_DOCS=OFF
  quietly allegro-build cmake --build "$work/build" -j "$jobs"
  quietly allegro-install cmake --install "$work/build"
  # Moved in whole, so that a run that stops half way leaves no half library.
  mkdir -p "$cache"
  mv -T "$work/install" "$allegro" 2>/dev/null || [ -f "$allegro/lib/liballeg.a" ]
  rm -rf "$work"
}
build_library

# The .exe holds the library, so the zip carries the library's licence, kept
# beside it from the same checked source (libraries cached before the zip
# carried it get it here).
if [ ! -f "$allegro/LICENSE.txt" ]; then
  fetch_source
  tar -xzOf "$tarball" "allegro-$lib_version/docs/txt/license.txt" > "$allegro/LICENSE.txt.$$"
  mv -f "$allegro/LICENSE.txt.$$" "$allegro/LICENSE.txt"
fi

# --- spriteconv.exe and its zip -------------------------------------------
quietly configure cmake -S "$root" -B "$out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DALLEGRO_ROOT="$allegro" -DSPRITECONV_WERROR=ON
quietly build cmake --build "$out" -j "$jobs"
(cd "$out" && quietly package cpack -G ZIP)
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$out/CMakeCache.txt")
zip=$out/spriteconv-$version-win64.zip
[ -f "$zip" ] || { say "cpack made no $zip"; exit 1; }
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
# Only the programs the Windows tests run.
quietly host-build cmake --build "$host" -j "$jobs" --target \
  dialogue_test filelist_test damaged_frames_test other_formats_test windows_test \
  outputs_test usage_test foreign_names_test own_colours_test
cd "$host"
status=0
ctest -L windows --output-on-failure -j "$jobs" ${ctest_args[@]+"${ctest_args[@]}"} || status=$?
say "done ($(elapsed))"
exit $status
