#!/usr/bin/env bash
# The binary under valgrind over every file of the shared corpus, one
# file-list run per file, and one run that loads a file which used to spoil
# the library's state followed by a good one. Then every crasher again under
# names that are none of our extensions but read as theirs in UTF-8 (a stray
# byte after the extension, an overlong first letter, an overlong dot): each
# must load nothing and write nothing. Exit 77 (skipped) when valgrind or the
# corpus is missing.
set -u
binary=$1
corpus=$2
command -v valgrind >/dev/null || { echo "valgrind not installed: skipped"; exit 77; }
[ -d "$corpus/crashers" ] && [ -d "$corpus/bmpsuite" ] || { echo "corpus not found at $corpus: skipped"; exit 77; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

check() {  # check LABEL ARGS...: one run; valgrind errors give 99, a crash gives 128+
  local label=$1; shift
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && timeout 120 valgrind -q --error-exitcode=99 "$binary" "$@" >stdout 2>stderr)
  local rc=$?
  if [ "$rc" -ne 0 ] && [ "$rc" -ne 255 ]; then
    echo "FAIL ($rc): $label"
    cat "$dir/stderr"
    return 1
  fi
  return 0
}
refused() {  # refused FOLDER NAME: one run that must load nothing, cleanly
  local dir
  dir=$(mktemp -d "$work/run.XXXXXX")
  (cd "$dir" && timeout 120 valgrind -q --error-exitcode=99 "$binary" "$1/" "$2" >stdout 2>stderr)
  local rc=$?
  if [ "$rc" -ne 255 ] || [ "$(cat "$dir/stdout")" != "$(printf '\n\n%s not found.' "$1/$2.bmp")" ] ||
     [ -n "$(ls -A "$dir/temp")" ]; then
    echo "FAIL ($rc): $2 (as a name with none of our extensions)" | LC_ALL=C sed 's/[^[:print:]]/?/g'
    cat "$dir/stderr"
    return 1
  fi
  return 0
}
export -f check refused
export binary work

cd "$corpus"
failed=0
find bmpsuite/g bmpsuite/b crashers -type f ! -name '*.md' | sort |
  xargs -P "$(nproc)" -I{} bash -c 'check "{}" "$PWD/" "{}"' || failed=1
check "state after a damaged RLE" "$corpus/" crashers/bmp_rle8_delta_below_line0_silent_vtable_write.bmp \
  bmpsuite/g/pal8.bmp crashers/bmp_rle8_delta_below_line0_segv.bmp bmpsuite/g/rgb24.bmp || failed=1

# The same files under look-alike names, as links in a folder of our own.
foreign="$work/foreign"
mkdir "$foreign"
for file in crashers/*; do
  base=${file##*/}
  case $base in *.md) continue ;; esac
  stem=${base%.*} ext=${base##*.}
  first=$(printf '%d' "'${ext:0:1}")
  printf -v overlong '\\x%x\\x%x' $((0xC0 | first >> 6)) $((0x80 | (first & 0x3F)))
  printf -v overlong "$overlong"
  for name in "$base"$'\x80' "$stem.$overlong${ext:1}" "$stem"$'\xC0\xAE'"$ext"; do
    ln -s "$corpus/$file" "$foreign/$name"
  done
done
find "$foreign" -type l -printf '%f\0' | xargs -0 -n 1 -P 8 bash -c 'refused "$0" "$1"' "$foreign" || failed=1

[ "$failed" -eq 0 ] && echo "no valgrind error on any corpus file, and nothing loads under look-alike names"
exit "$failed"
