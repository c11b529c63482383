#pragma once

// Polyphase over-sampling interpolator of the true-peak meter (ITU-R BS.1770 Annex 2): a 49-tap
// Hann-windowed sinc split into `factor` sub-filters, run at the input rate per channel.

#include <cstddef>
#include <vector>

namespace ryx
{
class LoudnessTruePeakInterpolator
{
public:
    static constexpr int kTaps = 49;

    /** factor 4 (rates below 96 kHz) or 2; `channels` delay lines, zero at creation. */
    LoudnessTruePeakInterpolator(int factor, unsigned channels);

    int getFactor() const { return factor; }
    int getDelayLength() const { return delayLength; }

    /** Runs `frames` interleaved frames through the interpolator and raises peaks[ch] to the
        largest |output| of each channel (outputs are rounded to float before the comparison). */
    void process(const float* interleaved, size_t frames, double divisor, double* peaks);

    /** The factor x frames interpolated outputs of one channel, for inspection (not real-time). */
    std::vector<float> interpolate(const std::vector<float>& mono);

private:
    int factor;
    int delayLength;
    unsigned numChannels;
    // Per phase, the taps as (delay index, coefficient), padded to the delay length with zeros.
    std::vector<std::vector<double>> phaseCoefficients;
    std::vector<double> delay; // per channel 2 x delayLength, every sample written twice
    int position = 0;
};

} // namespace ryx
