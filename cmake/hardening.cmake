# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Hardened the way distributions build their programs, with whatever of it
# the toolchain takes: the protections of cmake/protections.cmake, and
# _FORTIFY_SOURCE where the flags optimise. These are defaults of every
# target of ohm's, tests included, placed before the builder's own flags:
# where the builder chooses otherwise, in any spelling, the compiler and
# the linker heed the builder, whose word comes last. Link flags are in the
# spelling of the GCC and Clang drivers; MSVC's linker has ASLR and DEP by
# default.

# The processor family, as CMake names the target's processor. Where
# that names neither family, as where a toolchain file leaves it empty,
# the compiler's predefined macros tell what it builds for.
set(ohm_processor other)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^([Xx]86_64|AMD64|amd64|i[3-6]86|x86)$")
    set(ohm_processor x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(ohm_processor arm64)
else()
    set(ohm_processor_x86_macros "defined(__x86_64__) || defined(__i386__)")
    set(ohm_processor_arm64_macros "defined(__aarch64__)")
    foreach(family IN ITEMS x86 arm64)
        string(TOUPPER "OHM_TOOLCHAIN_TARGETS_${family}" variable)
        ohm_probe(${variable} FACT WITHOUT_BUILDERS SOURCE "
#if !(${ohm_processor_${family}_macros})
#error \"another processor\"
#endif
int main() { return 0; }
")
        if(${variable})
            set(ohm_processor ${family})
        endif()
    endforeach()
endif()

# Takes a row of the table of protections (cmake/protections.cmake) where
# its WHERE holds: its flags become defaults where the toolchain takes
# them, unless they are DECIDED_ELSEWHERE, and where it is taken it is
# among ohm_protections, for the hardening fixtures and the check. A row
# decided elsewhere is taken where the toolchain takes its flags after the
# builder's own, as a fixture has them.
set(ohm_protections "")
function(ohm_protection name)
    cmake_parse_arguments(PARSE_ARGV 1 row "DECIDED_ELSEWHERE" "NEEDS"
        "WHERE;COMPILE;LINK;OFF_COMPILE;OFF_LINK;LACKING;EVIDENCE")
    if(NOT (${row_WHERE}))
        return()
    endif()
    if(row_DECIDED_ELSEWHERE)
        ohm_takes_variable(variable ${row_COMPILE} ${row_LINK})
        ohm_probe(${variable} AFTER_BUILDERS COMPILE ${row_COMPILE} LINK ${row_LINK})
        set(taken ${${variable}})
    else()
        ohm_default_if_taken(taken COMPILE ${row_COMPILE} LINK ${row_LINK})
        set(ohm_default_compile_flags "${ohm_default_compile_flags}" PARENT_SCOPE)
        set(ohm_default_link_flags "${ohm_default_link_flags}" PARENT_SCOPE)
    endif()
    if(NOT taken)
        return()
    endif()
    foreach(field IN ITEMS COMPILE LINK OFF_COMPILE OFF_LINK LACKING EVIDENCE NEEDS)
        set(ohm_protection_${name}_${field} "${row_${field}}" PARENT_SCOPE)
    endforeach()
    list(APPEND ohm_protections ${name})
    set(ohm_protections "${ohm_protections}" PARENT_SCOPE)
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/protections.cmake)

# What the hardening check requires of ohm, one protection a line: what
# it lacks without it, then its evidence, tab-separated.
set(ohm_protections_file "${PROJECT_BINARY_DIR}/ohm-protections.txt")
set(ohm_required "")
foreach(protection IN LISTS ohm_protections)
    list(JOIN ohm_protection_${protection}_EVIDENCE "\t" evidence)
    string(APPEND ohm_required "${ohm_protection_${protection}_LACKING}\t${evidence}\n")
endforeach()
file(WRITE "${ohm_protections_file}" "${ohm_required}")

# GCC records its switches in the program, so that
# tests/binary/check_hardening.sh can confirm them in the binary; before
# the builder's flags, so that their -fno-record-gcc-switches wins. Clang
# would record its whole command line, paths included, and the program's
# build ID with it would change with the folder it is built in.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    ohm_default_if_taken(taken COMPILE -frecord-gcc-switches)
endif()

# _FORTIFY_SOURCE needs the optimiser, so it goes with the configurations
# whose flags optimise, whatever their name. Where the builder's flags,
# their compiler or toolchain file, or a project include of theirs already
# define it there, as some distributions' compilers do, that one stands
# alone. Otherwise the project takes the highest level the C library gives
# without a diagnostic: glibc before 2.34 treats 3 as 2, and from 2.34 on
# warns that it does so where the compiler lacks what level 3 needs, as GCC
# before 12 does. As a definition it stands before the builder's flags, so
# their -U wins. The summary names the level the C library gives.
set(ohm_fortify_level_source [[
#include <cstdio>
#ifdef __USE_FORTIFY_LEVEL
#define OHM_FORTIFY_LEVEL __USE_FORTIFY_LEVEL
#else
#define OHM_FORTIFY_LEVEL _FORTIFY_SOURCE
#endif
#if OHM_FORTIFY_LEVEL != @level@
#error "another level"
#endif
int main() { return std::puts("ohm") < 0 ? 1 : 0; }
]])
set(ohm_optimised_configurations "")
if(NOT MSVC)
    set(fortified_configurations "")
    foreach(configuration IN LISTS ohm_configurations)
        string(MAKE_C_IDENTIFIER "${configuration}" suffix)
        string(TOUPPER "${suffix}" suffix)
        ohm_probe(OHM_BUILDER_FLAGS_OPTIMISE_${suffix} FACT CONFIGURATION "${configuration}" SOURCE [[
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
        ohm_probe(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix} FACT CONFIGURATION "${configuration}"
            COMPILE ${ohm_directory_options} DEFINE ${ohm_directory_definitions} SOURCE [[
#include <cstdio>
#ifndef _FORTIFY_SOURCE
#error "_FORTIFY_SOURCE is not defined"
#endif
int main() { return 0; }
]])
        if(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix})
            set(level 0)
            foreach(candidate IN ITEMS 3 2 1)
                string(REPLACE @level@ ${candidate} source "${ohm_fortify_level_source}")
                ohm_probe(OHM_BUILDER_FLAGS_FORTIFY_LEVEL_${candidate}_${suffix} FACT
                    CONFIGURATION "${configuration}" COMPILE ${ohm_directory_options}
                    DEFINE ${ohm_directory_definitions} SOURCE "${source}")
                if(OHM_BUILDER_FLAGS_FORTIFY_LEVEL_${candidate}_${suffix})
                    set(level ${candidate})
                    break()
                endif()
            endforeach()
            ohm_describe(OHM_BUILDER_FLAGS_DEFINE_FORTIFY_SOURCE_${suffix}
                "_FORTIFY_SOURCE at level ${level}, as your flags, compiler or project define it"
                builders)
            ohm_note_configuration("${configuration}" "${builders}")
            continue()
        endif()
        # Defined before the builder's flags, as the project defines it,
        # and gone after them: their -U_FORTIFY_SOURCE wins.
        ohm_probe(OHM_BUILDER_FLAGS_UNDEFINE_FORTIFY_SOURCE_${suffix} FACT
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
            string(REPLACE @level@ ${level} source "${ohm_fortify_level_source}")
            ohm_probe(OHM_TAKES_D_FORTIFY_SOURCE_${level} COMPILE -O2 DEFINE -D_FORTIFY_SOURCE=${level}
                SOURCE "${source}")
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
