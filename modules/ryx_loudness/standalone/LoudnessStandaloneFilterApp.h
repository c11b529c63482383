#pragma once

// The application object of the standalone programs: reads the command line, prints the usage
// text, dumps the parameter descriptions, hands capture runs over, or opens JUCE's standalone
// window and applies the state options to its processor.
//
// Compiled only into the Standalone deliverables (it needs JUCE's standalone wrapper).

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/standalone/LoudnessStandaloneCommandLine.h>

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_plugin_client/utility/juce_CreatePluginFilter.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <memory>

namespace ryx
{
class LoudnessStandaloneFilterApp : public juce::JUCEApplication
{
public:
    using CommandLineOptions = LoudnessStandaloneCommandLine::Options;

    /** Sets up the program's own property file, "<product>.settings" in the product's folder of
        the per-user application-data folder (beside the per-user settings file). */
    LoudnessStandaloneFilterApp();
    /** Deletes a remaining window, then closes the property files. */
    ~LoudnessStandaloneFilterApp() override;

    const juce::String getApplicationName() override;
    const juce::String getApplicationVersion() override;
    bool moreThanOneInstanceAllowed() override { return true; }

    /** The start-up: help, the process-wide look-and-feel manager, the dump, a capture run or
        the window with the state options; see the class comment. The argument is ignored: the
        options come from the process's own arguments. */
    void initialise(const juce::String& commandLine) override;
    /** Deletes the window, saves the property file, releases the process-wide manager. */
    void shutdown() override;
    void anotherInstanceStarted(const juce::String&) override {}
    /** Saves the plug-in state, dismisses modal windows (newest first, retrying after 100 ms)
        and quits once none is left. */
    void systemRequestedQuit() override;
    void suspended() override {}
    void resumed() override {}
    void unhandledException(const std::exception*, const juce::String&, int) override {}
    void memoryWarningReceived() override {}
    bool backButtonPressed() override { return false; }

    /** A new standalone window whose holder keeps its state in this program's property file. */
    virtual juce::StandaloneFilterWindow* createWindow();

    static CommandLineOptions parseCommandLine(const PluginCommandLine& commandLine);
    /** The state options on the window's processor; an error text (ending in a line feed) or empty. */
    juce::String applyCommandLine(const CommandLineOptions& options);
    juce::String loadPresetFile(const juce::String& path);
    juce::String savePresetFile(const juce::String& path);

    /** Sets the exit code and asks the message loop to stop. */
    void quitWithCode(int code);

private:
    juce::AudioProcessor* getHolderProcessor() const;
    void dumpParameterTraitsAndQuit();
    void prepareForTestMode();

    juce::ApplicationProperties applicationProperties;
    std::unique_ptr<LoudnessLookAndFeelManager> lookAndFeelManager;
    std::unique_ptr<juce::StandaloneFilterWindow> standaloneWindow;
};
} // namespace ryx
