# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack before it packs what it has installed (CPACK_PRE_BUILD_SCRIPTS)
# and after (CPACK_POST_BUILD_SCRIPTS). The fixes here are those that
# reprotest (tests/release/check_reproducible.sh) or lintian show needed.

if(CPACK_GENERATOR STREQUAL "External")
    return()
elseif(NOT DEFINED CPACK_PACKAGE_FILES)
    # As dh_strip does: lintian's binary-has-unneeded-section.
    file(GLOB_RECURSE programs "${CPACK_TEMPORARY_DIRECTORY}/*ohm")
    list(FILTER programs INCLUDE REGEX "/bin/ohm$")
    foreach(program IN LISTS programs)
        execute_process(COMMAND "${CPACK_OHM_STRIP}" --remove-section=.comment "${program}"
            COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
    # reprotest's umask variation: CPack installs with the packer's.
    execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}"
        COMMAND_ERROR_IS_FATAL ANY)
    # dpkg-deb and rpmbuild date a file by SOURCE_DATE_EPOCH only where it
    # is newer, and the clock can be behind the last commit: reprotest
    # shows it, given such a commit (tests/release/check_reproducible.sh).
    execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec
        touch --no-dereference --date=@$ENV{SOURCE_DATE_EPOCH} {} + COMMAND_ERROR_IS_FATAL ANY)
    return()
endif()

# What this run made, for SHA256SUMS (packaging/external.cmake); CPack
# copies each into its folder under the same name.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    set_property(GLOBAL APPEND PROPERTY OHM_PACKAGES_MADE "${name}")
endforeach()
if(CPACK_GENERATOR STREQUAL "DEB")
    # reprotest's umask variation: CPack gives the .deb's ar members the
    # packer's umask, and dpkg-deb, packing the same tree again, 0644.
    set(tree "${CPACK_TOPLEVEL_DIRECTORY}/rebuilt")
    file(REMOVE_RECURSE "${tree}")
    execute_process(COMMAND dpkg-deb --raw-extract "${CPACK_PACKAGE_FILES}" "${tree}"
        COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND touch --date=@$ENV{SOURCE_DATE_EPOCH} "${tree}" "${tree}/DEBIAN"
        COMMAND_ERROR_IS_FATAL ANY)
    # Made beside it, so that a dpkg-deb that fails leaves no part of one.
    execute_process(COMMAND dpkg-deb --root-owner-group --build "${tree}" "${tree}.deb"
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME "${tree}.deb" "${CPACK_PACKAGE_FILES}")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    # reprotest's file order (disorderfs), time and time zone variations:
    # zip packs the same tree again, in name order, without the packer's
    # uid and gid (-X) or folders (-D), dated by the last commit in UTC.
    string(REGEX REPLACE "([*?])" "[\\1]" top "${CPACK_TOPLEVEL_DIRECTORY}")
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
        "${top}/${CPACK_PACKAGE_FILE_NAME}/*")
    file(REMOVE "${CPACK_PACKAGE_FILES}")
    execute_process(COMMAND touch --date=@$ENV{SOURCE_DATE_EPOCH} ${members}
        WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} -E env TZ=UTC0
            zip -X -D -9 -q "${CPACK_PACKAGE_FILES}" ${members}
        WORKING_DIRECTORY "${CPACK_TOPLEVEL_DIRECTORY}" COMMAND_ERROR_IS_FATAL ANY)
elseif(CPACK_GENERATOR STREQUAL "TGZ")
    # reprotest's file order variation (disorderfs): CPack packs in the
    # folders' order, GNU tar the same tree again in name order.
    execute_process(
        COMMAND tar --create --format=gnu --sort=name --owner=0 --group=0 --numeric-owner
            --mtime=@$ENV{SOURCE_DATE_EPOCH} --directory=${CPACK_TOPLEVEL_DIRECTORY}
            ${CPACK_PACKAGE_FILE_NAME}
        COMMAND gzip -9 --no-name
        OUTPUT_FILE "${CPACK_TOPLEVEL_DIRECTORY}/repacked.tar.gz" COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME "${CPACK_TOPLEVEL_DIRECTORY}/repacked.tar.gz" "${CPACK_PACKAGE_FILES}")
endif()
