# Build speed for our own C++ targets: unity builds and shared precompiled headers.
#
# Most of the time a translation unit of ours takes goes into parsing JUCE's headers, so
#   - every library and test executable is a unity build: its .cpp files are compiled in
#     batches of RYX_UNITY_BATCH_SIZE, each batch one translation unit;
#   - every such target uses one precompiled header of JUCE, GoogleTest and the standard
#     library, built once per kind of target (position-independent libraries, executables)
#     and reused by all targets of that kind.
#
# A new target joins both with one call after it is made:
#     ryx_fast_target(<target> LIBRARY)   a library of ours, made position-independent with
#                                         hidden visibility (what plug-ins need)
#     ryx_fast_target(<target> TEST)      a test executable or a library linked only into tests;
#                                         it gets GoogleTest, which is in its precompiled header
# Sources in a unity batch share one translation unit: names in anonymous namespaces and
# file-static helpers must be unique to their file, macros are #undef'd at the end of the file
# that defines them, and no file says `using namespace` at file scope. A source that cannot
# share (generated data, code that needs other flags) sets SKIP_UNITY_BUILD_INCLUSION.
include_guard(GLOBAL)

set(RYX_UNITY_BATCH_SIZE 12 CACHE STRING "Sources per unity translation unit of our targets (0: one per target)")
option(RYX_PRECOMPILED_HEADERS "Precompile JUCE's and GoogleTest's headers for our targets" ON)

set(ryx_pch_common
    <juce_audio_utils/juce_audio_utils.h>
    <juce_dsp/juce_dsp.h>
    <juce_opengl/juce_opengl.h>
    <algorithm>
    <array>
    <atomic>
    <cmath>
    <cstdint>
    <functional>
    <limits>
    <map>
    <memory>
    <mutex>
    <optional>
    <string>
    <vector>)

# The precompiled headers live in two holder targets, each compiling one empty file with the
# flags of its kind; every other target of the kind reuses the holder's header, so a target of
# a kind must have the holder's compile flags and definitions: link ryx_juce (or a library that
# does) and call ryx_own_target (warnings, sanitizers); ryx_fast_target adds the rest.
function(ryx_make_pch_holder name kind)
    set(source "${CMAKE_BINARY_DIR}/generated/pch/${name}.cpp")
    if(NOT EXISTS "${source}")
        file(WRITE "${source}" "// Holds a precompiled header; compiles to nothing.\n")
    endif()
    add_library(${name} STATIC "${source}")
    target_link_libraries(${name} PRIVATE ryx_juce ryx_warnings ryx_sanitizers)
    if(kind STREQUAL "LIBRARY")
        set_target_properties(${name} PROPERTIES
            POSITION_INDEPENDENT_CODE ON
            VISIBILITY_INLINES_HIDDEN ON
            CXX_VISIBILITY_PRESET hidden)
        target_precompile_headers(${name} PRIVATE ${ryx_pch_common})
    else()
        if(NOT TARGET GTest::gtest)
            find_package(GTest CONFIG REQUIRED)
        endif()
        target_link_libraries(${name} PRIVATE GTest::gtest GTest::gmock)
        target_precompile_headers(${name} PRIVATE ${ryx_pch_common} <gtest/gtest.h> <gmock/gmock.h>)
    endif()
endfunction()

function(ryx_fast_target target kind)
    if(NOT kind MATCHES "^(LIBRARY|TEST)$")
        message(FATAL_ERROR "ryx_fast_target(${target} ${kind}): kind is LIBRARY or TEST")
    endif()
    if(RYX_UNITY_BATCH_SIZE GREATER_EQUAL 0)
        set_target_properties(${target} PROPERTIES
            UNITY_BUILD ON
            UNITY_BUILD_MODE BATCH
            UNITY_BUILD_BATCH_SIZE ${RYX_UNITY_BATCH_SIZE})
        # In a unity batch every source is an included file, and GCC warns about anonymous-
        # namespace bases (test fixtures) in included files as it would in a header.
        target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
    endif()
    if(kind STREQUAL "LIBRARY")
        set_target_properties(${target} PROPERTIES
            POSITION_INDEPENDENT_CODE ON
            VISIBILITY_INLINES_HIDDEN ON
            CXX_VISIBILITY_PRESET hidden)
    else()
        if(NOT TARGET GTest::gtest)
            find_package(GTest CONFIG REQUIRED)
        endif()
        target_link_libraries(${target} PRIVATE GTest::gtest GTest::gmock)
    endif()
    if(NOT RYX_PRECOMPILED_HEADERS)
        return()
    endif()
    string(TOLOWER "ryx_pch_${kind}" holder)
    if(NOT TARGET ${holder})
        ryx_make_pch_holder(${holder} ${kind})
    endif()
    target_precompile_headers(${target} REUSE_FROM ${holder})
endfunction()
