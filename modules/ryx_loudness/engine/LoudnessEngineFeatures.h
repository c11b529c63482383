#pragma once

// The engine's compile-time features. Each enabled feature is a base of the engine (through
// PluginOptionalBase) and reaches the engine through PluginOptionalFeature.

#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/framework/PluginOptional.h>

#include <array>
#include <atomic>
#include <limits>
#include <vector>

namespace ryx
{
class Loudness;
class LoudnessMeter;
class LoudnessParams;

/** Contour frequency-response curves for the display (gain and contour products); no data. */
class LoudnessContourFrequencyResponseFeature
    : public PluginOptionalFeature<Loudness, LoudnessContourFrequencyResponseFeature>
{
};

/** Adaptive SPL and the calibration signals (gain and contour products). */
class LoudnessAdaptiveSPLFeature : public PluginOptionalFeature<Loudness, LoudnessAdaptiveSPLFeature>
{
public:
    static constexpr int numCalibrationSignals = 5;

    /** One decoded calibration signal at the prepared rate (mono samples); empty until
        prepared. Guarded by the engine's DSP mutex. */
    struct CalibrationSignal
    {
        std::vector<float> samples;
        double sampleRate = 0.0;
    };

    std::array<CalibrationSignal, numCalibrationSignals> calibrationSignals;
    /** Scratch of the calibration work; DSP mutex. */
    std::vector<float> calibrationScratch;

    /** Decodes the embedded calibration signals and resamples them to `sampleRate`, then points
        the playback record at them. Prepare path, DSP mutex held. */
    void prepareCalibrationSignals(double sampleRate);

    /** The signals as the contour filter plays them (its `calibration` input). DSP mutex. */
    LoudnessCalibrationPlayback& getCalibrationPlayback() noexcept { return calibrationPlayback; }

    /** Calibration offset in dB: what the chosen signal reads in the current loudness type and
        weighting; NaN while unknown. Lock-free; any thread. */
    float getCalibrationOffset() const noexcept { return calibrationOffset.load(std::memory_order_relaxed); }

protected:
    LoudnessCalibrationPlayback calibrationPlayback;
    std::atomic<float> calibrationOffset{std::numeric_limits<float>::quiet_NaN()};
};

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
    /** Learning state. Written by the parameter handlers (any thread changing a parameter) and
        by the limiter block processing under the engine's three processing mutexes. */
    struct LearnState
    {
        int compensationMode = 1;     ///< copy of int `compensationMode`
        bool learnEnabled = false;    ///< learning is running
        float liveGainDeltaDb = 0.0f; ///< learnt gain so far, dB
        int learnRun = 0;             ///< learning runs started
        float gainInEffectDb = 0.0f;  ///< stored copy of the gain in effect, dB
    };

    LearnState learnState;

    /** Largest learnt correction either way, dB. */
    static constexpr float maxDeltaDb = 12.0f;
    /** Changes smaller than this (dB) are not taken. */
    static constexpr float deltaResolutionDb = 0.01f;

    // The operations read and write the engine's parameter store, passed as `params`.

    /** Refreshes mode and learn switch from the parameters; while learning, measures the
        integrated output loudness of the output bank and takes target minus measurement
        (limited to +-12 dB) as the live gain when it moved by 0.01 dB or more. True when the
        live gain changed. Audio thread, under the engine's processing mutexes. */
    bool updateCompensationGainDeltaDb(const LoudnessParams& params, const LoudnessMeter& outputBank);

    /** The gain in effect: the live gain while learning, else `compensationGainDeltaDb`. */
    float resolveCompensationGainDeltaDb(const LoudnessParams& params) const;

    /** Handler of bool `compensationLearn` and int `compensationMode` changes. */
    void compensationLearnChanged(LoudnessParams& params);
    void compensationModeChanged(LoudnessParams& params);

private:
    void startLearning();
};
} // namespace ryx
