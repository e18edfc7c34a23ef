#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_lintian.sh
# Makes the Debian package as the package preset does, in a folder of its
# own, and fails unless lintian finds nothing in it, not even an
# informational or pedantic tag, and the package names the default contact
# as Maintainer; then the same of the package of that build configured
# again with a packager's OHM_PACKAGE_CONTACT. From that build it then
# makes broken packages with cpack -D, and fails unless each fails with
# the message of its fault: a contact that is no 'Name <address>', a
# priority that lintian only warns of, a misspelt description that it only
# notes, another Maintainer, another file name; and a contact of two lines
# must stop the configuration, and the check without lintian on the PATH
# skip.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake lintian:lintian dpkg-deb:dpkg
cd "$ohm_source_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# make_package FOLDER [CMAKE_ARGUMENT...]: the Debian package into FOLDER,
# from the build configured with these arguments.
make_package() {
    {
        cmake --preset package -B "$work/build" "${@:2}" &&
            cmake --build "$work/build" && cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$1"
    } >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the Debian package could not be made"; }
}

# check_lintian FOLDER MAINTAINER: the checks of the Debian package in FOLDER.
check_lintian() {
    local deb maintainer
    deb=$(echo "$1"/ohm_*.deb)
    [[ -f $deb ]] || fail "no Debian package made"
    lintian --fail-on error,warning,info,pedantic --display-info --pedantic --info "$deb" \
        2> >(grep -vx 'running with root privileges is not recommended!' >&2) ||
        fail "lintian fails $(basename "$deb")"
    maintainer=$(dpkg-deb --field "$deb" Maintainer)
    [[ $maintainer == "$2" ]] || fail "$(basename "$deb") names $maintainer as Maintainer, not $2"
    echo "check_lintian: lintian passes $(basename "$deb"), maintained by $maintainer"
}
expected='The ohm authors <ohm@example.org>'
make_package "$work/package"
check_lintian "$work/package" "$expected"
# A packager's contact, as a packager gives it, at configure; the broken
# packages then come from this build.
expected=$debian_package_contact
make_package "$work/packager" -DOHM_PACKAGE_CONTACT="$expected"
check_lintian "$work/packager" "$expected"

# planted MESSAGE CPACK_ARGUMENT...: a Debian package made from the same
# build with these arguments must fail saying MESSAGE.
planted() {
    local folder
    folder=$(mktemp -d -p "$work")
    cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$folder" "${@:2}" >"$folder.log" 2>&1 ||
        { cat "$folder.log" >&2; fail "cpack failed to make a broken Debian package: ${*:2}"; }
    must_fail "$1" check_lintian "$folder" "$expected"
}
planted "lintian fails" -D CPACK_PACKAGE_CONTACT=The
planted "lintian fails" -D CPACK_DEBIAN_PACKAGE_PRIORITY=extra # a warning its only finding
planted "lintian fails" -D "CPACK_DEBIAN_PACKAGE_DESCRIPTION=Prints teh report." # an informational tag alone
planted "as Maintainer, not $expected" -D "CPACK_DEBIAN_PACKAGE_MAINTAINER=Other $expected"
planted "no Debian package made" -D CPACK_DEBIAN_FILE_NAME=ohm.deb
# A contact the configuration refuses, and every tool but lintian.
must_fail "OHM_PACKAGE_CONTACT holds a newline" \
    cmake --preset package -B "$work/refused" -DOHM_PACKAGE_CONTACT=$'Package\nMaintainer <maintainer@example.org>'
mkdir "$work/path"
for tool in /usr/bin/* /usr/sbin/*; do
    [[ $tool == */lintian ]] || ln -sf "$tool" "$work/path/"
done
must_fail "it needs lintian (Debian package lintian)" env PATH="$work/path" bash "$ohm_tests/release/check_lintian.sh"
echo "check_lintian: each broken Debian package fails with the message of its fault, and without lintian the check skips"
