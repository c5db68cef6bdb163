"""What the Windows loader reads of a program before its first instruction runs, read back by
pefile and binutils' objdump: the load configuration's DependentLoadFlags and the static imports."""
import re
import struct
import subprocess

LOAD_CONFIG_DIRECTORY = 10
LOAD_LIBRARY_SEARCH_SYSTEM32 = 0x800
# Where DependentLoadFlags lies in the load configuration, by optional-header magic.
DEPENDENT_LOAD_FLAGS_OFFSET = {0x10B: 0x36, 0x20B: 0x4E}

# Libraries every Windows from 7 on maps from its known-libraries section, whatever folder the
# program lies in (and whose own imports are known libraries too). Anything else, comctl32
# included, is bound after the program has confined its search.
KNOWN_SYSTEM_LIBRARIES = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll", "imagehlp.dll", "imm32.dll", "kernel32.dll", "msctf.dll",
    "msvcrt.dll", "normaliz.dll", "nsi.dll", "ole32.dll", "oleaut32.dll", "psapi.dll", "rpcrt4.dll",
    "sechost.dll", "setupapi.dll", "shell32.dll", "shlwapi.dll", "user32.dll", "wldap32.dll", "ws2_32.dll",
}


def static_imports(pe):
    return {entry.dll.decode().lower() for entry in getattr(pe, "DIRECTORY_ENTRY_IMPORT", [])}


def load_configuration(pe):
    """(directory size, the structure's stated size, DependentLoadFlags or None where the stated
    size does not reach it); None without a load configuration."""
    directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[LOAD_CONFIG_DIRECTORY]
    if not directory.VirtualAddress:
        return None
    head = pe.get_data(directory.VirtualAddress, 0x60)
    stated = struct.unpack_from("<I", head, 0)[0]
    offset = DEPENDENT_LOAD_FLAGS_OFFSET[pe.OPTIONAL_HEADER.Magic]
    flags = struct.unpack_from("<H", head, offset)[0] if stated >= offset + 2 else None
    return directory.Size, stated, flags


def objdump_load_configuration(path, objdump):
    """(RVA, size) of the load configuration directory as objdump -p prints it."""
    listing = subprocess.run([objdump, "-p", path], capture_output=True, text=True, check=True).stdout
    match = re.search(r"^Entry a ([0-9a-fA-F]+) ([0-9a-fA-F]+) Load Configuration Directory", listing, re.M)
    return (int(match.group(1), 16), int(match.group(2), 16)) if match else None
