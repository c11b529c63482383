// The limiter's scans over the measurement ring read runs of rows at once and take window peaks
// without sliding a window row by row; these tests hold them to the row-by-row forms: a
// brute-force window maximum, a plan that reads the ring one getValue at a time through a sliding
// maximum, and look-ahead peaks that visit the rows one by one.

#include "LimiterTestRing.h"
#include "support/TestConstants.h"

#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LimiterMeasurementSteps.h>
#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>
#include <ryx_loudness/engine/dynamics/LimiterTableRing.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
using ryx::test::inf;

// Copies the bytes so that comparisons also see the sign of zero: 0.0f == -0.0f is true, yet their
// bit patterns differ. memcpy does this without the undefined behaviour of a pointer cast.
std::uint32_t bitsOf(float v)
{
    std::uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

/** Levels drawn from a small set, so that windows hold ties (of both signs of zero too),
    silence and overloads. */
float randomLevel(std::mt19937& rng)
{
    // Index 0 is a placeholder: when it is picked, the caller gets a continuous draw from -40 to
    // +6 instead of the pooled -inf. So silence comes up about once in 14 draws, through index 1,
    // as does a level that is unlikely to tie.
    static const float pool[] = {-inf,  -inf,  -60.0f, -23.5f, -12.25f, -6.0f, -3.0f,
                                 -1.0f, -0.5f, -0.0f,  0.0f,   0.75f,   3.0f,  inf};
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(pool)) - 1);
    std::uniform_real_distribution<float> any(-40.0f, 6.0f);
    const int k = pick(rng);
    return k == 0 ? any(rng) : pool[k];
}

/** The plan of one stage read row by row through getValue and a sliding maximum: the reference
    that the run-reading planner must equal bit for bit. */
bool referencePlan(LimiterStageContext& c, float& targetGain, int hop, bool sidechain, int& n, int& a)
{
    // The target gain accumulates over the stages planned on a channel, and it is raised before
    // anything can return early. A threshold of -10 and a ceiling of -4 add 6 dB.
    targetGain += c.ceiling - c.threshold;
    // Windows are measured against a level slightly below the ceiling, so a margin can be negative
    // while the peak is still under the ceiling itself.
    const float limit = c.ceiling - limiterCeilingHeadroomDb;
    hop = std::max(hop, 1);
    const int rows = c.ring != nullptr ? c.ring->getRowCount() : 0;
    // Truncates a time to whole hops, with one hop as the least: at a hop of 64, 200 samples give
    // 3 hops and 30 samples give 1. The comparison comes before the cast, so a fraction below one
    // cannot become 0.
    const auto hopsOf = [hop](float samples)
    {
        const float hops = samples / static_cast<float>(hop);
        return hops >= 1.0f ? static_cast<int>(hops) : 1;
    };
    // The look-ahead is cut first and the attack gets what remains, so with two or more rows n + a
    // stays within the ring and the scan meets no row twice. With 10 rows and a look-ahead of 12
    // hops, n is 9 and a is 1. With a single row both are 1, and the second index wraps onto the
    // same row.
    n = std::min(hopsOf(c.lookahead), std::max(rows - 1, 1));
    a = std::min(hopsOf(c.attack), std::max(rows - n, 1));
    const bool peakStage = isLimiterPeakStage(c.type);
    const int readRow = std::max(c.readRow, 0);
    // Reads one row, wrapped into the ring, or silence when there is no ring. With the sidechain
    // on, a peak stage starts from column 1 and other stages from column 0, and an infinite value
    // of either sign is replaced by the other column's. Without the sidechain, column 0 is
    // returned as it is.
    const auto value = [&](int row)
    {
        if (rows <= 0)
            return -inf;
        const int r = row % rows;
        const int first = sidechain && peakStage ? 1 : 0;
        const float v = c.ring->getValue(r, c.type, c.channel, first);
        return !sidechain || !std::isinf(v) ? v : c.ring->getValue(r, c.type, c.channel, 1 - first);
    };
    // Window peak with the newest of equal values at the front, as a monotonic deque keeps it.
    std::deque<std::pair<float, int>> window;
    // Drops older values that the new one equals or exceeds, then retires the front once it leaves
    // the newest n + 1 indices. With n = 3, pushing index 5 retires indices up to 1 and keeps 2 to
    // 5. The entry just added can't be retired, so front() is valid after every push.
    const auto push = [&](int index)
    {
        const float v = value(readRow + index);
        while (!window.empty() && v >= window.back().first)
            window.pop_back();
        window.emplace_back(v, index);
        while (window.front().second <= index - (n + 1))
            window.pop_front();
    };
    // Loads one row less than a full window, so that the first push of the attack loop completes
    // rows 0 to n. Attack step i then sees the peak of rows i to n + i.
    for (int i = 0; i < n; ++i)
        push(i);
    bool result = false;
    float distance = 0.0f;
    const float hopLength = static_cast<float>(hop);
    // Turns each window's margin into the gain change per sample needed to meet it in time, and
    // keeps the steepest. A margin of -6 dB at i = 3 with a hop of 64 has 192 samples to act, a
    // slope of -0.03125 dB per sample; the same margin at i = 1 would need three times that.
    for (int i = 0; i < a; ++i)
    {
        push(n + i);
        const float margin = limit - (window.front().first + c.currentGain);
        float slope;
        if (peakStage && i == 0)
        {
            // Since the limit is the ceiling less the headroom, this holds when the peak with the
            // current gain is above the ceiling itself. There is no time left for a ramp, so the
            // shortfall goes into minimumMargin, a rising slope is flattened to 0 and the later
            // windows are not scanned.
            if (margin < -limiterCeilingHeadroomDb)
            {
                c.minimumMargin = std::min(c.minimumMargin, margin);
                if (c.bestSlope > 0.0f)
                    c.bestSlope = 0.0f;
                return true;
            }
            slope = margin / hopLength;
        }
        else
            slope = margin / std::max(distance, hopLength);
        // bestSlope carries over from the stages planned before. A stage that needs a reduction,
        // but a gentler one than an earlier stage already asked for, changes nothing and returns
        // false.
        if (slope < c.bestSlope)
        {
            c.bestSlope = slope;
            if (slope < 0.0f)
                result = true;
        }
        distance += hopLength;
    }
    return result;
}
} // namespace

// One window object serves all rounds, so state left over from an earlier length or fill would
// show up as a wrong peak. The nine coarse levels, -inf among them, make ties frequent.
TEST(LimiterRingScan, SlidingMaximumEqualsBruteForceAcrossWindowChanges)
{
    std::mt19937 rng(17);
    std::uniform_int_distribution<int> lengths(1, 12), pushes(0, 40), levels(-4, 4);
    LimiterSlidingMax window;
    window.reserve(4); // longer windows grow the storage
    for (int round = 0; round < 300; ++round)
    {
        const int length = lengths(rng);
        window.restart(length);
        std::vector<float> pushed;
        const int count = pushes(rng);
        for (int k = 0; k < count; ++k)
        {
            const int l = levels(rng);
            const float v = l == -4 ? -inf : static_cast<float>(l) * 0.5f;
            window.push(v);
            pushed.push_back(v);
            // Until the window has filled, the peak covers just the values pushed so far: with
            // length 5, the third push is checked against 3 values and the ninth against the last
            // 5.
            const auto from = pushed.end() - std::min<std::ptrdiff_t>(length, pushed.size());
            ASSERT_EQ(window.getPeak(), *std::max_element(from, pushed.end()))
                << "round " << round << ", push " << k << ", length " << length;
        }
        // Restarting must also forget the previous round's peak, which the loop above can't check
        // when nothing is pushed.
        if (count == 0)
        {
            EXPECT_EQ(window.getPeak(), -inf);
        }
    }
}

TEST(LimiterRingScan, PlanEqualsTheRowByRowScanBitForBit)
{
    // Random rings, read rows, stage times (shorter than a hop, beyond the ring, attack longer
    // or shorter than the look-ahead), loudness and peak types, with and without the sidechain,
    // several stages planned one after another on one channel; each plan through the ring's
    // own getValue, through the table ring that reads runs, through the columns (with the
    // widest vectors the processor has and with the base ones), and the row-by-row reference.
    std::mt19937 rng(2024);
    constexpr int hop = 64;
    std::uniform_int_distribution<int> rowCounts(1, 40), types(0, 11), stageCounts(1, 4);
    std::uniform_real_distribution<float> levels(-30.0f, 3.0f);
    // Tallies of the situations the random draw produced. They are checked at the end, so that a
    // change to the ranges can't quietly leave a branch untested.
    int cuts = 0, limits = 0, overlapping = 0, shortApart = 0, longApart = 0;
    for (int round = 0; round < 1500; ++round)
    {
        const int rows = rowCounts(rng);
        const int channels = 2;
        const int grown = std::uniform_int_distribution<int>(0, rows)(rng); // rows beyond read -inf
        LimiterTestRing testRing(rows);
        LoudnessMeasurementTable table;
        table.reset(channels);
        for (int type = 0; type < 12; ++type)
            for (int channel = 0; channel < table.getChannelSlots(type); ++channel)
                for (int column = 0; column < 2; ++column)
                {
                    std::vector<float> values(static_cast<size_t>(grown));
                    for (int r = 0; r < grown; ++r)
                    {
                        values[static_cast<size_t>(r)] = randomLevel(rng);
                        // The same value goes into the table and the test ring, so a difference
                        // between the forms comes from how they read or plan, not from their data.
                        table.getValuePtr(r, type, channel)[column] = values[static_cast<size_t>(r)];
                    }
                    testRing.set(type, channel, 0, values, column);
                }
        const LimiterTableRing tableRing(table, rows);
        LimiterColumnRing columns;
        // Called after the table has been filled, as this test writes nothing into the columns
        // itself.
        columns.follow(table, rows);
        const LimiterTableRing columnRing(table, rows, &columns);

        LimiterStageContext reference, viaValues, viaRuns, viaColumns, viaNarrowColumns;
        for (LimiterStageContext* c : {&reference, &viaValues, &viaRuns, &viaColumns, &viaNarrowColumns})
        {
            // Done once per round and not per stage, so that bestSlope and minimumMargin pass from
            // one stage to the next as they do on a real channel.
            c->reset(rows + 2);
            c->beginChannel();
        }
        // The pairing helps to locate a failure: the reference and viaValues share a ring and
        // differ in the planner, while the two column forms share a ring and differ in the vector
        // width.
        reference.ring = viaValues.ring = &testRing;
        viaRuns.ring = &tableRing;
        viaColumns.ring = viaNarrowColumns.ring = &columnRing;
        viaNarrowColumns.wideVectors = false;
        const bool sidechain = rng() % 2 == 0;
        const int readRow = std::uniform_int_distribution<int>(0, rows - 1)(rng);
        static const float gains[] = {0.0f, -0.0f, -4.5f, 2.0f};
        const float gain = gains[rng() % 4];
        // Starts away from zero, so a planner that overwrote the target gain instead of adding to
        // it would be caught.
        float targets[5] = {0.25f, 0.25f, 0.25f, 0.25f, 0.25f};
        const int stages = stageCounts(rng);
        for (int s = 0; s < stages; ++s)
        {
            const int type = types(rng);
            const int channel = LoudnessMeasurementTable::isLinked(type) ? 0 : static_cast<int>(rng() % 2);
            // A quarter of the times are shorter than one hop; the rest reach up to three hops
            // past the ring. With 10 rows that is at most 831 samples, or 12 whole hops, which
            // forces the clamping of n and a.
            const auto time = [&]
            {
                const int k = static_cast<int>(rng() % 4);
                return k == 0 ? static_cast<float>(rng() % hop)
                              : static_cast<float>(rng() % static_cast<unsigned>((rows + 3) * hop));
            };
            const float threshold = levels(rng);
            // In about a third of the stages the ceiling equals the threshold, so the stage leaves
            // the target gain as it was.
            const float ceiling = rng() % 3 == 0 ? threshold : levels(rng);
            const float lookahead = time();
            const float attack = time();
            bool results[5];
            int k = 0, n = 0, a = 0;
            for (LimiterStageContext* c : {&reference, &viaValues, &viaRuns, &viaColumns, &viaNarrowColumns})
            {
                c->type = type;
                c->channel = channel;
                c->threshold = threshold;
                c->ceiling = ceiling;
                c->lookahead = lookahead;
                c->attack = attack;
                c->readRow = readRow;
                c->currentGain = gain;
                // n and a are filled in by the reference alone and serve the tallies below.
                results[k] = c == &reference ? referencePlan(*c, targets[k], hop, sidechain, n, a)
                                             : planLookaheadGain(*c, targets[k], hop, sidechain);
                ++k;
            }
            const auto why = ::testing::Message()
                             << "round " << round << " stage " << s << " type " << type << " rows " << rows
                             << " read " << readRow << " n/a samples " << lookahead << "/" << attack
                             << " sidechain " << sidechain;
            // Compared after each stage, so the message names the first stage that diverges rather
            // than a later one that inherited the difference.
            for (int j = 1; j < 5; ++j)
            {
                const LimiterStageContext& c = j == 1   ? viaValues
                                               : j == 2 ? viaRuns
                                               : j == 3 ? viaColumns
                                                        : viaNarrowColumns;
                ASSERT_EQ(results[j], results[0]) << why << " form " << j;
                ASSERT_EQ(bitsOf(targets[j]), bitsOf(targets[0])) << why << " form " << j;
                ASSERT_EQ(bitsOf(c.bestSlope), bitsOf(reference.bestSlope)) << why << " form " << j;
                ASSERT_EQ(bitsOf(c.minimumMargin), bitsOf(reference.minimumMargin)) << why << " form " << j;
            }
            // minimumMargin persists over the stages of a round, so once a cut has happened the
            // later stages of that round count as well.
            cuts += reference.minimumMargin < 0.0f ? 1 : 0;
            limits += results[0] ? 1 : 0;
            // Attack windows that overlap, and ones apart, short and long.
            overlapping += a > 1 && a - 1 <= n ? 1 : 0;
            // The first window covers rows 0 to n and the last starts at a - 1, so they are apart
            // when a - 1 > n. With n = 2 and a = 6 they are rows 0 to 2 and 5 to 7; with n = 5 and
            // a = 4 they share rows 3 to 5.
            shortApart += a - 1 > n && n < 8 ? 1 : 0;
            longApart += a - 1 > n && n >= 8 ? 1 : 0;
        }
    }
    // The draw reaches every branch many times.
    EXPECT_GT(cuts, 100);
    EXPECT_GT(limits, 500);
    EXPECT_GT(overlapping, 500);
    EXPECT_GT(shortApart, 200);
    // The floor is low because this case is rare: n of at least 8 needs a of at least 10, and
    // therefore a ring of 18 rows or more.
    EXPECT_GT(longApart, 20);
}

// The draws go past the valid range on purpose: negative first rows, runs longer than the ring,
// channels from -1 to one past the last, value indices from -1 to 4, and tables with more or fewer
// rows than the ring. Whatever lies outside must read as -inf.
TEST(LimiterRingScan, TableColumnRunsEqualRowByRowLookups)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 2000; ++round)
    {
        const int channels = static_cast<int>(rng() % 4);
        LoudnessMeasurementTable table;
        table.reset(channels);
        const int ringRows = static_cast<int>(rng() % 11);
        const int grown = static_cast<int>(rng() % 14);
        for (int r = 0; r < grown; ++r)
            for (int type = 0; type < 12; ++type)
                for (int c = 0; c < table.getChannelSlots(type); ++c)
                    for (int v = 0; v < 4; ++v)
                        table.getValuePtr(r, type, c)[v] = randomLevel(rng);
        const int first = static_cast<int>(rng() % 51) - 25;
        const int count = static_cast<int>(rng() % 36);
        const int type = static_cast<int>(rng() % 12);
        const int channel = static_cast<int>(rng() % static_cast<unsigned>(channels + 2)) - 1;
        const int valueIndex = static_cast<int>(rng() % 6) - 1;
        // One extra element guards the end of the run. randomLevel can't produce 123, so a write
        // past count would change it.
        std::vector<float> run(static_cast<size_t>(count) + 1, 123.0f);
        table.readColumn(first, count, ringRows, type, channel, valueIndex, run.data());
        for (int i = 0; i < count; ++i)
        {
            float expected = -inf;
            // A linked type is readable whatever channel is passed, even -1; the other types need
            // a channel that the table has.
            const bool inTable =
                LoudnessMeasurementTable::isLinked(type) || (channel >= 0 && channel < channels);
            if (ringRows > 0 && inTable && valueIndex >= 0 && valueIndex < 4)
            {
                // The remainder of a negative number is negative in C++, hence the second step:
                // row -3 in a ring of 10 gives -3, then 7.
                const int row = (((first + i) % ringRows) + ringRows) % ringRows;
                // A row the table has not grown to has no entry, and the expected value stays
                // -inf.
                if (const float* e = table.findValuePtr(row, type, channel))
                    expected = e[valueIndex];
            }
            ASSERT_EQ(bitsOf(run[static_cast<size_t>(i)]), bitsOf(expected))
                << "round " << round << " value " << i << " first " << first << " ring " << ringRows
                << " grown " << grown << " type " << type << " channel " << channel << " index "
                << valueIndex;
        }
        EXPECT_EQ(run[static_cast<size_t>(count)], 123.0f) << "nothing written past the run";
    }
}

TEST(LimiterRingScan, LookaheadPeaksEqualTheRowByRowVisit)
{
    // Forward and backward look-ahead windows, longer than the ring, and looking back before the
    // first output hop (clamped to it).
    std::mt19937 rng(5);
    for (int round = 0; round < 1500; ++round)
    {
        const int rows = 1 + static_cast<int>(rng() % 20);
        const int channels = 1 + static_cast<int>(rng() % 2);
        LoudnessMeasurementTable ring, current;
        ring.reset(channels);
        current.reset(channels);
        const int grown = static_cast<int>(rng() % static_cast<unsigned>(rows + 1));
        for (int r = 0; r < grown; ++r)
            for (int type = 0; type < 12; ++type)
                for (int c = 0; c < ring.getChannelSlots(type); ++c)
                    for (int v = 0; v < 2; ++v)
                        ring.getValuePtr(r, type, c)[v] = randomLevel(rng);
        std::vector<LimiterChannelState> states(static_cast<size_t>(channels));
        LimiterColumnRing columns;
        columns.follow(ring, rows);
        const LimiterMeasurementSteps steps(ring, rows, current, states);
        const LimiterMeasurementSteps columnSteps(ring, rows, current, states, &columns);
        const int readRow = static_cast<int>(rng() % static_cast<unsigned>(rows));
        const std::int64_t hopCounter = static_cast<std::int64_t>(rng() % 30);
        const int lookaheadHops = static_cast<int>(rng() % 61) - 30;
        const int type = static_cast<int>(rng() % 12);
        // May equal the channel count, one past the last slot, where an unlinked type must read as
        // silence.
        const int slot = static_cast<int>(rng() % static_cast<unsigned>(channels + 1));
        const int column = static_cast<int>(rng() % 2);

        const int direction = lookaheadHops >= 0 ? 1 : -1;
        // At most rows - 1 steps are taken beyond the read row, so a window longer than the ring
        // visits each row once.
        const int span = std::min(std::abs(lookaheadHops), rows - 1);
        const std::int64_t earliest = readRow - hopCounter;
        float expected = -inf;
        for (int i = 0; i <= span; ++i)
        {
            std::int64_t row = readRow + static_cast<std::int64_t>(i) * direction;
            // Looking back stops at the row of the first output hop. With a read row of 4, a hop
            // counter of 2 and 5 hops back in a ring of 10, the visit goes 4, 3, 2 and then stays
            // on 2 instead of reaching rows from before the start.
            if (direction < 0 && hopCounter < span)
                row = std::max(row, earliest);
            const int r = static_cast<int>(((row % rows) + rows) % rows);
            const bool inTable = LoudnessMeasurementTable::isLinked(type) || slot < channels;
            const float* e = inTable ? ring.findValuePtr(r, type, slot) : nullptr;
            // std::max keeps its first argument on a tie, so between -0.0 and 0.0 the row visited
            // first decides the bits compared below.
            expected = std::max(expected, e != nullptr ? e[column] : -inf);
        }
        for (const LimiterMeasurementSteps* s : {&steps, &columnSteps})
            ASSERT_EQ(bitsOf(s->lookaheadPeak(readRow, hopCounter, lookaheadHops, type, slot, column)),
                      bitsOf(expected))
                << "round " << round << " rows " << rows << " read " << readRow << " hops " << lookaheadHops
                << " counter " << hopCounter << (s == &steps ? " from the table" : " from the columns");
    }
}

TEST(LimiterRingScan, ColumnsFollowTheTableThroughWritesResetsAndNewShapes)
{
    // Rows written into the table and the columns alike, the table reset for other channel
    // counts and the ring re-read with other row counts: every span equals the table's run.
    std::mt19937 rng(7);
    LoudnessMeasurementTable table;
    table.reset(2);
    LimiterColumnRing columns;
    // Reserved for less than the test goes on to use, up to 11 rows and 3 channels, so the columns
    // must also cope with outgrowing it.
    columns.reserve(8, 2);
    int rows = 8;
    for (int step = 0; step < 3000; ++step)
    {
        const int what = static_cast<int>(rng() % 100);
        if (what == 0)
            table.reset(static_cast<int>(rng() % 4));
        else if (what == 1)
            rows = static_cast<int>(rng() % 12);
        // Runs at every step, before any write or span, so that a reset table or a new row count
        // is taken up first.
        columns.follow(table, rows);
        ASSERT_EQ(columns.getRows(), rows);
        if (rows > 0)
        {
            const int row = static_cast<int>(rng() % static_cast<unsigned>(rows));
            const int type = static_cast<int>(rng() % 12);
            const int slot = static_cast<int>(rng() % static_cast<unsigned>(table.getChannelSlots(type) + 1));
            const int column = static_cast<int>(rng() % 2);
            const float value = randomLevel(rng);
            if (slot < table.getChannelSlots(type))
            {
                // Both copies receive the value; the comparison below relies on every write being
                // made twice.
                table.getValuePtr(row, type, slot)[column] = value;
                columns.write(row, type, slot, column, value);
            }
            else if (!LoudnessMeasurementTable::isLinked(type))
                columns.write(row, type, slot, column, value); // outside the table: ignored
        }
        const int first = static_cast<int>(rng() % 41) - 20;
        // Stays within the ring, because a longer span is refused with a null pointer, as checked
        // at the end. With no rows the count is 0 and the span is not dereferenced.
        const int count = static_cast<int>(rng() % static_cast<unsigned>(rows + 1));
        const int type = static_cast<int>(rng() % 12);
        // Slots from -1 to 3 include ones the table lacks; the columns must still return a span
        // for them, matching what readColumn writes.
        const int slot = static_cast<int>(rng() % 5) - 1;
        const int column = static_cast<int>(rng() % 2);
        const float* span = columns.span(first, count, type, slot, column);
        ASSERT_TRUE(rows == 0 || span != nullptr) << step;
        std::vector<float> expected(static_cast<size_t>(count));
        table.readColumn(first, count, rows, type, slot, column, expected.data());
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(bitsOf(span[i]), bitsOf(expected[static_cast<size_t>(i)]))
                << "step " << step << " rows " << rows << " first " << first << " type " << type << " slot "
                << slot;
    }
    EXPECT_EQ(columns.span(0, rows + 1, 0, 0, 0), nullptr) << "no span longer than the ring";
    EXPECT_EQ(columns.span(0, 1, 0, 0, 2), nullptr) << "only the detector and source values";
}

} // namespace ryx
