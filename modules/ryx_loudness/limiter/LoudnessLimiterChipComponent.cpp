/*
 * Remembers the selected chip and requests a repaint only when that value really changes.
 */
#include <ryx_loudness/limiter/LoudnessLimiterChipComponent.h>

namespace ryx
{
LoudnessLimiterChipComponent::LoudnessLimiterChipComponent()
{
    setName("LoudnessLimiterChipComponent");
    setInterceptsMouseClicks(false, true);
}

LoudnessLimiterChipComponent::~LoudnessLimiterChipComponent() = default;

void LoudnessLimiterChipComponent::setSelectedChip(int chip)
{
    // Clamped before the comparison, so passing -5 while nothing is selected causes no repaint.
    if (chip < -1)
        chip = -1;
    if (chip == selectedChip)
        return;
    selectedChip = chip;
    repaint();
}
} // namespace ryx
