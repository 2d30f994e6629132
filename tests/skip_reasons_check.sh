#!/usr/bin/env bash
# test.sh's account of skips, against what CTest itself writes: a small
# project whose tests skip as ours do (a script ending with status 77 after
# its one line, GoogleTest cases skipping inside a program that passes, two
# of them for one reason) and one that runs; skip_reasons.py must give one
# line for each skipped test and each reason, and nothing for the rest.
#
#   skip_reasons_check.sh SOURCE_DIR
set -u
source=$1
command -v python3 >/dev/null || { echo "python3 not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(skips NONE)
enable_testing()
add_test(NAME corpus COMMAND sh -c "echo 'corpus not found at /nowhere: skipped'; exit 77")
add_test(NAME cases COMMAND sh -c "printf '%s\\n' '[ RUN      ] Outputs.Kept' '[       OK ] Outputs.Kept (1 ms)' '[ RUN      ] Outputs.Immutable' 'outputs_test.cpp:657: Skipped' 'cannot make a file immutable here' '' '[  SKIPPED ] Outputs.Immutable (0 ms)' '[ RUN      ] Names/Climb.Out/Dots' 'outputs_test.cpp:71: Skipped' 'only Windows reads this name' '[  SKIPPED ] Names/Climb.Out/Dots (0 ms)' '[ RUN      ] Names/Climb.Out/Colon' 'outputs_test.cpp:71: Skipped' 'only Windows reads this name' '[  SKIPPED ] Names/Climb.Out/Colon (0 ms)'")
add_test(NAME plain COMMAND sh -c "echo 'nothing skipped: skipped is only a word here'")
set_tests_properties(corpus PROPERTIES SKIP_RETURN_CODE 77)
CMAKE
cmake -S "$work" -B "$work/build" >"$work/log" 2>&1 || { cat "$work/log"; exit 1; }
(cd "$work/build" && ctest --output-junit results.xml >>"$work/log" 2>&1) || { cat "$work/log"; exit 1; }
said=$(python3 "$source/tests/skip_reasons.py" "$work/build/results.xml") || exit 1
expected="skipped corpus: corpus not found at /nowhere
skipped cases Outputs.Immutable: cannot make a file immutable here
skipped cases, 2 cases from Names/Climb.Out/Dots on: only Windows reads this name"
if [ "$said" != "$expected" ]; then
  echo "skip_reasons.py said:"
  echo "$said"
  echo "instead of:"
  echo "$expected"
  exit 1
fi
echo "one line for each skip, whole tests and cases, with its reason"
