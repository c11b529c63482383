/*
 * Carries audio between host blocks and the engine's hops. A host block goes through push into the
 * input and sidechain queues of LoudnessDspState; hasHop, checkTimeline and inputReady then decide
 * whether and how the next hop runs, and popInputBlock and the row advances move past it.
 * addHopPeak records each hop's output level, and deliverOutput later empties the output queue
 * into the host block and publishes those levels through the engine's atomics. passThrough
 * bypasses the queues altogether.
 */
#include <ryx_loudness/engine/process/LoudnessProcessSteps.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace ryx
{
LoudnessBlockSettings readBlockSettings(const LoudnessParams& params, bool hostBypass) noexcept
{
    LoudnessBlockSettings s;
    // The floor keeps the hop positive for the code that steps by it: a parameter of 0 or 16
    // becomes 32, while 512 stays 512.
    s.hop = std::max(32, params.getBlocksize());
    s.outputType = params.getInt(PLUGIN_PARAM_INT_OUTPUT_TYPE);
    s.loudnessType = params.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    s.bypass = s.outputType == 1 || params.getBypass() || hostBypass;
    const float gainDb = params.getFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2);
    // Decibels become an amplitude factor as 10^(dB/20): -20 dB gives 0.1 and +6 dB about 1.995.
    // Minus infinity is mapped to exactly 0 before any arithmetic.
    s.inputGain = std::isinf(gainDb) && gainDb < 0.0f ? 0.0f : std::pow(10.0f, gainDb * 0.05f);
    return s;
}

void advanceReadRow(LoudnessDspState& state, int rows) noexcept
{
    // Incremented before the comparison, so the row stays within 0 to rows - 1: with 4 rows, row 3
    // goes to 0. The hop counter does not wrap with it.
    if (++state.readRow >= rows)
        state.readRow = 0;
    ++state.hopCounter;
}

void advanceWriteRow(LoudnessDspState& state, int rows, Loudness& engine, int hop) noexcept
{
    if (++state.writeRow >= rows)
        state.writeRow = 0;
    // The clamp has to come before the cast, since a negative hop turned unsigned would become a
    // value near 2^64.
    engine.processedSamples.fetch_add(static_cast<std::uint64_t>(std::max(0, hop)));
}

//==================================================================================================
template <typename T>
void LoudnessProcessSteps<T>::passThrough(int numIn, int numOut, const Buffer& input, Buffer& output) noexcept
{
    const int n = std::min(input.getNumSamples(), output.getNumSamples());
    // The smallest of the four counts keeps both buffers in range, and a negative count copies
    // nothing. With 2 inputs and 6 outputs, channels 0 and 1 are copied and 2 to 5 are zeroed.
    const int copies =
        std::max(0, std::min({numIn, numOut, input.getNumChannels(), output.getNumChannels()}));
    for (int channel = 0; channel < copies; ++channel)
        if (input.getReadPointer(channel) != output.getReadPointer(channel))
            output.copyFrom(channel, 0, input, channel, 0, n);
    for (int channel = copies; channel < output.getNumChannels(); ++channel)
        output.clear(channel, 0, output.getNumSamples());
}

template <typename T>
void LoudnessProcessSteps<T>::push(LoudnessDspState& state, int numIn, const Buffer& input,
                                   const Buffer& sidechain, std::int64_t position, float gain) noexcept
{
    auto& queues = state.queues<T>();
    const int n = input.getNumSamples();
    numIn = std::min(numIn, queues.input->getNumChannels());
    // Each channel is given n samples at the same position, with null standing in for a missing
    // buffer channel, so that the channels keep equal fill.
    for (int c = 0; c < numIn; ++c)
    {
        const T* in = c < input.getNumChannels() ? input.getReadPointer(c) : nullptr;
        queues.input->push(c, in, position, n, T(0), gain);
        // A sidechain shorter than the block counts as missing, because n samples would be read
        // from it: 256 samples against a block of 512 give null.
        const T* side = c < sidechain.getNumChannels() && sidechain.getNumSamples() >= n
                            ? sidechain.getReadPointer(c)
                            : nullptr;
        queues.sidechain->push(c, side, position, n, T(0), gain);
    }
    state.inputFill = queues.input->available();
}

template <typename T> bool LoudnessProcessSteps<T>::hasHop(const LoudnessDspState& state, int hop) noexcept
{
    const auto& sidechain = state.queues<T>().sidechain;
    return sidechain->getNumChannels() > 0 && sidechain->hasBlock(hop);
}

template <typename T>
bool LoudnessProcessSteps<T>::checkTimeline(LoudnessDspState& state, int numIn, int hop) noexcept
{
    return checkTimeline(*state.queues<T>().sidechain, numIn, hop);
}

// Call once per hop. The expected position moves on although nothing is popped, so a second call
// on the same positioned hop would report a break.
template <typename T>
bool LoudnessProcessSteps<T>::checkTimeline(LoudnessSampleFifo<T>& queue, int numIn, int hop) noexcept
{
    numIn = std::min(numIn, queue.getNumChannels());
    bool discontinuous = false;
    for (int c = 0; c < numIn; ++c)
    {
        // An empty channel neither reports a break nor moves its expected position.
        if (queue.liveSegmentCount(c) < 1)
            continue;
        const auto& first = queue.liveSegments(c)[0];
        // With a hop of 512 and 1024 expected, a segment at 1024 is continuous and sets 1536. One
        // at 2048 is a break and sets 2560, so the check follows the new timeline at once. The
        // loop carries on after a break because the remaining channels must move too.
        if (first.position != queue.getExpectedPosition(c) || first.length < hop)
            discontinuous = true;
        // A negative position is stored as -1, so a following segment at -1 matches.
        queue.setExpectedPosition(c, first.position < 0 ? -1 : first.position + hop);
    }
    return discontinuous;
}

template <typename T> bool LoudnessProcessSteps<T>::inputReady(const LoudnessDspState& state) noexcept
{
    const auto& input = *state.queues<T>().input;
    // Without look-ahead the comparison below would be true even for an empty queue, so a whole
    // block is asked for instead.
    if (state.lookaheadLength == 0)
        return input.hasBlock();
    return input.available() >= state.lookaheadLength;
}

template <typename T> void LoudnessProcessSteps<T>::popInputBlock(LoudnessDspState& state, int numIn) noexcept
{
    auto& input = *state.queues<T>().input;
    numIn = std::min(numIn, input.getNumChannels());
    for (int c = 0; c < numIn; ++c)
        input.pop(c);
}

template <typename T>
void LoudnessProcessSteps<T>::addHopPeak(RunningPeak& peaks, int channel, const T* out, int hop) noexcept
{
    // The largest magnitude in eight interleaved lanes (so the loop vectorises), then over the
    // lanes; like a single running maximum, a NaN sample never replaces a value.
    constexpr int lanes = 8;
    float lane[lanes] = {};
    // k carries over into the last loop: for a hop of 100, twelve rounds cover samples 0 to 95 and
    // the single steps take the other four.
    int k = 0;
    if (out != nullptr)
        for (; k + lanes <= hop; k += lanes)
            for (int j = 0; j < lanes; ++j)
                lane[j] = std::max(lane[j], static_cast<float>(std::abs(out[k + j])));
    float peak = 0.0f;
    for (const float value : lane)
        peak = std::max(peak, value);
    if (out != nullptr)
        for (; k < hop; ++k)
            peak = std::max(peak, static_cast<float>(std::abs(out[k])));
    // A silent or null hop is still added, as minus infinity, so the window moves on with it. A
    // peak of 0.5 gives about -6.02 dBFS.
    peaks.addSample(peak > 0.0f ? 20.0f * std::log10(peak) : -std::numeric_limits<float>::infinity(),
                    channel);
}

template <typename T>
void LoudnessProcessSteps<T>::deliverOutput(Loudness& engine, LoudnessDspState& state, int numIn, int numOut,
                                            Buffer& output) noexcept
{
    auto& queue = *state.queues<T>().output;
    const int n = output.getNumSamples();
    const bool ready = queue.getNumChannels() > 0 && queue.hasBlock(n > 0 ? n : 0);
    // Nothing is popped here, so samples already queued wait for a later block. The levels are
    // reset as well, or the last ones would stay on display over silence.
    if (!ready)
    {
        output.clear();
        engine.latestOutputPeak.store(kNoLevel, std::memory_order_relaxed);
        engine.windowedOutputPeak.store(kNoLevel, std::memory_order_relaxed);
        return;
    }

    const RunningPeak& peaks = engine.getHistory().getOutputPeak();
    float latest = kNoLevel;
    float windowed = kNoLevel;
    const int copies =
        std::max(0, std::min({numIn, numOut, output.getNumChannels(), queue.getNumChannels()}));
    for (int c = 0; c < copies; ++c)
    {
        const T* front = n > 0 ? queue.front(c, n) : nullptr;
        if (n > 0 && front == nullptr)
        {
            output.clear(c, 0, n);
            continue;
        }
        if (n > 0)
        {
            // Copy before pop: front points at samples the queue still holds.
            output.copyFrom(c, 0, front, n);
            queue.pop(c, n);
        }
        // Levels come from the per-hop window, not from the samples just copied, and are read even
        // for an empty block.
        latest = std::max(latest, peaks.getLatestSample(c));
        windowed = std::max(windowed, peaks.getPeak(c));
    }
    // Channels beyond the processed ones carry nothing of ours: never leave them as delivered.
    for (int c = copies; c < output.getNumChannels(); ++c)
        output.clear(c, 0, n);
    engine.latestOutputPeak.store(latest, std::memory_order_relaxed);
    engine.windowedOutputPeak.store(windowed, std::memory_order_relaxed);
}

// The header declares these two instantiations extern, so the definitions above are compiled here
// for both sample types.
template struct LoudnessProcessSteps<float>;
template struct LoudnessProcessSteps<double>;
} // namespace ryx
