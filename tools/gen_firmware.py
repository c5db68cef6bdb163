#!/usr/bin/env python3
"""Writes the sample firmware image and version text of the KX-310 package.

Usage: gen_firmware.py [OUTROOT]   (default: the repository root)

The image is stand-in data of a fixed size, shaped like a real image so the
transfer code has something realistic to carry:

  offset  size  field
       0     4  magic "QVFW"
       4     2  header format, 1 (little-endian)
       6     2  header size, 64
       8    32  model text, ASCII, zero-padded
      40    16  version text, ASCII, zero-padded
      56     4  body length in bytes
      60     4  CRC-32 (zlib) of the body
      64     -  body: SHA-256 counter stream, then the 4-byte end mark

The end mark guarantees a non-zero last byte, so zero padding that a
transfer appends after the image can always be told apart from it.
"""

import hashlib
import os
import struct
import sys
import zlib

MODEL = "Quorvel KX-310"
VERSION = "0.40"
IMAGE_SIZE = 687972
FILE_NAME = "QuorvelKX310_FW_V%s.bin" % VERSION
MODEL_DIR = os.path.join("data", "Data", "FW", MODEL)

MAGIC = b"QVFW"
HEADER_FORMAT = 1
HEADER_SIZE = 64
END_MARK = b"QEND"
STREAM_SEED = b"Quorvel KX-310 sample firmware 0.40"


def counter_stream(seed, length):
    """Deterministic pseudo-random bytes: SHA-256(seed || counter)."""
    out = bytearray()
    counter = 0
    while len(out) < length:
        out += hashlib.sha256(seed + struct.pack("<Q", counter)).digest()
        counter += 1
    return bytes(out[:length])


def build_image():
    body_size = IMAGE_SIZE - HEADER_SIZE
    body = counter_stream(STREAM_SEED, body_size - len(END_MARK)) + END_MARK
    header = struct.pack("<4sHH32s16sII", MAGIC, HEADER_FORMAT, HEADER_SIZE,
                         MODEL.encode("ascii"), VERSION.encode("ascii"),
                         len(body), zlib.crc32(body))
    assert len(header) == HEADER_SIZE
    image = header + body
    assert len(image) == IMAGE_SIZE and image[-1] != 0
    return image


def main(argv):
    out_root = argv[1] if len(argv) > 1 else os.path.dirname(
        os.path.dirname(os.path.abspath(__file__)))
    folder = os.path.join(out_root, MODEL_DIR)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, FILE_NAME), "wb") as out:
        out.write(build_image())
    # The version text carries no line end.
    with open(os.path.join(folder, "ver.txt"), "wb") as out:
        out.write(VERSION.encode("ascii"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
