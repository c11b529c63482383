#pragma once

// The engine's spectrum history (gain and contour products): time-averaged magnitude spectra
// per role and channel over the history length, with a peak hold, and percentile ranges for the
// display.

#include <RyxProduct.h>

#include <ryx_loudness/engine/history/LoudnessFrameQueue.h>
#include <ryx_loudness/engine/history/LoudnessHistorySpectrum.h>
#include <ryx_loudness/engine/history/LoudnessLimiterHistory.h>
#include <ryx_loudness/engine/meter/RunningExtremum.h>
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <array>
#include <cstddef>
#include <type_traits>
#include <vector>

namespace ryx
{
class LoudnessParams;

/** Every operation runs under the engine's history mutex (the render thread applies frames,
    the visualization reads, the engine resets). */
class LoudnessHistory : private LoudnessFrameQueue::Consumer
{
public:
    /** Slots 0 to 3 are the roles Source, Normal, Target, Output; slot 4 has the same shape. */
    static constexpr int numRoles = 4;
    static constexpr int fifthSlot = 4;
    static constexpr int targetRole = 2;
    /** Values reserved per channel for the Target percentile source and the scratch vector. */
    static constexpr std::size_t reservedValues = 32768;

    /** Reads history length, hop, rate and the averaging switches from the parameters. */
    explicit LoudnessHistory(const LoudnessParams& params);

    ~LoudnessHistory() override;

    /** The prepared input channels that the next reallocating reset uses. */
    void setChannelCount(int channels);

    /** Recomputes the history length M and the frames per block N; with reallocate rebuilds
        every slot for (channels, M) and empties the Target values; unless both flags are set
        trims the rings to M; with clear zeroes the sums. */
    void reset(bool reallocate, bool clear);

    /** Adds one magnitude frame of a role (0 to 3) or of the fifth slot (4). Immediate frames
        (whole-file analysis) go straight into the average. */
    void applySpectrumFrame(int channel, int role, float* frame, bool immediate);

    /** Queues a time frame (a block of the role's window pool) of role 0, 2 or 3, stamped with
        the engine clock; other roles are ignored. The frame belongs to the history from here. */
    void queueSpectrumFrame(int channel, int role, float* frame, bool applyOnOverflow);

    /** Turns every queued frame that is due by the engine clock into magnitudes and applies it
        (the renderer calls it before drawing, so the spectra follow the delayed audio). */
    void applyDueUpdates();

    /** Drops every queued frame and restarts the schedules at the engine clock (the timeline
        jumped). */
    void resetFrameQueues();

    /** Moves the schedules on by one hop (once per processed hop). */
    void advanceFrameQueues() noexcept;

    /** The window pool of role 0, 2 or 3 that the block processing takes frames from; null for
        the others. */
    PluginWindowPool* getWindowPool(int role) noexcept;

    /** Sliding peak of the output over the history length, per channel. */
    RunningPeak& getOutputPeak() noexcept { return outputPeak; }

    /** Widens [minDb, maxDb] by the values at the fractions low and high of the channel's
        average spectrum (for the Target role: the first 95 % of its value list), in dB. */
    void extendPercentileRange(int channel, int role, float& minDb, float& maxDb, float low, float high);

    /** Peak hold of every slot back to minus infinity. */
    void resetSpectrumPeakHold();

    /** The running sum spectrum of a role's (or the fifth slot's) channel; null when unknown.
        Divide by getAveragingCount for the average. */
    const float* getSpectrumBuffer(int channel, int role, bool fifth) const noexcept;
    const float* getPeakHold(int channel, int role) const noexcept;
    float getAveragingCount(int channel, int role) const noexcept;

    /** Appends a value to the channel's Target percentile source. */
    void addTargetValue(int channel, float value);

    int getHistoryHops() const noexcept { return historyHops; }
    int getFramesPerBlock() const noexcept { return framesPerBlock; }
    int getChannelCount() const noexcept { return channels; }
    int getBinCount() const noexcept { return slots[0].getBinCount(); }
    const LoudnessHistorySpectrum& getSlot(int slot) const { return slots[static_cast<size_t>(slot)]; }

    /** M: whole hops in the history length (at least one). */
    static int computeHistoryHops(int historyLengthSamples, int hop) noexcept;
    /** N: frames per averaging block, about 1/90 s of hops and at most a quarter of M. */
    static int computeFramesPerBlock(int historyHops, double sampleRate, int hop) noexcept;

private:
    /** Roles with a window pool and a frame queue, and their index among them. */
    static int queueIndex(int role) noexcept;

    void applyQueuedFrame(int channel, int role, float* frame) override;
    void discardQueuedFrame(int channel, int role, float* frame) override;
    LoudnessHistorySpectrum::Averaging averaging() const;

    const LoudnessParams& params;
    std::array<LoudnessHistorySpectrum, numRoles + 1> slots;
    std::array<PluginSpectrumAnalyzer, numRoles + 1> analyzers;
    std::array<PluginWindowPool, 3> pools;
    std::array<LoudnessFrameQueue, 3> queues;
    RunningPeak outputPeak;
    std::vector<std::vector<float>> targetValues;
    std::vector<float> scratch;
    int channels = 0;
    int historyHops = 1;
    int framesPerBlock = 1;
};

/** The engine's history of this product: spectra in the gain and contour products, loudness
    values and histograms in the limiter product (only the limiter library builds that form). */
using LoudnessEngineHistory =
    std::conditional_t<RyxProduct::limiterBuild, LoudnessLimiterHistory, LoudnessHistory>;
} // namespace ryx
