#!/usr/bin/env bash
# The main job: the guided update ("-quorvel") of FW_sim.exe (FW.exe built with the simulated
# device port) run from start to end under Wine, each window answered as a user would and saved
# as a screenshot:
#   1. a scanner in storage mode: its drive Q: reports the KX-310, and the firmware image goes to
#      it through the vendor SCSI commands; the simulated scanner writes out what it received;
#   2. a scanner behind its driver: a test driver library in %windir%\twain_32 and the scanner's
#      storage card on the prefix's C: drive, which receives the model's files;
#   3. the file a user gets: a shipped updater built with -zip from data/Data, started with no
#      arguments from a folder that holds nothing else: it unpacks itself and runs the guided
#      update of case 1 from its copy. It is built by FW_sim.exe: FW.exe's own updater talks to USB scanners only
#      and would find no scanner here. The builder, the self-extraction and the guided run are the
#      same code in both, so this shows a user's whole run of the updater truly, with the device
#      port the one difference; FW.exe's updater is built too and shown to carry the same package.
# It prints where the screenshots are and what the scanner received, and ends with 0 only when
# all three updates reached the simulated scanner.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

source scripts/wine-env.sh
preset=$(program_preset)
if [ "$preset" = win32 ]; then echo "demo: using the shipped 32-bit build (build/win32)"; else echo "demo: using build/$preset"; fi
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j2 --target FW FW_sim fwwalk fw_test_drivers

build=$here/build/$preset
out=$here/out/demo
rm -rf "$out" && mkdir -p "$out"
python=$(command -v python3)
export here out build python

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
  walk() {  # folder, actions...: the guided run of the folder's application
    local folder=$1; shift
    walk_program "$folder" "$folder/app/FW_sim.exe" -quorvel -- "$@"
  }
  walk_program() {  # folder, program, arguments..., --, actions...
    local folder=$1 program=$2; shift 2
    local arguments=() actions=()
    while [ "$1" != -- ]; do arguments+=("$1"); shift; done
    shift
    for a in "$@"; do actions+=(--action "$caption=$a"); done
    "$here/scripts/wine-run" "$build/tests/e2e/bin/fwwalk.exe" --out-dir "$(win "$folder/screens")" --timeout 120 \
      "${actions[@]}" -- "$(win "$program")" "${arguments[@]}" || echo "demo: fwwalk ended with $?"
  }
  storage_scanner() {  # folder: the KX-310 in storage mode on Q:, as in case 1
    cat > "$1/drives.ini" <<INI
[drive.Q]
type=removable
vendor=QUORVEL
product="KX-310  "
INI
    # Busy answers before each chunk: the transfer takes a few seconds, as a real one does.
    cat > "$1/storage.ini" <<INI
[scanner]
drive=Q
busy_before_chunk=5,5,5,5,5,5,5,5,5,5,5
status_polls=1
received_image=$(win "$1/received.bin")
record=$(win "$1/requests.log")
INI
  }
  received_image() {  # folder: whether its simulated scanner received the whole image
    local size
    size=$(stat -c %s "$package/FW/Quorvel KX-310/$image_name")
    if [ -f "$1/received.bin" ] && cmp -s -n "$size" "$1/received.bin" "$package/FW/Quorvel KX-310/$image_name" \
       && grep -q '^c6 len=4' "$1/requests.log"; then
      echo "scanner received: the image, $size bytes, byte for byte, in $(grep -c '^c5 ' "$1/requests.log") data commands, then the finish command"
      echo "  (device memory from 0x4000: $1/received.bin; every request: $1/requests.log)"
    else
      echo "scanner received: NOT the whole image"; return 1
    fi
  }

  echo
  echo "=== 1. Scanner in storage mode on Q: ==="
  s=$out/storage
  make_app "$s"
  storage_scanner "$s"
  FW_SIM_DRIVES=$(win "$s/drives.ini") FW_SIM_STORAGE=$(win "$s/storage.ini") \
    walk "$s" none ok   # language: OK (English); wait window: left alone; result box: OK
  received_image "$s" || status=1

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

  echo
  echo "=== 3. The shipped updater: built from data/Data, started with no arguments ==="
  u=$out/updater
  mkdir -p "$u/Quorvel KX-310" "$u/shipped/Quorvel KX-310"
  # In a folder named like the package's model folder, so it carries that model's icon.
  updater="$u/Quorvel KX-310/Updater.exe"
  shipped="$u/shipped/Quorvel KX-310/Updater.exe"
  for builder in FW_sim.exe:"$updater" FW.exe:"$shipped"; do
    code=0
    "$here/scripts/wine-run" "$build/${builder%%:*}" -zip "$(win "$package")" "$(win "${builder#*:}")" || code=$?
    [ $code = 0 ] || { echo "demo: ${builder%%:*} -zip ended with $code"; status=1; }
  done
  echo "built: $shipped ($(stat -c %s "$shipped" 2>/dev/null || echo 0) bytes), by FW.exe -zip Data Updater.exe: the file a user gets"
  echo "built: $updater ($(stat -c %s "$updater" 2>/dev/null || echo 0) bytes), by FW_sim.exe -zip: the same package"
  echo "  behind FW_sim.exe, the same sources with the simulated device port (FW.exe's updater looks"
  echo "  for USB scanners only, and would find no scanner here); this one is started below"
  # Both carry the same package: the same members, sizes and CRC-32s, read by Python's zipfile.
  same_package='import sys, zipfile
members = [sorted((i.filename, i.CRC, i.file_size) for i in zipfile.ZipFile(f).infolist()) for f in sys.argv[1:]]
sys.exit(0 if members[0] == members[1] and members[0] else 1)'
  if "$python" -c "$same_package" "$shipped" "$updater"
  then
    echo "  both carry the same package: $("$python" -c 'import sys, zipfile; print(len(zipfile.ZipFile(sys.argv[1]).infolist()))' "$shipped") members, the same names, sizes and CRC-32s"
  else
    echo "  the two updaters do NOT carry the same package"; status=1
  fi
  # Nothing beside the updater: what the scanner receives comes out of the updater itself.
  storage_scanner "$u"
  FW_SIM_DRIVES=$(win "$u/drives.ini") FW_SIM_STORAGE=$(win "$u/storage.ini") \
    walk_program "$u" "$updater" -- none ok   # its copy's windows, answered as in case 1
  if [ -n "$(ls "$u/screens"/*.png 2>/dev/null)" ]; then
    echo "the updater unpacked itself and its copy ran the guided update (no Data folder beside the updater)"
  fi
  received_image "$u" || status=1
  return $status
}
export -f run_demo

result=0
scripts/with-wine-session.sh bash -c run_demo || result=$?
echo
echo "screenshots:"
for f in "$out"/storage/screens/*.png "$out"/driver/screens/*.png "$out"/updater/screens/*.png; do [ -e "$f" ] && echo "  $f"; done
# The README's picture (docs/guided-update.png is a copy): the shipped updater's run in one strip,
# its windows side by side, in few colours so that the committed file stays small.
s=$out/updater/screens
if [ $result = 0 ] && [ -f "$s/03-Quorvel_Firmware_Tool.png" ]; then
  convert -background white "$s/01-Select_Language.png" \( -size 16x1 xc:white \) "$s/02-Quorvel_Firmware_Tool.png" \
    \( -size 16x1 xc:white \) "$s/03-Quorvel_Firmware_Tool.png" -gravity center +append -bordercolor white -border 8 \
    -strip -colors 128 "PNG8:$out/guided-update.png"
  echo "  $out/guided-update.png (the updater's windows in one picture)"
fi
if [ $result = 0 ]; then echo "demo: all three updates reached the simulated scanner"; else echo "demo: FAILED"; fi
exit $result
