// The limiter's history graph: column geometry, the column cache (maximum for peak types,
// mean otherwise, incremental updates and rebuilds), the bars and hover lines on the plot, and
// the automatic value ranges from the loudness histograms.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/visualization/limiter/LoudnessHistoryGraph.h>

#include "support/TestArtefacts.h"
#include "support/TestHelpers.h"
#include "visualization/VisualizationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx::test
{
namespace
{
// The value of a column that holds no finite value.
constexpr float minusInf = -std::numeric_limits<float>::infinity();

TEST(HistoryGraphColumns, NeverMoreColumnsThanValues)
{
    struct Case
    {
        float extent, bucket;
        int length, columns;
    };
    // The width asks for extent / bucket columns plus two, and the number of values limits that.
    // 400 / 4 + 2 gives 102 for 1000 values, but 100 values get only 100 columns, and no values
    // get none.
    const Case cases[] = {
        {400.0f, 4.0f, 100, 100},                            // 100 columns of one value each
        {400.0f, 1.0f, 100, 100}, {400.0f, 4.0f, 1000, 102}, // 100 visible columns and one more at each end
        {400.0f, 8.0f, 1000, 52}, {10.0f, 4.0f, 1, 1},       {400.0f, 4.0f, 0, 0},
    };
    for (const auto& c : cases)
    {
        const auto g = historyColumnGeometry(c.extent, c.bucket, c.length);
        EXPECT_EQ(g.columns, c.columns) << c.extent << " " << c.bucket << " " << c.length;
        if (g.columns > 0)
        {
            // The columns cover the extent and a margin on each side: 102 columns of width 4 are
            // 408, which is 400 plus twice 4.
            EXPECT_NEAR(g.columnWidth * static_cast<float>(g.columns), c.extent + 2.0f * g.margin, 1e-3f);
            // The share need not be whole. 1000 values in 102 columns are about 9.8 per column.
            EXPECT_NEAR(g.valuesPerColumn, static_cast<double>(c.length) / g.columns, 1e-9);
        }
    }
}

/** A ring of values with their absolute indices. */
struct FakeRing
{
    std::vector<float> values; ///< index k holds values[k]
    int capacity = 100;

    // Only the count is limited to the capacity. The vector keeps the older values too, so an
    // absolute index is also the index into it.
    int stored() const { return std::min(capacity, static_cast<int>(values.size())); }
    // Counts every value ever pushed. The columns compare it with the count they saw last to find
    // what is new, and a smaller count tells them that the history was cleared.
    std::int64_t pushes() const { return static_cast<std::int64_t>(values.size()); }
    LoudnessHistoryColumns::ValueAt reader() const
    {
        // The reader refers to this ring and looks at the values when it is called, so it must not
        // outlive the ring.
        return [this](std::int64_t k) { return values[static_cast<size_t>(k)]; };
    }
};

TEST(HistoryGraphColumns, PeakTypesKeepTheMaximumOthersTheMean)
{
    FakeRing ring;
    ring.capacity = 8;
    // Eight values in four columns make pairs. The first has the maximum -10 and the mean -15. In
    // the second the minus infinity is left out of the mean, which stays at -30. Only a pair
    // without any finite value gives minus infinity.
    ring.values = {-20.0f, -10.0f, -30.0f, minusInf, -12.0f, -14.0f, minusInf, minusInf};
    for (const auto& [type, expected] : std::vector<std::pair<int, std::vector<float>>>{
             {LOUDNESS_WINDOW_TRUE_PEAK, {-10.0f, -30.0f, -12.0f, minusInf}},
             {LOUDNESS_WINDOW_INTEGRATED, {-15.0f, -30.0f, -13.0f, minusInf}}})
    {
        LoudnessHistoryColumns columns;
        const bool peak = type == LOUDNESS_WINDOW_TRUE_PEAK;
        ASSERT_TRUE(columns.update(4, 8, type, peak, ring.pushes(), ring.stored(), ring.reader()));
        // Fatal, because the loop below indexes four columns.
        ASSERT_EQ(columns.getColumns().size(), 4u);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(columns.getColumns()[i], expected[i]) << type << " column " << i;
    }
}

TEST(HistoryGraphColumns, NewValuesAreFoldedInWithoutARebuild)
{
    FakeRing ring;
    ring.capacity = 100;
    for (int i = 0; i < 100; ++i)
        ring.values.push_back(static_cast<float>(-i));
    LoudnessHistoryColumns columns;
    // The result tells whether the columns changed. The first update has nothing to build on, so
    // it counts as a rebuild.
    ASSERT_TRUE(columns.update(100, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(),
                               ring.reader()));
    EXPECT_EQ(columns.getRebuilds(), 1);
    // Value k is -k, so a column's content names its index: the oldest column holds index 0 and
    // the newest index 99.
    EXPECT_EQ(columns.getColumns().front(), 0.0f);
    EXPECT_EQ(columns.getColumns().back(), -99.0f);
    EXPECT_FALSE(columns.update(100, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(),
                                ring.reader()));

    // Three more values: the oldest three columns drop out, nothing is rebuilt.
    for (int i = 100; i < 103; ++i)
        ring.values.push_back(static_cast<float>(-i));
    // With 103 values pushed and room for 100, the columns now run from index 3 to index 102.
    ASSERT_TRUE(columns.update(100, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(),
                               ring.reader()));
    EXPECT_EQ(columns.getRebuilds(), 1);
    EXPECT_EQ(columns.getColumns().front(), -3.0f);
    EXPECT_EQ(columns.getColumns().back(), -102.0f);

    // Columns of two values: the newest column fills in halves.
    LoudnessHistoryColumns pairs;
    // The pairs start at even absolute indices. After 103 pushes the newest pair has index 102 but
    // not yet 103, so it is half full and its mean is that one value.
    pairs.update(50, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(), ring.reader());
    EXPECT_FLOAT_EQ(pairs.getNewestFill(), 0.5f);
    EXPECT_EQ(pairs.getColumns().back(), -102.0f);
    ring.values.push_back(-104.0f);
    pairs.update(50, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(), ring.reader());
    EXPECT_FLOAT_EQ(pairs.getNewestFill(), 1.0f);
    // The pair is now complete: the mean of -102 and -104 is -103.
    EXPECT_EQ(pairs.getColumns().back(), -103.0f);

    // A cleared history (fewer pushes than seen) and a changed geometry rebuild.
    ring.values.resize(10);
    // The count falls from 103 to 10. The ten values take the newest ten columns, so the last one
    // holds -9 and the oldest ones are empty.
    columns.update(100, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(), ring.reader());
    EXPECT_EQ(columns.getRebuilds(), 2);
    EXPECT_EQ(columns.getColumns().back(), -9.0f);
    EXPECT_EQ(columns.getColumns().front(), minusInf);
    columns.update(10, 100, LOUDNESS_WINDOW_MOMENTARY, false, ring.pushes(), ring.stored(), ring.reader());
    EXPECT_EQ(columns.getRebuilds(), 3);
}

//==================================================================================================
/** A limiter plot whose drawers draw the history graph of channel 0 into each role panel. */
class HistoryPlot : public LoudnessVisualizationComponent
{
public:
    using LoudnessVisualizationComponent::LoudnessVisualizationComponent;
    // The editor's frames call the overrides below: none may run while this part goes.
    ~HistoryPlot() override { stopRendering(); }
    int channel = 0;
    bool bands = false; ///< also ask for the bands, as the raster drawers do

protected:
    // One drawer serves all three roles: renderRolePanels sets the context for each panel, and the
    // drawer reads the role from there. It holds the context by reference, which is enough as it
    // is used within this call.
    void renderRasterPanels(LoudnessFrameRecord& frame, int) override
    {
        auto& context = frame.context;
        const auto drawer = [this, &context](int)
        {
            renderHistory(context, channel, context.panelRole, getPanelRect());
            if (bands)
                requestThresholdBands(context, context.panelRole == MEASUREMENT_SOURCE ? MEASUREMENT_SOURCE
                                                                                       : MEASUREMENT_TARGET);
        };
        renderRolePanels(context, drawer, drawer, drawer);
    }
};

class HistoryPlotTest : public VisualizationTest
{
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so no test meets a null plot.
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        plot = &makeComponent<HistoryPlot>();
        prepareLikeAHost(*processor, 48000.0, 512);
        engine().setChannelSet(juce::AudioChannelSet::stereo());
        // Leaves one stage on, short term, with its channels unlinked. The tests can then push
        // values for a single channel and know that no other type adds bars or widens a range.
        for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        {
            engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_SHORT_TERM);
            engine().setBool(LoudnessParams::getChannelLinkParam(stage), false);
        }
        setModes(0, 2, 0);
        // With automatic ranges off the plot uses the limits set below, -60 to 0, and shows 6 dB
        // more at each end. The expected positions in the tests rest on this span of 72 dB over
        // 1000 pixels.
        engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, false);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -60.0f);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, 0.0f);
        engine().getThresholdHint().stop();
    }

    // Takes the history mutex itself, and that mutex can't be locked twice by one thread. A test
    // that already holds it must call applyLoudnessPoint directly, as some below do.
    void push(int channel, int type, MeasurementType role, float value, int count)
    {
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        for (int i = 0; i < count; ++i)
            engine().getHistory().applyLoudnessPoint(channel, type, role, value);
    }

    HistoryPlot* plot = nullptr;
};

TEST_F(HistoryPlotTest, BarsAndHoverLinePerChannel)
{
    // The number of values the history keeps. Pushing that many gives every column the same value,
    // so any bar can be checked, here the one in the middle of the list.
    const int length =
        engine().getHistory().getValues(MEASUREMENT_TARGET, LOUDNESS_WINDOW_SHORT_TERM).getLength();
    ASSERT_GT(length, 0);
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -14.0f, length);
    // The surface collects quads over frames, so it is emptied to leave only those of the next
    // one.
    surface.flushed.clear();
    drawFrame();
    ASSERT_FALSE(surface.flushed.empty());
    // Bars grow from the bottom of the panel to -14 in the range (-66, 6).
    const auto& bar = surface.flushed[surface.flushed.size() / 2].rect;
    EXPECT_NEAR(bar.getY(), 0.0f, 0.01f);
    // 52 of the 72 dB lie below -14, which makes the bar about 722 pixels high.
    EXPECT_NEAR(bar.getHeight(), (-14.0f + 66.0f) / 72.0f * 1000.0f, 0.5f);
    EXPECT_EQ(surface.flushed.front().colour,
              engine().getLookAndFeelManager().getColour(MEASUREMENT_TARGET).getARGB());

    const juce::Point<float> over{500.0f, 450.0f};
    // This only stores the position. The hover text appears with the next frame, so a draw has to
    // follow.
    plot->storeMousePosition(juce::MouseEvent(
        juce::Desktop::getInstance().getMainMouseSource(), over, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, plot, plot,
        juce::Time::getCurrentTime(), over, juce::Time::getCurrentTime(), 1, false));
    drawFrame();
    EXPECT_TRUE(hasStatusLine(plot->getPublishedLabels().hoverTexts, "left target: -14.00 LUFS short term"));

    // Linked types name no channel.
    engine().setBool(LoudnessParams::getChannelLinkParam(LOUDNESS_ALGORITHM_SHORT_TERM), true);
    // Linked values are kept under a type of their own in channel 0, so the values pushed earlier
    // don't serve the linked view.
    push(0, LOUDNESS_WINDOW_SHORT_TERM_LINKED, MEASUREMENT_TARGET, -14.0f, length);
    drawFrame();
    EXPECT_TRUE(
        hasStatusLine(plot->getPublishedLabels().hoverTexts, "target: -14.00 LUFS short term (linked)"));
}

TEST_F(HistoryPlotTest, ColumnsGoToTheRendererOnlyWhenTheyChanged)
{
    const int length =
        engine().getHistory().getValues(MEASUREMENT_TARGET, LOUDNESS_WINDOW_SHORT_TERM).getLength();
    ASSERT_GT(length, 0);
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -14.0f, length);
    // The graph of one frame (the Target panel, channel 0).
    const auto frame = [this]
    {
        // Returns the only graph of a frame. If there is none, the expectation fails and an empty
        // draw is returned, so the caller never reads past the end of the list.
        surface.historyDraws.clear();
        drawFrame();
        EXPECT_EQ(surface.historyDraws.size(), 1u);
        return surface.historyDraws.empty() ? RecordingRenderSurface::HistoryDraw{} : surface.historyDraws[0];
    };

    const auto first = frame();
    EXPECT_TRUE(first.spec.changed) << "a new graph";
    // Taken after the first frame, so that the building of the new graph isn't counted in the
    // comparisons below.
    const int rebuilds = plot->getHistoryGraphRebuilds();

    // Frames without new values draw the graph again from the buffer it has; so do frames with
    // values of another channel only.
    for (int i = 0; i < 3; ++i)
    {
        if (i == 2)
            push(1, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -40.0f, 1);
        const auto again = frame();
        EXPECT_FALSE(again.spec.changed) << "frame " << i;
        EXPECT_EQ(again.spec.graph, first.spec.graph);
        EXPECT_EQ(again.spec.columnCount, first.spec.columnCount);
    }

    // A new value: the columns once, the value in the newest one.
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -40.0f, 1);
    const auto added = frame();
    EXPECT_TRUE(added.spec.changed);
    ASSERT_GE(added.columns.size(), 4u);
    // A column takes four floats, so the newest one is the last four. Its value is at index 1.
    const auto newest = added.columns.end() - 4;
    EXPECT_EQ(newest[3], 1.0f);
    // The older values are all -14, so a mean below that can only come from the new value.
    EXPECT_LT(newest[1], -14.0f) << "the newest column's mean holds -40";
    // The flag holds for one frame: once the columns have been handed over, the next frame draws
    // from the buffer again.
    EXPECT_FALSE(frame().spec.changed);
    EXPECT_EQ(plot->getHistoryGraphRebuilds(), rebuilds) << "the value was folded in";

    // Wider columns: the graph is rebuilt and handed over with fewer columns.
    engine().setFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE,
                      engine().getFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE) * 2.0f);
    // A doubled bucket size leaves about half as many columns across the panel. The values per
    // column change, so the old columns can't be reused.
    const auto wider = frame();
    EXPECT_TRUE(wider.spec.changed);
    EXPECT_LT(wider.spec.columnCount, first.spec.columnCount);
    EXPECT_EQ(plot->getHistoryGraphRebuilds(), rebuilds + 1);
    EXPECT_EQ(wider.spec.graph, first.spec.graph) << "the same graph, its buffer taken over";
}

// The peak has to be remembered apart from the columns, because the value that set it is no longer
// among them when the first frame is drawn.
TEST_F(HistoryPlotTest, PeakLineHoldsThePeakUntilItIsReset)
{
    const int length =
        engine().getHistory().getValues(MEASUREMENT_TARGET, LOUDNESS_WINDOW_SHORT_TERM).getLength();
    ASSERT_GT(length, 0);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, true);
    // -10 dB has left the window by the time the graph is drawn.
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -10.0f, 1);
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -30.0f, length);
    // The peak line: one pixel across the whole panel (range -66 .. 6 over 1000 px).
    const auto peakLines = [this]
    {
        surface.flushed.clear();
        drawFrame();
        std::vector<float> centres;
        // A peak line is told from the bars by its shape: exactly one pixel high and more than
        // half the panel wide, which a single column never is here.
        for (const auto& quad : surface.flushed)
            if (quad.rect.getHeight() == 1.0f && quad.rect.getWidth() > 500.0f)
                centres.push_back(quad.rect.getCentreY());
        return centres;
    };
    // The pixel height of a level in the fixed range. -10 lies at 56 / 72 of 1000, about 778, and
    // -25 at about 569.
    const auto at = [](float db) { return (db + 66.0f) / 72.0f * 1000.0f; };
    auto lines = peakLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0], at(-10.0f), 0.01f);

    // After the reset the graph still shows its -30 values, but they don't count as a peak. The
    // line returns only with the next pushed value.
    plot->resetHistoryPeak();
    EXPECT_TRUE(peakLines().empty());
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -25.0f, 1);
    lines = peakLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NEAR(lines[0], at(-25.0f), 0.01f);
}

TEST_F(HistoryPlotTest, DeltaViewDrawsNoSourceHistory)
{
    const int length =
        engine().getHistory().getValues(MEASUREMENT_SOURCE, LOUDNESS_WINDOW_SHORT_TERM).getLength();
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_SOURCE, -14.0f, length);
    setModes(2, 0, 0);
    surface.flushed.clear();
    drawFrame();
    // The same values and modes do draw with raster type 1. The empty frame further down is
    // therefore due to the delta view and not to a lack of data.
    EXPECT_FALSE(surface.flushed.empty());
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 2);
    surface.flushed.clear();
    drawFrame();
    EXPECT_TRUE(surface.flushed.empty());
}

TEST_F(HistoryPlotTest, AutoRangesFromThePercentilesOfTheHistograms)
{
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 3);
    // A reference to the plot's own ranges, so each check below sees what the latest draw has set.
    auto& ranges = plot->getValueRanges();
    // One bucket only: 3 dB centred on it.
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -20.0f, 50);
    push(1, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -20.0f, 50);
    drawFrame();
    // All values share one bucket, so the percentiles span nothing and the least span of 3 dB
    // applies: 1.5 dB on each side of -20.
    EXPECT_NEAR(ranges[2][MEASUREMENT_TARGET].first, -21.5f, 0.02f);
    EXPECT_NEAR(ranges[2][MEASUREMENT_TARGET].second, -18.5f, 0.02f);

    // 10 values per dB from -40 to -20: the 0.1 and 0.95 percentiles, widened by 10 %.
    float low = std::numeric_limits<float>::infinity(), high = -low;
    {
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        auto& history = engine().getHistory();
        // The hundred values at -20 from the first part must go, or they would pull the
        // percentiles towards -20.
        history.clearValues();
        history.reset(true, true);
        for (int i = 0; i < 200; ++i)
            history.applyLoudnessPoint(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -40.0f + 0.1f * i);
        // The limits start reversed, low at plus and high at minus infinity, so that any
        // percentile found replaces them. If none is found they stay infinite, which the check for
        // finite values below would catch.
        history.extendPercentileRange(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, low, high, 0.1f,
                                      0.95f);
    }
    // A tenth of 200 values is 20 steps of 0.1 dB, 2 dB above -40. The upper one is 190 steps up,
    // at -21.
    EXPECT_NEAR(low, -38.0f, 0.15f);
    EXPECT_NEAR(high, -21.0f, 0.15f);
    ASSERT_TRUE(std::isfinite(low) && std::isfinite(high));
    plot->resetValueRanges();
    plot->drawRasterFX(0, 7);
    const float span = high - low;
    // With a span of about 17 dB each side gains 1.7 dB, so the range runs from about -39.7 to
    // -19.3.
    EXPECT_NEAR(ranges[2][MEASUREMENT_TARGET].first, low - 0.1f * span, 0.02f);
    EXPECT_NEAR(ranges[2][MEASUREMENT_TARGET].second, high + 0.1f * span, 0.02f);

    // All stages off and no bands: nothing widens, the shown range stays.
    const auto before = ranges[0][MEASUREMENT_TARGET];
    // SetUp left short term on, so the loop has to switch off every stage before nothing is left
    // to set a range.
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        engine().setBool(LoudnessParams::getEnableParam(stage), false);
    plot->drawRasterFX(0, 7);
    EXPECT_EQ(ranges[0][MEASUREMENT_TARGET], before);
}

TEST_F(HistoryPlotTest, PeakTypesRangeUpToTheirNinetyNinthPercentile)
{
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 3);
    // True peak replaces the short term stage from SetUp. It is linked, so the values have to be
    // pushed under the linked type below.
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_TRUE_PEAK);
    engine().setBool(LoudnessParams::getChannelLinkParam(LOUDNESS_ALGORITHM_TRUE_PEAK), true);
    // 97 values at -30 and three at -6: the 0.95 percentile stays at -30, the 0.99 one reaches -6.
    push(0, LOUDNESS_WINDOW_TRUE_PEAK_LINKED, MEASUREMENT_TARGET, -30.0f, 97);
    push(0, LOUDNESS_WINDOW_TRUE_PEAK_LINKED, MEASUREMENT_TARGET, -6.0f, 3);
    drawFrame();
    const auto& range = plot->getValueRanges()[2][MEASUREMENT_TARGET];
    // From -30 to -6 is a span of 24 dB, and a tenth more on each side gives -32.4 to -3.6. With
    // the 0.95 percentile the top would stay near -30.
    EXPECT_NEAR(range.second, -6.0f + 0.1f * 24.0f, 0.05f);
    EXPECT_NEAR(range.first, -30.0f - 0.1f * 24.0f, 0.05f);
}

TEST_F(HistoryPlotTest, DeltaRangeIsSymmetricAndAtLeastThree)
{
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 2);
    setModes(0, 2, 0);
    {
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        // The differences run from -1 to 0.95 dB in steps of 0.05. They are uneven around zero and
        // well within 3 dB, so both the symmetry and the least range have to come from the plot.
        for (int i = 0; i < 40; ++i)
            engine().getHistory().applyDeltaPoint(0, LOUDNESS_WINDOW_SHORT_TERM, -1.0f + 0.05f * i, 0.0f);
    }
    drawFrame();
    const auto& range = plot->getValueRanges()[3][MEASUREMENT_TARGET];
    EXPECT_NEAR(range.first, -range.second, 1e-4f);
    EXPECT_GE(range.second, 3.0f);
    // Leaves room for some widening beyond 3 dB, but not for a range that has nothing to do with
    // such small differences.
    EXPECT_LE(range.second, 3.0f + 1.5f);
}

TEST_F(HistoryPlotTest, PanelSpansAtMostNinetyDecibelsWithAutoRanges)
{
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 3);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, true);
    setModes(3, 0, 0); // Source over Target
    engine().setFloat(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_SHORT_TERM, -10.0f);
    // The two levels are 66 dB apart and close to the limits checked below, -70 and 0, so any
    // widening of the panel soon meets them.
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_SOURCE, -68.0f, 30);
    push(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_TARGET, -2.0f, 30);
    drawFrame();
    const auto& panel = plot->getValueRanges()[6][MEASUREMENT_SOURCE];
    EXPECT_LE(panel.second - panel.first, 90.0f + 1e-3f);
    EXPECT_GE(panel.first, -70.0f);
    EXPECT_LE(panel.second, 0.0f);
    // The threshold counts in the Source row.
    const auto& source = plot->getValueRanges()[2][MEASUREMENT_SOURCE];
    // The source values are all at -68, so a top of -10 or more can only come from the threshold.
    EXPECT_GE(source.second, -10.0f);
}
TEST_F(HistoryPlotTest, PictureOfHistoryAndBandsIsWrittenAsAnArtefact)
{
    // Source over Target with threshold and ceiling halves; Output alone with its ceiling.
    plot->bands = true;
    setModes(3, 0, 2);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, true);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, true);
    engine().setBool(LoudnessParams::getThresholdLinkParam(LOUDNESS_ALGORITHM_SHORT_TERM), false);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_SHORT_TERM, -24.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_SHORT_TERM, -12.0f);
    const int length =
        engine().getHistory().getValues(MEASUREMENT_SOURCE, LOUDNESS_WINDOW_SHORT_TERM).getLength();
    {
        // Locked once for the whole loop, which therefore calls applyLoudnessPoint directly: push
        // would try to lock the same mutex again.
        const std::lock_guard<std::mutex> lock(engine().getHistoryMutex());
        for (int i = 0; i < length; ++i)
        {
            // Swings between -42 and -18, one wave in about 126 values. The output below follows
            // it but is held at -24 and lowered by 2, so its crests are flat at -26.
            const float wave = -30.0f + 12.0f * std::sin(static_cast<float>(i) * 0.05f);
            engine().getHistory().applyLoudnessPoint(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_SOURCE, wave);
            engine().getHistory().applyLoudnessPoint(0, LOUDNESS_WINDOW_SHORT_TERM, MEASUREMENT_OUTPUT,
                                                     std::min(wave, -24.0f) - 2.0f);
        }
    }
    surface.flushed.clear();
    drawFrame();
    ASSERT_FALSE(surface.flushed.empty());

    // The recorded quads (render pixels, y up) painted at component size.
    const auto background = engine().getLookAndFeelManager().getColour(MEASUREMENT_NORMAL);
    juce::Image image(juce::Image::ARGB, componentWidth, componentHeight, true);
    {
        // The inner scope ends the drawing context before the image is written and its pixels are
        // read.
        juce::Graphics g(image);
        g.fillAll(background);
        // The quads are in render pixels, whose number can differ from the component's size, so
        // each axis has its own scale.
        const float sx = static_cast<float>(componentWidth) / static_cast<float>(surface.width);
        const float sy = static_cast<float>(componentHeight) / static_cast<float>(surface.height);
        for (const auto& quad : surface.flushed)
        {
            g.setColour(juce::Colour(quad.colour));
            // The quads count y upwards and the image downwards, so a quad's upper edge becomes
            // its top. On a surface 1000 high a bar from 0 to 722 starts at 278.
            g.fillRect(juce::Rectangle<float>{
                quad.rect.getX() * sx, (static_cast<float>(surface.height) - quad.rect.getBottom()) * sy,
                quad.rect.getWidth() * sx, quad.rect.getHeight() * sy});
        }
    }
    EXPECT_TRUE(writeArtefactPng(image, "limiter/history-and-bands").existsAsFile());

    // Probe: the threshold band reaches the top of the Source panel.
    const auto source = plot->getRoleRects()[MEASUREMENT_SOURCE];
    // Fatal, because the probe point is worked out from this panel.
    ASSERT_FALSE(source.isEmpty());
    // The probe is 4 pixels below the panel's top edge. The source history peaks at -18 in a range
    // that ends at 6, so neither its bars nor its peak line get there, and a colour other than the
    // background must come from the band.
    EXPECT_NE(
        image.getPixelAt(static_cast<int>(source.getX() + 20.0f), static_cast<int>(source.getY() + 4.0f)),
        background);
}
} // namespace
} // namespace ryx::test
