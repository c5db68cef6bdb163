#!/usr/bin/python3
"""A host-made folder link, for the tests under Wine that must never follow one.

  make_named_link.py HOME OUTSIDE NAME

Makes the empty folders HOME and OUTSIDE, and HOME/NAME, a symbolic link to OUTSIDE: in place of
the update journal's folder ("Quorvel Firmware Tool"), or inside a driver folder. Wine can make
no link itself (see make_folder_links.py), but shows a host link to a folder as a reparse point.
"""
import os
import shutil
import sys

if len(sys.argv) != 4:
    sys.exit(__doc__)
home, outside = (os.path.abspath(p) for p in sys.argv[1:3])
for folder in (home, outside):
    shutil.rmtree(folder, ignore_errors=True)  # removes the link, never its target
os.makedirs(home)
os.makedirs(outside)
os.symlink(outside, os.path.join(home, sys.argv[3]), target_is_directory=True)
