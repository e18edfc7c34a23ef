# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack after it has installed the files of a package into its
# staging folder (CPACK_PRE_BUILD_SCRIPTS). For the RPM, the dynamically
# linked ohm (packaging/rpm.cmake) takes the static one's place, stripped
# as the install strips the static one, .comment included. The mode is
# given, not copied, so that the packer's umask cannot reach it.

if(NOT CPACK_GENERATOR STREQUAL "RPM")
    return()
endif()
set(installed "${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_OHM_BINDIR}/ohm")
if(NOT EXISTS "${installed}")
    ohm_cannot_package("the RPM's staging folder holds no ${installed}")
endif()
file(COPY_FILE "${CPACK_OHM_RPM_PROGRAM}" "${installed}")
file(CHMOD "${installed}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
    GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
ohm_package_run("strip of the RPM's ohm"
    "${CPACK_OHM_STRIP}" --remove-section=.comment "${installed}")
