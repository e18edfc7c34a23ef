# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after each package it writes (CPACK_POST_BUILD_SCRIPTS), so
# that the same sources give the same bytes, whatever the path, the time,
# the umask or the user. CPack 3.25 leaves in its packages the members' own
# times, the umask in the modes of directories and of the .deb's ar members,
# and, in the .tar.gz, the user as owner and the order of the directories.
# Repacked here, every member has owner root, mode 0755 or 0644, one time,
# and its place in name order. The time is SOURCE_DATE_EPOCH if set, else
# that of the last commit, else the one recorded in the source tarball.
#
# After the archive, the source tarball ohm-<version>.tar.gz goes next to
# the packages: the files of the last commit but CI's, and the recorded time
# in .source-date-epoch. An unpacked source tarball is no git checkout and
# has none to make.

set(source_dir "${CPACK_OHM_SOURCE_DIR}")
find_program(git git)
set(git_checkout FALSE)
if(git AND EXISTS "${source_dir}/.git")
    set(git_checkout TRUE)
endif()

if(DEFINED ENV{SOURCE_DATE_EPOCH})
    set(source_date_epoch "$ENV{SOURCE_DATE_EPOCH}")
elseif(git_checkout)
    execute_process(COMMAND "${git}" log -1 --format=%ct
        WORKING_DIRECTORY "${source_dir}"
        OUTPUT_VARIABLE source_date_epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        COMMAND_ERROR_IS_FATAL ANY)
elseif(EXISTS "${source_dir}/.source-date-epoch")
    file(STRINGS "${source_dir}/.source-date-epoch" source_date_epoch REGEX "^[0-9]+$")
else()
    message(FATAL_ERROR "ohm: no time for the packages: set SOURCE_DATE_EPOCH, "
        "or package a git checkout or an unpacked source tarball")
endif()
# For dpkg-deb.
set(ENV{SOURCE_DATE_EPOCH} "${source_date_epoch}")

set(unpacked "${CPACK_TOPLEVEL_DIRECTORY}/repacked")
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    file(REMOVE_RECURSE "${unpacked}")
    if(package MATCHES "[.]deb$")
        # Unpacked, with its control files, fixed up, and built again by
        # dpkg-deb, which sorts the members, makes root their owner and
        # gives the ar members mode 0644 and the time SOURCE_DATE_EPOCH.
        find_program(dpkg_deb dpkg-deb REQUIRED)
        execute_process(COMMAND "${dpkg_deb}" --raw-extract "${package}" "${unpacked}"
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND chmod -R u=rwX,go=rX "${unpacked}" COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND find "${unpacked}" -exec touch --no-dereference
                --date=@${source_date_epoch} {} +
            COMMAND_ERROR_IS_FATAL ANY)
        execute_process(COMMAND "${dpkg_deb}" --root-owner-group -Zgzip
                --build "${unpacked}" "${package}"
            OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    elseif(package MATCHES "[.]tar[.]gz$")
        # Packed again by GNU tar, straight from the tree CPack has packed.
        find_program(tar tar REQUIRED)
        find_program(gzip gzip REQUIRED)
        execute_process(
            COMMAND "${tar}" --create --file=- --directory=${CPACK_TOPLEVEL_DIRECTORY}
                --sort=name --owner=0 --group=0 --numeric-owner
                --mtime=@${source_date_epoch} --mode=u=rwX,go=rX
                ${CPACK_PACKAGE_FILE_NAME}
            COMMAND "${gzip}" -9 --no-name
            OUTPUT_FILE "${package}"
            COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()
file(REMOVE_RECURSE "${unpacked}")

if(NOT CPACK_GENERATOR STREQUAL "TGZ")
    return()
endif()
if(NOT git_checkout)
    message(STATUS "ohm: no source tarball, ${source_dir} is no git checkout")
    return()
endif()
set(source_tarball "${CPACK_PACKAGE_NAME}-${CPACK_PACKAGE_VERSION}")
set(recorded_time "${CPACK_TOPLEVEL_DIRECTORY}/.source-date-epoch")
file(WRITE "${recorded_time}" "# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
# The time the packages carry (SOURCE_DATE_EPOCH), for builds from this tarball.
${source_date_epoch}
")
# git archive gives every member the time of the commit, owner root and, with
# this umask whatever the user's git configuration, mode 0644 or 0755.
execute_process(
    COMMAND "${git}" -c tar.umask=0022 archive --format=tar.gz -9
        --prefix=${source_tarball}/ --add-file=${recorded_time}
        --output=${CPACK_PACKAGE_DIRECTORY}/${source_tarball}.tar.gz
        HEAD -- . ":(exclude).ci"
    WORKING_DIRECTORY "${source_dir}"
    COMMAND_ERROR_IS_FATAL ANY)
message(STATUS "ohm: source tarball ${CPACK_PACKAGE_DIRECTORY}/${source_tarball}.tar.gz generated.")
