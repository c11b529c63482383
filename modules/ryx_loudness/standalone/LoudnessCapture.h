#pragma once

// A scripted capture run of a standalone program ("--capture", "--captureName=<name>"): its own
// processor ("Vandrel") and a window that shows the processor's editor. The run renders one
// audio file offline through the processing chain while a script from the command line ramps
// parameters and triggers actions at set times of the audio; it writes the processed audio as
// a 32-bit float WAV file, optionally a table of measurements, and records the editor as video
// through one encoder per capture format.

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ryx
{
class LoudnessAudioProcessorEditor;

/** Built, run and destroyed on the message thread inside the standalone start-up. */
class LoudnessCapture : public LoudnessAudioProcessor, public juce::DocumentWindow
{
public:
    enum EntryKind : int
    {
        FloatParameter = 0,
        IntParameter = 1,
        BoolParameter = 2,
        Verb = 3,
        VerbDone = 4 // a verb that has run
    };

    enum Verb : int
    {
        verbLoop = 0,
        verbZoom = 1,
        verbLoad = 2,
        verbOptimize = 3,
        verbExport = 4,
        verbStartPlayback = 5,
        verbTerminate = 6,
        verbTextBubble = 7,
        verbSampleRate = 8,
        verbAutoPanZoom = 9,
        verbReference = 10,
        numVerbs = 11
    };

    /** The verbs' names by number ("loop" .. "reference"). */
    static const char* getVerbName(int verb) noexcept;

    struct ScriptEntry
    {
        int kind = FloatParameter;
        int index = 0;           // the parameter's index in its kind, or the verb number
        float startTime = 0.0f;  // s
        float endTime = 0.0f;    // s; the entry is removed once the render time passes it
        float startValue = 0.0f; // -inf until the entry first acts
        float value = 0.0f;      // +inf asks to show the parameter's page instead
        std::string text;        // of a textBubble entry
    };

    /** Parses the capture options and the script from `commandLine` (the process's arguments
        by default) and writes the capture settings into the processor's capture side. */
    explicit LoudnessCapture(const PluginCommandLine& commandLine = PluginCommandLine::ofProcess());
    ~LoudnessCapture() override;

    LoudnessCapture(const LoudnessCapture&) = delete;
    LoudnessCapture& operator=(const LoudnessCapture&) = delete;

    /** The whole run. Returns the process exit code: 0, or 1 after a message on the standard
        error stream (a capture name outside [A-Za-z0-9._-], an output path naming the input,
        an unreadable input, an output that cannot be written, no video writer, a video that
        failed, an editor that never rendered). */
    int run();

    /** The run's window: creates the editor, sizes the window to it and shows it off-screen
        (on the desktop only when video is wanted). False when no editor could be made. */
    bool openWindow();
    /** Hides the window and deletes the editor. */
    void closeWindow();
    /** The editor while the window is open; null otherwise. */
    LoudnessAudioProcessorEditor* getCaptureEditor() const noexcept { return captureEditor; }

    /** Reads the input, renders it block by block with the script acting and writes the
        output. False (with `lastError`) when the input cannot be read or the output cannot be
        written. */
    bool renderOffline(const char* inputFile, const char* outputFile);

    /** Writes the measurement table once the engine is optimised; true when written. */
    bool writeMeasurements();

    /** One script step at render time `time` (s); verbs and page changes act only when `live`.
        False means "terminate". */
    bool applyScript(float time, bool live);

    /** Splits `argument` at '=' and ',' outside single quotes and appends an entry of `kind`
        and `index` to `script`; nothing with fewer than two tokens. A value or time that is no
        finite float, and a value outside the int range where the entry takes a whole number
        (int and bool parameters, "loop", "startPlayback"), reads 0 like text that is no number;
        each such case adds a line to `problems` when given. */
    static void parseScriptEntry(const std::string& argument, std::vector<ScriptEntry>& script, int kind,
                                 int index, std::vector<std::string>* problems = nullptr);
    /** Seconds: "h:m:s" with exactly three parts, else the leading decimal number (0 without,
        and 0 for a time that is no finite float). */
    static float parseTime(const std::string& text);

    /** Where an "inf" entry of a parameter takes the main view: a page id (1 and 4 the main
        page, 11 Loudness, 12 Limiter, 13 Visualization, 14 Theme, 15 Settings; -1 nowhere), a
        section of the main page (`section`, kSecondarySection for the secondary loudness and
        tolerance, which pick theirs from the current state) or a position of the main page's
        loudness-type selector. */
    struct ParameterPage
    {
        int pageId = -1;
        int section = -1;
        int selectorPosition = -1;
    };
    static constexpr int kSecondarySection = -2;
    /** The page of parameter `index` of `kind` (FloatParameter, IntParameter, BoolParameter). */
    static ParameterPage getParameterPage(int kind, int index) noexcept;

    /** Live steps: bring the editor's main view to the page that holds the parameter (nothing
        without an editor or when the page has no tab). Message thread. */
    void showFloatParameter(int index);
    void showIntParameter(int index);
    void showBoolParameter(int index);
    /** Selects the main page and there the section (0 target and tolerance, 1 response,
        2 look-ahead, 3 sidechain, 4 low level) when the product lists it. Message thread. */
    void selectSection(int sectionCode);

    const std::vector<ScriptEntry>& getScript() const noexcept { return script; }
    int getLoopCount() const noexcept { return loopCount; }
    float getScriptSampleRate() const noexcept { return sampleRate; }
    const juce::String& getLastError() const noexcept { return lastError; }
    /** The lines that parsing the command line wrote to the standard error stream: every
        argument that the run does not use, once, and every value it could not take. */
    const std::vector<std::string>& getArgumentNotes() const noexcept { return notes; }

    /** The render's play head: playing, at the sample position of the block being rendered, so
        the processor reports every rendered block as playing (a playing file while the player
        plays). No tempo: the engine keeps its "bpm" parameter. */
    class RenderPlayHead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override;

        std::int64_t position = 0;
        double rate = 0.0;
    };

private:
    using PublishedTest = bool (LoudnessAudioProcessor::*)(int) const noexcept;
    using IdOf = const char* (*)(int) noexcept;
    /** Appends an entry for every published parameter of `kind` that `argument` sets; true when
        it set one. */
    bool parseParameters(const std::string& argument, int kind, int count, PublishedTest published,
                         IdOf idOf);
    /** Why the run leaves an argument that sets no script entry alone; empty for the options
        that the program reads. */
    std::string describeIgnoredArgument(const std::string& argument) const;
    /** Writes a line to the standard error stream and keeps it in `notes`. */
    void note(const std::string& line);
    void refreshValues();
    void runVerb(const ScriptEntry& entry);
    void showParameterPage(int kind, int index);
    /** Shows the main-view tab of a page id and lays the page out; false when it has no tab. */
    bool showPage(int pageId);
    void setStatusText(const std::string& text);
    bool failWith(const juce::String& message);

    std::map<int, float> floatValues;
    std::map<int, int> intValues;
    std::map<int, bool> boolValues;
    juce::AudioFormatManager formatManager;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    PluginCommandLine arguments;
    FILE* measurementsFile = nullptr;
    bool measurementsWritten = false;
    std::string inputPath;
    std::string referencePath;
    std::string outputPath;
    std::string exportPath;
    std::string measurementsPath;
    int loopCount = 1;
    float sampleRate = 44100.0f;
    LoudnessAudioProcessorEditor* captureEditor = nullptr;
    juce::AudioBuffer<float> inputBuffer;
    juce::AudioBuffer<float> outputBuffer;
    std::vector<ScriptEntry> script;
    RenderPlayHead renderPlayHead;
    juce::String lastError;
    std::vector<std::string> notes;
    bool measurementsFailed = false;
};
} // namespace ryx
