#!/usr/bin/env bash
# Makes sure the tools are there, then configures and builds into build/.
#
#   scripts/setup.sh             what building and running need (run.sh, bench/run)
#   scripts/setup.sh --package   that and what CPack needs to make the .deb
#   scripts/setup.sh --tests     that and what the tests need (test.sh)
#
# Each need is checked on the tool or library itself (command -v, pkg-config,
# GoogleTest's headers or CMake files), not in a package database, so any
# system that has them builds and nothing is installed. What is missing is
# installed with apt-get, through sudo when not root; where that cannot be
# done, one line says what is missing and which packages to install, and the
# script exits with status 2. The build is silent when it succeeds: its output
# goes to build/setup.log, and the end of a step's is shown only when that
# step fails (status 2 too).
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$root/build
log=$build/setup.log

with_package=no
case "${1:-}" in
  "") with_tests=no ;;
  --package) with_tests=no with_package=yes ;;
  --tests) with_tests=yes ;;
  *) echo "usage: scripts/setup.sh [--package | --tests]" >&2; exit 2 ;;
esac

say() { echo "spriteconv setup: $*" >&2; }
# shellcheck source=install_access.sh
. "$root/scripts/install_access.sh"
# shellcheck source=quietly.sh
. "$root/scripts/quietly.sh"
quiet_logs=$build

have() { command -v "$1" >/dev/null 2>&1; }
have_compiler() { have g++ || have c++; }
have_allegro() { have pkg-config && pkg-config --exists allegro; }
have_loadpng() { have pkg-config && pkg-config --exists loadpng libpng zlib; }
have_libdeflate() { have pkg-config && pkg-config --exists libdeflate; }
have_giflib() { have pkg-config && pkg-config --exists libgif; }
have_gtest() {
  local f
  for f in /usr/include/gtest/gtest.h /usr/local/include/gtest/gtest.h \
           /usr/lib/*/cmake/GTest/GTestConfig.cmake /usr/lib/cmake/GTest/GTestConfig.cmake \
           /usr/local/lib/cmake/GTest/GTestConfig.cmake /usr/local/lib/*/cmake/GTest/GTestConfig.cmake; do
    [ -e "$f" ] && return 0
  done
  return 1
}

# One need a line: the check, what it is called in messages, Debian's package.
build_needs=(
  "have cmake|cmake|cmake"
  "have_compiler|a C++ compiler|g++"
  "have make|make|make"
  "have pkg-config|pkg-config|pkg-config"
  "have_allegro|Allegro 4 (pkg-config allegro)|liballegro4-dev"
  "have_loadpng|its PNG add-on (pkg-config loadpng libpng zlib)|libloadpng4-dev libpng-dev"
  "have_libdeflate|libdeflate (pkg-config libdeflate)|libdeflate-dev"
  "have_giflib|giflib (pkg-config libgif)|libgif-dev"
  "have gzip|gzip|gzip"
)
# What `cpack -G DEB` runs: dpkg-shlibdeps for Depends, which asks file
# what each binary is.
package_needs=(
  "have dpkg-deb|dpkg-deb|dpkg"
  "have dpkg-shlibdeps|dpkg-shlibdeps|dpkg-dev"
  "have file|file|file"
)
test_needs=(
  "have_gtest|GoogleTest|libgtest-dev"
  "have valgrind|valgrind|valgrind"
  "have groff|groff|groff-base"
  "have lexgrog|lexgrog|man-db"
  "have dpkg-deb|dpkg-deb|dpkg"
  "have dpkg-shlibdeps|dpkg-shlibdeps|dpkg-dev"
  "have file|file|file"
  "have lintian|lintian|lintian"
  "have python3|python3|python3"
)
needs=("${build_needs[@]}")
[ "$with_package" = no ] || needs+=("${package_needs[@]}")
[ "$with_tests" = no ] || needs+=("${test_needs[@]}")

missing_what=""
missing_packages=""
find_missing() {
  missing_what=""
  missing_packages=""
  local need check what package
  for need in "${needs[@]}"; do
    IFS='|' read -r check what package <<<"$need"
    $check && continue
    missing_what="${missing_what:+$missing_what, }$what"
    missing_packages="${missing_packages:+$missing_packages }$package"
  done
}


find_missing
if [ -n "$missing_what" ]; then
  install_access "$missing_what" "$missing_packages"
  mkdir -p "$build"
  : >"$log"
  say "installing $missing_packages (apt-get's output goes to build/setup.log)"
  # Word splitting of the package list is wanted here.
  # shellcheck disable=SC2086
  quietly setup $sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
  # shellcheck disable=SC2086
  quietly setup $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
    -o DPkg::Lock::Timeout=120 $missing_packages
  find_missing
  if [ -n "$missing_what" ]; then
    say "still missing $missing_what after installing; install the packages $missing_packages by hand, then run again"
    exit 2
  fi
fi

mkdir -p "$build"
: >"$log"
# A build/ configured where the project used to be (it was moved or copied)
# names sources that are gone: configure afresh rather than fail every time.
configured_for=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
if [ -n "$configured_for" ] && [ "$configured_for" != "$root" ]; then
  rm -rf "$build/CMakeCache.txt" "$build/CMakeFiles"
fi
# run.sh configures with the tests when GoogleTest is there already (it
# builds only what cmake --install installs), so that one build/ serves both
# scripts; test.sh turns the tests on where run.sh had to leave them out.
configured_without_tests=no
grep -qs '^SPRITECONV_TESTS:BOOL=OFF$' "$build/CMakeCache.txt" && configured_without_tests=yes
if [ ! -f "$build/CMakeCache.txt" ] || { [ "$with_tests" = yes ] && [ "$configured_without_tests" = yes ]; }; then
  tests=OFF
  { [ "$with_tests" = yes ] || have_gtest; } && tests=ON
  quietly setup cmake -S "$root" -B "$build" -DSPRITECONV_WERROR=ON -DSPRITECONV_TESTS=$tests
fi
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 2)}
if [ "$with_tests" = yes ]; then
  quietly setup cmake --build "$build" -j "$jobs"
else
  # The program first, on its own: where build/ was made from older sources,
  # that build regenerates it, and make, which reads the old rules before
  # they are regenerated, would otherwise refuse a target they lack.
  quietly setup cmake --build "$build" -j "$jobs" --target spriteconv
  quietly setup cmake --build "$build" -j "$jobs" --target spriteconv_manpage spriteconv_changelog
fi
