#!/usr/bin/env bash
# Every Windows test on both builds: the shipped 32-bit one (build/win32, under 32-bit Wine, in
# qemu's emulator where the machine runs no 32-bit x86 code) and its 64-bit twin (build/win64),
# the same CTest entries in each. Three private Wine sessions run side by side, one ctest each:
#   - the 64-bit build, every test;
#   - the 32-bit build's in-process tests (tests/windows, label in_process), then its guided runs
#     by keyboard in every language (e2e_keyboard_languages);
#   - the 32-bit build's other tests (the end-to-end tests, the harness, the peers).
# The 32-bit build is split because the emulator makes it the long one, and two sessions keep
# both cores busy after the 64-bit tests end; the keyboard runs go with the in-process tests,
# the shorter half. Within a session the tests run one at a time: nearly
# all show windows and hold the display lock. Each session has its own prefix copy, display and
# wineserver; each ctest its own build folder for its logs. No test is tried twice.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"

names=() pids=() logs=()
session() {  # session NAME LOG COMMAND...: a command in a Wine session of its own, in the background
  names+=("$1") logs+=("$2")
  scripts/with-wine-session.sh "${@:3}" >"$2" 2>&1 &
  pids+=($!)
}
session "64-bit build" build/win64/ctest-windows.log ctest --preset win64
session "32-bit build, in-process tests and the keyboard runs" build/win32/tests/windows/ctest-windows.log \
  bash -c 'status=0
    ctest --test-dir build/win32/tests/windows --output-on-failure --timeout 120 || status=1
    ctest --test-dir build/win32/tests/e2e --output-on-failure -R "^e2e_keyboard_languages\$" || status=1
    exit $status'
session "32-bit build, other tests" build/win32/ctest-windows.log ctest --preset win32 -LE in_process -E '^e2e_keyboard_languages$'

status=0
for i in "${!pids[@]}"; do
  result=0
  wait "${pids[$i]}" || result=$?
  [ "$result" = 0 ] || status=1
  echo
  echo "== ${names[$i]} ($([ "$result" = 0 ] && echo passed || echo FAILED); ${logs[$i]}):"
  cat "${logs[$i]}"
done
exit $status
