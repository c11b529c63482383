// Tab bars: a recessed tray with soft shadows behind the tabs; tabs with gradient bodies,
// separators, and on the current tab a gloss and an accent marker facing the content; focus rings
// and captions with a one-pixel contrast shadow.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace lookandfeeltabs
{
// Also decides which side of a tab counts as its length: along a vertical bar lengths are measured
// in y, otherwise in x. Top and bottom, as well as any other value, give false.
bool isVertical(int orientation) noexcept
{
    return orientation == juce::TabbedButtonBar::TabsAtLeft ||
           orientation == juce::TabbedButtonBar::TabsAtRight;
}

juce::Colour black(float alpha)
{
    // withAlpha replaces the alpha outright, so the argument is a fraction from 0 to 1, not a byte
    // value.
    return juce::Colours::black.withAlpha(alpha);
}

juce::Colour white(float alpha)
{
    return juce::Colours::white.withAlpha(alpha);
}

/** A vertical gradient over `area` with one stop in between. */
juce::ColourGradient verticalGradient(juce::Rectangle<float> area, juce::Colour top, juce::Colour bottom,
                                      double stop, juce::Colour middle)
{
    // Both end points share the same x, which keeps the colour bands horizontal, and the final
    // false asks for a linear gradient rather than a radial one.
    juce::ColourGradient gradient(top, area.getX(), area.getY(), bottom, area.getX(), area.getBottom(),
                                  false);
    // The stop is a fraction of the height from the top: 0.45 over an area 20 pixels high puts the
    // middle colour 9 pixels down.
    gradient.addColour(stop, middle);
    return gradient;
}

juce::Path roundedPath(juce::Rectangle<float> area, float corner)
{
    // Callers reuse one path for the fill, the texture clip and the outline, so the three share
    // exactly the same edge.
    juce::Path path;
    path.addRoundedRectangle(area, corner);
    return path;
}

void strokePath(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness)
{
    g.setColour(colour);
    // The stroke is centred on the path, so half of the thickness falls outside the shape: a 2.5
    // pixel stroke reaches 1.25 pixels beyond the edge.
    g.strokePath(path, juce::PathStrokeType(thickness));
}

/** The rounded rectangle one pixel inside `area`, drawn dark and then one pixel lower light. */
void drawInnerBevel(juce::Graphics& g, juce::Rectangle<float> area, float corner, juce::Colour dark,
                    juce::Colour light)
{
    // The size is held at zero or more, so an area narrower than two pixels can't produce a
    // negative rectangle.
    const juce::Rectangle<float> inner(area.getX() + 1.0f, area.getY() + 1.0f,
                                       std::max(area.getWidth() - 2.0f, 0.0f),
                                       std::max(area.getHeight() - 2.0f, 0.0f));
    const float innerCorner = std::max(corner - 1.0f, 1.0f);
    g.setColour(dark);
    g.drawRoundedRectangle(inner, innerCorner, 1.0f);
    // The light ring comes second and covers the dark one where they overlap. Being one pixel
    // lower, its bottom edge lands on the bottom edge of the area, while the dark ring stays one
    // pixel above it.
    g.setColour(light);
    g.drawRoundedRectangle(inner.translated(0.0f, 1.0f), innerCorner, 1.0f);
}

/** Clipped to `clip`: the texture overlay over `area`. */
void drawClippedTexture(juce::Graphics& g, const LoudnessLookAndFeelManager& manager, const juce::Path& clip,
                        juce::Rectangle<float> area, float opacity, int kind)
{
    // The saved state ends the clip when the function returns. Without it, whatever the caller
    // draws next would still be cut to this path.
    const juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(clip);
    manager.drawTexture(g, area, false, opacity, kind, TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
}
} // namespace lookandfeeltabs

LoudnessLookAndFeel::TrayGeometry LoudnessLookAndFeel::trayGeometry(int width, int height, int orientation)
{
    TrayGeometry geometry;
    // Three pixels are left free above and below. The switch then lengthens the tray by one pixel
    // towards the content, so a 200 by 30 bar with tabs at the top gives x 0, y 3, 200 by 25.
    juce::Rectangle<int> r(0, 3, std::max(width, 0), std::max(height - 6, 0));
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            // Moving the top up from 3 to 2 while adding one to the height leaves the bottom edge
            // where it was, so the extra pixel goes to the content side, which is above the tabs
            // here.
            r = {r.getX(), 2, r.getWidth(), r.getHeight() + 1};
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            r.setWidth(r.getWidth() + 1);
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            // Starting at -1 with one more pixel of width keeps the right edge at the bar's width
            // and pushes the left edge one pixel past the bar.
            r = {-1, r.getY(), r.getWidth() + 1, r.getHeight()};
            break;
        default:
            r.setHeight(r.getHeight() + 1);
            break;
    }
    geometry.tray = r;

    const bool vertical = lookandfeeltabs::isVertical(orientation);
    const auto x = static_cast<float>(r.getX());
    const auto y = static_cast<float>(r.getY());
    const int w = std::max(r.getWidth() - 3, 0);
    const int h = std::max(r.getHeight() - 3, 0);
    // The inner panel gives up more room at the two ends of the bar than across it. A horizontal
    // tray of 200 by 25 first becomes 197 by 22, then 181 by 18. Each size stops at zero, and the
    // background drawing skips a panel that is too small.
    geometry.inner = vertical ? juce::Rectangle<int>(juce::roundToInt(x + 3.5f), juce::roundToInt(y + 9.5f),
                                                     std::max(w - 4, 0), std::max(h - 16, 0))
                              : juce::Rectangle<int>(juce::roundToInt(x + 9.5f), juce::roundToInt(y + 3.5f),
                                                     std::max(w - 16, 0), std::max(h - 4, 0));

    // Ten pixels stay clear at each end so the edge lines don't run into the rounded corners: a
    // tray 200 wide gets lines from x 10 to x 190.
    const int along = vertical ? std::max(r.getHeight() - 20, 0) : std::max(r.getWidth() - 20, 0);
    using Line = TrayGeometry::EdgeLine;
    // The two lines lie side by side on the tray edge that faces the content, each one pixel
    // thick. In all four cases the white line is the upper or left one of the pair. Each line
    // carries two alphas, and the drawing code picks one by colour scheme.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            geometry.edge = {Line{{r.getX() + 10, r.getY(), along, 1}, true, 0.16f, 0.05f},
                             Line{{r.getX() + 10, r.getY() + 1, along, 1}, false, 0.18f, 0.3f}};
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            geometry.edge = {Line{{r.getRight() - 1, r.getY() + 10, 1, along}, false, 0.22f, 0.34f},
                             Line{{r.getRight() - 2, r.getY() + 10, 1, along}, true, 0.14f, 0.06f}};
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            geometry.edge = {Line{{r.getX(), r.getY() + 10, 1, along}, true, 0.16f, 0.05f},
                             Line{{r.getX() + 1, r.getY() + 10, 1, along}, false, 0.18f, 0.3f}};
            break;
        default:
            geometry.edge = {Line{{r.getX() + 10, r.getBottom() - 1, along, 1}, false, 0.22f, 0.34f},
                             Line{{r.getX() + 10, r.getBottom() - 2, along, 1}, true, 0.14f, 0.06f}};
            break;
    }
    return geometry;
}

juce::Rectangle<int> LoudnessLookAndFeel::tabBodyBounds(juce::Rectangle<int> activeArea, int orientation)
{
    // The margin is 3 pixels above and below on a horizontal bar and 2 on a vertical one; the
    // margin in x is 2 in both cases. An active area of 80 by 30 at the origin, with tabs at the
    // top, gives 76 by 24 at (2, 3), and the switch then takes it to 76 by 23.
    const int d = lookandfeeltabs::isVertical(orientation) ? 2 : 3;
    juce::Rectangle<int> body(activeArea.getX() + 2, activeArea.getY() + d,
                              std::max(activeArea.getWidth() - 4, 0),
                              std::max(activeArea.getHeight() - 2 * d, 0));
    // One more pixel comes off the side facing the content. The removeFrom calls shrink body in
    // place, so their return values, the strips cut off, are ignored. An empty body stays empty.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            body.removeFromTop(std::min(1, body.getHeight()));
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            body.removeFromRight(std::min(1, body.getWidth()));
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            body.removeFromLeft(std::min(1, body.getWidth()));
            break;
        default:
            body.removeFromBottom(std::min(1, body.getHeight()));
            break;
    }
    return body;
}

juce::Rectangle<int> LoudnessLookAndFeel::tabMarkerBounds(juce::Rectangle<int> body, int orientation)
{
    const bool vertical = lookandfeeltabs::isVertical(orientation);
    const auto x = static_cast<float>(body.getX());
    const auto y = static_cast<float>(body.getY());
    const auto w = static_cast<float>(body.getWidth());
    const auto h = static_cast<float>(body.getHeight());
    // The marker is inset at both ends by 18 percent of the tab's length, up to 8 pixels. A body
    // 76 wide would give 13.68, so 8 is used and the marker is 60 long; one 30 wide gives 5.4 and
    // a marker of 19 after rounding.
    const float s = std::min(0.18f * (vertical ? h : w), 8.0f);
    juce::Rectangle<float> marker;
    // Each case puts the 3 pixel thickness against the inside of the body edge that faces the
    // content, so the marker doesn't leave the body.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtBottom:
            marker = {x + s, y, std::max(w - 2.0f * s, 0.0f), 3.0f};
            break;
        case juce::TabbedButtonBar::TabsAtLeft:
            marker = {x + w - 3.0f, y + s, 3.0f, std::max(h - 2.0f * s, 0.0f)};
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            marker = {x, y + s, 3.0f, std::max(h - 2.0f * s, 0.0f)};
            break;
        default:
            marker = {x + s, y + h - 3.0f, std::max(w - 2.0f * s, 0.0f), 3.0f};
            break;
    }
    return {juce::roundToInt(marker.getX()), juce::roundToInt(marker.getY()),
            juce::roundToInt(marker.getWidth()), juce::roundToInt(marker.getHeight())};
}

int LoudnessLookAndFeel::getTabButtonBestWidth(juce::TabBarButton& button, int tabDepth)
{
    const juce::Font font = manager->getFont(13.0f);
    // The text is trimmed and measured in the same font that createTabTextLayout uses. Change the
    // two together, or captions may wrap or leave gaps. Rounding up keeps a fractional width from
    // being cut.
    int width = static_cast<int>(std::ceil(font.getStringWidthFloat(button.getButtonText().trim())));
    width += 2 * getTabButtonOverlap(tabDepth);
    // The result is a length along the bar, so on a vertical bar the extra component adds its
    // height instead of its width.
    if (auto* extra = button.getExtraComponent())
        width += button.getTabbedButtonBar().isVertical() ? extra->getHeight() : extra->getWidth();
    // The last 20 pixels are padding. A text of 41.2 pixels with an overlap of 2 and no extra
    // component gives 42 + 4 + 20 = 66.
    return width + 20;
}

juce::Rectangle<int> LoudnessLookAndFeel::getTabButtonExtraComponentBounds(
    const juce::TabBarButton& /*button*/, juce::Rectangle<int>& textArea, juce::Component& /*extraComp*/)
{
    const int s = std::min(textArea.getWidth(), 24);
    // The bounds must be taken before textArea is overwritten, since both start from its old
    // position. A text area at (10, 0) of 80 by 20 yields bounds at (10, 2) of 24 by 20 and leaves
    // the caption (33, 1) with 56 by 20. At 24 pixels or less the component takes the full width
    // and the caption gets none.
    const juce::Rectangle<int> bounds(textArea.getX(), textArea.getY() + 2, s, textArea.getHeight());
    textArea = {textArea.getX() + s - 1, textArea.getY() + 1, textArea.getWidth() - s, textArea.getHeight()};
    return bounds;
}

void LoudnessLookAndFeel::createTabTextLayout(juce::TabBarButton& button, float maxWidth, juce::Colour colour,
                                              juce::TextLayout& layout)
{
    juce::Font font = manager->getFont(13.0f);
    // The underline marks keyboard focus on the button itself; passing false leaves out focus held
    // by a child component.
    font.setUnderline(button.hasKeyboardFocus(false));
    juce::AttributedString text;
    text.append(button.getButtonText().trim(), font, colour);
    text.setJustification(juce::Justification::centred);
    // Text wraps at maxWidth, while the huge height means that no line is dropped for lack of
    // room. The colour is stored in the layout, which is why drawTabButton builds one layout for
    // the caption and another for its shadow.
    layout.createLayout(text, maxWidth, 1.0e7f);
}

void LoudnessLookAndFeel::drawTabbedButtonBarBackground(juce::TabbedButtonBar& bar, juce::Graphics& g)
{
    using namespace lookandfeeltabs;
    const bool light = lightScheme;
    const int orientation = bar.getOrientation();
    const TrayGeometry geometry = trayGeometry(bar.getWidth(), bar.getHeight(), orientation);
    const juce::Rectangle<float> r = geometry.tray.toFloat();
    // The corner follows the shorter side until it reaches 6 pixels: a side of 10 gives 4.5, and
    // from about 13.4 upwards the cap applies.
    const float c = std::min(std::min(r.getWidth(), r.getHeight()) * 0.45f, 6.0f);
    // drawTabButton derives its base colour with the same two factors. Keep them equal so the tabs
    // continue to match the tray.
    const juce::Colour k = backgroundColour.darker(light ? 0.055f : 0.28f);
    const int textureKind = light ? TEXTURE_METER : TEXTURE_PANEL;
    const float textureAlpha = (light ? 0.04f : 0.07f) * textureOpacity;

    const juce::Rectangle<float> shadowArea = r.expanded(0.5f);
    // Shadows go down before the tray so that its fill covers their middle. The first has no
    // offset and the second, stronger one is moved down. The cast selects the byte version of
    // withAlpha, where 34 means 34 of 255; the float version expects a fraction.
    drawRoundedShadow(g, shadowArea, c,
                      juce::Colours::black.withAlpha(static_cast<juce::uint8>(light ? 13 : 34)), {},
                      light ? 10.0f : 8.0f, 6);
    drawRoundedShadow(g, shadowArea, c,
                      juce::Colours::black.withAlpha(static_cast<juce::uint8>(light ? 26 : 107)),
                      {0.0f, light ? 1.25f : 1.75f}, light ? 8.0f : 7.0f, 7);

    const juce::Path outer = roundedPath(r, c);
    // In the light scheme the top and bottom are darker than the stop at 45 percent, with the top
    // darkest, which makes the tray look hollow.
    g.setGradientFill(verticalGradient(r, light ? k.darker(0.15f) : recede(k, 0.58f),
                                       light ? k.brighter(0.03f) : standOut(k, 0.07f), 0.45,
                                       light ? k.darker(0.08f) : recede(k, 0.34f)));
    g.fillPath(outer);

    const juce::Rectangle<float> t = geometry.inner.toFloat();
    // A panel of 4 pixels or less in either direction is left out, which also covers the zero
    // sizes trayGeometry can return for a small bar.
    if (t.getWidth() > 4.0f && t.getHeight() > 4.0f)
    {
        const juce::Path inner = roundedPath(t, std::max(c - 1.5f, 1.0f));
        g.setGradientFill(verticalGradient(t, light ? k.darker(0.2f) : recede(k, 0.78f),
                                           light ? k.brighter(0.02f) : standOut(k, 0.05f), 0.42,
                                           light ? k.darker(0.12f) : recede(k, 0.46f)));
        g.fillPath(inner);
        drawClippedTexture(g, *manager, inner, t, textureAlpha, textureKind);
    }
    // This pass covers the whole tray, so the inner panel ends up with the texture twice and the
    // rim with it once.
    drawClippedTexture(g, *manager, outer, r, textureAlpha, textureKind);

    strokePath(g, outer, black(light ? 0.13f : 0.36f), 1.0f);
    drawInnerBevel(g, r, c, black(light ? 0.08f : 0.24f), white(light ? 0.14f : 0.05f));

    // The edge lines come last so that the outline and bevel don't paint over them.
    for (const auto& line : geometry.edge)
    {
        const float alpha = light ? line.lightAlpha : line.darkAlpha;
        g.setColour(line.white ? white(alpha) : black(alpha));
        g.fillRect(line.area);
    }
}

void LoudnessLookAndFeel::drawTabButton(juce::TabBarButton& button, juce::Graphics& g, bool isMouseOver,
                                        bool isMouseDown)
{
    using namespace lookandfeeltabs;
    const bool light = lightScheme;
    const juce::TabbedButtonBar& bar = button.getTabbedButtonBar();
    const int orientation = bar.getOrientation();
    const bool vertical = isVertical(orientation);
    const int idx = button.getIndex();
    const int cur = bar.getCurrentTabIndex();
    const bool current = idx == cur;

    const juce::Rectangle<int> bodyBounds = tabBodyBounds(button.getActiveArea(), orientation);
    const juce::Rectangle<float> body = bodyBounds.toFloat();
    const float x = body.getX(), y = body.getY(), w = body.getWidth(), h = body.getHeight();
    const float c = std::min(std::min(w, h) * 0.45f, 6.0f);

    const bool enabled = button.isEnabled();
    const bool focused = button.hasKeyboardFocus(false);
    // Keyboard focus counts as hovering, so a tab reached by keyboard lights up like one under the
    // mouse. A disabled tab is never hot.
    const bool hot = enabled && (isMouseOver || isMouseDown || focused);

    const juce::Colour accent = light ? roleColour.darker(0.2f) : roleColour;
    const juce::Colour k = backgroundColour.darker(light ? 0.055f : 0.28f);
    juce::Colour fill;
    // The highlight strength e is 1 for the current tab, 0.55 for a hot one and 0 at rest. It
    // selects the drawing branch below and scales its gradient, texture and outlines. Being
    // current wins over being hot.
    float e = 0.0f;
    if (current)
    {
        fill = k.brighter(light ? 0.2f : 0.08f).interpolatedWith(accent, 0.08f);
        e = 1.0f;
    }
    else if (hot)
    {
        fill = k.brighter(light ? 0.06f : 0.03f).interpolatedWith(accent, 0.03f);
        e = 0.55f;
    }
    else
    {
        fill = light ? k.darker(0.01f) : k;
    }
    // The fill keeps 60 percent of its alpha, so 255 becomes 153. This applies to a disabled
    // current tab too.
    if (!enabled)
        fill =
            fill.withAlpha(static_cast<juce::uint8>(std::min(juce::roundToInt(fill.getAlpha() * 0.6f), 255)));
    if (isMouseDown)
        fill = fill.darker(light ? 0.05f : 0.08f);

    const juce::Path path = roundedPath(body, c);

    // Each tab draws the separator on its leading side, so the first tab has none. It goes down
    // before the body is painted.
    if (idx > 0)
    {
        // Both separators touching the current tab are fainter: its own and that of the tab after
        // it. With tab 2 current, tabs 2 and 3 use the low alphas and tabs 1 and 4 the full ones.
        // If no tab is current, cur is -1 and the match would be tab 0, which is already excluded.
        const bool adjacent = current || idx == cur + 1;
        const float blackAlpha = adjacent ? (light ? 0.1f : 0.16f) : (light ? 0.22f : 0.32f);
        const float whiteAlpha = adjacent ? (light ? 0.08f : 0.03f) : (light ? 0.14f : 0.05f);
        const float length = vertical ? std::max(w - 8.0f, 0.0f) : std::max(h - 8.0f, 0.0f);
        if (length > 0.0f)
        {
            g.setColour(black(blackAlpha));
            g.fillRect(vertical ? juce::Rectangle<float>(x + 4.0f, y - 1.0f, length, 1.0f)
                                : juce::Rectangle<float>(x - 1.0f, y + 4.0f, 1.0f, length));
            g.setColour(white(whiteAlpha));
            g.fillRect(vertical ? juce::Rectangle<float>(x + 4.0f, y, length, 1.0f)
                                : juce::Rectangle<float>(x, y + 4.0f, 1.0f, length));
        }
    }

    // A tab at rest is neither current nor hot. It gets the same hollow treatment as the tray:
    // dark outline, and ends darker than the middle in the light scheme.
    if (e <= 0.0f)
    {
        g.setGradientFill(verticalGradient(body, light ? fill.darker(0.16f) : recede(fill, 0.58f),
                                           light ? fill.brighter(0.05f) : standOut(fill, 0.06f), 0.45,
                                           light ? fill.darker(0.1f) : recede(fill, 0.36f)));
        g.fillPath(path);
        drawClippedTexture(g, *manager, path, body, (light ? 0.02f : 0.045f) * textureOpacity,
                           TEXTURE_BACKGROUND);
        strokePath(g, path, black(light ? 0.12f : 0.28f), 1.0f);
        drawInnerBevel(g, body, c, black(light ? 0.08f : 0.18f), white(light ? 0.12f : 0.04f));
    }
    else
    {
        // Every amount here grows with e. In the light scheme the top is brightened by 0.05 for
        // the current tab and 0.032 for a hot one, and the bottom darkened by 0.12 and 0.084, so
        // hot tabs look like a weaker form of the current one.
        const juce::Colour top = light ? fill.brighter(e * 0.04f + 0.01f) : standOut(fill, e * 0.04f + 0.04f);
        const juce::Colour bottom = light ? fill.darker(e * 0.08f + 0.04f) : recede(fill, e * 0.16f + 0.14f);
        const juce::Colour mid =
            fill.interpolatedWith(accent, e * 0.08f + 0.03f).darker(light ? 0.015f : 0.05f);
        // The gradient is slanted: on a body 76 wide it runs from about x + 26 at the top to x +
        // 50 at the bottom.
        juce::ColourGradient gradient(top, x + 0.34f * w, y, bottom, x + 0.66f * w, y + h, false);
        gradient.addColour(0.55, mid);
        g.setGradientFill(gradient);
        g.fillPath(path);
        drawClippedTexture(g, *manager, path, body,
                           (light ? 0.03f : 0.07f) * textureOpacity * (e * 0.65f + 0.35f),
                           TEXTURE_BACKGROUND);
        // A light outline with a dark ring one pixel inside it reverses the order used for a
        // resting tab, which makes this one look raised.
        strokePath(g, path, white((light ? 0.18f : 0.08f) * e), 1.0f);
        const juce::Rectangle<float> inner(x + 1.0f, y + 1.0f, std::max(w - 2.0f, 0.0f),
                                           std::max(h - 2.0f, 0.0f));
        g.setColour(black((light ? 0.14f : 0.28f) * e));
        g.drawRoundedRectangle(inner, std::max(c - 1.0f, 1.0f), 1.0f);

        if (current && enabled)
        {
            const juce::Rectangle<float> gloss(x + 2.0f, y + 2.0f, std::max(w - 4.0f, 0.0f),
                                               std::max(h - 4.0f, 0.0f) * 0.42f);
            const float glossCorner = std::max(c - 2.0f, 1.0f);
            {
                // The inner block restores the clip before the accent strokes, which run along the
                // body edge and would otherwise be cut to the gloss.
                const juce::Graphics::ScopedSaveState state(g);
                g.reduceClipRegion(roundedPath(gloss, glossCorner));
                g.setGradientFill(juce::ColourGradient(white(light ? 0.11f : 0.05f), gloss.getX(),
                                                       gloss.getY(), white(0.0f), gloss.getX(),
                                                       gloss.getBottom(), false));
                g.fillRoundedRectangle(gloss, glossCorner);
            }
            // The wide faint stroke lies under a narrower, stronger one, so the accent fades out
            // at its edges.
            strokePath(g, path, accent.withAlpha(light ? 0.16f : 0.12f), 2.5f);
            strokePath(g, path, accent.withAlpha(light ? 0.38f : 0.3f), 1.5f);

            const juce::Rectangle<float> marker = tabMarkerBounds(bodyBounds, orientation).toFloat();
            // The thickness is fixed at 3, so this test really concerns the length, which shrinks
            // with the body.
            if (marker.getWidth() > 1.0f && marker.getHeight() > 1.0f)
            {
                // The glow adds 2 pixels on both long sides, making it 7 thick, and leaves the
                // ends alone. It is drawn first so the marker stays crisp on top.
                const juce::Rectangle<float> glow =
                    vertical ? marker.withX(marker.getX() - 2.0f).withWidth(marker.getWidth() + 4.0f)
                             : marker.withY(marker.getY() - 2.0f).withHeight(marker.getHeight() + 4.0f);
                g.setColour(accent.withAlpha(static_cast<juce::uint8>(71)));
                g.fillRoundedRectangle(glow, 1.0f);
                g.setColour(accent.withAlpha(static_cast<juce::uint8>(235)));
                g.fillRoundedRectangle(marker, 1.0f);
            }
        }
        else if (hot && enabled)
        {
            strokePath(
                g, path,
                (light ? foregroundColour.darker(0.16f) : foregroundColour).withAlpha(light ? 0.14f : 0.1f),
                1.0f);
        }
    }

    if (focused && enabled)
    {
        g.setColour((light ? foregroundColour.darker(0.15f) : foregroundColour).withAlpha(0.18f));
        // The half-pixel inset keeps a one pixel stroke wholly inside the body.
        g.drawRoundedRectangle({x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f)}, c,
                               1.0f);
    }

    juce::Colour textBase = foregroundColour;
    // Caption opacity is 0.35 when disabled, even for the current tab, then 1 for current, 0.94
    // for hot and 0.82 at rest.
    float factor = 0.35f;
    if (enabled)
    {
        if (current)
        {
            textBase = foregroundColour.interpolatedWith(accent, 0.06f);
            factor = 1.0f;
        }
        else
        {
            factor = hot ? 0.94f : 0.82f;
        }
    }
    if (light && current)
        textBase = textBase.darker(0.05f);
    const juce::Colour textColour = textBase.withAlpha(factor);
    // The shadow takes the opposite tone to the text, black under bright and white under dark. Its
    // alpha follows factor, so a dimmed caption gets a dimmed shadow: at rest in the dark scheme
    // it is 0.82 * 0.48, about 0.39.
    const bool darkShadow = textColour.getPerceivedBrightness() > 0.5f;
    const juce::Colour shadowColour = (darkShadow ? juce::Colours::black : juce::Colours::white)
                                          .withAlpha(factor * (light ? 0.28f : 0.48f));

    const juce::Rectangle<int> textArea = button.getTextArea();
    // Captions are laid out as if horizontal and turned afterwards, so on a vertical bar the
    // height of the text area becomes the line length.
    const auto length = static_cast<float>(vertical ? textArea.getHeight() : textArea.getWidth());
    const auto across = static_cast<float>(vertical ? textArea.getWidth() : textArea.getHeight());
    juce::TextLayout caption, shadow;
    createTabTextLayout(button, length, textColour, caption);
    createTabTextLayout(button, length, shadowColour, shadow);

    // Undoes the transform added below when the function ends.
    const juce::Graphics::ScopedSaveState state(g);
    const auto tx = static_cast<float>(textArea.getX());
    const auto ty = static_cast<float>(textArea.getY());
    juce::Point<float> shadowOffset(0.0f, 1.0f);
    // At the left, text turns a quarter anticlockwise from the bottom left corner and reads
    // upwards; at the right it turns clockwise from the top right corner and reads downwards. The
    // shadow offset is given before rotation, so (-1, 0) and (1, 0) both come out as one pixel
    // down on screen, like (0, 1) on a horizontal bar.
    switch (orientation)
    {
        case juce::TabbedButtonBar::TabsAtLeft:
            g.addTransform(juce::AffineTransform::rotation(-juce::MathConstants<float>::halfPi)
                               .translated(tx, ty + static_cast<float>(textArea.getHeight())));
            shadowOffset = {-1.0f, 0.0f};
            break;
        case juce::TabbedButtonBar::TabsAtRight:
            g.addTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::halfPi)
                               .translated(tx + static_cast<float>(textArea.getWidth()), ty));
            shadowOffset = {1.0f, 0.0f};
            break;
        default:
            g.addTransform(juce::AffineTransform::translation(tx, ty));
            break;
    }
    // The shadow has to be drawn first, or it would cover the caption.
    shadow.draw(g, {shadowOffset.x, shadowOffset.y, length, across});
    caption.draw(g, {0.0f, 0.0f, length, across});
}
} // namespace ryx
