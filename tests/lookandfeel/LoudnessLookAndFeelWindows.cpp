// Window chrome and tooltips: where a tooltip goes and how wide it wraps, what a tooltip, a
// window background and a title bar paint.

#include "lookandfeel/LookAndFeelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace ryx
{
namespace
{
const std::array<juce::Colour, 4> windowsLightTheme = {juce::Colour(42, 157, 143),
                                                       juce::Colour(150, 140, 128),
                                                       juce::Colour(200, 120, 40), juce::Colour(30, 40, 60)};

const juce::String longTip =
    juce::String::repeatedString("Integrated loudness of the whole programme, gated. ", 12);

struct TooltipFixture
{
    TooltipFixture()
    {
        test::loadThemeColours(manager, params, test::darkTheme, false);
        laf = manager.getLookAndFeel(3);
    }

    /** The size a tip takes when it wraps at maxWidth: the same layout the look and feel makes. */
    juce::Point<int> sizeAt(const juce::String& tip, float maxWidth)
    {
        juce::AttributedString text;
        text.setJustification(juce::Justification::topLeft);
        text.append(tip, manager.getMonospacedFont(13.0f), juce::Colours::black);
        juce::TextLayout layout;
        layout.createLayout(text, maxWidth);
        return {static_cast<int>(layout.getWidth() + 14.0f), static_cast<int>(layout.getHeight() + 6.0f)};
    }

    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    LoudnessLookAndFeel* laf = nullptr;
};

TEST(LoudnessLookAndFeelWindows, TooltipGoesBesideTheCursorAwayFromTheNearerEdges)
{
    TooltipFixture f;
    const juce::String tip = "Short-term loudness";
    const auto size = f.sizeAt(tip, 420.0f);
    const juce::Rectangle<int> screen(0, 0, 1000, 800);
    struct Case
    {
        juce::Rectangle<int> parent;
        juce::Point<int> cursor;
        juce::Point<int> topLeft;
    };
    const Case cases[] = {
        {screen, {100, 100}, {124, 106}},                            // upper left: right of and below it
        {screen, {900, 700}, {900 - size.x - 12, 700 - size.y - 6}}, // lower right: left of and above it
        {screen, {900, 100}, {900 - size.x - 12, 106}},
        {screen, {500, 400}, {524, 406}},                // the centre is not right of the centre
        {{0, 0, 150, 800}, {70, 5}, {150 - size.x, 11}}, // pushed back inside the parent
    };
    for (const auto& c : cases)
    {
        const auto bounds = f.laf->getTooltipBounds(tip, c.cursor, c.parent);
        EXPECT_EQ(bounds, juce::Rectangle<int>(c.topLeft.x, c.topLeft.y, size.x, size.y))
            << c.cursor.toString();
    }
}

TEST(LoudnessLookAndFeelWindows, TooltipWithoutAParentAreaStaysInA400SquareAroundTheCursor)
{
    TooltipFixture f;
    for (const auto& parent :
         {juce::Rectangle<int>(), juce::Rectangle<int>(10, 10, 0, 300), juce::Rectangle<int>(10, 10, 300, 0)})
    {
        const juce::Point<int> cursor(700, 500);
        const auto bounds = f.laf->getTooltipBounds(longTip, cursor, parent);
        const juce::Rectangle<int> square(500, 300, 400, 400);
        EXPECT_TRUE(square.contains(bounds)) << bounds.toString();
        // Wrapped at 400 - 12 = 388 pixels.
        const auto size = f.sizeAt(longTip, 388.0f);
        EXPECT_EQ(bounds.getWidth(), size.x);
        // Meant to start 24 right of the cursor (not right of the square's centre), it is pushed
        // back to end at the square's right edge.
        ASSERT_GT(700 + 24 + size.x, 900);
        EXPECT_EQ(bounds.getRight(), 900);
        EXPECT_EQ(bounds.getY(), 506);
    }
}

TEST(LoudnessLookAndFeelWindows, TooltipWrapsBetween120And420Pixels)
{
    TooltipFixture f;
    struct Case
    {
        int parentWidth;
        float wrap;
    };
    for (const Case c :
         {Case{3000, 420.0f}, Case{432, 420.0f}, Case{300, 288.0f}, Case{130, 120.0f}, Case{60, 120.0f}})
    {
        const juce::Rectangle<int> parent(0, 0, c.parentWidth, 2000);
        const auto bounds = f.laf->getTooltipBounds(longTip, {10, 10}, parent);
        const auto size = f.sizeAt(longTip, c.wrap);
        EXPECT_EQ(bounds.getWidth(), std::min(size.x, c.parentWidth)) << c.parentWidth;
        EXPECT_EQ(bounds.getHeight(), std::min(size.y, 2000)) << c.parentWidth;
        EXPECT_LE(size.x, static_cast<int>(c.wrap) + 14) << c.parentWidth;
    }
    // A wider wrap makes fewer lines.
    EXPECT_LT(f.sizeAt(longTip, 420.0f).y, f.sizeAt(longTip, 120.0f).y);
}

TEST(LoudnessLookAndFeelWindows, TooltipPaintsBackgroundOutlineAndText)
{
    for (const bool dark : {true, false})
    {
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        test::loadThemeColours(manager, params, dark ? test::darkTheme : windowsLightTheme, false);
        auto* laf = manager.getLookAndFeel(1);
        const juce::String tip = "Momentary";
        const auto bounds = laf->getTooltipBounds(tip, {100, 100}, {0, 0, 800, 600});
        juce::Image image(juce::Image::ARGB, bounds.getWidth(), bounds.getHeight(), true);
        test::RecordingRenderer renderer(image);
        {
            juce::Graphics g(renderer);
            laf->drawTooltip(g, tip, bounds.getWidth(), bounds.getHeight());
        }
        const juce::Colour background = laf->findColour(juce::TooltipWindow::backgroundColourId);
        EXPECT_EQ(background, dark ? laf->getBackgroundColour() : laf->getBackgroundColour().brighter(0.02f));
        EXPECT_EQ(image.getPixelAt(2, bounds.getHeight() - 2), background);
        const juce::Colour outline = image.getPixelAt(0, 0);
        const juce::Colour expected = background.overlaidWith(laf->getForegroundColour());
        EXPECT_NEAR(outline.getRed(), expected.getRed(), 2);
        EXPECT_NEAR(outline.getGreen(), expected.getGreen(), 2);
        EXPECT_NEAR(outline.getBlue(), expected.getBlue(), 2);
        ASSERT_EQ(renderer.glyphs.size(), static_cast<size_t>(tip.length()));
        EXPECT_EQ(renderer.glyphs[0].colour, laf->getForegroundColour());
        EXPECT_GE(renderer.glyphs[0].x, 6.0f);
        EXPECT_LT(renderer.glyphs[0].x, 8.0f);
    }
}

/** A document window that is never put on the desktop, painted by the role's look and feel. */
struct WindowFixture
{
    explicit WindowFixture(const std::array<juce::Colour, 4>& theme)
        : window("Ryx Quelvano", juce::Colours::grey, juce::DocumentWindow::allButtons, false)
    {
        test::loadThemeColours(manager, params, theme, false);
        laf = manager.getLookAndFeel(3);
        window.setLookAndFeel(laf);
        window.setSize(400, 200);
    }
    ~WindowFixture() { window.setLookAndFeel(nullptr); }

    test::Recording drawTitle(int titleSpaceX, int titleSpaceW, bool onLeft)
    {
        images.emplace_back(juce::Image::ARGB, 400, 26, true);
        test::RecordingRenderer renderer(images.back());
        {
            juce::Graphics g(renderer);
            laf->drawDocumentWindowTitleBar(window, g, 400, 26, titleSpaceX, titleSpaceW, nullptr, onLeft);
        }
        return renderer.recorded();
    }

    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
    LoudnessLookAndFeel* laf = nullptr;
    juce::DocumentWindow window;
    std::vector<juce::Image> images;
};

TEST(LoudnessLookAndFeelWindows, TitleBarCentresTheNameOrHidesIt)
{
    WindowFixture f(windowsLightTheme);
    juce::Font font = f.manager.getFont(13.0f);
    font.setHeight(26.0f * 0.65f);
    const int textW = static_cast<int>(std::ceil(font.getStringWidthFloat("Ryx Quelvano")));

    struct Case
    {
        int spaceX, spaceW;
        bool onLeft;
        int textX;
    };
    // Centred in the window, on the left of the title space, or moved back to end where the
    // title space ends (which the centred name would pass: it is 8 to 200 pixels wide).
    ASSERT_GT(textW, 8);
    ASSERT_LT(textW, 200);
    for (const Case c :
         {Case{4, 300, false, (400 - textW) / 2}, Case{4, 300, true, 4}, Case{4, 200, false, 204 - textW}})
    {
        const auto recorded = f.drawTitle(c.spaceX, c.spaceW, c.onLeft);
        ASSERT_GE(recorded.glyphs.size(), 11u); // the letters; JUCE may skip the space
        EXPECT_NEAR(recorded.glyphs.front().x, static_cast<float>(c.textX), 1.0f) << c.spaceX;
        EXPECT_EQ(recorded.glyphs.front().colour, f.laf->getCurrentColourScheme().getUIColour(
                                                      juce::LookAndFeel_V4::ColourScheme::defaultText));
    }

    f.window.setColour(juce::DocumentWindow::textColourId, juce::Colours::orange);
    EXPECT_EQ(f.drawTitle(4, 300, false).glyphs.front().colour, juce::Colours::orange);

    // Hidden: only the texture overlay, which a light scheme does not draw either.
    f.window.getProperties().set("hideDocumentWindowTitle", true);
    const auto hidden = f.drawTitle(4, 300, false);
    EXPECT_TRUE(hidden.glyphs.empty());
    EXPECT_TRUE(hidden.fills.empty());
}

TEST(LoudnessLookAndFeelWindows, WindowBackgroundIsAGradientWhenLightAndFlatWhenDark)
{
    for (const bool dark : {false, true})
    {
        WindowFixture f(dark ? test::darkTheme : windowsLightTheme);
        juce::Image image(juce::Image::ARGB, 400, 200, true);
        {
            juce::Graphics g(image);
            f.laf->drawResizableWindowBorder(g, 400, 200, {}, f.window);
        }
        const juce::Colour b = f.laf->getBackgroundColour();
        const juce::Colour top = image.getPixelAt(200, 0);
        const juce::Colour bottom = image.getPixelAt(200, 199);
        if (dark)
        {
            EXPECT_EQ(top, b);
            EXPECT_EQ(bottom, b);
        }
        else
        {
            const juce::Colour from = b.brighter(0.02f), to = b.darker(0.01f);
            EXPECT_NEAR(top.getRed(), from.getRed(), 1);
            EXPECT_NEAR(bottom.getRed(), to.getRed(), 1);
            EXPECT_NEAR(bottom.getBlue(), to.getBlue(), 1);
        }
    }
}
} // namespace
} // namespace ryx
