/*
 * Builds the weighting filter for a contour type and holds the machinery shared by those that run
 * as cascades of second-order sections, along with the A and C designs. A design turns sampleRate
 * into sections, scales them to unity gain at 1 kHz and passes them to installSections, which
 * gives each channel its own copy. runInterleaved and runChannel push samples through those
 * copies, where the filter memory stays between calls. Design has to run first: while the number
 * of section lists differs from numChannels, processing returns and leaves the output unwritten.
 */
#include <ryx_loudness/contour/LoudnessContourIIR.h>

#include <cmath>
#include <complex>

namespace ryx
{
std::unique_ptr<LoudnessContour> LoudnessContourIIR::create(int contourType)
{
    switch (contourType)
    {
        // This design derives from the processing template directly and not from
        // LoudnessContourIIR, so the common return type has to be LoudnessContour.
        case LOUDNESS_CONTOUR_K_WEIGHTING:
            return std::make_unique<LoudnessContourIIRImpl<1>>();
        case LOUDNESS_CONTOUR_ECMA_418:
            return std::make_unique<LoudnessContourIIRImpl<2>>();
        case LOUDNESS_CONTOUR_ITU_R_468:
            return std::make_unique<LoudnessContourIIRImpl<6>>();
        case LOUDNESS_CONTOUR_A_WEIGHTING:
            return std::make_unique<LoudnessContourIIRImpl<7>>();
        case LOUDNESS_CONTOUR_C_WEIGHTING:
            return std::make_unique<LoudnessContourIIRImpl<8>>();
        default:
            return nullptr;
    }
}

int LoudnessContourIIR::snapToStandardRate(double& sampleRate)
{
    static constexpr double rates[] = {22050.0, 32000.0, 44100.0,  48000.0,
                                       88200.0, 96000.0, 176400.0, 192000.0};
    int best = 0;
    // Rates at or beyond either end skip the search: 8000 gives index 0 and 384000 gives index 7.
    // In between, 50000 is 2000 from 48000 and 38200 from 88200, so it gives index 3.
    if (sampleRate >= rates[7])
        best = 7;
    else if (sampleRate > rates[0])
    {
        for (int i = 1; i < 8; ++i)
            if (std::abs(sampleRate - rates[i]) < std::abs(sampleRate - rates[best]))
                best = i;
    }
    sampleRate = rates[best];
    return best;
}

double LoudnessContourIIR::sectionMagnitude(const Section& s, double omega)
{
    // e stands for z^-1 on the unit circle, hence the negative angle; e2 is z^-2.
    const std::complex<double> e = std::polar(1.0, -omega);
    const std::complex<double> e2 = e * e;
    const std::complex<double> num = s.b0 + s.b1 * e + s.b2 * e2;
    const std::complex<double> den = s.a0 + s.a1 * e + s.a2 * e2;
    if (std::abs(den) < 1e-12)
        return 0.0;
    return std::abs(num / den);
}

void LoudnessContourIIR::installSections(const std::vector<Section>& sections)
{
    channelSections.resize((size_t)numChannels);
    for (auto& list : channelSections)
    {
        // Reassigning also wipes the filter memory, so a redesign restarts every channel from
        // silence.
        list.assign(sections.begin(), sections.end());
        for (auto& section : list)
            section.s1 = section.s2 = 0.0;
    }
}

void LoudnessContourIIR::writeCascadeResponse(const std::vector<Section>& sections)
{
    const int n = responseLength;
    if (n < 1 || sampleRate <= 0.0)
        return;
    for (int i = 0; i < n; ++i)
    {
        // Bins run evenly from 0 Hz to half the sample rate inclusive: n = 5 at 48000 Hz gives 0,
        // 6000, 12000, 18000 and 24000. A single bin is taken at 0 Hz, since n - 1 would divide by
        // zero.
        const double f = n > 1 ? i * sampleRate / (2.0 * (n - 1)) : 0.0;
        const double omega = 2.0 * juce::MathConstants<double>::pi * f / sampleRate;
        double m = 1.0;
        for (const auto& section : sections)
            m *= sectionMagnitude(section, omega);
        for (auto& response : responses)
            if ((int)response.size() > i)
                response[(size_t)i] = (float)m;
    }
}

void LoudnessContourIIR::release()
{
    channelSections.clear();
}

namespace
{
// Each section's output is the next one's input, and an empty cascade returns x unchanged.
inline double runCascade(LoudnessContourIIR::Section* sections, size_t count, double x)
{
    for (size_t k = 0; k < count; ++k)
    {
        auto& s = sections[k];
        // w is the feedback half and the only value stored; both halves share the two delays. s2
        // must take the old s1 before w overwrites it.
        const double w = x - s.a1 * s.s1 - s.a2 * s.s2;
        x = s.b0 * w + s.b1 * s.s1 + s.b2 * s.s2;
        s.s2 = s.s1;
        s.s1 = w;
    }
    return x;
}
} // namespace

template <typename S, typename D>
void LoudnessContourIIR::runInterleaved(const S* src, D* dst, int frames, double divisor)
{
    const int channels = numChannels;
    if (channels <= 0 || (int)channelSections.size() != channels || frames <= 0)
        return;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            auto& list = channelSections[(size_t)c];
            // With 2 channels, frame 3 of channel 1 is index 7. Source and destination of the same
            // type may be one buffer, because each sample is read before its slot is written.
            const size_t index = (size_t)i * (size_t)channels + (size_t)c;
            dst[index] = static_cast<D>(runCascade(list.data(), list.size(), (double)src[index] / divisor));
        }
}

template <typename S, typename D>
void LoudnessContourIIR::runChannel(int channel, const S* src, D* dst, int frames, double divisor)
{
    if (numChannels <= 0 || (int)channelSections.size() != numChannels || frames <= 0)
        return;
    // The channel number is not range-checked here and must lie in 0 to numChannels - 1. The
    // sections are the ones runInterleaved uses, so both calls advance the same filter memory.
    auto& list = channelSections[(size_t)channel];
    for (int i = 0; i < frames; ++i)
        dst[i] = static_cast<D>(runCascade(list.data(), list.size(), (double)src[i] / divisor));
}

// A-weighting (IEC 61672-1): poles at 20.598997, 107.65265, 737.86223 and 12194.217 Hz mapped
// by the matched-z transform, double zeros at z = 1, normalised to 0 dB at 1 kHz.
void LoudnessContourIIRImpl<7>::design()
{
    if (numChannels == 0)
        return;
    const double fs = sampleRate;
    // Each pole is exp(-2 pi f / fs): at 48 kHz, p1 is about 0.9973 and p4 about 0.2027.
    const double p1 = std::exp(-129.42731529303637 / fs);
    const double p2 = std::exp(-676.4015487589464 / fs);
    const double p3 = std::exp(-4636.125122258764 / fs);
    const double p4 = std::exp(-76618.52508695953 / fs);
    // These members are whole sections, unlike the state values of the same names inside Section.
    // The low double pole and the middle pair each take two of the zeros at z = 1; the high double
    // pole in s3 has none.
    s1 = {1.0, -2.0, 1.0, 1.0, -2.0 * p1, p1 * p1, 0.0, 0.0};
    s2 = {1.0, -2.0, 1.0, 1.0, -(p3 + p2), p3 * p2, 0.0, 0.0};
    s3 = {1.0, -0.0, 0.0, 1.0, -2.0 * p4, p4 * p4, 0.0, 0.0};
    const double omega = 1000.0 / fs * 6.283185307179586;
    const double g =
        1.0 / (sectionMagnitude(s3, omega) * sectionMagnitude(s2, omega) * sectionMagnitude(s1, omega));
    // Scaling one numerator scales the whole cascade, so g goes into s1 alone, and before the
    // sections are copied to the channels.
    s1.b0 *= g;
    s1.b1 *= g;
    s1.b2 *= g;
    installSections({s1, s2, s3});
}

void LoudnessContourIIRImpl<7>::updateResponse()
{
    // Reads the members and not the channel copies. Until a design has run, their numerators are
    // zero and the curve is 0.
    writeCascadeResponse({s1, s2, s3});
}

// C-weighting (IEC 61672-1): poles at 20.6 and 12200 Hz, matched-z, 0 dB at 1 kHz.
void LoudnessContourIIRImpl<8>::design()
{
    if (numChannels == 0)
        return;
    const double fs = sampleRate;
    const double p1 = std::exp(-129.4336173278995 / fs);
    const double p2 = std::exp(-76654.86074759095 / fs);
    // The two zeros at z = 1 sit with the low double pole, which blocks DC; s2 only rolls off the
    // top.
    s1 = {1.0, -2.0, 1.0, 1.0, -2.0 * p1, p1 * p1, 0.0, 0.0};
    s2 = {1.0, -0.0, 0.0, 1.0, -2.0 * p2, p2 * p2, 0.0, 0.0};
    const double omega = 1000.0 / fs * 6.283185307179586;
    // g must be taken while s1 is still unscaled, as it is the inverse of the raw cascade gain at
    // 1 kHz.
    const double g = 1.0 / (sectionMagnitude(s2, omega) * sectionMagnitude(s1, omega));
    s1.b0 *= g;
    s1.b1 *= g;
    s1.b2 *= g;
    installSections({s1, s2});
}

void LoudnessContourIIRImpl<8>::updateResponse()
{
    writeCascadeResponse({s1, s2});
}

// The sample-type pairs of the processing interface.
template void LoudnessContourIIR::runInterleaved<double, double>(const double*, double*, int, double);
// The template bodies are in this source file, while the header's inline overloads call them from
// wherever they are compiled. Without these instantiations those calls would not link.
template void LoudnessContourIIR::runChannel<double, double>(int, const double*, double*, int, double);
template void LoudnessContourIIR::runInterleaved<double, float>(const double*, float*, int, double);
template void LoudnessContourIIR::runChannel<double, float>(int, const double*, float*, int, double);
template void LoudnessContourIIR::runInterleaved<float, double>(const float*, double*, int, double);
template void LoudnessContourIIR::runChannel<float, double>(int, const float*, double*, int, double);
template void LoudnessContourIIR::runInterleaved<float, float>(const float*, float*, int, double);
template void LoudnessContourIIR::runChannel<float, float>(int, const float*, float*, int, double);

} // namespace ryx
