#include <ryx_loudness/engine/meter/LoudnessTruePeakInterpolator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ryx
{
namespace
{
/** True when none of the n doubles is infinite or NaN (all exponent bits set): the lanes
    collect the exponent tests side by side, so the loop runs in vector registers. */
bool allFinite(const double* v, size_t n) noexcept
{
    constexpr std::uint64_t exponent = 0x7ff0000000000000ull;
    constexpr size_t lanes = 4;
    std::uint64_t special[lanes] = {};
    size_t i = 0;
    for (; i + lanes <= n; i += lanes)
        for (size_t l = 0; l < lanes; ++l)
        {
            std::uint64_t bits;
            std::memcpy(&bits, v + i + l, sizeof bits);
            special[l] |= (bits & exponent) == exponent ? 1u : 0u;
        }
    for (; i < n; ++i)
    {
        std::uint64_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        special[0] |= (bits & exponent) == exponent ? 1u : 0u;
    }
    return (special[0] | special[1] | special[2] | special[3]) == 0;
}
} // namespace

LoudnessTruePeakInterpolator::LoudnessTruePeakInterpolator(int f, unsigned channels, bool avx2)
    : factor(f)
    , useAvx2(avx2 && truePeakHasAvx2())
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
    // A sub-filter without taps only ever outputs zeros, which never raise a peak.
    for (const Phase& phase : phases)
        if (!phase.index.empty())
            taps.push_back(Taps{phase.index.data(), phase.coefficient.data(), phase.index.size()});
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
    return allFinite(line.data(), historyLength + n);
}

void LoudnessTruePeakInterpolator::storeHistory(unsigned ch, size_t n)
{
    const double* newest = line.data() + n;
    std::copy(newest, newest + historyLength, history.begin() + (std::ptrdiff_t)(ch * historyLength));
}

namespace
{
/** Four doubles, and four floats, in vector registers (two SSE2 registers each where AVX is
    not available). */
using TruePeakLanes = double __attribute__((vector_size(32)));
using TruePeakFloatLanes = float __attribute__((vector_size(16)));
using TruePeakFloatBits = unsigned __attribute__((vector_size(16)));

/** Frames of one vector, and vectors interpolated side by side per sub-filter. */
constexpr size_t kTruePeakLanes = 4;
constexpr size_t kTruePeakGroup = 4;

/** Four doubles read from any alignment. */
using TruePeakUnalignedLanes = double __attribute__((vector_size(32), aligned(8), may_alias));

/** The larger of `peak` and the largest |output| (rounded to float) of the line's n frames over
    the given sub-filters. Every output sums its taps in order of their delay index; its first
    product stands for 0 + product, which can differ only in the sign of a zero, and the
    magnitude drops that. */
inline __attribute__((always_inline)) float truePeakScan(const double* frames, size_t n,
                                                         const LoudnessTruePeakInterpolator::Taps* phases,
                                                         size_t phaseCount, float peak) noexcept
{
    constexpr size_t step = kTruePeakLanes * kTruePeakGroup;
    const TruePeakFloatBits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    TruePeakFloatLanes best = {peak, peak, peak, peak};
    size_t i = 0;
    for (; i + step <= n; i += step)
        for (size_t p = 0; p < phaseCount; ++p)
        {
            const LoudnessTruePeakInterpolator::Taps& phase = phases[p];
            const double* at = frames + i;
            TruePeakLanes acc[kTruePeakGroup];
            {
                const double* x = at - phase.index[0];
                const double c = phase.coefficient[0];
                for (size_t g = 0; g < kTruePeakGroup; ++g)
                    acc[g] = c * *reinterpret_cast<const TruePeakUnalignedLanes*>(x + g * kTruePeakLanes);
            }
            for (size_t t = 1; t < phase.count; ++t)
            {
                const double* x = at - phase.index[t];
                const double c = phase.coefficient[t];
                for (size_t g = 0; g < kTruePeakGroup; ++g)
                    acc[g] =
                        acc[g] + c * *reinterpret_cast<const TruePeakUnalignedLanes*>(x + g * kTruePeakLanes);
            }
            for (size_t g = 0; g < kTruePeakGroup; ++g)
            {
                TruePeakFloatLanes out = __builtin_convertvector(acc[g], TruePeakFloatLanes);
                TruePeakFloatBits bits;
                std::memcpy(&bits, &out, sizeof bits);
                bits &= magnitude;
                std::memcpy(&out, &bits, sizeof out);
                best = out > best ? out : best;
            }
        }
    for (size_t l = 0; l < kTruePeakLanes; ++l)
        peak = best[l] > peak ? best[l] : peak;
    for (; i < n; ++i)
        for (size_t p = 0; p < phaseCount; ++p)
        {
            const LoudnessTruePeakInterpolator::Taps& phase = phases[p];
            double acc = phase.coefficient[0] * frames[(std::ptrdiff_t)i - phase.index[0]];
            for (size_t t = 1; t < phase.count; ++t)
                acc = acc + phase.coefficient[t] * frames[(std::ptrdiff_t)i - phase.index[t]];
            const float out = std::abs((float)acc);
            peak = out > peak ? out : peak;
        }
    return peak;
}

__attribute__((target("avx2"))) float truePeakScanAvx2(const double* frames, size_t n,
                                                       const LoudnessTruePeakInterpolator::Taps* phases,
                                                       size_t phaseCount, float peak) noexcept
{
    return truePeakScan(frames, n, phases, phaseCount, peak);
}

float truePeakScanPortable(const double* frames, size_t n, const LoudnessTruePeakInterpolator::Taps* phases,
                           size_t phaseCount, float peak) noexcept
{
    return truePeakScan(frames, n, phases, phaseCount, peak);
}

} // namespace

bool LoudnessTruePeakInterpolator::truePeakHasAvx2() noexcept
{
    static const bool has = __builtin_cpu_supports("avx2") != 0;
    return has;
}

double LoudnessTruePeakInterpolator::peakOfLine(size_t n, double peak) const
{
    // The outputs are rounded to float before they are compared, so their largest magnitude
    // is found among floats.
    const double* frames = line.data() + historyLength;
    const float found = useAvx2 ? truePeakScanAvx2(frames, n, taps.data(), taps.size(), 0.0f)
                                : truePeakScanPortable(frames, n, taps.data(), taps.size(), 0.0f);
    return (double)found > peak ? (double)found : peak;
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
