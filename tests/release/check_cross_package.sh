#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_cross_package.sh
# Builds the Debian package of ohm cross-built for arm64, as the package
# preset does with the project's toolchain file, and fails unless it is for
# arm64 by its name and its control file, and the program in it is an
# AArch64 one by both file and readelf: a package named for the build
# machine would install a program that cannot run there. Its program is
# the dynamic twin, whose Depends, which dpkg-shlibdeps makes from the
# arm64 libraries installed, must name the C and C++ libraries.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake aarch64-linux-gnu-g++:g++-aarch64-linux-gnu \
    dpkg-deb:dpkg dpkg-query:dpkg dpkg-shlibdeps:dpkg-dev file:file readelf:binutils
if [[ $(dpkg-query --show --showformat='${db:Status-Status}' libc6:arm64 libstdc++6:arm64 \
    2>/dev/null) != installedinstalled ]]; then
    skip "the dynamically linked package needs libc6:arm64 and libstdc++6:arm64 installed: dpkg --add-architecture arm64 && apt-get update && apt-get install libc6:arm64 libstdc++6:arm64"
fi
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debian_package "$work/arm64" --toolchain "$ohm_source_dir/toolchains/aarch64-linux-gnu.cmake"
name=$(basename "$deb")
[[ $name == ohm_*_arm64.deb ]] || fail "the arm64 package is named $name"
architecture=$(dpkg-deb --field "$deb" Architecture)
[[ $architecture == arm64 ]] || fail "$name is for $architecture, not arm64"
file --brief "$program" | grep -q 'ARM aarch64' || fail "file says the program in $name is: $(file --brief "$program")"
machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
[[ $machine == AArch64 ]] || fail "readelf says the program in $name is for $machine"
debian_package_is_dynamic
echo "check_cross_package: $name is for arm64 and holds a dynamically linked AArch64 program, depending on $(dpkg-deb --field "$deb" Depends)"
