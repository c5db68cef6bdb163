"""FW.exe read back by independent tools: pefile and icoutils' wrestool.

  check_fw_exe.py [--arch x86|amd64] FW.exe

x86 (the default) is the shipped file: PE32, i386. amd64 is the 64-bit test build: PE32+, AMD64.
"""
import os
import struct
import subprocess
import sys
import unittest

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from loader_peers import (KNOWN_SYSTEM_LIBRARIES, LOAD_LIBRARY_SEARCH_SYSTEM32, load_configuration,  # noqa: E402
                          objdump_load_configuration, static_imports)

ARCH = "x86"
if len(sys.argv) > 2 and sys.argv[1] == "--arch":
    ARCH = sys.argv[2]
    del sys.argv[1:3]
EXE = os.environ.get("FW_EXE_HOST") or (sys.argv.pop(1) if len(sys.argv) > 1 else "build/win32/FW.exe")
EXPECTED = {
    "x86": ("IMAGE_FILE_MACHINE_I386", 0x10B),
    "amd64": ("IMAGE_FILE_MACHINE_AMD64", 0x20B),
}[ARCH]
OBJDUMP = {"x86": "i686-w64-mingw32-objdump", "amd64": "x86_64-w64-mingw32-objdump"}[ARCH]

# Functions of the Windows 7 loader update (KB2533623) and of late service packs: an import of
# any of them keeps the program from starting where they are missing, so the program looks them
# up at run time.
RUN_TIME_ONLY_FUNCTIONS = {"SetDefaultDllDirectories", "AddDllDirectory", "RemoveDllDirectory", "SetSearchPathMode"}

def computed_image_size(data):
    """The tool's own rule: the section table at e_lfanew + 248 for a PE32 file, behind the
    optional header of its stated size for a PE32+ file; headers rounded to 512, plus raw sizes."""
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    optional_size = struct.unpack_from("<H", data, pe + 20)[0]
    magic = struct.unpack_from("<H", data, pe + 24)[0]
    table = pe + 24 + optional_size if magic == 0x20B else pe + 248
    headers = table + 40 * sections
    if headers % 512:
        headers += 512 - headers % 512
    raw = sum(struct.unpack_from("<I", data, table + 40 * i + 16)[0] for i in range(sections))
    return (headers + raw) & 0xFFFFFFFF


class FwExeTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(EXE, "rb") as f:
            cls.data = f.read()
        cls.pe = pefile.PE(data=cls.data)

    def test_architecture_and_gui(self):
        machine, magic = EXPECTED
        self.assertEqual(self.pe.FILE_HEADER.Machine, pefile.MACHINE_TYPE[machine])
        self.assertEqual(self.pe.OPTIONAL_HEADER.Magic, magic)  # PE32 or PE32+
        self.assertEqual(self.pe.OPTIONAL_HEADER.Subsystem, pefile.SUBSYSTEM_TYPE["IMAGE_SUBSYSTEM_WINDOWS_GUI"])

    def test_length_is_the_computed_image_size(self):
        self.assertEqual(len(self.data), computed_image_size(self.data))
        self.assertEqual(self.pe.get_overlay_data_start_offset(), None)

    def test_static_imports_are_known_system_libraries_only(self):
        imported = static_imports(self.pe)
        self.assertIn("kernel32.dll", imported)  # the imports were read
        if ARCH == "x86":
            # The shipped file binds comctl32 through its manifest's side-by-side assembly (the
            # system's own copy) and shell32, a known library, directly: i686 has no late binding.
            self.assertEqual(imported & {"comctl32.dll", "shell32.dll"}, {"comctl32.dll", "shell32.dll"})
            imported = imported - {"comctl32.dll"}
        else:
            # Bound at their first call instead, once the library search is confined.
            self.assertEqual(imported & {"comctl32.dll", "shell32.dll"}, set())
        self.assertTrue(imported <= KNOWN_SYSTEM_LIBRARIES, imported - KNOWN_SYSTEM_LIBRARIES)
        self.assertNotIn("libstdc++-6.dll", imported)
        self.assertNotIn("libwinpthread-1.dll", imported)

    def test_load_configuration_takes_dependent_libraries_from_the_system_folder(self):
        found = load_configuration(self.pe)
        self.assertIsNotNone(found, "no load configuration directory")
        directory_size, stated_size, flags = found
        self.assertEqual(flags, LOAD_LIBRARY_SEARCH_SYSTEM32)
        self.assertEqual(directory_size, stated_size)
        if ARCH == "x86":
            # Through the SafeSEH fields, all zero: no handler table, as without a configuration.
            self.assertEqual(stated_size, 0x48)
            head = self.pe.get_data(self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[10].VirtualAddress, 0x48)
            self.assertEqual(head[0x38:0x48], bytes(16))
        # binutils reads the same directory.
        directory = self.pe.OPTIONAL_HEADER.DATA_DIRECTORY[10]
        self.assertEqual(objdump_load_configuration(EXE, OBJDUMP), (directory.VirtualAddress, directory.Size))

    def test_checksum_is_right_after_the_load_configuration_was_entered(self):
        self.assertNotEqual(self.pe.OPTIONAL_HEADER.CheckSum, 0)
        self.assertTrue(self.pe.verify_checksum())

    def test_loader_update_functions_are_not_imported(self):
        imported = {imp.name.decode() for entry in self.pe.DIRECTORY_ENTRY_IMPORT for imp in entry.imports if imp.name}
        self.assertIn("GetProcAddress", imported)  # the imports were read
        self.assertEqual(imported & RUN_TIME_ONLY_FUNCTIONS, set())

    def resources(self, type_id):
        for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if entry.id == type_id:
                return entry.directory.entries
        return []

    def test_dialog_templates(self):
        ids = sorted(e.id for e in self.resources(pefile.RESOURCE_TYPE["RT_DIALOG"]))
        self.assertEqual(ids, [102, 103, 104, 105, 106])

    def test_icons(self):
        images = []
        for entry in self.resources(pefile.RESOURCE_TYPE["RT_ICON"]):
            for lang in entry.directory.entries:
                rva, size = lang.data.struct.OffsetToData, lang.data.struct.Size
                header = self.pe.get_data(rva, 40)
                _, width, height, _, bits = struct.unpack_from("<IiiHH", header)
                images.append((width, height // 2, bits))
        self.assertEqual(sorted(images), [(48, 48, 32)] * 4 + [(64, 64, 32)])
        groups = sorted(e.id for e in self.resources(pefile.RESOURCE_TYPE["RT_GROUP_ICON"]))
        self.assertEqual(groups, [128, 129, 130, 131, 132])

    def test_wrestool_sees_the_same_resources(self):
        listing = subprocess.run(["wrestool", "-l", EXE], capture_output=True, text=True, check=True).stdout
        self.assertEqual(listing.count("--type=3 "), 5, listing)     # RT_ICON
        self.assertEqual(listing.count("--type=5 "), 5, listing)     # RT_DIALOG
        self.assertEqual(listing.count("--type=14 "), 5, listing)    # RT_GROUP_ICON
        self.assertIn("--type=16 ", listing)                         # version
        self.assertIn("--type=24 ", listing)                         # manifest

    def test_manifest_names_the_files_own_architecture(self):
        manifest = None
        for entry in self.pe.DIRECTORY_ENTRY_RESOURCE.entries:
            if entry.id == 24:
                lang = entry.directory.entries[0].directory.entries[0]
                manifest = self.pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size).decode()
        self.assertIsNotNone(manifest)
        self.assertEqual(manifest.count('processorArchitecture="%s"' % ARCH), 2, manifest)


if __name__ == "__main__":
    unittest.main(verbosity=2)
