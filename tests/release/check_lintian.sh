#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_lintian.sh [CONTACT [CMAKE_ARGUMENT...]]
# Makes the Debian package as the package preset does, OHM_PACKAGE_CONTACT
# set to CONTACT if given, else the default, and the CMake arguments
# given, in a folder of its own, and fails unless lintian finds nothing
# in it, not even an informational or
# pedantic tag, and the package names the contact (or the default) as
# Maintainer. CI gives it a contact that is no 'Name <address>' too,
# which lintian must fail, and a priority that lintian only warns of.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake cpack:cmake lintian:lintian dpkg-deb:dpkg
cd "$ohm_source_dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
contact=()
[[ $# -eq 0 ]] || contact=("-DOHM_PACKAGE_CONTACT=$1")
expected=${1:-The ohm authors <ohm@example.org>}
{
    cmake --preset package -B "$work/build" "${contact[@]}" "${@:2}" &&
        cmake --build "$work/build" && cpack -G DEB --config "$work/build/CPackConfig.cmake" -B "$work/package"
} >"$work/log" 2>&1 || { cat "$work/log" >&2; fail "the Debian package could not be made"; }
deb=$(echo "$work"/package/ohm_*.deb)
[[ -f $deb ]] || fail "no Debian package made"
lintian --fail-on error,warning,info,pedantic --display-info --pedantic --info "$deb" \
    2> >(grep -vx 'running with root privileges is not recommended!' >&2) ||
    fail "lintian fails $(basename "$deb")"
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[[ $maintainer == "$expected" ]] || fail "$(basename "$deb") names $maintainer as Maintainer, not $expected"
echo "check_lintian: lintian passes $(basename "$deb"), maintained by $maintainer"
