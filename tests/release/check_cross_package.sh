#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_cross_package.sh
# Builds the Debian package of ohm cross-built for arm64, as the package
# preset does with the project's toolchain file, and fails unless it is for
# arm64 by its name and its control file, and the program in it is an
# AArch64 one by readelf: a package named for the build machine would
# install a program that cannot run there. Its program is the dynamic
# twin, whose Depends, which dpkg-shlibdeps makes from the arm64 libraries
# installed, must name the C and C++ libraries. Then it gives the same
# checks broken packages, made with cpack -D from the same build or edited
# with dpkg-deb, and fails unless each fails with the message of its fault.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake aarch64-linux-gnu-g++:g++-aarch64-linux-gnu \
    dpkg-deb:dpkg dpkg-query:dpkg dpkg-shlibdeps:dpkg-dev readelf:binutils
if [[ $(dpkg-query --show --showformat='${db:Status-Status}' libc6:arm64 libstdc++6:arm64 \
    2>/dev/null) != installedinstalled ]]; then
    skip "the dynamically linked package needs libc6:arm64 and libstdc++6:arm64 installed: dpkg --add-architecture arm64 && apt-get update && apt-get install libc6:arm64 libstdc++6:arm64"
fi
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debian_package "$work/arm64" --toolchain "$ohm_source_dir/toolchains/aarch64-linux-gnu.cmake"
built=$deb

# check_cross DEB: the checks of DEB, unpacked into a folder of its own.
check_cross() {
    local name architecture machine unpacked
    deb=$1
    name=$(basename "$deb")
    unpacked=$(mktemp -d -p "$work")
    dpkg-deb --extract "$deb" "$unpacked"
    program=$unpacked/usr/bin/ohm
    [[ $name == ohm_*_arm64.deb ]] || fail "the arm64 package is named $name"
    architecture=$(dpkg-deb --field "$deb" Architecture)
    [[ $architecture == arm64 ]] || fail "$name is for $architecture, not arm64"
    machine=$(readelf --file-header "$program" | sed -n 's/^ *Machine: *//p')
    [[ $machine == AArch64 ]] || fail "readelf says the program in $name is for $machine"
    debian_package_is_dynamic
}
check_cross "$built"
echo "check_cross_package: $(basename "$built") is for arm64 and holds a dynamically linked AArch64 program, depending on $(dpkg-deb --field "$built" Depends)"

# cpacked CPACK_ARGUMENT...: prints the Debian package made from the same
# build with these arguments.
cpacked() {
    local folder
    folder=$(mktemp -d -p "$work")
    cpack -G DEB --config "$work/arm64/build/CPackConfig.cmake" -B "$folder" "$@" >"$folder.log" 2>&1 ||
        { cat "$folder.log" >&2; fail "cpack failed to make a broken Debian package: $*"; }
    echo "$folder"/ohm_*.deb
}
# edited COMMAND...: prints a copy of the package, its tree (dpkg-deb -R)
# changed by COMMAND run in it.
edited() {
    local tree
    tree=$(mktemp -d -p "$work")
    dpkg-deb --raw-extract "$built" "$tree/tree"
    (cd "$tree/tree" && "$@")
    dpkg-deb --root-owner-group --build "$tree/tree" "$tree/$(basename "$built")" >/dev/null
    echo "$tree/$(basename "$built")"
}
depends() { # DEPENDS: the control file's Depends set to it
    sed -i "s/^Depends: .*/Depends: $1/" DEBIAN/control
}
broken=$(cpacked -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=amd64)
must_fail "the arm64 package is named" check_cross "$broken"
broken=$(cpacked -D CPACK_DEBIAN_PACKAGE_ARCHITECTURE=amd64 -D "CPACK_DEBIAN_FILE_NAME=$(basename "$built")")
must_fail "is for amd64, not arm64" check_cross "$broken"
broken=$(edited cp /bin/true usr/bin/ohm)
must_fail "readelf says the program in $(basename "$built") is for Advanced Micro Devices X86-64" check_cross "$broken"
# The static PIE.
broken=$(cpacked -D CPACK_OHM_SYSTEM_PROGRAM=program)
must_fail "holds no dynamically linked program" check_cross "$broken"
broken=$(edited depends 'libc6-dev, libstdc++6-dev')
must_fail "does not depend on libc6:" check_cross "$broken"
broken=$(edited depends 'libc6 (>= 2.34), libstdc++6-dev (>= 4.4)')
must_fail "does not depend on libstdc++6:" check_cross "$broken"
# A package made where another already lies.
cp "$built" "$work/arm64/package/ohm_0_arm64.deb"
must_fail "expected one Debian package" debian_package "$work/arm64" \
    --toolchain "$ohm_source_dir/toolchains/aarch64-linux-gnu.cmake"
echo "check_cross_package: each broken package fails with the message of its fault"
