#pragma once

// Shared fixtures of the editor tests: a processor with an editor opened the way a host opens
// it, message-loop pumping and scoped global options. Editor tests skip without a display.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/editor/LoudnessGui.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include "processor/ProcessorTestSupport.h"
#include "support/TestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ryx::test
{
/** Runs the message loop until `done` holds or `timeoutMs` passed; returns `done`'s last answer. */
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 2000)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

/** Runs the message loop for a while, so that posted messages are delivered. */
inline void pump(int ms = 50)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil(ms);
}

/** Sets the "scaleFactor" option; restores it and the desktop's scale 1.0 at the end. */
class ScopedScaleOption
{
public:
    explicit ScopedScaleOption(const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        saved = PluginGlobalOptions::get().scaleFactor;
        PluginGlobalOptions::get().scaleFactor = text;
    }
    ~ScopedScaleOption()
    {
        {
            const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
            PluginGlobalOptions::get().scaleFactor = saved;
        }
        juce::Desktop::getInstance().setGlobalScaleFactor(1.0f);
    }
    void set(const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        PluginGlobalOptions::get().scaleFactor = text;
    }

    ScopedScaleOption(const ScopedScaleOption&) = delete;
    ScopedScaleOption& operator=(const ScopedScaleOption&) = delete;

private:
    juce::String saved;
};

/** A processor of the given build with the editors a host opened; the editors close before the
    processor goes, and the build stays what it was for the rig's life. */
class EditorRig
{
public:
    explicit EditorRig(bool standaloneProgram)
        : build(standaloneProgram)
        , processor(makeProcessor(standaloneProgram))
    {
    }
    ~EditorRig() { editors.clear(); }

    EditorRig(const EditorRig&) = delete;
    EditorRig& operator=(const EditorRig&) = delete;

    /** createEditor, as a host calls it; with `onDesktop` the editor gets a window of its own
        (as a plug-in host's) and the message loop runs until it shows. */
    LoudnessAudioProcessorEditor& open(bool onDesktop = true)
    {
        auto* created = dynamic_cast<LoudnessAudioProcessorEditor*>(processor->createEditor());
        EXPECT_NE(created, nullptr);
        editors.emplace_back(created);
        if (onDesktop)
        {
            created->setVisible(true);
            created->addToDesktop(juce::ComponentPeer::windowHasDropShadow);
            pumpUntil([created] { return created->isShowing(); });
        }
        return *created;
    }

    /** Deletes an editor, as a host closes it. */
    void close(LoudnessAudioProcessorEditor& editor)
    {
        editors.erase(std::remove_if(editors.begin(), editors.end(),
                                     [&editor](const auto& owned) { return owned.get() == &editor; }),
                      editors.end());
    }

    Loudness& engine() { return processor->getEngine(); }

    const ScopedProgramKind build;
    std::unique_ptr<LoudnessAudioProcessor> processor;

private:
    std::vector<std::unique_ptr<LoudnessAudioProcessorEditor>> editors;
};

/** Base of the editor tests: skips without a display and leaves the desktop at scale 1. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!hasDisplay())
            GTEST_SKIP() << "no display";
        // The window system exists before a test fakes a standalone build.
        juce::Desktop::getInstance().getDisplays();
    }
    void TearDown() override { juce::Desktop::getInstance().setGlobalScaleFactor(1.0f); }
};
} // namespace ryx::test
