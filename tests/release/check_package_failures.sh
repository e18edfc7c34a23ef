#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_package_failures.sh
# Runs the README's package command in a clone of the last commit where it
# must fail: with tools missing from the PATH, gone or refusing, early and
# late, with a full disk while CPack installs the archive, after a Debian
# package of another architecture was made, with git finding no commit or
# no readable .git, and, as root, as a second user in a group-shared
# checkout that git does not trust. Each time the step must fail, say why
# in one line starting with "ohm: cannot package:" (or "cannot install:"),
# and leave build/package/ without a single file, though the packages of an
# earlier run were there. Interrupted by SIGINT or SIGTERM at any step, it
# must leave no file there either, and the next run must make every
# package. A Maintainer with quotes and letters beyond ASCII must reach the
# control file and the changelog as given, and one with a control
# character be refused at configure in one line. From a working tree with
# an uncommitted change it must make the packages and say in one line that
# the source tarball is the last commit's. Into a package folder on another
# file system it must make every package; into a dangling link, or past
# earlier packages it cannot remove, fail in one line; with cpack -G some
# of the generators, move nothing and say where its packages are. An empty
# Maintainer is refused at configure, and an rpmbuild off the PATH not
# found there.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_git_checkout
require_tools git:git cmake:cmake cpack:cmake timeout:coreutils
cd "$ohm_source_dir"

work=$(mktemp -d)
mounted='' elsewhere=''
cleanup() {
    if [[ -n $mounted ]]; then umount "$mounted"; fi
    rm -rf "$work" "$elsewhere"
}
trap cleanup EXIT
chmod 0755 "$work"
clone=$work/shared/ohm
mkdir "$work/shared"
git clone --quiet --no-hardlinks "$PWD" "$clone"
step=(cmake --workflow --preset package)
package() { # [ENV=VALUE...]: the package step, by default the README's, in the clone, its output in $work/log
    (cd "$clone" && timeout 900 env "$@" "${step[@]}") >"$work/log" 2>&1
}
package || { cat "$work/log" >&2; fail "the package step fails in a clone of the last commit"; }
mkdir "$work/earlier"
cp "$clone"/build/package/* "$work/earlier/"
packages_in() { find "$1" -mindepth 1 -maxdepth 1 -printf '%f\n' | sort | paste -sd ' '; }
made=$(packages_in "$work/earlier")

with_earlier_packages() { # FOLDER: build/package/ holds the packages in FOLDER
    rm -rf "$clone/build/package"
    (umask 002 && mkdir -p "$clone/build/package" && cp "$1"/* "$clone/build/package/")
}
leaves_none() { # WHAT: build/package/ holds no file
    local left
    left=$(find "$clone/build/package" -mindepth 1 -printf '%P ' 2>/dev/null || true)
    [[ -z $left ]] || fail "$1: the failed package step leaves $left"
}
fails_cleanly() { # WHAT CAUSE [ENV=VALUE...]: the step fails, naming CAUSE, and leaves no package
    local what=$1 cause=$2 lines
    shift 2
    with_earlier_packages "${earlier:-$work/earlier}"
    if package "$@"; then
        fail "$what: the package step succeeds"
    fi
    lines=$(grep -c '^ *ohm: cannot [a-z]*: ' "$work/log" || true)
    if [[ $lines -ne 1 ]] || ! grep -q "^ *ohm: cannot [a-z]*: .*$cause" "$work/log"; then
        cat "$work/log" >&2
        fail "$what: the package step does not say in one line of its own that $cause"
    fi
    leaves_none "$what"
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

# Tools that refuse one thing, from a given call on, and do the rest.
refusing() { # TOOL ARGUMENT MESSAGE [CALL]: a folder where TOOL, given ARGUMENT, fails from its CALLth such call on
    local real folder
    real=$(command -v "$1")
    folder=$(mktemp -d "$work/refusing-$1.XXXX")
    # shellcheck disable=SC2016 # the script's own "$a", "$calls" and "$@"
    printf '#!/bin/sh
for a; do
    if [ "$a" = %s ]; then
        calls=$(($(cat %s/calls 2>/dev/null || echo 0) + 1)); echo "$calls" >%s/calls
        if [ "$calls" -ge %s ]; then
            [ -n "%s" ] && echo "%s: %s" >&2
            exit 2
        fi
    fi
done
exec %s "$@"
' "$2" "$folder" "$folder" "${4:-1}" "$3" "$1" "$3" "$real" >"$folder/$1"
    chmod +x "$folder/$1"
    echo "$folder"
}
# A tool that, given ARGUMENT, interrupts the package step as a terminal's
# Ctrl-C or a shutdown would: every process of it gets SIGNAL.
interrupting() { # TOOL ARGUMENT SIGNAL: a folder with that TOOL
    local real folder
    real=$(command -v "$1")
    folder=$(mktemp -d "$work/interrupting-$1.XXXX")
    # shellcheck disable=SC2016 # the script's own "$a" and "$@"
    printf '#!/bin/sh\nfor a; do [ "$a" = %s ] && kill -s %s 0; done\nexec %s "$@"\n' \
        "$2" "$3" "$real" >"$folder/$1"
    chmod +x "$folder/$1"
    echo "$folder"
}

# The objcopy the build folder was configured with, gone and refusing: its
# first call is the Debian package's install, its second the archive's.
configure() { # CMAKE_ARGUMENT...
    cmake -S "$clone" -B "$clone/build/packaging" "$@" >/dev/null
}
objcopy=$(sed -n 's/^CMAKE_OBJCOPY:FILEPATH=//p' "$clone/build/packaging/CMakeCache.txt")
configure -DCMAKE_OBJCOPY="$work/gone/objcopy"
fails_cleanly "the configured objcopy gone" "objcopy (Debian package binutils) not found"
configure -DCMAKE_OBJCOPY="$(refusing objcopy --remove-section refused)/objcopy"
fails_cleanly "the configured objcopy refusing" \
    "objcopy --remove-section .comment failed (exit status 2): objcopy: refused"
configure -DCMAKE_OBJCOPY="$(refusing objcopy --remove-section 'No space left on device' 2)/objcopy"
fails_cleanly "a full disk while CPack installs the archive, after the Debian package" \
    "objcopy --remove-section .comment failed (exit status 2): objcopy: No space left on device"
configure -DCMAKE_OBJCOPY="$objcopy"

# rpmbuild off the PATH, where the package step would not find it, is not
# found at configure either, and the RPM is left out.
mkdir "$work/path-without-rpmbuild"
cp -P "$work"/path/* "$work/path-without-rpmbuild/"
rm -f "$work/path-without-rpmbuild/rpmbuild"
ln -s "$(command -v dpkg-deb)" "$(command -v chmod)" "$work/path-without-rpmbuild/"
PATH=$work/path-without-rpmbuild configure -UOHM_RPMBUILD
grep -qx 'OHM_RPMBUILD:FILEPATH=OHM_RPMBUILD-NOTFOUND' "$clone/build/packaging/CMakeCache.txt" ||
    fail "configure finds rpmbuild off the PATH: $(grep '^OHM_RPMBUILD:' "$clone/build/packaging/CMakeCache.txt")"
configure -UOHM_RPMBUILD

# Each row: what, the cause named, and the PATH folder of the tool that
# brings it about, apart by a tilde.
while IFS='~' read -r what cause tool_folder; do
    fails_cleanly "$what" "$cause" PATH="$tool_folder:$PATH"
done <<ROWS
dpkg-deb refusing~dpkg-deb --build ohm_.*[.]deb failed (exit status 2): dpkg-deb: refused~$(refusing dpkg-deb --build refused)
git refusing after the Debian package is written~git archive [|] gzip of the source tarball failed (exit statuses 2 [|] 0): git: refused~$(refusing git archive refused)
git refusing without a word~git log -1 --format=%ct in $clone failed (exit status 2): it said nothing~$(refusing git log '')
ROWS

# A Debian package of another architecture, from an earlier run, goes
# too when a late step fails.
mkdir "$work/other-architecture"
# shellcheck disable=SC2016 # the script's own "$1" and "$@"
printf '#!/bin/sh\n[ "$1" = --print-architecture ] && { echo arm64; exit 0; }\nexec %s "$@"\n' \
    "$(command -v dpkg)" >"$work/other-architecture/dpkg"
chmod +x "$work/other-architecture/dpkg"
package PATH="$work/other-architecture:$PATH" ||
    { cat "$work/log" >&2; fail "the package step fails for another architecture"; }
mkdir "$work/earlier-arm64"
cp "$clone"/build/package/* "$work/earlier-arm64/"
[[ -f $work/earlier-arm64/ohm_1.0.0_arm64.deb ]] || fail "no Debian package for arm64 was made"
earlier=$work/earlier-arm64 fails_cleanly "git refusing after an arm64 package was made" \
    "git archive [|] gzip of the source tarball failed" PATH="$(refusing git archive refused):$PATH"

# fails_saying WHERE PATTERN: the step, run, must fail and say why in one
# line, "ohm: cannot package: " and then PATTERN.
fails_saying() {
    if package; then
        fail "the package step succeeds $1"
    fi
    if [[ $(grep -c '^ *ohm: cannot package: ' "$work/log") -ne 1 ]] ||
        ! grep -q "^ *ohm: cannot package: $2" "$work/log"; then
        cat "$work/log" >&2
        fail "the package step $1 does not say in one line: ohm: cannot package: $2"
    fi
}

# A package folder elsewhere: on another file system, where no rename
# reaches, the packages are copied in, each whole; a dangling link is named.
elsewhere=$(mktemp -d /dev/shm/ohm-packages.XXXX)
rm -rf "$clone/build/package"
ln -s "$elsewhere" "$clone/build/package"
package || { cat "$work/log" >&2; fail "the package step fails into $elsewhere on another file system"; }
[[ $(packages_in "$elsewhere") == "$made" ]] ||
    fail "the package step makes $(packages_in "$elsewhere") in $elsewhere, not $made"
rm -rf "$elsewhere"
fails_saying "into a dangling link" ".*build/package is a symbolic link to $elsewhere, which does not exist"
rm "$clone/build/package"

# cpack -G with only some of the generators moves nothing, says where its
# packages are, and leaves none of an earlier run claimed complete.
for generator in TGZ "RPM;TGZ"; do
    with_earlier_packages "$work/earlier"
    step=(cpack --config "$clone/build/packaging/CPackConfig.cmake" -B "$clone/build/package" -G "$generator")
    package || { cat "$work/log" >&2; fail "cpack -G $generator fails"; }
    leaves_none "cpack -G $generator"
    grep -q "^ohm: cpack -G $generator: the packages are made in $clone/build/packaging/package-work and stay there" "$work/log" ||
        { cat "$work/log" >&2; fail "cpack -G $generator does not say where its packages are"; }
done
step=(cmake --workflow --preset package)

# A package folder the step cannot write, with an earlier run's packages:
# named before any package is made. As root, a read-only bind mount.
with_earlier_packages "$work/earlier"
if [[ $(id -u) -eq 0 ]] && mount --bind "$clone/build/package" "$clone/build/package" 2>/dev/null; then
    mounted=$clone/build/package
    mount -o remount,ro,bind "$clone/build/package"
    fails_saying "into a read-only build/package" \
        "cannot remove the earlier packages, which are not this run's: $clone/build/package/"
    umount "$mounted"
    mounted=''
fi

# A checkout whose .git git cannot read, and one with no commit yet.
mv "$clone/.git" "$work/dot-git"
echo "gitdir: $work/nowhere" >"$clone/.git"
fails_cleanly "a .git that git cannot read" \
    "git log -1 --format=%ct in $clone failed (exit status 128): fatal: not a git repository: $work/nowhere"
rm "$clone/.git"
mv "$work/dot-git" "$clone/.git"
branch=$(git -C "$clone" symbolic-ref --short HEAD)
git -C "$clone" checkout --quiet --orphan nothing-yet
fails_cleanly "no commit yet" "does not have any commits yet"
git -C "$clone" checkout --quiet "$branch"

# Interrupted while the Debian package is built, while the archive is
# packed and while the source tarball is written, the step leaves nothing,
# and the next run makes every package.
while read -r tool argument signal; do
    what="$signal to the package step while $tool $argument runs"
    with_earlier_packages "$work/earlier"
    # The shell's own line about the killed step goes with the step's output.
    if { package PATH="$(interrupting "$tool" "$argument" "$signal"):$PATH"; } 2>>"$work/log"; then
        fail "$what: the package step succeeds"
    fi
    leaves_none "$what"
    package || { cat "$work/log" >&2; fail "$what: the next package step fails"; }
    [[ $(packages_in "$clone/build/package") == "$made" ]] ||
        fail "$what: the next package step makes $(packages_in "$clone/build/package"), not $made"
done <<ROWS
dpkg-deb --build INT
tar --create TERM
git archive INT
git archive TERM
ROWS

# Linked dynamically, the program goes through file and dpkg-shlibdeps; the
# preset would link it statically again.
configure -DOHM_STATIC_PIE=OFF
cmake --build "$clone/build/packaging" >/dev/null
step=(cpack --config "$clone/build/packaging/CPackConfig.cmake" -B "$clone/build/package")
for tool in file dpkg-shlibdeps; do
    fails_cleanly "$tool refusing" "$tool ./usr/bin/ohm failed (exit status 2): $tool: refused" \
        PATH="$(refusing "$tool" ./usr/bin/ohm refused):$PATH"
done
step=(cmake --workflow --preset package)
configure -DOHM_STATIC_PIE=ON

# The Maintainer, as given, in the control file and the changelog, or
# refused at configure.
contact='Jö "Q" O'\''Brien <jo@example.org>'
configure "-DOHM_PACKAGE_CONTACT=$contact"
package || { cat "$work/log" >&2; fail "the package step fails for the Maintainer $contact"; }
debs=("$clone"/build/package/*.deb)
deb=${debs[0]}
maintainer=$(dpkg-deb --field "$deb" Maintainer)
[[ $maintainer == "$contact" ]] || fail "the control file names $maintainer as Maintainer, not $contact"
dpkg-deb --fsys-tarfile "$deb" | tar -xOf - ./usr/share/doc/ohm/changelog.gz | gzip -dc |
    grep -qF -- " -- $contact  " || fail "the changelog is not signed by $contact"
while IFS='~' read -r contact refusal; do
    contact=$(printf '%b' "$contact")
    if configure "-DOHM_PACKAGE_CONTACT=$contact" 2>"$work/log"; then
        fail "configuring takes the Maintainer '$contact'"
    fi
    if [[ $(grep -c '^ *ohm: ' "$work/log") -ne 1 ]] ||
        ! grep -q "^ *ohm: OHM_PACKAGE_CONTACT $refusal" "$work/log"; then
        cat "$work/log" >&2
        fail "configuring does not refuse the Maintainer '$contact' in one line"
    fi
done <<'ROWS'
Jo\nMaintainer: X <x@example.org>~holds a newline or another control character
Jo\tO <jo@example.org>~holds a newline or another control character
Jo\x1b[31m <jo@example.org>~holds a newline or another control character
~is empty
   ~is empty
ROWS
configure -UOHM_PACKAGE_CONTACT

echo "changed" >>"$clone/README.md"
package || { cat "$work/log" >&2; fail "the package step fails in a working tree with changes"; }
grep -qx 'ohm: the working tree has uncommitted changes: the source tarball holds the last commit without them, the other packages hold the build with them' \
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
echo "check_package_failures: the package step fails in one line and leaves no package with tools missing, gone or refusing, on a full disk, without a commit or a readable .git, after another architecture's package, and $second_user; interrupted, it leaves none either; it writes the Maintainer as given, refuses one with a control character, and names what a working tree with changes gives"
