#include <ryx_loudness/engine/meter/LoudnessTruePeakInterpolator.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

/** dst[i] := x[i * stride] as a double for i < n; true when none of the samples is infinite or
    NaN. Raises `largest` to the largest |x[i * stride]| (a NaN never replaces a value). Where
    the samples are contiguous, four at a time in vector registers. */
bool convertSamples(const float* x, size_t stride, size_t n, double* dst, float& largest) noexcept
{
    // A float is infinite or NaN exactly where the double it becomes is.
    constexpr std::uint32_t exponent = 0x7f800000u;
    std::uint32_t special = 0;
    float peak = largest;
    size_t i = 0;
#if defined(__SSE2__)
    if (stride == 1)
    {
        const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128i exponents = _mm_set1_epi32(static_cast<int>(exponent));
        __m128i specials = _mm_setzero_si128();
        // max(|v|, lane) keeps the lane unless |v| is strictly larger, as std::max(lane, |v|).
        __m128 lanes = _mm_setzero_ps();
        for (; i + 4 <= n; i += 4)
        {
            const __m128 v = _mm_loadu_ps(x + i);
            _mm_storeu_pd(dst + i, _mm_cvtps_pd(v));
            _mm_storeu_pd(dst + i + 2, _mm_cvtps_pd(_mm_movehl_ps(v, v)));
            specials = _mm_or_si128(
                specials, _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(v), exponents), exponents));
            lanes = _mm_max_ps(_mm_and_ps(v, magnitude), lanes);
        }
        special = _mm_movemask_epi8(specials) != 0 ? 1u : 0u;
        alignas(16) float lane[4];
        _mm_store_ps(lane, lanes);
        for (const float value : lane)
            peak = std::max(peak, value);
    }
#endif
    for (; i < n; ++i)
    {
        const float v = x[i * stride];
        std::uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        special |= (bits & exponent) == exponent ? 1u : 0u;
        dst[i] = (double)v;
        peak = std::max(peak, std::abs(v));
    }
    largest = peak;
    return special == 0;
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
    // A sub-filter without taps only ever outputs zeros, which never raise a peak. Those with
    // taps at more than half of the delay indices share one sweep (up to kSweptPhases of them);
    // the others run by their sparse taps.
    std::vector<const Phase*> swept, sparse;
    for (const Phase& phase : phases)
        if (!phase.index.empty())
            (2 * phase.index.size() > (size_t)delayLength && swept.size() < kSweptPhases ? swept : sparse)
                .push_back(&phase);
    for (const auto* group : {&swept, &sparse})
        for (const Phase* phase : *group)
            taps.push_back(Taps{phase->index.data(), phase->coefficient.data(), phase->index.size()});
    size_t first = 0, span = 0;
    if (!swept.empty())
    {
        first = (size_t)delayLength;
        size_t last = 0;
        for (const Phase* phase : swept)
        {
            first = std::min(first, (size_t)phase->index.front());
            last = std::max(last, (size_t)phase->index.back());
        }
        span = last - first + 1;
        sweepCoefficients.assign(span * swept.size(), 0.0);
        for (size_t p = 0; p < swept.size(); ++p)
            for (size_t t = 0; t < swept[p]->index.size(); ++t)
                sweepCoefficients[((size_t)swept[p]->index[t] - first) * swept.size() + p] =
                    swept[p]->coefficient[t];
    }
    sweep = Sweep{sweepCoefficients.data(),   first,        span, taps.data(), swept.size(),
                  taps.data() + swept.size(), sparse.size()};
    history.assign((size_t)channels * historyLength, 0.0);
    historyFinite.assign(channels, 1);
    line.assign(historyLength + kBlockFrames, 0.0);
}

bool LoudnessTruePeakInterpolator::loadLine(unsigned ch, const float* x, size_t stride, size_t n,
                                            double divisor, float* samplePeak)
{
    const double* kept = history.data() + (size_t)ch * historyLength;
    std::copy(kept, kept + historyLength, line.begin());
    double* dst = line.data() + historyLength;
    float largest = samplePeak != nullptr ? *samplePeak : 0.0f;
    bool fresh;
    if (divisor == 1.0)
        fresh = convertSamples(x, stride, n, dst, largest);
    else
    {
        for (size_t i = 0; i < n; ++i)
        {
            dst[i] = (double)(float)((double)x[i * stride] / divisor);
            largest = std::max(largest, std::abs(x[i * stride]));
        }
        fresh = allFinite(dst, n);
    }
    if (samplePeak != nullptr)
        *samplePeak = largest;
    return historyFinite[ch] != 0 && fresh;
}

void LoudnessTruePeakInterpolator::storeHistory(unsigned ch, size_t n, bool lineFinite)
{
    const double* newest = line.data() + n;
    std::copy(newest, newest + historyLength, history.begin() + (std::ptrdiff_t)(ch * historyLength));
    historyFinite[ch] = lineFinite || allFinite(newest, historyLength) ? 1 : 0;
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

/** Lane by lane the larger of `best` and |outputs| rounded to float. */
inline __attribute__((always_inline)) TruePeakFloatLanes largerMagnitudes(TruePeakFloatLanes best,
                                                                          TruePeakLanes outputs) noexcept
{
    const TruePeakFloatBits magnitude = {0x7fffffffu, 0x7fffffffu, 0x7fffffffu, 0x7fffffffu};
    TruePeakFloatLanes out = __builtin_convertvector(outputs, TruePeakFloatLanes);
    TruePeakFloatBits bits;
    std::memcpy(&bits, &out, sizeof bits);
    bits &= magnitude;
    std::memcpy(&out, &bits, sizeof out);
    return out > best ? out : best;
}

/** The larger of `peak` and the largest |output| (rounded to float) of the line's n frames over
    the given sub-filters. Every output sums its taps in order of their delay index; its first
    product stands for 0 + product, which can differ only in the sign of a zero, and the
    magnitude drops that. */
inline __attribute__((always_inline)) float truePeakScan(const double* frames, size_t n,
                                                         const LoudnessTruePeakInterpolator::Taps* phases,
                                                         size_t phaseCount, float peak) noexcept
{
    constexpr size_t step = kTruePeakLanes * kTruePeakGroup;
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
                best = largerMagnitudes(best, acc[g]);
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

/** Vectors interpolated side by side per swept sub-filter: with three sub-filters, three (so
    that the sums of all of them stay in registers). */
template <size_t P> constexpr size_t kTruePeakSweepGroup = P >= 3 ? 3 : kTruePeakGroup;

/** The larger of `peak` and the largest |output| (rounded to float) of the line's n frames
    (whole steps of the sweep) over P sub-filters that share one sweep of delay indices: coefficients
    holds, per delay index from `first` on (`span` of them), the P sub-filters' coefficients,
    zero where a sub-filter has no tap. Each frame vector is read once per delay index for all
    P sub-filters. For a finite line a zero tap adds a signed zero, which leaves every sum as the
    sparse taps give it but for the sign of a zero, and the magnitude drops that. */
template <size_t P>
inline __attribute__((always_inline)) float truePeakSweep(const double* frames, size_t n,
                                                          const double* coefficients, size_t first,
                                                          size_t span, float peak) noexcept
{
    constexpr size_t groups = kTruePeakSweepGroup<P>;
    constexpr size_t step = kTruePeakLanes * groups;
    TruePeakFloatLanes best = {peak, peak, peak, peak};
    for (size_t i = 0; i + step <= n; i += step)
    {
        TruePeakLanes acc[P][groups];
        {
            const double* x = frames + i - first;
            for (size_t g = 0; g < groups; ++g)
            {
                const TruePeakLanes v =
                    *reinterpret_cast<const TruePeakUnalignedLanes*>(x + g * kTruePeakLanes);
                for (size_t p = 0; p < P; ++p)
                    acc[p][g] = coefficients[p] * v;
            }
        }
        for (size_t d = 1; d < span; ++d)
        {
            const double* x = frames + i - first - d;
            const double* c = coefficients + d * P;
            for (size_t g = 0; g < groups; ++g)
            {
                const TruePeakLanes v =
                    *reinterpret_cast<const TruePeakUnalignedLanes*>(x + g * kTruePeakLanes);
                for (size_t p = 0; p < P; ++p)
                    acc[p][g] = acc[p][g] + c[p] * v;
            }
        }
        for (size_t p = 0; p < P; ++p)
            for (size_t g = 0; g < groups; ++g)
                best = largerMagnitudes(best, acc[p][g]);
    }
    for (size_t l = 0; l < kTruePeakLanes; ++l)
        peak = best[l] > peak ? best[l] : peak;
    return peak;
}

/** The peak of the line's n frames: the swept sub-filters over the whole steps of the sweep,
    the rest of their frames and the other sub-filters by their sparse taps. */
inline __attribute__((always_inline)) float truePeakOfLine(const double* frames, size_t n,
                                                           const LoudnessTruePeakInterpolator::Sweep& sweep,
                                                           float peak) noexcept
{
    const double* c = sweep.coefficients;
    size_t whole = 0;
    switch (sweep.phaseCount)
    {
        case 1:
            whole = n - n % (kTruePeakLanes * kTruePeakSweepGroup<1>);
            peak = truePeakSweep<1>(frames, whole, c, sweep.first, sweep.span, peak);
            break;
        case 2:
            whole = n - n % (kTruePeakLanes * kTruePeakSweepGroup<2>);
            peak = truePeakSweep<2>(frames, whole, c, sweep.first, sweep.span, peak);
            break;
        case 3:
            whole = n - n % (kTruePeakLanes * kTruePeakSweepGroup<3>);
            peak = truePeakSweep<3>(frames, whole, c, sweep.first, sweep.span, peak);
            break;
        default:
            break;
    }
    peak = truePeakScan(frames + whole, n - whole, sweep.swept, sweep.phaseCount, peak);
    return truePeakScan(frames, n, sweep.others, sweep.otherCount, peak);
}

__attribute__((target("avx2"))) float truePeakOfLineAvx2(const double* frames, size_t n,
                                                         const LoudnessTruePeakInterpolator::Sweep& sweep,
                                                         float peak) noexcept
{
    return truePeakOfLine(frames, n, sweep, peak);
}

float truePeakOfLinePortable(const double* frames, size_t n, const LoudnessTruePeakInterpolator::Sweep& sweep,
                             float peak) noexcept
{
    return truePeakOfLine(frames, n, sweep, peak);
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
    const float found =
        useAvx2 ? truePeakOfLineAvx2(frames, n, sweep, 0.0f) : truePeakOfLinePortable(frames, n, sweep, 0.0f);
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

void LoudnessTruePeakInterpolator::process(const float* x, size_t frames, double divisor, double* peaks,
                                           float* samplePeaks)
{
    for (size_t done = 0; done < frames; done += kBlockFrames)
    {
        const size_t n = std::min(kBlockFrames, frames - done);
        const float* block = x + done * numChannels;
        for (unsigned ch = 0; ch < numChannels; ++ch)
        {
            const bool finite = loadLine(ch, block + ch, numChannels, n, divisor,
                                         samplePeaks != nullptr ? samplePeaks + ch : nullptr);
            if (finite)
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
            storeHistory(ch, n, finite);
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
        const bool finite = loadLine(0, mono.data() + done, 1, n, 1.0);
        for (size_t i = 0; i < n; ++i)
            for (int p = 0; p < factor; ++p)
                out.push_back((float)denseOutput(historyLength + i, p));
        storeHistory(0, n, finite);
    }
    return out;
}

} // namespace ryx
