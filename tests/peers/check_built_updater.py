#!/usr/bin/python3
"""A shipped updater built by the package builder, read back by independent tools.

  check_built_updater.py UPDATER DATA_DIR FW_EXE [ICON]

The archive behind the program is read by Info-ZIP's unzip -t (which skips the leading
program) and by Python's zipfile, with the sample package's entries; the program part is
FW_EXE with the icon images of ICON (the model's exe.ico; none: the tool's own icons kept),
as icoutils' wrestool and pefile see them.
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
    """(width, doubled height, bit count) -> image bytes, for each image of an .ico file."""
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
        expected = resource_icons(FW_EXE)
        if ICON:
            with open(ICON, "rb") as f:
                replacements = ico_images(f.read())
            for icon_id, image in expected.items():
                if triple(image) in replacements:
                    expected[icon_id] = replacements[triple(image)]
        return expected

    def test_pefile_reads_the_icon_images_we_wrote(self):
        self.assertEqual(resource_icons(UPDATER), self.expected_icons())

    def test_wrestool_reads_the_icon_images_we_wrote(self):
        expected = self.expected_icons()
        with tempfile.TemporaryDirectory() as out:
            for icon_id, image in expected.items():
                target = os.path.join(out, "%d.bin" % icon_id)
                subprocess.run(["wrestool", "-x", "--raw", "--type=%d" % RT_ICON, "--name=%d" % icon_id,
                                "-o", target, UPDATER], check=True)
                with open(target, "rb") as f:
                    self.assertEqual(f.read(), image, icon_id)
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


if __name__ == "__main__":
    if len(sys.argv) not in (4, 5):
        sys.exit(__doc__)
    UPDATER, DATA_DIR, FW_EXE = sys.argv[1:4]
    ICON = sys.argv[4] if len(sys.argv) == 5 else None
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(BuiltUpdater))
    sys.exit(0 if result.wasSuccessful() else 1)
