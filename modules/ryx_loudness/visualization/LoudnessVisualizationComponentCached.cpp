// The plot's 2D pass: the axes of all panels in a cached image redrawn only when the view hash
// changes, the hover guides, the queued 2D drawing and the labels, or the error text when
// OpenGL does not work.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessAxisTicks.h>
#include <ryx_loudness/visualization/LoudnessTextBoxLayout.h>
#include <ryx_loudness/visualization/LoudnessViewHash.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
using CachedRoles = LoudnessLookAndFeelManager;

constexpr const char* kCachedGLErrorText = "Error: Incompatible OpenGL. Unable to draw visualization";
/** The value ranges the axes show: the panel level ranges. */
constexpr size_t kCachedAxisRangeGroup = 4;
/** Inset of the labels' area inside the plot, px. */
constexpr float kCachedLabelInset = 8.0f;
// Alpha 0x66 is 102 of 255, about 40 %, for the centre line of a guide. 0x1a is 26 of 255, about
// 10 %, for the line on either side of it.
constexpr juce::uint8 kCachedGuideAlpha = 0x66, kCachedGuideSideAlpha = 0x1a;

/** Rounds half to even, as the pixel grid of the cached image is taken. */
int cachedRoundEven(float v) noexcept
{
    // Follows the current floating-point rounding mode, which is half to even unless changed: 2.5
    // gives 2 and 3.5 gives 4.
    return static_cast<int>(std::nearbyint(v));
}

// A NaN width or height also gives false, because comparisons with NaN fail. Callers can therefore
// use this as their one check before drawing.
bool cachedPositive(const juce::Rectangle<float>& r) noexcept
{
    return r.getWidth() > 0.0f && r.getHeight() > 0.0f;
}
} // namespace

//==================================================================================================
juce::Point<int> LoudnessVisualizationComponent::componentSize() const
{
    // The mutex is not recursive, so callers must not already hold m_handOverMutex. The size comes
    // back as a copy and may be out of date once the lock is gone.
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    return m_handOverSize;
}

// Picks the range by the axis role only when ranges are per panel. Otherwise, and for a role
// outside 0 to kMeasurementTypeCount - 1, the normal measurement's range is used, which also keeps
// a bad role from indexing outside the table.
LoudnessValueRange LoudnessVisualizationComponent::axisValueRange(const PanelAxisSpec& axis) const
{
    const bool perPanel = loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL);
    const int role =
        perPanel && axis.role >= 0 && axis.role < kMeasurementTypeCount ? axis.role : MEASUREMENT_NORMAL;
    return m_valueRanges[kCachedAxisRangeGroup][static_cast<size_t>(role)];
}

// Folds the inputs of the axis drawing into one number that renderCached() compares with the
// stored one. When drawPanelAxes() starts to depend on something new, add it here too, or the
// cached image stays on screen after that input changes.
std::uint64_t LoudnessVisualizationComponent::computeViewHash()
{
    LoudnessViewHash hash;
    const auto area = getVisualizationArea();
    hash.addInt(surface.getRenderWidth());
    hash.addInt(surface.getRenderHeight());
    for (const float v : {area.getX(), area.getY(), area.getWidth(), area.getHeight(), m_labelLineHeight,
                          m_labelColumnWidth, m_axisLabelWidth, m_axisLabelHeight, m_labelSpacing})
        hash.addFloat(v);
    for (const int role : {CachedRoles::ROLE_NORMAL, CachedRoles::ROLE_SOURCE, CachedRoles::ROLE_TARGET,
                           CachedRoles::ROLE_OUTPUT})
        hash.addColour(lookAndFeelManager->getColour(role).getARGB());

    const bool axis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS);
    const bool altAxis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS);
    const bool lines = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES);
    const bool altLines = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES);
    // The flags are hashed by the panels they act on: non-alternate labels, alternate labels,
    // non-alternate lines, alternate lines. A horizontal layout swaps the two axis settings, as
    // drawPanelAxes() does. With the axis on and the alternate axis off, the first two values are
    // true, false when vertical and false, true when horizontal.
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
    for (const bool v : horizontal ? std::array<bool, 4>{{altAxis, axis, altLines, lines}}
                                   : std::array<bool, 4>{{axis, altAxis, lines, altLines}})
        hash.addBool(v);
    hash.addInt(loudness->getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2));
    // drawPanelAxes() covers the whole image with the background colour while OpenGL is unusable,
    // so a change of this state has to force a redraw.
    hash.addBool(surface.isGLUsable());

    hash.addCount(m_panelAxes.size());
    const float top = axisTopFrequency(loudness->getSampleRate());
    for (const auto& panelAxis : m_panelAxes)
    {
        for (const auto& r : {panelAxis.panel, panelAxis.labelBackground, panelAxis.labelBand})
            for (const float v : {r.getX(), r.getY(), r.getWidth(), r.getHeight()})
                hash.addFloat(v);
        hash.addInt(panelAxis.role);
        hash.addBool(panelAxis.alternate);
        hash.addBool(panelAxis.loudnessAxis);
        // A frequency axis does not depend on the measured levels. Its two ends are enough here,
        // since the scale type was added once for all panels above.
        if (!panelAxis.loudnessAxis)
        {
            hash.addFloat(kAxisLowFrequency);
            hash.addFloat(top);
            continue;
        }
        // The raw range is not hashed, only the padded and rounded ranges and the tick step. A
        // level change that leaves these five numbers as they were does not cause a redraw on its
        // own.
        const auto range = axisValueRange(panelAxis);
        const auto padded = paddedAxisRange(range);
        const auto rounded = roundedAxisRange(range);
        for (const float v :
             {padded.first, padded.second, rounded.first, rounded.second, getRangeStep(padded)})
            hash.addFloat(v);
    }
    return hash.value();
}

//==================================================================================================
void LoudnessVisualizationComponent::renderCached(juce::Graphics& g)
{
    // Whatever this pass clips or fills stays inside it: the editor hands the same context to
    // the renderers after this one.
    const juce::Graphics::ScopedSaveState saved(g);

    // 1.
    const auto area = getVisualizationArea();
    // computeViewHash(), drawPanelAxes() and drawHoverGuides() use both pointers without a check,
    // so they rely on this return. The cached image is left as it was.
    if (!cachedPositive(area) || loudness == nullptr || lookAndFeelManager == nullptr)
        return;

    // 2.
    const juce::Rectangle<int> pixels{cachedRoundEven(area.getX()), cachedRoundEven(area.getY()),
                                      cachedRoundEven(area.getWidth()), cachedRoundEven(area.getHeight())};
    // The same whole-pixel clip is applied to the cached image below. Both use component
    // coordinates, so the axes end at the same edges in the image and on screen.
    g.reduceClipRegion(pixels);
    updateLabelMetrics();

    // 3. A software image: JUCE's OpenGL context keeps a texture of it that it uploads again
    // only when the image changed, and it can be drawn wherever renderCached draws (an image
    // made by juce::OpenGLImageType, drawn into the editor's overlay image in the middle of the
    // renderer's pass, crashes Mesa's software driver).
    const auto size = componentSize();
    // An image needs at least one pixel each way, so a component that has no size yet gets a 1 x 1
    // image.
    const int width = std::max(1, size.x), height = std::max(1, size.y);
    if (!m_cachedImage.isValid() || m_cachedImage.getWidth() != width || m_cachedImage.getHeight() != height)
    {
        // The new image is blank, but the view hash may still equal the stored one. Clearing the
        // flag is what makes the axes get drawn into it.
        m_cachedImage = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_cachedImageValid = false;
    }

    // 4.
    const auto hash = computeViewHash();
    // The flag is copied so that the mutex is not held during the drawing below.
    bool valid = false;
    {
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        valid = m_cachedImageValid;
    }
    if (!valid || hash != m_cachedImageHash)
    {
        // The colours are read after the hash: a theme change in between makes the next
        // frame's hash differ, so an image drawn with newer colours than its hash is redrawn
        // and one with older colours never stays.
        m_labelColour = lookAndFeelManager->getColour(CachedRoles::ROLE_OUTPUT).getARGB();
        // The image is reused from one redraw to the next. Without clearing it, the old axes would
        // show through the new ones and translucent edges would grow denser.
        m_cachedImage.clear(m_cachedImage.getBounds());
        {
            juce::Graphics ig(m_cachedImage);
            ig.reduceClipRegion(pixels);
            drawPanelAxes(ig);
        }
        m_cachedImageHash = hash;
        const std::lock_guard<std::mutex> lock(m_handOverMutex);
        m_cachedImageValid = true;
    }

    // 5.
    if (!g.isClipEmpty())
        g.drawImageTransformed(m_cachedImage, juce::AffineTransform());

    // 6.-7.
    drawHoverGuides(g);
    // The tasks run in the order they were queued and stay in the list. resetFrameState() empties
    // it when the next frame starts, so a second pass before then draws them again.
    for (auto& task : m_paintTasks)
        task(g);
    if (m_overlayPainter)
        m_overlayPainter(g);

    // 8.
    auto inset = getAreaWithoutAxisLabels(area);
    // The inset is taken off both sides, and the size stops at zero in a tiny plot: a width of 10
    // would otherwise become 10 - 16 = -6.
    inset = {inset.getX() + kCachedLabelInset, inset.getY() + kCachedLabelInset,
             std::max(0.0f, inset.getWidth() - 2.0f * kCachedLabelInset),
             std::max(0.0f, inset.getHeight() - 2.0f * kCachedLabelInset)};
    const auto output = lookAndFeelManager->getColour(CachedRoles::ROLE_OUTPUT);
    m_labelColour = output.getARGB();
    if (surface.isGLUsable())
    {
        // The calibration hint takes the place of the value labels. They are drawn only when it
        // reports that it drew nothing.
        if (!drawCalibrationHint(inset, g))
        {
            ValueLabelContext context;
            context.area = inset;
            context.mouse = getMousePosition();
            // Held until all labels are drawn, so code that changes m_valueLabels under this mutex
            // waits for the drawing.
            const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
            drawValueLabels(g, context, m_valueLabels);
        }
        return;
    }
    // Fills the clipped plot and so hides the axes, guides and queued drawing from the steps
    // above. The error text then takes the output colour with its hue set to 0, which is red. An
    // output colour without saturation stays grey.
    g.fillAll(lookAndFeelManager->getColour(CachedRoles::ROLE_NORMAL));
    m_labelColour =
        juce::Colour::fromHSV(0.0f, output.getSaturation(), output.getBrightness(), output.getFloatAlpha())
            .getARGB();
    drawTextBox(inset, g, kCachedGLErrorText, inset.getRight(), inset.getY() + 4.0f * m_labelPadding, 5, true,
                false);
}

// Draws into whatever context it is given; renderCached() passes the cached image. The panels come
// from m_panelAxes, which the frame's panel drawing clears and builds anew.
void LoudnessVisualizationComponent::drawPanelAxes(juce::Graphics& g)
{
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
    const bool axis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS);
    const bool altAxis = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS);
    const int scale = loudness->getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2);
    const auto normal = lookAndFeelManager->getColour(CachedRoles::ROLE_NORMAL);
    const double sampleRate = loudness->getSampleRate();
    for (const auto& panelAxis : m_panelAxes)
    {
        if (!cachedPositive(panelAxis.panel) || !cachedPositive(panelAxis.labelBand))
            continue;
        // In a horizontal layout the two settings change places: the alternate panels follow the
        // main axis setting and the others follow the alternate one. The result decides only the
        // label background here; the ticks are handed to drawAxisTick() in either case.
        const bool shown =
            horizontal ? (panelAxis.alternate ? axis : altAxis) : (panelAxis.alternate ? altAxis : axis);
        if (shown)
        {
            g.setColour(normal);
            g.fillRect(panelAxis.labelBackground);
        }
        const float labelRight = panelAxis.labelBand.getRight();
        if (panelAxis.loudnessAxis)
        {
            // The ticks are chosen from the unpadded range but placed on the padded one, which
            // also supplies the step. Both must come from the same range, or the labels no longer
            // match the plotted levels.
            const auto range = axisValueRange(panelAxis);
            const auto padded = paddedAxisRange(range);
            for (const auto& tick : loudnessAxisTicks(range, getRangeStep(padded)))
                drawAxisTick(g, panelAxis, panelAxis.panel, padded, labelRight, tick.value, tick.emphasised);
        }
        else
        {
            const LoudnessValueRange band{kAxisLowFrequency, axisTopFrequency(sampleRate)};
            for (const auto& tick : frequencyAxisTicks(scale, sampleRate))
                drawAxisTick(g, panelAxis, panelAxis.panel, band, labelRight, tick.value, tick.emphasised);
        }
    }
    if (!surface.isGLUsable())
        g.fillAll(normal);
}

// Draws on every pass and not into the cached image, so moving the mouse does not cause the axes
// to be redrawn.
void LoudnessVisualizationComponent::drawHoverGuides(juce::Graphics& g)
{
    m_labelColour = lookAndFeelManager->getColour(CachedRoles::ROLE_OUTPUT).getARGB();
    const auto mouse = getMousePosition();
    // A mouse position that is not finite means there is nothing to point at. Captures leave the
    // guides out as well.
    if (!std::isfinite(mouse.x) || !std::isfinite(mouse.y) || isCaptureMode())
        return;
    const auto size = componentSize();
    const auto renderWidth = static_cast<float>(std::max(1, surface.getRenderWidth()));
    const auto renderHeight = static_cast<float>(std::max(1, surface.getRenderHeight()));
    const float sx = static_cast<float>(size.x) / renderWidth, sy = static_cast<float>(size.y) / renderHeight;
    // The band is in render pixels with y upwards and is turned into component pixels with y
    // downwards. At a render height of 1000 and a scale of 0.5, a band at y 200 with height 300
    // starts at (1000 - 200 - 300) * 0.5 = 250.
    const juce::Rectangle<float> band{m_hoverBand.getX() * sx,
                                      (renderHeight - m_hoverBand.getY() - m_hoverBand.getHeight()) * sy,
                                      m_hoverBand.getWidth() * sx, m_hoverBand.getHeight() * sy};
    const auto colour = juce::Colour(m_hoverBandColour);
    // resetFrameState() sets both marker coordinates to infinity, meaning unset. One finite
    // coordinate is enough to draw the cross; the other then follows the mouse, which needs no
    // scaling because it is already in component pixels.
    if (std::isfinite(m_hoverMarker.x) || std::isfinite(m_hoverMarker.y))
    {
        const float gx = std::isfinite(m_hoverMarker.x) ? m_hoverMarker.x * sx : mouse.x;
        const float gy = std::isfinite(m_hoverMarker.y) ? m_hoverMarker.y * sy : mouse.y;
        // Each guide is three lines of one pixel side by side, a strong one in the middle and a
        // faint one on each side, which softens its edge.
        for (const int offset : {0, -1, 1})
        {
            g.setColour(colour.withAlpha(offset == 0 ? kCachedGuideAlpha : kCachedGuideSideAlpha));
            const auto d = static_cast<float>(offset);
            g.fillRect(juce::Rectangle<float>(gx + d, band.getY(), 1.0f, band.getHeight()));
            g.fillRect(juce::Rectangle<float>(band.getX(), gy + d, band.getWidth(), 1.0f));
        }
    }
    // A frame without a hovered panel leaves the band empty and gets no outline. The faint second
    // outline lies one pixel further in.
    if (cachedPositive(band))
    {
        g.setColour(colour.withAlpha(kCachedGuideAlpha));
        g.drawRect(band, 1.0f);
        g.setColour(colour.withAlpha(kCachedGuideSideAlpha));
        g.drawRect(band.reduced(1.0f), 1.0f);
    }
}

// The cleared flag forces the next redraw, not the zero hash, which a real view could also
// produce. Only the flag is guarded by the mutex, so this must not run at the same time as
// renderCached().
void LoudnessVisualizationComponent::releaseCache()
{
    m_cachedImage = {};
    m_cachedImageHash = 0;
    const std::lock_guard<std::mutex> lock(m_handOverMutex);
    m_cachedImageValid = false;
}
} // namespace ryx
