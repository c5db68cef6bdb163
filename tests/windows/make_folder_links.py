#!/usr/bin/python3
"""Host-made folder links for the folder-tree deletion tests under Wine.

  make_folder_links.py OUTSIDE TREE

Makes OUTSIDE with keep.txt and sub/keep2.txt, an empty folder OUTSIDE-empty, and TREE with
"link", a symbolic link to OUTSIDE, and "empty-link", a symbolic link to OUTSIDE-empty; and
TREE-linked/<name of TREE>, itself a symbolic link to OUTSIDE.

Wine 8 can make neither a junction (FSCTL_SET_REPARSE_POINT fails with ERROR_NOT_SUPPORTED)
nor a symbolic link (CreateSymbolicLinkW reports success and makes nothing), but it shows a
host symbolic link to a folder as a reparse point (FILE_ATTRIBUTE_DIRECTORY |
FILE_ATTRIBUTE_REPARSE_POINT), so that is the link these tests use there. (A host link to a
file it shows as a plain file, and deleting it deletes the target: no test can use one.)
"""
import os
import shutil
import sys

if len(sys.argv) != 3:
    sys.exit(__doc__)
outside, tree = (os.path.abspath(p) for p in sys.argv[1:])
empty = outside + "-empty"
linked = tree + "-linked"
for folder in (tree, outside, empty, linked):
    shutil.rmtree(folder, ignore_errors=True)  # removes links inside, never their targets
os.makedirs(os.path.join(outside, "sub"))
os.makedirs(empty)
with open(os.path.join(outside, "keep.txt"), "w") as f:
    f.write("not ours")
with open(os.path.join(outside, "sub", "keep2.txt"), "w") as f:
    f.write("not ours either")
os.makedirs(tree)
os.symlink(outside, os.path.join(tree, "link"), target_is_directory=True)
os.symlink(empty, os.path.join(tree, "empty-link"), target_is_directory=True)
os.makedirs(linked)
os.symlink(outside, os.path.join(linked, os.path.basename(tree)), target_is_directory=True)
