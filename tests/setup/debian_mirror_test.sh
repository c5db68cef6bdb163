#!/usr/bin/env bash
# The set-up's choice of archive, read by apt itself from sample configurations: one-line and
# deb822 sources, options in brackets, a proxy's URI, the release's -updates and -security suites
# and deb-src entries beside it, several URIs in one stanza, and no entry for the release at all.
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
source "$here/scripts/debian-mirror.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
keyring=/usr/share/keyrings/debian-archive-keyring.gpg
failures=0

# case name, expected "URI SUITE" (empty: none), sources.list text, one deb822 file's text
check() {
  local name=$1 expected=$2 dir=$work/$1
  mkdir -p "$dir/parts" "$dir/lists"
  printf '%s' "$3" >"$dir/sources.list"
  [ -z "$4" ] || printf '%s' "$4" >"$dir/parts/sample.sources"
  # Only the sample's sources and an empty state folder: nothing of this machine's own lists.
  printf 'Dir::Etc::sourcelist "%s";\nDir::Etc::sourceparts "%s";\nDir::State::Lists "%s";\n' \
    "$dir/sources.list" "$dir/parts" "$dir/lists" >"$dir/apt.conf"
  local got
  got=$(APT_CONFIG=$dir/apt.conf debian_mirror bookworm)
  if [ "$got" = "$expected" ]; then
    echo "ok   $name: ${got:-(none)}"
  else
    echo "FAIL $name: expected '${expected:-(none)}', got '${got:-(none)}'"; failures=$((failures + 1))
  fi
}

check one-line "http://mirror.example.net:3142/debian/ bookworm" "\
# the machine's own mirror, behind a caching proxy
deb http://security.example.net/debian-security bookworm-security main
deb-src [signed-by=$keyring] http://src.example.net/debian bookworm main
deb [arch=amd64 signed-by=$keyring] http://mirror.example.net:3142/debian bookworm main contrib
deb http://other.example.net/debian bookworm contrib
" ""

check deb822 "http://proxy.lan/debian-mirror/ bookworm" "" "\
Types: deb
URIs: http://proxy.lan/debian-security
Suites: bookworm-security
Components: main
Signed-By: $keyring

Types: deb-src deb
URIs: http://proxy.lan/debian-mirror/ http://second.lan/debian
Suites: bookworm-updates bookworm
Components: contrib main non-free-firmware
Signed-By: $keyring
"

check deb822-disabled-stanza "http://second.lan/debian/ bookworm" "" "\
Types: deb
URIs: http://first.lan/debian
Suites: bookworm
Components: main
Enabled: no

Types: deb
URIs: http://second.lan/debian
Suites: bookworm
Components: main
"

check one-line-before-deb822 "http://one.lan/debian/ bookworm" "\
deb http://one.lan/debian bookworm main
" "\
Types: deb
URIs: http://two.lan/debian
Suites: bookworm
Components: main
"

check other-release-only "" "\
deb http://mirror.example.net/debian trixie main
deb http://mirror.example.net/debian bookworm-updates main
deb http://mirror.example.net/debian bookworm contrib
" ""

[ "$failures" = 0 ]
