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
# the first install's files and the folders it created. Then each way an
# uninstall has gone wrong is a row of a table below. The prefixes are
# folders of the check's own.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
require_tools cmake:cmake sha256sum:coreutils groff:groff-base man:man-db dpkg-deb:dpkg readelf:binutils \
    tar:tar gzip:gzip cmp:diffutils diff:diffutils comm:coreutils awk:mawk timeout:coreutils
if ((EUID == 0)); then
    require_tools setpriv:util-linux
fi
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
cp "$build/install_manifest.txt" "$staging/manifest-before"
cmake -P "$build/$uninstall_script" >/dev/null
snapshot >"$staging/after"
cmp -s "$staging/manifest-before" "$build/install_manifest.txt" ||
    fail "the uninstall does not leave CMake's install_manifest.txt of the last install as it was"
diff "$staging/before" "$staging/after" >"$staging/changes" || true
removed=$(sed -n 's/^< \([^ ]*\) .*/\1/p' "$staging/changes" | sort)
if [[ $removed != "$(cat "$staging/installed")" ]] || grep -q '^>' "$staging/changes"; then
    cat "$staging/changes" >&2
    fail "the README's uninstall command, after its staging install and the Debian package, does not remove exactly what was installed into $local_prefix"
fi
[[ ! -e $build/installed_prefixes.txt ]] || fail "the uninstall leaves its record of installs"

# The ways an uninstall has gone wrong, a row each, every one in a folder
# of its own with the prefix under it (PREFIX). BEFORE puts things of the
# user's there before the install, INSTALL installs, AFTER changes the
# install as a user or a package would. The uninstall must then end with
# STATUS and say LINE, and of the folder leave exactly what was there
# before the install and what KEPT names (paths in it, with the folders on
# their way), as they were before it ran. A failed uninstall must keep its
# record: AFTER's undo function gives the permission back, and a second
# uninstall must then remove the rest. LINE may name the row's folder as
# $case.
#   NAME|PREFIX|BEFORE|INSTALL|AFTER|STATUS|LINE|KEPT
uninstall_cases=(
    "[ in the prefix|r3[1]/usr|-|install_once|own_files|0||"
    "; in the prefix|a;b/usr|-|install_once|own_files|0||"
    "the other characters|a b]*?\$'/usr|-|install_once|own_files|0||"
    "a newline in the prefix|a"$'\n'"b/usr|-|install_refused|-|0|nothing to uninstall|"
    "an installed folder replaced by a symlink|usr|-|install_once|folder_to_symlink|0|usr/bin is a symbolic link|elsewhere/bin/ohm usr/bin"
    "a file changed since the install|usr|-|install_once|change_readme|0|README.md: it is not the file this build installs|usr/share/doc/ohm/README.md"
    "a Debian package installed over it|r3[1]/usr|-|install_once|install_package|0|README.md: the installed Debian package ohm owns it|"
    "no permission to remove|usr|-|install_once|take_permission|1|cannot remove \$case/usr/bin/ohm: Permission denied|"
    "installs at once|at-once|-|install_at_once|-|0||"
    "an install that failed halfway|usr|doc_folder_taken|install_fails_halfway|-|0||"
    "the Debian files alone, then a folder of the user's|usr|-|install_debian_files|own_bin_folder|0||usr/bin"
    "a stripped install over a plain one|usr|-|install_plain_then_stripped|-|0||"
    "a relative prefix|usr|-|install_relative_refused|-|0|nothing to uninstall|"
    "a backslash in the prefix|a\\b/usr|-|install_backslash_refused|-|0|nothing to uninstall|"
    "a component name the record cannot hold|usr|-|install_component_refused|-|0|nothing to uninstall|"
    "an install cut short|usr|-|install_cut_short|-|0||"
    "umask 077, then a record that cannot be read|usr|-|install_under_umask_077|-|0||"
    "a build folder the install cannot lock in|usr|-|install_without_lock|-|0|nothing to uninstall|"
    "a staging folder left by an uninstall cut short|usr|-|install_once|leave_staging_folder|0||"
    "a symlink where the uninstall stages|usr|-|install_once|staging_folder_symlink|0||elsewhere/mine"
)

listing() { # FOLDER: what it holds, without folders' times, which removing a file changes
    (cd "$1" && find . -mindepth 1 \( -type d -printf '%p %y\n' \) -o -printf '%p %y %s %T@ %l\n' | sort)
}
run_uninstall() { # OUTPUT: the README's uninstall command, as uninstall_as says
    local status=0
    PATH="$uninstall_path" timeout 300 "${uninstall_as[@]}" cmake -P "$build/$uninstall_script" >"$1" 2>&1 ||
        status=$?
    return "$status"
}
install_once() {
    timeout 300 cmake --install "$build" --prefix "$prefix" >/dev/null
}
own_files() { # in the folders the install made
    mkdir "$prefix/share/doc/ohm/sub"
    echo mine >"$prefix/bin/mine"
    echo mine >"$prefix/share/doc/ohm/sub/mine"
    kept+=("${prefix#"$case/"}/bin/mine" "${prefix#"$case/"}/share/doc/ohm/sub/mine")
}
refused() { # PATTERN COMMAND...: COMMAND fails in one line that matches PATTERN
    local pattern=$1 output
    shift
    if output=$(timeout 300 "$@" 2>&1); then
        fail "$name: $* succeeds"
    fi
    [[ $(grep -c -- "$pattern" <<<"$output") -eq 1 ]] || fail "$name: $* does not refuse in one line: $output"
}
install_refused() {
    refused 'ohm: cannot install into .*a?b/usr: .*control character' cmake --install "$build" --prefix "$prefix"
}
install_relative_refused() {
    (cd "$case" && refused 'ohm: cannot install into usr: it is a relative path' cmake --install "$build" --prefix usr)
}
install_backslash_refused() {
    refused 'ohm: cannot install into .*a\\b/usr: .*backslash' cmake --install "$build" --prefix "$prefix"
}
install_component_refused() {
    refused 'ohm: cannot install the component x y: ' cmake --install "$build" --prefix "$prefix" --component 'x y'
}
install_cut_short() { # a full disk or Ctrl-C while the program and then the README are written
    install_once
    truncate -s 1000 "$prefix/bin/ohm"
    : >"$prefix/share/doc/ohm/README.md"
    # Shorter too, but not the start of the licence: the user's.
    echo mine >"$prefix/share/doc/ohm/LICENSE"
    kept+=("${prefix#"$case/"}/share/doc/ohm/LICENSE")
}
# Root, whom no mode stops, runs as the owner of what a mode keeps from them.
unprivileged=()
if ((EUID == 0)); then
    unprivileged=(setpriv --inh-caps=-all --bounding-set=-all)
fi
install_under_umask_077() { # and then another user's install, who cannot read the record
    (umask 077 && install_once)
    local record=$build/installed_prefixes.txt mode
    mode=$(stat -c %a "$record")
    [[ $mode == 644 ]] || fail "$name: the install writes the record of installs with mode $mode"
    chmod 000 "$record"
    refused "ohm: cannot install: cannot read $record" \
        "${unprivileged[@]}" cmake --install "$build" --prefix "$case/other"
    refused "ohm: cannot uninstall: cannot read $record" "${unprivileged[@]}" cmake -P "$build/$uninstall_script"
    chmod 644 "$record"
}
install_without_lock() { # from a build folder another user made and keeps to themselves
    local lock=$build/installed_prefixes.lock
    mv "$lock" "$staging/lock"
    chmod a-w "$build"
    refused "ohm: cannot install: cannot lock $lock: Permission denied" \
        "${unprivileged[@]}" cmake --install "$build" --prefix "$prefix"
    refused "ohm: cannot uninstall: cannot lock $lock: Permission denied" \
        "${unprivileged[@]}" cmake -P "$build/$uninstall_script"
    chmod u+w "$build"
    mv "$staging/lock" "$lock"
}
leave_staging_folder() {
    mkdir -p "$build/uninstall-staging/0/prefix/bin"
    echo mine >"$build/uninstall-staging/0/prefix/bin/ohm"
}
staging_folder_symlink() {
    mkdir "$case/elsewhere"
    echo mine >"$case/elsewhere/mine"
    ln -s "$case/elsewhere" "$build/uninstall-staging"
}
install_at_once() {
    local pids=() pid
    for part in {1..16}; do
        timeout 300 cmake --install "$build" --prefix "$prefix/$part" >/dev/null &
        pids+=($!)
    done
    for pid in "${pids[@]}"; do
        wait "$pid" || fail "$name: an install failed"
    done
}
doc_folder_taken() { # a file where the install wants the README's folder
    mkdir -p "$prefix/share/doc"
    echo mine >"$prefix/share/doc/ohm"
}
install_fails_halfway() {
    if install_once 2>/dev/null; then
        fail "$name: the install succeeds"
    fi
    [[ -f $prefix/bin/ohm ]] || fail "$name: the install fails before its first file"
}
install_debian_files() {
    timeout 300 cmake --install "$build" --prefix "$prefix" --component debian >/dev/null
}
install_plain_then_stripped() {
    install_once
    timeout 300 cmake --install "$build" --prefix "$prefix" --strip >/dev/null
}
own_bin_folder() { # where the install would have put ohm
    mkdir "$prefix/bin"
}
folder_to_symlink() {
    mkdir "$case/elsewhere"
    mv "$prefix/bin" "$case/elsewhere/bin"
    ln -s ../elsewhere/bin "$prefix/bin"
}
change_readme() {
    echo "a line of the user's" >>"$prefix/share/doc/ohm/README.md"
}
# Installing the package for real would need the system's /usr: its files
# go to the prefix instead, and a dpkg-query first on the PATH answers for
# them as dpkg would, matching its argument as a shell pattern.
install_package() {
    local root=${prefix%/usr}
    timeout 300 dpkg-deb --extract "$deb" "$root"
    timeout 300 dpkg-deb --fsys-tarfile "$deb" | tar -t | sed -n 's|^\./\(..*[^/]\)/*$|\1|p' >"$staging/package-paths"
    sed "s|^|$root/|" "$staging/package-paths" >"$staging/package-owns"
    mapfile -t -O "${#kept[@]}" kept < <(sed "s|^|${root#"$case/"}/|" "$staging/package-paths")
    mkdir -p "$staging/dpkg-shim"
    cat >"$staging/dpkg-shim/dpkg-query" <<EOF
#!/bin/sh
[ "\$1" = --search ] || exit 2
while IFS= read -r path; do
    case \$path in
    \$2)
        echo "ohm: \$path"
        exit 0
        ;;
    esac
done <"$staging/package-owns"
echo "dpkg-query: no path found matching pattern \$2" >&2
exit 1
EOF
    chmod +x "$staging/dpkg-shim/dpkg-query"
    uninstall_path=$staging/dpkg-shim:$PATH
}
# CI runs as root, whom no mode stops: there the uninstall runs without
# root's capabilities, as the owner of a folder its mode keeps from them.
take_permission() {
    chmod a-w "$prefix/bin"
    if ((EUID == 0)); then
        uninstall_as=(setpriv --inh-caps=-all --bounding-set=-all)
    fi
}
take_permission_undo() {
    chmod u+w "$prefix/bin"
    uninstall_as=()
}

for row in "${uninstall_cases[@]}"; do
    IFS='|' read -r -d '' name prefix before install_step after status line kept_paths <<<"$row" || true
    kept_paths=${kept_paths%$'\n'}
    case=$(mktemp -d "$staging/case.XXXXXX")
    prefix=$case/$prefix
    uninstall_as=()
    uninstall_path=$PATH
    read -ra kept <<<"$kept_paths"
    [[ $before == - ]] || "$before"
    listing "$case" >"$staging/before-install"
    "$install_step"
    [[ $after == - ]] || "$after"
    listing "$case" >"$staging/installed"
    # What must stay: what was there before, and the kept paths with the
    # folders on their way, as they are now.
    for path in "${kept[@]}"; do
        while [[ $path == */* ]]; do
            echo "./$path"
            path=${path%/*}
        done
        echo "./$path"
    done | sort -u >"$staging/kept"
    awk 'NR == FNR { kept[$0 " "]; next } { for (path in kept) if (index($0, path) == 1) print }' \
        "$staging/kept" "$staging/installed" | cat - "$staging/before-install" | sort -u >"$staging/expected"
    uninstall_status=0
    run_uninstall "$staging/uninstall-output" || uninstall_status=$?
    [[ $uninstall_status -eq $status ]] ||
        fail "$name: the uninstall ends with status $uninstall_status, not $status: $(cat "$staging/uninstall-output")"
    line=${line//\$case/$case}
    [[ -z $line ]] || grep -qF -- "$line" "$staging/uninstall-output" ||
        fail "$name: the uninstall does not say \"$line\": $(cat "$staging/uninstall-output")"
    if ((status != 0)); then
        "${after}_undo"
        run_uninstall "$staging/uninstall-output" ||
            fail "$name: the second uninstall fails: $(cat "$staging/uninstall-output")"
    fi
    listing "$case" | diff "$staging/expected" - >&2 ||
        fail "$name: the uninstall does not leave exactly what was there before and what it must keep"
    [[ ! -e $build/installed_prefixes.txt ]] || fail "$name: the uninstall leaves its record of installs"
    leftovers=$(find "$build" -maxdepth 1 -name 'uninstall-staging*')
    [[ -z $leftovers ]] || fail "$name: the uninstall leaves $leftovers"
done
echo "check_install: installed and packaged ohm print the report and carry their documents; the README's uninstall removes exactly what was installed, and keeps what it must in ${#uninstall_cases[@]} cases"
