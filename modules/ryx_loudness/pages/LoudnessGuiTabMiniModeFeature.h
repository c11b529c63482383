#pragma once

// The gain product's mini mode: the expand button that returns to the full editor and the one
// control the mini page shows beside the peak meter, the Quelvano gain knob or, in the modes
// that steer towards a target level, the target SPL knob.

#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <mutex>

namespace ryx
{
/** Sizes of the mini page (px). */
struct LoudnessMiniModeLayout
{
    /** Widest control column. */
    static constexpr int columnWidth = 156;
    /** Caption above the Quelvano knob. */
    static constexpr int quelvanoCaptionHeight = 22;
    /** Caption above the target SPL knob, inset of that column at top and bottom. */
    static constexpr int targetCaptionHeight = 20;
    static constexpr int targetInset = 2;
    /** The target knob's text box below it. */
    static constexpr int knobTextBoxWidth = 82;
    static constexpr int knobTextBoxHeight = 20;
    /** The expand button. */
    static constexpr int expandWidth = 28;
    static constexpr int expandHeight = 22;

    /** Quelvano column in an area: (x, y, w, h) of the caption and of the knob. */
    static void quelvanoColumn(juce::Rectangle<int> area, juce::Rectangle<int>& caption,
                               juce::Rectangle<int>& knob) noexcept
    {
        const int c = std::min(area.getWidth(), columnWidth);
        const int x = area.getX() + (area.getWidth() - c) / 2;
        const int t = std::min(area.getHeight(), quelvanoCaptionHeight);
        caption = {x, area.getY(), c, t};
        knob = {x, area.getY() + t, c, area.getHeight() - t};
    }

    /** Target column in an area. */
    static void targetColumn(juce::Rectangle<int> area, juce::Rectangle<int>& caption,
                             juce::Rectangle<int>& knob) noexcept
    {
        const int w = area.getWidth();
        const int c = w <= 0 ? 0 : std::min(w, columnWidth);
        const int x = area.getX() + (w - std::min(w, columnWidth)) / 2;
        const int g = std::max(area.getHeight() - 2 * targetInset, 0);
        const int t = std::min(g, targetCaptionHeight);
        caption = {x, area.getY() + targetInset, c, t};
        knob = {x, area.getY() + targetInset + t, c, g - t};
    }
};

/**
    Gain product: the mini-mode part of the tab. `Host` is the tab (LoudnessGuiTab), whose
    registry holds the expand button and the captions and whose bundle holds the engine and the
    parameter controls. Message thread.
*/
template <class Host>
class LoudnessGuiTabMiniModeFeature : public PluginOptionalFeature<Host, LoudnessGuiTabMiniModeFeature<Host>>
{
public:
    LoudnessGuiTabMiniModeFeature() = default;
    LoudnessGuiTabMiniModeFeature(const LoudnessGuiTabMiniModeFeature&) = delete;
    LoudnessGuiTabMiniModeFeature& operator=(const LoudnessGuiTabMiniModeFeature&) = delete;

    /** Fetches the expand button ("Mini mode expand", "<fullscreen>") from the registry: tooltip
        "switch to full editor", 28 x 22 at its position, a click turns "miniMode" off. Called by
        the tab's setup and before every mini-mode layout; it finds the same button each time. */
    void setupPageMiniMode()
    {
        auto& tab = this->host();
        auto& button = tab.getIconButton("Mini mode expand", "<fullscreen>", "");
        expandButton = &button;
        button.setTooltip("switch to full editor");
        button.setSize(LoudnessMiniModeLayout::expandWidth, LoudnessMiniModeLayout::expandHeight);
        button.onClick = [&tab]
        {
            if (tab.loudness != nullptr)
                tab.loudness->setMiniMode(false);
        };
    }

    /** Lays the one control of the mini page out in `area`: the target column in the modes
        "Compensated AGC" (1) and "Translation Check" (2), else the Quelvano gain knob. */
    void layoutMiniModeControls(juce::Rectangle<int> area)
    {
        auto& tab = this->host();
        const int mode =
            tab.loudness != nullptr ? tab.loudness->getInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2) : 0;
        if (mode == 1 || mode == 2)
        {
            layoutMiniModeSpl(area);
            return;
        }
        auto& caption = tab.getLabel("Quelvano", "");
        auto* knob = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_QUELVANO_V3);
        tab.updateQuelvanoRange();
        caption.setVisible(true);
        caption.setJustificationType(juce::Justification::centred);
        juce::Rectangle<int> captionBounds, knobBounds;
        LoudnessMiniModeLayout::quelvanoColumn(area, captionBounds, knobBounds);
        caption.setBounds(captionBounds);
        if (knob != nullptr)
        {
            knob->setVisible(true);
            knob->setBounds(knobBounds);
        }
    }

    /** The target column: the target SPL knob (rotary, text box below, suffix " dB") under its
        caption; the reference SPL, attack and release rows collapse to empty bounds. */
    void layoutMiniModeSpl(juce::Rectangle<int> area)
    {
        auto& tab = this->host();
        auto& caption = tab.getLabel("Target SPL", "");
        for (const char* text : {"Reference SPL", "Attack time", "Release time"})
            tab.getLabel(text, "").setBounds(0, 0, 0, 0);
        for (const int slot :
             {PLUGIN_PARAM_FLOAT_REFERENCE_SPL, PLUGIN_PARAM_FLOAT_ATTACK_MS, PLUGIN_PARAM_FLOAT_RELEASE_MS})
            if (auto* control = tab.getFloatControlOf(slot))
                control->setBounds(0, 0, 0, 0);

        caption.setJustificationType(juce::Justification::centred);
        caption.setMinimumHorizontalScale(0.8f);
        juce::Rectangle<int> captionBounds, knobBounds;
        LoudnessMiniModeLayout::targetColumn(area, captionBounds, knobBounds);
        caption.setBounds(captionBounds);

        if (auto* knob = tab.getFloatControlOf(PLUGIN_PARAM_FLOAT_TARGET_SPL))
        {
            bool velocity = false;
            {
                const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
                velocity = PluginGlobalOptions::get().velocitySensitiveKnobs;
            }
            knob->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
            knob->setTextBoxStyle(juce::Slider::TextBoxBelow, false, LoudnessMiniModeLayout::knobTextBoxWidth,
                                  LoudnessMiniModeLayout::knobTextBoxHeight);
            knob->setVelocityBasedMode(velocity);
            knob->setTextValueSuffix(" dB");
            knob->setBounds(knobBounds);
        }
    }

    /** The expand button once setupPageMiniMode ran (the registry owns it). */
    juce::TextButton* getExpandButton() const noexcept { return expandButton; }

private:
    juce::TextButton* expandButton = nullptr;
};
} // namespace ryx
