#include <ryx_loudness/engine/meter/LoudnessTruePeakInterpolator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ryx
{
namespace
{
/** Running maxima kept side by side over the outputs of a block. */
constexpr size_t kLanes = 8;

bool isFinite(double v) noexcept
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (bits & 0x7ff0000000000000ull) != 0x7ff0000000000000ull;
}
} // namespace

LoudnessTruePeakInterpolator::LoudnessTruePeakInterpolator(int f, unsigned channels)
    : factor(f)
    , delayLength((kTaps + f - 1) / f)
    , numChannels(channels)
    , historyLength((size_t)delayLength - 1)
{
    const double pi = 3.14159265358979323846;
    // Per-phase tables indexed by delay position; taps below 1e-6 stay zero.
    phaseCoefficients.assign((size_t)factor, std::vector<double>((size_t)delayLength, 0.0));
    for (int j = 0; j < kTaps; ++j)
    {
        const double m = j - 24;
        const double arg = m * pi / factor;
        double c = std::abs(m) > 1e-6 ? std::sin(arg) / arg : 1.0;
        c *= 0.5 * (1.0 - std::cos(2.0 * pi * j / 48.0));
        if (std::abs(c) > 1e-6)
            phaseCoefficients[(size_t)(j % factor)][(size_t)(j / factor)] = c;
    }
    phases.resize((size_t)factor);
    for (size_t p = 0; p < phases.size(); ++p)
        for (int k = 0; k < delayLength; ++k)
            if (const double c = phaseCoefficients[p][(size_t)k]; c != 0.0)
            {
                phases[p].index.push_back(k);
                phases[p].coefficient.push_back(c);
            }
    history.assign((size_t)channels * historyLength, 0.0);
    line.assign(historyLength + kBlockFrames, 0.0);
}

bool LoudnessTruePeakInterpolator::loadLine(unsigned ch, const float* x, size_t stride, size_t n,
                                            double divisor)
{
    const double* kept = history.data() + (size_t)ch * historyLength;
    std::copy(kept, kept + historyLength, line.begin());
    double* dst = line.data() + historyLength;
    if (divisor == 1.0)
        for (size_t i = 0; i < n; ++i)
            dst[i] = (double)x[i * stride];
    else
        for (size_t i = 0; i < n; ++i)
            dst[i] = (double)(float)((double)x[i * stride] / divisor);
    bool finite = true;
    for (size_t i = 0; i < historyLength + n; ++i)
        finite &= isFinite(line[i]);
    return finite;
}

void LoudnessTruePeakInterpolator::storeHistory(unsigned ch, size_t n)
{
    const double* newest = line.data() + n;
    std::copy(newest, newest + historyLength, history.begin() + (std::ptrdiff_t)(ch * historyLength));
}

double LoudnessTruePeakInterpolator::peakOfLine(size_t n, double peak) const
{
    // Per sub-filter, every output of the block is summed tap by tap in delay-index order; the
    // loops over the block are independent sums that run in vector registers.
    const double* frames = line.data() + historyLength;
    double acc[kBlockFrames];
    double laneMax[kLanes] = {};
    for (const Phase& phase : phases)
    {
        const size_t taps = phase.index.size();
        const int* index = phase.index.data();
        const double* coefficient = phase.coefficient.data();
        std::fill(acc, acc + n, 0.0);
        size_t t = 0;
        for (; t + 4 <= taps; t += 4)
        {
            const double c0 = coefficient[t], c1 = coefficient[t + 1];
            const double c2 = coefficient[t + 2], c3 = coefficient[t + 3];
            const double* x0 = frames - index[t];
            const double* x1 = frames - index[t + 1];
            const double* x2 = frames - index[t + 2];
            const double* x3 = frames - index[t + 3];
            for (size_t i = 0; i < n; ++i)
                acc[i] = (((acc[i] + c0 * x0[i]) + c1 * x1[i]) + c2 * x2[i]) + c3 * x3[i];
        }
        for (; t < taps; ++t)
        {
            const double c = coefficient[t];
            const double* x = frames - index[t];
            for (size_t i = 0; i < n; ++i)
                acc[i] += c * x[i];
        }
        for (size_t i = 0; i < n; ++i)
            acc[i] = std::abs((double)(float)acc[i]);
        size_t i = 0;
        for (; i + kLanes <= n; i += kLanes)
            for (size_t j = 0; j < kLanes; ++j)
                laneMax[j] = acc[i + j] > laneMax[j] ? acc[i + j] : laneMax[j];
        for (; i < n; ++i)
            laneMax[0] = acc[i] > laneMax[0] ? acc[i] : laneMax[0];
    }
    for (double m : laneMax)
        if (m > peak)
            peak = m;
    return peak;
}

double LoudnessTruePeakInterpolator::denseOutput(size_t at, int p) const
{
    const double* c = phaseCoefficients[(size_t)p].data();
    const double* newest = line.data() + at;
    double acc = 0.0;
    for (size_t k = 0; k < (size_t)delayLength; ++k)
        acc += c[k] * newest[-(std::ptrdiff_t)k];
    return acc;
}

void LoudnessTruePeakInterpolator::process(const float* x, size_t frames, double divisor, double* peaks)
{
    for (size_t done = 0; done < frames; done += kBlockFrames)
    {
        const size_t n = std::min(kBlockFrames, frames - done);
        const float* block = x + done * numChannels;
        for (unsigned ch = 0; ch < numChannels; ++ch)
        {
            if (loadLine(ch, block + ch, numChannels, n, divisor))
                peaks[ch] = peakOfLine(n, peaks[ch]);
            else
            {
                double peak = peaks[ch];
                for (size_t i = 0; i < n; ++i)
                    for (int p = 0; p < factor; ++p)
                    {
                        const double out = std::abs((double)(float)denseOutput(historyLength + i, p));
                        if (out > peak)
                            peak = out;
                    }
                peaks[ch] = peak;
            }
            storeHistory(ch, n);
        }
    }
}

std::vector<float> LoudnessTruePeakInterpolator::interpolate(const std::vector<float>& mono)
{
    std::vector<float> out;
    out.reserve(mono.size() * (size_t)factor);
    for (size_t done = 0; done < mono.size(); done += kBlockFrames)
    {
        const size_t n = std::min(kBlockFrames, mono.size() - done);
        loadLine(0, mono.data() + done, 1, n, 1.0);
        for (size_t i = 0; i < n; ++i)
            for (int p = 0; p < factor; ++p)
                out.push_back((float)denseOutput(historyLength + i, p));
        storeHistory(0, n);
    }
    return out;
}

} // namespace ryx
