#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_reproducible.sh (as root)
# Builds the packages of the last commit twice with the README's package
# command, from two clones at different paths and at different times: once
# as the calling user, once as the user ohm-builder (created if missing)
# under umask 077 in another time zone. Fails unless both builds give the
# same files in build/package/, bit for bit, and shows how they differ.
# SOURCE_DATE_EPOCH is unset, so that the time comes from the commit. Not
# run as root, or from an unpacked source tarball, it skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $(id -u) -ne 0 ]]; then
    skip "it needs root, to build as another user too: sudo bash $0"
fi
require_git_checkout
require_tools git:git cmake:cmake cmp:diffutils diffoscope:diffoscope-minimal \
    runuser:util-linux useradd:passwd
cd "$ohm_source_dir"

other_user=ohm-builder
if ! id -u "$other_user" >/dev/null 2>&1; then
    useradd --system --user-group --no-create-home --home-dir /nonexistent "$other_user"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
unset SOURCE_DATE_EPOCH
package_command=(cmake --workflow --preset package)

first=$work/first/ohm
git clone --quiet --no-hardlinks "$PWD" "$first"
(cd "$first" && "${package_command[@]}" >/dev/null)

sleep 2
second=$work/second/clone/at/a/longer/path/ohm
mkdir -p "$work/second"
(umask 077 && git clone --quiet --no-hardlinks "$PWD" "$second")
chown -R "$other_user:" "$work/second"
# The inner shell expands its own arguments.
# shellcheck disable=SC2016
runuser -u "$other_user" -- env HOME="$work/second" TZ=Pacific/Kiritimati \
    bash -c 'umask 077 && cd "$1" && shift && "$@"' bash "$second" "${package_command[@]}" >/dev/null

packages() { # BUILD
    find "$1/build/package" -maxdepth 1 -type f -printf '%f\n' | sort
}
if [[ $(packages "$first") != "$(packages "$second")" ]]; then
    diff <(packages "$first") <(packages "$second") >&2 || true
    fail "the builds made different files"
fi
# The Debian package, the binary archive and the source tarball.
for kind in 'ohm_*.deb' 'ohm-*-*.tar.gz' 'ohm-*[0-9].tar.gz'; do
    compgen -G "$first/build/package/$kind" >/dev/null || fail "no $kind in build/package"
done
differ=0
while read -r name; do
    if ! cmp --silent "$first/build/package/$name" "$second/build/package/$name"; then
        echo "check_reproducible: $name differs between the builds:" >&2
        diffoscope "$first/build/package/$name" "$second/build/package/$name" | head -n 100 >&2 || true
        differ=1
    fi
done < <(packages "$first")
[[ $differ -eq 0 ]] || fail "the builds differ"
echo "check_reproducible: both builds made the same $(packages "$first" | paste -sd ' ')"
