#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_debian_files.sh
# Builds the Debian package as the package preset does, in a folder of its
# own, and reads the copyright file and the changelog in it with Debian's
# own parsers, which lintian does not: it fails unless python3-debian reads
# the copyright file as DEP-5, with LICENSE's holders and terms for every
# file, and dpkg-parsechangelog reads a changelog with NEWS's releases,
# each of the day NEWS gives it, and a NEWS line like a heading but none
# stops the package step, naming itself. Then it gives the same checks
# broken copies of the files, and a package step that fails otherwise, and
# fails unless each fails with the message of its fault.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
# shellcheck source=SCRIPTDIR/debian_package.sh
source "$(dirname "$0")/debian_package.sh"
require_tools cmake:cmake cpack:cmake dpkg-deb:dpkg dpkg-parsechangelog:dpkg-dev \
    gzip:gzip date:coreutils
# Far from UTC, so that a day taken in local time shows.
export TZ=America/New_York
# python3-debian is a module of Debian's own interpreter, which a python3
# first on the PATH (pyenv's, a virtual environment's) may not see.
python=python3
if ! "$python" -c 'import debian.copyright' 2>/dev/null; then
    python=/usr/bin/python3
fi
"$python" -c 'import debian.copyright' 2>/dev/null ||
    skip "neither python3 nor /usr/bin/python3 has the module debian.copyright (Debian package python3-debian)"
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
debian_package "$work"
name=$(basename "$deb")
documents=$work/unpacked/usr/share/doc/ohm

# LICENSE is a title, the copyright line and the terms, each after an
# empty line.
# Its Files: patterns name paths of the source tree, so every source file
# must be found in a paragraph with those holders and that licence.
if [[ -e .git ]]; then
    git ls-files >"$work/sources"
else
    find . -path ./build -prune -o -type f -printf '%P\n' >"$work/sources"
fi
# check_copyright FILE: the checks of the copyright file FILE.
check_copyright() {
    local findings
    findings=$("$python" - "$1" LICENSE "$work/sources" 2>&1 <<'PYTHON'
import sys
from debian.copyright import Copyright, NotMachineReadableError

copyright_file, license_file, sources_file = sys.argv[1:]
try:
    with open(copyright_file, encoding="utf-8") as stream:
        parsed = Copyright(stream, strict=True)
except (NotMachineReadableError, ValueError) as error:
    sys.exit(f"is no DEP-5 file: {error}")
_, copyright_line, terms = open(license_file, encoding="utf-8").read().split("\n\n", 2)
holders = copyright_line.removeprefix("Copyright (c) ")
for source in open(sources_file, encoding="utf-8").read().split("\n")[:-1]:
    files = parsed.find_files_paragraph(source)
    if files is None or files.copyright != holders or files.license.synopsis != "MIT":
        sys.exit(f"does not give {holders} and MIT for the source file {source}")
texts = [paragraph.license.text for paragraph in parsed.all_license_paragraphs()
         if paragraph.license.synopsis == "MIT"]
if texts != [terms.strip()]:
    sys.exit("does not give LICENSE's terms, once, as the MIT licence")
PYTHON
    ) || fail "the copyright file in $name $findings"
}
check_copyright "$documents/copyright"

# Each release as its version and its day, newest first; dpkg-parsechangelog
# warns of a weekday that does not fit the day, which fails too.
# changelog_gives_news FOLDER: the Debian package unpacked in FOLDER from
# this NEWS, with a copy of NEWS as it stood, fails unless its changelog
# does.
changelog_gives_news() {
    local news_releases changelog_releases
    gzip --decompress --stdout "$1/unpacked/usr/share/doc/ohm/changelog.gz" >"$1/changelog"
    news_releases=$(sed -n 's/^ohm \([^ ]*\) (\([0-9-]*\))$/\1 \2/p' "$1/NEWS")
    changelog_releases=$(dpkg-parsechangelog --file "$1/changelog" --all --format rfc822 2>"$1/warnings" |
        sed -n 's/^Version: //p; s/^Date: //p' | paste -d '\t' - - |
        while IFS=$'\t' read -r version date; do
            echo "$version $(date --utc --date="$date" +%F)"
        done)
    if [[ -s $1/warnings ]]; then
        cat "$1/warnings" >&2
        fail "dpkg-parsechangelog warns about the changelog in $(basename "$deb") (above)"
    elif [[ $changelog_releases != "$news_releases" ]]; then
        diff <(echo "$news_releases") <(echo "$changelog_releases") >&2 || true
        fail "the changelog in $(basename "$deb") does not give NEWS's releases and days (above, NEWS < changelog)"
    fi
}
cp NEWS "$work/NEWS"

# Days a date's arithmetic could get wrong: a leap day, the first day
# after one, a century that is a leap year, the turn of a year, a January
# and a February, which count as months 10 and 11 from March of the year
# before, and an October, the calendar's month 10.
git clone --quiet . "$work/dates"
cat >>"$work/dates/NEWS" <<'NEWS'

ohm 0.6.0 (2024-02-29)

  * A leap day.

ohm 0.5.0 (2000-03-01)

  * After the leap day of a century that is a leap year.

ohm 0.4.0 (2000-02-29)

  * That leap day.

ohm 0.3.0 (2000-01-01)

  * The first day of a year.

ohm 0.2.0 (1999-12-31)

  * The last day of a year.

ohm 0.1.0 (1999-10-01)

  * An October.
NEWS
(cd "$work/dates" && debian_package "$work/dates-package")
cp "$work/dates/NEWS" "$work/dates-package/NEWS"
# check_changelogs FOLDER DATES_FOLDER: both packages' changelogs.
check_changelogs() {
    changelog_gives_news "$1"
    changelog_gives_news "$2"
}
check_changelogs "$work" "$work/dates-package"

# A line that begins like a heading but is none stops the package step,
# naming NEWS and the line.
git clone --quiet . "$work/unreleased"
sed -i '1i ohm 1.1.0 (unreleased)\n' "$work/unreleased/NEWS"
# refuses_unreleased FOLDER [CMAKE_ARGUMENT...]: the package step of that
# NEWS into FOLDER, in a subshell.
refuses_unreleased() {
    cd "$work/unreleased"
    must_fail "the Debian package could not be made" debian_package "$@"
    grep -q "NEWS: 'ohm 1.1.0 (unreleased)' is no heading" "$1/package.log" ||
        { cat "$1/package.log" >&2; fail "a NEWS line 'ohm 1.1.0 (unreleased)' stops the package step without naming NEWS and the line"; }
}
(refuses_unreleased "$work/unreleased-package")
echo "check_debian_files: $name has a DEP-5 copyright file with LICENSE's terms and a changelog with the releases of NEWS, each of its day, for leap days too; a NEWS line like a heading but none stops the step"

# Broken copies of these files, each of which must fail with the message
# of its fault.
# edited FILE SED_SCRIPT: prints a copy of FILE, edited.
edited() {
    local copy
    copy=$(mktemp -p "$work")
    sed "$2" "$1" >"$copy"
    echo "$copy"
}
# changelog_edited FOLDER SED_SCRIPT: prints a copy of FOLDER's NEWS and
# changelog, the changelog edited.
changelog_edited() {
    local copy
    copy=$(mktemp -d -p "$work")
    mkdir -p "$copy/unpacked/usr/share/doc/ohm"
    cp "$1/NEWS" "$copy/NEWS"
    gzip --decompress --stdout "$1/unpacked/usr/share/doc/ohm/changelog.gz" | sed "$2" |
        gzip >"$copy/unpacked/usr/share/doc/ohm/changelog.gz"
    echo "$copy"
}
# Each broken copyright file: the sed script that breaks it, and what the
# check must say. The second adds a paragraph of neither Files nor License,
# which only a lax parser takes; the fifth puts every file under another
# licence, while the MIT terms stay.
while IFS='|' read -r edit message; do
    must_fail "$message" check_copyright "$(edited "$documents/copyright" "$edit")" </dev/null
done <<'EOF'
1d|is no DEP-5 file
$s/$/\n\nComment: a stray paragraph/|is no DEP-5 file
s/^Copyright: .*/Copyright: 2026 Someone Else/|and MIT for the source file
s/^Files: \*$/Files: src\/*/|and MIT for the source file
0,/^License: MIT$/s//License: GPL-2+/|and MIT for the source file
s/WITHOUT WARRANTY/WITH WARRANTY/|does not give LICENSE's terms, once
EOF
broken=$(changelog_edited "$work" '1s/(/(v/')
must_fail "dpkg-parsechangelog warns about the changelog" check_changelogs "$broken" "$work/dates-package"
broken=$(changelog_edited "$work/dates-package" 's/Tue, 29 Feb 2000/Wed, 01 Mar 2000/')
must_fail "does not give NEWS's releases and days" check_changelogs "$work" "$broken"
# A package step that fails before it reads NEWS.
must_fail "without naming NEWS and the line" refuses_unreleased "$work/unreleased-early" \
    -DOHM_PACKAGE_CONTACT=$'two\nlines'
echo "check_debian_files: each broken copyright file and changelog, and a package step that fails early, fails with the message of its fault"
