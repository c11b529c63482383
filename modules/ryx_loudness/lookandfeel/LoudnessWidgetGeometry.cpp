/*
 * Works out where the parts of widgets go, as plain arithmetic on sizes and states, without
 * drawing anything or keeping state between calls. Painting code passes in a component's size and
 * gets back rectangles, corner sizes or paths. Results build on each other: bodyBounds gives the
 * base of a text field, linearSlider the band that linearThumb and the fill functions need, knob
 * the circles behind knobFootprint and knobPointer, and groupOutline the measures for
 * groupOutlinePath. Sizes are mostly clamped at zero, so tiny components give empty parts instead
 * of negative ones.
 */
#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <algorithm>
#include <cmath>

namespace ryx::LoudnessWidgetGeometry
{
namespace
{
using Rect = juce::Rectangle<float>;

float widgetGeometryNonNegative(float v) noexcept
{
    return std::max(v, 0.0f);
}
} // namespace

float roundHalfEven(float x) noexcept
{
    return std::nearbyint(x); // the default rounding mode rounds halves to even
}

juce::Rectangle<float> roundedToPixels(juce::Rectangle<float> r) noexcept
{
    return {roundHalfEven(r.getX()), roundHalfEven(r.getY()), roundHalfEven(r.getWidth()),
            roundHalfEven(r.getHeight())};
}

// The corner moves by the full amount even when the size runs out: a rectangle 3 wide inset by 2
// starts 2 further right and has width 0.
juce::Rectangle<float> inset(juce::Rectangle<float> r, float amount) noexcept
{
    return {r.getX() + amount, r.getY() + amount, widgetGeometryNonNegative(r.getWidth() - 2.0f * amount),
            widgetGeometryNonNegative(r.getHeight() - 2.0f * amount)};
}

//==================================================================================================

bool isOffText(const juce::String& text)
{
    // Case is ignored but the whole text must match, so "Out" means off and "Output" does not.
    // Empty text counts as off too.
    const juce::String lower = text.toLowerCase();
    for (const char* word : {"off", "byp", "bypass", "out", "disabled", "none"})
        if (lower == word)
            return true;
    return text.isEmpty();
}

bool isButtonOn(bool toggleable, bool toggleState, const juce::String& text)
{
    return toggleable ? toggleState : !isOffText(text);
}

juce::Rectangle<float> bodyBounds(int width, int height) noexcept
{
    return {0.0f, 0.0f, static_cast<float>(std::max(0, width - 1)),
            static_cast<float>(std::max(0, height - 1))};
}

// A corner is rounded only when neither of its two sides is joined to a neighbour: with left set,
// both left corners turn square and the right ones stay round.
Corners cornersFor(bool left, bool right, bool top, bool bottom) noexcept
{
    return {!(left || top), !(right || top), !(left || bottom), !(right || bottom)};
}

juce::Path roundedPath(juce::Rectangle<float> r, float corner, Corners corners)
{
    juce::Path path;
    path.addRoundedRectangle(r.getX(), r.getY(), r.getWidth(), r.getHeight(), corner, corner, corners.topLeft,
                             corners.topRight, corners.bottomLeft, corners.bottomRight);
    return path;
}

// Both bars share the centre line one pixel above the bottom: the first runs from 3 above to 1
// below the edge, the second from 2 above down to it, so the taller one shows as a rim around the
// other.
std::array<juce::Rectangle<float>, 2> plainOnIndicator(juce::Rectangle<float> b) noexcept
{
    const float w = widgetGeometryNonNegative(b.getWidth() - 12.0f);
    return {Rect(b.getX() + 6.0f, b.getBottom() - 3.0f, w, 4.0f),
            Rect(b.getX() + 6.0f, b.getBottom() - 2.0f, w, 2.0f)};
}

SegmentBar segmentOnBar(juce::Rectangle<float> b, bool joinedHorizontally, bool joinedVertically) noexcept
{
    SegmentBar s;
    if (joinedVertically && !joinedHorizontally)
        s.bar = {b.getRight() - 3.0f, b.getY() + 6.0f, 3.0f,
                 widgetGeometryNonNegative(b.getHeight() - 12.0f)};
    else
        s.bar = {b.getX() + 6.0f, b.getBottom() - 3.0f, widgetGeometryNonNegative(b.getWidth() - 12.0f),
                 3.0f};
    s.halo = {s.bar.getX(), s.bar.getY() - 2.0f, s.bar.getWidth(), s.bar.getHeight() + 4.0f};
    s.drawn = s.bar.getWidth() > 1.0f && s.bar.getHeight() > 1.0f;
    return s;
}

LevelerGeometry leveler(juce::Rectangle<float> b, bool down) noexcept
{
    LevelerGeometry l;
    const float x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    // For a body of 100 x 30 the corner is 6 (10.5 capped) and the margin m 3.6. The window is
    // then 92.8 x 23.88 and, after losing half a pixel at top and bottom, 22.88 high, with a
    // corner of 4.
    l.corner = std::min(std::min(w, h) * 0.35f, 6.0f);
    const float m = juce::jlimit(2.0f, 5.0f, std::min(w, h) * 0.12f);
    Rect v(x + m, y + 0.85f * m, widgetGeometryNonNegative(w - 2.0f * m),
           widgetGeometryNonNegative(h - 1.7f * m));
    if (v.getHeight() > 6.0f)
        v = {v.getX(), v.getY() + 0.5f, v.getWidth(), widgetGeometryNonNegative(v.getHeight() - 1.0f)};
    if (down)
        v.translate(0.0f, 1.0f);
    l.window = v;
    l.windowCorner = std::min(v.getHeight() * 0.45f, std::max(1.0f, l.corner - 2.0f));
    return l;
}

float levelerFontHeight(juce::Rectangle<float> window) noexcept
{
    return juce::jlimit(10.0f, 18.0f, window.getHeight() * 0.62f);
}

juce::Rectangle<float> levelerTextArea(juce::Rectangle<float> v) noexcept
{
    const float kx = std::max(4.0f, 0.06f * v.getWidth());
    const float ky = std::max(2.0f, 0.16f * v.getHeight());
    return {v.getX() + kx, v.getY() + ky, widgetGeometryNonNegative(v.getWidth() - 2.0f * kx),
            widgetGeometryNonNegative(v.getHeight() - 2.0f * ky)};
}

ComboBodyGeometry comboBody(juce::Rectangle<float> bounds, float s) noexcept
{
    ComboBodyGeometry c;
    c.bounds = roundedToPixels(bounds);
    // Rounding halves to even makes the half-pixel inset depend on the position: a left edge of 4
    // gives 4.5 and stays 4, one of 5 gives 5.5 and becomes 6.
    c.body = roundedToPixels({c.bounds.getX() + 0.5f, c.bounds.getY() + 0.5f,
                              widgetGeometryNonNegative(c.bounds.getWidth() - 1.0f),
                              widgetGeometryNonNegative(c.bounds.getHeight() - 1.0f)});
    const float ax = roundHalfEven(c.body.getRight() - 20.0f);
    const float ay = c.body.getY() + (c.body.getHeight() - s) * 0.5f;
    c.arrows = {
        Rect(ax + 1.5f, ay + 1.5f, widgetGeometryNonNegative(s - 3.0f), widgetGeometryNonNegative(s - 3.0f)),
        Rect(ax + 2.5f, ay + 2.5f, widgetGeometryNonNegative(s - 5.0f), widgetGeometryNonNegative(s - 5.0f))};
    return c;
}

ArrowTriangles upDownArrows(juce::Rectangle<float> area) noexcept
{
    const float cx = area.getCentreX(), cy = area.getCentreY();
    // Each triangle is th high and starts one pixel from the middle, which leaves a gap of 2. An
    // area 12 high gives th 5 and a base of 5, with the tips on the upper and lower edge.
    const float th = area.getHeight() / 2.0f - 1.0f;
    const float hb = th / 2.0f;
    using P = juce::Point<float>;
    return {{P(cx, cy - 1.0f - th), P(cx - hb, cy - 1.0f), P(cx + hb, cy - 1.0f)},
            {P(cx, cy + 1.0f + th), P(cx - hb, cy + 1.0f), P(cx + hb, cy + 1.0f)}};
}

// Equals comboTextBounds less a border of 5 at each side and 1 above and below, raised by one
// pixel as in drawLabel. For 100 x 24 that is x 7, y 1, 70 x 20. Change one of the two and the
// other has to follow.
juce::Rectangle<float> comboButtonTextArea(int width, int height) noexcept
{
    return {7.0f, 1.0f, static_cast<float>(std::max(0, std::max(1, width - 20) - 10)),
            static_cast<float>(std::max(0, std::max(1, height - 2) - 2))};
}

juce::Rectangle<int> standardButtonTextArea(int width, int height, float fontHeight, bool connectedLeft,
                                            bool connectedRight, bool symbolic) noexcept
{
    // The vertical indent is 30 percent of the height up to 4, and twice its rounded value does
    // not exceed the height. The sides use 60 percent of the font height, at most 5, or 3 where a
    // neighbour is joined: font height 13 gives 8, so 5 counts.
    const int yIndent = std::min(4, juce::roundToInt(0.3f * static_cast<float>(height)));
    const int f = juce::roundToInt(fontHeight * 0.6f);
    const int leftIndent = std::min(f, connectedLeft ? 3 : 5);
    const int rightIndent = std::min(f, connectedRight ? 3 : 5);
    const int textWidth = width - leftIndent - rightIndent;
    return {leftIndent - 1, yIndent + (symbolic ? 1 : 0), std::max(textWidth, 0), height - 2 * yIndent};
}

//==================================================================================================

ToggleLayout toggleLayout(int width, int height, float boxSize) noexcept
{
    const float s = 1.1f * boxSize;
    const float tx = roundHalfEven(s) + 14.0f;
    return {Rect(6.0f, static_cast<float>(juce::roundToInt((static_cast<float>(height) - s) * 0.5f)), s, s),
            Rect(tx, -1.0f,
                 widgetGeometryNonNegative(widgetGeometryNonNegative(static_cast<float>(width) - tx) - 2.0f),
                 static_cast<float>(height))};
}

std::array<juce::Rectangle<float>, 2> toggleOnIndicator(juce::Rectangle<float> b) noexcept
{
    const float w = widgetGeometryNonNegative(b.getWidth() - 20.0f);
    return {Rect(b.getX() + 10.0f, b.getBottom() - 5.0f, w, 7.0f),
            Rect(b.getX() + 10.0f, b.getBottom() - 3.0f, w, 3.0f)};
}

TickBoxGeometry tickBox(float x, float y, float w, float h, bool down) noexcept
{
    TickBoxGeometry t;
    // Each part is derived from an earlier one. A box of 20 x 20 at 0 gives corner 6, a well of 16
    // x 16 at 2 and a check area of 8 x 8 at 6, with the tick going through (7.44, 10), (9.36,
    // 12.24) and (12.88, 7.76).
    t.box = roundedToPixels({x, y, w, h});
    const float m = std::min(t.box.getWidth(), t.box.getHeight());
    t.corner = std::min(0.35f * m, 6.0f);
    t.well = roundedToPixels(inset(t.box, 2.0f));
    // The shift has to come here: check, glare and bar are computed from the well and so move with
    // it, while the box stays put.
    if (down)
        t.well.translate(1.0f, 1.0f);
    t.wellCorner = std::max(1.0f, t.corner - 2.0f);
    const Rect& v = t.well;
    t.check = roundedToPixels(inset(v, 4.0f));
    const Rect& c = t.check;
    t.checkPoints = {juce::Point<float>(c.getX() + 0.18f * c.getWidth(), c.getY() + 0.5f * c.getHeight()),
                     juce::Point<float>(c.getX() + 0.42f * c.getWidth(), c.getY() + 0.78f * c.getHeight()),
                     juce::Point<float>(c.getX() + 0.86f * c.getWidth(), c.getY() + 0.22f * c.getHeight())};
    const float e = 0.2f * m;
    t.glare = roundedToPixels({v.getX() + e, v.getY() + e - 0.05f * m,
                               0.55f * widgetGeometryNonNegative(v.getWidth() - 2.0f * e),
                               0.4f * widgetGeometryNonNegative(v.getHeight() - 2.0f * e)});
    const float bw = widgetGeometryNonNegative(v.getWidth() - 4.0f);
    t.bar = {Rect(v.getX() + 2.0f, v.getBottom() - 4.0f, bw, 4.0f),
             Rect(v.getX() + 2.0f, v.getBottom() - 3.0f, bw, 2.0f)};
    return t;
}

//==================================================================================================

LinearSliderGeometry linearSlider(int xi, int yi, int wi, int hi, bool vertical) noexcept
{
    LinearSliderGeometry g;
    g.vertical = vertical;
    // A horizontal slider under 21 pixels returns before drawn is set, so callers have to look at
    // that field before using the other measures. Vertical ones have no such limit.
    if (!vertical && wi < 21)
        return g;
    g.drawn = true;
    const auto x = static_cast<float>(xi), y = static_cast<float>(yi);
    const auto w = static_cast<float>(wi), h = static_cast<float>(hi);
    float b0 = vertical ? x - 1.0f : y - 2.0f;
    float s0 = vertical ? w : h;
    // Wide sliders keep a band of at most 28 pixels, centred: a horizontal one at y 0 with height
    // 40 starts at -2 + 6 = 4. Its groove is then 16 across, the track 11 and fillInset 0.28 * 11
    // = 3.08.
    if (s0 > 28.0f)
    {
        b0 += (s0 - 28.0f) / 2.0f;
        s0 = 28.0f;
    }
    g.bandStart = b0;
    g.bandSize = s0;
    // The groove runs 8 pixels past both ends, because the thumb is 12 long around its position
    // and would otherwise stick out by 6 at the extremes.
    g.groove = vertical ? Rect(b0 + 8.0f, y - 8.0f, widgetGeometryNonNegative(s0 - 14.0f), h + 16.0f)
                        : Rect(x - 8.0f, b0 + 7.0f, w + 16.0f, widgetGeometryNonNegative(s0 - 12.0f));
    g.track = inset(g.groove, 2.5f);
    g.fillInset = juce::jlimit(1.0f, 6.0f, 0.28f * std::min(g.track.getWidth(), g.track.getHeight()));
    return g;
}

juce::Rectangle<float> linearThumb(const LinearSliderGeometry& g, float p) noexcept
{
    const float across = widgetGeometryNonNegative(g.bandSize - 4.0f);
    return g.vertical ? Rect(g.bandStart + 3.0f, p - 6.0f, across, 12.0f)
                      : Rect(p - 6.0f, g.bandStart + 3.0f, 12.0f, across);
}

namespace
{
Rect widgetGeometryAlongTrack(const LinearSliderGeometry& g, float start, float length) noexcept
{
    return g.vertical ? Rect(g.track.getX(), start, g.track.getWidth(), length)
                      : Rect(start, g.track.getY(), length, g.track.getHeight());
}
} // namespace

juce::Rectangle<float> singleValueFill(const LinearSliderGeometry& g, float position, float anchor) noexcept
{
    const float lo = std::min(position, anchor);
    // A fill longer than fillInset gives that much up at the end with the larger coordinate: from
    // anchor 20 to position 80 with inset 3 it starts at 20 and is 57 long. Shorter fills are left
    // whole so that small values remain visible.
    float length = widgetGeometryNonNegative(std::abs(position - anchor));
    if (length > g.fillInset)
        length = widgetGeometryNonNegative(length - g.fillInset);
    return widgetGeometryAlongTrack(g, lo, length);
}

juce::Rectangle<float> twoValueFill(const LinearSliderGeometry& g, float minPosition,
                                    float maxPosition) noexcept
{
    const float start = std::min(minPosition, maxPosition);
    // On a vertical slider the minimum sits lower and has the larger y, hence the swapped
    // difference. Crossed positions give length 0 and end in the empty rectangle below.
    const float length =
        widgetGeometryNonNegative(g.vertical ? minPosition - maxPosition : maxPosition - minPosition);
    Rect f = widgetGeometryAlongTrack(g, start, length).getIntersection(g.track);
    if (f.isEmpty())
        return {};
    const float along = g.vertical ? f.getHeight() : f.getWidth();
    // The inset comes off both ends, so the fill must be longer than twice that: 20 to 80 with
    // inset 3 becomes 23 to 77.
    if (along > 2.0f * g.fillInset)
    {
        if (g.vertical)
            f = f.reduced(0.0f, g.fillInset);
        else
            f = f.reduced(g.fillInset, 0.0f);
    }
    return f;
}

//==================================================================================================

KnobGeometry knob(juce::Rectangle<int> bounds, float knobInset, bool light) noexcept
{
    KnobGeometry k;
    const Rect b = bounds.toFloat();
    const float w = widgetGeometryNonNegative(b.getWidth() - 2.0f * knobInset);
    const float h = widgetGeometryNonNegative(b.getHeight() - 2.0f * knobInset);
    // The knob is a square with the shorter side, centred in what the inset leaves: 100 x 80 with
    // inset 10 gives side 60 at (20, 10) and radius 30. The circles s1 to s4 then lie 0.9, 3.45,
    // 5.7 and 12.9 pixels inside it.
    k.side = std::min(w, h);
    k.knob = {b.getX() + knobInset + (w - k.side) / 2.0f, b.getY() + knobInset + (h - k.side) / 2.0f, k.side,
              k.side};
    k.radius = k.side / 2.0f;
    k.centre = k.knob.getCentre();
    const float r = k.radius;
    k.ring = std::max(0.085f * r, 1.0f);
    k.s1 = inset(k.knob, 0.03f * r);
    k.s2 = inset(k.knob, 0.03f * r + k.ring);
    k.s3 = inset(k.knob, 0.19f * r);
    k.s4 = inset(k.knob, 0.43f * r);
    k.arcRadius = k.s2.getWidth() / 2.0f + 0.18f * k.ring;
    k.arcWidth = std::max(0.065f * r, 2.0f);
    k.arcMargin = k.arcRadius > 0.0f ? 0.55f * k.arcWidth / k.arcRadius : 0.0f;
    k.shadowSpread = juce::jlimit(3.0f, 18.0f, r * (light ? 0.08f : 0.12f));
    k.shadowDrop = r * (light ? 0.045f : 0.07f);
    k.shadowWideSpread = k.shadowSpread * (light ? 1.5f : 0.65f);
    return k;
}

juce::Rectangle<float> knobFootprint(juce::Rectangle<int> bounds, float knobInset, bool light) noexcept
{
    const KnobGeometry k = knob(bounds, knobInset, light);
    if (k.radius <= 0.0f)
        return k.knob;
    const float kk = k.shadowSpread, d = k.shadowDrop, s = k.shadowWideSpread;
    // The first shadow is shifted down by d, so it reaches less far up and further down; the
    // second is not shifted. The larger reach counts on each side: in the dark scheme radius 30
    // gives 3.6 at the sides, 2.34 above and 5.7 below.
    const float l = std::max(kk, s), t = std::max(kk - d, s), b = std::max(kk + d, s);
    return {k.knob.getX() - l, k.knob.getY() - t, k.side + 2.0f * l, k.side + t + b};
}

KnobPointer knobPointer(const KnobGeometry& k, float sweep) noexcept
{
    return {k.s3.getWidth() / 2.0f - 0.055f * k.radius, std::max(0.055f * k.radius, 1.0f),
            std::max(0.02f, sweep / 120.0f)};
}

//==================================================================================================

bool isRotary(juce::Slider::SliderStyle style) noexcept
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag ||
           style == juce::Slider::RotaryVerticalDrag || style == juce::Slider::RotaryHorizontalVerticalDrag;
}

juce::Slider::SliderLayout linearSliderLayout(juce::Slider::SliderLayout layout,
                                              juce::Slider::SliderStyle style, int width, int height,
                                              bool condensed) noexcept
{
    using S = juce::Slider;
    auto& slider = layout.sliderBounds;
    const bool horizontal = style == S::LinearHorizontal || style == S::LinearBar ||
                            style == S::TwoValueHorizontal || style == S::ThreeValueHorizontal;
    if (horizontal)
    {
        // At 80 pixels or less the slider gives way and the text box stays. The height remains 0
        // through the steps below, so the slider is still empty even where they widen it.
        if (width <= 80)
            slider.setSize(0, 0);
        int boxWidth = 90;
        if (condensed)
        {
            // The box loses 50 of its 90 pixels and the slider takes them over on its left, so
            // this counts on the box standing left of the slider. A slider from 90 to 290 becomes
            // 40 to 290, then 48 to 282 after the margins.
            boxWidth = 40;
            slider = {slider.getX() - 50, slider.getY(), std::max(0, slider.getWidth() + 50),
                      slider.getHeight()};
        }
        layout.textBoxBounds.setSize(boxWidth, 22);
        if (style == S::TwoValueHorizontal)
            slider.translate(-4, 0);
        else
            slider = {slider.getX() + 8, slider.getY(), std::max(0, slider.getWidth() - 16),
                      slider.getHeight()};
    }
    else
    {
        if (height <= 24)
            slider.setSize(0, 0);
        layout.textBoxBounds.setSize(90, 22);
        if (style != S::TwoValueVertical)
            slider.translate(0, -2);
    }
    return layout;
}

juce::Slider::SliderLayout
rotarySliderLayout(juce::Slider::SliderLayout layout, juce::Slider::TextEntryBoxPosition position,
                   const std::function<juce::Rectangle<float>(juce::Rectangle<int>)>& footprint)
{
    using S = juce::Slider;
    if (position == S::NoTextBox)
        return layout;
    auto& slider = layout.sliderBounds;
    const Rect box = layout.textBoxBounds.toFloat();
    // A trimmed slider gets a new footprint. If the width limits the knob, cutting 6 pixels of
    // height moves its centred bottom edge up by only 3, so the overlap is measured once more
    // after the first cut.
    for (int pass = 0; pass < 2; ++pass)
    {
        const Rect f = footprint(slider);
        float overlap = 0.0f;
        switch (position)
        {
            case S::TextBoxLeft:
                overlap = box.getRight() - f.getX();
                break;
            case S::TextBoxRight:
                overlap = f.getRight() - box.getX();
                break;
            case S::TextBoxAbove:
                overlap = box.getBottom() - f.getY();
                break;
            case S::TextBoxBelow:
                overlap = f.getBottom() - box.getY();
                break;
            case S::NoTextBox:
                break;
        }
        if (overlap <= 0.0f)
            break;
        const int trim = static_cast<int>(std::ceil(overlap));
        switch (position)
        {
            case S::TextBoxLeft:
                slider.removeFromLeft(std::min(trim, slider.getWidth()));
                break;
            case S::TextBoxRight:
                slider.setWidth(std::max(0, slider.getWidth() - trim));
                break;
            case S::TextBoxAbove:
                slider.removeFromTop(std::min(trim, slider.getHeight()));
                break;
            case S::TextBoxBelow:
                slider.setHeight(std::max(0, slider.getHeight() - trim));
                break;
            case S::NoTextBox:
                break;
        }
    }
    return layout;
}

//==================================================================================================

std::vector<juce::Rectangle<float>> multilineRows(juce::Rectangle<int> area, int lineCount)
{
    std::vector<Rect> rows;
    const Rect a = area.toFloat();
    // A count below 1 is taken as 1, which also avoids dividing by zero. Rows are at least one
    // pixel high: 15 lines in 10 pixels give rows of 1, and the loop stops after 10. An area
    // without height gives no row.
    const float lineHeight = std::max(1.0f, a.getHeight() / static_cast<float>(std::max(1, lineCount)));
    for (int i = 0; i < std::max(1, lineCount); ++i)
    {
        const float top = a.getY() + static_cast<float>(i) * lineHeight;
        if (top >= a.getBottom())
            break;
        rows.emplace_back(a.getX(), top, a.getWidth(), lineHeight);
    }
    return rows;
}

//==================================================================================================

MenuPanel menuPanel(int width, int height, bool insideParent) noexcept
{
    const int m = insideParent ? 0 : 2;
    MenuPanel p;
    p.panel = juce::Rectangle<int>(m, m, std::max(0, width - 2 * m), std::max(0, height - 2 * m)).toFloat();
    p.corner = std::min(0.18f * p.panel.getHeight(), 7.0f);
    return p;
}

int shortcutWidth(int characters) noexcept
{
    return characters <= 0 ? 0 : juce::jlimit(40, 140, 8 * characters);
}

MenuItemGeometry menuItem(juce::Rectangle<int> area, int shortcutCharacters, bool hasSubMenu) noexcept
{
    MenuItemGeometry m;
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    const auto xf = static_cast<float>(x), yf = static_cast<float>(y);
    const auto wf = static_cast<float>(w), hf = static_cast<float>(h);
    m.separatorY = yf + hf / 2.0f;
    m.separatorStart = xf + 8.0f;
    m.separatorEnd = xf + 8.0f + widgetGeometryNonNegative(wf - 16.0f);
    m.highlight = {xf + 3.0f, yf + 1.0f, widgetGeometryNonNegative(wf - 6.0f),
                   widgetGeometryNonNegative(hf - 2.0f)};
    m.highlightCorner = std::min(0.45f * m.highlight.getHeight(), 6.0f);
    const Rect& hl = m.highlight;
    const float barHeight = widgetGeometryNonNegative(hl.getHeight() - 8.0f);
    m.accentHalo = {hl.getX() - 1.0f, hl.getY() + 4.0f, 5.0f, barHeight};
    m.accentBar = {hl.getX(), hl.getY() + 4.0f, 3.0f, barHeight};
    const int sw = shortcutWidth(shortcutCharacters);
    const int aw = hasSubMenu ? 14 : 0;
    // Placed from the right: 8 pixels margin, 14 for a submenu arrow, then the shortcut. At x 0
    // and width 200 with 6 characters and a submenu, s is 200 - 48 - 14 - 8 = 130, the text runs
    // from 30 to 130 and the arrow centre at 185 is in the middle of its strip.
    const int s = x + w - sw - aw - 8;
    m.text = {x + 30, y, std::max(0, s - (x + 30)), h};
    m.shortcut = {s, y, sw, h};
    m.icon = {xf + 10.0f, yf + 2.0f, 18.0f, widgetGeometryNonNegative(hf - 4.0f)};
    m.tick = {xf + 13.0f, yf + 5.0f, 12.0f, widgetGeometryNonNegative(hf - 10.0f)};
    m.arrowCentre = {xf + wf - 15.0f, yf + hf / 2.0f};
    return m;
}

juce::Rectangle<int> comboTextBounds(int width, int height) noexcept
{
    return {2, 1, std::max(1, width - 20), std::max(1, height - 2)};
}

//==================================================================================================

TextEditorGeometry textEditorField(int width, int height) noexcept
{
    TextEditorGeometry t;
    t.field = bodyBounds(width, height);
    const Rect& a = t.field;
    t.inner = {1.0f, 1.0f, widgetGeometryNonNegative(a.getWidth() - 2.0f),
               widgetGeometryNonNegative(a.getHeight() - 2.0f)};
    t.gloss = {a.getX() + 2.0f, a.getY() + 2.0f, widgetGeometryNonNegative(a.getWidth() - 4.0f),
               0.55f * widgetGeometryNonNegative(a.getHeight() - 4.0f)};
    t.ring = {0.5f, 0.5f, widgetGeometryNonNegative(a.getWidth() - 1.0f),
              widgetGeometryNonNegative(a.getHeight() - 1.0f)};
    return t;
}

GroupOutline groupOutline(int width, int height, float ascent, bool hasText, float textWidth,
                          juce::Justification position) noexcept
{
    GroupOutline o;
    o.top = ascent / 2.0f;
    o.frameWidth = widgetGeometryNonNegative(static_cast<float>(width) - 6.0f);
    o.frameHeight = widgetGeometryNonNegative(static_cast<float>(height) - o.top - 3.0f);
    o.corner = std::min({5.0f, o.frameWidth / 2.0f, o.frameHeight / 2.0f});
    const float fw = o.frameWidth, cs = o.corner;
    // The gap has 4 pixels on each side of the text, but stays off the corners: width 200 gives a
    // frame of 194 and corner 5, so a text of 50 needs 58 and 176 is the limit.
    o.titleWidth =
        hasText ? juce::jlimit(0.0f, widgetGeometryNonNegative(fw - 2.0f * cs - 8.0f), textWidth + 8.0f)
                : 0.0f;
    const float tw = o.titleWidth;
    // titleX counts from the frame's left edge. With the numbers above it is 9 on the left, 127 on
    // the right and 68 in the centre.
    if (position.testFlags(juce::Justification::left))
        o.titleX = cs + 4.0f;
    else if (position.testFlags(juce::Justification::right))
        o.titleX = fw - cs - tw - 4.0f;
    else
        o.titleX = cs + (fw - 2.0f * cs - tw) / 2.0f;
    // Height is tested first, so a group small in both directions gets the top lines and not the
    // vertical one.
    if (height < 40)
        o.kind = GroupOutline::Kind::lines;
    else if (width < 40)
        o.kind = GroupOutline::Kind::verticalLine;
    else
        o.kind = GroupOutline::Kind::frame;
    o.titleBox = {juce::roundToInt(3.0f + o.titleX), -1, juce::roundToInt(tw), 15};
    return o;
}

juce::Path groupOutlinePath(const GroupOutline& o)
{
    juce::Path p;
    const float left = 3.0f, top = o.top, right = 3.0f + o.frameWidth, bottom = o.top + o.frameHeight;
    const float gapStart = left + o.titleX, gapEnd = gapStart + o.titleWidth;
    const float cs = o.corner;
    constexpr float quarter = juce::MathConstants<float>::halfPi;
    switch (o.kind)
    {
        case GroupOutline::Kind::lines:
            p.startNewSubPath(left, top);
            p.lineTo(gapStart, top);
            p.startNewSubPath(gapEnd, top);
            p.lineTo(right, top);
            break;
        case GroupOutline::Kind::verticalLine:
            p.startNewSubPath(left, top);
            p.lineTo(left, bottom);
            break;
        case GroupOutline::Kind::frame:
            // The frame starts at the right end of the gap, goes round clockwise and stops at the
            // left end. It must stay open, as closing it would draw a line through the title.
            p.startNewSubPath(gapEnd, top);
            p.lineTo(right - cs, top);
            // Arc angles count clockwise from twelve o'clock, so the top right corner goes from 0
            // to a quarter turn and each next corner starts at the angle where the last one ended.
            p.addCentredArc(right - cs, top + cs, cs, cs, 0.0f, 0.0f, quarter);
            p.lineTo(right, bottom - cs);
            p.addCentredArc(right - cs, bottom - cs, cs, cs, 0.0f, quarter, 2.0f * quarter);
            p.lineTo(left + cs, bottom);
            p.addCentredArc(left + cs, bottom - cs, cs, cs, 0.0f, 2.0f * quarter, 3.0f * quarter);
            p.lineTo(left, top + cs);
            p.addCentredArc(left + cs, top + cs, cs, cs, 0.0f, 3.0f * quarter, 4.0f * quarter);
            p.lineTo(gapStart, top);
            break;
    }
    return p;
}
} // namespace ryx::LoudnessWidgetGeometry
