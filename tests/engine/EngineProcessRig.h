#pragma once

// A prepared engine and a helper that streams a signal through its block processing in host
// blocks of chosen lengths.

#include <ryx_loudness/engine/Loudness.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace ryx::test
{
/** Block size, look-ahead budget and look-ahead in samples (no attack budget), delay compensation on. */
inline void setProcessSizes(Loudness& engine, int hop, int budget, int lookahead = 0)
{
    engine.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
    engine.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
    engine.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
    engine.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, 0.0f);
    engine.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(hop));
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, static_cast<float>(budget));
    engine.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, static_cast<float>(lookahead) / 48.0f);
    engine.setBool(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION, true);
}

/** Streams `input` (per channel, equal lengths) through the engine in blocks whose lengths come
    from `nextBlock` (called before each block); `between` runs before each block with the
    sample index of its start. Returns the output channels. */
template <typename T>
std::vector<std::vector<T>> streamThrough(Loudness& engine, const std::vector<std::vector<T>>& input,
                                          int numOut, const std::function<int()>& nextBlock,
                                          const std::function<void(int)>& between = {},
                                          bool hostBypass = false)
{
    const int numIn = static_cast<int>(input.size());
    const int total = numIn > 0 ? static_cast<int>(input[0].size()) : 0;
    std::vector<std::vector<T>> output(static_cast<size_t>(numOut),
                                       std::vector<T>(static_cast<size_t>(total)));
    int done = 0;
    while (done < total)
    {
        const int n = std::min(std::max(1, nextBlock()), total - done);
        if (between)
            between(done);
        juce::AudioBuffer<T> in(std::max(1, numIn), n);
        in.clear();
        for (int c = 0; c < numIn; ++c)
            in.copyFrom(c, 0, input[static_cast<size_t>(c)].data() + done, n);
        juce::AudioBuffer<T> out(std::max(1, numOut), n);
        out.clear();
        engine.process(numIn, numOut, in, in, out, done, hostBypass);
        for (int c = 0; c < numOut; ++c)
            std::copy(out.getReadPointer(c), out.getReadPointer(c) + n,
                      output[static_cast<size_t>(c)].begin() + done);
        done += n;
    }
    return output;
}

/** Blocks of one fixed length. */
inline std::function<int()> fixedBlocks(int length)
{
    return [length] { return length; };
}

/** The input delayed by `delay` samples (zeros before). */
template <typename T> std::vector<T> delayed(const std::vector<T>& x, int delay)
{
    std::vector<T> y(x.size(), T(0));
    for (size_t i = static_cast<size_t>(delay); i < x.size(); ++i)
        y[i] = x[i - static_cast<size_t>(delay)];
    return y;
}
} // namespace ryx::test
