#pragma once

// The stage-chip overlay of the limiter product: one chip per limiting stage over the plot,
// of which one may be selected.

#include <juce_gui_basics/juce_gui_basics.h>

namespace ryx
{
/** Holds the selected chip (-1 = none) and repaints when it changes. The chips themselves,
    their layout and drawing belong to the limiter inspector. Message thread. */
class LoudnessLimiterChipComponent : public juce::Component
{
public:
    LoudnessLimiterChipComponent();
    ~LoudnessLimiterChipComponent() override;

    /** Selects a chip (-1 for none); repaints when the selection changes. */
    void setSelectedChip(int chip);
    int getSelectedChip() const noexcept { return selectedChip; }

private:
    int selectedChip = -1;
};
} // namespace ryx
