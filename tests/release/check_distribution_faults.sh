#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_distribution_faults.sh (as root)
# Gives check_install.sh, check_dist.sh, check_windows_zip.sh,
# check_reproducible.sh and check_debian_files.sh, beside this, broken
# inputs, one for each fault they look for that the project's own packages
# never show, and fails unless each fails, saying what that fault's clause
# says. The packages are built once; the broken ones are edited copies,
# or, for reprotest and check_debian_files.sh, clones of the last commit
# with one fault of packaging committed.
# shellcheck disable=SC2016 # ${...} in single quotes is CMake's, for CMake
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
[[ $(id -u) -eq 0 ]] || skip "it needs root, as check_reproducible.sh does: sudo bash $0"
require_git_checkout
require_tools git:git cmake:cmake reprotest:reprotest disorderfs:disorderfs faketime:faketime \
    diffoscope:diffoscope-minimal x86_64-w64-mingw32-g++-posix:g++-mingw-w64-x86-64-posix \
    wine:wine objdump:binutils zip:zip unzip:unzip perl:perl-base setpriv:util-linux \
    tar:tar gzip:gzip timeout:coreutils dpkg-deb:dpkg dpkg-parsechangelog:dpkg-dev
python3 -c 'import debian.copyright' 2>/dev/null || /usr/bin/python3 -c 'import debian.copyright' 2>/dev/null ||
    skip "it needs the module debian.copyright (Debian package python3-debian), as check_debian_files.sh does"
[[ -c /dev/fuse ]] || skip "it needs /dev/fuse, as check_reproducible.sh does (disorderfs)"
cd "$ohm_source_dir"
checks=$ohm_tests/release
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# --- check_install.sh: READMEs that list a file too many, one too few, or
# none; a build that fails; another program installed as bin/ohm.
sed 's#/usr/local/bin/ohm#& &.old#' README.md >"$work/extra.md"
sed 's# /usr/local/share/man/man1/ohm.1.gz##' README.md >"$work/short.md"
sed '/sudo rm/d' README.md >"$work/none.md"
echo 'cmake_language(DEFER CALL install PROGRAMS /bin/true DESTINATION bin RENAME ohm)' >"$work/true.cmake"
must_fail "is not what cmake --install installs" bash "$checks/check_install.sh" "$work/extra.md"
must_fail "is not what cmake --install installs" bash "$checks/check_install.sh" "$work/short.md"
must_fail "lists no installed file" bash "$checks/check_install.sh" "$work/none.md"
must_fail "the release build did not install" bash "$checks/check_install.sh" README.md -DCMAKE_CXX_FLAGS=-fno-such
must_fail "the installed ohm does not print the report" \
    bash "$checks/check_install.sh" README.md "-DCMAKE_PROJECT_INCLUDE=$work/true.cmake"

# --- check_dist.sh: copies of the packages, each with its source tarball
# unpacked, changed and packed again. The build from it is then a project
# of no language, which builds in no time.
git clone --quiet . "$work/linux"
(cd "$work/linux" && cmake --workflow --preset package >"$work/linux.log" 2>&1) ||
    { cat "$work/linux.log" >&2; fail "the packages to break could not be made"; }
tarball=$(basename "$(echo "$work"/linux/build/package/ohm-*[0-9].tar.gz)")
top=${tarball%.tar.gz}
# dist_copy FAULT COMMAND...: the packages, whose tarball COMMAND changed in
# its top folder, in the folder dist-FAULT.
dist_copy() {
    cp -a "$work/linux/build/package" "$work/dist-$1"
    mkdir "$work/dist-$1.tree"
    tar -xzf "$work/dist-$1/$tarball" -C "$work/dist-$1.tree"
    (cd "$work/dist-$1.tree/$top" && "${@:2}")
    tar -czf "$work/dist-$1/$tarball" -C "$work/dist-$1.tree" "$top"
}
# project FILE LINE...: FILE, a project with a test that passes, and LINE...
project() {
    printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(ohm LANGUAGES NONE)' \
        'enable_testing()' 'add_test(NAME Passes COMMAND ${CMAKE_COMMAND} -E true)' "${@:2}" >"$1"
}
cp -a "$work/linux/build/package" "$work/dist-two"
cp "$work/dist-two/$tarball" "$work/dist-two/$top.1.tar.gz"
dist_copy short rm NEWS
dist_copy writable chmod g+w NEWS
dist_copy world-writable chmod o+w NEWS
dist_copy failing project CMakeLists.txt 'add_test(NAME Fails COMMAND ${CMAKE_COMMAND} -E false)'
dist_copy writing project CMakeLists.txt 'file(WRITE "${PROJECT_SOURCE_DIR}/written" "")'
# Or changes only the time of one it has.
dist_copy touching project CMakeLists.txt 'file(TOUCH "${PROJECT_SOURCE_DIR}/NEWS")'
# install(CODE) writes a file that install_manifest.txt does not list.
dist_copy leaving project CMakeLists.txt 'install(FILES LICENSE DESTINATION share)' \
    'install(CODE [[file(WRITE "$ENV{DESTDIR}/stray" "")]])'
# install(CODE) leaves a symbolic link that install_manifest.txt does not list.
dist_copy linking project CMakeLists.txt 'install(FILES LICENSE DESTINATION share)' \
    'install(CODE [[file(CREATE_LINK LICENSE "$ENV{DESTDIR}/stray" SYMBOLIC)]])'
# A project that registers no test, and installs as the others do.
printf '%s\n' 'cmake_minimum_required(VERSION 3.25)' 'project(ohm LANGUAGES NONE)' \
    'install(FILES LICENSE DESTINATION share)' >"$work/untested.cmake"
dist_copy untested cp "$work/untested.cmake" CMakeLists.txt
must_fail "expected one source tarball" bash "$checks/check_dist.sh" "$work/dist-two"
must_fail "does not hold exactly the files of the last commit" bash "$checks/check_dist.sh" "$work/dist-short"
for fault in writable world-writable; do
    must_fail "holds members that its owner's group or others may write to" \
        bash "$checks/check_dist.sh" "$work/dist-$fault"
done
must_fail "the test suite fails" bash "$checks/check_dist.sh" "$work/dist-failing"
must_fail "writes to its own folder" bash "$checks/check_dist.sh" "$work/dist-writing"
must_fail "writes to its own folder" bash "$checks/check_dist.sh" "$work/dist-touching"
must_fail "files left after removing what install_manifest.txt lists: " \
    bash "$checks/check_dist.sh" "$work/dist-leaving"
must_fail "files left after removing what install_manifest.txt lists: " \
    bash "$checks/check_dist.sh" "$work/dist-linking"
must_fail "the test suite fails" bash "$checks/check_dist.sh" "$work/dist-untested"

# --- check_windows_zip.sh: copies of a clone where the package-windows
# workflow ran, each with one thing changed: the .zip (packed again, with
# its SHA256SUMS), the package folder, or the protections declared.
git clone --quiet . "$work/windows"
(cd "$work/windows" && cmake --workflow --preset package-windows >"$work/windows.log" 2>&1) ||
    { cat "$work/windows.log" >&2; fail "the Windows packages to break could not be made"; }
zip=$(basename "$(echo "$work"/windows/build/package-windows/ohm-*-win64.zip)")
zip_top=${zip%.zip}
# windows_copy FAULT COMMAND...: the clone, whose .zip COMMAND changed in its
# top folder and which is packed again in name order, with its SHA256SUMS,
# in the folder windows-FAULT.
windows_copy() {
    local folder=$work/windows-$1/build/package-windows
    cp -a "$work/windows" "$work/windows-$1"
    unzip -q "$folder/$zip" -d "$work/windows-$1.tree"
    (cd "$work/windows-$1.tree/$zip_top" && "${@:2}")
    rm "$folder/$zip"
    (cd "$work/windows-$1.tree" && zip -X -D -q "$folder/$zip" "$zip_top"/*)
    (cd "$folder" && sha256sum "$zip" >SHA256SUMS)
}
# pe_set OFFSET TEMPLATE VALUE: sets the field of ohm.exe OFFSET bytes into
# its PE header, from its signature on, to VALUE, packed by perl's TEMPLATE.
pe_set() {
    OFFSET=$1 TEMPLATE=$2 VALUE=$3 perl -0777 -pi -e 'substr($_, unpack("V", substr($_, 0x3c, 4)) +
        $ENV{OFFSET}, length pack($ENV{TEMPLATE}, 0)) = pack($ENV{TEMPLATE}, $ENV{VALUE})' ohm.exe
}
windows_copy members touch notes.txt
windows_copy lf sed -i 's/\r$//' README.txt
windows_copy license-lf sed -i 's/\r$//' LICENSE.txt
windows_copy time pe_set 8 V 0
# The optional header starts 24 bytes in; 288 is 0x160 without DYNAMIC_BASE.
windows_copy gui pe_set 92 v 2
windows_copy aslr pe_set 94 v 288
# A DLL no Windows has, which wine cannot load either.
windows_copy dll perl -0777 -pi -e 's/msvcrt\.dll/msvcrx.dll/' ohm.exe
windows_copy report perl -0777 -pi -e 's/ Ampere!/ Ampera!/' ohm.exe
# The same members, the last in name order first: zip adds those it is
# given again at the end.
windows_copy order true
(cd "$work/windows-order.tree" && folder=$work/windows-order/build/package-windows &&
    zip -q -d "$folder/$zip" "$zip_top"/{LICENSE,README}.txt &&
    zip -X -D -q "$folder/$zip" "$zip_top"/{README,LICENSE}.txt && cd "$folder" && sha256sum "$zip" >SHA256SUMS)
for fault in two extra sums undeclared; do
    cp -a "$work/windows" "$work/windows-$fault"
done
cp "$work/windows-two/build/package-windows/$zip" "$work/windows-two/build/package-windows/ohm-0-win64.zip"
touch "$work/windows-extra/build/package-windows/notes.txt"
echo >>"$work/windows-sums/build/package-windows/$zip"
sed -i '/\tpe-header\t/d' "$work/windows-undeclared/build/packaging-windows/ohm-protections.txt"
while IFS=: read -r fault message; do
    must_fail "$message" bash "$checks/check_windows_zip.sh" "$work/windows-$fault" </dev/null
done <<'EOF'
two:expected one ohm-*-win64.zip
extra:build/package-windows holds
sums:sha256sum -c fails
members:does not hold the program, the README and the licence, in name order
order:does not hold the program, the README and the licence, in name order
lf:README.txt in
license-lf:LICENSE.txt in
time:PE header has the time
aslr:ohm.exe lacks ASLR (DYNAMIC_BASE)
undeclared:no protection of the PE header is declared
gui:ohm.exe is no console program
dll:failed under wine
report:does not print the report under wine
EOF

# --- check_reproducible.sh: not as root; and clones of the last commit
# whose packaging has a fault that only one of the check's variations
# shows. Each run names the preset it checks.
mkdir -p "$work/user/tests/release"
cp "$ohm_tests/lib.sh" "$work/user/tests"
cp "$checks/check_reproducible.sh" "$work/user/tests/release"
chmod -R a+rX "$work/user" && chmod a+x "$work"
must_fail "it needs root" env -C / setpriv --reuid=nobody --regid=nogroup --clear-groups \
    bash "$work/user/tests/release/check_reproducible.sh"
# faulty FAULT FILE SED_SCRIPT: a clone whose last commit has FILE changed
# by SED_SCRIPT, in the folder FAULT.
faulty() {
    git clone --quiet . "$work/$1"
    sed -i "$3" "$work/$1/$2"
    git -C "$work/$1" -c user.name=ohm -c user.email=ohm@example.org commit --quiet -am "$1"
}
# Packages dated by the clock, unless the caller sets SOURCE_DATE_EPOCH,
# which the check must unset.
faulty clock packaging/cpack.cmake 's#EXISTS "${CPACK_OHM_SOURCE_DIR}/.git"#FALSE#'
# A source tarball that the packer's git attributes change.
faulty attributes packaging/external.cmake 's# -c core.attributesFile=/dev/null##'
# Files dated by dpkg-deb and rpmbuild alone, which keep the build's time
# where it is older than the last commit's.
faulty clamped packaging/packer.cmake 's#touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH}#true#'
# A tarball packed in the folders' order, which disorderfs changes.
faulty unsorted packaging/packer.cmake 's# --sort=name##'
# No Windows packages at all, so that --windows must fail, and so must
# check_windows_zip.sh, run from there on that commit.
faulty no-windows CMakePresets.json 's#toolchains/x86_64-w64-mingw32.cmake#toolchains/none.cmake#'
cp "$ohm_tests/lib.sh" "$work/no-windows/tests"
cp "$checks/check_windows_zip.sh" "$work/no-windows/tests/release"
must_fail "the package step failed" bash "$work/no-windows/tests/release/check_windows_zip.sh"
must_fail "reprotest finds the package packages unreproducible" \
    env SOURCE_DATE_EPOCH="$(git log -1 --format=%ct)" bash "$checks/check_reproducible.sh" --linux "$work/clock"
must_fail "reprotest finds the package packages unreproducible" bash "$checks/check_reproducible.sh" --linux "$work/attributes"
must_fail "reprotest finds the package packages unreproducible" bash "$checks/check_reproducible.sh" --linux "$work/clamped"
must_fail "reprotest finds the package packages unreproducible" bash "$checks/check_reproducible.sh" --linux "$work/unsorted"
must_fail "reprotest finds the package-windows packages unreproducible" \
    bash "$checks/check_reproducible.sh" --windows "$work/no-windows"

# --- check_debian_files.sh, which takes no input, run in a clone of the
# last commit whose changelog is dated in the packer's time zone: the check
# sets one far from UTC.
faulty local-day packaging/debian-files.cmake 's#\(string(TIMESTAMP ohm_date .*\) UTC)#\1)#'
cp "$ohm_tests/lib.sh" "$work/local-day/tests"
cp "$checks/check_debian_files.sh" "$checks/debian_package.sh" "$work/local-day/tests/release"
must_fail "does not give NEWS's releases and days" \
    env -C "$work/local-day" bash tests/release/check_debian_files.sh

echo "check_distribution_faults: each broken input fails its check, saying what is wrong"
