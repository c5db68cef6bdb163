#!/usr/bin/python3
"""The same inputs give the same updater, built by FW.exe -zip under Wine or by fw-pack on Linux.

  reproducible_builds.py FW_EXE FW_PACK SAMPLE_DATA WORK

With SOURCE_DATE_EPOCH set, the sample package and a tree with nested folders, mixed-case names,
empty files and a non-ASCII name are built again and again: FW.exe -zip on 1, 2 and 8 threads,
after the files' times changed, from a copy in another folder made in another order, and fw-pack
the same ways. Every updater has the same SHA-256. Info-ZIP's unzip -t and Python's zipfile read
them, every entry carries the epoch's time (clamped before 1980 and after 2107), in the order of
an NTFS listing. fw-pack's updater of the sample package is left at WORK/fw-pack-updater/
Quorvel KX-310/Updater.exe for the end-to-end test that starts it.

Exit code 77 (skipped) when fw-pack has not been built (the native build makes it).
"""
import hashlib
import os
import random
import shutil
import subprocess
import sys
import unittest
import zipfile

FW_EXE = FW_PACK = SAMPLE_DATA = WORK = None
WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-run")
EPOCH = "1700000000"  # 2023-11-14 22:13:20 UTC
EPOCH_TIME = (2023, 11, 14, 22, 13, 20)


def win(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def environment(threads, epoch=EPOCH):
    env = dict(os.environ, FW_PACK_THREADS=str(threads))
    env["SOURCE_DATE_EPOCH"] = epoch
    return env


def build_with_fw_exe(data, output, threads, epoch=EPOCH):
    os.makedirs(os.path.dirname(output), exist_ok=True)
    done = subprocess.run([WINE_RUN, FW_EXE, "-zip", win(data), win(output)], env=environment(threads, epoch),
                          capture_output=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError(f"FW.exe -zip {data}: exit {done.returncode}")
    return output


def build_with_fw_pack(data, output, threads, epoch=EPOCH, options=()):
    os.makedirs(os.path.dirname(output), exist_ok=True)
    done = subprocess.run([FW_PACK, *options, FW_EXE, data, output], env=environment(threads, epoch),
                          capture_output=True, text=True, timeout=600)
    if done.returncode != 0:
        raise AssertionError(f"fw-pack {data}: exit {done.returncode}: {done.stderr}")
    return output


def sha256(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def make_varied_tree(data, reverse):
    """Nested folders, mixed case, empty files and folders, a non-ASCII name; made in the given
    order or the reverse one."""
    rng = random.Random(5)
    files = [
        ("info.ini", b"[Section]\r\nKey=Value\r\n" * 2000),
        ("Additional.ini", b"[a]\r\n"),
        ("a_b.txt", b""),
        ("AB.txt", b"ab" * 5),
        ("FW/Quorvel KX-310/firmware.bin", rng.randbytes(300_000) + b"\xff" * 100_000 + b"code" * 50_000),
        ("FW/Quorvel KX-310/ver.txt", b"0.40"),
        ("FW/quorvel kx-410/Sub/Empty.dat", b""),
        ("\u00c9t\u00e9/\u65e5\u672c \u00f1.txt", "\u65e5\u672c".encode() * 1000),
    ]
    folders = ["", "FW", "FW/Quorvel KX-310", "FW/quorvel kx-410", "FW/quorvel kx-410/Sub", "empty", "\u00c9t\u00e9"]
    for folder in folders:
        os.makedirs(os.path.join(data, folder), exist_ok=True)
    for name, content in (reversed(files) if reverse else files):
        with open(os.path.join(data, name), "wb") as f:
            f.write(content)
    return data


def copy_in_reverse_order(source, target):
    """The same tree in another folder, every folder's entries made in the reverse of a sorted walk."""
    os.makedirs(target)
    for name in sorted(os.listdir(source), reverse=True):
        path = os.path.join(source, name)
        if os.path.isdir(path):
            copy_in_reverse_order(path, os.path.join(target, name))
        else:
            shutil.copyfile(path, os.path.join(target, name))


def touch(tree, when):
    for folder, _, names in os.walk(tree):
        for name in names:
            os.utime(os.path.join(folder, name), (when, when))
        os.utime(folder, (when, when))


def stored_name(info):
    """The entry's name as written: UTF-8 bytes, without the flag that would tell zipfile so (it
    then reads them as code page 437)."""
    if info.flag_bits & 0x800:
        return info.filename
    return info.filename.encode("cp437").decode("utf-8")


def ntfs_key(name):
    """NTFS orders names by their UTF-16 units upper-cased, compared as numbers."""
    units = name.encode("utf-16-le")
    key = []
    for i in range(0, len(units), 2):
        unit = chr(units[i] | units[i + 1] << 8)
        upper = unit.upper()
        key.append(ord(upper) if len(upper) == 1 else ord(unit))
    return key


def expected_order(data, root):
    """The entry names of `data` packed depth first, each folder in NTFS order."""
    names = []
    for name in sorted(os.listdir(data), key=ntfs_key):
        path = os.path.join(data, name)
        if os.path.isdir(path):
            names.append(f"{root}/{name}/")
            names.extend(expected_order(path, f"{root}/{name}"))
        else:
            names.append(f"{root}/{name}")
    return names


class ReproducibleBuilds(unittest.TestCase):
    def check_peers_read(self, updater, data, time=EPOCH_TIME):
        result = subprocess.run(["unzip", "-t", updater], capture_output=True, text=True, errors="replace")
        # 1: Info-ZIP's warning that the offsets count from behind the program.
        self.assertIn(result.returncode, (0, 1), result.stdout + result.stderr)
        self.assertIn("No errors detected", result.stdout)
        with zipfile.ZipFile(updater) as z:
            self.assertIsNone(z.testzip())
            self.assertEqual([stored_name(info) for info in z.infolist()], expected_order(data, "Data"))
            for info in z.infolist():
                self.assertFalse(info.flag_bits & 0x800, info.filename)
                self.assertEqual(info.date_time, time, info.filename)
                self.assertEqual(info.compress_type, zipfile.ZIP_STORED if info.is_dir() else zipfile.ZIP_DEFLATED)
                if not info.is_dir():
                    with open(os.path.join(data, stored_name(info)[len("Data/"):]), "rb") as f:
                        self.assertEqual(z.read(info), f.read(), info.filename)

    def check_tree(self, name, data):
        work = os.path.join(WORK, name)
        moved = os.path.join(work, "elsewhere", "Data")
        copy_in_reverse_order(data, moved)
        touch(moved, 1_000_000_000)
        out = os.path.join(work, "Quorvel KX-310")  # the model's folder: the icon is patched too
        builds = {
            "FW.exe, 1 thread": build_with_fw_exe(data, os.path.join(out, "w1.exe"), 1),
            "FW.exe, 2 threads": build_with_fw_exe(data, os.path.join(out, "w2.exe"), 2),
            "FW.exe, 8 threads": build_with_fw_exe(data, os.path.join(out, "w8.exe"), 8),
            "FW.exe, copy touched and made in reverse": build_with_fw_exe(moved, os.path.join(out, "wm.exe"), 2),
            "fw-pack, 1 thread": build_with_fw_pack(data, os.path.join(out, "p1.exe"), 1),
            "fw-pack, 8 threads": build_with_fw_pack(data, os.path.join(out, "p8.exe"), 8),
            "fw-pack, copy touched and made in reverse": build_with_fw_pack(moved, os.path.join(out, "pm.exe"), 2),
        }
        digests = {what: sha256(path) for what, path in builds.items()}
        self.assertEqual(len(set(digests.values())), 1, digests)
        self.check_peers_read(builds["fw-pack, 1 thread"], data)
        return builds["fw-pack, 1 thread"]

    def test_the_sample_package_gives_one_updater_on_windows_and_linux(self):
        updater = self.check_tree("sample", SAMPLE_DATA)
        keep = os.path.join(WORK, "fw-pack-updater", "Quorvel KX-310")
        os.makedirs(keep, exist_ok=True)
        shutil.copyfile(updater, os.path.join(keep, "Updater.exe"))

    def test_a_varied_tree_gives_one_updater_on_windows_and_linux(self):
        self.check_tree("varied", make_varied_tree(os.path.join(WORK, "varied-source", "Data"), reverse=False))

    def test_times_before_1980_and_after_2107_are_clamped(self):
        data = SAMPLE_DATA
        for epoch, time in (("100", (1980, 1, 1, 0, 0, 0)), ("5000000000", (2107, 12, 31, 23, 59, 58))):
            out = os.path.join(WORK, "clamped", epoch)
            windows = build_with_fw_exe(data, os.path.join(out, "w.exe"), 2, epoch)
            linux = build_with_fw_pack(data, os.path.join(out, "p.exe"), 2, epoch)
            self.assertEqual(sha256(windows), sha256(linux), epoch)
            self.check_peers_read(linux, data, time)

    def test_a_tree_that_is_no_package_is_refused_by_fw_pack_unless_allowed_and_then_gives_fw_exes_bytes(self):
        data = os.path.join(WORK, "incomplete", "Data")
        os.makedirs(os.path.join(data, "FW"))
        with open(os.path.join(data, "info.ini"), "wb") as f:
            f.write(b"[Section]\r\n")
        out = os.path.join(WORK, "incomplete", "out")
        os.makedirs(out)
        refused = subprocess.run([FW_PACK, FW_EXE, data, os.path.join(out, "r.exe")], capture_output=True, text=True,
                                 timeout=60)
        self.assertEqual(refused.returncode, 1)
        self.assertEqual(refused.stderr, f"fw-pack: refusing {data}: it is not a package (it holds no model list "
                                         "Additional.ini); --allow-incomplete packs it\n")
        windows = build_with_fw_exe(data, os.path.join(out, "w.exe"), 2)
        linux = build_with_fw_pack(data, os.path.join(out, "p.exe"), 2, options=("--allow-incomplete",))
        self.assertEqual(sha256(windows), sha256(linux))
        self.assertEqual(sorted(os.listdir(out)), ["p.exe", "w.exe"])

    def test_fw_pack_fails_with_one_line_naming_the_file_and_the_error(self):
        out = os.path.join(WORK, "failing")
        os.makedirs(out, exist_ok=True)
        done = subprocess.run([FW_PACK, FW_EXE, os.path.join(WORK, "NoData"), os.path.join(out, "u.exe")],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 1)
        self.assertEqual(len(done.stderr.splitlines()), 1, done.stderr)
        self.assertIn("NoData", done.stderr)
        self.assertIn("No such file or directory", done.stderr)
        self.assertEqual(os.listdir(out), [])
        bad = subprocess.run([FW_PACK, FW_EXE, SAMPLE_DATA, os.path.join(out, "u.exe")], capture_output=True,
                             text=True, timeout=60, env=dict(os.environ, SOURCE_DATE_EPOCH="soon"))
        self.assertEqual(bad.returncode, 0)
        self.assertIn("SOURCE_DATE_EPOCH", bad.stderr)
        self.assertEqual(os.listdir(out), ["u.exe"])


if __name__ == "__main__":
    FW_EXE, FW_PACK, SAMPLE_DATA, WORK = sys.argv[1:5]
    del sys.argv[1:5]
    if not os.access(FW_PACK, os.X_OK):
        print(f"SKIPPED: no fw-pack at {FW_PACK} (the native build makes it)")
        sys.exit(77)
    shutil.rmtree(WORK, ignore_errors=True)
    os.makedirs(WORK)
    unittest.main()
