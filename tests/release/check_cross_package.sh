#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_cross_package.sh
# Builds the Debian package of ohm cross-built for arm64, with the
# project's toolchain file, in a folder of its own, and fails unless the
# package is for arm64 by its name and its control file, and the program
# in it is an AArch64 one by both file and readelf: a package named for the
# build machine would install a program that cannot run there.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake aarch64-linux-gnu-g++:g++-aarch64-linux-gnu \
    dpkg-deb:dpkg file:file readelf:binutils
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debian_package "$work" --toolchain "$ohm_source_dir/toolchains/aarch64-linux-gnu.cmake"
name=$(basename "$deb")
[[ $name == ohm_*_arm64.deb ]] || fail "the arm64 package is named $name"
architecture=$(dpkg-deb --field "$deb" Architecture)
[[ $architecture == arm64 ]] || fail "$name is for $architecture, not arm64"
dpkg-deb --extract "$deb" "$work/unpacked"
program=$work/unpacked/usr/bin/ohm
file --brief "$program" | grep -q 'ARM aarch64' ||
    fail "file says the program in $name is: $(file --brief "$program")"
machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
[[ $machine == AArch64 ]] || fail "readelf says the program in $name is for $machine"
echo "check_cross_package: $name is for arm64 and holds an AArch64 program"
