// ECMA-418-2 outer and middle ear weighting: a fixed cascade of 22 second-order sections per
// standard rate (a low shelf, twenty peaking sections, one top-octave section). The 48 kHz set is
// the reference design; the sets of the other rates are fitted to its magnitude curve at build
// time by tools/ecma418 and included from the generated file.

#include <ryx_loudness/contour/LoudnessContourIIR.h>

namespace ryx
{
namespace
{
// Rows of b0, b1, b2, a1, a2 (a0 = 1), 22 per standard-rate index 0 to 7.
constexpr double kEcma418Rows[8][LoudnessContourIIRImpl<2>::kSectionCount][5] = {
#include <RyxEcma418Sets.inc>
};

std::array<std::array<LoudnessContourIIR::Section, LoudnessContourIIRImpl<2>::kSectionCount>, 8> makeSets()
{
    std::array<std::array<LoudnessContourIIR::Section, LoudnessContourIIRImpl<2>::kSectionCount>, 8> sets{};
    for (size_t r = 0; r < 8; ++r)
        for (size_t k = 0; k < (size_t)LoudnessContourIIRImpl<2>::kSectionCount; ++k)
        {
            const auto& row = kEcma418Rows[r][k];
            sets[r][k] = {row[0], row[1], row[2], 1.0, row[3], row[4], 0.0, 0.0};
        }
    return sets;
}
} // namespace

const std::array<LoudnessContourIIR::Section, LoudnessContourIIRImpl<2>::kSectionCount>&
LoudnessContourIIRImpl<2>::coefficientSet(int rateIndex)
{
    static const auto sets = makeSets();
    return sets[(size_t)juce::jlimit(0, 7, rateIndex)];
}

void LoudnessContourIIRImpl<2>::design()
{
    if (numChannels == 0)
        return;
    double snapped = sampleRate;
    const auto& set = coefficientSet(snapToStandardRate(snapped));
    installSections(std::vector<Section>(set.begin(), set.end()));
}

void LoudnessContourIIRImpl<2>::updateResponse()
{
    if (channelSections.empty())
        return;
    writeCascadeResponse(channelSections[0]);
}

} // namespace ryx
