#pragma once

// The pool of juce::FlexBox objects from which a tab's page layouts build their rows: made
// once with the tab and reused from its start by every layout pass, so the boxes that flex
// items refer to keep their storage and no layout allocates boxes.

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ryx
{
/** An interface observer (named "FlexBoxCache") that only receives the service bundle: its
    group rows take the group boxes of the main view's registry. A box is valid until the next
    layout pass. Message thread. */
class FlexBoxCache : public LoudnessInterfaceObserver
{
public:
    /** Boxes in the pool. */
    static constexpr size_t poolSize = 1024;

    FlexBoxCache();
    ~FlexBoxCache() override;

    FlexBoxCache(const FlexBoxCache&) = delete;
    FlexBoxCache& operator=(const FlexBoxCache&) = delete;

    /** The next box of the pool, counted as in use and reset: the direction, no wrap, content
        and items stretched, justified to the start, no items (their storage released). With
        every box in use the last box again, unchanged and not counted. */
    juce::FlexBox& getFlexBox(juce::FlexBox::Direction direction);
    /** A row box holding one item for the component with flex grow 1. */
    juce::FlexBox& getFlexBoxWith(juce::Component* component);
    /** A row box holding one item with flex grow 1 for the main view's group box `groupName`
        (empty suffix). Without a main view in the bundle the row stays empty. */
    juce::FlexBox& getGroupFlexBox(const std::string& groupName);

    /** Makes `box` a fresh one: the direction, no wrap, content and items stretched, justified
        to the start, no items (their storage released). */
    static void resetBox(juce::FlexBox& box, juce::FlexBox::Direction direction);

    /** Every box free again; the main view calls this before each page layout. */
    void reset() noexcept { used = 0; }
    /** Boxes handed out since the last reset (at most poolSize). */
    std::uint64_t getNumUsed() const noexcept { return used; }

private:
    std::vector<juce::FlexBox> pool;
    std::uint64_t used = 0;
};
} // namespace ryx
