#include <ryx_loudness/engine/LimiterColumnRing.h>
#include <ryx_loudness/engine/LimiterStageContext.h>
#include <ryx_loudness/engine/LoudnessTransferCurve.h>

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
    for (std::vector<float>* scratch : {&levels, &fallbackLevels, &stepPeaks, &edgePeaks})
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
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();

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
        std::fill(out, out + count, minusInfinity);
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
    (levels holds length + steps values), as the sliding maximum gives them. A peak only enters
    the margin limit - (peak + gain), which is the same for +0 and -0, so which of two equal
    levels a window keeps does not matter and the rows may be compared in any order. */
void windowPeaks(LimiterStageContext& c, const float* levels, int length, int steps, float* peaks)
{
    if (steps - 1 > length)
    {
        // Windows that share no level: slide the window along the rows.
        c.window.restart(length + 1);
        for (int i = 0; i < length; ++i)
            c.window.push(levels[i]);
        for (int i = 0; i < steps; ++i)
        {
            c.window.push(levels[i + length]);
            peaks[i] = c.window.getPeak();
        }
        return;
    }
    // Every window holds the common rows steps - 1 .. length; window i adds the older rows
    // i .. steps - 2 before them and the newer rows length + 1 .. length + i after them.
    const float common = limiterPeakOf(levels + steps - 1, length - steps + 2);
    float* older = scratchFor(c.edgePeaks, steps);
    older[steps - 1] = minusInfinity;
    for (int i = steps - 2; i >= 0; --i)
        older[i] = std::max(older[i + 1], levels[i]);
    float newer = minusInfinity;
    for (int i = 0; i < steps; ++i)
    {
        if (i > 0)
            newer = std::max(newer, levels[length + i]);
        peaks[i] = std::max(std::max(older[i], common), newer);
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

    // With a single attack step no row leaves the window, so its peak is the plain maximum of
    // the n + 1 rows; longer attacks slide the window along the ring.
    float* peaks = scratchFor(context.stepPeaks, attackHops);
    if (attackHops == 1)
        peaks[0] = limiterPeakOf(levels, scanned);
    else
        windowPeaks(context, levels, lookaheadHops, attackHops, peaks);

    bool result = false;
    float distance = 0.0f;
    const float hopLength = static_cast<float>(hop);
    for (int i = 0; i < attackHops; ++i)
    {
        const float margin = limit - (peaks[i] + context.currentGain);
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
        if (slope < context.bestSlope)
        {
            context.bestSlope = slope;
            if (slope < 0.0f)
                result = true;
        }
        distance += hopLength;
    }
    return result;
}

} // namespace ryx
