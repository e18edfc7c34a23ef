#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_install.sh
# Installs the release build into a staging folder, builds the packages with
# the README's command, and checks that the installed and the packaged ohm
# both print exactly the report, that the package holds the program, the
# man page and the README, and that the man page renders without a warning.
set -euo pipefail
cd "$(dirname "$0")/.."

staging=$(mktemp -d)
trap 'rm -rf "$staging"' EXIT
expected="$staging/expected"
printf 'Bei einer Spannung von 220 Volt\nund einem Widerstand von 100 Ohm\nbetraegt die Stromstaerke 2.2 Ampere!\n\n' >"$expected"

prints_report() { # WHAT BINARY
    if ! "$2" | cmp --silent - "$expected"; then
        echo "check_install: $1 does not print the report" >&2
        exit 1
    fi
}

cmake --workflow --preset release >/dev/null
DESTDIR="$staging/destdir" cmake --install build/release --prefix /usr >/dev/null
prints_report "the installed ohm" "$staging/destdir/usr/bin/ohm"
for path in share/man/man1/ohm.1.gz share/doc/ohm/README.md; do
    [[ -f "$staging/destdir/usr/$path" ]] || { echo "check_install: $path not installed" >&2; exit 1; }
done

rm -rf build/package
cmake --workflow --preset package >/dev/null
debs=(build/package/ohm_*.deb)
archives=(build/package/ohm-*.tar.gz)
if [[ ${#debs[@]} -ne 1 || ${#archives[@]} -ne 1 ]]; then
    echo "check_install: expected one .deb and one .tar.gz in build/package" >&2
    exit 1
fi
deb=${debs[0]}
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/ohm ./usr/share/man/man1/ohm.1.gz ./usr/share/doc/ohm/README.md; do
    if ! grep -q " $path\$" <<<"$contents"; then
        echo "check_install: $deb lacks $path" >&2
        exit 1
    fi
done
dpkg-deb --extract "$deb" "$staging/deb"
prints_report "the packaged ohm" "$staging/deb/usr/bin/ohm"
# A static ohm needs no shared library; a dynamic one must name its own.
depends=$(dpkg-deb --field "$deb" Depends)
if readelf --program-headers "$staging/deb/usr/bin/ohm" | grep -q INTERP; then
    [[ -n "$depends" ]] || { echo "check_install: $deb lacks its dependencies" >&2; exit 1; }
else
    [[ -z "$depends" ]] || { echo "check_install: static ohm depends on $depends" >&2; exit 1; }
fi

mkdir "$staging/archive"
tar -xzf "${archives[0]}" -C "$staging/archive"
prints_report "the ohm in the archive" "$staging"/archive/*/bin/ohm

warnings=$(groff -man -ww -z build/release/ohm.1 2>&1)
if [[ -n "$warnings" ]]; then
    echo "check_install: groff warns about the man page: $warnings" >&2
    exit 1
fi
man -l "$staging/deb/usr/share/man/man1/ohm.1.gz" >/dev/null
echo "check_install: installed and packaged ohm print the report"
