# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# How ohm is linked. The program's whole cost is starting up. A static PIE
# skips the dynamic loader and symbol lookup and still loads at a random
# address; unused sections of libstdc++ are dropped, and packed relative
# relocations make the self-relocation at start-up, the largest remaining
# cost, cheaper. Only ELF has static PIEs, and only on request
# (OHM_STATIC_PIE, which the project's presets turn on): a plain build
# links like any program of its platform, dynamically, so that a
# distribution's tools understand it and its C library's updates reach it.
# Debug builds stay dynamic for debuggers.
#
# A builder's own -static, -static-pie or -no-pie decides instead; these
# are the compiler driver's words, each with one spelling, and the last of
# -pie and -no-pie counts, as it does for the driver. So do flags that
# make code that is not position independent where the toolchain makes it
# by itself, such as -fno-PIE or dpkg's no-PIE specs
# (DEB_BUILD_MAINT_OPTIONS=hardening=-pie): those act only where neither
# -fPIE nor -pie is on the line, so ohm then adds neither.

set(ohm_builder_links "")
foreach(flag IN LISTS ohm_builder_flags)
    if(flag MATCHES "^--?static$")
        set(ohm_builder_links "statically, as your flags say (${flag})")
    elseif(ohm_builder_links MATCHES "^statically")
        # -static holds whatever follows it.
    elseif(flag STREQUAL "-static-pie")
        set(ohm_builder_links "as a static PIE, as your flags say (-static-pie)")
    elseif(flag MATCHES "^-no-?pie$")
        set(ohm_builder_links "not position independent, as your flags say (${flag})")
    elseif(flag STREQUAL "-pie" AND ohm_builder_links MATCHES "^not position")
        set(ohm_builder_links "")
    endif()
endforeach()

set(ohm_position_independent_source [[
#if !defined(__PIE__) && !defined(__pie__)
#error "not position independent"
#endif
int main() { return 0; }
]])
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND NOT ohm_builder_links)
    ohm_probe(OHM_TOOLCHAIN_COMPILES_PIE FACT WITHOUT_BUILDERS
        SOURCE "${ohm_position_independent_source}")
    ohm_probe(OHM_BUILDER_FLAGS_COMPILE_PIE FACT SOURCE "${ohm_position_independent_source}")
    if(OHM_TOOLCHAIN_COMPILES_PIE AND NOT OHM_BUILDER_FLAGS_COMPILE_PIE)
        ohm_describe(OHM_BUILDER_FLAGS_COMPILE_PIE
            "not position independent, as your flags compile no PIE" ohm_builder_links)
    else()
        ohm_default_if_taken(taken COMPILE -fPIE)
    endif()
endif()

# The configurations that are linked as a static PIE, and those that are
# linked dynamically; ohm_link_static_pie tells whether any is a static
# PIE (for the packages, and the tests' dynamic build beside it).
set(ohm_static_pie_configurations "")
set(ohm_dynamic_configurations ${ohm_configurations})
set(ohm_link_static_pie OFF)
if(NOT CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    if(OHM_STATIC_PIE)
        message(STATUS "ohm: static PIEs are ELF only, linking as usual")
    endif()
elseif(ohm_builder_links)
    foreach(configuration IN LISTS ohm_configurations)
        ohm_note_configuration("${configuration}" "linking ${ohm_builder_links}")
    endforeach()
    set(ohm_dynamic_configurations "")
elseif(OHM_STATIC_PIE AND ohm_builder_flags MATCHES "(^|;)-fsanitize=")
    message(STATUS "ohm: sanitizer runtimes need the dynamic loader, linking dynamically")
elseif(OHM_STATIC_PIE)
    ohm_probe(OHM_TAKES_STATIC_PIE RUN LINK -static-pie)
    ohm_note_flags(taken OHM_TAKES_STATIC_PIE "-static-pie" static_pie)
    if(OHM_TAKES_STATIC_PIE)
        set(ohm_dynamic_configurations "")
        foreach(configuration IN LISTS ohm_configurations)
            string(TOUPPER "${configuration}" upper)
            if(upper STREQUAL "DEBUG")
                list(APPEND ohm_dynamic_configurations "${configuration}")
            else()
                list(APPEND ohm_static_pie_configurations "${configuration}")
            endif()
        endforeach()
    endif()
endif()

if(ohm_static_pie_configurations)
    set(ohm_link_static_pie ON)
    ohm_in_configurations(static_pie_linked ${ohm_static_pie_configurations})
    target_link_options(ohm PRIVATE "$<${static_pie_linked}:-static-pie>")
    set(linked "linking as a static PIE, ${static_pie}")
    ohm_use_if_taken(CONDITION ${static_pie_linked}
        COMPILE -ffunction-sections -fdata-sections LINK LINKER:--gc-sections)
    if(OHM_TAKES_FFUNCTION_SECTIONS_FDATA_SECTIONS_GC_SECTIONS)
        string(APPEND linked ", unused sections dropped")
    endif()
    # Linkers spell packed relative relocations in one of two ways. glibc
    # applies them in a static PIE from 2.36 on, which is what a cross
    # build without an emulator goes by.
    foreach(pack_relocs IN ITEMS LINKER:-z,pack-relative-relocs LINKER:--pack-dyn-relocs=relr)
        ohm_takes_variable(variable ${pack_relocs})
        ohm_probe(${variable} RUN LINK -static-pie ${pack_relocs} ASSUME [[
#include <cstdio>
#if !defined(__GLIBC__) || __GLIBC__ < 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ < 36)
#error "glibc before 2.36 does not apply packed relocations in a static PIE"
#endif
int main() { return 0; }
]])
        string(REPLACE "LINKER:" "-Wl," spelled "${pack_relocs}")
        ohm_note_flags(taken ${variable} "${spelled}" packed)
        if(${variable})
            target_link_options(ohm PRIVATE "$<${static_pie_linked}:${pack_relocs}>")
            string(APPEND linked ", packed relocations, ${packed}")
            break()
        endif()
    endforeach()
    foreach(configuration IN LISTS ohm_static_pie_configurations)
        ohm_note_configuration("${configuration}" "${linked}")
    endforeach()
endif()

# Position independent, with -pie as the flag: the compilers' own
# default differs from toolchain to toolchain. The tests link the same way
# (ohm_pie_link_flag), so that a build log shows every program alike.
set(ohm_pie_link_flag "")
if(CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF" AND NOT ohm_builder_links)
    ohm_probe(OHM_TAKES_PIE COMPILE ${ohm_default_compile_flags} LINK -pie)
    ohm_note_flags(taken OHM_TAKES_PIE "-pie" pie)
    if(OHM_TAKES_PIE)
        set(ohm_pie_link_flag -pie)
    endif()
endif()
if(ohm_dynamic_configurations AND CMAKE_EXECUTABLE_FORMAT STREQUAL "ELF")
    set(linked "linking dynamically")
    if(ohm_pie_link_flag)
        ohm_in_configurations(dynamic ${ohm_dynamic_configurations})
        target_link_options(ohm PRIVATE "$<${dynamic}:${ohm_pie_link_flag}>")
        string(APPEND linked ", position independent, ${pie}")
    endif()
    foreach(configuration IN LISTS ohm_dynamic_configurations)
        ohm_note_configuration("${configuration}" "${linked}")
    endforeach()
endif()

# MinGW links its C++ runtime in, so that ohm.exe needs no DLL beyond
# Windows' own; the Windows check takes the same option.
set(ohm_static_runtime "")
if(MINGW)
    ohm_probe(OHM_TAKES_STATIC LINK -static)
    ohm_note_flags(taken OHM_TAKES_STATIC "-static" static)
    if(OHM_TAKES_STATIC)
        set(ohm_static_runtime -static)
        target_link_options(ohm PRIVATE ${ohm_static_runtime})
        foreach(configuration IN LISTS ohm_configurations)
            ohm_note_configuration("${configuration}" "linking its runtime in, ${static}")
        endforeach()
    endif()
endif()

# ohm_add_dynamic_twin(): where ohm is a static PIE, the target ohm_dynamic,
# made once for all who need it: the same source compiled the same way,
# linked dynamically and position independent, as a plain build or a
# distribution links ohm. The locale test runs it, since a static C++
# runtime knows only the C locale, and the RPM holds it.
function(ohm_add_dynamic_twin)
    if(TARGET ohm_dynamic)
        return()
    endif()
    add_executable(ohm_dynamic ${PROJECT_SOURCE_DIR}/src/ohm.cpp)
    target_compile_options(ohm_dynamic PRIVATE $<TARGET_PROPERTY:ohm,COMPILE_OPTIONS>)
    target_compile_definitions(ohm_dynamic PRIVATE $<TARGET_PROPERTY:ohm,COMPILE_DEFINITIONS>)
    target_link_options(ohm_dynamic PRIVATE ${ohm_pie_link_flag})
    set_target_properties(ohm_dynamic PROPERTIES
        OUTPUT_NAME ohm RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/dynamic)
endfunction()
