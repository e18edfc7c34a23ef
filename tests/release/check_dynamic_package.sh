#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_dynamic_package.sh
# Builds the Debian package of a dynamically linked ohm, as a distribution
# that links no static PIE would, in a folder of its own, and fails unless
# its Depends, which dpkg-shlibdeps makes, names the C and C++ libraries
# and lintian finds no error and no warning in it.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake dpkg-shlibdeps:dpkg-dev dpkg-deb:dpkg lintian:lintian \
    readelf:binutils
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debian_package "$work" -DOHM_STATIC_PIE=OFF
debian_package_is_dynamic
name=$(basename "$deb")
# As check_lintian.sh runs it.
lintian --fail-on error,warning --pedantic --info "$deb" \
    2> >(grep -vx 'running with root privileges is not recommended!' >&2) ||
    fail "lintian fails $name"
echo "check_dynamic_package: $name depends on $(dpkg-deb --field "$deb" Depends), and lintian passes it"
