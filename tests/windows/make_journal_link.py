#!/usr/bin/python3
"""A host-made link in place of the update journal's folder, for the journal tests under Wine.

  make_journal_link.py HOME OUTSIDE

Makes HOME (a stand-in for the user's local application data) holding "Quorvel Firmware Tool",
a symbolic link to the empty folder OUTSIDE. Wine can make no link itself (see
make_folder_links.py), but shows a host link to a folder as a reparse point.
"""
import os
import shutil
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
home, outside = (os.path.abspath(p) for p in sys.argv[1:])
for folder in (home, outside):
    shutil.rmtree(folder, ignore_errors=True)  # removes the link, never its target
os.makedirs(home)
os.makedirs(outside)
os.symlink(outside, os.path.join(home, "Quorvel Firmware Tool"), target_is_directory=True)
