/*
 * Decides at start-up which kind of run the process makes, and owns what that run needs.
 * initialise tries the cases in order: help, parameter dump, capture run, then the standalone
 * window with its state options; the earlier cases end without creating that window. The
 * look-and-feel manager is shared with the engines through a global pointer, so it is set before
 * the first processor exists and withdrawn after the window has gone. The window borrows its
 * settings from applicationProperties, which therefore has to outlive it. The preset methods fetch
 * the processor from the window's holder and pass it on to the command-line functions.
 */
#include <ryx_loudness/standalone/LoudnessStandaloneFilterApp.h>

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginMessageThread.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/renderer/LoudnessGraphicsDrivers.h>
#include <ryx_loudness/standalone/LoudnessCaptureRunHook.h>
#include <ryx_loudness/standalone/LoudnessJackMessages.h>

#include <RyxProduct.h>

#include <iostream>

namespace ryx
{
namespace
{
/** Where JUCE's standalone window puts its Options button. */
constexpr int kOptionsButtonX = 8;
constexpr int kOptionsButtonY = 6;
constexpr int kQuitRetryMs = 100;

juce::PropertiesFile::Options standalonePropertyOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = RyxProduct::pluginName;
    // An absolute folder: the product's folder in the per-user application-data folder, which
    // also holds the per-user settings file.
    options.folderName = juce::File::getSpecialLocation(juce::File::userApplicationDataDirectory)
                             .getChildFile(RyxProduct::pluginName)
                             .getFullPathName();
    options.filenameSuffix = ".settings";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // Changes are gathered for three seconds before the file is written; shutdown saves what is
    // still pending.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}
} // namespace

LoudnessStandaloneFilterApp::LoudnessStandaloneFilterApp()
{
    applicationProperties.setStorageParameters(standalonePropertyOptions());
}

LoudnessStandaloneFilterApp::~LoudnessStandaloneFilterApp()
{
    // The window goes first, because its holder uses the settings object that closeFiles deletes.
    standaloneWindow = nullptr;
    applicationProperties.closeFiles();
}

const juce::String LoudnessStandaloneFilterApp::getApplicationName()
{
    return RyxProduct::pluginName;
}

const juce::String LoudnessStandaloneFilterApp::getApplicationVersion()
{
    return PluginIdentity::versionString;
}

LoudnessStandaloneFilterApp::CommandLineOptions
LoudnessStandaloneFilterApp::parseCommandLine(const PluginCommandLine& commandLine)
{
    return LoudnessStandaloneCommandLine::parse(commandLine);
}

void LoudnessStandaloneFilterApp::initialise(const juce::String&)
{
    const auto commandLine = PluginCommandLine::ofProcess();
    const auto options = parseCommandLine(commandLine);

    // Answered before the manager, a processor or an audio device is created.
    if (options.help)
    {
        std::cout << LoudnessStandaloneCommandLine::getUsageText(getApplicationName()).toStdString()
                  << std::flush;
        quitWithCode(0);
        return;
    }

    // Every engine of this process uses this manager; it must exist before the first engine.
    lookAndFeelManager = std::make_unique<LoudnessLookAndFeelManager>();
    // Only the pointer is handed over; lookAndFeelManager keeps the ownership until shutdown.
    Loudness::setGlobalLookAndFeelManager(lookAndFeelManager.get());

    if (commandLine.hasOption("--dump-param-traits"))
    {
        dumpParameterTraitsAndQuit();
        return;
    }

    if (isCaptureMode())
    {
        // The whole capture run takes place inside this call, so its exit code is known before
        // quit is requested.
        setApplicationReturnValue(runCaptureRun());
        runOnMessageThread([this] { quit(); });
        return;
    }

    // Created but not yet shown: the holder inside it makes the processor that the state options
    // below are applied to.
    standaloneWindow.reset(createWindow());
    // Dialogs, menus and windows of the program that no component themes take the Output role.
    juce::LookAndFeel::setDefaultLookAndFeel(lookAndFeelManager->getLookAndFeel(3));

    // Applied while the window is still hidden, so a failing option ends the program without
    // showing it and a loaded preset is in place when it appears.
    if (const auto error = applyCommandLine(options); error.isNotEmpty())
    {
        std::cerr << error.toStdString() << std::flush;
        quitWithCode(1);
        return;
    }
    // Saving is a run of its own: the file has been written by applyCommandLine, and the window is
    // never shown.
    if (options.savePreset.isNotEmpty())
    {
        quitWithCode(0);
        return;
    }
    if (isTestMode())
        prepareForTestMode();

    // False places the buttons on the right of the title bar.
    standaloneWindow->setTitleBarButtonsRequired(juce::DocumentWindow::allButtons, false);
    standaloneWindow->setVisible(true);

    // The mini mode hides the title bar; the window exists only now.
    if constexpr (RyxProduct::miniMode)
        if (auto* holder = standaloneWindow->getPluginHolder())
            if (auto* loudnessProcessor = dynamic_cast<LoudnessAudioProcessor*>(holder->processor.get()))
                if (auto* editor =
                        dynamic_cast<LoudnessAudioProcessorEditor*>(loudnessProcessor->getActiveEditor()))
                    editor->updateWindowTitleBar();
}

void LoudnessStandaloneFilterApp::dumpParameterTraitsAndQuit()
{
    const auto path = getCommandLineValue("--dump-param-traits-path");
    bool written = false;
    {
        // The inner scope destroys this temporary processor before the program is asked to quit,
        // while the global manager still exists.
        const LoudnessAudioProcessor processor(RyxProduct::processorName);
        written = processor.dumpParameterTraits(path);
    }
    // A failed dump is a failed run: its log line says why, the exit code says that it failed.
    setApplicationReturnValue(written ? 0 : 1);
    runOnMessageThread([this] { quit(); });
}

void LoudnessStandaloneFilterApp::prepareForTestMode()
{
    if (auto* holder = standaloneWindow->getPluginHolder())
    {
        // Detaches the processor from the audio device, so that the device no longer drives it
        // during a test.
        holder->stopPlaying();
        holder->getMuteInputValue().setValue(false);
    }
    // JUCE offers no access to its Options button, so it is recognised by its type and exact
    // position. If no button sits at (8, 6), nothing is hidden.
    for (auto* child : standaloneWindow->getChildren())
        if (dynamic_cast<juce::Button*>(child) != nullptr && child->getX() == kOptionsButtonX &&
            child->getY() == kOptionsButtonY)
            child->setVisible(false);
}

void LoudnessStandaloneFilterApp::shutdown()
{
    // The editor and processor in the window use the manager and the settings, so they are
    // destroyed before either is released.
    standaloneWindow = nullptr;
    // Sanitizer builds only: the drivers of the closed editor's OpenGL contexts stay loaded when
    // JUCE closes the display after this.
    keepGraphicsDriversLoaded();
    applicationProperties.saveIfNeeded();
    // Both global pointers are cleared before the manager is deleted, since they refer to it or to
    // a look-and-feel it provides.
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
    Loudness::setGlobalLookAndFeelManager(nullptr);
    lookAndFeelManager = nullptr;
}

void LoudnessStandaloneFilterApp::systemRequestedQuit()
{
    // The state is taken while the processor still exists; shutdown deletes the window without
    // saving it. A retry below comes through here and saves again.
    if (standaloneWindow != nullptr)
        if (auto* holder = standaloneWindow->getPluginHolder())
            holder->savePluginState();

    // True when a modal component was open. Cancelling takes effect later through the message
    // loop, so the request is repeated after the delay until none is left.
    if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
    {
        juce::Timer::callAfterDelay(kQuitRetryMs,
                                    []
                                    {
                                        // The application is looked up again instead of being
                                        // captured, because it may be gone when the timer fires.
                                        if (auto* app = juce::JUCEApplicationBase::getInstance())
                                            app->systemRequestedQuit();
                                    });
        return;
    }
    quit();
}

juce::StandaloneFilterWindow* LoudnessStandaloneFilterApp::createWindow()
{
    // The window's holder starts the audio device manager, which scans for JACK devices.
    LoudnessJackMessages::quieten();
    // The caller takes ownership of the window. The first false leaves the settings with
    // applicationProperties, and the last one keeps MIDI inputs from being opened automatically.
    return new juce::StandaloneFilterWindow(
        getApplicationName(),
        juce::LookAndFeel::getDefaultLookAndFeel().findColour(juce::ResizableWindow::backgroundColourId),
        applicationProperties.getUserSettings(), false, {}, nullptr, {}, false);
}

// Null when there is no window, holder or processor; the command-line functions turn that null
// into an error text, so callers here need no test of their own.
juce::AudioProcessor* LoudnessStandaloneFilterApp::getHolderProcessor() const
{
    if (standaloneWindow == nullptr)
        return nullptr;
    auto* holder = standaloneWindow->getPluginHolder();
    return holder != nullptr ? holder->processor.get() : nullptr;
}

juce::String LoudnessStandaloneFilterApp::applyCommandLine(const CommandLineOptions& options)
{
    return LoudnessStandaloneCommandLine::apply(getHolderProcessor(), options);
}

juce::String LoudnessStandaloneFilterApp::loadPresetFile(const juce::String& path)
{
    return LoudnessStandaloneCommandLine::loadPresetFile(getHolderProcessor(), path);
}

juce::String LoudnessStandaloneFilterApp::savePresetFile(const juce::String& path)
{
    return LoudnessStandaloneCommandLine::savePresetFile(getHolderProcessor(), path);
}

// quit only asks the message loop to stop and then returns, so initialise returns right after each
// call.
void LoudnessStandaloneFilterApp::quitWithCode(int code)
{
    setApplicationReturnValue(code);
    quit();
}
} // namespace ryx

juce::JUCEApplicationBase* juce_CreateApplication();

// JUCE's standalone start-up code calls this function by its global name, so it stands outside the
// namespace. The caller takes ownership of the new object.
juce::JUCEApplicationBase* juce_CreateApplication()
{
    return new ryx::LoudnessStandaloneFilterApp();
}
