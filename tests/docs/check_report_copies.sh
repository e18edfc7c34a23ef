#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_report_copies.sh
# tests/report.txt is the report every other check reads; the README, the
# man page and the C floor of the benchmark each hold a copy of their own.
# Fails, naming every stale copy in one run, unless the README's example
# and its byte count, the man page's example and what bench/floor.c writes
# are the fixture's; unless the prose that states the voltage, the
# resistance or the current (the README, the man page, the project's
# DESCRIPTION, which is the packages' summary, and the packages'
# description; the man page as groff renders it) states the fixture's and
# no other; unless every package file the README names carries the
# project's version; and unless the man page is dated as NEWS dates that
# version.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools awk:mawk sed:sed grep:grep tr:coreutils wc:coreutils sort:coreutils \
    paste:coreutils cmp:diffutils diff:diffutils groff:groff-base
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Each stale copy is named as it is found, and the check goes on to the
# next, so that one run names them all.
stale_copies=0
stale() { # MESSAGE
    echo "$ohm_check: $1" >&2
    stale_copies=$((stale_copies + 1))
}

is_report() { # WHAT FILE
    if ! cmp --silent "$2" "$ohm_report"; then
        diff -u "$ohm_report" "$2" >&2 || true
        stale "$1 is not the report in tests/report.txt"
    fi
}

# The README's first fenced block without a language, whole.
awk '/^```$/ { if (inside) exit; inside = 1; next } inside' README.md >"$work/README"
is_report "the example in README.md" "$work/README"
bytes=$(wc -c <"$ohm_report")
grep -q "^That is $bytes bytes" README.md || stale "README.md does not say that the report is $bytes bytes"

# The man page's first example, which its text says an empty line follows.
awk '/^\.EX$/ { inside = 1; next } /^\.EE$/ && inside { exit } inside' doc/ohm.1.in >"$work/man"
echo >>"$work/man"
is_report "the example in doc/ohm.1.in" "$work/man"

# What the C floor writes: each put() in turn, of a named line or of a
# string literal.
declare -A floor_lines
while read -r name text; do
    floor_lines[$name]=$text
done < <(sed -n 's/^ *static const char \([a-z0-9_]*\)\[\] = "\(.*\)";$/\1 \2/p' bench/floor.c)
while read -r argument; do
    if [[ $argument == \"*\" ]]; then
        text=${argument:1:-1}
    else
        text=${floor_lines[$argument]:-}
        [[ -n $text ]] || fail "bench/floor.c writes $argument, which it does not define"
    fi
    printf '%b' "$text"
done < <(sed -n 's/^ *put(\(.*\), [^,]*);$/\1/p' bench/floor.c) >"$work/floor"
is_report "what bench/floor.c writes" "$work/floor"

voltage=$(sed -n 's/^.* von \([^ ]*\) Volt$/\1/p' "$ohm_report")
resistance=$(sed -n 's/^.* von \([^ ]*\) Ohm$/\1/p' "$ohm_report")
current=$(sed -n 's/^.* Stromstaerke \([^ ]*\) Ampere!$/\1/p' "$ohm_report")
[[ -n $voltage && -n $resistance && -n $current ]] ||
    fail "tests/report.txt names no voltage, resistance and current in the words this check reads"
# A man page counts as man shows it, so that roff's escapes, such as its
# unpaddable space between a number and its unit, count as what they
# print; on lines long enough that nothing is broken or hyphenated. A
# number that runs into its unit counts too: roff's narrow spaces, \| and
# \^, leave no gap on a terminal.
states() { # FILE UNIT=VALUE...: FILE, as a reader sees it, says VALUE UNIT and no other number of UNIT
    local file=$1 text unit value said
    shift
    if [[ $file == *.1.in ]]; then
        text=$(LC_ALL=C groff -man -Tutf8 -P -cbou -rLL=10000n "$file")
    else
        text=$(<"$file")
    fi
    text=$(tr -s ' \n' ' ' <<<"$text")
    for unit; do
        value=${unit#*=}
        unit=${unit%%=*}
        said=$(grep -o "[0-9][0-9.]* \?$unit\b" <<<"$text" | sort -u | paste -sd , | sed "s/,/, /g" || true)
        [[ $said == "$value $unit" ]] ||
            stale "$file says ${said:-no number of $unit}, not only $value $unit as tests/report.txt does"
    done
}
states README.md volts="$voltage" ohms="$resistance"
states doc/ohm.1.in volts="$voltage" ohms="$resistance"
states CMakeLists.txt volts="$voltage" ohms="$resistance"
states cmake/packaging.cmake volts="$voltage" ohms="$resistance" amperes="$current"

# The packages' file names in the README, as CPack names them from the
# project's version: ohm_VERSION_ARCHITECTURE.deb, ohm-VERSION-SYSTEM.tar.gz,
# ohm-VERSION.tar.gz and the like.
version=$(sed -n '/^project(ohm$/,/)/s/^ *VERSION \([^ ]*\)$/\1/p' CMakeLists.txt)
[[ -n $version ]] || fail "CMakeLists.txt gives the project no VERSION in the words this check reads"
mapfile -t packages < <(grep -Eo 'ohm[-_][0-9][-_.A-Za-z0-9]*[.](deb|rpm|zip|tar[.]gz)' README.md | sort -u)
((${#packages[@]} > 0)) || stale "README.md names no package file, such as ohm_${version}_amd64.deb"
for package in "${packages[@]}"; do
    [[ $package =~ ^ohm[-_]"$version"([-_]|[.][a-z]) ]] ||
        stale "README.md names $package, not a package of ohm $version"
done

# The man page documents the release that NEWS dates.
released=$(sed -n "s/^ohm ${version//./[.]} (\(.*\))$/\1/p" NEWS)
[[ -n $released ]] || fail "NEWS has no line \"ohm $version (YYYY-MM-DD)\" for this version"
dated=$(sed -n 's/^[.]TH OHM 1 \([^ ]*\) .*$/\1/p' doc/ohm.1.in)
[[ $dated == "$released" ]] ||
    stale "doc/ohm.1.in is dated ${dated:-nowhere in its .TH line}, not $released, when NEWS says ohm $version came out"

if ((stale_copies > 0)); then
    fail "the copies named above are stale"
fi
echo "check_report_copies: the README, the man page, bench/floor.c and the package texts show the report in tests/report.txt, the README's packages are ohm $version's and the man page is dated as its release"
