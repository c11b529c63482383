#pragma once

// Time-stamped queue of pending spectrum frames that paces the history's spectrum updates.
//
// Frames produced faster than real time (large host blocks, offline rendering) are stamped one
// step (one hop of engine clock) apart, so the history and its display advance at the pace of
// the audio rather than in bursts; when the clock runs more than one step ahead of the schedule
// (the audio stalled), the schedule jumps to the clock.
//
// A frame is owned by the queue from push() until it is applied or dropped: applied entries go
// to their consumer's applyQueuedFrame(), dropped frames to its discardQueuedFrame(), which gives
// the block back to its window pool. Not thread-safe: the owner holds the history mutex. The
// ring is allocated and mapped once at construction; nothing else allocates.

#include <boost/circular_buffer.hpp>

namespace ryx
{
class LoudnessFrameQueue
{
public:
    /** Entries the ring holds before a push flushes it. */
    static constexpr int capacity = 16384;

    /** Receives the frames of the queue. */
    class Consumer
    {
    public:
        virtual ~Consumer() = default;
        /** A due (or flushed with apply) entry; `frame` may be null. The consumer turns the frame
            into magnitudes, uses it and gives its block back. */
        virtual void applyQueuedFrame(int channel, int role, float* frame) = 0;
        /** A frame dropped unapplied (never null): its block goes back to the consumer's pool. */
        virtual void discardQueuedFrame(int channel, int role, float* frame) = 0;
    };

    struct Entry
    {
        double stamp;       ///< engine clock in samples at which the entry becomes due
        Consumer* consumer; ///< may be null: the entry is then only removed
        int channel;
        float* frame; ///< may be null
        int role;     ///< 0 Source, 2 Target, 3 Output
    };

    LoudnessFrameQueue();

    /** Queues a frame at engine clock `now` (samples). A full ring is first flushed, its entries
        applied when `applyOnOverflow` is set, else dropped. */
    void push(double now, Consumer* consumer, int channel, float* frame, int role, bool applyOnOverflow);

    /** Applies, oldest first, every entry whose stamp is not after `now`. */
    void applyDue(double now);

    /** Applies (with `apply`) or drops every entry, then sets the schedule time to `now`. */
    void flush(double now, bool apply);

    /** Moves the schedule on by one step (once per processed hop). */
    void advance() noexcept { scheduleTime += step; }

    void setStep(double samples) noexcept { step = samples; }
    double getStep() const noexcept { return step; }
    double getScheduleTime() const noexcept { return scheduleTime; }
    int size() const noexcept { return static_cast<int>(entries.size()); }
    bool empty() const noexcept { return entries.empty(); }
    /** The oldest pending entry; only valid while not empty(). */
    const Entry& front() const noexcept { return entries.front(); }

private:
    static void apply(const Entry& e);
    static void discard(const Entry& e);

    double scheduleTime = 0.0;
    double step = 0.0;
    boost::circular_buffer<Entry> entries;
};
} // namespace ryx
