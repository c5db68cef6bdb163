#!/usr/bin/env bash
# Screenshots of every window of the guided update in each of the eleven languages, for a person
# to look through: out/screens/<LCID>/<scene>-NN-<caption>.png, and the same for English at
# 144 DPI in out/screens/1033-144dpi/. FW_sim.exe runs against the scanner simulator; each scene
# is one whole run, its language picked in the language window:
#   language    the language window itself (then cancelled)
#   no-scanner  no scanner connected (MSG5)
#   storage     a scanner in storage mode: the wait window, then "completed" (MSG13)
#   storage-failed  the transfer fails: MSG12
#   driver      a scanner behind its driver: MSG7, the wait window, MSG9, MSG10, MSG11
#   driver-refused  its battery is too low: MSG8
# Uses the same build as the demo: the shipped 32-bit one (FW_PRESET=win64 for its 64-bit twin).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

source scripts/wine-env.sh
preset=$(program_preset)
echo "screens: build/$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target FW_sim fwwalk fw_test_drivers

build=$here/build/$preset
out=$here/out/screens
work=$here/out/screens-work
rm -rf "$out" "$work" && mkdir -p "$out" "$work"
export here out work build

run_screens() {
  set -euo pipefail
  win() { echo "Z:${1//\//\\}"; }
  caption="Quorvel Firmware Tool"
  package=$here/data/Data
  # The language list's order and the sections it selects.
  lcids=(1033 1041 1036 1031 1040 3082 1043 2070 2068 1053 1030)

  mkdir -p "$work/app"
  cp "$build/FW_sim.exe" "$work/app/"
  cp -r "$package" "$work/app/Data"
  mkdir -p "$work/driver-app"
  cp "$build/FW_sim.exe" "$work/driver-app/"
  cp -r "$package" "$work/driver-app/Data"
  printf '[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-410D\r\n\r\n[attribute]\r\nUpdateMode = 1\r\n' \
    > "$work/driver-app/Data/additional.ini"
  printf '[drive.Q]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct="KX-310"\r\n' > "$work/storage-drives.ini"
  printf '[drive.C]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct="KX-310"\r\n' > "$work/driver-drives.ini"
  printf '[scanner]\r\ndrive=Q\r\nbusy_before_chunk=2,2,2,2,2,2,2,2,2,2,2\r\n' > "$work/storage.ini"
  # Busy answers enough that the wait window lives until fwwalk has read it (else the walk's next
  # answer goes to the failure box and its OK to nothing; seen with the emulated 32-bit fwwalk).
  printf '[scanner]\r\ndrive=Q\r\nbusy_before_chunk=5,5,5\r\nfault=write,3,command\r\n' > "$work/storage-failed.ini"
  twain=$WINEPREFIX/drive_c/windows/twain_32/quorvel

  # scene, destination, language index, app folder, drives, storage scenario, fwwalk actions...
  scene() {
    local name=$1 dest=$2 index=$3 app=$4 drives=$5 storage=$6; shift 6
    local shots=$work/shots
    rm -rf "$shots"
    local actions=(--action "Select Language=select:$index+ok")
    [ "$name" = language ] && actions=(--action "Select Language=escape")
    for a in "$@"; do actions+=(--action "$caption=$a"); done
    FW_SIM_DRIVES=$([ -n "$drives" ] && win "$drives" || true) FW_SIM_STORAGE=$([ -n "$storage" ] && win "$storage" || true) \
      "$here/scripts/wine-run" "$build/tests/e2e/bin/fwwalk.exe" --out-dir "$(win "$shots")" --timeout 120 \
      "${actions[@]}" -- "$(win "$app/FW_sim.exe")" -quorvel >/dev/null || echo "screens: $name ($dest) ended with $?"
    mkdir -p "$dest"
    for f in "$shots"/*.png; do [ -e "$f" ] && mv "$f" "$dest/$name-$(basename "$f")"; done
    rm -f "$WINEPREFIX"/drive_c/QuorvelKX310_FW_V0.40.bin "$WINEPREFIX"/drive_c/exe.ico
  }
  driver() {  # driver scenario lines
    rm -rf "$twain" && mkdir -p "$twain"
    cp "$build/tests/sim/drivers/kx310_storage.dll" "$twain/"
    printf '[driver]\r\nversion=0.30\r\n%s' "$1" > "$twain/driver_scenario.ini"
  }
  language_set() {  # destination, language index
    local dest=$1 i=$2
    scene language "$dest" "$i" "$work/app" "" ""
    scene no-scanner "$dest" "$i" "$work/app" "" "" ok
    scene storage "$dest" "$i" "$work/app" "$work/storage-drives.ini" "$work/storage.ini" none ok
    scene storage-failed "$dest" "$i" "$work/app" "$work/storage-drives.ini" "$work/storage-failed.ini" none ok
    driver ""
    scene driver "$dest" "$i" "$work/driver-app" "$work/driver-drives.ini" "" ok none ok ok check:1007+enter
    driver $'battery=0,1,2\r\n'
    scene driver-refused "$dest" "$i" "$work/driver-app" "$work/driver-drives.ini" "" ok  # refused at once: its wait window may never show; the hidden OK ignores clicks
    rm -rf "$twain"
  }

  for i in "${!lcids[@]}"; do
    echo "screens: ${lcids[$i]}"
    language_set "$out/${lcids[$i]}" "$i"
  done
  echo "screens: 1033 at 144 DPI"
  "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
  language_set "$out/1033-144dpi" 0
  "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
}
export -f run_screens
scripts/with-wine-session.sh bash -c run_screens
rm -rf "$work"
echo "screenshots in $out:"
for d in "$out"/*/; do echo "  $d ($(ls "$d" | wc -l) windows)"; done
