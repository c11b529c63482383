// Tab bars: the tray, body, marker and extra-component geometry, the tab widths, and what a tab
// draws by its place and state (separators, marker, caption colours).

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ryx
{
namespace
{
using Bar = juce::TabbedButtonBar;
using Geometry = LoudnessLookAndFeel::TrayGeometry;

TEST(LoudnessLookAndFeelTabs, TrayInnerTrayAndEdgeLinesByOrientation)
{
    struct Case
    {
        int width, height, orientation;
        juce::Rectangle<int> tray, inner;
        // The first edge line is the outermost and the second lies one pixel further in, both on
        // the side facing the content. Tabs at the top, with a tray from y 3 to 28, have them at y
        // 27 and 26; tabs at the bottom, with a tray from y 2, have them at y 2 and 3. The white
        // flag swaps places between the two.
        Geometry::EdgeLine first, second;
    };
    // A tray at the left or right is 31 wide in a bar of 30, so it runs one pixel over the side
    // facing the content: the left one covers x 0 to 31, the right one starts at -1. At the top
    // and bottom the tray stops 2 pixels short of that side instead.
    const Case cases[] = {
        {300,
         30,
         Bar::TabsAtTop,
         {0, 3, 300, 25},
         {10, 6, 281, 18},
         {{10, 27, 280, 1}, false, 0.22f, 0.34f},
         {{10, 26, 280, 1}, true, 0.14f, 0.06f}},
        {300,
         30,
         Bar::TabsAtBottom,
         {0, 2, 300, 25},
         {10, 6, 281, 18},
         {{10, 2, 280, 1}, true, 0.16f, 0.05f},
         {{10, 3, 280, 1}, false, 0.18f, 0.3f}},
        {30,
         300,
         Bar::TabsAtLeft,
         {0, 3, 31, 294},
         {4, 12, 24, 275},
         {{30, 13, 1, 274}, false, 0.22f, 0.34f},
         {{29, 13, 1, 274}, true, 0.14f, 0.06f}},
        {30,
         300,
         Bar::TabsAtRight,
         {-1, 3, 31, 294},
         {2, 12, 24, 275},
         {{-1, 13, 1, 274}, true, 0.16f, 0.05f},
         {{0, 13, 1, 274}, false, 0.18f, 0.3f}},
        // Too low for a tray: one pixel high, no inner tray, edge lines kept 10 from the ends.
        {15,
         6,
         Bar::TabsAtTop,
         {0, 3, 15, 1},
         {10, 6, 0, 0},
         {{10, 3, 0, 1}, false, 0.22f, 0.34f},
         {{10, 2, 0, 1}, true, 0.14f, 0.06f}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " orientation " << c.orientation);
        const Geometry g = LoudnessLookAndFeel::trayGeometry(c.width, c.height, c.orientation);
        EXPECT_EQ(g.tray, c.tray);
        EXPECT_EQ(g.inner, c.inner);
        for (const auto& [got, want] : {std::pair{g.edge[0], c.first}, std::pair{g.edge[1], c.second}})
        {
            EXPECT_EQ(got.area, want.area);
            EXPECT_EQ(got.white, want.white);
            EXPECT_FLOAT_EQ(got.lightAlpha, want.lightAlpha);
            EXPECT_FLOAT_EQ(got.darkAlpha, want.darkAlpha);
        }
    }
}

TEST(LoudnessLookAndFeelTabs, BodyLosesOnePixelTowardTheContentAndCarriesTheMarkerThere)
{
    struct Case
    {
        juce::Rectangle<int> active;
        int orientation;
        // For the top bar the active area of 100 by 30 shrinks to y 3 to 26, and the marker takes
        // the last three rows, 23 to 26. At the bottom it takes the body's first three rows, from
        // y 4. Long tabs inset the marker by 8 at each end: 96 - 2 x 8 = 80.
        juce::Rectangle<int> body, marker;
    };
    const Case cases[] = {
        {{0, 0, 100, 30}, Bar::TabsAtTop, {2, 3, 96, 23}, {10, 23, 80, 3}},
        {{0, 0, 100, 30}, Bar::TabsAtBottom, {2, 4, 96, 23}, {10, 4, 80, 3}},
        {{0, 0, 30, 100}, Bar::TabsAtLeft, {2, 2, 25, 96}, {24, 10, 3, 80}},
        {{0, 0, 30, 100}, Bar::TabsAtRight, {3, 2, 25, 96}, {3, 10, 3, 80}},
        // A narrow tab: inset 0.18 x 20 = 3.6 at each end, rounded.
        {{40, 0, 24, 30}, Bar::TabsAtTop, {42, 3, 20, 23}, {46, 23, 13, 3}},
        {{0, 0, 3, 4}, Bar::TabsAtTop, {2, 3, 0, 0}, {2, 0, 0, 3}},
    };
    for (const auto& c : cases)
    {
        // The marker is computed from the body, not from the active area. A tab of 3 by 4 leaves
        // an empty body at (2, 3); the marker then has no width but keeps its thickness of 3,
        // ending at the body's edge.
        const auto body = LoudnessLookAndFeel::tabBodyBounds(c.active, c.orientation);
        EXPECT_EQ(body, c.body) << c.orientation;
        EXPECT_EQ(LoudnessLookAndFeel::tabMarkerBounds(body, c.orientation), c.marker) << c.orientation;
    }
}

TEST(LoudnessLookAndFeelTabs, ExtraComponentSitsAtTheStartOfTheTextArea)
{
    LoudnessLookAndFeelManager manager;
    auto* laf = manager.getLookAndFeel(1);
    Bar bar(Bar::TabsAtTop);
    bar.addTab("Meter", juce::Colours::grey, -1);
    juce::Component extra;
    extra.setSize(60, 60); // its own size does not count
    struct Case
    {
        // The text area before the call, the component's bounds, and the text area left
        // afterwards. With 80 pixels the component takes 24, and the text moves to 10 + 24 - 1 =
        // 33 with 80 - 24 = 56 left. With 15 it takes them all and the text keeps width 0.
        juce::Rectangle<int> text, bounds, textAfter;
    };
    for (const Case c : {Case{{10, 4, 80, 20}, {10, 6, 24, 20}, {33, 5, 56, 20}},
                         Case{{10, 4, 15, 20}, {10, 6, 15, 20}, {24, 5, 0, 20}}})
    {
        // A copy, because the call shrinks the rectangle passed to it.
        juce::Rectangle<int> text = c.text;
        EXPECT_EQ(laf->getTabButtonExtraComponentBounds(*bar.getTabButton(0), text, extra), c.bounds);
        EXPECT_EQ(text, c.textAfter);
    }
}

TEST(LoudnessLookAndFeelTabs, BestWidthIsTheTrimmedCaptionPlusOverlapsExtraAndTwenty)
{
    LoudnessLookAndFeelManager manager;
    auto* laf = manager.getLookAndFeel(1);
    // Measured without the spaces that surround the caption in the bar below, and rounded up as a
    // partial pixel still needs room.
    const int text = static_cast<int>(std::ceil(manager.getFont(13.0f).getStringWidthFloat("Loudness")));
    const int overlaps = 2 * laf->getTabButtonOverlap(30);
    for (const int orientation : {Bar::TabsAtTop, Bar::TabsAtLeft})
    {
        Bar bar(static_cast<Bar::Orientation>(orientation));
        bar.addTab("  Loudness ", juce::Colours::grey, -1);
        auto* button = bar.getTabButton(0);
        EXPECT_EQ(laf->getTabButtonBestWidth(*button, 30), text + overlaps + 20) << orientation;
        auto extra = std::make_unique<juce::Component>();
        extra->setSize(17, 11);
        button->setExtraComponent(extra.release(), juce::TabBarButton::beforeText); // the button owns it
        // The component adds its extent along the bar: its width of 17 on a horizontal bar, its
        // height of 11 on a vertical one.
        EXPECT_EQ(laf->getTabButtonBestWidth(*button, 30),
                  text + overlaps + 20 + (orientation == Bar::TabsAtLeft ? 11 : 17))
            << orientation;
    }
}

/** Four tabs in a bar of the given role's look and feel. */
struct TabBarFixture
{
    // Loads the theme before the bar gets its look-and-feel, and sizes the bar once the tabs are
    // in, so the layout has tabs to place. The second tab, History, becomes current with no change
    // message.
    TabBarFixture(bool dark, int orientation = Bar::TabsAtTop)
        : bar(static_cast<Bar::Orientation>(orientation))
    {
        test::loadThemeColours(manager, params, dark ? test::darkTheme : test::lightTheme, false);
        manager.applyLookAndFeel(2, &bar);
        for (const char* name : {"Meter", "History", "Spectrum", "Settings"})
            bar.addTab(name, juce::Colours::grey, -1);
        if (orientation == Bar::TabsAtTop || orientation == Bar::TabsAtBottom)
            bar.setBounds(0, 0, 480, 30);
        else
            bar.setBounds(0, 0, 30, 400);
        bar.setCurrentTabIndex(1, false);
    }
    // Lets go of the manager's look-and-feel before the members are destroyed.
    ~TabBarFixture() { bar.setLookAndFeel(nullptr); }

    // Calls drawTabButton directly, so the mouse states are the arguments and not those of a real
    // pointer. The current and enabled states still come from the button in the bar.
    test::Recording draw(int index, bool over = false, bool down = false)
    {
        auto* button = bar.getTabButton(index);
        images.emplace_back(juce::Image::ARGB, std::max(button->getWidth(), 1),
                            std::max(button->getHeight(), 1), true);
        test::RecordingRenderer renderer(images.back());
        {
            juce::Graphics g(renderer);
            manager.getLookAndFeel(2)->drawTabButton(*button, g, over, down);
        }
        return renderer.recorded();
    }

    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    Bar bar;
    std::vector<juce::Image> images;
};

TEST(LoudnessLookAndFeelTabs, SeparatorsAreSofterBesideTheCurrentTab)
{
    struct Case
    {
        bool dark;
        int index;
        bool separator;
        juce::uint8 blackAlpha, whiteAlpha;
    };
    // A tab's separator lies on its left, so tabs 1 and 2 have theirs beside the current tab 1 and
    // draw it softer: black 26 against 56 in the light theme, 41 against 82 in the dark. Tab 0
    // starts the bar and has none.
    const Case cases[] = {
        {false, 0, false, 0, 0}, {false, 1, true, 26, 20}, {false, 2, true, 26, 20}, {false, 3, true, 56, 36},
        {true, 0, false, 0, 0},  {true, 1, true, 41, 8},   {true, 2, true, 41, 8},   {true, 3, true, 82, 13},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << " tab " << c.index);
        TabBarFixture fixture(c.dark);
        const auto recorded = fixture.draw(c.index);
        ASSERT_GE(recorded.fills.size(), 2u);
        const auto body = LoudnessLookAndFeel::tabBodyBounds(
                              fixture.bar.getTabButton(c.index)->getActiveArea(), Bar::TabsAtTop)
                              .toFloat();
        const juce::Rectangle<float> blackLine(body.getX() - 1.0f, body.getY() + 4.0f, 1.0f,
                                               body.getHeight() - 8.0f);
        // The separator has to be the first thing drawn. Where it is absent, as on tab 0, the
        // first fill is something else and its bounds do not match.
        const bool drawn = recorded.fills[0].bounds == blackLine;
        EXPECT_EQ(drawn, c.separator);
        if (drawn)
        {
            EXPECT_EQ(recorded.fills[0].colour, juce::Colours::black.withAlpha(c.blackAlpha));
            EXPECT_EQ(recorded.fills[1].bounds, blackLine.translated(1.0f, 0.0f));
            EXPECT_EQ(recorded.fills[1].colour, juce::Colours::white.withAlpha(c.whiteAlpha));
        }
    }
}

TEST(LoudnessLookAndFeelTabs, OnlyTheEnabledCurrentTabCarriesTheMarker)
{
    for (const int orientation : {Bar::TabsAtTop, Bar::TabsAtBottom, Bar::TabsAtLeft, Bar::TabsAtRight})
    {
        for (const bool enabled : {true, false})
        {
            SCOPED_TRACE(testing::Message() << "orientation " << orientation << " enabled " << enabled);
            TabBarFixture fixture(true, orientation);
            const juce::Colour accent = fixture.manager.getLookAndFeel(2)->getRoleColour();
            for (int index = 0; index < 4; ++index)
            {
                fixture.bar.getTabButton(index)->setEnabled(enabled);
                // Tab 2 is drawn as hovered, to show that hovering alone brings no marker.
                const auto recorded = fixture.draw(index, index == 2);
                const auto body = LoudnessLookAndFeel::tabBodyBounds(
                    fixture.bar.getTabButton(index)->getActiveArea(), orientation);
                const auto marker = LoudnessLookAndFeel::tabMarkerBounds(body, orientation).toFloat();
                int markers = 0;
                // Counts matches on bounds and colour together, so a marker drawn twice fails as
                // well as a missing one.
                for (const auto& fill : recorded.fills)
                    if (fill.bounds == marker &&
                        fill.colour == accent.withAlpha(static_cast<juce::uint8>(235)))
                        ++markers;
                EXPECT_EQ(markers, index == 1 && enabled ? 1 : 0) << "tab " << index;
            }
        }
    }
}

TEST(LoudnessLookAndFeelTabs, CaptionShadowContrastsWithTheCaption)
{
    struct Case
    {
        bool dark;
        int index;
        bool over;
        bool enabled;
        // Alpha factor times 255, rounded: 1 gives 255 for the current tab, 0.94 gives 240 when
        // hovered, 0.82 gives 209 otherwise and 0.35 gives 89 when disabled. The shadow uses the
        // same factor.
        juce::uint8 captionAlpha;
        juce::Colour shadow;
    };
    // Light scheme: dark captions over white shadows at 0.28 of the caption's alpha factor;
    // dark scheme: light captions over black shadows at 0.48 of it.
    const Case cases[] = {
        {false, 1, false, true, 255, juce::Colours::white.withAlpha(0.28f)},
        {false, 2, true, true, 240, juce::Colours::white.withAlpha(0.94f * 0.28f)},
        {false, 3, false, true, 209, juce::Colours::white.withAlpha(0.82f * 0.28f)},
        {true, 1, false, true, 255, juce::Colours::black.withAlpha(0.48f)},
        {true, 3, false, true, 209, juce::Colours::black.withAlpha(0.82f * 0.48f)},
        {true, 1, false, false, 89, juce::Colours::black.withAlpha(0.35f * 0.48f)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "dark " << c.dark << " tab " << c.index << " enabled " << c.enabled);
        TabBarFixture fixture(c.dark);
        fixture.bar.getTabButton(c.index)->setEnabled(c.enabled);
        const auto recorded = fixture.draw(c.index, c.over);
        const auto& glyphs = recorded.glyphs;
        const size_t letters = std::strlen(fixture.bar.getTabButton(c.index)->getButtonText().toRawUTF8());
        // The shadow's glyphs come first, then the caption's: History has 7 letters, so 14 glyphs
        // with the caption starting at index 7. Bytes equal letters here because the names are
        // plain ASCII.
        ASSERT_EQ(glyphs.size(), 2 * letters);
        const auto shadow = glyphs.front();
        const auto caption = glyphs[letters];
        EXPECT_EQ(shadow.colour, c.shadow);
        EXPECT_EQ(caption.colour.getAlpha(), c.captionAlpha);
        EXPECT_EQ(caption.colour.getPerceivedBrightness() > 0.5f, c.dark);
        // The shadow lies one pixel below the caption.
        EXPECT_FLOAT_EQ(shadow.x, caption.x);
        EXPECT_FLOAT_EQ(shadow.y, caption.y + 1.0f);
    }
}
} // namespace
} // namespace ryx
