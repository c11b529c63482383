#pragma once

// The graphics drivers that OpenGL contexts load, kept loaded where the sanitizers need them.

namespace ryx
{
/** In builds with AddressSanitizer or ThreadSanitizer: keeps the Mesa driver libraries
    (".../dri/...") that OpenGL contexts have loaded mapped until the process ends. Mesa unloads
    them when the display closes; under AddressSanitizer what they hold then shows as unnamed
    leaks in the report at exit (kept, their data stays a root), and ThreadSanitizer stops the
    process when a library its suppressions name is unloaded. Call after a context has rendered
    and before JUCE closes the display. Does nothing in other builds. Any thread. */
void keepGraphicsDriversLoaded();
} // namespace ryx
