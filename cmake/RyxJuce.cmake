# The JUCE modules, compiled once into one static library that every target links.
# Its configuration macros are re-exported so every consumer sees the same ones.
add_library(ryx_juce STATIC)
target_link_libraries(ryx_juce
    PRIVATE
        juce::juce_audio_utils
        juce::juce_audio_processors
        juce::juce_audio_formats
        juce::juce_audio_devices
        juce::juce_dsp
        juce::juce_opengl
        juce::juce_gui_extra
        juce::pkgconfig_JUCE_IMG_LINUX_DEPS
    PUBLIC
        juce::juce_recommended_config_flags
        PkgConfig::RYX_CODECS
        # URL streams (the update check) go through libcurl.
        juce::pkgconfig_JUCE_CURL_LINUX_DEPS)
target_compile_definitions(ryx_juce
    PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=1
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_PLUGINHOST_VST3=1
        JUCE_USE_FLAC=1
        JUCE_USE_OGGVORBIS=1
        JUCE_MODAL_LOOPS_PERMITTED=1
        JUCE_STRICT_REFCOUNTEDPOINTER=1
        JUCE_SILENCE_XCODE_15_LINKER_WARNING=1
        # The standalone programs offer JACK beside ALSA.
        JUCE_JACK=1
    INTERFACE
        $<TARGET_PROPERTY:ryx_juce,COMPILE_DEFINITIONS>)
target_include_directories(ryx_juce SYSTEM INTERFACE $<TARGET_PROPERTY:ryx_juce,INCLUDE_DIRECTORIES>)
# JUCE opens libjack with dlopen when it first scans for JACK devices: only the headers are
# needed to build, and a machine without JACK still runs the programs (on ALSA).
target_include_directories(ryx_juce SYSTEM PRIVATE ${JACK_INCLUDE_DIRS})
# A program registers with the JACK server under its application name ("Ryx Quelvano"), so two
# products side by side are told apart in a patchbay; without an application object (a plug-in)
# it keeps JUCE's own name.
target_compile_definitions(ryx_juce PRIVATE
    "JUCE_JACK_CLIENT_NAME=(juce::JUCEApplicationBase::getInstance() != nullptr ? juce::JUCEApplicationBase::getInstance()->getApplicationName() : juce::String(\"JUCEJack\")).toRawUTF8()")
set_target_properties(ryx_juce PROPERTIES
    POSITION_INDEPENDENT_CODE ON
    VISIBILITY_INLINES_HIDDEN ON
    C_VISIBILITY_PRESET hidden
    CXX_VISIBILITY_PRESET hidden)

# Under ThreadSanitizer JUCE is instrumented too: its atomics and reference counts order the
# memory our code shares through it (messages, events, reference-counted objects), and the
# sanitizer sees that order only in instrumented code.
if(RYX_TSAN)
    target_compile_options(ryx_juce PRIVATE -fsanitize=thread -fno-omit-frame-pointer)
    target_link_options(ryx_juce INTERFACE -fsanitize=thread)
endif()
