// The look-and-feel manager: theme colours from the parameters, the dark-mode table, committing
// dark colours, the instances by role, theming components, and changes from other threads.

#include "framework/ParamsRecorder.h"
#include "lookandfeel/LookAndFeelTestSupport.h"

#include <ryx_loudness/framework/PluginMessageThread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>

namespace ryx
{
namespace
{
/** The four effective colours of the light theme in dark mode: HSL tints of the source hue. */
const juce::uint32 lightThemeInDarkMode[4] = {0xff39dac7, 0xff1a1b1b, 0xff90b7b2, 0xffa5b6b4};

/** A manager with the light theme loaded from its parameter store. */
struct Themed
{
    explicit Themed(bool preferDark)
    {
        test::loadThemeColours(manager, params, test::lightTheme, preferDark);
    }
    LoudnessLookAndFeelManager manager;
    LoudnessParams params;
};

std::array<int, 4> counters(LoudnessLookAndFeelManager& manager)
{
    std::array<int, 4> result{};
    for (int role = 0; role < 4; ++role)
        result[static_cast<size_t>(role)] = manager.getLookAndFeel(role)->getChangeCounter();
    return result;
}

std::array<int, 4> plus(std::array<int, 4> values, int amount)
{
    for (auto& v : values)
        v += amount;
    return values;
}

TEST(LoudnessLookAndFeelManager, StartsWithTransparentBlackColours)
{
    LoudnessLookAndFeelManager manager;
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_EQ(manager.getColour(role), juce::Colours::transparentBlack);
        EXPECT_EQ(manager.getStoredColour(role), juce::Colours::transparentBlack);
    }
    EXPECT_FALSE(manager.getLookAndFeel(1)->isLightScheme());
}

TEST(LoudnessLookAndFeelManager, DarkModeMapsALightThemeThroughTheTable)
{
    Themed themed(true);
    auto& manager = themed.manager;
    EXPECT_TRUE(manager.isDark());
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_EQ(manager.getColour(role).getARGB(), lightThemeInDarkMode[role]) << role;
        EXPECT_EQ(manager.getDarkColour(role).getARGB(), lightThemeInDarkMode[role]) << role;
        EXPECT_EQ(manager.getStoredColour(role), test::lightTheme[static_cast<size_t>(role)]) << role;
    }
    // Roles outside 0..3 index the normal row.
    EXPECT_EQ(manager.getDarkColour(-1).getARGB(), lightThemeInDarkMode[1]);
    EXPECT_EQ(manager.getDarkColour(4).getARGB(), lightThemeInDarkMode[1]);
    // The instances see the mapped colours: a dark scheme on the dark normal tint.
    const auto* normal = manager.getLookAndFeel(1);
    EXPECT_FALSE(normal->isLightScheme());
    EXPECT_EQ(normal->getBackgroundColour().getARGB(), lightThemeInDarkMode[1]);

    manager.updateColours(false);
    for (int role = 0; role < 4; ++role)
        EXPECT_EQ(manager.getColour(role), test::lightTheme[static_cast<size_t>(role)]) << role;
}

TEST(LoudnessLookAndFeelManager, DarkModeKeepsAThemeWhoseNormalColourIsDark)
{
    struct Case
    {
        juce::Colour normal;
        bool mapped;
    };
    // HSL lightness (largest + smallest) / 2 / 255: 255 / 510 is exactly 0.5, 254 / 510 below.
    for (const Case c : {Case{juce::Colour(200, 55, 100), true}, Case{juce::Colour(200, 54, 100), false},
                         Case{juce::Colour(40, 44, 52), false}})
    {
        LoudnessLookAndFeelManager manager;
        LoudnessParams params;
        auto theme = test::lightTheme;
        theme[1] = c.normal;
        test::loadThemeColours(manager, params, theme, true);
        for (int role = 0; role < 4; ++role)
        {
            const juce::Colour expected =
                c.mapped ? juce::Colour(lightThemeInDarkMode[role]) : theme[static_cast<size_t>(role)];
            EXPECT_EQ(manager.getColour(role), expected) << role;
        }
    }
}

TEST(LoudnessLookAndFeelManager, ThemeColourChangeSetsOneChannelAndRederivesEveryInstanceOnce)
{
    struct Case
    {
        int index;
        float value;
        juce::Colour stored; // of the role the index names
        int role;
    };
    const Case cases[] = {
        {51, 200.9f, juce::Colour(42, 200, 143), 0}, // sourceG: truncated
        {52, 0.999f, juce::Colour(42, 157, 0), 0},
        {53, -3.0f, juce::Colour(0, 232, 224), 1},    // normalR: limited to 0
        {58, 300.0f, juce::Colour(200, 120, 255), 2}, // targetB: limited to 255
        {61, std::numeric_limits<float>::quiet_NaN(), juce::Colour(30, 40, 0), 3},
        {59, 255.0f, juce::Colour(255, 40, 60), 3},
    };
    for (const auto& c : cases)
    {
        Themed themed(false);
        auto& manager = themed.manager;
        auto& params = themed.params;
        const auto before = counters(manager);
        manager.themeColourChanged(params, c.index, c.value);
        EXPECT_EQ(manager.getStoredColour(c.role), c.stored) << c.index;
        EXPECT_EQ(manager.getColour(c.role), c.stored) << c.index;
        EXPECT_EQ(counters(manager), plus(before, 1)) << c.index;
        for (int role = 0; role < 4; ++role)
        {
            if (role != c.role)
            {
                EXPECT_EQ(manager.getStoredColour(role), test::lightTheme[static_cast<size_t>(role)])
                    << c.index;
            }
        }
    }
}

TEST(LoudnessLookAndFeelManager, OtherIndicesOnlyRederiveWithTheStoresDarkMode)
{
    Themed themed(false);
    auto& manager = themed.manager;
    auto& params = themed.params;
    const auto before = counters(manager);
    params.setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, true, true);
    for (const int index : {49, 62, 0})
        manager.themeColourChanged(params, index, 12.0f);
    EXPECT_EQ(counters(manager), plus(before, 3));
    EXPECT_TRUE(manager.isDark());
    for (int role = 0; role < 4; ++role)
    {
        EXPECT_EQ(manager.getStoredColour(role), test::lightTheme[static_cast<size_t>(role)]);
        EXPECT_EQ(manager.getColour(role).getARGB(), lightThemeInDarkMode[role]);
    }
}

TEST(LoudnessLookAndFeelManager, CommittedDarkColoursAreStoredWrittenBackAndStable)
{
    Themed themed(true);
    auto& manager = themed.manager;
    auto& params = themed.params;
    const auto before = counters(manager);
    test::ParamsRecorder recorder;
    params.addListener(&recorder);
    manager.commitDarkColours(params);
    params.removeListener(&recorder);

    for (int role = 0; role < 4; ++role)
    {
        const juce::Colour dark(lightThemeInDarkMode[role]);
        EXPECT_EQ(manager.getStoredColour(role), dark) << role;
        EXPECT_EQ(params.getFloat(50 + role * 3), dark.getRed()) << role;
        EXPECT_EQ(params.getFloat(51 + role * 3), dark.getGreen()) << role;
        EXPECT_EQ(params.getFloat(52 + role * 3), dark.getBlue()) << role;
    }
    EXPECT_EQ(counters(manager), plus(before, 1));

    // Twelve ordinary changes, source R first and output B last.
    const auto events = recorder.take();
    ASSERT_EQ(events.size(), 12u);
    int last = 49;
    for (const auto& e : events)
    {
        EXPECT_EQ(e.kind, 'F');
        EXPECT_FALSE(e.transient);
        EXPECT_GT(e.index, last);
        last = e.index;
    }
    EXPECT_EQ(events.front().index, 50);
    EXPECT_EQ(events.back().index, 61);

    // The stored normal colour is dark now: dark mode keeps the colours as they are.
    manager.updateColours(true);
    for (int role = 0; role < 4; ++role)
        EXPECT_EQ(manager.getColour(role).getARGB(), lightThemeInDarkMode[role]) << role;
}

/** A component that counts its colour and look-and-feel notifications. */
struct CountingComponent : public juce::Component
{
    void colourChanged() override { ++colourChanges; }
    void lookAndFeelChanged() override { ++lookAndFeelChanges; }
    int colourChanges = 0;
    int lookAndFeelChanges = 0;
};

TEST(LoudnessLookAndFeelManager, ApplyingThemesOnceAndTellsAStaleComponentOnce)
{
    Themed themed(false);
    auto& manager = themed.manager;
    CountingComponent component;
    manager.applyLookAndFeel(2, &component);
    auto* target = manager.getLookAndFeel(2);
    EXPECT_EQ(&component.getLookAndFeel(), target);
    EXPECT_EQ(static_cast<int>(component.getProperties()["measurementType"]), 2);
    EXPECT_EQ(static_cast<int>(component.getProperties()["changeCounter"]), target->getChangeCounter());
    EXPECT_EQ(component.lookAndFeelChanges, 1);
    const int colourChangesOfTheNewLook = component.colourChanges; // JUCE's own notification

    manager.applyLookAndFeel(2, &component);
    EXPECT_EQ(component.lookAndFeelChanges, 1);
    EXPECT_EQ(component.colourChanges, colourChangesOfTheNewLook);

    manager.refreshLookAndFeel(2);
    manager.applyLookAndFeel(2, &component);
    manager.applyLookAndFeel(2, &component);
    EXPECT_EQ(component.colourChanges, colourChangesOfTheNewLook + 1);
    EXPECT_EQ(component.lookAndFeelChanges, 1);
    EXPECT_EQ(static_cast<int>(component.getProperties()["changeCounter"]), target->getChangeCounter());

    // A child that inherits the instance from its parent only has its counter brought up.
    CountingComponent child;
    component.addAndMakeVisible(child);
    const int childColourChanges = child.colourChanges;
    const int childLafChanges = child.lookAndFeelChanges;
    manager.applyLookAndFeel(2, &child);
    manager.applyLookAndFeel(2, &child);
    EXPECT_EQ(child.colourChanges, childColourChanges + 1);
    EXPECT_EQ(child.lookAndFeelChanges, childLafChanges);
    EXPECT_FALSE(child.getProperties().contains("measurementType"));

    // Another role gives the component that role's instance.
    manager.applyLookAndFeel(0, &component);
    EXPECT_EQ(&component.getLookAndFeel(), manager.getLookAndFeel(0));
    EXPECT_EQ(static_cast<int>(component.getProperties()["measurementType"]), 0);
    EXPECT_EQ(component.lookAndFeelChanges, 2);

    manager.applyLookAndFeel(1, nullptr);
    component.setLookAndFeel(nullptr);
}

TEST(LoudnessLookAndFeelManager, ReapplyingTakesTheRoleFromTheComponent)
{
    LoudnessLookAndFeelManager manager;
    juce::Component plain, output;
    output.getProperties().set("measurementType", 3);
    manager.reapplyLookAndFeel(plain);
    manager.reapplyLookAndFeel(output);
    EXPECT_EQ(&plain.getLookAndFeel(), manager.getLookAndFeel(1));
    EXPECT_EQ(&output.getLookAndFeel(), manager.getLookAndFeel(3));
    plain.setLookAndFeel(nullptr);
    output.setLookAndFeel(nullptr);
}

TEST(LoudnessLookAndFeelManager, RolesOutsideTheFourGetTheNormalInstance)
{
    LoudnessLookAndFeelManager manager;
    auto* normal = manager.getLookAndFeel(1);
    EXPECT_EQ(manager.getLookAndFeel(-1), normal);
    EXPECT_EQ(manager.getLookAndFeel(4), normal);
    EXPECT_EQ(normal->getRole(), 1);
    for (int role = 0; role < 4; ++role)
        EXPECT_EQ(manager.getLookAndFeel(role)->getRole(), role);
    const int before = normal->getChangeCounter();
    manager.refreshLookAndFeel(9);
    EXPECT_EQ(normal->getChangeCounter(), before + 1);
}

TEST(LoudnessLookAndFeelManager, ChangesFromAnotherThreadReachTheInstancesOnTheMessageThread)
{
    Themed themed(false);
    auto& manager = themed.manager;
    auto& params = themed.params;
    const auto before = counters(manager);

    params.setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, true, true);
    std::thread host(
        [&]
        {
            manager.themeColourChanged(params, 50, 42.0f);
            manager.updateColours(true);
        });
    host.join();
    // The colours changed at once; the instances wait for the message thread.
    EXPECT_EQ(manager.getColour(1).getARGB(), lightThemeInDarkMode[1]);
    EXPECT_EQ(counters(manager), before);

    auto* messageManager = juce::MessageManager::getInstance();
    for (int i = 0; i < 200 && counters(manager) == before; ++i)
        messageManager->runDispatchLoopUntil(5);
    // Two changes, one derivation on the message thread.
    EXPECT_EQ(counters(manager), plus(before, 1));
    EXPECT_EQ(manager.getLookAndFeel(1)->getBackgroundColour().getARGB(), lightThemeInDarkMode[1]);
}

TEST(LoudnessLookAndFeelManager, AManagerDestroyedOnAnotherThreadIsNeverRederivedAfterwards)
{
    // Self-test engines build and destroy their manager on a worker thread while the message
    // thread runs the re-derivations those workers' colour changes posted. Each round destroys a
    // manager with a derivation pending, or while one runs; none may reach a destroyed manager.
    auto* messageManager = juce::MessageManager::getInstance();
    std::atomic<bool> done{false};
    std::thread worker(
        [&]
        {
            for (int round = 0; round < 200; ++round)
            {
                auto themed = std::make_unique<Themed>(false);
                // The instances belong to the message thread, which makes them.
                runOnMessageThread(
                    [&]
                    {
                        for (int r = 0; r < 4; ++r)
                            themed->manager.getLookAndFeel(r);
                    });
                themed->manager.themeColourChanged(themed->params, 50, static_cast<float>(round % 255));
                if (round % 2 == 1)
                    std::this_thread::yield();
                themed.reset();
            }
            done = true;
        });
    while (!done)
        messageManager->runDispatchLoopUntil(1);
    worker.join();
    // The calls still queued find their managers gone.
    messageManager->runDispatchLoopUntil(20);
}
} // namespace
} // namespace ryx
