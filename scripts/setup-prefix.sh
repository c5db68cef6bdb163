#!/usr/bin/env bash
# The test Wine prefix, made once and cached (the last step of scripts/setup.sh, which installs
# Wine and, where needed, the emulator first).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
source "$here/scripts/wine-env.sh"
mkdir -p "$cache"

# The Wine prefix of builds, tests and the demo: win64, with its 32-bit half (syswow64) for the
# shipped 32-bit program. wine64 alone would make a prefix without that half; the 32-bit loader
# makes both (about 25 s where it runs in Debian 13's qemu, minutes in Debian 12's). Made once
# and cached; sessions copy it.
export WINEPREFIX=$cache/wineprefix64
if [ ! -f "$WINEPREFIX/.fw-ready" ]; then
  rm -rf "$WINEPREFIX"
  started=$(date +%s)
  wine wineboot -i >/dev/null 2>&1 || true
  wineserver -w
  [ -f "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll" ] || { echo "setup: the prefix's 32-bit half is missing" >&2; exit 1; }
  echo "setup: prefix with its 32-bit half in $(( $(date +%s) - started )) s"
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  python3 "$here/scripts/tune_prefix.py" "$WINEPREFIX"
  # Sessions copy this prefix; an automatic prefix update in each copy would cost minutes.
  echo disable > "$WINEPREFIX/.update-timestamp"
  touch "$WINEPREFIX/.fw-ready"
fi
# Chinese and Japanese texts are drawn in the dialog fonts (Tahoma under Wine), which have no CJK
# glyphs: link Debian's WenQuanYi Micro Hei to them, as Windows links its own CJK fonts.
if [ ! -f "$WINEPREFIX/.fw-cjk-fontlink" ]; then
  fontlink='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontLink\SystemLink'
  for face in Tahoma "MS Shell Dlg" "MS Shell Dlg 2" "Microsoft Sans Serif"; do
    "$FW_WINE64" reg add "$fontlink" /v "$face" /t REG_MULTI_SZ /d "wqy-microhei.ttc,WenQuanYi Micro Hei" /f >/dev/null 2>&1
  done
  wineserver -k >/dev/null 2>&1 || true
  wineserver -w
  touch "$WINEPREFIX/.fw-cjk-fontlink"
fi
# The caption's close box is a glyph of Wine's Marlett font (without it, the letter "r"). Debian's
# Wine 8 takes fonts from the prefix's Fonts folder and from fontconfig, never from its own data
# folder, where fonts-wine puts them: the prefix gets a copy of Marlett. Wine's other fonts stay
# out, so the dialogs' text font (Tahoma, drawn by fontconfig's match) keeps the metrics every
# text-fit test and screenshot was taken with.
marlett=$(dpkg -L fonts-wine 2>/dev/null | grep -m1 '/marlett\.ttf$' || true)
[ -n "$marlett" ] || { echo "setup: Wine's Marlett font is missing (fonts-wine)" >&2; exit 1; }
if ! cmp -s "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"; then
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
fi
