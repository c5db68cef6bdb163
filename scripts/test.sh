#!/usr/bin/env bash
# All tests: set-up (packages, the emulator where needed, the Wine prefix), the native build (pure
# core under sanitizers, fuzzing, package data), the pure core's tests again as a 32-bit x86
# Linux program (under qemu, no Wine), then both Windows builds, the shipped 32-bit one and its
# 64-bit twin, and every Windows test on each (scripts/windows-tests.sh: the same CTest entries
# in both builds, in private Wine sessions side by side; 32-bit Wine runs in qemu's emulator
# where the machine runs no 32-bit x86 code).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
started=$(date +%s)
bash scripts/setup.sh

jobs=$(nproc)
# Every build of the test command fails on a warning in the project's own code.
strict=-DFW_WARNINGS_AS_ERRORS=ON
status=0
timings=()
layer() {  # layer NAME COMMAND...: runs a step, notes its time and keeps going on failure
  local name=$1 begin result=0
  shift
  begin=$(date +%s)
  "$@" || result=$?
  timings+=("$(printf '%-34s %5d s  %s' "$name" $(( $(date +%s) - begin )) "$([ $result = 0 ] && echo ok || echo FAILED)")")
  [ $result = 0 ] || status=1
  return 0
}

timings+=("$(printf '%-34s %5d s' "set-up (packages, Wine prefix)" $(( $(date +%s) - started )))")
layer "native build" bash -c "cmake --preset native $strict -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null && cmake --build --preset native -j $jobs"
layer "native tests and fuzzing" ctest --preset native -j "$jobs"
layer "native tests under ThreadSanitizer" bash -c "cmake --preset native-tsan $strict -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null && cmake --build --preset native-tsan -j $jobs && ctest --preset native-tsan"
layer "native tests as 32-bit x86 (qemu)" bash -c "cmake --preset native-i686 $strict >/dev/null && cmake --build --preset native-i686 -j $jobs && ctest --preset native-i686"
layer "win32 build (the shipped build)" bash -c "cmake --preset win32 $strict >/dev/null && cmake --build --preset win32 -j $jobs"
layer "win64 build (its 64-bit twin)" bash -c "cmake --preset win64 $strict >/dev/null && cmake --build --preset win64 -j $jobs"
layer "Windows tests (win32 + win64)" bash scripts/windows-tests.sh

# A CI log shows only the head and the end of a long run: repeat the end of each failed test.
if [ "$status" != 0 ]; then
  for build in build/native build/native-tsan build/native-i686 build/win32 build/win32/tests/windows build/win32/tests/e2e build/win64; do python3 scripts/failed_test_tails.py "$build" 40; done
fi
echo
echo "time of each layer:"
printf '  %s\n' "${timings[@]}"
printf '  %-34s %5d s\n' "total" $(( $(date +%s) - started ))
exit $status
