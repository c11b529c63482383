#pragma once

// An engine of the limiter product set up for offline renders: sizes in samples, every stage
// off until a test enables it, and renders of planar signals in host blocks of any length.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include "LimiterProcessSignals.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace ryx::test
{
using Planar = std::vector<std::vector<float>>;

inline float toDb(double linear)
{
    return linear > 0.0 ? static_cast<float>(20.0 * std::log10(linear))
                        : -std::numeric_limits<float>::infinity();
}

/** Limiter engine with explicit sizes: hop, look-ahead and attack budgets in samples. */
class LimiterRig
{
public:
    static constexpr double rate = 48000.0;

    explicit LimiterRig(int hop = 64, int lookaheadBudget = 480, int attackBudget = 480)
    {
        Loudness& e = *engine;
        e.setInt(PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS, 0);
        e.setFloat(PLUGIN_PARAM_FLOAT_BLOCK_SIZE, static_cast<float>(hop));
        e.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
        e.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, static_cast<float>(lookaheadBudget));
        e.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
        e.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, static_cast<float>(attackBudget));
        e.setBool(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION, true);
        for (int algorithm = 0; algorithm < 6; ++algorithm)
        {
            e.setEnable(algorithm, false);
            e.setThresholdLink(algorithm, false);
        }
        e.setBool(PLUGIN_PARAM_BOOL_VIBE_CHECK, false);
        e.setCompensationLearn(false);
        e.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.0f);
        e.setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, 0.0f);
        e.setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, 0.0f);
        e.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 100.0f);
        e.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 0);
        e.setBypass(false);
        e.setSidechain(false);
        // Release of 50 ms with no hold, free rate.
        e.setInt(PLUGIN_PARAM_INT_RELEASE_UNITS, 1);
        e.setFloat(PLUGIN_PARAM_FLOAT_RELEASE_MS, 50.0f);
        e.setFloat(PLUGIN_PARAM_FLOAT_RELEASE_HOLD_MS, 0.0f);
        e.setInt(PLUGIN_PARAM_INT_RATE_MODE, 0);
        e.setInt(PLUGIN_PARAM_INT_BALLISTICS_TYPE, 0);
    }

    /** The host bypass flag handed to every block. */
    bool hostBypass = false;

    Loudness& operator*() noexcept { return *engine; }
    Loudness* operator->() noexcept { return engine.get(); }

    /** Enables the stage of an algorithm (LoudnessAlgorithmType) with its levels and times. */
    void enableStage(int algorithm, float threshold, float ceiling, float lookaheadMs, float attackMs,
                     bool linked = false)
    {
        Loudness& e = *engine;
        e.setEnable(algorithm, true);
        e.setChannelLink(algorithm, linked);
        e.setFloat(LoudnessParams::getLimiterThresholdParam(algorithm), threshold);
        e.setFloat(LoudnessParams::getLimiterCeilingParam(algorithm), ceiling);
        e.setFloat(LoudnessParams::getLimiterLookaheadParam(algorithm), lookaheadMs);
        e.setFloat(LoudnessParams::getLimiterAttackParam(algorithm), attackMs);
    }

    void prepare(int channels, int hostBlock, std::optional<juce::AudioChannelSet> set = std::nullopt)
    {
        if (set)
            engine->setChannelSet(set);
        engine->prepareToPlay(rate, hostBlock, channels, channels);
    }

    /** Renders the signal in host blocks of `hostBlock` samples (the last one may be shorter),
        with timeline positions; `between(blockStart)` runs before each block. The main input is
        also the sidechain unless `sidechain` (of the same shape) is given. */
    template <typename Sample = float, typename Between = void (*)(int)>
    Planar render(
        const Planar& input, int hostBlock, Between between = [](int) {}, const Planar* sidechain = nullptr)
    {
        const int channels = static_cast<int>(input.size());
        const int length = channels > 0 ? static_cast<int>(input[0].size()) : 0;
        Planar out(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length)));
        juce::AudioBuffer<Sample> in(channels, hostBlock), side(channels, hostBlock),
            result(channels, hostBlock);
        const auto fill = [&](juce::AudioBuffer<Sample>& buffer, const Planar& from, int start, int n)
        {
            buffer.setSize(channels, n, false, false, true);
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < n; ++k)
                    buffer.setSample(
                        c, k,
                        static_cast<Sample>(from[static_cast<size_t>(c)][static_cast<size_t>(start + k)]));
        };
        for (int start = 0; start < length; start += hostBlock)
        {
            between(start);
            const int n = std::min(hostBlock, length - start);
            fill(in, input, start, n);
            if (sidechain != nullptr)
                fill(side, *sidechain, start, n);
            result.setSize(channels, n, false, false, true);
            engine->process(channels, channels, in, sidechain != nullptr ? side : in, result, start,
                            hostBypass);
            for (int c = 0; c < channels; ++c)
                for (int k = 0; k < n; ++k)
                    out[static_cast<size_t>(c)][static_cast<size_t>(start + k)] =
                        static_cast<float>(result.getSample(c, k));
        }
        return out;
    }

private:
    std::unique_ptr<Loudness> engine = std::make_unique<Loudness>();
};

/** Steady noise of rms `rms` (for loudness learning). */
inline std::vector<float> steadyNoise(int length, unsigned seed, float rms)
{
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, rms);
    std::vector<float> x(static_cast<size_t>(length));
    for (auto& v : x)
        v = noise(rng);
    return x;
}

//==================================================================================================
// Measurements with libebur128

/** libebur128 over a planar signal from sample `from` on. */
class Ebur128Measure
{
public:
    Ebur128Measure(const Planar& x, int mode, int from = 0)
    {
        const auto channels = static_cast<unsigned>(x.size());
        state = ebur128_init(channels, static_cast<unsigned long>(LimiterRig::rate), mode);
        const size_t length = x.empty() ? 0 : x[0].size();
        std::vector<float> interleaved;
        interleaved.reserve((length - std::min(length, static_cast<size_t>(from))) * channels);
        for (size_t k = static_cast<size_t>(from); k < length; ++k)
            for (unsigned c = 0; c < channels; ++c)
                interleaved.push_back(x[c][k]);
        ebur128_add_frames_float(state, interleaved.data(), interleaved.size() / std::max(channels, 1u));
    }
    ~Ebur128Measure() { ebur128_destroy(&state); }
    Ebur128Measure(const Ebur128Measure&) = delete;
    Ebur128Measure& operator=(const Ebur128Measure&) = delete;

    /** Largest true peak over the channels, dBTP. */
    float truePeakDb() const
    {
        double peak = 0.0;
        for (unsigned c = 0; c < state->channels; ++c)
        {
            double v = 0.0;
            ebur128_true_peak(state, c, &v);
            peak = std::max(peak, v);
        }
        return toDb(peak);
    }

    float integratedLufs() const
    {
        double v = 0.0;
        ebur128_loudness_global(state, &v);
        return static_cast<float>(v);
    }

private:
    ebur128_state* state = nullptr;
};

/** Integrated loudness of each channel measured alone as one side of a pair (dual mono, as the
    meter's per-channel loudness reads a channel of a stereo layout), averaged over the channels. */
inline float perChannelIntegratedLufs(const Planar& x)
{
    double sum = 0.0;
    for (const auto& channel : x)
    {
        ebur128_state* st = ebur128_init(1, static_cast<unsigned long>(LimiterRig::rate), EBUR128_MODE_I);
        ebur128_set_channel(st, 0, EBUR128_DUAL_MONO);
        ebur128_add_frames_float(st, channel.data(), channel.size());
        double v = 0.0;
        ebur128_loudness_global(st, &v);
        ebur128_destroy(&st);
        sum += v;
    }
    return static_cast<float>(sum / static_cast<double>(std::max<size_t>(x.size(), 1)));
}

/** Largest true peak over the channels by our meter (accumulated over the whole signal), dBTP. */
inline float meterTruePeakDb(const Planar& x)
{
    const int channels = static_cast<int>(x.size());
    const int length = channels > 0 ? static_cast<int>(x[0].size()) : 0;
    constexpr int hop = 512;
    LoudnessMeter meter;
    meter.init(channels, LimiterRig::rate, LOUDNESS_WINDOW_ALL, hop, std::nullopt, nullptr);
    for (int start = 0; start + hop <= length; start += hop)
        for (int c = 0; c < channels; ++c)
            meter.addFrames(c, x[static_cast<size_t>(c)].data() + start, hop);
    float peak = -std::numeric_limits<float>::infinity();
    for (int c = 0; c < channels; ++c)
        peak = std::max(peak, meter.getValue(c, LOUDNESS_WINDOW_TRUE_PEAK, true));
    return peak;
}

/** Largest sample peak over every channel, dBFS. */
inline float samplePeakDb(const Planar& x)
{
    float peak = 0.0f;
    for (const auto& channel : x)
        for (const float v : channel)
            peak = std::max(peak, std::abs(v));
    return toDb(peak);
}

} // namespace ryx::test
