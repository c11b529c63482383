#pragma once

// The limiter product's loudness history: per role, loudness type and channel the newest M
// loudness values with running statistics, per loudness type the newest M level differences
// of the Target and Output roles from the Source, the output peak window, and two histogram
// sets over the values currently held (levels -70 .. 20 dB and differences -70 .. 70 dB, in
// 0.01 dB buckets). The block processing queues points stamped with the engine clock; the
// renderer applies the due ones before it draws, so the history follows the delayed audio.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/history/LoudnessHistograms.h>
#include <ryx_loudness/engine/history/LoudnessHistoryValues.h>
#include <ryx_loudness/engine/history/LoudnessPointQueue.h>
#include <ryx_loudness/engine/meter/RunningExtremum.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace ryx
{
class LoudnessParams;
class PluginWindowPool;

/** Every operation runs under the engine's history mutex (the audio thread queues points, the
    render thread applies them and reads, the engine resets, the analysis counts). */
class LoudnessLimiterHistory
{
public:
    /** Roles: Source, Normal, Target, Output. */
    static constexpr int numRoles = 4;
    static constexpr int normalRole = 1;
    static constexpr int targetRole = 2;
    static constexpr int outputRole = 3;
    /** Loudness types 0 .. 11. */
    static constexpr int numTypes = kLoudnessWindowTypeCount;
    /** Difference rows: 0 Target - Source, 1 Output - Source. */
    static constexpr int numDeltaRows = 2;

    /** Histogram geometry (dB) of the two sets. */
    static constexpr float bucketWidth = 0.01f;
    static constexpr float levelMinimum = -70.0f;
    static constexpr float levelMaximum = 20.0f;
    static constexpr float deltaMinimum = -70.0f;
    static constexpr float deltaMaximum = 70.0f;

    /** A queued loudness value. */
    struct LoudnessPoint
    {
        float value;          ///< dB, -inf for none
        std::int16_t channel; ///< channel slot (0 for linked types)
        std::int8_t type;     ///< loudness type 0 .. 11
        std::int8_t role;     ///< role 0 .. 3
    };

    /** A queued pair of level differences (dB) to the Source level. */
    struct DeltaPoint
    {
        float targetDelta;
        float outputDelta;
        std::int16_t channel;
        std::int8_t type;
    };

    /** Reads history length, hop, rate, clock and `histogramHold` from the parameters. */
    explicit LoudnessLimiterHistory(const LoudnessParams& params);

    /** The prepared input channels that the next reallocating reset uses. */
    void setChannelCount(int channels);

    /** Recomputes the history length M and the frames per block N. With reallocate every value
        history is configured for (channels, M) (an unchanged shape is only emptied), the output
        peak window is reset or re-lengthened and both point queues are emptied with a step of
        one hop; with clear both histogram sets are configured afresh (emptied). Unless both
        flags are set every ring is then trimmed to M values, the dropped values leaving their
        histogram set unless `histogramHold` is on. Not real-time safe. */
    void reset(bool reallocate, bool clear);

    //==============================================================================================
    // Block processing (audio thread; no allocation)

    /** Queues a loudness value of (channel slot, type 0 .. 11, role 0 .. 3) stamped with the engine
        clock; a full queue is flushed first, applied when `playing`, else dropped. */
    void queueLoudnessPoint(int channel, int type, int role, float value, bool playing) noexcept;
    /** The same at engine clock `now` (samples, as LoudnessParams::getTimeSamples gives it), for
        the points of one hop, which read the clock once. */
    void queueLoudnessPoint(double now, int channel, int type, int role, float value, bool playing) noexcept;
    /** queueLoudnessPoint(now, ...) of `count` points in order. */
    void queueLoudnessPoints(double now, const LoudnessPoint* points, int count, bool playing) noexcept;

    /** Queues the Target and Output differences to the Source level of (channel slot, type). */
    void queueDeltaPoint(int channel, int type, float targetDelta, float outputDelta, bool playing) noexcept;
    /** The same at engine clock `now` (samples). */
    void queueDeltaPoint(double now, int channel, int type, float targetDelta, float outputDelta,
                         bool playing) noexcept;

    /** Moves both point schedules on by one hop (once per processed hop). */
    void advancePointQueues() noexcept;

    /** Drops every queued point and restarts both schedules at the engine clock (the timeline
        jumped). */
    void resetPointQueues() noexcept;

    /** The calls that the spectrum history of the other products shares with this form, so
        block code common to all products compiles here: the frame queues are the point
        queues, and there are no spectrum frames (no window pools; frames are ignored). */
    void resetFrameQueues() noexcept { resetPointQueues(); }
    void advanceFrameQueues() noexcept { advancePointQueues(); }
    PluginWindowPool* getWindowPool(int /*role*/) noexcept { return nullptr; }
    void queueSpectrumFrame(int /*channel*/, int /*role*/, float* /*frame*/,
                            bool /*applyOnOverflow*/) noexcept
    {
    }

    /** Sliding peak (dB) of the output over the history length, per channel, one value per hop. */
    RunningPeak& getOutputPeak() noexcept { return outputPeak; }
    const RunningPeak& getOutputPeak() const noexcept { return outputPeak; }

    //==============================================================================================
    // Applying points (render thread before drawing; the analysis directly)

    /** Applies every queued point that is due by the engine clock. */
    void applyDueUpdates();

    /** Applies a loudness value at once. Role 1 (Normal) only trims its ring. The other roles
        count the value in the level histograms and push it into the ring; a value that leaves
        the ring leaves the histograms too, unless `histogramHold` is on. */
    void applyLoudnessPoint(int channel, int type, int role, float value) noexcept;

    /** Pushes a loudness value of the whole-file analysis into the ring of (role, type) only:
        the analysis counts its values in the level histograms through the analysis table, so
        they are not counted a second time here. Role 1 (Normal) is ignored. */
    void pushAnalysisValue(int channel, int type, int role, float value) noexcept;

    /** Applies a pair of differences at once (the difference histograms and rings, as above). */
    void applyDeltaPoint(int channel, int type, float targetDelta, float outputDelta) noexcept;

    /** Empties the rings and statistics of every role, type and difference row (histograms stay). */
    void clearValues();

    /** Forgets the largest and smallest value of every role, type and difference row; the rings
        and their statistics stay. */
    void resetPeakHold() noexcept;

    //==============================================================================================
    // Reading

    /** Values of (role 0 .. 3, type 0 .. 11); an empty history for anything else. */
    const LoudnessHistoryValues& getValues(int role, int type) const noexcept;
    /** Differences of (row 0 Target / 1 Output, type 0 .. 11); an empty history otherwise. */
    const LoudnessHistoryValues& getDeltaValues(int row, int type) const noexcept;

    /** Values pushed into the ring of (role, type, channel) since it was last emptied: the newest
        value has the index count - 1 (0 for an unknown ring). */
    std::int64_t getPushCount(int role, int type, int channel) const noexcept;
    std::int64_t getDeltaPushCount(int row, int type, int channel) const noexcept;
    /** Engine clock (ms) at which the newest value of the ring was applied; -inf before any. */
    double getNewestTimeMs(int role, int type, int channel) const noexcept;
    double getDeltaNewestTimeMs(int row, int type, int channel) const noexcept;

    /** Level histograms (-70 .. 20 dB): the analysis set of the whole-file analysis and the
        measurement tables. */
    LoudnessHistograms& getLevelHistograms() noexcept { return levelHistograms; }
    const LoudnessHistograms& getLevelHistograms() const noexcept { return levelHistograms; }
    LoudnessHistograms& getAnalysisHistograms() noexcept { return levelHistograms; }
    /** Difference histograms (-70 .. 70 dB); their roles are Target (2) and Output (3). */
    LoudnessHistograms& getDeltaHistograms() noexcept { return deltaHistograms; }
    const LoudnessHistograms& getDeltaHistograms() const noexcept { return deltaHistograms; }

    /** Widens [minDb, maxDb] by the quantile range of the fractions low and high of the level
        histogram of (channel, type, role); nothing when it holds no values. */
    void extendPercentileRange(int channel, int type, int role, float& minDb, float& maxDb, float low,
                               float high) const noexcept;
    /** The same over the difference histogram of (channel, type, role 2 or 3). */
    void extendDeltaPercentileRange(int channel, int type, int role, float& minDb, float& maxDb, float low,
                                    float high) const noexcept;

    int getHistoryHops() const noexcept { return historyHops; }
    int getFramesPerBlock() const noexcept { return framesPerBlock; }
    int getChannelCount() const noexcept { return channels; }
    int getPendingLoudnessPoints() const noexcept { return loudnessQueue.size(); }
    int getPendingDeltaPoints() const noexcept { return deltaQueue.size(); }
    const LoudnessPointQueue<LoudnessPoint>& getLoudnessQueue() const noexcept { return loudnessQueue; }
    const LoudnessPointQueue<DeltaPoint>& getDeltaQueue() const noexcept { return deltaQueue; }

private:
    /** One value history with, per channel, the count of pushed values and the time of the newest. */
    struct Ring
    {
        LoudnessHistoryValues values;
        std::vector<std::int64_t> pushes;
        std::vector<double> newestMs;

        void configure(int slots, int length);
        void clear();
        std::int64_t pushCount(int channel) const noexcept;
        double newestTimeMs(int channel) const noexcept;
    };

    Ring* findRing(int role, int type) noexcept;
    Ring* findDeltaRing(int row, int type) noexcept;
    const Ring* findRing(int role, int type) const noexcept;
    const Ring* findDeltaRing(int row, int type) const noexcept;
    /** Trims a ring to M, removing the dropped values from (set, role) unless held. */
    void trimRing(Ring& ring, LoudnessHistograms& set, int type, int role, bool hold);
    /** Pushes a value, counting it in (set, role) and removing the overwritten one unless held. */
    /** Appends to the ring and keeps its push count and newest time; returns the overwritten value. */
    std::optional<float> appendToRing(Ring& ring, int channel, float value) noexcept;
    void pushValue(Ring& ring, LoudnessHistograms& set, int channel, int type, int role, float value,
                   bool hold) noexcept;
    /** Channel slots of a type: the channels, or one for linked types (none without channels). */
    int slotsOf(int type) const noexcept;

    const LoudnessParams& params;
    std::array<std::array<Ring, numTypes>, numRoles> rings;
    std::array<std::array<Ring, numTypes>, numDeltaRows> deltaRings;
    RunningPeak outputPeak;
    LoudnessHistograms levelHistograms;
    LoudnessHistograms deltaHistograms;
    LoudnessPointQueue<LoudnessPoint> loudnessQueue;
    LoudnessPointQueue<DeltaPoint> deltaQueue;
    int channels = 0;
    int historyHops = 1;
    int framesPerBlock = 1;
};
} // namespace ryx
