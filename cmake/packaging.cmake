# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Packages, with CPack (placeholder until the packaging is rewritten).
set(CPACK_GENERATOR TGZ)
include(CPack)
