# Shared Wine settings of the scripts (sourced): the prefix, the loaders, the PE machine test.
cache=${FW_CACHE:-$HOME/.cache/quorvel-fw}
# One win64 prefix serves both builds: 64-bit programs natively, the shipped 32-bit program
# through its 32-bit half (set up once by scripts/setup.sh).
export WINEPREFIX=${WINEPREFIX:-$cache/wineprefix64}
export WINEARCH=win64 WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-"mscoree,mshtml=;winemenubuilder.exe=d"}
FW_WINE64=/usr/lib/wine/wine64

# The machine field of a PE file: 014c for i386, 8664 for x86_64, empty when unreadable.
pe_machine() {
  local offset
  offset=$(od -An -t u4 -j 60 -N 4 "$1" 2>/dev/null | tr -d ' ')
  [ -n "$offset" ] || return 0
  od -An -t x2 -j $((offset + 4)) -N 2 "$1" 2>/dev/null | tr -d ' '
}

# True where 32-bit x86 programs run through qemu's user-mode emulator.
i386_emulated() { grep -qx enabled /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null; }

# The build whose programs the demo and the screenshot commands run: the shipped 32-bit one
# (FW_PRESET=win64 picks its 64-bit twin).
program_preset() { echo "${FW_PRESET:-win32}"; }
