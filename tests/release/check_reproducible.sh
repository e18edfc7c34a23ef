#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_reproducible.sh [--linux|--windows] [REPOSITORY] (as root)
# reprotest packs the last commit of REPOSITORY (by default this one;
# check_distribution_faults.sh gives it faulty ones), in a clone of its
# own, twice with the README's package command for Linux, then twice for
# Windows (or only the one named), the second time varying all it can
# here, and fails unless both give the same packages, bit for bit;
# diffoscope shows how they differ. Left out: user_group, which needs a
# second user reprotest may sudo to. The second packer also has a global git configuration
# (GIT_CONFIG_GLOBAL) that asks for CRLF line ends, a umask that shuts
# out the group and others, attributes that leave files out, and a
# compressor of its own.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
[[ $(id -u) -eq 0 ]] || skip "it needs root, for reprotest's namespaces and disorderfs: sudo bash $0"
require_git_checkout
require_tools git:git cmake:cmake reprotest:reprotest disorderfs:disorderfs faketime:faketime \
    diffoscope:diffoscope-minimal timeout:coreutils
[[ -c /dev/fuse ]] || skip "it needs /dev/fuse, for reprotest's file order variation (disorderfs)"
presets=(package package-windows)
case ${1:-} in
    --linux) presets=(package) && shift ;;
    --windows) presets=(package-windows) && shift ;;
esac
repository=$(realpath "${1:-$ohm_source_dir}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unset SOURCE_DATE_EPOCH
git clone --quiet "$repository" "$work/ohm"
printf '%s\n' '[core]' '    autocrlf = true' '    eol = crlf' "    attributesFile = $work/attributes" \
    '[tar]' '    umask = 0077' '[tar "tar.gz"]' '    command = gzip -1 -c' >"$work/gitconfig"
printf '%s\n' '*.md export-ignore' '* text eol=crlf' >"$work/attributes"
cd "$work/ohm"
# A last commit dated ahead of the first build's clock, as a commit made
# on a machine whose clock is fast is.
GIT_COMMITTER_DATE=$(date --rfc-email --date=tomorrow) git -c user.name=ohm -c user.email=ohm@example.org \
    commit --quiet --allow-empty --message="A commit of tomorrow's"
# reprotest takes the variable's value for a pattern, which a . in the
# folder's name would match any letter.
for preset in "${presets[@]}"; do
    timeout 900 reprotest --variations=+all,-user_group \
        --vary="environment.variables+=GIT_CONFIG_GLOBAL=${work//./\\.}/gitconfig" \
        "cmake --workflow --preset $preset" "build/$preset/ohm* build/$preset/SHA256SUMS" \
        >"$work/reprotest.log" 2>&1 || { cat "$work/reprotest.log" >&2; fail "reprotest finds the $preset packages unreproducible, or could not make them"; }
    # reprotest succeeds only after saying so, with the packages' checksums.
    sed -n '/^Reproduction successful/,+20p' "$work/reprotest.log"
done
