# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack's External generator, after every other generator: the
# source tarball (where CPACK_OHM_SOURCE_TARBALL) and, in the package
# preset's step, the move of all packages into the package folder.

set(work "${CPACK_PACKAGE_DIRECTORY}")
if(CPACK_OHM_SOURCE_TARBALL)
    set(tarball "${CPACK_TEMPORARY_DIRECTORY}/${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz")
    if(CPACK_OHM_ALL_OR_NOTHING)
        set(tarball "${work}/${CPACK_SOURCE_PACKAGE_FILE_NAME}.tar.gz")
    else()
        set(CPACK_EXTERNAL_BUILT_PACKAGES "${tarball}")
    endif()
    file(MAKE_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
    file(WRITE "${CPACK_TEMPORARY_DIRECTORY}/.source-date-epoch"
        # Spelt in two, so that reuse takes it for no licence of this file.
        "# SPDX-" "License-Identifier: MIT\n# Copyright (c) 2026 The ohm authors\n"
        "# The time of the packages (SOURCE_DATE_EPOCH), for builds from this tarball.\n"
        "$ENV{SOURCE_DATE_EPOCH}\n")
    # The packer's git configuration is not read: it could choose the line
    # ends, the attributes, the modes (tar.umask, by default 0002) and the
    # compressor. git archive's own gzip ignores the GZIP variable. Only
    # the folders the packer trusts though another user owns them
    # (safe.directory) are passed on.
    # The other packages are built from the tree as it stands.
    execute_process(COMMAND git status --porcelain --untracked-files=no
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" OUTPUT_VARIABLE changed ERROR_QUIET)
    if(changed)
        message(WARNING "The source tarball is the last commit, and the tree has changes "
            "since: the other packages are built from them")
    endif()
    set(trusted "")
    foreach(scope IN ITEMS system global)
        execute_process(COMMAND git config --${scope} --get-all safe.directory
            OUTPUT_VARIABLE folders OUTPUT_STRIP_TRAILING_WHITESPACE)
        string(REPLACE "\n" ";" folders "${folders}")
        foreach(trusted_folder IN LISTS folders)
            list(APPEND trusted -c "safe.directory=${trusted_folder}")
        endforeach()
    endforeach()
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env GIT_CONFIG_GLOBAL=/dev/null GIT_CONFIG_NOSYSTEM=1
            git ${trusted} -c core.attributesFile=/dev/null -c tar.umask=0022 archive --format=tar.gz -9
            --prefix=${CPACK_SOURCE_PACKAGE_FILE_NAME}/ --output=${tarball}
            --add-file=${CPACK_TEMPORARY_DIRECTORY}/.source-date-epoch HEAD
        WORKING_DIRECTORY "${CPACK_OHM_SOURCE_DIR}" COMMAND_ERROR_IS_FATAL ANY)
endif()
if(NOT CPACK_OHM_ALL_OR_NOTHING)
    return()
endif()

# The packages the other generators put into the work folder, and
# SHA256SUMS beside them. A * or ? in the path is no pattern.
string(REGEX REPLACE "([*?])" "[\\1]" pattern "${work}")
file(GLOB packages LIST_DIRECTORIES false RELATIVE "${work}"
    "${pattern}/*.deb" "${pattern}/*.rpm" "${pattern}/*.tar.gz" "${pattern}/*.zip")
set(sums "")
foreach(name IN LISTS packages)
    file(SHA256 "${work}/${name}" sum)
    string(APPEND sums "${sum}  ${name}\n")
endforeach()
file(WRITE "${work}/SHA256SUMS" "${sums}")
file(SHA256 "${work}/SHA256SUMS" sum)
list(APPEND packages SHA256SUMS)

# Copied in under a name of this step's own, with a tag no other file
# has, and renamed, each whole, SHA256SUMS last; never over a file the
# last step did not make, which packaging/cpack.cmake removed.
set(folder "${CPACK_OHM_PACKAGE_FOLDER}")
file(MAKE_DIRECTORY "${folder}")
string(RANDOM LENGTH 12 ALPHABET 0123456789abcdef tag)
set(in_the_way "")
foreach(name IN LISTS packages)
    if(EXISTS "${folder}/${name}" OR IS_SYMLINK "${folder}/${name}")
        list(APPEND in_the_way "${folder}/${name}")
    endif()
endforeach()
if(in_the_way)
    list(JOIN in_the_way ", " in_the_way)
    message(FATAL_ERROR "Not packages the last step made, and in the way: ${in_the_way}: move them away")
endif()
# Recorded before the first is moved, so that the next step removes what
# a move cut short left (packaging/packages.cmake).
file(WRITE "${CPACK_OHM_PACKAGES_MADE}" "${folder}\n${tag}\n${sums}${sum}  SHA256SUMS\n")
set(parts "")
foreach(name IN LISTS packages)
    list(APPEND parts "${folder}/.${name}.${tag}.part")
    file(COPY_FILE "${work}/${name}" "${folder}/.${name}.${tag}.part" RESULT status)
    if(NOT status EQUAL 0)
        file(REMOVE ${parts})
        message(FATAL_ERROR "Cannot copy ${name} into ${folder}: ${status}")
    endif()
endforeach()
# Not over a file that came meanwhile, either. CMake 3.25 makes the
# rename that replaces nothing a link, and keeps the old name.
foreach(name IN LISTS packages)
    file(RENAME "${folder}/.${name}.${tag}.part" "${folder}/${name}" NO_REPLACE RESULT status)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "Cannot move ${name} into ${folder}: ${status}")
    endif()
    file(REMOVE "${folder}/.${name}.${tag}.part")
    message(STATUS "Made ${folder}/${name}")
endforeach()
