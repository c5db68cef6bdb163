#!/usr/bin/env python3
"""Writes the text files of the sample package.

Usage: gen_package_text.py [OUTROOT]   (default: the repository root)

  data/Data/additional.ini  supported-model list; ASCII, CR LF, and every
                            line carries one trailing blank
  data/Data/info.ini        message catalogue; UTF-16LE with BOM, CR LF
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from catalogue_texts import LANGUAGES, section_values  # noqa: E402

DATA_DIR = os.path.join("data", "Data")

MODEL_LIST_LINES = [
    "[scanner]",
    "item0 = Quorvel Inc., Quorvel KX-310",
    "item1 = Quorvel Inc., Quorvel KX-410D",
    "item2 = Quorvel Inc., Quorvel LX-310",
    "item3 = Quorvel Inc., Quorvel LX-410D",
    "",
    "[attribute]",
    "UpdateMode = 1",
]

# The profile reader trims values and strips one pair of enclosing quotes
# (double or single), and reads at most this many UTF-16 units of a value.
MAX_VALUE_CHARS = 519


def additional_ini_bytes():
    return "".join(line + " \r\n" for line in MODEL_LIST_LINES).encode("ascii")


def stored_value(lcid, key, text):
    """The text as written to the file, after checking that the reader
    will give it back unchanged."""
    if "\\" in text or "\r" in text:
        raise ValueError("%d/%s: backslash or CR in text" % (lcid, key))
    stored = text.replace("\n", "\\n")
    units = len(stored.encode("utf-16-le")) // 2
    if units > MAX_VALUE_CHARS:
        raise ValueError("%d/%s: %d characters" % (lcid, key, units))
    quoted = len(stored) >= 2 and stored[0] in "\"'" and stored[0] == stored[-1]
    if stored != stored.strip() or quoted:
        raise ValueError("%d/%s: would be altered by the profile reader" % (lcid, key))
    return stored


def info_ini_bytes():
    sections = []
    for lcid, name, hex_id in LANGUAGES:
        lines = ["[%d]" % lcid, ";;%s\t%s\t%d" % (name, hex_id, lcid)]
        for key, value in section_values(lcid):
            lines.append("%s = %s" % (key, stored_value(lcid, key, value)))
        sections.append("\r\n".join(lines) + "\r\n")
    return b"\xff\xfe" + "\r\n".join(sections).encode("utf-16-le")


def main(argv):
    out_root = argv[1] if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(out_root, DATA_DIR)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "additional.ini"), "wb") as out:
        out.write(additional_ini_bytes())
    with open(os.path.join(folder, "info.ini"), "wb") as out:
        out.write(info_ini_bytes())
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
