#!/usr/bin/env python3
"""CTest counts the tests it skipped but does not say why. Given the JUnit
file of a ctest run (--output-junit), prints one line for each test that
skipped (status 77), with the last line the test printed, which says what
it needs, and one for each reason GoogleTest cases skipped for inside a test
that ran. Prints nothing when nothing skipped.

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
            # Cases skipped for one reason (the rows a platform lacks) share a line.
            cases = {}
            for inner, reason in case_skips(output):
                cases.setdefault(reason, []).append(inner)
            for reason, inners in cases.items():
                if len(inners) == 1:
                    print(f"skipped {name} {inners[0]}: {reason}")
                else:
                    print(f"skipped {name}, {len(inners)} cases from {inners[0]} on: {reason}")


main()
