# ryx_add_product(<product>
#     NAME "<plug-in name>"  CODE <4-char JUCE plug-in code>
#     [FORMATS <JUCE formats>...]                 none: the configuration is a library only
#     [EXCLUDE <regex>...])                       module sources the product leaves out
#
# Builds ryx_loudness_<product> with the descriptor of the calling folder and, when FORMATS are
# given, the JUCE plug-in target ryx_<product> with its deliverables.
include_guard(GLOBAL)

# The standalone programs' application object needs JUCE's standalone wrapper: it is compiled
# into the Standalone deliverables only, never into a library.
set(RYX_STANDALONE_APP_SOURCE "standalone/LoudnessStandaloneFilterApp.cpp")

function(ryx_add_product product)
    cmake_parse_arguments(ARG "" "NAME;CODE" "FORMATS;EXCLUDE" ${ARGN})
    string(REPLACE "." "\\." app_pattern "^${RYX_STANDALONE_APP_SOURCE}$")
    ryx_add_loudness_library(${product}
        DESCRIPTOR_DIR "${CMAKE_CURRENT_SOURCE_DIR}"
        EXCLUDE ${ARG_EXCLUDE} "${app_pattern}")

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
    target_compile_definitions(${target} PUBLIC JUCE_VST3_CAN_REPLACE_VST2=0
                                                JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP=1)
    if("Standalone" IN_LIST ARG_FORMATS)
        set(app "${RYX_MODULE_DIR}/${RYX_STANDALONE_APP_SOURCE}")
        target_sources(${target}_Standalone PRIVATE "${app}")
        # Our warnings for our file only: the target also compiles JUCE's wrapper sources.
        get_target_property(warnings ryx_warnings INTERFACE_COMPILE_OPTIONS)
        set_source_files_properties("${app}" PROPERTIES COMPILE_OPTIONS "${warnings}")
    endif()
endfunction()

# ryx_add_aax_bundle(<product> NAME "<plug-in name>")
#
# With RYX_BUILD_DELIVERABLES, builds ryx_<product>_AAX: our AAX layer (aax/) linked with
# ryx_loudness_<product> into <name>.aaxplugin/Contents/x86_64-linux/<name>.so, exporting the
# layer's seven entry points and nothing else. JUCE builds no AAX wrapper here. Call it after
# ryx_add_product: juce_add_plugin would take an existing ryx_<product>_AAX for its own.
function(ryx_add_aax_bundle product)
    cmake_parse_arguments(ARG "" "NAME" "" ${ARGN})
    if(NOT RYX_BUILD_DELIVERABLES)
        return()
    endif()
    set(layer "${PROJECT_SOURCE_DIR}/aax")
    file(GLOB sources CONFIGURE_DEPENDS "${layer}/*.cpp")
    set(target ryx_${product}_AAX)
    add_library(${target} MODULE ${sources})
    target_link_libraries(${target} PRIVATE ryx_loudness_${product})
    ryx_own_target(${target})
    ryx_fast_target(${target} LIBRARY)
    target_compile_definitions(${target} PRIVATE
        RYX_AAX_BUILDING_BUNDLE=1 "RYX_AAX_EFFECT_ID=\"com.ryxsoftware.${product}\"")
    target_link_options(${target} PRIVATE
        "LINKER:--version-script=${layer}/LoudnessAaxExports.map" "LINKER:-z,defs")
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        OUTPUT_NAME "${ARG_NAME}"
        LIBRARY_OUTPUT_DIRECTORY
            "${CMAKE_CURRENT_BINARY_DIR}/${target}_artefacts/${ARG_NAME}.aaxplugin/Contents/x86_64-linux"
        LINK_DEPENDS "${layer}/LoudnessAaxExports.map"
        CXX_VISIBILITY_PRESET hidden
        VISIBILITY_INLINES_HIDDEN ON)
endfunction()
