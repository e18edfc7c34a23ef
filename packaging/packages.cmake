# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included at configure time (cmake/packaging.cmake) and by the package
# step (packaging/cpack.cmake): the earlier packages of ours in a package
# folder, which the next step makes again, go before anything else runs,
# so that a failed build or package step leaves none of them behind.

# Removes from FOLDER each file its SHA256SUMS names, and SHA256SUMS: a
# package folder the package step has filled. A file of that name that
# is not as summed there, or a SHA256SUMS that is none, is a user's:
# nothing is removed, and the step stops there, saying so.
function(ohm_remove_earlier_packages folder)
    if(NOT EXISTS "${folder}/SHA256SUMS" AND NOT IS_SYMLINK "${folder}/SHA256SUMS")
        return()
    endif()
    file(STRINGS "${folder}/SHA256SUMS" lines)
    set(ours "${folder}/SHA256SUMS")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([0-9a-f]+)  ([^/]+)$" OR IS_SYMLINK "${folder}/SHA256SUMS")
            message(FATAL_ERROR "${folder}/SHA256SUMS is none the package step wrote: move it away")
        endif()
        set(file "${folder}/${CMAKE_MATCH_2}")
        set(sum "")
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            if(NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
                file(SHA256 "${file}" sum)
            endif()
            if(NOT sum STREQUAL CMAKE_MATCH_1)
                message(FATAL_ERROR "${file} is not the package an earlier step made: move it away")
            endif()
            list(APPEND ours "${file}")
        endif()
    endforeach()
    file(REMOVE ${ours})
endfunction()
