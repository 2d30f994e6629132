#!/usr/bin/env bash
# Builds the Debian package from the build folder and checks that it looks
# like any Debian tool's: the binary, the manual page and the changelog
# compressed with gzip -9n (no name, no time stamp, so the same text gives
# the same bytes), the copyright file with the licence, the library in
# Depends, one version everywhere, and, where lintian is installed, not one
# error or warning from it.
#
#   package_check.sh BUILD_DIR SOURCE_DIR
set -eu
build=$1
source=$2
command -v cpack >/dev/null && command -v dpkg-deb >/dev/null || { echo "cpack or dpkg-deb missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
fail() { echo "$*"; exit 1; }

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/log" 2>&1 || { cat "$out/log"; exit 1; }
deb=$(ls "$out"/spriteconv_*.deb)
contents=$(dpkg-deb -c "$deb")
docs=(./usr/share/man/man1/spriteconv.1.gz ./usr/share/doc/spriteconv/copyright ./usr/share/doc/spriteconv/changelog.gz)
for f in ./usr/bin/spriteconv "${docs[@]}"; do
  grep -q " $f\$" <<<"$contents" || fail "missing $f in $deb: $contents"
done
grep -q ' \./usr/share/man/man1/spriteconv\.1$' <<<"$contents" && fail "an uncompressed manual page in $deb: $contents"
for f in "${docs[@]}"; do
  grep -q "^-rw-r--r-- root/root .* $f\$" <<<"$contents" || fail "$f is not a 0644 file owned by root: $contents"
done

dpkg-deb -x "$deb" "$out/root"
page=$out/root/usr/share/man/man1/spriteconv.1.gz
# gzip header: magic 1f 8b, method 8, flags (08 = a name follows), four
# bytes of time stamp, then 02 for maximum compression.
changelog=$out/root/usr/share/doc/spriteconv/changelog.gz
for f in "$page" "$changelog"; do
  header=$(od -An -tx1 -N9 "$f" | tr -d ' \n')
  [ "$header" = "1f8b08000000000002" ] || fail "${f##*/} is not gzip -9n output: header $header"
done
cmp -s <(gzip -dc "$page") "$source/man/spriteconv.1" || fail "the packaged manual page is not man/spriteconv.1"
cmp -s "$out/root/usr/share/doc/spriteconv/copyright" "$source/packaging/copyright" \
  || fail "the packaged copyright file is not packaging/copyright"
# The licence, whole and as it is in the sources.
flat() { tr '\n' '\001' <"$1"; }
grep -qF "$(flat "$source/LICENSE")" <(flat "$out/root/usr/share/doc/spriteconv/copyright") \
  || fail "the packaged copyright file does not hold LICENSE as it is"
if command -v lexgrog >/dev/null; then
  whatis=$(lexgrog "$page") || fail "man cannot find a NAME line in the page: $whatis"
fi

version=$(dpkg-deb -f "$deb" Version)
said=$("$out/root/usr/bin/spriteconv" --version)
[ "$said" = "spriteconv $version" ] || fail "the binary says \"$said\", the package carries $version"
gzip -dc "$page" | head -1 | grep -qF "\"spriteconv $version\"" || fail "the manual page's title line does not carry $version"
latest=$(gzip -dc "$changelog" | head -1)
[ "$latest" = "spriteconv ($version) unstable; urgency=medium" ] || fail "the changelog's latest entry is not $version: $latest"
grep -qx "## $version (.*)" <(sed -n '/^## /{p;q}' "$source/CHANGELOG.md") || fail "CHANGELOG.md does not begin with $version"
maintainer=$(dpkg-deb -f "$deb" Maintainer)
signed=$(gzip -dc "$changelog" | sed -n '/^ -- /{s/^ -- \(.*\)  .*$/\1/p;q}')
[ "$signed" = "$maintainer" ] || fail "the changelog is signed \"$signed\", the package's maintainer is \"$maintainer\""

depends=$(dpkg-deb -f "$deb" Depends)
grep -q 'liballegro4.4' <<<"$depends" || fail "Depends lacks the library: $depends"
grep -q 'libloadpng4.4' <<<"$depends" || fail "Depends lacks the PNG add-on: $depends"
# lintian's errors and warnings, and the hardening it reports only as
# information (relro, bind-now, PIE), which the build asks for.
if command -v lintian >/dev/null; then
  tags=$(lintian --fail-on error,warning --display-info "$deb" 2>"$out/lintian.err") \
    || fail "lintian: $tags $(cat "$out/lintian.err")"
  grep -qE '^[EW]: |hardening-no-(relro|bindnow|pie)' <<<"$tags" && fail "lintian: $tags"
  checked="lintian clean"
else
  checked="lintian not installed, not run"
fi
echo "$(basename "$deb"): binary, spriteconv.1.gz and changelog.gz (gzip -9n) and copyright inside; version $version; Depends: $depends; $checked"
