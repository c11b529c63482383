// Buttons: the bodies of text buttons in their four looks (combo box, leveler, segmented, plain),
// the combo box body with its arrows, the soft button shadow, button text in its three styles,
// and toggle buttons with their tick boxes.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelDrawing.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <algorithm>

namespace ryx
{
namespace lookandfeelbuttons
{
namespace geometry = LoudnessWidgetGeometry;
using LoudnessLookAndFeelDrawing::black;
using LoudnessLookAndFeelDrawing::hasFlag;
using LoudnessLookAndFeelDrawing::white;

/** The state every look reads from a button. */
struct ButtonState
{
    // stateOf fills these flags afresh for each call. hot already includes enabled, so a look that
    // tests hot alone leaves a disabled button cold, whereas focused and highlight are raw and
    // need their own test of enabled before they light anything up.
    bool enabled, focused, hot, light, highlight;
    // The edges on which the button is joined to a neighbour. A button can be joined in both
    // directions at once, so code that draws for one direction has to choose, as the separator in
    // drawSegmentedButton does by testing left first.
    bool left, right, top, bottom;
    bool connected() const noexcept { return left || right || top || bottom; }
    bool joinedHorizontally() const noexcept { return left || right; }
    bool joinedVertically() const noexcept { return top || bottom; }
    // Keeps the outline tied to the joins: the looks hand this to roundedPath once and then reuse
    // that path for the fill, the texture clip and the strokes, so that all of them follow one
    // shape.
    geometry::Corners corners() const noexcept { return geometry::cornersFor(left, right, top, bottom); }
};

// highlighted and down feed only hot and are not stored, so a look that darkens on a press has to
// test its own down argument. A caller that needs just the joins can pass false for both, as
// drawButtonBackground does.
ButtonState stateOf(const juce::Button& b, bool light, bool highlighted, bool down)
{
    ButtonState s{};
    s.enabled = b.isEnabled();
    s.focused = b.hasKeyboardFocus(true);
    // Child components count for both mouse and focus. A disabled button gives false here even
    // while it is pressed or under the mouse, which is what keeps hover effects off it.
    s.hot = s.enabled && (b.isMouseOver(true) || s.focused || highlighted || down);
    s.light = light;
    s.highlight = hasFlag(b, "highlight");
    s.left = b.isConnectedOnLeft();
    s.right = b.isConnectedOnRight();
    s.top = b.isConnectedOnTop();
    s.bottom = b.isConnectedOnBottom();
    return s;
}

void stroke(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float width)
{
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(width));
}

void fillRounded(juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    g.setColour(colour);
    g.fillRoundedRectangle(r, corner);
}

} // namespace lookandfeelbuttons

namespace
{
namespace lfb = lookandfeelbuttons;
namespace buttonsdrawing = LoudnessLookAndFeelDrawing;
namespace buttonsgeometry = LoudnessWidgetGeometry;
} // namespace

void drawUpDownArrows(juce::Graphics& g, juce::Rectangle<float> area, juce::Colour arrowColour,
                      juce::Colour backgroundColour, float fade)
{
    const auto triangles = buttonsgeometry::upDownArrows(area);
    juce::Path up, down;
    up.addTriangle(triangles.up[0], triangles.up[1], triangles.up[2]);
    down.addTriangle(triangles.down[0], triangles.down[1], triangles.down[2]);
    juce::Colour c = arrowColour.interpolatedWith(backgroundColour, 0.4f);
    for (int i = 0; i < 3; ++i)
    {
        if (fade > 0.0f)
            c = c.interpolatedWith(backgroundColour, fade);
        g.setColour(i == 1 ? arrowColour
                           : c.interpolatedWith(backgroundColour, 1.0f - static_cast<float>(i) / 3.0f));
        g.fillPath(up);
        g.fillPath(down);
    }
}

// Callers pass only the upper part of a body as `r`. Because the white reaches zero alpha exactly
// at the bottom of `r`, the gloss ends without a visible lower edge.
void LoudnessLookAndFeel::drawGloss(juce::Graphics& g, juce::Rectangle<float> r, float corner, float alpha)
{
    // Restores the clip and the fill on return. Without it, the strokes a caller draws next would
    // be cut off at the gloss area.
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(buttonsgeometry::roundedPath(r, corner));
    g.setGradientFill(juce::ColourGradient(lfb::white(alpha), r.getX(), r.getY(), lfb::white(0.0f), r.getX(),
                                           r.getBottom(), false));
    g.fillRoundedRectangle(r, corner);
}

// The order matters where the lines meet. For an `r` from y = 2 to y = 22 the inner outline runs
// from 3 to 21 and the lower one from 4 to 22, so the bottom of the lower outline lands on that of
// the outer one and shows there because it is drawn last.
void LoudnessLookAndFeel::drawEngravedEdge(juce::Graphics& g, juce::Rectangle<float> r, float corner,
                                           float innerCorner, juce::Colour outer, juce::Colour inner,
                                           juce::Colour lower)
{
    g.setColour(outer);
    g.drawRoundedRectangle(r, corner, 1.0f);
    const auto r1 = buttonsgeometry::inset(r, 1.0f);
    g.setColour(inner);
    g.drawRoundedRectangle(r1, innerCorner, 1.0f);
    g.setColour(lower);
    g.drawRoundedRectangle(r1.translated(0.0f, 1.0f), innerCorner, 1.0f);
}

// `opacity` goes to the manager unscaled, so callers have to multiply textureOpacity in
// themselves. With the default 0.48, a hot combo box body in the dark scheme passes 0.1 x 0.48 x
// 1.15 = 0.0552.
void LoudnessLookAndFeel::drawTextureOverlay(juce::Graphics& g, const juce::Path& clip,
                                             juce::Rectangle<float> area, float opacity, int kind) const
{
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(clip);
    manager->drawTexture(g, area, false, opacity, kind, TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
}

// Call it before painting the body: the shadow's rings reach in as far as the area itself and
// would otherwise tint the body's edge.
void LoudnessLookAndFeel::drawButtonShadow(juce::Graphics& g, juce::Component& component,
                                           juce::Rectangle<float> a)
{
    // This has to be tested before the area is expanded. An area of zero width would be one pixel
    // wide after expanded(0.5f), and the check for an empty rectangle in drawRoundedShadow would
    // no longer catch it.
    if (a.getWidth() <= 0.0f || a.getHeight() <= 0.0f)
        return;
    const bool enabled = component.isEnabled();
    if (lightScheme)
    {
        const float c = enabled ? 0.15f : 0.09f;
        const auto r = a.expanded(0.5f);
        // Two layers for the light scheme: a wide centred one at half strength, then a tighter one
        // shifted down by 1.5 pixels. For an enabled component the colours have alpha 0.075 and
        // 0.15, which drawRoundedShadow scales to 0.06 and 0.12 at the innermost ring.
        drawRoundedShadow(g, r, 5.0f, lfb::black(c).withMultipliedAlpha(0.5f), {0.0f, 0.0f}, 10.0f, 7);
        drawRoundedShadow(g, r, 5.0f, lfb::black(c), {0.0f, 1.5f}, 8.0f, 7);
    }
    else
    {
        // The dark scheme uses a single shadow mixed from the background, falling to the lower
        // right. withAlpha replaces the alpha of the mix, so the strength depends only on the
        // enabled state.
        drawRoundedShadow(
            g, a.expanded(1.0f), 5.0f,
            backgroundColour.interpolatedWith(juce::Colours::black, 0.42f).withAlpha(enabled ? 0.42f : 0.25f),
            {1.5f, 1.75f}, 6.0f, 7);
    }
}

// Layers go on from the bottom up: body gradient, texture, engraved edge, gloss, state ring,
// arrows. Most of them are translucent and tint what lies beneath, so changing the order changes
// the look.
void LoudnessLookAndFeel::drawComboBoxBody(juce::Graphics& g, juce::Rectangle<float>& bounds,
                                           juce::Colour colour, bool enabled, bool hot, bool down,
                                           bool highlight)
{
    const bool light = lightScheme;
    const auto geometry = buttonsgeometry::comboBody(bounds, boxSize);
    // Written back to the caller, who has to use the rounded rectangle for whatever it aligns with
    // the body afterwards.
    bounds = geometry.bounds;
    const auto k = geometry.body;
    const juce::Path p = buttonsgeometry::roundedPath(k, 6.0f);

    juce::Colour c = colour.interpolatedWith(juce::Colours::black, light ? 0.008f : 0.22f);
    if (!enabled)
        c = c.withMultipliedAlpha(0.55f);
    // A pressed, enabled box normally counts as hot too, so down is tested first and the press
    // wins. darker and brighter keep the alpha, which lets the 0.55 of a disabled box survive this
    // step.
    if (down)
        c = c.darker(light ? 0.015f : 0.1f);
    else if (hot)
        c = c.brighter(light ? 0.025f : 0.02f);

    // The axis leans instead of running straight down: on a body 200 pixels wide it starts 68
    // pixels from the left at the top and ends 132 pixels from the left at the bottom. The third
    // colour carries a trace of the role colour, twice as much when highlighted.
    g.setGradientFill(buttonsdrawing::linearGradient(
        light ? c.brighter(0.02f) : standOut(c, 0.07f), {k.getX() + 0.34f * k.getWidth(), k.getY()},
        light ? c.darker(0.04f) : recede(c, 0.32f), {k.getX() + 0.66f * k.getWidth(), k.getBottom()}, 0.55,
        c.interpolatedWith(roleColour, highlight ? 0.06f : 0.03f).darker(light ? 0.002f : 0.08f)));
    g.fillPath(p);
    drawTextureOverlay(g, p, k, (light ? 0.02f : 0.1f) * textureOpacity * (hot ? 1.15f : 1.0f));
    drawEngravedEdge(g, k, 6.0f, 5.0f, lfb::black(light ? 0.028f : 0.32f), lfb::black(light ? 0.016f : 0.2f),
                     lfb::white(light ? 0.15f : 0.06f));
    // The two-pixel margin keeps the gloss off the engraved edge, and the max calls keep bodies
    // smaller than four pixels from giving a negative size. A body 24 pixels high gets a gloss of
    // (24 - 4) x 0.42 = 8.4 pixels.
    drawGloss(g,
              {k.getX() + 2.0f, k.getY() + 2.0f, std::max(0.0f, k.getWidth() - 4.0f),
               std::max(0.0f, k.getHeight() - 4.0f) * 0.42f},
              4.0f, light ? 0.11f : 0.05f);

    // A highlighted box keeps its ring without hover, in a blend of source and foreground colour
    // instead of the role colour. Disabled boxes get no ring even when highlighted.
    if (enabled && (hot || highlight))
    {
        juce::Colour r = highlight ? sourceColour.interpolatedWith(foregroundColour, 0.5f) : roleColour;
        if (light)
            r = r.darker(0.1f);
        lfb::stroke(g, p, r.withAlpha(light ? (hot ? 0.18f : 0.13f) : (hot ? 0.14f : 0.1f)), 2.5f);
        lfb::stroke(g, p, r.withAlpha(light ? (hot ? 0.38f : 0.3f) : (hot ? 0.3f : 0.24f)),
                    highlight ? 1.5f : 1.0f);
    }

    drawUpDownArrows(g, geometry.arrows[0], foregroundColour, backgroundColour, 0.8f);
    drawUpDownArrows(g, geometry.arrows[1], foregroundColour, backgroundColour, 0.0f);
}

//==================================================================================================

void LoudnessLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button,
                                               const juce::Colour& colour, bool highlighted, bool down)
{
    // Components that have not opted in with "themed" keep the stock JUCE look. drawButtonText
    // makes the same test, so body and text switch together.
    if (!lfb::hasFlag(button, "themed"))
    {
        LookAndFeel_V4::drawButtonBackground(g, button, colour, highlighted, down);
        return;
    }
    // The first match wins, so a button carrying both properties gets the combo box look.
    // drawButtonText tests the two flags in the same order; change both together, or a body may be
    // paired with the text of another look.
    if (lfb::hasFlag(button, "comboBoxLike"))
    {
        const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
        // A local copy, because drawComboBoxBody rounds the rectangle in place. The fill comes
        // from the ComboBox colour id; the `colour` argument that JUCE supplies has no effect on
        // themed buttons.
        juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
        drawComboBoxBody(g, bounds, findColour(juce::ComboBox::backgroundColourId), s.enabled, s.hot, down,
                         s.highlight);
    }
    else if (lfb::hasFlag(button, "levelerCompensationAction"))
        drawLevelerButton(g, button, highlighted, down);
    else if (button.isToggleable() && lfb::stateOf(button, lightScheme, false, false).connected())
        drawSegmentedButton(g, button, highlighted, down);
    else
        drawPlainButton(g, button, highlighted, down);
}

void LoudnessLookAndFeel::drawPlainButton(juce::Graphics& g, juce::Button& button, bool highlighted,
                                          bool down)
{
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    const bool on = button.isToggleable() && button.getToggleState();
    const auto b = buttonsgeometry::bodyBounds(button.getWidth(), button.getHeight());

    // In the dark scheme a button that is on is filled with the foreground colour, and
    // drawStandardButtonText switches its text to the background colour to match. Changing one
    // without the other would make the label unreadable.
    juce::Colour n =
        on ? (light ? backgroundColour.darker(0.1f).interpolatedWith(roleColour, s.highlight ? 0.08f : 0.04f)
                    : foregroundColour)
           : (light ? backgroundColour.brighter(0.55f) : backgroundColour);
    if (!s.enabled)
        n = n.withMultipliedAlpha(0.55f);
    const juce::Path p = buttonsgeometry::roundedPath(b, 6.0f, s.corners());
    // This tests the `highlighted` argument and not s.hot, so keyboard focus alone leaves the fill
    // as it is. Focus shows only in the outline at the end of the method.
    if (down)
        n = recede(n, 0.15f);
    else if (highlighted)
        n = standOut(n, 0.02f);

    g.setGradientFill(
        buttonsdrawing::radialGradient(light ? n.brighter(0.06f) : standOut(n, 0.05f), b.getTopLeft(),
                                       light ? n.darker(0.2f) : recede(n, 0.25f), b.getBottomRight(), 0.55,
                                       light ? n.darker(0.1f) : recede(n, 0.1f)));
    g.fillPath(p);
    drawTextureOverlay(g, p, b, textureOpacity * (light ? 0.1f : highlighted ? 0.5f : 0.4f));

    // The edge colours come from the body colour unless the button is highlighted. withAlpha
    // replaces the alpha instead of scaling it, so the 0.55 applied to a disabled body does not
    // carry over to its edge.
    const juce::Colour d = s.highlight ? sourceColour.interpolatedWith(foregroundColour, 0.5f) : n;
    const juce::Colour e1 = standOut(d, 0.4f).withAlpha(light ? 0.26f : 0.3f);
    const juce::Colour e2 =
        (s.highlight ? standOut(d, 0.1f) : recede(d, 0.6f)).withAlpha(light ? 0.3f : 0.4f);
    const float t = s.highlight ? 2.0f : 1.0f;
    // The edge is stroked twice on the same path, first in one colour and then with a gradient
    // from e1 to e2. At the top left both passes use e1, so in the dark scheme two layers of 0.3
    // add up to a coverage of 0.3 + 0.7 x 0.3 = 0.51.
    lfb::stroke(g, p, e1, t);
    g.setGradientFill(juce::ColourGradient(e1, b.getTopLeft(), e2, b.getBottomRight(), true));
    g.strokePath(p, juce::PathStrokeType(t));

    if (on && s.enabled)
    {
        juce::Colour a = s.highlight ? sourceColour : roleColour;
        if (light)
            a = a.darker(0.2f);
        // Two overlaid marks, the faint one first so that the stronger one stays crisp on top. A
        // disabled button that is on shows its state through its fill alone.
        const auto indicator = buttonsgeometry::plainOnIndicator(b);
        lfb::fillRounded(g, indicator[0], 1.0f, a.withAlpha(0.3f));
        lfb::fillRounded(g, indicator[1], 1.0f, a.withAlpha(0.65f));
    }
    if (s.enabled && (highlighted || s.focused))
        lfb::stroke(g, p, foregroundColour.withAlpha(light ? 0.16f : 0.12f), s.highlight ? 1.5f : 1.0f);
}

// Draws one of two bodies: sunken while the segment is off and idle, raised with texture and bevel
// once it is on or hot. Separator, marker bar and focus ring follow on top of either.
void LoudnessLookAndFeel::drawSegmentedButton(juce::Graphics& g, juce::Button& button, bool highlighted,
                                              bool down)
{
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    const bool on = button.isToggleable() && button.getToggleState();
    juce::Colour a = s.highlight ? sourceColour : roleColour;
    if (light)
        a = a.darker(0.2f);
    const auto b = buttonsgeometry::bodyBounds(button.getWidth(), button.getHeight());
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const juce::Path p = buttonsgeometry::roundedPath(b, 6.0f, s.corners());

    juce::Colour o = backgroundColour.darker(light ? 0.04f : 0.2f);
    // On outranks hot, so hovering over the selected segment does not alter its base colour; there
    // the hover shows only as slightly stronger texture.
    if (on)
        o = o.brighter(light ? 0.18f : 0.08f).interpolatedWith(a, s.highlight ? 0.1f : 0.07f);
    else if (s.hot)
        o = o.brighter(light ? 0.06f : 0.03f);
    else if (light)
        o = o.darker(0.02f);
    if (!s.enabled)
        o = o.withMultipliedAlpha(0.55f);
    if (down)
        o = o.darker(light ? 0.06f : 0.1f);

    // The shading is reversed compared with the raised body: the darker colour is at the top and
    // the lighter one at the bottom, which makes the segment look pressed in.
    if (!on && !s.hot)
    {
        g.setGradientFill(buttonsdrawing::linearGradient(light ? o.darker(0.12f) : recede(o, 0.55f), {x, y},
                                                         light ? o.brighter(0.06f) : standOut(o, 0.06f),
                                                         {x, y + h}, 0.45,
                                                         light ? o.darker(0.08f) : recede(o, 0.35f)));
        g.fillPath(p);
        lfb::stroke(g, p, lfb::black(light ? 0.1f : 0.26f), 1.0f);
    }
    else
    {
        // Scales the relief, so a segment that is merely hot looks like a weaker version of one
        // that is on. In the dark scheme the lit end of the gradient uses a standOut amount of
        // 0.12 + 0.08 = 0.2 when on and 0.066 + 0.08 = 0.146 when hot.
        const float u = on ? 1.0f : 0.55f;
        g.setGradientFill(buttonsdrawing::radialGradient(
            light ? o.brighter(0.08f * u + 0.02f) : standOut(o, 0.12f * u + 0.08f),
            {x + 0.2f * w, y + 0.1f * h}, light ? o.darker(0.18f * u + 0.1f) : recede(o, 0.3f * u + 0.28f),
            {x + w, y + h}, 0.55, light ? o.darker(0.06f * u + 0.05f) : recede(o, 0.14f * u + 0.18f)));
        g.fillPath(p);
        drawTextureOverlay(g, p, b, (light ? 0.05f : 0.1f) * textureOpacity * u * (s.hot ? 1.1f : 1.0f));
        lfb::stroke(g, p, lfb::white((light ? 0.2f : 0.08f) * u), 1.0f);
        lfb::stroke(g, buttonsgeometry::roundedPath(buttonsgeometry::inset(b, 1.0f), 5.0f),
                    lfb::black((light ? 0.14f : 0.3f) * u), 1.0f);

        if (on && s.enabled)
        {
            drawGloss(g, {x + 2.0f, y + 2.0f, std::max(0.0f, w - 4.0f), std::max(0.0f, h - 4.0f) * 0.55f},
                      4.0f, light ? 0.18f : 0.08f);
            lfb::stroke(g, p, a.withAlpha(light ? 0.16f : 0.12f), 2.5f);
            lfb::stroke(g, p, a.withAlpha(light ? 0.36f : 0.3f), 1.5f);
        }
    }

    // One separator line between neighbours: each segment draws the one on its left (or top) edge.
    const auto separator = [&](juce::Rectangle<float> line, juce::Rectangle<float> lower)
    {
        g.setColour(lfb::black(light ? 0.14f : 0.32f));
        g.fillRect(line);
        if (!light)
        {
            g.setColour(lfb::white(0.05f));
            g.fillRect(lower);
        }
    };
    // Only the left or top side is tested, so a row of three segments gets two separators and the
    // first segment draws none. A segment joined on both its left and its top draws just the left
    // one. Drawing after the body keeps the line from being covered by this segment's own fill.
    if (s.joinedHorizontally() && s.left)
        separator({x, y, 1.0f, h}, {x + 1.0f, y, 1.0f, h});
    else if (s.joinedVertically() && s.top)
        separator({x, y, w, 1.0f}, {x, y + 1.0f, w, 1.0f});

    if (on && s.enabled)
    {
        // The joins decide where the bar goes, and the geometry can decline to give one through
        // `drawn`, so the flag has to be checked before the rectangles are used.
        const auto bar = buttonsgeometry::segmentOnBar(b, s.joinedHorizontally(), s.joinedVertically());
        if (bar.drawn)
        {
            lfb::fillRounded(g, bar.halo, 1.0f, a.withAlpha(0.28f));
            lfb::fillRounded(g, bar.bar, 1.0f, a.withAlpha(0.9f));
        }
    }
    if (s.enabled && (s.focused || s.highlight))
        lfb::stroke(g, p, a.withAlpha(s.focused ? 0.22f : 0.16f), s.highlight ? 1.5f : 1.0f);
}

// A translucent plate with an opaque-looking dark window set into it. The label is painted
// separately by drawLevelerText, which works out the same window again from the button's size and
// `down`, so both methods must use the same geometry.
void LoudnessLookAndFeel::drawLevelerButton(juce::Graphics& g, juce::Button& button, bool highlighted,
                                            bool down)
{
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    // The property, when present, overrides the button's own state, even with false. Only without
    // it do the toggle state and the button text decide. drawLevelerText repeats this expression
    // and has to stay in step, or plate and label would disagree.
    const bool on = button.getProperties().getWithDefault(
        "levelerCompensationActionActive",
        buttonsgeometry::isButtonOn(button.isToggleable(), button.getToggleState(), button.getButtonText()));
    const float a = s.enabled ? 1.0f : 0.55f;
    const juce::Colour t = light ? sourceColour.darker(0.15f) : sourceColour;
    // Opacity of the plate, where on outranks hot. In the dark scheme an enabled idle button gets
    // 0.52 and a disabled one 0.55 x 0.52 = 0.286, so what lies behind shows through in every
    // state.
    const float q = a * (light ? (on ? 0.48f : s.hot ? 0.42f : 0.34f) : (on ? 0.68f : s.hot ? 0.6f : 0.52f));

    juce::Colour c = backgroundColour;
    if (on)
        c = c.interpolatedWith(t, light ? 0.05f : 0.07f);
    if (s.hot)
        c = c.brighter(light ? 0.03f : 0.02f);
    if (down)
        c = c.darker(light ? 0.05f : 0.08f);

    const auto b = buttonsgeometry::bodyBounds(button.getWidth(), button.getHeight());
    const auto l = buttonsgeometry::leveler(b, down);
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const juce::Path p = buttonsgeometry::roundedPath(b, l.corner, s.corners());
    // Comes before the fill so that the plate covers the inner part of the shadow. Joined buttons
    // are left out because the shadow would spill over their neighbours.
    if (!s.connected() && !light)
        drawButtonShadow(g, button, b);

    juce::Colour m = c.interpolatedWith(t, on ? (light ? 0.08f : 0.1f) : s.hot ? 0.05f : 0.02f);
    if (!light)
        m = m.darker(0.1f);
    g.setGradientFill(buttonsdrawing::radialGradient(
        (light ? c.brighter(0.035f) : standOut(c, 0.04f)).withAlpha(q), {x + 0.2f * w, y},
        (light ? c.darker(0.045f) : recede(c, 0.12f)).withAlpha(q), {x + w, y + h}, 0.55,
        m.withAlpha(q * 0.92f)));
    g.fillPath(p);
    drawTextureOverlay(g, p, b, (light ? 0.015f : 0.035f) * textureOpacity * (s.hot ? 1.1f : 1.0f));
    lfb::stroke(g, p, lfb::black((light ? 0.055f : 0.24f) * a), 1.0f);

    // One less than the outer corner keeps the bevel parallel to the outline one pixel further
    // out; the lower limit of 1 stops a small corner radius from reaching zero or below.
    const float bevelCorner = std::max(1.0f, l.corner - 1.0f);
    const juce::Path p2 =
        buttonsgeometry::roundedPath(buttonsgeometry::inset(b, 1.0f), bevelCorner, s.corners());
    lfb::stroke(g, p2, lfb::black((light ? 0.035f : 0.15f) * a), 1.0f);
    {
        juce::Path lower(p2);
        lower.applyTransform(juce::AffineTransform::translation(0.0f, 1.0f));
        lfb::stroke(g, lower, lfb::white((light ? 0.16f : 0.05f) * a), 1.0f);
    }

    const auto v = l.window;
    const float k = l.windowCorner;
    // The window starts from a much darker mix than the plate, then takes a tint of the source
    // colour when on or a trace of the foreground when off, so that it reads as a recess in both
    // schemes.
    juce::Colour kc = backgroundColour.interpolatedWith(juce::Colours::black, light ? 0.18f : 0.55f);
    kc = on ? kc.interpolatedWith(t, light ? 0.08f : 0.1f)
            : kc.interpolatedWith(foregroundColour, light ? 0.02f : 0.04f);
    if (s.hot)
        kc = kc.brighter(light ? 0.02f : 0.01f);
    if (!s.enabled)
        kc = kc.withMultipliedAlpha(0.6f);
    const juce::Path window = buttonsgeometry::roundedPath(v, k);
    g.setGradientFill(
        buttonsdrawing::linearGradient(light ? kc.brighter(0.06f) : standOut(kc, 0.1f), v.getTopLeft(),
                                       light ? kc.darker(0.2f) : recede(kc, 0.55f), v.getBottomLeft(), 0.55,
                                       kc.interpolatedWith(juce::Colours::black, light ? 0.06f : 0.18f)));
    g.fillPath(window);
    lfb::stroke(g, window, lfb::black((light ? 0.4f : 0.85f) * a), 1.0f);
    const auto vi = buttonsgeometry::inset(v, 1.0f);
    const float ki = std::max(1.0f, k - 1.0f);
    lfb::stroke(g, buttonsgeometry::roundedPath(vi, ki), lfb::black((light ? 0.22f : 0.55f) * a), 1.0f);
    lfb::stroke(g, buttonsgeometry::roundedPath(vi.translated(0.0f, 1.0f), ki),
                lfb::white((light ? 0.12f : 0.04f) * a), 1.0f);
    drawGloss(g, vi.withHeight(vi.getHeight() * 0.55f), ki, (light ? 0.1f : 0.05f) * a);

    // Hover without on gives the ring at 65 percent. In the dark scheme an unfocused hot button
    // gets a narrow stroke of 0.65 x 0.15 = 0.0975, against 0.15 when it is on.
    if (s.enabled && (on || s.hot))
    {
        const float strength = on ? 1.0f : 0.65f;
        const float wide = strength * (light ? (s.focused ? 0.13f : 0.08f) : (s.focused ? 0.12f : 0.08f));
        const float narrow = strength * (light ? (s.focused ? 0.26f : 0.18f) : (s.focused ? 0.22f : 0.15f));
        lfb::stroke(g, p, t.withAlpha(wide), 1.5f);
        lfb::stroke(g, p, t.withAlpha(narrow), 1.0f);
    }
}

//==================================================================================================

void LoudnessLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                         bool down)
{
    if (!lfb::hasFlag(button, "themed"))
    {
        LookAndFeel_V4::drawButtonText(g, button, highlighted, down);
        return;
    }
    if (lfb::hasFlag(button, "comboBoxLike"))
    {
        g.setFont(getTextButtonFont(button, button.getHeight()));
        // The alpha is multiplied, so a text colour that is already translucent stays so and a
        // disabled button halves it.
        g.setColour(
            findColour(juce::ComboBox::textColourId).withMultipliedAlpha(button.isEnabled() ? 1.0f : 0.5f));
        g.drawText(button.getButtonText(),
                   buttonsgeometry::comboButtonTextArea(button.getWidth(), button.getHeight()),
                   juce::Justification::centredLeft, false);
    }
    else if (lfb::hasFlag(button, "levelerCompensationAction"))
        drawLevelerText(g, button, highlighted, down);
    else
        drawStandardButtonText(g, button, highlighted, down);
}

// Builds the label by drawing the same text several times: relief or glow passes first, slightly
// offset, and the real text last on top.
void LoudnessLookAndFeel::drawLevelerText(juce::Graphics& g, juce::TextButton& button, bool highlighted,
                                          bool down)
{
    const juce::String text = button.getButtonText();
    if (text.isEmpty())
        return;
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    const bool on = button.getProperties().getWithDefault(
        "levelerCompensationActionActive",
        buttonsgeometry::isButtonOn(button.isToggleable(), button.getToggleState(), text));
    const juce::Colour t = light ? sourceColour.darker(0.15f) : sourceColour;
    const float u = s.enabled ? 1.0f : 0.45f;
    // Uses the same calls as drawLevelerButton, including `down`, so the label stays inside the
    // window when the geometry changes on a press.
    const auto v =
        buttonsgeometry::leveler(buttonsgeometry::bodyBounds(button.getWidth(), button.getHeight()), down)
            .window;

    juce::Font font = manager->getFont(buttonsgeometry::levelerFontHeight(v));
    // The factor is relative to the font height, so the spacing grows with the window: at a height
    // of 12 it adds about one pixel between characters.
    font.setExtraKerningFactor(0.08f);
    g.setFont(font);
    const auto area = buttonsgeometry::levelerTextArea(v);

    juce::Colour p = on ? t : foregroundColour.withMultipliedAlpha(light ? 0.78f : 0.7f);
    if (s.hot)
        p = p.brighter(light ? 0.03f : 0.07f);
    p = p.withMultipliedAlpha(u);

    // Draws the whole label once on a single line. The text area is shifted first and rounded to
    // pixels afterwards, so every pass lands on whole pixels like the main text.
    const auto pass = [&](juce::Colour colour, float dx, float dy)
    {
        g.setColour(colour);
        g.drawFittedText(text, buttonsgeometry::roundedToPixels(area.translated(dx, dy)).toNearestInt(),
                         juce::Justification::centred, 1);
    };
    // Four copies, one pixel up, down, left and right, make the halo, and a fifth in place fills
    // the centre. For a hot button that is off, strength 0.3 gives the four copies an alpha of
    // 0.32 x 0.3 = 0.096 and the centre 0.3 x 0.18 = 0.054.
    const auto glow = [&](float strength, float base)
    {
        for (const auto& offset : {std::pair{0.0f, -1.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {1.0f, 0.0f}})
            pass(t.withAlpha(base * strength), offset.first, offset.second);
        pass(t.withAlpha(strength * (s.hot ? 0.18f : 0.14f)), 0.0f, 0.0f);
    };
    // Off looks engraved, with a dark copy below and a faint white one above, plus a weak glow on
    // hover. On replaces the relief with the full glow. A disabled label gets neither and consists
    // of the final pass alone.
    if (s.enabled && !on)
    {
        pass(lfb::black(light ? 0.35f : 0.55f), 0.0f, 1.0f);
        pass(lfb::white(light ? 0.08f : 0.04f), 0.0f, -1.0f);
        if (s.hot)
            glow(0.3f, 0.32f);
    }
    else if (s.enabled)
    {
        glow(1.0f, s.hot ? 0.32f : 0.26f);
    }
    pass(p, 0.0f, 0.0f);
}

void LoudnessLookAndFeel::drawStandardButtonText(juce::Graphics& g, juce::TextButton& button,
                                                 bool highlighted, bool down)
{
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    const bool on = button.getToggleState();
    juce::Colour k = foregroundColour;
    // The same condition that leads drawButtonBackground to the segmented look, so this branch
    // colours text on segments and the next one text on plain toggles.
    if (button.isToggleable() && s.connected())
    {
        juce::Colour a = s.highlight ? sourceColour : roleColour;
        if (light)
            a = a.darker(0.2f);
        if (on && s.enabled)
            k = k.interpolatedWith(a, 0.28f);
        if (light && on)
            k = k.darker(0.05f);
        // withAlpha sets the opacity outright, with disabled ranking above on and on above hot. In
        // the dark scheme that gives 0.45 disabled, 1.0 on, 0.88 hot and 0.7 idle.
        k = k.withAlpha(!s.enabled ? 0.45f
                        : on       ? 1.0f
                                   : (light ? (s.hot ? 0.92f : 0.78f) : (s.hot ? 0.88f : 0.7f)));
    }
    else if (button.isToggleable())
    {
        // The background colour is used only for dark and on, where drawPlainButton has filled the
        // body with the foreground colour.
        k = (on ? (light ? foregroundColour : backgroundColour) : foregroundColour)
                .withMultipliedAlpha(s.enabled ? (on ? 1.0f : 0.85f) : 0.5f);
    }
    else
    {
        k = k.withMultipliedAlpha(s.enabled ? 1.0f : 0.5f);
    }

    const juce::Font font = getTextButtonFont(button, button.getHeight());
    g.setFont(font);
    g.setColour(k);
    const auto area =
        buttonsgeometry::standardButtonTextArea(button.getWidth(), button.getHeight(), font.getHeight(),
                                                s.left, s.right, lfb::hasFlag(button, "symbolic"));
    // A narrow button can leave no room once the margins are taken off; the label is then dropped.
    // Otherwise it may wrap to two lines.
    if (area.getWidth() > 0)
        g.drawFittedText(button.getButtonText(), area, juce::Justification::centred, 2);
}

//==================================================================================================

void LoudnessLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool highlighted,
                                           bool down)
{
    const auto s = lfb::stateOf(button, lightScheme, highlighted, down);
    const bool light = lightScheme;
    const bool on = button.getToggleState();
    juce::Colour a = s.highlight ? sourceColour : roleColour;
    if (light)
        a = a.darker(0.12f);

    // The component's own text colour is the starting point, so an override on a single button is
    // respected. Being on tints it slightly toward the accent, but only while enabled.
    juce::Colour x =
        button.findColour(juce::ToggleButton::textColourId).withMultipliedAlpha(s.enabled ? 1.0f : 0.5f);
    if (s.enabled && on)
        x = x.interpolatedWith(a, s.hot ? 0.18f : 0.12f);

    // "noshadow" drops the whole panel along with its hover ring and on marker. The tick box below
    // is drawn either way and then carries those states alone.
    if (!lfb::hasFlag(button, "noshadow"))
    {
        const auto r = buttonsgeometry::bodyBounds(button.getWidth(), button.getHeight());
        const juce::Path p = buttonsgeometry::roundedPath(r, 6.0f);
        juce::Colour c = backgroundColour.interpolatedWith(juce::Colours::black, light ? 0.005f : 0.18f);
        if (!s.enabled)
            c = c.withMultipliedAlpha(0.55f);
        if (down)
            c = c.darker(light ? 0.028f : 0.1f);
        else if (s.hot)
            c = c.brighter(0.02f);
        // The accent share adds up by state: 0.02 when idle, 0.08 when on, and 0.02 + 0.06 + 0.02
        // = 0.1 when on and hot.
        juce::Colour stop = c.interpolatedWith(a, 0.02f + (on ? 0.06f : 0.0f) + (s.hot ? 0.02f : 0.0f));
        if (!light)
            stop = stop.darker(0.1f);
        g.setGradientFill(buttonsdrawing::linearGradient(
            light ? c.brighter(0.03f) : standOut(c, 0.1f), {r.getX() + 0.18f * r.getWidth(), r.getY()},
            light ? c.darker(0.045f) : recede(c, 0.42f), {r.getX() + 0.82f * r.getWidth(), r.getBottom()},
            0.55, stop));
        g.fillPath(p);
        drawTextureOverlay(g, p, r, (light ? 0.018f : 0.1f) * textureOpacity * (s.hot ? 1.15f : 1.0f));
        drawEngravedEdge(g, r, 6.0f, 5.0f, lfb::black(light ? 0.028f : 0.32f),
                         lfb::black(light ? 0.016f : 0.2f), lfb::white(light ? 0.15f : 0.06f));
        drawGloss(g,
                  {r.getX() + 2.0f, r.getY() + 2.0f, std::max(0.0f, r.getWidth() - 4.0f),
                   std::max(0.0f, r.getHeight() - 4.0f) * 0.55f},
                  4.0f, light ? 0.16f : 0.07f);
        if (s.enabled && (s.hot || s.highlight))
        {
            lfb::stroke(g, p, a.withAlpha(light ? (s.hot ? 0.16f : 0.12f) : (s.hot ? 0.12f : 0.09f)), 2.5f);
            lfb::stroke(g, p, a.withAlpha(light ? (s.hot ? 0.32f : 0.24f) : (s.hot ? 0.26f : 0.2f)),
                        s.highlight ? 1.5f : 1.0f);
        }
        if (on && s.enabled)
        {
            const auto indicator = buttonsgeometry::toggleOnIndicator(r);
            lfb::fillRounded(g, indicator[0], 1.0f, a.withAlpha(0.26f));
            lfb::fillRounded(g, indicator[1], 1.0f, a.withAlpha(0.85f));
        }
    }

    // Box and label come from one layout call based on boxSize, so changing that member moves the
    // text along with the box.
    const auto layout = buttonsgeometry::toggleLayout(button.getWidth(), button.getHeight(), boxSize);
    const auto box = layout.tickBox;
    // The button itself is passed as the component, so hovering or focusing any part of it, the
    // label included, also lights the box.
    drawTickBox(g, button, box.getX(), box.getY(), box.getWidth(), box.getHeight(), on, s.enabled,
                highlighted, down);

    g.setFont(manager->getFont(13.0f));
    g.setColour(x);
    g.drawText(button.getButtonText(), layout.text, juce::Justification::centredLeft, false);
}

// Paints the outer box first and the well inside it second. The state arrives by two routes:
// ticked, enabled and pressed as arguments, hover, focus and "highlight" from the component, so
// the box also works for callers other than drawToggleButton.
void LoudnessLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y,
                                      float w, float h, bool ticked, bool isEnabled, bool highlighted,
                                      bool down)
{
    const bool light = lightScheme;
    const bool highlight = lfb::hasFlag(component, "highlight");
    const bool hot =
        isEnabled && (component.isMouseOver(true) || component.hasKeyboardFocus(true) || highlighted || down);
    juce::Colour a = highlight ? sourceColour : roleColour;
    if (light)
        a = a.darker(0.12f);
    const float alpha = isEnabled ? 1.0f : 0.55f;
    // The geometry depends on `down`, so box, well, bars and check mark all have to come from this
    // one result to stay aligned during a press.
    const auto t = buttonsgeometry::tickBox(x, y, w, h, down);
    const auto r = t.box;
    const juce::Path p = buttonsgeometry::roundedPath(r, t.corner);

    juce::Colour c = backgroundColour.interpolatedWith(juce::Colours::black, light ? 0.006f : 0.24f);
    if (!isEnabled)
        c = c.withMultipliedAlpha(0.55f);
    if (down)
        c = c.darker(light ? 0.028f : 0.1f);
    else if (hot)
        c = c.brighter(0.02f);
    g.setGradientFill(buttonsdrawing::linearGradient(
        light ? c.brighter(0.03f) : standOut(c, 0.1f), {r.getX() + 0.18f * r.getWidth(), r.getY()},
        light ? c.darker(0.05f) : recede(c, 0.42f), {r.getX() + 0.82f * r.getWidth(), r.getBottom()}, 0.55,
        light ? c.darker(0.01f) : recede(c, 0.18f)));
    g.fillPath(p);
    drawTextureOverlay(g, p, r, (light ? 0.018f : 0.1f) * textureOpacity * (hot ? 1.15f : 1.0f));
    drawEngravedEdge(g, r, t.corner, std::max(1.0f, t.corner - 1.0f), lfb::black(light ? 0.028f : 0.3f),
                     lfb::black(light ? 0.016f : 0.18f), lfb::white(light ? 0.15f : 0.06f));

    const auto v = t.well;
    const float k = t.wellCorner;
    juce::Colour q;
    if (ticked)
    {
        // A ticked well takes the accent colour itself, while an unticked one stays a darkened
        // background with 3 percent accent, or 6 percent when hot.
        q = light ? a.darker(0.02f) : a.brighter(0.06f);
        if (hot)
            q = q.brighter(0.06f);
    }
    else
    {
        q = backgroundColour.darker(light ? 0.008f : 0.18f)
                .interpolatedWith(juce::Colours::black, light ? 0.008f : 0.22f)
                .interpolatedWith(a, hot ? 0.06f : 0.03f);
    }
    if (!isEnabled)
        q = q.withMultipliedAlpha(0.65f);

    {
        // Everything up to the end of this block is clipped to the well, the check mark and the
        // glare included. The hover ring that follows belongs to the outer box and has to be drawn
        // after the clip is lifted.
        const juce::Graphics::ScopedSaveState state(g);
        g.reduceClipRegion(buttonsgeometry::roundedPath(v, k));
        if (ticked && isEnabled)
            lfb::fillRounded(g, v.expanded(2.0f), k + 2.0f, q.withAlpha(0.22f * alpha));
        g.setGradientFill(juce::ColourGradient(
            standOut(q, ticked ? 0.18f : 0.1f).withAlpha(0.95f * alpha), v.getTopLeft(),
            recede(q, ticked ? 0.55f : 0.4f).withAlpha(0.95f * alpha), v.getBottomRight(), false));
        g.fillRoundedRectangle(v, k);
        {
            // A nested state, so that nothing the texture call sets on `g` carries over to the
            // glare and outlines, while the clip to the well stays in force.
            const juce::Graphics::ScopedSaveState textureState(g);
            manager->drawTexture(g, v, false, (ticked ? 0.35f : 0.18f) * textureOpacity * alpha,
                                 TEXTURE_SLIDER, TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
        }
        const auto e = t.glare;
        g.setGradientFill(juce::ColourGradient(lfb::white(ticked ? 0.28f : 0.1f), e.getX(), e.getY(),
                                               lfb::white(0.0f), e.getX(), e.getBottom(), false));
        g.fillEllipse(e);
        // Hot outranks ticked here: the rim has alpha 0.45 when hot, 0.32 when only ticked and
        // 0.16 otherwise, each scaled down by 0.55 for a disabled box.
        g.setColour(standOut(q, 0.4f).withAlpha(alpha * (hot ? 0.45f : ticked ? 0.32f : 0.16f)));
        g.drawRoundedRectangle(buttonsgeometry::inset(v, 0.5f), k, 1.0f);
        g.setColour(lfb::black(light ? 0.08f : 0.26f));
        g.drawRoundedRectangle(v, k, 1.0f);
        if (ticked && isEnabled)
        {
            lfb::fillRounded(g, t.bar[0], 1.0f, a.withAlpha(0.3f));
            lfb::fillRounded(g, t.bar[1], 1.0f, a.withAlpha(0.8f));
        }
        // Unlike the accent bars above, the mark is drawn for disabled boxes too, so their state
        // stays readable; its alpha is then 0.9 x 0.55 = 0.495.
        if (ticked)
        {
            juce::Path mark;
            mark.startNewSubPath(t.checkPoints[0]);
            mark.lineTo(t.checkPoints[1]);
            mark.lineTo(t.checkPoints[2]);
            g.setColour((light ? foregroundColour : juce::Colours::white).withAlpha(0.9f * alpha));
            g.strokePath(mark, juce::PathStrokeType(2.0f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
        }
    }
    if (isEnabled && hot)
    {
        g.setColour(a.withAlpha(0.18f));
        // The half-pixel inset places the one-pixel line wholly inside the box, since the stroke
        // is centred on the rectangle it is given.
        g.drawRoundedRectangle(buttonsgeometry::inset(r, 0.5f), t.corner, 1.0f);
    }
}
} // namespace ryx
