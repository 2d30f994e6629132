#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks what is in it.
set -eu
build=$1
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "cpack or dpkg-deb missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
deb=$(ls "$out"/spriteconv_*.deb)
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/spriteconv ./usr/share/man/man1/spriteconv.1; do
  grep -q " $f\$" <<<"$contents" || { echo "missing $f in $deb:"; echo "$contents"; exit 1; }
done
depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'liballegro4.4' <<<"$depends" || { echo "Depends lacks the library: $depends"; exit 1; }
echo "$(basename "$deb"): both files inside; Depends: $depends"
