#!/usr/bin/env bash
# Set up, build, then run spriteconv in the caller's current directory.
set -euo pipefail
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
"$here/scripts/setup.sh"
exec "$here/build/spriteconv" "$@"
