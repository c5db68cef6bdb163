#!/usr/bin/python3
"""Archive peers: Info-ZIP and Python's zipfile against the tool's archive layer.

  zip_peers.py make-infozip OUT_DIR DATA_DIR
      Archives made by Info-ZIP zip from a copy of DATA_DIR with an empty folder added:
      stored.zip (method 0), streamed.zip (written to a pipe: data descriptors), deflated.zip.
      The tree they were made from stays in OUT_DIR/tree for the unpacking test to compare.
  zip_peers.py check-package ARCHIVE DATA_DIR
      The package archive the tool packed from DATA_DIR: Info-ZIP's unzip -t passes, and
      zipfile sees exactly the expected entries in order, folder entries stored, files
      deflated with the source's bytes, no UTF-8 flag.
  zip_peers.py check-parallel DIR
      The archives the tool packed on 1, 2 and 8 threads (DIR/threads-N.zip) from DIR/tree/Data
      (files around the deflate block size, empty and incompressible ones): Info-ZIP's unzip -t
      passes, and zipfile reads every file back as the tree holds it, in the same entry order.
  zip_peers.py check-names ARCHIVE
      An archive the tool packed from a folder with non-ASCII names: the names are UTF-8
      bytes without flag bit 11.
"""
import os
import shutil
import subprocess
import sys
import unittest
import zipfile

UTF8_FLAG = 0x800
PACKAGE_ENTRIES = [
    "Data/additional.ini",
    "Data/FW/",
    "Data/FW/Quorvel KX-310/",
    "Data/FW/Quorvel KX-310/exe.ico",
    "Data/FW/Quorvel KX-310/QuorvelKX310_FW_V0.40.bin",
    "Data/FW/Quorvel KX-310/ver.txt",
    "Data/info.ini",
]
UNICODE_ENTRIES = ["Daten/\u00e9t\u00e9.txt", "Daten/\u65e5\u672c/", "Daten/\u65e5\u672c/\u8a9e.txt"]


def make_infozip(out_dir, data_dir):
    tree = os.path.join(out_dir, "tree")
    shutil.rmtree(out_dir, ignore_errors=True)
    shutil.copytree(data_dir, os.path.join(tree, "Data"))
    os.makedirs(os.path.join(tree, "Data", "empty"))
    runs = {
        "stored.zip": ["zip", "-q", "-r", "-X", "-0", "../stored.zip", "Data"],
        "deflated.zip": ["zip", "-q", "-r", "-X", "-9", "../deflated.zip", "Data"],
    }
    for args in runs.values():
        subprocess.run(args, cwd=tree, check=True)
    # Written to a pipe, zip cannot seek back: every file gets a data descriptor.
    with open(os.path.join(out_dir, "streamed.zip"), "wb") as out:
        zipper = subprocess.Popen(["zip", "-q", "-r", "-X", "-fz-", "-", "Data"], cwd=tree, stdout=subprocess.PIPE)
        shutil.copyfileobj(zipper.stdout, out)
        if zipper.wait() != 0:
            sys.exit("zip failed")
    with zipfile.ZipFile(os.path.join(out_dir, "stored.zip")) as z:
        assert all(i.compress_type == zipfile.ZIP_STORED for i in z.infolist())
    with zipfile.ZipFile(os.path.join(out_dir, "streamed.zip")) as z:
        assert all(i.flag_bits & 0x8 for i in z.infolist() if not i.is_dir())
        assert "Data/empty/" in z.namelist()


class PackageArchive(unittest.TestCase):
    archive = None
    data_dir = None

    def test_infozip_unzip_tests_it(self):
        result = subprocess.run(["unzip", "-t", self.archive], capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("No errors detected", result.stdout)

    def test_zipfile_sees_the_entries_in_order_with_their_methods_and_bytes(self):
        with zipfile.ZipFile(self.archive) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual(z.namelist(), PACKAGE_ENTRIES)
            self.assertEqual(z.comment, b"")
            for info in z.infolist():
                self.assertFalse(info.flag_bits & UTF8_FLAG, info.filename)
                self.assertFalse(info.flag_bits & 0x1, info.filename)  # no encryption
                if info.filename.endswith("/"):
                    self.assertEqual(info.compress_type, zipfile.ZIP_STORED, info.filename)
                    self.assertEqual(info.file_size, 0, info.filename)
                else:
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED, info.filename)
                    source = os.path.join(self.data_dir, *info.filename.split("/")[1:])
                    with open(source, "rb") as f:
                        self.assertEqual(z.read(info), f.read(), info.filename)


class UnicodeNames(unittest.TestCase):
    archive = None

    def test_names_are_utf8_without_flag_bit_11(self):
        with zipfile.ZipFile(self.archive, metadata_encoding="utf-8") as z:
            self.assertEqual(z.namelist(), UNICODE_ENTRIES)
            for info in z.infolist():
                self.assertFalse(info.flag_bits & UTF8_FLAG, info.filename)
        # unzip reads names without bit 11 in the DOS code page: its listing is not UTF-8.
        result = subprocess.run(["unzip", "-t", self.archive], capture_output=True)
        self.assertEqual(result.returncode, 0, (result.stdout + result.stderr).decode(errors="replace"))


class ParallelArchives(unittest.TestCase):
    folder = None
    THREADS = (1, 2, 8)

    def archive(self, threads):
        return os.path.join(self.folder, f"threads-{threads}.zip")

    def test_infozip_unzip_tests_each(self):
        for threads in self.THREADS:
            result = subprocess.run(["unzip", "-t", self.archive(threads)], capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            self.assertIn("No errors detected", result.stdout)

    def test_zipfile_reads_the_trees_bytes_in_one_order(self):
        tree = os.path.join(self.folder, "tree")
        expected = sorted(os.path.relpath(os.path.join(root, name), tree).replace(os.sep, "/")
                          for root, _, files in os.walk(tree) for name in files)
        orders = []
        for threads in self.THREADS:
            with zipfile.ZipFile(self.archive(threads)) as z:
                self.assertIsNone(z.testzip(), threads)
                orders.append(z.namelist())
                files = [i for i in z.infolist() if not i.is_dir()]
                self.assertEqual(sorted(i.filename for i in files), expected, threads)
                for info in files:
                    self.assertEqual(info.compress_type, zipfile.ZIP_DEFLATED, info.filename)
                    with open(os.path.join(tree, *info.filename.split("/")), "rb") as f:
                        self.assertEqual(z.read(info), f.read(), f"{info.filename}, {threads} threads")
        self.assertEqual(orders[0], orders[1])
        self.assertEqual(orders[0], orders[2])


def run(case):
    result = unittest.TextTestRunner(verbosity=2).run(unittest.defaultTestLoader.loadTestsFromTestCase(case))
    sys.exit(0 if result.wasSuccessful() else 1)


if __name__ == "__main__":
    command = sys.argv[1] if len(sys.argv) > 1 else ""
    if command == "make-infozip" and len(sys.argv) == 4:
        make_infozip(sys.argv[2], sys.argv[3])
    elif command == "check-package" and len(sys.argv) == 4:
        PackageArchive.archive, PackageArchive.data_dir = sys.argv[2], sys.argv[3]
        run(PackageArchive)
    elif command == "check-parallel" and len(sys.argv) == 3:
        ParallelArchives.folder = sys.argv[2]
        run(ParallelArchives)
    elif command == "check-names" and len(sys.argv) == 3:
        UnicodeNames.archive = sys.argv[2]
        run(UnicodeNames)
    else:
        sys.exit(__doc__)
