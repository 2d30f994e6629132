#!/usr/bin/env bash
# Checks the Windows zip: the .exe, the README for Windows users, the
# reference, the text manual and the licences inside (ours, and the
# library's, which the .exe holds); an .exe for the 64-bit Windows console
# that needs no DLL beyond the system's own; every document with Windows
# line ends, and no link in one to a file the zip does not hold. Given the .exe the suite tested and the sources, it also checks
# the texts against the sources and runs the packed .exe under Wine: its
# version, the sample frames converted to the same bytes as the tested one,
# and README.txt's loop over a folder, typed at Wine's cmd.
#
#   zip_check.sh ZIP [TESTED_EXE SOURCE_DIR]
set -eu
zip=$1
tested=${2:-}
source=${3:-}
[ -f "$zip" ] || { echo "$zip missing (scripts/windows.sh makes it): skipped"; exit 77; }
command -v unzip >/dev/null && command -v x86_64-w64-mingw32-objdump >/dev/null ||
  { echo "unzip or x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unzip -q "$zip" -d "$out"
top=$out/$(basename "$zip" .zip)
for f in spriteconv.exe README.txt docs/REFERENCE.md spriteconv.txt LICENSE.txt LICENSE-allegro.txt; do
  [ -s "$top/$f" ] || { echo "missing $f in $zip:"; unzip -l "$zip"; exit 1; }
done
# The PNG and GIF libraries linked into the .exe come with their licences.
for f in loadpng libpng zlib giflib; do
  grep -qi copyright "$top/LICENSE-$f.txt" 2>/dev/null || { echo "missing LICENSE-$f.txt in $zip:"; unzip -l "$zip"; exit 1; }
done
headers=$(x86_64-w64-mingw32-objdump -p "$top/spriteconv.exe")
grep -q 'file format pei-x86-64' <<<"$headers" || { echo "not a 64-bit Windows program"; exit 1; }
# A console program: cmd.exe waits for it and shows what it prints.
grep -q 'Subsystem.*(Windows CUI)' <<<"$headers" || { echo "not a console program"; exit 1; }
system='^(KERNEL32|USER32|GDI32|COMDLG32|ole32|msvcrt|WINMM|DSOUND|DDRAW|DINPUT|ADVAPI32)\.dll$'
dlls=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers")
others=$(grep -viE "$system" <<<"$dlls" || true)
[ -z "$others" ] || { echo "the .exe needs DLLs of its own: $others"; exit 1; }
grep -q 'SYNOPSIS' "$top/spriteconv.txt" || { echo "spriteconv.txt is not the manual page"; exit 1; }
# The README of the sources begins with building on Linux: Windows users
# get README.txt.
[ ! -e "$top/README.md" ] || { echo "README.md, the Linux README, is in $zip"; exit 1; }
# Notepad shows a text with bare LF line ends as one line.
for f in "$top"/*.txt "$top"/docs/*.md; do
  if grep -qv $'\r$' "$f"; then echo "${f#"$top"/} has lines without Windows line ends"; exit 1; fi
done
# Every link of a document to a file leads to one in the zip.
for f in "$top"/docs/*.md; do
  while IFS= read -r link; do
    case $link in '#'* | http*:*) continue ;; esac
    target=$(dirname "$f")/${link%%#*}
    [ -f "$target" ] || { echo "${f#"$top"/} links to $link, which the zip does not hold"; exit 1; }
  done < <(tr -d '\r' <"$f" | grep -o '\]([^)]*)' | sed 's/^](\(.*\))$/\1/')
done
grep -q 'Allegro is gift-ware' "$top/LICENSE-allegro.txt" || { echo "LICENSE-allegro.txt is not the library's licence"; exit 1; }
grep -q 'MIT licence' "$top/README.txt" || { echo "README.txt does not name the licence"; exit 1; }
# It begins with Windows use, never with building on Linux.
head -n 10 "$top/README.txt" | grep -q 'spriteconv\.exe' || { echo "README.txt does not begin with spriteconv.exe's use"; exit 1; }
! grep -q 'run\.sh' "$top/README.txt" || { echo "README.txt speaks of run.sh"; exit 1; }
if [ -n "$source" ]; then
  for pair in LICENSE.txt:LICENSE README.txt:packaging/README-windows.txt; do
    cmp -s <(tr -d '\r' <"$top/${pair%%:*}") "$source/${pair#*:}" || { echo "${pair%%:*} in the zip is not ${pair#*:}"; exit 1; }
  done
  # The reference as it is, but for the links to what the zip does not hold.
  strip_links() { sed 's/\]([^)]*)/]/g; s/\[\([^]]*\)\]/\1/g'; }
  cmp -s <(tr -d '\r' <"$top/docs/REFERENCE.md" | strip_links) <(strip_links <"$source/docs/REFERENCE.md") ||
    { echo "docs/REFERENCE.md in the zip is not docs/REFERENCE.md"; exit 1; }
fi
echo "$(basename "$zip"):" $(cd "$top" && ls) "; DLLs:" $dlls

# The packed .exe is stripped, so it is not the file the suite ran: run it too.
if [ -n "$tested" ] && command -v wine >/dev/null; then
  version=$(basename "$zip" .zip)
  version=${version#spriteconv-}
  version=${version%-win64}
  said=$(wine "$top/spriteconv.exe" --version </dev/null | od -An -c | tr -s ' ')
  want=$(printf 'spriteconv %s\r\n' "$version" | od -An -c | tr -s ' ')
  [ "$said" = "$want" ] || { echo "the packed .exe's --version printed:$said"; exit 1; }
  for exe in "$top/spriteconv.exe" "$tested"; do
    run=$out/run-$(basename "$(dirname "$exe")")
    mkdir -p "$run"
    cp "$source"/examples/walk*.bmp "$run/"
    (cd "$run" && wine "$exe" ./ walk1 walk2 walk3 walk4 </dev/null >/dev/null) || { echo "$exe failed on the sample frames"; exit 1; }
  done
  for n in 1 2 3 4; do
    cmp -s "$out/run-$(basename "$top")/temp/walk$n.bmp" "$out/run-$(basename "$(dirname "$tested")")/temp/walk$n.bmp" ||
      { echo "the packed .exe wrote temp/walk$n.bmp differently from the tested one"; exit 1; }
  done
  echo "the packed .exe under Wine: --version, and the sample frames as the tested .exe writes them"

  # README.txt's folder loop, typed at Wine's cmd as a user types it, over
  # frames one of which has a space in its name. Its line is for .png files
  # and "works for *.bmp" as well: with the extension kept, walk1.bmp
  # becomes temp\walk1.bmp.bmp (a loop that dropped it would read walk1 and
  # write temp\walk1.bmp, and read a PNG's name as a BMP's).
  loop=$(tr -d '\r' <"$top/README.txt" | sed -n 's/^    \(for %f in (frames\\\*\.png) do @spriteconv .*\)$/\1/p')
  [ -n "$loop" ] || { echo "README.txt has no loop over frames\\*.png"; exit 1; }
  run=$out/loop
  mkdir -p "$run/frames"
  cp "$top/spriteconv.exe" "$run/"
  cp "$source/examples/walk1.bmp" "$run/frames/walk1.bmp"
  cp "$source/examples/walk2.bmp" "$run/frames/walk 2.bmp"
  (cd "$run" && printf '%s\r\nexit\r\n' "${loop//\*.png/*.bmp}" | wine cmd >"$out/loop.out" 2>&1)
  listed=$(ls "$run/temp" 2>/dev/null | tr '\n' '|')
  [ "$listed" = "walk 2.bmp.bmp|walk1.bmp.bmp|" ] || { echo "README.txt's loop wrote ${listed:-nothing}:"; cat "$out/loop.out"; exit 1; }
  ref=$out/run-$(basename "$top")/temp
  cmp -s "$run/temp/walk1.bmp.bmp" "$ref/walk1.bmp" && cmp -s "$run/temp/walk 2.bmp.bmp" "$ref/walk2.bmp" ||
    { echo "README.txt's loop converted the frames differently"; exit 1; }
  echo "README.txt's folder loop under Wine's cmd: every frame, names with spaces too"
fi
