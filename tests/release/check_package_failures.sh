#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_package_failures.sh
# Runs the README's package command in a clone of the last commit where it
# must fail: with tools missing from the PATH, with the objcopy the build
# folder was configured with gone, with dpkg-deb refusing before any
# package is written, with git refusing after the Debian package is
# written, with that objcopy refusing while CPack installs, and, as root,
# as a second user in a group-shared checkout that git does not trust.
# Each time the step must fail, say why in one line starting with "ohm:
# cannot package:" (or "cannot install:"), and leave build/package/
# without a single file, though the packages of an earlier run were
# there. From a
# working tree with an uncommitted change it must make the packages and say
# in one line that the source tarball is the last commit's.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_git_checkout
require_tools git:git cmake:cmake timeout:coreutils
cd "$ohm_source_dir"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 0755 "$work"
clone=$work/shared/ohm
mkdir "$work/shared"
git clone --quiet --no-hardlinks "$PWD" "$clone"
package() { # [ENV=VALUE...]: the README's package command in the clone, its output in $work/log
    (cd "$clone" && timeout 900 env "$@" cmake --workflow --preset package) >"$work/log" 2>&1
}
package || { cat "$work/log" >&2; fail "the package step fails in a clone of the last commit"; }
mkdir "$work/earlier"
cp "$clone"/build/package/* "$work/earlier/"

fails_cleanly() { # WHAT CAUSE [ENV=VALUE...]: the step fails, naming CAUSE, and leaves no package
    local what=$1 cause=$2 lines
    shift 2
    rm -rf "$clone/build/package"
    (umask 002 && mkdir -p "$clone/build/package" && cp "$work"/earlier/* "$clone/build/package/")
    if package "$@"; then
        fail "$what: the package step succeeds"
    fi
    lines=$(grep -c '^ *ohm: cannot [a-z]*: ' "$work/log" || true)
    if [[ $lines -ne 1 ]] || ! grep -q "^ *ohm: cannot [a-z]*: .*$cause" "$work/log"; then
        cat "$work/log" >&2
        fail "$what: the package step does not say in one line of its own that $cause"
    fi
    left=$(find "$clone/build/package" -mindepth 1 -printf '%P ')
    [[ -z $left ]] || fail "$what: the failed package step leaves $left"
}

# A PATH with every tool of this one but dpkg-deb and chmod.
mkdir "$work/path"
IFS=: read -ra path_folders <<<"$PATH"
for folder in "${path_folders[@]}"; do
    for tool in "$folder"/*; do
        name=${tool##*/}
        if [[ -x $tool && ! -e $work/path/$name && $name != dpkg-deb && $name != chmod ]]; then
            ln -s "$tool" "$work/path/$name"
        fi
    done
done
fails_cleanly "tools missing" \
    "dpkg-deb (Debian package dpkg), chmod (Debian package coreutils) not found" PATH="$work/path"

# Tools that refuse one thing and do the rest.
refusing() { # TOOL ARGUMENT: a folder where TOOL fails when given ARGUMENT
    local real
    real=$(command -v "$1")
    mkdir -p "$work/refusing-$1"
    # shellcheck disable=SC2016 # the script's own "$a" and "$@"
    printf '#!/bin/sh\nfor a; do [ "$a" = %s ] && { echo "%s: refused" >&2; exit 2; }; done\nexec %s "$@"\n' \
        "$2" "$1" "$real" >"$work/refusing-$1/$1"
    chmod +x "$work/refusing-$1/$1"
    echo "$work/refusing-$1"
}

# The objcopy the build folder was configured with, gone and refusing.
configure_objcopy() { # OBJCOPY
    cmake -S "$clone" -B "$clone/build/packaging" -DCMAKE_OBJCOPY="$1" >/dev/null
}
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$clone/build/packaging/CMakeCache.txt")
configure_objcopy "$work/gone/objcopy"
fails_cleanly "the configured objcopy gone" "objcopy (Debian package binutils) not found"
configure_objcopy "$(refusing objcopy --remove-section)/objcopy"
fails_cleanly "the configured objcopy refusing" \
    "objcopy --remove-section .comment failed (exit status 2): objcopy: refused"
configure_objcopy "$objcopy"
fails_cleanly "dpkg-deb refusing" "dpkg-deb --build ohm_.*[.]deb failed (exit status 2): dpkg-deb: refused" \
    PATH="$(refusing dpkg-deb --build):$PATH"
fails_cleanly "git refusing after the Debian package is written" \
    "git archive | gzip of the source tarball failed (exit statuses 2 | 0): git: refused" \
    PATH="$(refusing git archive):$PATH"

echo "changed" >>"$clone/README.md"
package || { cat "$work/log" >&2; fail "the package step fails in a working tree with changes"; }
grep -qx 'ohm: the working tree has uncommitted changes: the source tarball holds the last commit without them, the Debian package and the archive hold the build with them' \
    "$work/log" || fail "the package step does not say that the source tarball lacks the uncommitted changes"
git -C "$clone" checkout --quiet README.md
second_user="not as a second user (that needs root)"

if [[ $(id -u) -eq 0 ]]; then
    require_tools setpriv:util-linux getent:libc-bin
    # An unused uid and gid, the second user's and the shared folder's group.
    other_id=70000
    while getent passwd "$other_id" >/dev/null || getent group "$other_id" >/dev/null; do
        other_id=$((other_id + 1))
    done
    # The checkout shared as a team shares it, and the second user's build
    # folder its own.
    rm -rf "$clone/build"
    chgrp -R "$other_id" "$work/shared"
    chmod -R g+w "$work/shared"
    find "$work/shared" -type d -exec chmod g+s {} +
    mkdir "$work/home"
    chown "$other_id:$other_id" "$work/home"
    fails_cleanly "a second user" \
        "git refuses $clone, which another user owns: clone it yourself, or trust it with: git config --global --add safe.directory $clone" \
        HOME="$work/home" setpriv --reuid="$other_id" --regid="$other_id" --clear-groups
    second_user="as a second user"
fi
echo "check_package_failures: the package step fails in one line and leaves no package with tools missing, gone or refusing, and $second_user; it names what a working tree with changes gives"
