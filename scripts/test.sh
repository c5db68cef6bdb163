#!/usr/bin/env bash
# All tests: set-up, the native build (pure core under sanitizers, fuzzing, package data), the
# pure core's tests again as a 32-bit x86 Linux program (under qemu, no Wine), the shipped 32-bit
# build (FW.exe and its simulator twin), then the 64-bit test build with every Windows test under
# 64-bit Wine in a private session (prefix, Xvfb, wineserver). A second session runs the checks
# of the shipped 32-bit files beside it (label shipped32: peers and a small end-to-end smoke set
# under 32-bit Wine, emulated where the machine runs no 32-bit x86 code). The Wine prefix is made
# beside the native layers and the builds.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
started=$(date +%s)
bash scripts/setup.sh --without-prefix
# The Wine prefix is made beside the native layers and the builds, which need no Wine: where
# 32-bit code runs emulated its making takes minutes of one core.
prefix_log=$(mktemp)
bash scripts/setup-prefix.sh >"$prefix_log" 2>&1 &
prefix_pid=$!
wait_for_prefix() {
  local result=0
  wait "$prefix_pid" || result=$?
  cat "$prefix_log"
  rm -f "$prefix_log"
  return $result
}

jobs=$(nproc)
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

timings+=("$(printf '%-34s %5d s' "set-up (packages, minizip)" $(( $(date +%s) - started )))")
layer "native build" bash -c "cmake --preset native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null && cmake --build --preset native -j $jobs"
layer "native tests and fuzzing" ctest --preset native -j "$jobs"
layer "native tests under ThreadSanitizer" bash -c "cmake --preset native-tsan -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null && cmake --build --preset native-tsan -j $jobs && ctest --preset native-tsan"
layer "native tests as 32-bit x86 (qemu)" bash -c "cmake --preset native-i686 >/dev/null && cmake --build --preset native-i686 -j $jobs && ctest --preset native-i686"
layer "win32 build (shipped files)" bash -c "cmake --preset win32 >/dev/null && cmake --build --preset win32 -j $jobs --target FW FW_sim fw_test_drivers"
layer "win64 build (test build)" bash -c "cmake --preset win64 >/dev/null && cmake --build --preset win64 -j $jobs"
# The Windows tests in two private Wine sessions side by side (scripts/windows-tests.sh): the
# 64-bit tests one at a time in one, the shipped 32-bit set (emulated where the machine runs no
# 32-bit code) in the other.
layer "Wine prefix (the wait for it)" wait_for_prefix
if [ "${timings[-1]##* }" = ok ]; then
  layer "Windows tests (win64 + shipped32)" bash scripts/windows-tests.sh
fi

# A CI log shows only the head and the end of a long run: repeat the end of each failed test.
if [ "$status" != 0 ]; then
  for build in build/native build/native-tsan build/native-i686 build/win64 build/win64/shipped32; do python3 scripts/failed_test_tails.py "$build" 40; done
fi
echo
echo "time of each layer:"
printf '  %s\n' "${timings[@]}"
printf '  %-34s %5d s\n' "total" $(( $(date +%s) - started ))
exit $status
