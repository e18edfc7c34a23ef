#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_lintian.sh 'NAME <ADDRESS>', for instance
#     check_lintian.sh 'Package Maintainer <maintainer@example.org>'
# Builds the Debian package of the release build the way a packager does,
# with OHM_PACKAGE_CONTACT set to NAME <ADDRESS>, in a folder of its own, and
# fails unless lintian finds no error and no warning in it (it shows what it
# finds at every level) and the package names that contact as Maintainer.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $# -ne 1 || ! $1 =~ ^[^\<]+\ \<[^\>]+@[^\>]+\>$ ]]; then
    echo "usage: check_lintian.sh 'NAME <ADDRESS>', for instance 'Package Maintainer <maintainer@example.org>'" >&2
    exit 2
fi
contact=$1
require_tools cmake:cmake cpack:cmake lintian:lintian dpkg-deb:dpkg
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --preset release -B "$work/build" -DOHM_PACKAGE_CONTACT="$contact" >/dev/null
cmake --build "$work/build" >/dev/null
cpack --config "$work/build/CPackConfig.cmake" -B "$work/package" >/dev/null
debs=("$work"/package/ohm_*.deb)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} ]]; then
    fail "expected one Debian package, found: ${debs[*]}"
fi
deb=${debs[0]}

# Not --show-overrides: with it, lintian 2.116 fails on overridden tags too.
# Run as root, as in CI, lintian warns about that on standard error first.
lintian --fail-on error,warning --pedantic --info "$deb" \
    2> >(grep -vx 'running with root privileges is not recommended!' >&2) \
    || fail "lintian fails $(basename "$deb")"
maintainer=$(dpkg-deb --field "$deb" Maintainer)
if [[ $maintainer != "$contact" ]]; then
    fail "$(basename "$deb") names $maintainer as Maintainer, not $contact"
fi
echo "check_lintian: lintian passes $(basename "$deb"), maintained by $maintainer"
