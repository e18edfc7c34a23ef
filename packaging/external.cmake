# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack's External generator, after every other generator: the
# source tarball, then SHA256SUMS of every package this run made, last.

set(folder "${CPACK_OHM_PACKAGE_FOLDER}")
set(scratch "${folder}/_CPack_Packages")
file(MAKE_DIRECTORY "${scratch}")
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
    # group, and a packer's global attributes could leave files out or
    # change them, as reprotest shows, given such a git configuration
    # (tests/release/check_reproducible.sh); gzip compresses, not git's
    # configured command. Made among CPack's own files in the package
    # folder, and renamed, so that a link of that name is replaced, not
    # written through.
    execute_process(
        COMMAND git -c tar.umask=0022 -c core.attributesFile=/dev/null archive --format=tar
            --prefix=${CPACK_SOURCE_PACKAGE_FILE_NAME}/
            --add-file=${CPACK_TEMPORARY_DIRECTORY}/.source-date-epoch HEAD
        COMMAND gzip -9 --no-name
        OUTPUT_FILE ${scratch}/${tarball}
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
    file(RENAME "${scratch}/${tarball}" "${folder}/${tarball}")
    list(APPEND packages "${tarball}")
elseif(CPACK_OHM_SOURCE_TARBALL)
    message(STATUS "No source tarball among the packages: ${CPACK_OHM_SOURCE_DIR} is no git "
        "checkout, and the tarball is the last commit of its own repository")
endif()

if(CPACK_INSTALLED_DIRECTORIES)
    return()
endif()
set(sums "")
foreach(name IN LISTS packages)
    file(SHA256 "${folder}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
# file(WRITE) says nothing of a full disk: what was written is read back.
set(written_sums "${scratch}/SHA256SUMS")
file(WRITE "${written_sums}" "${sums}")
file(SHA256 "${written_sums}" written)
string(SHA256 meant "${sums}")
if(NOT written STREQUAL meant)
    message(FATAL_ERROR "Cannot write ${written_sums}")
endif()
file(RENAME "${written_sums}" "${folder}/SHA256SUMS")
message(STATUS "Made ${folder}/SHA256SUMS")
