#!/usr/bin/env bash
# The set-up recipes of the documents, run as they are written there (each
# a Markdown block after a line `<!-- checked: NAME -->`), in the sources'
# own folder, with stand-ins only for what would change the system:
#   - README's install and uninstall, in a root shell without sudo (sudo
#     left off PATH) and as anyone else (a stand-in sudo that runs the
#     command), into a DESTDIR of our own;
#   - README's package recipe: scripts/setup.sh --package, cpack, then apt
#     and man as stand-ins that only say what they were given;
#   - scripts/setup.sh --package asks for dpkg-dev and file and nothing
#     else when they are missing, and fuzz/run for afl++ when it is;
#   - DEVELOPMENT's one test (./test.sh -R, one program with a filter);
#   - with --slow, DEVELOPMENT's sanitizer build, which takes minutes.
#
#   recipes_check.sh SOURCE_DIR [--slow]
set -u
source=$1
slow=${2:-}
failed=0
fail() { echo "FAIL: $*"; failed=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The code block after the marker, its indent taken away as a reader copies it.
recipe() {
  awk -v marker="<!-- checked: $2 -->" '
    index($0, marker) { found = 1; indent = match($0, /[^ ]/) - 1; next }
    found == 1 && /```/ { found = 2; next }
    found == 2 && /```/ { exit }
    found == 2 { print substr($0, indent + 1) }' "$source/$1"
}

# shellcheck source=tests/path_without.sh
. "$(dirname "${BASH_SOURCE[0]}")/path_without.sh"

# A stand-in that writes its name and arguments to $work/said, then does
# what follows (nothing, or runs its arguments).
stand_in() {
  local bin=$1 name=$2 then=$3
  /bin/rm -f "$bin/$name"
  printf '#!/bin/sh\necho "%s $*" >> "%s/said"\n%s\n' "$name" "$work" "$then" >"$bin/$name"
  chmod +x "$bin/$name"
}

run_recipe() {  # DOCUMENT NAME PATH [VAR=VALUE...]
  local document=$1 name=$2 path=$3
  shift 3
  local code
  code=$(recipe "$document" "$name")
  [ -n "$code" ] || { fail "$document has no recipe $name"; return 1; }
  # As typed at an interactive shell, with no -e; each step that fails is
  # noted (but the one that finds no sudo, which is how the recipe asks).
  (cd "$source" && env PATH="$path" "$@" bash -c "trap 'echo \"recipe step failed: \$BASH_COMMAND\"' ERR
$code") >"$work/out" 2>&1
  ! grep '^recipe step failed: ' "$work/out" | grep -qv '^recipe step failed: s=\$(command -v sudo)$'
}

# --- installing, with and without sudo -----------------------------------------
no_sudo=$(path_without sudo)
with_sudo=$(path_without sudo)-sudo
mkdir -p "$with_sudo"
cp -P "$no_sudo"/* "$with_sudo"/
stand_in "$with_sudo" sudo 'exec "$@"'
shells=("$with_sudo")
[ "$(id -u)" -ne 0 ] || shells+=("$no_sudo")
for path in "${shells[@]}"; do
  as=$([ "$path" = "$no_sudo" ] && echo "a root shell without sudo" || echo "a shell with sudo")
  root=$work/root
  rm -rf "$root" "$work/said"
  if ! run_recipe README.md install "$path" DESTDIR="$root"; then
    fail "README's install recipe in $as:"; cat "$work/out"
    continue
  fi
  for f in usr/local/bin/spriteconv usr/local/share/man/man1/spriteconv.1.gz usr/local/share/doc/spriteconv/copyright; do
    [ -f "$root/$f" ] || fail "README's install recipe in $as put no /$f in place"
  done
  [ "$path" = "$no_sudo" ] || grep -q '^sudo cmake --install build --strip$' "$work/said" ||
    fail "README's install recipe in $as did not install through sudo: $(cat "$work/said" 2>/dev/null)"
  # cmake --install names in its manifest the files it installed as if
  # there were no DESTDIR: the stand-in rm removes them below it.
  stand_in "$path" rm 'for f; do case $f in -*) ;; *) /bin/rm -f -- "$DESTDIR$f" ;; esac; done'
  run_recipe README.md uninstall "$path" DESTDIR="$root" || { fail "README's uninstall recipe in $as:"; cat "$work/out"; }
  /bin/rm -f "$path/rm"
  left=$(find "$root" -type f)
  [ -z "$left" ] || fail "README's uninstall recipe in $as left $left"
done

# --- the package ------------------------------------------------------------------
package_path=$(path_without sudo apt man)
stand_in "$package_path" sudo 'exec "$@"'
stand_in "$package_path" apt ''
stand_in "$package_path" man ''
rm -f "$work/said"
if run_recipe README.md package "$package_path"; then
  deb=$(cd "$source" && ls build/spriteconv_*.deb 2>/dev/null | head -n 1)
  [ -n "$deb" ] || fail "README's package recipe made no build/spriteconv_*.deb"
  grep -q "^apt install ./$deb\$" "$work/said" || fail "README's package recipe installed: $(cat "$work/said")"
  grep -q '^man spriteconv$' "$work/said" || fail "README's package recipe read no manual: $(cat "$work/said")"
else
  fail "README's package recipe:"; cat "$work/out"
fi

# scripts/setup.sh --package asks for what CPack runs, and for nothing the tests need.
missing=$(path_without file dpkg-shlibdeps lintian valgrind sudo apt-get)
stand_in "$missing" apt-get ''
stand_in "$missing" sudo 'exec "$@"'
rm -f "$work/said"
(cd "$source" && PATH=$missing scripts/setup.sh --package) >"$work/out" 2>&1
status=$?
installs=$(grep ' install ' "$work/said" 2>/dev/null)
[ "$status" -eq 2 ] && grep -q 'still missing dpkg-shlibdeps, file' "$work/out" ||
  { fail "setup.sh --package without file and dpkg-dev (status $status):"; cat "$work/out"; }
[ "${installs##* -o DPkg::Lock::Timeout=120 }" = "dpkg-dev file" ] ||
  fail "setup.sh --package installed: $installs"

# fuzz/run installs afl++ when it is missing, as the set-up scripts do.
no_afl=$(path_without afl-fuzz afl-clang-fast afl-clang-fast++ sudo apt-get)
stand_in "$no_afl" apt-get ''
stand_in "$no_afl" sudo 'exec "$@"'
rm -f "$work/said"
(cd "$source" && PATH=$no_afl SPRITECONV_FUZZ_OUT=$work/fuzz fuzz/run 1) >"$work/out" 2>&1
status=$?
installs=$(grep ' install ' "$work/said" 2>/dev/null)
[ "$status" -eq 2 ] && grep -q 'fuzz/run: still missing afl-fuzz' "$work/out" ||
  { fail "fuzz/run without afl++ (status $status):"; cat "$work/out"; }
[ "${installs##* -o DPkg::Lock::Timeout=120 }" = "afl++" ] || fail "fuzz/run installed: $installs"

# --- one test ---------------------------------------------------------------------
if run_recipe docs/DEVELOPMENT.md one-test "$PATH"; then
  grep -q '100% tests passed, 0 tests failed out of 1$' "$work/out" || { fail "./test.sh -R ran:"; cat "$work/out"; }
  grep -q '^\[  PASSED  \] [1-9]' "$work/out" || { fail "one program with a filter ran:"; cat "$work/out"; }
else
  fail "DEVELOPMENT's one test:"; cat "$work/out"
fi

# --- the sanitizer build (minutes) ---------------------------------------------------
if [ "$slow" = --slow ]; then
  run_recipe docs/DEVELOPMENT.md sanitizer-build "$PATH" || { fail "DEVELOPMENT's sanitizer build:"; tail -n 40 "$work/out"; }
  grep -q '100% tests passed' "$work/out" || { fail "DEVELOPMENT's sanitizer build ran:"; tail -n 40 "$work/out"; }
fi

[ "$failed" -eq 0 ] && echo "every set-up recipe ran as written${slow:+, the sanitizer build too}"
exit "$failed"
