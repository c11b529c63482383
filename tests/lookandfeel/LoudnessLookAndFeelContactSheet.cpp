// A contact sheet of the chrome the look and feel draws, light and dark side by side: tab bars in
// all four orientations with a current and a hot tab, a document window with its background and
// title bar, and a tooltip. Written as test-artefacts/lookandfeel/contact-sheet.png and probed at
// the places the drawing puts its marks.

#include "lookandfeel/LookAndFeelTestSupport.h"
#include "support/TestArtefacts.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using Bar = juce::TabbedButtonBar;

constexpr int tabRole = 0;    // tabs take the source colour as their accent
constexpr int chromeRole = 3; // window and tooltip in the output role, as the standalone's default
const juce::String tipText = "Short-term loudness: 3 s window, updated every 100 ms";

int distance(juce::Colour a, juce::Colour b)
{
    return std::max({std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                     std::abs(a.getBlue() - b.getBlue())});
}

/** One half of the sheet: every piece of chrome in one manager's scheme. */
class SheetHalf : public juce::Component
{
public:
    static constexpr int width = 500, height = 430;

    SheetHalf(LoudnessLookAndFeelManager& m, const juce::String& caption)
        : manager(m)
        , title(caption)
        , window("Ryx Quelvano", juce::Colours::grey, juce::DocumentWindow::allButtons, false)
    {
        const std::pair<Bar*, juce::Rectangle<int>> bars[] = {{&top, {10, 30, 480, 30}},
                                                              {&bottom, {10, 390, 480, 30}},
                                                              {&left, {10, 70, 30, 310}},
                                                              {&right, {460, 70, 30, 310}}};
        for (const auto& [bar, bounds] : bars)
        {
            manager.applyLookAndFeel(tabRole, bar);
            for (const char* name : {"Meter", "History", "Spectrum", "Settings"})
                bar->addTab(name, juce::Colours::grey, -1);
            bar->setBounds(bounds);
            bar->setCurrentTabIndex(1, false);
            bar->getTabButton(2)->setState(juce::Button::buttonOver);
            addAndMakeVisible(*bar);
        }
        manager.applyLookAndFeel(chromeRole, &window);
        window.setBounds(50, 70, 400, 220);
        addAndMakeVisible(window);

        auto* chrome = manager.getLookAndFeel(chromeRole);
        tipBounds = chrome->getTooltipBounds(tipText, {60, 300}, {50, 300, 400, 80});
        setSize(width, height);
    }

    ~SheetHalf() override
    {
        for (auto* bar : {&top, &bottom, &left, &right})
            bar->setLookAndFeel(nullptr);
        window.setLookAndFeel(nullptr);
    }

    void paint(juce::Graphics& g) override
    {
        auto* chrome = manager.getLookAndFeel(chromeRole);
        g.fillAll(chrome->getBackgroundColour());
        g.setColour(chrome->getForegroundColour());
        g.setFont(manager.getMonospacedFont(14.0f));
        g.drawText(title, 10, 4, 480, 20, juce::Justification::centredLeft);
        const juce::Graphics::ScopedSaveState state(g);
        g.setOrigin(tipBounds.getPosition());
        chrome->drawTooltip(g, tipText, tipBounds.getWidth(), tipBounds.getHeight());
    }

    LoudnessLookAndFeelManager& manager;
    juce::String title;
    Bar top{Bar::TabsAtTop}, bottom{Bar::TabsAtBottom}, left{Bar::TabsAtLeft}, right{Bar::TabsAtRight};
    juce::DocumentWindow window;
    juce::Rectangle<int> tipBounds;
};

class LoudnessLookAndFeelContactSheet : public test::LightAndDarkSheet
{
};

TEST_F(LoudnessLookAndFeelContactSheet, ChromeInLightAndDarkSchemes)
{
    SheetHalf light(lightManager, "light");
    SheetHalf dark(darkManager, "dark (preferDark)");
    juce::Component sheet;
    sheet.setSize(2 * SheetHalf::width, SheetHalf::height);
    sheet.addAndMakeVisible(light);
    sheet.addAndMakeVisible(dark);
    dark.setTopLeftPosition(SheetHalf::width, 0);

    const juce::Image image = test::paintComponent(sheet);
    ASSERT_TRUE(test::writeArtefactPng(image, "lookandfeel/contact-sheet").existsAsFile());
    // The top-left corners of both halves, four times enlarged pixel for pixel, for a close look.
    for (const int x : {0, SheetHalf::width})
    {
        const auto corner = image.getClippedImage({x, 20, 250, 180});
        test::writeArtefactPng(corner.rescaled(1000, 720, juce::Graphics::lowResamplingQuality),
                               x == 0 ? "lookandfeel/contact-sheet-light-zoom"
                                      : "lookandfeel/contact-sheet-dark-zoom");
    }

    for (SheetHalf* half : {&light, &dark})
    {
        const bool isLight = half == &light;
        SCOPED_TRACE(isLight ? "light" : "dark");
        auto* tabs = half->manager.getLookAndFeel(tabRole);
        auto* chrome = half->manager.getLookAndFeel(chromeRole);
        ASSERT_EQ(tabs->isLightScheme(), isLight);
        const juce::Point<int> origin = half->getPosition();
        auto pixel = [&](juce::Point<int> p) { return image.getPixelAt(origin.x + p.x, origin.y + p.y); };
        const juce::Colour accent = isLight ? tabs->getRoleColour().darker(0.2f) : tabs->getRoleColour();

        // The current tab's marker faces the content in every orientation, in the accent.
        for (Bar* bar : {&half->top, &half->bottom, &half->left, &half->right})
        {
            auto* current = bar->getTabButton(1);
            const auto body =
                LoudnessLookAndFeel::tabBodyBounds(current->getActiveArea(), bar->getOrientation());
            const auto marker = LoudnessLookAndFeel::tabMarkerBounds(body, bar->getOrientation());
            const auto centre = marker.getCentre() + current->getPosition() + bar->getPosition();
            EXPECT_LE(distance(pixel(centre), accent), 16) << "orientation " << bar->getOrientation();
        }

        // The hot tab's body is lighter than an ordinary tab's, beside the caption.
        auto bodyPoint = [&](int index)
        {
            auto* button = half->top.getTabButton(index);
            const auto body = LoudnessLookAndFeel::tabBodyBounds(button->getActiveArea(), Bar::TabsAtTop);
            return half->top.getPosition() + button->getPosition() +
                   juce::Point<int>(body.getX() + 4, body.getCentreY());
        };
        EXPECT_GT(pixel(bodyPoint(2)).getBrightness(), pixel(bodyPoint(3)).getBrightness());

        // The tray's edge toward the content: a dark line under a light one, below the tabs.
        const auto tray = LoudnessLookAndFeel::trayGeometry(480, 30, Bar::TabsAtTop);
        const juce::Point<int> edge =
            half->top.getPosition() + tray.edge[0].area.getPosition() + juce::Point<int>(300, 0);
        EXPECT_LT(pixel(edge).getBrightness(), pixel(edge.translated(0, -1)).getBrightness());

        // The window background: a light gradient, or the dark background under the panel
        // texture at 0.12 at its own pixel size from the window's corner.
        const juce::Point<int> inside = half->window.getPosition() + juce::Point<int>(200, 150);
        const juce::Colour b = chrome->getBackgroundColour();
        if (isLight)
        {
            const float y = 150.0f / 220.0f;
            const juce::Colour expected = b.brighter(0.02f).interpolatedWith(b.darker(0.01f), y);
            EXPECT_LE(distance(pixel(inside), expected), 2);
        }
        else
        {
            const auto& panel = half->manager.getTextureCache(TEXTURE_PANEL).image;
            const juce::Colour expected =
                texturesBuilt ? b.interpolatedWith(panel.getPixelAt(200, 150), 0.12f) : b;
            EXPECT_LE(distance(pixel(inside), expected), 3);
        }

        // The title in the scheme's text colour, centred in the title bar.
        const juce::Colour text =
            chrome->getCurrentColourScheme().getUIColour(juce::LookAndFeel_V4::ColourScheme::defaultText);
        int textPixels = 0;
        for (int x = 140; x < 260; ++x)
            for (int y = 4; y < 24; ++y)
                if (distance(pixel(half->window.getPosition() + juce::Point<int>(x, y)), text) <= 40)
                    ++textPixels;
        EXPECT_GT(textPixels, 20);

        // The tooltip: its background inside, its outline on the edge.
        const auto tip = half->tipBounds;
        const juce::Colour tipBackground = chrome->findColour(juce::TooltipWindow::backgroundColourId);
        EXPECT_EQ(pixel(tip.getBottomLeft().translated(2, -2)), tipBackground);
        EXPECT_LE(
            distance(pixel(tip.getPosition()), tipBackground.overlaidWith(chrome->getForegroundColour())), 2);
    }
}
} // namespace
} // namespace ryx
