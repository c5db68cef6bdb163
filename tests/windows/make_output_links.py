#!/usr/bin/python3
"""Host-made links on the paths of outputs (a report, the builder's updater), for the tests of
their writing under Wine.

  make_output_links.py OUTSIDE TREE

Makes OUTSIDE with keep.txt, sub/keep2.txt and pointed.txt, and TREE with "link", a symbolic
link to OUTSIDE; "file-link", a symbolic link to OUTSIDE/pointed.txt; and swap/held, a symbolic
link to OUTSIDE inside a plain folder (a test moves "swap" in place of a folder it writes to).

Wine makes no link itself (see make_folder_links.py). It shows a host link to a folder as a
reparse point, and one to a file as a plain file; no test deletes anything through either.
"""
import os
import shutil
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
outside, tree = (os.path.abspath(p) for p in sys.argv[1:])
for folder in (tree, outside):
    shutil.rmtree(folder, ignore_errors=True)  # removes links inside, never their targets
os.makedirs(os.path.join(outside, "sub"))
for name, text in (("keep.txt", "not ours"), ("sub/keep2.txt", "not ours either"), ("pointed.txt", "pointed at")):
    with open(os.path.join(outside, name), "w") as f:
        f.write(text)
os.makedirs(os.path.join(tree, "swap"))
os.symlink(outside, os.path.join(tree, "link"), target_is_directory=True)
os.symlink(os.path.join(outside, "pointed.txt"), os.path.join(tree, "file-link"))
os.symlink(outside, os.path.join(tree, "swap", "held"), target_is_directory=True)
