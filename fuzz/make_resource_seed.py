#!/usr/bin/python3
"""Cuts a PE file down to a fuzzing seed for the resource walk: its headers and its resource
section alone, at the same RVAs, so the resource tree is the real one.

  make_resource_seed.py IN.exe OUT
"""
import struct
import sys

import pefile


def main(source, target):
    pe = pefile.PE(source, fast_load=True)
    data = pe.__data__
    rva = pe.OPTIONAL_HEADER.DATA_DIRECTORY[2].VirtualAddress
    section = next(s for s in pe.sections if s.contains_rva(rva))
    nt = pe.DOS_HEADER.e_lfanew
    table = nt + 24 + pe.FILE_HEADER.SizeOfOptionalHeader
    headers = (table + 40 + 0x1FF) & ~0x1FF
    out = bytearray(data[:table]) + bytearray(headers - table)
    struct.pack_into("<H", out, nt + 6, 1)
    entry = bytearray(data[section.get_file_offset():section.get_file_offset() + 40])
    struct.pack_into("<I", entry, 20, headers)
    out[table:table + 40] = entry
    raw = data[section.PointerToRawData:section.PointerToRawData + section.SizeOfRawData]
    out += raw
    with open(target, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    main(sys.argv[1], sys.argv[2])
