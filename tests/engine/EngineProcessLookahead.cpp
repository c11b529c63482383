// Look-ahead loudness: the nine aggregation modes over the rows of the measurement ring, the
// look-ahead in hops, the look-back limit after preparation, and the ring of one row.

#include "EngineProcessRig.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ryx;
using namespace ryx::test;

namespace
{
using ryx::test::inf;

/** An engine with hop 480 and a budget of three hops (ring of four rows), look-ahead `hops`. */
struct LookaheadRig
{
    Loudness engine;

    explicit LookaheadRig(int hops, int budgetHops = 3)
    {
        setProcessSizes(engine, 480, 480 * budgetHops, 480 * hops);
        engine.prepareToPlay(48000.0, 480, 2, 2);
    }

    /** Writes values (type 0, slot 0) into rows first, first + 1, ... (wrapping at the ring). */
    void fill(int first, std::initializer_list<float> values)
    {
        auto& dsp = engine.getDspState();
        const int rows = engine.getLookaheadRows();
        int row = first;
        for (const float v : values)
        {
            dsp.measurements.getValuePtr(((row % rows) + rows) % rows, 0, 0)[0] = v;
            ++row;
        }
    }

    float query(int mode, int readRow, std::int64_t hopCounter)
    {
        engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, mode);
        auto& dsp = engine.getDspState();
        dsp.readRow = readRow;
        dsp.hopCounter = hopCounter;
        return engine.getLookaheadLoudness(dsp, 0, 0);
    }
};
} // namespace

TEST(EngineLookahead, RowsAndHops)
{
    LookaheadRig rig(3);
    EXPECT_EQ(rig.engine.getLookaheadRows(), 4);
    EXPECT_EQ(rig.engine.getLookaheadHops(), 3);
    LookaheadRig back(-2);
    EXPECT_EQ(back.engine.getLookaheadHops(), -2);
    LookaheadRig none(0, 0);
    EXPECT_EQ(none.engine.getLookaheadRows(), 1);
    EXPECT_EQ(none.engine.getLookaheadHops(), 0);
}

TEST(EngineLookahead, ModeTable)
{
    // Window, current row first: -20, -18, -30, -inf with a = 3.
    LookaheadRig rig(3);
    const std::lock_guard<std::mutex> lock(rig.engine.getDspMutex());
    struct Row
    {
        int mode;
        float expected;
    };
    const Row rows[] = {{0, -20.0f}, {1, -inf},      {2, -22.6667f}, {3, -18.0f}, {4, -inf},
                        {5, -18.0f}, {6, -22.6667f}, {7, -24.3333f}, {8, -30.0f}};
    for (const int readRow : {0, 2}) // the window wraps around the ring from row 2
    {
        rig.fill(readRow, {-20.0f, -18.0f, -30.0f, -inf});
        for (const auto& row : rows)
        {
            const float value = rig.query(row.mode, readRow, 100);
            if (std::isinf(row.expected))
                EXPECT_EQ(value, row.expected) << "mode " << row.mode;
            else
                EXPECT_NEAR(value, row.expected, 1e-3f) << "mode " << row.mode << " read row " << readRow;
        }
    }
}

TEST(EngineLookahead, WithoutFiniteValuesTheAveragingModesGiveMinusInfinity)
{
    LookaheadRig rig(3);
    const std::lock_guard<std::mutex> lock(rig.engine.getDspMutex());
    rig.fill(0, {-inf, -inf, -inf, -inf});
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_EQ(rig.query(mode, 0, 50), -inf) << mode;
}

TEST(EngineLookahead, ZeroLookaheadReturnsTheCurrentRow)
{
    LookaheadRig rig(0);
    const std::lock_guard<std::mutex> lock(rig.engine.getDspMutex());
    rig.fill(1, {-14.0f, -3.0f, -40.0f});
    for (int mode = 0; mode <= 8; ++mode)
        EXPECT_FLOAT_EQ(rig.query(mode, 1, 10), -14.0f) << mode;
}

TEST(EngineLookahead, NegativeLookaheadStopsAtTheFirstFilteredHop)
{
    // a = -3 right after preparation (one hop filtered): rows c, c - 1 and then c - 1 again.
    LookaheadRig rig(-3);
    const std::lock_guard<std::mutex> lock(rig.engine.getDspMutex());
    ASSERT_EQ(rig.engine.getLookaheadHops(), -3);
    rig.fill(0, {-50.0f, -30.0f, -10.0f, -60.0f}); // row 0 is the first filtered hop, row 1 the current
    EXPECT_FLOAT_EQ(rig.query(3, 1, 1), -30.0f);
    EXPECT_FLOAT_EQ(rig.query(4, 1, 1), -50.0f) << "the rows before the first hop are not read";
    EXPECT_FLOAT_EQ(rig.query(1, 1, 1), -50.0f) << "offset limited to the first hop's row";
    // (-30 + 3 x -50) / 4
    EXPECT_FLOAT_EQ(rig.query(2, 1, 1), -45.0f);
    // Later on the window reaches three rows back (row 1 - 3 wraps to row 2).
    EXPECT_FLOAT_EQ(rig.query(1, 1, 10), -10.0f);
}
