# Warning and sanitizer flags for our own targets (never for JUCE itself).
add_library(ryx_warnings INTERFACE)
target_compile_options(ryx_warnings INTERFACE -Wall -Wextra -Wno-missing-field-initializers)

add_library(ryx_sanitizers INTERFACE)
if(RYX_SANITIZE)
    target_compile_options(ryx_sanitizers INTERFACE -fsanitize=address,undefined -fno-omit-frame-pointer
                                                    -fno-sanitize-recover=undefined)
    target_link_options(ryx_sanitizers INTERFACE -fsanitize=address,undefined)
elseif(RYX_TSAN)
    # -Wno-tsan: GCC cannot instrument standalone fences; the ones it warns about are Boost.Asio's.
    target_compile_options(ryx_sanitizers INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
    target_link_options(ryx_sanitizers INTERFACE -fsanitize=thread)
endif()

# Applies our warnings and sanitizers to a target of ours.
function(ryx_own_target target)
    target_link_libraries(${target} PRIVATE ryx_warnings ryx_sanitizers)
endfunction()
