#!/usr/bin/python3
"""A shipped updater built by the package builder, read back by independent tools.

  check_built_updater.py UPDATER DATA_DIR FW_EXE [ICON]
  check_built_updater.py --icon-table TABLE_DIR FW_EXE

The archive behind the program is read by Info-ZIP's unzip -t (which skips the leading
program) and by Python's zipfile, with the sample package's entries; the program part is
FW_EXE with the icon images of ICON (the model's exe.ico; none: the tool's own icons kept) in
its program icon, as icoutils' wrestool and pefile see them.

With --icon-table: each NAME.exe beside a NAME.ico in TABLE_DIR (made by
tools/make_icon_table.py, patched by windows_tests) is FW_EXE with the images of NAME.ico in
its program icon alone (the first icon group: the one the shell shows), byte for byte
everything else, as pefile and wrestool read it.
"""
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import zipfile

import pefile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from zip_peers import PACKAGE_ENTRIES  # noqa: E402
from loader_peers import LOAD_LIBRARY_SEARCH_SYSTEM32, load_configuration, static_imports  # noqa: E402

UPDATER = DATA_DIR = FW_EXE = ICON = None
RT_ICON, RT_GROUP_ICON = 3, 14


def ico_images(data):
    """(width, doubled height, bit count) -> image bytes, for each image of an .ico file (the
    first of several with the same triple: the one the replacement takes)."""
    images = {}
    for i in range(struct.unpack_from("<H", data, 4)[0]):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        width, height, _, bits = struct.unpack_from("<iiHH", data, offset + 4)
        images.setdefault((width, height, bits), data[offset:offset + size])
    return images


def resource_icons(path):
    """Every RT_ICON image of a program by its ID, as pefile reads it."""
    pe = pefile.PE(path)
    icons = {}
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == RT_ICON:
            for name in entry.directory.entries:
                for lang in name.directory.entries:
                    icons[name.id] = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
    return icons


def program_icon(path):
    """The name of the first RT_GROUP_ICON entry (the program icon) and the RT_ICON IDs its
    group data lists, in every language, as pefile reads them."""
    pe = pefile.PE(path)
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == RT_GROUP_ICON:
            first = entry.directory.entries[0]
            ids = set()
            for lang in first.directory.entries:
                data = pe.get_data(lang.data.struct.OffsetToData, lang.data.struct.Size)
                count = struct.unpack_from("<H", data, 4)[0]
                ids.update(struct.unpack_from("<H", data, 6 + 14 * i + 12)[0] for i in range(count))
            return (str(first.name) if first.name is not None else first.id), ids
    return None, set()


def icon_ranges(path, ids):
    """The file ranges of the RT_ICON images with the given IDs."""
    pe = pefile.PE(path)
    ranges = []
    for entry in pe.DIRECTORY_ENTRY_RESOURCE.entries:
        if entry.id == RT_ICON:
            for name in entry.directory.entries:
                if name.id in ids:
                    for lang in name.directory.entries:
                        start = pe.get_offset_from_rva(lang.data.struct.OffsetToData)
                        ranges.append((start, start + lang.data.struct.Size))
    return ranges


def expected_icons(tool, icon):
    """The RT_ICON images by ID that the tool gets from the .ico file `icon` (None: its own):
    those of its program icon whose size and depth the .ico holds."""
    expected = resource_icons(tool)
    if icon:
        with open(icon, "rb") as f:
            replacements = ico_images(f.read())
        _, ids = program_icon(tool)
        for icon_id in ids:
            if icon_id in expected and triple(expected[icon_id]) in replacements:
                expected[icon_id] = replacements[triple(expected[icon_id])]
    return expected


def wrestool_icons(path, ids):
    """The RT_ICON images with the given IDs, as wrestool extracts them."""
    images = {}
    with tempfile.TemporaryDirectory() as out:
        for icon_id in ids:
            target = os.path.join(out, "%d.bin" % icon_id)
            subprocess.run(["wrestool", "-x", "--raw", "--type=%d" % RT_ICON, "--name=%d" % icon_id,
                            "-o", target, path], check=True)
            with open(target, "rb") as f:
                images[icon_id] = f.read()
    return images


def wrestool_program_icon(path, name):
    """The program icon's group as wrestool writes it out as an .ico file: its images."""
    with tempfile.TemporaryDirectory() as out:
        target = os.path.join(out, "program.ico")
        subprocess.run(["wrestool", "-x", "--type=%d" % RT_GROUP_ICON, "--name=%s" % name, "-o", target, path],
                       check=True)
        with open(target, "rb") as f:
            return ico_images(f.read())


def triple(image):
    width, height, _, bits = struct.unpack_from("<iiHH", image, 4)
    return width, height, bits


class BuiltUpdater(unittest.TestCase):
    def test_infozip_tests_the_archive_behind_the_program(self):
        result = subprocess.run(["unzip", "-t", UPDATER], capture_output=True, text=True)
        output = result.stdout + result.stderr
        # 1 is Info-ZIP's warning that the archive's offsets count from behind the program.
        self.assertIn(result.returncode, (0, 1), output)
        if result.returncode == 1:
            self.assertIn("extra bytes at beginning", output)
        self.assertIn("No errors detected", output)

    def test_zipfile_reads_the_sample_packages_entries(self):
        with zipfile.ZipFile(UPDATER) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.namelist(), PACKAGE_ENTRIES)
            for info in z.infolist():
                if not info.is_dir():
                    with open(os.path.join(DATA_DIR, *info.filename.split("/")[1:]), "rb") as f:
                        self.assertEqual(z.read(info), f.read(), info.filename)

    def test_program_part_keeps_the_load_configuration_and_imports_of_the_tool(self):
        updater, tool = pefile.PE(UPDATER), pefile.PE(FW_EXE)
        self.assertEqual(load_configuration(updater), load_configuration(tool))
        if load_configuration(tool):  # the 32-bit build has none yet
            self.assertEqual(load_configuration(updater)[2], LOAD_LIBRARY_SEARCH_SYSTEM32)
        self.assertEqual(static_imports(updater), static_imports(tool))

    def expected_icons(self):
        return expected_icons(FW_EXE, ICON)

    def test_pefile_reads_the_icon_images_we_wrote(self):
        self.assertEqual(resource_icons(UPDATER), self.expected_icons())

    def test_wrestool_reads_the_icon_images_we_wrote(self):
        expected = self.expected_icons()
        self.assertEqual(wrestool_icons(UPDATER, expected), expected)
        with tempfile.TemporaryDirectory() as out:
            # The group icons, extracted as .ico files, carry the same images.
            listing = subprocess.run(["wrestool", "-l", "--type=%d" % RT_GROUP_ICON, UPDATER],
                                     capture_output=True, text=True, check=True).stdout
            self.assertEqual(listing.count("--type=14 "), 5, listing)
            subprocess.run(["wrestool", "-x", "--type=%d" % RT_GROUP_ICON, "-o", out, UPDATER], check=True)
            extracted = {}
            for name in os.listdir(out):
                if name.endswith(".ico"):
                    with open(os.path.join(out, name), "rb") as f:
                        for key, image in ico_images(f.read()).items():
                            extracted.setdefault(key, set()).add(image)
            for image in expected.values():
                self.assertIn(image, extracted.get(triple(image), set()))
        if ICON:
            with open(ICON, "rb") as f:
                model = list(ico_images(f.read()).values())
            self.assertTrue(any(image in model for image in expected.values()))


TABLE_DIR = None


class IconTable(unittest.TestCase):
    def table(self):
        icons = sorted(name[:-4] for name in os.listdir(TABLE_DIR) if name.endswith(".ico"))
        self.assertGreaterEqual(len(icons), 7, TABLE_DIR)
        for name in icons:
            exe = os.path.join(TABLE_DIR, name + ".exe")
            self.assertTrue(os.path.isfile(exe), exe)
            yield name, os.path.join(TABLE_DIR, name + ".ico"), exe

    def test_pefile_and_wrestool_read_only_the_program_icon_changed(self):
        group, program_ids = program_icon(FW_EXE)
        self.assertEqual(len(program_ids), 1)
        tool_icons = resource_icons(FW_EXE)
        given = 0
        for name, icon, exe in self.table():
            with self.subTest(icon=name):
                expected = expected_icons(FW_EXE, icon)
                self.assertEqual(program_icon(exe), (group, program_ids))
                self.assertEqual(resource_icons(exe), expected)
                self.assertEqual(wrestool_icons(exe, expected), expected)
                # The battery and card icons keep their images, whatever sizes the .ico holds.
                for icon_id in set(expected) - program_ids:
                    self.assertEqual(expected[icon_id], tool_icons[icon_id])
                # The program icon as the shell would show it, written out by wrestool.
                shown = wrestool_program_icon(exe, group)
                for icon_id in program_ids:
                    self.assertEqual(shown.get(triple(expected[icon_id])), expected[icon_id])
                given += any(expected[i] != tool_icons[i] for i in program_ids)
                # Byte for byte the tool outside the program icon's images.
                with open(exe, "rb") as f:
                    patched = bytearray(f.read())
                with open(FW_EXE, "rb") as f:
                    tool = bytearray(f.read())
                self.assertEqual(len(patched), len(tool))
                for start, end in icon_ranges(FW_EXE, program_ids):
                    patched[start:end] = tool[start:end]
                self.assertTrue(patched == tool, "bytes outside the program icon changed")
        self.assertGreaterEqual(given, 2)


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--icon-table":
        TABLE_DIR, FW_EXE = sys.argv[2:4]
        case = IconTable
    elif len(sys.argv) in (4, 5):
        UPDATER, DATA_DIR, FW_EXE = sys.argv[1:4]
        ICON = sys.argv[4] if len(sys.argv) == 5 else None
        case = BuiltUpdater
    else:
        sys.exit(__doc__)
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    sys.exit(0 if result.wasSuccessful() else 1)
