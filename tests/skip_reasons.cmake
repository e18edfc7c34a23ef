# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Run by CTest after the tests (CTestCustom.cmake): prints why each skipped
# test was skipped, from the file REASONS that the tests wrote.
if(EXISTS "${REASONS}")
    file(READ "${REASONS}" reasons)
    message("Why tests were skipped:\n${reasons}")
endif()
