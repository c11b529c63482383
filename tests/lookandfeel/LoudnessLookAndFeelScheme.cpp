// The colour scheme a look-and-feel instance derives from the manager's effective colours: the
// members, the nine scheme colours and the 27 overridden colour ids, exact to the ARGB value.

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ryx
{
namespace
{
using Scheme = juce::LookAndFeel_V4::ColourScheme;

/** The overridden colour ids in the order the scheme derivation sets them. */
const int overriddenIds[27] = {
    juce::BooleanPropertyComponent::backgroundColourId,
    juce::TabbedButtonBar::tabOutlineColourId,
    juce::TooltipWindow::backgroundColourId,
    juce::ProgressBar::backgroundColourId,
    juce::AlertWindow::backgroundColourId,
    juce::TextEditor::backgroundColourId,
    juce::ComboBox::backgroundColourId,
    juce::ComboBox::outlineColourId,
    juce::ListBox::backgroundColourId,
    juce::Slider::backgroundColourId,
    juce::Slider::textBoxBackgroundColourId,
    juce::Slider::textBoxOutlineColourId,
    juce::TabbedButtonBar::tabTextColourId,
    juce::TabbedButtonBar::frontOutlineColourId,
    juce::TabbedButtonBar::frontTextColourId,
    juce::TooltipWindow::textColourId,
    juce::TooltipWindow::outlineColourId,
    juce::ToggleButton::textColourId,
    juce::ProgressBar::foregroundColourId,
    juce::AlertWindow::textColourId,
    juce::AlertWindow::outlineColourId,
    juce::TextEditor::outlineColourId,
    juce::TextEditor::focusedOutlineColourId,
    juce::ComboBox::arrowColourId,
    juce::Label::textColourId,
    juce::HyperlinkButton::textColourId,
    juce::Slider::thumbColourId,
};

// One theme and the colours a look-and-feel must derive from it. Expected values are packed as
// 0xAARRGGBB, so the alpha of a derived colour is checked too: 0xfa1b2539 is the colour 1b2539 at
// alpha 250 of 255.
struct SchemeCase
{
    const char* name;
    std::array<juce::Colour, 4> colours; // source, normal, target, output
    // Picks the role colour by position in colours: role 2 takes the third entry, so (200, 120,
    // 40) comes back as 0xffc87828, and role 3 takes the fourth.
    int role;
    bool light;
    juce::uint32 background, foreground, roleColour;
    // In the order of JUCE's UIColour enum, because the test casts the loop index to it. The
    // length has to stay equal to Scheme::numColours, or the loop reads past the array.
    juce::uint32 scheme[9];
    // Parallel to overriddenIds: entry i is the colour expected for overriddenIds[i]. Moving or
    // adding an id in one list without the other shifts the expectations after it. The last entry
    // belongs to the slider thumb and is the one that carries the role colour.
    juce::uint32 ids[27];
};

// Expected values worked out apart from this code, with JUCE's 8-bit colour arithmetic.
const SchemeCase schemeCases[] = {
    {"light normal, target role",
     {juce::Colour(42, 157, 143), juce::Colour(150, 140, 128), juce::Colour(200, 120, 40),
      juce::Colour(30, 40, 60)},
     2,
     true,
     0xff978d81,
     0xfa1b2539,
     0xffc87828,
     {0xff978d81, 0x00978d81, 0xf7988e82, 0x1f1b2539, 0xfa1b2539, 0xfa1b2539, 0xff978d81, 0xfa1b2539,
      0xfa1b2539},
     {0xff978d81, 0xfd79736f, 0xff998f83, 0xff978d81, 0xff978d81, 0xff978d81, 0xff978d81,
      0xff978d81, 0xff978d81, 0xff978d81, 0xff978d81, 0xff978d81, 0xfa1b2539, 0x991b2539,
      0xfa1b2539, 0xfa1b2539, 0xfa1b2539, 0xfa1b2539, 0xfa1b2539, 0xfa1b2539, 0xfa1b2539,
      0xa81b2539, 0xbd1b2539, 0xfa1b2539, 0xfa1b2539, 0xfa1b2539, 0xffc87828}},
    {"dark normal, output role",
     {juce::Colour(90, 160, 220), juce::Colour(40, 44, 52), juce::Colour(230, 140, 60),
      juce::Colour(220, 225, 235)},
     3,
     false,
     0xff282c34,
     0xe6b8bcc6,
     0xffdce1eb,
     {0xff282c34, 0x00282c34, 0xe8282c34, 0x1ab8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xff282c34, 0xe6b8bcc6,
      0xe6b8bcc6},
     {0xff282c34, 0xfa41454e, 0xff282c34, 0xff282c34, 0xff282c34, 0xff282c34, 0xff282c34,
      0xff282c34, 0xff282c34, 0xff282c34, 0xff282c34, 0xff282c34, 0xe6b8bcc6, 0x99b8bcc6,
      0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6,
      0x99b8bcc6, 0x99b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xe6b8bcc6, 0xffdce1eb}},
};

TEST(LoudnessLookAndFeelScheme, DerivesMembersSchemeAndColourIdsExactly)
{
    for (const auto& c : schemeCases)
    {
        SCOPED_TRACE(c.name);
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        test::loadThemeColours(manager, params, c.colours, false);
        LoudnessLookAndFeel laf(&manager, c.role);

        EXPECT_EQ(laf.isLightScheme(), c.light);
        EXPECT_EQ(laf.getBackgroundColour().getARGB(), c.background);
        EXPECT_EQ(laf.getForegroundColour().getARGB(), c.foreground);
        EXPECT_EQ(laf.getRoleColour().getARGB(), c.roleColour);
        EXPECT_EQ(laf.getSourceColour(), c.colours[0]);
        for (int i = 0; i < Scheme::numColours; ++i)
            EXPECT_EQ(laf.getCurrentColourScheme().getUIColour(static_cast<Scheme::UIColour>(i)).getARGB(),
                      c.scheme[i])
                << "scheme colour " << i;
        for (int i = 0; i < 27; ++i)
            EXPECT_EQ(laf.findColour(overriddenIds[i]).getARGB(), c.ids[i]) << "override " << i + 1;
        // Ids outside the overrides keep what the scheme gave them.
        EXPECT_EQ(laf.findColour(juce::ResizableWindow::backgroundColourId).getARGB(), c.scheme[0]);
        EXPECT_EQ(laf.findColour(juce::PopupMenu::backgroundColourId).getARGB(), c.scheme[2]);
    }
}

TEST(LoudnessLookAndFeelScheme, RolesOutsideTheFourTakeTheNormalColour)
{
    const auto& c = schemeCases[1];
    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    test::loadThemeColours(manager, params, c.colours, false);
    // One value far above the range 0 to 3, one below it and the first one past its end, to catch
    // an index check that misses either side.
    for (const int role : {7, -1, 4})
    {
        LoudnessLookAndFeel laf(&manager, role);
        EXPECT_EQ(laf.getRoleColour(), c.colours[1]) << role;
        // The thumb is entry 26 of overriddenIds and the one override that follows the role. It is
        // checked here against the normal colour, and the loop below stops before it.
        EXPECT_EQ(laf.findColour(juce::Slider::thumbColourId), c.colours[1]) << role;
        // Everything else is the scheme of the normal colour, whatever the role.
        for (int i = 0; i < 26; ++i)
            EXPECT_EQ(laf.findColour(overriddenIds[i]).getARGB(), c.ids[i]) << role << " override " << i + 1;
    }
}

TEST(LoudnessLookAndFeelScheme, LightWhenTheNormalColourReachesHalfBrightness)
{
    struct Case
    {
        juce::uint8 largestChannel;
        bool light;
    };
    // Brightness in JUCE is the largest channel over 255, so 128 gives 0.502 and counts as light
    // while 127 gives 0.498 and counts as dark. Green alone varies; at 0 the fixed blue of 30 is
    // the largest channel, still dark at 0.118.
    for (const Case c : {Case{128, true}, Case{127, false}, Case{255, true}, Case{0, false}})
    {
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        // The source is bright at 200 and the output is white, yet the 127 row must come out dark.
        // A decision taken from either of them instead of the normal colour would fail there.
        test::loadThemeColours(manager, params,
                               {juce::Colour(10, 200, 10), juce::Colour(20, c.largestChannel, 30),
                                juce::Colour(0, 0, 0), juce::Colour(255, 255, 255)},
                               false);
        EXPECT_EQ(manager.getLookAndFeel(1)->isLightScheme(), c.light) << int(c.largestChannel);
    }
}

TEST(LoudnessLookAndFeelScheme, EveryDerivationRaisesTheCounterAndRepeatsTheColours)
{
    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    test::loadThemeColours(manager, params, schemeCases[0].colours, false);
    LoudnessLookAndFeel laf(&manager, 0);
    // Counted from after construction, so the test does not depend on how far building the
    // instance has already moved the counter.
    const int before = laf.getChangeCounter();
    const juce::Colour foreground = laf.getForegroundColour();
    const juce::Colour thumb = laf.findColour(juce::Slider::thumbColourId);
    // Two runs in a row with the manager unchanged. Each has to start from the manager's colours;
    // one that started from its own last result would alter the foreground a second time and
    // drift.
    laf.updateColourScheme();
    laf.updateColourScheme();
    EXPECT_EQ(laf.getChangeCounter(), before + 2);
    EXPECT_EQ(laf.getForegroundColour(), foreground);
    EXPECT_EQ(laf.findColour(juce::Slider::thumbColourId), thumb);
}

TEST(LoudnessLookAndFeelScheme, RecedeAndStandOutMoveOppositeWaysAndKeepAlpha)
{
    const juce::Colour probe(0x80604020);
    struct Case
    {
        std::array<juce::Colour, 4> colours;
        // Traced for the light case on the red channel, 0x60 or 96. Receding by 0.222 moves it
        // towards 255: 255 - 159 / 1.222 = 124.9, cut to 0x7c. Standing out by 0.144 gives 96 /
        // 1.144 = 83.9, cut to 0x53.
        juce::uint32 receded, stoodOut;
    };
    // Light: recede brightens by 0.3 x 0.74, stand-out darkens by 0.3 x 0.48; dark the other way.
    const Case cases[] = {
        {{juce::Colour(0, 0, 0), juce::Colour(200, 200, 200), juce::Colour(0, 0, 0), juce::Colour(0, 0, 0)},
         0x807c6248,
         0x8053371b},
        {{juce::Colour(0, 0, 0), juce::Colour(20, 20, 20), juce::Colour(0, 0, 0), juce::Colour(0, 0, 0)},
         0x804f341a,
         0x80765b3f},
    };
    for (const auto& c : cases)
    {
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        test::loadThemeColours(manager, params, c.colours, false);
        const auto* laf = manager.getLookAndFeel(1);
        EXPECT_EQ(laf->recede(probe, 0.3f).getARGB(), c.receded) << laf->isLightScheme();
        EXPECT_EQ(laf->standOut(probe, 0.3f).getARGB(), c.stoodOut) << laf->isLightScheme();
    }
}
} // namespace
TEST(LoudnessLookAndFeelScheme, TableHeadersAreDrawnInTheSchemeNotInJucesGrey)
{
    for (const auto& c : schemeCases)
    {
        SCOPED_TRACE(c.name);
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        test::loadThemeColours(manager, params, c.colours, false);
        LoudnessLookAndFeel laf(&manager, c.role);
        EXPECT_EQ(laf.findColour(juce::TableHeaderComponent::backgroundColourId), laf.getBackgroundColour());
        EXPECT_EQ(laf.findColour(juce::TableHeaderComponent::textColourId), laf.getForegroundColour());

        // A header as a table shows it, on an opaque background of the theme.
        juce::TableHeaderComponent header;
        header.setLookAndFeel(&laf);
        header.addColumn("Product", 1, 120);
        header.addColumn("Current Version", 2, 120);
        header.setSortColumnId(1, true);
        header.setBounds(0, 0, 240, 28);
        juce::Image image(juce::Image::ARGB, 240, 28, true);
        {
            juce::Graphics g(image);
            g.fillAll(laf.getBackgroundColour());
            header.paintEntireComponent(g, false);
        }
        // Detached as soon as it is drawn, so the header keeps no link to the local look-and-feel
        // while both are being destroyed.
        header.setLookAndFeel(nullptr);
        // The header's body (away from the text, the column edges and the bottom line).
        EXPECT_EQ(image.getPixelAt(200, 2), laf.getBackgroundColour().withAlpha(1.0f));
        // The sort arrow of the first column stands out from the background towards the text
        // colour (JUCE draws it black, which a dark scheme hides).
        const float background = laf.getBackgroundColour().getBrightness();
        // Turns the difference positive in both schemes. Light: the background's brightness is
        // 0.59 and the text's 0.22, so the sign is -1. Dark: 0.20 against 0.78 gives +1, and a
        // black arrow would then count as negative and leave strongest at 0.
        const float towardsText = laf.getForegroundColour().getBrightness() > background ? 1.0f : -1.0f;
        float strongest = 0.0f;
        // Searches the right end of the first column, short of its edge at 120 and of the header's
        // bottom row. The strongest pixel counts, since the arrow covers few of them and its edges
        // are smoothed.
        for (int y = 0; y < 27; ++y)
            for (int x = 104; x < 118; ++x)
                strongest =
                    std::max(strongest, towardsText * (image.getPixelAt(x, y).getBrightness() - background));
        EXPECT_GT(strongest, 0.2f);
    }
}
} // namespace ryx
