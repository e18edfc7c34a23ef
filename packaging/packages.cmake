# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included at configure time (cmake/packaging.cmake) and by the package
# step (packaging/cpack.cmake): the packages the last step moved into the
# package folder, which the next step makes again, go before anything
# else runs, so that a failed build or package step leaves none of them
# behind.

# Removes from FOLDER each file that RECORD, which the last package step
# wrote in the build folder (packaging/external.cmake), names, as
# SHA256SUMS does, and what a move cut short left of it. A file of that
# name that is no longer as made is someone else's: nothing is removed,
# and the step stops there, saying so.
function(ohm_remove_earlier_packages record folder)
    if(NOT EXISTS "${record}")
        return()
    endif()
    file(STRINGS "${record}" lines)
    set(ours "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([0-9a-f]+)  ([^/]+)$")
            message(FATAL_ERROR "${record} is no record of packages: remove it")
        endif()
        set(file "${folder}/${CMAKE_MATCH_2}")
        set(part "${folder}/.${CMAKE_MATCH_2}.part")
        if((EXISTS "${part}" AND NOT IS_DIRECTORY "${part}") AND NOT IS_SYMLINK "${part}")
            list(APPEND ours "${part}")
        endif()
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            set(sum "")
            if(NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
                file(SHA256 "${file}" sum)
            endif()
            if(NOT sum STREQUAL CMAKE_MATCH_1)
                message(FATAL_ERROR "${file} is not the package the last step made: move it away")
            endif()
            list(APPEND ours "${file}")
        endif()
    endforeach()
    file(REMOVE ${ours} "${record}")
endfunction()
