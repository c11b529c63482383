#pragma once

// Shared fixtures of the preset GUI tests: a main view attached to an open editor's interface
// manager (as the GUI root attaches it), on a window of its own so keys and clicks reach it the
// way they reach a user's; preset, theme and range lists made from small JSON texts; answers for
// the preset manager's dialogs.

#include "editor/EditorTestSupport.h"
#include "pages/PagesTestSupport.h"

#include <ryx_loudness/editor/LoudnessGuiStandard.h>
#include <ryx_loudness/editor/LoudnessPresetBrowser.h>
#include <ryx_loudness/editor/LoudnessPresetManager.h>
#include <ryx_loudness/editor/LoudnessPresetManagerHolder.h>
#include <ryx_loudness/engine/Loudness.h>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace ryx::test
{
/** The float the test presets set (published in every product and build). */
constexpr int kPresetTestFloat = PLUGIN_PARAM_FLOAT_DRY_WET;

/** Writes settings keys into the per-user settings file of this product before an engine reads
    it: one engine is built to find the file, then the keys are stored beside what it wrote. */
inline void storeSettingsKeys(bool standalone, const std::vector<std::pair<juce::String, juce::String>>& keys)
{
    juce::File file;
    {
        auto processor = makeProcessor(standalone);
        file = processor->getEngine().getSettingsFile();
    }
    juce::PropertiesFile::Options options;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    juce::PropertiesFile settings(file, options);
    for (const auto& [key, value] : keys)
        settings.setValue(key, value);
    ASSERT_TRUE(settings.save());
}

/** A main view of its own, attached to an open editor of the given build whose bundle points at
    it while the rig lives (the editor's own main view stays, with the bundle it had), on a window
    of its own: the page layouts do not place the preset controls, so the rig places them. */
class PresetGuiRig
{
public:
    explicit PresetGuiRig(bool standalone, int width = 1024, int height = 576)
        : rig(standalone)
        , editor(rig.open(false))
    {
        view = std::make_unique<LoudnessGuiStandard>(*rig.processor);
        view->setSize(width, height);
        previousView = editor.guiStandard;
        previousComponents = editor.guiComponents;
        editor.guiStandard = view.get();
        editor.guiComponents = &view->m_components;
        editor.attachObserver(view.get());
        view->addToDesktop(0);
        view->setVisible(true);
        pumpUntil([this] { return view->isShowing(); });
        place(*view->m_presetBrowserButton, {20, 40, 160, 22});
    }
    ~PresetGuiRig()
    {
        juce::PopupMenu::dismissAllActiveMenus();
        if (view != nullptr)
        {
            view->removeFromDesktop();
            editor.detachObserver(view.get());
            editor.guiStandard = previousView;
            editor.guiComponents = previousComponents;
            view.reset();
        }
    }
    PresetGuiRig(const PresetGuiRig&) = delete;
    PresetGuiRig& operator=(const PresetGuiRig&) = delete;

    Loudness& engine() { return rig.engine(); }
    /** Runs the message loop a while (posted messages, repaints). */
    static void pump(int ms = 30) { test::pump(ms); }
    LoudnessPresetBrowser& browser() { return *view->m_presetBrowser; }
    juce::ComboBox& presetBox() { return *view->m_presetComboBox; }

    /** Gives a control bounds on the view (the pages place them in the product). */
    static void place(juce::Component& component, juce::Rectangle<int> bounds)
    {
        component.setBounds(bounds);
        component.setVisible(true);
    }

    /** Replaces the preset list and refills the main view's box, as the preset manager does. */
    void setPresets(const juce::String& entriesJson)
    {
        engine().setPresets(juce::JSON::parse(entriesJson));
        view->refreshPresetCombo();
    }
    void setThemes(const juce::String& entriesJson)
    {
        engine().setThemes(juce::JSON::parse(entriesJson));
        view->refreshThemeCombo();
    }

    /** Makes the view's window the focused one of the X server, as a user's click on it would.
        Tests in other processes share the virtual display, and their windows take the focus when
        they ask for it: a component takes the keyboard focus only while its window has it. */
    bool activate()
    {
        auto* peer = view->getPeer();
        for (int attempt = 0; peer != nullptr && attempt < 10 && !peer->isFocused(); ++attempt)
        {
            view->toFront(true);
            pumpUntil([peer] { return peer->isFocused(); }, 500);
        }
        return peer != nullptr && peer->isFocused();
    }

    /** Whether the component has the keyboard focus, or had it when another process's window
        took the X focus from the view's window (the window gives it back on its return). */
    bool holdsFocus(juce::Component& component) const
    {
        auto* peer = view->getPeer();
        return component.hasKeyboardFocus(false) ||
               (peer != nullptr && peer->getLastFocusedSubcomponent() == &component);
    }

    /** Runs a step that gives a component the keyboard focus until the focus landed there, at
        most a few times: another process can take the window's focus while the step asks for it
        (the step must be one that may run again). */
    bool focusLandsOn(juce::Component& component, const std::function<void()>& step)
    {
        for (int attempt = 0; attempt < 5; ++attempt)
        {
            activate();
            step();
            if (holdsFocus(component))
                return true;
        }
        return false;
    }

    /** A key press on the focused component of the view's window, as the keyboard sends it. */
    bool pressKey(juce::Component& focus, int keyCode, juce::ModifierKeys modifiers = {})
    {
        auto* peer = view->getPeer();
        if (peer == nullptr)
            return false;
        for (int attempt = 0; attempt < 5 && !focus.hasKeyboardFocus(true); ++attempt)
        {
            activate();
            focus.grabKeyboardFocus();
        }
        return peer->handleKeyPress(juce::KeyPress(keyCode, modifiers, 0));
    }

    /** A left click at a position of the view, through the window as the mouse sends it. */
    void click(juce::Point<int> position)
    {
        auto* peer = view->getPeer();
        ASSERT_NE(peer, nullptr);
        const auto at = position.toFloat();
        const auto time = juce::Time::getCurrentTime().toMilliseconds();
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, time + 1);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, {}, 0.0f, 0.0f, time + 2);
        pump(30);
    }

    EditorRig rig;
    LoudnessAudioProcessorEditor& editor;
    std::unique_ptr<LoudnessGuiStandard> view;

private:
    LoudnessGuiStandard* previousView = nullptr;
    LoudnessGuiComponents* previousComponents = nullptr;
};

/** A user preset setting the test float (and an optional extra JSON member text). */
inline juce::String userPreset(const juce::String& name, float value, const juce::String& extra = {})
{
    return "{\"name\": \"" + name + "\", \"user\": true, \"options\": {\"version\": 2}" +
           (extra.isNotEmpty() ? ", " + extra : juce::String()) + ", \"parametersFloat\": {\"" +
           PluginParams::getFloatParamId(kPresetTestFloat) + "\": " + juce::String(value) + "}}";
}

/** The test float's value for preset k (inside its range in every product). */
inline float presetValue(LoudnessAudioProcessor& processor, int k)
{
    const auto* parameter = processor.getHostParameters().getFloatParameter(kPresetTestFloat);
    const auto range = parameter->getNormalisableRange();
    return range.snapToLegalValue(range.start + (range.end - range.start) * static_cast<float>(k) / 20.0f);
}

/** Answers for the preset manager's dialogs, taken in order; a question without an answer
    fails the test. */
class ScriptedDialogs : public LoudnessPresetManager::Dialogs
{
public:
    std::optional<juce::String> askPresetName(LoudnessPresetManager&, const juce::String& proposed) override
    {
        proposedNames.push_back(proposed);
        if (names.empty())
        {
            ADD_FAILURE() << "unexpected name dialog";
            return std::nullopt;
        }
        auto name = names.front();
        names.pop_front();
        return name;
    }
    bool confirmSaveAsDefault(LoudnessPresetManager&) override
    {
        ++confirmations;
        return confirmAnswer;
    }
    juce::File chooseImportFile(LoudnessPresetManager&, const juce::String& pattern,
                                const juce::File& start) override
    {
        patterns.push_back(pattern);
        startFolders.push_back(start);
        return importFile;
    }
    juce::File chooseExportFile(LoudnessPresetManager&, const juce::String& pattern,
                                const juce::File& start) override
    {
        patterns.push_back(pattern);
        startFolders.push_back(start);
        return exportFile;
    }
    void showFailure(LoudnessPresetManager&, const juce::String& title, const juce::String& message) override
    {
        failures.push_back(title + ": " + message);
    }

    std::deque<std::optional<juce::String>> names;
    std::vector<juce::String> proposedNames;
    bool confirmAnswer = true;
    int confirmations = 0;
    juce::File importFile, exportFile;
    std::vector<juce::String> patterns;
    std::vector<juce::File> startFolders;
    std::vector<juce::String> failures;
};
} // namespace ryx::test
