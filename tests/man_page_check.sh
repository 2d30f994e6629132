#!/usr/bin/env bash
# The manual page renders with no groff warning at all.
set -u
page=$1
command -v groff >/dev/null || { echo "groff not installed: skipped"; exit 77; }
warnings=$(groff -man -Tutf8 -ww "$page" 2>&1 >/dev/null)
if [ -n "$warnings" ]; then
  echo "$warnings"
  exit 1
fi
echo "the manual page renders cleanly"
