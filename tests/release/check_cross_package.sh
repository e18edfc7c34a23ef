#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_cross_package.sh
# Builds the Debian packages of ohm cross-built for arm64, with the
# project's toolchain file, as released and dynamically linked, each in a
# folder of its own, and fails unless each is for arm64 by its name and its
# control file, and the program in it is an AArch64 one by both file and
# readelf: a package named for the build machine would install a program
# that cannot run there. The dynamic one's Depends, which dpkg-shlibdeps
# makes from the arm64 libraries installed, must name the C and C++
# libraries.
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
# Each package as a name for its folder and the arguments that make it.
packages=(
    "released -DOHM_STATIC_PIE=ON"
    "dynamic -DOHM_STATIC_PIE=OFF"
)
for package in "${packages[@]}"; do
    read -r kind arguments <<<"$package"
    # shellcheck disable=SC2086 # the arguments are words
    debian_package "$work/$kind" --toolchain "$ohm_source_dir/toolchains/aarch64-linux-gnu.cmake" \
        $arguments
    name=$(basename "$deb")
    [[ $name == ohm_*_arm64.deb ]] || fail "the $kind arm64 package is named $name"
    architecture=$(dpkg-deb --field "$deb" Architecture)
    [[ $architecture == arm64 ]] || fail "the $kind $name is for $architecture, not arm64"
    file --brief "$program" | grep -q 'ARM aarch64' ||
        fail "file says the program in the $kind $name is: $(file --brief "$program")"
    machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
    [[ $machine == AArch64 ]] || fail "readelf says the program in the $kind $name is for $machine"
    if [[ $kind == dynamic ]]; then
        debian_package_is_dynamic
    fi
done
echo "check_cross_package: the released and the dynamic $name are for arm64 and hold an AArch64 program, the dynamic one depending on $(dpkg-deb --field "$deb" Depends)"
