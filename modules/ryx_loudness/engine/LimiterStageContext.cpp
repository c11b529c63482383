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

float ringValue(const LimiterStageContext& c, int rows, int row, bool peakStage, bool sidechain) noexcept
{
    if (rows <= 0)
        return -std::numeric_limits<float>::infinity();
    const int r = row < rows ? row : row % rows;
    const int first = sidechain && peakStage ? 1 : 0;
    const float v = c.ring->getValue(r, c.type, c.channel, first);
    if (!sidechain || !std::isinf(v))
        return v;
    return c.ring->getValue(r, c.type, c.channel, 1 - first);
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

    // With a single attack step no row leaves the window, so its peak is the plain maximum of
    // the n + 1 rows; longer attacks slide the window along the ring.
    const bool singleStep = attackHops == 1;
    float singlePeak = -std::numeric_limits<float>::infinity();
    if (singleStep)
        for (int i = 0; i <= lookaheadHops; ++i)
            singlePeak = std::max(singlePeak, ringValue(context, rows, readRow + i, peakStage, sidechain));
    else
    {
        context.window.restart(lookaheadHops + 1);
        for (int i = 0; i < lookaheadHops; ++i)
            context.window.push(ringValue(context, rows, readRow + i, peakStage, sidechain));
    }

    bool result = false;
    float distance = 0.0f;
    const float hopLength = static_cast<float>(hop);
    for (int i = 0; i < attackHops; ++i)
    {
        if (!singleStep)
            context.window.push(ringValue(context, rows, readRow + i + lookaheadHops, peakStage, sidechain));
        const float u = singleStep ? singlePeak : context.window.getPeak();
        const float margin = limit - (u + context.currentGain);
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
