#pragma once

// The contents of the "Update" and "About" groups: column flex boxes of rows, each item with
// the standard margin of 2 px on every side. The flex boxes come from the caller's pool, which
// must keep them alive until the layout has been performed.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace ryx
{
/** Hands out a fresh, empty flex box that lives as long as the layout needs it. */
using LoudnessFlexBoxSource = std::function<juce::FlexBox&()>;

/** What the Update group shows, top to bottom. None may be null. */
struct LoudnessUpdatePageParts
{
    juce::Component* logo = nullptr;
    juce::Component* checkButton = nullptr;
    juce::Component* table = nullptr;
    juce::Component* webLink = nullptr;
    juce::Component* docsLink = nullptr;
};

/** What the About group shows; `formatImage` may be null (no format image). */
struct LoudnessAboutPageParts
{
    juce::Component* description = nullptr;
    juce::Component* maker = nullptr;
    juce::Component* logo = nullptr;
    juce::Component* formatImage = nullptr;
    juce::Component* webLink = nullptr;
    juce::Component* docsLink = nullptr;
};

namespace LoudnessUpdateAboutLayout
{
constexpr float itemMargin = 2.0f;
constexpr float spacerHeight = 8.0f;
constexpr float updateLogoSize = 125.0f;
constexpr float checkButtonWidth = 180.0f;
constexpr float checkButtonRowHeight = 26.0f;
constexpr float linksRowHeight = 22.0f;
constexpr float linksInset = 25.0f;
constexpr float aboutLineWidth = 400.0f;
constexpr float aboutLineHeight = 22.0f;
constexpr float aboutLogoRowHeight = 200.0f;
constexpr float aboutImageGap = 10.0f;

/** A spacer, the logo 125 px wide, a spacer. */
juce::FlexBox& getRowUpdateLogo(const LoudnessFlexBoxSource& boxes, juce::Component& logo);
/** A spacer, the "Check for updates .." button 180 px wide, a spacer. */
juce::FlexBox& getRowUpdateButtons(const LoudnessFlexBoxSource& boxes, juce::Component& button);
/** A spacer, a 400 px line (the product name and version, or the maker line), a spacer. */
juce::FlexBox& getRowAboutLine(const LoudnessFlexBoxSource& boxes, juce::Component& line);
/** A spacer, the logo, [10 px gap, the format image], a spacer; spacers and images share the
    free width equally. */
juce::FlexBox& getRowAboutLogo(const LoudnessFlexBoxSource& boxes, juce::Component& logo,
                               juce::Component* formatImage);
/** A 25 px spacer, the web-site link, the documentation link, a 25 px spacer. */
juce::FlexBox& getRowLinks(const LoudnessFlexBoxSource& boxes, juce::Component& webLink,
                           juce::Component& docsLink);

/** 8 px, logo row 125 px, 8 px, button row 26 px, 8 px, the table (the rest), 8 px, links row
    22 px, 8 px. */
juce::FlexBox& getGroupUpdate(const LoudnessFlexBoxSource& boxes, const LoudnessUpdatePageParts& parts);
/** 8 px, description 22 px, maker 22 px, a flexible spacer, logo row 200 px, a flexible spacer,
    8 px, links row 22 px, 8 px. */
juce::FlexBox& getGroupAbout(const LoudnessFlexBoxSource& boxes, const LoudnessAboutPageParts& parts);
} // namespace LoudnessUpdateAboutLayout
} // namespace ryx
