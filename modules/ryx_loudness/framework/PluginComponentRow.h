#pragma once

// A right-aligned row of components, as the GUI header places its buttons.

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace ryx
{
/** Components laid out from the parent's right edge: the row ends one gap before the edge,
    with one gap between neighbours; a null entry leaves one gap of space. Message thread. */
struct ComponentRow
{
    int gap = 0;
    juce::Component* parent = nullptr;
    std::vector<juce::Component*> components;

    /** Places every component at y 5 with its own size and brings it to the front (no focus). */
    void layout();
};
} // namespace ryx
