/*
 * Tells standalone from plug-in by testing JUCE's application factory pointer.
 */
#include "PluginProduct.h"

#include <juce_events/juce_events.h>

namespace ryx
{
bool isStandaloneProgram() noexcept
{
    return juce::JUCEApplicationBase::createInstance != nullptr;
}
} // namespace ryx
