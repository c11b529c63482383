// Labels, text editors and group boxes: recessed label panels with their focus ring and line-by-
// line text, recessed editor fields with a gloss and a hot ring, and group frames open for their
// title.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelDrawing.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <algorithm>

namespace ryx
{
namespace
{
namespace textgeometry = LoudnessWidgetGeometry;

namespace textdraw = LoudnessLookAndFeelDrawing;
} // namespace

// Without the "themed" flag a label gets the stock JUCE painting. A themed one is painted from the
// back forwards: sunken panel, texture, edge, ring, text, then the label's own outline, so that
// the thin strokes are not covered by the fill.
void LoudnessLookAndFeel::drawLabel(juce::Graphics& g, juce::Label& label)
{
    if (!textdraw::hasFlag(label, "themed"))
    {
        LookAndFeel_V2::drawLabel(g, label);
        return;
    }
    const bool light = lightScheme;
    const bool highlight = textdraw::hasFlag(label, "highlight");
    const bool enabled = label.isEnabled();
    // The body is one pixel narrower and lower than the label, so a one-pixel stroke along it
    // stays inside the component: a 100 x 20 label gives 99 x 19, and the outline, inset by half a
    // pixel, runs from x 0.5 to 98.5.
    const auto p = textgeometry::bodyBounds(label.getWidth(), label.getHeight());
    const juce::Colour highlightColour = sourceColour.interpolatedWith(foregroundColour, 0.5f);
    const juce::Colour textColour = highlight ? highlightColour : label.findColour(juce::Label::textColourId);

    // While editing, the label's child editor shows the text. Returning here keeps the old text
    // and the panel from being painted beneath it, where they could show through.
    if (label.isBeingEdited())
    {
        if (enabled)
        {
            g.setColour(label.findColour(juce::Label::outlineColourId));
            g.drawRect(label.getLocalBounds(), 1);
        }
        return;
    }

    const float f = enabled ? 1.0f : 0.5f;
    // Focus also counts when a child has it (true), the pointer only when it is over the label
    // itself (false). A disabled label never counts as focused, wherever the pointer is.
    const bool focused = enabled && (label.hasKeyboardFocus(true) || label.isMouseOver(false));
    if (!textdraw::hasFlag(label, "noshadow"))
    {
        juce::Colour b = backgroundColour;
        if (!enabled)
            b = b.withMultipliedAlpha(0.55f);
        const juce::Path shape = textgeometry::roundedPath(p, 6.0f);
        // The darker end lies at the top and the lighter one at the bottom, as if the upper rim
        // threw a shadow, which makes the panel look sunken.
        g.setGradientFill(
            textdraw::linearGradient(light ? b.darker(0.016f) : recede(b, 0.65f), p.getTopLeft(),
                                     light ? b.brighter(0.028f) : standOut(b, 0.06f), p.getBottomLeft(), 0.45,
                                     light ? b.darker(0.008f) : recede(b, 0.4f)));
        g.fillPath(shape);
        drawTextureOverlay(g, shape, p,
                           textureOpacity * (light ? (focused ? 0.03f : 0.036f) : (focused ? 0.16f : 0.2f)));
        drawEngravedEdge(g, p, 6.0f, 5.0f, textdraw::black(light ? 0.024f : 0.3f),
                         textdraw::black(light ? 0.014f : 0.26f), textdraw::white(light ? 0.14f : 0.06f));
        if (enabled && (focused || highlight))
        {
            juce::Colour ring = highlight ? highlightColour : foregroundColour;
            if (light)
                ring = ring.darker(0.08f);
            g.setColour(ring.withAlpha(focused ? 0.18f : 0.14f));
            g.drawRoundedRectangle(textgeometry::inset(p, 0.5f), 6.0f, highlight ? 1.5f : 1.0f);
        }
    }

    const auto border = getLabelBorderSize(label);
    // The top is raised by one pixel while the height still loses the full border, so the whole
    // text box moves up. With borders of 1 above and below and 5 at the sides, a 100 x 20 label
    // gives x 5, y 0, 90 x 18.
    const juce::Rectangle<int> area(border.getLeft(), border.getTop() - 1,
                                    label.getWidth() - border.getLeftAndRight(),
                                    label.getHeight() - border.getTopAndBottom());
    g.setFont(getLabelFont(label));
    g.setColour(textColour.withMultipliedAlpha(f));
    const auto justification = label.getJustificationType();
    if (textdraw::hasFlag(label, "multiline"))
    {
        juce::StringArray lines = juce::StringArray::fromLines(label.getText());
        // Empty text splits into no lines at all. One empty entry keeps the list in step with
        // multilineRows, which counts fewer than one line as one.
        if (lines.isEmpty())
            lines.add(label.getText());
        const auto rows = textgeometry::multilineRows(area, lines.size());
        // The loop runs over the rows, not the lines: rows stop at the bottom of the area, so
        // there can be fewer of them, and the lines left over are not drawn.
        for (size_t i = 0; i < rows.size(); ++i)
            g.drawText(lines[static_cast<int>(i)], rows[i], justification, false);
    }
    else
    {
        g.drawText(label.getText(), area, justification, false);
    }

    const juce::Colour outline = label.findColour(juce::Label::outlineColourId);
    if (!outline.isTransparent())
    {
        g.setColour(outline.withMultipliedAlpha(f));
        g.drawRoundedRectangle(textgeometry::inset(p, 0.5f), 6.0f, 1.0f);
    }
}

//==================================================================================================

namespace
{
// Shared by the background and the outline painting, so that the stronger texture and the ring
// appear under the same condition.
bool textEditorIsHot(juce::TextEditor& editor)
{
    return editor.isEnabled() && (editor.hasKeyboardFocus(true) || editor.isMouseOver(false));
}
} // namespace

void LoudnessLookAndFeel::fillTextEditorBackground(juce::Graphics& g, int width, int height,
                                                   juce::TextEditor& editor)
{
    const juce::Colour colour = editor.findColour(juce::TextEditor::backgroundColourId);
    // The same flag is tested in drawTextEditorOutline; a flat field is a plain rectangle in both,
    // so fill and outline have matching square corners.
    if (textdraw::hasFlag(editor, "flat"))
    {
        g.setColour(colour);
        g.fillRect(0, 0, width, height);
        return;
    }
    const bool light = lightScheme;
    const bool hot = textEditorIsHot(editor);
    juce::Colour base = colour.interpolatedWith(juce::Colours::black, light ? 0.06f : 0.28f);
    // Disabled fields become translucent: an opaque base of 255 gives 255 * 0.55 = 140.25, rounded
    // to 140.
    if (!editor.isEnabled())
        base = base.withAlpha(
            static_cast<juce::uint8>(std::min(255, juce::roundToInt(base.getAlpha() * 0.55f))));
    const auto t = textgeometry::textEditorField(width, height);
    const auto a = t.field;
    if (!light)
        drawButtonShadow(g, editor, a);

    juce::Colour middle = base.interpolatedWith(roleColour, 0.04f);
    if (!light)
        middle = middle.darker(0.1f);
    g.setGradientFill(textdraw::linearGradient(
        light ? base.brighter(0.03f) : standOut(base, 0.1f), {a.getX() + 0.18f * a.getWidth(), a.getY()},
        light ? base.darker(0.18f) : recede(base, 0.42f), {a.getX() + 0.82f * a.getWidth(), a.getBottom()},
        0.55, middle));
    const juce::Path body = textgeometry::roundedPath(a, 6.0f);
    g.fillPath(body);
    drawTextureOverlay(g, body, a, (light ? 0.05f : 0.1f) * textureOpacity * (hot ? 1.15f : 1.0f));
    drawGloss(g, t.gloss, 4.0f, light ? 0.16f : 0.07f);
}

void LoudnessLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height,
                                                juce::TextEditor& editor)
{
    if (textdraw::hasFlag(editor, "flat"))
    {
        if (editor.isEnabled())
        {
            g.setColour(editor.findColour(juce::TextEditor::outlineColourId));
            g.drawRect(0, 0, width, height, 1);
        }
        return;
    }
    const bool light = lightScheme;
    const auto t = textgeometry::textEditorField(width, height);
    drawEngravedEdge(g, t.field, 6.0f, 5.0f, textdraw::black(light ? 0.12f : 0.34f),
                     textdraw::black(light ? 0.08f : 0.2f), textdraw::white(light ? 0.16f : 0.06f));
    if (textEditorIsHot(editor))
    {
        juce::Colour k = roleColour.interpolatedWith(foregroundColour, 0.35f);
        if (light)
            k = k.darker(0.18f);
        g.setColour(k.withAlpha(light ? 0.18f : 0.14f));
        // Two strokes follow the same path, a faint one of the wide width and then a stronger one
        // of the narrow width. Where they overlap the colours add up, so the ring fades outwards.
        g.drawRoundedRectangle(t.ring, 6.0f, textgeometry::TextEditorGeometry::wideRing);
        g.setColour(k.withAlpha(light ? 0.38f : 0.3f));
        g.drawRoundedRectangle(t.ring, 6.0f, textgeometry::TextEditorGeometry::narrowRing);
    }
}

void LoudnessLookAndFeel::drawGroupComponentOutline(juce::Graphics& g, int width, int height,
                                                    const juce::String& text,
                                                    const juce::Justification& position,
                                                    juce::GroupComponent& group)
{
    const bool light = lightScheme;
    // getGroupTitleBox has to use this same font height, because ascent and text width decide
    // where the title goes.
    const juce::Font font = manager->getFont(14.0f);
    const auto outline = textgeometry::groupOutline(width, height, font.getAscent(), text.isNotEmpty(),
                                                    font.getStringWidthFloat(text), position);
    const juce::Path path = textgeometry::groupOutlinePath(outline);
    const float a = group.isEnabled() ? 1.0f : 0.5f;

    g.setColour(textdraw::black(light ? 0.18f : 0.65f));
    g.strokePath(path, juce::PathStrokeType(1.0f));
    if (!light)
    {
        // A pale copy one pixel lower catches the light under the dark line and makes the frame
        // look engraved.
        g.setColour(textdraw::white(0.06f));
        g.strokePath(path, juce::PathStrokeType(1.0f), juce::AffineTransform::translation(0.0f, 1.0f));
    }

    g.setFont(font);
    const auto box = outline.titleBox;
    if (!light)
    {
        g.setColour(textdraw::black(0.7f * a));
        g.drawText(text, box.translated(1, 2), juce::Justification::centred, true);
    }
    g.setColour((light ? foregroundColour : group.findColour(juce::GroupComponent::textColourId))
                    .withMultipliedAlpha(a));
    g.drawText(text, box, juce::Justification::centred, true);
}

// Runs the same groupOutline call as drawGroupComponentOutline and returns its title box, so a
// caller gets the rectangle the title is painted in. A group without text has no title and yields
// an empty rectangle.
juce::Rectangle<int> LoudnessLookAndFeel::getGroupTitleBox(juce::GroupComponent& group)
{
    const auto text = group.getText();
    if (text.isEmpty())
        return {};
    const juce::Font font = manager->getFont(14.0f);
    return textgeometry::groupOutline(group.getWidth(), group.getHeight(), font.getAscent(), true,
                                      font.getStringWidthFloat(text), group.getTextLabelPosition())
        .titleBox;
}

void LoudnessLookAndFeel::drawTableHeaderColumn(juce::Graphics& g, juce::TableHeaderComponent& header,
                                                const juce::String& columnName, int /*columnId*/, int width,
                                                int height, bool isMouseOver, bool isMouseDown,
                                                int columnFlags)
{
    const auto highlight = header.findColour(juce::TableHeaderComponent::highlightColourId);
    if (isMouseDown)
        g.fillAll(highlight);
    else if (isMouseOver)
        g.fillAll(highlight.withMultipliedAlpha(0.625f));

    juce::Rectangle<int> area(width, height);
    area.reduce(4, 0);
    const auto text = header.findColour(juce::TableHeaderComponent::textColourId);
    const int sorted =
        juce::TableHeaderComponent::sortedForwards | juce::TableHeaderComponent::sortedBackwards;
    // The arrow is placed before the name because it cuts its strip off the right of the area, and
    // the name must fit into what remains.
    if ((columnFlags & sorted) != 0)
    {
        juce::Path arrow;
        const bool forwards = (columnFlags & juce::TableHeaderComponent::sortedForwards) != 0;
        // With y growing downwards, the tip at -0.8 points up for a forward sort and the one at
        // 0.8 points down. The units are arbitrary, as the shape is scaled afterwards.
        arrow.addTriangle(0.0f, 0.0f, 0.5f, forwards ? -0.8f : 0.8f, 1.0f, 0.0f);
        g.setColour(text.withMultipliedAlpha(0.6f));
        // The strip is half the header's height wide: 24 pixels give 12 x 24, and after the
        // 2-pixel margin 8 x 20. The arrow is fitted in with its proportions kept.
        g.fillPath(arrow, arrow.getTransformToScaleToFit(
                              area.removeFromRight(height / 2).reduced(2).toFloat(), true));
    }
    g.setColour(text);
    g.setFont(manager->getFont(13.0f).boldened());
    g.drawFittedText(columnName, area, juce::Justification::centredLeft, 1);
}
} // namespace ryx
