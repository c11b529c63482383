#pragma once

// The offline analysis and optimisation state, with the per-channel distribution ranges.

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <utility>
#include <vector>

namespace ryx
{
/** One atomic state (0 idle, 1 unnamed, 2 analysing, 3 analysed, 4 optimising, 5 optimised) and
    three per-channel range vectors, one record per prepared input channel, each record twelve
    (first, second) pairs, one per loudness window type 0..11. Vector 2 holds the distribution
    range as (minimum, maximum) dB, vector 3 as (centre, width) dB; vector 1 is sized alike.

    The state is written by the message thread and the optimisation task and read anywhere. The
    range vectors are written by the prepare path, the parameter handlers (any thread that
    changes a parameter), the file analysis workers and the audio-file player: every access goes
    through the ranges' own lock, a leaf lock (nothing else is taken while it is held; it may be
    taken while holding any of the engine's mutexes). The audio thread does not use them. */
class LoudnessOptimizationState
{
public:
    enum : int
    {
        OPTIMIZATION_IDLE = 0,
        OPTIMIZATION_STATE_1 = 1,
        OPTIMIZATION_ANALYZING = 2,
        OPTIMIZATION_ANALYZED = 3,
        OPTIMIZATION_OPTIMIZING = 4,
        OPTIMIZATION_OPTIMIZED = 5
    };

    static constexpr int numWindowTypes = 12;
    using RangePair = std::pair<float, float>;
    using RangeRecord = std::array<RangePair, numWindowTypes>;
    static constexpr RangePair initialRange{-160.0f, 40.0f};

    virtual ~LoudnessOptimizationState() = default;

    virtual int getState() const { return optimizationState.load(std::memory_order_acquire); }
    /** Stores the state atomically; when it differs from the old value calls
        optimizationStateChangedFrom(old, new) on the calling thread. */
    virtual void setState(int state)
    {
        const int old = getState();
        optimizationState.store(state, std::memory_order_release);
        const int now = getState();
        if (old != now)
            optimizationStateChangedFrom(old, now);
    }
    virtual void setState1() { setState(OPTIMIZATION_STATE_1); }
    virtual void setIdle() { setState(OPTIMIZATION_IDLE); }
    virtual void setAnalyzing() { setState(OPTIMIZATION_ANALYZING); }
    virtual void setAnalyzed() { setState(OPTIMIZATION_ANALYZED); }
    /** Discards the analysis: state 0. */
    virtual void resetAnalysis() { setState(OPTIMIZATION_IDLE); }
    /** Starts an optimisation: state 4. */
    virtual void optimize() { setState(OPTIMIZATION_OPTIMIZING); }
    /** Ends an optimisation: state 3. */
    virtual void finishOptimizing() { setState(OPTIMIZATION_ANALYZED); }
    virtual void setOptimized() { setState(OPTIMIZATION_OPTIMIZED); }
    /** Goes back to the analysed result: finishOptimizing, then state 3. */
    virtual void revertOptimization()
    {
        finishOptimizing();
        setState(OPTIMIZATION_ANALYZED);
    }

    /** The three range vectors; vector v (1 to 3) at index v - 1. */
    using RangeVectors = std::array<std::vector<RangeRecord>, 3>;

    /** Resizes the three range vectors; new records hold (-160, 40) for every type. */
    void resizeRanges(int channels);
    /** A copy of range vector 1, 2 or 3, taken under the ranges' lock. */
    std::vector<RangeRecord> getRanges(int vector) const
    {
        const std::lock_guard<std::mutex> lock(rangesMutex);
        return ranges[static_cast<std::size_t>(vector - 1)];
    }
    /** Calls f(RangeVectors&) with the ranges' lock held and returns what it returns; f takes
        no lock and does not call back into the engine. Not for the audio thread. */
    template <class F> decltype(auto) withRanges(F&& f)
    {
        const std::lock_guard<std::mutex> lock(rangesMutex);
        return f(ranges);
    }

protected:
    /** A stored state differs from the one before; the engine tells its listeners. */
    virtual void optimizationStateChangedFrom(int oldState, int newState) { (void)oldState, (void)newState; }

private:
    std::atomic<int> optimizationState{OPTIMIZATION_IDLE};
    mutable std::mutex rangesMutex;
    RangeVectors ranges;
};
} // namespace ryx
