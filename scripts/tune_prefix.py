#!/usr/bin/env python3
"""Trims a Wine prefix for tests, editing its registry files while no wineserver uses it.

- Background services the tool never needs (event log, networking, plug and play) start on
  demand instead of with every session: each costs a process start, and a running service keeps
  Wine's service process (and the test runner's pipes it inherited) alive after the program
  under test ends. The mount manager stays automatic: the drive mask and drive types the real
  device port reads come from it. Sessions start it with their first, detached program.
- No debugger is started for a program that crashes: it ends at once with its exception code.
  Attaching winedbg takes minutes under the emulator and holds up the test that waits for it.
- The X11 driver leaves windows unmanaged, so Wine draws captions and frames itself and
  screenshots show whole windows.
"""
import re
import sys

ON_DEMAND = ["Eventlog", "NDIS", "nsiproxy", "PlugPlay"]


def set_services_on_demand(text):
    for name in ON_DEMAND:
        pattern = re.compile(r'(\[System\\\\CurrentControlSet\\\\Services\\\\%s\][^\[]*?"Start"=dword:)0000000[0-2]' % name)
        text = pattern.sub(r"\g<1>00000003", text)
    return text


def set_no_crash_debugger(text):
    pattern = re.compile(r'(\[Software\\\\Microsoft\\\\Windows NT\\\\CurrentVersion\\\\AeDebug\][^\[]*?"Debugger"=)"[^"\n]*"')
    return pattern.sub(r'\g<1>""', text)


def set_unmanaged_windows(text):
    key = "[Software\\\\Wine\\\\X11 Driver]"
    if key in text:
        return text
    return text.rstrip("\n") + '\n\n%s\n"Decorated"="N"\n"Managed"="N"\n' % key


def rewrite(path, change):
    with open(path, encoding="utf-8", errors="surrogateescape", newline="") as f:
        text = f.read()
    new = change(text)
    if new != text:
        with open(path, "w", encoding="utf-8", errors="surrogateescape", newline="") as f:
            f.write(new)


if __name__ == "__main__":
    prefix = sys.argv[1]
    rewrite(prefix + "/system.reg", set_services_on_demand)
    rewrite(prefix + "/system.reg", set_no_crash_debugger)
    rewrite(prefix + "/user.reg", set_unmanaged_windows)
