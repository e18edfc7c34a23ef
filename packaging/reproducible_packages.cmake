# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after each package it writes (CPACK_POST_BUILD_SCRIPTS), so
# that the same sources give the same bytes, whatever the path, the time,
# the umask or the user. CPack 3.25 leaves in its packages the members' own
# times, the umask in the modes of directories and of the .deb's ar members,
# and, in the .tar.gz, the user as owner and the order of the directories.
# Repacked here, every member has owner root, mode 0755 or 0644, the one
# time packaging/package_checks.cmake chose, and its place in name order.
# After the archive, the source tarball goes next to the packages.

if(CPACK_GENERATOR STREQUAL "External")
    return()
endif()
set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/repacked")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE_RECURSE "${unpacked}")
    if(package MATCHES "[.]deb$")
        # Unpacked, with its control files, fixed up, and built again by
        # dpkg-deb, which sorts the members, makes root their owner and
        # gives the ar members mode 0644 and the time SOURCE_DATE_EPOCH.
        set(ENV{SOURCE_DATE_EPOCH} "${CPACK_OHM_SOURCE_DATE_EPOCH}")
        execute_process(COMMAND "${CPACK_OHM_DPKG_DEB}" --raw-extract "${package}" "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND chmod -R u=rwX,go=rX "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND find "${unpacked}" -exec touch --no-dereference
                --date=@${CPACK_OHM_SOURCE_DATE_EPOCH} {} +
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND "${CPACK_OHM_DPKG_DEB}" --root-owner-group -Zgzip
                --build "${unpacked}" "${package}"
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    elseif(package MATCHES "[.]tar[.]gz$")
        # Packed again by GNU tar, straight from the tree CPack has packed.
        execute_process(
            COMMAND "${CPACK_OHM_TAR}" --create --file=- --directory=${CPACK_TOPLEVEL_DIRECTORY}
                --sort=name --owner=0 --group=0 --numeric-owner
                --mtime=@${CPACK_OHM_SOURCE_DATE_EPOCH} --mode=u=rwX,go=rX
                ${CPACK_PACKAGE_FILE_NAME}
            COMMAND "${CPACK_OHM_GZIP}" -9 --no-name
            OUTPUT_FILE "${package}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")

if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
if(NOT CPACK_OHM_GIT_CHECKOUT)
    message(STATUS "ohm: no source tarball, ${CPACK_OHM_SOURCE_DIR} is no git checkout")
    return()
endif()
include("${CPACK_OHM_SOURCE_DIR}/packaging/source_tarball.cmake")
message(STATUS "ohm: source tarball ${CPACK_EXTERNAL_BUILT_PACKAGES} generated.")
