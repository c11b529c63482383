#pragma once

// Time-stamped queue of pending history points (loudness values or level differences).
//
// The pacing is that of the spectrum frame queue: points produced faster than real time are
// stamped one step (one hop of engine clock) after the previous hop's, so the history follows
// the audio rather than jumping in bursts; when the clock runs more than one step ahead of the
// schedule (the audio stalled or the timeline jumped), the schedule jumps to the clock.
//
// Not thread-safe: the owner holds the history mutex. The ring (half a megabyte) is allocated
// once at construction; nothing else allocates.

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <boost/circular_buffer.hpp>

#include <cstddef>

namespace ryx
{
template <typename Point> class LoudnessPointQueue
{
public:
    struct Entry
    {
        double stamp; ///< engine clock in samples at which the point becomes due
        Point point;
    };

    /** Bytes of the ring; its capacity follows from the entry size. */
    static constexpr std::size_t bufferBytes = 524288;
    static constexpr int capacity = static_cast<int>(bufferBytes / sizeof(Entry));

    LoudnessPointQueue()
        : entries(static_cast<std::size_t>(capacity))
    {
        // Pushes on the audio thread find every slot of the ring mapped.
        PluginResidentMemory::mapRing(entries);
    }

    /** Queues a point at engine clock `now` (samples). A full ring is first flushed, its points
        given to apply(point) when `applyOnOverflow` is set, else dropped. */
    template <typename Apply> void push(double now, const Point& point, bool applyOnOverflow, Apply&& apply)
    {
        if (entries.full())
            flush(now, applyOnOverflow, apply);
        if (now > scheduleTime + step)
            scheduleTime = now;
        entries.push_back({scheduleTime, point});
    }

    /** Gives every point whose stamp is not after `now` to apply(point), oldest first. */
    template <typename Apply> void applyDue(double now, Apply&& apply)
    {
        while (!entries.empty() && now >= entries.front().stamp)
        {
            const Point p = entries.front().point;
            entries.pop_front();
            apply(p);
        }
    }

    /** Applies (with `applyPoints`) or drops every point, then sets the schedule time to `now`. */
    template <typename Apply> void flush(double now, bool applyPoints, Apply&& apply)
    {
        if (!applyPoints)
        {
            clear(now);
            return;
        }
        while (!entries.empty())
        {
            const Point p = entries.front().point;
            entries.pop_front();
            apply(p);
        }
        scheduleTime = now;
    }

    /** Drops every point and sets the schedule time to `now`. */
    void clear(double now) noexcept
    {
        entries.clear();
        scheduleTime = now;
    }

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
    double scheduleTime = 0.0;
    double step = 0.0;
    boost::circular_buffer<Entry> entries;
};
} // namespace ryx
