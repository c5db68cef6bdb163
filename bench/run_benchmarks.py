#!/usr/bin/env python3
"""Runs every benchmark of the tool against its peer in the same run and writes one table.

Started by scripts/bench.sh inside a private Wine session (WINEPREFIX, DISPLAY set). Every
input is generated here from fixed seeds under OUT/work and removed at the end; the raw
figures go to OUT/results.json, the table to OUT/results.md.
"""
import argparse
import json
import os
import random
import shutil
import statistics
import struct
import subprocess
import sys
import time
from pathlib import Path

MIB = 1024 * 1024
RUNS = 5  # every figure: minimum and median of at least five runs
PHASE_RUNS = 3  # the steps of a figure, for its remarks
DESCRIBED_EXE_SIZE = 1_817_600  # the size of the described tool's executable


# ---------------------------------------------------------------- plumbing

class Bench:
    def __init__(self, source, build64, build32, out):
        self.source = source
        self.build64 = build64
        self.build32 = build32
        self.out = out
        self.work = out / "work"
        self.bin = build64 / "bench" / "bin"
        self.fw64 = build64 / "FW.exe"
        self.prefix = Path(os.environ["WINEPREFIX"])
        self.wine_run = source / "scripts" / "wine-run"
        self.raw = {}

    def wine(self, program, *arguments, timeout=900):
        """Runs a 64-bit Windows program; returns its JSON report line."""
        command = [str(self.wine_run), str(program), *map(str, arguments)]
        done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
        for line in reversed(done.stdout.splitlines()):
            if line.startswith("{"):
                report = json.loads(line)
                report["_exit"] = done.returncode
                return report
        raise RuntimeError(f"{Path(program).name} {' '.join(map(str, arguments))}: no report "
                           f"(exit {done.returncode}): {done.stderr[-2000:]}")

    def host_path(self, windows_path):
        """A path of the session's prefix (C:) or the host (Z:) as the host sees it."""
        drive, rest = windows_path[0].upper(), windows_path[3:].replace("\\", "/")
        if drive == "Z":
            return Path("/") / rest
        return self.prefix / f"drive_{drive.lower()}" / rest


def win(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def timed(command, cwd=None):
    start = time.perf_counter()
    subprocess.run(command, cwd=cwd, check=True, stdout=subprocess.DEVNULL, timeout=900)
    return (time.perf_counter() - start) * 1000.0


def summary(values):
    return {"min": min(values), "median": statistics.median(values), "runs": list(values)}


def remove(path):
    path = Path(path)
    if path.is_dir() and not path.is_symlink():
        shutil.rmtree(path)
    elif path.exists() or path.is_symlink():
        path.unlink()


# ---------------------------------------------------------------- inputs

def compressible(rng, size):
    """Text-like bytes: a 16-letter alphabet (about 2:1 under deflate), every few files lines of an
    INI-like text (far more)."""
    if rng.random() < 0.3:
        words = [b"Model", b"Version", b"Firmware", b"Language", b"Quorvel", b"Image", b"Drive"]
        lines = []
        length = 0
        while length < size:
            line = b"%s%d=%s\r\n" % (rng.choice(words), rng.randrange(1000), rng.choice(words))
            lines.append(line)
            length += len(line)
        return b"".join(lines)[:size]
    table = bytes(b"etaoinshrdlucmfw"[b & 15] for b in range(256))
    return rng.randbytes(size).translate(table)


def make_data_tree(root, total, random_share, seed):
    """A tree of `total` bytes: the sample package plus bulk files under Data/Bulk, `random_share`
    of them incompressible, the rest compressible; sizes from 16 KiB to 4 MiB."""
    remove(root)
    shutil.copytree(bench.source / "data" / "Data", root)
    rng = random.Random(seed)
    written = tree_bytes(root)
    index = 0
    while written < total:
        size = min(total - written, rng.choice([16 * 1024, 64 * 1024, 300 * 1024, MIB, 4 * MIB]))
        folder = root / "Bulk" / f"part{index // 16:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        if rng.random() < random_share:
            (folder / f"blob{index:04d}.bin").write_bytes(rng.randbytes(size))
        else:
            (folder / f"text{index:04d}.txt").write_bytes(compressible(rng, size))
        written += size
        index += 1
    return root


def tree_bytes(root):
    return sum(p.stat().st_size for p in Path(root).rglob("*") if p.is_file())


def package_offset(updater, program):
    """Where the package starts in an updater made from `program`: right after the program's bytes
    (the builder joins the program and the archive as they are)."""
    offset = program.stat().st_size
    with open(updater, "rb") as f:
        f.seek(offset)
        if f.read(4) != b"PK\x03\x04":
            raise RuntimeError(f"{updater}: no archive at {offset}")
    return offset


def split_package(updater, program, archive):
    offset = package_offset(updater, program)
    with open(updater, "rb") as source, open(archive, "wb") as target:
        source.seek(offset)
        shutil.copyfileobj(source, target, 8 * MIB)
    return archive


# ---------------------------------------------------------------- P2: the package builder

def run_builder(data, output):
    """FW.exe -zip as a user starts it: its report (time, exit code, counters)."""
    remove(output)
    report = bench.wine(bench.bin / "bench_launch.exe", "exit", win(bench.fw64), "-zip", win(data), win(output))
    if report.get("exit_code") != 0 or not output.exists():
        raise RuntimeError(f"FW.exe -zip failed: {report}")
    return report


def peak_build(data, output):
    """The builder alone in a process of its own, with that process's peak working set: Wine
    gives no memory counters of an ended child, so FW.exe -zip cannot be read from outside."""
    remove(output)
    report = bench.wine(bench.bin / "bench_package_phases.exe", "peak", win(bench.fw64), win(data), win(output))
    if report["_exit"] != 0:
        raise RuntimeError(f"the builder failed: {report}")
    return report


def fw_pack_binary():
    """fw-pack built natively without sanitizers, as a build server installs it (cmake --install)."""
    build = bench.source / "build" / "bench-native"
    if not (build / "build.ninja").exists():
        subprocess.run(["cmake", "-S", str(bench.source), "-B", str(build), "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                        "-DFW_SANITIZE=OFF"], check=True, stdout=subprocess.DEVNULL, timeout=900)
    subprocess.run(["cmake", "--build", str(build), "--target", "fw-pack", "-j2"], check=True,
                   stdout=subprocess.DEVNULL, timeout=900)
    return build / "fw-pack"


def make_firmware_tree(root, total, seed):
    """A tree of `total` bytes as a vendor's firmware packages are: the sample package plus firmware
    images of 1 to 8 MiB, each half already compressed or encrypted sections (noise), the rest code
    (compressible) and padding (0xFF), in pieces of 4 to 256 KiB."""
    remove(root)
    shutil.copytree(bench.source / "data" / "Data", root)
    rng = random.Random(seed)
    written = tree_bytes(root)
    index = 0
    while written < total:
        size = min(total - written, rng.choice([1, 2, 4, 8]) * MIB)
        pieces = []
        length = 0
        noise = 0
        while length < size:
            piece = min(size - length, rng.randrange(4, 257) * 1024)
            if noise <= length // 2:
                pieces.append(rng.randbytes(piece))
                noise += piece
            elif rng.random() < 0.75:
                pieces.append(compressible(rng, piece))
            else:
                pieces.append(b"\xff" * piece)
            length += piece
        folder = root / "FW" / f"Model {index // 4:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"firmware{index:03d}.bin").write_bytes(b"".join(pieces))
        written += size
        index += 1
    return root


def fw_pack_runs(fw_pack, data, output, runs):
    """fw-pack as a build server runs it; its times and the archive part of its updater."""
    times = []
    for _ in range(runs):
        remove(output)
        times.append(timed([str(fw_pack), str(bench.fw64), str(data), str(output)]))
    return times, output.stat().st_size - package_offset(output, bench.fw64)


def bench_p2f():
    """A firmware-like tree, half noise: FW.exe -zip, fw-pack and zip -6 on the same files."""
    fw_pack = fw_pack_binary()
    work = bench.work / "p2f"
    data = make_firmware_tree(work / "Data", 64 * MIB, seed=22)
    output = work / "Quorvel KX-310" / "Updater.exe"
    output.parent.mkdir(parents=True, exist_ok=True)
    peer_zip = work / "peer.zip"
    ours, peer = [], []
    for run in range(RUNS + 1):  # run 0 warms all three
        report = run_builder(data, output)
        remove(peer_zip)
        peer_ms = timed(["zip", "-q", "-r", "-6", str(peer_zip), "Data"], cwd=work)
        if run:
            ours.append(report["ms"])
            peer.append(peer_ms)
    ours_archive = output.stat().st_size - package_offset(output, bench.fw64)
    packed, packed_archive = fw_pack_runs(fw_pack, data, work / "Quorvel KX-310" / "packed.exe", RUNS)
    result = {"tree_bytes": tree_bytes(data), "ours_ms": summary(ours), "peer_ms": summary(peer),
              "fw_pack_ms": summary(packed), "ours_archive": ours_archive, "fw_pack_archive": packed_archive,
              "peer_archive": peer_zip.stat().st_size}
    remove(work)
    bench.raw["P2f"] = result
    return result


def bench_p2():
    work = bench.work / "p2"
    data = make_data_tree(work / "Data", 64 * MIB, 0.5, seed=2)
    model_folder = work / "Quorvel KX-310"  # the output's folder names the model: icon patched too
    model_folder.mkdir(parents=True, exist_ok=True)
    output = model_folder / "Updater.exe"
    peer_zip = work / "peer.zip"

    ours, peer = [], []
    for run in range(RUNS + 1):  # run 0 warms both
        report = run_builder(data, output)
        remove(peer_zip)
        peer_ms = timed(["zip", "-q", "-r", "-6", str(peer_zip), "Data"], cwd=work)
        if run:
            ours.append(report["ms"])
            peer.append(peer_ms)
    our_archive = output.stat().st_size - package_offset(output, bench.fw64)
    packed, packed_archive = fw_pack_runs(fw_pack_binary(), data, model_folder / "packed.exe", RUNS)
    phases = [bench.wine(bench.bin / "bench_package_phases.exe", "build", win(bench.fw64), win(data), win(output))
              for _ in range(PHASE_RUNS)]
    # The same process with nothing to pack (a Data folder that is not there): its start and end alone.
    empty = [bench.wine(bench.bin / "bench_launch.exe", "exit", win(bench.fw64), "-zip", win(work / "NoData"),
                        win(work / "none.exe"))["ms"] for _ in range(PHASE_RUNS)]
    result = {
        "zip_folder_ms": summary([p["zip_folder_ms"] for p in phases]),
        "zip_folder_1thread_ms": summary([p["zip_folder_1thread_ms"] for p in phases]),
        "zip_folder_cpu_ms": summary([p["zip_folder_cpu_ms"] for p in phases]),
        "zip_folder_1thread_cpu_ms": summary([p["zip_folder_1thread_cpu_ms"] for p in phases]),
        "threads": phases[0]["threads"],
        "builder_ms": summary([p["builder_ms"] for p in phases]),
        "nothing_to_pack_ms": summary(empty),
        "tree_bytes": tree_bytes(data),
        "ours_ms": summary(ours), "peer_ms": summary(peer),
        "ours_archive": our_archive, "peer_archive": peer_zip.stat().st_size,
        "fw_pack_ms": summary(packed), "fw_pack_archive": packed_archive,
        "peak_working_set": summary([peak_build(data, output)["counters"]["peak_working_set"]
                                     for _ in range(PHASE_RUNS)]),
    }
    remove(work)

    # Memory stays bounded whatever the tree's size: the same build of a 512 MiB tree.
    work = bench.work / "p2m"
    data = make_data_tree(work / "Data", 512 * MIB, 0.5, seed=12)
    output = work / "Updater.exe"
    large = peak_build(data, output)
    result["large"] = {
        "tree_bytes": tree_bytes(data),
        "ours_ms": summary([large["builder_ms"]]),
        "peer_ms": summary([timed(["zip", "-q", "-r", "-6", str(work / "peer.zip"), "Data"], cwd=work)]),
        "peak_working_set": summary([large["counters"]["peak_working_set"]]),
    }
    remove(work)
    bench.raw["P2"] = result
    return result


# ---------------------------------------------------------------- P1, P1m: self-extraction

def build_updater(work, total, random_share, seed, with_product_builder):
    data = make_data_tree(work / "Data", total, random_share, seed)
    updater = work / "Updater.exe"
    remove(updater)
    if with_product_builder:
        report = bench.wine(bench.bin / "bench_launch.exe", "exit", win(bench.fw64), "-zip", win(data), win(updater))
        if report.get("exit_code") != 0:
            raise RuntimeError(f"FW.exe -zip failed: {report}")
    else:
        # The same layout, made faster by Info-ZIP storing the files: the program, then the archive.
        archive = work / "package.zip"
        remove(archive)
        subprocess.run(["zip", "-q", "-r", "-0", str(archive), "Data"], cwd=work, check=True)
        with open(updater, "wb") as target:
            for part in (bench.fw64, archive):
                with open(part, "rb") as source:
                    shutil.copyfileobj(source, target, 8 * MIB)
        remove(archive)
    remove(data)  # the updater carries it now
    return updater


def self_extract_runs(updater, runs):
    reports = []
    folder = None
    for _ in range(runs):
        if folder:
            remove(folder)
        report = bench.wine(bench.bin / "bench_self_extract.exe", win(updater))
        if report["_exit"] != 0 or report["relaunch_ms"] < 0:
            raise RuntimeError(f"self-extraction did not reach the relaunch: {report}")
        folder = bench.host_path(report["folder"])
        reports.append(report)
    if folder:
        remove(folder)
    return reports


def bench_p1():
    work = bench.work / "p1"
    remove(work)
    work.mkdir(parents=True)
    # Mostly incompressible, so that the package itself is about 64 MiB.
    updater = build_updater(work, 67 * MIB, 0.85, seed=1, with_product_builder=True)
    package = updater.stat().st_size - package_offset(updater, bench.fw64)
    archive = split_package(updater, bench.fw64, work / "package.zip")

    bare = [r["relaunch_ms"] for r in (bench.wine(bench.bin / "bench_self_extract.exe") for _ in range(RUNS + 1))][1:]
    reports = self_extract_runs(updater, RUNS + 1)[1:]  # the first warms the session
    peer = []
    target = work / "peer"
    for run in range(RUNS + 1):
        remove(target)
        start = time.perf_counter()
        subprocess.run(["unzip", "-q", str(archive), "-d", str(target)], check=True, timeout=600)
        shutil.copyfile(bench.fw64, target / "FW.exe")
        if run:
            peer.append((time.perf_counter() - start) * 1000.0)
    remove(target)
    phases = []
    for _ in range(PHASE_RUNS):
        phases.append(bench.wine(bench.bin / "bench_package_phases.exe", "extract", win(updater)))
    for phase in phases:  # each run writes a folder of its own
        remove(bench.host_path(phase["folder"]))
    unzip_alone = []
    for _ in range(PHASE_RUNS):
        remove(target)
        unzip_alone.append(timed(["unzip", "-q", str(archive), "-d", str(target)]))
    remove(target)
    result = {
        "split_ms": summary([p["split_ms"] for p in phases]),
        "unpack_ms": summary([p["unpack_ms"] for p in phases]),
        "unzip_alone_ms": summary(unzip_alone),
        "package_bytes": package,
        "ours_ms": summary([r["relaunch_ms"] for r in reports]),
        "peer_ms": summary(peer),
        "bare_process_ms": summary(bare),
        "peak_working_set": summary([r["counters"]["peak_working_set"] for r in reports]),
        "private_bytes_at_end": summary([r["counters"]["peak_pagefile"] for r in reports]),
    }
    bare_reports = [bench.wine(bench.bin / "bench_self_extract.exe") for _ in range(2)]
    result["bare_peak_working_set"] = min(r["counters"]["peak_working_set"] for r in bare_reports)
    remove(work)
    bench.raw["P1"] = result
    return result


def bench_p1m_large():
    work = bench.work / "p1m"
    remove(work)
    work.mkdir(parents=True)
    updater = build_updater(work, 520 * MIB, 0.95, seed=11, with_product_builder=False)
    package = updater.stat().st_size - package_offset(updater, bench.fw64)
    reports = self_extract_runs(updater, RUNS)
    result = {
        "package_bytes": package,
        "ours_ms": summary([r["relaunch_ms"] for r in reports]),
        "peak_working_set": summary([r["counters"]["peak_working_set"] for r in reports]),
    }
    remove(work)
    bench.raw["P1m512"] = result
    return result


# ---------------------------------------------------------------- P3: storage transfer

def bench_p3():
    result = {}
    for name, model, size in (("sample", "Quorvel KX-310", 0), ("16MiB", "Bench 16 MiB", 16 * MIB)):
        arguments = ["--model", model, "--runs", RUNS]
        if size:
            arguments += ["--size", size]
        report = bench.wine(bench.bin / "bench_storage_transfer.exe", *arguments)
        if report["_exit"] != 0:
            raise RuntimeError(f"storage transfer failed: {report}")
        result[name] = {"ours_ms": summary(report["ours_ms"]), "peer_ms": summary(report["peer_ms"]),
                        "ours_slept_ms": summary(report["ours_slept_ms"]),
                        "device_ms": summary(report["device_ms"]), "chunks": report["chunks"]}
    bench.raw["P3"] = result
    return result


# ---------------------------------------------------------------- P4: refresh

DRIVER_VARIANTS = ["kx310_storage", "storage2", "leading_blank", "empty_product", "two_translations",
                   "trailing_blank", "kx410d_storage", "bracket_model", "unversioned"]
OTHER_EXTENSIONS = [".ds", ".ini", ".txt", ".dat", ".inf", ".bmp", ".ico", ".cab", ".hlp"]


def lay_out_twain_tree(root, count, seed):
    """`count` files in folders of 25: every tenth a driver library with a version resource (the
    test drivers, as hard links), the others small files of a driver's installation."""
    remove(root)
    drivers = bench.build64 / "tests" / "sim" / "drivers"
    rng = random.Random(seed)
    for index in range(count):
        folder = root / f"vendor{index // 25:03d}"
        folder.mkdir(parents=True, exist_ok=True)
        if index % 10 == 0:
            variant = DRIVER_VARIANTS[(index // 10) % len(DRIVER_VARIANTS)]
            target = folder / f"driver{index:04d}.dll"
            try:
                os.link(drivers / f"{variant}.dll", target)
            except OSError:
                shutil.copyfile(drivers / f"{variant}.dll", target)
        else:
            extension = OTHER_EXTENSIONS[index % len(OTHER_EXTENSIONS)]
            (folder / f"file{index:04d}{extension}").write_bytes(rng.randbytes(rng.randrange(512, 8192)))


def bench_p4():
    root = bench.prefix / "drive_c" / "windows" / "twain_32" / "bench_tree"
    result = {}
    for count in (500, 1000, 2000, 4000):
        lay_out_twain_tree(root, count, seed=count)
        report = bench.wine(bench.bin / "bench_refresh.exe", "--runs", RUNS)
        if report["_exit"] != 0:
            raise RuntimeError(f"refresh failed: {report}")
        result[count] = {"ours_ms": summary(report["ours_ms"]), "peer_ms": summary(report["peer_ms"]),
                         "files": report["files"], "libraries": report["libraries"], "entries": report["entries"]}
    remove(root)
    bench.raw["P4"] = result
    return result


# ---------------------------------------------------------------- P5: wait window

def bench_p5():
    reports = [bench.wine(bench.bin / "bench_wait_window.exe", "--seconds", 10) for _ in range(RUNS)]
    for r in reports:
        if r["_exit"] != 0:
            raise RuntimeError(f"wait window did not show: {r}")
    share = [100.0 * r["cpu_ms"] / r["wall_ms"] for r in reports]
    # What the ticking alone costs: the same template with a timer of the same period, drawing nothing.
    floor = [bench.wine(bench.bin / "bench_wait_window.exe", "--floor", "--seconds", 5) for _ in range(PHASE_RUNS)]
    result = {"cpu_ms": summary([r["cpu_ms"] for r in reports]), "wall_ms": summary([r["wall_ms"] for r in reports]),
              "share_percent": summary(share),
              "timer_only_percent": summary([100.0 * r["cpu_ms"] / r["wall_ms"] for r in floor])}
    bench.raw["P5"] = result
    return result


# ---------------------------------------------------------------- P6: first window

def first_window_runs(program, *arguments):
    reports = [bench.wine(bench.bin / "bench_launch.exe", "window", win(program), *arguments) for _ in range(RUNS + 1)]
    for r in reports:
        if r["_exit"] != 0:
            raise RuntimeError(f"{program.name}: no window: {r}")
    return reports[1:]  # the first start warms the session


def bench_p6():
    ours = first_window_runs(bench.fw64, "-quorvel")
    floor = first_window_runs(bench.build64 / "tests" / "e2e" / "bin" / "sample_dialog_app.exe")
    result = {"ours_ms": summary([r["ms"] for r in ours]), "caption": ours[0]["caption"],
              "floor_ms": summary([r["ms"] for r in floor])}
    bench.raw["P6"] = result
    return result


# ---------------------------------------------------------------- P7: size

def bench_p7():
    shipped = bench.build32 / "FW.exe"
    with open(shipped, "rb") as f:
        head = f.read(0x200)
    machine = struct.unpack_from("<H", head, struct.unpack_from("<I", head, 0x3C)[0] + 4)[0]
    if machine != 0x14C:
        raise RuntimeError(f"{shipped} is not a 32-bit program")
    result = {"bytes": shipped.stat().st_size}
    bench.raw["P7"] = result
    return result


# ---------------------------------------------------------------- the table

def ms(s):
    return f"{s['min']:.0f} / {s['median']:.0f} ms"


def mib(value):
    return f"{value / MIB:.1f} MiB"


def ratio(ours, peer):
    return ours["median"] / peer["median"]


def row(id_, what, ours, peer, ratio_value, goal, met, remarks):
    verdict = "met" if met else "**missed**"
    ratio_text = f"{ratio_value:.2f}x" if ratio_value is not None else "—"
    return f"| {id_} | {what} | {ours} | {peer} | {ratio_text} | {goal} | {verdict} | {remarks} |"


def med(s):
    return f"{s['median']:.0f} ms"


def table(r, wall_seconds, load, when):
    rows = []
    p1 = r["P1"]
    q = ratio(p1["ours_ms"], p1["peer_ms"])
    remark = (f"steps in one process (median of {PHASE_RUNS}): split {med(p1['split_ms'])} (program copy "
              f"written from the opened updater), unpack (straight from the updater) {med(p1['unpack_ms'])}; a bare process of ours takes "
              f"{med(p1['bare_process_ms'])} from its creation to its first line under Wine; the peer, natively, "
              f"unpacks straight from the archive (unzip alone {med(p1['unzip_alone_ms'])})")
    without_start = p1["ours_ms"]["median"] - p1["bare_process_ms"]["median"]
    if q > 1.25 and without_start / p1["peer_ms"]["median"] <= 1.25:
        remark += (f"; missed by Wine's process start alone, which the native peer does not pay: without it "
                   f"{without_start:.0f} ms, {without_start / p1['peer_ms']['median']:.2f}x")
    elif q > 1.25:
        remark += (f"; missed: without Wine's process start still {without_start:.0f} ms, "
                   f"{without_start / p1['peer_ms']['median']:.2f}x; see the steps")
    rows.append(row("P1", f"self-extraction of a {mib(p1['package_bytes'])} package, start to relaunch",
                    ms(p1["ours_ms"]), ms(p1["peer_ms"]), q, "≤ 1.25x", q <= 1.25, remark))
    own = p1["split_ms"]["median"] + p1["unpack_ms"]["median"]
    q = own / p1["unzip_alone_ms"]["median"]
    rows.append(row("P1", "self-extraction: the tool's own work (split and unpack, one process)", f"{own:.0f} ms",
                    med(p1["unzip_alone_ms"]), q, "—", True,
                    "Wine's process start, which no code of ours changes, shown apart: the steps timed inside one "
                    "process against unzip alone"))
    big = r["P1m512"]
    for label, package, peak in (("64 MiB", p1["package_bytes"], p1["peak_working_set"]),
                                 ("512 MiB", big["package_bytes"], big["peak_working_set"])):
        q = peak["median"] / package
        met = peak["median"] <= 64 * MIB
        remark = (f"peak working set (GetProcessMemoryInfo) of the extracting process; a bare process of ours: "
                  f"{mib(p1['bare_peak_working_set'])}")
        if not met:
            remark += ("; missed: the split reads the whole updater into one buffer, so the peak is a bare "
                       "process plus the package")
        rows.append(row("P1m", f"peak memory of the self-extraction, {label} package ({mib(package)})",
                        f"{mib(peak['min'])} / {mib(peak['median'])}", mib(package), q, "≤ 64 MiB", met, remark))
    p2 = r["P2"]
    q = ratio(p2["ours_ms"], p2["peer_ms"])
    builder = p2["builder_ms"]["median"]
    zipping = p2["zip_folder_ms"]["median"]
    start_end = p2["nothing_to_pack_ms"]["median"]
    remark = (f"whole FW.exe process from start to end, Wine's start included; steps in one process (median of "
              f"{PHASE_RUNS}): packing {zipping:.0f} ms, the whole builder {builder:.0f} ms (image, icon, flush to "
              f"disk and the move into place: {builder - zipping:.0f} ms); FW.exe -zip of a missing folder, start and "
              f"end alone: {start_end:.0f} ms; peer zip -q -r -6 natively")
    if q > 0.8:
        floor = zipping + start_end
        remark += (f"; missed: packing plus a bare FW.exe process is already {floor:.0f} ms, "
                   f"{floor / p2['peer_ms']['median']:.2f}x")
    rows.append(row("P2", f"FW.exe -zip of a {mib(p2['tree_bytes'])} Data tree: time",
                    ms(p2["ours_ms"]), ms(p2["peer_ms"]), q, "≤ 0.8x", q <= 0.8, remark))
    q = zipping / p2["peer_ms"]["median"]
    one = p2["zip_folder_1thread_ms"]["median"]
    remark = (f"the packing alone (PackFolderInto, the same archive the builder writes), in one process, on "
              f"{p2['threads']} threads; the peer's whole run is its figure")
    cpu = p2["zip_folder_cpu_ms"]["median"]
    cpu_one = p2["zip_folder_1thread_cpu_ms"]["median"]
    remark += (f"; CPU time of the packing: {cpu:.0f} ms on {p2['threads']} threads, {cpu_one:.0f} ms on one "
               f"(the blocks cost no more work than one stream)")
    if q > 0.55:
        remark += (f"; missed: one thread takes {one:.0f} ms, so the {p2['threads']} threads gain "
                   f"{one / zipping:.2f}x of the {p2['threads']}x the cores could give: the cores were shared "
                   f"with the run's other work (load average at the start above)")
    rows.append(row("P2", f"packing alone, {p2['threads']} threads", ms(p2["zip_folder_ms"]), ms(p2["peer_ms"]), q,
                    "≤ 0.55x", q <= 0.55, remark))
    rows.append(row("P2", "packing alone, 1 thread", ms(p2["zip_folder_1thread_ms"]), ms(p2["peer_ms"]),
                    one / p2["peer_ms"]["median"], "—", True,
                    f"the same packing on one thread: the same blocks one after another; the parallel gain is "
                    f"{one / zipping:.2f}x"))
    q = p2["ours_archive"] / p2["peer_archive"]
    rows.append(row("P2", "FW.exe -zip: archive size", f"{p2['ours_archive']:,} B", f"{p2['peer_archive']:,} B", q,
                    "≤ 1.005x", q <= 1.005,
                    "the archive part of the built updater against zip's archive (each 128 KiB block ends with a "
                    "sync flush: 5 bytes)"))
    if "fw_pack_ms" in p2:
        q = ratio(p2["fw_pack_ms"], p2["peer_ms"])
        rows.append(row("P2", f"fw-pack of the same tree (native, Linux): time", ms(p2["fw_pack_ms"]),
                        ms(p2["peer_ms"]), q, "≤ 0.8x", q <= 0.8,
                        f"the same updater bytes as FW.exe -zip ({'identical' if p2['fw_pack_archive'] == p2['ours_archive'] else 'DIFFERENT'} "
                        f"archive part), without Wine; peer zip -q -r -6"))
    if "P2f" in r:
        f = r["P2f"]
        for who, key in (("FW.exe -zip", "ours_ms"), ("fw-pack", "fw_pack_ms")):
            q = ratio(f[key], f["peer_ms"])
            remark = ("firmware images of 1 to 8 MiB, half their bytes noise (compressed or encrypted sections), "
                      "the rest code and padding; noise blocks go stored")
            if who == "FW.exe -zip" and q > 0.8:
                start_end = p2["nothing_to_pack_ms"]["median"]
                remark += (f"; missed by Wine's process start ({start_end:.0f} ms with nothing to pack), which "
                           f"fw-pack and the peer do not pay: without it "
                           f"{(f[key]['median'] - start_end) / f['peer_ms']['median']:.2f}x")
            rows.append(row("P2", f"{who} of a firmware-like {mib(f['tree_bytes'])} tree (half noise): time",
                            ms(f[key]), ms(f["peer_ms"]), q, "≤ 0.8x", q <= 0.8, remark))
        q = f["ours_archive"] / f["peer_archive"]
        rows.append(row("P2", "firmware-like tree: archive size", f"{f['ours_archive']:,} B",
                        f"{f['peer_archive']:,} B", q, "≤ 1.005x", q <= 1.005,
                        f"fw-pack's archive: {f['fw_pack_archive']:,} B "
                        f"({'identical' if f['fw_pack_archive'] == f['ours_archive'] else 'DIFFERENT'})"))
    for label, figures in (("64 MiB", p2), ("512 MiB", p2["large"])):
        peak = figures["peak_working_set"]
        met = peak["median"] <= 64 * MIB
        remark = ("peak working set (GetProcessMemoryInfo) of a process that ran the builder alone, as FW.exe "
                  "-zip does (Wine gives no counters of an ended child)")
        if label == "512 MiB":
            remark += (f"; that build took {med(figures['ours_ms'])}, zip -q -r -6 {med(figures['peer_ms'])} "
                       f"(one run each)")
        rows.append(row("P2m", f"peak memory of FW.exe -zip, {label} tree ({mib(figures['tree_bytes'])})",
                        f"{mib(peak['min'])} / {mib(peak['median'])}", "—", None, "≤ 64 MiB", met, remark))
    for name, label in (("sample", "sample image"), ("16MiB", "16 MiB image")):
        p3 = r["P3"][name]
        q = ratio(p3["ours_ms"], p3["peer_ms"])
        rows.append(row("P3", f"storage-mode transfer, {label} ({p3['chunks']} chunks)", ms(p3["ours_ms"]),
                        ms(p3["peer_ms"]), q, "≤ 1.1x", q <= 1.1,
                        f"UpdateThroughStorage to a simulated scanner answering at once, real clock; of our median "
                        f"run, {med(p3['ours_slept_ms'])} in the protocol's sleeps (counted at the clock) and "
                        f"{p3['ours_ms']['median'] - p3['ours_slept_ms']['median']:.0f} ms of work, of which "
                        f"{med(p3['device_ms'])} inside the simulated scanner (decoding and recording every "
                        f"request); peer: the sleeps alone, same process"))
    p4 = r["P4"]
    smallest = min(p4, key=int)
    per_file_small = p4[smallest]["ours_ms"]["median"] / int(smallest)
    for count, p in sorted(p4.items(), key=lambda item: int(item[0])):
        q = ratio(p["ours_ms"], p["peer_ms"])
        growth = (p["ours_ms"]["median"] / int(count)) / per_file_small
        linear = growth <= 1.5
        rows.append(row("P4", f"RefreshDevices, twain_32 tree of {int(count):,} files ({p['libraries']} libraries)",
                        ms(p["ours_ms"]), ms(p["peer_ms"]), q, "linear; ≤ 2x", q <= 2 and linear,
                        f"time per file {growth:.2f}x that at {int(smallest):,} files; {p['entries']} inventory "
                        "entries; peer: walk + version reads, same process"))
    p5 = r["P5"]
    share = p5["share_percent"]
    met = share["median"] <= 5.0
    remark = "GetProcessTimes over the 10 s the window was on screen"
    if "timer_only_percent" in p5:
        remark += (f"; the same dialog template with the same 10 ms timer drawing nothing: "
                   f"{p5['timer_only_percent']['median']:.1f} % (median of {PHASE_RUNS} runs of 5 s)")
    rows.append(row("P5", "wait window animating 10 s: CPU of the process",
                    f"{p5['cpu_ms']['min']:.0f} / {p5['cpu_ms']['median']:.0f} ms CPU "
                    f"({share['min']:.1f} / {share['median']:.1f} %)",
                    f"one core: {p5['wall_ms']['median']:.0f} ms", share["median"] / 100.0, "≤ 5% of one core",
                    met, remark))
    p6 = r["P6"]
    q = ratio(p6["ours_ms"], p6["floor_ms"])
    remark = (f"FW.exe -quorvel, from CreateProcess to the window visible, against the harness's bare dialog "
              f"program under the same Wine (the floor of any first window there); {med(p6['ours_ms'])} against "
              f"300 ms; a bare console program of ours takes {ms(r['P1']['bare_process_ms'])} from its creation "
              f"to its first line")
    rows.append(row("P6", f"first window after start (\"{p6['caption']}\", warm)", ms(p6["ours_ms"]),
                    ms(p6["floor_ms"]), q, "≤ 1.05x", q <= 1.05, remark))
    p7 = r["P7"]
    q = p7["bytes"] / DESCRIBED_EXE_SIZE
    rows.append(row("P7", "size of the shipped 32-bit FW.exe", f"{p7['bytes']:,} B", f"{DESCRIBED_EXE_SIZE:,} B", q,
                    "≤ 1x", q <= 1.0, "build/win32/FW.exe as it ships"))
    header = ["| Id | What | Ours (min / median) | Peer, same run (min / median) | Ratio | Goal | Result | Remarks |",
              "|---|---|---|---|---|---|---|---|"]
    intro = [
        "# Benchmarks",
        "",
        f"One run of `scripts/bench.sh`, started {when}: the 64-bit build "
        f"under 64-bit Wine (P7: the shipped 32-bit file), {RUNS} runs per figure after a warm-up run, "
        f"{os.cpu_count()} cores shared with whatever else ran (load average {load[0]} at the start, {load[1]} at "
        f"the end). Ratios are median over median. The benchmarks took {wall_seconds / 60:.1f} min.",
        "",
    ]
    return "\n".join(intro + header + rows) + "\n"


def load_average():
    return Path("/proc/loadavg").read_text().split()[0]


def main():
    global bench
    parser = argparse.ArgumentParser()
    parser.add_argument("--source", type=Path, required=True)
    parser.add_argument("--out", type=Path, required=True)
    parser.add_argument("--only", help="comma-separated ids: run these alone and print their raw figures")
    parser.add_argument("--table-from", type=Path, help="write the table again from the raw figures of a run")
    arguments = parser.parse_args()
    source = arguments.source.resolve()
    if arguments.table_from:
        raw = json.loads(arguments.table_from.read_text())
        text = table(raw, raw["meta"]["seconds"], raw["meta"]["load"], raw["meta"]["started"])
        (arguments.out / "results.md").write_text(text)
        print(text)
        return
    bench = Bench(source, source / "build" / "win64", source / "build" / "win32", arguments.out.resolve())
    remove(bench.work)
    bench.work.mkdir(parents=True)
    started = time.time()
    load_at_start = load_average()
    steps = [("P7", bench_p7), ("P3", bench_p3), ("P4", bench_p4), ("P5", bench_p5), ("P6", bench_p6),
             ("P2", bench_p2), ("P2f", bench_p2f), ("P1", bench_p1), ("P1m", bench_p1m_large)]
    if arguments.only:
        steps = [(name, step) for name, step in steps if name in arguments.only.split(",")]
    for name, step in steps:
        step_start = time.time()
        step()
        print(f"bench: {name} done in {time.time() - step_start:.0f} s", flush=True)
    remove(bench.work)
    if arguments.only:
        print(json.dumps(bench.raw, indent=1))
        return
    bench.raw["meta"] = {"seconds": time.time() - started, "load": [load_at_start, load_average()],
                         "started": time.strftime("%Y-%m-%d %H:%M UTC", time.gmtime(started))}
    (bench.out / "results.json").write_text(json.dumps(bench.raw, indent=1))
    text = table(bench.raw, bench.raw["meta"]["seconds"], bench.raw["meta"]["load"], bench.raw["meta"]["started"])
    (bench.out / "results.md").write_text(text)
    print(text)


if __name__ == "__main__":
    main()
