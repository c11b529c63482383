#pragma once

// The loudness engine: the parameter set, the global settings, the preset stores and the channel
// arrangements of one plug-in instance, with its DSP state, analysis tables, history, snapshots
// and engine listeners.

#include <RyxProduct.h>

#include <ryx_loudness/engine/LoudnessChannelArrangements.h>
#include <ryx_loudness/engine/LoudnessDistribution.h>
#include <ryx_loudness/engine/LoudnessDspState.h>
#include <ryx_loudness/engine/LoudnessEngineFeatures.h>
#include <ryx_loudness/engine/LoudnessListenerList.h>
#include <ryx_loudness/engine/LoudnessOptimizationState.h>
#include <ryx_loudness/engine/LoudnessPlaybackState.h>
#include <ryx_loudness/engine/LoudnessThresholdHint.h>
#include <ryx_loudness/engine/history/LoudnessHistory.h>
#include <ryx_loudness/engine/history/LoudnessHistoryStatistics.h>
#include <ryx_loudness/engine/history/LoudnessSnapshots.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>
#include <ryx_loudness/framework/LoudnessGlobals.h>
#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/LoudnessPresets.h>
#include <ryx_loudness/framework/LoudnessPresetsHost.h>
#include <ryx_loudness/framework/LoudnessRangePresetTarget.h>
#include <ryx_loudness/framework/PluginAllocMonitor.h>
#include <ryx_loudness/framework/PluginBase.h>
#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace ryx
{
struct LoudnessBlockSettings;

/** Hook bases the engine's own parts are built on; only the preset host holds data (the lock
    of the preset and theme stores). */
class LoudnessEngineHooks : public PluginParamsListener,
                            public LoudnessRangePresetTarget,
                            public LoudnessChannelArrangements::Context,
                            public LoudnessPresetsHost
{
};

/**
    The engine. One per processor; built and destroyed on the message thread.

    Threads: parameter handlers run on whatever thread changed a parameter; `process` runs on the
    audio thread; prepare runs on the host's prepare thread or on the thread that changed a
    size-shaping parameter.

    The engine's locks and waits, outermost first (a path may leave any out, and never takes an
    earlier one while holding a later one):
      1. SuspendGuard: not a lock, a wait for a block inside the engine to leave it; taken while
         holding none of the mutexes below (the preset apply holds the preset stores' lock
         around it). `process` counts itself in and, finding a guard, passes audio through
         without touching engine state or waiting.
      2. DSP mutex.
      3. Optimisation mutex (analysis and current-measurement tables, optimisation task).
      4. History mutex.
      5. Snapshot mutex.
      6. The range vectors' lock (LoudnessOptimizationState::withRanges): a leaf, nothing is
         taken while it is held; never on the audio thread.
      7. The process-wide caches of read-only tables (the contour kernel tables, the decoded
         calibration signals): leaves the prepare path takes under the DSP mutex while it looks
         up or makes a table; nothing is taken while one is held; never on the audio thread.
    `process` takes 2 to 4 with blocking locks.
    The listener locks of the parameter store and of the engine's listener list are held shared
    while a change or an event is delivered. They stand outside this order: a delivery may take
    any of 2 to 6 and may start while they are held, because a reader of these locks never waits
    for another reader, nor for a writer that waits (PluginReaderPreferringLock). Adding or
    removing a listener (exclusive) waits for deliveries in progress, so it is done holding none
    of the locks above.
*/
class Loudness
    : public PluginBase,
      public PluginAllocMonitor,
      public LoudnessEngineHooks,
      public LoudnessGlobals,
      public LoudnessChannelArrangements,
      public LoudnessParams,
      public LoudnessPresets<0>,
      public LoudnessPresets<1>,
      public LoudnessPlaybackState,
      public LoudnessOptimizationState,
      public PluginOptionalBase<LoudnessContourFrequencyResponseFeature,
                                RyxProduct::contourFrequencyResponse>,
      public PluginOptionalBase<LoudnessAdaptiveSPLFeature, RyxProduct::adaptiveSPL>,
      public PluginOptionalBase<LoudnessLevelerFeature, RyxProduct::leveler>,
      public PluginOptionalBase<LoudnessLimiterCompensationFeature, RyxProduct::limiterCompensation>,
      public PluginOptionalBase<LoudnessLimiterMeterFeature, RyxProduct::limiterMeter>,
      public PluginOptionalBase<LoudnessSyncFeature, RyxProduct::sync>,
      public PluginOptionalBase<LoudnessProgramChangeFeature, RyxProduct::programChange>
{
public:
    using DspLock = std::unique_lock<std::mutex>;

    /** Builds the engine and loads the global settings from the per-user settings file.
        Message thread. */
    Loudness();
    /** The same, with the settings file kept in `settingsFolder` instead of the user's folder of
        the product (an empty File: the user's). The self tests' engines use their own folder. */
    explicit Loudness(const juce::File& settingsFolder);
    /** Waits for a running optimisation, ends in optimisation state 3, and writes the global
        settings into the per-user settings file. Message thread. */
    ~Loudness() override;

    Loudness(const Loudness&) = delete;
    Loudness& operator=(const Loudness&) = delete;

    //==============================================================================================
    // Product features
    static constexpr bool isLimiter = RyxProduct::limiterBuild;
    static constexpr bool hasAdaptiveSPL = RyxProduct::adaptiveSPL;
    static constexpr bool hasLimiterCompensation = RyxProduct::limiterCompensation;

    //==============================================================================================
    // Virtual hooks of the self tests
    /** Whether meter windows restart at a reset (copied into the DSP state at each meter rebuild). */
    virtual bool jumpOnReset() { return true; }
    /** Whether the limiter stages treat a discontinuity as a jump. */
    virtual bool jumpOnDiscontinuity() { return false; }

    /** The pass-through flag that the self tests' file processing raises for the tail blocks of
        a file; while it is set the limiter product analyses nothing. Any thread. */
    void setTestPassThrough(bool on) noexcept { testFlag.exchange(on); }
    bool getTestPassThrough() const noexcept { return testFlag.load(); }

    //==============================================================================================
    // State setters with notification
    // A change of either state calls playbackStateChanged / optimizationStateChanged (old, new)
    // on every listener, on the thread that set it; an equal value notifies nobody.
    void setPlaybackState(int state) { LoudnessPlaybackState::setState(state); }
    int getPlaybackState() const { return LoudnessPlaybackState::getState(); }
    void setOptimizationState(int state) { LoudnessOptimizationState::setState(state); }
    int getOptimizationState() const { return LoudnessOptimizationState::getState(); }
    /** When optimising (state 4) waits for the optimisation task, then state 3, also when the
        task committed meanwhile (its ranks stay in the table); in other states nothing. Not from
        a listener of the optimisation state. */
    void finishOptimizing() override;

    //==============================================================================================
    // Offline optimisation and whole-file analysis (message, progress-window, capture or test
    // thread; never the audio thread or a worker-pool thread)
    /** Progress of a long job: the fraction done (0 to 1) in, false to cancel. */
    using ProgressCallback = std::function<bool(float)>;
    /** Ranks the analysis table per series on the worker pool and commits the percentile ranks
        (state 5): finishes a previous run, state 3, then 4. With wait blocks until the run has
        ended and returns false when the callback cancelled it (or no worker could take it),
        else true, also when a state change away from 4 (a reset, finish or revert) suppressed
        the commit; without wait returns true at once. The callback is called in parallel runs
        only, from a pool thread, about every 10 ms. */
    bool startOptimizing(bool wait, bool parallel, ProgressCallback progress);
    /** startOptimizing without wait, parallel, never cancelled. */
    void optimize() override;
    /** Discards the analysis: the analysis statistics reset, a run or an analysis unwound, and
        from state 3 or higher the analysis table emptied (in the limiter product the analysis
        histograms too) and state 0. States 0 and 1 stay. */
    void resetAnalysis() override;

    /** Analyses a whole file (channel c feeds engine input c; at the engine's rate and hop) in
        30-second chunks on the worker pool: Source spectra into the history (gain and contour
        products), or measurements into the analysis table, its histograms, the history's
        Source values and the per-channel bounds of range vector 1 (limiter product). Sets state
        2 first; the caller sets 3 afterwards.
        Returns true when every hop was analysed; false when the callback cancelled, when the
        state left 2 meanwhile, or when no worker could be had. Blocks until its workers ended. */
    bool analyzeFile(const juce::AudioBuffer<float>& file, ProgressCallback progress);
    /** seconds x rate + hop, truncated, rounded up to whole hops (samples). */
    int getSamplesForDuration(float seconds) const;
    /** Limiter product, states 3 and 4 only: the source range of a loudness type (13: every
        measured type) from the per-channel source bounds (range vector 1: the least and the
        greatest finite measurement of each analysed type and channel), written as (minimum,
        maximum) into vector 2 and as (centre, width) into vector 3 for every channel. Message
        thread. */
    void updateSourceRanges(int type);
    /** Limiter product: low := 0, high := -70, then widened by the analysis histogram's range
        of the two fractions, for a channel or every channel slot of the type (channel -1; type
        13: the current type). Takes the history mutex. Other products leave (0, -70). */
    void queryHistogramRange(float* low, float* high, float lowFraction, float highFraction, int type,
                             int channel);
    /** Per-type display ranges of the analysis: hold the history mutex. */
    LoudnessHistoryStatistics& getAnalysisStatistics() noexcept { return analysisStatistics; }

    //==============================================================================================
    /** Scoped suspension of the block processing. While a guard lives, every block passes its
        audio through unchanged and touches no engine state; construction waits (spinning, on
        the caller's thread) until a block already inside the engine has left it, so nested
        guards return at once. Never construct one on the audio thread or while holding one of
        the engine's processing mutexes (a block inside may be waiting for it). */
    class SuspendGuard
    {
    public:
        explicit SuspendGuard(Loudness& engine);
        ~SuspendGuard();
        SuspendGuard(const SuspendGuard&) = delete;
        SuspendGuard& operator=(const SuspendGuard&) = delete;

    private:
        Loudness& engine;
    };
    /** Number of live suspension guards. Any thread. */
    int getSuspendCount() const noexcept { return suspendCount.load(std::memory_order_acquire); }

    //==============================================================================================
    // Listeners
    /** Adds / removes an engine listener. Any thread, never from an engine callback. */
    void addListener(LoudnessListener* listener) { listeners.add(listener); }
    void removeListener(LoudnessListener* listener) { listeners.remove(listener); }
    /** Calls fn(listener) on every listener in registration order, on the calling thread. */
    template <class Fn> void callListeners(Fn&& fn) const { listeners.call(std::forward<Fn>(fn)); }
    void notifyParametersChanged();
    void notifyStateChanged();

    /** The compensation gain the GUI shows, dB: in the limiter product the live learnt gain
        while `compensationLearn` is on, else (and in every other product) the stored
        `compensationGainDeltaDb`. Lock-free; any thread. */
    float getDisplayedCompensationGainDeltaDb() const;

    //==============================================================================================
    // Parameter handling
    void floatParameterChanged(int index, float oldValue, float newValue, bool transient) override;
    void intParameterChanged(int index, int oldValue, int newValue, bool transient) override;
    void boolParameterChanged(int index, bool oldValue, bool newValue, bool transient) override;
    /** Every parameter may have changed (state restore, preset apply): refreshes what the
        handlers keep derived from them. */
    void allParametersChanged() override;

    /** Full parameter reset around a suspension guard, with parametersAboutToReset and
        parametersReset; clears the manual-range flag on a general reset that keeps no
        `rangeAuto`. Any thread that may change parameters. */
    void resetParams(bool general, bool blockSize, bool transient, const PluginParamVeto& veto = {}) override;

    /** Re-prepares with the current format (force rebuilds even when nothing changed). */
    void reprepare(bool force);

    /** "Reset meters": fresh meter bank(s) for the prepared format, history reallocated and
        cleared, output peaks -inf, contour gain 0 and `gainReduction` 0 (not transient).
        Message thread. */
    void resetMeasurements();

    /** Keep the two forms of the distribution range in step for the current loudness type. */
    void setDistributionRange(float minimum, float maximum);
    void setDistributionLoudness(float loudness, float range);

    /** Discards every stored snapshot and, before an analysis exists, the history. */
    void invalidateSnapshots();

    //==============================================================================================
    // Snapshot files (message thread). `type` is the snapshot row (MeasurementType 0 to 3).
    /** Open the asynchronous "Import snapshot..." / "Export snapshot..." dialog ("*.xml", no
        initial file; the component is not used); each call replaces the previous dialog. When
        the dialog closes on a file, the file is read into the row (its snapshot switched on) or
        the row is written to it; a failure is shown in a message box. Fail at once, with
        nothing pending, when no dialog can be shown (no display). */
    juce::Result importSnapshot(int type, juce::Component* parent = nullptr);
    juce::Result exportSnapshot(int type, juce::Component* parent = nullptr);
    /** Completes the pending import or export with the chosen location, as the dialog does
        when it closes. An export replaces an existing file only with replaceExisting (the
        dialog passes true: it has asked), else fails and says so. A non-file URL, or nothing
        pending, does nothing and succeeds. */
    juce::Result completeSnapshotChoice(const juce::URL& chosen, bool replaceExisting = false);
    /** Switches the target row's snapshot on and copies the source row's stored channels. */
    void copySnapshot(int from, int to);

    /** Channel arrangement changed: rebuild the meters and contour filter for it. */
    void arrangementsChanged() override;

    /** Limiter product: copies linked thresholds into their ceilings. */
    void syncLinkedLimiterCeilings();
    /** Limiter product: 0 pass, 1 analysing, 2 optimised, 3 test run. */
    int getAnalysisMode(std::int64_t blockIndex) const;

    //==============================================================================================
    // Prepare path
    /** Host-facing prepare. Host prepare thread. */
    void prepareToPlay(double sampleRate, int maxBlockSize, int numInputChannels, int numOutputChannels);
    /** Applies the pending tempo and runs the prepare core under the DSP mutex. */
    void prepare(int numInputChannels, int numOutputChannels, double sampleRate, bool force);
    /** The prepare core; `lock` holds the DSP mutex and may be released and taken again. */
    void prepareLocked(DspLock& lock, int numInputChannels, int numOutputChannels, double sampleRate,
                       bool force);
    /** Rebuilds the six sample queues (hop 0: the current input queue's block size). DSP mutex. */
    void rebuildQueues(LoudnessDspState& state, int hop, double sampleRate);
    /** Installs the provided banks (or builds new ones when none). DSP mutex held by the caller. */
    void rebuildMeters(LoudnessDspState& state,
                       std::unique_ptr<LoudnessMeter> provided[LoudnessDspState::numBanks] = nullptr);
    /** Builds the contour filter and the dry delay lines. DSP mutex held by the caller. */
    void rebuildContours(LoudnessDspState& state, int channels, float sampleRate);
    /** The main bus layout changed: stores it, updates the arrangement, tells the listeners. */
    void setChannelSet(std::optional<juce::AudioChannelSet> set);

    /** Latency the host should compensate, samples (as last prepared). */
    int getLatencySamples() const noexcept { return latencySamples.load(std::memory_order_acquire); }
    /** The host's largest block (0 before the first prepareToPlay). */
    int getHostMaxBlockSize() const noexcept { return hostMaxBlockSize.load(std::memory_order_acquire); }
    /** True while a prepare rebuilds the DSP state (the block processing passes audio through). */
    bool isRepreparing() const noexcept { return repreparing.load(std::memory_order_acquire); }
    /** Why the current format could not be measured (empty when it can). Takes the DSP mutex. */
    std::string getUnavailableReason() const;

    /** Test seam: 0 or more makes the prepare path build a flat filter of that latency
        (samples) in place of the product's contour filter; negative (the default) builds the
        product's filter. */
    void setContourStandInLatency(int samples) noexcept { contourStandInLatency = samples; }
    /** Look-ahead rows of the measurement ring: L / hop + 1 (at least 1). DSP mutex. */
    int getLookaheadRows() const noexcept;
    /** Look-ahead a in whole hops, signed (negative looks back): trunc(min(look-ahead, L) / hop).
        DSP mutex. */
    int getLookaheadHops() const noexcept;
    /** The look-ahead loudness of a loudness type and channel slot, aggregated over the rows
        from the read row on by `lookaheadModeV2`; -inf when nothing finite is there. Audio
        thread, DSP mutex held; allocates nothing. */
    float getLookaheadLoudness(LoudnessDspState& state, int loudnessType, int slot) const noexcept;

    //==============================================================================================
    // Block processing (audio thread): takes the DSP, optimisation and history mutexes itself;
    // numInputChannels / numOutputChannels are at most the buffers' channel counts.
    void process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<float>& input,
                 const juce::AudioBuffer<float>& sidechain, juce::AudioBuffer<float>& output,
                 std::int64_t position, bool hostBypass);
    void process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<double>& input,
                 const juce::AudioBuffer<double>& sidechain, juce::AudioBuffer<double>& output,
                 std::int64_t position, bool hostBypass);

    //==============================================================================================
    // Access for the other subsystems
    std::mutex& getDspMutex() noexcept { return dspMutex; }
    std::mutex& getOptimizationMutex() noexcept { return optimizationMutex; }
    std::mutex& getHistoryMutex() noexcept { return historyMutex; }
    std::mutex& getSnapshotMutex() noexcept { return snapshotMutex; }
    /** DSP state: hold the DSP mutex. */
    LoudnessDspState& getDspState() noexcept { return dsp; }
    const LoudnessDspState& getDspState() const noexcept { return dsp; }
    /** Analysis and current-measurement tables: hold the optimisation mutex. */
    LoudnessMeasurementTable& getAnalysisTable() noexcept { return analysisTable; }
    LoudnessMeasurementTable& getCurrentMeasurementTable() noexcept { return currentTable; }
    /** Whether the block processing keeps one row per measured hop (gain and contour products)
        or output hop (limiter product) in the current-measurement table, as far as the
        table's reservation reaches (the self tests read them). Off by default: the limiter
        then keeps its entries in the table's one row, the other products write none; nothing
        else reads those rows, and kept rows map a page of fresh memory every few hops for
        minutes of audio. Set it before the engine is prepared. */
    void setKeepBlockRows(bool keep) noexcept { keepBlockRows = keep; }
    bool getKeepBlockRows() const noexcept { return keepBlockRows; }
    /** History (the spectrum form, or the limiter form in the limiter product): hold the history
        mutex. */
    LoudnessEngineHistory& getHistory() noexcept { return history; }
    /** Runs fn(LoudnessLimiterHistory&) in the limiter product and does nothing in the others; fn
        may be a generic lambda, so the code compiles in every product. Hold the history mutex. */
    template <class Fn> void withLimiterHistory(Fn&& fn)
    {
        if constexpr (isLimiter)
            fn(history);
    }
    /** Limiter product: the distribution models (an empty placeholder in the others). Hold the
        history mutex while fitting. */
    LoudnessEngineDistribution& getDistribution() noexcept { return distribution; }
    /** Limiter product: the hint started by every change of a limiter threshold or ceiling
        (never started in the other products). Any thread. */
    LoudnessThresholdHint& getThresholdHint() noexcept { return thresholdHint; }
    const LoudnessThresholdHint& getThresholdHint() const noexcept { return thresholdHint; }

    /** Copies four values into the entry (row, type, channel) of a table, growing it; nothing for
        row -1. In the limiter product the analysis histograms follow: for each value whose new
        value is finite the old one (when finite) leaves and the new one enters the histogram of
        (channel, type, value index). Hold the table's mutex and then the history mutex. */
    void storeMeasurement(LoudnessMeasurementTable& table, int row, int type, int channel,
                          const float* values);
    /** Snapshots: hold the snapshot mutex. */
    LoudnessSnapshots& getSnapshots() noexcept { return snapshots; }
    /** The look-and-feel manager in use (the standalone program's global one, or the engine's). */
    LoudnessLookAndFeelManager& getLookAndFeelManager() noexcept { return *lookAndFeelManagerInUse; }
    LoudnessLookAndFeelManager& getOwnLookAndFeelManager() noexcept { return ownLookAndFeelManager; }
    /** Sets the standalone program's global manager (null: none). Set before the first engine. */
    static void setGlobalLookAndFeelManager(LoudnessLookAndFeelManager* manager) noexcept;

    /** Meter-settings-changed flag: raised by handlers and rebuilds, consumed by the block
        processing. Any thread. */
    bool consumeMeterSettingsChanged() noexcept { return meterSettingsChanged.exchange(false); }
    bool peekMeterSettingsChanged() const noexcept { return meterSettingsChanged.load(); }

    /** Published readings of the block processing (any thread). */
    std::atomic<float> latestOutputPeak{-std::numeric_limits<float>::infinity()};
    std::atomic<float> windowedOutputPeak{-std::numeric_limits<float>::infinity()};
    std::atomic<float> contourGainDb{0.0f};
    std::atomic<float> lookaheadLoudness{-std::numeric_limits<float>::infinity()};
    /** The limiter's vibe check: -1 while the gain moves down to its low turn (the attack phase),
        1 while it moves up again, 0 while no vibe check runs (always 0 in the other products).
        Written by the block processing only. */
    std::atomic<float> vibeCheckPhase{0.0f};

    //==============================================================================================
    // LoudnessRangePresetTarget and LoudnessChannelArrangements::Context
    float getFloatParameter(const juce::String& id) const override;
    void setFloatParameter(const juce::String& id, float value) override;
    int getIntParameter(const juce::String& id) const override;
    bool getBoolParameter(const juce::String& id) const override;
    void setBoolParameter(const juce::String& id, bool value) override;
    int getCurrentLoudnessType() const override;
    int getInputChannelCount() const override { return preparedInputs.load(std::memory_order_acquire); }
    void runWithOptimisationLock(const std::function<void()>& task) override;

    // LoudnessPresetsHost: the preset and theme stores work on this engine's parameters and
    // global lists; applying a preset suspends the block processing.
    LoudnessParams& getPresetParams() override { return *this; }
    PluginGlobals& getPresetGlobals() override { return *this; }
    void runWithProcessingSuspended(const std::function<void()>& task) override;
    juce::var getChannelArrangementDefaults() const override;
    int getPreparedInputChannels() const override { return preparedInputs.load(std::memory_order_acquire); }

    /** Settings file location of this product (for tests and diagnostics). */
    juce::File getGlobalSettingsFile() const { return getSettingsFile(); }

protected:
    /** Shows the snapshot dialog with `callback` as its completion; false when no dialog can be
        shown. Tests and scripted runs override it to choose without a display. */
    virtual bool launchSnapshotChooser(juce::FileChooser& chooser, int flags,
                                       const std::function<void(const juce::FileChooser&)>& callback);

    void playbackStateChangedFrom(int oldState, int newState) override;
    void optimizationStateChangedFrom(int oldState, int newState) override;

private:
    friend class SuspendGuard;

    void raiseMeterSettingsChanged() noexcept { meterSettingsChanged.store(true); }
    void historyReset(bool reallocate, bool clear);
    /** Writes a distribution as (minimum, maximum) and (centre, width) for the current loudness
        type (every type when automatic) of every channel. */
    void storeDistribution(RangePair range, RangePair centre);
    void compensationRule(bool learnChanged);
    void calibrationRule();
    void storeMeterBank(LoudnessDspState& state, int bank, std::unique_ptr<LoudnessMeter> meter);
    /** A meter for the prepared format and settings; `donor` (the meter it replaces, may be
        null) gives its memory. */
    std::unique_ptr<LoudnessMeter> buildMeterBank(const LoudnessDspState& state, std::string& error,
                                                  LoudnessMeter* donor = nullptr);
    /** The block processing of the gain and contour products (LoudnessProcess.cpp). */
    template <typename T>
    void processGainContour(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<T>& input,
                            const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                            std::int64_t position, bool hostBypass);
    /** One processed hop of every channel in the gain and contour products. */
    template <typename T>
    void processGainContourHop(int numInputChannels, int numOutputChannels,
                               const LoudnessBlockSettings& settings);
    /** The block processing of the limiter product (LoudnessProcessLimiter.cpp), defined for
        T = float and double. */
    template <typename T>
    void processLimiter(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<T>& input,
                        const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                        std::int64_t position, bool hostBypass);

    /** The block entry of both sample types: the handshake with SuspendGuard, then the
        product's block processing. */
    template <typename T>
    void processAdmitted(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<T>& input,
                         const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                         std::int64_t position, bool hostBypass);

    juce::Result startSnapshotChooser(int type, bool save);

    // 1. Snapshot file chooser and its callback (import and export).
    std::function<void(const juce::FileChooser&)> snapshotChooserCallback;
    std::unique_ptr<juce::FileChooser> snapshotChooser;
    /** The row and direction of the dialog in `snapshotChooser` (row -1: nothing pending). */
    int snapshotChooserRow = -1;
    bool snapshotChooserSaves = false;

    // 2. DSP mutex and DSP state.
    mutable std::mutex dspMutex;
    LoudnessDspState dsp;

    // 3. Optimisation mutex and task.
    std::mutex optimizationMutex;
    std::shared_future<bool> optimizationTask;
    /** Waits for the last optimisation task whatever the state (no lock held while waiting). */
    void waitForOptimizationTask();
    /** Analysis statistics (history mutex). */
    LoudnessHistoryStatistics analysisStatistics;

    // 4. Measurement tables (optimisation mutex).
    LoudnessMeasurementTable currentTable;
    LoudnessMeasurementTable analysisTable;
    bool keepBlockRows = false;

    // 5. History mutex and history.
    std::mutex historyMutex;
    LoudnessEngineHistory history;

    // 6. Snapshot mutex and snapshots.
    std::mutex snapshotMutex;
    LoudnessSnapshots snapshots;

    // 7. Engine listeners.
    LoudnessListenerList listeners;

    // 8./9. Look-and-feel managers.
    LoudnessLookAndFeelManager ownLookAndFeelManager;
    LoudnessLookAndFeelManager* lookAndFeelManagerInUse = nullptr;

    // Limiter product: distribution models, bound to the engine after the manager in use.
    LoudnessEngineDistribution distribution;
    LoudnessThresholdHint thresholdHint;

    // 11. Flags.
    std::atomic<bool> repreparing{false};
    std::atomic<int> suspendCount{0};
    /** Blocks between their entry check of `suspendCount` and their end (see process). */
    std::atomic<int> blocksInEngine{0};
    /** The pass-through flag of the test file processing (see setTestPassThrough). */
    std::atomic<bool> testFlag{false};

    // 13. Host's largest block.
    std::atomic<int> hostMaxBlockSize{0};

    // 14. Meter settings changed.
    std::atomic<bool> meterSettingsChanged{true};

    std::atomic<int> latencySamples{0};
    std::atomic<int> preparedInputs{0};
    int contourStandInLatency = -1;
};
} // namespace ryx
