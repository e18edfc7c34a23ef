# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Hardened the way distributions build their programs, with whatever of it
# the toolchain takes: stack protection, stack-clash protection,
# control-flow protection on x86 and branch protection on arm64, position-
# independent code, _FORTIFY_SOURCE, full RELRO and a non-executable stack
# on ELF, ASLR and DEP on Windows. These are defaults of every target of
# ohm's, tests included, placed before the builder's own flags: where the
# builder chooses otherwise, in any spelling, the compiler and the linker
# heed the builder, whose word comes last. Link flags are in the spelling
# of the GCC and Clang drivers; MSVC's linker has ASLR and DEP by default.

ohm_default_if_taken(COMPILE -fstack-protector-strong)
# Windows probes every page of a large stack allocation by itself, and
# MinGW GCC 12 fails with an internal error on this program at -O3 when
# asked to do it as well.
if(NOT WIN32)
    ohm_default_if_taken(COMPILE -fstack-clash-protection)
endif()
# The processor family, as CMake names the target's processor; the
# hardening check's own tests go by it too.
set(ohm_processor other)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([Xx]86_64|AMD64|amd64|i[3-6]86|x86)$")
    set(ohm_processor x86)
    ohm_default_if_taken(COMPILE -fcf-protection)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(ohm_processor arm64)
    ohm_default_if_taken(COMPILE -mbranch-protection=standard)
endif()
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    # How the program itself links, position independent or not, is
    # cmake/linking.cmake's.
    ohm_default_if_taken(COMPILE -fPIE)
    ohm_default_if_taken(LINK -Wl,-z,relro)
    ohm_default_if_taken(LINK -Wl,-z,now)
    ohm_default_if_taken(LINK -Wl,-z,noexecstack)
elseif(WIN32)
    ohm_default_if_taken(LINK -Wl,--dynamicbase,--high-entropy-va,--nxcompat)
endif()

# GCC records its switches in the program, so that
# tests/binary/check_hardening.sh can confirm them in the binary. Clang
# would record its whole command line, paths included, and the program's
# build ID with it would change with the folder it is built in.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    ohm_use_if_taken(COMPILE -frecord-gcc-switches)
endif()

# _FORTIFY_SOURCE needs the optimiser, so it goes with the configurations
# whose flags optimise, whatever their name. Where the builder's flags or
# their compiler already define it there, as some distributions' compilers
# do, that level stands. Otherwise the project takes the highest level the
# toolchain accepts without a diagnostic: glibc warns that it treats 3 as 2
# where the compiler lacks what level 3 needs, as GCC before 12 does. As a
# definition it stands before the builder's flags, so their -U wins.
set(ohm_optimised_configurations "")
if(NOT MSVC)
    set(fortified_configurations "")
    foreach(configuration IN LISTS ohm_configurations)
        string(MAKE_C_IDENTIFIER "${configuration}" suffix)
        string(TOUPPER "${suffix}" suffix)
        ohm_probe(OHM_BUILDER_FLAGS_OPTIMISE_${suffix} CONFIGURATION "${configuration}" SOURCE [[
#ifndef __OPTIMIZE__
#error "not optimised"
#endif
int main() { return 0; }
]])
        ohm_describe(OHM_BUILDER_FLAGS_OPTIMISE_${suffix} "not optimised" not_optimised)
        if(NOT OHM_BUILDER_FLAGS_OPTIMISE_${suffix})
            ohm_note_configuration("${configuration}" "no _FORTIFY_SOURCE, ${not_optimised}")
            continue()
        endif()
        list(APPEND ohm_optimised_configurations "${configuration}")
        ohm_probe(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix} CONFIGURATION "${configuration}"
            SOURCE [[
#include <cstdio>
#ifndef _FORTIFY_SOURCE
#error "_FORTIFY_SOURCE is not defined"
#endif
int main() { return 0; }
]])
        if(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix})
            ohm_describe(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix}
                "_FORTIFY_SOURCE as your flags or compiler define it" builders)
            ohm_note_configuration("${configuration}" "${builders}")
            continue()
        endif()
        # Defined before the builder's flags, as the project defines it,
        # and gone after them: their -U_FORTIFY_SOURCE wins.
        ohm_probe(OHM_BUILDER_FLAGS_UNDEFINE_FORTIFY_SOURCE_${suffix}
            CONFIGURATION "${configuration}" DEFINE -D_FORTIFY_SOURCE=2 SOURCE [[
#ifdef _FORTIFY_SOURCE
#error "_FORTIFY_SOURCE is still defined"
#endif
int main() { return 0; }
]])
        if(OHM_BUILDER_FLAGS_UNDEFINE_FORTIFY_SOURCE_${suffix})
            ohm_describe(OHM_BUILDER_FLAGS_UNDEFINE_FORTIFY_SOURCE_${suffix}
                "no _FORTIFY_SOURCE, as your flags undefine it" builders)
            ohm_note_configuration("${configuration}" "${builders}")
        else()
            list(APPEND fortified_configurations "${configuration}")
        endif()
    endforeach()

    if(fortified_configurations)
        foreach(level IN ITEMS 3 2)
            ohm_probe(OHM_TAKES_D_FORTIFY_SOURCE_${level} COMPILE -O2 DEFINE -D_FORTIFY_SOURCE=${level}
                SOURCE "#include <cstdio>\nint main() { return std::puts(\"ohm\") < 0 ? 1 : 0; }\n")
            ohm_note_flags(taken OHM_TAKES_D_FORTIFY_SOURCE_${level} "-D_FORTIFY_SOURCE=${level}" fortify)
            if(OHM_TAKES_D_FORTIFY_SOURCE_${level})
                ohm_in_configurations(fortified ${fortified_configurations})
                target_compile_definitions(ohm PRIVATE "$<${fortified}:_FORTIFY_SOURCE=${level}>")
                foreach(configuration IN LISTS fortified_configurations)
                    ohm_note_configuration("${configuration}" "${fortify}")
                endforeach()
                break()
            endif()
        endforeach()
    endif()
endif()
