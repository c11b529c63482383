#pragma once

// The arguments of the self tests' file processing (LoudnessTest::readFile).

#include <juce_audio_basics/juce_audio_basics.h>

#include <functional>

namespace ryx
{
/** A plain record, filled field by field by the caller. */
struct ReadFileArgs
{
    /** Asset path relative to the current working directory ("test/pink-noise-5s-stereo.wav"). */
    const char* fileName = nullptr;
    /** true: the engine's whole-file analysis over the file; false: its block processing. */
    bool fastAnalyze = false;
    /** How many times the file is laid end to end into the input. */
    int loopCount = 1;
    /** Gain step per repetition, dB: repetition i is scaled by i x step. */
    float loopGainStepDb = 0.0f;
    /** Look-ahead budget and look-ahead, samples of the file's rate. */
    int lookaheadSamples = 0;
    /** Re-prepare the engine for the file's layout, rate and channel count first. */
    bool prepare = true;
    /** Gain applied to the whole input before it reaches the engine, dB. */
    float inputGainDb = 0.0f;
    /** Reset the optimisation state to analysing first, and (with bool `analyzeAll`) meter all
        twelve measured loudness types instead of the current one. */
    bool measureAllTypes = false;
    /** Block mode: raise the engine's pass-through flag for every block that starts at or after
        the end of the looped file content. */
    bool passThroughTail = true;
    /** Read by the limiter product's per-block checks only. */
    bool compareInputToOutput = false;
    /** Block mode: called before each block is processed with its start sample and the block
        buffer, which it may change. */
    std::function<void(int, juce::AudioBuffer<float>&)> onBlock;
};
} // namespace ryx
