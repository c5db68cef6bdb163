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
# Then English again under a dark high-contrast scheme (set in this session's own copy of the
# Wine prefix), with both service windows, in out/screens/1033-high-contrast/; the text-fit and
# drawn-contrast checks run under that scheme too.
#   scripts/screens.sh [--high-contrast-only]
# Uses the same build as the demo: the shipped 32-bit one (FW_PRESET=win64 for its 64-bit twin).
set -euo pipefail
high_contrast_only=$([ "${1:-}" = --high-contrast-only ] && echo 1 || true)
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

source scripts/wine-env.sh
preset=$(program_preset)
echo "screens: build/$preset"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target FW_sim fwwalk fw_test_drivers windows_tests

build=$here/build/$preset
out=$here/out/screens
work=$here/out/screens-work
if [ -n "$high_contrast_only" ]; then rm -rf "$out/1033-high-contrast" "$work"; else rm -rf "$out" "$work"; fi
mkdir -p "$out" "$work"
export here out work build high_contrast_only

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

  # The device list window (-run) and the main window (no package), two scanners behind their
  # drivers, then Quit.
  service_windows() {
    local dest=$1 shots=$work/shots
    rm -rf "$twain" "$twain-kx410d" && mkdir -p "$twain" "$twain-kx410d"
    cp "$build/tests/sim/drivers/kx310_storage.dll" "$twain/"
    printf '[driver]\r\nversion=0.30\r\nbattery=0,2,1\r\n' > "$twain/driver_scenario.ini"
    cp "$build/tests/sim/drivers/kx410d_storage.dll" "$twain-kx410d/"
    printf '[driver]\r\nversion=0.38\r\n' > "$twain-kx410d/driver_scenario.ini"
    printf '[drive.E]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct="KX-310"\r\n[drive.F]\r\ntype=removable\r\nvendor=QUORVEL\r\nproduct="KX-410D"\r\n' \
      > "$work/service-drives.ini"
    local name args
    for name in device-list main-window; do
      # Both windows list their scanners from a worker after they are shown: the picture waits
      # five seconds for the rows (--settle).
      args=(); [ "$name" = device-list ] && args=(-run)
      rm -rf "$shots"
      FW_SIM_DRIVES=$(win "$work/service-drives.ini") \
        "$here/scripts/wine-run" "$build/tests/e2e/bin/fwwalk.exe" --out-dir "$(win "$shots")" --timeout 120 --settle 5000 \
        --action "$caption=ok" -- "$(win "$work/app/FW_sim.exe")" "${args[@]}" >/dev/null || echo "screens: $name ended with $?"
      mkdir -p "$dest"
      for f in "$shots"/*.png; do [ -e "$f" ] && mv "$f" "$dest/$name-$(basename "$f")"; done
    done
    rm -rf "$twain" "$twain-kx410d"
  }
  # A dark high-contrast scheme (the system's "High Contrast Black" colours) in this session's
  # prefix: programs started from now on read it. The flag is set too, though Wine reports it off.
  # Windows draws the standard controls without their visual style while a high-contrast scheme
  # is on; Wine keeps drawing its own "Light" style over the scheme (white column headers with
  # the scheme's white text) unless the style is switched off as well.
  high_contrast_scheme() {
    "$here/scripts/wine-run" reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\ThemeManager' \
      /v ThemeActive /t REG_SZ /d 0 /f >/dev/null 2>&1
    local pair
    for pair in "Background=0 0 0" "Window=0 0 0" "WindowText=255 255 255" "WindowFrame=255 255 255" \
      "Hilight=26 235 255" "HilightText=0 0 0" "ButtonFace=0 0 0" "ButtonText=255 255 255" \
      "ButtonShadow=255 255 255" "ButtonHilight=255 255 255" "ButtonDkShadow=255 255 255" "ButtonLight=255 255 255" \
      "GrayText=63 242 63" "Menu=0 0 0" "MenuText=255 255 255" "ActiveTitle=0 0 0" "InactiveTitle=0 0 0" \
      "TitleText=255 255 255" "InactiveTitleText=255 255 255" "ActiveBorder=255 255 255" \
      "InactiveBorder=255 255 255" "AppWorkspace=0 0 0" "InfoWindow=0 0 0" "InfoText=255 255 255" "Scrollbar=0 0 0"; do
      "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Colors' /v "${pair%%=*}" /t REG_SZ /d "${pair#*=}" /f >/dev/null 2>&1
    done
    "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Accessibility\HighContrast' /v Flags /t REG_SZ /d 127 /f >/dev/null 2>&1
  }

  if [ -z "$high_contrast_only" ]; then
    for i in "${!lcids[@]}"; do
      echo "screens: ${lcids[$i]}"
      language_set "$out/${lcids[$i]}" "$i"
    done
    echo "screens: 1033 at 144 DPI"
    "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null 2>&1
    language_set "$out/1033-144dpi" 0
    "$here/scripts/wine-run" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
  fi
  echo "screens: 1033 under a high-contrast scheme"
  high_contrast_scheme
  language_set "$out/1033-high-contrast" 0
  service_windows "$out/1033-high-contrast"
  echo "screens: text-fit and drawn-contrast checks under the high-contrast scheme"
  FW_TEXT_FIT=1 FW_SOURCE_DIR=$(win "$here") "$here/scripts/wine-run" "$build/tests/windows/windows_tests.exe" \
    --gtest_filter='TextFit.*:DrawnContrast.*' > "$out/1033-high-contrast/checks.txt" 2>&1 &&
    echo "screens: checks passed" || echo "screens: checks FAILED (see $out/1033-high-contrast/checks.txt)"
}
export -f run_screens
scripts/with-wine-session.sh bash -c run_screens
rm -rf "$work"
echo "screenshots in $out:"
for d in "$out"/*/; do echo "  $d ($(ls "$d" | wc -l) windows)"; done
