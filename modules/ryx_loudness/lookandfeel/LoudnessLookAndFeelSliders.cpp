// Sliders: linear sliders (groove, track, fill and thumbs), rotary knobs (shadow, ring, arcs, cap,
// pointer and dimple), the glows and shadows they share, the slider layout that keeps knobs clear
// of their text box, and the themed value box.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelDrawing.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
namespace lookandfeelsliders
{
juce::Path roundedRect(juce::Rectangle<float> r, float corner)
{
    juce::Path path;
    path.addRoundedRectangle(r, corner);
    return path;
}

juce::Path ellipse(juce::Rectangle<float> r)
{
    juce::Path path;
    path.addEllipse(r);
    return path;
}

juce::Path arc(juce::Point<float> centre, float radius, float from, float to)
{
    juce::Path path;
    // JUCE measures these angles in radians clockwise from twelve o'clock. The final true starts a
    // new subpath; without it a line would lead from the path's previous position to the start of
    // the arc.
    path.addCentredArc(centre.x, centre.y, radius, radius, 0.0f, from, to, true);
    return path;
}

void outline(juce::Graphics& g, juce::Rectangle<float> r, float corner, juce::Colour colour)
{
    g.setColour(colour);
    g.drawRoundedRectangle(r, corner, 1.0f);
}

void outlineEllipse(juce::Graphics& g, juce::Rectangle<float> r, juce::Colour colour)
{
    g.setColour(colour);
    g.drawEllipse(r, 1.0f);
}

void strokeRound(juce::Graphics& g, const juce::Path& path, float width, juce::Colour colour)
{
    g.setColour(colour);
    // The rounded ends reach half the stroke width beyond the path at both ends.
    g.strokePath(path,
                 juce::PathStrokeType(width, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

bool hasFocusOrMouse(juce::Slider& slider)
{
    // The true includes child components, so typing in the slider's text box also counts as focus.
    return slider.isMouseOverOrDragging() || slider.hasKeyboardFocus(true);
}
} // namespace lookandfeelsliders

namespace
{
namespace lfs = lookandfeelsliders;
namespace slidersdrawing = LoudnessLookAndFeelDrawing;
namespace slidersgeometry = LoudnessWidgetGeometry;
} // namespace

//==================================================================================================
// Shared glows and shadows.

void LoudnessLookAndFeel::drawInnerGlow(juce::Graphics& g, const juce::Path& shape, juce::Colour colour,
                                        float radius, juce::Point<float> offset)
{
    if (radius <= 0.0f)
        return;
    const juce::Graphics::ScopedSaveState state(g);
    // The strokes run along the edge of the shape, and the clip hides their outer half, so the
    // glow only falls inward. The saved state restores the old clip on return.
    g.reduceClipRegion(shape);
    juce::Path copy(shape);
    // Just the stroked copy moves, while the clip stays in place. With {-1, -1} the copy's lower
    // right edge shifts into the shape, so the glow is stronger there and weaker at the upper
    // left.
    if (offset != juce::Point<float>())
        copy.applyTransform(juce::AffineTransform::translation(offset));
    // The three strokes narrow from w to 1 px while their alpha rises. A radius of 2 gives widths
    // 10, 5.5 and 1 with alphas 0.06, 0.17 and 0.28, each multiplied by the alpha of the colour.
    const float w = std::max(5.0f * radius, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        const float width = w + (1.0f - w) * static_cast<float>(i) / 2.0f;
        lfs::strokeRound(g, copy, width,
                         colour.withAlpha((0.06f + 0.11f * static_cast<float>(i)) * colour.getFloatAlpha()));
    }
}

void LoudnessLookAndFeel::drawEllipseShadow(juce::Graphics& g, juce::Rectangle<float> area,
                                            juce::Colour colour, juce::Point<float> offset, float spread,
                                            int steps)
{
    if (area.isEmpty() || spread <= 0.0f || steps <= 0)
        return;
    const float peak = colour.withMultipliedAlpha(0.8f).getFloatAlpha();
    // Layers go from the largest to the smallest and add up towards the middle, with a squared
    // falloff. Five steps give f = 1, 0.75, 0.5, 0.25 and 0, hence 0, 0.0625, 0.25, 0.5625 and 1
    // times the peak. The outermost layer is therefore fully transparent, and the visible shadow
    // ends short of the full spread.
    for (int i = steps - 1; i >= 0; --i)
    {
        // A single step uses f = 0, one ellipse at full strength, and avoids a division by zero.
        const float f = steps > 1 ? static_cast<float>(i) / static_cast<float>(steps - 1) : 0.0f;
        const float d = f * spread;
        const juce::Rectangle<float> layer(area.getX() - d + offset.x, area.getY() - d + offset.y,
                                           std::max(0.0f, area.getWidth() + 2.0f * d),
                                           std::max(0.0f, area.getHeight() + 2.0f * d));
        g.setColour(colour.withAlpha((1.0f - f) * (1.0f - f) * peak));
        g.fillEllipse(layer);
    }
}

void LoudnessLookAndFeel::drawStrokeGlow(juce::Graphics& g, const juce::Path& path,
                                         const juce::PathStrokeType& stroke, juce::Colour colour,
                                         float amount)
{
    if (amount <= 0.0f)
        return;
    const float a = colour.getFloatAlpha();
    const float w0 = stroke.getStrokeThickness();
    // Each pair holds the growth in width per unit of amount and the alpha. A 4 px stroke with
    // amount 2 is drawn at 10.8, 8.2 and 6.2 px, the widest and faintest first.
    const std::pair<float, float> passes[] = {{3.4f, 0.1f}, {2.1f, 0.18f}, {1.1f, 0.26f}};
    for (const auto& [grow, alpha] : passes)
    {
        g.setColour(colour.withAlpha(alpha * a));
        // Joint and end styles are taken over so that the glow follows the rounded ends of the
        // original stroke.
        g.strokePath(path,
                     juce::PathStrokeType(w0 + grow * amount, stroke.getJointStyle(), stroke.getEndStyle()));
    }
}

//==================================================================================================
// Linear sliders.

LoudnessLookAndFeel::SliderPaint LoudnessLookAndFeel::sliderPaint(juce::Slider& slider,
                                                                  bool highlighted) const
{
    // Gathers the colours that the groove, track, fill and thumb have in common, so all parts of
    // one slider fade together when it is disabled.
    SliderPaint p;
    p.enabled = slider.isEnabled();
    p.base = lightScheme ? backgroundColour.brighter(0.6f) : backgroundColour;
    p.accent = foregroundColour.interpolatedWith(roleColour, 0.5f);
    p.role = roleColour;
    if (!p.enabled)
    {
        p.base = p.base.withMultipliedAlpha(0.55f);
        p.accent = p.accent.withMultipliedAlpha(0.35f);
        p.role = p.role.withMultipliedAlpha(0.45f);
        // withAlpha replaces a colour's alpha, which would undo the fading above. Parts that set
        // their own alpha therefore multiply it by p.opacity.
        p.opacity = 0.55f;
    }
    // Stored as passed in, without regard to the enabled state. drawRotarySlider passes false and
    // works out its own highlight.
    p.highlighted = highlighted;
    return p;
}

// Geometry comes first, then the parts are painted from back to front: groove, track, fill,
// thumbs. All of them use one SliderPaint, so the hover state is read once per paint.
void LoudnessLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPos, float minSliderPos, float maxSliderPos,
                                           juce::Slider::SliderStyle style, juce::Slider& slider)
{
    using S = juce::Slider;
    if (style == S::ThreeValueHorizontal || style == S::ThreeValueVertical)
    {
        // The sliders with three values have no themed version and keep the JUCE look.
        LookAndFeel_V4::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                         slider);
        return;
    }
    // Names the horizontal styles and treats the rest as vertical, which covers LinearVertical,
    // LinearBarVertical and TwoValueVertical.
    const bool vertical =
        !(style == S::LinearHorizontal || style == S::LinearBar || style == S::TwoValueHorizontal);
    const auto geometry = slidersgeometry::linearSlider(x, y, width, height, vertical);
    if (!geometry.drawn)
        return;
    const bool twoValue = style == S::TwoValueHorizontal || style == S::TwoValueVertical;
    // A property that was never set is a void var and converts to false.
    const bool minRelative = slider.getProperties()["minRelative"];
    // The fill of a single value runs between this anchor and the thumb. With minRelative it
    // starts at the position of the slider's minimum, otherwise at the position JUCE passed in.
    // Sliders with two values fill between their thumbs and ignore the property.
    const float anchor = (!twoValue && minRelative)
                             ? static_cast<float>(slider.getPositionOfValue(slider.getMinimum()))
                             : minSliderPos;
    const auto fill = twoValue ? slidersgeometry::twoValueFill(geometry, minSliderPos, maxSliderPos)
                               : slidersgeometry::singleValueFill(geometry, sliderPos, anchor);

    const SliderPaint p = sliderPaint(slider, lfs::hasFocusOrMouse(slider));
    drawSliderGroove(g, slider, p, geometry.groove);
    drawSliderTrack(g, p, geometry.track);
    drawSliderFill(g, p, geometry.track, fill);
    if (twoValue)
    {
        drawSliderThumb(g, slider, p, slidersgeometry::linearThumb(geometry, minSliderPos));
        // Drawn second, so the upper thumb covers the lower one where the two meet.
        drawSliderThumb(g, slider, p, slidersgeometry::linearThumb(geometry, maxSliderPos));
    }
    else
    {
        drawSliderThumb(g, slider, p, slidersgeometry::linearThumb(geometry, sliderPos));
    }
}

// The groove is the outermost part: an optional shadow, a gradient body, and a rim made of a
// gradient band between two outlines. The light scheme leaves out the shadow.
void LoudnessLookAndFeel::drawSliderGroove(juce::Graphics& g, juce::Slider& slider, const SliderPaint& p,
                                           juce::Rectangle<float> r)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    if (!lightScheme)
        drawButtonShadow(g, slider, r);
    g.setGradientFill(slidersdrawing::radialGradient(standOut(p.base, 0.15f), {x + 0.18f * w, y + 0.1f * h},
                                                     recede(p.base, 1.1f), {x + w, y + h}, 0.55,
                                                     recede(p.base, 0.55f)));
    g.fillRoundedRectangle(r, 6.0f);

    // The rim takes 12 % of the shorter side, at least 1 px. A groove 20 px high gets 2.4, which
    // leaves the inner corner at 3.6; from about 42 px on, the inner corner would fall below 1 and
    // is held there.
    const float k = std::max(0.12f * std::min(w, h), 1.0f);
    // Moved in by half a pixel, so a 1 px outline centred on this rectangle stays within r.
    const juce::Rectangle<float> o(x + 0.5f, y + 0.5f, std::max(w - 1.0f, 0.0f), std::max(h - 1.0f, 0.0f));
    const auto i = slidersgeometry::inset(o, k);
    const float innerCorner = std::max(6.0f - k, 1.0f);
    juce::Path rim;
    rim.addRoundedRectangle(o, 6.0f);
    rim.addRoundedRectangle(i, innerCorner);
    // With even-odd filling the inner rectangle cuts a hole in the outer one, leaving just the
    // band. Non-zero winding would fill the middle as well, since both run in the same direction.
    rim.setUsingNonZeroWinding(false);
    g.setGradientFill(juce::ColourGradient(standOut(p.base, 0.55f).withAlpha(0.95f),
                                           {o.getX() + 0.2f * o.getWidth(), o.getY() + 0.1f * o.getHeight()},
                                           recede(p.base, 1.25f).withAlpha(0.95f), o.getBottomRight(),
                                           false));
    g.fillPath(rim);
    lfs::outline(g, o, 6.0f, standOut(p.base, 0.6f).withAlpha(p.opacity * 0.45f));
    lfs::outline(g, i, innerCorner, recede(p.base, 1.05f).withAlpha(p.opacity * 0.75f));
}

// The light and dark schemes differ only in the base gradient; outlines, glow and texture follow
// for both. The texture comes last so that it lies over the glow.
void LoudnessLookAndFeel::drawSliderTrack(juce::Graphics& g, const SliderPaint& p, juce::Rectangle<float> r)
{
    const float x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
    // At most half the shorter side, so a thin track gets round ends: 6 px high gives 3, and from
    // 10 px on it stays at 5.
    const float c = std::min(0.5f * std::min(w, h), 5.0f);
    const bool hl = p.highlighted;
    if (lightScheme)
        g.setGradientFill(slidersdrawing::radialGradient(
            recede(p.base, 0.6f), {x + 0.15f * w, y + 0.1f * h}, standOut(p.base, 0.1f),
            {x + 0.5f * w, y + 1.15f * h}, 0.4, p.base.darker(0.15f)));
    else
        g.setGradientFill(
            slidersdrawing::radialGradient(standOut(p.base, hl ? 0.1f : 0.06f), {x + 0.15f * w, y + 0.1f * h},
                                           recede(p.base, hl ? 1.18f : 1.43f), {x + 0.5f * w, y + 1.15f * h},
                                           0.4, recede(p.base, hl ? 0.58f : 0.72f)));
    g.fillRoundedRectangle(r, c);
    // One outline sits half a pixel outside the edge and the next half a pixel inside, a dark and
    // a light line side by side.
    lfs::outline(g, r.expanded(0.5f), c, recede(p.base, 1.35f).withAlpha(p.opacity * (hl ? 0.5f : 0.62f)));
    lfs::outline(g, slidersgeometry::inset(r, 0.5f), c,
                 standOut(p.base, 0.3f).withAlpha(p.opacity * (hl ? 0.2f : 0.12f)));

    // The glow at the state's opacity: the graphics' own opacity does not survive the colour
    // changes of the glow's strokes, so the glow colour carries it.
    if (glowEnabled && hl && p.enabled)
        drawInnerGlow(
            g, lfs::roundedRect(slidersgeometry::inset(r, 0.5f), c),
            foregroundColour.interpolatedWith(backgroundColour, 0.6f).withMultipliedAlpha(p.opacity * 0.55f),
            2.0f, {-1.0f, -1.0f});
    // drawTexture leaves its image fill and opacity set on g; the saved state keeps them from the
    // parts drawn next.
    const juce::Graphics::ScopedSaveState state(g);
    manager->drawTexture(g, r, false, textureOpacity * (hl ? 0.92f : 0.82f), TEXTURE_SLIDER,
                         TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
}

// Takes the track as well as the fill rectangle, because the corner radius and the clip come from
// the track. The fill thus keeps the track's rounding at its ends whatever its length.
void LoudnessLookAndFeel::drawSliderFill(juce::Graphics& g, const SliderPaint& p,
                                         juce::Rectangle<float> track, juce::Rectangle<float> f)
{
    // A fill of 1 px or less in either direction is skipped, so a thumb standing on its anchor
    // shows the bare track.
    if (f.getWidth() <= 1.0f || f.getHeight() <= 1.0f)
        return;
    const bool hl = p.highlighted;
    const float c = std::min(0.5f * std::min(track.getWidth(), track.getHeight()), 4.0f);
    const juce::Colour fillColour = lightScheme ? p.role.interpolatedWith(p.accent, 0.2f)
                                                : p.accent.interpolatedWith(p.role, hl ? 0.28f : 0.18f);
    const juce::Graphics::ScopedSaveState state(g);
    // Stays in force for all that follows, so halo, body, texture and glow cannot leave the
    // rounded track.
    g.reduceClipRegion(lfs::roundedRect(track, c));

    // The halo is 2 px larger than the fill. As the clip already ends at the track, it mainly
    // shows as a soft edge just beyond the end of the fill.
    const auto halo = f.expanded(2.0f).getIntersection(track.expanded(2.0f));
    if (halo.getWidth() > 0.0f && halo.getHeight() > 0.0f)
    {
        g.setColour(fillColour.withAlpha(p.opacity * (hl ? 0.2f : 0.14f)));
        g.fillRoundedRectangle(halo, c);
    }
    const float a = p.opacity * 0.95f;
    g.setGradientFill(slidersdrawing::radialGradient(
        standOut(fillColour, 0.18f).withAlpha(a), f.getTopLeft(), recede(fillColour, 1.1f).withAlpha(a),
        f.getBottomRight(), 0.55, fillColour.interpolatedWith(standOut(p.base, 0.6f), 0.35f).withAlpha(a)));
    g.fillRoundedRectangle(f, c);
    lfs::outline(g, f, c, standOut(fillColour, 0.45f).withAlpha(p.opacity * (hl ? 0.2f : 0.14f)));
    {
        // Nested within the outer saved state, so the glow below starts from the state before the
        // texture while the track clip stays active.
        const juce::Graphics::ScopedSaveState textureState(g);
        manager->drawTexture(g, f, false, textureOpacity * 0.75f, TEXTURE_SLIDER,
                             TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
    }
    if (glowEnabled)
        drawInnerGlow(g, lfs::roundedRect(f, c), foregroundColour.interpolatedWith(backgroundColour, 0.6f),
                      2.0f, {-1.0f, -1.0f});
}

// Drawn once per value by drawLinearSlider. The shorter side m scales the gloss and the grip line,
// so upright and flat thumbs share the same code.
void LoudnessLookAndFeel::drawSliderThumb(juce::Graphics& g, juce::Slider& slider, const SliderPaint& p,
                                          juce::Rectangle<float> t)
{
    const float x = t.getX(), y = t.getY(), w = t.getWidth(), h = t.getHeight();
    const float m = std::min(w, h);
    const float c = std::min(m / 2.0f, 5.0f);
    const bool hl = p.highlighted;
    if (!lightScheme)
        drawButtonShadow(g, slider, t);
    g.setGradientFill(slidersdrawing::radialGradient(standOut(p.base, 0.1f), {x + 0.25f * w, y + 0.1f * h},
                                                     recede(p.base, 1.15f), {x + 0.5f * w, y + h}));
    g.fillRoundedRectangle(t, c);
    lfs::outline(g, t, c, standOut(p.base, 0.4f).withAlpha(p.opacity * 0.16f));

    g.setColour(juce::Colours::white.withAlpha(p.opacity * (p.enabled ? 0.1f : 0.06f)));
    // The gloss is placed towards the upper left and made smaller than the thumb. For a 10 x 20
    // thumb it starts at (1, 0.8) and measures 6.4 x 16.4; the lower bound of 0 guards against
    // negative sizes.
    g.fillRoundedRectangle(
        {x + 0.1f * m, y + 0.08f * m, std::max(w - 0.36f * m, 0.0f), std::max(h - 0.36f * m, 0.0f)},
        std::min(0.35f * m, c));
    lfs::outline(g, slidersgeometry::inset(t, 2.0f), c,
                 p.accent.interpolatedWith(p.role, 0.35f).withAlpha(p.opacity * (hl ? 0.55f : 0.4f)));

    if (p.enabled)
    {
        const float q = 0.3f * m;
        g.setColour(p.accent.withAlpha(p.opacity * (hl ? 0.55f : 0.4f)));
        if (h > w)
            g.fillRect(
                juce::Rectangle<float>(t.getCentreX() - 0.5f, y + q, 1.0f, std::max(h - 2.0f * q, 0.0f)));
        else
            g.fillRect(
                juce::Rectangle<float>(x + q, t.getCentreY() - 0.5f, std::max(w - 2.0f * q, 0.0f), 1.0f));
    }
    {
        const juce::Graphics::ScopedSaveState state(g);
        manager->drawTexture(g, t, false, textureOpacity * 0.85f, TEXTURE_SLIDER,
                             TEXTURE_SHAPE_ROUNDED_RECTANGLE, false);
    }
    if (glowEnabled && hl)
        drawInnerGlow(g, lfs::roundedRect(t, c), foregroundColour.interpolatedWith(backgroundColour, 0.6f),
                      2.0f, {-1.0f, -1.0f});
}

//==================================================================================================
// Rotary sliders.

juce::Rectangle<float> LoudnessLookAndFeel::getKnobFootprint(juce::Rectangle<int> bounds) const
{
    // Uses the same inset and scheme as drawRotarySlider, so the space that getSliderLayout
    // reserves matches the knob that is painted. A change to one has to be made in the other.
    return slidersgeometry::knobFootprint(bounds, knobInset, lightScheme);
}

// Paints the knob as numbered layers from the outside in, each covering part of the one before, so
// their order matters. All radii and rectangles come from one knob geometry and scale with its
// radius r.
void LoudnessLookAndFeel::drawRotarySlider(juce::Graphics& g, int x, int y, int width, int height,
                                           float sliderPosProportional, float rotaryStartAngle,
                                           float rotaryEndAngle, juce::Slider& slider)
{
    const bool light = lightScheme;
    const auto k = slidersgeometry::knob({x, y, width, height}, knobInset, light);
    if (k.side <= 0.0f)
        return; // no room for a knob inside the inset
    // The highlight is passed as false because hl below also requires the slider to be enabled.
    const SliderPaint p = sliderPaint(slider, false);
    const bool enabled = p.enabled;
    const bool hl = enabled && lfs::hasFocusOrMouse(slider);
    const juce::Colour base = p.base;
    const float r = k.radius;
    const auto c = k.centre;
    const float cx = c.x, cy = c.y;
    // The angle of the current value, in radians clockwise from the top. With a start of 1.2 pi,
    // an end of 2.8 pi and a position of 0.5 it is 2 pi, which points straight up.
    const float v = rotaryStartAngle + sliderPosProportional * (rotaryEndAngle - rotaryStartAngle);
    const float sweep = rotaryEndAngle - rotaryStartAngle;

    // 1. Shadow.
    const juce::Colour shadow =
        juce::Colours::black.withAlpha(enabled ? (light ? 0.08f : 0.42f) : (light ? 0.03f : 0.26f));
    // A wide, faint shadow around the knob comes first, then a stronger one moved down by
    // shadowDrop. On a dark scheme the first has 0.42 x 0.45 = 0.189 alpha when enabled.
    drawEllipseShadow(g, k.knob, shadow.withMultipliedAlpha(light ? 0.16f : 0.45f), {}, k.shadowWideSpread,
                      5);
    drawEllipseShadow(g, k.knob, shadow, {0.0f, k.shadowDrop}, k.shadowSpread, 7);

    // 2. Body.
    const juce::Point<float> bodyCentre(cx - 0.3f * r, cy - 0.4f * r), bodyEdge(cx, cy + 0.75f * r);
    // The gradient's centre lies up and to the left of the knob's. The schemes shade in opposite
    // directions: the light body brightens towards its edge, the dark one recedes.
    if (light)
        g.setGradientFill(
            slidersdrawing::radialGradient(base.darker(0.035f), bodyCentre, base.brighter(0.05f), bodyEdge));
    else
        g.setGradientFill(slidersdrawing::radialGradient(
            standOut(base, 0.15f), bodyCentre, recede(base, 1.1f), bodyEdge, 0.55, recede(base, 0.55f)));
    g.fillEllipse(k.knob);
    if (light)
        lfs::outlineEllipse(g, k.knob, base.darker(0.1f).withAlpha(0.11f));

    // 3. Ring.
    juce::Path ring;
    ring.addEllipse(k.s1);
    ring.addEllipse(k.s2);
    // Even-odd filling leaves just the band between the two ellipses.
    ring.setUsingNonZeroWinding(false);
    g.setGradientFill(juce::ColourGradient(
        light ? juce::Colours::white.withAlpha(0.68f) : standOut(base, 0.65f).withAlpha(0.95f),
        {cx - 0.5f * r, cy - 0.7f * r},
        light ? base.darker(0.12f).withAlpha(0.46f) : recede(base, 1.35f).withAlpha(0.95f),
        {cx + 0.5f * r, cy + 0.8f * r}, false));
    g.fillPath(ring);
    lfs::outlineEllipse(g, k.s1,
                        light ? base.darker(0.1f).withAlpha(0.1f) : standOut(base, 0.6f).withAlpha(0.55f));
    lfs::outlineEllipse(g, k.s2,
                        light ? base.darker(0.15f).withAlpha(0.14f) : recede(base, 1.25f).withAlpha(0.8f));

    // 4. Track arc.
    const float w = k.arcWidth;
    // Both ends are pulled in by the same margin, so the track arc is shorter than the full sweep,
    // while the pointer still uses the whole range.
    const float a0 = rotaryStartAngle + k.arcMargin, a1 = rotaryEndAngle - k.arcMargin;
    const juce::Path track = lfs::arc(c, k.arcRadius, a0, a1);
    lfs::strokeRound(g, track, w,
                     light ? base.darker(0.12f).withAlpha(0.22f) : recede(base, 1.25f).withAlpha(0.92f));
    // A thin, lighter line down the middle of the track, left out on knobs with a radius of 20 px
    // or less.
    if (!light && r > 20.0f)
        lfs::strokeRound(g, track, 0.4f * w, standOut(base, 0.2f).withAlpha(0.15f));

    // 5. Value arc.
    const float vc = std::min(std::max(v, a0), a1);
    // vc is the value angle held within the shortened track, so the coloured arc cannot run past
    // it. Arcs shorter than a 400th of the sweep are skipped; for a sweep of 1.6 pi that is about
    // 0.0126 radians. Otherwise the rounded ends would leave a dot at the minimum.
    if (vc > a0 + sweep / 400.0f)
    {
        const juce::Path value = lfs::arc(c, k.arcRadius, a0, vc);
        juce::Colour colour = hl ? p.role : p.accent;
        if (light)
            colour = colour.darker(0.07f);
        // Two wider, fainter strokes go under the main one as a soft edge: an arc width of 4 gives
        // 7.4 and 5 px beneath the 4 px line.
        lfs::strokeRound(g, value, 1.85f * w, colour.withAlpha(hl ? 0.32f : 0.18f));
        lfs::strokeRound(g, value, 1.25f * w, colour.withAlpha(hl ? 0.51f : 0.28f));
        lfs::strokeRound(g, value, w,
                         light ? colour.withAlpha(0.95f)
                               : colour.interpolatedWith(standOut(base, 0.6f), 0.35f).withAlpha(0.95f));
        // The glow gets the same arc and rounded ends as the value line, and grows by 0.55 of its
        // width but by no less than 1 px.
        if (glowEnabled)
            drawStrokeGlow(
                g, value,
                juce::PathStrokeType(w, juce::PathStrokeType::curved, juce::PathStrokeType::rounded),
                foregroundColour.interpolatedWith(backgroundColour, 0.6f), std::max(0.55f * w, 1.0f));
    }

    // 6. Cap.
    const juce::Point<float> capCentre(cx - 0.18f * r, cy - 0.28f * r), capEdge(cx, cy + 0.65f * r);
    // The cap's shading in the light scheme runs against that of the body, bright near the centre
    // and darker at the edge, which sets the two apart.
    if (light)
        g.setGradientFill(
            slidersdrawing::radialGradient(base.brighter(0.07f), capCentre, base.darker(0.035f), capEdge));
    else
        g.setGradientFill(slidersdrawing::radialGradient(
            standOut(base, 0.08f), capCentre, recede(base, 1.25f), capEdge, 0.4, recede(base, 0.6f)));
    g.fillEllipse(k.s3);
    if (!light && k.side > 60.0f)
    {
        g.setColour(base.brighter(0.1f).withAlpha(0.03f));
        // Faint concentric rings, 2 px apart, for larger knobs on a dark scheme. With r = 40 the
        // radii run from 9.6 up to 35.6, the last one below 36.
        for (float rr = 0.19f * r + 2.0f; rr < 0.9f * r; rr += 2.0f)
            g.drawEllipse(cx - rr, cy - rr, 2.0f * rr, 2.0f * rr, 1.0f);
    }
    // The first two outlines lie just outside the cap, at 1 and 1.6 px for r = 40, dark then
    // light; the third follows its edge.
    lfs::outlineEllipse(g, k.s3.expanded(0.025f * r), recede(base, 1.35f).withAlpha(0.7f));
    lfs::outlineEllipse(g, k.s3.expanded(0.04f * r), standOut(base, 0.3f).withAlpha(0.18f));
    lfs::outlineEllipse(g, k.s3, standOut(base, 0.3f).withAlpha(0.16f));
    {
        const juce::Graphics::ScopedSaveState state(g);
        // The final true scales the texture to cover the cap, where the linear sliders let it tile
        // at its own size.
        manager->drawTexture(g, k.s3, false, textureOpacity, TEXTURE_SLIDER, TEXTURE_SHAPE_ELLIPSE, true);
    }

    // 7. Pointer.
    if (enabled)
    {
        // This block is for enabled knobs only, so a disabled one shows no pointer. The full sweep
        // is passed in, not the shortened track.
        const auto pointer = slidersgeometry::knobPointer(k, sweep);
        juce::Colour colour = hl ? p.role : p.accent;
        if (light)
            colour = colour.darker(0.12f);
        if (r < 50.0f)
        {
            // d is the middle of the pointer. The value angle counts from the top, but cos and sin
            // count from the right, hence the quarter turn: v = 2 pi gives cos 0 and sin -1, a
            // point straight above the centre, as y grows downwards.
            const juce::Point<float> d(cx + pointer.radius * std::cos(v - juce::MathConstants<float>::halfPi),
                                       cy +
                                           pointer.radius * std::sin(v - juce::MathConstants<float>::halfPi));
            juce::Point<float> u = d - c;
            const float length = u.getDistanceFromOrigin();
            // Scaled to length 1 so the gradient's reach depends on r alone. The check avoids
            // dividing by zero when d falls on the centre.
            if (length > 0.0001f)
                u /= length;
            g.setGradientFill(slidersdrawing::radialGradient(colour.withAlpha(hl ? 0.51f : 0.32f), d,
                                                             juce::Colours::transparentBlack,
                                                             d + u * (r / 4.0f)));
            // The spot has a radius of 0.21 r and the gradient fades out at 0.25 r, so a trace of
            // colour remains at its edge: with r = 40 that is 8.4 px against 10.
            g.fillEllipse(juce::Rectangle<float>(0.42f * r, 0.42f * r).withCentre(d));
        }
        // The pointer is a short arc centred on v, not a straight line. It uses the unclamped
        // angle, so at the minimum and maximum it can stand beyond the ends of the value arc.
        const juce::Path path = lfs::arc(c, pointer.radius, v - pointer.halfSpan, v + pointer.halfSpan);
        lfs::strokeRound(g, path, 1.55f * pointer.width, colour.withAlpha(hl ? 0.56f : 0.3f));
        lfs::strokeRound(g, path, pointer.width, colour.withAlpha(0.95f));
    }

    // 8. Dimple.
    const juce::Point<float> dimpleCentre(cx - 0.12f * r, cy - 0.16f * r), dimpleEdge(cx, cy + 0.35f * r);
    g.setGradientFill(light ? slidersdrawing::radialGradient(base.brighter(0.04f), dimpleCentre,
                                                             base.darker(0.1f), dimpleEdge)
                            : slidersdrawing::radialGradient(standOut(base, 0.1f), dimpleCentre,
                                                             recede(base, 1.15f), dimpleEdge));
    g.fillEllipse(k.s4);
    lfs::outlineEllipse(g, k.s4,
                        light ? base.darker(0.16f).withAlpha(0.14f) : standOut(base, 0.4f).withAlpha(0.18f));
    // The highlight is smaller than the dimple by 0.36 r and never negative. It sits closer to the
    // upper left and fades to transparent towards its lower right.
    const float spotSize = std::max(k.s4.getWidth() - 0.36f * r, 0.0f);
    const juce::Rectangle<float> spot(k.s4.getX() + 0.11f * r, k.s4.getY() + 0.08f * r, spotSize, spotSize);
    g.setGradientFill(juce::ColourGradient(
        juce::Colours::white.withAlpha(enabled ? (light ? 0.55f : 0.12f) : 0.06f), spot.getTopLeft(),
        juce::Colours::white.withAlpha(0.0f), spot.getBottomRight(), false));
    g.fillEllipse(spot);
    {
        // Keeps the texture's fill and opacity away from the glow that follows.
        const juce::Graphics::ScopedSaveState state(g);
        manager->drawTexture(g, k.s4, false, textureOpacity, TEXTURE_SLIDER, TEXTURE_SHAPE_ELLIPSE, true);
    }
    if (glowEnabled && hl)
        drawInnerGlow(g, lfs::ellipse(k.s4), foregroundColour.interpolatedWith(backgroundColour, 0.4f), 2.0f,
                      {-1.0f, -1.0f});
}

//==================================================================================================
// Layout and value box.

juce::Slider::SliderLayout LoudnessLookAndFeel::getSliderLayout(juce::Slider& slider)
{
    const bool condensed = slider.getProperties()["condensed"];
    // JUCE's standard layout is the starting point; the geometry helpers adjust it for the
    // slider's style.
    const auto base = LookAndFeel_V2::getSliderLayout(slider);
    const auto style = slider.getSliderStyle();
    // The callback lets the layout ask how much room a knob would take in a given rectangle, by
    // the same rule that painting uses. The condensed property has no effect on rotary sliders.
    if (slidersgeometry::isRotary(style))
        return slidersgeometry::rotarySliderLayout(base, slider.getTextBoxPosition(),
                                                   [this](juce::Rectangle<int> r)
                                                   { return getKnobFootprint(r); });
    return slidersgeometry::linearSliderLayout(base, style, slider.getWidth(), slider.getHeight(), condensed);
}

juce::Label* LoudnessLookAndFeel::createSliderTextBox(juce::Slider& slider)
{
    auto* label = LookAndFeel_V4::createSliderTextBox(slider);
    // The text takes the look and feel's colour whenever it paints instead of the copy JUCE
    // gave it here, so a box made before a theme change shows the new theme's text colour (the
    // same colour as the slider's text-box colour of this look and feel). A colour the slider
    // sets for itself stays.
    if (!slider.isColourSpecified(juce::Slider::textBoxTextColourId))
    {
        // Both ids have to go: the first colours the label at rest, the second the editor that
        // appears while typing.
        label->removeColour(juce::Label::textColourId);
        label->removeColour(juce::TextEditor::textColourId);
    }
    label->setJustificationType(juce::Justification::centred);
    label->setFont(manager->getFont(13.0f));
    // Uses this look and feel's own role, so the value box matches its slider. The slider owns the
    // returned label.
    manager->applyLookAndFeel(role, label);
    label->getProperties().set("themed", true);
    return label;
}
} // namespace ryx
