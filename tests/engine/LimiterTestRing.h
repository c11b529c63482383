#pragma once

// A measurement ring for the limiter tests: rows of per-type values filled by hand.

#include <ryx_loudness/engine/dynamics/LimiterMeasurementRing.h>

#include <cstddef>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

namespace ryx
{
class LimiterTestRing : public LimiterMeasurementRing
{
public:
    explicit LimiterTestRing(int rows)
        : rowCount(rows)
    {
    }

    int getRowCount() const noexcept override { return rowCount; }

    float getValue(int row, int type, int channel, int valueIndex) const noexcept override
    {
        reads.push_back(row);
        const auto it = values.find({row, type, channel, valueIndex});
        return it != values.end() ? it->second : -std::numeric_limits<float>::infinity();
    }

    /** Sets value `valueIndex` of (type, channel) in consecutive rows from `firstRow`. */
    void set(int type, int channel, int firstRow, std::vector<float> rows, int valueIndex = 0)
    {
        for (std::size_t i = 0; i < rows.size(); ++i)
            values[{firstRow + static_cast<int>(i), type, channel, valueIndex}] = rows[i];
    }

    /** Rows read since the last clearReads, in order. */
    mutable std::vector<int> reads;
    void clearReads() { reads.clear(); }

private:
    int rowCount;
    std::map<std::tuple<int, int, int, int>, float> values;
};

} // namespace ryx
