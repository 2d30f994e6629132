#!/usr/bin/env bash
# Set up and build (silently, once everything is in place), then run
# spriteconv in the caller's current directory with the caller's arguments.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh"
exec "$here/build/spriteconv" "$@"
