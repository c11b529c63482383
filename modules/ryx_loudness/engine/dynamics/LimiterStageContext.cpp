#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
void LimiterSlidingMax::reserve(int capacity)
{
    ring.assign(static_cast<size_t>(std::max(capacity, 1)), Entry{0.0f, 0});
    restart(1);
}

void LimiterSlidingMax::restart(int newLength)
{
    const int wanted = std::max(newLength, 1);
    if (static_cast<size_t>(wanted) > ring.size())
        ring.resize(static_cast<size_t>(wanted), Entry{0.0f, 0});
    length = static_cast<uint32_t>(wanted);
    head = 0;
    count = 0;
    counter = 0;
}

void LimiterSlidingMax::push(float value) noexcept
{
    const int capacity = static_cast<int>(ring.size());
    if (capacity == 0)
        return;
    // Ring positions wrap by one subtraction: head and count stay below the capacity.
    const auto at = [capacity](int position) noexcept
    { return position >= capacity ? position - capacity : position; };
    ++counter;
    while (count > 0 && value >= ring[static_cast<size_t>(at(head + count - 1))].value)
        --count;
    if (count == capacity)
    {
        head = at(head + 1);
        --count;
    }
    ring[static_cast<size_t>(at(head + count))] = Entry{value, counter};
    ++count;
    while (count > 0 && counter - ring[static_cast<size_t>(head)].index >= length)
    {
        head = at(head + 1);
        --count;
    }
}

float LimiterSlidingMax::getPeak() const noexcept
{
    return count > 0 ? ring[static_cast<size_t>(head)].value : -std::numeric_limits<float>::infinity();
}

void LimiterStageContext::reset(int windowCapacity)
{
    *this = LimiterStageContext{};
    window.reserve(windowCapacity);
    const auto capacity = static_cast<size_t>(std::max(windowCapacity, 1));
    for (std::vector<float>* scratch : {&levels, &fallbackLevels, &stepPeaks})
        scratch->reserve(capacity);
}

void LimiterStageContext::beginChannel() noexcept
{
    minimumMargin = 0.0f;
    bestSlope = std::numeric_limits<float>::infinity();
}

bool isLimiterPeakStage(int type) noexcept
{
    return LoudnessTransferCurve::usesDbfsRangeSet(type);
}

namespace
{

/** Whole hops in `samples`, at least one. */
int hopsOf(float samples, int hop) noexcept
{
    const float hops = samples / static_cast<float>(hop);
    if (!(hops >= 1.0f))
        return 1;
    if (hops >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(hops);
}

/** `scratch` holding at least `count` values. */
float* scratchFor(std::vector<float>& scratch, int count)
{
    if (scratch.size() < static_cast<size_t>(count))
        scratch.resize(static_cast<size_t>(count));
    return scratch.data();
}

/** The levels of `count` rows from `readRow` on: with the sidechain, peak stages read the source
    value and loudness stages the detector value, each falling back to the other where it is
    infinite. */
void readLevels(LimiterStageContext& c, int rows, int readRow, int count, bool peakStage, bool sidechain,
                float* out)
{
    if (rows <= 0)
    {
        std::fill(out, out + count, kNoLevel);
        return;
    }
    const int first = sidechain && peakStage ? 1 : 0;
    c.ring->readRows(readRow, count, c.type, c.channel, first, out);
    if (!sidechain)
        return;
    float* other = scratchFor(c.fallbackLevels, count);
    c.ring->readRows(readRow, count, c.type, c.channel, 1 - first, other);
    for (int k = 0; k < count; ++k)
        if (std::isinf(out[k]))
            out[k] = other[k];
}

/** Peaks of the `steps` windows of `length` + 1 levels starting at levels[0], levels[1], ...
    (levels holds length + steps values), for windows that share no level (steps - 1 > length).
    A peak only enters the margin limit - (peak + gain), which is the same for +0 and -0, so
    which of two equal levels a window keeps does not matter and the rows may be compared in any
    order. */
void separatePeaks(LimiterStageContext& c, const float* levels, int length, int steps, float* peaks)
{
    constexpr int shortWindow = 8;
    if (length + 1 <= shortWindow)
    {
        for (int i = 0; i < steps; ++i)
            peaks[i] = limiterPeakOf(levels + i, length + 1);
        return;
    }
    c.window.restart(length + 1);
    for (int i = 0; i < length; ++i)
        c.window.push(levels[i]);
    for (int i = 0; i < steps; ++i)
    {
        c.window.push(levels[i + length]);
        peaks[i] = c.window.getPeak();
    }
}
} // namespace

bool planLookaheadGain(LimiterStageContext& context, float& targetGain, int hop, bool sidechain) noexcept
{
    targetGain += context.ceiling - context.threshold;
    const float limit = context.ceiling - limiterCeilingHeadroomDb;

    hop = std::max(hop, 1);
    const int rows = context.ring != nullptr ? context.ring->getRowCount() : 0;
    int lookaheadHops = hopsOf(context.lookahead, hop);
    int attackHops = hopsOf(context.attack, hop);
    // Rows read row .. read row + n + a - 1 are scanned. Beyond the ring's rows the index would
    // wrap onto hops already output, whose levels say nothing about what is coming.
    // A ring of one row (no budgets) holds only the hop being output.
    lookaheadHops = std::min(lookaheadHops, std::max(rows - 1, 1));
    attackHops = std::min(attackHops, std::max(rows - lookaheadHops, 1));

    const bool peakStage = isLimiterPeakStage(context.type);
    const int readRow = std::max(context.readRow, 0);

    const int scanned = lookaheadHops + attackHops;
    float* levels = scratchFor(context.levels, scanned);
    readLevels(context, rows, readRow, scanned, peakStage, sidechain, levels);

    // Attack step i looks at the window of rows i .. i + n. With a single step no row leaves the
    // window, so its peak is the plain maximum of the n + 1 rows. When the windows overlap, all
    // of them hold the common rows a - 1 .. n, and window i adds the older rows i .. a - 2
    // before them and the newer rows n + 1 .. n + i after them: the peaks of the older edges
    // are taken first, those of the newer edges as the steps go on. Otherwise each window's
    // peak is taken on its own.
    const bool overlapping = attackHops > 1 && attackHops - 1 <= lookaheadHops;
    float* peaks = scratchFor(context.stepPeaks, attackHops);
    float common = kNoLevel;
    if (attackHops == 1)
        peaks[0] = limiterPeakOf(levels, scanned);
    else if (overlapping)
    {
        common = limiterPeakOf(levels + attackHops - 1, lookaheadHops - attackHops + 2);
        peaks[attackHops - 1] = kNoLevel;
        for (int i = attackHops - 2; i >= 0; --i)
            peaks[i] = std::max(peaks[i + 1], levels[i]);
    }
    else
        separatePeaks(context, levels, lookaheadHops, attackHops, peaks);

    bool result = false;
    float best = context.bestSlope;
    float distance = 0.0f;
    float newer = kNoLevel;
    const float hopLength = static_cast<float>(hop);
    for (int i = 0; i < attackHops; ++i)
    {
        float peak = peaks[i];
        if (overlapping)
        {
            if (i > 0)
                newer = std::max(newer, levels[lookaheadHops + i]);
            peak = std::max(std::max(peak, common), newer);
        }
        const float margin = limit - (peak + context.currentGain);
        float slope;
        if (peakStage && i == 0)
        {
            if (margin < -limiterCeilingHeadroomDb)
            {
                context.minimumMargin = std::min(context.minimumMargin, margin);
                if (context.bestSlope > 0.0f)
                    context.bestSlope = 0.0f;
                return true;
            }
            slope = margin / hopLength;
        }
        else
        {
            slope = margin / std::max(distance, hopLength);
        }
        if (slope < best)
        {
            best = slope;
            if (slope < 0.0f)
                result = true;
        }
        distance += hopLength;
    }
    context.bestSlope = best;
    return result;
}

} // namespace ryx
