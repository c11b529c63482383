/*
 * Hands out flex boxes from a fixed vector by advancing a counter that reset() rewinds; the vector
 * is never resized, so references to its boxes stay valid.
 */
#include <ryx_loudness/pages/FlexBoxCache.h>

#include <ryx_loudness/pages/LoudnessGuiComponentManager.h>
#include <ryx_loudness/pages/LoudnessMainView.h>

namespace ryx
{
FlexBoxCache::FlexBoxCache()
    : pool(poolSize)
{
    observerName = "FlexBoxCache";
}

FlexBoxCache::~FlexBoxCache() = default;

juce::FlexBox& FlexBoxCache::getFlexBox(juce::FlexBox::Direction direction)
{
    // With 1024 boxes, indices 0 to 1023 are handed out in order before this branch is taken.
    if (used >= pool.size())
        return pool.back();
    auto& box = pool[static_cast<size_t>(used++)];
    resetBox(box, direction);
    return box;
}

void FlexBoxCache::resetBox(juce::FlexBox& box, juce::FlexBox::Direction direction)
{
    box.flexDirection = direction;
    box.flexWrap = juce::FlexBox::Wrap::noWrap;
    box.alignContent = juce::FlexBox::AlignContent::stretch;
    box.alignItems = juce::FlexBox::AlignItems::stretch;
    box.justifyContent = juce::FlexBox::JustifyContent::flexStart;
    // A reused box still holds the previous pass's items, which would otherwise be laid out again
    // beside the new ones.
    box.items.clear();
}

juce::FlexBox& FlexBoxCache::getFlexBoxWith(juce::Component* component)
{
    auto& box = getFlexBox(juce::FlexBox::Direction::row);
    // A null component gives an item that only takes up space.
    box.items.add((component != nullptr ? juce::FlexItem(*component) : juce::FlexItem()).withFlex(1.0f));
    return box;
}

juce::FlexBox& FlexBoxCache::getGroupFlexBox(const std::string& groupName)
{
    auto& box = getFlexBox(juce::FlexBox::Direction::row);
    // The box is already counted as used, even if no view is found.
    if (auto* mainView = LoudnessMainView::of(guiStandard))
        box.items.add(juce::FlexItem(mainView->getView().getGroup(groupName)).withFlex(1.0f));
    return box;
}
} // namespace ryx
