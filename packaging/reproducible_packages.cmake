# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after each package it makes (CPACK_POST_BUILD_SCRIPTS),
# before it copies the package to the package folder, so that the same
# sources give the same bytes whatever the path, the time, the umask, the
# user or the folder's permissions. CPack 3.25 leaves in its packages the
# members' own times, the umask in the modes of directories and of the
# .deb's ar members, a setgid folder's bit on every directory below it,
# and, in the .tar.gz, the user as owner and the order of the directories.
# Repacked here, every member has owner root, mode 0755 or 0644, the one
# time packaging/package_inputs.cmake chose, and its place in name order.
# After the archive, the source tarball goes next to the packages. Every
# tool was found there, and any failure ends the step with
# ohm_cannot_package, which leaves no package behind.

if(CPACK_GENERATOR STREQUAL "External")
    return()
endif()
set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/repacked")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    file(REMOVE_RECURSE "${unpacked}")
    if(package MATCHES "[.]deb$")
        # Unpacked, with its control files, fixed up, and built again by
        # dpkg-deb, which sorts the members, makes root their owner and
        # gives the ar members mode 0644 and the time SOURCE_DATE_EPOCH. It
        # refuses a control folder with the setgid bit, which chmod, unless
        # told, leaves on folders.
        ohm_package_run("dpkg-deb --raw-extract ${name}"
            "${CPACK_OHM_DPKG_DEB}" --raw-extract "${package}" "${unpacked}")
        ohm_package_run("chmod in ${name}"
            "${CPACK_OHM_CHMOD}" -R u=rwX,go=rX,a-st "${unpacked}")
        ohm_package_run("touch in ${name}"
            "${CPACK_OHM_FIND}" "${unpacked}" -exec "${CPACK_OHM_TOUCH}" --no-dereference
            --date=@${CPACK_OHM_SOURCE_DATE_EPOCH} {} +)
        ohm_package_run("dpkg-deb --build ${name}"
            "${CMAKE_COMMAND}" -E env SOURCE_DATE_EPOCH=${CPACK_OHM_SOURCE_DATE_EPOCH}
            "${CPACK_OHM_DPKG_DEB}" --root-owner-group -Zgzip --build "${unpacked}" "${package}"
            OUTPUT_QUIET)
    elseif(package MATCHES "[.]tar[.]gz$")
        # Packed again by GNU tar, straight from the tree CPack has packed.
        execute_process(
            COMMAND "${CPACK_OHM_TAR}" --create --file=- --directory=${CPACK_TOPLEVEL_DIRECTORY}
                --sort=name --owner=0 --group=0 --numeric-owner
                --mtime=@${CPACK_OHM_SOURCE_DATE_EPOCH} --mode=u=rwX,go=rX,a-st
                ${CPACK_PACKAGE_FILE_NAME}
            COMMAND "${CPACK_OHM_GZIP}" -9 --no-name
            OUTPUT_FILE "${package}"
            RESULTS_VARIABLE statuses ERROR_VARIABLE errors)
        if(NOT statuses STREQUAL "0;0")
            string(REPLACE ";" " | " statuses "${statuses}")
            ohm_one_line(errors "${errors}")
            ohm_cannot_package("tar | gzip of ${name} failed (exit statuses ${statuses}): ${errors}")
        endif()
    else()
        ohm_cannot_package("no way to repack ${name}")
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
set(ohm_source_tarball_folder "${CPACK_OUTPUT_FILE_PREFIX}")
include("${CPACK_OHM_SOURCE_DIR}/packaging/source_tarball.cmake")
message(STATUS "ohm: source tarball ${CPACK_EXTERNAL_BUILT_PACKAGES} generated.")
