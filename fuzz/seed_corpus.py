#!/usr/bin/env python3
"""Seeds for the fuzz targets, made from real files at test time (nothing large is committed).

  seed_corpus.py OUT_DIR SOURCE_DIR

image_size: the first 4 KiB of real PE32 and PE32+ programs and libraries: our own builds where
they exist, and the i386 and x86_64 Windows files Debian's Wine ships.
entry_name: the entry names of an archive Info-ZIP makes of the sample package, one per seed.
drive_identity: the sample package's version text, as a short answer.
ico_file: the icons of the sample package and of the tool's resources.
resource_icons: headers and resource section (make_resource_seed.py) of our own builds and of
the Wine programs and libraries that carry icons, PE32 and PE32+.
parallel_deflate: the sample package's files up to 64 KiB behind four bytes that choose the
threads, the block sizes and the level.
version_text: the sample package's version texts.
ini_values: each value of the sample package's model list and catalogue, behind the language
identifier of its section (or 1033), in 16-bit units as the system reads them.
program_layout: made from the resource_icons seeds (headers and resource section of real programs).
archive_read: archives of the sample package's small files (the image cut to 4 KiB) by Info-ZIP
(deflated, stored, streamed, adjusted behind a stub by zip -A) and Python's zipfile (ZIP64, the
UTF-8 flag, a comment), behind the byte that gives the bytes before the window (97 per unit).
"""
import glob
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def pe_seeds(out, source):
    candidates = [os.path.join(source, "build", b, "FW.exe") for b in ("win32", "win64")]
    for arch in ("i386-windows", "x86_64-windows"):
        files = sorted(set(glob.glob("/usr/lib/*/wine/%s/*.exe" % arch) + glob.glob("/usr/lib/*/wine/%s/*.dll" % arch)))
        candidates += files[:: max(1, len(files) // 12)][:12]
    count = 0
    for path in candidates:
        if os.path.isfile(path):
            with open(path, "rb") as f:
                write(out, "%s-%s" % (os.path.basename(os.path.dirname(path)), os.path.basename(path)), f.read(4096))
            count += 1
    return count


def entry_name_seeds(out, source):
    data = os.path.join(source, "data", "Data")
    with tempfile.TemporaryDirectory() as tmp:
        archive = os.path.join(tmp, "data.zip")
        subprocess.run(["zip", "-q", "-r", "-X", archive, "Data"], cwd=os.path.dirname(data), check=True)
        with zipfile.ZipFile(archive) as z:
            names = z.namelist()
    for i, name in enumerate(names):
        write(out, "infozip-%02d" % i, name.encode("utf-8"))
    return len(names)


def drive_identity_seeds(out, source):
    count = 0
    for i, path in enumerate(sorted(glob.glob(os.path.join(source, "data", "Data", "FW", "*", "ver.txt")))):
        with open(path, "rb") as f:
            write(out, "ver-%02d" % i, f.read(1024))
        count += 1
    return count


def ico_seeds(out, source):
    icons = sorted(glob.glob(os.path.join(source, "data", "Data", "FW", "*", "*.ico")) +
                   glob.glob(os.path.join(source, "src", "ui", "resources", "icons", "*.ico")))
    for i, path in enumerate(icons):
        with open(path, "rb") as f:
            write(out, "%02d-%s" % (i, os.path.basename(path)), f.read())
    return len(icons)


def resource_seeds(out, source):
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from make_resource_seed import cut_to_resources
    count = 0
    for path in [os.path.join(source, "build", b, "FW.exe") for b in ("win32", "win64")]:
        count += write_resource_seed(out, path, cut_to_resources)
    for arch in ("i386-windows", "x86_64-windows"):
        # A few small resource trees of each kind keep the short run quick.
        taken = 0
        for path in sorted(glob.glob("/usr/lib/*/wine/%s/*.exe" % arch)):
            taken += write_resource_seed(out, path, cut_to_resources, limit=131072)
            if taken >= 8:
                break
        count += taken
    return count


def write_resource_seed(out, path, cut_to_resources, limit=None):
    if not os.path.isfile(path):
        return 0
    with open(path, "rb") as f:
        seed = cut_to_resources(f.read())
    if not seed or (limit and len(seed) > limit):
        return 0
    write(out, "%s-%s" % (os.path.basename(os.path.dirname(path)), os.path.basename(path)), seed)
    return 1


def version_seeds(out, source):
    count = 0
    for i, path in enumerate(sorted(glob.glob(os.path.join(source, "data", "Data", "FW", "*", "ver.txt")))):
        with open(path, "rb") as f:
            write(out, "ver-%02d" % i, f.read())
        count += 1
    return count


def ini_seeds(out, source):
    count = 0
    for name, encoding in (("additional.ini", "latin-1"), ("info.ini", "utf-16")):
        with open(os.path.join(source, "data", "Data", name), "rb") as f:
            text = f.read().decode(encoding)
        section = 1033
        for line in text.splitlines():
            line = line.strip()
            if line.startswith("[") and line.endswith("]"):
                section = int(line[1:-1]) if line[1:-1].isdigit() else 1033
            elif "=" in line:
                value = line.split("=", 1)[1]
                write(out, "%s-%03d" % (name, count), section.to_bytes(2, "little") + value.encode("utf-16-le"))
                count += 1
    return count


def deflate_seeds(out, source):
    count = 0
    data = os.path.join(source, "data", "Data")
    for root, _, files in os.walk(data):
        for name in sorted(files):
            with open(os.path.join(root, name), "rb") as f:
                content = f.read(64 * 1024)
            write(out, name, bytes([count % 4, 0x35, count, 6]) + content)
            count += 1
    return count


def archive_seeds(out, source):
    data = os.path.join(source, "data", "Data")
    seeds = {}
    with tempfile.TemporaryDirectory() as tmp:
        tree = os.path.join(tmp, "Data")
        os.makedirs(os.path.join(tree, "FW"))
        for root, _, files in os.walk(data):
            for name in sorted(files):
                with open(os.path.join(root, name), "rb") as f:
                    content = f.read(4096)
                write(os.path.join(tree, "FW") if root != data else tree, name, content)
        for name, flags in (("infozip-deflated", []), ("infozip-stored", ["-0"])):
            archive = os.path.join(tmp, name + ".zip")
            subprocess.run(["zip", "-q", "-r", "-X"] + flags + [archive, "Data"], cwd=tmp, check=True)
            with open(archive, "rb") as f:
                seeds[name] = b"\0" + f.read()
        streamed = subprocess.run(["zip", "-q", "-r", "-X", "-", "Data"], cwd=tmp, check=True, capture_output=True)
        seeds["infozip-streamed"] = b"\0" + streamed.stdout
        stub = b"MZ" + bytes(97 * 3 - 2)
        with open(os.path.join(tmp, "sfx.zip"), "wb") as f:
            f.write(stub + seeds["infozip-deflated"][1:])
        subprocess.run(["zip", "-q", "-A", os.path.join(tmp, "sfx.zip")], check=True)
        with open(os.path.join(tmp, "sfx.zip"), "rb") as f:
            seeds["infozip-adjusted"] = bytes([3]) + f.read()[len(stub):]
        for name, kwargs in (("zipfile-zip64", {}), ("zipfile-comment", {})):
            archive = os.path.join(tmp, name + ".zip")
            with zipfile.ZipFile(archive, "w", zipfile.ZIP_DEFLATED) as z:
                for root, _, files in os.walk(tree):
                    for file in sorted(files):
                        path = os.path.join(root, file)
                        arcname = os.path.relpath(path, tmp).replace(os.sep, "/")
                        if name == "zipfile-zip64":
                            with open(path, "rb") as src, z.open(arcname, "w", force_zip64=True) as dst:
                                dst.write(src.read())
                        else:
                            z.write(path, arcname + "\u00e9")
                if name == "zipfile-comment":
                    z.comment = b"PK\x05\x06" * 300
            with open(archive, "rb") as f:
                seeds[name] = b"\0" + f.read()
    for name, seed in seeds.items():
        write(out, name, seed)
    return len(seeds)


def main():
    out, source = sys.argv[1], sys.argv[2]
    shutil.rmtree(out, ignore_errors=True)
    made = {
        "image_size": pe_seeds(os.path.join(out, "image_size"), source),
        "entry_name": entry_name_seeds(os.path.join(out, "entry_name"), source),
        "drive_identity": drive_identity_seeds(os.path.join(out, "drive_identity"), source),
        "ico_file": ico_seeds(os.path.join(out, "ico_file"), source),
        "resource_icons": resource_seeds(os.path.join(out, "resource_icons"), source),
        "parallel_deflate": deflate_seeds(os.path.join(out, "parallel_deflate"), source),
        "version_text": version_seeds(os.path.join(out, "version_text"), source),
        "ini_values": ini_seeds(os.path.join(out, "ini_values"), source),
        "archive_read": archive_seeds(os.path.join(out, "archive_read"), source),
    }
    for target, count in made.items():
        os.makedirs(os.path.join(out, target), exist_ok=True)
        print("%s: %d seeds" % (target, count))
    # Wine's programs and libraries are always there after the set-up: a handful of PE files at least.
    if made["image_size"] < 8 or not all(made.values()):
        sys.exit("too few seeds from real files")


if __name__ == "__main__":
    main()
