#!/usr/bin/env bash
# One-time, idempotent set-up of a fresh Debian 12 machine: the i686 and x86_64 MinGW toolchains,
# 64-bit and 32-bit Wine, Xvfb, a CJK font, peer tools, the minizip sources and the test Wine
# prefix (win64, with its 32-bit half for the shipped program; scripts/setup-prefix.sh).
#   scripts/setup.sh [--without-prefix]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The cache lives outside the checkout so later clones on this machine reuse the Wine prefix.
cache=${FW_CACHE:-$HOME/.cache/quorvel-fw}
mkdir -p "$cache"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb x11-utils imagemagick qemu-user-static fonts-wqy-microhei
  zip unzip icoutils python3-pefile dpkg-dev file
  osslsigncode openssl locales e2fsprogs
  g++-i686-linux-gnu zlib1g-dev:i386
)

need_install=0
dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; need_install=1; }
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || { need_install=1; break; }
done

# deb-src entry for the zlib source package (minizip lives in its contrib folder)
src_list=/etc/apt/sources.list.d/fw-tool-src.sources
if [ ! -f "$src_list" ]; then
  as_root tee "$src_list" >/dev/null <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
  need_install=1
fi

if [ "$need_install" = 1 ]; then
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

# Some virtual machines run no 32-bit Linux programs natively; Wine's 32-bit side then runs
# through qemu's user-mode emulator, registered for i386 ELF files.
if ! /usr/lib/wine/wineserver32 --version >/dev/null 2>&1; then
  [ -f /proc/sys/fs/binfmt_misc/register ] || as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  if [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
    printf '%s' ':qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:F' \
      | as_root tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
  /usr/lib/wine/wineserver32 --version >/dev/null 2>&1 || { echo "setup: cannot run 32-bit programs" >&2; exit 1; }
fi

# minizip from Debian's zlib source package, kept in the build cache, never committed
if [ ! -f "$cache/minizip/zip.c" ]; then
  work=$(mktemp -d)
  (cd "$work" && apt-get source -q --download-only zlib >/dev/null && dpkg-source -x --no-check zlib_*.dsc zsrc >/dev/null)
  rm -rf "$cache/minizip" && mkdir -p "$cache/minizip"
  cp "$work"/zsrc/contrib/minizip/{zip.c,zip.h,unzip.c,unzip.h,ioapi.c,ioapi.h,iowin32.c,iowin32.h,crypt.h} "$cache/minizip/"
  rm -rf "$work"
fi

# The Wine prefix last: the test command makes it beside its builds (--without-prefix here).
if [ "${1:-}" != --without-prefix ]; then bash "$here/scripts/setup-prefix.sh"; fi
echo "setup: ready (cache $cache)"
