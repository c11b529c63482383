// The column panels of one frame through a recording render surface, in each product: which
// rows a role panel paints and in which order (the contour response under the spectrum), the
// stored snapshot behind the live spectrum and the peak hold over it, hover texts, the transfer
// strip's columns and, in the limiter product, the loudness histograms on one shared scale.

#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>
#include <ryx_loudness/visualization/LoudnessTransferColumns.h>

#include <cmath>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

R toRect(const PanelRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

class HistogramPanelTest : public VisualizationTest
{
protected:
    static constexpr int block = 1024;

    void SetUp() override
    {
        VisualizationTest::SetUp();
        prepareLikeAHost(*processor, rate, block);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, false);
        // No axis margins: the panels span the whole plot.
        for (const int axisParam : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                                    PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
            engine().setBool(axisParam, false);
        engine().setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
        engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
        engine().setBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL, false);
        engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, false);
        engine().setInt(PLUGIN_PARAM_INT_CHANNEL_MODE, 0);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -100.0f);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, 0.0f);
        engine().setFloat(PLUGIN_PARAM_FLOAT_BUCKET_SIZE, 4.0f);
        for (const int role : {source, target, output})
            engine().setSnapshotEnable(role, false);
        if constexpr (RyxProduct::limiterBuild)
            for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
                engine().setBool(LoudnessParams::getEnableParam(stage),
                                 stage == LOUDNESS_ALGORITHM_SHORT_TERM);
    }

    void playPinkNoise(int blocks) { VisualizationTest::playPinkNoise(blocks, block); }

    /** A frame whose panels alone are in the surface's records. */
    void recordFrame()
    {
        drawFrame(); // ranges settle on the first frame after a change
        surface.panels.clear();
        surface.panelTexels.clear();
        drawFrame();
    }

    juce::uint32 colourOf(int role) { return engine().getLookAndFeelManager().getColour(role).getARGB(); }

    void moveMouse(juce::Point<float> p)
    {
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        component->mouseMove(juce::MouseEvent(mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                              component.get(), component.get(), juce::Time::getCurrentTime(),
                                              p, juce::Time::getCurrentTime(), 1, false));
    }

    std::vector<juce::String> hoverTexts() { return component->getPublishedLabels().hoverTexts; }

    /** Whether some column of a recorded panel has a bar. */
    static bool anyBar(const std::vector<float>& texels)
    {
        for (size_t i = 0; i + 3 < texels.size(); i += 4)
            if (std::isfinite(texels[i + 1]) && texels[i + 1] > 0.0f && texels[i + 2] == -1.0f)
                return true;
        return false;
    }
};

//==================================================================================================
TEST_F(HistogramPanelTest, SourcePanelPaintsTheContourResponseUnderItsSpectrum)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter product draws loudness histograms";
    playPinkNoise(60);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, true);

    // "Source only": the contour response (Target row) first, the Source spectrum over it.
    setModes(2, 0, 0);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 2u);
    EXPECT_EQ(surface.panels[0].colour, colourOf(target));
    EXPECT_EQ(surface.panels[1].colour, colourOf(source));
    // Both fill the one panel (the whole plot, render pixels) with a column per 4 px.
    for (const auto& panel : surface.panels)
    {
        EXPECT_EQ(toRect(panel.overscan), (R{0.0f, 0.0f, 2000.0f, 1000.0f}));
        EXPECT_EQ(toRect(panel.outer), toRect(panel.inner));
        EXPECT_EQ(panel.bucketCount, 500.0f);
        EXPECT_FALSE(panel.fillOff);
        EXPECT_FALSE(panel.rotated);
        EXPECT_TRUE(panel.meterNotMirrored);
    }
    EXPECT_TRUE(anyBar(surface.panelTexels[1])) << "pink noise shows in the Source spectrum";
    EXPECT_TRUE(anyBar(surface.panelTexels[0])) << "the contour response shows";

    // "Source over Target" shows the Target row already: no second contour.
    setModes(3, 0, 0);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 2u);
    EXPECT_EQ(surface.panels[0].colour, colourOf(target));
    EXPECT_EQ(surface.panels[1].colour, colourOf(source));

    // "Source over Output" with the contour: Target, Output, Source.
    setModes(4, 0, 0);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 3u);
    EXPECT_EQ(surface.panels[0].colour, colourOf(target));
    EXPECT_EQ(surface.panels[1].colour, colourOf(output));
    EXPECT_EQ(surface.panels[2].colour, colourOf(source));

    // Without the contour the Source panel is the Source spectrum alone.
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, false);
    setModes(2, 0, 0);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 1u);
    EXPECT_EQ(surface.panels[0].colour, colourOf(source));
}

TEST_F(HistogramPanelTest, TwoPanelsShareTheWholePlotAsOuterBoundsAndRasterNoneDrawsNothing)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter product draws loudness histograms";
    playPinkNoise(30);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, false);
    setModes(2, 2, 0); // Source only, Target only
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 2u);
    EXPECT_EQ(toRect(surface.panels[0].inner), (R{0.0f, 0.0f, 1000.0f, 1000.0f}));
    EXPECT_EQ(toRect(surface.panels[1].inner), (R{1000.0f, 0.0f, 1000.0f, 1000.0f}));
    for (const auto& panel : surface.panels)
        EXPECT_EQ(toRect(panel.outer), (R{0.0f, 0.0f, 2000.0f, 1000.0f}));

    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
    recordFrame();
    EXPECT_TRUE(surface.panels.empty());
}

TEST_F(HistogramPanelTest, PendingSnapshotCaptureWaitsForTheSpectralRaster)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter's live snapshots are loudness histograms";
    playPinkNoise(30);
    setModes(2, 0, 0);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 0);
    const auto storedBins = [this]
    {
        const std::lock_guard<std::mutex> lock(engine().getSnapshotMutex());
        return engine().getSnapshots().getRow(source).stored.binCount;
    };
    {
        const std::lock_guard<std::mutex> lock(engine().getSnapshotMutex());
        engine().getSnapshots().requestCapture(source, true);
    }
    recordFrame();
    EXPECT_EQ(storedBins(), 0) << "raster None refreshes no live snapshot";
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    drawFrame();
    EXPECT_EQ(storedBins(), 8192 / 2 + 1);
}

TEST_F(HistogramPanelTest, StoredSnapshotBehindAndPeakHoldOverTheLiveSpectrum)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter product has no spectrum peak hold";
    playPinkNoise(60);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, false);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, true);
    engine().setSnapshotEnable(source, true);
    engine().setSnapshotShow(source, true);
    engine().setSnapshotFill(source, false);
    {
        const std::lock_guard<std::mutex> lock(engine().getSnapshotMutex());
        engine().getSnapshots().requestCapture(source, true);
    }
    setModes(2, 0, 0);
    drawFrame(); // captures the live spectrum into the stored snapshot
    recordFrame();

    ASSERT_EQ(surface.panels.size(), 3u);
    const auto role = engine().getLookAndFeelManager().getColour(source);
    // Behind: the stored snapshot as an outline, paler.
    EXPECT_EQ(surface.panels[0].colour, role.withMultipliedSaturation(0.8f)
                                            .withMultipliedBrightness(1.3f)
                                            .withAlpha(juce::uint8(204))
                                            .getARGB());
    EXPECT_TRUE(surface.panels[0].fillOff);
    EXPECT_TRUE(anyBar(surface.panelTexels[0]));
    // The live spectrum, filled.
    EXPECT_EQ(surface.panels[1].colour, role.getARGB());
    EXPECT_FALSE(surface.panels[1].fillOff);
    // Over it the peak hold, an outline that never lies below the live spectrum.
    EXPECT_EQ(surface.panels[2].colour, role.withMultipliedSaturation(0.65f)
                                            .withMultipliedBrightness(1.2f)
                                            .withAlpha(juce::uint8(242))
                                            .getARGB());
    EXPECT_TRUE(surface.panels[2].fillOff);
    const auto& live = surface.panelTexels[1];
    const auto& peak = surface.panelTexels[2];
    ASSERT_EQ(live.size(), peak.size());
    for (size_t i = 1; i < live.size(); i += 4)
    {
        if (std::isfinite(live[i]) && live[i] > 0.0f)
        {
            EXPECT_GE(peak[i], live[i] - 1e-4f) << "column " << i / 4;
        }
    }

    // A filled snapshot is drawn filled, more transparent.
    engine().setSnapshotFill(source, true);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 3u);
    EXPECT_EQ(juce::Colour(surface.panels[0].colour).getAlpha(), 166);
    EXPECT_FALSE(surface.panels[0].fillOff);

    // The Target row never gets a peak hold.
    engine().setSnapshotEnable(source, false);
    setModes(0, 2, 0);
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 1u);
    EXPECT_EQ(surface.panels[0].colour, colourOf(target));
}

TEST_F(HistogramPanelTest, HoveringAColumnNamesItsBandLevelAndNote)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter's hover texts are loudness spans";
    playPinkNoise(60);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, false);
    engine().setInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2, HISTOGRAM_SCALE_LOG);
    setModes(2, 0, 0);
    // Component x 250 is render x 500: column 125 of 500; the mouse low in the panel, over the bar.
    moveMouse({250.0f, 490.0f});
    recordFrame();
    const auto band = histogramColumnBand(HISTOGRAM_SCALE_LOG, 125, 500, 10.0f, 23520.0f);
    const auto prefix = "source: [" + formatFrequency(band.low) + ", " + formatFrequency(band.high) + ") = ";
    // Column 124 ends where 125 begins: both take the mouse.
    const auto texts = hoverTexts();
    ASSERT_EQ(texts.size(), 2u);
    const auto hovered =
        std::find_if(texts.begin(), texts.end(), [&](const juce::String& t) { return t.startsWith(prefix); });
    ASSERT_NE(hovered, texts.end()) << prefix;
    EXPECT_TRUE(hovered->contains(" dB @ ")) << *hovered;
    // The hovered column is highlighted over the whole panel, with a guide at its top.
    EXPECT_EQ(component->getHoverBand(), (R{0.0f, 0.0f, 2000.0f, 1000.0f}));
    EXPECT_TRUE(std::isfinite(component->getHoverMarker().y));
    EXPECT_FALSE(std::isfinite(component->getHoverMarker().x));

    // Milk mode shows no hover texts, a capture run neither, nor does a mouse outside the plot.
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, true);
    recordFrame();
    EXPECT_TRUE(hoverTexts().empty());
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false);
    {
        const ScopedCommandLineForTesting capture({"--capture"});
        recordFrame();
        EXPECT_TRUE(hoverTexts().empty());
    }
    recordFrame();
    EXPECT_EQ(hoverTexts().size(), 2u);
    component->forgetMousePosition();
    recordFrame();
    EXPECT_TRUE(hoverTexts().empty());
}

TEST_F(HistogramPanelTest, HorizontalOrientationStacksTheColumnsAlongY)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter's columns are covered by LimiterRasterTest";
    playPinkNoise(60);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, false);
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 1);
    setModes(2, 0, 0);
    // Component y 490 is render y 20 from the bottom: column 5 of 250 (4 px each) when columns
    // stack from the bottom up; x 10 is inside the bars of the low columns.
    moveMouse({10.0f, 490.0f});
    recordFrame();
    ASSERT_EQ(surface.panels.size(), 1u);
    EXPECT_TRUE(surface.panels[0].rotated);
    EXPECT_EQ(surface.panels[0].bucketCount, 250.0f); // the panel's 1000 px height over 4 px
    EXPECT_TRUE(anyBar(surface.panelTexels[0]));
    // The hovered row has a vertical guide at its bar's end, and no horizontal one.
    EXPECT_FALSE(hoverTexts().empty());
    EXPECT_TRUE(std::isfinite(component->getHoverMarker().x));
    EXPECT_FALSE(std::isfinite(component->getHoverMarker().y));
}

TEST_F(HistogramPanelTest, TransferStripColumnsFollowTheTransferCurve)
{
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    engine().setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, LoudnessTransferCurve::compressDownward);
    engine().setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, 2.0f);
    setModes(2, 0, 0);
    moveMouse({960.0f, 250.0f}); // render x 1920: inside the strip
    recordFrame();
    auto& normalRange = component->getValueRanges()[4][normal];
    if (!std::isfinite(normalRange.first) || !std::isfinite(normalRange.second))
    {
        // The limiter product ranges its panels in its own pass; give the Normal role a range.
        normalRange = {-100.0f, 0.0f};
        surface.panels.clear();
        surface.panelTexels.clear();
        drawFrame();
    }

    // The strip is drawn first: the rightmost 150 render pixels, 38 columns of 150 / 38 px.
    const R strip{1850.0f, 0.0f, 150.0f, 1000.0f};
    const auto found = std::find_if(surface.panels.begin(), surface.panels.end(),
                                    [&](const RasterPanelSpec& p) { return toRect(p.inner) == strip; });
    ASSERT_NE(found, surface.panels.end());
    const auto index = static_cast<size_t>(found - surface.panels.begin());
    const auto& panel = *found;
    constexpr int columns = 38;
    const float width = 150.0f / columns;
    EXPECT_EQ(panel.bucketCount, static_cast<float>(columns));
    EXPECT_EQ(panel.colour, colourOf(target));
    EXPECT_FLOAT_EQ(panel.overscan.width, 150.0f + 1.5f * width);
    EXPECT_EQ(toRect(panel.outer), R{});
    EXPECT_FALSE(panel.fillOff);

    // Per column: y = compressLoudness(x, x, no state, 0) + outputGainV2 on the Normal role's
    // displayed range widened by 10 % (the fixed -100 .. 0 dB in the gain and contour products;
    // the limiter ranges from its histograms).
    const auto curve = makeTransferCurve(engine());
    if constexpr (!RyxProduct::limiterBuild)
    {
        EXPECT_EQ(normalRange, (LoudnessValueRange{-100.0f, 0.0f}));
    }
    const auto scale = HistogramValueScale::widen(normalRange);
    ASSERT_GT(scale.span, 0.0f);
    const float lo = scale.lo, span = scale.span;
    const auto& texels = surface.panelTexels[index];
    ASSERT_EQ(texels.size(), 4u * columns);
    for (int i = 0; i < columns; ++i)
    {
        const float x = lo + static_cast<float>(i) * span / columns;
        const float y = curve.compressLoudness(x, x, nullptr, 0.0f) + 2.0f;
        EXPECT_FLOAT_EQ(texels[static_cast<size_t>(4 * i)], static_cast<float>(i));
        EXPECT_NEAR(texels[static_cast<size_t>(4 * i + 1)], (y - lo) / span, 1e-5f) << i;
    }

    // The hover text of the column under the mouse: render x 1920 is column 17 (and the edge
    // of 18).
    const juce::String unit =
        LoudnessParams::getWindowTypeUnit(engine().getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2));
    const float x17 = lo + 17.0f * span / columns;
    const auto expected =
        transferHoverText(x17, curve.compressLoudness(x17, x17, nullptr, 0.0f) + 2.0f, unit);
    const auto texts = hoverTexts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), expected), texts.end()) << expected;
}

TEST_F(HistogramPanelTest, NoInputChannelsDrawNoPanel)
{
    component.reset();
    processor = makeProcessor(false); // never prepared
    makeComponent();
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    setModes(2, 2, 2);
    recordFrame();
    EXPECT_TRUE(surface.panels.empty());
}

//==================================================================================================
TEST_F(HistogramPanelTest, LimiterLoudnessHistogramsShareOneScale)
{
    if constexpr (!RyxProduct::limiterBuild)
        GTEST_SKIP() << "loudness histograms are the limiter product's";
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -60.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, 0.0f);
    setModes(2, 0, 2); // Source only, Output over Target
    playPinkNoise(150);
    drawFrame();
    for (auto& range : component->getValueRanges()[4])
        if (!std::isfinite(range.first) || !std::isfinite(range.second))
            range = {-60.0f, 0.0f}; // the limiter's own range pass has not set them
    surface.panels.clear();
    surface.panelTexels.clear();
    drawFrame();

    ASSERT_FALSE(surface.panels.empty());
    float greatest = 0.0f;
    for (std::size_t i = 0; i < component->getQuadBatchCount(); ++i)
        greatest = std::max(greatest, component->getQuadBatch(i).greatestValue);
    ASSERT_GT(greatest, 0.0f) << "the histograms counted the noise";
    const float top = 1.1f * greatest;

    // Every panel's bars are value / (1.1 x the greatest column of all panels), centred.
    ASSERT_EQ(component->getQuadBatchCount(), surface.panels.size());
    float tallest = 0.0f;
    for (std::size_t p = 0; p < surface.panels.size(); ++p)
    {
        const auto& record = component->getQuadBatch(p);
        const auto& texels = surface.panelTexels[p];
        ASSERT_EQ(texels.size(), 4 * record.levels.size());
        for (size_t c = 0; c < record.levels.size(); ++c)
        {
            const float b = record.levels[c] / top;
            if (b > 0.0f)
            {
                EXPECT_NEAR(texels[4 * c + 1], (1.0f + b) / 2.0f, 1e-5f);
                EXPECT_NEAR(texels[4 * c + 2], (1.0f - b) / 2.0f, 1e-5f);
            }
            tallest = std::max(tallest, b);
        }
    }
    EXPECT_NEAR(tallest, 1.0f / 1.1f, 1e-5f);

    // The columns hold the counts of the model's histogram over the widened range.
    engine().withLimiterHistory(
        [&](auto& history)
        {
            const auto& model = history.getLevelHistograms();
            const auto& record = component->getQuadBatch(0);
            const auto& counts =
                model
                    .getHistogram(
                        0,
                        LoudnessParams::getWindowType(LOUDNESS_ALGORITHM_SHORT_TERM,
                                                      engine().getChannelLink(LOUDNESS_ALGORITHM_SHORT_TERM)),
                        record.type)
                    .counts;
            double total = 0.0;
            for (const float v : record.levels)
                total += v;
            // The widened range -66 .. 6 dB in buckets.
            const float perDb = model.getInverseBucketWidth();
            const int first = static_cast<int>(std::trunc(perDb * (-66.0f - model.getMinValue())));
            const int last = static_cast<int>(std::trunc(perDb * (6.0f - model.getMinValue())));
            const double span = last - first + 1;
            double covered = 0.0;
            for (int j = std::max(0, first); j < std::min(static_cast<int>(counts.size()) - 1, last + 1); ++j)
                covered += counts[static_cast<size_t>(j)];
            EXPECT_NEAR(total * span / static_cast<double>(record.levels.size()), covered,
                        1e-3 * covered + 1.0);
        });
}

//==================================================================================================
/** A plot that records the limiter's history and threshold-band hooks. */
class HookRecordingVisualization : public LoudnessVisualizationComponent
{
public:
    using LoudnessVisualizationComponent::LoudnessVisualizationComponent;
    // The editor's frames call the overrides below: none may run while this part goes.
    ~HookRecordingVisualization() override { stopRendering(); }

    struct HistoryCall
    {
        int channel;
        MeasurementType role;
        R area;
    };
    struct BandsCall
    {
        MeasurementType colourRole;
        R panel; ///< m_panelRect when the bands were asked for
    };
    std::vector<HistoryCall> histories;
    std::vector<BandsCall> bands;

protected:
    void renderHistory(LoudnessRenderContext&, int channel, MeasurementType role, const R& area) override
    {
        histories.push_back({channel, role, area});
    }
    void requestThresholdBands(LoudnessRenderContext&, MeasurementType colourRole) override
    {
        bands.push_back({colourRole, getPanelRect()});
    }
};

class LimiterRasterTest : public HistogramPanelTest
{
protected:
    void SetUp() override
    {
        HistogramPanelTest::SetUp();
        plot = &makeComponent<HookRecordingVisualization>();
        setModes(2, 0, 4); // Source only, Output over Target
    }

    /** One frame with the hooks' records of it alone (panels ranged -60 .. 0 dB). */
    void hookFrame(int rasterType)
    {
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, rasterType);
        for (auto& group : component->getValueRanges())
            for (auto& range : group)
                if (!std::isfinite(range.first) || !std::isfinite(range.second))
                    range = {-60.0f, 0.0f}; // the limiter's own range pass has not set them
        plot->histories.clear();
        plot->bands.clear();
        surface.panels.clear();
        surface.panelTexels.clear();
        drawFrame();
    }

    void linkShortTerm(bool linked) { engine().setChannelLink(LOUDNESS_ALGORITHM_SHORT_TERM, linked); }

    HookRecordingVisualization* plot = nullptr;
};

TEST_F(LimiterRasterTest, CombinedRasterDrawsHistogramsAndHistoriesInHalvesAndAsksForBandsOncePerPanel)
{
    if constexpr (!RyxProduct::limiterBuild)
        GTEST_SKIP() << "the combined raster types are the limiter product's";
    linkShortTerm(true); // one strip
    playPinkNoise(30);
    hookFrame(5);

    // Bands after each role panel: Source in its colour, Output in the Target colour.
    ASSERT_EQ(plot->bands.size(), 2u);
    EXPECT_EQ(plot->bands[0].colourRole, MEASUREMENT_SOURCE);
    EXPECT_EQ(plot->bands[1].colourRole, MEASUREMENT_TARGET);
    const R sourcePanel = plot->bands[0].panel, outputPanel = plot->bands[1].panel;
    EXPECT_LT(sourcePanel.getRight(), outputPanel.getX() + 1.0f);

    // Histograms in the left halves (Source; Target, then Output over it), histories in the
    // right halves in the same row order.
    const auto left = [](R r) { return r.withWidth(r.getWidth() / 2.0f); };
    const auto right = [](R r) { return r.withTrimmedLeft(r.getWidth() / 2.0f); };
    ASSERT_EQ(surface.panels.size(), 3u);
    EXPECT_EQ(toRect(surface.panels[0].inner), left(sourcePanel));
    EXPECT_EQ(surface.panels[0].colour, colourOf(source));
    EXPECT_EQ(toRect(surface.panels[1].inner), left(outputPanel));
    EXPECT_EQ(surface.panels[1].colour, colourOf(target));
    EXPECT_EQ(surface.panels[2].colour, colourOf(output));
    for (const auto& panel : surface.panels)
    {
        EXPECT_TRUE(panel.meterNotMirrored) << "one strip: centred bars";
        EXPECT_EQ(toRect(panel.outer).getWidth(), sourcePanel.getWidth() + outputPanel.getWidth())
            << "two role panels share the plot's width as outer bounds";
    }
    ASSERT_EQ(plot->histories.size(), 3u);
    EXPECT_EQ(plot->histories[0].role, MEASUREMENT_SOURCE);
    EXPECT_EQ(plot->histories[0].area, right(sourcePanel));
    EXPECT_EQ(plot->histories[1].role, MEASUREMENT_TARGET);
    EXPECT_EQ(plot->histories[2].role, MEASUREMENT_OUTPUT);
    EXPECT_EQ(plot->histories[2].area, right(outputPanel));

    // History only: whole panels, no histogram.
    hookFrame(3);
    EXPECT_TRUE(surface.panels.empty());
    ASSERT_EQ(plot->histories.size(), 3u);
    EXPECT_EQ(plot->histories[0].area, sourcePanel);
    EXPECT_EQ(plot->bands.size(), 2u);

    // Raster None: neither drawers nor bands.
    hookFrame(0);
    EXPECT_TRUE(plot->histories.empty());
    EXPECT_TRUE(plot->bands.empty());
}

TEST_F(LimiterRasterTest, DeltaViewSkipsTheSourceAndAChannelPairIsMirrored)
{
    if constexpr (!RyxProduct::limiterBuild)
        GTEST_SKIP() << "the delta view is the limiter product's";
    linkShortTerm(false); // a strip per channel
    playPinkNoise(30);

    // Two strips: the first hangs from the far edge, the second stands on the near edge.
    hookFrame(1);
    ASSERT_EQ(surface.panels.size(), 6u); // Source; Target, Output; per strip
    EXPECT_FALSE(surface.panels[0].meterNotMirrored);
    EXPECT_TRUE(surface.panels[1].meterNotMirrored);
    EXPECT_EQ(toRect(surface.panels[0].inner).getRight(), toRect(surface.panels[1].inner).getX());

    // Delta histograms: no Source panel, so only the Output panel's rows, and its bands.
    hookFrame(2);
    ASSERT_EQ(plot->bands.size(), 1u);
    EXPECT_EQ(plot->bands[0].colourRole, MEASUREMENT_TARGET);
    ASSERT_EQ(surface.panels.size(), 4u);
    for (const auto& panel : surface.panels)
        EXPECT_NE(panel.colour, colourOf(source));
}
} // namespace
} // namespace ryx::test
