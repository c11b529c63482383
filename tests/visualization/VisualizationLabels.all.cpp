// The plot's texts and its cached axis image on a recording surface, drawn in software: the
// axis-label margins each panel reserves, the tooltip and hover publication, the status and
// hover boxes, the calibration hint, the OpenGL error text, the hover guides and the view hash
// that keeps the cached image while nothing it shows changes.

#include "visualization/VisualizationTestSupport.h"

#include "support/TestArtefacts.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobals.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessTextBoxLayout.h>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;
using Roles = LoudnessLookAndFeelManager;

class VisualizationLabelsTest : public VisualizationTest
{
protected:
    void SetUp() override
    {
        prepareLikeAHost(*processor, 44100.0, 512);
        VisualizationTest::SetUp();
        setAxes(true, true, true, true);
        engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, false);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, false);
        engine().setInt(PLUGIN_PARAM_INT_DYNAMICS_TYPE, 0);
        engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
        engine().setBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL, false);
        engine().setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, false);
        engine().setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 0);
        engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, false);
        setModes(2, 0, 0); // one Source panel over the whole plot
        if constexpr (RyxProduct::limiterBuild)
        {
            // One stage: one column covering the plot.
            for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
                engine().setBool(LoudnessParams::getEnableParam(stage),
                                 stage == LOUDNESS_ALGORITHM_INTEGRATED);
        }
    }

    void setAxes(bool axis, bool altAxis, bool lines, bool altLines)
    {
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, axis);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS, altAxis);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, lines);
        engine().setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES, altLines);
    }

    /** renderCached into a fresh image of the component's size. */
    juce::Image renderImage()
    {
        juce::Image image(juce::Image::ARGB, componentWidth, componentHeight, true);
        juce::Graphics g(image);
        component->renderCached(g);
        return image;
    }

    juce::Colour role(int r) { return engine().getLookAndFeelManager().getColour(r); }

    static int countNear(const juce::Image& image, R area, juce::Colour colour, int tolerance = 24)
    {
        return countPixelsNear(image, area.getSmallestIntegerContainer(), colour, tolerance);
    }
};

int axesOf(const std::vector<PanelAxisSpec>& axes, bool alternate)
{
    return static_cast<int>(std::count_if(axes.begin(), axes.end(),
                                          [alternate](const auto& a) { return a.alternate == alternate; }));
}

TEST_F(VisualizationLabelsTest, MarginsPerPanelOrOnceForThePlot)
{
    const float labelWidth = component->getAxisLabelWidth(), labelHeight = component->getAxisLabelHeight();
    ASSERT_GT(labelWidth, 40.0f);
    ASSERT_GT(labelHeight, 20.0f);
    const auto source = static_cast<size_t>(MEASUREMENT_SOURCE);

    // Shared value axis: one y record for the whole plot (Normal), one x record for the panel.
    drawFrame();
    {
        const auto& axes = component->getPanelAxes();
        ASSERT_EQ(axes.size(), 2u);
        const auto& y = axes[0];
        EXPECT_EQ(y.role, MEASUREMENT_NORMAL);
        EXPECT_FALSE(y.alternate);
        EXPECT_TRUE(y.loudnessAxis);
        EXPECT_EQ(y.labelBand, (R{1000.0f - labelWidth, 0.0f, labelWidth, 500.0f - labelHeight}));
        EXPECT_EQ(y.labelBackground, (R{1000.0f - labelWidth, 0.0f, labelWidth, 500.0f}));
        EXPECT_EQ(y.panel, (R{0.0f, 0.0f, 1000.0f, 500.0f - labelHeight}));
        const auto& x = axes[1];
        EXPECT_EQ(x.role, MEASUREMENT_SOURCE);
        EXPECT_TRUE(x.alternate);
        EXPECT_FALSE(x.loudnessAxis);
        const float panelWidth = 1000.0f - labelWidth;
        EXPECT_NEAR(x.labelBand.getWidth(), panelWidth, 0.01f);
        EXPECT_NEAR(x.labelBand.getBottom(), 500.0f, 0.01f);
        EXPECT_NEAR(x.labelBand.getHeight(), labelHeight, 0.01f);
        // The panel's data area lies left of the value labels and above the frequency labels.
        const auto rect = component->getRoleRects()[source];
        EXPECT_NEAR(rect.getWidth(), panelWidth, 0.01f);
        EXPECT_NEAR(rect.getHeight(), 500.0f - labelHeight, 0.01f);
    }

    // A value axis per panel: no Normal record, the x band shortened by the y column.
    engine().setBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL, true);
    drawFrame();
    {
        const auto& axes = component->getPanelAxes();
        ASSERT_EQ(axes.size(), 2u);
        for (const auto& axis : axes)
            EXPECT_EQ(axis.role, MEASUREMENT_SOURCE);
        EXPECT_EQ(axesOf(axes, true), 1);
        EXPECT_EQ(axesOf(axes, false), 1);
        EXPECT_NEAR(axes[0].labelBand.getWidth(), 1000.0f - labelWidth, 0.01f);
        EXPECT_NEAR(axes[0].labelBackground.getWidth(), 1000.0f, 0.01f);
    }

    // Horizontal orientation: the axis along x carries the dB values.
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 1);
    drawFrame();
    for (const auto& axis : component->getPanelAxes())
        EXPECT_EQ(axis.loudnessAxis, axis.alternate);

    // Lines only: records without narrowing. Nothing shown: no records.
    engine().setInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION, 0);
    setAxes(false, false, true, true);
    drawFrame();
    EXPECT_EQ(component->getPanelAxes().size(), 2u);
    EXPECT_EQ(component->getRoleRects()[source], (R{0.0f, 0.0f, 1000.0f, 500.0f}));
    setAxes(false, false, false, false);
    drawFrame();
    EXPECT_TRUE(component->getPanelAxes().empty());

    // Milk mode: no margins at all.
    setAxes(true, true, true, true);
    engine().setBool(PLUGIN_PARAM_BOOL_MILK_MODE, true);
    drawFrame();
    EXPECT_TRUE(component->getPanelAxes().empty());
    EXPECT_EQ(component->getRoleRects()[source], (R{0.0f, 0.0f, 1000.0f, 500.0f}));
}

TEST_F(VisualizationLabelsTest, TooltipReplacesTheHoverTextsUntilCleared)
{
    component->setTooltip("  threshold: -20.00 LUFS  ", {300.0f, 200.0f}, {280.0f, 190.0f, 40.0f, 20.0f});
    drawFrame();
    auto labels = component->getPublishedLabels();
    EXPECT_EQ(labels.statusLines[3], (std::vector<juce::String>{"threshold: -20.00 LUFS"}));
    EXPECT_EQ(labels.tooltipPosition, (juce::Point<float>{300.0f, 200.0f}));
    EXPECT_EQ(labels.tooltipArea, (R{280.0f, 190.0f, 40.0f, 20.0f}));

    // An infinite position or an empty text clears it.
    component->setTooltip("ignored", {inf, 200.0f}, {});
    drawFrame();
    labels = component->getPublishedLabels();
    EXPECT_TRUE(labels.statusLines[3].empty());
    EXPECT_EQ(labels.tooltipPosition.x, inf);
    EXPECT_TRUE(labels.tooltipArea.isEmpty());

    component->setTooltip("shown", {10.0f, 10.0f}, {});
    component->setTooltip("   ", {10.0f, 10.0f}, {});
    drawFrame();
    EXPECT_TRUE(component->getPublishedLabels().statusLines[3].empty());

    component->setTooltip("shown", {10.0f, 10.0f}, {});
    component->clearTooltip();
    drawFrame();
    EXPECT_TRUE(component->getPublishedLabels().statusLines[3].empty());
}

TEST_F(VisualizationLabelsTest, TheLabelFontIsTheMonospacedFaceOnATypefaceOfThePlotsOwn)
{
    // The render thread measures and draws with the label font while the message thread's
    // components draw with the cached fonts; a typeface loads its glyphs on first use without a
    // lock, so the two must not share one.
    drawFrame();
    const auto cached = engine().getLookAndFeelManager().getMonospacedFont(
        LoudnessVisualizationComponent::kLabelFontHeight * PluginGlobals::getScaleFactorAxis());
    const auto& font = component->getLabelFont();
    EXPECT_EQ(font.getTypefaceName(), cached.getTypefaceName());
    EXPECT_FLOAT_EQ(font.getHeight(), cached.getHeight());
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("-140.00 dB"), cached.getStringWidthFloat("-140.00 dB"));
    EXPECT_NE(font.getTypefacePtr().get(), cached.getTypefacePtr().get());
}

TEST_F(VisualizationLabelsTest, TextBoxesAreDrawnWhereTheAnchorPutsThem)
{
    drawFrame();
    juce::Image image(juce::Image::ARGB, componentWidth, componentHeight, true);
    juce::Graphics g(image);
    const R clip{0.0f, 0.0f, 1000.0f, 500.0f};
    const auto font = component->getLabelFont();
    const float p = component->getLabelPadding();
    const LoudnessTextBoxMetrics metrics{p, font.getHeight()};

    // Boxed: the box is the text plus padding, 4 px wider and 3 px higher, filled with Normal.
    const float width = component->drawTextBox(clip, g, "boxed text", 500.0f, 100.0f, 2, true, false);
    const auto size = textBoxSize(font.getStringWidthFloat("boxed text"), 1, metrics, true);
    EXPECT_FLOAT_EQ(width, size.x);
    const auto box = textBoxAt(2, {500.0f, 100.0f}, size, clip, metrics);
    EXPECT_EQ(box.getY(), 100.0f); // anchor 2: centred on x, top at y
    EXPECT_GT(countNear(image, box.reduced(2.0f), role(Roles::ROLE_NORMAL), 8), 0);
    EXPECT_GT(countNear(image, box.reduced(2.0f), juce::Colour(component->getLabelColour()), 60), 0);
    EXPECT_EQ(
        image.getPixelAt(static_cast<int>(box.getX()) - 3, static_cast<int>(box.getCentreY())).getAlpha(), 0);

    // Unboxed: the text's width only; a two-line text is one box of two lines.
    const float plain = component->drawTextBox(clip, g, "one\nlonger line", 100.0f, 300.0f, 7, false, false);
    EXPECT_FLOAT_EQ(plain, font.getStringWidthFloat("longer line") + 2.0f * p);

    // Clamped into the clip at its right edge.
    component->drawTextBox(clip, g, "clamped", 1000.0f, 400.0f, 7, true, true);
    EXPECT_GT(countNear(image, {900.0f, 370.0f, 100.0f, 30.0f}, role(Roles::ROLE_NORMAL), 8), 0);
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-text-boxes");
}

TEST_F(VisualizationLabelsTest, StatusLinesAndTheHoverBoxAreDrawnInTheLabelArea)
{
    engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
    component->setStatusText("loading ...");
    component->setTooltip("hover here", {500.0f, 250.0f}, {});
    drawFrame();
    const auto image = renderImage();
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-status-lines");
    // "bypassed" (anchor 1, orange hue) and the status text (anchor 8) centred near the top; the
    // hover box just above its point.
    const auto orange =
        juce::Colour::fromHSV(juce::Colours::orange.getHue(), role(Roles::ROLE_OUTPUT).getSaturation(),
                              role(Roles::ROLE_OUTPUT).getBrightness(), 1.0f);
    EXPECT_GT(countNear(image, {350.0f, 0.0f, 300.0f, 60.0f}, orange, 40), 0);
    EXPECT_GT(countNear(image, {350.0f, 40.0f, 300.0f, 100.0f}, role(Roles::ROLE_OUTPUT), 40), 0);
    EXPECT_GT(countNear(image, {430.0f, 200.0f, 140.0f, 45.0f}, role(Roles::ROLE_OUTPUT), 40), 0);
    EXPECT_EQ(countNear(image, {430.0f, 255.0f, 140.0f, 40.0f}, role(Roles::ROLE_OUTPUT), 40), 0);
}

TEST_F(VisualizationLabelsTest, CalibrationHintOnlyWhileTheSignalPlays)
{
    juce::Image image(juce::Image::ARGB, componentWidth, componentHeight, true);
    juce::Graphics g(image);
    const R area{0.0f, 0.0f, 1000.0f, 500.0f};
    EXPECT_FALSE(component->drawCalibrationHint(area, g));
    EXPECT_EQ(image.getPixelAt(500, 250).getAlpha(), 0);

    engine().setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, true);
    engine().setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, 0);
    EXPECT_TRUE(component->drawCalibrationHint(area, g));
    EXPECT_GT(countNear(image, {0.0f, 230.0f, 1000.0f, 40.0f}, role(Roles::ROLE_NORMAL), 8), 0);
    EXPECT_GT(countNear(image, {0.0f, 230.0f, 1000.0f, 20.0f}, role(Roles::ROLE_OUTPUT), 60), 0);
    EXPECT_EQ(image.getPixelAt(500, 100).getAlpha(), 0);

    // Through renderCached the hint takes the place of the value labels.
    engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
    drawFrame();
    const auto shown = renderImage();
    writeArtefactPng(shown, juce::String("visualization/") + productArtefactName() + "-calibration-hint");
    const auto orange =
        juce::Colour::fromHSV(juce::Colours::orange.getHue(), role(Roles::ROLE_OUTPUT).getSaturation(),
                              role(Roles::ROLE_OUTPUT).getBrightness(), 1.0f);
    EXPECT_EQ(countNear(shown, {350.0f, 0.0f, 300.0f, 60.0f}, orange, 40), 0);
}

TEST_F(VisualizationLabelsTest, WithoutUsableOpenGLThePlotShowsTheErrorText)
{
    surface.glUsable = false;
    drawFrame();
    const auto image = renderImage();
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-opengl-error");
    // The Normal background everywhere but the red error box in the middle.
    EXPECT_EQ(image.getPixelAt(20, 20), role(Roles::ROLE_NORMAL).withAlpha(1.0f));
    EXPECT_EQ(image.getPixelAt(980, 480), role(Roles::ROLE_NORMAL).withAlpha(1.0f));
    const auto output = role(Roles::ROLE_OUTPUT);
    const auto red = juce::Colour::fromHSV(0.0f, output.getSaturation(), output.getBrightness(), 1.0f);
    EXPECT_EQ(component->getLabelColour(), red.withAlpha(output.getFloatAlpha()).getARGB());
    EXPECT_GT(countNear(image, {250.0f, 200.0f, 500.0f, 100.0f}, red, 40), 0);
}

TEST_F(VisualizationLabelsTest, CachedImageIsRedrawnOnlyWhenTheViewHashChanges)
{
    // Nothing drawn for an empty area, and no image made.
    component->setVisualizationArea({});
    renderImage();
    EXPECT_FALSE(component->getCachedImage().isValid());

    component->setVisualizationAreaToBounds();
    drawFrame();
    renderImage();
    const auto hash = component->getCachedImageHash();
    ASSERT_NE(hash, 0u);
    ASSERT_TRUE(component->getCachedImage().isValid());

    // Mark the cached image; a frame in which only the meter moves keeps the mark.
    auto cached = component->getCachedImage();
    cached.setPixelAt(1, 1, juce::Colours::magenta);
    engine().latestOutputPeak.store(-3.0f);
    engine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, -4.0f);
    drawFrame();
    renderImage();
    EXPECT_EQ(component->getCachedImageHash(), hash);
    EXPECT_EQ(component->getCachedImage().getPixelAt(1, 1), juce::Colours::magenta);

    // -0 and +0 are one position.
    component->setVisualizationArea({-0.0f, 0.0f, 1000.0f, 500.0f});
    drawFrame();
    EXPECT_EQ(component->computeViewHash(), hash);

    // A change the axes show redraws the image.
    engine().setInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2,
                    engine().getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2) == 1 ? 0 : 1);
    drawFrame();
    renderImage();
    EXPECT_NE(component->getCachedImageHash(), hash);
    EXPECT_NE(component->getCachedImage().getPixelAt(1, 1), juce::Colours::magenta);

    // A lost image is made again.
    component->releaseCache();
    EXPECT_FALSE(component->getCachedImage().isValid());
    renderImage();
    EXPECT_TRUE(component->getCachedImage().isValid());
}

TEST_F(VisualizationLabelsTest, AThemeChangeBetweenFrameAndImageRedrawsTheLabelsInTheNewColours)
{
    auto& manager = engine().getLookAndFeelManager();
    engine().setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, true);
    manager.loadThemeColours(engine());
    const auto darkOutput = role(Roles::ROLE_OUTPUT);
    drawFrame(); // copies the dark Output colour for the labels
    engine().setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, false);
    manager.loadThemeColours(engine());
    const auto lightOutput = role(Roles::ROLE_OUTPUT);
    ASSERT_GT(std::abs(darkOutput.getBrightness() - lightOutput.getBrightness()), 0.3f);

    renderImage();
    const auto& cached = component->getCachedImage();
    const auto& axes = component->getPanelAxes();
    ASSERT_FALSE(axes.empty());
    const auto band = axes[0].labelBand.getSmallestIntegerContainer();
    // The texts in the light theme's (dark) Output colour, not in the dark theme's.
    EXPECT_GT(countPixelsNear(cached, band, lightOutput, 40), 10);
}

TEST_F(VisualizationLabelsTest, HoverGuidesCrossTheBandAtTheMarker)
{
    setAxes(false, false, false, false);
    const auto colour = juce::Colour(0xff20c020);
    const auto mouse = juce::Desktop::getInstance().getMainMouseSource();
    const auto at = [&](juce::Point<float> p)
    {
        return juce::MouseEvent(mouse, p, juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, component.get(),
                                component.get(), juce::Time::getCurrentTime(), p,
                                juce::Time::getCurrentTime(), 1, false);
    };
    drawFrame();
    component->mouseMove(at({300.0f, 200.0f}));
    // Band: render (400, 200, 800, 400), y up = component (200, 200, 400, 200); a vertical guide at
    // render x 700 = component 350, the horizontal one at the mouse.
    component->setHoverBand({400.0f, 200.0f, 800.0f, 400.0f}, colour.getARGB());
    component->setHoverMarker({700.0f, inf});
    auto image = renderImage();
    writeArtefactPng(image, juce::String("visualization/") + productArtefactName() + "-hover-guides");
    EXPECT_GT(image.getPixelAt(350, 300).getGreen(), 0);
    EXPECT_GT(image.getPixelAt(250, 200).getAlpha(), 0); // horizontal guide at the mouse's y
    EXPECT_GT(image.getPixelAt(200, 300).getAlpha(), 0); // band outline
    EXPECT_EQ(image.getPixelAt(150, 300).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(300, 450).getAlpha(), 0);

    // No marker: no guides, but the outline still.
    component->setHoverMarker({inf, inf});
    image = renderImage();
    EXPECT_EQ(image.getPixelAt(350, 300).getAlpha(), 0);
    EXPECT_GT(image.getPixelAt(200, 300).getAlpha(), 0);

    // Mouse outside: nothing.
    component->mouseExit(at({-1.0f, -1.0f}));
    component->setHoverMarker({700.0f, inf});
    image = renderImage();
    EXPECT_EQ(image.getPixelAt(200, 300).getAlpha(), 0);
}
} // namespace
} // namespace ryx::test
