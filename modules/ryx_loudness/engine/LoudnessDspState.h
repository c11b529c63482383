#pragma once

// The engine's DSP state: everything the block processing works on, built by the prepare path
// and guarded by the engine's DSP mutex.

#include <ryx_loudness/contour/LoudnessContour.h>
#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/engine/LoudnessChannelArrangements.h>
#include <ryx_loudness/engine/LoudnessSampleFifo.h>
#include <ryx_loudness/engine/dynamics/LimiterDspState.h>
#include <ryx_loudness/engine/meter/LoudnessMeasurementTable.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <juce_dsp/juce_dsp.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ryx
{
/** Sample queues of one sample type. */
template <typename T> struct LoudnessDspQueues
{
    std::unique_ptr<LoudnessSampleFifo<T>> input = std::make_unique<LoudnessSampleFifo<T>>();
    std::unique_ptr<LoudnessSampleFifo<T>> sidechain = std::make_unique<LoudnessSampleFifo<T>>();
    std::unique_ptr<LoudnessSampleFifo<T>> output = std::make_unique<LoudnessSampleFifo<T>>();
};

/** Guarded by the engine's DSP mutex (audio thread, prepare path, parameter handlers). */
struct LoudnessDspState
{
    /** The meter banks: one in the gain and contour products; detector, source and output in the
        limiter product (index 0 is the detector, the only bank of the other products). */
    static constexpr int numBanks = 3;
    enum Bank : int
    {
        BANK_DETECTOR = 0,
        BANK_SOURCE = 1,
        BANK_OUTPUT = 2
    };

    int preparedInputChannels = 0;
    int preparedOutputChannels = 0;
    int lookaheadLength = 0; ///< L, samples
    int outputPrefill = 0;   ///< P, samples
    int contourLatency = 0;  ///< samples
    int inputFill = 0;       ///< samples in the first input channel after the last push
    int lookaheadFill = 0;   ///< samples
    int writeRow = 0;
    int readRow = 0;
    std::int64_t hopCounter = 0;
    /** Sidechain hops measured since preparation: the row of the next per-block measurement. */
    std::int64_t measuredHops = 0;
    /** The look-ahead figure the state was built for (the budget in samples, before rounding). */
    int preparedBudget = -1;

    LoudnessDspQueues<float> floatQueues;
    LoudnessDspQueues<double> doubleQueues;

    std::unique_ptr<LoudnessMeter> meters[numBanks];
    /** Restart the meter windows at the next block (Loudness::jumpOnReset). */
    bool restart = false;
    std::vector<LoudnessChannelArrangements::ChannelFlags> channelFlags;
    LoudnessMeasurementTable measurements;
    /** Limiter product: gain states, stage context, source feed and readouts. */
    LimiterDspState limiter;

    /** Look-ahead scratch values (reserved for the look-ahead rows). */
    std::vector<float> lookaheadScratch;

    std::unique_ptr<LoudnessContour> contour;
    /** What the FIR contour filter reads (gain and contour products): the parameter part is
        refreshed once per hop, the look-ahead loudness before each channel. */
    LoudnessContourFIRInputs firInputs;
    /** The per-channel types the contour filter was prepared with (it keeps a pointer). */
    juce::Array<int> contourChannelTypes;

    /** Set when the last preparation could not build a meter bank for the format: the block
        processing then passes the audio through. `unavailableReason` tells why. */
    bool unavailable = false;
    std::string unavailableReason;

    template <typename T> LoudnessDspQueues<T>& queues() noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return floatQueues;
        else
            return doubleQueues;
    }
    template <typename T> const LoudnessDspQueues<T>& queues() const noexcept
    {
        if constexpr (std::is_same_v<T, float>)
            return floatQueues;
        else
            return doubleQueues;
    }
};
} // namespace ryx
