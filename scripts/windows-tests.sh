#!/usr/bin/env bash
# The Windows tests of the 64-bit test build, in two private Wine sessions at once:
# - the 64-bit tests, one at a time (nearly all show windows, and two Wine programs that start a
#   session's desktop at the same moment can leave a window on a desktop that goes away);
# - the checks of the shipped 32-bit files (build/win64/shipped32, label shipped32), whose program
#   starts take about a minute each where 32-bit Wine runs in qemu's emulator. Each of its tests
#   (one a case) gets up to two more tries when it fails: the emulator now and then dies or hangs
#   of a fault of its own, mostly in a process with two busy threads (a worker behind the
#   animated wait window), and one case failed so twice in a row. The log keeps the failed tries.
# Each session has its own prefix copy, display and wineserver; each ctest its own log.
set -uo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
cd "$here"
shipped_log=build/win64/shipped32/ctest-output.log
mkdir -p build/win64/shipped32
scripts/with-wine-session.sh ctest --test-dir build/win64/shipped32 --output-on-failure --timeout 1500 \
  --repeat until-pass:3 >"$shipped_log" 2>&1 &
shipped_pid=$!
scripts/with-wine-session.sh ctest --preset win64 -LE shipped32
status64=$?
wait "$shipped_pid"
status32=$?
echo
echo "== the shipped 32-bit set (its own Wine session, beside the 64-bit tests):"
cat "$shipped_log"
[ "$status64" = 0 ] && [ "$status32" = 0 ]
