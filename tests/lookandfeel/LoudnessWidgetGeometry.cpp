// Where the widgets put their parts, checked without pixels: sliders, knobs, the slider layout,
// buttons and tick boxes, menus, combo boxes and group boxes.

#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
namespace geo = LoudnessWidgetGeometry;
using RectF = juce::Rectangle<float>;
using RectI = juce::Rectangle<int>;

// Compares the four numbers one by one because the expected values come from float arithmetic and
// need not match bit for bit. The EXPECT macros do not stop the test, so one wrong edge still
// leaves the other three reported, each with the whole actual rectangle.
void expectGeometryRect(const RectF& actual, const RectF& expected, float tolerance = 1.0e-4f)
{
    EXPECT_NEAR(actual.getX(), expected.getX(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getY(), expected.getY(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getWidth(), expected.getWidth(), tolerance) << actual.toString();
    EXPECT_NEAR(actual.getHeight(), expected.getHeight(), tolerance) << actual.toString();
}

//==================================================================================================
// Linear sliders.

TEST(LoudnessWidgetGeometryLinearSlider, GrooveTrackAndThumbOfBothOrientations)
{
    // The groove overshoots the slider's 10 to 210 span by 8 at both ends, giving 2 to 218. The
    // track lies 2.5 inside it on all four sides: 4.5 to 215.5 along and 7.5 to 10.5 across. 0.28
    // of that 3 pixel thickness is 0.84, which the lower clamp lifts to a fill inset of 1.
    const auto h = geo::linearSlider(10, 0, 200, 20, false);
    ASSERT_TRUE(h.drawn);
    expectGeometryRect(h.groove, {2, 5, 216, 8});
    expectGeometryRect(h.track, {4.5f, 7.5f, 211, 3});
    EXPECT_FLOAT_EQ(h.fillInset, 1.0f);
    // The thumb is centred on the given position, 74 to 86 around 80, and on the groove's middle
    // line, 1 to 17 around 9.
    expectGeometryRect(geo::linearThumb(h, 80.0f), {74, 1, 12, 16});
    // Centred one pixel above the middle of the bounds.
    EXPECT_FLOAT_EQ(h.groove.getCentreY(), 9.0f);

    // The same slider turned upright is not a plain swap of x and y: its groove is 6 thick instead
    // of 8 and its track 1 instead of 3. The length, 2 to 218, is the same.
    const auto v = geo::linearSlider(0, 10, 20, 200, true);
    ASSERT_TRUE(v.drawn);
    expectGeometryRect(v.groove, {7, 2, 6, 216});
    expectGeometryRect(v.track, {9.5f, 4.5f, 1, 211});
    EXPECT_FLOAT_EQ(v.fillInset, 1.0f);
    expectGeometryRect(geo::linearThumb(v, 80.0f), {2, 74, 16, 12});
    EXPECT_FLOAT_EQ(v.groove.getCentreX(), 10.0f); // exactly on the middle
}

TEST(LoudnessWidgetGeometryLinearSlider, NarrowHorizontalSlidersDrawNothingAndThickOnesKeepA28PixelBand)
{
    // The limit lies between 20 and 21 pixels of width. The drawn flag reports it, so read it
    // before using the rectangles.
    EXPECT_FALSE(geo::linearSlider(0, 0, 20, 20, false).drawn);
    EXPECT_TRUE(geo::linearSlider(0, 0, 21, 20, false).drawn);
    EXPECT_TRUE(geo::linearSlider(0, 0, 5, 20, true).drawn) << "vertical sliders have no width limit";

    // The slider is 40 high but its band stays at 28. The groove runs from 11 to 27, so its centre
    // of 19 is again one pixel above the middle of the bounds, and taking 2.5 off both sides of
    // its 16 leaves the 11 pixel track.
    const auto thick = geo::linearSlider(0, 0, 200, 40, false);
    EXPECT_FLOAT_EQ(thick.bandStart, 4.0f);
    EXPECT_FLOAT_EQ(thick.bandSize, 28.0f);
    expectGeometryRect(thick.groove, {-8, 11, 216, 16});
    expectGeometryRect(thick.track, {-5.5f, 13.5f, 211, 11});
    EXPECT_NEAR(thick.fillInset, 0.28f * 11.0f, 1.0e-5f) << "inside the clamp [1, 6]";
}

TEST(LoudnessWidgetGeometryLinearSlider, SingleValueFillsRunFromTheAnchorShortOfTheFarEnd)
{
    // The inset here is 1, so a fill from 10 to 110 is 99 long and one from 50 to 110 is 59 long.
    // The start never moves in these cases; a fill of 0.5 is shorter than the inset and would turn
    // negative if it were shortened.
    const auto h = geo::linearSlider(10, 0, 200, 20, false);
    // Anchor left of the thumb: the right end is shortened by the inset.
    expectGeometryRect(geo::singleValueFill(h, 110.0f, 10.0f), {10, 7.5f, 99, 3});
    // Anchor right of the thumb (a range spanning zero, value below zero): still the right end.
    expectGeometryRect(geo::singleValueFill(h, 50.0f, 110.0f), {50, 7.5f, 59, 3});
    // Not longer than the inset: left as it is.
    expectGeometryRect(geo::singleValueFill(h, 10.5f, 10.0f), {10, 7.5f, 0.5f, 3});

    // Thumb at 60 and anchor at 210 give a length of 150, less the inset of 1. The fill still
    // starts at 60, so here the anchor's end gives way, not the thumb's.
    const auto v = geo::linearSlider(0, 10, 20, 200, true);
    // The lower end of a vertical slider is the one shortened.
    expectGeometryRect(geo::singleValueFill(v, 60.0f, 210.0f), {9.5f, 60, 1, 149});
}

TEST(LoudnessWidgetGeometryLinearSlider, TwoValueFillsLieBetweenTheThumbsWithinTheTrack)
{
    // Unlike the single value fill, this one gives up the inset at both ends: 50 to 150 becomes 51
    // to 149.
    const auto h = geo::linearSlider(10, 0, 200, 20, false);
    expectGeometryRect(geo::twoValueFill(h, 50.0f, 150.0f), {51, 7.5f, 98, 3});
    // Compared exactly with a default rectangle, so an empty fill must also have its position at
    // zero, not just a size of zero.
    EXPECT_EQ(geo::twoValueFill(h, 80.0f, 80.0f), RectF()) << "coinciding thumbs: no fill";
    EXPECT_EQ(geo::twoValueFill(h, 300.0f, 400.0f), RectF()) << "beyond the track";
    // The track ends at 215.5 and the inset applies there too, so the fill stops at 214.5: 201
    // plus 13.5.
    expectGeometryRect(geo::twoValueFill(h, 200.0f, 260.0f), {201, 7.5f, 13.5f, 3}); // cut at the track's end

    const auto v = geo::linearSlider(0, 10, 20, 200, true);
    // On a vertical slider the minimum lies lower (larger y).
    expectGeometryRect(geo::twoValueFill(v, 150.0f, 50.0f), {9.5f, 51, 1, 98});
    // The arguments are the minimum's position, then the maximum's. With the minimum at the
    // smaller y the length would be negative, and the result is the empty rectangle instead of a
    // flipped one.
    EXPECT_EQ(geo::twoValueFill(v, 50.0f, 150.0f), RectF()) << "inverted thumbs have no length";
}

//==================================================================================================
// Knobs.

TEST(LoudnessWidgetGeometryKnob, KnobRingsArcsAndShadowOfOneSize)
{
    // The side is the shorter dimension less the margin twice, 100 - 12 = 88, and the square is
    // centred in the bounds: (112 - 88) / 2 = 12 across and 6 down.
    const auto k = geo::knob({0, 0, 112, 100}, 6.0f, false);
    expectGeometryRect(k.knob, {12, 6, 88, 88});
    EXPECT_FLOAT_EQ(k.radius, 44.0f);
    EXPECT_EQ(k.centre, juce::Point<float>(56, 50));
    // The ring is 0.085 of the radius: 0.085 * 44 = 3.74. The sizes below scale with the radius
    // too, so changing one proportion moves the squares nested inside it.
    EXPECT_NEAR(k.ring, 3.74f, 1.0e-5f);
    expectGeometryRect(k.s1, {13.32f, 7.32f, 85.36f, 85.36f});
    // s2 lies exactly one ring width inside s1: 13.32 + 3.74 = 17.06. s3 follows 3.3 further in
    // and s4 another 10.56, all sharing the knob's centre.
    expectGeometryRect(k.s2, {17.06f, 11.06f, 77.88f, 77.88f});
    expectGeometryRect(k.s3, {20.36f, 14.36f, 71.28f, 71.28f});
    expectGeometryRect(k.s4, {30.92f, 24.92f, 50.16f, 50.16f});
    EXPECT_NEAR(k.arcRadius, 39.6132f, 1.0e-4f);
    EXPECT_NEAR(k.arcWidth, 2.86f, 1.0e-5f);
    EXPECT_NEAR(k.arcMargin, 0.0397f, 1.0e-4f);

    // The second argument is the sweep of the knob in radians, here three quarters of a turn. The
    // half span is 1/120 of it, so the pointer's angle grows with the sweep, while its width
    // depends on the radius: 0.055 * 44 = 2.42. Its radius stops one such width short of the edge
    // of s3.
    const auto pointer = geo::knobPointer(k, 1.5f * juce::MathConstants<float>::pi);
    EXPECT_NEAR(pointer.radius, 71.28f / 2.0f - 0.055f * 44.0f, 1.0e-4f);
    EXPECT_NEAR(pointer.width, 2.42f, 1.0e-5f);
    EXPECT_NEAR(pointer.halfSpan, 1.5f * juce::MathConstants<float>::pi / 120.0f, 1.0e-6f);
}

TEST(LoudnessWidgetGeometryKnob, SmallBoundsGiveAnEmptyKnobAndFootprint)
{
    // With a margin of 6, a shorter dimension of 12 leaves exactly nothing, and 11 would leave -1,
    // which must be held at 0. The footprint equals the empty knob, so no shadow reserves space
    // around a knob that has no size.
    for (const RectI bounds : {RectI(0, 0, 12, 12), RectI(20, 30, 12, 80), RectI(0, 0, 100, 11)})
    {
        const auto k = geo::knob(bounds, 6.0f, true);
        EXPECT_FLOAT_EQ(k.side, 0.0f) << bounds.toString();
        EXPECT_EQ(geo::knobFootprint(bounds, 6.0f, true), k.knob) << bounds.toString();
    }
    expectGeometryRect(geo::knob({0, 0, 12, 12}, 6.0f, false).knob, {6, 6, 0, 0});
}

TEST(LoudnessWidgetGeometryKnob, FootprintsOfSide40InBothSchemes)
{
    // Bounds that leave a knob square of side 40 at (X, Y) = (26, 16).
    const RectI bounds(20, 10, 52, 52);
    // The side is 52 - 12 = 40, a size at which the shadow's spread and drop come out as short
    // decimals.
    const auto light = geo::knob(bounds, 6.0f, true);
    ASSERT_EQ(light.knob, RectF(26, 16, 40, 40));
    EXPECT_FLOAT_EQ(light.shadowSpread, 3.0f);
    EXPECT_NEAR(light.shadowDrop, 0.9f, 1.0e-6f);
    EXPECT_NEAR(light.shadowWideSpread, 4.5f, 1.0e-6f);
    // The wide spread of 4.5 decides all four sides in the light scheme. The spread plus the drop
    // reaches only 3 + 0.9 = 3.9 below the knob, so the drop does not show in this footprint.
    expectGeometryRect(geo::knobFootprint(bounds, 6.0f, true), {26 - 4.5f, 16 - 4.5f, 49, 49});
    // The dark footprint is not symmetric: 3 at the left and right, 1.95 above, and 46.35 - 40 -
    // 1.95 = 4.4 below. Code that trims against it must use the edge facing the text box, not one
    // common margin.
    expectGeometryRect(geo::knobFootprint(bounds, 6.0f, false), {26 - 3.0f, 16 - 1.95f, 46, 46.35f});
}

//==================================================================================================
// Slider layout.

juce::Slider::SliderLayout geometryLayoutOf(RectI slider, RectI box)
{
    // Holds the two rectangles a base layout would supply, so the functions that adjust a layout
    // run without a slider component.
    juce::Slider::SliderLayout layout;
    layout.sliderBounds = slider;
    layout.textBoxBounds = box;
    return layout;
}

TEST(LoudnessWidgetGeometrySliderLayout, LinearStylesGetTheirTextBoxesAndInsets)
{
    using S = juce::Slider;
    // base is the slider rectangle handed in and slider the one expected back. width and height
    // are the size of the whole component, which the limits on small sliders go by, not the size
    // of base.
    struct Case
    {
        const char* name;
        S::SliderStyle style;
        int width, height;
        bool condensed;
        RectI base, slider;
        int boxWidth;
    };
    // Single value horizontal sliders lose 8 at both ends: 101 to 109, and 188 to 172. Condensing
    // narrows the text box from 90 to 40 and hands the 50 pixels to the slider: 109 - 50 = 59 and
    // 172 + 50 = 222. Two value sliders keep their length and shift by 4. At a width of 80 the
    // width after the insets counts as nothing, although 40 - 16 would leave 24; at 81 it is 41 -
    // 16 = 25.
    const Case cases[] = {
        {"horizontal", S::LinearHorizontal, 300, 22, false, {101, 0, 188, 22}, {109, 0, 172, 22}, 90},
        {"condensed", S::LinearHorizontal, 300, 22, true, {101, 0, 188, 22}, {59, 0, 222, 22}, 40},
        {"bar", S::LinearBar, 300, 22, false, {1, 1, 298, 20}, {9, 1, 282, 20}, 90},
        {"two values", S::TwoValueHorizontal, 300, 22, false, {101, 0, 188, 22}, {97, 0, 188, 22}, 90},
        {"three values", S::ThreeValueHorizontal, 300, 22, false, {101, 0, 188, 22}, {109, 0, 172, 22}, 90},
        {"80 wide", S::LinearHorizontal, 80, 22, false, {30, 0, 40, 22}, {38, 0, 0, 0}, 90},
        {"80 wide condensed", S::LinearHorizontal, 80, 22, true, {30, 0, 40, 22}, {-12, 0, 34, 0}, 40},
        {"81 wide", S::LinearHorizontal, 81, 22, false, {30, 0, 41, 22}, {38, 0, 25, 22}, 90},
        {"vertical", S::LinearVertical, 30, 200, false, {0, 10, 30, 160}, {0, 8, 30, 160}, 90},
        {"vertical bar", S::LinearBarVertical, 30, 200, false, {1, 1, 28, 198}, {1, -1, 28, 198}, 90},
        {"two values vertical", S::TwoValueVertical, 30, 200, false, {0, 10, 30, 160}, {0, 10, 30, 160}, 90},
        {"24 high", S::LinearVertical, 30, 24, false, {0, 10, 30, 4}, {0, 8, 0, 0}, 90},
        {"inc/dec 24 high", S::IncDecButtons, 60, 24, false, {0, 0, 60, 24}, {0, -2, 0, 0}, 90},
        {"inc/dec 25 high", S::IncDecButtons, 60, 25, false, {0, 0, 60, 25}, {0, -2, 60, 25}, 90},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The incoming text box is 70 by 18 at (3, 4), unlike any expected size, so a box passed
        // through unchanged would be noticed.
        const auto layout = geo::linearSliderLayout(geometryLayoutOf(c.base, {3, 4, 70, 18}), c.style,
                                                    c.width, c.height, c.condensed);
        EXPECT_EQ(layout.sliderBounds, c.slider);
        EXPECT_EQ(layout.textBoxBounds, RectI(3, 4, c.boxWidth, 22)) << "only the text box's size changes";
    }
}

// The layout depends on a footprint function, which is called again after a trim because the
// footprint moves with the slider. The trim is taken from the side that faces the text box, so the
// opposite edge stays where it was.
TEST(LoudnessWidgetGeometrySliderLayout, RotaryKnobsAreTrimmedClearOfTheTextBoxInAtMostTwoPasses)
{
    using S = juce::Slider;
    // A footprint 5 pixels beyond the bounds on every side: one pass clears it.
    const auto grown = [](RectI r) { return r.toFloat().expanded(5.0f); };
    struct Case
    {
        S::TextEntryBoxPosition position;
        RectI slider, box, trimmed;
    };
    // Below: the footprint reaches 85 while the box starts at 80, so the height drops by 5 to 75,
    // and the next footprint ends at 80, just touching. Above and to the left, the origin must
    // move by the same 5 that the size loses, or the far edge would shift.
    const Case cases[] = {
        {S::TextBoxBelow, {0, 0, 100, 80}, {20, 80, 60, 20}, {0, 0, 100, 75}},
        {S::TextBoxAbove, {0, 20, 100, 80}, {20, 0, 60, 20}, {0, 25, 100, 75}},
        {S::TextBoxLeft, {60, 0, 100, 80}, {0, 30, 60, 20}, {65, 0, 95, 80}},
        {S::TextBoxRight, {0, 0, 100, 80}, {100, 30, 60, 20}, {0, 0, 95, 80}},
    };
    for (const auto& c : cases)
    {
        // The position is printed with a failure, since the loop runs the same checks for four
        // sides.
        SCOPED_TRACE(c.position);
        const auto layout = geo::rotarySliderLayout(geometryLayoutOf(c.slider, c.box), c.position, grown);
        EXPECT_EQ(layout.sliderBounds, c.trimmed);
        EXPECT_EQ(layout.textBoxBounds, c.box);
    }

    // A footprint that never clears: two passes and no more; the overlap is rounded up.
    int passes = 0;
    // The comma operator counts the call, then returns a footprint that ignores the slider it is
    // given. The overlap is therefore 90.5 - 80 = 10.5 on both passes, rounded up to 11, and 80 -
    // 11 - 11 = 58.
    const auto stubborn = [&passes](RectI) { return ++passes, RectF(0, 0, 100, 90.5f); };
    const auto layout = geo::rotarySliderLayout(geometryLayoutOf({0, 0, 100, 80}, {0, 80, 100, 20}),
                                                S::TextBoxBelow, stubborn);
    // The count is read before the same function is passed on below, where further calls could
    // change it.
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(layout.sliderBounds, RectI(0, 0, 100, 58));

    // Without a text box nothing changes; trimming never goes below nothing.
    EXPECT_EQ(
        geo::rotarySliderLayout(geometryLayoutOf({0, 0, 100, 80}, {}), S::NoTextBox, stubborn).sliderBounds,
        RectI(0, 0, 100, 80));
    // An overlap of 500 is far more than the height of 80, so the height must stop at 0 instead of
    // turning negative.
    const auto huge = [](RectI r) { return r.toFloat().expanded(500.0f); };
    EXPECT_EQ(
        geo::rotarySliderLayout(geometryLayoutOf({0, 0, 100, 80}, {0, 80, 100, 20}), S::TextBoxBelow, huge)
            .sliderBounds.getHeight(),
        0);
}

//==================================================================================================
// Buttons, toggles and tick boxes.

TEST(LoudnessWidgetGeometryButtons, OffWordsInAnyCaseAndEmptyTextsAreOff)
{
    // The whole text is compared without regard to case. An empty text counts as off as well.
    for (const char* off : {"", "off", "Off", "BYP", "bypass", "BYPASS", "out", "Disabled", "none", "NONE"})
    {
        EXPECT_TRUE(geo::isOffText(off)) << off;
        // The toggle state is passed as true here and must not matter, because the first argument
        // says the button is not toggleable.
        EXPECT_FALSE(geo::isButtonOn(false, true, off)) << off;
    }
    // These guard against a looser match: "offset" and "outer" merely begin with an off word, and
    // " off" keeps its leading space, so the text is not trimmed first.
    for (const char* on : {"-6 dB", "on", "offset", "Learn", "outer", " off"})
        EXPECT_TRUE(geo::isButtonOn(false, false, on)) << on;
    // Toggleable buttons follow their toggle state whatever they say.
    EXPECT_TRUE(geo::isButtonOn(true, true, "off"));
    EXPECT_FALSE(geo::isButtonOn(true, false, "Learn"));
}

TEST(LoudnessWidgetGeometryButtons, BodiesCornersAndBars)
{
    // The body is one pixel smaller than the button in both directions, and a button of size 0
    // gives 0, not -1. The bars below are worked out from bodies of this kind.
    EXPECT_EQ(geo::bodyBounds(120, 24), RectF(0, 0, 119, 23));
    EXPECT_EQ(geo::bodyBounds(0, 0), RectF(0, 0, 0, 0));

    // The flags name the joined sides, the second being the right and the third the top. Both
    // corners on a joined side become square so that neighbouring buttons meet without a notch.
    const auto rightJoined = geo::cornersFor(false, true, false, false);
    EXPECT_TRUE(rightJoined.topLeft && rightJoined.bottomLeft);
    EXPECT_FALSE(rightJoined.topRight || rightJoined.bottomRight);
    const auto topJoined = geo::cornersFor(false, false, true, false);
    EXPECT_TRUE(topJoined.bottomLeft && topJoined.bottomRight);
    EXPECT_FALSE(topJoined.topLeft || topJoined.topRight);

    // Two nested strips inset by 6 at both ends, 119 - 12 = 107. The second is the middle 2 pixels
    // of the first, which reaches to 24, one pixel past the body.
    const auto plain = geo::plainOnIndicator({0, 0, 119, 23});
    EXPECT_EQ(plain[0], RectF(6, 20, 107, 4));
    EXPECT_EQ(plain[1], RectF(6, 21, 107, 2));

    // The bar is 3 thick and ends on the body's edge at 23, and the halo adds 2 on its top and
    // bottom. For a right bar the same inset of 6 applies to the height: 23 - 12 = 11.
    const auto bottom = geo::segmentOnBar({0, 0, 59, 23}, true, false);
    EXPECT_TRUE(bottom.drawn);
    EXPECT_EQ(bottom.bar, RectF(6, 20, 47, 3));
    EXPECT_EQ(bottom.halo, RectF(6, 18, 47, 7));
    const auto right = geo::segmentOnBar({0, 0, 59, 23}, false, true);
    EXPECT_EQ(right.bar, RectF(56, 6, 3, 11));
    // A 14-pixel button (body 13) would get a bar 1 pixel wide: none; at 15 pixels it has one.
    EXPECT_FALSE(geo::segmentOnBar(geo::bodyBounds(14, 24), true, false).drawn);
    EXPECT_TRUE(geo::segmentOnBar(geo::bodyBounds(15, 24), true, false).drawn);
}

TEST(LoudnessWidgetGeometryButtons, LevelerWindowTextAreaAndFontHeight)
{
    // The body is 119 by 35. The window takes 4.2 off the left and right, and 3.57 plus a
    // half-pixel trim off the top and bottom, which leaves a height of 26.86.
    const auto l = geo::leveler(geo::bodyBounds(120, 36), false);
    EXPECT_FLOAT_EQ(l.corner, 6.0f);
    expectGeometryRect(l.window, {4.2f, 3.57f + 0.5f, 110.6f, 35.0f - 7.14f - 1.0f});
    EXPECT_FLOAT_EQ(l.windowCorner, 4.0f);
    // The pressed state shifts the window down by one pixel without resizing it, so the caption
    // area worked out from the window moves along.
    expectGeometryRect(geo::leveler(geo::bodyBounds(120, 36), true).window, l.window.translated(0, 1));
    // 0.62 * 26.86 is about 16.65, between the limits of 10 and 18, so this checks the proportion
    // and not a limit.
    EXPECT_NEAR(geo::levelerFontHeight(l.window), 0.62f * l.window.getHeight(), 1.0e-4f);
    // Both proportions win over their minimums here: 0.06 * 110.6 = 6.636 against 4, and about 4.3
    // against 2.
    const float kx = std::max(4.0f, 0.06f * 110.6f), ky = std::max(2.0f, 0.16f * l.window.getHeight());
    expectGeometryRect(geo::levelerTextArea(l.window), {l.window.getX() + kx, l.window.getY() + ky,
                                                        110.6f - 2 * kx, l.window.getHeight() - 2 * ky});

    // The caption's font never drops below 10 nor rises above 18.
    EXPECT_FLOAT_EQ(geo::levelerFontHeight(geo::leveler(geo::bodyBounds(60, 16), false).window), 10.0f);
    EXPECT_FLOAT_EQ(geo::levelerFontHeight(geo::leveler(geo::bodyBounds(200, 80), false).window), 18.0f);
    // Small windows keep their height (no half-pixel trim at 6 pixels or less).
    const auto tiny = geo::leveler(geo::bodyBounds(40, 10), false);
    // The body is 9 high and loses 3.4, leaving 5.6. Trimming a further pixel would give 4.6.
    EXPECT_NEAR(tiny.window.getHeight(), 9.0f - 3.4f, 1.0e-5f);
}

TEST(LoudnessWidgetGeometryButtons, ComboBodyArrowsAndTextAreas)
{
    // The arrow square is centred 14 from the right edge, at 120 - 14 = 106, and on the body's
    // middle at 11.5. The second square lies one pixel inside the first and shares its centre.
    const auto c = geo::comboBody({0, 0, 120, 24}, 14.0f);
    EXPECT_EQ(c.bounds, RectF(0, 0, 120, 24));
    EXPECT_EQ(c.body, RectF(0, 0, 119, 23));
    EXPECT_EQ(c.arrows[0], RectF(100.5f, 6, 11, 11));
    EXPECT_EQ(c.arrows[1], RectF(101.5f, 7, 9, 9));
    // Halves round to even.
    EXPECT_EQ(geo::comboBody({0.5f, 1.5f, 100.5f, 24.4f}, 14.0f).bounds, RectF(0, 2, 100, 24));

    // Both arrows fit one box: the upper has its tip at y 0 and its base at 4, the lower its base
    // at 6 and its tip at 10, which leaves a gap of 2 between them.
    const auto arrows = geo::upDownArrows({100, 0, 10, 10});
    EXPECT_EQ(arrows.up[0], juce::Point<float>(105, 0));
    EXPECT_EQ(arrows.up[1], juce::Point<float>(103, 4));
    EXPECT_EQ(arrows.down[0], juce::Point<float>(105, 10));
    EXPECT_EQ(arrows.down[2], juce::Point<float>(107, 6));

    // The text gives up 30 of the width and 4 of the height. A button smaller than that gets a
    // size of 0, while the origin stays at (7, 1).
    EXPECT_EQ(geo::comboButtonTextArea(100, 24), RectF(7, 1, 70, 20));
    EXPECT_EQ(geo::comboButtonTextArea(10, 2), RectF(7, 1, 0, 0));

    // The text starts at 4 and ends at 94. With the first two flags set it runs from 2 to 96, and
    // the last flag only lowers it by one pixel.
    EXPECT_EQ(geo::standardButtonTextArea(100, 24, 13.0f, false, false, false), RectI(4, 4, 90, 16));
    EXPECT_EQ(geo::standardButtonTextArea(100, 24, 13.0f, true, true, false), RectI(2, 4, 94, 16));
    EXPECT_EQ(geo::standardButtonTextArea(100, 24, 13.0f, false, false, true), RectI(4, 5, 90, 16));
    EXPECT_EQ(geo::standardButtonTextArea(100, 24, 4.0f, false, false, false), RectI(1, 4, 96, 16))
        << "small fonts indent less";
    // The indents of 4 and 6 exceed a width of 9, so the width is held at 0.
    EXPECT_EQ(geo::standardButtonTextArea(9, 10, 13.0f, false, false, false).getWidth(), 0);
}

TEST(LoudnessWidgetGeometryButtons, ToggleLayoutAndTickBox)
{
    // The tick box follows the font height, 1.1 * 14 = 15.4, and the text ends 2 short of the
    // button's right edge: 29 + 169 = 198.
    const auto layout = geo::toggleLayout(200, 24, 14.0f);
    EXPECT_NEAR(layout.tickBox.getWidth(), 15.4f, 1.0e-5f);
    EXPECT_FLOAT_EQ(layout.tickBox.getX(), 6.0f);
    EXPECT_FLOAT_EQ(layout.tickBox.getY(), 4.0f);
    EXPECT_EQ(layout.text, RectF(29, -1, 169, 24));

    // Takes the fractional box from the toggle layout and rounds it to 15 whole pixels. The corner
    // is 0.35 * 15 = 5.25, and the well, 2 pixels further in, has a corner smaller by the same 2.
    const auto t = geo::tickBox(6.0f, 4.0f, 15.4f, 15.4f, false);
    EXPECT_EQ(t.box, RectF(6, 4, 15, 15));
    EXPECT_FLOAT_EQ(t.corner, 5.25f);
    EXPECT_EQ(t.well, RectF(8, 6, 11, 11));
    EXPECT_FLOAT_EQ(t.wellCorner, 3.25f);
    // 15 - 12 = 3 pixels remain for the mark, centred in the box: 6 + 6 = 12 and 4 + 6 = 10.
    EXPECT_EQ(t.check, RectF(12, 10, 3, 3));
    EXPECT_EQ(t.checkPoints[1], juce::Point<float>(12 + 0.42f * 3, 10 + 0.78f * 3));
    EXPECT_EQ(t.bar[1], RectF(10, 14, 7, 2));
    // Pressing shifts the well and the mark by one pixel right and down together, so the mark
    // stays centred in the well.
    const auto pressed = geo::tickBox(6.0f, 4.0f, 15.4f, 15.4f, true);
    EXPECT_EQ(pressed.well, RectF(9, 7, 11, 11));
    EXPECT_EQ(pressed.check, RectF(13, 11, 3, 3));
    // The mark's area is the box less 12 in each direction: nothing left at 12 pixels.
    EXPECT_TRUE(geo::tickBox(0, 0, 12, 12, false).check.isEmpty());
}

//==================================================================================================
// Labels, menus, combo boxes, editors and group boxes.

TEST(LoudnessWidgetGeometryText, MultilineRowsShareTheHeightAndStopAtTheBottom)
{
    // 30 pixels shared by 3 lines give rows of 10, so the third starts at 3 + 20 = 23. The size is
    // asserted first because the next line indexes the third row.
    const auto three = geo::multilineRows({2, 3, 100, 30}, 3);
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[2], RectF(2, 23, 100, 10));
    // More lines than pixels: rows of one pixel while their tops lie inside.
    EXPECT_EQ(geo::multilineRows({0, 0, 100, 4}, 9).size(), 4u);
    // No lines still give one row, so a caller can use the first row without checking for an empty
    // list.
    EXPECT_EQ(geo::multilineRows({0, 0, 100, 20}, 0).size(), 1u);
}

TEST(LoudnessWidgetGeometryMenus, PanelItemColumnsAndComboText)
{
    // A menu in its own window keeps 2 pixels free on all sides; one drawn inside a parent fills
    // its area.
    const auto window = geo::menuPanel(200, 100, false);
    EXPECT_EQ(window.panel, RectF(2, 2, 196, 96));
    EXPECT_FLOAT_EQ(window.corner, 7.0f);
    const auto inside = geo::menuPanel(200, 100, true);
    EXPECT_EQ(inside.panel, RectF(0, 0, 200, 100));
    // The corner is 0.18 of the panel height up to a limit of 7: 0.18 * 20 = 3.6, while a window
    // of 43 has a panel of 39 and 0.18 * 39 = 7.02 reaches the limit.
    EXPECT_NEAR(geo::menuPanel(200, 24, false).corner, 3.6f, 1.0e-5f) << "a 20 pixel panel";
    EXPECT_FLOAT_EQ(geo::menuPanel(200, 43, false).corner, 7.0f) << "from 39 pixels on";

    // No shortcut takes no space. Otherwise the width is 8 per character, held between 40 and 140:
    // 3 characters would need 24 and get 40, and 30 would need 240 and get 140.
    EXPECT_EQ(geo::shortcutWidth(0), 0);
    EXPECT_EQ(geo::shortcutWidth(3), 40);
    EXPECT_EQ(geo::shortcutWidth(10), 80);
    EXPECT_EQ(geo::shortcutWidth(30), 140);

    // The text starts 30 in, past the tick column, and ends 8 before the right edge: 200 - 30 - 8
    // = 162.
    const auto plain = geo::menuItem({0, 10, 200, 26}, 0, false);
    EXPECT_EQ(plain.text, RectI(30, 10, 162, 26));
    EXPECT_EQ(plain.shortcut.getWidth(), 0);
    // The columns are cut from the right: 8 of padding, 14 for the arrow and 6 * 8 = 48 for the
    // shortcut. The shortcut thus runs from 135 to 183, the text ends at 135, and the arrow's
    // centre at 190 is the middle of its 14 pixels.
    const auto full = geo::menuItem({5, 10, 200, 26}, 6, true);
    EXPECT_EQ(full.text, RectI(35, 10, 200 - 48 - 14 - 8 - 30, 26));
    EXPECT_EQ(full.shortcut, RectI(205 - 48 - 14 - 8, 10, 48, 26));
    EXPECT_EQ(full.arrowCentre, juce::Point<float>(190, 23));
    EXPECT_EQ(full.highlight, RectF(8, 11, 194, 24));
    EXPECT_FLOAT_EQ(full.highlightCorner, 6.0f);
    EXPECT_EQ(full.accentBar, RectF(8, 15, 3, 16));
    EXPECT_EQ(full.tick, RectF(18, 15, 12, 16));
    EXPECT_FLOAT_EQ(full.separatorY, 23.0f);

    EXPECT_EQ(geo::comboTextBounds(100, 24), RectI(2, 1, 80, 22));
    // The width and height are held at 1 here, not at 0 as in the button text areas: 15 - 20 and 1
    // - 2 would both be negative.
    EXPECT_EQ(geo::comboTextBounds(15, 1), RectI(2, 1, 1, 1));
}

TEST(LoudnessWidgetGeometryText, EditorFieldGlossAndRing)
{
    // The field is one pixel smaller than the editor. The gloss covers the upper 0.55 of the 20
    // pixels left inside a 2 pixel border, and the ring runs half a pixel inside the field.
    const auto t = geo::textEditorField(101, 25);
    EXPECT_EQ(t.field, RectF(0, 0, 100, 24));
    EXPECT_EQ(t.gloss, RectF(2, 2, 96, 0.55f * 20));
    EXPECT_EQ(t.ring, RectF(0.5f, 0.5f, 99, 23));
    EXPECT_FLOAT_EQ(geo::TextEditorGeometry::wideRing, 2.5f);
    EXPECT_FLOAT_EQ(geo::TextEditorGeometry::narrowRing, 1.5f);
}

TEST(LoudnessWidgetGeometryGroups, LowAndNarrowBoxesDrawLinesOthersAnOpenFrame)
{
    using Kind = geo::GroupOutline::Kind;
    const auto left = juce::Justification::centredLeft;
    // The height is tested against 40 first and gives lines; the width matters once the box is
    // high enough. At exactly 40 by 40 the frame is drawn.
    EXPECT_EQ(geo::groupOutline(200, 39, 12.0f, true, 40.0f, left).kind, Kind::lines);
    EXPECT_EQ(geo::groupOutline(39, 40, 12.0f, true, 40.0f, left).kind, Kind::verticalLine);
    EXPECT_EQ(geo::groupOutline(40, 40, 12.0f, true, 40.0f, left).kind, Kind::frame);

    // The frame is inset by 3 at the left, right and bottom, and its top is at 6, half the text
    // height: 200 - 6 = 194 and 100 - 6 - 3 = 91. The title gap is the 40 of text plus 4 on both
    // sides.
    const auto o = geo::groupOutline(200, 100, 12.0f, true, 40.0f, left);
    EXPECT_FLOAT_EQ(o.top, 6.0f);
    EXPECT_FLOAT_EQ(o.frameWidth, 194.0f);
    EXPECT_FLOAT_EQ(o.frameHeight, 91.0f);
    EXPECT_FLOAT_EQ(o.corner, 5.0f);
    EXPECT_FLOAT_EQ(o.titleWidth, 48.0f);
    // titleX is measured from the frame's left edge, 5 of corner plus 4, while the title box is in
    // the component's coordinates: 3 + 9 = 12. Mixing the two would shift the title by 3.
    EXPECT_FLOAT_EQ(o.titleX, 9.0f);
    EXPECT_EQ(o.titleBox, RectI(12, -1, 48, 15));
    // The path is built from the outline alone. A looser tolerance is used for its bounds, and its
    // end point at x 12 is where the title box begins.
    const auto path = geo::groupOutlinePath(o);
    expectGeometryRect(path.getBounds(), {3, 6, 194, 91}, 1.0e-3f);
    // The frame starts after the gap and ends before it.
    EXPECT_EQ(path.getCurrentPosition(), juce::Point<float>(12, 6));

    // Centring shares out what is left between the corners, 5 + (194 - 10 - 48) / 2 = 73. Right
    // alignment mirrors the left case, leaving 4 and the corner free at the far end: 137.
    EXPECT_FLOAT_EQ(geo::groupOutline(200, 100, 12.0f, true, 40.0f, juce::Justification::centred).titleX,
                    5.0f + (194.0f - 10.0f - 48.0f) / 2.0f);
    EXPECT_FLOAT_EQ(geo::groupOutline(200, 100, 12.0f, true, 40.0f, juce::Justification::right).titleX,
                    194.0f - 5.0f - 48.0f - 4.0f);
    // Without a title the gap is 0 even though a text width of 40 is passed in.
    EXPECT_FLOAT_EQ(geo::groupOutline(200, 100, 12.0f, false, 40.0f, left).titleWidth, 0.0f);
    // A long title is limited to the frame less its corners.
    EXPECT_FLOAT_EQ(geo::groupOutline(60, 100, 12.0f, true, 400.0f, left).titleWidth, 54.0f - 10.0f - 8.0f);
}
} // namespace
} // namespace ryx
