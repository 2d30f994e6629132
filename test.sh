#!/usr/bin/env bash
# Set up (the test tools too), build, then run every test; each test that
# skipped says in one line what it needs.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh" --tests
cd "$here/build"
junit=Testing/Temporary/results.xml
rm -f "$junit"
status=0
# CTest keeps only the first kilobyte of a passing test's output unless told:
# a case that skipped inside a long run would lose its reason.
ctest --output-on-failure -j "$(nproc)" --output-junit "$junit" --test-output-size-passed 1048576 "$@" || status=$?
[ ! -f "$junit" ] || python3 "$here/tests/skip_reasons.py" "$junit"
exit "$status"
