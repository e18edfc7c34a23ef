# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after it has installed the files of a package into its
# staging folder (CPACK_PRE_BUILD_SCRIPTS), for the RPM. Where ohm is a
# static PIE, the dynamically linked ohm (packaging/rpm.cmake) takes its
# place, stripped as the install strips the static one, .comment
# included; its mode is given, not copied, so that the packer's umask
# cannot reach it. Then every file and folder is dated SOURCE_DATE_EPOCH:
# rpmbuild takes the members' times from the files and moves only later
# ones back to that time, and the install keeps a source file's own time,
# which is earlier wherever the checkout is older than the last commit.

if(NOT CPACK_GENERATOR STREQUAL "RPM")
    return()
endif()
if(CPACK_OHM_RPM_PROGRAM)
    set(installed "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_OHM_PROGRAM}")
    if(NOT EXISTS "${installed}")
        ohm_cannot_package("the RPM's staging folder holds no ${installed}")
    endif()
    file(COPY_FILE "${CPACK_OHM_RPM_PROGRAM}" "${installed}")
    file(CHMOD "${installed}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
        GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    ohm_package_run("strip of the RPM's ohm"
        "${CPACK_OHM_STRIP}" --remove-section=.comment "${installed}")
endif()
file(GLOB_RECURSE staged LIST_DIRECTORIES true "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
ohm_package_run("touch in the RPM's staging folder" "${CPACK_OHM_TOUCH}" --no-dereference
    --date=@${CPACK_OHM_SOURCE_DATE_EPOCH} ${staged})
