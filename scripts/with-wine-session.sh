#!/usr/bin/env bash
# Runs a command inside a private Wine session: its own copy of the set-up win64 prefix, its own
# Xvfb display and one warm wineserver; all of them are gone when the command ends.
#   scripts/with-wine-session.sh COMMAND [ARGS...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
session=$(mktemp -d "${TMPDIR:-/tmp}/fw-wine.XXXXXX")
export WINEPREFIX=$session/prefix FW_WINE_SESSION=$session
source "$here/scripts/wine-env.sh"
# The prefix copy: its large program folders (about 1.2 GB that nothing writes to) as hard links,
# everything else (registry, settings, user folders) as real copies.
big_folders=(drive_c/windows/system32 drive_c/windows/syswow64 drive_c/windows/winsxs)
mkdir -p "$WINEPREFIX"
(cd "$cache/wineprefix64" && tar "${big_folders[@]/#/--exclude=./}" -cf - .) | (cd "$WINEPREFIX" && tar -xf -)
for folder in "${big_folders[@]}"; do cp -al "$cache/wineprefix64/$folder" "$WINEPREFIX/$folder"; done

xvfb_pid=
cleanup() {
  wineserver -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" >/dev/null 2>&1 || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$session"
}
trap cleanup EXIT

# Xvfb chooses a free display itself and names it (-displayfd): two sessions started at the same
# moment must never share one, or the first to end takes the other's windows with it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$session/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$session/display" ] && break; sleep 0.1; done
display=$(tr -dc 0-9 <"$session/display")
[ -n "$display" ] || { echo "with-wine-session: Xvfb named no display" >&2; exit 1; }
export DISPLAY=:$display

for _ in $(seq 50); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.1; done
wineserver -p >/dev/null 2>&1 || true
# The first program of a session starts Wine's background services, which inherit its standard
# streams; starting them here, detached from any pipe, keeps a test runner from waiting on them.
"$FW_WINE64" cmd.exe /c exit 0 </dev/null >/dev/null 2>&1 || true
# The desktop anchor keeps the session's desktop, and Wine's desktop process, up from here to the
# end (see scripts/desktop_anchor.c): otherwise each program's end closes the desktop a second
# later, and the desktop process that the next program starts holds that program's output pipe
# open until then, so a test runner waited a second after every test. Built once per version of
# its source into the cache.
anchor_source=$here/scripts/desktop_anchor.c
anchor=$cache/desktop-anchor-$(sha256sum "$anchor_source" | cut -c1-16).exe
if [ ! -f "$anchor" ]; then
  mkdir -p "$cache"
  x86_64-w64-mingw32-gcc -O2 -s -mwindows -o "$session/desktop-anchor.exe" "$anchor_source" &&
    mv -f "$session/desktop-anchor.exe" "$anchor" || true
fi
if [ -f "$anchor" ]; then
  "$FW_WINE64" "$anchor" </dev/null >"$session/anchor-ready" 2>/dev/null &
  for _ in $(seq 100); do [ -s "$session/anchor-ready" ] && break; sleep 0.1; done
fi
[ -s "$session/anchor-ready" ] ||
  echo "with-wine-session: the desktop anchor did not start: each program's end waits for its desktop to close" >&2
"$@"
