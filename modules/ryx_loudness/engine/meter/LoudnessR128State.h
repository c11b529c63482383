#pragma once

// One loudness meter over a group of interleaved channels, as ITU-R BS.1770 and EBU R 128 /
// EBU Tech 3341 define it: a selectable frequency weighting, 400 ms gating blocks every 100 ms,
// momentary (400 ms), short-term (3 s) and windowed loudness, integrated loudness with the
// absolute gate at -70 LUFS and the relative gate at -10 LU, loudness range (EBU Tech 3342), and
// the sample peak and true peak (BS.1770 Annex 2) of each feed call.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessR128Channel.h>
#include <ryx_loudness/engine/meter/RunningSum.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace ryx
{
class LoudnessContour;
class LoudnessTruePeakInterpolator;

/** Mode flags; a flag F is set when (mode & F) == F. Momentary is required in every mode. */
enum LoudnessR128Mode : int
{
    LOUDNESS_R128_MODE_MOMENTARY = 0x01,
    LOUDNESS_R128_MODE_SHORT_TERM = 0x03,
    LOUDNESS_R128_MODE_INTEGRATED = 0x05,
    LOUDNESS_R128_MODE_SAMPLE_PEAK = 0x11,
    LOUDNESS_R128_MODE_TRUE_PEAK = 0x31,
    LOUDNESS_R128_MODE_HISTOGRAM = 0x40,
    /** Short-term values every 100 ms are kept for the loudness range (grows a list; offline use). */
    LOUDNESS_R128_MODE_LOUDNESS_RANGE = 0x83
};

/** Result codes of the state's operations. */
enum LoudnessR128Result : int
{
    LOUDNESS_R128_SUCCESS = 0,
    LOUDNESS_R128_ERROR_NOMEM = 1,
    LOUDNESS_R128_ERROR_INVALID_MODE = 2,
    LOUDNESS_R128_ERROR_INVALID_CHANNEL_INDEX = 3
};

/**
    A meter state. Used by one thread at a time (the audio thread under the engine's DSP mutex, or
    the thread that builds the meter bank). Loudness values are LUFS, -inf for no energy; peaks are
    linear (1.0 = full scale). Feeding allocates nothing except in the list storage (no Histogram
    flag) and with the loudness-range flag.
*/
class LoudnessR128State
{
public:
    static constexpr unsigned kMaxChannels = static_cast<unsigned>(kLoudnessMaxChannels);
    static constexpr unsigned kMinSampleRate = 16;
    static constexpr unsigned kMaxSampleRate = 2822400;
    static constexpr size_t kMaxListBlocks = 4294967295u / 100u;
    /** Frames per chunk of the ring whose energy is kept as the ring fills. */
    static constexpr size_t kChunkFrames = 64;

    /** A new state, or null when an argument is outside its limits, the mode lacks Momentary or an
        allocation fails. runningSumBlock 0 takes every energy from the ring of weighted samples.
        A `donor` (a state about to be destroyed, may be null) gives its ring and window memory,
        which serves again where the sizes are the same; the new state starts empty either way.
        Without `windowSums` the state keeps only the gating running sum: for a state whose
        momentary and short-term loudness nobody asks for (the meter bank's RMS states), which
        then need not hold seconds of squares per channel; asked all the same, those values
        come from the ring. */
    static std::unique_ptr<LoudnessR128State> create(unsigned channels, unsigned sampleRate, int mode,
                                                     int runningSumBlock, LoudnessR128State* donor = nullptr,
                                                     bool windowSums = true);
    ~LoudnessR128State();

    /** Result 0, or 3 for an index beyond the channels or dual mono on a state of several channels. */
    int setChannel(unsigned index, int code);

    /** Measures `frames` interleaved frames, each sample divided by `divisor`. Result 0 or 1. */
    int addFrames(const float* interleaved, size_t frames, double divisor);

    /** Two states measure `frames` frames each, `first` those of `x` and `second` those of `y`:
        the same as first.addFrames(x, ...) and second.addFrames(y, ...), whose results go to
        results[0] and [1]. Where both are states of one channel at the same point of their rings
        and gating blocks, they are fed step by step side by side, and weighting filters of one
        design and rate run together, the recursion of one filling the waits of the other. */
    static void addFramesPair(LoudnessR128State& first, const float* x, LoudnessR128State& second,
                              const float* y, size_t frames, double divisor, int* results);

    /** Loudness of the newest `frames` frames (-1: 400 ms) from the momentary running sum. */
    int loudnessMomentary(double* out, int frames = -1);
    /** As `loudnessMomentary` without resizing the running sum. */
    int loudnessMomentaryPartial(unsigned frames, double* out);
    /** Loudness of the newest `frames` frames (-1: 3 s) from the short-term running sum. */
    int loudnessShortTerm(double* out, int frames = -1);
    int loudnessShortTermPartial(unsigned frames, double* out);
    /** Loudness of the newest `frames` frames (at most the ring), from the ring's chunk energies:
        about frames / kChunkFrames + 2 * kChunkFrames additions per channel, exact for silence. */
    int loudnessOfLast(unsigned frames, double* out);
    /** Gated loudness of every stored gating block; result 2 (out unchanged) without Integrated. */
    int integratedLoudness(double* out);
    /** Loudness range in LU of the short-term values kept since creation (EBU Tech 3342);
        result 2 without the loudness-range flag; 0 LU while fewer than two values pass the gates. */
    int loudnessRange(double* out);

    /** Keeps only the newest running-sum-block values in each running sum. */
    void restartRunningSums();

    double getBlockSamplePeak(unsigned channel) const { return samplePeak[channel]; }
    double getBlockTruePeak(unsigned channel) const { return truePeak[channel]; }
    int getGatedBlockCount() const { return gatedBlockCount; }
    int getChannelCode(unsigned channel) const { return channelCodes[channel]; }
    unsigned getNumChannels() const { return numChannels; }
    unsigned getSampleRate() const { return sampleRate; }
    int getMode() const { return mode; }
    void setMode(int newMode) { mode = newMode; }
    int getWeightingIndex() const { return weightingIndex; }
    /** Weighting 0 K, 1 ECMA-418, 2 ITU-R 468, 3 A, 4 C; values outside 0 to 4 are ignored. */
    void setWeightingIndex(int index);
    bool getPassThrough() const { return passThrough; }
    void setPassThrough(bool on) { passThrough = on; }
    size_t getRingFrames() const { return ringFrames; }
    unsigned getFramesPer100ms() const { return b100; }
    /** Interpolation factor of the true-peak meter (4 or 2), 0 when the rate has none. */
    int getTruePeakFactor() const;

    /** Energy of a 0.1 LU histogram bin centre and the bin boundaries (shared tables). */
    static double histogramBinEnergy(int bin);
    static double histogramBoundary(int index);
    /** The bin of an energy at or above the absolute gate. */
    static int histogramBin(double energy);

private:
    LoudnessR128State() = default;

    bool has(int flag) const { return (mode & flag) == flag; }
    /** True when `other` can be fed side by side with this state (see addFramesPair). */
    bool pairsWith(const LoudnessR128State& other) const noexcept;
    /** The weighting filter the state runs. */
    LoudnessContour& activeFilter() const noexcept;
    /** Feeds the frames, keeping the block peaks found so far. */
    int feed(const float* x, size_t frames, double divisor);
    /** The frames counted in after a filter step of k frames; true when a gating block ends. */
    bool advance(size_t k) noexcept;
    /** The gating block (and short-term value) that ends at the write position; then the next
        block begins. */
    int endBlock();
    void filterStep(const float* x, size_t k, double divisor);
    /** filterStep of two paired states. */
    static void filterStepPair(LoudnessR128State& first, const float* x, LoudnessR128State& second,
                               const float* y, size_t k, double divisor);
    /** The peaks of the step's samples (before the filter's output). */
    void peakStep(const float* x, size_t k, double divisor);
    int storeGatingBlock();
    void storeShortTermValue();
    double meanSquare(size_t frames, const RunningSum* sum) const;
    /** The squares of new weighted frames into the chunk energies and the running sums. */
    void addWeightedSquares(const double* weighted, size_t frames);
    /** addWeightedSquares of two paired states (see pairsWith). */
    static void addWeightedSquaresPair(LoudnessR128State& first, const double* x, LoudnessR128State& second,
                                       const double* y, size_t frames);
    /** The running sums that take a channel's squares (null where the state keeps none);
        returns 3, or 0 where the channel's squares go into no running sum. */
    size_t weightedSums(unsigned channel, RunningSum* (&sums)[3]) noexcept;
    /** True when the chunk energies are summed only when read (see chunkEnergy). */
    bool energiesOnDemand() const noexcept { return runningSumBlock != 0 && windowSums; }
    /** Adds the frames written since the chunk energies were last brought up to date. */
    void catchUpChunkEnergies() const noexcept;
    double ringEnergy(unsigned channel, size_t first, size_t count) const;
    /** Per channel, the energy of the newest `frames` frames from the chunk energies and the ring. */
    void channelEnergiesFromRing(size_t frames, double* energies) const;
    int windowValue(size_t frames, RunningSum* sum, bool resize, bool checkDuration, double* out);

    int mode = 0;
    unsigned numChannels = 0;
    unsigned sampleRate = 0;
    unsigned b100 = 0;
    size_t windowMs = 0;
    int weightingIndex = 0;
    bool passThrough = false;

    PluginZeroedBuffer<double> ring;
    size_t ringFrames = 0;
    size_t writePos = 0; // in samples
    // Per chunk of kChunkFrames ring frames and per channel (interleaved), the sum of squares of
    // the chunk's frames. The chunk holding the write position counts only the frames written
    // in this lap (from the chunk start up to the write position); every other chunk is whole.
    // Each chunk restarts from zero as its first frame is written, so nothing is ever subtracted
    // and rounding cannot build up. A state that keeps its window sums rarely reads them: it
    // sums the frames written since the last read (`pendingEnergyFrames`, at most the ring) when
    // they are read, in the same order, so the energies are the same numbers.
    mutable PluginZeroedBuffer<double> chunkEnergy;
    mutable size_t pendingEnergyFrames = 0;
    size_t framesNeeded = 0;
    size_t framesFed = 0;
    size_t framesSinceShortTermValue = 0;

    std::vector<int> channelCodes;
    std::vector<double> channelWeights;
    std::array<std::unique_ptr<LoudnessContour>, 6> filters;

    std::vector<uint32_t> histogram;
    std::deque<double> blockList;
    int gatedBlockCount = 0;
    std::vector<double> shortTermValues;

    std::vector<double> samplePeak;
    std::vector<double> truePeak;
    std::unique_ptr<LoudnessTruePeakInterpolator> interpolator;

    int runningSumBlock = 0;
    bool windowSums = true;
    RunningSum gatingSum, momentarySum, shortTermSum;
    /** The momentary and short-term sums where the state keeps them, else null. */
    RunningSum* momentarySumOrNull() noexcept
    {
        return runningSumBlock != 0 && windowSums ? &momentarySum : nullptr;
    }
    RunningSum* shortTermSumOrNull() noexcept
    {
        return runningSumBlock != 0 && windowSums ? &shortTermSum : nullptr;
    }
};

} // namespace ryx
