#!/usr/bin/env bash
# The main job: the guided update ("-quorvel") of FW_sim.exe (FW.exe built with the simulated
# device port) run twice from start to end under Wine, each window answered as a user would and
# saved as a screenshot:
#   1. a scanner in storage mode: its drive Q: reports the KX-310, and the firmware image goes to
#      it through the vendor SCSI commands; the simulated scanner writes out what it received;
#   2. a scanner behind its driver: a test driver library in %windir%\twain_32 and the scanner's
#      storage card on the prefix's C: drive, which receives the model's files.
# It prints where the screenshots are and what the scanner received, and ends with 0 only when
# both updates reached the simulated scanner.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

source scripts/wine-env.sh
preset=$(program_preset)
if [ "$preset" = win32 ]; then echo "demo: using the shipped 32-bit build (build/win32)"; else echo "demo: using build/$preset"; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target FW_sim fwwalk fw_test_drivers

build=$here/build/$preset
out=$here/out/demo
rm -rf "$out" && mkdir -p "$out"
export here out build

# Runs inside a private Wine session (its own prefix copy and display).
run_demo() {
  set -euo pipefail
  win() { echo "Z:${1//\//\\}"; }
  caption="Quorvel Firmware Tool"
  image_name=QuorvelKX310_FW_V0.40.bin
  package=$here/data/Data
  status=0

  # An application folder as the shipped updater unpacks it: the program and its Data package.
  make_app() {  # folder
    mkdir -p "$1/app"
    cp "$build/FW_sim.exe" "$1/app/FW_sim.exe"
    cp -r "$package" "$1/app/Data"
  }
  walk() {  # folder, actions...
    local folder=$1; shift
    local actions=()
    for a in "$@"; do actions+=(--action "$caption=$a"); done
    "$here/scripts/wine-run" "$build/tests/e2e/bin/fwwalk.exe" --out-dir "$(win "$folder/screens")" --timeout 120 \
      "${actions[@]}" -- "$(win "$folder/app/FW_sim.exe")" -quorvel || echo "demo: fwwalk ended with $?"
  }

  echo
  echo "=== 1. Scanner in storage mode on Q: ==="
  s=$out/storage
  make_app "$s"
  cat > "$s/drives.ini" <<INI
[drive.Q]
type=removable
vendor=QUORVEL
product="KX-310  "
INI
  # Busy answers before each chunk: the transfer takes a few seconds, as a real one does.
  cat > "$s/storage.ini" <<INI
[scanner]
drive=Q
busy_before_chunk=5,5,5,5,5,5,5,5,5,5,5
status_polls=1
received_image=$(win "$s/received.bin")
record=$(win "$s/requests.log")
INI
  FW_SIM_DRIVES=$(win "$s/drives.ini") FW_SIM_STORAGE=$(win "$s/storage.ini") \
    walk "$s" none ok   # language: OK (English); wait window: left alone; result box: OK
  size=$(stat -c %s "$package/FW/Quorvel KX-310/$image_name")
  if [ -f "$s/received.bin" ] && cmp -s -n "$size" "$s/received.bin" "$package/FW/Quorvel KX-310/$image_name" \
     && grep -q '^c6 len=4' "$s/requests.log"; then
    echo "scanner received: the image, $size bytes, byte for byte, in $(grep -c '^c5 ' "$s/requests.log") data commands, then the finish command"
    echo "  (device memory from 0x4000: $s/received.bin; every request: $s/requests.log)"
  else
    echo "scanner received: NOT the whole image"; status=1
  fi

  echo
  echo "=== 2. Scanner behind its driver, storage card on C: ==="
  d=$out/driver
  make_app "$d"
  # The package's model list without the KX-310: its drive would make it a storage-mode entry.
  printf '[scanner]\r\nitem0 = Quorvel Inc., Quorvel KX-410D\r\nitem1 = Quorvel Inc., Quorvel LX-310\r\n\r\n[attribute]\r\nUpdateMode = 1\r\n' \
    > "$d/app/Data/additional.ini"
  twain=$WINEPREFIX/drive_c/windows/twain_32/quorvel
  mkdir -p "$twain"
  cp "$build/tests/sim/drivers/kx310_storage.dll" "$twain/"
  printf '[driver]\r\nversion=0.30\r\n' > "$twain/driver_scenario.ini"
  cat > "$d/drives.ini" <<INI
[drive.C]
type=removable
vendor=QUORVEL
product="KX-310"
INI
  FW_SIM_DRIVES=$(win "$d/drives.ini") \
    walk "$d" ok none ok ok check:1007+enter   # MSG7 OK; wait; MSG9, MSG10 OK; MSG11 ticked, then Enter (its OK)
  mkdir -p "$d/card"
  received=1
  for f in "$image_name" exe.ico; do
    if cmp -s "$WINEPREFIX/drive_c/$f" "$package/FW/Quorvel KX-310/$f"; then
      cp "$WINEPREFIX/drive_c/$f" "$d/card/"
    else
      received=0
    fi
  done
  cp "$twain/driver_calls.log" "$d/driver_calls.log" 2>/dev/null || true
  if [ $received = 1 ] && grep -q 'GeneralOperation 2 16426 ' "$d/driver_calls.log"; then
    echo "scanner received: the prepare-update command through its driver, then on its card: $image_name and exe.ico, byte for byte"
    echo "  (copies: $d/card; driver calls: $d/driver_calls.log)"
  else
    echo "scanner received: NOT the model's files"; status=1
  fi
  return $status
}
export -f run_demo

result=0
scripts/with-wine-session.sh bash -c run_demo || result=$?
echo
echo "screenshots:"
for f in "$out"/storage/screens/*.png "$out"/driver/screens/*.png; do [ -e "$f" ] && echo "  $f"; done
if [ $result = 0 ]; then echo "demo: both updates reached the simulated scanner"; else echo "demo: FAILED"; fi
exit $result
