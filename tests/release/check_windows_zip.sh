#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_windows_zip.sh [CLONE]
# Builds the Windows .zip with the package-windows workflow, a MinGW-w64
# cross build, in a clone of its own, or takes CLONE, a clone where that
# workflow ran (check_distribution_faults.sh gives it broken ones), and
# checks that build/package-windows holds the .zip and SHA256SUMS beside
# CPack's own folder, that sha256sum -c accepts them, that the .zip holds
# the program, the README and the licence, the last two as README.txt and
# LICENSE.txt with CRLF line ends for Notepad, in name order and without
# folder entries, that ohm.exe's PE header carries the last commit's time,
# asks for ASLR with high-entropy addresses and for DEP and makes it a
# console program, and that ohm.exe from the .zip runs under wine and
# prints exactly the report, with the line ends of Windows.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_git_checkout
require_tools cmake:cmake x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    wine:wine objdump:binutils unzip:unzip zip:zip sha256sum:coreutils git:git \
    cmp:diffutils diff:diffutils timeout:coreutils
clone=${1:+$(realpath "$1")}
cd "$ohm_source_dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
if [[ -z $clone ]]; then
    # In a clone of its own, so that the packages here stay as they are.
    git clone --quiet . "$scratch/clone"
    cd "$scratch/clone"
    timeout 900 cmake --workflow --preset package-windows >"$scratch/package.log" 2>&1 ||
        { cat "$scratch/package.log" >&2; fail "the package step failed"; }
else
    cd "$clone"
fi
folder=build/package-windows
zips=("$folder"/ohm-*-win64.zip)
[[ ${#zips[@]} -eq 1 && -f ${zips[0]} ]] || fail "expected one ohm-*-win64.zip in $folder"
zip=${zips[0]}
top=$(basename "$zip" .zip)
files=$(find "$folder" -mindepth 1 -maxdepth 1 ! -name _CPack_Packages -printf '%P\n' | sort)
[[ $files == "$(printf '%s\n' SHA256SUMS "${zip##*/}" | sort)" ]] ||
    fail "$folder holds $(echo "$files" | paste -sd ' ')"
(cd "$folder" && sha256sum --check --strict --quiet SHA256SUMS) || fail "sha256sum -c fails in $folder"

unzip -Z1 "$zip" >"$scratch/members"
diff - "$scratch/members" >&2 <<EOF || fail "$zip does not hold the program, the README and the licence, in name order"
$top/LICENSE.txt
$top/README.txt
$top/ohm.exe
EOF
unzip -q "$zip" -d "$scratch/unpacked"
for document in README.md LICENSE; do
    sed 's/$/\r/' "$document" | cmp --silent - "$scratch/unpacked/$top/${document%.md}.txt" ||
        fail "${document%.md}.txt in $zip is not $document with CRLF line ends"
done

exe=$scratch/unpacked/$top/ohm.exe
objdump --private-headers "$exe" >"$scratch/headers"
# objdump shows the time as ctime does, in the time zone it is given.
commit_time=$(git log -1 --format=%ct)
stamp=$(TZ=UTC0 date --date="@$commit_time" '+%a %b %e %H:%M:%S %Y')
header_time=$(TZ=UTC0 objdump --private-headers "$exe" | sed -n 's/^Time\/Date\t*//p')
[[ $header_time == "$stamp" ]] ||
    fail "ohm.exe's PE header has the time $header_time, not the last commit's, $stamp"
# The header's protections, as the one table declares them: the checker
# itself cannot read the rest of a stripped program.
while IFS=$'\t' read -r lacking evidence characteristic; do
    [[ $evidence != pe-header ]] || grep -qw "$characteristic" "$scratch/headers" ||
        fail "ohm.exe lacks $lacking"
done <build/packaging-windows/ohm-protections.txt
grep -q 'pe-header' build/packaging-windows/ohm-protections.txt || fail "no protection of the PE header is declared"
# A program of the GUI subsystem gets no console: run from one, it would
# print nothing, though wine hands it the handles it inherits.
grep -Eq '^Subsystem[[:space:]]+[0-9a-f]+[[:space:]]+\(Windows CUI\)$' "$scratch/headers" ||
    fail "ohm.exe is no console program: its PE header says $(grep '^Subsystem' "$scratch/headers")"

sed 's/$/\r/' "$ohm_report" >"$scratch/report-crlf"
WINEDEBUG=-all timeout 120 wine "$exe" >"$scratch/output" 2>"$scratch/wine-errors" ||
    { cat "$scratch/wine-errors" >&2; fail "ohm.exe from $zip failed under wine"; }
cmp --silent "$scratch/output" "$scratch/report-crlf" ||
    fail "ohm.exe from $zip does not print the report under wine"
echo "check_windows_zip: $zip holds ohm.exe, the README and the licence, checksummed; ohm.exe is a console program dated by the last commit, has ASLR, high-entropy VA and DEP, and prints the report under wine"
