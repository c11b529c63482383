/*
 * Filters interleaved audio into a ring of weighted samples and derives window loudness, gated
 * integrated loudness, loudness range and peaks from it. A hop is cut where a 100 ms step ends:
 * each piece is filtered at the write position, its squares go to chunk energies and running sums,
 * and only then does the position move. A completed step stores its gating block before the ring
 * wraps. Window reads use a running sum if given one, else chunk energies plus the ring. Two mono
 * states at the same position can be fed side by side.
 */
#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <ryx_loudness/contour/LoudnessContourIIR.h>
#include <ryx_loudness/engine/meter/LoudnessTruePeakInterpolator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <new>

namespace ryx
{
namespace
{
constexpr double kNegInf = -std::numeric_limits<double>::infinity();
// Position in this array is the weighting index: 0 K, 1 ECMA-418, 2 ITU-R 468, 3 A, 4 C.
// Reordering it would silently change which curve an index selects.
constexpr int kWeightingContourTypes[5] = {LOUDNESS_CONTOUR_K_WEIGHTING, LOUDNESS_CONTOUR_ECMA_418,
                                           LOUDNESS_CONTOUR_ITU_R_468, LOUDNESS_CONTOUR_A_WEIGHTING,
                                           LOUDNESS_CONTOUR_C_WEIGHTING};
// Slot after the five contours; `activeFilter` picks it when the state is unweighted, whatever the
// weighting index says.
constexpr size_t kPassThroughIndex = 5;

// The gated range from -70 to +30 LUFS cut into 1000 bins of 0.1 LU, kept as energies so that
// blocks can be sorted in without a logarithm. Bin 0 runs from -70.0 to -69.9 and counts as
// -69.95.
struct HistogramTables
{
    // Energy at the centre of each bin, which stands for every block counted there.
    double energy[1000];
    // Lower edge of each bin, with one more entry for the top of the last; entry 0 is also the
    // absolute gate at -70 LUFS.
    double boundary[1001];

    HistogramTables()
    {
        for (int i = 0; i < 1000; ++i)
            energy[i] = std::pow(10.0, ((double)i / 10.0 - 69.95 + 0.691) / 10.0);
        for (int i = 0; i <= 1000; ++i)
            boundary[i] = std::pow(10.0, ((double)i / 10.0 - 70.0 + 0.691) / 10.0);
    }
};

// The tables are built on the first call and shared by all states. A function-local static is
// initialised once even when several threads arrive together.
const HistogramTables& tables()
{
    static const HistogramTables t;
    return t;
}

// An energy of 1.0 gives -0.691 LUFS. Zero, negative and NaN energies fail the test and give -inf,
// so the logarithm never sees them.
double loudnessOf(double energy)
{
    return energy > 0.0 ? 10.0 * std::log10(energy) - 0.691 : kNegInf;
}
} // namespace

double LoudnessR128State::histogramBinEnergy(int bin)
{
    return tables().energy[bin];
}

double LoudnessR128State::histogramBoundary(int index)
{
    return tables().boundary[index];
}

// Binary search that keeps the wanted bin between `lo` and `hi` until they are neighbours. Values
// below the first edge end in bin 0 and values above the last in bin 999, so the result is a valid
// index. An energy at -22.95 LUFS lands in bin 470, which covers -23.0 to -22.9.
int LoudnessR128State::histogramBin(double x)
{
    const double* b = tables().boundary;
    int lo = 0, hi = 1000;
    while (hi - lo != 1)
    {
        const int mid = (lo + hi) / 2;
        if (b[mid] <= x)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// Does the allocation and filter set-up for a state and returns null for bad arguments, a contour
// that cannot be made or lack of memory. Once the argument checks have passed, a donor loses its
// buffers even if a later step fails.
std::unique_ptr<LoudnessR128State> LoudnessR128State::create(unsigned channels, unsigned rate, int mode,
                                                             int runningSumBlock, LoudnessR128State* donor,
                                                             bool windowSums)
{
    if (channels < 1 || channels > kMaxChannels || rate < kMinSampleRate || rate > kMaxSampleRate)
        return nullptr;
    // Momentary is the base mode; its 400 ms window is also the length of a gating block, so the
    // ring is at least that long.
    if ((mode & LOUDNESS_R128_MODE_MOMENTARY) != LOUDNESS_R128_MODE_MOMENTARY)
        return nullptr;
    try
    {
        std::unique_ptr<LoudnessR128State> st(new LoudnessR128State());
        if (donor != nullptr)
        {
            // Only memory is taken over. The ring and chunk energies are zeroed below, and the
            // sums are either reset to the new size or replaced by empty ones.
            st->ring = std::move(donor->ring);
            st->chunkEnergy = std::move(donor->chunkEnergy);
            st->gatingSum = std::move(donor->gatingSum);
            st->momentarySum = std::move(donor->momentarySum);
            st->shortTermSum = std::move(donor->shortTermSum);
        }
        st->mode = mode;
        st->numChannels = channels;
        st->sampleRate = rate;

        // Default layouts by channel count: four channels are left, right and the two surrounds,
        // and five add the centre. In the other case the fourth of six is left out as LFE, and
        // channels past the sixth stay unused until `setChannel` gives them a code.
        st->channelCodes.assign(channels, 0);
        if (channels == 4)
            st->channelCodes = {1, 2, 4, 5};
        else if (channels == 5)
            st->channelCodes = {1, 2, 3, 4, 5};
        else
        {
            static constexpr int defaults[6] = {1, 2, 3, 0, 4, 5};
            for (unsigned i = 0; i < channels && i < 6; ++i)
                st->channelCodes[i] = defaults[i];
        }
        st->channelWeights.resize(channels);
        for (unsigned i = 0; i < channels; ++i)
            st->channelWeights[i] = loudnessR128ChannelWeight(st->channelCodes[i]);
        st->samplePeak.assign(channels, 0.0);
        st->truePeak.assign(channels, 0.0);

        st->windowMs = st->has(LOUDNESS_R128_MODE_SHORT_TERM) ? 3000 : 400;
        // Frames in a 100 ms step, rounded to nearest: 4800 at 48000 Hz, 1103 at 11025 Hz.
        st->b100 = (rate + 5) / 10;
        st->ringFrames = st->windowMs * rate / 1000;
        // The ring must hold whole steps, because `endBlock` wraps only when the write position
        // lands exactly on the end. At 11025 Hz, 3000 ms is 33075 frames, which is not a multiple
        // of 1103 and becomes 30 x 1103 = 33090.
        if (st->ringFrames % st->b100 != 0)
            st->ringFrames = (st->ringFrames / st->b100 + 1) * st->b100;
        st->ring.assignZeroed(st->ringFrames * channels);
        // Rounded up, so a shorter last chunk gets its own entry when the chunk length does not
        // divide the ring.
        st->chunkEnergy.assignZeroed((st->ringFrames + kChunkFrames - 1) / kChunkFrames * channels);

        st->runningSumBlock = runningSumBlock;
        st->windowSums = windowSums;
        // A block of 0 turns running sums off, and windows are then summed from the ring.
        // Otherwise the gating sum always exists, while the momentary and short-term sums depend
        // on `windowSums`.
        if (runningSumBlock != 0)
        {
            st->gatingSum.reset(4 * (int)st->b100, (int)channels);
            if (windowSums)
            {
                st->momentarySum.reset(4 * (int)st->b100, (int)channels);
                st->shortTermSum.reset(30 * (int)st->b100, (int)channels);
            }
            else
            {
                st->momentarySum = RunningSum();
                st->shortTermSum = RunningSum();
            }
        }
        else
        {
            st->gatingSum = RunningSum();
            st->momentarySum = RunningSum();
            st->shortTermSum = RunningSum();
        }

        st->filters[kPassThroughIndex] = std::make_unique<LoudnessContourPassthrough>();
        // All five contours are prepared now, so a later change of weighting index only selects
        // another filter and allocates nothing here.
        for (size_t i = 0; i < 5; ++i)
            st->filters[i] = LoudnessContourIIR::create(kWeightingContourTypes[i]);
        for (auto& filter : st->filters)
        {
            if (filter == nullptr)
                return nullptr;
            filter->prepare((int)channels, (float)rate, std::nullopt, nullptr, false);
        }

        if (st->has(LOUDNESS_R128_MODE_HISTOGRAM))
            st->histogram.assign(1000, 0u);

        // Oversampling is 4 below 96 kHz and 2 below 192 kHz. From 192 kHz on there is no
        // interpolator: the factor reads 0 and the true peaks stay at zero.
        if (rate < 192000)
            st->interpolator = std::make_unique<LoudnessTruePeakInterpolator>(rate < 96000 ? 4 : 2, channels);

        // The first block needs a full 400 ms. After it `endBlock` asks for 100 ms at a time, so
        // consecutive gating blocks overlap by three quarters.
        st->framesNeeded = 4 * (size_t)st->b100;
        st->writePos = 0;
        // Builds the shared tables here if no state has yet, rather than during the first feed or
        // read.
        tables();
        return st;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

LoudnessR128State::~LoudnessR128State() = default;

int LoudnessR128State::getTruePeakFactor() const
{
    return interpolator != nullptr ? interpolator->getFactor() : 0;
}

// An index outside 0 to 4 is ignored and the previous weighting stays, which keeps `activeFilter`
// inside the filter array.
void LoudnessR128State::setWeightingIndex(int index)
{
    if (index >= 0 && index < 5)
        weightingIndex = index;
}

// Stores the code together with its weight, since `meanSquare` reads both and they must agree.
// Energy already in the ring is not touched, so the new weight also applies to past frames that a
// later window covers.
int LoudnessR128State::setChannel(unsigned index, int code)
{
    if (index >= numChannels)
        return LOUDNESS_R128_ERROR_INVALID_CHANNEL_INDEX;
    // Dual mono counts one channel twice (weight 2.0), which has a meaning only when that channel
    // is the whole signal.
    if (code == LOUDNESS_R128_DUAL_MONO && (numChannels != 1 || index != 0))
    {
        std::fputs("EBUR128_DUAL_MONO only works with mono files!\n", stderr);
        return LOUDNESS_R128_ERROR_INVALID_CHANNEL_INDEX;
    }
    channelCodes[index] = code;
    channelWeights[index] = loudnessR128ChannelWeight(code);
    return LOUDNESS_R128_SUCCESS;
}

namespace
{
/** Per channel, the largest |x| over k interleaved frames of c channels (from 0): the same as a
    running maximum over each channel's samples (NaN never replaces a value), kept in eight lanes
    that each see one channel when c divides 8, so the loop runs in vector registers. */
void largestMagnitudes(const float* x, size_t k, unsigned c, float* out) noexcept
{
    constexpr size_t lanes = 8;
    std::fill(out, out + c, 0.0f);
    // With 3 channels a lane would see a different channel in each group of eight, so such counts
    // take the plain loop. With 2, lanes 0, 2, 4 and 6 hold the first channel.
    if (lanes % c != 0)
    {
        for (size_t i = 0; i < k; ++i)
            for (unsigned ch = 0; ch < c; ++ch)
                out[ch] = std::max(out[ch], std::abs(x[i * c + ch]));
        return;
    }
    float lane[lanes] = {};
    const size_t samples = k * c;
    size_t i = 0;
    for (; i + lanes <= samples; i += lanes)
        for (size_t l = 0; l < lanes; ++l)
            lane[l] = std::max(lane[l], std::abs(x[i + l]));
    // Lane l and sample i from here on (a multiple of the lanes) see channel l % c and i % c,
    // counted up without a division.
    for (size_t l = 0, ch = 0; l < lanes; ++l, ch = ch + 1 == c ? 0 : ch + 1)
        out[ch] = std::max(out[ch], lane[l]);
    // The fewer than eight samples left over. `i` is a multiple of eight and so of `c`, which is
    // why the channel can start at 0.
    for (size_t ch = 0; i < samples; ++i, ch = ch + 1 == c ? 0 : ch + 1)
        out[ch] = std::max(out[ch], std::abs(x[i]));
}
} // namespace

LoudnessContour& LoudnessR128State::activeFilter() const noexcept
{
    return passThrough ? *filters[kPassThroughIndex] : *filters[(size_t)weightingIndex];
}

// Raises the peaks of the current hop by one piece of it. It works on the unfiltered input, and
// the maximum is taken with the stored peak because `feed` may cut a hop into several pieces.
void LoudnessR128State::peakStep(const float* x, size_t k, double divisor)
{
    const unsigned c = numChannels;
    const bool samplePeaks = has(LOUDNESS_R128_MODE_SAMPLE_PEAK);
    std::array<float, kMaxChannels> largest;
    bool found = false;
    if (has(LOUDNESS_R128_MODE_TRUE_PEAK) && interpolator != nullptr)
    {
        // The interpolator finds the samples' largest magnitudes as it reads them.
        std::fill(largest.begin(), largest.begin() + c, 0.0f);
        interpolator->process(x, k, divisor, truePeak.data(), samplePeaks ? largest.data() : nullptr);
        found = samplePeaks;
    }
    if (samplePeaks)
    {
        if (!found)
            largestMagnitudes(x, k, c, largest.data());
        for (unsigned ch = 0; ch < c; ++ch)
            samplePeak[ch] = std::max(samplePeak[ch], (double)largest[ch] / divisor);
    }
}

// Handles one piece that must not pass the next step end; since the ring is a whole number of
// steps, the output then never runs over its end. The write position has not moved yet, and
// `addWeightedSquares` counts on that to find the chunk.
void LoudnessR128State::filterStep(const float* x, size_t k, double divisor)
{
    // The weighting filter runs first: its recursion waits on every sample, and the peak meters
    // after it, which do not depend on it, fill those waits.
    double* dst = ring.data() + writePos;
    activeFilter().processInterleaved(x, dst, (int)k, divisor);
    peakStep(x, k, divisor);
    addWeightedSquares(dst, k);
}

void LoudnessR128State::filterStepPair(LoudnessR128State& first, const float* x, LoudnessR128State& second,
                                       const float* y, size_t k, double divisor)
{
    double* const firstOut = first.ring.data() + first.writePos;
    double* const secondOut = second.ring.data() + second.writePos;
    LoudnessContour& firstFilter = first.activeFilter();
    LoudnessContour& secondFilter = second.activeFilter();
    // When the two filters cannot run as a pair, each processes its own hop, and the rest of the
    // step is the same either way.
    if (!firstFilter.processMonoPair(secondFilter, x, firstOut, y, secondOut, (int)k, divisor))
    {
        firstFilter.processInterleaved(x, firstOut, (int)k, divisor);
        secondFilter.processInterleaved(y, secondOut, (int)k, divisor);
    }
    first.peakStep(x, k, divisor);
    second.peakStep(y, k, divisor);
    addWeightedSquaresPair(first, firstOut, second, secondOut, k);
}

// Lists the running sums that take a channel's squares. The list has a fixed length of 3 in which
// single entries may be null, or length 0 when sums are off or the channel is unused, so that
// callers can skip its work.
size_t LoudnessR128State::weightedSums(unsigned channel, RunningSum* (&sums)[3]) noexcept
{
    sums[0] = momentarySumOrNull();
    sums[1] = has(LOUDNESS_R128_MODE_SHORT_TERM) ? shortTermSumOrNull() : nullptr;
    sums[2] = runningSumBlock != 0 && has(LOUDNESS_R128_MODE_INTEGRATED) ? &gatingSum : nullptr;
    return runningSumBlock != 0 && channelCodes[channel] != 0 ? 3 : 0;
}

namespace
{
/** Frames whose squares go to the running sums in one call. */
constexpr size_t kSquaresBlock = 256;

/** The squares of n weighted samples of N channels (samples[s], `stride` apart) into
    squares[s][0 .. n), each also added to the energy of its chunk (energies[s][chunk x stride]),
    frames counted from `frame`: a chunk restarts from zero at its first frame. The channels'
    sums run side by side. Without `Energies` only the squares. */
template <size_t N, bool Energies = true>
void chunkSquares(const double* const (&samples)[N], unsigned stride, size_t n, size_t frame,
                  double* const (&energies)[N], double* const (&squares)[N]) noexcept
{
    constexpr size_t chunkFrames = LoudnessR128State::kChunkFrames;
    if constexpr (!Energies)
    {
        (void)frame, (void)energies;
        for (size_t j = 0; j < n; ++j)
            for (size_t s = 0; s < N; ++s)
            {
                const double v = samples[s][j * stride];
                squares[s][j] = v * v;
            }
        return;
    }
    for (size_t i = 0; i < n;)
    {
        const size_t chunk = (frame + i) / chunkFrames;
        const size_t offset = (frame + i) % chunkFrames;
        // Stops at the chunk's end, so that one pass of the inner loop adds to a single chunk.
        const size_t m = std::min(n - i, chunkFrames - offset);
        double sum[N];
        // A chunk entered in the middle continues its stored sum. At its first frame the energy
        // from the previous lap of the ring is dropped.
        for (size_t s = 0; s < N; ++s)
            sum[s] = offset == 0 ? 0.0 : energies[s][chunk * stride];
        for (size_t j = i; j < i + m; ++j)
            for (size_t s = 0; s < N; ++s)
            {
                const double v = samples[s][j * stride];
                squares[s][j] = v * v;
                sum[s] += squares[s][j];
            }
        for (size_t s = 0; s < N; ++s)
            energies[s][chunk * stride] = sum[s];
        i += m;
    }
}

/** chunkSquares with the chunk energies (`energies`) or only the squares. */
template <size_t N>
void squaresOf(bool energies, const double* const (&samples)[N], unsigned stride, size_t n, size_t frame,
               double* const (&chunks)[N], double* const (&squares)[N]) noexcept
{
    if (energies)
        chunkSquares<N, true>(samples, stride, n, frame, chunks, squares);
    else
        chunkSquares<N, false>(samples, stride, n, frame, chunks, squares);
}
} // namespace

void LoudnessR128State::addWeightedSquares(const double* weighted, size_t frames)
{
    // One pass over the new weighted samples per channel: their squares go into the chunk
    // energies (unless they are summed when read) and, a block at a time, into the running sums.
    const unsigned c = numChannels;
    const bool onDemand = energiesOnDemand();
    // Only counts the frames for `catchUpChunkEnergies`. The count stops at the ring length
    // because older frames have been overwritten. Until `advance` moves the write position the
    // count is ahead of it, so no window may be read in between.
    if (onDemand)
        pendingEnergyFrames = std::min(pendingEnergyFrames + frames, ringFrames);
    double block[kSquaresBlock], second[kSquaresBlock];
    double* const squares[1] = {block};
    double* const pairSquares[2] = {block, second};
    for (size_t done = 0; done < frames; done += kSquaresBlock)
    {
        const size_t n = std::min(kSquaresBlock, frames - done);
        // From here to the end of the loop body `frames` is this block's samples and hides the
        // frame count, which the line above and the loop head still use.
        const double* frames = weighted + done * c;
        // `writePos` counts samples, not frames, and still points at the start of the piece.
        const size_t frame = writePos / c + done;
        // Two channels at a time side by side, then a last one on its own.
        unsigned ch = 0;
        for (; ch + 1 < c; ch += 2)
        {
            RunningSum* sums[2][3];
            const size_t counts[2] = {weightedSums(ch, sums[0]), weightedSums(ch + 1, sums[1])};
            // With energies deferred and no sums to feed, the squares would have no use.
            if (onDemand && counts[0] == 0 && counts[1] == 0)
                continue;
            const double* const samples[2] = {frames + ch, frames + ch + 1};
            double* const energies[2] = {chunkEnergy.data() + ch, chunkEnergy.data() + ch + 1};
            squaresOf(!onDemand, samples, c, n, frame, energies, pairSquares);
            RunningSum::addSamplesToEach({sums[0], counts[0], pairSquares[0], (int)ch},
                                         {sums[1], counts[1], pairSquares[1], (int)ch + 1}, n);
        }
        if (ch < c)
        {
            RunningSum* sums[3];
            const size_t count = weightedSums(ch, sums);
            if (onDemand && count == 0)
                continue;
            const double* const samples[1] = {frames + ch};
            double* const energies[1] = {chunkEnergy.data() + ch};
            squaresOf(!onDemand, samples, c, n, frame, energies, squares);
            RunningSum::addSamplesToEach(sums, count, block, n, (int)ch);
        }
    }
}

void LoudnessR128State::addWeightedSquaresPair(LoudnessR128State& first, const double* x,
                                               LoudnessR128State& second, const double* y, size_t frames)
{
    // addWeightedSquares of two paired mono states, which stand at the same chunk: the two
    // chunk sums (unless both sum them when read), and then the running sums of both, run side
    // by side.
    const bool onDemand = first.energiesOnDemand();
    // States that keep their energies in different ways cannot share one pass, so each takes its
    // own.
    if (onDemand != second.energiesOnDemand())
    {
        first.addWeightedSquares(x, frames);
        second.addWeightedSquares(y, frames);
        return;
    }
    if (onDemand)
        for (LoudnessR128State* state : {&first, &second})
            state->pendingEnergyFrames = std::min(state->pendingEnergyFrames + frames, state->ringFrames);
    double blockX[kSquaresBlock], blockY[kSquaresBlock];
    double* const squares[2] = {blockX, blockY};
    double* const energies[2] = {first.chunkEnergy.data(), second.chunkEnergy.data()};
    RunningSum* sumsX[3];
    RunningSum* sumsY[3];
    const size_t countX = first.weightedSums(0, sumsX);
    const size_t countY = second.weightedSums(0, sumsY);
    // The pending counts were raised before this exit, so a later read still finds these frames.
    if (onDemand && countX == 0 && countY == 0)
        return;
    for (size_t done = 0; done < frames; done += kSquaresBlock)
    {
        const size_t n = std::min(kSquaresBlock, frames - done);
        const double* const samples[2] = {x + done, y + done};
        // One position serves both states: `pairsWith` required equal write positions, and with
        // one channel samples and frames are the same.
        squaresOf(!onDemand, samples, 1, n, first.writePos + done, energies, squares);
        RunningSum::addSamplesToEach({sumsX, countX, blockX, 0}, {sumsY, countY, blockY, 0}, n);
    }
}

// Brings deferred chunk energies up to date before a window is read from them. It changes cached
// data although the method is const, so reads of one state must not run at the same time.
void LoudnessR128State::catchUpChunkEnergies() const noexcept
{
    if (pendingEnergyFrames == 0)
        return;
    // The frames written since the last read, from the oldest on, as addWeightedSquares would
    // have added them; once the whole ring was written, every chunk restarted since then.
    // (A whole ring starts in the head chunk, whose sum of the last lap the pass replaces when it
    // comes round to the chunk's start again.)
    const unsigned c = numChannels;
    // The modulo matters while `endBlock` runs: the write position may then stand at the ring's
    // end, not yet wrapped to 0.
    const size_t end = (writePos / c) % ringFrames;
    size_t remaining = std::min(pendingEnergyFrames, ringFrames);
    // With a ring of 144000 frames, the end at 1000 and 2400 frames pending, this starts at
    // 142600, takes 1400 frames up to the ring's end and then 1000 from 0.
    size_t pos = (end + ringFrames - remaining) % ringFrames;
    while (remaining > 0)
    {
        const size_t offset = pos % kChunkFrames;
        const size_t m = std::min({remaining, kChunkFrames - offset, ringFrames - pos});
        const size_t chunk = pos / kChunkFrames;
        for (unsigned ch = 0; ch < c; ++ch)
        {
            double sum = offset == 0 ? 0.0 : chunkEnergy[chunk * c + ch];
            const double* v = ring.data() + pos * c + ch;
            for (size_t j = 0; j < m; ++j)
                sum += v[j * c] * v[j * c];
            chunkEnergy[chunk * c + ch] = sum;
        }
        pos += m;
        if (pos == ringFrames)
            pos = 0;
        remaining -= m;
    }
    pendingEnergyFrames = 0;
}

// Moves the state past k frames just written and tells whether a step is complete. The caller must
// keep k within `framesNeeded`, which is unsigned and would wrap.
bool LoudnessR128State::advance(size_t k) noexcept
{
    writePos += k * numChannels;
    framesFed += k;
    framesSinceShortTermValue += k;
    framesNeeded -= k;
    return framesNeeded == 0;
}

// Closes a step. The values are stored before the write position wraps, and the bookkeeping is
// done even when the block could not be kept, so the state stays ready for the next feed.
int LoudnessR128State::endBlock()
{
    int result = LOUDNESS_R128_SUCCESS;
    if (has(LOUDNESS_R128_MODE_INTEGRATED))
        result = storeGatingBlock();
    if (has(LOUDNESS_R128_MODE_LOUDNESS_RANGE))
        storeShortTermValue();
    framesNeeded = b100;
    if (writePos == ringFrames * numChannels)
        writePos = 0;
    return result;
}

// Cuts the hop at step ends so that gating blocks close at exact frames whatever the hop size.
// After an error the rest of the hop is not fed.
int LoudnessR128State::feed(const float* x, size_t frames, double divisor)
{
    while (frames > 0)
    {
        const size_t k = std::min(frames, framesNeeded);
        filterStep(x, k, divisor);
        x += k * numChannels;
        frames -= k;
        if (advance(k))
            if (const int result = endBlock(); result != LOUDNESS_R128_SUCCESS)
                return result;
    }
    return LOUDNESS_R128_SUCCESS;
}

// Peaks are cleared here and not in `feed`, so they cover the latest hop only, and `addFramesPair`
// can finish a hop through `feed` without losing them.
int LoudnessR128State::addFrames(const float* x, size_t frames, double divisor)
{
    std::fill(samplePeak.begin(), samplePeak.end(), 0.0);
    std::fill(truePeak.begin(), truePeak.end(), 0.0);
    return feed(x, frames, divisor);
}

// Two different mono states pair when their rings have the same size and they stand at the same
// place in ring and step. Mode and weighting may differ.
bool LoudnessR128State::pairsWith(const LoudnessR128State& other) const noexcept
{
    return &other != this && numChannels == 1 && other.numChannels == 1 && ringFrames == other.ringFrames &&
           b100 == other.b100 && framesNeeded == other.framesNeeded && writePos == other.writePos;
}

void LoudnessR128State::addFramesPair(LoudnessR128State& first, const float* x, LoudnessR128State& second,
                                      const float* y, size_t frames, double divisor, int* results)
{
    if (!first.pairsWith(second))
    {
        results[0] = first.addFrames(x, frames, divisor);
        results[1] = second.addFrames(y, frames, divisor);
        return;
    }
    // Both states' gating blocks end at the same frames, so they stay side by side.
    for (LoudnessR128State* state : {&first, &second})
    {
        state->samplePeak[0] = 0.0;
        state->truePeak[0] = 0.0;
    }
    results[0] = results[1] = LOUDNESS_R128_SUCCESS;
    while (frames > 0)
    {
        const size_t k = std::min(frames, first.framesNeeded);
        filterStepPair(first, x, second, y, k, divisor);
        x += k;
        y += k;
        frames -= k;
        // Its result can be dropped, because both states need the same number of frames and finish
        // together.
        second.advance(k);
        if (!first.advance(k))
            continue;
        results[0] = first.endBlock();
        results[1] = second.endBlock();
        if (results[0] != LOUDNESS_R128_SUCCESS || results[1] != LOUDNESS_R128_SUCCESS)
        {
            // A state that could not keep its block stops there, as addFrames does.
            if (results[0] == LOUDNESS_R128_SUCCESS)
                results[0] = first.feed(x, frames, divisor);
            if (results[1] == LOUDNESS_R128_SUCCESS)
                results[1] = second.feed(y, frames, divisor);
            return;
        }
    }
}

// Sum of squares of one channel over `count` frames from ring frame `first`. There is no wrap
// here, so the caller must split a range at the ring's end.
double LoudnessR128State::ringEnergy(unsigned ch, size_t first, size_t count) const
{
    // Four partial sums side by side (energies agree with a plain sum within rounding; a run of
    // zeros gives exactly 0 either way).
    const unsigned c = numChannels;
    const double* v = ring.data() + first * c + ch;
    double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
    size_t i = 0;
    for (; i + 4 <= count; i += 4)
    {
        s0 += v[i * c] * v[i * c];
        s1 += v[(i + 1) * c] * v[(i + 1) * c];
        s2 += v[(i + 2) * c] * v[(i + 2) * c];
        s3 += v[(i + 3) * c] * v[(i + 3) * c];
    }
    for (; i < count; ++i)
        s0 += v[i * c] * v[i * c];
    return (s0 + s1) + (s2 + s3);
}

namespace
{
/** Adds `run` consecutive whole-chunk energies (interleaved by `channels`) to each channel's
    total; each total is kept in several partial sums side by side, so that the additions do not
    wait for each other. */
template <unsigned Channels>
void addChunkRun(const double* chunks, size_t run, unsigned channels, double* totals) noexcept
{
    // A template argument of 0 stands for a channel count known only at run time.
    const unsigned c = Channels != 0 ? Channels : channels;
    if constexpr (Channels == 1)
    {
        double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
        size_t j = 0;
        for (; j + 4 <= run; j += 4)
        {
            t0 += chunks[j];
            t1 += chunks[j + 1];
            t2 += chunks[j + 2];
            t3 += chunks[j + 3];
        }
        for (; j < run; ++j)
            t0 += chunks[j];
        totals[0] += (t0 + t1) + (t2 + t3);
    }
    else if constexpr (Channels == 2)
    {
        double l0 = 0.0, r0 = 0.0, l1 = 0.0, r1 = 0.0;
        size_t j = 0;
        for (; j + 2 <= run; j += 2)
        {
            l0 += chunks[2 * j];
            r0 += chunks[2 * j + 1];
            l1 += chunks[2 * j + 2];
            r1 += chunks[2 * j + 3];
        }
        for (; j < run; ++j)
        {
            l0 += chunks[2 * j];
            r0 += chunks[2 * j + 1];
        }
        totals[0] += l0 + l1;
        totals[1] += r0 + r1;
    }
    else
    {
        for (size_t j = 0; j < run; ++j)
            for (unsigned ch = 0; ch < c; ++ch)
                totals[ch] += chunks[j * c + ch];
    }
}
} // namespace

// Sums each channel's squares over the last `frames` frames. The window must not be longer than
// the ring, or the start position computed below would be wrong.
void LoudnessR128State::channelEnergiesFromRing(size_t frames, double* energies) const
{
    // The window ends at the write position; whole chunks inside it take their kept energy, the
    // two partial chunks at its edges are summed from the ring. Each channel adds its parts in
    // ring order.
    catchUpChunkEnergies();
    const unsigned c = numChannels;
    std::fill(energies, energies + c, 0.0);
    const size_t end = (writePos / c) % ringFrames;
    const size_t headChunk = end / kChunkFrames;
    // A head chunk that is partly written holds new frames up to `end` and old ones after it,
    // while its kept energy covers only the new ones.
    const bool headPartial = end % kChunkFrames != 0;
    const size_t fullChunks = ringFrames / kChunkFrames; // chunks of kChunkFrames frames
    // Adding the ring length first keeps the unsigned difference from going below zero when the
    // window reaches back past the ring's start.
    size_t pos = (end + ringFrames - frames) % ringFrames;
    size_t remaining = frames;
    while (remaining > 0)
    {
        const size_t chunk = pos / kChunkFrames;
        const size_t chunkStart = chunk * kChunkFrames;
        if (pos == chunkStart && remaining >= kChunkFrames && chunk < fullChunks)
        {
            size_t run = std::min(remaining / kChunkFrames, fullChunks - chunk);
            // The run stops before a partly written head chunk. If that is the next chunk, the run
            // is 0 and the code below handles it.
            if (headPartial && headChunk >= chunk)
                run = std::min(run, headChunk - chunk);
            if (run > 0)
            {
                const double* chunks = chunkEnergy.data() + chunk * c;
                if (c == 1)
                    addChunkRun<1>(chunks, run, c, energies);
                else if (c == 2)
                    addChunkRun<2>(chunks, run, c, energies);
                else
                    addChunkRun<0>(chunks, run, c, energies);
                pos += run * kChunkFrames;
                if (pos == ringFrames)
                    pos = 0;
                remaining -= run * kChunkFrames;
                continue;
            }
        }
        const size_t chunkEnd = std::min(chunkStart + kChunkFrames, ringFrames);
        const size_t n = std::min(remaining, chunkEnd - pos);
        const size_t keptEnd = headPartial && chunk == headChunk ? end : chunkEnd;
        for (unsigned ch = 0; ch < c; ++ch)
        {
            // The kept energy serves only if the window covers exactly the frames it was summed
            // from. A window that starts inside the chunk needs the ring.
            if (pos == chunkStart && pos + n == keptEnd)
                energies[ch] += chunkEnergy[chunk * c + ch];
            else
                energies[ch] += ringEnergy(ch, pos, n);
        }
        pos += n;
        if (pos == ringFrames)
            pos = 0;
        remaining -= n;
    }
}

// Weighted channel energies are added and divided by frames, not by channels: two channels of
// weight 1 with a mean square of 0.25 each give 0.5, which is -3.70 LUFS. A given sum is taken as
// covering exactly `frames` frames; this is not checked.
double LoudnessR128State::meanSquare(size_t frames, const RunningSum* sum) const
{
    if (frames == 0)
        return 0.0;
    std::array<double, kMaxChannels> fromRing;
    if (sum == nullptr)
        channelEnergiesFromRing(frames, fromRing.data());
    double total = 0.0;
    for (unsigned ch = 0; ch < numChannels; ++ch)
    {
        // Skipped rather than multiplied by weight 0, since 0 times an infinite or NaN energy
        // would make the whole total NaN.
        if (channelCodes[ch] == 0)
            continue;
        const double energy = sum != nullptr ? sum->getSum((int)ch) : fromRing[ch];
        total += channelWeights[ch] * energy;
    }
    return total / (double)frames;
}

int LoudnessR128State::storeGatingBlock()
{
    const double e = meanSquare(4 * (size_t)b100, runningSumBlock != 0 ? &gatingSum : nullptr);
    // Blocks below the absolute gate are dropped without an error. Written as a negated test so
    // that NaN is dropped too.
    if (!(e >= tables().boundary[0]))
        return LOUDNESS_R128_SUCCESS;
    if (has(LOUDNESS_R128_MODE_HISTOGRAM))
    {
        ++histogram[(size_t)histogramBin(e)];
    }
    else
    {
        try
        {
            // The list keeps the latest blocks and forgets the oldest, while the histogram never
            // forgets.
            if (blockList.size() >= kMaxListBlocks)
                blockList.pop_front();
            blockList.push_back(e);
        }
        catch (const std::bad_alloc&)
        {
            return LOUDNESS_R128_ERROR_NOMEM;
        }
    }
    // Counts blocks that passed the gate. It does not fall when the list drops one, so it can
    // differ from the list's size.
    ++gatedBlockCount;
    return LOUDNESS_R128_SUCCESS;
}

// Adds the 3 s loudness at each step end, every 100 ms, for `loudnessRange`. Nothing is stored
// before a full 3 s was fed, nor when the ring holds only 400 ms.
void LoudnessR128State::storeShortTermValue()
{
    const size_t window = 30 * (size_t)b100;
    if (framesFed < window || window > ringFrames)
        return;
    // `loudnessShortTerm` may have set the sum to another window length; the value is then taken
    // from the ring.
    const bool useSum = shortTermSumOrNull() != nullptr && shortTermSum.getLength() == (int)window;
    const double e = meanSquare(window, useSum ? &shortTermSum : nullptr);
    if (e >= tables().boundary[0])
        shortTermValues.push_back(e);
}

// Common path of the window reads. Full windows resize the running sum to n; partial ones leave it
// alone, so the caller must ask for as many frames as the sum currently covers, or the division by
// n gives a wrong mean.
int LoudnessR128State::windowValue(size_t n, RunningSum* sum, bool resize, bool checkDuration, double* out)
{
    // At 48 kHz with a 3000 ms window, 144048 frames make 3001 ms and are refused. 144047 round
    // down to 3000 and are caught by the ring test below.
    if (checkDuration && n * 1000 / sampleRate > windowMs)
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    if (sum != nullptr && resize && sum->getLength() != (int)n)
    {
        // Tested before the sum is changed, so a refused length leaves it as it was.
        if (ringFrames < n)
            return LOUDNESS_R128_ERROR_INVALID_MODE;
        sum->setLength((int)n);
        sum->keepLatest((int)n);
    }
    if (ringFrames < n)
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    *out = loudnessOf(meanSquare(n, sum));
    return LOUDNESS_R128_SUCCESS;
}

// A negative count asks for the standard 400 ms. Another length resizes the running sum, and later
// calls reuse it until the length changes again.
int LoudnessR128State::loudnessMomentary(double* out, int frames)
{
    const size_t n = frames < 0 ? 4 * (size_t)b100 : (size_t)frames;
    return windowValue(n, momentarySumOrNull(), true, false, out);
}

int LoudnessR128State::loudnessMomentaryPartial(unsigned frames, double* out)
{
    return windowValue(frames, momentarySumOrNull(), false, true, out);
}

int LoudnessR128State::loudnessShortTerm(double* out, int frames)
{
    if (!has(LOUDNESS_R128_MODE_SHORT_TERM))
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    const size_t n = frames < 0 ? 30 * (size_t)b100 : (size_t)frames;
    return windowValue(n, shortTermSumOrNull(), true, false, out);
}

int LoudnessR128State::loudnessShortTermPartial(unsigned frames, double* out)
{
    if (!has(LOUDNESS_R128_MODE_SHORT_TERM))
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    return windowValue(frames, shortTermSumOrNull(), false, true, out);
}

// Passes no running sum, so the result comes from chunk energies and ring alone and does not
// depend on how the sums were last sized or restarted.
int LoudnessR128State::loudnessOfLast(unsigned frames, double* out)
{
    return windowValue(frames, nullptr, false, true, out);
}

// Cuts the sums back to one block so that partial windows can grow again from there. Ring, stored
// gating blocks and short-term values are left as they are.
void LoudnessR128State::restartRunningSums()
{
    if (runningSumBlock == 0)
        return;
    gatingSum.keepLatest(runningSumBlock);
    momentarySum.keepLatest(runningSumBlock);
    shortTermSum.keepLatest(runningSumBlock);
}

// Second stage of the gating: the mean of the stored blocks sets a threshold 10 LU below it, and
// the mean of the blocks at or above that is the result. Energies 1.0, 1.0 and 0.01 have a mean of
// 0.67 and a threshold of 0.067, so the quiet block drops out and the result is -0.691 LUFS.
int LoudnessR128State::integratedLoudness(double* out)
{
    if (!has(LOUDNESS_R128_MODE_INTEGRATED))
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    const HistogramTables& t = tables();
    double count = 0.0, total = 0.0;
    if (has(LOUDNESS_R128_MODE_HISTOGRAM))
    {
        for (int i = 0; i < 1000; ++i)
        {
            count += histogram[(size_t)i];
            total += histogram[(size_t)i] * t.energy[i];
        }
    }
    else
    {
        count = (double)blockList.size();
        for (double e : blockList)
            total += e;
    }
    if (count == 0.0)
    {
        *out = kNegInf;
        return LOUDNESS_R128_SUCCESS;
    }
    const double threshold = total / count * 0.1;
    double gatedCount = 0.0, gatedTotal = 0.0;
    if (has(LOUDNESS_R128_MODE_HISTOGRAM))
    {
        int start = 0;
        // A threshold under the first edge keeps all bins.
        if (threshold >= t.boundary[0])
        {
            start = histogramBin(threshold);
            // A bin is kept or dropped whole, by its centre. A threshold at -33.02 LUFS falls in
            // bin 369, whose centre is -33.05, so counting starts at bin 370.
            if (threshold > t.energy[start])
                ++start;
        }
        for (int i = start; i < 1000; ++i)
        {
            gatedCount += histogram[(size_t)i];
            gatedTotal += histogram[(size_t)i] * t.energy[i];
        }
    }
    else
    {
        for (double e : blockList)
            if (e >= threshold)
            {
                gatedCount += 1.0;
                gatedTotal += e;
            }
    }
    *out = gatedCount == 0.0 ? kNegInf : 10.0 * std::log10(gatedTotal / gatedCount) - 0.691;
    return LOUDNESS_R128_SUCCESS;
}

// Spread between the 10th and 95th percentile of the gated short-term values, in LU. Each call
// allocates and sorts a copy, at a cost that grows with the measured time.
int LoudnessR128State::loudnessRange(double* out)
{
    if (!has(LOUDNESS_R128_MODE_LOUDNESS_RANGE))
        return LOUDNESS_R128_ERROR_INVALID_MODE;
    if (shortTermValues.empty())
    {
        *out = 0.0;
        return LOUDNESS_R128_SUCCESS;
    }
    double total = 0.0;
    for (double e : shortTermValues)
        total += e;
    // Relative gate 20 LU below the power mean of the absolute-gated values.
    const double threshold = total / (double)shortTermValues.size() * 0.01;
    std::vector<double> gated;
    gated.reserve(shortTermValues.size());
    for (double e : shortTermValues)
        if (e >= threshold)
            gated.push_back(e);
    // A single value has no spread, so the range is 0.
    if (gated.size() < 2)
    {
        *out = 0.0;
        return LOUDNESS_R128_SUCCESS;
    }
    std::sort(gated.begin(), gated.end());
    const size_t n = gated.size();
    // Nearest-rank pick from the sorted values: with 101 of them, entries 10 and 95. The rounded
    // index stays within n - 1.
    const double low = gated[(size_t)std::lround((double)(n - 1) * 0.10)];
    const double high = gated[(size_t)std::lround((double)(n - 1) * 0.95)];
    *out = loudnessOf(high) - loudnessOf(low);
    return LOUDNESS_R128_SUCCESS;
}

} // namespace ryx
