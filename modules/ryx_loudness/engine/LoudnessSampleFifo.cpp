/*
 * Queues samples per channel for block-wise reading, with the timeline position of each run kept
 * beside them. push records the run through appendSegment and then stores the samples; pop moves
 * the read offset on and has consumeSegments drop the same amount from the runs. Both lists are
 * read through an index and compacted only now and then. Pointers from front and liveSegments
 * therefore hold only until the channel's next push or pop, or a reset.
 */
#include <ryx_loudness/engine/LoudnessSampleFifo.h>

#include <ryx_loudness/framework/PluginResidentMemory.h>

#include <algorithm>

namespace ryx
{
template <typename T>
typename LoudnessSampleFifo<T>::Channel* LoudnessSampleFifo<T>::channelAt(int index) noexcept
{
    if (index < 0 || index >= static_cast<int>(channels.size()))
        return nullptr;
    return &channels[static_cast<std::size_t>(index)];
}

template <typename T>
const typename LoudnessSampleFifo<T>::Channel* LoudnessSampleFifo<T>::channelAt(int index) const noexcept
{
    if (index < 0 || index >= static_cast<int>(channels.size()))
        return nullptr;
    return &channels[static_cast<std::size_t>(index)];
}

template <typename T> void LoudnessSampleFifo<T>::reset(int numChannels, int newBlockSize, int capacity)
{
    channels.clear();
    channels.shrink_to_fit();
    channels.resize(static_cast<std::size_t>(std::max(0, numChannels)));
    blockSize = std::max(0, newBlockSize);
    const int reserve = capacity > 0 ? capacity : blockSize;
    for (Channel& ch : channels)
    {
        if (reserve > 0)
            ch.samples.reserve(static_cast<std::size_t>(reserve));
        ch.segments.reserve(16);
        // The pushes of the audio thread fill the reservation: its pages are mapped here.
        PluginResidentMemory::mapValues(ch.samples.data(), ch.samples.capacity());
        PluginResidentMemory::mapValues(ch.segments.data(), ch.segments.capacity());
    }
}

// Called on its own, this adds length without samples and breaks the match between runs and unread
// samples.
template <typename T> void LoudnessSampleFifo<T>::appendSegment(int channel, std::int64_t position, int count)
{
    Channel* ch = channelAt(channel);
    if (ch == nullptr || count <= 0)
        return;
    // With no live run, back() would be a consumed segment or nothing at all, so the list starts
    // afresh.
    if (ch->segmentRead >= ch->segments.size())
    {
        ch->segments.clear();
        ch->segmentRead = 0;
        ch->segments.push_back({position, count});
        return;
    }
    Segment& last = ch->segments.back();
    // A run at 480 of length 512 ends at 992: a push at 992 extends it, one at 2000 opens a new
    // run.
    const std::int64_t end = last.position == -1 ? -1 : last.position + last.length;
    if (position == end)
        last.length += count;
    else
        ch->segments.push_back({position, count});
}

// The source must not point into this channel's own storage, which may move or be compacted here.
// A fill value is stored as it is, without the gain.
template <typename T>
void LoudnessSampleFifo<T>::push(int channel, const T* samples, std::int64_t position, int count, T fill,
                                 float gain)
{
    Channel* ch = channelAt(channel);
    if (ch == nullptr || count <= 0)
        return;
    appendSegment(channel, position, count);

    auto& store = ch->samples;
    // Capacity 4096, 4000 stored, 1000 of them read, 512 to add: 4512 would not fit, so the read
    // part goes and the new size is 3512. If dropping it is not enough, the vector reallocates.
    if (ch->readOffset > 0 && store.size() + static_cast<std::size_t>(count) > store.capacity())
    {
        // Consumed samples make room first, so the reserved capacity holds what is live.
        store.erase(store.begin(), store.begin() + static_cast<std::ptrdiff_t>(ch->readOffset));
        ch->readOffset = 0;
    }
    // Copies and fills write each new sample once (no zeroing first).
    if (samples == nullptr)
        store.insert(store.end(), static_cast<std::size_t>(count), fill);
    else if (gain == 1.0f)
        store.insert(store.end(), samples, samples + count);
    else
    {
        const std::size_t start = store.size();
        store.resize(start + static_cast<std::size_t>(count));
        T* out = store.data() + start;
        const T g = static_cast<T>(gain);
        for (int i = 0; i < count; ++i)
            out[i] = g * samples[i];
    }
}

// Runs (0, 512) and (2000, 512) with count 700: the first is used up, 188 are left to take, and
// the second becomes (2188, 324).
template <typename T> void LoudnessSampleFifo<T>::consumeSegments(Channel& ch, std::int64_t count) noexcept
{
    while (count > 0 && ch.segmentRead < ch.segments.size())
    {
        Segment& s = ch.segments[ch.segmentRead];
        if (count < s.length)
        {
            s.length -= static_cast<std::int32_t>(count);
            if (s.position != -1)
                s.position += count;
            break;
        }
        ++ch.segmentRead;
        count -= s.length;
    }
    if (ch.segmentRead >= ch.segments.size())
    {
        ch.segments.clear();
        ch.segmentRead = 0;
    }
    else if (ch.segmentRead != 0 && ch.segmentRead >= ch.segments.size() / 2)
    {
        ch.segments.erase(ch.segments.begin(),
                          ch.segments.begin() + static_cast<std::ptrdiff_t>(ch.segmentRead));
        ch.segmentRead = 0;
    }
}

template <typename T> void LoudnessSampleFifo<T>::pop(int channel, int count)
{
    Channel* ch = channelAt(channel);
    if (ch == nullptr)
        return;
    if (count == 0)
        count = blockSize;
    if (count <= 0)
        return;

    auto& store = ch->samples;
    ch->readOffset += static_cast<std::size_t>(count);
    // Popping past the end resets the offset too, so it does not stay beyond the size and the
    // unsigned subtraction in available cannot wrap.
    if (ch->readOffset >= store.size())
    {
        store.clear();
        ch->readOffset = 0;
    }
    else if (ch->readOffset >= store.size() / 2)
    {
        // With 2048 stored, a first pop of 512 only moves the offset; a second reaches 1024, which
        // is half, and shifts the other 1024 to the front.
        store.erase(store.begin(), store.begin() + static_cast<std::ptrdiff_t>(ch->readOffset));
        ch->readOffset = 0;
    }
    consumeSegments(*ch, count);
}

template <typename T> int LoudnessSampleFifo<T>::available(int channel) const noexcept
{
    const Channel* ch = channelAt(channel);
    return ch == nullptr ? 0 : static_cast<int>(ch->samples.size() - ch->readOffset);
}

template <typename T> int LoudnessSampleFifo<T>::available() const noexcept
{
    return available(0);
}

template <typename T> bool LoudnessSampleFifo<T>::hasBlock(int count) const noexcept
{
    // Without this test a queue with no channels and block size 0 would report a block, as 0 >= 0.
    if (channels.empty())
        return false;
    return available(0) >= (count == 0 ? blockSize : count);
}

template <typename T> const T* LoudnessSampleFifo<T>::front(int channel, int count) const noexcept
{
    const Channel* ch = channelAt(channel);
    if (ch == nullptr || available(channel) < (count == 0 ? blockSize : count))
        return nullptr;
    return ch->samples.data() + ch->readOffset;
}

// A result of 0 can also be a real position, so check available first; -1 means the run has none.
template <typename T> std::int64_t LoudnessSampleFifo<T>::frontPosition() const noexcept
{
    const Segment* s = liveSegments(0);
    return s == nullptr ? 0 : s->position;
}

template <typename T>
const typename LoudnessSampleFifo<T>::Segment* LoudnessSampleFifo<T>::liveSegments(int channel) const noexcept
{
    const Channel* ch = channelAt(channel);
    if (ch == nullptr || ch->segmentRead >= ch->segments.size())
        return nullptr;
    return ch->segments.data() + ch->segmentRead;
}

template <typename T> int LoudnessSampleFifo<T>::liveSegmentCount(int channel) const noexcept
{
    const Channel* ch = channelAt(channel);
    return ch == nullptr ? 0 : static_cast<int>(ch->segments.size() - ch->segmentRead);
}

template <typename T> std::int64_t LoudnessSampleFifo<T>::getExpectedPosition(int channel) const noexcept
{
    const Channel* ch = channelAt(channel);
    return ch == nullptr ? 0 : ch->expectedPosition;
}

// Kept apart from the samples: push and pop leave it alone.
template <typename T>
void LoudnessSampleFifo<T>::setExpectedPosition(int channel, std::int64_t position) noexcept
{
    if (Channel* ch = channelAt(channel))
        ch->expectedPosition = position;
}

// The member definitions live in this file, so another sample type needs its own line here to
// link.
template class LoudnessSampleFifo<float>;
template class LoudnessSampleFifo<double>;
} // namespace ryx
