#!/usr/bin/env bash
# The set-up scripts as a new user meets them, in a fresh copy of the
# sources, run by a user who is not root and has no sudo:
#   - where something is missing and cannot be installed (no sudo, or no
#     apt-get), one line on standard error names what is missing and the
#     packages to install by hand, the status is 2 and the tool never runs;
#     scripts/windows.sh says the same and builds nothing;
#   - with everything in place (and no sudo, apt-get or dpkg at all),
#     ./run.sh builds from nothing and runs the tool, and its output (first
#     run, second, after the sources gained a target under an existing
#     build/, and after the project folder moved) is only the tool's own,
#     byte for byte;
#   - what is missing, and only that, is installed through sudo and apt-get
#     (stand-ins here) and checked again afterwards;
#   - what ./run.sh built installs stripped (cmake --install --strip) and
#     goes again with every file build/install_manifest.txt lists;
#   - a build that fails shows the compiler's output and stops with status 2.
# As root it runs those as an unprivileged user id through setpriv (skipped,
# 77, when setpriv is missing); as anyone else, as that user.
#
#   setup_check.sh SOURCE_DIR
set -u
source=$1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

as_user=()
if [ "$(id -u)" -eq 0 ]; then
  command -v setpriv >/dev/null || { echo "root, and no setpriv to run as another user: skipped"; exit 77; }
  uid=$(id -u nobody 2>/dev/null || echo 65534)
  gid=$(id -g nobody 2>/dev/null || echo 65534)
  as_user=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
copy=$work/spriteconv
mkdir -p "$copy" "$work/home" "$work/empty"
chmod 755 "$work"
tar -C "$source" --exclude=./.git --exclude=./build --exclude='./build-*' --exclude=./temp -cf - . | tar -C "$copy" -xf -

# shellcheck source=tests/path_without.sh
. "$(dirname "${BASH_SOURCE[0]}")/path_without.sh"

# run_as_user DIR STDIN PATH [VAR=VALUE...] -- COMMAND...: runs it with a bare
# environment; leaves stdout, stderr and status in $work/{out,err,status}.
run_as_user() {
  local dir=$1 input=$2 path=$3
  shift 3
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  [ ${#as_user[@]} -eq 0 ] || chown -hR "$uid:$gid" "$copy" "$work/home" "$dir"
  (cd "$dir" && printf '%s' "$input" | "${as_user[@]}" env -i HOME="$work/home" PATH="$path" LANG=C \
     CMAKE_BUILD_PARALLEL_LEVEL=4 "${vars[@]}" "$@" >"$work/out" 2>"$work/err")
  echo $? >"$work/status"
}

expect_run() {  # LABEL STATUS STDOUT_FILE STDERR_FILE
  local label=$1 status=$2
  [ "$(cat "$work/status")" = "$status" ] || fail "$label: status $(cat "$work/status"), not $status"
  cmp -s "$work/out" "$3" || { fail "$label: standard output differs:"; diff "$3" "$work/out" | head -20; }
  cmp -s "$work/err" "$4" || { fail "$label: standard error differs:"; diff "$4" "$work/err" | head -20; }
}

# Nothing can be installed: the one line, and the tool does not run.
no_sudo_cmake=$(path_without sudo cmake)
no_sudo_tests=$(path_without sudo valgrind groff file)
no_apt=$(path_without sudo apt-get cmake)
: >"$work/nothing"
mkdir -p "$work/start"
while IFS='|' read -r label path pcdir command message; do
  echo "spriteconv setup: $message" >"$work/expected"
  vars=()
  [ -z "$pcdir" ] || vars=(PKG_CONFIG_LIBDIR="$pcdir")
  # shellcheck disable=SC2086  # the command's words
  run_as_user "$work/start" "" "$path" "${vars[@]}" -- $copy/$command
  expect_run "$label" 2 "$work/nothing" "$work/expected"
  [ ! -e "$copy/build" ] || fail "$label: build/ was created"
done <<EOF
no sudo, build tools missing|$no_sudo_cmake|$work/empty|run.sh frames/ walk|missing cmake, Allegro 4 (pkg-config allegro), its PNG add-on (pkg-config loadpng libpng zlib), libdeflate (pkg-config libdeflate), giflib (pkg-config libgif); not root and no sudo to install them: install the packages cmake liballegro4-dev libloadpng4-dev libpng-dev libdeflate-dev libgif-dev by hand, then run again
no sudo, test tools missing|$no_sudo_tests||scripts/setup.sh --tests|missing valgrind, groff, file; not root and no sudo to install them: install the packages valgrind groff-base file by hand, then run again
no apt-get|$no_apt||run.sh frames/ walk|missing cmake; no apt-get to install them: install them by hand (Debian's packages: cmake), then run again
EOF

# The Windows build says the same, in its own name, where a package is
# missing (a stand-in dpkg-query reports Wine missing) and cannot be installed.
wine_missing=$work/home/wine-missing
mkdir -p "$wine_missing"
cat >"$wine_missing/dpkg-query" <<'SCRIPT'
#!/bin/sh
for package; do :; done
[ "$package" = wine ] || printf 'install ok installed'
SCRIPT
chmod 755 "$wine_missing/dpkg-query"
no_sudo_dpkg=$(path_without sudo dpkg-query)
no_apt_dpkg=$(path_without sudo apt-get dpkg-query)
while IFS='|' read -r label path message; do
  echo "windows.sh: $message" >"$work/expected"
  run_as_user "$work/start" "" "$wine_missing:$path" -- "$copy/scripts/windows.sh"
  expect_run "$label" 2 "$work/nothing" "$work/expected"
  [ ! -e "$copy/build-windows/spriteconv.exe" ] || fail "$label: the .exe was built"
done <<EOF
windows.sh, no sudo|$no_sudo_dpkg|missing wine; not root and no sudo to install them: install the packages wine by hand, then run again
windows.sh, no apt-get|$no_apt_dpkg|missing wine; no apt-get to install them: install them by hand (Debian's packages: wine), then run again
EOF
rm -rf "$copy/build-windows"

# Everything in place, with no sudo, apt-get or dpkg on PATH: two runs of the
# dialogue, each in a folder of its own with the sample frames, against the
# built binary run directly.
bare=$(path_without sudo apt-get dpkg dpkg-query)
for d in first second direct; do
  mkdir -p "$work/$d"
  cp "$copy"/examples/walk*.bmp "$work/$d/"
done
answers=$'walk\n1\n'
run_as_user "$work/first" "$answers" "$bare" -- "$copy/run.sh"
cp "$work/out" "$work/first.out"; cp "$work/err" "$work/first.err"; cp "$work/status" "$work/first.status"
if [ ! -x "$copy/build/spriteconv" ]; then
  fail "the first ./run.sh built nothing (status $(cat "$work/status")):"
  cat "$work/out" "$work/err"
  exit 1
fi
run_as_user "$work/direct" "$answers" "$bare" -- "$copy/build/spriteconv"
cp "$work/out" "$work/tool.out"; cp "$work/err" "$work/tool.err"
grep -q 'Completed Successfully' "$work/tool.out" || fail "the tool itself did not complete: $(cat "$work/tool.out")"
run_as_user "$work/second" "$answers" "$bare" -- "$copy/run.sh"
expect_run "second ./run.sh" 0 "$work/tool.out" "$work/tool.err"
cp "$work/first.out" "$work/out"; cp "$work/first.err" "$work/err"; cp "$work/first.status" "$work/status"
expect_run "first ./run.sh (building from nothing)" 0 "$work/tool.out" "$work/tool.err"
for d in first second; do
  [ "$(ls "$work/$d/temp")" = "$(ls "$work/direct/temp")" ] || fail "./run.sh in $d wrote $(ls "$work/$d/temp")"
done

# What ./run.sh built installs as the README says, stripped, here into a
# prefix of the user's own, and every file install_manifest.txt lists goes
# again with the README's line.
prefix=$work/prefix
mkdir -p "$prefix"
run_as_user "$prefix" "" "$bare" -- cmake --install "$copy/build" --prefix "$prefix" --strip
[ "$(cat "$work/status")" = 0 ] || fail "cmake --install --strip: status $(cat "$work/status"): $(cat "$work/err")"
for f in bin/spriteconv share/man/man1/spriteconv.1.gz share/doc/spriteconv/copyright share/doc/spriteconv/changelog.gz; do
  [ -f "$prefix/$f" ] || fail "cmake --install put no $f in place: $(find "$prefix" ! -type d)"
done
file -b "$prefix/bin/spriteconv" | grep -q ', stripped' || fail "the installed binary is not stripped: $(file -b "$prefix/bin/spriteconv")"
run_as_user "$copy" "" "$bare" -- bash -c "xargs -d '\\n' rm -f -- < build/install_manifest.txt"
[ "$(cat "$work/status")" = 0 ] || fail "uninstalling: status $(cat "$work/status"): $(cat "$work/err")"
left=$(find "$prefix" ! -type d)
[ -z "$left" ] || fail "uninstalling left $left"
rm -rf "$prefix"

# The sources updated under an existing build/, with a target that the old
# build did not have: ./run.sh still builds it and shows only the tool's
# output.
cp "$copy/CMakeLists.txt" "$work/CMakeLists.txt.new"
sed -i '/add_custom_target(spriteconv_changelog/d' "$copy/CMakeLists.txt"
run_as_user "$copy" "" "$bare" -- cmake -S "$copy" -B "$copy/build"
[ "$(cat "$work/status")" = 0 ] || fail "configuring the older sources: status $(cat "$work/status"): $(cat "$work/err")"
cp "$work/CMakeLists.txt.new" "$copy/CMakeLists.txt"
mkdir -p "$work/fourth"
cp "$copy"/examples/walk*.bmp "$work/fourth/"
run_as_user "$work/fourth" "$answers" "$bare" -- "$copy/run.sh"
expect_run "./run.sh after the sources gained a target" 0 "$work/tool.out" "$work/tool.err"

# The project moved elsewhere, build/ and all: ./run.sh configures afresh
# instead of failing on the sources the old build named, and still shows
# only the tool's output.
original=$copy
copy="$work/moved copy"
mv "$original" "$copy"
mkdir -p "$work/third"
cp "$copy"/examples/walk*.bmp "$work/third/"
run_as_user "$work/third" "$answers" "$bare" -- "$copy/run.sh"
expect_run "./run.sh after the project moved" 0 "$work/tool.out" "$work/tool.err"
mv "$copy" "$original"
copy=$original

# Something missing and a way to install it: stand-ins for sudo and apt-get
# record what they are asked, and apt-get "installs" gzip (links the real
# one into the user's own folder) or, in the second row, nothing.
fakes=$work/home/fakes
mkdir -p "$fakes"
cat >"$fakes/sudo" <<'SCRIPT'
#!/bin/sh
echo "sudo $*" >>"$HOME/asked"
exec "$@"
SCRIPT
cat >"$fakes/apt-get" <<'SCRIPT'
#!/bin/sh
echo "apt-get $*" >>"$HOME/asked"
if [ "$1" = install ] && [ "$APT_PROVIDES" = yes ]; then
  mkdir -p "$HOME/bin" && ln -s "$REAL_TOOL" "$HOME/bin/gzip"
fi
SCRIPT
chmod 755 "$fakes/sudo" "$fakes/apt-get"
no_gzip=$(path_without sudo apt-get gzip)
cat >"$work/asked.expected" <<'LINES'
sudo env DEBIAN_FRONTEND=noninteractive apt-get update -q
apt-get update -q
sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=120 gzip
apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=120 gzip
LINES
installing="spriteconv setup: installing gzip (apt-get's output goes to build/setup.log)"
while IFS='|' read -r label provides status message; do
  rm -rf "$work/home/bin" "$work/home/asked"
  printf '%s\n' "$installing" ${message:+"spriteconv setup: $message"} >"$work/expected"
  run_as_user "$work/start" "" "$work/home/bin:$fakes:$no_gzip" APT_PROVIDES="$provides" REAL_TOOL="$(command -v gzip)" \
    -- "$copy/scripts/setup.sh"
  expect_run "$label" "$status" "$work/nothing" "$work/expected"
  cmp -s "$work/home/asked" "$work/asked.expected" || { fail "$label: sudo and apt-get were asked:"; cat "$work/home/asked"; }
done <<ROWS
installs what is missing, through sudo|yes|0|
still missing after installing|no|2|still missing gzip after installing; install the packages gzip by hand, then run again
ROWS

# A build that fails speaks, and the tool does not run.
echo '#error broken on purpose' >>"$copy/src/usage.cpp"
mkdir -p "$work/broken"
run_as_user "$work/broken" "$answers" "$bare" -- "$copy/run.sh"
[ "$(cat "$work/status")" = 2 ] || fail "a failed build: status $(cat "$work/status"), not 2"
[ ! -s "$work/out" ] || fail "a failed build still ran the tool: $(cat "$work/out")"
grep -q 'broken on purpose' "$work/err" || fail "a failed build did not show the compiler's message: $(cat "$work/err")"
tail -1 "$work/err" | grep -q "^spriteconv setup: 'cmake --build .*' failed; its output is above and in build/setup.log$" \
  || fail "a failed build does not end with the setup's line: $(tail -1 "$work/err")"

[ "$failed" -eq 0 ] && echo "set-up: the one-line messages (windows.sh's too), a silent build and run twice, installed stripped and uninstalled, installs through sudo, a failed build shown"
exit "$failed"
