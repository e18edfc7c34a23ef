# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by packaging/complete_packages.cmake once the packages are in
# the work folder: SHA256SUMS beside them, a line for each in name order,
# as sha256sum writes it and as `sha256sum -c SHA256SUMS` reads it. It is
# one of the names packaging/package_inputs.cmake gives the step, and so
# is moved with the packages and removed with them.

set(ohm_summed ${CPACK_OHM_PACKAGE_NAMES})
list(REMOVE_ITEM ohm_summed SHA256SUMS)
list(SORT ohm_summed)
set(ohm_checksums "")
foreach(name IN LISTS ohm_summed)
    if(NOT EXISTS "${CPACK_OHM_WORK_FOLDER}/${name}")
        ohm_cannot_package("${name} was not made")
    endif()
    file(SHA256 "${CPACK_OHM_WORK_FOLDER}/${name}" ohm_checksum)
    string(APPEND ohm_checksums "${ohm_checksum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_OHM_WORK_FOLDER}/SHA256SUMS" "${ohm_checksums}")
