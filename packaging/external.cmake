# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack's External generator, after every other generator: the
# source tarball, then SHA256SUMS of every package this run made, last.

set(folder "${CPACK_OHM_PACKAGE_FOLDER}")
get_property(packages GLOBAL PROPERTY OHM_PACKAGES_MADE)
if(CPACK_OHM_SOURCE_TARBALL AND EXISTS "${CPACK_OHM_SOURCE_DIR}/.git")
    set(tarball "${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz")
    file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
    file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/.source-date-epoch"
        # Spelt in two, so that reuse takes it for no licence of this file.
        "# SPDX-" "License-Identifier: MIT\n# Copyright (c) 2026 The ohm authors\n"
        "# The time of the packages (SOURCE_DATE_EPOCH), for builds from this tarball.\n"
        "$ENV{SOURCE_DATE_EPOCH}\n")
    execute_process(COMMAND git status --porcelain --untracked-files=no
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" OUTPUT_VARIABLE changed COMMAND_ERROR_IS_FATAL ANY)
    if(changed)
        message(WARNING "The source tarball is the last commit, and the tree has changes "
            "since: the other packages are built from them")
    endif()
    # git's default tar.umask, 0002, would make its files writable by the
    # group; a packer's own would change the modes (reprotest, given a
    # global git configuration, shows it: tests/release/check_reproducible.sh).
    execute_process(
        COMMAND git -c tar.umask=0022 archive --format=tar.gz -9
            --prefix=${CPACK_SOURCE_PACKAGE_FILE_NAME}/ --output=${folder}/${tarball}
            --add-file=${CPACK_TEMPORARY_DIRECTORY}/.source-date-epoch HEAD
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
    list(APPEND packages "${tarball}")
elseif(CPACK_OHM_SOURCE_TARBALL)
    message(STATUS "No source tarball among the packages: ${CPACK_OHM_SOURCE_DIR} is no git "
        "checkout, and the tarball is the last commit of its own repository")
endif()

set(sums "")
foreach(name IN LISTS packages)
    file(SHA256 "${folder}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
# file(WRITE) says nothing of a full disk: what was written is read back.
file(WRITE "${folder}/SHA256SUMS.part" "${sums}")
file(SHA256 "${folder}/SHA256SUMS.part" written)
string(SHA256 meant "${sums}")
if(NOT written STREQUAL meant)
    file(REMOVE "${folder}/SHA256SUMS.part")
    message(FATAL_ERROR "Cannot write ${folder}/SHA256SUMS")
endif()
file(RENAME "${folder}/SHA256SUMS.part" "${folder}/SHA256SUMS")
message(STATUS "Made ${folder}/SHA256SUMS")
