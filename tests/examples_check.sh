#!/usr/bin/env bash
# examples/make_frames.py, run from another folder, writes the sample frames
# beside itself and nowhere else, and remakes exactly the committed ones.
#
#   examples_check.sh SOURCE_DIR
set -u
source=$1
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/examples" "$work/elsewhere"
cp "$source/examples/make_frames.py" "$work/examples/"
(cd "$work/elsewhere" && python3 ../examples/make_frames.py) || { echo "make_frames.py failed"; exit 1; }
failed=0
[ -z "$(ls -A "$work/elsewhere")" ] || { echo "written into the current folder: $(ls -A "$work/elsewhere" | tr "\n" " ")"; failed=1; }
written=$(cd "$work/examples" && ls walk*.bmp 2>/dev/null | tr '\n' ' ')
[ "$written" = "walk1.bmp walk2.bmp walk3.bmp walk4.bmp " ] || { echo "beside the script: $written"; failed=1; }
for f in walk1.bmp walk2.bmp walk3.bmp walk4.bmp; do
  cmp -s "$work/examples/$f" "$source/examples/$f" || { echo "$f differs from examples/$f"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "make_frames.py remakes the four frames beside itself"
exit "$failed"
