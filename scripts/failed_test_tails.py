#!/usr/bin/env python3
"""Prints the last lines of each failed test's output from CTest's log of the last run.

A long test output is cut in the middle by whoever shows a CI log; the end of a failed test's
output (its last test case, a crash) is what explains it, so the test command repeats it last.
    failed_test_tails.py BUILD_DIR [LINES]
"""
import pathlib
import re
import sys


def failed_tails(build_dir: pathlib.Path, lines: int):
    log = build_dir / "Testing" / "Temporary" / "LastTest.log"
    if not log.is_file():
        return []
    text = log.read_text(errors="replace")
    tails = []
    # Each test: "N/M Testing: NAME", its output after "Output:\n----", "Test time = ...",
    # then "Test Passed." or a failure line.
    for match in re.finditer(r"^\d+/\d+ Testing: (.+?)\n(.*?)^\"\1\" end time:", text, re.S | re.M):
        name, body = match.group(1), match.group(2)
        if "\nTest Passed." in body:
            continue
        output = body.split("Output:\n", 1)[-1].split("\nTest time =", 1)[0]
        output_lines = [line for line in output.splitlines() if line.strip("-")]
        tails.append((name, output_lines[-lines:]))
    return tails


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    lines = int(sys.argv[2]) if len(sys.argv) > 2 else 30
    for name, tail in failed_tails(pathlib.Path(sys.argv[1]), lines):
        print(f"==== the end of failed test {name}'s output ====")
        print("\n".join(tail))
    return 0


if __name__ == "__main__":
    sys.exit(main())
