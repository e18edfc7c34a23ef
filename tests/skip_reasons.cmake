# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CTest after the tests (CTestCustom.cmake): prints why each skipped
# test was skipped, from the files the tests wrote into the folder REASONS.
# The folder's path taken literally, though it hold a [ or a *.
string(REGEX REPLACE "([][*?])" "[\\1]" folder "${REASONS}")
file(GLOB files "${folder}/*")
if(files)
    set(reasons "")
    foreach(file IN LISTS files)
        file(READ "${file}" reason)
        string(APPEND reasons "${reason}")
    endforeach()
    message("Why tests were skipped:\n${reasons}")
endif()
