/*
 * Holds spectrum frames in stamp order and hands each to its consumer once the engine clock
 * reaches its stamp. push() stamps with the schedule time but does not move it, so frames pushed
 * between two advance() calls normally share a stamp. applyDue() stops at the first entry that is
 * not due, which relies on that order.
 */
#include <ryx_loudness/engine/history/LoudnessFrameQueue.h>

#include <ryx_loudness/framework/PluginResidentMemory.h>

namespace ryx
{
LoudnessFrameQueue::LoudnessFrameQueue()
    : entries(static_cast<std::size_t>(capacity))
{
    // Pushes on the audio thread find every slot of the ring mapped.
    PluginResidentMemory::mapRing(entries);
}

void LoudnessFrameQueue::apply(const Entry& e)
{
    if (e.consumer != nullptr)
        e.consumer->applyQueuedFrame(e.channel, e.role, e.frame);
}

void LoudnessFrameQueue::discard(const Entry& e)
{
    if (e.consumer != nullptr && e.frame != nullptr)
        e.consumer->discardQueuedFrame(e.channel, e.role, e.frame);
}

void LoudnessFrameQueue::push(double now, Consumer* consumer, int channel, float* frame, int role,
                              bool applyOnOverflow)
{
    // A push into a full circular buffer would overwrite the oldest entry and lose its frame.
    if (entries.full())
        flush(now, applyOnOverflow);
    double stamp = scheduleTime;
    // With step 1024 and schedule 5000, a push at 5500 is stamped 5000, one at 7000 is stamped
    // 7000.
    if (now > scheduleTime + step)
    {
        scheduleTime = now;
        stamp = now;
    }
    entries.push_back({stamp, consumer, channel, frame, role});
}

void LoudnessFrameQueue::applyDue(double now)
{
    while (!entries.empty() && now >= entries.front().stamp)
    {
        // Removed before it is applied, so a consumer may queue again from its callback.
        const Entry e = entries.front();
        entries.pop_front();
        apply(e);
    }
}

void LoudnessFrameQueue::flush(double now, bool applyEntries)
{
    while (!entries.empty())
    {
        const Entry e = entries.front();
        entries.pop_front();
        if (applyEntries)
            apply(e);
        else
            discard(e);
    }
    scheduleTime = now;
}
} // namespace ryx
