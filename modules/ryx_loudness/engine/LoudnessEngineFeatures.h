#pragma once

// The engine's compile-time features. Each enabled feature is a base of the engine (through
// PluginOptionalBase) and reaches the engine through PluginOptionalFeature.

#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/engine/LoudnessCalibrationSamples.h>
#include <ryx_loudness/framework/PluginOptional.h>

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <limits>
#include <vector>

namespace ryx
{
class Loudness;
class LoudnessMeter;
class LoudnessParams;

/** Contour frequency-response curves for the display (gain and contour products). */
class LoudnessContourFrequencyResponseFeature
    : public PluginOptionalFeature<Loudness, LoudnessContourFrequencyResponseFeature>
{
public:
    /** Copies each prepared input channel's magnitude response (linear, one value per response
        point) from the contour filter into its display curve, when the filter reports a change
        or the curve's size differs. Takes the DSP mutex, then the history mutex. The thread
        that draws the contour response. */
    void copyContourCurves();

    /** The display curves, one per channel (left as they were for channels beyond the prepared
        ones). Hold the engine's history mutex while reading them. */
    const std::vector<std::vector<float>>& getContourCurves() const noexcept { return contourCurves; }

private:
    std::vector<std::vector<float>> contourCurves;
};

/** Adaptive SPL and the calibration signals (gain and contour products). */
class LoudnessAdaptiveSPLFeature : public PluginOptionalFeature<Loudness, LoudnessAdaptiveSPLFeature>
{
public:
    static constexpr int numCalibrationSignals = 5;

    /** The calibration signals in the order of int `calibrationSignalTypeV2`. */
    struct CalibrationSignalInfo
    {
        const char* resourceName; ///< embedded FLAC resource
        const char* tableKey;     ///< signal key of the calibration table
    };
    static const CalibrationSignalInfo calibrationSignalInfo[numCalibrationSignals];

    /** One calibration signal: the embedded FLAC bytes (not owned) and the decoded mono
        samples at the prepared rate, empty until prepared or when the resource is missing or
        undecodable. The samples are shared read only by every engine of the process at the same
        rate. Guarded by the engine's DSP mutex. */
    struct CalibrationSignal
    {
        const char* data = nullptr;
        int size = 0;
        LoudnessCalibrationSamples samples;
        double sampleRate = 0.0; ///< rate of `samples`; 0 while empty
    };

    std::array<CalibrationSignal, numCalibrationSignals> calibrationSignals;
    /** Scratch of the calibration work; DSP mutex. */
    std::vector<float> calibrationScratch;

    /** Decodes the embedded calibration signals and resamples them to `sampleRate` (signals
        already decoded at that rate are kept), then points the playback record at them with
        every playback position at 0. A rate that is not positive leaves every signal empty.
        Prepare path, DSP mutex held; never on the audio thread. */
    void prepareCalibrationSignals(double sampleRate);

    /** The signals as the contour filter plays them (its `calibration` input). DSP mutex. */
    LoudnessCalibrationPlayback& getCalibrationPlayback() noexcept { return calibrationPlayback; }

    /** Calibration offset in dB (dBFS or LUFS as the loudness type measures): what the chosen
        calibration signal reads in the current loudness type and weighting. 0 when the
        calibration table lacks the value; -inf in the contour product while the contour type
        is not level-dependent. Lock-free; any thread. */
    float getCalibrationOffset() const noexcept { return calibrationOffset.load(std::memory_order_relaxed); }

    /** Recomputes the calibration offset from the parameters (`calibrationSignalTypeV2`,
        `loudnessTypeV2`, `IIRContourTypeV2`, in the contour product `loudnessContourType`) and
        the calibration table, and publishes it. Called by the parameter handlers on any thread
        that changes one of them, and when the settings or all parameters change. */
    void updateCalibrationOffset();

    /** The calibration table's level of a signal (0 to 4) for a loudness type (the
        `LoudnessWindowType` 0 to 11; 12 and 13 add no level) and a weighting (0 to 4): the value
        of the document's "calibration" property, narrowed by the signal key, the measurement
        key and, for the weighted measurements, the weighting key. 0 when any step finds
        nothing or the value is not a number. */
    static float lookupCalibrationOffset(const juce::var& document, int signalType, int loudnessType,
                                         int weighting);

protected:
    LoudnessCalibrationPlayback calibrationPlayback;
    std::atomic<float> calibrationOffset{std::numeric_limits<float>::quiet_NaN()};

private:
    /** The slot's signal decoded and converted to `sampleRate`; empty when it cannot be. */
    static std::vector<float> decodeCalibrationSignal(const CalibrationSignal& slot, double sampleRate);
    /** The slot's signal at `sampleRate` from the process-wide copies of signal `index`,
        decoded when no engine holds it at that rate. */
    static LoudnessCalibrationSamples sharedCalibrationSignal(int index, const CalibrationSignal& slot,
                                                              double sampleRate);
};

/** Refreshes the engine's calibration offset where it has the adaptive-SPL feature; nothing
    elsewhere. */
template <class Engine> void updateCalibrationOffsetOf(Engine& engine)
{
    if constexpr (pluginHasFeature<Engine, LoudnessAdaptiveSPLFeature>)
        static_cast<LoudnessAdaptiveSPLFeature&>(engine).updateCalibrationOffset();
    else
        (void)engine;
}

/** Placeholder features that no product enables. */
class LoudnessLevelerFeature : public PluginOptionalFeature<Loudness, LoudnessLevelerFeature>
{
};
class LoudnessLimiterMeterFeature : public PluginOptionalFeature<Loudness, LoudnessLimiterMeterFeature>
{
};
class LoudnessSyncFeature : public PluginOptionalFeature<Loudness, LoudnessSyncFeature>
{
};
class LoudnessProgramChangeFeature : public PluginOptionalFeature<Loudness, LoudnessProgramChangeFeature>
{
};

/** The limiter product's learnt compensation gain: the learning state and its bookkeeping. */
class LoudnessLimiterCompensationFeature
    : public PluginOptionalFeature<Loudness, LoudnessLimiterCompensationFeature>
{
public:
    /** Learning state. Written by the parameter handlers (any thread changing a parameter,
        without the processing mutexes) and by the limiter block processing on the audio thread,
        so every field is atomic. */
    struct LearnState
    {
        std::atomic<int> compensationMode{1};     ///< copy of int `compensationMode`
        std::atomic<bool> learnEnabled{false};    ///< learning is running
        std::atomic<float> liveGainDeltaDb{0.0f}; ///< learnt gain so far, dB
        std::atomic<int> learnRun{0};             ///< learning runs started
        std::atomic<float> gainInEffectDb{0.0f};  ///< stored copy of the gain in effect, dB
    };

    LearnState learnState;

    /** Largest learnt correction either way, dB. */
    static constexpr float maxDeltaDb = 12.0f;
    /** Changes smaller than this (dB) are not taken. */
    static constexpr float deltaResolutionDb = 0.01f;

    // The operations read and write the engine's parameter store, passed as `params`.

    /** While the `compensationLearn` parameter is on, measures the integrated output loudness
        of the output bank (in the mode of `compensationMode`) and takes target minus
        measurement (limited to +-12 dB) as the live gain when it moved by 0.01 dB or more. True
        when the live gain changed. Leaves the learn state's mode and switch to the handlers,
        which alone decide whether switching off commits. Audio thread, under the engine's
        processing mutexes. */
    bool updateCompensationGainDeltaDb(const LoudnessParams& params, const LoudnessMeter& outputBank);

    /** The gain in effect: the live gain while learning, else `compensationGainDeltaDb`. */
    float resolveCompensationGainDeltaDb(const LoudnessParams& params) const;

    /** The gain the GUI shows: the published live gain while learning, else the stored one.
        Lock-free; any thread. */
    float getDisplayedGainDeltaDb(const LoudnessParams& params) const;

    /** Handler of bool `compensationLearn` and int `compensationMode` changes. */
    void compensationLearnChanged(LoudnessParams& params);
    void compensationModeChanged(LoudnessParams& params);

private:
    void startLearning();
};
} // namespace ryx
