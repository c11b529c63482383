#pragma once

// The host-facing processor of the loudness products: buses, host parameters mirroring the
// engine's parameter store, block processing, host-saved state, A/B/C slots and programs.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessInterfaceManager.h>
#include <ryx_loudness/engine/LoudnessListener.h>
#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/framework/PluginStateFile.h>
#include <ryx_loudness/player/LoudnessAudioFile.h>
#include <ryx_loudness/player/LoudnessAudioFilePlayback.h>
#include <ryx_loudness/processor/LoudnessABSlots.h>
#include <ryx_loudness/processor/LoudnessCaptureFrames.h>
#include <ryx_loudness/processor/LoudnessEditorCommands.h>
#include <ryx_loudness/processor/LoudnessGainChangeWriteFeature.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>
#include <ryx_loudness/processor/PluginTrace.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace ryx
{
/**
    One plug-in instance (or the standalone program's processor). Built and destroyed on the
    message thread.

    Threads: processBlock on the audio thread without a processor lock; prepareToPlay with
    processing stopped; parameterValueChanged on whatever thread sets a host parameter (the
    audio thread for "gainReduction"); store and engine listeners on the thread of the change;
    createEditor, programs, the state-tree listener, undo and redo and the gain-change timer on
    the message thread. The state mutex serialises the state save and restore, the audio-file
    operations, the parameter-reset handler and the destructor.
*/
class LoudnessAudioProcessor : public PluginTrace<LoudnessAudioProcessor>,
                               public juce::AudioProcessor,
                               public juce::AudioProcessorParameter::Listener,
                               public juce::ValueTree::Listener,
                               public LoudnessInterfaceManager,
                               public PluginParamsListener,
                               public LoudnessListener,
                               public PluginOptionalBase<LoudnessGainChangeWriteFeature, true>,
                               public PluginStateFileReceiver,
                               public juce::VST3ClientExtensions
{
public:
    /** `processorName` becomes the type of the state tree ("RyxQuelvano"; "Vandrel" for the
        capture run's processor); getName always reports the product's name. */
    explicit LoudnessAudioProcessor(const char* processorName = RyxProduct::processorName);
    /** The same with the engine's settings file in `settingsFolder` (see Loudness). */
    LoudnessAudioProcessor(const char* processorName, const juce::File& settingsFolder);
    ~LoudnessAudioProcessor() override;

    LoudnessAudioProcessor(const LoudnessAudioProcessor&) = delete;
    LoudnessAudioProcessor& operator=(const LoudnessAudioProcessor&) = delete;

    /** "Input" and "Output" stereo, and a stereo "Sidechain" input in the plug-ins. */
    static BusesProperties createBusesProperties();

    //==============================================================================================
    // juce::AudioProcessor
    const juce::String getName() const override { return RyxProduct::processorName; }
    void prepareToPlay(double sampleRate, int maximumBlockSize) override;
    void releaseResources() override {}
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    void processBlockBypassed(juce::AudioBuffer<double>& buffer, juce::MidiBuffer& midi) override;
    bool canAddBus(bool) const override { return false; }
    bool canRemoveBus(bool) const override { return false; }
    bool supportsDoublePrecisionProcessing() const override { return true; }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }
    void reset() override {}
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;
    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    //==============================================================================================
    // juce::VST3ClientExtensions: JUCE's VST3 component asks here for interface ids it does not
    // know; under LoudnessAutomationPoints::interfaceId this processor answers with itself, so
    // that our VST3 layer finds its automation point list.
    int32_t queryIAudioProcessor(const Steinberg::TUID iid, void** obj) override;

    //==============================================================================================
    // Host parameters and synchronisation (host <-> store <-> state tree)
    void parameterValueChanged(int parameterIndex, float newValue) override;
    void parameterGestureChanged(int, bool) override {}
    void valueTreePropertyChanged(juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected(juce::ValueTree& tree) override;
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override;
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override;
    void allParametersChanged() override {}

    /** Re-limits the look-ahead host ranges to the engine's budgets. Thread of the change. */
    void limitLookaheadRanges();

    //==============================================================================================
    // LoudnessInterfaceManager: the bundle's engine hears and is heard by this processor.
    void interfacesAboutToChange() override;
    void interfacesChanged() override;
    void observerDetached(LoudnessInterfaceObserver*) override { interfacesAboutToChange(); }

    //==============================================================================================
    // LoudnessListener
    void parametersAboutToReset(bool general, bool blockSize, bool transient) override;
    void parametersReset(bool general, bool blockSize, bool transient) override;
    void channelSetChanged(std::optional<juce::AudioChannelSet> channelSet) override;
    void latencyChanged(int latencySamples) override;
    void parametersChanged() override { openEditors.postValuesChanged(); }
    void stateChanged() override { openEditors.postFullRefresh(); }
    void formatChanged(int, int, double, bool) override { limitLookaheadRanges(); }

    //==============================================================================================
    // Block path
    /** The tempo for this block: the host's when "hostBPM" is on and the host reports one,
        else the "bpm" parameter. Audio thread. */
    float getHostBpm() const;
    /** The capture run's video folder: the trimmed environment variable "RYX_TEMP_RUN". */
    static juce::File getTempRunDirectory();

    //==============================================================================================
    // State
    /** The parameter properties of the state tree from the host objects (no undo). */
    void writeParametersToState();
    /** Every published host object set to the store's value, notifying the host. */
    void pushParametersToHost();
    /** One tree property into the host object of the same id (case-sensitive); false when no
        published parameter has that id. */
    bool applyStateProperty(const juce::Identifier& property, const juce::var& value);
    /** Like setStateInformation, but tells whether the block was a state of this processor.
        A block that is not (too short, no state, unreadable, another product's) changes
        nothing and gives a failed result that says why. Message thread or the host's. */
    juce::Result restoreState(const void* data, int sizeInBytes) override;

    /** Writes the parameter-description file (LoudnessParameterTraits) of this processor to the
        file `path` names (empty: <processor name>-param-traits.json in the working directory),
        creating its folder; logs the outcome. True when the file was written. Message thread. */
    bool dumpParameterTraits(const juce::String& path) const;

    //==============================================================================================
    // A/B/C slots. Each operation takes the state mutex, so it never interleaves with a save, a
    // restore or another slot operation. Message thread (the editor) or the host's state thread.
    /** Replaces the slot's record by the store's current values. */
    void storeSlot(int slot);
    /** Applies the slot's record (an empty slot does nothing) and zeroes the gain-change value. */
    void recallSlot(int slot);
    /** Replaces the destination's record by a copy of the source's (the source must hold one). */
    void copySlot(int to, int from);
    int getActiveState() const noexcept { return slots.getActive(); }
    /** A number outside 0..2 selects SLOT_A. */
    void setActiveState(int slot);
    /** The slot buttons: choosing a slot other than the active one stores the current values
        into the active slot, recalls the chosen one (an empty one keeps the values) and makes
        it active. Returns whether it switched (false for the active slot or a number outside
        0..2). */
    bool switchToSlot(int slot);
    /** The copy action: with A active, stores A and copies it over B; with B active, stores B
        and copies it over A; with C active nothing. The active slot stays. Returns the slot
        copied over, -1 when nothing was copied. */
    int copyActiveSlot();
    /** Read access for tests and the editor; call on the thread that changes the slots. */
    const LoudnessABSlots& getSlots() const noexcept { return slots; }

    //==============================================================================================
    // Undo, audio files, editors
    /** Opens a new undo transaction unless the last change was less than 500 ms ago. */
    void beginUndoTransactionIfIdle(const juce::String& name);
    /** The millisecond clock of the undo grouping (a wrapping 32-bit count); an empty function
        restores the framework's millisecond counter. Message thread. */
    using UndoClock = std::function<std::uint32_t()>;
    void setUndoClock(UndoClock clock);
    /** Redoes one step; the next change then opens a new step. */
    bool redo();
    juce::UndoManager& getUndoManager() noexcept { return undoManager; }
    /** Resets the coalescing timestamp (after an undo), so the next change opens a new step. */
    void clearUndoTimestamp() noexcept { undoTimestamp.store(0); }

    juce::Result loadAudioFiles(const juce::StringArray& files);
    void closeAudioFile();

    /** Editors receive the command messages while registered. Message thread. */
    LoudnessOpenEditors& getOpenEditors() noexcept { return openEditors; }
    /** An editor joins the open editors and becomes the bundle's editor. Message thread. */
    void editorOpened(LoudnessAudioProcessorEditor* openedEditor);
    /** The editor leaves the open editors; when it was the bundle's editor, the first editor
        still open (or none) takes its place. Message thread. */
    void editorClosed(LoudnessAudioProcessorEditor* closedEditor);

    //==============================================================================================
    // Members for the other parts
    Loudness& getEngine() noexcept { return engine; }
    const Loudness& getEngine() const noexcept { return engine; }
    const LoudnessHostParameters& getHostParameters() const noexcept { return hostParameters; }
    /** Whether this build publishes a host parameter for the float (0 to 203), int (0 to 71) or
        bool (0 to 85) parameter; false for an index outside its kind's slots. Any thread. */
    bool hasFloatParameter(int index) const noexcept;
    bool hasIntParameter(int index) const noexcept;
    bool hasBoolParameter(int index) const noexcept;
    LoudnessAudioFile& getAudioFile() noexcept { return audioFilePlayer; }
    LoudnessAudioFilePlayback& getPlayback() noexcept { return playback; }
    juce::ValueTree& getStateTree() noexcept { return valueTreeState.state; }
    LoudnessCaptureFrames& getCaptureFrames() noexcept { return captureFrames; }

    /** Editor size in pixels, written by the editor and the state restore. */
    std::atomic<int> editorWidth{1024};
    std::atomic<int> editorHeight{576};

private:
    template <typename Sample> void processBlockInternal(juce::AudioBuffer<Sample>& buffer, bool bypass);
    bool isEngineEcho() const noexcept;
    void pushToHost(juce::RangedAudioParameter& parameter, float plainValue, bool transient);
    void setFromTree(juce::RangedAudioParameter& parameter, float plainValue);

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState valueTreeState;
    LoudnessOpenEditors openEditors;
    LoudnessHostParameters hostParameters;

    std::atomic<bool> stateInProgress{false};
    std::atomic<bool> treeSyncGuard{false};
    std::atomic<std::uint32_t> undoTimestamp{0};
    UndoClock undoClock;
    /** Output channels the engine was last prepared for (read by the audio thread). */
    std::atomic<int> preparedOutputChannels{0};

    Loudness engine;
    std::recursive_mutex stateMutex;
    LoudnessAudioFile audioFilePlayer;
    LoudnessAudioFilePlayback playback;
    LoudnessCaptureFrames captureFrames;
    LoudnessABSlots slots;
};
} // namespace ryx
