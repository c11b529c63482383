#include <ryx_loudness/engine/dynamics/LimiterStageContext.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterColumnRing.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>
#include <ryx_loudness/framework/PluginVectorTargets.h>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if RYX_HAS_AVX2_FUNCTIONS
#include <immintrin.h>
#endif

namespace ryx
{
void LimiterSlidingMax::reserve(int capacity)
{
    ring.assign(static_cast<size_t>(std::max(capacity, 1)), Entry{0.0f, 0});
    restart(1);
}

void LimiterSlidingMax::restart(int newLength)
{
    const int wanted = std::max(newLength, 1);
    if (static_cast<size_t>(wanted) > ring.size())
        ring.resize(static_cast<size_t>(wanted), Entry{0.0f, 0});
    length = static_cast<uint32_t>(wanted);
    head = 0;
    count = 0;
    counter = 0;
}

void LimiterSlidingMax::push(float value) noexcept
{
    const int capacity = static_cast<int>(ring.size());
    if (capacity == 0)
        return;
    // Ring positions wrap by one subtraction: head and count stay below the capacity.
    const auto at = [capacity](int position) noexcept
    { return position >= capacity ? position - capacity : position; };
    ++counter;
    while (count > 0 && value >= ring[static_cast<size_t>(at(head + count - 1))].value)
        --count;
    if (count == capacity)
    {
        head = at(head + 1);
        --count;
    }
    ring[static_cast<size_t>(at(head + count))] = Entry{value, counter};
    ++count;
    while (count > 0 && counter - ring[static_cast<size_t>(head)].index >= length)
    {
        head = at(head + 1);
        --count;
    }
}

float LimiterSlidingMax::getPeak() const noexcept
{
    return count > 0 ? ring[static_cast<size_t>(head)].value : -std::numeric_limits<float>::infinity();
}

void LimiterStageContext::reset(int windowCapacity)
{
    *this = LimiterStageContext{};
    window.reserve(windowCapacity);
    const auto capacity = static_cast<size_t>(std::max(windowCapacity, 1));
    for (std::vector<float>* scratch : {&levels, &fallbackLevels, &stepPeaks})
        scratch->reserve(capacity);
}

void LimiterStageContext::beginChannel() noexcept
{
    minimumMargin = 0.0f;
    bestSlope = std::numeric_limits<float>::infinity();
}

bool isLimiterPeakStage(int type) noexcept
{
    return LoudnessTransferCurve::usesDbfsRangeSet(type);
}

namespace
{

/** Whole hops in `samples`, at least one. */
int hopsOf(float samples, int hop) noexcept
{
    const float hops = samples / static_cast<float>(hop);
    if (!(hops >= 1.0f))
        return 1;
    if (hops >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(hops);
}

/** `scratch` holding at least `count` values. */
float* scratchFor(std::vector<float>& scratch, int count)
{
    if (scratch.size() < static_cast<size_t>(count))
        scratch.resize(static_cast<size_t>(count));
    return scratch.data();
}

/** The levels of `count` rows from `readRow` on: with the sidechain, peak stages read the source
    value and loudness stages the detector value, each falling back to the other where it is
    infinite. Without the sidechain they are the ring's own span where it has one, else a copy
    in the context's scratch. */
const float* readLevels(LimiterStageContext& c, int rows, int readRow, int count, bool peakStage,
                        bool sidechain)
{
    const int first = sidechain && peakStage ? 1 : 0;
    if (rows > 0 && !sidechain)
        if (const float* span = c.ring->findRows(readRow, count, c.type, c.channel, first))
            return span;
    float* out = scratchFor(c.levels, count);
    if (rows <= 0)
    {
        std::fill(out, out + count, kNoLevel);
        return out;
    }
    c.ring->readRows(readRow, count, c.type, c.channel, first, out);
    if (!sidechain)
        return out;
    float* other = scratchFor(c.fallbackLevels, count);
    c.ring->readRows(readRow, count, c.type, c.channel, 1 - first, other);
    for (int k = 0; k < count; ++k)
        if (std::isinf(out[k]))
            out[k] = other[k];
    return out;
}

/** Peaks of the `steps` windows of `length` + 1 levels starting at levels[0], levels[1], ...
    (levels holds length + steps values), for windows that share no level (steps - 1 > length).
    A peak only enters the margin limit - (peak + gain), which is the same for +0 and -0, so
    which of two equal levels a window keeps does not matter and the rows may be compared in any
    order. */
void separatePeaks(LimiterStageContext& c, const float* levels, int length, int steps, float* peaks)
{
    constexpr int shortWindow = 8;
    if (length + 1 <= shortWindow)
    {
        for (int i = 0; i < steps; ++i)
            peaks[i] = limiterPeakOf(levels + i, length + 1);
        return;
    }
    c.window.restart(length + 1);
    for (int i = 0; i < length; ++i)
        c.window.push(levels[i]);
    for (int i = 0; i < steps; ++i)
    {
        c.window.push(levels[i + length]);
        peaks[i] = c.window.getPeak();
    }
}

/** The lowest of `best` and the slopes (limit - (peaks[i] + gain)) / max(i x hop, hop) of the
    steps i, as a scan from step 0 that lets a slope replace the lowest so far only when it is
    lower (an undefined slope never does, and of two equal ones the first stays). */
float steepestSlopeInOrder(const float* peaks, int steps, float limit, float gain, float hopLength,
                           float best) noexcept
{
    float distance = 0.0f;
    for (int i = 0; i < steps; ++i)
    {
        const float slope = (limit - (peaks[i] + gain)) / std::max(distance, hopLength);
        if (slope < best)
            best = slope;
        distance += hopLength;
    }
    return best;
}

/** steepestSlopeInOrder, four steps side by side. The lanes keep their own lowest slopes by the
    same rule and the lowest of them is the scan's: only a zero, whose sign the order of equal
    values could change, is taken from the scan in order. */
float steepestSlope(const float* peaks, int steps, float limit, float gain, float hopLength,
                    float best) noexcept
{
#if defined(__SSE2__)
    constexpr int lanes = 4;
    // Step distances i x hop are whole numbers of samples, exact in float up to 2^24.
    if (steps < 2 * lanes || static_cast<float>(steps) * hopLength >= 16777216.0f)
        return steepestSlopeInOrder(peaks, steps, limit, gain, hopLength, best);
    const __m128 limits = _mm_set1_ps(limit);
    const __m128 gains = _mm_set1_ps(gain);
    const __m128 hops = _mm_set1_ps(hopLength);
    const __m128 advance = _mm_set1_ps(static_cast<float>(lanes));
    __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
    __m128 lowest = _mm_set1_ps(best);
    int i = 0;
    for (; i + lanes <= steps; i += lanes)
    {
        const __m128 margin = _mm_sub_ps(limits, _mm_add_ps(_mm_loadu_ps(peaks + i), gains));
        // max(distance, hop) and min(slope, lowest) as the scalar forms compare: the second
        // operand wins unless the first is strictly larger (smaller).
        const __m128 distance = _mm_max_ps(_mm_mul_ps(index, hops), hops);
        lowest = _mm_min_ps(_mm_div_ps(margin, distance), lowest);
        index = _mm_add_ps(index, advance);
    }
    alignas(16) float lane[lanes];
    _mm_store_ps(lane, lowest);
    float found = best;
    for (const float value : lane)
        if (value < found)
            found = value;
    float distance = static_cast<float>(i) * hopLength;
    for (; i < steps; ++i)
    {
        const float slope = (limit - (peaks[i] + gain)) / std::max(distance, hopLength);
        if (slope < found)
            found = slope;
        distance += hopLength;
    }
    if (found == 0.0f)
        return steepestSlopeInOrder(peaks, steps, limit, gain, hopLength, best);
    return found;
#else
    return steepestSlopeInOrder(peaks, steps, limit, gain, hopLength, best);
#endif
}

#if defined(__SSE2__)
/** Each lane's value, NaN replaced by -inf (a NaN level never raises a peak). */
inline __m128 limiterLevelsOf(const float* levels) noexcept
{
    const __m128 v = _mm_loadu_ps(levels);
    const __m128 number = _mm_cmpeq_ps(v, v);
    return _mm_or_ps(_mm_and_ps(number, v), _mm_andnot_ps(number, _mm_set1_ps(kNoLevel)));
}

/** The lanes moved by `Lanes` places toward lane 0 (TowardsFirst) or toward lane 3, the lanes
    left empty holding -inf. */
template <int Lanes, bool TowardsFirst> inline __m128 limiterShiftedLanes(__m128 v) noexcept
{
    const __m128i bits = _mm_castps_si128(v);
    const __m128i fill = _mm_castps_si128(_mm_set1_ps(kNoLevel));
    if constexpr (TowardsFirst)
        return _mm_castsi128_ps(
            _mm_or_si128(_mm_srli_si128(bits, 4 * Lanes), _mm_slli_si128(fill, 16 - 4 * Lanes)));
    else
        return _mm_castsi128_ps(
            _mm_or_si128(_mm_slli_si128(bits, 4 * Lanes), _mm_srli_si128(fill, 16 - 4 * Lanes)));
}

/** Lane i: the largest of lanes i .. 3 (TowardsFirst: the suffix peaks) or of lanes 0 .. i. */
template <bool TowardsFirst> inline __m128 limiterRunningPeaks(__m128 v) noexcept
{
    v = _mm_max_ps(v, limiterShiftedLanes<1, TowardsFirst>(v));
    return _mm_max_ps(v, limiterShiftedLanes<2, TowardsFirst>(v));
}
#endif

/** The step peaks of overlapping windows (the largest of the older edge, the common rows and
    the newer edge of each attack step) into peaks[0 .. attackHops), in order. */
/** The peak of the rows every attack step's window takes (rows a - 1 .. n). */
inline float commonPeakOf(const float* levels, int lookaheadHops, int attackHops) noexcept
{
    return limiterPeakOf(levels + attackHops - 1, lookaheadHops - attackHops + 2);
}

/** The older edges of steps k down to 0, step by step from `carry`, the older edge of step
    k + 1: step i takes rows i .. a - 2. */
inline void olderEdgesFrom(const float* levels, int k, float carry, float* peaks) noexcept
{
    for (; k >= 0; --k)
    {
        carry = std::max(carry, levels[k]);
        peaks[k] = carry;
    }
}

/** The peaks of steps i to a - 1 (their older edges in peaks[]), step by step from `newest`,
    the newer edge of step i - 1: step i's newer edge takes rows n + 1 .. n + i. Nonzero where a
    peak is zero. */
inline int newerEdgesFrom(const float* levels, int lookaheadHops, int attackHops, int i, float newest,
                          float common, float* peaks) noexcept
{
    int zeros = 0;
    for (; i < attackHops; ++i)
    {
        if (i > 0)
            newest = std::max(newest, levels[lookaheadHops + i]);
        peaks[i] = std::max(std::max(peaks[i], common), newest);
        zeros |= peaks[i] == 0.0f ? 1 : 0;
    }
    return zeros;
}

void overlappingPeaksInOrder(const float* levels, int lookaheadHops, int attackHops, float* peaks) noexcept
{
    peaks[attackHops - 1] = kNoLevel;
    olderEdgesFrom(levels, attackHops - 2, kNoLevel, peaks);
    newerEdgesFrom(levels, lookaheadHops, attackHops, 0, kNoLevel,
                   commonPeakOf(levels, lookaheadHops, attackHops), peaks);
}

/** overlappingPeaksInOrder, four steps at a time in vector registers. Returns false where it cannot give
   exactly the values of the scan in order: without vector registers, and when a peak is zero, whose sign the
   order of equal values could change. */
bool overlappingPeaks(const float* levels, int lookaheadHops, int attackHops, float* peaks) noexcept
{
#if defined(__SSE2__)
    constexpr int lanes = 4;
    const __m128 none = _mm_set1_ps(kNoLevel);

    // Older edges backwards: step i takes rows i .. a - 2, the last step none.
    peaks[attackHops - 1] = kNoLevel;
    float carry = kNoLevel;
    int g = attackHops - 1 - lanes;
    for (; g >= 0; g -= lanes)
    {
        const __m128 older =
            _mm_max_ps(limiterRunningPeaks<true>(limiterLevelsOf(levels + g)), _mm_set1_ps(carry));
        _mm_storeu_ps(peaks + g, older);
        carry = _mm_cvtss_f32(older);
    }
    olderEdgesFrom(levels, g + lanes - 1, carry, peaks);

    // Newer edges forwards: step i takes rows n + 1 .. n + i, step 0 none.
    const float common = commonPeakOf(levels, lookaheadHops, attackHops);
    const __m128 commons = _mm_set1_ps(common);
    const __m128 zero = _mm_setzero_ps();
    const __m128 firstLane = _mm_castsi128_ps(_mm_setr_epi32(-1, 0, 0, 0));
    __m128 newer = none;
    int zeros = 0;
    int i = 0;
    for (; i + lanes <= attackHops; i += lanes)
    {
        __m128 rows = limiterLevelsOf(levels + lookaheadHops + i);
        if (i == 0)
            rows = _mm_or_ps(_mm_and_ps(firstLane, none), _mm_andnot_ps(firstLane, rows));
        newer = _mm_max_ps(limiterRunningPeaks<false>(rows),
                           _mm_shuffle_ps(newer, newer, _MM_SHUFFLE(3, 3, 3, 3)));
        const __m128 peak = _mm_max_ps(_mm_max_ps(_mm_loadu_ps(peaks + i), commons), newer);
        zeros |= _mm_movemask_ps(_mm_cmpeq_ps(peak, zero));
        _mm_storeu_ps(peaks + i, peak);
    }
    alignas(16) float lane[lanes];
    _mm_store_ps(lane, newer);
    zeros |= newerEdgesFrom(levels, lookaheadHops, attackHops, i, lane[lanes - 1], common, peaks);
    return zeros == 0;
#else
    (void)levels, (void)lookaheadHops, (void)attackHops, (void)peaks;
    return false;
#endif
}
#if RYX_HAS_AVX2_FUNCTIONS
/** limiterLevelsOf for eight lanes. */
RYX_AVX2_FUNCTION inline __m256 limiterLevelsOf8(const float* levels) noexcept
{
    const __m256 v = _mm256_loadu_ps(levels);
    return _mm256_blendv_ps(_mm256_set1_ps(kNoLevel), v, _mm256_cmp_ps(v, v, _CMP_EQ_OQ));
}

/** limiterRunningPeaks for eight lanes: lane i the largest of lanes i .. 7 (TowardsFirst) or of
    lanes 0 .. i. */
template <bool TowardsFirst> RYX_AVX2_FUNCTION inline __m256 limiterRunningPeaks8(__m256 v) noexcept
{
    const __m256 none = _mm256_set1_ps(kNoLevel);
    if constexpr (TowardsFirst)
    {
        v = _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(1, 2, 3, 4, 5, 6, 7, 7)), none,
                               0x80));
        v = _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(2, 3, 4, 5, 6, 7, 7, 7)), none,
                               0xc0));
        return _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(4, 5, 6, 7, 7, 7, 7, 7)), none,
                               0xf0));
    }
    else
    {
        v = _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 0, 1, 2, 3, 4, 5, 6)), none,
                               0x01));
        v = _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 0, 0, 1, 2, 3, 4, 5)), none,
                               0x03));
        return _mm256_max_ps(
            v, _mm256_blend_ps(_mm256_permutevar8x32_ps(v, _mm256_setr_epi32(0, 0, 0, 0, 0, 1, 2, 3)), none,
                               0x0f));
    }
}

/** overlappingPeaks, eight steps at a time (the same values where it returns true). */
RYX_AVX2_FUNCTION bool overlappingPeaksAvx2(const float* levels, int lookaheadHops, int attackHops,
                                            float* peaks) noexcept
{
    constexpr int lanes = 8;
    const __m256 none = _mm256_set1_ps(kNoLevel);

    // Older edges backwards: step i takes rows i .. a - 2, the last step none.
    peaks[attackHops - 1] = kNoLevel;
    float carry = kNoLevel;
    int g = attackHops - 1 - lanes;
    for (; g >= 0; g -= lanes)
    {
        const __m256 older =
            _mm256_max_ps(limiterRunningPeaks8<true>(limiterLevelsOf8(levels + g)), _mm256_set1_ps(carry));
        _mm256_storeu_ps(peaks + g, older);
        carry = _mm256_cvtss_f32(older);
    }
    olderEdgesFrom(levels, g + lanes - 1, carry, peaks);

    // Newer edges forwards: step i takes rows n + 1 .. n + i, step 0 none.
    const float common = commonPeakOf(levels, lookaheadHops, attackHops);
    const __m256 commons = _mm256_set1_ps(common);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i last = _mm256_set1_epi32(lanes - 1);
    __m256 newer = none;
    int zeros = 0;
    int i = 0;
    for (; i + lanes <= attackHops; i += lanes)
    {
        __m256 rows = limiterLevelsOf8(levels + lookaheadHops + i);
        if (i == 0)
            rows = _mm256_blend_ps(rows, none, 0x01);
        newer = _mm256_max_ps(limiterRunningPeaks8<false>(rows), _mm256_permutevar8x32_ps(newer, last));
        const __m256 peak = _mm256_max_ps(_mm256_max_ps(_mm256_loadu_ps(peaks + i), commons), newer);
        zeros |= _mm256_movemask_ps(_mm256_cmp_ps(peak, zero, _CMP_EQ_OQ));
        _mm256_storeu_ps(peaks + i, peak);
    }
    alignas(32) float lane[lanes];
    _mm256_store_ps(lane, newer);
    zeros |= newerEdgesFrom(levels, lookaheadHops, attackHops, i, lane[lanes - 1], common, peaks);
    return zeros == 0;
}
#endif

/** The step peaks of overlapping windows, in vector registers where that gives exactly the
    values of the scan in order (AVX2 where the context allows it and the processor has it). */
void overlappingPeaksOf(const LimiterStageContext& c, const float* levels, int lookaheadHops, int attackHops,
                        float* peaks) noexcept
{
#if RYX_HAS_AVX2_FUNCTIONS
    if (c.wideVectors && pluginCpuHasAvx2())
    {
        if (!overlappingPeaksAvx2(levels, lookaheadHops, attackHops, peaks))
            overlappingPeaksInOrder(levels, lookaheadHops, attackHops, peaks);
        return;
    }
#endif
    (void)c;
    if (!overlappingPeaks(levels, lookaheadHops, attackHops, peaks))
        overlappingPeaksInOrder(levels, lookaheadHops, attackHops, peaks);
}
} // namespace

bool planLookaheadGain(LimiterStageContext& context, float& targetGain, int hop, bool sidechain) noexcept
{
    targetGain += context.ceiling - context.threshold;
    const float limit = context.ceiling - limiterCeilingHeadroomDb;

    hop = std::max(hop, 1);
    const int rows = context.ring != nullptr ? context.ring->getRowCount() : 0;
    int lookaheadHops = hopsOf(context.lookahead, hop);
    int attackHops = hopsOf(context.attack, hop);
    // Rows read row .. read row + n + a - 1 are scanned. Beyond the ring's rows the index would
    // wrap onto hops already output, whose levels say nothing about what is coming.
    // A ring of one row (no budgets) holds only the hop being output.
    lookaheadHops = std::min(lookaheadHops, std::max(rows - 1, 1));
    attackHops = std::min(attackHops, std::max(rows - lookaheadHops, 1));

    const bool peakStage = isLimiterPeakStage(context.type);
    const int readRow = std::max(context.readRow, 0);

    const int scanned = lookaheadHops + attackHops;
    const float* levels = readLevels(context, rows, readRow, scanned, peakStage, sidechain);

    // Attack step i looks at the window of rows i .. i + n. With a single step no row leaves the
    // window, so its peak is the plain maximum of the n + 1 rows. When the windows overlap, all
    // of them hold the common rows a - 1 .. n, and window i adds the older rows i .. a - 2
    // before them and the newer rows n + 1 .. n + i after them: the peaks of the older edges
    // are taken first (backwards), those of the newer edges as the steps go on. Otherwise each
    // window's peak is taken on its own.
    const bool overlapping = attackHops > 1 && attackHops - 1 <= lookaheadHops;
    float* peaks = scratchFor(context.stepPeaks, attackHops);
    if (attackHops == 1)
        peaks[0] = limiterPeakOf(levels, scanned);
    else if (overlapping)
        overlappingPeaksOf(context, levels, lookaheadHops, attackHops, peaks);
    else
        separatePeaks(context, levels, lookaheadHops, attackHops, peaks);

    const float hopLength = static_cast<float>(hop);
    if (peakStage)
    {
        // A peak stage whose ceiling is already exceeded in its first window cuts at once.
        const float margin = limit - (peaks[0] + context.currentGain);
        if (margin < -limiterCeilingHeadroomDb)
        {
            context.minimumMargin = std::min(context.minimumMargin, margin);
            if (context.bestSlope > 0.0f)
                context.bestSlope = 0.0f;
            return true;
        }
    }
    // Step i may take i hops (at least one) to reach its margin; the steepest fall wins.
    const float before = context.bestSlope;
    const float best = steepestSlope(peaks, attackHops, limit, context.currentGain, hopLength, before);
    context.bestSlope = best;
    return best < before && best < 0.0f;
}

} // namespace ryx
