#!/usr/bin/env bash
# The binary under valgrind over every file of the shared corpus, one
# file-list run per file, and one run that loads a file which used to spoil
# the library's state followed by a good one. Exit 77 (skipped) when valgrind
# or the corpus is missing.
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
export -f check
export binary work

cd "$corpus"
failed=0
find bmpsuite/g bmpsuite/b crashers -type f ! -name '*.md' | sort |
  xargs -P "$(nproc)" -I{} bash -c 'check "{}" "$PWD/" "{}"' || failed=1
check "state after a damaged RLE" "$corpus/" crashers/bmp_rle8_delta_below_line0_silent_vtable_write.bmp \
  bmpsuite/g/pal8.bmp crashers/bmp_rle8_delta_below_line0_segv.bmp bmpsuite/g/rgb24.bmp || failed=1
[ "$failed" -eq 0 ] && echo "no valgrind error on any corpus file"
exit "$failed"
