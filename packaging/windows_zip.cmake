# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after it has made the .zip (CPACK_POST_BUILD_SCRIPTS),
# before the package is taken from its work folder. CPack's .zip holds the
# files in the order the file system lists them, with the packer's user
# and group, and with their times in the packer's time zone, as zip dates
# a member in local time. So zip makes it again from the files CPack has
# packed: in name order, each dated CPACK_OHM_WINDOWS_TIME
# (packaging/windows.cmake) in UTC, with neither folder entries, whose
# modes would follow the umask, nor the extra fields that carry the user
# (-X), and without what the packer's environment would add to zip's
# options (ZIPOPT, ZIP). zip and touch are looked for on the PATH.

if(NOT CPACK_GENERATOR STREQUAL "ZIP")
    return()
endif()
find_program(CPACK_OHM_ZIP zip NO_CMAKE_SYSTEM_PATH)
if(NOT CPACK_OHM_ZIP)
    ohm_cannot_package("zip (Debian package zip) not found")
endif()
find_program(CPACK_OHM_TOUCH touch NO_CMAKE_SYSTEM_PATH)
if(NOT CPACK_OHM_TOUCH)
    ohm_cannot_package("touch (Debian package coreutils) not found")
endif()
foreach(package IN LISTS CPACK_PACKAGE_FILES)
    get_filename_component(name "${package}" NAME)
    # In name order, as file(GLOB) lists.
    file(GLOB_RECURSE members LIST_DIRECTORIES false RELATIVE "${CPACK_TOPLEVEL_DIRECTORY}"
        "${CPACK_TOPLEVEL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}/*")
    ohm_package_run("touch in ${name}" "${CMAKE_COMMAND}" -E chdir "${CPACK_TOPLEVEL_DIRECTORY}"
        "${CPACK_OHM_TOUCH}" --no-dereference --date=@${CPACK_OHM_WINDOWS_TIME} ${members})
    # zip would add to the archive CPack has made, which is CPack's own.
    file(REMOVE "${package}")
    ohm_package_run("zip of ${name}" "${CMAKE_COMMAND}" -E chdir "${CPACK_TOPLEVEL_DIRECTORY}"
        "${CMAKE_COMMAND}" -E env --unset=ZIPOPT --unset=ZIP TZ=UTC0
        "${CPACK_OHM_ZIP}" -X -D -9 -q "${package}" ${members})
endforeach()
