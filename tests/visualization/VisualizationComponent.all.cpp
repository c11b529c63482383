// The visualization component without a window: construction and registration, the meter
// feed's repaint threshold, the visualization area and axis-label reduction, the per-product
// panel tables read from the parameters, and the parts of a frame every product shares.

#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginRunMode.h>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

// The observer count is taken while the component is still alive, so the drop after reset can be
// checked as a difference. That way the test does not depend on how many other observers the
// processor has.
TEST_F(VisualizationTest, RegistersAsRendererAndEngineListenerForItsLifetime)
{
    ASSERT_EQ(surface.renderers.size(), 1u);
    // The list holds Renderer pointers. The cast converts the component to that base, so both
    // sides are addresses of the same subobject.
    EXPECT_EQ(surface.renderers[0], static_cast<LoudnessAudioProcessorEditor::Renderer*>(component.get()));
    EXPECT_EQ(component->getComponentID(), "LoudnessVisualizationComponent");
    EXPECT_EQ(component->getName(), "LoudnessVisualizationComponent");
    EXPECT_EQ(component->getEngine(), &engine());
    EXPECT_EQ(component->getOverlay().getComponentID(), "LoudnessThresholdOverlay");
    EXPECT_EQ(component->getOverlay().getParentComponent(), component.get());
    EXPECT_EQ(component->getOverlay().getBounds(), component->getLocalBounds());
    EXPECT_TRUE(component->isTimerRunning());
    EXPECT_EQ(component->getTimerInterval(), 16);
    EXPECT_EQ(component->loudness, &engine());
    // The visualization and its meter.
    const int observers = processor->getNumObservers();

    bool listened = false;
    // Each listener arrives as a LoudnessListener reference, so its address is compared with the
    // component's address as that base. The `or` keeps an earlier match when later listeners
    // differ.
    engine().callListeners([&](LoudnessListener& l) { listened = listened || &l == component.get(); });
    EXPECT_TRUE(listened);

    component.reset();
    EXPECT_TRUE(surface.renderers.empty());
    EXPECT_EQ(processor->getNumObservers(), observers - 2);
    listened = false;
    engine().callListeners([&](LoudnessListener& l) { listened = listened || &l == component.get(); });
    EXPECT_FALSE(listened);
}

// Both engines are declared before the manager and the plot, so they are destroyed last and the
// plot never outlives an engine it listened to. The manager is filled in before the plot is built,
// and the plot is expected among the first engine's listeners right away.
TEST(VisualizationBundle, FollowsTheEngineOfTheBundle)
{
    Loudness first, second;
    LoudnessInterfaceManager manager;
    manager.loudness = &first;
    manager.lookAndFeelManager = &first.getLookAndFeelManager();
    RecordingRenderSurface surface(100, 100);
    auto plot = std::make_unique<LoudnessVisualizationComponent>(manager, surface);
    const auto listens = [&plot](Loudness& engine)
    {
        bool found = false;
        engine.callListeners([&](LoudnessListener& l) { found = found || &l == plot.get(); });
        return found;
    };
    EXPECT_TRUE(listens(first));

    // The order matters: the announcement comes while the manager still names the first engine,
    // then both pointers are swapped, then the change is reported. After the pair, the plot must
    // have left the old engine's list and be in the new one's.
    manager.interfacesAboutToChange();
    manager.loudness = &second;
    manager.lookAndFeelManager = &second.getLookAndFeelManager();
    manager.interfacesChanged();
    EXPECT_FALSE(listens(first));
    EXPECT_TRUE(listens(second));

    // Detached from its manager, it leaves the engine's listeners too.
    manager.detachObserver(plot.get());
    // The plot object still exists here, so its absence from the list is the effect of detaching
    // alone, not of its destructor.
    EXPECT_FALSE(listens(second));
    plot.reset();
}

TEST_F(VisualizationTest, AllValueRangesStartUnbounded)
{
    // No frame has been drawn yet, so these are the values from construction: minimum -inf and
    // maximum +inf in each group.
    for (const auto& group : component->getValueRanges())
        for (const auto& range : group)
            EXPECT_EQ(range, (LoudnessValueRange{-inf, inf}));
}

TEST_F(VisualizationTest, MeterRepaintsOnlyForChangesOfAtLeastOneHundredth)
{
    auto& record = component->getPeakMeter().getRecord();
    engine().latestOutputPeak.store(-12.0f);
    engine().windowedOutputPeak.store(0.5f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -3.0f, false);
    // The callback is called directly, so the test needs neither a message loop nor any waiting.
    // One call reads the values from the engine and moves them into the meter's record.
    component->timerCallback();
    EXPECT_EQ(record.shown[0], -12.0f);
    EXPECT_EQ(record.shown[1], 0.5f);
    EXPECT_EQ(record.shown[2], -inf); // no limiter ceiling
    // The parameter is read back instead of comparing with -3, so the check holds whatever the
    // parameter makes of the number written to it.
    EXPECT_EQ(record.shown[3], engine().getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION));
    EXPECT_EQ(record.shown[4], 0.0f);
    EXPECT_FALSE(record.fresh);

    // Within 0.01 of the shown numbers: nothing is stored, nothing repainted.
    engine().latestOutputPeak.store(-12.009f);
    component->timerCallback();
    EXPECT_EQ(record.shown[0], -12.0f);

    // The comparison is with the number shown, not the one last read. From the shown -12.0 this is
    // a step of about 0.01 and is taken over. Measured from the skipped -12.009 it would be only
    // 0.001, and a slow drift could then go unseen for ever.
    engine().latestOutputPeak.store(-12.01f);
    component->timerCallback();
    EXPECT_EQ(record.shown[0], -12.01f);

    // A hold not above 0 shows as -inf; a finite peak turning -inf is a change.
    engine().windowedOutputPeak.store(0.0f);
    engine().latestOutputPeak.store(-inf);
    component->timerCallback();
    EXPECT_EQ(record.shown[1], -inf);
    EXPECT_EQ(record.shown[0], -inf);
}

TEST_F(VisualizationTest, VisualizationAreaGoesToTheEditorInRenderPixels)
{
    // Only the difference from this count is checked, because setting up the fixture may already
    // have written the rectangle.
    const int writes = surface.hudWrites;
    component->setVisualizationArea({100.0f, 50.0f, 400.0f, 200.0f});
    EXPECT_EQ(component->getVisualizationArea(), (R{100.0f, 50.0f, 400.0f, 200.0f}));
    // The surface has two render pixels per component pixel, so x 100, y 50, 400 by 200 becomes
    // 200, 100, 800 by 400. Its centre is 200 + 400 = 600 and 100 + 200 = 300. Here y still counts
    // down from the top.
    EXPECT_EQ(surface.hud, (R{200.0f, 100.0f, 800.0f, 400.0f}));
    EXPECT_EQ(surface.centre, (juce::Point<float>{600.0f, 300.0f}));
    EXPECT_EQ(surface.hudWrites, writes + 1);
    // The same rectangle again is not handed over twice; the centre always is.
    surface.centre = {};
    component->setVisualizationArea({100.0f, 50.0f, 400.0f, 200.0f});
    EXPECT_EQ(surface.hudWrites, writes + 1);
    EXPECT_EQ(surface.centre, (juce::Point<float>{600.0f, 300.0f}));

    component->setVisualizationAreaToBounds();
    EXPECT_EQ(component->getVisualizationArea(), (R{0.0f, 0.0f, 1000.0f, 500.0f}));
}

TEST_F(VisualizationTest, AxisLabelsTakeTheirSpaceByOrientation)
{
    const float w = component->getAxisLabelWidth(), h = component->getAxisLabelHeight();
    ASSERT_GT(w, 0.0f);
    ASSERT_GT(h, 0.0f);
    EXPECT_FLOAT_EQ(h, 2.0f * component->getLabelLineHeight());

    struct AxisCase
    {
        int orientation;
        bool axis, altAxis;
        float lessWidth, lessHeight;
    };
    // Orientation 0 takes the label width for the axis and the label height for the alternate
    // axis; orientation 1 swaps the two; orientation 2 takes nothing even with both switched on.
    // The space always comes off the right and bottom, so x and y stay at 10 and 20.
    const AxisCase cases[] = {
        {0, true, false, w, 0.0f},   {0, false, true, 0.0f, h}, {0, true, true, w, h},
        {1, true, false, 0.0f, h},   {1, false, true, w, 0.0f}, {1, false, false, 0.0f, 0.0f},
        {2, true, true, 0.0f, 0.0f},
    };
    const R area{10.0f, 20.0f, 300.0f, 200.0f};
    for (const auto& c : cases)
    {
        engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, c.orientation);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, c.axis);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS, c.altAxis);
        if (engine().getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) != c.orientation)
            continue; // outside the parameter's range
        EXPECT_EQ(component->getAreaWithoutAxisLabels(area),
                  (R{10.0f, 20.0f, 300.0f - c.lessWidth, 200.0f - c.lessHeight}))
            << c.orientation << c.axis << c.altAxis;
    }
    // Never below 0.
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, true);
    engine().setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS, true);
    // The labels are at least 5 wide and high here, so both subtractions would reach 0 or less.
    // The result stops at 0 and does not become a negative size.
    EXPECT_EQ(component->getAreaWithoutAxisLabels({0.0f, 0.0f, 5.0f, 5.0f}), (R{0.0f, 0.0f, 0.0f, 0.0f}));
}

TEST_F(VisualizationTest, PanelCountAndIndexFollowTheLayoutParameters)
{
    // Output Auto is no panel in the gain product, a panel in the others.
    setModes(0, 0, 1);
    const bool gain = RyxProduct::kind == ProductKind::gain;
    EXPECT_EQ(component->getPanelCount(), gain ? 0 : 1);
    // An index counts only the panels that are present, and -1 means the role has none. Output is
    // therefore 0 when it stands alone, but 2 below, once source and target have panels before it.
    EXPECT_EQ(component->getPanelIndex(MEASUREMENT_OUTPUT), gain ? -1 : 0);
    for (const auto role : {MEASUREMENT_SOURCE, MEASUREMENT_NORMAL, MEASUREMENT_TARGET})
        EXPECT_EQ(component->getPanelIndex(role), -1);

    setModes(2, 3, 4);
    EXPECT_EQ(component->getPanelCount(), 3);
    EXPECT_EQ(component->getPanelIndex(MEASUREMENT_SOURCE), 0);
    EXPECT_EQ(component->getPanelIndex(MEASUREMENT_TARGET), 1);
    EXPECT_EQ(component->getPanelIndex(MEASUREMENT_OUTPUT), 2);
    EXPECT_EQ(component->getPanelIndex(MEASUREMENT_NORMAL), -1);

    // Auto everywhere: each product's own rule.
    setModes(1, 1, 1);
    const LoudnessLayoutModes modes{1, 1, 1};
    EXPECT_EQ(component->getPanelCount(), countPanels(RyxProduct::kind, modes));
    // The line above compares the component with the shared layout function, which would still
    // agree if both were wrong in the same way. The literal 2 pins the result: with Auto
    // everywhere, one of the three roles has no panel.
    EXPECT_EQ(component->getPanelCount(), 2);
    for (const auto role : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
        EXPECT_EQ(component->getPanelIndex(role), panelIndexOf(RyxProduct::kind, modes, role));
}

TEST_F(VisualizationTest, EmptyAreaDrawsNothingInThe2DPass)
{
    bool painted = false;
    component->setOverlayPainter([&painted](juce::Graphics&) { painted = true; });
    juce::Image image(juce::Image::ARGB, 50, 50, true);
    juce::Graphics g(image);

    component->setVisualizationArea({});
    drawFrame();
    component->renderCached(g);
    EXPECT_FALSE(painted);

    // A negative height counts as empty as well, not just a zero size.
    component->setVisualizationArea({0.0f, 0.0f, 100.0f, -5.0f});
    component->renderCached(g);
    EXPECT_FALSE(painted);

    // This is the counter-check: with the same painter and image, a non-empty area does paint. The
    // flag is never cleared, so the two checks for false have to come before this one.
    component->setVisualizationAreaToBounds();
    component->renderCached(g);
    EXPECT_TRUE(painted);
}

TEST_F(VisualizationTest, MouseOutsideIsInfinite)
{
    EXPECT_EQ(component->getMousePosition(), (juce::Point<float>{inf, inf}));
    auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto event = [&](juce::Point<float> p)
    {
        return juce::MouseEvent(mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, component.get(),
                                component.get(), juce::Time::getCurrentTime(), p,
                                juce::Time::getCurrentTime(), 1, false);
    };
    component->mouseMove(event({120.0f, 40.0f}));
    EXPECT_EQ(component->getMousePosition(), (juce::Point<float>{120.0f, 40.0f}));
    // Through the overlay, in the visualization's coordinates.
    component->getOverlay().mouseMove(event({30.0f, 60.0f}).getEventRelativeTo(&component->getOverlay()));
    // The event is made in the plot's coordinates and converted to the overlay's before it is
    // sent. The position must come back as the plot's own (30, 60).
    EXPECT_EQ(component->getMousePosition(), (juce::Point<float>{30.0f, 60.0f}));
    // A failed hit test makes JUCE pass the mouse on to the component underneath, so the overlay
    // covers the plot without taking its events.
    EXPECT_FALSE(component->getOverlay().hitTest(30, 60));
    // The exit position itself is not kept: y is 40 and lies within the plot's height, yet both
    // coordinates become infinite.
    component->mouseExit(event({-1.0f, 40.0f}));
    EXPECT_EQ(component->getMousePosition(), (juce::Point<float>{inf, inf}));
}

//==================================================================================================
TEST_F(VisualizationTest, FrameBindsTheTextureBufferAndCountsFrames)
{
    drawFrame();
    drawFrame();
    EXPECT_EQ(component->getFrameCounter(), 2u);
    EXPECT_EQ(surface.boundTextures, (std::vector<int>{7, 7}));
    // The panel rectangle ends as the whole plot in render pixels, y up.
    EXPECT_EQ(component->getPanelRect(), (R{0.0f, 0.0f, 2000.0f, 1000.0f}));

    component->setVisualizationArea({100.0f, 50.0f, 400.0f, 200.0f});
    drawFrame();
    // The area is 100 render pixels from the top and 400 high on a surface 1000 high. Counted
    // upwards from the bottom, its lower edge is 1000 - 100 - 400 = 500.
    EXPECT_EQ(component->getPanelRect(), (R{200.0f, 500.0f, 800.0f, 400.0f}));
}

TEST_F(VisualizationTest, BypassedAndDeltaLinesFollowTheOutputType)
{
    struct OutputCase
    {
        int outputType;
        bool bypass;
        bool bypassedLine, deltaLine;
    };
    // Output type 1 and bypass each bring the bypassed line, and together they still bring only
    // one. The delta line depends on output type 2 alone. The last case must be one with a delta
    // line, because the check after the loop reads the labels of that final frame.
    const OutputCase cases[] = {
        {0, false, false, false}, {1, false, true, false}, {0, true, true, false},
        {1, true, true, false},   {2, false, false, true}, {2, true, true, true},
    };
    for (const auto& c : cases)
    {
        engine().setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, c.outputType);
        engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, c.bypass);
        drawFrame();
        const auto& lines = component->getStatusLines()[1];
        EXPECT_EQ(std::count(lines.begin(), lines.end(), juce::String("bypassed")), c.bypassedLine ? 1 : 0)
            << c.outputType << c.bypass;
        EXPECT_EQ(hasStatusLine(lines, "delta"), c.deltaLine) << c.outputType << c.bypass;
        EXPECT_TRUE(component->getStatusLines()[0].empty());
    }
    // The published copy carries the same lines.
    EXPECT_TRUE(hasStatusLine(component->getPublishedLabels().statusLines[1], "delta"));
}

TEST_F(VisualizationTest, VibeCheckLineShowsThePublishedPhase)
{
    struct PhaseCase
    {
        bool vibeCheck;
        float phase;
        const char* line; ///< null: no vibe-check line
    };
    // The sign decides: below 0 is attack, and 0 itself already counts as release. With the vibe
    // check off, no line appears whatever the phase.
    const PhaseCase cases[] = {
        {true, -1.0f, "vibe check: attack phase"},
        {true, 1.0f, "vibe check: release phase"},
        {true, 0.0f, "vibe check: release phase"},
        {false, -1.0f, nullptr},
    };
    for (const auto& c : cases)
    {
        engine().setBool(PLUGIN_PARAM_BOOL_VIBE_CHECK, c.vibeCheck);
        engine().vibeCheckPhase.store(c.phase);
        drawFrame();
        const auto& lines = component->getStatusLines()[1];
        // Counting by the common prefix also catches a line for the other phase, so a count of 1
        // rules out both phases being shown together.
        const auto vibeLines = std::count_if(
            lines.begin(), lines.end(), [](const juce::String& l) { return l.startsWith("vibe check"); });
        EXPECT_EQ(vibeLines, c.line != nullptr ? 1 : 0) << c.vibeCheck << " " << c.phase;
        if (c.line != nullptr)
        {
            EXPECT_TRUE(hasStatusLine(lines, c.line)) << c.phase;
        }
    }
    engine().vibeCheckPhase.store(0.0f);
}

TEST_F(VisualizationTest, StatusTextIsTheFirstLineOfTheThirdList)
{
    component->setStatusText("loading ...");
    drawFrame();
    // This has to be an assertion that stops the test, since the next line reads element 0 of the
    // list.
    ASSERT_FALSE(component->getStatusLines()[2].empty());
    EXPECT_EQ(component->getStatusLines()[2][0], "loading ...");
    component->setStatusText("");
    drawFrame();
    EXPECT_FALSE(hasStatusLine(component->getStatusLines()[2], "loading ..."));
}

TEST_F(VisualizationTest, BufferLineAppearsExactlyWhenTheQueuesHoldEnough)
{
    processor->setRateAndBufferSizeDetails(48000.0, 512);
    engine().setSampleRate(48000.0f);
    const int blockSize = engine().getBlocksize();
    const int threshold = 19200; // 0.4 s at 48 kHz

    const auto bufferLineWith = [&](int queued, int pending)
    {
        {
            // The lock covers only the writes to the DSP state and is released before the frame is
            // drawn. A frame that takes this non-recursive mutex itself would otherwise deadlock.
            const std::lock_guard<std::mutex> lock(engine().getDspMutex());
            auto& dsp = engine().getDspState();
            dsp.lookaheadLength = queued;
            dsp.outputPrefill = 0;
            dsp.inputFill = pending;
        }
        drawFrame();
        for (const auto& line : component->getStatusLines()[2])
            if (line.startsWith("buffer "))
                return line;
        return juce::String();
    };

    // Used U = block + pending must reach T, and T must stay free.
    const int pending = threshold - blockSize;
    EXPECT_EQ(bufferLineWith(2 * threshold, pending),
              juce::String::formatted("buffer %.2f%% ...\n", 100.0 * threshold / (2 * threshold)));
    EXPECT_TRUE(bufferLineWith(2 * threshold, pending - 1).isEmpty()); // U below T
    EXPECT_TRUE(bufferLineWith(2 * threshold - 1, pending).isEmpty()); // less than T free
    EXPECT_TRUE(bufferLineWith(0, pending).isEmpty());                 // no queues

    processor->setNonRealtime(true);
    EXPECT_TRUE(bufferLineWith(2 * threshold, pending).isEmpty());
    processor->setNonRealtime(false);

    {
        const ScopedCommandLineForTesting capture({"--capture"});
        EXPECT_TRUE(bufferLineWith(2 * threshold, pending).isEmpty());
    }
    // The same input as in the first check brings the line back, so it was the offline and capture
    // settings that hid it, not a change in the queues.
    EXPECT_FALSE(bufferLineWith(2 * threshold, pending).isEmpty());
}

TEST_F(VisualizationTest, GeometryEntriesLiveAsLongAsFramesUseThem)
{
    const LoudnessGeometryCacheKey kept{1, 2, true, 3, false}, dropped{4, 5, false, 6, true};
    // Asking for an unknown key creates its entry. Writing data into it does not protect it:
    // neither entry is stamped by the frame below, so both are gone afterwards, including the one
    // named `kept`.
    component->getGeometry(kept).first = {1.0f, 2.0f};
    component->getGeometry(dropped);
    EXPECT_EQ(component->getGeometryCacheSize(), 2u);
    // Entries not stamped in the frame that is drawn go at its end.
    drawFrame();
    EXPECT_EQ(component->getGeometryCacheSize(), 0u);
}

TEST_F(VisualizationTest, OverlayIsOneSourceColouredQuad)
{
    component->drawOverlay();
    ASSERT_EQ(surface.flushed.size(), 1u);
    EXPECT_EQ(surface.flushed[0].rect, (R{0.0f, 0.0f, 2000.0f, 1000.0f}));
    EXPECT_EQ(surface.flushed[0].colour,
              engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_SOURCE).getARGB());
    EXPECT_EQ(surface.programSelections, 1);
}

TEST_F(VisualizationTest, RangeStepComesFromTheShortestLoudnessAxis)
{
    // Without any axis there is nothing to fit labels on, and the step is -inf.
    EXPECT_EQ(component->getRangeStep({-60.0f, 0.0f}), -inf);

    const float line = component->getLabelLineHeight();
    PanelAxisSpec tall;
    tall.labelBand = {0.0f, 0.0f, 50.0f, 20.0f * line};
    PanelAxisSpec shorter = tall;
    // 10.5 line heights hold 10 whole labels. This axis decides, not the tall one: 60 dB / 10
    // gives 6, whereas the tall band's 20 labels would give 3.
    shorter.labelBand.setHeight(10.5f * line);
    PanelAxisSpec frequencies = tall;
    // The frequency axis is the shortest of all, with room for one label, but it is no loudness
    // axis. If it counted, the step would be 60 dB.
    frequencies.loudnessAxis = false;
    frequencies.labelBand.setHeight(line);
    component->getPanelAxes() = {tall, shorter, frequencies};
    // n = 10 labels: 60 dB -> 6 dB steps.
    EXPECT_FLOAT_EQ(component->getRangeStep({-60.0f, 0.0f}), 6.0f);
    EXPECT_FLOAT_EQ(component->getRangeStep({-10.0f, 0.0f}), 1.0f);

    // An axis along x measures its band's width in wider labels.
    PanelAxisSpec along;
    along.alternate = true;
    const float labelWidth =
        1.5f * (2.0f * 3.0f + component->getLabelFont().getStringWidthFloat(" -140.00 "));
    // 2.5 label widths hold 2 labels, so 6 dB / 2 = 3. The band's height of 10 plays no part for
    // an axis along x.
    along.labelBand = {0.0f, 0.0f, 2.5f * labelWidth, 10.0f};
    component->getPanelAxes() = {tall, along};
    EXPECT_FLOAT_EQ(component->getRangeStep({-6.0f, 0.0f}), 3.0f); // n = 2
}

TEST_F(VisualizationTest, FixedRangesComeFromTheParameters)
{
    if constexpr (RyxProduct::limiterBuild)
        GTEST_SKIP() << "the limiter product keeps its own automatic ranges";
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, false);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN, -70.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX, -10.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_DELTA_MIN, -12.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_DELTA_MAX, 12.0f);
    setModes(2, 2, 2);
    // The ranges are filled in while a frame is drawn; before that they are still unbounded, so
    // they must be read after this call.
    drawFrame();
    const auto& ranges = component->getValueRanges();
    // The expected limits are read back from the parameters, so any rounding or clamping there
    // applies to both sides of the comparison.
    const LoudnessValueRange level{engine().getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MIN),
                                   engine().getFloat(PLUGIN_PARAM_FLOAT_LOUDNESS_MAX)};
    const LoudnessValueRange delta{engine().getFloat(PLUGIN_PARAM_FLOAT_DELTA_MIN),
                                   engine().getFloat(PLUGIN_PARAM_FLOAT_DELTA_MAX)};
    // Groups 0, 2 and 4 take the loudness limits, while groups 1 and 5 take the delta limits. The
    // two pairs differ in both numbers, so a mixed-up group would show.
    for (const int row : {source, target, output})
    {
        EXPECT_EQ(ranges[0][static_cast<size_t>(row)], level);
        EXPECT_EQ(ranges[2][static_cast<size_t>(row)], level);
    }
    EXPECT_EQ(ranges[1][target], delta);
    EXPECT_EQ(ranges[1][output], delta);
    for (const int panel : {source, normal, target, output})
        EXPECT_EQ(ranges[4][static_cast<size_t>(panel)], level) << panel;
    EXPECT_EQ(ranges[5][target], delta);
    EXPECT_EQ(ranges[5][normal], delta);
}
} // namespace
} // namespace ryx::test
