#pragma once

// The per-channel planning context of the limiter's stages and the look-ahead gain planning
// that each stage runs over the measurement ring.

#include <ryx_loudness/engine/dynamics/LimiterMeasurementRing.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace ryx
{
/** Sliding maximum over the last `length` pushed values (monotonic deque in a fixed ring).
    Storage is reserved by reserve(); push never allocates while the length stays within it. */
class LimiterSlidingMax
{
public:
    /** Reserves room for windows of up to `capacity` values and empties the window. */
    void reserve(int capacity);

    /** Empties the window and sets its length in values (at least 1); grows the storage only
        when the length exceeds the reserved capacity. */
    void restart(int length);

    /** Adds the newest value; values older than the window length drop out. */
    void push(float value) noexcept;

    /** Largest value in the window, -inf when empty. */
    float getPeak() const noexcept;

private:
    struct Entry
    {
        float value;
        uint32_t index;
    };
    std::vector<Entry> ring;
    int head = 0;  ///< position of the front (oldest kept) entry
    int count = 0; ///< entries kept
    uint32_t counter = 0;
    uint32_t length = 1;
};

/** Planning state of one channel's limiting stages in one hop. The gain computer calls
    beginChannel() per channel and hop, fills the stage fields per enabled stage and calls
    planLookaheadGain. Audio thread only. */
struct LimiterStageContext
{
    int type = 0;           ///< LoudnessWindowType of the stage
    int channel = 0;        ///< measurement channel (0 for linked types)
    float threshold = 0.0f; ///< dB
    float ceiling = 0.0f;   ///< dB
    LimiterSlidingMax window;
    const LimiterMeasurementRing* ring = nullptr;
    int readRow = 0;          ///< ring row of the hop being output; later rows hold newer hops
    float currentGain = 0.0f; ///< the channel's applied gain, dB
    float attack = 0.0f;      ///< samples (whole numbers)
    float lookahead = 0.0f;   ///< samples (whole numbers)
    /** Deepest overshoot a peak stage found at its first step, dB (0 after beginChannel, never
        positive). The gain computer subtracts it from the applied gain at once. */
    float minimumMargin = 0.0f;
    /** Lowest gain slope asked for by any stage of the channel in this hop, dB per sample
        (+inf after beginChannel). */
    float bestSlope = std::numeric_limits<float>::infinity();
    /** Scratch of the scan: the scanned rows' levels, the other column's (sidechain fallback)
        and the window peaks per attack step. Reserved by reset(); grown only when a scan is
        longer than the reserve. */
    std::vector<float> levels, fallbackLevels, stepPeaks;
    /** The scans may run in AVX2 registers where the processor has them (the same values
        either way); false keeps them in the base instruction set. */
    bool wideVectors = true;

    /** Prepare-time reset: reserves the window for `windowCapacity` values (the ring's rows + 2)
        and sets every field to its initial value. Message thread, under the DSP lock. */
    void reset(int windowCapacity);

    /** Starts a channel's hop: minimum margin 0, best slope +inf. */
    void beginChannel() noexcept;
};

/** Headroom kept under a stage's ceiling, dB. */
constexpr float limiterCeilingHeadroomDb = 0.01f;

/** True for the peak window types (True Peak, Peak and their linked forms: 3, 4, 8, 9). */
bool isLimiterPeakStage(int type) noexcept;

/** One limiting stage's plan. Adds the stage's makeup (ceiling - threshold) to `targetGain`
    and scans its loudness type over `lookahead` and `attack` (in hops of `hop` samples, at
    least one each) ahead of the read row: the gain slope needed so that level + gain stays
    limiterCeilingHeadroomDb under the ceiling lowers the context's best slope; a peak stage
    whose ceiling is already exceeded in its first window lowers the minimum margin by the
    overshoot and forbids a rise. With `sidechain`, peak stages read the source value and
    loudness stages the detector value (each falling back to the other when it is infinite).
    The scan never reads more rows than the ring holds, so it cannot wrap into rows of hops
    already output. Returns true when the stage lowered the best slope below 0 or cut at once. */
bool planLookaheadGain(LimiterStageContext& context, float& targetGain, int hop, bool sidechain) noexcept;

} // namespace ryx
