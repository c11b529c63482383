// The limiter product's frame: one column per enabled stage in stage order, the channel strips
// of linked and unlinked types, and the delta view's role names without a Source panel.

#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/visualization/LoudnessPanelLayout.h>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

// Calls the column planner directly on a bare engine, with no plot or processor. The enabled
// stages share the area's width equally, and each column keeps the area's top and height, which
// the 10 pixel offset makes visible.
TEST(PanelLayout, StageColumnsInStageOrder)
{
    Loudness params;
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
    {
        params.setBool(LoudnessParams::getEnableParam(stage), true);
        params.setBool(LoudnessParams::getChannelLinkParam(stage), false);
    }
    // Must follow the loop, which unlinks every stage. RMS then is the one linked stage, so only
    // column 3 expects a linked window type.
    params.setBool(LoudnessParams::getChannelLinkParam(LOUDNESS_ALGORITHM_RMS), true);

    const auto columns = planStageColumns(params, R{0.0f, 10.0f, 600.0f, 200.0f});
    // An assertion that stops the test, because the loop below indexes expected, which has six
    // entries, by the column count.
    ASSERT_EQ(columns.size(), 6u);
    const LoudnessWindowType expected[] = {LOUDNESS_WINDOW_INTEGRATED, LOUDNESS_WINDOW_SHORT_TERM,
                                           LOUDNESS_WINDOW_MOMENTARY,  LOUDNESS_WINDOW_RMS_LINKED,
                                           LOUDNESS_WINDOW_PEAK,       LOUDNESS_WINDOW_TRUE_PEAK};
    for (size_t j = 0; j < columns.size(); ++j)
    {
        EXPECT_EQ(columns[j].windowType, expected[j]) << j;
        EXPECT_EQ(columns[j].rect, (R{100.0f * static_cast<float>(j), 10.0f, 100.0f, 200.0f}));
    }
    EXPECT_TRUE(columns[3].linked);

    // The remaining columns close up instead of leaving gaps: 400 / 4 = 100 pixels each, so RMS,
    // now second, starts at x = 100.
    params.setBool(LoudnessParams::getEnableParam(LOUDNESS_ALGORITHM_INTEGRATED), false);
    params.setBool(LoudnessParams::getEnableParam(LOUDNESS_ALGORITHM_MOMENTARY), false);
    const auto four = planStageColumns(params, R{0.0f, 0.0f, 400.0f, 100.0f});
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0].windowType, LOUDNESS_WINDOW_SHORT_TERM);
    EXPECT_EQ(four[1].rect, (R{100.0f, 0.0f, 100.0f, 100.0f}));

    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        params.setBool(LoudnessParams::getEnableParam(stage), false);
    EXPECT_TRUE(planStageColumns(params, R{0.0f, 0.0f, 400.0f, 100.0f}).empty());
}

class LimiterFrameTest : public VisualizationTest
{
protected:
    // Replaces the base SetUp, so the only plot made is the recording one. The fixture's component
    // owns it; plot is a plain pointer that another makeComponent call would leave dangling.
    void SetUp() override
    {
        plot = &makeComponent<RecordingVisualization>();
        prepareLikeAHost(*processor, rate, 512);
        for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        {
            engine().setBool(LoudnessParams::getEnableParam(stage), true);
            engine().setBool(LoudnessParams::getChannelLinkParam(stage), false);
        }
        // No axis labels or lines: the columns keep the whole plot (the label margins are the
        // labels tests' matter).
        for (const int axisParam : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                                    PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
            engine().setBool(axisParam, false);
    }

    // Clears first so the records hold this frame alone. The role names and the delta flag are not
    // cleared: they keep their last values when a frame draws no column.
    void frame()
    {
        plot->clearRecords();
        drawFrame();
    }

    RecordingVisualization* plot = nullptr;
};

TEST_F(LimiterFrameTest, OneColumnPerEnabledStage)
{
    engine().setBool(LoudnessParams::getChannelLinkParam(LOUDNESS_ALGORITHM_SHORT_TERM), true);
    frame();
    const std::vector<LoudnessWindowType> order{LOUDNESS_WINDOW_INTEGRATED, LOUDNESS_WINDOW_SHORT_TERM_LINKED,
                                                LOUDNESS_WINDOW_MOMENTARY,  LOUDNESS_WINDOW_RMS,
                                                LOUDNESS_WINDOW_PEAK,       LOUDNESS_WINDOW_TRUE_PEAK};
    EXPECT_EQ(plot->columnTypes, order);
    const int channels = engine().getInputChannelCount();
    ASSERT_EQ(channels, 2);
    // A linked stage gets one strip, an unlinked one a strip per channel, hence the stereo check
    // above and the single 1 at Short Term.
    EXPECT_EQ(plot->strips, (std::vector<int>{2, 1, 2, 2, 2, 2}));

    // The layout runs inside each column.
    setModes(2, 0, 0);
    frame();
    // Only Source has a non-zero mode, so each of the six columns makes one drawer call, whatever
    // its strip count.
    ASSERT_EQ(plot->drawerCalls.size(), 6u);
    for (size_t j = 0; j < 6; ++j)
    {
        const auto& panel = plot->drawerCalls[j].panel;
        // The render target is 2000 x 1000, twice the component size. Column 3, for example,
        // starts at 2000 / 6 * 3 = 1000; the tolerance covers widths that are not exact in
        // floating point.
        EXPECT_NEAR(panel.getX(), 2000.0f / 6.0f * static_cast<float>(j), 1e-3f) << j;
        EXPECT_NEAR(panel.getWidth(), 2000.0f / 6.0f, 1e-3f) << j;
        EXPECT_EQ(panel.getHeight(), 1000.0f);
    }

    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        engine().setBool(LoudnessParams::getEnableParam(stage), false);
    frame();
    EXPECT_TRUE(plot->columnTypes.empty());
    EXPECT_TRUE(plot->drawerCalls.empty());
}

TEST_F(LimiterFrameTest, DeltaViewNamesItsRolesAndDropsSource)
{
    // Leaves Integrated alone enabled, so one column spans the full 2000 pixels and the call
    // counts below are those of a single column.
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_INTEGRATED);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    setModes(2, 2, 2);
    for (const int rasterType : {2, 4, 6})
    {
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, rasterType);
        // A raster type that does not read back as set is skipped.
        if (engine().getInt(PLUGIN_PARAM_INT_RASTER_TYPE) != rasterType)
            continue;
        frame();
        EXPECT_TRUE(plot->delta) << rasterType;
        // Source keeps a name in the delta view although it gets no panel, since the names are
        // copied for every role.
        EXPECT_EQ(plot->roleNames[source], "source - source");
        EXPECT_EQ(plot->roleNames[target], "target - source");
        EXPECT_EQ(plot->roleNames[output], "output - source");
        // The transfer strip stays away even though its parameter is on; the same setting yields
        // one strip in the loop below.
        EXPECT_TRUE(plot->transferRects.empty());
        ASSERT_EQ(plot->drawerCalls.size(), 2u);
        EXPECT_EQ(plot->drawerCalls[0].role, MEASUREMENT_TARGET);
        // With Source gone, Target and Output halve the column: 2000 / 2 = 1000 pixels each,
        // Target on the left.
        EXPECT_EQ(plot->drawerCalls[0].panel, (R{0.0f, 0.0f, 1000.0f, 1000.0f}));
        EXPECT_EQ(plot->drawerCalls[1].role, MEASUREMENT_OUTPUT);
        EXPECT_TRUE(component->getRoleRects()[source].isEmpty());
    }

    // The counterpart with unchanged modes: Source returns, giving three panels, and the names
    // lose their "- source" suffix.
    for (const int rasterType : {0, 1, 3, 5})
    {
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, rasterType);
        if (engine().getInt(PLUGIN_PARAM_INT_RASTER_TYPE) != rasterType)
            continue;
        frame();
        EXPECT_FALSE(plot->delta) << rasterType;
        EXPECT_EQ(plot->roleNames[output], "output");
        EXPECT_EQ(plot->drawerCalls.size(), 3u);
        EXPECT_EQ(plot->transferRects.size(), 1u);
    }
}
} // namespace
} // namespace ryx::test
