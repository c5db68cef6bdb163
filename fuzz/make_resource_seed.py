#!/usr/bin/env python3
"""Cuts a PE file (PE32 or PE32+) down to a fuzzing seed for the resource walk: its headers and
its resource section alone, at the same RVAs, so the resource tree is the real one.

  make_resource_seed.py IN.exe OUT
"""
import struct
import sys


def cut_to_resources(data):
    """The headers and the resource section of a PE file, or None when it has no resources."""
    try:
        nt = struct.unpack_from("<I", data, 0x3C)[0]
        if data[nt:nt + 4] != b"PE\0\0":
            return None
        sections, = struct.unpack_from("<H", data, nt + 6)
        optional_size, = struct.unpack_from("<H", data, nt + 20)
        optional = nt + 24
        magic, = struct.unpack_from("<H", data, optional)
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        rva, _ = struct.unpack_from("<II", data, directories + 16)
        table = optional + optional_size
        for i in range(sections):
            entry = table + 40 * i
            virtual, raw_size, raw_offset = struct.unpack_from("<III", data, entry + 12)
            if rva and virtual <= rva < virtual + raw_size:
                break
        else:
            return None
    except (struct.error, KeyError):
        return None
    headers = (table + 40 + 0x1FF) & ~0x1FF
    out = bytearray(data[:table]) + bytearray(headers - table)
    struct.pack_into("<H", out, nt + 6, 1)
    section = bytearray(data[entry:entry + 40])
    struct.pack_into("<I", section, 20, headers)
    out[table:table + 40] = section
    return bytes(out + data[raw_offset:raw_offset + raw_size])


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    with open(sys.argv[1], "rb") as f:
        seed = cut_to_resources(f.read())
    if seed is None:
        sys.exit("no resource section")
    with open(sys.argv[2], "wb") as f:
        f.write(seed)
