#!/usr/bin/python3
"""An earlier extraction folder holding host-made links, for the extraction clean-up tests under Wine.

  make_extraction_leftovers.py ROOT OUTSIDE [NAME]

Makes OUTSIDE with keep.txt and sub/keep2.txt, and in ROOT (made if missing; nothing else in it
is touched, as it may be the Wine prefix's own C:\windows\temp) the folder NAME (by default
ZAA_FW_00000001LINKED; a test that shares the root with others renames it to that when it runs)
with FW.exe, "file-link", a symbolic link to OUTSIDE/keep.txt, and "folder-link", a symbolic link
to OUTSIDE/sub. Wine can make no link itself (see make_folder_links.py). It opens a host link as
what it points to, whatever the open asks, and deleting a host link to a file deletes the target:
OUTSIDE is a scratch folder of this fixture alone, so a clean-up that followed a link would delete
nothing that matters, and the test sees it.
"""
import os
import shutil
import sys

if len(sys.argv) not in (3, 4):
    sys.exit(__doc__)
root, outside = (os.path.abspath(p) for p in sys.argv[1:3])
earlier = os.path.join(root, sys.argv[3] if len(sys.argv) == 4 else "ZAA_FW_00000001LINKED")
for folder in (earlier, outside):
    shutil.rmtree(folder, ignore_errors=True)  # removes links inside, never their targets
os.makedirs(os.path.join(outside, "sub"))
with open(os.path.join(outside, "keep.txt"), "w") as f:
    f.write("not ours")
with open(os.path.join(outside, "sub", "keep2.txt"), "w") as f:
    f.write("not ours either")
os.makedirs(earlier)
with open(os.path.join(earlier, "FW.exe"), "w") as f:
    f.write("old program")
os.symlink(os.path.join(outside, "keep.txt"), os.path.join(earlier, "file-link"))
os.symlink(os.path.join(outside, "sub"), os.path.join(earlier, "folder-link"), target_is_directory=True)
