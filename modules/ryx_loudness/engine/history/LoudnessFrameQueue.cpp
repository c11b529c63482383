#include <ryx_loudness/engine/history/LoudnessFrameQueue.h>

namespace ryx
{
LoudnessFrameQueue::LoudnessFrameQueue()
    : entries(static_cast<std::size_t>(capacity))
{
    // Every slot written once here maps the ring's memory, so pushes on the audio thread find
    // their slots resident.
    for (int i = 0; i < capacity; ++i)
        entries.push_back(Entry{0.0, nullptr, 0, nullptr, 0});
    entries.clear();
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
    if (entries.full())
        flush(now, applyOnOverflow);
    double stamp = scheduleTime;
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
