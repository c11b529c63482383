// One frame of the plot in each product, without a window: the role panels the layout hands to
// the drawers (and where they land in component pixels), the transfer strip, the parameter
// context lines, and ranges that follow the engine's spectra while pink noise plays.

#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>

#include <cmath>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

/** Expected layout of a product with every mode Auto, component pixels (1000 x 500). */
struct AutoLayout
{
    MeasurementType first, second;
    int firstMode, secondMode;
};

AutoLayout autoLayoutOfThisProduct()
{
    switch (RyxProduct::kind)
    {
        case ProductKind::gain:
            return {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, 4, 2}; // Source over Output, Target only
        case ProductKind::contour:
            return {MEASUREMENT_TARGET, MEASUREMENT_OUTPUT, 2, 3}; // Target only, Output over Source
        default:
            return {MEASUREMENT_SOURCE, MEASUREMENT_OUTPUT, 2, 4}; // Source only, Output over Target
    }
}

class VisualizationFrameTest : public VisualizationTest
{
protected:
    void SetUp() override
    {
        plot = &makeComponent<RecordingVisualization>();
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, false);
        engine().setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
        // No axis labels or lines: the panels keep the whole layout rectangles (the margins
        // they reserve otherwise are the labels tests' matter).
        for (const int axisParam : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                                    PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
            engine().setBool(axisParam, false);
        if constexpr (RyxProduct::limiterBuild)
        {
            // One stage: one column covering the plot.
            for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
                engine().setBool(LoudnessParams::getEnableParam(stage),
                                 stage == LOUDNESS_ALGORITHM_INTEGRATED);
        }
    }

    void frame()
    {
        plot->clearRecords();
        drawFrame();
    }

    RecordingVisualization* plot = nullptr;
};

TEST_F(VisualizationFrameTest, AllAutoSplitsThePlotInTwoHalves)
{
    setModes(1, 1, 1);
    frame();
    const auto expected = autoLayoutOfThisProduct();
    ASSERT_EQ(plot->drawerCalls.size(), 2u);
    EXPECT_EQ(plot->drawerCalls[0].role, expected.first);
    EXPECT_EQ(plot->drawerCalls[0].mode, expected.firstMode);
    EXPECT_EQ(plot->drawerCalls[1].role, expected.second);
    EXPECT_EQ(plot->drawerCalls[1].mode, expected.secondMode);
    // Render pixels (2000 x 1000, y up) for the drawers ...
    EXPECT_EQ(plot->drawerCalls[0].panel, (R{0.0f, 0.0f, 1000.0f, 1000.0f}));
    EXPECT_EQ(plot->drawerCalls[1].panel, (R{1000.0f, 0.0f, 1000.0f, 1000.0f}));
    // ... component pixels in the role rectangles; roles not drawn stay empty.
    const auto& rects = component->getRoleRects();
    EXPECT_EQ(rects[expected.first], (R{0.0f, 0.0f, 500.0f, 500.0f}));
    EXPECT_EQ(rects[expected.second], (R{500.0f, 0.0f, 500.0f, 500.0f}));
    for (const int role : {source, target, output})
    {
        if (role != expected.first && role != expected.second)
        {
            EXPECT_TRUE(rects[static_cast<size_t>(role)].isEmpty()) << role;
        }
    }
    EXPECT_EQ(plot->roleNames[source], "source");
    EXPECT_EQ(plot->roleNames[target], "target");
    EXPECT_EQ(plot->roleNames[output], "output");
}

TEST_F(VisualizationFrameTest, RoleRectanglesFollowTheVisualizationArea)
{
    setModes(2, 0, 2);
    component->setVisualizationArea({100.0f, 100.0f, 600.0f, 300.0f});
    EXPECT_TRUE(component->getRoleRects()[source].isEmpty());
    frame();
    EXPECT_EQ(component->getRoleRects()[source], (R{100.0f, 100.0f, 300.0f, 300.0f}));
    EXPECT_EQ(component->getRoleRects()[output], (R{400.0f, 100.0f, 300.0f, 300.0f}));
    // Changing the area forgets them until the next frame.
    component->setVisualizationArea({0.0f, 0.0f, 10.0f, 10.0f});
    EXPECT_TRUE(component->getRoleRects()[source].isEmpty());
}

TEST_F(VisualizationFrameTest, TransferStripTakesTheRightEdge)
{
    setModes(0, 2, 0);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    frame();
    ASSERT_EQ(plot->transferRects.size(), 1u);
    EXPECT_EQ(plot->transferRects[0], (R{1850.0f, 0.0f, 150.0f, 1000.0f}));
    ASSERT_EQ(plot->drawerCalls.size(), 1u);
    EXPECT_EQ(plot->drawerCalls[0].panel, (R{0.0f, 0.0f, 1850.0f, 1000.0f}));
    EXPECT_EQ(component->getRoleRects()[target], (R{0.0f, 0.0f, 925.0f, 500.0f}));

    // A dynamics type shows the strip even with showTransfer off.
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, false);
    engine().setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 1);
    frame();
    EXPECT_EQ(plot->transferRects.size(), engine().getInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE) != 0 ? 1u : 0u);

    // 149 render pixels: no strip.
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    component->setVisualizationArea({0.0f, 0.0f, 74.5f, 100.0f});
    frame();
    EXPECT_TRUE(plot->transferRects.empty());
    ASSERT_EQ(plot->drawerCalls.size(), 1u);
    EXPECT_EQ(plot->drawerCalls[0].panel.getWidth(), 149.0f);
}

TEST_F(VisualizationFrameTest, NoModeNoDrawer)
{
    setModes(0, 0, 0);
    frame();
    EXPECT_TRUE(plot->drawerCalls.empty());
    for (const auto& rect : component->getRoleRects())
        EXPECT_TRUE(rect.isEmpty());
}

//==================================================================================================
/** An engine whose parameter context is live at once (no quiet period after construction). */
class ContextEngine : public Loudness
{
public:
    ContextEngine() { setQuietPeriodStart(-4'000'000'000); }
};

class ParameterContextTest : public ::testing::Test
{
protected:
    ParameterContextTest()
    {
        manager.interfacesAboutToChange();
        manager.loudness = &engine;
        manager.lookAndFeelManager = &engine.getLookAndFeelManager();
        manager.interfacesChanged();
        plot = std::make_unique<LoudnessVisualizationComponent>(manager, surface);
        plot->setBounds(0, 0, 400, 200);
        plot->setVisualizationAreaToBounds();
        engine.setBool(PLUGIN_PARAM_BOOL_SHOW_PARAM_CONTEXT, true);
    }

    /** The third status list after touching a float parameter. */
    std::vector<juce::String> linesAfterTouching(int index)
    {
        engine.setParamContext(1, index);
        plot->drawRasterFX(0, 0);
        auto lines = plot->getStatusLines()[2];
        return lines;
    }

    ContextEngine engine;
    LoudnessInterfaceManager manager;
    RecordingRenderSurface surface{400, 200};
    std::unique_ptr<LoudnessVisualizationComponent> plot;
};

TEST_F(ParameterContextTest, TouchedRangesAndThresholdsShowTheirValues)
{
    if constexpr (RyxProduct::limiterBuild)
    {
        engine.setFloat(PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS, -18.0f);
        const float value = engine.getFloat(PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS);
        EXPECT_EQ(linesAfterTouching(PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS),
                  std::vector<juce::String>{
                      juce::String::formatted("ceiling [%.02f]\n", static_cast<double>(value))});
        return;
    }
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, LOUDNESS_WINDOW_SHORT_TERM);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, -30.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, -10.0f);
    const double low = engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS);
    const double high = engine.getFloat(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS);
    const auto sourceLine =
        juce::String::formatted("source [avg: %.02f, rng: %.02f]\n", (low + high) / 2, high - low);
    for (const int touched : {PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS, PLUGIN_PARAM_FLOAT_SOURCE_MIN_PERCENTILE,
                              PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS})
        EXPECT_EQ(linesAfterTouching(touched), std::vector<juce::String>{sourceLine}) << touched;

    const double tLow = engine.getFloat(PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS);
    const double tHigh = engine.getFloat(PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS);
    EXPECT_EQ(linesAfterTouching(PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE),
              std::vector<juce::String>{juce::String::formatted("target [avg: %.02f, rng: %.02f]\n",
                                                                (tLow + tHigh) / 2, tHigh - tLow)});

    // Peak types read the dBFS parameters.
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, LOUDNESS_WINDOW_TRUE_PEAK);
    const double threshold = engine.getFloat(PLUGIN_PARAM_FLOAT_THRESHOLD_DBFS);
    EXPECT_EQ(linesAfterTouching(PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS),
              std::vector<juce::String>{juce::String::formatted("threshold [%.02f]\n", threshold)});

    // Other parameters, or the switch off: no line.
    EXPECT_TRUE(linesAfterTouching(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN).empty());
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_PARAM_CONTEXT, false);
    EXPECT_TRUE(linesAfterTouching(PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS).empty());
}

//==================================================================================================
TEST_F(VisualizationFrameTest, SpectralRangesFollowPinkNoise)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter product keeps its own automatic ranges";
    constexpr int block = 1024;
    prepareLikeAHost(*processor, rate, block);
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, true);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    setModes(3, 0, 2); // Source over Target, Output only

    playPinkNoise(200, block);
    drawFrame();

    const auto& ranges = component->getValueRanges();
    // The spectra measured something: finite row ranges at least 3 dB wide.
    for (const int row : {source, output})
    {
        const auto& range = ranges[2][static_cast<size_t>(row)];
        EXPECT_TRUE(std::isfinite(range.first) && std::isfinite(range.second)) << row;
        EXPECT_GE(range.second - range.first, 3.0f) << row;
    }
    // Target row: symmetric, at least +-6 dB.
    const auto& targetRow = ranges[2][target];
    EXPECT_FLOAT_EQ(targetRow.first, -targetRow.second);
    EXPECT_GE(targetRow.second, 6.0f);
    // Panels span at most 120 dB and stay within the limits.
    for (const int panel : {source, normal, output})
    {
        const auto& shown = ranges[4][static_cast<size_t>(panel)];
        EXPECT_LE(shown.second - shown.first, 120.0f + 1e-3f) << panel;
        EXPECT_GE(shown.first, -160.0f);
        EXPECT_LE(shown.second, 40.0f);
    }
    // The union panel covers the Source panel.
    EXPECT_LE(ranges[6][normal].first, ranges[6][source].first);
    EXPECT_GE(ranges[6][normal].second, ranges[6][source].second);
}
} // namespace
} // namespace ryx::test
