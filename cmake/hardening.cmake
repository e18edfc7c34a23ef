# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Hardened the way distributions build their programs, with whatever of it
# the toolchain takes: stack protection (given to the link too, which is
# how MinGW brings in its runtime), stack-clash protection, control-flow
# protection on x86-64 and branch protection on arm64, _FORTIFY_SOURCE,
# full RELRO and a non-executable stack on ELF, ASLR and DEP on Windows.
# The recorded compiler switches let tests/binary/check_hardening.sh
# confirm it in the binary. Where the builder's flags already choose one of
# these, with or without it, their choice stands.

ohm_use_if_taken(COMPILE -fstack-protector-strong LINK -fstack-protector-strong
    UNLESS_BUILDER_SETS "-f(no-)?stack-protector")
# Windows probes every page of a large stack allocation by itself, and
# MinGW GCC 12 fails with an internal error on this program at -O3 when
# asked to do it as well.
if(NOT WIN32)
    ohm_use_if_taken(COMPILE -fstack-clash-protection
        UNLESS_BUILDER_SETS "-f(no-)?stack-clash-protection")
endif()
ohm_use_if_taken(COMPILE -fcf-protection UNLESS_BUILDER_SETS "-f(no-)?cf-protection")
ohm_use_if_taken(COMPILE -mbranch-protection=standard UNLESS_BUILDER_SETS "-mbranch-protection")
ohm_use_if_taken(COMPILE -frecord-gcc-switches)
ohm_use_if_taken(LINK LINKER:-z,relro UNLESS_BUILDER_SETS "-z[ ,]+(no)?relro")
ohm_use_if_taken(LINK LINKER:-z,now UNLESS_BUILDER_SETS "-z[ ,]+(now|lazy)")
ohm_use_if_taken(LINK LINKER:-z,noexecstack UNLESS_BUILDER_SETS "-z[ ,]+(no)?execstack")
ohm_use_if_taken(LINK LINKER:--dynamicbase,--high-entropy-va,--nxcompat)

# _FORTIFY_SOURCE needs the optimiser, so it goes with the optimised
# configurations only. Where the builder's flags or their compiler already
# define it when optimising, as some distributions' compilers do, that
# level stands. Otherwise the project takes the highest level the
# toolchain accepts without a diagnostic: glibc warns that it treats 3 as 2
# where the compiler lacks what level 3 needs, as GCC before 12 does.
if(NOT MSVC)
    ohm_probe(OHM_COMPILER_DEFINES_FORTIFY_SOURCE COMPILE -O2 SOURCE [[
#include <cstdio>
#ifndef _FORTIFY_SOURCE
#error "_FORTIFY_SOURCE is not defined"
#endif
int main() { return 0; }
]])
    if(OHM_COMPILER_DEFINES_FORTIFY_SOURCE OR ohm_builder_compile_flags MATCHES "_FORTIFY_SOURCE")
        ohm_note(left_to_builder _FORTIFY_SOURCE)
    else()
        foreach(level IN ITEMS 3 2)
            ohm_probe(OHM_TAKES_FORTIFY_SOURCE_${level} COMPILE -O2 -D_FORTIFY_SOURCE=${level}
                SOURCE "#include <cstdio>\nint main() { return std::puts(\"ohm\") < 0 ? 1 : 0; }\n")
            if(OHM_TAKES_FORTIFY_SOURCE_${level})
                ohm_note(taken "_FORTIFY_SOURCE=${level}")
                target_compile_definitions(ohm PRIVATE
                    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:_FORTIFY_SOURCE=${level}>")
                break()
            endif()
        endforeach()
    endif()
endif()
