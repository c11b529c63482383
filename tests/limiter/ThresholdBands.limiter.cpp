// The limiter's threshold and ceiling bands: the show table, the linked band and the halves,
// the band geometry; and, on the plot, the bands drawn through the render surface, their
// fading, hover text and drag target, dragged with the mouse into the engine's parameters.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/visualization/limiter/LoudnessThresholds.h>

#include "support/TestHelpers.h"
#include "visualization/VisualizationTestSupport.h"

#include <gtest/gtest.h>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

TEST(ThresholdBands, ShowTableByPanelAndLayoutMode)
{
    struct Row
    {
        MeasurementType panel;
        int mode;
        bool threshold, ceiling;
        MeasurementType ceilingColour;
    };
    // Source shows its threshold in each mode from 1 to 4, and mode 3 puts both bands on Source,
    // Target and Output alike. In rows without a ceiling the colour is a filler.
    const Row rows[] = {
        {MEASUREMENT_SOURCE, 1, true, false, MEASUREMENT_NORMAL},
        {MEASUREMENT_SOURCE, 2, true, false, MEASUREMENT_NORMAL},
        {MEASUREMENT_SOURCE, 3, true, true, MEASUREMENT_TARGET},
        {MEASUREMENT_SOURCE, 4, true, true, MEASUREMENT_OUTPUT},
        {MEASUREMENT_TARGET, 2, false, true, MEASUREMENT_TARGET},
        {MEASUREMENT_TARGET, 3, true, true, MEASUREMENT_TARGET},
        {MEASUREMENT_TARGET, 4, false, true, MEASUREMENT_TARGET},
        {MEASUREMENT_OUTPUT, 1, false, true, MEASUREMENT_TARGET},
        {MEASUREMENT_OUTPUT, 4, false, true, MEASUREMENT_TARGET},
        {MEASUREMENT_OUTPUT, 2, false, true, MEASUREMENT_OUTPUT},
        {MEASUREMENT_OUTPUT, 3, true, true, MEASUREMENT_OUTPUT},
        // Nothing for mode 0, Target Auto and the Normal panel.
        {MEASUREMENT_SOURCE, 0, false, false, MEASUREMENT_NORMAL},
        {MEASUREMENT_TARGET, 1, false, false, MEASUREMENT_NORMAL},
        {MEASUREMENT_NORMAL, 2, false, false, MEASUREMENT_NORMAL},
    };
    for (const auto& row : rows)
    {
        const auto choice = chooseThresholdBands(row.panel, row.mode);
        EXPECT_EQ(choice.threshold, row.threshold) << row.panel << " " << row.mode;
        EXPECT_EQ(choice.ceiling, row.ceiling) << row.panel << " " << row.mode;
        // The colour has a meaning only where a ceiling is drawn, so the filler entries are not
        // compared.
        if (row.ceiling)
        {
            EXPECT_EQ(choice.ceilingColour, row.ceilingColour) << row.panel << " " << row.mode;
        }
    }
}

LoudnessThresholdBandInputs bandInputs(MeasurementType panel, int mode, bool linked)
{
    // The inputs are chosen so that mix-ups show: threshold and ceiling differ, each role has its
    // own colour, and the 200 x 100 area gives different halves for the two orientations.
    LoudnessThresholdBandInputs in;
    in.choice = chooseThresholdBands(panel, mode);
    in.colourRole = MEASUREMENT_SOURCE;
    in.stage = LOUDNESS_ALGORITHM_SHORT_TERM;
    in.threshold = -14.0f;
    in.ceiling = -10.0f;
    in.linked = linked;
    in.roleColours = {{juce::Colour(0xff2060c0), juce::Colour(0xff202020), juce::Colour(0xffc04020),
                       juce::Colour(0xff20a040)}};
    in.area = {0.0f, 0.0f, 200.0f, 100.0f};
    in.rangeMin = -40.0f;
    in.rangeMax = 0.0f;
    return in;
}

TEST(ThresholdBands, LinkedStageDrawsOneMixedBandAndOtherwiseHalves)
{
    const auto target = juce::Colour(0xffc04020);
    // A ceiling is drawn in its role's colour with a fifth of white mixed in, which sets it apart
    // from a threshold in the same role colour. The expected mixes below start from this value.
    const auto whitened = target.interpolatedWith(juce::Colours::white, 0.2f);
    const auto source = juce::Colour(0xff2060c0);

    // Source over Target with the link: one band in the 50 % mix of Source and the whitened
    // Target colour, at the threshold, over the whole panel.
    auto linked = buildThresholdSpecs(bandInputs(MEASUREMENT_SOURCE, 3, true));
    ASSERT_EQ(linked.size(), 1u);
    EXPECT_STREQ(linked[0].label, "threshold/ceiling: ");
    EXPECT_EQ(linked[0].colour, source.interpolatedWith(whitened, 0.5f).getARGB());
    // The ceiling input is -10, so -14 shows that the shared band follows the threshold. It also
    // carries the threshold's kind and parameter, although its label names both.
    EXPECT_FLOAT_EQ(linked[0].lowerValue, -14.0f);
    EXPECT_EQ(linked[0].kind, 12);
    EXPECT_EQ(linked[0].parameter, PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_SHORT_TERM);
    EXPECT_EQ(linked[0].area, (R{0.0f, 0.0f, 200.0f, 100.0f}));
    // Linked with only the ceiling shown: the whitened ceiling colour.
    EXPECT_EQ(buildThresholdSpecs(bandInputs(MEASUREMENT_TARGET, 2, true))[0].colour, whitened.getARGB());

    // Unlinked: threshold in the left half, ceiling in the right half (vertical orientation).
    auto both = buildThresholdSpecs(bandInputs(MEASUREMENT_SOURCE, 3, false));
    ASSERT_EQ(both.size(), 2u);
    EXPECT_STREQ(both[0].label, "threshold: ");
    EXPECT_EQ(both[0].area, (R{0.0f, 0.0f, 100.0f, 100.0f}));
    EXPECT_EQ(both[0].colour, source.getARGB());
    EXPECT_STREQ(both[1].label, "ceiling: ");
    EXPECT_EQ(both[1].area, (R{100.0f, 0.0f, 100.0f, 100.0f}));
    EXPECT_EQ(both[1].colour, whitened.getARGB());
    EXPECT_FLOAT_EQ(both[1].lowerValue, -10.0f);
    EXPECT_EQ(both[1].kind, 13);
    EXPECT_EQ(both[1].parameter, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_SHORT_TERM);
    // Horizontal orientation: lower and upper halves.
    auto in = bandInputs(MEASUREMENT_SOURCE, 3, false);
    // Here the halves split along y, with the threshold in 0 .. 50. That is the lower half because
    // y grows upwards in these coordinates, as the band geometry below also assumes.
    in.horizontal = true;
    both = buildThresholdSpecs(in);
    EXPECT_EQ(both[0].area, (R{0.0f, 0.0f, 200.0f, 50.0f}));
    EXPECT_EQ(both[1].area, (R{0.0f, 50.0f, 200.0f, 50.0f}));

    // One band alone takes the whole panel.
    const auto alone = buildThresholdSpecs(bandInputs(MEASUREMENT_OUTPUT, 2, false));
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].area, (R{0.0f, 0.0f, 200.0f, 100.0f}));
    EXPECT_EQ(alone[0].colour,
              juce::Colour(0xff20a040).interpolatedWith(juce::Colours::white, 0.2f).getARGB());
    EXPECT_TRUE(buildThresholdSpecs(bandInputs(MEASUREMENT_TARGET, 1, false)).empty());
}

TEST(ThresholdBands, BandReachesFromTheValueToTheTopAndIsAtLeastTwoPixels)
{
    // The area has an origin away from zero, so a calculation that forgets the offset fails. -10
    // lies at 30 / 40 = 0.75 of the range: the band starts at 20 + 75 = 95 and fills the remaining
    // 25 px up to 120.
    const R area{10.0f, 20.0f, 200.0f, 100.0f};
    auto g = thresholdBandGeometry(area, false, -10.0f, -40.0f, 0.0f, 1.0f, 1.0f);
    EXPECT_EQ(g.band, (R{10.0f, 95.0f, 200.0f, 25.0f}));
    EXPECT_FLOAT_EQ(g.thickness, 25.0f);
    // r = 0.75: fill alpha (r^2 / 4 + 1/4), edge strength (sqrt(r) / 4 + 0.7).
    EXPECT_NEAR(g.fillAlpha, 0.75f * 0.75f * 0.25f + 0.25f, 1e-6f);
    EXPECT_NEAR(g.edgeStrength, std::sqrt(0.75f) * 0.25f + 0.7f, 1e-6f);

    // A value at or above the range's maximum would leave a band of zero or negative height. It
    // keeps 2 px instead, held against the far edge so that it stays inside the panel.
    for (const float top : {0.0f, 5.0f})
    {
        g = thresholdBandGeometry(area, false, top, -40.0f, 0.0f, 1.0f, 1.0f);
        EXPECT_FLOAT_EQ(g.band.getHeight(), 2.0f) << top;
        EXPECT_FLOAT_EQ(g.band.getBottom(), area.getBottom()) << top;
    }
    // Horizontal orientation: the loudness axis runs along x.
    g = thresholdBandGeometry(area, true, -20.0f, -40.0f, 0.0f, 0.5f, 3.0f);
    EXPECT_EQ(g.band, (R{110.0f, 20.0f, 100.0f, 100.0f}));
    EXPECT_EQ(g.edge, (R{108.5f, 20.0f, 3.0f, 100.0f}));
}

//==================================================================================================
/** A limiter plot whose Source drawer asks for the bands, as the raster drawers do. */
class BandPlot : public LoudnessVisualizationComponent
{
public:
    using LoudnessVisualizationComponent::LoudnessVisualizationComponent;
    // The editor's frames call the overrides below: none may run while this part goes.
    ~BandPlot() override { stopRendering(); }

protected:
    void renderRasterPanels(LoudnessFrameRecord& frame, int) override
    {
        // The drawers hold the frame's context by reference, so they must not outlive this frame.
        // They produce no raster of their own, which lets the tests take an empty surface as proof
        // that no band was drawn.
        auto& context = frame.context;
        const RoleDrawer source = [this, &context](int)
        { requestThresholdBands(context, MEASUREMENT_SOURCE); };
        const RoleDrawer target = [this, &context](int)
        { requestThresholdBands(context, MEASUREMENT_TARGET); };
        renderRolePanels(context, source, target, target);
    }
};

class ThresholdPlotTest : public VisualizationTest
{
protected:
    static constexpr float thresholdDb = -30.0f;
    static constexpr int thresholdParam = PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_SHORT_TERM;

    void SetUp() override
    {
        // A skip here leaves plot null and the test body is not run, but TearDown still is.
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        plot = &makeComponent<BandPlot>();
        prepareLikeAHost(*processor, 48000.0, 512);
        // One enabled stage means one set of bands, so the tests can expect exactly one published
        // item.
        for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
            engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_SHORT_TERM);
        // With the link on, the band would carry the combined threshold/ceiling label instead of
        // the one the hover tests look for.
        engine().setBool(LoudnessParams::getThresholdLinkParam(LOUDNESS_ALGORITHM_SHORT_TERM), false);
        setModes(2, 0, 0);
        // An automatic range could replace the -60 .. 0 set below, and yOf relies on those limits.
        engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
        engine().setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 0);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -60.0f);
        engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, 0.0f);
        engine().setFloat(thresholdParam, thresholdDb);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, true);
        // Has to come after the parameter writes, since changing a limiter level can start the
        // hint. Stopped here, it can't show bands by itself in tests that switch the setting off.
        engine().getThresholdHint().stop();
        // No axis margins: the band spans the whole plot.
        for (const int axisParam : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                                    PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
            engine().setBool(axisParam, false);
    }

    void TearDown() override
    {
        // The current modifiers are global in JUCE. Without the reset, a test that ends early with
        // the button down would pass that state on to the next one.
        juce::ModifierKeys::currentModifiers = {};
        // plot is null after a skipped SetUp, and it has a window only if the test sent mouse
        // events.
        if (plot != nullptr && plot->isOnDesktop())
            plot->removeFromDesktop();
    }

    /** The panel (-60, 0) widened by 10 % is (-66, 6) over the component's 500 px. */
    static float yOf(float value) { return 500.0f - (value + 66.0f) / 72.0f * 500.0f; }

    std::vector<LoudnessVisualizationComponent::TextItem> publishedItems()
    {
        auto& handler = plot->getDragHandler();
        // The list is read under the handler's own mutex and returned as a copy, which is complete
        // before the lock is released, so callers can inspect it without holding the lock.
        const std::lock_guard<std::mutex> lock(handler.m_hoverItemsMutex);
        return handler.m_hoverItems;
    }

    /** The plot in a window of its own, the mouse through its peer. */
    juce::ComponentPeer& window()
    {
        // Created on first use and then kept for the rest of the test. The component has no peer
        // until it is added to the desktop, so that step must come before getPeer. At position 0,
        // 0 the event coordinates can be given in the component's own pixels.
        if (!plot->isOnDesktop())
        {
            plot->setTopLeftPosition(0, 0);
            plot->addToDesktop(0);
            plot->setVisible(true);
        }
        return *plot->getPeer();
    }

    void mouse(juce::Point<float> at, juce::ModifierKeys modifiers)
    {
        // The keyboard's modifiers as the key events would have left them.
        juce::ModifierKeys::currentModifiers = modifiers;
        // Every event is stamped 1 ms after the one before. Time thus never stands still, and two
        // quick clicks fall within the double-click interval however slowly the test runs.
        window().handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, modifiers, 0.0f, 0.0f,
                                  ++time);
    }

    /** Press at `from`, drag to `to` in steps, release. */
    void drag(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys modifiers = {})
    {
        // A move without buttons comes first, so the pointer is already over the target when the
        // press arrives.
        mouse(from, {});
        // JUCE sees a press when a button flag appears and a release when it goes, so the button
        // is added to the held keys here and left out again in the last event.
        const auto down = modifiers.withFlags(juce::ModifierKeys::leftButtonModifier);
        mouse(from, down);
        // Four steps of a quarter each; the last one lands exactly on the target, so the release
        // adds no further travel.
        for (int i = 1; i <= 4; ++i)
            mouse(from + (to - from) * (static_cast<float>(i) / 4.0f), down);
        mouse(to, modifiers);
    }

    BandPlot* plot = nullptr;
    juce::int64 time = juce::Time::getCurrentTime().toMilliseconds();
};

TEST_F(ThresholdPlotTest, BandIsDrawnThroughTheSurfaceAndPublishedAsADragTarget)
{
    // Drops whatever was recorded before, so the first entry after the frame is the band's fill.
    surface.flushed.clear();
    drawFrame();
    // The band from -30 to the top: a fill, the edge glow and line.
    ASSERT_GE(surface.flushed.size(), 2u);
    const auto fill = surface.flushed.front();
    // The surface is 1000 px high, twice the 500 px of yOf, and counts upwards: -30 is 36 / 72 of
    // the widened axis, so the band covers 500 to 1000.
    const float bandStart = (thresholdDb + 66.0f) / 72.0f * 1000.0f;
    EXPECT_NEAR(fill.rect.getY(), bandStart, 0.01f);
    EXPECT_NEAR(fill.rect.getHeight(), 1000.0f - bandStart, 0.01f);
    EXPECT_FLOAT_EQ(fill.rect.getWidth(), 2000.0f);

    const auto items = publishedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, 12);
    EXPECT_EQ(items[0].mode, 2);
    EXPECT_EQ(items[0].firstParam, thresholdParam);
    // The item carries the widened axis, not the -60 of the parameter; a drag would otherwise
    // convert pixels at the wrong scale.
    EXPECT_NEAR(items[0].axisLow, -66.0f, 1e-3f);
    // The hit area is in component pixels with y downwards, so the threshold line at 250 is its
    // bottom edge and the band lies above it.
    EXPECT_NEAR(items[0].hitArea.getBottom(), yOf(thresholdDb), 0.01f);

    // The delta view draws none.
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 2);
    surface.flushed.clear();
    drawFrame();
    EXPECT_TRUE(surface.flushed.empty());
    EXPECT_TRUE(publishedItems().empty());
}

TEST_F(ThresholdPlotTest, HoverTextOverTheBandAndTooltipOnTheMouse)
{
    drawFrame();
    // yOf(-30) is 250, so this point at 230 is inside the band, while the later one at 290 is
    // below the line.
    const juce::Point<float> over{300.0f, yOf(thresholdDb) - 20.0f};
    mouse(over, {});
    // The first frame publishes the item that the pointer can hit, the second the texts for the
    // pointer's new place.
    drawFrame();
    EXPECT_TRUE(hasStatusLine(component->getPublishedLabels().hoverTexts, "threshold: -30.00 LUFS"));
    EXPECT_EQ(component->getTooltip().text, "threshold: -30.00 LUFS");

    mouse({300.0f, yOf(thresholdDb) + 40.0f}, {});
    drawFrame();
    EXPECT_TRUE(component->getPublishedLabels().hoverTexts.empty());
    EXPECT_TRUE(component->getTooltip().text.isEmpty());
}

TEST_F(ThresholdPlotTest, CeilingHoverReadsTheUnitOfTheLoudnessType)
{
    // True Peak: the Output panel alone shows the ceiling band.
    for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
        engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_TRUE_PEAK);
    engine().setBool(LoudnessParams::getThresholdLinkParam(LOUDNESS_ALGORITHM_TRUE_PEAK), false);
    engine().setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, LOUDNESS_WINDOW_TRUE_PEAK);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_TRUE_PEAK, -1.0f);
    setModes(0, 0, 2);
    drawFrame();
    // -1 dB lies at about y = 48.6, so 10 px higher is still within the plot and inside the
    // ceiling's band.
    mouse({300.0f, yOf(-1.0f) - 10.0f}, {});
    drawFrame();
    EXPECT_TRUE(hasStatusLine(component->getPublishedLabels().hoverTexts, "ceiling: -1.00 dBTP"));
    const auto items = publishedItems();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].type, 13);
    EXPECT_EQ(items[0].firstParam, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_TRUE_PEAK);
}

TEST_F(ThresholdPlotTest, DraggingTheBandWritesTheThresholdOnATenthGrid)
{
    // A press can only grab what a frame has published, so one has to be drawn before the drag.
    drawFrame();
    // 50 px up is 7.2 dB: -22.8.
    drag({300.0f, yOf(thresholdDb)}, {300.0f, yOf(thresholdDb) - 50.0f});
    EXPECT_NEAR(engine().getFloat(thresholdParam), -22.8f, 1e-4f);
    // The release must end the drag both for the plot and for its handler; a drag left active
    // would keep following the pointer.
    EXPECT_FALSE(plot->isRangeDragging());
    EXPECT_FALSE(plot->getDragHandler().isActive());

    // With Alt a quarter as far.
    engine().setFloat(thresholdParam, thresholdDb);
    // The value was set back from outside the drag, so a new frame is needed for the published
    // item to start at -30 again.
    drawFrame();
    drag({300.0f, yOf(thresholdDb)}, {300.0f, yOf(thresholdDb) - 50.0f}, juce::ModifierKeys::altModifier);
    EXPECT_NEAR(engine().getFloat(thresholdParam), -30.0f + 7.2f * 0.25f, 1e-4f);
}

TEST_F(ThresholdPlotTest, TooltipFollowsTheDragAndClearsOnRelease)
{
    drawFrame();
    const juce::Point<float> from{300.0f, yOf(thresholdDb)};
    mouse(from, {});
    mouse(from, juce::ModifierKeys::leftButtonModifier);
    EXPECT_TRUE(plot->isRangeDragging());
    mouse(from + juce::Point<float>{0.0f, -50.0f}, juce::ModifierKeys::leftButtonModifier);
    // No frame is drawn between the move and this check: the text has to follow the mouse event
    // itself. 50 px is 50 / 500 * 72 = 7.2 dB, hence -22.80.
    EXPECT_EQ(component->getTooltip().text, "threshold: -22.80 LUFS");
    mouse(from + juce::Point<float>{0.0f, -50.0f}, {});
    EXPECT_FALSE(plot->isRangeDragging());
}

TEST_F(ThresholdPlotTest, DoubleClickRestoresTheDefault)
{
    const auto* host = processor->getHostParameters().getFloatParameter(thresholdParam);
    ASSERT_NE(host, nullptr);
    // JUCE gives the default as a normalised value from 0 to 1, and convertFrom0to1 turns it into
    // the dB value that the engine's parameter uses.
    const float defaultDb =
        host->convertFrom0to1(static_cast<const juce::AudioProcessorParameter*>(host)->getDefaultValue());
    // If the default were the value already set, the test would pass even when the double click
    // did nothing.
    ASSERT_FALSE(LoudnessParams::equal(defaultDb, thresholdDb));
    drawFrame();
    // 10 px above the line is inside the band but beyond the 6 px reach of its end.
    const juce::Point<float> at{300.0f, yOf(thresholdDb) - 10.0f};
    for (int click = 0; click < 2; ++click)
    {
        mouse(at, juce::ModifierKeys::leftButtonModifier);
        mouse(at, {});
    }
    EXPECT_NEAR(engine().getFloat(thresholdParam), defaultDb, 1e-4f);
}

TEST_F(ThresholdPlotTest, NoEditingWhileEditingIsNotAllowed)
{
    // The frame comes before editing is blocked, so a drag target exists and the unchanged
    // threshold is due to the editing check, not to a missing item.
    drawFrame();
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, true);
    EXPECT_FALSE(plot->isThresholdEditingAllowed());
    drag({300.0f, yOf(thresholdDb)}, {300.0f, yOf(thresholdDb) - 50.0f});
    EXPECT_FLOAT_EQ(engine().getFloat(thresholdParam), thresholdDb);
    // While editing is blocked the overlay also reports no hit over the band. Once the mode is
    // off, the same point hits again without a new frame.
    EXPECT_FALSE(plot->getOverlay().hitTest(300, static_cast<int>(yOf(thresholdDb)) - 10));
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false);
    EXPECT_TRUE(plot->getOverlay().hitTest(300, static_cast<int>(yOf(thresholdDb)) - 10));

    // Bands off and no recent change: nothing drawn, nothing to grab.
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, false);
    // The setting and a running hint can each show the bands, so both have to be off before an
    // empty surface can be expected.
    engine().getThresholdHint().stop();
    EXPECT_FLOAT_EQ(plot->getThresholdHintAlpha(), 0.0f);
    surface.flushed.clear();
    drawFrame();
    EXPECT_TRUE(surface.flushed.empty());
    EXPECT_FALSE(plot->getOverlay().hitTest(300, static_cast<int>(yOf(thresholdDb)) - 10));
}

TEST_F(ThresholdPlotTest, ChangingAThresholdStartsTheHint)
{
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, false);
    EXPECT_FALSE(plot->thresholdsVisible());
    // The Peak stage is disabled by SetUp and is not the one on the plot, yet changing its ceiling
    // starts the hint.
    engine().setFloat(PLUGIN_PARAM_FLOAT_LIMITER_CEILING_PEAK, -2.0f);
    const auto& hint = engine().getThresholdHint();
    EXPECT_TRUE(hint.isActive());
    // 3000 ms is the point where the hint's fade-out reaches zero, so the hint stays active until
    // the bands have vanished.
    EXPECT_NEAR(hint.getEndMs() - hint.getStartMs(), 3000.0, 1e-9);
    EXPECT_TRUE(plot->thresholdsVisible());
    // The hint runs on real time here, so its exact opacity depends on how fast the test runs and
    // just the upper limit is checked.
    EXPECT_LE(plot->getThresholdHintAlpha(), 1.0f);
    // The hint is still running at this point, so this mode hides the bands even against an active
    // hint.
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, true);
    EXPECT_FALSE(plot->thresholdsVisible());
}
} // namespace
} // namespace ryx::test
