# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Flag probes. Flags outside the language standard differ from toolchain to
# toolchain, and many tools only warn about a flag they ignore, so a flag
# counts as taken only if a program builds and links with it without a
# single diagnostic. CMake's check modules do the work; the helpers here
# add that rule, respect what the builder has already chosen, and note
# every decision for the summary that configure prints at the end.

include(CheckCXXSourceCompiles)
include(CheckCXXSourceRuns)

# try_compile's output holds the command lines and paths too, so the
# patterns match only the prefixes of diagnostics: GCC's and Clang's, the
# linkers', and MSVC's numbered ones.
set(ohm_probe_fails_on "warning:|error:|note:|[Ww]arning [A-Z]+[0-9]+")
# A pointer in initialised data needs a relocation in a position-independent
# program, so a start-up that fails to relocate fails this program when it
# runs.
set(ohm_probe_source [[
static const char* const name = "ohm";
int main() { return name[0] == 'o' ? 0 : 1; }
]])

# Only natively or under the toolchain's emulator can a probe run what it
# builds; a cross build without one decides without running.
set(ohm_probes_can_run ON)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(ohm_probes_can_run OFF)
endif()

# The builder's own compile and link flags, for the build type at hand.
set(ohm_builder_compile_flags "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${ohm_build_type}}")
set(ohm_builder_link_flags "${CMAKE_EXE_LINKER_FLAGS} ${CMAKE_EXE_LINKER_FLAGS_${ohm_build_type}}")

# Notes a decision for the summary: TAKEN or NOT TAKEN, and what.
function(ohm_note kind what)
    set_property(GLOBAL APPEND PROPERTY "ohm_${kind}" "${what}")
endfunction()

# Sets VARIABLE to whether the toolchain takes the compile and link options
# that follow COMPILE and LINK, on top of those in ohm_required_link_options,
# building SOURCE (by default a small program that needs relocating).
#
# With RUN, the program must also run: a linker may write a start-up that
# the C library cannot carry out. Where nothing can run, the program is
# only built and, with ASSUME, the source given there must also compile
# (a check of the target C library's version, say); the summary says so.
# As with every check result, setting VARIABLE in the cache overrides it.
function(ohm_probe variable)
    cmake_parse_arguments(PARSE_ARGV 1 probe "RUN" "SOURCE;ASSUME" "COMPILE;LINK")
    if(probe_RUN AND NOT ohm_probes_can_run)
        ohm_note(decided_without_running ${variable})
    endif()
    if(DEFINED ${variable})
        return()
    endif()
    if(NOT DEFINED probe_SOURCE)
        set(probe_SOURCE "${ohm_probe_source}")
    endif()
    list(JOIN probe_COMPILE " " CMAKE_REQUIRED_FLAGS)
    set(CMAKE_REQUIRED_LINK_OPTIONS ${ohm_required_link_options} ${probe_LINK})
    set(CMAKE_REQUIRED_QUIET ON)
    if(NOT probe_RUN)
        check_cxx_source_compiles("${probe_SOURCE}" ${variable}
            FAIL_REGEX "${ohm_probe_fails_on}")
        return()
    endif()
    if(ohm_probes_can_run)
        check_cxx_source_compiles("${probe_SOURCE}" ${variable}_BUILDS
            FAIL_REGEX "${ohm_probe_fails_on}")
        if(${variable}_BUILDS)
            check_cxx_source_runs("${probe_SOURCE}" ${variable})
        else()
            set(${variable} OFF CACHE INTERNAL "")
        endif()
        return()
    endif()
    if(DEFINED probe_ASSUME)
        check_cxx_source_compiles("${probe_ASSUME}" ${variable}_ASSUMED
            FAIL_REGEX "${ohm_probe_fails_on}")
        if(NOT ${variable}_ASSUMED)
            set(${variable} OFF CACHE INTERNAL "")
        endif()
    endif()
    check_cxx_source_compiles("${probe_SOURCE}" ${variable}
        FAIL_REGEX "${ohm_probe_fails_on}")
endfunction()

# Applies the compile and link options to the ohm target where the
# toolchain takes them, unless the builder's own flags already match the
# regular expression after UNLESS_BUILDER_SETS: a builder who chose a
# stack protector, or none, keeps that choice. NOT_DEBUG applies them to
# every configuration but Debug.
function(ohm_use_if_taken)
    cmake_parse_arguments(PARSE_ARGV 0 use "NOT_DEBUG" "UNLESS_BUILDER_SETS" "COMPILE;LINK")
    set(what ${use_COMPILE} ${use_LINK})
    list(REMOVE_DUPLICATES what)
    list(JOIN what " " what)
    if(DEFINED use_UNLESS_BUILDER_SETS AND
            "${ohm_builder_compile_flags} ${ohm_builder_link_flags}" MATCHES "${use_UNLESS_BUILDER_SETS}")
        ohm_note(left_to_builder "${what}")
        return()
    endif()
    string(MAKE_C_IDENTIFIER "OHM_TAKES ${what}" variable)
    ohm_probe(${variable} COMPILE ${use_COMPILE} LINK ${use_LINK})
    if(NOT ${variable})
        ohm_note(not_taken "${what}")
        return()
    endif()
    ohm_note(taken "${what}")
    set(wanted 1)
    if(use_NOT_DEBUG)
        set(wanted "$<NOT:$<CONFIG:Debug>>")
    endif()
    target_compile_options(ohm PRIVATE "$<${wanted}:${use_COMPILE}>")
    target_link_options(ohm PRIVATE "$<${wanted}:${use_LINK}>")
endfunction()

# One short summary of what the probes chose.
function(ohm_print_summary)
    foreach(kind IN ITEMS taken not_taken left_to_builder decided_without_running)
        get_property(${kind} GLOBAL PROPERTY "ohm_${kind}")
        list(JOIN ${kind} ", " ${kind})
    endforeach()
    message(STATUS "ohm: flags taken: ${taken}")
    if(not_taken)
        message(STATUS "ohm: flags the toolchain does not take: ${not_taken}")
    endif()
    if(left_to_builder)
        message(STATUS "ohm: left to the builder's own flags: ${left_to_builder}")
    endif()
    if(decided_without_running)
        message(STATUS "ohm: cross compiling without an emulator, so decided without running, "
            "which -DVARIABLE=ON or OFF overrides: ${decided_without_running}")
    endif()
endfunction()

# The linkers' own warnings count in every probe that follows.
ohm_probe(OHM_LINKER_HAS_FATAL_WARNINGS LINK LINKER:--fatal-warnings)
if(OHM_LINKER_HAS_FATAL_WARNINGS)
    set(ohm_required_link_options LINKER:--fatal-warnings)
endif()
