/*
 * Resizes the per-channel range records under their lock; channels that remain keep their records,
 * and shrinking drops the highest ones.
 */
#include <ryx_loudness/engine/LoudnessOptimizationState.h>

#include <algorithm>

namespace ryx
{
void LoudnessOptimizationState::resizeRanges(int channels)
{
    RangeRecord initial;
    initial.fill(initialRange);
    const std::lock_guard<std::mutex> lock(rangesMutex);
    for (auto& vector : ranges)
        vector.resize(static_cast<size_t>(std::max(0, channels)), initial);
}
} // namespace ryx
