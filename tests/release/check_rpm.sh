#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# Usage: check_rpm.sh (as root, for rpm --root)
# Builds the packages with the README's command and checks the RPM among
# them: rpmlint passes it, every finding an error, with
# packaging/rpmlint.toml, which takes MIT alone for a licence; rpm -qpL
# marks LICENSE alone as the licence file; rpm -qpi shows the project's
# description and the last commit's time as its build time; rpm -qpl lists
# ohm's files and folders alone, none of the system's, every one with its
# usual mode and that time; rpm --requires names the C library, which the
# dynamically linked program needs. The RPM is then installed into a
# scratch root, where the installed ohm prints exactly the report
# (tests/report.txt), and removed again. Then it makes broken RPMs from
# the same build, and a broken package step, and fails unless each fails
# with the message of its fault. Without rpmbuild the package step makes
# no RPM, and the check skips.
set -euo pipefail

# shellcheck source=SCRIPTDIR/../lib.sh
source "$(dirname "$0")/../lib.sh"
if [[ $(id -u) -ne 0 ]]; then
    skip "it needs root, for rpm --root: sudo bash $0"
fi
require_git_checkout
require_tools cmake:cmake cpack:cmake rpmbuild:rpm rpm:rpm rpmlint:rpmlint git:git \
    cmp:diffutils diff:diffutils timeout:coreutils
cd "$ohm_source_dir"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
configuration=$PWD/packaging/rpmlint.toml
# In a clone of its own, so that the packages here stay as they are.
git clone --quiet . "$scratch/clone"
cd "$scratch/clone"
commit_time=$(git log -1 --format=%ct)
files=$(sed "s/ / $commit_time /" <<'EOF'
-rw-r--r-- /usr/share/doc/ohm/README.md
-rw-r--r-- /usr/share/licenses/ohm/LICENSE
-rw-r--r-- /usr/share/man/man1/ohm.1.gz
-rwxr-xr-x /usr/bin/ohm
drwxr-xr-x /usr/share/doc/ohm
drwxr-xr-x /usr/share/licenses/ohm
EOF
)

make_packages() {
    timeout 900 cmake --workflow --preset package >"$scratch/package.log" 2>&1 ||
        { cat "$scratch/package.log" >&2; fail "the package step failed"; }
}

# check_rpms FOLDER: the checks of the one RPM in FOLDER.
check_rpms() {
    local rpms rpm description root
    rpms=("$1"/ohm-*.rpm)
    [[ ${#rpms[@]} -eq 1 && -f ${rpms[0]} ]] || fail "expected one RPM in $1"
    rpm=${rpms[0]}
    # rpmlint's own verdict, with the project's configuration, which says
    # why each finding it filters stands: a warning, such as of an invalid
    # licence, an executable document or a system folder, fails too.
    rpmlint --strict -c "$configuration" "$rpm" >"$scratch/rpmlint" 2>&1 ||
        { cat "$scratch/rpmlint" >&2; fail "rpmlint fails $rpm"; }
    [[ $(rpm -qpL "$rpm") == /usr/share/licenses/ohm/LICENSE ]] || fail "$rpm marks not LICENSE alone with %license"
    # The project's description, not CPack's stock one.
    description=$(rpm -qpi "$rpm" | sed '1,/^Description :$/d')
    [[ $description == "ohm applies Ohm's law "* ]] || fail "$rpm lacks the project's description: $description"
    [[ $(rpm -qp --queryformat '%{BUILDTIME}' "$rpm") == "$commit_time" ]] ||
        fail "$rpm was not built at the last commit's time"
    # Every file and folder the RPM holds, with its mode and time: no
    # folder of the system's, which the filesystem package owns.
    rpm -qp --queryformat '[%{FILEMODES:perms} %{FILEMTIMES} %{FILENAMES}\n]' "$rpm" | sort -u |
        diff - <(echo "$files") >&2 ||
        fail "$rpm does not hold ohm's files alone, with their usual modes and the last commit's time (above, RPM < expected)"
    # rpmbuild finds what the program needs, so this shows it is
    # dynamically linked.
    rpm -qp --requires "$rpm" | grep -q '^libc[.]so[.]6' ||
        fail "$rpm does not require the C library: $(rpm -qp --requires "$rpm" | paste -sd ' ')"

    # Installed into a root of its own, with a database of its own there,
    # and without the dependencies, which are Debian's packages here.
    root=$(mktemp -d -p "$scratch")
    rpm --root "$root" --initdb
    rpm --root "$root" --install --nodeps "$rpm" 2>"$scratch/install" ||
        { cat "$scratch/install" >&2; fail "rpm --install of $rpm failed"; }
    timeout 60 "$root/usr/bin/ohm" | cmp --silent - "$ohm_report" ||
        fail "the ohm installed from $rpm does not print the report"
    rpm --root "$root" --erase ohm 2>"$scratch/erase" ||
        { cat "$scratch/erase" >&2; fail "rpm --erase of the installed $rpm failed"; }
}

make_packages
check_rpms build/package
echo "check_rpm: $(basename build/package/ohm-*.rpm) passes rpmlint, is dated by the last commit, owns no system folder, and installs with rpm --root a dynamically linked ohm that prints the report"

# planted MESSAGE CPACK_ARGUMENT...: an RPM made from the same build with
# these arguments must fail saying MESSAGE.
planted() {
    local folder
    folder=$(mktemp -d -p "$scratch")
    cpack -G RPM --config build/packaging/CPackConfig.cmake -B "$folder" "${@:2}" >"$folder.log" 2>&1 ||
        { cat "$folder.log" >&2; fail "cpack failed to make a broken RPM: ${*:2}"; }
    must_fail "$1" check_rpms "$folder"
}
# CPACK_PRE_BUILD_SCRIPTS that change what CPack installed, before or
# after packaging/packer.cmake dates and strips it.
packer=$PWD/packaging/packer.cmake
cat >"$scratch/true.cmake" <<'EOF'
file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*ohm")
list(FILTER programs INCLUDE REGEX "/bin/ohm$")
file(COPY_FILE /bin/true "${programs}")
EOF
cat >"$scratch/touch.cmake" <<'EOF'
file(GLOB_RECURSE read_me "${CPACK_TEMPORARY_DIRECTORY}/*/README.md")
execute_process(COMMAND touch --date=@0 "${read_me}" COMMAND_ERROR_IS_FATAL ANY)
EOF

# A second RPM beside it.
cp -R build/package "$scratch/two"
cp "$scratch/two"/ohm-*.rpm "$scratch/two/ohm-debuginfo-0-1.x86_64.rpm"
must_fail "expected one RPM" check_rpms "$scratch/two"
# An invalid licence, the system's /usr/bin and the like, an executable
# document: rpmlint's findings.
planted "rpmlint fails" -D CPACK_RPM_PACKAGE_LICENSE=GPL
planted "rpmlint fails" -D CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST=/etc
planted "rpmlint fails" -D "CPACK_RPM_USER_FILELIST=%license /usr/share/licenses/ohm/LICENSE;%attr(0755,-,-) /usr/share/doc/ohm/README.md"
# LICENSE as a plain document; the README as a licence file too.
planted "marks not LICENSE alone with %license" -D CPACK_RPM_USER_FILELIST=
planted "marks not LICENSE alone with %license" \
    -D "CPACK_RPM_USER_FILELIST=%license /usr/share/licenses/ohm/LICENSE;%license /usr/share/doc/ohm/README.md"
planted "lacks the project's description" \
    -D "CPACK_RPM_PACKAGE_DESCRIPTION=A console program that prints a short report, as CPack packs it."
# Dated by another time than the commit's.
SOURCE_DATE_EPOCH=1 planted "was not built at the last commit's time"
# /usr/share/licenses, which rpmlint does not know for the system's, and
# a file dated otherwise.
planted "does not hold ohm's files alone" \
    -D "CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION=/usr/share/man;/usr/share/man/man1"
planted "does not hold ohm's files alone" -D "CPACK_PRE_BUILD_SCRIPTS=$packer;$scratch/touch.cmake"
# The C++ library alone.
planted "does not require the C library" -D CPACK_RPM_PACKAGE_AUTOREQ=OFF \
    -D "CPACK_RPM_PACKAGE_REQUIRES=libstdc++.so.6()(64bit)"
# Another program as ohm.
planted "does not print the report" -D "CPACK_PRE_BUILD_SCRIPTS=$scratch/true.cmake;$packer"
# A commit that breaks the build.
echo 'message(FATAL_ERROR "broken")' >>CMakeLists.txt
must_fail "the package step failed" make_packages
echo "check_rpm: each broken RPM, and a broken package step, fails with the message of its fault"
