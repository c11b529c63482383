#pragma once

// Polyphase over-sampling interpolator of the true-peak meter (ITU-R BS.1770 Annex 2): a 49-tap
// Hann-windowed sinc split into `factor` sub-filters, run at the input rate per channel.
//
// Each channel is interpolated a block at a time: its newest delayLength - 1 samples and the
// block's samples lie in one linear line, and every output sums its sub-filter's taps in order of
// their delay index, starting from zero, so the outputs of a block are the same numbers a
// sample-by-sample run over the full tap table gives (taps of zero only add signed zeros there).
// A line holding an infinite or NaN sample is run over the full table, zeros included, so that
// such input reads as it always has.

#include <cstddef>
#include <vector>

namespace ryx
{
class LoudnessTruePeakInterpolator
{
public:
    static constexpr int kTaps = 49;
    /** Frames interpolated per channel in one pass over a line. */
    static constexpr size_t kBlockFrames = 256;

    /** factor 4 (rates below 96 kHz) or 2; `channels` delay lines, zero at creation. The
        outputs run in AVX2 registers where the processor has them, unless `avx2` is false; the
        peaks are the same numbers either way. */
    LoudnessTruePeakInterpolator(int factor, unsigned channels, bool avx2 = true);
    LoudnessTruePeakInterpolator(const LoudnessTruePeakInterpolator&) = delete;
    LoudnessTruePeakInterpolator& operator=(const LoudnessTruePeakInterpolator&) = delete;

    /** One sub-filter's taps whose coefficient is not zero, by ascending delay index. */
    struct Taps
    {
        const int* index = nullptr;
        const double* coefficient = nullptr;
        size_t count = 0;
    };

    /** The most sub-filters that share one sweep of delay indices. */
    static constexpr size_t kSweptPhases = 3;

    /** The sub-filters with taps at most delay indices, run together over the delay indices
        first .. first + span - 1 (coefficients: per delay index, one per swept sub-filter, zero
        where it has no tap), and the sparse taps of the swept and the other sub-filters. */
    struct Sweep
    {
        const double* coefficients = nullptr;
        size_t first = 0;
        size_t span = 0;
        const Taps* swept = nullptr;
        size_t phaseCount = 0;
        const Taps* others = nullptr;
        size_t otherCount = 0;
    };

    int getFactor() const { return factor; }
    int getDelayLength() const { return delayLength; }

    /** Runs `frames` interleaved frames through the interpolator and raises peaks[ch] to the
        largest |output| of each channel (outputs are rounded to float before the comparison).
        Where `samplePeaks` is given, also raises samplePeaks[ch] to the largest |sample| of
        each channel's input as given (before the divisor; a NaN sample never raises it), read
        in the same pass. Audio thread; allocates nothing. */
    void process(const float* interleaved, size_t frames, double divisor, double* peaks,
                 float* samplePeaks = nullptr);

    /** The factor x frames interpolated outputs of channel 0 (frame-major), continuing its delay
        line, for inspection (allocates; not real-time). */
    std::vector<float> interpolate(const std::vector<float>& mono);

private:
    /** True when this processor runs AVX2. */
    static bool truePeakHasAvx2() noexcept;

    /** The taps of one sub-filter whose coefficient is not zero, by ascending delay index. */
    struct Phase
    {
        std::vector<int> index;
        std::vector<double> coefficient;
    };

    /** Fills the line after the channel's history with n samples of x (stride `stride`), divided
        by the divisor and rounded to float; true when the history and the samples are finite.
        Raises *samplePeak (when given) to the largest |x| of the samples. */
    bool loadLine(unsigned channel, const float* x, size_t stride, size_t n, double divisor,
                  float* samplePeak = nullptr);
    /** Keeps the newest history entries of the line as the channel's history; `lineFinite`:
        loadLine found the whole line finite. */
    void storeHistory(unsigned channel, size_t n, bool lineFinite);
    /** Largest |output| over the line's n frames: the swept sub-filters together, the others
        by their sparse taps, several outputs at a time in vector registers. */
    double peakOfLine(size_t n, double peak) const;
    /** One output of sub-filter p for the frame at line[at], over the full tap table. */
    double denseOutput(size_t at, int p) const;

    int factor;
    bool useAvx2;
    int delayLength;
    unsigned numChannels;
    size_t historyLength;
    // Per phase, the coefficient of every delay index (zero where a tap is left out).
    std::vector<std::vector<double>> phaseCoefficients;
    std::vector<Phase> phases;
    std::vector<Taps> taps; // views of `phases`: the swept sub-filters first
    std::vector<double> sweepCoefficients;
    Sweep sweep;
    std::vector<double> history;              // per channel the newest historyLength samples, oldest first
    std::vector<unsigned char> historyFinite; // per channel: its history holds no infinity or NaN
    std::vector<double> line;                 // historyLength + kBlockFrames samples of the channel being run
};

} // namespace ryx
