#!/usr/bin/env bash
# Runs a command inside a private Wine session: its own copy of the set-up prefix, its own Xvfb
# display and one warm wineserver; all of them are gone when the command ends.
#   scripts/with-wine-session.sh COMMAND [ARGS...]
set -euo pipefail
cache=${FW_CACHE:-$HOME/.cache/quorvel-fw}
session=$(mktemp -d "${TMPDIR:-/tmp}/fw-wine.XXXXXX")
export WINEPREFIX=$session/prefix WINEARCH=win32 WINEDEBUG=-all FW_WINE_SESSION=$session
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
cp -a "$cache/wineprefix" "$WINEPREFIX"

display=90
while [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ]; do display=$((display + 1)); done
Xvfb :$display -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=:$display

cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  kill "$xvfb_pid" >/dev/null 2>&1 || true
  wait "$xvfb_pid" 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT
for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
wineserver -p >/dev/null 2>&1 || true
# The first program of a session starts Wine's background services, which inherit its standard
# streams; starting them here, detached from any pipe, keeps a test runner from waiting on them.
wine cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
"$@"
