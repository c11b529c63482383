// What the widget overrides draw and hand out, seen through a recording renderer and the
// components themselves: the looks the component properties choose, the leveler's on state, the
// toggle's panel, the fill anchor of "minRelative", the slider layout and value box, combo boxes
// and their menus, menu rows, labels, text editors and group boxes.

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <ryx_loudness/lookandfeel/LoudnessWidgetGeometry.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace ryx
{
namespace
{
namespace widgetsgeo = LoudnessWidgetGeometry;
using WidgetsRect = juce::Rectangle<float>;

// Loads one light and one dark theme, has the look and feel draw a widget into a small image, and
// checks what reached the renderer. A test sets up a component, then calls a draw method directly
// instead of letting the component paint itself, so colours, flags and sizes are under its
// control. record() gives the fills and glyphs in drawing order, for questions about parts and
// passes; paint() gives pixels, for comparisons with JUCE and for edges and transparency. Expected
// rectangles mostly come from the geometry helpers, so these tests check which parts are drawn
// rather than the helpers' own numbers.
class LoudnessLookAndFeelWidgets : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so a test may load another theme into a
    // manager or change it without affecting the tests that follow.
    void SetUp() override
    {
        test::loadThemeColours(lightManager, lightParams, test::lightTheme, false);
        test::loadThemeColours(darkManager, darkParams, test::darkTheme, false);
    }

    // Returns a reference to the manager's own instance. Loading another theme into the manager
    // changes the colours behind a reference taken earlier, which the value box test relies on.
    LoudnessLookAndFeel& light() { return *lightManager.getLookAndFeel(2); }
    LoudnessLookAndFeel& dark() { return *darkManager.getLookAndFeel(2); }

    /** What `draw` paints into a width x height image. */
    static test::Recording record(int width, int height, const std::function<void(juce::Graphics&)>& draw)
    {
        // The last argument clears the image, so the drawing starts from full transparency.
        juce::Image image(juce::Image::ARGB, width, height, true);
        test::RecordingRenderer renderer(image);
        juce::Graphics g(renderer);
        draw(g);
        return renderer.recorded();
    }
    /** The pixels `draw` paints into a width x height image. */
    static juce::Image paint(int width, int height, const std::function<void(juce::Graphics&)>& draw)
    {
        // Cleared to transparent as well: a pixel that nothing paints stays transparent, and the
        // outline tests below depend on that to show that nothing was drawn there.
        juce::Image image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(image);
        draw(g);
        return image;
    }
    // Exact comparison that stops at the first different pixel. It walks the size of the first
    // image only, so both images must be made with the same width and height, as the callers do.
    static bool samePixels(const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }
    // True if at least one recorded fill has these bounds, whatever its colour or place in the
    // order. Position and size are compared one by one, each within the tolerance, which absorbs
    // float rounding. A test that cares about colour or order has to look at the fills itself.
    static bool hasFill(const test::Recording& r, WidgetsRect bounds, float tolerance = 0.01f)
    {
        for (const auto& f : r.fills)
            if (std::abs(f.bounds.getX() - bounds.getX()) < tolerance &&
                std::abs(f.bounds.getY() - bounds.getY()) < tolerance &&
                std::abs(f.bounds.getWidth() - bounds.getWidth()) < tolerance &&
                std::abs(f.bounds.getHeight() - bounds.getHeight()) < tolerance)
                return true;
        return false;
    }

    LoudnessLookAndFeelManager lightManager, darkManager;
    LoudnessParams lightParams, darkParams;
};

//==================================================================================================
// Buttons.

TEST_F(LoudnessLookAndFeelWidgets, ButtonLooksAreChosenInTheirOrder)
{
    // The looks a themed button can take. The checks below look for a typical mark of each one, so
    // a button that mixed two looks would fail as well.
    enum class Look
    {
        comboBox,
        leveler,
        segmented,
        plain
    };
    // One button set-up: the properties to switch on, whether clicking toggles it, its connected
    // edges, and the look that must come out.
    struct Case
    {
        const char* name;
        std::vector<const char*> properties;
        bool toggleable;
        int connected;
        Look look;
    };
    const int left = juce::Button::ConnectedOnLeft;
    // The rows strip one trait after another from the same button. With both properties it is a
    // combo box; without "comboBoxLike" a leveler; without either, toggling and joined on the
    // left, a segment. Taking away the toggling or the joined edge then leaves a plain button, so
    // a segment needs both.
    const Case cases[] = {
        {"combo box wins over leveler",
         {"comboBoxLike", "levelerCompensationAction"},
         true,
         left,
         Look::comboBox},
        {"leveler wins over segmented", {"levelerCompensationAction"}, true, left, Look::leveler},
        {"toggleable and connected", {}, true, left, Look::segmented},
        {"connected but not toggleable", {}, false, left, Look::plain},
        {"toggleable alone", {}, true, 0, Look::plain},
    };
    constexpr int w = 120, h = 30;
    const auto body = widgetsgeo::bodyBounds(w, h);
    // The arrow is a triangle, and the recording knows a fill by its bounds, so the expected value
    // is the smallest rectangle around the triangle's three points.
    const auto arrows =
        widgetsgeo::upDownArrows(widgetsgeo::comboBody({0, 0, w, h}, light().boxSize).arrows[1]);
    const WidgetsRect upArrow = WidgetsRect::findAreaContainingPoints(arrows.up.data(), 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        juce::TextButton button("Learn");
        button.setSize(w, h);
        // Without this property the button would be drawn by JUCE's own code and none of the marks
        // below would appear.
        button.getProperties().set("themed", true);
        for (const char* p : c.properties)
            button.getProperties().set(p, true);
        button.setClickingTogglesState(c.toggleable);
        // Switched on even where clicking does not toggle, so that a missing on mark comes from
        // the chosen look and not from an off state.
        button.setToggleState(true, juce::dontSendNotification);
        button.setConnectedEdges(c.connected);
        const auto r = record(w, h,
                              [&](juce::Graphics& g)
                              { light().drawButtonBackground(g, button, juce::Colours::red, false, false); });
        // Each mark is checked for presence in its own look and for absence in the others; an
        // expectation of presence alone would miss a wrong order of the choices.
        EXPECT_EQ(hasFill(r, upArrow), c.look == Look::comboBox);
        EXPECT_EQ(hasFill(r, widgetsgeo::leveler(body, false).window), c.look == Look::leveler);
        EXPECT_EQ(hasFill(r, {0, 0, 1, body.getHeight()}), c.look == Look::segmented) << "the separator";
        // A plain button shows its on indicator only if it can be toggled. The "connected but not
        // toggleable" row is on and plain, yet must not show it.
        EXPECT_EQ(hasFill(r, widgetsgeo::plainOnIndicator(body)[1]), c.look == Look::plain && c.toggleable);
        EXPECT_EQ(hasFill(r, widgetsgeo::segmentOnBar(body, true, false).bar), c.look == Look::segmented);
    }
}

TEST_F(LoudnessLookAndFeelWidgets, SeparatorsIndicatorsAndShadowsOfTheButtonLooks)
{
    constexpr int w = 90, h = 26;
    const auto body = widgetsgeo::bodyBounds(w, h);
    // Makes a themed toggle button that is on; the joined edges are the only difference between
    // the buttons built here.
    const auto make = [](juce::TextButton& b, int connected)
    {
        b.setSize(w, h);
        b.getProperties().set("themed", true);
        b.setClickingTogglesState(true);
        b.setToggleState(true, juce::dontSendNotification);
        b.setConnectedEdges(connected);
    };
    // A segment joined on its right only: no separator of its own; its right neighbour draws it.
    juce::TextButton first("A"), second("B");
    make(first, juce::Button::ConnectedOnRight);
    make(second, juce::Button::ConnectedOnLeft);
    // Draws the background neither highlighted nor pressed, so the recorded parts depend on the
    // button's own state and the scheme.
    const auto background = [&](juce::TextButton& b, LoudnessLookAndFeel& lf)
    {
        return record(w, h,
                      [&](juce::Graphics& g)
                      { lf.drawButtonBackground(g, b, juce::Colours::red, false, false); });
    };
    EXPECT_FALSE(hasFill(background(first, light()), {0, 0, 1, body.getHeight()}));
    EXPECT_TRUE(hasFill(background(second, light()), {0, 0, 1, body.getHeight()}));

    // A disabled plain button that is on keeps its face but shows no on indicator.
    juce::TextButton plain("Loudness");
    make(plain, 0);
    // Checked while enabled first, so that the missing indicator after setEnabled(false) can only
    // come from disabling.
    EXPECT_TRUE(hasFill(background(plain, light()), widgetsgeo::plainOnIndicator(body)[1]));
    plain.setEnabled(false);
    EXPECT_FALSE(hasFill(background(plain, light()), widgetsgeo::plainOnIndicator(body)[1]));
    EXPECT_TRUE(hasFill(background(plain, light()), body));

    // The leveler key casts the button shadow in a dark scheme only, and only when it stands alone.
    const WidgetsRect innerShadow = body.expanded(1.0f).translated(1.5f, 1.75f);
    // The cast gives both list entries the type int; the list's element type could not be deduced
    // from an int and an enum value.
    for (const int connected : {0, static_cast<int>(juce::Button::ConnectedOnLeft)})
    {
        juce::TextButton key("Learn");
        make(key, connected);
        key.getProperties().set("levelerCompensationAction", true);
        EXPECT_EQ(hasFill(background(key, dark()), innerShadow), connected == 0) << connected;
        EXPECT_FALSE(hasFill(background(key, light()), innerShadow)) << connected;
    }
}

TEST_F(LoudnessLookAndFeelWidgets, UnthemedWidgetsLookAsJuceDrawsThem)
{
    auto& lf = light();
    juce::TextButton button("Bypass");
    button.setSize(100, 24);
    // These properties count only together with "themed", which is left out here on purpose: the
    // result must match JUCE's to the pixel although they are set.
    for (const char* p : {"comboBoxLike", "levelerCompensationAction", "highlight", "symbolic"})
        button.getProperties().set(p, true);
    // The qualified calls in the second image skip the override but run on the same object. Both
    // sides therefore use the same colours and fonts, and a difference can only come from the
    // drawing code.
    EXPECT_TRUE(samePixels(paint(100, 24,
                                 [&](juce::Graphics& g)
                                 {
                                     lf.drawButtonBackground(g, button, juce::Colours::red, true, false);
                                     lf.drawButtonText(g, button, true, false);
                                 }),
                           paint(100, 24,
                                 [&](juce::Graphics& g)
                                 {
                                     lf.LookAndFeel_V4::drawButtonBackground(g, button, juce::Colours::red,
                                                                             true, false);
                                     lf.LookAndFeel_V4::drawButtonText(g, button, true, false);
                                 })));

    juce::Label label({}, "-14.0 LUFS");
    label.setSize(100, 22);
    label.getProperties().set("highlight", true);
    label.getProperties().set("multiline", true);
    EXPECT_TRUE(
        samePixels(paint(100, 22, [&](juce::Graphics& g) { lf.drawLabel(g, label); }),
                   paint(100, 22, [&](juce::Graphics& g) { lf.LookAndFeel_V2::drawLabel(g, label); })));

    // Sliders are not switched by "themed" but by their style: the single-value slider tests below
    // get the themed look without that property, while a three-value slider is left to JUCE.
    juce::Slider slider(juce::Slider::ThreeValueHorizontal, juce::Slider::NoTextBox);
    slider.setSize(200, 30);
    // A call through the base class reference is still virtual and ends in the override. That is
    // why the expected image cannot use this helper and names LookAndFeel_V4 explicitly.
    const auto three = [&](juce::LookAndFeel_V4& look, juce::Graphics& g)
    {
        look.drawLinearSlider(g, 10, 0, 180, 30, 100.0f, 50.0f, 150.0f, juce::Slider::ThreeValueHorizontal,
                              slider);
    };
    EXPECT_TRUE(samePixels(paint(200, 30, [&](juce::Graphics& g) { three(lf, g); }),
                           paint(200, 30,
                                 [&](juce::Graphics& g)
                                 {
                                     lf.LookAndFeel_V4::drawLinearSlider(
                                         g, 10, 0, 180, 30, 100.0f, 50.0f, 150.0f,
                                         juce::Slider::ThreeValueHorizontal, slider);
                                 })));
}

TEST_F(LoudnessLookAndFeelWidgets, LevelerTextGlowsWhenOnAndIsEngravedWhenOff)
{
    auto& lf = dark();
    const juce::Colour tint = lf.getSourceColour();
    // The text and the optional property that together decide whether the leveler counts as on.
    struct Case
    {
        const char* text;
        int active; // -1: no "levelerCompensationActionActive"
        bool on;
    };
    // Without the property the text decides: "-6 dB" is on, while "BYPASS", "Off" and "none" are
    // off. With the property the text no longer matters, as the last row shows, where "Off" is on
    // because the property is true.
    const Case cases[] = {{"-6 dB", -1, true}, {"BYPASS", -1, false}, {"Off", -1, false},
                          {"none", -1, false}, {"Learn", 0, false},   {"Off", 1, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.text) + " active " + juce::String(c.active));
        juce::TextButton button(c.text);
        button.setSize(110, 34);
        button.getProperties().set("themed", true);
        button.getProperties().set("levelerCompensationAction", true);
        // A missing property is a case of its own and differs from one set to false, so it is
        // added only for 0 and 1.
        if (c.active >= 0)
            button.getProperties().set("levelerCompensationActionActive", c.active == 1);
        const auto r =
            record(110, 34, [&](juce::Graphics& g) { lf.drawButtonText(g, button, false, false); });
        // Stops the test here if nothing was drawn, since front() on an empty list is undefined.
        ASSERT_FALSE(r.glyphs.empty());
        // The first pass: the tint's glow (alpha 0.26) when on, the engraving's black (0.55) when off.
        EXPECT_EQ(r.glyphs.front().colour,
                  c.on ? tint.withAlpha(0.26f) : juce::Colours::black.withAlpha(0.55f));
    }

    // With no text there is nothing to glow or engrave, so not a single glyph may be drawn.
    juce::TextButton empty;
    empty.setSize(110, 34);
    empty.getProperties().set("themed", true);
    empty.getProperties().set("levelerCompensationAction", true);
    EXPECT_TRUE(record(110, 34, [&](juce::Graphics& g) { lf.drawButtonText(g, empty, false, false); })
                    .glyphs.empty());

    // Disabled: the text once, at 0.45 of the off colour's alpha.
    juce::TextButton off("Lock");
    off.setSize(110, 34);
    off.getProperties().set("themed", true);
    off.getProperties().set("levelerCompensationAction", true);
    off.getProperties().set("levelerCompensationActionActive", false);
    off.setEnabled(false);
    const auto r = record(110, 34, [&](juce::Graphics& g) { lf.drawButtonText(g, off, false, false); });
    // Four glyphs for the four letters of "Lock" mean one pass; a glow or an engraving under the
    // text would add another four for each extra pass.
    EXPECT_EQ(r.glyphs.size(), 4u);
    // The factors come to 0.7 * 0.45 = 0.315 of the foreground's alpha. They are applied one after
    // the other because alpha is rounded to 8 bits at each step, and the comparison is exact.
    EXPECT_EQ(r.glyphs.front().colour,
              lf.getForegroundColour().withMultipliedAlpha(0.7f).withMultipliedAlpha(0.45f));
}

TEST_F(LoudnessLookAndFeelWidgets, ToggleButtonsDrawPanelTickBoxAndText)
{
    // The toggle gets no "themed" property: its panel is controlled by "noshadow" alone.
    for (const bool noShadow : {false, true})
    {
        SCOPED_TRACE(noShadow ? "noshadow" : "panel");
        juce::ToggleButton toggle("Sidechain");
        toggle.setSize(160, 24);
        toggle.setToggleState(true, juce::dontSendNotification);
        if (noShadow)
            toggle.getProperties().set("noshadow", true);
        const auto r =
            record(160, 24, [&](juce::Graphics& g) { light().drawToggleButton(g, toggle, false, false); });
        ASSERT_FALSE(r.fills.empty());
        // The first fill: the panel, or with "noshadow" the tick box of 15.4 pixels (rounded to
        // 15) at x = 6.
        EXPECT_EQ(r.fills.front().bounds,
                  noShadow ? WidgetsRect(6, 4, 15, 15) : widgetsgeo::bodyBounds(160, 24));
        // The on indicator belongs to the panel and goes away with it; with "noshadow" the tick
        // box alone shows the state.
        EXPECT_EQ(hasFill(r, widgetsgeo::toggleOnIndicator(widgetsgeo::bodyBounds(160, 24))[1]), !noShadow);
        ASSERT_FALSE(r.glyphs.empty());
        // The text begins in the same place with and without the panel, to the right of the tick
        // box, which ends at 6 + 15 = 21. The one-pixel window allows for a fractional start.
        EXPECT_GE(r.glyphs.front().x, 29.0f);
        EXPECT_LT(r.glyphs.front().x, 30.0f);
    }

    // A disabled ticked box: the mark, but neither the well's tint nor its bar.
    juce::ToggleButton toggle("Sidechain");
    toggle.setSize(160, 24);
    toggle.setEnabled(false);
    const auto box = widgetsgeo::tickBox(6, 4, 15.4f, 15.4f, false);
    // The enabled argument decides, not the component: the toggle itself is disabled in both
    // recordings, and the bar and tint still appear when true is passed.
    const auto ticked = [&](bool enabled)
    {
        return record(160, 24,
                      [&](juce::Graphics& g)
                      { light().drawTickBox(g, toggle, 6, 4, 15.4f, 15.4f, true, enabled, false, false); });
    };
    // The tint covers the well grown by 2 (the box itself) at alpha 0.22.
    const auto tints = [&](const test::Recording& r)
    {
        // 0.22 * 255 = 56.1, stored as 56. The alpha is part of the test because the bounds alone
        // do not single out the tint: the box underneath covers the same rectangle.
        return std::count_if(r.fills.begin(), r.fills.end(),
                             [&](const auto& f)
                             { return f.bounds == box.well.expanded(2.0f) && f.colour.getAlpha() == 56; });
    };
    EXPECT_TRUE(hasFill(ticked(true), box.bar[1]));
    EXPECT_EQ(tints(ticked(true)), 1);
    EXPECT_FALSE(hasFill(ticked(false), box.bar[1]));
    EXPECT_EQ(tints(ticked(false)), 0);
}

TEST_F(LoudnessLookAndFeelWidgets, ButtonShadowOfNothingAndComboBodyRounding)
{
    juce::TextButton button;
    // A rectangle of zero width casts no shadow. The second call, with 20 x 10 pixels, shows that
    // a real shadow does turn up in the recording.
    EXPECT_TRUE(record(40, 40,
                       [&](juce::Graphics& g) {
                           light().drawButtonShadow(g, button, {5, 5, 0, 10});
                       })
                    .fills.empty());
    EXPECT_FALSE(record(40, 40,
                        [&](juce::Graphics& g) {
                            dark().drawButtonShadow(g, button, {5, 5, 20, 10});
                        })
                     .fills.empty());

    // drawComboBoxBody takes the bounds by reference and writes the rounded ones back. Position
    // and size are rounded separately: 0.5 becomes 0 and the width 100.5 becomes 100, although the
    // right edge lay at 101; 0.4 becomes 0 and 23.6 becomes 24.
    WidgetsRect bounds(0.5f, 0.4f, 100.5f, 23.6f);
    record(120, 30,
           [&](juce::Graphics& g)
           { light().drawComboBoxBody(g, bounds, juce::Colours::grey, true, false, false, false); });
    EXPECT_EQ(bounds, WidgetsRect(0, 0, 100, 24));

    // The arrows' last pass: 60 % toward the background.
    const juce::Colour arrow = juce::Colours::white, back = juce::Colours::black;
    // Two arrows in three passes give six fills, so the colours change in pairs: the first pass in
    // the background colour, the second in the arrow colour, the third in a blend of both.
    const auto r = record(20, 20,
                          [&](juce::Graphics& g) {
                              drawUpDownArrows(g, {0, 0, 12, 12}, arrow, back, 0.0f);
                          });
    ASSERT_EQ(r.fills.size(), 6u);
    EXPECT_EQ(r.fills[0].colour, back);
    EXPECT_EQ(r.fills[2].colour, arrow);
    // Going 0.4 of the way to black leaves 60 % white; a further third of the way leaves 60 * 2/3
    // = 40 %, which is the 60 % toward the background.
    EXPECT_EQ(r.fills[5].colour, arrow.interpolatedWith(back, 0.4f).interpolatedWith(back, 1.0f / 3.0f));
}

//==================================================================================================
// Sliders.

TEST_F(LoudnessLookAndFeelWidgets, MinRelativeSlidersFillFromTheirMinimum)
{
    // The value 4 in a range from -10 to 10 covers 4 of 20 units, a fifth of the track, when
    // filled from zero, but 14 of 20 units, or 70 %, when filled from the minimum.
    for (const bool minRelative : {false, true})
    {
        SCOPED_TRACE(minRelative ? "minRelative" : "from zero");
        juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
        slider.setRange(-10.0, 10.0);
        slider.setValue(4.0, juce::dontSendNotification);
        slider.setSize(300, 28);
        if (minRelative)
            slider.getProperties().set("minRelative", true);
        // The slider has not been given the look and feel under test, so the track has to come
        // from the one it does use. Its getPositionOfValue() works with that same layout, which
        // keeps track, thumb position and anchor in one system.
        const auto track = slider.getLookAndFeel().getSliderLayout(slider).sliderBounds;
        const auto pos = static_cast<float>(slider.getPositionOfValue(4.0));
        const auto zero = static_cast<float>(slider.getPositionOfValue(0.0));
        const auto r = record(300, 28,
                              [&](juce::Graphics& g)
                              {
                                  // Both runs pass the position of zero for the minimum and
                                  // maximum positions, so the shift of the anchor to -10 can only
                                  // be the work of the property.
                                  light().drawLinearSlider(g, track.getX(), track.getY(), track.getWidth(),
                                                           track.getHeight(), pos, zero, zero,
                                                           juce::Slider::LinearHorizontal, slider);
                              });
        const auto g =
            widgetsgeo::linearSlider(track.getX(), track.getY(), track.getWidth(), track.getHeight(), false);
        const float anchor = minRelative ? static_cast<float>(slider.getPositionOfValue(-10.0)) : zero;
        EXPECT_TRUE(hasFill(r, widgetsgeo::singleValueFill(g, pos, anchor)));
        EXPECT_TRUE(hasFill(r, widgetsgeo::linearThumb(g, pos)));
        EXPECT_TRUE(hasFill(r, g.groove));
    }

    // Narrower than 21 pixels: nothing at all.
    juce::Slider narrow(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    narrow.setSize(20, 20);
    EXPECT_TRUE(record(20, 20,
                       [&](juce::Graphics& g) {
                           light().drawLinearSlider(g, 0, 0, 20, 20, 5.0f, 0.0f, 0.0f,
                                                    juce::Slider::LinearHorizontal, narrow);
                       })
                    .fills.empty());
}

TEST_F(LoudnessLookAndFeelWidgets, KnobsAndSlidersDropTheirMarksWhereTheyShould)
{
    auto& lf = dark();
    juce::Slider knob(juce::Slider::RotaryVerticalDrag, juce::Slider::NoTextBox);
    knob.setSize(100, 100);
    // The sweep is 1.6 pi, or 288 degrees, measured clockwise from the top. A proportion of 0.5
    // gives 1.2 pi + 0.8 pi = 2 pi, a pointer straight up.
    const float start = 1.2f * juce::MathConstants<float>::pi, end = 2.8f * juce::MathConstants<float>::pi;
    // Counts the fills for a knob area of the given size; the image stays at 100 x 100. The tests
    // subtract two counts, so that parts drawn in both cases cancel out and only the mark in
    // question remains.
    const auto fills = [&](int size, float proportion)
    {
        return record(100, 100,
                      [&](juce::Graphics& g)
                      { lf.drawRotarySlider(g, 0, 0, size, size, proportion, start, end, knob); })
            .fills.size();
    };
    EXPECT_EQ(fills(12, 0.5f), 0u) << "no room for a knob";
    // At the start of the range: no value arc (its three strokes and the three of its glow).
    EXPECT_EQ(fills(100, 0.5f) - fills(100, 0.0f), 6u);
    // Disabled: no pointer (its soft dot and two strokes).
    const auto enabled = fills(100, 0.5f);
    knob.setEnabled(false);
    EXPECT_EQ(enabled - fills(100, 0.5f), 3u);

    // A disabled linear slider loses its thumb's grip line.
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setSize(200, 20);
    // Returns the fills by value, so the lists from before and after disabling can be compared
    // side by side.
    const auto linear = [&]
    {
        return record(200, 20,
                      [&](juce::Graphics& g) {
                          lf.drawLinearSlider(g, 10, 0, 180, 20, 100.0f, 10.0f, 10.0f,
                                              juce::Slider::LinearHorizontal, slider);
                      })
            .fills;
    };
    const auto on = linear();
    const auto thumb = widgetsgeo::linearThumb(widgetsgeo::linearSlider(10, 0, 180, 20, false), 100.0f);
    const WidgetsRect grip(thumb.getCentreX() - 0.5f, thumb.getY() + 0.3f * 12.0f, 1.0f,
                           thumb.getHeight() - 0.6f * 12.0f);
    EXPECT_TRUE(std::any_of(on.begin(), on.end(), [&](const auto& f) { return f.bounds == grip; }));
    slider.setEnabled(false);
    const auto off = linear();
    // One fill fewer, and the grip is the one that is gone: groove, fill and thumb must survive
    // disabling.
    EXPECT_EQ(on.size() - off.size(), 1u);
    EXPECT_FALSE(std::any_of(off.begin(), off.end(), [&](const auto& f) { return f.bounds == grip; }));
}

TEST_F(LoudnessLookAndFeelWidgets, SliderLayoutAndValueBoxThroughTheLookAndFeel)
{
    auto& lf = light();
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    slider.setLookAndFeel(&lf);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 90, 22);
    slider.setSize(300, 22);
    auto layout = lf.getSliderLayout(slider);
    // The track starts 19 pixels after the 90-pixel box, at 109, and ends 19 pixels before the
    // right edge: 300 - 19 = 281, and 281 - 109 = 172.
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(109, 0, 172, 22));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 0, 90, 22));
    slider.getProperties().set("condensed", true);
    layout = lf.getSliderLayout(slider);
    // "condensed" narrows the value box from 90 to 40 pixels and hands the 50 pixels to the track,
    // which grows from 172 to 222; both 19-pixel margins stay.
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(59, 0, 222, 22));
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 0, 40, 22));

    // A knob above its value box (dark: the deeper shadow reaches it): trimmed until its
    // footprint ends at the box.
    auto& shadowed = dark();
    juce::Slider knob(juce::Slider::RotaryVerticalDrag, juce::Slider::TextBoxBelow);
    knob.setLookAndFeel(&shadowed);
    knob.setTextBoxStyle(juce::Slider::TextBoxBelow, false, 70, 20);
    knob.setSize(112, 124);
    layout = shadowed.getSliderLayout(knob);
    // The 20-pixel box leaves 124 - 20 = 104 pixels above it, so anything less means the knob was
    // trimmed.
    EXPECT_LT(layout.sliderBounds.getHeight(), 104);
    EXPECT_LE(shadowed.getKnobFootprint(layout.sliderBounds).getBottom(),
              static_cast<float>(layout.textBoxBounds.getY()));
    // With 2 pixels more height the footprint would run into the box again, which bounds the
    // trimming from the other side.
    EXPECT_GT(shadowed.getKnobFootprint(layout.sliderBounds.withHeight(layout.sliderBounds.getHeight() + 2))
                  .getBottom(),
              static_cast<float>(layout.textBoxBounds.getY()))
        << "no more than needed";
    // The light scheme's shadow stays inside the knob's inset: nothing to trim.
    EXPECT_EQ(lf.getSliderLayout(knob).sliderBounds.getHeight(), 104);
    // Without a value box there is nothing to keep clear of, so the bounds must be the ones JUCE
    // works out.
    knob.setTextBoxStyle(juce::Slider::NoTextBox, false, 0, 0);
    EXPECT_EQ(shadowed.getSliderLayout(knob).sliderBounds,
              shadowed.LookAndFeel_V2::getSliderLayout(knob).sliderBounds);

    // The value box: a themed, centred label in the 13-pixel font and the slider's role.
    std::unique_ptr<juce::Label> box(lf.createSliderTextBox(slider));
    EXPECT_TRUE(box->getProperties()["themed"]);
    EXPECT_EQ(box->getJustificationType(), juce::Justification::centred);
    EXPECT_FLOAT_EQ(box->getFont().getHeight(), lightManager.getFont(13.0f).getHeight());
    EXPECT_EQ(&box->getLookAndFeel(), &lf);
    // The same 2 that light() asks its manager for: the label carries the role of the look and
    // feel that made it.
    EXPECT_EQ(static_cast<int>(box->getProperties()["measurementType"]), 2);
    // JUCE asserts in debug builds when a look and feel is destroyed while components still refer
    // to it, so the components let go of it explicitly.
    box->setLookAndFeel(nullptr);
    slider.setLookAndFeel(nullptr);
    knob.setLookAndFeel(nullptr);
}

TEST_F(LoudnessLookAndFeelWidgets, AValueBoxMadeBeforeAThemeChangeShowsTheNewTextColour)
{
    auto& lf = light();
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::TextBoxLeft);
    slider.setLookAndFeel(&lf);
    slider.setTextBoxStyle(juce::Slider::TextBoxLeft, false, 90, 22);
    // Made while the light theme is loaded and kept across the change. Had the label stored the
    // theme's text colour at this point, it would go on showing the light one.
    std::unique_ptr<juce::Label> box(lf.createSliderTextBox(slider));
    EXPECT_EQ(box->findColour(juce::Label::textColourId), lf.findColour(juce::Slider::textBoxTextColourId));

    // The dark theme comes in: the same instance derives its colours again, nothing re-themes
    // the box.
    test::loadThemeColours(lightManager, lightParams, test::darkTheme, false);
    // Read after the reload, through the reference taken at the start of the test. The label's
    // colour for its text editor has to follow too, or the text would change colour while a value
    // is typed.
    const auto text = lf.findColour(juce::Slider::textBoxTextColourId);
    EXPECT_EQ(box->findColour(juce::Label::textColourId), text);
    EXPECT_EQ(box->findColour(juce::TextEditor::textColourId), text);

    // A slider's own text colour stays its own.
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::red);
    // A second label is needed because the slider's colour is taken over when the label is made;
    // loading a theme afterwards must not replace it.
    std::unique_ptr<juce::Label> own(lf.createSliderTextBox(slider));
    test::loadThemeColours(lightManager, lightParams, test::lightTheme, false);
    EXPECT_EQ(own->findColour(juce::Label::textColourId), juce::Colours::red);

    own->setLookAndFeel(nullptr);
    box->setLookAndFeel(nullptr);
    slider.setLookAndFeel(nullptr);
}

//==================================================================================================
// Combo boxes and menus.

TEST_F(LoudnessLookAndFeelWidgets, ComboBoxLabelAndMenuOptions)
{
    auto& lf = light();
    juce::Component parent;
    juce::ComboBox box;
    parent.addAndMakeVisible(box);
    // The ids count up from 1, so "Inertial" has id 2, the one the menu options must report as
    // initially selected.
    box.addItemList({"Natural", "Inertial"}, 1);
    box.setSelectedId(2, juce::dontSendNotification);
    // Only 15 pixels wide, to test the text position where the arrows leave almost no room: the
    // label still gets a width of 1.
    box.setBounds(0, 0, 15, 24);

    for (const bool highlight : {false, true})
    {
        // The first round sets the property to false instead of leaving it out. The label must not
        // have it then, so its value counts and not its presence.
        box.getProperties().set("highlight", highlight);
        std::unique_ptr<juce::Label> label(lf.createComboBoxTextBox(box));
        EXPECT_TRUE(label->getProperties()["themed"]);
        EXPECT_TRUE(label->getProperties()["noshadow"]);
        EXPECT_EQ(label->getProperties().contains("highlight"), highlight);
        EXPECT_EQ(label->getJustificationType(), juce::Justification::centredLeft);
        label->setLookAndFeel(nullptr);
    }

    juce::Label label;
    lf.positionComboBoxText(box, label);
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(2, 1, 1, 22));

    // The limit is 104 pixels, the height of four rows of 26. One pixel less and the menu gets no
    // parent component, so it opens as a window of its own; from 104 on it stays inside the box's
    // parent.
    for (const int parentHeight : {103, 104})
    {
        SCOPED_TRACE(parentHeight);
        parent.setSize(300, parentHeight);
        const auto options = lf.getOptionsForComboBoxPopupMenu(box, label);
        EXPECT_EQ(options.getParentComponent(), parentHeight >= 104 ? &parent : nullptr);
        EXPECT_EQ(options.getStandardItemHeight(), 26);
        // Zero means that no item has to be scrolled into view; the selected one is passed on
        // separately.
        EXPECT_EQ(options.getItemThatMustBeVisible(), 0);
        EXPECT_EQ(options.getInitiallySelectedItemId(), 2);
        EXPECT_EQ(options.getTargetComponent(), &box);
    }
    // The label was created bare, so the property was set by the calls above.
    EXPECT_TRUE(label.getProperties()["themed"]);
}

TEST_F(LoudnessLookAndFeelWidgets, MenuPanelsAndRows)
{
    auto& lf = dark();
    // As its own window: shadows inside the 2 pixel margin; inside a parent: a full fill.
    const auto window = paint(200, 120, [&](juce::Graphics& g) { lf.drawPopupMenuBackground(g, 200, 120); });
    // The corner lies in the shadow margin and must let the desktop show through, while the middle
    // of the panel is opaque.
    EXPECT_LT(window.getPixelAt(0, 0).getAlpha(), 255);
    EXPECT_EQ(window.getPixelAt(100, 60).getAlpha(), 255);
    // It is never shown or given a size; the options only need it to say that the menu has a
    // parent.
    juce::Component host;
    const auto inside = paint(200, 120,
                              [&](juce::Graphics& g)
                              {
                                  lf.drawPopupMenuBackgroundWithOptions(
                                      g, 200, 120, juce::PopupMenu::Options().withParentComponent(&host));
                              });
    EXPECT_EQ(inside.getPixelAt(0, 0), lf.getBackgroundColour().brighter(0.04f));

    const juce::Rectangle<int> area(0, 0, 200, 26);
    const auto m = widgetsgeo::menuItem(area, 0, false);
    // Draws one row. The submenu flag, the text and the shortcut stay the same throughout, so the
    // rows differ only in the flags passed here and in the icon.
    const auto row =
        [&](bool separator, bool active, bool highlighted, bool ticked, const juce::Drawable* icon)
    {
        return record(200, 26,
                      [&](juce::Graphics& g)
                      {
                          lf.drawPopupMenuItem(g, area, separator, active, highlighted, ticked, true, "Item",
                                               "Ctrl+I", icon, nullptr);
                      });
    };
    // The other flags, the submenu and the text are all set as well, which shows that a separator
    // overrides them.
    EXPECT_EQ(row(true, true, true, true, nullptr).fills.size(), 2u) << "a separator: its two lines only";
    EXPECT_TRUE(row(true, true, true, true, nullptr).glyphs.empty());
    EXPECT_TRUE(hasFill(row(false, true, true, false, nullptr), m.accentBar));
    EXPECT_FALSE(hasFill(row(false, false, true, false, nullptr), m.accentBar)) << "inactive: no accent bar";
    EXPECT_TRUE(hasFill(row(false, true, true, false, nullptr), m.highlight));
    EXPECT_FALSE(hasFill(row(false, true, false, false, nullptr), m.highlight));

    // Text at 30 pixels from the left, in the foreground at 0.86 (0.45 of it when inactive).
    const auto text = row(false, true, false, false, nullptr);
    ASSERT_FALSE(text.glyphs.empty());
    EXPECT_GE(text.glyphs.front().x, 30.0f);
    EXPECT_LT(text.glyphs.front().x, 31.0f);
    EXPECT_EQ(text.glyphs.front().colour, lf.getForegroundColour().withAlpha(0.86f));
    // The factor applies to the foreground's own alpha, not to the 0.86 of active rows: an opaque
    // foreground gives 0.45 * 255, rounded to 115, not 99.
    EXPECT_EQ(row(false, false, false, false, nullptr).glyphs.front().colour.getAlpha(),
              juce::roundToInt(lf.getForegroundColour().getAlpha() * 0.45f));

    // A ticked item with an icon shows the icon and no tick.
    juce::DrawablePath icon;
    juce::Path square;
    square.addRectangle(0, 0, 10, 10);
    icon.setPath(square);
    // A plain red that the icon brings along, so its fill can be told from the row's own colours.
    icon.setFill(juce::Colours::red);
    const juce::Colour tick =
        lf.getForegroundColour().interpolatedWith(lf.getRoleColour(), 0.25f).withAlpha(0.95f);
    // Counts the fills of exactly one colour. The tick is recognised by its colour here because
    // its bounds are not at hand.
    const auto colours = [](const test::Recording& r, juce::Colour c)
    { return std::count_if(r.fills.begin(), r.fills.end(), [c](const auto& f) { return f.colour == c; }); };
    EXPECT_GT(colours(row(false, true, false, true, nullptr), tick), 0);
    const auto withIcon = row(false, true, false, true, &icon);
    EXPECT_EQ(colours(withIcon, tick), 0);
    EXPECT_GT(colours(withIcon, juce::Colours::red), 0);
}

//==================================================================================================
// Labels, editors and group boxes.

TEST_F(LoudnessLookAndFeelWidgets, ThemedLabelsPanelsEditingAndLines)
{
    auto& lf = light();
    // Two kinds of line break in one text: "\r\n" must count as one break, or there would be more
    // than three lines.
    juce::Label label({}, "Momentary\nShort-term\r\nIntegrated");
    label.setSize(120, 60);
    label.getProperties().set("themed", true);
    // Counts the different heights at which glyphs sit, which is the number of text lines as long
    // as the glyphs of a line share one baseline.
    const auto ys = [](const test::Recording& r)
    {
        std::set<float> lines;
        for (const auto& g : r.glyphs)
            lines.insert(g.y);
        return lines.size();
    };
    EXPECT_EQ(ys(record(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); })), 1u);
    label.getProperties().set("multiline", true);
    const auto lines = record(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); });
    EXPECT_EQ(ys(lines), 3u);
    EXPECT_EQ(lines.fills.front().bounds, widgetsgeo::bodyBounds(120, 60)) << "the panel first";
    label.getProperties().set("noshadow", true);
    EXPECT_FALSE(hasFill(record(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); }),
                         widgetsgeo::bodyBounds(120, 60)));

    // Disabled: the text at half its alpha.
    label.setEnabled(false);
    // Read from the label, which has not been given the look and feel under test, so the expected
    // colour is the one the label itself resolves.
    const juce::Colour text = label.findColour(juce::Label::textColourId);
    EXPECT_EQ(record(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); }).glyphs.front().colour,
              text.withMultipliedAlpha(0.5f));

    // Being edited: the outline rectangle only (the editor draws the text), nothing while disabled.
    label.setEnabled(true);
    label.setEditable(true);
    label.setColour(juce::Label::outlineColourId, juce::Colours::red);
    label.showEditor();
    ASSERT_TRUE(label.isBeingEdited());
    EXPECT_TRUE(record(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); }).glyphs.empty());
    const auto edited = paint(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); });
    // The pixel on the left edge belongs to the outline, and the one in the middle is still
    // transparent: no panel or background is drawn behind the editor.
    EXPECT_EQ(edited.getPixelAt(0, 30), juce::Colours::red);
    EXPECT_TRUE(edited.getPixelAt(60, 30).isTransparent());
    label.setEnabled(false);
    EXPECT_TRUE(
        paint(120, 60, [&](juce::Graphics& g) { lf.drawLabel(g, label); }).getPixelAt(0, 30).isTransparent());
    // Closes the editor and drops its contents before the label goes out of scope.
    label.hideEditor(true);
}

TEST_F(LoudnessLookAndFeelWidgets, FlatEditorsArePlain)
{
    auto& lf = light();
    juce::TextEditor editor;
    editor.setSize(100, 24);
    editor.getProperties().set("flat", true);
    // The editor's own colours are the expected ones; a flat editor is drawn with them and not
    // with the theme's.
    const juce::Colour background = editor.findColour(juce::TextEditor::backgroundColourId);
    const juce::Colour outline = editor.findColour(juce::TextEditor::outlineColourId);
    const auto fill =
        record(100, 24, [&](juce::Graphics& g) { lf.fillTextEditorBackground(g, 100, 24, editor); });
    // A single fill over the full size, with no gloss or shadow.
    ASSERT_EQ(fill.fills.size(), 1u);
    EXPECT_EQ(fill.fills.front().bounds, WidgetsRect(0, 0, 100, 24));
    EXPECT_EQ(fill.fills.front().colour, background);
    // Looked at as pixels, because what matters is whether the edge is coloured, not how the
    // outline was put together.
    const auto edge = [&]
    { return paint(100, 24, [&](juce::Graphics& g) { lf.drawTextEditorOutline(g, 100, 24, editor); }); };
    EXPECT_EQ(edge().getPixelAt(0, 12), outline);
    editor.setEnabled(false);
    EXPECT_TRUE(edge().getPixelAt(0, 12).isTransparent());

    // Themed: the field and the gloss over its upper part.
    editor.getProperties().set("flat", false);
    editor.setEnabled(true);
    const auto t = widgetsgeo::textEditorField(100, 24);
    const auto themed =
        record(100, 24, [&](juce::Graphics& g) { lf.fillTextEditorBackground(g, 100, 24, editor); });
    EXPECT_TRUE(hasFill(themed, t.field));
    EXPECT_TRUE(hasFill(themed, t.gloss));
}

TEST_F(LoudnessLookAndFeelWidgets, GroupTitlesDimWhenDisabled)
{
    for (auto* lf : {&light(), &dark()})
    {
        juce::GroupComponent group({}, "Limiter");
        group.setSize(200, 80);
        group.setEnabled(false);
        const auto r = record(200, 80,
                              [&](juce::Graphics& g) {
                                  lf->drawGroupComponentOutline(g, 200, 80, "Limiter",
                                                                juce::Justification::centredLeft, group);
                              });
        ASSERT_FALSE(r.glyphs.empty());
        // The title's colour has a different source in each scheme: the theme's foreground in a
        // light one, the group component's own text colour in a dark one.
        const juce::Colour text = lf->isLightScheme() ? lf->getForegroundColour()
                                                      : group.findColour(juce::GroupComponent::textColourId);
        // Dark schemes draw a shadow first: the title's own glyphs come last.
        EXPECT_EQ(r.glyphs.back().colour, text.withMultipliedAlpha(0.5f));
        if (!lf->isLightScheme())
        {
            // In a dark scheme the first glyphs are the shadow's, so the title and its shadow are
            // told apart by their place in the recording.
            EXPECT_EQ(r.glyphs.front().colour, juce::Colours::black.withAlpha(0.35f));
        }
    }
}
} // namespace
} // namespace ryx
