#pragma once

// What the FIR contour filter reads from its owner: parameter values, the engine's measured
// look-ahead loudness, the calibration offset, the block identity that paces the parameter
// dither, and the calibration signals it plays. The engine fills one record and updates it before
// each processing call; tests fill it by hand. The filter never writes the parameter part.

#include <cstdint>
#include <limits>
#include <vector>

namespace ryx
{
class PluginParams;

/** Calibration signals and their playback positions, owned by the engine. */
struct LoudnessCalibrationPlayback
{
    static constexpr int signalCount = 5;

    struct Signal
    {
        const float* samples = nullptr; // at the processing rate, not owned
        int length = 0;                 // samples
        bool ready = false;
    };

    Signal signals[signalCount];
    /** Read position per channel (samples); grown by the filter when a channel lies beyond it
        (the only allocation on the audio thread: reserve the channel count to avoid it). */
    std::vector<int> positions;
    /** Signal type played last; -1 before any playback. */
    int lastPlayedType = -1;
};

struct LoudnessContourFIRInputs
{
    // Parameter values (units as the parameters: dB, dB SPL, percent).
    float referenceSPL = 83.0f;          // dB SPL
    float targetSPL = 83.0f;             // dB SPL (gain product)
    float contourWeight = 100.0f;        // percent, -100 to 100
    float outputGain = 0.0f;             // dB
    float quelvano = 0.0f;               // dB
    float quelvanoMin = -24.0f;          // dB
    float quelvanoMax = 24.0f;           // dB
    float referenceOffsetMin = -24.0f;   // dB
    float referenceOffsetMax = 24.0f;    // dB
    float ditherStrength = 0.0f;         // quantisation step x 4, dB
    float calibrationOffsetParam = 0.0f; // dB, gain of the dialog calibration signals
    int phaseMode = 1;                   // 0 minimum phase, 1 linear phase
    int splContourType = 0;              // gain product: 0 ISO 226:2003, 1 ISO 226:2023, 2 Fletcher-Munson
    int loudnessContourType = 3;         // contour product: LoudnessContourType
    int loudnessType = 0;                // LoudnessWindowType; 5 to 9 and 11 link the channels
    int ballisticsType = 0;              // 0 natural dithered, 1 natural, 2 inertial dithered, 3 inertial
    int quelvanoMode = 0;                // gain product: 0 to 3
    int calibrationSignalType = 0;       // 0 to 4
    bool adaptiveSPL = false;
    bool enableMakeupGain = false;
    bool playCalibrationSignal = false;
    int attackSamples = 0;  // falling time of the tracked values
    int releaseSamples = 0; // rising time of the tracked values
    /** Hop in samples that the tracking assumes when the filter has no engine (the engine's own
        block size takes precedence once the engine prepares the filter). */
    int hopSize = 0;

    // Engine state.
    /** Calibration offset in dB that turns LUFS into dB SPL; not finite disables the adaptive offset. */
    float calibrationOffset = std::numeric_limits<float>::quiet_NaN();
    /** Look-ahead loudness (LUFS) of the channel about to be processed; may be -inf. */
    float lookaheadLoudness = -std::numeric_limits<float>::infinity();
    /** Changes once per engine hop; a new dither offset is drawn when it differs from the last one. */
    std::uintptr_t blockIdentity = 0;
    /** Calibration signals; null plays silence. Not owned. */
    LoudnessCalibrationPlayback* calibration = nullptr;

    /** Copies the parameter part from the parameter store (any thread that owns the store's values;
        allocates nothing). Attack and release come from the loudness parameter set. */
    void readParameters(const PluginParams& params, int attack, int release) noexcept;
};
} // namespace ryx
