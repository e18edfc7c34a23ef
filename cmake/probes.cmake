# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# Flag probes. Flags outside the language standard differ from toolchain to
# toolchain, and many tools only warn about a flag they ignore, so a flag
# counts as taken only if a program builds and links with it without a
# single diagnostic. CMake's check modules do the work; the helpers here
# add that rule, run every probe in the C locale, and note every decision
# for the summary that configure prints at the end.
#
# Every probe's result is a cache variable, named OHM_TAKES_<FLAGS> for
# what the toolchain takes, OHM_TOOLCHAIN_<FACT> for what it does without
# any flags, and OHM_BUILDER_FLAGS_<FACT>_<CONFIGURATION> for what the
# builder's own flags do. As with any check result, a builder who
# sets one overrides the probe, and the summary names it as their choice.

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

# Only natively or under the toolchain's emulator can what is built run: a
# cross build without one decides its probes without running, and runs no
# process tests.
set(ohm_builds_can_run ON)
if(CMAKE_CROSSCOMPILING AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    set(ohm_builds_can_run OFF)
endif()

# The configurations this build makes, each with flags of its own. A build
# without a build type makes one, with none of CMake's per-configuration
# flags, named here for the summary.
get_property(ohm_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(ohm_multi_config)
    set(ohm_configurations ${CMAKE_CONFIGURATION_TYPES})
elseif(CMAKE_BUILD_TYPE)
    set(ohm_configurations "${CMAKE_BUILD_TYPE}")
else()
    set(ohm_configurations "no build type")
endif()

# The builder's own compile and link flags, in the order they reach the
# command line, every configuration's included. Only the compiler driver's
# own words for how to link (-static, -no-pie) and for the language
# standard (-std=) are read from them: those have one spelling each.
set(ohm_builder_flags "${CMAKE_CXX_FLAGS} ${CMAKE_EXE_LINKER_FLAGS}")
foreach(configuration IN LISTS ohm_configurations)
    string(TOUPPER "${configuration}" configuration)
    foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
        if(DEFINED ${flags}_${configuration})
            string(APPEND ohm_builder_flags " ${${flags}_${configuration}}")
        endif()
    endforeach()
endforeach()
separate_arguments(ohm_builder_flags UNIX_COMMAND "${ohm_builder_flags}")

# A project include's definitions and options reach ohm's command line as
# the builder's flags do, so they count among them.
get_directory_property(ohm_directory_definitions COMPILE_DEFINITIONS)
list(TRANSFORM ohm_directory_definitions PREPEND -D)
get_directory_property(ohm_directory_options COMPILE_OPTIONS)

# Probe results stay in the cache from one configure to the next, and a
# builder who gives a build folder other flags, another compiler or
# another emulator later would have results that answer for the old ones.
# So they are dropped whenever what they were found with changes; a
# builder's own settings of them stay.
set(ohm_emulator "")
if(DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
    set(ohm_emulator "${CMAKE_CROSSCOMPILING_EMULATOR}")
endif()
string(SHA256 ohm_probe_inputs "${CMAKE_CXX_COMPILER};${CMAKE_CXX_COMPILER_VERSION};\
${ohm_emulator};${ohm_builder_flags};${ohm_directory_definitions};${ohm_directory_options}")
get_property(ohm_previous_probe_inputs CACHE OHM_PROBE_INPUTS PROPERTY VALUE)
if(NOT ohm_probe_inputs STREQUAL ohm_previous_probe_inputs)
    get_cmake_property(cached CACHE_VARIABLES)
    foreach(variable IN LISTS cached)
        get_property(type CACHE ${variable} PROPERTY TYPE)
        if(variable MATCHES "^OHM_(TAKES|TOOLCHAIN|BUILDER_FLAGS)_" AND type STREQUAL "INTERNAL")
            unset(${variable} CACHE)
        endif()
    endforeach()
    set(OHM_PROBE_INPUTS "${ohm_probe_inputs}" CACHE INTERNAL
        "A hash of what the probes' results were found with")
endif()

# Notes a decision for the summary: KIND is defaults, taken, not_taken,
# set_by_builder or decided_without_running.
function(ohm_note kind what)
    set_property(GLOBAL APPEND PROPERTY "ohm_${kind}" "${what}")
endfunction()

# Sets RESULT to whether the builder set the probe's VARIABLE: check
# results are cache variables of type INTERNAL, the builder's are not.
function(ohm_set_by_builder variable result)
    get_property(type CACHE ${variable} PROPERTY TYPE)
    if(DEFINED CACHE{${variable}} AND NOT type STREQUAL "INTERNAL")
        set(${result} ON PARENT_SCOPE)
    else()
        set(${result} OFF PARENT_SCOPE)
    endif()
endfunction()

# Sets RESULT to WHAT a probe decided, with the variable that overrides
# it, named as the builder's choice where they set it.
function(ohm_describe variable what result)
    ohm_set_by_builder(${variable} builders)
    if(builders)
        set(${result} "${what} (as you set ${variable}=${${variable}})" PARENT_SCOPE)
    else()
        set(${result} "${what} (${variable})" PARENT_SCOPE)
    endif()
endfunction()

# Notes for the summary whether the flags WHAT were taken (as KIND,
# "taken" or "defaults"), refused by the toolchain, or chosen either way by
# the builder through VARIABLE, and sets RESULT as ohm_describe does.
function(ohm_note_flags kind variable what result)
    ohm_describe(${variable} "${what}" described)
    ohm_set_by_builder(${variable} builders)
    if(builders)
        ohm_note(set_by_builder "${described}")
    elseif(${variable})
        ohm_note(${kind} "${described}")
    else()
        ohm_note(not_taken "${described}")
    endif()
    set(${result} "${described}" PARENT_SCOPE)
endfunction()

# Sets VARIABLE to whether the toolchain takes the compile and link options
# that follow COMPILE and LINK, and the definitions after DEFINE, on top of
# those in ohm_required_link_options, building SOURCE (by default a small
# program that needs relocating). The options stand before the builder's
# own flags, as ohm's defaults do; with AFTER_BUILDERS after them, as a
# target's own options do; with WITHOUT_BUILDERS the builder's flags are
# left out, to see what the toolchain does by itself. CONFIGURATION
# chooses whose per-configuration flags go with the builder's own; by
# default Debug's, as CMake's checks do.
#
# With FACT, SOURCE tells a fact of the flags by whether its #error
# fires, so diagnostics do not count; a program that does not build
# without that #error either is a configure error, never a "no".
#
# With RUN, the program must also run: a linker may write a start-up that
# the C library cannot carry out. Where nothing can run, the program is
# only built and, with ASSUME, the source given there must also compile
# (a check of the target C library's version, say); the summary says so.
# Setting VARIABLE in the cache overrides the probe.
function(ohm_probe variable)
    cmake_parse_arguments(PARSE_ARGV 1 probe "RUN;FACT;AFTER_BUILDERS;WITHOUT_BUILDERS"
        "SOURCE;ASSUME;CONFIGURATION" "COMPILE;LINK;DEFINE")
    ohm_set_by_builder(${variable} builders)
    if(builders)
        return()
    endif()
    if(probe_RUN AND NOT ohm_builds_can_run)
        ohm_note(decided_without_running ${variable})
    endif()
    if(DEFINED ${variable})
        return()
    endif()
    if(NOT DEFINED probe_SOURCE)
        set(probe_SOURCE "${ohm_probe_source}")
    endif()
    if(NOT DEFINED probe_CONFIGURATION)
        set(probe_CONFIGURATION Debug)
    endif()
    set(fail_regex FAIL_REGEX "${ohm_probe_fails_on}")
    if(probe_FACT)
        set(fail_regex "")
    endif()
    # A configuration's flags go in Debug's place, the one configuration
    # every generator's probe project has, whatever the builder named
    # theirs.
    set(CMAKE_TRY_COMPILE_CONFIGURATION Debug)
    string(TOUPPER "${probe_CONFIGURATION}" upper)
    foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS)
        set(${flags}_DEBUG "")
        if(DEFINED ${flags}_${upper})
            set(${flags}_DEBUG "${${flags}_${upper}}")
        endif()
    endforeach()
    if(probe_WITHOUT_BUILDERS)
        foreach(flags IN ITEMS CMAKE_CXX_FLAGS CMAKE_EXE_LINKER_FLAGS
                CMAKE_CXX_FLAGS_DEBUG CMAKE_EXE_LINKER_FLAGS_DEBUG)
            set(${flags} "")
        endforeach()
    endif()
    set(CMAKE_REQUIRED_FLAGS "")
    if(probe_AFTER_BUILDERS)
        list(JOIN probe_COMPILE " " after)
        string(APPEND CMAKE_CXX_FLAGS_DEBUG " ${after}")
    else()
        list(JOIN probe_COMPILE " " CMAKE_REQUIRED_FLAGS)
    endif()
    set(CMAKE_REQUIRED_DEFINITIONS ${probe_DEFINE})
    set(CMAKE_REQUIRED_LINK_OPTIONS ${ohm_required_link_options} ${probe_LINK})
    set(CMAKE_REQUIRED_QUIET ON)

    # As CMake's own flag checks do, so that a diagnostic reads the same in
    # every language; put back as it was, unset where it was unset.
    set(locale_variables LC_ALL LC_MESSAGES LANG)
    foreach(name IN LISTS locale_variables)
        if(DEFINED ENV{${name}})
            set(saved_${name} "$ENV{${name}}")
        endif()
        set(ENV{${name}} C)
    endforeach()

    if(NOT probe_RUN)
        check_cxx_source_compiles("${probe_SOURCE}" ${variable} ${fail_regex})
    elseif(ohm_builds_can_run)
        check_cxx_source_compiles("${probe_SOURCE}" ${variable}_BUILDS ${fail_regex})
        if(${variable}_BUILDS)
            check_cxx_source_runs("${probe_SOURCE}" ${variable})
        else()
            set(${variable} OFF CACHE INTERNAL "")
        endif()
    else()
        if(DEFINED probe_ASSUME)
            check_cxx_source_compiles("${probe_ASSUME}" ${variable}_ASSUMED ${fail_regex})
            if(NOT ${variable}_ASSUMED)
                set(${variable} OFF CACHE INTERNAL "")
            endif()
        endif()
        check_cxx_source_compiles("${probe_SOURCE}" ${variable} ${fail_regex})
    endif()
    if(probe_FACT AND NOT ${variable})
        string(REGEX REPLACE "#error[^\n]*" "" without_error "${probe_SOURCE}")
        separate_arguments(required_flags UNIX_COMMAND "${CMAKE_REQUIRED_FLAGS}")
        try_compile(builds SOURCE_FROM_CONTENT probe.cxx "${without_error}"
            COMPILE_DEFINITIONS ${required_flags} ${CMAKE_REQUIRED_DEFINITIONS}
            LINK_OPTIONS ${CMAKE_REQUIRED_LINK_OPTIONS}
            OUTPUT_VARIABLE output)
        if(NOT builds)
            unset(${variable} CACHE)
            string(REGEX MATCH "[^\n]*(error|Error)[^\n]*" why "${output}")
            string(STRIP "${why}" why)
            message(FATAL_ERROR "ohm: cannot build a program with your flags for "
                "${probe_CONFIGURATION} to tell ${variable}: ${why}")
        endif()
    endif()

    foreach(name IN LISTS locale_variables)
        if(DEFINED saved_${name})
            set(ENV{${name}} "${saved_${name}}")
        else()
            unset(ENV{${name}})
        endif()
    endforeach()
endfunction()

# The cache variable that holds whether the toolchain takes FLAGS.
function(ohm_takes_variable result)
    string(REGEX REPLACE "LINKER:|-Wl," "" flags "${ARGN}")
    string(MAKE_C_IDENTIFIER "OHM_TAKES ${flags}" variable)
    string(REGEX REPLACE "_+" "_" variable "${variable}")
    string(TOUPPER "${variable}" variable)
    string(REGEX REPLACE "_$" "" variable "${variable}")
    set(${result} ${variable} PARENT_SCOPE)
endfunction()

# ohm's defaults, which stand on the command line before the builder's own
# flags: compile flags, and link flags in the compiler driver's spelling
# (-Wl,), as the builder's own are.
set(ohm_default_compile_flags "")
set(ohm_default_link_flags "")

# Sets RESULT to whether the toolchain takes the COMPILE and LINK flags
# together, and notes the decision for the summary, as KIND if taken.
function(ohm_flags_taken result kind)
    cmake_parse_arguments(PARSE_ARGV 2 flags "" "" "COMPILE;LINK")
    set(what ${flags_COMPILE} ${flags_LINK})
    list(REMOVE_DUPLICATES what)
    list(JOIN what " " what)
    ohm_takes_variable(variable ${what})
    ohm_probe(${variable} COMPILE ${flags_COMPILE} LINK ${flags_LINK})
    string(REPLACE "LINKER:" "-Wl," what "${what}")
    ohm_note_flags(${kind} ${variable} "${what}" described)
    set(${result} ${${variable}} PARENT_SCOPE)
endfunction()

# Makes COMPILE and LINK defaults of every target of ohm's where the
# toolchain takes them, and sets RESULT to whether it does. They stand
# before the builder's own flags, so that a builder who chose otherwise,
# in any spelling, has the last word, as compilers and linkers always give
# it.
function(ohm_default_if_taken result)
    cmake_parse_arguments(PARSE_ARGV 1 default "" "" "COMPILE;LINK")
    ohm_flags_taken(taken defaults COMPILE ${default_COMPILE} LINK ${default_LINK})
    set(${result} ${taken} PARENT_SCOPE)
    if(NOT taken)
        return()
    endif()
    list(APPEND ohm_default_compile_flags ${default_COMPILE})
    list(APPEND ohm_default_link_flags ${default_LINK})
    set(ohm_default_compile_flags "${ohm_default_compile_flags}" PARENT_SCOPE)
    set(ohm_default_link_flags "${ohm_default_link_flags}" PARENT_SCOPE)
endfunction()

# Gives the ohm target the COMPILE and LINK options where the toolchain
# takes them, in the configurations that the generator expression
# CONDITION selects (all by default). For what a builder has no reason to
# choose otherwise, such as dropping unused sections.
function(ohm_use_if_taken)
    cmake_parse_arguments(PARSE_ARGV 0 use "" "CONDITION" "COMPILE;LINK")
    ohm_flags_taken(taken taken COMPILE ${use_COMPILE} LINK ${use_LINK})
    if(NOT taken)
        return()
    endif()
    if(NOT DEFINED use_CONDITION)
        set(use_CONDITION 1)
    endif()
    target_compile_options(ohm PRIVATE "$<${use_CONDITION}:${use_COMPILE}>")
    target_link_options(ohm PRIVATE "$<${use_CONDITION}:${use_LINK}>")
endfunction()

# Sets RESULT to a generator expression that is 1 in the configurations
# listed after it and 0 in the others.
function(ohm_in_configurations result)
    if(ohm_multi_config)
        list(JOIN ARGN "," listed)
        set(${result} "$<CONFIG:${listed}>" PARENT_SCOPE)
    elseif(ARGN)
        set(${result} 1 PARENT_SCOPE)
    else()
        set(${result} 0 PARENT_SCOPE)
    endif()
endfunction()

# Notes what the configuration CONFIGURATION gets, for the summary.
function(ohm_note_configuration configuration what)
    set_property(GLOBAL APPEND PROPERTY "ohm_configuration_${configuration}" "${what}")
    set_property(GLOBAL APPEND PROPERTY ohm_noted_configurations "${configuration}")
endfunction()

# Appends the decisions noted as KIND under HEADING, one a line, to the
# list named SUMMARY.
function(ohm_summarise_decisions summary kind heading)
    get_property(entries GLOBAL PROPERTY "ohm_${kind}")
    list(REMOVE_DUPLICATES entries)
    if(entries)
        list(APPEND ${summary} "${heading}:")
        foreach(entry IN LISTS entries)
            list(APPEND ${summary} "  ${entry}")
        endforeach()
    endif()
    set(${summary} "${${summary}}" PARENT_SCOPE)
endfunction()

# The summary: what each configuration gets, then every decision with the
# variable that overrides it, every line true of the program as built.
# Printed, and kept in ohm-summary.txt in the build folder, which a
# configure run with CMake's messages turned down leaves there too.
function(ohm_print_summary)
    set(lines "")
    get_property(configurations GLOBAL PROPERTY ohm_noted_configurations)
    list(REMOVE_DUPLICATES configurations)
    foreach(configuration IN LISTS configurations)
        get_property(what GLOBAL PROPERTY "ohm_configuration_${configuration}")
        list(JOIN what ", " what)
        list(APPEND lines "${configuration}: ${what}")
    endforeach()
    ohm_summarise_decisions(lines defaults
        "defaults, which your own flags override where they say otherwise")
    ohm_summarise_decisions(lines taken "flags taken")
    ohm_summarise_decisions(lines not_taken "flags the toolchain does not take")
    ohm_summarise_decisions(lines set_by_builder "as you set them")
    ohm_summarise_decisions(lines decided_without_running
        "cross compiling without an emulator, so decided without running")
    list(APPEND lines "-DVARIABLE=ON or OFF overrides the decision named with it")
    set(text "")
    foreach(line IN LISTS lines)
        message(STATUS "ohm: ${line}")
        string(APPEND text "${line}\n")
    endforeach()
    file(WRITE "${PROJECT_BINARY_DIR}/ohm-summary.txt" "${text}")
endfunction()

# The linkers' own warnings count in every probe that follows.
set(ohm_required_link_options "")
ohm_probe(OHM_TAKES_FATAL_WARNINGS LINK LINKER:--fatal-warnings)
if(OHM_TAKES_FATAL_WARNINGS)
    set(ohm_required_link_options LINKER:--fatal-warnings)
endif()
