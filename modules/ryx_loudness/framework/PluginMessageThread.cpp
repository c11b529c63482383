/*
 * Runs a function object at once when already on the message thread, and otherwise hands its
 * address to a plain callback there.
 */
#include <ryx_loudness/framework/PluginMessageThread.h>

#include <juce_events/juce_events.h>

namespace ryx
{
namespace
{
void* callFunction(void* function)
{
    (*static_cast<const std::function<void()>*>(function))();
    return nullptr;
}
} // namespace

void runOnMessageThread(const std::function<void()>& function)
{
    if (!function)
        return;
    auto* manager = juce::MessageManager::getInstance();
    if (manager->isThisTheMessageThread())
    {
        function();
        return;
    }
    // Passing the caller's own object by address works because this call returns only after
    // callFunction has run.
    manager->callFunctionOnMessageThread(&callFunction,
                                         const_cast<void*>(static_cast<const void*>(&function)));
}
} // namespace ryx
