#!/usr/bin/python3
"""Archive peers: Info-ZIP and Python's zipfile against the tool's archive layer.

  zip_peers.py make-infozip OUT_DIR DATA_DIR
      Archives made by Info-ZIP zip from a copy of DATA_DIR with an empty folder added:
      stored.zip (method 0), streamed.zip (written to a pipe: data descriptors), deflated.zip.
      The tree they were made from stays in OUT_DIR/tree for the unpacking test to compare.
  zip_peers.py make-table OUT_DIR DATA_DIR STUB [STUB...]
      The table of archives that other tools write, each behind every STUB (a program image:
      FW.exe, FW_sim.exe) as OUT_DIR/<row>.<stub name>: Info-ZIP (default, streamed, -0,
      -Z bzip2, -P, -y, -A adjusted to the stub, -0 with one byte of the image changed), 7-Zip
      (Deflate, Deflate64, LZMA, BZip2), bsdtar, Python's zipfile (stored, deflated, ZIP64,
      the UTF-8 flag, a 65,535-byte comment), made from a copy of DATA_DIR whose image
      compresses well, with a driver model's folder added (DRIVER_MODEL_FOLDER); the tree
      stays in OUT_DIR/tree. OUT_DIR/table.txt has a line per row: the row, then "unpacked" or the
      words the tool's refusal must hold; Info-ZIP's own extraction of each unpacked row is in
      OUT_DIR/<row>.expected.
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


IMAGE_ENTRY = "Data/FW/Quorvel KX-310/QuorvelKX310_FW_V0.40.bin"
# The model a test driver names (tests/sim's bracket_model), not in the model list: its scanner
# takes the driver path, and its folder's files go onto the storage card.
DRIVER_MODEL_FOLDER = "Data/FW/Quorvel KX-310 (B)"
DRIVER_IMAGE_NAME = "QuorvelKX310B_FW_V0.40.bin"
S_IFLNK = 0o120000


def compressible_image(image):
    """The sample image made to compress well (deflate keeps it at about a fifth): each
    16-byte block keeps its first four bytes, then repeats them three times."""
    out = bytearray()
    for i in range(0, len(image), 16):
        out += (image[i:i + 4] * 4)[: len(image[i:i + 16])]
    return bytes(out)


def add_driver_model(tree, image):
    """The driver model's folder beside the storage model's: its version text and icon, and an
    image of its own (another size, other bytes) that compresses as well as the other."""
    source = os.path.join(tree, *os.path.dirname(IMAGE_ENTRY).split("/"))
    folder = os.path.join(tree, *DRIVER_MODEL_FOLDER.split("/"))
    os.makedirs(folder)
    for name in ("ver.txt", "exe.ico"):
        shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
    with open(os.path.join(folder, DRIVER_IMAGE_NAME), "wb") as f:
        f.write(bytes((b + 0x5A) & 0xFF for b in image[: 4 * 65536 + 4321]))


def run_tool(args, cwd):
    subprocess.run(args, cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


def zip_to_pipe(path, tree):
    """Written to a pipe, zip cannot seek back: every file gets a data descriptor."""
    with open(path, "wb") as out:
        zipper = subprocess.Popen(["zip", "-q", "-r", "-X", "-", "Data"], cwd=tree, stdout=subprocess.PIPE)
        shutil.copyfileobj(zipper.stdout, out)
        if zipper.wait() != 0:
            sys.exit("zip failed")


def zipfile_archive(path, tree, compression, force_zip64=False, comment=b""):
    with zipfile.ZipFile(path, "w", compression) as z:
        for root, dirs, files in sorted(os.walk(os.path.join(tree, "Data"))):
            dirs.sort()
            rel = os.path.relpath(root, tree).replace(os.sep, "/")
            z.write(root, rel + "/")
            for name in sorted(files):
                info = zipfile.ZipInfo.from_file(os.path.join(root, name), rel + "/" + name)
                info.compress_type = compression
                with open(os.path.join(root, name), "rb") as f, z.open(info, "w", force_zip64=force_zip64) as out:
                    out.write(f.read())
        z.comment = comment


def make_table(out_dir, data_dir, stubs):
    out_dir = os.path.abspath(out_dir)
    shutil.rmtree(out_dir, ignore_errors=True)
    tree = os.path.join(out_dir, "tree")
    shutil.copytree(data_dir, os.path.join(tree, "Data"))
    image_path = os.path.join(tree, *IMAGE_ENTRY.split("/"))
    with open(image_path, "rb") as f:
        image = compressible_image(f.read())
    with open(image_path, "wb") as f:
        f.write(image)
    add_driver_model(tree, image)
    # The link row: the image is a symbolic link to a file elsewhere, as `zip -y` stores it.
    link_tree = os.path.join(out_dir, "link-tree")
    shutil.copytree(os.path.join(tree, "Data"), os.path.join(link_tree, "Data"))
    os.remove(os.path.join(link_tree, *IMAGE_ENTRY.split("/")))
    os.symlink("../../../elsewhere.bin", os.path.join(link_tree, *IMAGE_ENTRY.split("/")))
    # The UTF-8 row: one more file with a name that is not ASCII.
    utf8_tree = os.path.join(out_dir, "utf8-tree")
    shutil.copytree(os.path.join(tree, "Data"), os.path.join(utf8_tree, "Data"))
    with open(os.path.join(utf8_tree, "Data", "Notizen \u00fcber \u65e5\u672c.txt"), "wb") as f:
        f.write(b"notes\r\n")

    work = os.path.join(out_dir, "work")
    os.makedirs(work)
    def archive(name):
        return os.path.join(work, name + ".zip")
    env_7z = ["7z", "a", "-tzip", "-bd", "-y"]
    makers = {
        "infozip-default": lambda a: run_tool(["zip", "-q", "-r", "-X", a, "Data"], tree),
        "infozip-streamed": lambda a: zip_to_pipe(a, tree),
        "infozip-stored": lambda a: run_tool(["zip", "-q", "-r", "-X", "-0", a, "Data"], tree),
        "infozip-bzip2": lambda a: run_tool(["zip", "-q", "-r", "-X", "-Z", "bzip2", a, "Data"], tree),
        "infozip-encrypted": lambda a: run_tool(["zip", "-q", "-r", "-X", "-P", "secret", a, "Data"], tree),
        "infozip-link": lambda a: run_tool(["zip", "-q", "-r", "-X", "-y", a, "Data"], link_tree),
        "infozip-damaged": lambda a: run_tool(["zip", "-q", "-r", "-X", "-0", a, "Data"], tree),
        "infozip-adjusted": lambda a: run_tool(["zip", "-q", "-r", "-X", a, "Data"], tree),
        "7zip-deflate": lambda a: run_tool(env_7z + ["-mm=Deflate", a, "Data"], tree),
        "7zip-deflate64": lambda a: run_tool(env_7z + ["-mm=Deflate64", a, "Data"], tree),
        "7zip-lzma": lambda a: run_tool(env_7z + ["-mm=LZMA", a, "Data"], tree),
        "7zip-bzip2": lambda a: run_tool(env_7z + ["-mm=BZip2", a, "Data"], tree),
        "bsdtar": lambda a: run_tool(["bsdtar", "--format", "zip", "-cf", a, "Data"], tree),
        "zipfile-stored": lambda a: zipfile_archive(a, tree, zipfile.ZIP_STORED),
        "zipfile-deflated": lambda a: zipfile_archive(a, tree, zipfile.ZIP_DEFLATED),
        "zipfile-zip64": lambda a: zipfile_archive(a, tree, zipfile.ZIP_DEFLATED, force_zip64=True),
        "zipfile-utf8": lambda a: zipfile_archive(a, utf8_tree, zipfile.ZIP_DEFLATED),
        "zipfile-comment": lambda a: zipfile_archive(a, tree, zipfile.ZIP_DEFLATED,
                                                     comment=(b"release notes " * 5100)[:65535]),
    }
    refusals = {
        "infozip-bzip2": "is compressed with method 12 (BZip2), which the tool does not unpack",
        "infozip-encrypted": "is encrypted (flag bit 0), which the tool does not unpack",
        "infozip-link": "the entry %s is a symbolic link, which the tool does not unpack" % IMAGE_ENTRY,
        "infozip-damaged": "the entry %s does not match its CRC-32" % IMAGE_ENTRY,
        "7zip-deflate64": "is compressed with method 9 (Deflate64), which the tool does not unpack",
        "7zip-lzma": "is compressed with method 14 (LZMA), which the tool does not unpack",
        "7zip-bzip2": "is compressed with method 12 (BZip2), which the tool does not unpack",
    }
    lines = []
    for row, make in makers.items():
        make(archive(row))
        check_row(row, archive(row), image)
        if row == "infozip-damaged":
            damage_stored_image(archive(row), image)
        with open(archive(row), "rb") as f:
            package = f.read()
        for stub in stubs:
            target = os.path.join(out_dir, "%s.%s" % (row, os.path.basename(stub)))
            with open(stub, "rb") as f, open(target, "wb") as out:
                out.write(f.read() + package)
            if row == "infozip-adjusted":
                run_tool(["zip", "-q", "-A", target], out_dir)
                with zipfile.ZipFile(target) as z:  # the offsets now count from the file's start
                    assert z.infolist()[0].header_offset >= os.path.getsize(stub), row
        if row not in refusals:
            expected = os.path.join(out_dir, row + ".expected")
            result = subprocess.run(["unzip", "-q", "-d", expected, archive(row)], capture_output=True)
            if result.returncode != 0:
                sys.exit("unzip cannot extract %s: %s" % (row, result.stderr.decode(errors="replace")))
            for entry in (IMAGE_ENTRY, DRIVER_MODEL_FOLDER + "/" + DRIVER_IMAGE_NAME):
                with open(os.path.join(expected, *entry.split("/")), "rb") as f, \
                        open(os.path.join(tree, *entry.split("/")), "rb") as source:
                    assert f.read() == source.read(), (row, entry)
        lines.append("%s\t%s\n" % (row, refusals.get(row, "unpacked")))
    with open(os.path.join(out_dir, "table.txt"), "w", encoding="utf-8", newline="") as f:
        f.writelines(lines)


def damage_stored_image(path, image):
    """Changes one byte of the stored image's data: its CRC-32 no longer matches."""
    with open(path, "rb") as f:
        data = bytearray(f.read())
    at = data.find(image[:4096]) + 100000
    data[at] ^= 0xFF
    with open(path, "wb") as f:
        f.write(data)


def check_row(row, path, image):
    """The archive is what its row says: the image entry carries the method, flag, attributes
    or extra fields the row is about, so the test reads what it means to."""
    with zipfile.ZipFile(path) as z:
        info = z.getinfo(IMAGE_ENTRY)
        z.getinfo(DRIVER_MODEL_FOLDER + "/" + DRIVER_IMAGE_NAME)  # the driver path's files are in every row
        methods = {"infozip-stored": 0, "infozip-damaged": 0, "infozip-bzip2": 12, "7zip-deflate": 8,
                   "7zip-deflate64": 9, "7zip-lzma": 14, "7zip-bzip2": 12, "zipfile-stored": 0, "infozip-default": 8,
                   "zipfile-deflated": 8, "bsdtar": 8}
        if row in methods:
            assert info.compress_type == methods[row], (row, info.compress_type)
        if row == "infozip-streamed" or row == "bsdtar":
            assert info.flag_bits & 0x8, row  # a data descriptor
        if row == "infozip-encrypted":
            assert info.flag_bits & 0x1, row
        if row == "infozip-link":
            assert (info.external_attr >> 16) & 0o170000 == S_IFLNK, row
        if row == "zipfile-zip64":
            with open(path, "rb") as f:
                f.seek(info.header_offset + 28)
                extra_length = int.from_bytes(f.read(2), "little")
                f.seek(len(info.orig_filename.encode()), 1)
                assert f.read(extra_length)[:2] == b"\x01\x00", row  # the ZIP64 extra field
        if row == "zipfile-utf8":
            assert any(i.flag_bits & UTF8_FLAG for i in z.infolist()), row
        if row == "zipfile-comment":
            assert len(z.comment) == 65535, row
        if row not in ("infozip-encrypted", "infozip-link", "infozip-bzip2", "7zip-deflate64", "7zip-lzma",
                       "7zip-bzip2"):
            assert z.read(info) == image, row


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
    elif command == "make-table" and len(sys.argv) >= 5:
        make_table(sys.argv[2], sys.argv[3], sys.argv[4:])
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
