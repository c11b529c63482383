#pragma once

// Shared fixtures of the page tests: a main view attached to an interface manager the way the
// editor attaches it (with the settings controls the settings page makes), a main view whose
// main-view operations the tests watch, scoped global options, and menu reading.

#include "processor/ProcessorTestSupport.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ryx::test
{
/** Whether these tests are compiled for the limiter product. */
constexpr bool kLimiterProduct = RyxProduct::kind == ProductKind::limiter;

/** A main view that records what the tab asks of the main view. */
class WatchedMainView : public LoudnessGuiStandard
{
public:
    using LoudnessGuiStandard::LoudnessGuiStandard;

    void openPresetManager(int mode) override { presetManagerModes.push_back(mode); }
    Loudness* getVisualizationEngine() override { return visualizationEngine; }
    void resetHistoryPeak() override { ++historyPeakResets; }

    std::vector<int> presetManagerModes;
    Loudness* visualizationEngine = nullptr;
    int historyPeakResets = 0;

protected:
    /** The render-bits and scale boxes as the settings page makes them. */
    void createSettingsComboBoxes() override
    {
        m_bitsPerPixelComboBox = std::make_unique<juce::ComboBox>("Bits per pixel combo box");
        m_bitsPerPixelComboBox->addItem("8-Bit Int", 1);
        m_bitsPerPixelComboBox->addItem("16-Bit Float", 2);
        m_bitsPerPixelComboBox->addItem("32-Bit Float", 3);
        m_uiScaleComboBox = std::make_unique<juce::ComboBox>("Scale factor combo box");
        m_axisScaleComboBox = std::make_unique<juce::ComboBox>("Scale factor axis combo box");
        for (int i = 0; i < 9; ++i)
        {
            m_uiScaleComboBox->addItem(juce::String(70 + 10 * i) + "% UI Scaling", i + 1);
            m_axisScaleComboBox->addItem(juce::String(70 + 10 * i) + "% Axis Scaling", i + 1);
        }
    }
    void createSettingsButtons() override
    {
        m_velocitySensitiveToggle = std::make_unique<juce::ToggleButton>("Velocity sensitive knobs");
    }
};

/** Saves the global options and restores them at the end. */
class ScopedGlobalOptions
{
public:
    ScopedGlobalOptions()
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        saved = PluginGlobalOptions::get();
    }
    ~ScopedGlobalOptions()
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        PluginGlobalOptions::get() = saved;
    }
    /** Changes the options under their mutex. */
    void set(const std::function<void(PluginGlobalOptions&)>& change)
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        change(PluginGlobalOptions::get());
    }
    ScopedGlobalOptions(const ScopedGlobalOptions&) = delete;
    ScopedGlobalOptions& operator=(const ScopedGlobalOptions&) = delete;

private:
    PluginGlobalOptions saved;
};

/** A processor of the given build (and JUCE wrapper type) with a main view attached to an
    interface manager that holds the bundle the editor gives it. `beforeView` runs once the
    processor exists (its engine has loaded the settings file), `beforeAttach` after the main
    view is built and before it is attached (to set parameters that setup reads). */
class TabRig
{
public:
    /** Makes the main view (a WatchedMainView when empty). */
    using ViewFactory = std::function<std::unique_ptr<WatchedMainView>(LoudnessAudioProcessor&)>;

    explicit TabRig(bool standalone,
                    juce::AudioProcessor::WrapperType wrapper = juce::AudioProcessor::wrapperType_Undefined,
                    const std::function<void(TabRig&)>& beforeAttach = {},
                    const std::function<void(LoudnessAudioProcessor&)>& beforeView = {},
                    const ViewFactory& makeView = {})
        : build(standalone)
    {
        juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
        processor = makeProcessor(standalone);
        juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
        if (beforeView)
            beforeView(*processor);
        view = makeView ? makeView(*processor) : std::make_unique<WatchedMainView>(*processor);
        manager.loudness = &processor->getEngine();
        manager.lookAndFeelManager = &processor->getEngine().getLookAndFeelManager();
        manager.processor = processor.get();
        manager.guiStandard = view.get();
        manager.guiComponents = &view->m_components;
        if (beforeAttach)
            beforeAttach(*this);
        manager.attachObserver(view.get());
    }
    ~TabRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        manager.detachObserver(view.get());
        view.reset();
    }
    TabRig(const TabRig&) = delete;
    TabRig& operator=(const TabRig&) = delete;

    Loudness& engine() { return processor->getEngine(); }
    LoudnessGuiComponents& controls() { return view->m_components; }

    const ScopedProgramKind build;
    std::unique_ptr<LoudnessAudioProcessor> processor;
    LoudnessInterfaceManager manager;
    std::unique_ptr<WatchedMainView> view;
};

/** Base of the page tests: they build components, so they skip without a display. */
class PagesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
    }
};

/** Runs the message loop for a while, so that posted messages are delivered. */
inline void pumpMessages(int ms = 30)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** Runs the message loop until `done` holds or `limitMs` have passed; returns `done()`. A loaded
    machine can need more than one short pump before a posted click arrives. */
template <typename Condition> bool pumpMessagesUntil(Condition&& done, int limitMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(limitMs);
    while (!done() && juce::Time::getMillisecondCounter() < end)
        pumpMessages(10);
    return done();
}

/** One entry of a popup menu as a user sees it. */
struct MenuEntry
{
    juce::String text;
    bool ticked = false;
    bool enabled = true;
    bool separator = false;
    std::vector<MenuEntry> submenu;
    bool hasSubmenu = false;
    std::function<void()> action;
};

/** The entries of a menu, submenus included. */
inline std::vector<MenuEntry> readMenu(const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        MenuEntry entry;
        entry.text = item.text;
        entry.ticked = item.isTicked;
        entry.enabled = item.isEnabled;
        entry.separator = item.isSeparator;
        entry.action = item.action;
        if (item.subMenu != nullptr)
        {
            entry.hasSubmenu = true;
            entry.submenu = readMenu(*item.subMenu);
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

/** The texts of entries ("-" for a separator). */
inline std::vector<juce::String> textsOf(const std::vector<MenuEntry>& entries)
{
    std::vector<juce::String> texts;
    for (const auto& entry : entries)
        texts.push_back(entry.separator ? juce::String("-") : entry.text);
    return texts;
}

/** The entry with this text (fails the test when there is none). */
inline const MenuEntry& entryNamed(const std::vector<MenuEntry>& entries, const juce::String& text)
{
    for (const auto& entry : entries)
        if (!entry.separator && entry.text == text)
            return entry;
    ADD_FAILURE() << "no menu entry " << text;
    static const MenuEntry none;
    return none;
}

/** Which entries are ticked, by text. */
inline std::vector<juce::String> tickedOf(const std::vector<MenuEntry>& entries)
{
    std::vector<juce::String> texts;
    for (const auto& entry : entries)
        if (entry.ticked)
            texts.push_back(entry.text);
    return texts;
}

/** The builds of this product with a name for messages. */
inline const char* buildName(bool standalone)
{
    return standalone ? "standalone" : "plug-in";
}
} // namespace ryx::test
