#!/usr/bin/env bash
# The main job: the guided update ("-quorvel") run from start to end under Wine against the
# simulated scanner, every window saved as a screenshot in out/demo/ and answered as a user
# would (fwwalk's default: OK). FW_sim.exe is FW.exe built with the simulated device port; the
# scenario files written below describe the scanner: a KX-310 whose storage answers on Q:.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target FW_sim fwwalk

out=$here/out/demo
rm -rf "$out" && mkdir -p "$out/scanner"
win() { echo "Z:${1//\//\\}"; }

cat > "$out/scanner/drives.ini" <<INI
[drive.Q]
type=removable
vendor=QUORVEL
product="KX-310  "
INI
cat > "$out/scanner/storage.ini" <<INI
[scanner]
drive=Q
busy_before_chunk=1,0
status_polls=1
received_image=$(win "$out/scanner/received.bin")
record=$(win "$out/scanner/requests.log")
INI
export FW_SIM_DRIVES FW_SIM_STORAGE
FW_SIM_DRIVES=$(win "$out/scanner/drives.ini")
FW_SIM_STORAGE=$(win "$out/scanner/storage.ini")

# A private prefix and display, unless a display is already attached and wanted (FW_DEMO_DISPLAY=1).
run() {
  wine "$(win "$here/build/win32/tests/e2e/bin/fwwalk.exe")" --out-dir "$(win "$out")" --timeout 900 \
    -- "$(win "$here/build/win32/FW_sim.exe")" -quorvel
}
if [ "${FW_DEMO_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=${FW_CACHE:-$HOME/.cache/quorvel-fw}/wineprefix WINEDEBUG=-all
  run
else
  export -f run win
  export here out
  scripts/with-wine-session.sh bash -c run
fi
echo "screenshots in $out:"
ls -1 "$out" | grep -i '\.png$' || echo "(none)"
