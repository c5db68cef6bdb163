#!/usr/bin/env bash
# Screenshots of the two service windows with simulated scanners listed, for a person to look
# through: the main window's table, its update result boxes, and the device list window with its
# owner-drawn entries. They come from the end-to-end tests of both windows (FW_sim.exe, the
# product built with the simulated device port, under Wine and Xvfb) and land in
# out/service-windows/. Uses the same build as the demo: the shipped 32-bit one (FW_PRESET=win64
# for its 64-bit twin).
#   scripts/service-window-screenshots.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh >/dev/null
source scripts/wine-env.sh
preset=$(program_preset)

cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target FW FW_sim e2e_tests fw_test_drivers

build=$here/build/$preset
bin=$build/tests/e2e/bin
out=$here/out/service-windows
rm -rf "$out" "$bin/e2e-screenshots" && mkdir -p "$out"
win() { echo "Z:${1//\//\\}"; }

export FW_EXE
FW_EXE=$(win "$build/FW.exe")
export bin here
scripts/with-wine-session.sh bash -c 'cd "$bin" && "$here/scripts/wine-run" ./e2e_tests.exe --gtest_filter="ServiceWindows.*"' ||
  echo "some service window tests failed; the screenshots taken so far follow"
cp "$bin"/e2e-screenshots/service-*.png "$out"/ 2>/dev/null || true
echo "screenshots in $out:"
ls -1 "$out" | grep -i '\.png$' || echo "(none)"
