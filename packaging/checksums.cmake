# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Included by packaging/complete_packages.cmake once every package is in
# the work folder: SHA256SUMS beside them, a line for each in name order,
# as sha256sum writes it and as `sha256sum -c SHA256SUMS` reads it. It is
# then moved with the packages, and so is never there without them.

set(ohm_checksums "")
set(ohm_summed ${CPACK_OHM_PACKAGE_NAMES})
list(SORT ohm_summed)
foreach(name IN LISTS ohm_summed)
    file(SHA256 "${CPACK_OHM_WORK_FOLDER}/${name}" ohm_checksum)
    string(APPEND ohm_checksums "${ohm_checksum}  ${name}\n")
endforeach()
file(WRITE "${CPACK_OHM_WORK_FOLDER}/SHA256SUMS" "${ohm_checksums}")
list(APPEND CPACK_OHM_PACKAGE_NAMES SHA256SUMS)
