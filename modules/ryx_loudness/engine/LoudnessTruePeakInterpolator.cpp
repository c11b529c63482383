/*
 * Oversamples audio by an integer factor with a windowed-sinc filter, split into one coefficient
 * row per phase. process raises per-channel peaks from interleaved frames, while interpolate
 * returns the upsampled signal. Both advance the same position and delay storage, so each call
 * continues from the samples before it.
 */
#include <ryx_loudness/engine/LoudnessTruePeakInterpolator.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
LoudnessTruePeakInterpolator::LoudnessTruePeakInterpolator(int f, unsigned channels)
    : factor(f)
    , delayLength((kTaps + f - 1) / f)
    , numChannels(channels)
{
    const double pi = 3.14159265358979323846;
    // Dense per-phase tables indexed by delay position; taps below 1e-6 stay zero.
    phaseCoefficients.assign((size_t)factor, std::vector<double>((size_t)delayLength, 0.0));
    for (int j = 0; j < kTaps; ++j)
    {
        const double m = j - 24;
        const double arg = m * pi / factor;
        // At the centre tap the quotient would be 0 / 0; its limit is 1.
        double c = std::abs(m) > 1e-6 ? std::sin(arg) / arg : 1.0;
        c *= 0.5 * (1.0 - std::cos(2.0 * pi * j / 48.0));
        // Tap 27 at factor 4 goes to phase 3, delay position 6. Phase 0 keeps just the centre tap
        // 24 with value 1, so it repeats the input 6 frames late.
        if (std::abs(c) > 1e-6)
            phaseCoefficients[(size_t)(j % factor)][(size_t)(j / factor)] = c;
    }
    delay.assign((size_t)channels * 2u * (size_t)delayLength, 0.0);
}

void LoudnessTruePeakInterpolator::process(const float* x, size_t frames, double divisor, double* peaks)
{
    const size_t d = (size_t)delayLength;
    for (size_t i = 0; i < frames; ++i)
    {
        for (unsigned ch = 0; ch < numChannels; ++ch)
        {
            double* line = delay.data() + (size_t)ch * 2u * d;
            const double sample = (double)(float)((double)x[i * numChannels + ch] / divisor);
            // Each sample is stored twice, delayLength apart, so the latest delayLength samples
            // can be read without wrapping. With delayLength 13 and position 2, reads run from
            // entry 15 down to 3.
            line[(size_t)position] = sample;
            line[(size_t)position + d] = sample;
            // Entry (position - k) mod d lies at position + d - k.
            const double* newest = line + (size_t)position + d;
            double peak = peaks[ch];
            for (int p = 0; p < factor; ++p)
            {
                const double* c = phaseCoefficients[(size_t)p].data();
                double acc = 0.0;
                for (size_t k = 0; k < d; ++k)
                    acc += c[k] * newest[-(std::ptrdiff_t)k];
                const double out = std::abs((double)(float)acc);
                // The caller's start value is only ever raised; a NaN fails the comparison and is
                // passed over.
                if (out > peak)
                    peak = out;
            }
            peaks[ch] = peak;
        }
        // Advances once per frame, after the channel loop, because the channels share it.
        if (++position == delayLength)
            position = 0;
    }
}

// Uses the first channel's line, so at least one channel is needed; 100 samples at factor 4 give
// 400 values in time order.
std::vector<float> LoudnessTruePeakInterpolator::interpolate(const std::vector<float>& mono)
{
    std::vector<float> out;
    const size_t d = (size_t)delayLength;
    for (float s : mono)
    {
        double* line = delay.data();
        line[(size_t)position] = s;
        line[(size_t)position + d] = s;
        const double* newest = line + (size_t)position + d;
        for (int p = 0; p < factor; ++p)
        {
            double acc = 0.0;
            for (size_t k = 0; k < d; ++k)
                acc += phaseCoefficients[(size_t)p][k] * newest[-(std::ptrdiff_t)k];
            out.push_back((float)acc);
        }
        if (++position == delayLength)
            position = 0;
    }
    return out;
}

} // namespace ryx
