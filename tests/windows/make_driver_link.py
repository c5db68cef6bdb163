#!/usr/bin/python3
"""A host-made folder link inside a driver folder, for the driver walk tests under Wine.

  make_driver_link.py WALK OUTSIDE

Makes the empty folders WALK and OUTSIDE, and WALK/linked, a symbolic link to OUTSIDE. Wine can
make no link itself (see make_folder_links.py), but shows a host link to a folder as a reparse
point. The test puts its driver libraries in place itself.
"""
import os
import shutil
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
walk, outside = (os.path.abspath(p) for p in sys.argv[1:])
for folder in (walk, outside):
    shutil.rmtree(folder, ignore_errors=True)  # removes the link, never its target
os.makedirs(walk)
os.makedirs(outside)
os.symlink(outside, os.path.join(walk, "linked"), target_is_directory=True)
