#!/usr/bin/python3
"""Enters a linked program's load configuration as its data directory 10, after the link.

  fill_load_config_directory.py PROGRAM LINK_MAP

GNU ld (binutils 2.40, as Debian ships it) fills data directory 9 from __tls_used but leaves
directory 10 empty whatever _load_config_used holds, so the loader never reads the structure.
This step finds the symbol's address in the link map (the program itself is stripped), checks
that the bytes there are the structure src/app/load_config.c defines, writes its address and
size into the directory and recomputes the image checksum. A program whose directory already
names the same structure is left as it is; anything unexpected fails the build.
"""
import re
import struct
import sys

LOAD_CONFIG_DIRECTORY = 10
# The structure's stated size and where DependentLoadFlags lies, by optional-header magic.
LAYOUT = {0x10B: (0x48, 0x36), 0x20B: (0x50, 0x4E)}
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800


def fail(message):
    sys.exit("fill_load_config_directory: " + message)


def symbol_address(link_map):
    """The address the map gives _load_config_used (__load_config_used on i686)."""
    with open(link_map, encoding="utf-8", errors="replace") as f:
        for line in f:
            match = re.match(r"^\s+0x([0-9a-fA-F]+)\s+_?_load_config_used\s*$", line)
            if match:
                return int(match.group(1), 16)
    fail("no _load_config_used in " + link_map)


def pe_checksum(data, checksum_offset):
    """The image checksum: 16-bit words added with carries folded, the field itself left out,
    plus the file's length."""
    total = 0
    padded = data + b"\0" * (len(data) % 2)
    for (word,) in struct.iter_unpack("<H", padded):
        total += word
    total -= struct.unpack_from("<H", data, checksum_offset)[0] + struct.unpack_from("<H", data, checksum_offset + 2)[0]
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main():
    if len(sys.argv) != 3:
        fail(__doc__)
    program, link_map = sys.argv[1:]
    with open(program, "rb") as f:
        data = bytearray(f.read())
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        fail(program + " is no PE image")
    sections, optional_size = struct.unpack_from("<H", data, pe + 6)[0], struct.unpack_from("<H", data, pe + 20)[0]
    optional = pe + 24
    magic = struct.unpack_from("<H", data, optional)[0]
    if magic not in LAYOUT:
        fail("unknown optional header 0x%x" % magic)
    image_base = struct.unpack_from("<I" if magic == 0x10B else "<Q", data, optional + (28 if magic == 0x10B else 24))[0]
    directories = optional + (96 if magic == 0x10B else 112)
    directory_count = struct.unpack_from("<I", data, directories - 4)[0]
    if directory_count <= LOAD_CONFIG_DIRECTORY:
        fail("the image has no room for directory 10")
    size, flags_offset = LAYOUT[magic]

    rva = symbol_address(link_map) - image_base
    table = optional + optional_size
    offset = None
    for i in range(sections):
        virtual_size, virtual_address, raw_size, raw_offset = struct.unpack_from("<IIII", data, table + 40 * i + 8)
        if virtual_address <= rva and rva + size <= virtual_address + min(virtual_size, raw_size):
            offset = raw_offset + rva - virtual_address
    if offset is None:
        fail("_load_config_used at RVA 0x%x lies in no section's file data" % rva)
    stated_size = struct.unpack_from("<I", data, offset)[0]
    flags = struct.unpack_from("<H", data, offset + flags_offset)[0]
    if stated_size != size or flags != LOAD_LIBRARY_SEARCH_SYSTEM32:
        fail("the bytes at RVA 0x%x are not the expected load configuration (size 0x%x, flags 0x%x)"
             % (rva, stated_size, flags))

    entry = directories + 8 * LOAD_CONFIG_DIRECTORY
    present = struct.unpack_from("<II", data, entry)
    if present == (rva, size):
        return
    if present != (0, 0):
        fail("directory 10 already names RVA 0x%x size 0x%x" % present)
    struct.pack_into("<II", data, entry, rva, size)
    checksum_offset = optional + 64
    if struct.unpack_from("<I", data, checksum_offset)[0]:
        struct.pack_into("<I", data, checksum_offset, pe_checksum(bytes(data), checksum_offset))
    with open(program, "r+b") as f:
        f.write(data)


if __name__ == "__main__":
    main()
