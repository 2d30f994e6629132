#!/usr/bin/env bash
# Set up (the test tools too), build, then run every test.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh" --tests
cd "$here/build"
ctest --output-on-failure -j "$(nproc)" "$@"
