# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by cmake/packaging.cmake on Linux: an RPM, made by CPack's RPM
# generator, wherever rpmbuild is installed. RPM distributions link their
# programs dynamically and forbid static linking of system libraries, so
# that a fix to the C library reaches every program; rpmlint rejects a
# static program. Where ohm itself is a static PIE, the RPM takes its
# dynamic twin (ohm_add_dynamic_twin in cmake/linking.cmake), which is
# put in place of the static one in CPack's staging folder, before rpmbuild
# packs it (packaging/rpm_staging.cmake), and rpmbuild names the libraries
# it needs.

if(CMAKE_CROSSCOMPILING)
    # CPack would name the build machine's architecture.
    message(STATUS "ohm: no RPM among the packages of a cross build")
    return()
endif()
if(PROJECT_BINARY_DIR MATCHES "[][ *?]")
    # CPack's RPM generator refuses a space there, and looks for the RPM it
    # made with a glob, which [ ] * and ? would turn into another pattern:
    # it would fail the step.
    message(STATUS "ohm: no RPM among the packages: CPack cannot make one in a folder "
        "whose path has a space, [, ], * or ?, as ${PROJECT_BINARY_DIR} has")
    return()
endif()
# Where the package step looks for it: on the PATH alone.
find_program(OHM_RPMBUILD rpmbuild NO_CMAKE_PATH NO_CMAKE_ENVIRONMENT_PATH NO_CMAKE_SYSTEM_PATH)
if(NOT OHM_RPMBUILD)
    message(STATUS "ohm: no RPM among the packages: rpmbuild not found (Debian package rpm)")
    return()
endif()
# Before the .tar.gz, whose run completes the packages
# (packaging/complete_packages.cmake).
list(FIND CPACK_GENERATOR TGZ ohm_archive_index)
list(INSERT CPACK_GENERATOR ${ohm_archive_index} RPM)
set(CPACK_OHM_GENERATORS ${CPACK_GENERATOR})

if(ohm_link_static_pie)
    ohm_add_dynamic_twin()
    set(CPACK_OHM_RPM_PROGRAM ${PROJECT_BINARY_DIR}/dynamic/ohm)
endif()
list(APPEND CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/rpm_staging.cmake)

set(CPACK_RPM_PACKAGE_LICENSE MIT)
set(CPACK_RPM_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
# ohm-1.0.0-1.x86_64.rpm, named as rpmbuild names packages, but known
# before the package step, which names every package it makes.
set(CPACK_RPM_PACKAGE_RELEASE 1)
set(CPACK_RPM_PACKAGE_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
set(CPACK_RPM_FILE_NAME
    ${PROJECT_NAME}-${PROJECT_VERSION}-${CPACK_RPM_PACKAGE_RELEASE}.${CPACK_RPM_PACKAGE_ARCHITECTURE}.rpm)
# The folders that the file system package owns, which CPack would
# otherwise claim for ohm, under the prefix of CPack's RPMs, /usr.
set(CPACK_RPM_EXCLUDE_FROM_AUTO_FILELIST_ADDITION
    /usr/${CMAKE_INSTALL_MANDIR} /usr/${CMAKE_INSTALL_MANDIR}/man1)
# The folders ohm does own, its documentation's, with the usual mode rather
# than the packer's umask.
set(CPACK_RPM_DEFAULT_DIR_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# Installed where the other packages install it, not wherever asked.
set(CPACK_PACKAGE_RELOCATABLE OFF)
# The build time and every file's time are SOURCE_DATE_EPOCH, which
# packaging/package_inputs.cmake exports, and the build host is no
# machine's. What the packer's own ~/.rpmmacros could choose otherwise is
# pinned to rpm's defaults: the compression, the digests, the build-ID
# links. The Packager is the Debian package's Maintainer, with rpm's macro
# character doubled.
set(CPACK_RPM_COMPRESSION_TYPE gzip)
string(REPLACE "%" "%%" ohm_rpm_packager "${OHM_PACKAGE_CONTACT}")
set(CPACK_RPM_SPEC_MORE_DEFINE "\
%define use_source_date_epoch_as_buildtime 1
%define clamp_mtime_to_source_date_epoch 1
%define _buildhost reproducible
%define _binary_filedigest_algorithm 8
%define _build_id_links compat
%define packager ${ohm_rpm_packager}")
