#include <ryx_loudness/standalone/LoudnessJackMessages.h>

#include <dlfcn.h>

namespace ryx
{
namespace
{
using MessageHandler = void (*)(const char*);
using SetMessageHandler = void (*)(MessageHandler);

void dropMessage(const char*) {}

void* openJackLibrary() noexcept
{
    // The names JUCE's JACK device type opens, in its order: the same loaded library.
    for (const char* name : {"libjack.so.0", "libjack.so"})
        if (void* library = dlopen(name, RTLD_LAZY))
            return library;
    return nullptr;
}
} // namespace

bool LoudnessJackMessages::quieten() noexcept
{
    // Kept open for the process, as JUCE keeps its own handle.
    static void* const library = openJackLibrary();
    if (library == nullptr)
        return false;
    for (const char* name : {"jack_set_error_function", "jack_set_info_function"})
        if (void* symbol = dlsym(library, name))
            reinterpret_cast<SetMessageHandler>(symbol)(dropMessage);
    return true;
}
} // namespace ryx
