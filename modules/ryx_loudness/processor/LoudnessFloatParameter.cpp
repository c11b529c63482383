/*
 * Keeps the stored ranges in one growing list and changes range by pointing `current` at another
 * element, so reading takes only an atomic load while writers queue on a mutex.
 */
#include <ryx_loudness/processor/LoudnessFloatParameter.h>

namespace ryx
{
namespace
{
/** Same bounds, step and skew. */
bool sameRange(const juce::NormalisableRange<float>& a, const juce::NormalisableRange<float>& b) noexcept
{
    // The comparison is exact and leaves out conversion functions, so two ranges that differ only
    // in those count as one.
    return a.start == b.start && a.end == b.end && a.interval == b.interval && a.skew == b.skew &&
           a.symmetricSkew == b.symmetricSkew;
}
} // namespace

LoudnessFloatParameter::LoudnessFloatParameter(const juce::ParameterID& id, const juce::String& name,
                                               juce::NormalisableRange<float> initialRange,
                                               float defaultValue,
                                               const juce::AudioParameterFloatAttributes& attributes)
    : juce::AudioParameterFloat(id, name, initialRange, defaultValue, attributes)
{
    snapshots.push_back(initialRange);
    current.store(&snapshots.back(), std::memory_order_release);
}

void LoudnessFloatParameter::setNormalisableRange(const juce::NormalisableRange<float>& newRange)
{
    // Held over both the search and the append, so two threads that set the same new range cannot
    // store it twice.
    const std::lock_guard<std::mutex> lock(writerMutex);
    for (const auto& snapshot : snapshots)
        if (sameRange(snapshot, newRange))
        {
            current.store(&snapshot, std::memory_order_release);
            return;
        }
    // A deque keeps the addresses of its elements when it grows at the back.
    snapshots.push_back(newRange);
    // Stored only once the element is complete; the release pairs with the acquire in
    // getNormalisableRange().
    current.store(&snapshots.back(), std::memory_order_release);
}
} // namespace ryx
