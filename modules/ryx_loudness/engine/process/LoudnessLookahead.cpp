// Look-ahead loudness: the rows of the measurement ring from the hop being filtered on (or back,
// for a negative look-ahead) aggregated into one loudness value by the chosen mode.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace ryx
{
namespace
{

// The numbers are matched against the stored integer parameter, so changing their order would
// change what a saved setting selects.
enum LookaheadMode : int
{
    LOOKAHEAD_OFF = 0,
    LOOKAHEAD_OFFSET,
    LOOKAHEAD_AVERAGE,
    LOOKAHEAD_PEAK,
    LOOKAHEAD_FLOOR,
    LOOKAHEAD_PERCENTILE,
    LOOKAHEAD_TRIMMED_MEAN,
    LOOKAHEAD_WEIGHTED_AVERAGE,
    LOOKAHEAD_TREND
};

/** Reads the ring values of one loudness type and slot, row indices taken modulo the ring. */
struct RingReader
{
    const LoudnessMeasurementTable& table;
    int rows;
    int type;
    int slot;

    float operator()(int row) const noexcept
    {
        if (rows <= 0)
            return kNoLevel;
        // The C++ remainder keeps the sign of the row: in a ring of 8 rows, row -3 stays -3 and
        // becomes 5 below, while row 10 becomes 2.
        row %= rows;
        if (row < 0)
            row += rows;
        const float* value = table.findValuePtr(row, type, slot);
        return value != nullptr ? value[0] : kNoLevel;
    }
};

// Needs at least one value, since an empty range would divide 0 by 0. Both callers guarantee this
// by their choice of bounds.
float meanOf(const float* begin, const float* end) noexcept
{
    float sum = 0.0f;
    for (const float* v = begin; v != end; ++v)
        sum += *v;
    return sum / static_cast<float>(end - begin);
}

/** Least-squares line through the finite points (x_i, y_i) of a window, read at the far end of
    the look-ahead and limited to the range of y. Double precision. */
struct TrendFit
{
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    double lowest = 0.0, highest = 0.0;
    int count = 0;

    void add(int x, float y) noexcept
    {
        const double xi = x;
        const double yi = y;
        // The first point sets both bounds. Starting from the initial 0.0 instead would leave the
        // highest at 0 for a window of negative levels.
        lowest = count == 0 ? yi : std::min(lowest, yi);
        highest = count == 0 ? yi : std::max(highest, yi);
        sx += xi;
        sy += yi;
        sxx += xi * xi;
        sxy += xi * yi;
        ++count;
    }

    // Solves the normal equations from the running sums. For the points (0, -20), (1, -18), (2,
    // -18) the slope is 1 and the intercept -19.67, so x = 2 gives -17.67, which is limited to the
    // highest y, -18.
    float at(int x) const noexcept
    {
        if (count == 0)
            return kNoLevel;
        if (count == 1)
            return static_cast<float>(sy);
        const double n = count;
        const double denominator = n * sxx - sx * sx;
        const double slope = denominator != 0.0 ? (n * sxy - sx * sy) / denominator : 0.0;
        const double intercept = (sy - slope * sx) / n;
        return static_cast<float>(std::clamp(intercept + slope * x, lowest, highest));
    }
};
} // namespace

// Converts the look-ahead from samples to hops, keeping its sign and truncating towards zero: with
// a hop of 512, 1300 samples give 2 and -1300 give -2. Only a positive look-ahead can hit the cap
// of the prepared length.
int Loudness::getLookaheadHops() const noexcept
{
    const int hop = std::max(1, getBlocksize());
    const int lookahead = std::min(getLookahead(), dsp.lookaheadLength);
    return static_cast<int>(static_cast<float>(lookahead) / static_cast<float>(hop));
}

// The window holds span + 1 rows, the current one included. Two modes sort in the scratch buffer
// of the state, so calls on the same state must not overlap.
float Loudness::getLookaheadLoudness(LoudnessDspState& state, int loudnessType, int slot) const noexcept
{
    const RingReader value{state.measurements, getLookaheadRows(), loudnessType, slot};
    const int current = state.readRow;
    const std::int64_t processed = state.hopCounter;
    const int a = getLookaheadHops();
    const int direction = a >= 0 ? 1 : -1;
    const int span = std::abs(a);

    // A negative look-ahead never reaches before the first hop filtered since preparation.
    const bool limited = a < 0 && processed < span;
    // With current row 3, two hops processed and a look-ahead of -4, the earliest row is 1 and the
    // window reads rows 3, 2, 1, 1, 1. The repeated row therefore counts several times in the
    // averaging modes.
    const int earliest = limited ? current - static_cast<int>(processed) : 0;
    const auto rowAt = [&](int offset)
    {
        const int row = current + offset;
        return limited && row < earliest ? earliest : row;
    };

    const int mode = getInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2);
    switch (mode)
    {
        case LOOKAHEAD_OFFSET:
            return value(rowAt(a));
        case LOOKAHEAD_PEAK:
        case LOOKAHEAD_FLOOR:
        {
            const bool peak = mode == LOOKAHEAD_PEAK;
            // Infinite rows are not skipped here, so a single row at minus infinity makes the
            // floor minus infinity.
            float result = peak ? kNoLevel : std::numeric_limits<float>::infinity();
            for (int i = 0; i <= span; ++i)
            {
                const float v = value(rowAt(i * direction));
                result = peak ? std::max(result, v) : std::min(result, v);
            }
            return result;
        }
        case LOOKAHEAD_AVERAGE:
        case LOOKAHEAD_WEIGHTED_AVERAGE:
        {
            // For a look-ahead of 2 the weights from the current row on are 1, 2, 3; for -2 they
            // are 3, 2, 1. Levels of -20, -18 and -16 with weights 1, 2, 3 give -104 / 6, about
            // -17.3.
            const bool weighted = mode == LOOKAHEAD_WEIGHTED_AVERAGE;
            float sum = 0.0f;
            float weights = 0.0f;
            for (int i = 0; i <= span; ++i)
            {
                const float v = value(rowAt(i * direction));
                // One infinite level would make the whole sum infinite, so the row is left out of
                // both the sum and the weights.
                if (std::isinf(v))
                    continue;
                // The latest hop in time weighs most.
                const float w = !weighted ? 1.0f : static_cast<float>(a >= 0 ? i + 1 : span + 1 - i);
                sum += w * v;
                weights += w;
            }
            return weights > 0.0f ? sum / weights : kNoLevel;
        }
        case LOOKAHEAD_PERCENTILE:
        case LOOKAHEAD_TRIMMED_MEAN:
        {
            auto& sorted = state.lookaheadScratch;
            sorted.clear();
            for (int i = 0; i <= span; ++i)
            {
                const float v = value(rowAt(i * direction));
                if (!std::isinf(v))
                    sorted.push_back(v);
            }
            const int count = static_cast<int>(sorted.size());
            if (count == 0)
                return kNoLevel;
            std::sort(sorted.begin(), sorted.end());
            const float* values = sorted.data();
            if (mode == LOOKAHEAD_PERCENTILE)
            {
                const int last = count - 1;
                const auto position = [last](float fraction) {
                    return std::clamp(static_cast<int>(std::lround(static_cast<float>(last) * fraction)), 0,
                                      last);
                };
                // Averages the sorted values between the 80 % and 95 % positions, both included.
                // With 21 values these are indices 16 to 19.
                const int low = position(0.8f);
                const int high = position(0.95f);
                return meanOf(values + low, values + high + 1);
            }
            // Drops a tenth of the values at each end: 25 values lose 2 on each side, fewer than
            // 10 lose none. The second bound keeps at least one value for the mean.
            const int trim =
                std::min(static_cast<int>(std::floor(static_cast<float>(count) * 0.1f)), (count - 1) / 2);
            return meanOf(values + trim, values + count - trim);
        }
        case LOOKAHEAD_TREND:
        {
            TrendFit fit;
            for (int i = 0; i <= span; ++i)
            {
                const float v = value(rowAt(i * direction));
                if (!std::isinf(v))
                    fit.add(i * direction, v);
            }
            // The x values are signed hop offsets, so this reads the line at the latest hop of a
            // positive look-ahead and at the oldest of a negative one.
            return fit.at(a);
        }
        // Reached by the off mode and by numbers outside the enum: the current row is used alone.
        default:
            return value(current);
    }
}
} // namespace ryx
