#!/usr/bin/python3
"""Folders the tool cannot write, as a CD or a write-protected stick is, for the end-to-end tests.

  readonly_folder.py lock FOLDER FW_EXE DATA_DIR   FOLDER/updater holds an updater FW_EXE -zip
                                                   built; it and FOLDER/output are made immutable
  readonly_folder.py unlock FOLDER                 makes both writable again (the fixture's cleanup)

The tests run as root here, whom permission bits do not stop, so the folders are made immutable
(chattr +i): nobody can create, change or delete a file in them until they are unlocked.
"""
import os
import shutil
import subprocess
import sys

WINE_RUN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "wine-run")
FOLDERS = ("updater", "output")


def unlock(root):
    for name in FOLDERS:
        path = os.path.join(root, name)
        if os.path.isdir(path):
            subprocess.run(["chattr", "-i", path], check=True)


def lock(root, fw_exe, data):
    unlock(root)
    shutil.rmtree(root, ignore_errors=True)
    for name in FOLDERS:
        os.makedirs(os.path.join(root, name))
    updater = os.path.join(root, "updater", "Updater.exe")
    to_windows = lambda path: "Z:" + os.path.abspath(path).replace("/", "\\")
    subprocess.run([WINE_RUN, fw_exe, "-zip", to_windows(data), to_windows(updater)], check=True)
    if not os.path.isfile(updater):
        sys.exit("the builder wrote no " + updater)
    for name in FOLDERS:
        subprocess.run(["chattr", "+i", os.path.join(root, name)], check=True)


def main():
    if len(sys.argv) == 5 and sys.argv[1] == "lock":
        lock(*sys.argv[2:])
    elif len(sys.argv) == 3 and sys.argv[1] == "unlock":
        unlock(sys.argv[2])
    else:
        sys.exit(__doc__)
    return 0


if __name__ == "__main__":
    sys.exit(main())
