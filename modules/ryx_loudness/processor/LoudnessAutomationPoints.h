#pragma once

// The automation points a processor hands its plug-in wrapper per block (the native gain-change
// write-back): records of host parameter index, normalised value and sample offset, which the
// VST3 layer turns into the host's output parameter changes.

#include <atomic>
#include <cstdint>
#include <vector>

namespace ryx
{
class LoudnessAutomationPoints
{
public:
    struct Point
    {
        std::int32_t parameterIndex = 0; ///< host parameter index
        float value = 0.0f;              ///< normalised, 0 to 1
        std::int32_t sampleOffset = 0;   ///< in the block, at least 0
    };

    /** The interface id under which our VST3 layer asks JUCE's component for the processor
        that owns this list (JUCE forwards ids it does not know to the processor, which answers
        with itself as LoudnessAudioProcessor*). No host knows it. */
    static constexpr unsigned char interfaceId[16] = {0x3e, 0xa0, 0x28, 0xa9, 0xf2, 0xe0, 0x4b, 0x54,
                                                      0x82, 0x64, 0x65, 0x1b, 0x35, 0x09, 0x2d, 0xca};

    /** Room for far more points than one block holds, so appending never allocates. */
    LoudnessAutomationPoints() { points.reserve(kReserved); }

    /** Called by a wrapper that writes the points to its host; from then on the native write-back
        is available to this instance. Any thread. */
    void attachWrapper() noexcept { attached.store(true); }
    bool hasWrapper() const noexcept { return attached.load(); }

    /** Audio thread, during the block. The value is limited to 0..1, the offset to at least 0. */
    void append(int parameterIndex, float value, int sampleOffset);
    /** Audio thread, by the wrapper before each block. */
    void clear() noexcept { points.clear(); }
    /** Audio thread, by the wrapper after the block. */
    const std::vector<Point>& get() const noexcept { return points; }

    /** Whether `iid` (16 bytes) is interfaceId. */
    static bool isInterfaceId(const void* iid) noexcept;

private:
    static constexpr std::size_t kReserved = 64;

    std::vector<Point> points;
    std::atomic<bool> attached{false};
};
} // namespace ryx
