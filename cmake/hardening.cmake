# SPDX-License-Identifier: MIT
# Copyright (c) 2026 The ohm authors
#
# The hardening the project declares for each platform it is built for, in
# one table, and the static PIE. OHM_HARDENING puts a platform's set on
# ohm's own compile and link lines, after the builder's flags; a toolchain
# that refuses a flag stops the build with its own error, and
# tests/binary/check_hardening.sh checks the built program against the
# same rows, which configure writes to ohm-protections.txt. Nothing here
# is probed, so nothing cached outlives a failed configure.

if(MINGW)
    set(ohm_platform windows)
elseif(NOT CMAKE_SYSTEM_NAME STREQUAL "Linux")
    set(ohm_platform "")
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|amd64|AMD64|i[3-6]86|x86)$")
    set(ohm_platform linux-x86)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64|ARM64)$")
    set(ohm_platform linux-arm64)
else()
    set(ohm_platform linux-other)
endif()

# A row: the protection, the platforms it is declared for, the flags that
# turn it on (COMPILE, LINK) and off again (OFF_COMPILE, OFF_LINK, for the
# checker's fixtures), what a program without it lacks, as the checker
# says it, and how the checker sees it (EVIDENCE: a kind the checker
# knows, and its arguments). NEEDS names a row without which this one is
# lacking too.
set(ohm_protections "")
function(ohm_protection name)
    cmake_parse_arguments(PARSE_ARGV 1 row "" "NEEDS"
        "PLATFORMS;COMPILE;LINK;OFF_COMPILE;OFF_LINK;LACKING;EVIDENCE")
    if(NOT ohm_platform IN_LIST row_PLATFORMS)
        return()
    endif()
    foreach(field IN ITEMS COMPILE LINK OFF_COMPILE OFF_LINK LACKING EVIDENCE NEEDS)
        set(ohm_protection_${name}_${field} "${row_${field}}" PARENT_SCOPE)
    endforeach()
    list(APPEND ohm_protections ${name})
    set(ohm_protections "${ohm_protections}" PARENT_SCOPE)
endfunction()

set(ohm_linux linux-x86 linux-arm64 linux-other)
ohm_protection(StackProtector PLATFORMS ${ohm_linux}
    COMPILE -fstack-protector-strong OFF_COMPILE -fno-stack-protector
    LACKING -fstack-protector-strong
    EVIDENCE switch "-f(no-)?stack-protector(-[a-z]+)?" "-fstack-protector-(strong|all)")
# MinGW links the stack protector's runtime in when the link is told.
ohm_protection(StackProtector PLATFORMS windows
    COMPILE -fstack-protector-strong OFF_COMPILE -fno-stack-protector
    LINK -fstack-protector-strong OFF_LINK -fno-stack-protector
    LACKING "stack protector runtime"
    EVIDENCE pe-symbol __stack_chk_fail)
# Windows probes the pages of a large stack allocation itself.
ohm_protection(StackClashProtection PLATFORMS ${ohm_linux}
    COMPILE -fstack-clash-protection OFF_COMPILE -fno-stack-clash-protection
    LACKING -fstack-clash-protection
    EVIDENCE switch "-f(no-)?stack-clash-protection" "-fstack-clash-protection")
ohm_protection(ControlFlowProtection PLATFORMS linux-x86
    COMPILE -fcf-protection OFF_COMPILE -fcf-protection=none
    LACKING -fcf-protection
    EVIDENCE switch "-f(no-)?cf-protection(=.*)?" "-fcf-protection(=full)?")
# MinGW records no switches, but a function that may be called indirectly,
# as main is, starts with endbr.
ohm_protection(ControlFlowProtection PLATFORMS windows
    COMPILE -fcf-protection OFF_COMPILE -fcf-protection=none
    LACKING "-fcf-protection (main does not start with endbr64)"
    EVIDENCE pe-main-starts-with "endbr(64|32)")
ohm_protection(BranchProtection PLATFORMS linux-arm64
    COMPILE -mbranch-protection=standard OFF_COMPILE -mbranch-protection=none
    LACKING -mbranch-protection=standard
    EVIDENCE switch "-mbranch-protection=.*" "-mbranch-protection=standard")
# The highest level that gives no warning: GCC before 12 lacks what level
# 3 needs, and glibc warns that it treats 3 as 2 there. Undefined first, in
# -Wp, after every other definition, so that one of the builder's own
# gives no warning. It needs the optimiser, as the fixtures' OFF shows.
# MinGW-w64's headers fortify none of the calls ohm makes.
set(ohm_fortify_level $<IF:$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,12>>,2,3>)
ohm_protection(FortifySource PLATFORMS ${ohm_linux}
    COMPILE -Wp,-U_FORTIFY_SOURCE,-D_FORTIFY_SOURCE=${ohm_fortify_level} OFF_COMPILE -O0
    LACKING _FORTIFY_SOURCE
    EVIDENCE fortified)
ohm_protection(PositionIndependentExecutable PLATFORMS ${ohm_linux}
    COMPILE -fPIE LINK -pie OFF_LINK -no-pie
    LACKING "position-independent executable"
    EVIDENCE readelf --dynamic "FLAGS_1.* PIE")
ohm_protection(Relro PLATFORMS ${ohm_linux}
    LINK -Wl,-z,relro OFF_LINK -Wl,-z,norelro
    LACKING "RELRO segment"
    EVIDENCE readelf --program-headers GNU_RELRO)
ohm_protection(BindNow PLATFORMS ${ohm_linux}
    LINK -Wl,-z,now OFF_LINK -Wl,-z,lazy
    LACKING "immediate binding (full RELRO)"
    EVIDENCE readelf --dynamic BIND_NOW)
# The flags column must not hold E; GNU ld prints the alignment after it
# as 0x10, lld as 0.
ohm_protection(NonExecutableStack PLATFORMS ${ohm_linux}
    LINK -Wl,-z,noexecstack OFF_LINK -Wl,-z,execstack
    LACKING "non-executable stack"
    EVIDENCE readelf --program-headers "GNU_STACK( +0x[0-9a-f]+){5} +RW +(0x)?[0-9a-f]+$")
ohm_protection(Aslr PLATFORMS windows
    LINK -Wl,--dynamicbase OFF_LINK -Wl,--disable-dynamicbase
    LACKING "ASLR (DYNAMIC_BASE)"
    EVIDENCE pe-header DYNAMIC_BASE)
ohm_protection(HighEntropyAslr PLATFORMS windows NEEDS Aslr
    LINK -Wl,--high-entropy-va OFF_LINK -Wl,--disable-high-entropy-va
    LACKING "high-entropy ASLR (HIGH_ENTROPY_VA)"
    EVIDENCE pe-header HIGH_ENTROPY_VA)
ohm_protection(Dep PLATFORMS windows
    LINK -Wl,--nxcompat OFF_LINK -Wl,--disable-nxcompat
    LACKING "DEP (NX_COMPAT)"
    EVIDENCE pe-header NX_COMPAT)

# The static PIE skips the dynamic loader and its symbol lookup, which is
# most of what starting ohm costs, and still loads at a random address;
# Debian's C library has one for these platforms only. Packed relocations
# bought it no start-up time that bench/run.py could measure.
set(ohm_static_pie OFF)
if(OHM_STATIC_PIE AND ohm_platform MATCHES "^linux-(x86|arm64)$")
    set(ohm_static_pie ON)
elseif(OHM_STATIC_PIE)
    message(STATUS "ohm: no static PIE on ${CMAKE_SYSTEM_NAME} ${CMAKE_SYSTEM_PROCESSOR}: "
        "ohm links as its platform's programs do")
endif()

# ohm_write_protections(FILE): what the checker requires of a program
# built with this platform's set, one protection a line: what a program
# without it lacks, then its evidence, tab-separated.
function(ohm_write_protections file)
    set(rows "")
    foreach(protection IN LISTS ohm_protections)
        list(JOIN ohm_protection_${protection}_EVIDENCE "\t" evidence)
        string(APPEND rows "${ohm_protection_${protection}_LACKING}\t${evidence}\n")
    endforeach()
    file(WRITE "${file}" "${rows}")
endfunction()

if(OHM_HARDENING AND NOT ohm_protections)
    message(STATUS "ohm: no hardening is declared for ${CMAKE_SYSTEM_NAME} "
        "${CMAKE_SYSTEM_PROCESSOR} with ${CMAKE_CXX_COMPILER_ID}: ohm is built without")
elseif(OHM_HARDENING)
    set(ohm_protections_file "${PROJECT_BINARY_DIR}/ohm-protections.txt")
    ohm_write_protections("${ohm_protections_file}")
endif()

# ohm_harden(TARGET STATIC): the declared set, where OHM_HARDENING asks,
# and the static PIE, where OHM_STATIC_PIE asks and STATIC allows. GCC
# records its switches, which the checker reads; Clang would record paths
# too, and the program would change with the folder it is built in.
function(ohm_harden target static)
    set(compile "")
    set(link "")
    if(OHM_HARDENING)
        foreach(protection IN LISTS ohm_protections)
            list(APPEND compile ${ohm_protection_${protection}_COMPILE})
            list(APPEND link ${ohm_protection_${protection}_LINK})
        endforeach()
        if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND ohm_platform MATCHES "^linux-")
            list(APPEND compile -frecord-gcc-switches)
        endif()
    endif()
    if(ohm_static_pie AND static)
        list(REMOVE_ITEM link -pie)
        list(APPEND compile -fPIE -ffunction-sections -fdata-sections)
        list(APPEND link -static-pie -Wl,--gc-sections)
    endif()
    # SHELL: keeps each flag as given, where CMake would drop one that
    # another target option repeats.
    list(TRANSFORM compile PREPEND SHELL:)
    list(TRANSFORM link PREPEND SHELL:)
    target_compile_options(${target} PRIVATE ${compile})
    target_link_options(${target} PRIVATE ${link})
endfunction()
