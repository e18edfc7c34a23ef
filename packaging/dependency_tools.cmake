# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CPack once it has installed what a Debian package holds, before
# it packs it (CPACK_PRE_BUILD_SCRIPTS). For a dynamic program CPack then
# runs file and dpkg-shlibdeps on it, and tells of a refusal in many lines
# without naming the tool's reason; run here first, on the same program,
# a refusal ends the step in one line.

if(NOT CPACK_GENERATOR STREQUAL "DEB" OR NOT CPACK_DEBIAN_PACKAGE_SHLIBDEPS)
    return()
endif()
# Where CPack installs the one Debian package of all components.
set(staged "${CPACK_TEMPORARY_DIRECTORY}/ALL_COMPONENTS_IN_ONE")
set(program "./${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_OHM_PROGRAM}")
string(REGEX REPLACE "/+" "/" program "${program}")
if(NOT EXISTS "${staged}/${program}")
    ohm_cannot_package("CPack has installed no ${program} into ${staged}")
endif()
ohm_package_run("file ${program}" "${CMAKE_COMMAND}" -E chdir "${staged}"
    "${CPACK_OHM_FILE}" "${program}")
# dpkg-shlibdeps wants a control file of the source package, which CPack
# writes there too, and removes, as this does.
file(WRITE "${staged}/debian/control" "")
ohm_package_run("dpkg-shlibdeps ${program}" "${CMAKE_COMMAND}" -E chdir "${staged}"
    "${CPACK_OHM_DPKG_SHLIBDEPS}" -O "${program}")
file(REMOVE_RECURSE "${staged}/debian")
