#!/usr/bin/env python3
"""CTest counts the tests it skipped but does not say why. Given the JUnit
file of a ctest run (--output-junit), prints one line for each test that
skipped (status 77), with the last line the test printed, which says what
it needs, and one for each GoogleTest case that skipped inside a test that
ran, with the reason the case gave. Prints nothing when nothing skipped.

    skip_reasons.py JUNIT_XML
"""
import re
import sys
import xml.etree.ElementTree as ET

# GoogleTest reports a skipped case as "FILE:LINE: Skipped", the reason's
# lines, then "[  SKIPPED ] Suite.Case (N ms)".
SKIP_START = re.compile(r"^.*:\d+: Skipped$")
SKIP_END = re.compile(r"^\[  SKIPPED \] (\S+) \(\d+ ms\)$")


def case_skips(output):
    reason = None
    for line in output.splitlines():
        if SKIP_START.match(line):
            reason = []
        elif reason is not None:
            end = SKIP_END.match(line)
            if end:
                yield end.group(1), " ".join(part for part in reason if part) or "no reason given"
                reason = None
            else:
                reason.append(line.strip())


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: skip_reasons.py JUNIT_XML")
    for case in ET.parse(sys.argv[1]).getroot().iter("testcase"):
        name = case.get("name")
        output = case.findtext("system-out") or ""
        if case.get("status") == "notrun":
            lines = [line for line in output.splitlines() if line.strip()]
            reason = lines[-1] if lines else "it gave no reason"
            if reason.endswith(": skipped"):
                reason = reason[: -len(": skipped")]
            print(f"skipped {name}: {reason}")
        else:
            for inner, reason in case_skips(output):
                print(f"skipped {name} {inner}: {reason}")


main()
