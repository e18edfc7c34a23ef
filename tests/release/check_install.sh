#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_install.sh [README [CMAKE_ARGUMENT...]]
# The README's Install section names, in the `sudo rm` lines of its sh
# blocks, every file that `cmake --install` puts under /usr/local, for its
# reader to remove them again. This installs the release build with
# DESTDIR and --prefix /usr/local and fails, naming each path, unless that
# list and what CMake records it installed are the same; the installed ohm
# must print the report. README (by default the project's) and the CMake
# arguments for the release build let check_distribution_faults.sh show
# that a wrong list, or another program installed as ohm, fails.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake comm:coreutils awk:mawk cmp:diffutils timeout:coreutils
readme=$(realpath "${1:-$ohm_source_dir/README.md}")
cd "$ohm_source_dir"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Each word after "sudo rm" in the sh blocks of "## Install", one a line.
awk '/^## / { install = ($0 == "## Install") }
    install && /^```sh$/ { block = 1; next }
    block && /^```$/ { block = 0 }
    block && $1 == "sudo" && $2 == "rm" { for (i = 3; i <= NF; i++) print $i }' "$readme" |
    sort >"$scratch/listed"
[[ -s $scratch/listed ]] || fail "$readme lists no installed file in a 'sudo rm' line under ## Install"

{
    cmake --preset release -B "$scratch/build" "${@:2}" &&
        cmake --build "$scratch/build" &&
        DESTDIR="$scratch/root" cmake --install "$scratch/build" --prefix /usr/local
} >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; fail "the release build did not install"; }
# CMake's own record of what it installed, as an uninstall reads it.
sort "$scratch/build/install_manifest.txt" >"$scratch/installed"
timeout 60 "$scratch/root/usr/local/bin/ohm" | cmp --silent - "$ohm_report" ||
    fail "the installed ohm does not print the report"

missing=$(comm -13 "$scratch/listed" "$scratch/installed")
extra=$(comm -23 "$scratch/listed" "$scratch/installed")
[[ -z $missing ]] || echo "check_install: installed, but not in $readme: $missing" >&2
[[ -z $extra ]] || echo "check_install: in $readme, but not installed: $extra" >&2
[[ -z $missing && -z $extra ]] || fail "$readme's list of installed files is not what cmake --install installs"
echo "check_install: $readme lists exactly the $(wc -l <"$scratch/listed") files cmake --install installs"
