# ryx_add_product(<product>
#     NAME "<plug-in name>"  CODE <4-char JUCE plug-in code>
#     [FORMATS <JUCE formats>...]                 none: the configuration is a library only
#     [EXCLUDE <regex>...])                       module sources the product leaves out
#
# Builds ryx_loudness_<product> with the descriptor of the calling folder and, when FORMATS are
# given, the JUCE plug-in target ryx_<product> with its deliverables.
include_guard(GLOBAL)

function(ryx_add_product product)
    cmake_parse_arguments(ARG "" "NAME;CODE" "FORMATS;EXCLUDE" ${ARGN})
    ryx_add_loudness_library(${product}
        DESCRIPTOR_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
        EXCLUDE ${ARG_EXCLUDE})

    if(NOT ARG_FORMATS OR NOT RYX_BUILD_DELIVERABLES)
        return()
    endif()

    set(target ryx_${product})
    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_NAME}"
        COMPANY_NAME "Ryx Software"
        BUNDLE_ID "com.ryxsoftware.${product}"
        VERSION "${PROJECT_VERSION}"
        PLUGIN_MANUFACTURER_CODE RYXX
        PLUGIN_CODE ${ARG_CODE}
        FORMATS ${ARG_FORMATS}
        VST3_CATEGORIES Fx EQ Mastering
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS TRUE
        COPY_PLUGIN_AFTER_BUILD FALSE)
    # PUBLIC: the generated wrapper targets link ${target} and need the module's macros and includes.
    target_link_libraries(${target} PUBLIC ryx_loudness_${product})
    target_compile_definitions(${target} PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0)
endfunction()
