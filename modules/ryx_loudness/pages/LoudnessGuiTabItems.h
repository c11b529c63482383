#pragma once

// Small flex-item makers that the page layouts and row builders share: every row item is 22 px
// high; a missing component becomes an empty item of the same size.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx::gui_tab_items
{
/** Height of every row item, px. */
constexpr float kItemHeight = 22.0f;
/** Width of labels of labelled rows, px. */
constexpr float kLabelWidth = 130.0f;
/** Width of icon buttons, px. */
constexpr float kIconButtonWidth = 60.0f;
/** Gap between the items of a header row, px. */
constexpr float kHeaderGap = 8.0f;

/** An item for the component (an empty one for null), 22 high. */
inline juce::FlexItem itemOf(juce::Component* component)
{
    return (component != nullptr ? juce::FlexItem(*component) : juce::FlexItem()).withHeight(kItemHeight);
}
/** An item for the component, `width` wide and 22 high. */
inline juce::FlexItem itemOf(juce::Component* component, float width)
{
    return itemOf(component).withWidth(width);
}
/** A growing item for the component, 22 high. */
inline juce::FlexItem growingItemOf(juce::Component* component)
{
    return itemOf(component).withFlex(1.0f);
}
/** A fixed gap. */
inline juce::FlexItem gap(float width)
{
    return juce::FlexItem().withWidth(width).withHeight(kItemHeight);
}
/** A gap that takes the free width. */
inline juce::FlexItem growingGap()
{
    return juce::FlexItem().withFlex(1.0f).withHeight(kItemHeight);
}
} // namespace ryx::gui_tab_items
