// Each product's plot in a real editor window on Mesa, as a user sees it: pink noise through the
// engine, two stored snapshots, the transfer strip, the axis labels and the meter, in light and
// dark mode, read back from the window and written as artefacts; probes on the reserved label
// margins (their background, their texts, and no panel reaching into them) and on the meter;
// and, with an OpenGL the renderer cannot use, the plot's error text.

#include "editor/RendererTestSupport.h"
#include "support/PinkNoise.h"
#include "support/TestArtefacts.h"
#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/visualization/PeakGRMeterLayout.h>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;
using Roles = LoudnessLookAndFeelManager;

/** A GL layer that reports an OpenGL version the renderer cannot use. */
class OldVersionGL : public LoudnessGL
{
public:
    std::string getVersionString() override { return "2.0 Mesa"; }
};

/** What the plot laid out in its last frame, copied on the render thread. */
struct PlotLayout
{
    std::vector<PanelAxisSpec> axes;
    std::array<R, kMeasurementTypeCount> roleRects;
};

class VisualizationScreenshotTest : public EditorTest
{
protected:
    /** Plays `blocks` blocks of stereo pink noise (about -20 dBFS RMS) through the processor. */
    static void play(LoudnessAudioProcessor& processor, int blocks, std::uint32_t seed)
    {
        juce::MidiBuffer midi;
        auto noise = makePinkNoise(2, 512 * blocks, seed, -20.0f);
        juce::AudioBuffer<float> block(2, 512);
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom(c, 0, noise, c, 512 * b, 512);
            processor.processBlock(block, midi);
        }
    }

    static PlotLayout layoutOf(LoudnessAudioProcessorEditor& editor, LoudnessVisualizationComponent& plot)
    {
        PlotLayout layout;
        onRenderThread(editor,
                       [&]
                       {
                           const std::lock_guard<std::mutex> frameLock(editor.getInterfaceMutex());
                           layout.axes = plot.getPanelAxes();
                           layout.roleRects = plot.getRoleRects();
                       });
        return layout;
    }
};

TEST_F(VisualizationScreenshotTest, PlotWithPinkNoiseSnapshotsLabelsAndMeterInLightAndDark)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    auto& processor = *gl.rig.processor;
    prepareLikeAHost(processor, 44100.0, 512);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    engine.setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
    engine.setInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2, 1);
    for (const int param : {PLUGIN_PARAM_BOOL_SHOW_AXIS, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS,
                            PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES})
        engine.setBool(param, true);
    engine.setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false);
    for (const int param : {PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE,
                            PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE})
        engine.setInt(param, 1);

    auto& view = gl.editor->getGui()->getMainView();
    ASSERT_NE(view.m_visualization, nullptr);
    auto& plot = *view.m_visualization;

    // Pink noise, a frame so the live spectra reach the snapshot store, then two snapshots
    // (Source and Output) captured from the next data and shown behind the live spectra.
    play(processor, 80, 21);
    gl.frame();
    for (const int param : {PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC, PLUGIN_PARAM_BOOL_SNAPSHOT_SHOW_SRC,
                            PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_OUT, PLUGIN_PARAM_BOOL_SNAPSHOT_SHOW_OUT})
        engine.setBool(param, true);
    play(processor, 20, 22);
    gl.frame();
    play(processor, 40, 23);

    for (const bool dark : {false, true})
    {
        SCOPED_TRACE(dark ? "dark" : "light");
        engine.setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, dark);
        engine.getLookAndFeelManager().loadThemeColours(engine);
        play(processor, 4, 24);
        // The meter's timer and the component layer's repaint run on the message thread; the
        // window shows them from the next frame on.
        for (int i = 0; i < 4; ++i)
        {
            pump(60);
            gl.frame();
        }
        const auto image = gl.frameImage();
        writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-plot-" +
                                    (dark ? "dark" : "light"));

        const auto& colours = engine.getLookAndFeelManager();
        const auto normal = colours.getColour(Roles::ROLE_NORMAL);
        const auto output = colours.getColour(Roles::ROLE_OUTPUT);
        const auto layout = layoutOf(*gl.editor, plot);
        const auto offset = gl.editor->getLocalPoint(&plot, juce::Point<int>()).toFloat();

        // Every label margin: the Normal background behind the labels, label texts in it, and
        // no role panel reaching into it.
        ASSERT_FALSE(layout.axes.empty());
        int shownBands = 0;
        for (const auto& axis : layout.axes)
        {
            const auto band = axis.labelBand.translated(offset.x, offset.y).getSmallestIntegerContainer();
            if (band.isEmpty())
                continue;
            ++shownBands;
            const int pixels = band.getWidth() * band.getHeight();
            EXPECT_GT(countPixelsNear(image, band, normal, 6), pixels / 2) << band.toString();
            EXPECT_GT(countPixelsNear(image, band, output, 60), 10)
                << band.toString() << " output " << output.toString() << " centre "
                << image.getPixelAt(band.getCentreX(), band.getCentreY()).toString();
            for (const int role : {MEASUREMENT_SOURCE, MEASUREMENT_TARGET, MEASUREMENT_OUTPUT})
            {
                const auto rect = layout.roleRects[static_cast<size_t>(role)];
                const bool reaches = !rect.isEmpty() && rect.reduced(0.5f).intersects(axis.labelBand);
                EXPECT_FALSE(reaches) << role << " " << band.toString();
            }
        }
        EXPECT_GE(shownBands, 2);

        // The meter, where the main view put it: its frame and LEDs.
        auto& meter = plot.getPeakGRMeter();
        if (meter.isShowing() && meter.getHeight() >= 16)
        {
            const auto area = gl.editor->getLocalArea(&meter, meter.getLocalBounds());
            const auto meterColours =
                PeakGRMeterColours::fromRoles(colours.getColour(Roles::ROLE_SOURCE), normal, output);
            EXPECT_GT(countPixelsNear(image, area, meterColours.frame, 4), 0);
            EXPECT_GT(countPixelsNear(image, area, meterColours.unlit, 4) +
                          countPixelsNear(image, area, meterColours.lower, 4),
                      0);
        }
    }
}

TEST_F(VisualizationScreenshotTest, UnusableOpenGLShowsTheErrorText)
{
    GLRig gl(std::make_unique<OldVersionGL>());
    ASSERT_FALSE(gl.renderer->isGLUsable());
    auto& plot = *gl.editor->getGui()->getMainView().m_visualization;
    ASSERT_FALSE(plot.getSurface().isGLUsable());

    // The 2D pass of the plot, as the editor's cached pass calls it, into the plot's picture.
    juce::Image image(juce::Image::ARGB, plot.getWidth(), plot.getHeight(), true, juce::SoftwareImageType());
    onRenderThread(*gl.editor,
                   [&]
                   {
                       const std::lock_guard<std::mutex> frameLock(gl.editor->getInterfaceMutex());
                       juce::Graphics g(image);
                       plot.renderCached(g);
                   });
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-plot-no-opengl");
    const auto& colours = gl.rig.engine().getLookAndFeelManager();
    const auto normal = colours.getColour(Roles::ROLE_NORMAL);
    const auto output = colours.getColour(Roles::ROLE_OUTPUT);
    const auto red = juce::Colour::fromHSV(0.0f, output.getSaturation(), output.getBrightness(), 1.0f);
    const auto area = plot.getVisualizationArea().getSmallestIntegerContainer();
    EXPECT_EQ(image.getPixelAt(area.getX() + 2, area.getY() + 2), normal.withAlpha(1.0f));
    EXPECT_EQ(image.getPixelAt(area.getRight() - 3, area.getBottom() - 3), normal.withAlpha(1.0f));
    EXPECT_GT(countPixelsNear(image, area, red, 50), 20);
}
} // namespace
} // namespace ryx::test
