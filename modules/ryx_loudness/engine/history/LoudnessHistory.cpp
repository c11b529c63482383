/*
 * Carries spectra from the audio to the display: time frames wait in one queue per queued role
 * until the engine clock reaches them, are turned into magnitudes in place and then enter the
 * role's slot, which averages them. Slots hand used buffers back to the window pools through a
 * callback set in the constructor. A reallocating reset rebuilds slots, pools and Target values
 * for the channel count set before it, while other resets only adapt the lengths. Percentile
 * ranges are computed on a scratch copy, so the stored data keeps its order.
 */
#include <ryx_loudness/engine/history/LoudnessHistory.h>

#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
constexpr int kFramesPerChannel = 128;
}

namespace
{
float toDb(float magnitude)
{
    return magnitude > 0.0f ? 20.0f * std::log10(magnitude) : -std::numeric_limits<float>::infinity();
}
} // namespace

LoudnessHistory::LoudnessHistory(const LoudnessParams& p)
    : params(p)
{
    scratch.reserve(reservedValues);
    // Only slots whose role has a pool get a release callback; the others, including the fifth,
    // have nowhere to return a buffer to. The callback captures this, so the object must stay at
    // its address.
    for (int role = 0; role < numRoles; ++role)
        if (const int q = queueIndex(role); q >= 0)
            slots[static_cast<size_t>(role)].setRelease(
                [this, q](int channel, float* frame)
                { pools[static_cast<size_t>(q)].releaseWindow(channel, frame); });
}

LoudnessHistory::~LoudnessHistory() = default;

// The same index addresses both pools and queues. Roles 1 and 4 give -1, so a caller with a
// variable role must test the result before indexing.
int LoudnessHistory::queueIndex(int role) noexcept
{
    switch (role)
    {
        case 0:
            return 0;
        case 2:
            return 1;
        case 3:
            return 2;
        default:
            return -1;
    }
}

// Example: 48000 samples at a hop of 512 give 93 hops, the started 94th being cut off. A length
// shorter than one hop is raised to the hop and gives 1.
int LoudnessHistory::computeHistoryHops(int historyLengthSamples, int hop) noexcept
{
    hop = std::max(1, hop);
    return std::max(historyLengthSamples, hop) / hop;
}

int LoudnessHistory::computeFramesPerBlock(int historyHops, double sampleRate, int hop) noexcept
{
    hop = std::max(1, hop);
    // Example: 48000 Hz and a hop of 64 give 8.33, rounded up to 9 frames. With only 20 history
    // hops the quarter limit makes that 5, and below 4 hops the integer division gives 0, which
    // the outer max lifts to 1.
    const auto perNinetieth = static_cast<int>(std::ceil(sampleRate / 90.0 / hop));
    return std::max(1, std::min(historyHops / 4, perNinetieth));
}

// Only stores the number: getChannelCount reports it at once, but slots, pools and Target lists
// keep their old size until a reallocating reset.
void LoudnessHistory::setChannelCount(int channelCount)
{
    channels = std::max(0, channelCount);
}

LoudnessHistorySpectrum::Averaging LoudnessHistory::averaging() const
{
    return {framesPerBlock, params.getHistogramHold(), params.getBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK)};
}

void LoudnessHistory::reset(bool reallocate, bool clear)
{
    const int hop = params.getBlocksize();
    historyHops = computeHistoryHops(params.getHistoryLength(), hop);
    framesPerBlock = computeFramesPerBlock(historyHops, params.getSampleRate(), hop);

    // Queued frames go back to their pools before the pools may be rebuilt.
    for (auto& queue : queues)
    {
        queue.setStep(hop);
        queue.flush(params.getTimeSamples(), false);
    }

    if (reallocate)
    {
        const int fftSize = params.getFftSize();
        const int windowType = params.getInt(PLUGIN_PARAM_INT_FFT_WINDOW_TYPE);
        const double beta = params.getFloat(PLUGIN_PARAM_FLOAT_KAISER_BETA);
        for (size_t s = 0; s < slots.size(); ++s)
        {
            // The analyzer comes first because its bin count sizes the slot. It is prepared again
            // only when one of the three settings differs.
            auto& analyzer = analyzers[s];
            if (analyzer.getFftSize() != fftSize || analyzer.getWindowType() != windowType ||
                analyzer.getKaiserBeta() != beta)
                analyzer.prepare(fftSize, windowType, beta);
            slots[s].reset(channels, historyHops, analyzer.getBinCount());
        }
        // 128 frame buffers for every channel: each channel's entry holds its own 128, so the
        // pools grow linearly with the channel count (channels x 128 buffers in all).
        for (auto& pool : pools)
            pool.prepare(fftSize, hop, kFramesPerChannel, channels);
        // The block processing takes Source and Output frames on the audio thread, which must
        // find their blocks mapped; nothing takes Target frames there, so that pool's blocks
        // stay unmapped address space.
        pools[static_cast<size_t>(queueIndex(0))].mapBlocks();
        pools[static_cast<size_t>(queueIndex(3))].mapBlocks();
        targetValues.assign(static_cast<size_t>(channels), {});
        for (auto& values : targetValues)
            values.reserve(reservedValues);
        scratch.clear();
        scratch.reserve(reservedValues);
        if (outputPeak.getNumChannels() == channels)
        {
            outputPeak.setWindowLength(historyHops);
            outputPeak.clear();
        }
        else
        {
            outputPeak.reset(historyHops, channels);
        }
    }
    // Block lengths may have changed above, so a block begun with the old length must not be
    // continued with the new one.
    for (auto& slot : slots)
        slot.resetBlockCounts();

    const bool hold = params.getHistogramHold();
    // With both flags set the slots were just rebuilt empty at this length. Otherwise the rings
    // are shortened here, which returns the surplus buffers to the pools.
    if (!(reallocate && clear))
    {
        for (auto& slot : slots)
            slot.setRingLength(historyHops, hold, clear);
    }
    outputPeak.setWindowLength(historyHops);
}

void LoudnessHistory::queueSpectrumFrame(int channel, int role, float* frame, bool applyOnOverflow)
{
    // For a role without a queue the frame is neither stored nor released, so it stays with the
    // caller.
    const int q = queueIndex(role);
    if (q < 0)
        return;
    queues[static_cast<size_t>(q)].push(params.getTimeSamples(), this, channel, frame, role, applyOnOverflow);
}

void LoudnessHistory::applyDueUpdates()
{
    // The clock is read once so that all roles are judged against the same moment.
    const double now = params.getTimeSamples();
    for (auto& queue : queues)
        queue.applyDue(now);
}

void LoudnessHistory::resetFrameQueues()
{
    const double now = params.getTimeSamples();
    for (auto& queue : queues)
        queue.flush(now, false);
}

void LoudnessHistory::advanceFrameQueues() noexcept
{
    for (auto& queue : queues)
        queue.advance();
}

PluginWindowPool* LoudnessHistory::getWindowPool(int role) noexcept
{
    const int q = queueIndex(role);
    return q >= 0 ? &pools[static_cast<size_t>(q)] : nullptr;
}

// Called by the queue for a due frame. A null frame skips the transform but is still passed on,
// since the slot must count the hop to keep its ring in step with time.
void LoudnessHistory::applyQueuedFrame(int channel, int role, float* frame)
{
    if (frame != nullptr)
        analyzers[static_cast<size_t>(role)].computeMagnitudes(frame);
    applySpectrumFrame(channel, role, frame, false);
}

void LoudnessHistory::discardQueuedFrame(int channel, int role, float* frame)
{
    if (const int q = queueIndex(role); q >= 0)
        pools[static_cast<size_t>(q)].releaseWindow(channel, frame);
}

void LoudnessHistory::applySpectrumFrame(int channel, int role, float* frame, bool immediate)
{
    if (role < 0 || role > fifthSlot)
        return;
    slots[static_cast<size_t>(role)].applyFrame(channel, frame, immediate, averaging());
}

// The fractions refer to the values sorted by size, not to frequency. A bad role or channel, or an
// empty source, leaves minDb and maxDb as they were.
void LoudnessHistory::extendPercentileRange(int channel, int role, float& minDb, float& maxDb, float low,
                                            float high)
{
    if (role < 0 || role >= numRoles || channel < 0)
        return;
    scratch.clear();
    if (role == targetRole)
    {
        if (channel >= static_cast<int>(targetValues.size()) ||
            targetValues[static_cast<size_t>(channel)].empty())
            return;
        const auto& values = targetValues[static_cast<size_t>(channel)];
        // The values are taken in the order they were added, so the newest 5 % are left out: of
        // 100 values the first 95 count.
        const auto used = std::max<std::size_t>(
            1, static_cast<std::size_t>(std::round(0.95 * static_cast<double>(values.size()))));
        scratch.assign(values.begin(), values.begin() + static_cast<long>(std::min(used, values.size())));
    }
    else
    {
        slots[static_cast<size_t>(role)].appendAverage(channel, scratch);
    }
    if (scratch.empty())
        return;

    float lo, hi;
    if (low <= 0.0f && high >= 1.0f)
    {
        const auto [a, b] = std::minmax_element(scratch.begin(), scratch.end());
        lo = *a;
        hi = *b;
    }
    else
    {
        // Fractions become indices into the sorted order. Example: 1025 values give g = 1024, so
        // 0.1 selects index 102 and 0.95 index 973.
        const auto g = static_cast<double>(scratch.size() - 1);
        const auto position = [g](float fraction)
        { return static_cast<long>(std::clamp(std::round(g * static_cast<double>(fraction)), 0.0, g)); };
        long p = position(low), q = position(high);
        if (p > q)
            std::swap(p, q);
        // After this call everything before q is no larger than the value at q, so the second
        // search needs only the front part. Taking p first would not allow that shortcut.
        std::nth_element(scratch.begin(), scratch.begin() + q, scratch.end());
        hi = scratch[static_cast<size_t>(q)];
        if (p != q)
            std::nth_element(scratch.begin(), scratch.begin() + p, scratch.begin() + q);
        lo = scratch[static_cast<size_t>(p)];
    }
    // A zero magnitude becomes minus infinity and carries over into minDb.
    const float loDb = toDb(lo), hiDb = toDb(hi);
    minDb = std::min({minDb, loDb, hiDb});
    maxDb = std::max({maxDb, loDb, hiDb});
}

void LoudnessHistory::resetSpectrumPeakHold()
{
    for (auto& slot : slots)
        slot.resetPeakHold();
}

const float* LoudnessHistory::getSpectrumBuffer(int channel, int role, bool fifth) const noexcept
{
    // With fifth set the role is not looked at, so any value may be passed.
    if (!fifth && (role < 0 || role >= numRoles))
        return nullptr;
    return slots[static_cast<size_t>(fifth ? fifthSlot : role)].getSum(channel);
}

const float* LoudnessHistory::getPeakHold(int channel, int role) const noexcept
{
    return role >= 0 && role <= fifthSlot ? slots[static_cast<size_t>(role)].getPeakHold(channel) : nullptr;
}

float LoudnessHistory::getAveragingCount(int channel, int role) const noexcept
{
    return role >= 0 && role <= fifthSlot ? slots[static_cast<size_t>(role)].getAveragingCount(channel)
                                          : 0.0f;
}

// Unknown channels are ignored. The list grows until the next reallocating reset, and beyond
// reservedValues an append may allocate.
void LoudnessHistory::addTargetValue(int channel, float value)
{
    if (channel >= 0 && channel < static_cast<int>(targetValues.size()))
        targetValues[static_cast<size_t>(channel)].push_back(value);
}

} // namespace ryx
