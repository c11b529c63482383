#pragma once

// The data of the parameter controls: the kind of control of every float parameter (knob,
// wide knob, faders, sliders) per product, and the choice list of every int parameter with the
// text its combo box shows while nothing is selected.

#include <ryx_loudness/framework/PluginProduct.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <RyxProduct.h>

namespace ryx
{
/** The kinds of float controls. */
enum class LoudnessFloatControlKind
{
    knob,            // rotary, text box below, 90 x 20
    wideKnob,        // rotary, text box below, 110 x 20
    faderValueBelow, // linear vertical, text box below, 90 x 22
    faderValueAbove, // linear vertical, text box above, 90 x 22
    slider,          // linear horizontal, text box left, 90 x 22
    sliderValueBelow // linear horizontal, text box below, 90 x 22 (limiter look-aheads)
};

/** Slider style and text box of a kind. */
struct LoudnessFloatControlStyle
{
    juce::Slider::SliderStyle style;
    juce::Slider::TextEntryBoxPosition textBox;
    int textBoxWidth;
    int textBoxHeight;
};

/** The items of an int parameter's combo box: choice i has item id i + 1. */
struct LoudnessIntChoices
{
    /** Shown while nothing is selected. */
    juce::String nothingSelected;
    juce::StringArray choices;
};

namespace LoudnessGuiControlKinds
{
/** The kind of a float slot's control in a product; slider for slots outside the table. */
LoudnessFloatControlKind getFloatKind(int slot, ProductKind product = RyxProduct::kind);
LoudnessFloatControlStyle getStyle(LoudnessFloatControlKind kind) noexcept;
/** Knobs (both kinds) take the velocity-sensitive drag setting. */
bool isKnob(LoudnessFloatControlKind kind) noexcept;
/** The float slots whose sliders get "minRelative" (the threshold family). */
bool isMinRelative(int slot);

/** The choice list of an int slot in a product (texts translated where the list says so);
    empty for a slot outside the table. */
LoudnessIntChoices getIntChoices(int slot, ProductKind product = RyxProduct::kind);
} // namespace LoudnessGuiControlKinds
} // namespace ryx
