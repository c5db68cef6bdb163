#!/usr/bin/env bash
# One-time, idempotent set-up of a fresh Debian 12 machine: the i686 and x86_64 MinGW toolchains,
# 64-bit and 32-bit Wine, Xvfb, a CJK font, peer tools, the minizip sources and the test Wine
# prefix (win64, with its 32-bit half for the shipped program; scripts/setup-prefix.sh).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# The cache lives outside the checkout so later clones on this machine reuse the Wine prefix.
cache=${FW_CACHE:-$HOME/.cache/quorvel-fw}
mkdir -p "$cache"

source "$here/scripts/wine-env.sh"       # i386_emulated
source "$here/scripts/debian-mirror.sh"  # debian_mirror, private_apt
as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev
  wine wine64 wine32:i386 xvfb x11-utils imagemagick fonts-wqy-microhei fonts-wine
  zip unzip p7zip-full libarchive-tools icoutils nsis-common python3-pefile python3-jsonschema dpkg-dev file
  osslsigncode openssl locales e2fsprogs
  g++-i686-linux-gnu zlib1g-dev:i386
)

need_install=0
dpkg --print-foreign-architectures | grep -qx i386 || { as_root dpkg --add-architecture i386; need_install=1; }
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || { need_install=1; break; }
done

if [ "$need_install" = 1 ]; then
  as_root apt-get update -q
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -q --no-install-recommends "${packages[@]}"
fi

# What the set-up fetches beside the machine's packages comes from the archive of the machine's
# own release in its apt configuration, never from a host named here: sets mirror_uri and
# release_suite, read only when something is to be fetched.
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
release_mirror() {
  local mirror
  mirror=$(debian_mirror)
  [ -n "$mirror" ] || { echo "setup: no apt source of this machine's release with its main component" >&2; exit 1; }
  mirror_uri=${mirror% *} release_suite=${mirror#* }
}

# Some virtual machines run no 32-bit Linux programs natively; Wine's 32-bit side then runs
# through qemu's user-mode emulator, registered for i386 ELF files. The emulator is Debian 13's
# (qemu 10): under Debian 12's (qemu 7.2) a 32-bit Wine process with two busy threads dies within
# seconds (signal 11, a stack-smashing abort or a hang, also for a 40-line two-thread zlib program
# that has none of our code), and a program start takes about a minute; under Debian 13's the
# same program passed 23 of 23 runs in 1-2 s. Only its one static binary is taken: apt downloads
# the package from the Debian 13 suite with a private sources list and state folder, so the
# machine's own apt stays on Debian 12, and the binary is extracted into the build cache.
debian13_qemu_i386() {
  local q=$cache/qemu-debian13 apt_dir deb
  if [ ! -x "$q/qemu-i386" ]; then
    apt_dir=$q/apt
    release_mirror
    # Debian 13 by its codename, whatever this machine runs: the emulator must be Debian 13's
    # (above). Only the archive comes from the machine's apt configuration.
    mkdir -p "$apt_dir" && echo "deb [signed-by=$keyring] $mirror_uri trixie main" >"$apt_dir/sources.list"
    private_apt "$apt_dir" update >/dev/null \
      || { echo "setup: $mirror_uri (this machine's Debian mirror) serves no Debian 13 (trixie) suite" >&2; exit 1; }
    (cd "$apt_dir/archives" && rm -f qemu-user_*.deb && private_apt "$apt_dir" download qemu-user >/dev/null)
    deb=$(ls "$apt_dir/archives"/qemu-user_*.deb)
    rm -rf "$q/extract" && dpkg-deb -x "$deb" "$q/extract"
    cp "$q/extract/usr/bin/qemu-i386" "$q/qemu-i386.new" && mv "$q/qemu-i386.new" "$q/qemu-i386"
    rm -rf "$q/extract" "$apt_dir/archives"/*.deb
  fi
  echo "$q/qemu-i386"
}
if ! /usr/lib/wine/wineserver32 --version >/dev/null 2>&1 || i386_emulated; then
  [ -f /proc/sys/fs/binfmt_misc/register ] || as_root mount -t binfmt_misc binfmt_misc /proc/sys/fs/binfmt_misc
  emulator=$(debian13_qemu_i386)
  registered=$(sed -n 's/^interpreter //p' /proc/sys/fs/binfmt_misc/qemu-i386 2>/dev/null || true)
  if [ "$registered" != "$emulator" ]; then
    [ ! -e /proc/sys/fs/binfmt_misc/qemu-i386 ] || echo -1 | as_root tee /proc/sys/fs/binfmt_misc/qemu-i386 >/dev/null
    printf '%s' ":qemu-i386:M::\x7fELF\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:$emulator:F" \
      | as_root tee /proc/sys/fs/binfmt_misc/register >/dev/null
  fi
  /usr/lib/wine/wineserver32 --version >/dev/null 2>&1 || { echo "setup: cannot run 32-bit programs" >&2; exit 1; }
  echo "setup: 32-bit x86 programs run in $("$emulator" --version | head -n 1) (Debian 13)"
fi

# minizip from Debian's zlib source package of this machine's release, kept in the build cache,
# never committed; fetched with a private deb-src list of the same mirror, so the machine's apt
# sources stay as they are.
if [ ! -f "$cache/minizip/zip.c" ]; then
  work=$(mktemp -d)
  release_mirror
  echo "deb-src [signed-by=$keyring] $mirror_uri $release_suite main" >"$work/sources.list"
  private_apt "$work" update >/dev/null
  (cd "$work" && private_apt "$work" source --download-only zlib >/dev/null && dpkg-source -x --no-check zlib_*.dsc zsrc >/dev/null)
  rm -rf "$cache/minizip" && mkdir -p "$cache/minizip"
  cp "$work"/zsrc/contrib/minizip/{zip.c,zip.h,unzip.c,unzip.h,ioapi.c,ioapi.h,iowin32.c,iowin32.h,crypt.h} "$cache/minizip/"
  rm -rf "$work"
fi

# The Wine prefix last, once Wine and the emulator are in place.
bash "$here/scripts/setup-prefix.sh"
echo "setup: ready (cache $cache)"
