#!/usr/bin/env python3
"""Each folder of src/ is a room on a floor: a file includes its own room's headers and those of
the rooms below it, never one above and never across a circle. The table is the layout the README
describes; a new include that runs up a floor fails here, naming the file and the line."""
import pathlib
import re
import sys

# room: the rooms its files may include (besides its own)
MAY_INCLUDE = {
    "base": set(),
    "text": {"base"},
    "win": {"base", "text"},
    "journal": {"base", "text", "win"},
    "package": {"base", "text", "win"},
    "archive": {"base", "text", "win", "journal"},
    "pe": {"base", "text", "win", "journal"},
    "output": {"base", "text", "win", "journal"},
    "catalogue": {"base", "text", "win", "package"},
    "selfextract": {"base", "text", "win", "journal", "package", "archive", "pe"},
    "builder": {"base", "text", "win", "journal", "package", "archive", "pe", "output"},
    "discovery": {"base", "text", "win", "journal", "package", "catalogue"},
    "update": {"base", "text", "win", "journal", "package", "discovery"},
    "ui": {"base", "text", "win", "journal", "package", "catalogue", "discovery", "update"},
    "app": {"base", "text", "win", "journal", "package", "archive", "pe", "output", "catalogue",
            "selfextract", "builder", "discovery", "update", "ui"},
    # fw-pack's Linux layer: only the pure rules of the rooms it shares with FW.exe's builder.
    "fwpack": {"base", "text", "archive", "pe", "package", "builder"},
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/[^"]+"', re.M)


def main(source_root):
    faults = []
    # The table itself has no circle: each room includes only rooms named before it.
    earlier = set()
    for room, below in MAY_INCLUDE.items():
        for target in sorted(below - earlier):
            faults.append(f"the table lets {room}/ include {target}/, which is not below it")
        earlier.add(room)
    rooms = sorted(p.name for p in source_root.iterdir() if p.is_dir())
    for room in rooms:
        if room not in MAY_INCLUDE:
            faults.append(f"src/{room}/: a room the layout does not name")
            continue
        for path in sorted((source_root / room).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".c") or not path.is_file():
                continue
            text = path.read_text(encoding="utf-8", errors="replace")
            for match in INCLUDE.finditer(text):
                target = match.group(1)
                if target != room and target not in MAY_INCLUDE.get(room, set()):
                    line = text.count("\n", 0, match.start()) + 1
                    faults.append(f"{path.relative_to(source_root.parent)}:{line}: {room}/ includes {target}/")
    for fault in faults:
        print(fault)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")))
