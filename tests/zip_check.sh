#!/usr/bin/env bash
# Checks the Windows zip: the .exe, the README and the text manual inside,
# an .exe for the 64-bit Windows console that needs no DLL beyond the
# system's own, and a manual with Windows line ends.
set -eu
zip=$1
[ -f "$zip" ] || { echo "$zip missing (scripts/windows.sh makes it): skipped"; exit 77; }
command -v unzip >/dev/null && command -v x86_64-w64-mingw32-objdump >/dev/null ||
  { echo "unzip or x86_64-w64-mingw32-objdump missing: skipped"; exit 77; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
unzip -q "$zip" -d "$out"
top=$out/$(basename "$zip" .zip)
for f in spriteconv.exe README.md spriteconv.txt; do
  [ -s "$top/$f" ] || { echo "missing $f in $zip:"; unzip -l "$zip"; exit 1; }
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
if grep -qv $'\r$' "$top/spriteconv.txt"; then echo "spriteconv.txt has lines without Windows line ends"; exit 1; fi
echo "$(basename "$zip"): spriteconv.exe, README.md, spriteconv.txt; DLLs:" $dlls
