#!/usr/bin/env bash
# The main job: the guided update ("FW.exe -quorvel") run from start to end under Wine, every
# window saved as a screenshot in out/demo/ and answered as a user would (fwwalk's default: OK).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$(nproc)" --target FW fwwalk

out=$here/out/demo
rm -rf "$out" && mkdir -p "$out"
win() { echo "Z:${1//\//\\}"; }

# A private prefix and display, unless a display is already attached and wanted (FW_DEMO_DISPLAY=1).
run() {
  wine "$(win "$here/build/win32/tests/e2e/bin/fwwalk.exe")" --out-dir "$(win "$out")" --timeout 900 \
    -- "$(win "$here/build/win32/FW.exe")" -quorvel
}
if [ "${FW_DEMO_DISPLAY:-0}" = 1 ] && [ -n "${DISPLAY:-}" ]; then
  export WINEPREFIX=${FW_CACHE:-$HOME/.cache/quorvel-fw}/wineprefix WINEDEBUG=-all
  run
else
  export -f run win
  export here out
  scripts/with-wine-session.sh bash -c run
fi
echo "screenshots:"
ls -1 "$out"
