#!/bin/sh
# Writes CHANGELOG.md in Debian's changelog form, for the package's
# changelog.gz: each "## VERSION (YYYY-MM-DD)" heading begins an entry of
# that version, its "- " items become the entry's "  * " items (their
# indented lines follow), and the entry ends with the maintainer and the
# heading's date at midnight UTC, or at the time it gives
# ("## VERSION (YYYY-MM-DD HH:MM UTC)"): Debian's tools want each entry later
# than the one before, so a second release on one day says when. Text before the first heading is for
# readers of CHANGELOG.md and is left out; any other line is refused, so
# that the package never carries a changelog Debian's tools misread.
#
#   debian_changelog.sh CHANGELOG.md PACKAGE "NAME <ADDRESS>" > changelog
set -eu
[ $# -eq 3 ] || { echo "usage: debian_changelog.sh CHANGELOG.md PACKAGE MAINTAINER" >&2; exit 2; }
awk -v package="$2" -v maintainer="$3" '
function finish() {
    if (version == "")
        return
    print ""
    print " -- " maintainer "  " stamp
}
function fail(why) {
    print FILENAME ":" NR ": " why >"/dev/stderr"
    failed = 1
    exit 1
}
/^## / {
    finish()
    if ($0 !~ /^## [0-9][0-9A-Za-z.+~-]* \([0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]( [0-2][0-9]:[0-5][0-9] UTC)?\)$/)
        fail("a release heading is \"## VERSION (YYYY-MM-DD)\" or \"## VERSION (YYYY-MM-DD HH:MM UTC)\"")
    version = $2
    day = substr($0, index($0, "(") + 1)
    day = substr(day, 1, length(day) - 1)
    stamp = ""
    command = "LC_ALL=C date -u -R -d \"" day "\""
    command | getline stamp
    close(command)
    if (stamp == "")
        fail("no such date: " day)
    if (entries++)
        print ""
    print package " (" version ") unstable; urgency=medium"
    print ""
    next
}
version == "" || /^$/ { next }
/^- / { print "  * " substr($0, 3); next }
/^  [^ ]/ { print "    " substr($0, 3); next }
{ fail("a release holds only \"- \" items and their indented lines") }
END {
    if (failed)
        exit 1
    if (!entries)
        fail("no release heading")
    finish()
}
' "$1"
