#!/usr/bin/env python3
"""The .ico files of the icon table: real icons from Debian's packages and icons made by
icoutils, for the icon replacement tests (tests/windows/model_icon_test.cpp writes an FW.exe
given each by the builder's icon step beside it; tests/peers/check_built_updater.py --icon-table reads those back).

  make_icon_table.py OUT_DIR

Real ones: icons of NSIS (Debian's nsis-common, installed by scripts/setup.sh) with 16, 24, 32,
48 and 64 pixel bitmaps of 4, 8 and 32 bits and PNG-compressed 256 pixel images. Made ones:
PNGs drawn by ImageMagick and joined by icotool -c, the 256 pixel one stored as PNG (-r).
"""
import os
import shutil
import subprocess
import sys
import tempfile

NSIS_ICONS = "/usr/share/nsis/Contrib/Graphics/Icons"
# Each holds other sizes than the program icon's 64x64 32-bit one, or that one among others.
NSIS_TABLE = [
    "nsis-menu.ico",             # 16/4, 32/8, 24/8, 16/8, 256 PNG, 64/32, 48/32
    "modern-install-full.ico",   # 16 to 48 in 4, 8 and 32 bits: the row icons' size, not the program's
    "nsis3-install.ico",         # 32/4, 16/4, 256 PNG, 48/8, 32/8, 16/8
    "orange-install.ico",        # 48/4, 48/8, 48/32 among others
    "classic-install.ico",       # 16/4, 32/4
]
# Made ones: the sizes as bitmaps, then the PNG-compressed ones.
MADE_TABLE = {
    "made-16-32-48-64-256png.ico": ([16, 32, 48, 64], [256]),
    "made-16-32-48-256png.ico": ([16, 32, 48], [256]),
}


def draw(path, size, seed):
    # A gradient with partial transparency: icotool keeps such an image at 32 bits.
    subprocess.run(["convert", "-size", "%dx%d" % (size, size),
                    "gradient:rgba(%d,40,40,0.9)-rgba(20,20,%d,0.4)" % (120 + seed, 120 + size % 100),
                    "PNG32:" + path], check=True)


def make(out, name, bitmaps, pngs):
    with tempfile.TemporaryDirectory() as tmp:
        args = ["icotool", "-c", "-o", os.path.join(out, name)]
        for i, size in enumerate(bitmaps):
            path = os.path.join(tmp, "b%d.png" % size)
            draw(path, size, i)
            args.append(path)
        for size in pngs:
            path = os.path.join(tmp, "p%d.png" % size)
            draw(path, size, 7)
            args += ["-r", path]
        subprocess.run(args, check=True)


def main():
    out = sys.argv[1]
    shutil.rmtree(out, ignore_errors=True)
    os.makedirs(out)
    missing = [name for name in NSIS_TABLE if not os.path.isfile(os.path.join(NSIS_ICONS, name))]
    if missing:
        sys.exit("no %s in %s: scripts/setup.sh installs nsis-common" % (", ".join(missing), NSIS_ICONS))
    for name in NSIS_TABLE:
        shutil.copyfile(os.path.join(NSIS_ICONS, name), os.path.join(out, "nsis-" + name))
    for name, (bitmaps, pngs) in MADE_TABLE.items():
        make(out, name, bitmaps, pngs)
    print("%d icons in %s" % (len(os.listdir(out)), out))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main()
