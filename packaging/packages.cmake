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
# SHA256SUMS does, after the folder it moved them into and the tag of its
# copies; and the copies a move cut short left. A record of another folder removes nothing. A
# file of a recorded name that is no longer as made is someone else's: it
# stays, and the step stops, saying so.
function(ohm_remove_earlier_packages record folder)
    if(NOT EXISTS "${record}")
        return()
    endif()
    file(STRINGS "${record}" lines)
    list(POP_FRONT lines recorded_folder tag)
    if(NOT recorded_folder STREQUAL folder)
        return()
    elseif(NOT tag MATCHES "^[0-9a-f]+$")
        message(FATAL_ERROR "${record} is no record of packages: remove it")
    endif()
    set(ours "")
    set(theirs "")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^([0-9a-f]+)  (ohm[^/]*[.](deb|rpm|tar[.]gz|zip)|SHA256SUMS)$")
            message(FATAL_ERROR "${record} is no record of packages: remove it")
        endif()
        set(file "${folder}/${CMAKE_MATCH_2}")
        set(part "${folder}/.${CMAKE_MATCH_2}.${tag}.part")
        if(EXISTS "${part}" AND NOT IS_DIRECTORY "${part}" AND NOT IS_SYMLINK "${part}")
            list(APPEND ours "${part}")
        endif()
        if(EXISTS "${file}" OR IS_SYMLINK "${file}")
            set(sum "")
            if(NOT IS_SYMLINK "${file}" AND NOT IS_DIRECTORY "${file}")
                file(SHA256 "${file}" sum)
            endif()
            if(sum STREQUAL CMAKE_MATCH_1)
                list(APPEND ours "${file}")
            else()
                list(APPEND theirs "${file}")
            endif()
        endif()
    endforeach()
    if(ours)
        file(REMOVE ${ours})
    endif()
    if(theirs)
        list(JOIN theirs ", " theirs)
        message(FATAL_ERROR "Not the packages the last step made: ${theirs}: move them away")
    endif()
    file(REMOVE "${record}")
endfunction()
