# shellcheck shell=bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Sourced, after tests/lib.sh, by the checks that read Debian packages of
# their own, each made as the package preset makes it, with the CMake
# arguments the check gives, in a folder of the check's own, and then
# give their own clauses broken packages.

# The maintainer every such package names: a packager's, not the default.
debian_package_contact='Package Maintainer <maintainer@example.org>'

# debian_package FOLDER [CMAKE_ARGUMENT...]
# Configures the package preset into FOLDER/build with the arguments given,
# builds it, makes its packages into FOLDER/package, unpacks the Debian package
# into FOLDER/unpacked, and sets deb to it and program to the ohm in it.
# Shows the log and fails where a step fails or other than one Debian
# package is made.
debian_package() {
    local folder=$1 log=$1/package.log debs
    shift
    mkdir -p "$folder"
    {
        cmake --preset package -B "$folder/build" -DOHM_PACKAGE_CONTACT="$debian_package_contact" "$@" &&
            cmake --build "$folder/build" &&
            cpack --config "$folder/build/CPackConfig.cmake" -B "$folder/package"
    } >"$log" 2>&1 || { cat "$log" >&2; fail "the Debian package could not be made"; }
    debs=("$folder"/package/ohm_*.deb)
    if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
        fail "expected one Debian package, found: ${debs[*]}"
    fi
    deb=${debs[0]}
    dpkg-deb --extract "$deb" "$folder/unpacked"
    # shellcheck disable=SC2034 # the sourcing check reads it
    program=$folder/unpacked/usr/bin/ohm
}

# debian_package_is_dynamic
# After debian_package: fails unless the program is dynamically linked and
# the package's Depends, which dpkg-shlibdeps makes, names the C and C++
# libraries: a dynamic program in a package that depends on nothing
# installs where it cannot run.
debian_package_is_dynamic() {
    local name depends library
    name=$(basename "$deb")
    readelf --program-headers "$program" | grep -q 'Requesting program interpreter' ||
        fail "$name holds no dynamically linked program"
    depends=$(dpkg-deb --field "$deb" Depends)
    for library in libc6 libstdc++6; do
        [[ $depends =~ (^|, )"$library"( |,|$) ]] ||
            fail "$name does not depend on $library: Depends: $depends"
    done
}
