#!/usr/bin/env python3
"""Checks the screenshots the harness wrote with tools other than our own decoder:
Python's zlib for the chunk CRCs and the image data, and ImageMagick's identify for the
size when it is installed."""
import pathlib
import shutil
import struct
import subprocess
import sys
import zlib

SIGNATURE = b"\x89PNG\r\n\x1a\n"


def check(path):
    data = path.read_bytes()
    if not data.startswith(SIGNATURE):
        return "bad signature"
    at, chunks = 8, []
    while at < len(data):
        if len(data) - at < 12:
            return "truncated chunk"
        (size,) = struct.unpack(">I", data[at:at + 4])
        kind, body = data[at + 4:at + 8], data[at + 8:at + 8 + size]
        (crc,) = struct.unpack(">I", data[at + 8 + size:at + 12 + size])
        if zlib.crc32(kind + body) != crc:
            return f"CRC mismatch in {kind!r}"
        chunks.append((kind, body))
        at += 12 + size
    if chunks[0][0] != b"IHDR" or chunks[-1][0] != b"IEND":
        return "IHDR or IEND misplaced"
    width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or channels is None or interlace:
        return f"unexpected format depth={depth} colour={colour}"
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = width * channels + 1
    if len(raw) != stride * height:
        return f"{len(raw)} bytes of image data for {width}x{height}"
    if any(raw[row * stride] > 4 for row in range(height)):
        return "bad row filter"
    if shutil.which("identify"):
        shown = subprocess.run(["identify", "-format", "%w %h", str(path)],
                               capture_output=True, text=True, check=False).stdout.strip()
        if shown != f"{width} {height}":
            return f"identify reads {shown!r}, IHDR says {width} {height}"
    return None


def main():
    folder = pathlib.Path(sys.argv[1])
    pictures = sorted(folder.rglob("*.png"))
    failed = 0
    for path in pictures:
        problem = check(path)
        if problem:
            failed += 1
            print(f"FAIL {path}: {problem}")
        else:
            print(f"ok   {path}")
    if not pictures:
        print(f"no PNG files under {folder}")
        return 1
    print(f"{len(pictures) - failed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
