#!/usr/bin/env bash
# The benchmarks: how fast and how lean the tool is beside the tools a user would otherwise use.
# Builds what they need (the 64-bit build's benchmark programs and FW.exe, the shipped 32-bit
# FW.exe), runs every benchmark in a private Wine session and writes out/bench/results.md.
# Figures, never pass or fail: the command ends with 0 whenever the table was written.
# Needs the set-up of scripts/setup.sh (the README's set-up).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
source scripts/wine-env.sh
started=$(date +%s)

for tool in "$FW_WINE64" Xvfb zip unzip /usr/bin/python3 x86_64-w64-mingw32-g++-posix i686-w64-mingw32-g++-posix; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing: run scripts/setup.sh first" >&2; exit 1; }
done
[ -d "$cache/wineprefix64" ] || { echo "bench: no Wine prefix in $cache: run scripts/setup.sh first" >&2; exit 1; }

cmake --preset win64 >/dev/null
cmake --build --preset win64 -j2 --target fw_bench
cmake --preset win32 >/dev/null
cmake --build --preset win32 -j2 --target FW
built=$(date +%s)

mkdir -p out/bench
scripts/with-wine-session.sh /usr/bin/python3 bench/run_benchmarks.py --source "$here" --out "$here/out/bench"
ended=$(date +%s)
echo "bench: build $((built - started)) s, benchmarks $((ended - built)) s, in all $((ended - started)) s;" \
  "the table is in out/bench/results.md"
