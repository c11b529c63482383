// Frame queue: pacing by the schedule, catching up after a stall, overflow and flushes that
// hand every frame back to its window pool.

#include <ryx_loudness/engine/history/LoudnessFrameQueue.h>
#include <ryx_loudness/framework/PluginWindowPool.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
using ryx::LoudnessFrameQueue;
using ryx::PluginWindowPool;

// Stands in for the loudness history: applies frames (recording them) and gives every block back
// to its pool, whether applied or dropped.
struct PoolConsumer : LoudnessFrameQueue::Consumer
{
    PluginWindowPool pool;
    std::vector<float*> applied;
    int nullApplied = 0;
    int discarded = 0;

    // The tests rely on the block count: getFreeBlockCount(0) starts at `blocks` and must return
    // to it once no frame is queued.
    explicit PoolConsumer(int blocks) { pool.prepare(8, 0, blocks, 1); }

    // The pointer is noted before the block goes back. Tests compare these addresses for order and
    // do not read the contents, which the pool may reuse.
    void applyQueuedFrame(int channel, int, float* frame) override
    {
        if (frame == nullptr)
        {
            ++nullApplied;
            return;
        }
        applied.push_back(frame);
        pool.releaseWindow(channel, frame);
    }
    void discardQueuedFrame(int channel, int, float* frame) override
    {
        ++discarded;
        pool.releaseWindow(channel, frame);
    }
    // The block counts as taken until one of the two callbacks above releases it.
    float* take() { return pool.nextWindow(0, true); }
};

TEST(LoudnessFrameQueue, FramesBecomeDueOneStepApartWhileTheClockStands)
{
    PoolConsumer consumer(8);
    LoudnessFrameQueue q;
    q.setStep(64.0);
    std::vector<float*> frames;
    // Offline rendering: five hops processed at engine clock 0.
    for (int hop = 0; hop < 5; ++hop)
    {
        frames.push_back(consumer.take());
        // Push stamps the entry with the schedule time and advance moves the schedule on by one
        // step, so the stamps are 0, 64, 128, 192 and 256 although the clock stays at 0.
        q.push(0.0, &consumer, 0, frames.back(), 0, false);
        q.advance();
    }
    EXPECT_EQ(q.getScheduleTime(), 320.0);
    q.applyDue(0.0);
    EXPECT_EQ(consumer.applied.size(), 1u);
    // An entry is due once its stamp is not later than the clock: 127 reaches the stamp 64, and
    // 128 is just enough for the third.
    q.applyDue(127.0);
    EXPECT_EQ(consumer.applied.size(), 2u);
    q.applyDue(128.0);
    EXPECT_EQ(consumer.applied.size(), 3u);
    // A late clock applies all remaining entries in one call.
    q.applyDue(1e9);
    ASSERT_EQ(consumer.applied, frames) << "applied oldest first";
    EXPECT_TRUE(q.empty());
    EXPECT_EQ(consumer.pool.getFreeBlockCount(0), 8);
}

TEST(LoudnessFrameQueue, ScheduleJumpsToTheClockAfterAStall)
{
    LoudnessFrameQueue q;
    q.setStep(64.0);
    q.push(50.0, nullptr, 0, nullptr, 0, false); // within one step: stamped on the schedule
    EXPECT_EQ(q.front().stamp, 0.0);
    EXPECT_EQ(q.getScheduleTime(), 0.0);
    q.push(64.0, nullptr, 0, nullptr, 0, false); // exactly one step ahead: still on schedule
    EXPECT_EQ(q.getScheduleTime(), 0.0);
    // More than one step ahead of the schedule at 0, so the schedule is moved to the clock before
    // the entry is stamped.
    q.push(1000.0, nullptr, 0, nullptr, 0, false);
    EXPECT_EQ(q.getScheduleTime(), 1000.0);
    // Removes the two entries stamped 0 and leaves the one stamped 1000. Entries without a
    // consumer simply leave the queue.
    q.applyDue(999.0);
    EXPECT_EQ(q.size(), 1);
    EXPECT_EQ(q.front().stamp, 1000.0);
    q.applyDue(1000.0);
    EXPECT_TRUE(q.empty());
}

TEST(LoudnessFrameQueue, FlushReturnsEveryFrameToThePool)
{
    for (bool apply : {false, true})
    {
        PoolConsumer consumer(6);
        LoudnessFrameQueue q;
        q.setStep(32.0);
        for (int i = 0; i < 6; ++i)
        {
            q.push(0.0, &consumer, 0, consumer.take(), 3, false);
            q.advance();
        }
        // The frameless entry still takes a place in the queue. When applied it reaches the
        // consumer as null; when dropped it is passed over without a callback.
        q.push(0.0, &consumer, 0, nullptr, 3, false); // pool exhausted: an entry without frame
        EXPECT_EQ(consumer.pool.getFreeBlockCount(0), 0);

        q.flush(500.0, apply);
        EXPECT_TRUE(q.empty());
        EXPECT_EQ(q.getScheduleTime(), 500.0);
        EXPECT_EQ(consumer.pool.getFreeBlockCount(0), 6) << "apply " << apply;
        EXPECT_EQ(consumer.applied.size(), apply ? 6u : 0u);
        EXPECT_EQ(consumer.discarded, apply ? 0 : 6) << "null frames are not discarded";
        EXPECT_EQ(consumer.nullApplied, apply ? 1 : 0);
    }
}

TEST(LoudnessFrameQueue, FullQueueIsFlushedBeforeThePush)
{
    for (bool applyOnOverflow : {false, true})
    {
        // One block more than the queue holds, so that the push that overflows has a real frame as
        // well.
        PoolConsumer consumer(LoudnessFrameQueue::capacity + 1);
        LoudnessFrameQueue q;
        q.setStep(1.0);
        for (int i = 0; i < LoudnessFrameQueue::capacity; ++i)
        {
            q.push(0.0, &consumer, 0, consumer.take(), 0, false);
            q.advance();
        }
        EXPECT_EQ(q.size(), LoudnessFrameQueue::capacity);
        float* last = consumer.take();
        // The final argument picks the fate of the old entries: true applies them, false discards
        // them. The new frame is queued after that flush and is the one block still out.
        q.push(10.0, &consumer, 0, last, 0, applyOnOverflow);
        EXPECT_EQ(q.size(), 1);
        EXPECT_EQ(q.front().frame, last);
        EXPECT_EQ(q.front().stamp, 10.0) << "the flush set the schedule to the clock";
        EXPECT_EQ(consumer.pool.getFreeBlockCount(0), LoudnessFrameQueue::capacity);
        EXPECT_EQ(static_cast<int>(consumer.applied.size()),
                  applyOnOverflow ? LoudnessFrameQueue::capacity : 0);
        EXPECT_EQ(consumer.discarded, applyOnOverflow ? 0 : LoudnessFrameQueue::capacity);
    }
}

// A consumer may queue again from its callback: the applied entry is already gone.
TEST(LoudnessFrameQueue, ConsumerMayPushFromItsCallback)
{
    struct Requeue : LoudnessFrameQueue::Consumer
    {
        LoudnessFrameQueue* queue = nullptr;
        int calls = 0;
        void applyQueuedFrame(int, int, float*) override
        {
            // Just the first call queues again. The schedule has not advanced, so the new entry is
            // stamped 0 and due at once; queueing on every call would keep applyDue busy forever.
            if (++calls == 1)
                queue->push(0.0, this, 1, nullptr, 2, false);
        }
        void discardQueuedFrame(int, int, float*) override {}
    } consumer;
    LoudnessFrameQueue q;
    consumer.queue = &q;
    q.setStep(10.0);
    q.push(0.0, &consumer, 0, nullptr, 2, false);
    q.applyDue(0.0);
    // The entry queued from the callback is applied within the same applyDue.
    EXPECT_EQ(consumer.calls, 2);
    EXPECT_TRUE(q.empty());
}
} // namespace
