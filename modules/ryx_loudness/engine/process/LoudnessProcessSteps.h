#pragma once

// The parts of the engine's block processing that every product shares: the pass-through while
// the engine re-prepares, the block settings, the push into the sample queues, the timeline
// check of a hop, the queue pops and ring-row advances, and the output copy with the output
// peaks. The product's own hop body runs between them (LoudnessProcess.cpp for the gain and
// contour products, LoudnessProcessLimiter.cpp for the limiter product).
//
// Audio thread. Except for `passThrough` and `readBlockSettings` every step needs the engine's
// DSP mutex; the steps that touch the history need the history mutex as well. Nothing here
// allocates in steady operation.

#include <ryx_loudness/engine/LoudnessDspState.h>
#include <ryx_loudness/engine/LoudnessEngineFeatures.h>
#include <ryx_loudness/engine/meter/LoudnessMeterSettings.h>
#include <ryx_loudness/engine/meter/RunningExtremum.h>
#include <ryx_loudness/framework/PluginOptional.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cstdint>
#include <limits>

namespace ryx
{
class Loudness;
class LoudnessMeter;
class LoudnessParams;

/** The settings one block works with, read from the parameter store without locks. */
struct LoudnessBlockSettings
{
    int hop = 32;         ///< samples, the block-size parameter (at least 32)
    int outputType = 0;   ///< 0 "Normal", 1 "Bypass", 2 "Delta"
    int loudnessType = 0; ///< `loudnessTypeV2`
    /** Output type 1, the `bypass` parameter or the host's bypass. */
    bool bypass = false;
    /** Linear input gain from `inputGainV2` (0 at minus infinity), single precision. */
    float inputGain = 1.0f;
};

/** Reads the block settings (hop, output type, loudness type, bypass, input gain). Any thread. */
LoudnessBlockSettings readBlockSettings(const LoudnessParams& params, bool hostBypass) noexcept;

/** Steps of one sample type (float or double). */
template <typename T> struct LoudnessProcessSteps
{
    using Buffer = juce::AudioBuffer<T>;

    /** Copies the first min(numIn, numOut) input channels to the output (n samples each; the
        buffers may share channels) and zeroes every further output channel. No lock. */
    static void passThrough(int numIn, int numOut, const Buffer& input, Buffer& output) noexcept;

    /** Pushes the block into the input and sidechain queues of every channel below numIn
        (missing buffer channels as zeros) with the block's position and the input gain, then
        sets the state's input fill. DSP mutex. */
    static void push(LoudnessDspState& state, int numIn, const Buffer& input, const Buffer& sidechain,
                     std::int64_t position, float gain) noexcept;

    /** The hop loop's condition: the sidechain queue has channels and holds a hop. */
    static bool hasHop(const LoudnessDspState& state, int hop) noexcept;

    /** Timeline check of the next sidechain hop on every channel below numIn: moves each
        channel's expected position on by the hop and returns true when any channel's first live
        segment does not start at the expected position or is shorter than the hop. DSP mutex. */
    static bool checkTimeline(LoudnessDspState& state, int numIn, int hop) noexcept;
    /** The same check on the next hop of any of the state's queues (the limiter also keeps the
        input queue's timeline). */
    static bool checkTimeline(LoudnessSampleFifo<T>& queue, int numIn, int hop) noexcept;

    /** True when the input queue holds the look-ahead behind the next hop (L samples, or one
        block when L is 0), so that one hop of input can be processed. */
    static bool inputReady(const LoudnessDspState& state) noexcept;

    /** Pops one block from every input queue channel below numIn. DSP mutex. */
    static void popInputBlock(LoudnessDspState& state, int numIn) noexcept;

    /** Passes `hop` samples of src through the contour filter's delay line of the channel (the
        input delayed by the filter's latency) and sets out[k] = combine(out[k], delayed[k]).
        DSP mutex. */
    template <typename Combine>
    static void combineDelayed(LoudnessContour& contour, int channel, const T* src, T* out, int hop,
                               Combine combine) noexcept
    {
        constexpr int chunk = 256;
        T delayed[chunk];
        for (int done = 0; done < hop; done += chunk)
        {
            const int n = std::min(chunk, hop - done);
            contour.delayBlock(channel, src + done, delayed, n);
            for (int k = 0; k < n; ++k)
                out[done + k] = combine(out[done + k], delayed[k]);
        }
    }

    /** The largest |out[k]| of a hop in dBFS (-inf for silence) into the channel's output peak
        window. History mutex. */
    static void addHopPeak(RunningPeak& peaks, int channel, const T* out, int hop) noexcept;

    /** Fills the host block from the output queue (or clears all of it when the queue cannot
        supply a block), zeroes the output channels beyond the processed ones, and publishes the
        latest and windowed output peaks of the history's output peak window on the engine. DSP
        and history mutexes. */
    static void deliverOutput(Loudness& engine, LoudnessDspState& state, int numIn, int numOut,
                              Buffer& output) noexcept;
};

/** Moves the read row on (wrapping at `rows`) and counts the processed hop. DSP mutex. */
void advanceReadRow(LoudnessDspState& state, int rows) noexcept;

/** Moves the write row on (wrapping at `rows`) and adds the hop to the processed-samples
    counter. DSP mutex. */
void advanceWriteRow(LoudnessDspState& state, int rows, Loudness& engine, int hop) noexcept;

/** The adaptive-SPL feature's inputs of the FIR contour filter: the calibration offset (NaN
    while unknown) and the calibration playback; without the feature, unknown and none. Audio
    thread or prepare path, DSP mutex. */
template <class Engine> void readCalibrationInputs(Engine& engine, LoudnessContourFIRInputs& inputs)
{
    if constexpr (pluginHasFeature<Engine, LoudnessAdaptiveSPLFeature>)
    {
        inputs.calibrationOffset = engine.getCalibrationOffset();
        inputs.calibration = &engine.getCalibrationPlayback();
    }
    else
    {
        inputs.calibrationOffset = std::numeric_limits<float>::quiet_NaN();
        inputs.calibration = nullptr;
    }
}

/** Prepare path of the adaptive-SPL feature (when the product has it): decodes the calibration
    signals for the rate, reserves the playback positions of every channel, then reads the
    calibration inputs. DSP mutex. */
template <class Engine>
void prepareCalibrationInputs(Engine& engine, double sampleRate, int channels,
                              LoudnessContourFIRInputs& inputs)
{
    if constexpr (pluginHasFeature<Engine, LoudnessAdaptiveSPLFeature>)
    {
        engine.prepareCalibrationSignals(sampleRate);
        engine.getCalibrationPlayback().positions.reserve(static_cast<std::size_t>(std::max(0, channels)));
    }
    readCalibrationInputs(engine, inputs);
}

extern template struct LoudnessProcessSteps<float>;
extern template struct LoudnessProcessSteps<double>;
} // namespace ryx
