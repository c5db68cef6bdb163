#!/usr/bin/env bash
# All tests: set-up, the native build (pure core under sanitizers, fuzzing, package data), then
# the Windows build with its tests under Wine in a private session (prefix, Xvfb, wineserver).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
bash scripts/setup.sh

jobs=$(nproc)
status=0

cmake --preset native -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build --preset native -j "$jobs"
ctest --preset native -j "$jobs" || status=1

cmake --preset win32 >/dev/null
cmake --build --preset win32 -j "$jobs"
# The window harness's own GUI self-tests (label harness_gui) start many programs; where Wine
# runs emulated they take longer than a CI run allows, so they run on demand:
#   scripts/with-wine-session.sh ctest --preset win32 -L harness_gui
scripts/with-wine-session.sh ctest --preset win32 -LE harness_gui || status=1

# A CI log shows only the head and the end of a long run: repeat the end of each failed test.
if [ "$status" != 0 ]; then
  for build in build/native build/win32; do python3 scripts/failed_test_tails.py "$build" 40; done
fi
exit $status
