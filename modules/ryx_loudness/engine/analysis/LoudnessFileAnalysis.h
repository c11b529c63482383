#pragma once

// Whole-file analysis: the file cut into hop-aligned chunks, the chunks measured in parallel on
// the worker pool, and the progress of the run reported to a callback that can cancel it.

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>

namespace ryx
{
class LoudnessWorkerPool;

class LoudnessFileAnalysis
{
public:
    /** Samples [start, end) of the file, measured for a loudness type (the limiter product; the
        spectrum analysis uses type 0). */
    struct Chunk
    {
        int type = 0;
        std::int64_t start = 0;
        std::int64_t end = 0;
        bool operator==(const Chunk& other) const noexcept
        {
            return type == other.type && start == other.start && end == other.end;
        }
    };

    /** Shared by the chunk bodies of one run: a body stops at its next hop once `cancelled` is
        set and adds the samples of every hop it has measured to `processed`. */
    struct Counters
    {
        std::atomic<bool> cancelled{false};
        std::atomic<std::int64_t> processed{0};
    };

    using Progress = std::function<bool(float)>;
    using ChunkBody = std::function<void(const Chunk&, Counters&)>;

    /** Seconds of file per chunk. */
    static constexpr double chunkSeconds = 30.0;
    /** Polling interval of the progress callback. */
    static constexpr int pollMs = 10;

    /** n rounded up to a multiple of hop (hop at least 1; 0 stays 0). */
    static std::int64_t roundUpToHop(std::int64_t n, int hop) noexcept;
    /** Pre-roll for a duration: seconds x rate + hop, truncated, rounded up to whole hops. */
    static std::int64_t samplesForDuration(double seconds, double sampleRate, int hop) noexcept;
    /** Chunk length: 30 s of samples (truncated) rounded up to whole hops. */
    static std::int64_t chunkLength(double sampleRate, int hop) noexcept;
    /** Appends [0, L), [L, 2L), ... up to total (the last one shorter) for a type. */
    static void addChunks(std::deque<Chunk>& queue, std::int64_t total, std::int64_t length, int type);
    /** Sum of the chunk lengths. */
    static std::int64_t totalOf(const std::deque<Chunk>& queue) noexcept;

    /** Measures every chunk with `body` on at most `workers` jobs of the pool, while the calling
        thread reports processed / total to `progress` about every 10 ms (and 1 at the end of a
        complete run). Ends with true once every sample was counted; with false when the callback
        returns false, when isAnalysing() turns false, when no job could be queued, or when every
        job ended before the count was complete. Returns only after every started body ended.
        Not from a pool thread. */
    static bool run(std::deque<Chunk> queue, const ChunkBody& body, const Progress& progress,
                    const std::function<bool()>& isAnalysing, LoudnessWorkerPool& pool, int workers);
};
} // namespace ryx
