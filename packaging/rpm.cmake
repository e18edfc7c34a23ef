# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake on Linux: the RPM, wherever rpmbuild
# is installed, with ohm dynamically linked, as RPM distributions want
# their programs, and its requires found by rpmbuild itself.

# On the PATH alone, where CPack looks for it.
find_program(OHM_RPMBUILD rpmbuild NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
# Why not, said by the package step (packaging/cpack.cmake).
if(CMAKE_CROSSCOMPILING)
    set(CPACK_OHM_NO_RPM "a cross build, for which CPack would name the build machine's architecture")
    return()
elseif(NOT OHM_RPMBUILD)
    set(CPACK_OHM_NO_RPM "rpmbuild not found (Debian package rpm)")
    return()
endif()
list(APPEND CPACK_GENERATOR RPM)
set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_RPM_FILE_NAME RPM-DEFAULT)
set(CPACK_PACKAGE_RELOCATABLE OFF)
set(CPACK_RPM_USER_FILELIST "%license /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses/${PROJECT_NAME}/LICENSE")
# The folders that the filesystem package owns, which CPack would
# otherwise claim for ohm.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1
    /usr/${CMAKE_INSTALL_DATAROOTDIR}/licenses)
# The Packager is the Debian package's Maintainer, with rpm's macro and
# escape characters doubled.
string(REPLACE "%" "%%" ohm_packager "${OHM_PACKAGE_CONTACT}")
string(REPLACE "\\" "\\\\" ohm_packager "${ohm_packager}")
# rpmbuild names the packer's host; links the program's build ID under
# /usr/lib/.build-id with Debian 12's rpm and not with Debian 13's; dates
# the RPM by the clock and its files by their own times, unless told to
# take SOURCE_DATE_EPOCH (packaging/cpack.cmake); and strips the stripped
# program again, dating it by the clock, as reprotest shows given a last
# commit ahead of it (tests/release/check_reproducible.sh).
set(CPACK_RPM_SPEC_MORE_DEFINE "%define packager ${ohm_packager}
%define __strip /bin/true
%define _buildhost reproducible
%define _build_id_links none
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1")
