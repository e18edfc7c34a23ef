#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_install.sh
# Installs the release build, configured into a folder of its own, into a
# staging folder, builds the packages with the README's command, and checks
# that the installed and the packaged ohm both print exactly the report
# (tests/report.txt), that the install and the archive hold the program,
# the man page, the README and the licence, that the Debian package holds
# the program, the man page, the README, its copyright file with the
# licence and its changelog for this version, that build/package holds
# those packages and nothing else, and that the man page renders without a
# warning. It then follows the README's order of installs from one build
# folder: an install outside a staging folder (into /usr/local there), the
# staging install, and the Debian package installed at the staging
# install's prefix; the README's uninstall command must then remove exactly
# the first install's files and the folders it created. The prefixes are
# folders of the check's own.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake sha256sum:coreutils groff:groff-base man:man-db dpkg-deb:dpkg readelf:binutils \
    tar:tar gzip:gzip cmp:diffutils diff:diffutils comm:coreutils
cd "$ohm_source_dir"

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT

prints_report() { # WHAT BINARY
    "$2" | cmp --silent - "$ohm_report" || fail "$1 does not print the report"
}
holds() { # WHAT FOLDER PATH...
    local what=$1 folder=$2 path
    shift 2
    for path; do
        [[ -f "$folder/$path" ]] || fail "$what lacks $path"
    done
}
same_file() { # WHAT FILE EXPECTED
    cmp --silent "$2" "$3" || fail "$1 differs from $3"
}

build=$staging/build
cmake --preset release -B "$build" >/dev/null
cmake --build "$build" >/dev/null
DESTDIR="$staging/destdir" cmake --install "$build" --prefix /usr >/dev/null
prints_report "the installed ohm" "$staging/destdir/usr/bin/ohm"
holds "the install" "$staging/destdir/usr" bin/ohm share/man/man1/ohm.1.gz \
    share/doc/ohm/README.md share/doc/ohm/LICENSE
same_file "the installed LICENSE" "$staging/destdir/usr/share/doc/ohm/LICENSE" LICENSE

rm -rf build/package
cmake --workflow --preset package >/dev/null
debs=(build/package/ohm_*.deb)
packages=$(find build/package -mindepth 1 -maxdepth 1 -printf '%P\n' | sort)
# With SHA256SUMS, and the RPM where rpmbuild is installed
# (tests/release/check_rpm.sh checks it).
rpms=()
if command -v rpmbuild >/dev/null; then
    rpms=(build/package/ohm-*.rpm)
fi
expected_packages=$(printf '%s\n' "${debs[0]##*/}" "ohm-$(dpkg-deb --field "${debs[0]}" Version)"{-Linux,}.tar.gz \
    "${rpms[@]##*/}" SHA256SUMS | sort)
[[ $packages == "$expected_packages" ]] || fail "build/package holds $(echo "$packages" | paste -sd ' ')"
[[ $(sed 's/^[0-9a-f]\{64\}  //' build/package/SHA256SUMS) == "$(grep -vx SHA256SUMS <<<"$packages")" ]] ||
    fail "SHA256SUMS does not list every package in build/package, in name order"
(cd build/package && sha256sum --check --strict --quiet SHA256SUMS) ||
    fail "sha256sum -c fails in build/package"
archives=(build/package/ohm-*-*.tar.gz)
if [[ ${#debs[@]} -ne 1 || ! -f ${debs[0]} || ${#archives[@]} -ne 1 || ! -f ${archives[0]} ]]; then
    fail "expected one .deb and one binary .tar.gz in build/package"
fi
deb=${debs[0]}
dpkg-deb --extract "$deb" "$staging/deb"
holds "$deb" "$staging/deb/usr" bin/ohm share/man/man1/ohm.1.gz share/doc/ohm/README.md \
    share/doc/ohm/copyright share/doc/ohm/changelog.gz share/lintian/overrides/ohm
prints_report "the packaged ohm" "$staging/deb/usr/bin/ohm"
# Debian states the licence in the copyright file, word for word, and
# nowhere else.
[[ ! -e "$staging/deb/usr/share/doc/ohm/LICENSE" ]] || fail "$deb holds LICENSE besides its copyright file"
copyright="$staging/deb/usr/share/doc/ohm/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" \
    || fail "$deb: copyright is not in Debian's machine-readable format"
holders=$(sed -n 's/^Copyright (c) //p' LICENSE)
grep -qx "Copyright: $holders" "$copyright" || fail "$deb: copyright does not name $holders"
sed -n '/^License: MIT$/,$ { /^ /p }' "$copyright" | sed 's/^ //; s/^\.$//' >"$staging/terms"
sed '1,/^Copyright/d' LICENSE | sed '1d' >"$staging/license-terms"
same_file "the licence in $deb's copyright file" "$staging/terms" "$staging/license-terms"
version=$(dpkg-deb --field "$deb" Version)
changelog_entry=$(gzip -dc "$staging/deb/usr/share/doc/ohm/changelog.gz" | head -1)
[[ $changelog_entry == "ohm ($version) "* ]] || fail "$deb: changelog begins with $changelog_entry, not with $version"
# A static ohm needs no shared library; a dynamic one must name its own.
depends=$(dpkg-deb --field "$deb" Depends)
if readelf --program-headers "$staging/deb/usr/bin/ohm" | grep -q INTERP; then
    [[ -n "$depends" ]] || fail "$deb lacks its dependencies"
else
    [[ -z "$depends" ]] || fail "static ohm depends on $depends"
fi

mkdir "$staging/archive"
tar -xzf "${archives[0]}" -C "$staging/archive"
folders=("$staging"/archive/*/)
[[ ${#folders[@]} -eq 1 ]] || fail "${archives[0]} holds more than one folder"
holds "${archives[0]}" "${folders[0]}" bin/ohm share/man/man1/ohm.1.gz \
    share/doc/ohm/README.md share/doc/ohm/LICENSE
same_file "LICENSE in ${archives[0]}" "${folders[0]}/share/doc/ohm/LICENSE" LICENSE
prints_report "the ohm in the archive" "${folders[0]}/bin/ohm"

warnings=$(groff -man -ww -z "$build/ohm.1" 2>&1) || fail "groff failed: $warnings"
[[ -z "$warnings" ]] || fail "groff warns about the man page: $warnings"
man -l "$staging/deb/usr/share/man/man1/ohm.1.gz" >/dev/null

# The README's order, with a prefix of the check's own for /usr/local and
# for the staging install's /usr, where the Debian package's files then
# are: each install from the build folder rewrites install_manifest.txt,
# the staging install with the paths of the package's files.
uninstall_script=$(sed -n 's|^sudo cmake -P build/release/\([a-z_]*[.]cmake\)$|\1|p' README.md)
[[ -n $uninstall_script ]] ||
    fail "README.md names no uninstall command as sudo cmake -P build/release/SCRIPT.cmake"
local_prefix=$staging/order/local
# An empty folder there already, as /usr/local/share/man is on Debian,
# which the uninstall must leave.
mkdir -p "$local_prefix/share/man"
(cd "$staging/order" && find ./local | sort) >"$staging/there-before"
cmake --install "$build" --prefix "$local_prefix" >/dev/null
DESTDIR="$staging/order/staging" cmake --install "$build" --prefix "$staging/order/usr" --strip >/dev/null
dpkg-deb --extract "$deb" "$staging/order"
snapshot() { # folders without their times, which removing a file changes
    (cd "$staging/order" && find . \( -type d -printf '%p %y\n' \) -o -printf '%p %y %s %T@\n' | sort)
}
snapshot >"$staging/before"
(cd "$staging/order" && find ./local | sort) | comm -13 "$staging/there-before" - >"$staging/installed"
cmake -P "$build/$uninstall_script" >/dev/null
snapshot >"$staging/after"
diff "$staging/before" "$staging/after" >"$staging/changes" || true
removed=$(sed -n 's/^< \([^ ]*\) .*/\1/p' "$staging/changes" | sort)
if [[ $removed != "$(cat "$staging/installed")" ]] || grep -q '^>' "$staging/changes"; then
    cat "$staging/changes" >&2
    fail "the README's uninstall command, after its staging install and the Debian package, does not remove exactly what was installed into $local_prefix"
fi
[[ ! -e $build/installed_files.txt ]] || fail "the uninstall leaves its list of installed files"
echo "check_install: installed and packaged ohm print the report and carry their documents; the README's uninstall removes exactly what was installed"
