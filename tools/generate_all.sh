#!/usr/bin/env bash
# Regenerates the sample package (data/) and the program's icons.
#
#   tools/generate_all.sh [OUTROOT]   write below OUTROOT (default: repo root)
#   tools/generate_all.sh --check     generate into a scratch folder and
#                                     byte-compare with the files in the repo;
#                                     exit 1 naming each file that differs,
#                                     is missing, or is not produced any more
set -euo pipefail

tools_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
repo_root="$(dirname "$tools_dir")"

generate() {
    local out_root="$1"
    python3 "$tools_dir/gen_icons.py" "$out_root"
    python3 "$tools_dir/gen_firmware.py" "$out_root"
    python3 "$tools_dir/gen_package_text.py" "$out_root"
}

# Generated files below a root, one relative path per line, sorted.
list_outputs() {
    (cd "$1" && {
        [ -d data/Data ] && find data/Data -type f
        [ -d src/ui/resources/icons ] && find src/ui/resources/icons -type f -name '*.ico'
    } | LC_ALL=C sort)
}

if [ "${1:-}" != "--check" ]; then
    generate "${1:-$repo_root}"
    exit 0
fi

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
generate "$scratch"

status=0
while IFS= read -r path; do
    if [ ! -f "$repo_root/$path" ]; then
        echo "missing in repo: $path" >&2
        status=1
    elif ! cmp -s "$scratch/$path" "$repo_root/$path"; then
        echo "differs from generator output: $path" >&2
        status=1
    fi
done < <(list_outputs "$scratch")

# A file the generators no longer write (say an image of an older version)
# would still be shipped, so it counts as a difference too.
while IFS= read -r path; do
    echo "not produced by the generators: $path" >&2
    status=1
done < <(comm -13 <(list_outputs "$scratch") <(list_outputs "$repo_root"))

if [ "$status" -eq 0 ]; then
    echo "generated files match the repository"
fi
exit "$status"
