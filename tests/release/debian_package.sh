# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Sourced, after tests/lib.sh, by the checks that read a Debian package
# built another way than the README's: each needs one such package, made as
# the package preset makes it.

# The maintainer every such package names: lintian wants a name and an
# address, which the project's own default contact lacks.
debian_package_contact='Package Maintainer <maintainer@example.org>'

# debian_package FOLDER [CMAKE_ARGUMENT...]
# Configures the package preset into FOLDER/build with the arguments given,
# builds it, makes its Debian package alone into FOLDER/package and sets deb
# to it. Shows the log and fails where a step fails or other than one
# package is made.
debian_package() {
    local folder=$1 log=$1/package.log debs
    shift
    {
        cmake --preset package -B "$folder/build" -DOHM_PACKAGE_CONTACT="$debian_package_contact" "$@" &&
            cmake --build "$folder/build" &&
            cpack --config "$folder/build/CPackConfig.cmake" -G DEB -B "$folder/package"
    } >"$log" 2>&1 || { cat "$log" >&2; fail "the Debian package could not be made"; }
    debs=("$folder"/package/ohm_*.deb)
    if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
        fail "expected one Debian package, found: ${debs[*]}"
    fi
    # shellcheck disable=SC2034 # the sourcing check reads it
    deb=${debs[0]}
}
