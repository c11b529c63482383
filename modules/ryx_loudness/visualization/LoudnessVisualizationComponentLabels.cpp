// The texts of the plot: label metrics, the axis-label margins of the panels, axis ticks, the
// tooltip and hover texts, the status lines, the calibration hint and the text boxes.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobals.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/visualization/LoudnessAxisTicks.h>
#include <ryx_loudness/visualization/LoudnessTextBoxLayout.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace
{
using LabelRoles = LoudnessLookAndFeelManager;

/** The widest text of the dB labels, which sizes the label column. */
constexpr const char* kLabelsColumnText = " - -140.00 ";
/** The grid lines' alpha. */
constexpr float kLabelsGridAlpha = 0.06f;
/** Corner radius of the text boxes, px. */
constexpr float kLabelsBoxRadius = 8.0f;
/** Tick labels this close to an axis end are drawn even when they do not fit. */
constexpr float kLabelsEndTolerance = 0.001f;

// Infinite coordinates stand for "no position" in the tooltip and the mouse, so this is the test
// for whether there is a place to draw at.
bool labelsIsFinite(juce::Point<float> p) noexcept
{
    return std::isfinite(p.x) && std::isfinite(p.y);
}

/** A colour with the hue of `hueFrom` and the saturation, brightness and alpha of `rest`. */
juce::Colour labelsWithHueOf(juce::Colour hueFrom, juce::Colour rest)
{
    // Only the hue is taken from the warning colour, so red and orange status lines keep the
    // brightness and transparency of the theme's text.
    return juce::Colour::fromHSV(hueFrom.getHue(), rest.getSaturation(), rest.getBrightness(),
                                 rest.getFloatAlpha());
}

/** The frame's hover texts in order, each once. */
std::vector<juce::String> labelsDistinct(const std::vector<juce::String>& texts)
{
    // The search is quadratic but keeps the order of first appearance, which sorting would lose.
    std::vector<juce::String> distinct;
    for (const auto& text : texts)
        if (std::find(distinct.begin(), distinct.end(), text) == distinct.end())
            distinct.push_back(text);
    return distinct;
}
} // namespace

//==================================================================================================
juce::Point<float> LoudnessVisualizationComponent::axisLabelSizeOf(const juce::Font& font) const
{
    // Gives for any font the size updateLabelMetrics stores for the current one, so the two
    // formulas must change together. With a padding of 2 and a font height of 12 the height is 2 *
    // (4 + 12) = 32.
    return {font.getStringWidthFloat(kLabelsColumnText), 2.0f * (2.0f * m_labelPadding + font.getHeight())};
}

// Sets the font and the sizes that reserveAxisMargins, drawAxisTick and drawTextBox read, so it
// has to run before them.
void LoudnessVisualizationComponent::updateLabelMetrics()
{
    const float scale = PluginGlobals::getScaleFactorAxis();
    // Reading and clearing are one step, so a request that arrives while the font is being rebuilt
    // is not lost but leads to another rebuild at the next call.
    const bool stale = m_labelFontStale.exchange(false);
    if (lookAndFeelManager != nullptr && (stale || scale != m_labelFontScale))
    {
        // A typeface of the plot's own, not the cached one of the message thread's components:
        // JUCE's typefaces add each glyph to their glyph list on first use without a lock, while
        // any other text reads that list.
        m_labelFont = lookAndFeelManager->createMonospacedFont(kLabelFontHeight * scale);
        m_labelFontScale = scale;
    }
    m_labelLineHeight = 2.0f * m_labelPadding + m_labelFont.getHeight();
    m_labelColumnWidth = m_labelFont.getStringWidthFloat(kLabelsColumnText);
    m_axisLabelWidth = m_labelColumnWidth;
    // Two lines: drawAxisTick puts the tick mark in the upper one and the number in the lower.
    m_axisLabelHeight = 2.0f * m_labelLineHeight;
    // Despite its name this member holds an alpha. drawAxisTick passes it to withAlpha for the
    // grid lines, doubled for the first of the three.
    m_labelSpacing = kLabelsGridAlpha;
    publishAxisLabelSize({m_axisLabelWidth, m_axisLabelHeight});
}

// Adds up to two axis specs to m_panelAxes and takes the room for their labels off `panel`. The
// panel is in render pixels with y from the bottom, the specs are in component pixels. Grid lines
// alone add a spec but take no room.
void LoudnessVisualizationComponent::reserveAxisMargins(juce::Rectangle<float>& panel, MeasurementType kind)
{
    if (loudness == nullptr || loudness->getBool(PLUGIN_PARAM_BOOL_MILK_MODE))
        return;
    const bool horizontal = loudness->getInt(PLUGIN_PARAM_INT_RASTER_ORIENTATION) == 1;
    const bool valueLabels = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS);
    const bool valueLines = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES);
    const bool frequencyLabels = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS);
    const bool frequencyLines = loudness->getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES);
    const bool perPanel = loudness->getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL);
    // Along x: the frequency axis in vertical orientation, the value axis in horizontal.
    const bool xLabels = horizontal ? valueLabels : frequencyLabels;
    const bool xLines = horizontal ? valueLines : frequencyLines;
    const bool yLabels = horizontal ? frequencyLabels : valueLabels;
    const bool yLines = horizontal ? frequencyLines : valueLines;
    const bool rolePanel = kind != MEASUREMENT_NORMAL;
    const bool xReserved = rolePanel && (xLabels || xLines);
    // The axis along x is set up for each role panel. The one along y goes to the role panels only
    // if each has its own range; otherwise it is set up once, by the call with MEASUREMENT_NORMAL.
    const bool yReserved = (yLabels || yLines) && (perPanel ? rolePanel : !rolePanel);

    const float renderWidth = m_renderTargetRect.getWidth(), renderHeight = m_renderTargetRect.getHeight();
    if (m_componentSize.x <= 0 || m_componentSize.y <= 0 || renderWidth <= 0.0f || renderHeight <= 0.0f)
        return;
    const float rx = renderWidth / static_cast<float>(m_componentSize.x);
    const float ry = renderHeight / static_cast<float>(m_componentSize.y);
    // Taken before the panel is cut, so both specs below are laid out from the same full
    // rectangle.
    const auto cp = toComponentRect(panel);
    const float labelWidth = m_axisLabelWidth, labelHeight = m_axisLabelHeight;

    if (xReserved)
    {
        // Leaves out the corner under the y labels when they stand in this same panel: 300 pixels
        // with a label column of 60 leave a strip of 240. With a shared range the column is not
        // part of the role panel, and the strip keeps the full width.
        const float stripWidth = std::max(0.0f, cp.getWidth() - (perPanel && yLabels ? labelWidth : 0.0f));
        const juce::Rectangle<float> background{cp.getX(), cp.getBottom() - labelHeight, cp.getWidth(),
                                                labelHeight};
        PanelAxisSpec axis;
        axis.panel = {cp.getX(), cp.getY(), stripWidth, cp.getHeight()};
        axis.labelBackground = background;
        axis.labelBand = background.withWidth(stripWidth);
        axis.role = kind;
        // `alternate` says where the axis lies, `loudnessAxis` what it shows. They are
        // independent: in horizontal orientation the axis at the bottom carries the levels.
        axis.alternate = true;
        axis.loudnessAxis = horizontal;
        m_panelAxes.push_back(axis);
        if (xLabels)
        {
            // The labels lie at the bottom, which is the low end of y in render pixels, so y goes
            // up while the height goes down. A label height of 32 at two render pixels per
            // component pixel cuts 64; the min keeps the height from becoming negative.
            const float cut = std::min(panel.getHeight(), labelHeight * ry);
            panel = {panel.getX(), panel.getY() + cut, panel.getWidth(), panel.getHeight() - cut};
        }
    }
    if (yReserved)
    {
        const float bandHeight = std::max(0.0f, cp.getHeight() - (xLabels ? labelHeight : 0.0f));
        const juce::Rectangle<float> background{cp.getRight() - labelWidth, cp.getY(), labelWidth,
                                                cp.getHeight()};
        PanelAxisSpec axis;
        axis.panel = {cp.getX(), cp.getY(), cp.getWidth(), bandHeight};
        axis.labelBackground = background;
        axis.labelBand = background.withHeight(bandHeight);
        axis.role = kind;
        axis.alternate = false;
        axis.loudnessAxis = !horizontal;
        m_panelAxes.push_back(axis);
        // The label column stands at the right edge, so x stays and only the width shrinks.
        if (yLabels)
            panel.setWidth(std::max(0.0f, panel.getWidth() - labelWidth * rx));
    }
}

//==================================================================================================
void LoudnessVisualizationComponent::drawAxisTick(juce::Graphics& g, const PanelAxisSpec& axis,
                                                  const juce::Rectangle<float>& area,
                                                  LoudnessValueRange range, float x, float value,
                                                  bool withLabel)
{
    if (loudness == nullptr || lookAndFeelManager == nullptr)
        return;
    const int scale = loudness->getInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2);
    const float t = axis.loudnessAxis ? valueAxisFraction(value, range)
                                      : frequencyAxisFraction(scale, value, range.first, range.second);
    // NaN marks a value without a place on the axis. It has to stop here, before it reaches the
    // coordinates below.
    if (std::isnan(t))
        return;
    const bool labels =
        loudness->getBool(axis.loudnessAxis ? PLUGIN_PARAM_BOOL_SHOW_AXIS : PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS);
    const bool lines = loudness->getBool(axis.loudnessAxis ? PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES
                                                           : PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES);
    // True from t = 0.999 up and from 0.001 down, and so also for values beyond the ends. Such
    // labels skip the test against the label band further down.
    const bool atEnd = t <= kLabelsEndTolerance || t >= 1.0f - kLabelsEndTolerance;
    const LoudnessTextBoxMetrics metrics{m_labelPadding, m_labelFont.getHeight()};
    const auto text = axisTickLabel(axis.alternate, axis.loudnessAxis, scale, value);
    // Measures the box drawTextBox would use for this label when unboxed. Anchor, line count and
    // metrics must match that call, or the fit test would judge another rectangle than the one
    // drawn.
    const auto labelBox = [&](int anchor, juce::Point<float> point)
    {
        const auto size = textBoxSize(m_labelFont.getStringWidthFloat(text), 1, metrics, false);
        return textBoxAt(anchor, point, size, area, metrics);
    };

    const auto output = lookAndFeelManager->getColour(LabelRoles::ROLE_OUTPUT);
    const bool zeroDb = axis.loudnessAxis && value == 0.0f;
    // One colour for each of three adjacent one-pixel lines: before, on and after the tick. The
    // first gets twice the alpha of the others, 0.12 against 0.06. At exactly 0 on a loudness axis
    // all three take the output colour, which makes that line stand out.
    const std::array<juce::Colour, 3> lineColours{
        {(zeroDb ? output : lookAndFeelManager->getColour(LabelRoles::ROLE_NORMAL))
             .withAlpha(2.0f * m_labelSpacing),
         output.withAlpha(m_labelSpacing),
         (zeroDb ? output : lookAndFeelManager->getColour(LabelRoles::ROLE_TARGET))
             .withAlpha(m_labelSpacing)}};

    if (axis.alternate)
    {
        const float tickX = area.getX() + t * area.getWidth();
        const float rowTop = area.getBottom() - m_axisLabelHeight;
        if (labels && withLabel)
        {
            drawTextBox(area, g, "'", tickX, rowTop, 2, false, false);
            const juce::Point<float> point{tickX, rowTop + m_labelLineHeight};
            const auto box = labelBox(2, point);
            if (atEnd || (box.getX() >= axis.labelBand.getX() && box.getRight() <= axis.labelBand.getRight()))
                drawTextBox(area, g, text, point.x, point.y, 2, false, false);
        }
        if (lines)
        {
            // With labels switched on the line ends above the two label rows, otherwise it runs to
            // the edge of the area.
            const float bottom = labels ? rowTop : area.getBottom();
            for (int i = 0; i < 3; ++i)
            {
                g.setColour(lineColours[static_cast<size_t>(i)]);
                // Rounding puts the lines on whole pixels so they stay sharp: a tick at 120.4
                // fills the pixel columns 119, 120 and 121.
                g.fillRect(juce::Rectangle<float>(std::round(tickX) + static_cast<float>(i - 1), area.getY(),
                                                  1.0f, std::max(0.0f, bottom - area.getY())));
            }
        }
        return;
    }

    // Values grow upwards while component y grows downwards: t = 0.25 in an area 400 high lies 300
    // below its top.
    const float tickY = area.getY() + (1.0f - t) * area.getHeight();
    if (labels && withLabel)
    {
        const auto box = labelBox(6, {x, tickY});
        if (atEnd || (box.getY() >= axis.labelBand.getY() && box.getBottom() <= axis.labelBand.getBottom()))
            drawTextBox(area, g, text, x, tickY, 6, false, false);
    }
    if (lines)
    {
        const float right = labels ? axis.labelBand.getX() : area.getRight();
        for (int i = 0; i < 3; ++i)
        {
            g.setColour(lineColours[static_cast<size_t>(i)]);
            g.fillRect(juce::Rectangle<float>(area.getX(), std::round(tickY) + static_cast<float>(i - 1),
                                              std::max(0.0f, right - area.getX()), 1.0f));
        }
    }
}

//==================================================================================================
void LoudnessVisualizationComponent::publishHoverText()
{
    // Copied and cleared before the lock, so the lock covers only the hand-over. Hover texts
    // arrive through queued tasks; one that runs after this point appears with the next publish.
    const auto frameTexts = labelsDistinct(m_hoverTexts);
    m_hoverTexts.clear();
    const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
    std::vector<juce::String> hoverList;
    if (m_tooltip.text.isNotEmpty() && labelsIsFinite(m_tooltip.position))
        hoverList.push_back(m_tooltip.text);
    else if (!frameTexts.empty())
    {
        juce::StringArray lines;
        for (const auto& text : frameTexts)
            lines.add(text);
        // Joined into a single entry because drawValueLabels draws one box per entry, and the
        // hover texts are to share one. A tooltip that has both a text and a position takes their
        // place.
        hoverList.push_back(lines.joinIntoString("\n"));
    }
    for (size_t i = 0; i < 3; ++i)
        m_valueLabels.statusLines[i] = m_statusLines[i];
    // Index 3 holds the hover list, after the three status lists. It is also assigned when empty,
    // which removes the text of the frame before.
    m_valueLabels.statusLines[3] = std::move(hoverList);
    m_valueLabels.hoverTexts = frameTexts;
    m_valueLabels.tooltipPosition = m_tooltip.position;
    m_valueLabels.tooltipArea = m_tooltip.area;
}

LoudnessVisualizationComponent::ValueLabels LoudnessVisualizationComponent::getPublishedLabels() const
{
    const std::lock_guard<std::mutex> lock(m_valueLabelsMutex);
    // Returns a copy made while the lock is still held, so the caller can draw from it without
    // blocking the next publish.
    return m_valueLabels;
}

//==================================================================================================
void LoudnessVisualizationComponent::drawValueLabels(juce::Graphics& g, const ValueLabelContext& context,
                                                     const ValueLabels& labels)
{
    if (lookAndFeelManager == nullptr)
        return;
    const auto output = lookAndFeelManager->getColour(LabelRoles::ROLE_OUTPUT);
    const auto& area = context.area;
    const juce::Point<float> corner{area.getRight(), area.getY() + 4.0f * m_labelPadding};
    const auto drawList = [&](const std::vector<juce::String>& lines, juce::Colour colour,
                              juce::Point<float> point, int anchor, bool clamp,
                              juce::Rectangle<float> obstacle)
    {
        // drawTextBox takes its colour from this member, not from a parameter, so it must be set
        // before each list.
        m_labelColour = colour.getARGB();
        for (const auto& line : lines)
            point.x -= drawTextBox(area, g, line, point.x, point.y, anchor, true, clamp, obstacle) +
                       4.0f * m_labelPadding;
    };

    if (context.status)
    {
        drawList(labels.statusLines[0], labelsWithHueOf(juce::Colours::red, output), corner, 5, false, {});
        drawList(labels.statusLines[1], labelsWithHueOf(juce::Colours::orange, output), corner, 1, false, {});
        drawList(labels.statusLines[2], output, corner, 8, false, {});
    }
    if (context.hover)
    {
        auto point = labels.tooltipPosition;
        // Without a position of its own the text follows the mouse. In capture mode the position
        // is left infinite instead, so no mouse text gets into the picture.
        if (!labelsIsFinite(point))
            point = isCaptureMode() ? juce::Point<float>{kInfinity, kInfinity} : context.mouse;
        if (labelsIsFinite(point))
            drawList(labels.statusLines[3], output, point, kTextBoxHoverAnchor, true, labels.tooltipArea);
    }
    // Puts the normal text colour back, since drawAxisTick draws its labels without setting one.
    m_labelColour = output.getARGB();
}

// Draws the lines of a text at an anchor point and returns the width of the box, which
// drawValueLabels uses to place the next one. The order matters: the box is placed, then clamped
// to the clip area, then moved off the obstacle, the last for the hover anchor only.
float LoudnessVisualizationComponent::drawTextBox(const juce::Rectangle<float>& clip, juce::Graphics& g,
                                                  const juce::String& text, float x, float y, int anchor,
                                                  bool boxed, bool clamp, juce::Rectangle<float> obstacle)
{
    // Trailing blanks and line breaks go first, so a text that ends in a newline does not get an
    // empty last line.
    const auto lines = juce::StringArray::fromLines(text.trimEnd());
    float widest = 0.0f;
    for (const auto& line : lines)
        widest = std::max(widest, m_labelFont.getStringWidthFloat(line));
    const LoudnessTextBoxMetrics metrics{m_labelPadding, m_labelFont.getHeight()};
    const auto size = textBoxSize(widest, lines.size(), metrics, boxed);
    auto box = textBoxAt(anchor, {x, y}, size, clip, metrics);
    if (clamp)
        box = clampTextBox(box, clip);
    if (anchor == kTextBoxHoverAnchor)
        box = avoidTextBoxObstacle(box, obstacle, clip, metrics, clamp);

    const auto colour = juce::Colour(m_labelColour);
    auto textArea = box;
    if (boxed)
    {
        const auto normal = lookAndFeelManager != nullptr
                                ? lookAndFeelManager->getColour(LabelRoles::ROLE_NORMAL)
                                : juce::Colours::black;
        g.setColour(normal.withMultipliedAlpha(0.95f));
        g.fillRoundedRectangle(box, kLabelsBoxRadius);
        g.setColour(colour);
        g.drawRoundedRectangle(box, kLabelsBoxRadius, 1.0f);
        // reduced() takes its amount off each side, hence half of the extra width and height.
        textArea = box.reduced(kTextBoxExtraWidth / 2.0f, kTextBoxExtraHeight / 2.0f);
    }
    g.setColour(colour);
    g.setFont(m_labelFont);
    const float fontHeight = m_labelFont.getHeight();
    for (int i = 0; i < lines.size(); ++i)
    {
        // The lines advance by the font height plus the gap. The extra pixel of width keeps
        // rounding from cutting off the end of the widest line.
        const juce::Rectangle<float> lineArea{textArea.getX() + m_labelPadding,
                                              textArea.getY() + m_labelPadding +
                                                  static_cast<float>(i) * (fontHeight + kTextBoxLineGap),
                                              widest + 1.0f, fontHeight};
        g.drawText(lines[i], lineArea, juce::Justification::topLeft, false);
    }
    return size.x;
}

bool LoudnessVisualizationComponent::drawCalibrationHint(juce::Rectangle<float> area, juce::Graphics& g)
{
    // Returns false with nothing drawn unless the calibration signal is playing, so the result
    // tells the caller whether the hint is on screen.
    if (loudness == nullptr || lookAndFeelManager == nullptr ||
        !loudness->getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL))
        return false;
    const int signal = loudness->getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
    const juce::String first = "calibration signal is active";
    const juce::String second = signal == 3 || signal == 4
                                    ? "adjust trim until dialog volume matches a normal conversation in a "
                                      "quiet room at a distance of "
                                      "about 3 feet"
                                    : "adjust reference SPL slider and/or speaker volume to match SPL meter "
                                      "reading (C-weighted, slow)";

    const float p = m_labelPadding, f = m_labelFont.getHeight();
    const float wide =
        std::max(m_labelFont.getStringWidthFloat(first), m_labelFont.getStringWidthFloat(second));
    // The height holds two lines and three gaps of 2p, at the top, between the lines and at the
    // bottom: with f = 12 and p = 2 that is 24 + 12 = 36. Both lines share the width of the longer
    // one.
    const auto box =
        juce::Rectangle<float>(wide + 6.0f * p, 2.0f * f + 6.0f * p).withCentre(area.getCentre());
    const auto normal = lookAndFeelManager->getColour(LabelRoles::ROLE_NORMAL);
    const auto output = lookAndFeelManager->getColour(LabelRoles::ROLE_OUTPUT);
    g.setColour(normal.withMultipliedAlpha(0.95f));
    g.fillRoundedRectangle(box, kLabelsBoxRadius);
    g.setColour(output);
    g.drawRoundedRectangle(box, kLabelsBoxRadius, 1.0f);

    g.setFont(m_labelFont);
    const juce::Rectangle<float> firstLine{box.getX() + 2.0f * p, box.getY() + 2.0f * p, wide + 2.0f * p, f};
    g.drawText(first, firstLine, juce::Justification(36), false);
    g.setColour(lookAndFeelManager->getColour(LabelRoles::ROLE_SOURCE).interpolatedWith(output, 0.5f));
    // One font height and one gap of 2p below the first line, which uses up exactly the height
    // reserved above.
    g.drawText(second, firstLine.translated(0.0f, f + 2.0f * p), juce::Justification(36), false);
    return true;
}
} // namespace ryx
