/*
 * Implements the contour filter that changes nothing: samples are divided by a divisor, converted
 * and copied, with no filter state involved. Derived filters plug into prepare, which releases the
 * old design, stores the new settings, calls design and then sizes whatever depends on its result.
 * Separately, each channel has a ring buffer per sample type, pre-filled with as many zeros as the
 * latency, and delayBlock runs samples through it. Prepare has to come first: until then the
 * channel count is zero, the process calls write nothing and delayBlock returns at once.
 */
#include <ryx_loudness/contour/LoudnessContour.h>

#include <algorithm>

namespace ryx
{
const char* getLoudnessContourTypeText(int contourType)
{
    // Indexed by the enum value, so the order must follow LoudnessContourType. A type added to the
    // count without a text here would leave a null pointer.
    static const char* const texts[kLoudnessContourTypeCount] = {
        "None (Flat)",           "K-weighting (LUFS)",          "ECMA-418 (Precise)",
        "ISO 226:2003 (Modern)", "ISO 226:2023 (Refined)",      "Fletcher-Munson (Classic)",
        "ITU-R 468 (Broadcast)", "A-Weighting (Environmental)", "C-Weighting (High-SPL)"};
    if (contourType < 0 || contourType >= kLoudnessContourTypeCount)
        return texts[0];
    return texts[contourType];
}

namespace
{
/** FIFO of one channel's samples with a fixed capacity that grows only when a push overflows it. */
template <typename T> class DelayRing
{
public:
    // At least one element is kept, because push and popTo take positions modulo the storage size.
    void reset(int capacity)
    {
        data.assign((size_t)std::max(capacity, 1), T(0));
        readPos = 0;
        count = 0;
    }

    // A null input appends n zeros, which is how the latency is filled in.
    void push(const T* in, int n)
    {
        // Growing has to come before writePos is worked out, since it moves readPos to 0 and
        // changes the modulus.
        if ((size_t)(count + n) > data.size())
            grow((size_t)(count + n));
        // At most two runs: up to the end of the storage, then from its start.
        size_t writePos = (readPos + (size_t)count) % data.size();
        // With 8 elements, readPos 6 and count 1, writing starts at 7: a push of 3 puts one sample
        // there and two at 0 and 1.
        for (size_t done = 0; done < (size_t)n;)
        {
            const size_t run = std::min((size_t)n - done, data.size() - writePos);
            if (in != nullptr)
                std::copy(in + done, in + done + run, data.begin() + (std::ptrdiff_t)writePos);
            else
                std::fill_n(data.begin() + (std::ptrdiff_t)writePos, run, T(0));
            done += run;
            writePos = (writePos + run) % data.size();
        }
        count += n;
    }

    // Takes at most what is stored; any further elements of out stay untouched. A null out
    // discards the samples but still advances the ring.
    void popTo(T* out, int n)
    {
        n = std::min(n, count);
        for (size_t done = 0; done < (size_t)n;)
        {
            const size_t run = std::min((size_t)n - done, data.size() - readPos);
            if (out != nullptr)
                std::copy(data.begin() + (std::ptrdiff_t)readPos,
                          data.begin() + (std::ptrdiff_t)(readPos + run), out + done);
            done += run;
            readPos = (readPos + run) % data.size();
        }
        count -= n;
    }

private:
    // Copies the samples oldest first to the start of the new storage, which undoes any wrap and
    // lets readPos restart at 0. This allocates, so prepare picks a capacity meant to avoid it.
    void grow(size_t capacity)
    {
        std::vector<T> bigger(capacity, T(0));
        for (int i = 0; i < count; ++i)
            bigger[(size_t)i] = data[(readPos + (size_t)i) % data.size()];
        data.swap(bigger);
        readPos = 0;
    }

    std::vector<T> data;
    size_t readPos = 0;
    int count = 0;
};
} // namespace

// Holds a separate history for float and double. Samples pushed in one type never come out in the
// other.
struct LoudnessContour::DelayLines
{
    std::vector<DelayRing<float>> floatLines;
    std::vector<DelayRing<double>> doubleLines;

    void reset(int channels, int capacity, int latency)
    {
        floatLines.assign((size_t)std::max(channels, 0), {});
        doubleLines.assign((size_t)std::max(channels, 0), {});
        for (auto& line : floatLines)
        {
            line.reset(capacity);
            line.push(nullptr, latency);
        }
        for (auto& line : doubleLines)
        {
            line.reset(capacity);
            line.push(nullptr, latency);
        }
    }

    // The pointer is never read; its type alone selects the overload, so template code can pass a
    // typed null.
    std::vector<DelayRing<float>>& lines(float*) { return floatLines; }
    std::vector<DelayRing<double>>& lines(double*) { return doubleLines; }
};

LoudnessContour::LoudnessContour()
    : delayLines(std::make_unique<DelayLines>())
{
}

// Has to be defined where DelayLines is complete, because the unique_ptr member deletes it.
LoudnessContour::~LoudnessContour()
{
    latency = 0;
    responses.clear();
    channelTypes = nullptr;
}

float LoudnessContour::getGainDb()
{
    return 0.0f;
}

std::pair<float, float> LoudnessContour::getGainRange()
{
    return {-30.0f, 30.0f};
}

bool LoudnessContour::consumeResponseChanged(int)
{
    return false;
}

namespace
{
// Each sample is divided as a double and then converted to the target type. It is read before its
// own slot is written, so working in place is fine when both types match.
template <typename S, typename D> void passThrough(const S* src, D* dst, int count, double divisor)
{
    // Dividing by 1 changes no value: the samples are only converted.
    if (divisor == 1.0)
        for (int i = 0; i < count; ++i)
            dst[i] = static_cast<D>(static_cast<double>(src[i]));
    else
        for (int i = 0; i < count; ++i)
            dst[i] = static_cast<D>(static_cast<double>(src[i]) / divisor);
}
} // namespace

void LoudnessContour::processInterleaved(const double* src, double* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames * numChannels, divisor);
}

void LoudnessContour::processInterleaved(const double* src, float* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames * numChannels, divisor);
}

void LoudnessContour::processInterleaved(const float* src, double* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames * numChannels, divisor);
}

void LoudnessContour::processInterleaved(const float* src, float* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames * numChannels, divisor);
}

bool LoudnessContour::processMonoPair(LoudnessContour&, const float*, double*, const float*, double*, int,
                                      double)
{
    return false;
}

// The channel index can be ignored because a pass-through keeps no per-channel state.
void LoudnessContour::processChannel(int, const double* src, double* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames, divisor);
}

void LoudnessContour::processChannel(int, const double* src, float* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames, divisor);
}

void LoudnessContour::processChannel(int, const float* src, double* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames, divisor);
}

void LoudnessContour::processChannel(int, const float* src, float* dst, int frames, double divisor)
{
    if (numChannels > 0)
        passThrough(src, dst, frames, divisor);
}

// The pointer is into a buffer that prepare clears and may reallocate, so fetch it again after
// each prepare.
const float* LoudnessContour::getResponse(int channel)
{
    if (channel < 0 || (size_t)channel >= responses.size())
        return nullptr;
    return responses[(size_t)channel].data();
}

void LoudnessContour::prepare(int channels, float rate, const std::optional<juce::AudioChannelSet>& layout,
                              const juce::Array<int>* types, bool withResponse)
{
    // Holds a reference until this function returns, so data shared with the old design survives
    // release and can be picked up in design.
    const auto kept = keepAcrossPrepare();
    release();
    latency = 0;
    for (auto& response : responses)
        response.clear();
    channelTypes = nullptr;

    numChannels = std::max(channels, 0);
    sampleRate = static_cast<double>(rate);
    hopSize = loudness != nullptr ? engineHopSize : 0;
    // Set back before design, which may change it; an earlier prepare without responses has left
    // it at 0.
    responseLength = 4096;
    channelLayout = layout;
    channelTypes = types;

    design();

    if (withResponse)
    {
        responses.resize((size_t)numChannels);
        // Sized only now because design may have changed the length. The buffers were cleared
        // above, so every point starts at 0 until updateResponse fills it.
        for (auto& response : responses)
            response.resize((size_t)std::max(responseLength, 0), 0.0f);
        afterDesign();
        updateResponse();
    }
    else
    {
        afterDesign();
        responseLength = 0;
    }

    // Comes last because design sets the latency. With a hop of 512 and a latency of 4096, the
    // capacity of 4608 takes one full hop on top of the stored latency without growing.
    delayLines->reset(numChannels, std::max(hopSize, 0) + latency, latency);
}

// Pushing n and then popping n leaves the stored count at the latency. With a latency of 3, the
// first block 1 2 3 4 comes out as 0 0 0 1, and 2 3 4 wait for the next call. The push copies the
// input first, so in and out may be the same buffer.
template <typename T> void LoudnessContour::delayBlock(int channel, const T* in, T* out, int n)
{
    auto& lines = delayLines->lines(static_cast<T*>(nullptr));
    if (channel < 0 || (size_t)channel >= lines.size() || n <= 0)
        return;
    auto& line = lines[(size_t)channel];
    line.push(in, n);
    line.popTo(out, n);
}

// The template body is visible only in this source file, so both sample types used elsewhere must
// be instantiated here to link.
template void LoudnessContour::delayBlock<float>(int, const float*, float*, int);
template void LoudnessContour::delayBlock<double>(int, const double*, double*, int);

} // namespace ryx
