// The column arithmetic of the histogram panels, the transfer strip and the raster rows, without
// GL: column counts, scales and bands, column levels from spectra, texels, the limiter's
// loudness-histogram columns, row order and the hover texts.

#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>
#include <ryx_loudness/visualization/LoudnessRasterRows.h>
#include <ryx_loudness/visualization/LoudnessTransferColumns.h>

#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

/** One channel of power spectrum at 48 kHz with FFT size 2 (n - 1). */
struct OneSpectrum
{
    // Gives all bins the same value, and spectra then refers to this object's own members by
    // address. A copy would still point into the original, so build one per test and pass its
    // spectra on while it lives.
    explicit OneSpectrum(int bins, float value = 0.0f, double sampleRate = rate)
        : data(static_cast<size_t>(bins), value)
    {
        // The body runs after the default member initialisers, so these addresses are not reset to
        // null. They stay valid while data keeps its size; tests may write single bins or the
        // accumulator later and spectra sees the change.
        pointer = data.data();
        // The channels field is an array of channel pointers, and the address of one pointer
        // serves as an array of length one. This matches the channel range [0, 1) set below.
        spectra.channels = &pointer;
        spectra.accumulators = &accumulator;
        spectra.firstChannel = 0;
        spectra.endChannel = 1;
        spectra.binCount = bins;
        spectra.sampleRate = sampleRate;
    }

    std::vector<float> data;
    const float* pointer = nullptr;
    // Divisor for the summed bins. At 1 the data counts as it stands; at 0 the channel has no
    // frames.
    float accumulator = 1.0f;
    HistogramSpectra spectra;
};

// The division rounds up, so a remainder gets its own column: 1001 / 4 = 250.25 gives 251. An
// extent or bucket size of zero or less gives 0 columns instead of a division by zero or a
// negative count.
TEST(HistogramColumns, ColumnCountDividesByTheBucketSize)
{
    struct Case
    {
        float extent, bucket;
        int columns;
    };
    for (const auto& c : std::vector<Case>{{1000.0f, 4.0f, 250},
                                           {1001.0f, 4.0f, 251},
                                           {3.0f, 4.0f, 1}, // narrower than one bucket: one column
                                           {1000.0f, 0.0f, 0},
                                           {1000.0f, -4.0f, 0},
                                           {0.0f, 4.0f, 0},
                                           {-10.0f, 4.0f, 0}})
        EXPECT_EQ(histogramColumnCount(c.extent, c.bucket), c.columns) << c.extent << " / " << c.bucket;
}

TEST(HistogramColumns, ScalesRunFromTenHertzToJustBelowNyquist)
{
    // The top is 0.49 times the sample rate, a little under half of it: 48000 * 0.49 = 23520.
    EXPECT_FLOAT_EQ(histogramHighFrequency(48000.0), 23520.0f);
    EXPECT_FLOAT_EQ(histogramHighFrequency(44100.0), 21609.0f);
    // 20 * 0.49 = 9.8 would fall below the 10 Hz start of the scale, so the result is held at 10.
    // The top never drops below the bottom, even for a rate of 0.
    EXPECT_FLOAT_EQ(histogramHighFrequency(20.0), 10.0f);
    EXPECT_FLOAT_EQ(histogramHighFrequency(0.0), 10.0f);

    const float f0 = 10.0f, f1 = 23520.0f;
    for (int scale = HISTOGRAM_SCALE_LINEAR; scale <= HISTOGRAM_SCALE_MEL; ++scale)
    {
        // Position 0 must give f0 and position 1 must give f1 on all scales. The tolerance is
        // wider at the top because rounding in the logarithms and powers grows with the frequency.
        EXPECT_NEAR(histogramBandEdge(scale, 0.0f, f0, f1), f0, 1e-3f) << scale;
        EXPECT_NEAR(histogramBandEdge(scale, 1.0f, f0, f1), f1, 0.05f) << scale;
    }
    // Midpoints: arithmetic, geometric (log and note alike), and the mel pitch halfway.
    EXPECT_NEAR(histogramBandEdge(HISTOGRAM_SCALE_LINEAR, 0.5f, f0, f1), 11765.0f, 0.01f);
    // sqrt(10 * 23520) is about 485 Hz, far below the linear midpoint of 11765 Hz, so half of the
    // columns go to the range below 485 Hz.
    EXPECT_NEAR(histogramBandEdge(HISTOGRAM_SCALE_LOG, 0.5f, f0, f1), std::sqrt(f0 * f1), 0.01f);
    EXPECT_NEAR(histogramBandEdge(HISTOGRAM_SCALE_NOTE, 0.5f, f0, f1), std::sqrt(f0 * f1), 0.01f);
    // Converts both ends to mel, averages them and converts back. The ends are about 16 and 3994
    // mel, the middle about 2005 mel, which is roughly 3447 Hz.
    const double mel =
        0.5 * (2595.0 * std::log10(1.0 + 10.0 / 700.0) + 2595.0 * std::log10(1.0 + 23520.0 / 700.0));
    EXPECT_NEAR(histogramBandEdge(HISTOGRAM_SCALE_MEL, 0.5f, f0, f1),
                700.0 * (std::pow(10.0, mel / 2595.0) - 1.0), 0.05);

    // Column bands tile the scale; an unknown scale leaves every band at [0, 0].
    const auto b3 = histogramColumnBand(HISTOGRAM_SCALE_LOG, 3, 10, f0, f1);
    // Columns 3 and 4 of 10 meet at position 0.4, about 223 Hz here. Equal edges mean no frequency
    // is lost or counted twice between neighbours.
    const auto b4 = histogramColumnBand(HISTOGRAM_SCALE_LOG, 4, 10, f0, f1);
    EXPECT_FLOAT_EQ(b3.high, b4.low);
    const auto unknown = histogramColumnBand(7, 3, 10, f0, f1);
    EXPECT_EQ(unknown.low, 0.0f);
    EXPECT_EQ(unknown.high, 0.0f);
}

// Bin k spans [k, k + 1) times the bin width. The level is 20 * log10 of the largest value,
// divided by the accumulator, among the bins a band overlaps; taking the maximum keeps a narrow
// peak visible in a wide column.
TEST(HistogramColumns, ColumnLevelIsTheLoudestOverlappingBin)
{
    // 8192-point FFT at 48 kHz: bins of 5.859375 Hz.
    OneSpectrum s(4097);
    const double binWidth = rate / 8192.0;
    s.data[170] = 0.01f;   // 996.1 .. 1001.95 Hz
    s.data[171] = 0.1f;    // 1001.95 .. 1007.8 Hz
    s.accumulator = 10.0f; // summed over ten frames

    // The band overlaps bins 170 and 171. The larger one wins: 0.1 / 10 = 0.01, which is -40 dB.
    EXPECT_NEAR(histogramColumnLevel(s.spectra, {1000.0f, 1003.0f}), 20.0f * std::log10(0.01f), 1e-4f);
    // This band ends inside bin 170 and does not reach 171, so the level is 0.01 / 10 = 0.001, or
    // -60 dB.
    EXPECT_NEAR(histogramColumnLevel(s.spectra, {995.0f, 1000.0f}), 20.0f * std::log10(0.001f), 1e-4f);
    // A band that only touches a bin's edge takes nothing from it.
    const auto edge = static_cast<float>(171 * binWidth);
    // The band ends exactly where bin 171 begins. Were the upper end inclusive, the louder bin
    // would count and the result would be -40 dB.
    EXPECT_NEAR(histogramColumnLevel(s.spectra, {edge - 1.0f, edge}), -60.0f, 1e-4f);
    // No bin, a zero band and silence are -inf.
    EXPECT_EQ(histogramColumnLevel(s.spectra, {5000.0f, 5000.0f}), -inf);
    EXPECT_EQ(histogramColumnLevel(s.spectra, {5000.0f, 5100.0f}), -inf);
    // A channel without accumulated frames is left out.
    s.accumulator = 0.0f;
    // Bin 171 still holds 0.1, so dividing by the zero accumulator would give +inf instead of
    // silence.
    EXPECT_EQ(histogramColumnLevel(s.spectra, {1000.0f, 1003.0f}), -inf);
}

TEST(HistogramColumns, LevelsBelowMinus160DecibelsAreSilence)
{
    OneSpectrum s(4097);
    s.data[100] = 1e-8f; // -160 dB
    // Lies wholly inside bin 100, which spans about 585.9 to 591.8 Hz, so no other bin takes part.
    const HistogramBand band{590.0f, 590.5f};
    EXPECT_NEAR(histogramColumnLevel(s.spectra, band), -160.0f, 1e-3f);
    // 20 * log10(0.99e-8) is about -160.09 dB, just under the floor. The floor itself still counts
    // as a level, as the check before shows.
    s.data[100] = 0.99e-8f;
    EXPECT_EQ(histogramColumnLevel(s.spectra, band), -inf);
}

// 0.49 times these rates is below 10 Hz, so the top is held at 10 and equals the bottom. All bands
// then have zero width and overlap no bin.
TEST(HistogramColumns, EveryColumnIsEmptyAtTwentyHertzOrBelow)
{
    for (const double lowRate : {20.0, 12.0})
    {
        // The bins are filled with 1, so -inf can come from the empty bands but not from a silent
        // spectrum.
        OneSpectrum s(4097, 1.0f, lowRate);
        const float f1 = histogramHighFrequency(lowRate);
        for (int scale = HISTOGRAM_SCALE_LINEAR; scale <= HISTOGRAM_SCALE_MEL; ++scale)
        {
            // Starts at 0 rather than -inf, so a column the function failed to write would be
            // noticed.
            std::vector<float> levels(64, 0.0f);
            computeHistogramLevels(s.spectra, scale, 64, kHistogramLowFrequency, f1, levels.data());
            for (const float level : levels)
                EXPECT_EQ(level, -inf) << lowRate << " Hz, scale " << scale;
        }
    }
}

TEST(HistogramColumns, ChannelSelectionAndAveraging)
{
    // Arguments are mode, channel index and channel count; the result is a half-open range. Mode 0
    // takes all channels and ignores the index, here 5 of 2.
    EXPECT_EQ(histogramChannelRange(0, 5, 2), (std::pair<int, int>{0, 2}));
    EXPECT_EQ(histogramChannelRange(1, 1, 2), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(histogramChannelRange(1, 9, 2), (std::pair<int, int>{1, 2})); // beyond the last: the last
    EXPECT_EQ(histogramChannelRange(2, 1, 2), (std::pair<int, int>{0, 1}));
    // Without channels the range is empty, so a loop over it does not touch the channel arrays.
    EXPECT_EQ(histogramChannelRange(0, 0, 0), (std::pair<int, int>{0, 0}));

    // Linked: the average of both channels; a peak hold counts only finite values.
    std::vector<float> left(4097, 0.0f), right(4097, 0.0f);
    left[100] = 0.3f;
    right[100] = 0.1f;
    const float* channels[] = {left.data(), right.data()};
    const float accumulators[] = {1.0f, 1.0f};
    HistogramSpectra spectra{channels, accumulators, 0, 2, 4097, rate};
    // (0.3 + 0.1) / 2 = 0.2, about -14 dB. The values are averaged before the logarithm, not the
    // decibels after it.
    EXPECT_NEAR(histogramColumnLevel(spectra, {590.0f, 590.5f}), 20.0f * std::log10(0.2f), 1e-4f);
    right[100] = -inf;
    // Without accumulators the values are used undivided. The right channel's -inf is left out of
    // both sum and count, so the result is 0.3 / 1; counting it would pull the average to -inf.
    spectra.accumulators = nullptr;
    EXPECT_NEAR(histogramColumnLevel(spectra, {590.0f, 590.5f}), 20.0f * std::log10(0.3f), 1e-4f);
}

// Each end moves outwards by a tenth of the original span: 60 dB gives 6 dB on both sides, so the
// new span is 72.
TEST(HistogramColumns, ValueRangeIsWidenedByTenPercent)
{
    const auto scale = HistogramValueScale::widen({-60.0f, 0.0f});
    EXPECT_FLOAT_EQ(scale.lo, -66.0f);
    EXPECT_FLOAT_EQ(scale.hi, 6.0f);
    EXPECT_FLOAT_EQ(scale.span, 72.0f);
    EXPECT_FLOAT_EQ(scale.pixelsPerUnit(720.0f), 10.0f);
    // Heights are measured in value units from lo: -30 - (-66) = 36, half of the span of 72.
    // Values below lo, -inf included, give height 0 rather than a negative or infinite bar.
    EXPECT_FLOAT_EQ(scale.heightOf(-30.0f), 36.0f);
    EXPECT_FLOAT_EQ(scale.heightOf(-80.0f), 0.0f);
    EXPECT_FLOAT_EQ(scale.heightOf(-inf), 0.0f);
    EXPECT_FLOAT_EQ(scale.normalised(-30.0f), 0.5f);

    // A reversed range collapses to lo; without a span nothing grows.
    const auto reversed = HistogramValueScale::widen({0.0f, -10.0f});
    EXPECT_FLOAT_EQ(reversed.hi, reversed.lo);
    // The span is 0 here, so dividing by it must be avoided; both conversions return 0.
    EXPECT_EQ(reversed.pixelsPerUnit(500.0f), 0.0f);
    EXPECT_EQ(reversed.normalised(5.0f), 0.0f);
    // The unset ranges of a first frame draw nothing rather than NaN.
    const auto unset = HistogramValueScale::widen({-inf, inf});
    EXPECT_EQ(unset.pixelsPerUnit(500.0f), 0.0f);
    EXPECT_EQ(unset.normalised(-20.0f), 0.0f);
}

// Each column fills four texel values; the second and third hold the two ends of the bar as
// fractions of the panel. A centred bar of height 0.5 runs from 0.25 to 0.75. For edge alignments
// a drawn bar's base lies one unit outside the panel, at 2 or -1, while an empty neighbour has
// both ends on the edge itself.
TEST(HistogramColumns, TexelsFollowTheAlignmentAndTheNeighbours)
{
    // Columns: drawn, empty next to drawn, empty alone, empty next to drawn, drawn.
    const std::vector<float> b{0.5f, 0.0f, 0.0f, 0.0f, 0.25f, 0.0f, 0.0f};
    struct Case
    {
        int alignment;
        std::array<float, 4> drawn, nextToDrawn;
    };
    for (const auto& c : std::vector<Case>{{ChannelType::centred, {0, 0.75f, 0.25f, 1}, {0, 0.5f, 0.5f, 1}},
                                           {ChannelType::farEdge, {0, 2.0f, 0.5f, 1}, {0, 1, 1, 1}},
                                           {ChannelType::nearEdge, {0, 0.5f, -1.0f, 1}, {0, 0, 0, 1}}})
    {
        // 99 is not an expected result, so texels left unwritten fail the comparisons.
        std::vector<float> texels(4 * b.size(), 99.0f);
        computeHistogramTexels(b.data(), static_cast<int>(b.size()), c.alignment, texels.data());
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(texels[static_cast<size_t>(k)], c.drawn[static_cast<size_t>(k)]) << c.alignment;
            EXPECT_FLOAT_EQ(texels[static_cast<size_t>(4 + k)], c.nextToDrawn[static_cast<size_t>(k)])
                << c.alignment;
            // Columns 3 and 5 flank the drawn column 4, so a neighbour on either side is enough.
            EXPECT_FLOAT_EQ(texels[static_cast<size_t>(12 + k)], c.nextToDrawn[static_cast<size_t>(k)])
                << c.alignment;
            EXPECT_FLOAT_EQ(texels[static_cast<size_t>(20 + k)], c.nextToDrawn[static_cast<size_t>(k)])
                << c.alignment;
        }
        // Alone: no bar and no base line.
        for (const size_t alone : {2u, 6u})
        {
            EXPECT_EQ(texels[4 * alone + 1], -inf) << c.alignment;
            EXPECT_EQ(texels[4 * alone + 2], -inf) << c.alignment;
            EXPECT_EQ(texels[4 * alone + 3], 1.0f);
        }
    }
    EXPECT_FLOAT_EQ(histogramBarStart(ChannelType::nearEdge, 100.0f, 50.0f, 20.0f), 100.0f);
    // The far edge puts the bar's end at the end of the extent: 100 + 50 - 20 = 130. Centring
    // halves the free space: 100 + 30 / 2 = 115.
    EXPECT_FLOAT_EQ(histogramBarStart(ChannelType::farEdge, 100.0f, 50.0f, 20.0f), 130.0f);
    EXPECT_FLOAT_EQ(histogramBarStart(ChannelType::centred, 100.0f, 50.0f, 20.0f), 115.0f);
}

TEST(HistogramColumns, LoudnessHistogramColumnsSumTheBucketsTheyCover)
{
    // 0.01 dB buckets from -70 dB: a ramp of counts.
    std::vector<float> counts(9001);
    std::iota(counts.begin(), counts.end(), 0.0f);
    // Bucket index is (level + 70) * 100, so -30 dB is bucket 4000 and -20 dB is bucket 5000.
    LoudnessHistogramBuckets buckets{counts.data(), 9001, 100.0f, -70.0f};

    // -30 .. -20 dB: buckets 4000 .. 5000 (1001 buckets), 10 columns of 100.1 buckets each.
    std::vector<float> values(10);
    const float greatest = computeLoudnessHistogramColumns(buckets, -30.0f, -20.0f, 10, values.data());
    const double w = 100.1;
    // Column 0 covers [4000, 4100.1): whole buckets 4000..4099 and a tenth of 4100, over w.
    double expected0 = 0.0;
    for (int j = 4000; j < 4100; ++j)
        expected0 += j;
    // Dividing by the column width makes the value a mean count per bucket, here about 4049.6, so
    // it does not grow when columns get wider.
    expected0 = (expected0 + 0.1 * 4100.0) / w;
    EXPECT_NEAR(values[0], expected0, 0.05);
    // The columns together hold every count of the covered buckets (times the span / w).
    double total = 0.0;
    for (const float v : values)
        total += v * w;
    double covered = 0.0;
    for (int j = 4000; j <= 5000; ++j)
        covered += j;
    // The tolerance is relative because the sum is about 4.5 million and the columns are floats.
    EXPECT_NEAR(total, covered, covered * 1e-5);
    EXPECT_FLOAT_EQ(greatest, *std::max_element(values.begin(), values.end()));

    // The last bucket is not summed; unknown ranges and no columns give nothing.
    std::vector<float> single(1);
    std::vector<float> ones(11, 1.0f);
    LoudnessHistogramBuckets small{ones.data(), 11, 1.0f, 0.0f};
    // The range covers all 11 buckets, so the width is 11, but the histogram's final bucket adds
    // nothing: 10 / 11. In the ramp above, bucket 5000 ended the range but not the histogram, and
    // it was counted.
    EXPECT_FLOAT_EQ(computeLoudnessHistogramColumns(small, 0.0f, 10.0f, 1, single.data()), 10.0f / 11.0f);
    EXPECT_EQ(computeLoudnessHistogramColumns(small, -inf, 10.0f, 1, single.data()), 0.0f);
    // The output held 10 / 11 from the call before, so this shows that an unknown range clears the
    // columns rather than leaving old values.
    EXPECT_EQ(single[0], 0.0f);
    EXPECT_EQ(computeLoudnessHistogramColumns(small, 0.0f, 10.0f, 0, single.data()), 0.0f);
}

TEST(HistogramColumns, HoverTextsNameBandLevelAndNote)
{
    // The note belongs to the inside of the band, not its edges: 1000 Hz alone is nearest to B5
    // and 1200 Hz to D6. With a level of -inf the decibel part is dropped, and a band at 0 Hz has
    // no note.
    EXPECT_EQ(spectrumHoverText("source", {1000.0f, 1200.0f}, -23.456f),
              "source: [1.0 kHz, 1.2 kHz) = -23.46 dB @ Db6");
    EXPECT_EQ(spectrumHoverText("output", {430.0f, 450.0f}, -inf), "output: [430 Hz, 450 Hz) @ A4");
    EXPECT_EQ(spectrumHoverText("target", {0.0f, 0.0f}, -inf), "target: [0 Hz, 0 Hz)");

    EXPECT_EQ(histogramNoteName(1100.0f), "Db6");
    EXPECT_EQ(histogramNoteName(261.63f), "C4");
    EXPECT_EQ(histogramNoteName(27.5f), "A0");
    // Names go to the nearest semitone, spelled with flats. Octaves may be negative: 8.6 Hz is
    // closer to 8.66 Hz than to C-1 at 8.18 Hz.
    EXPECT_EQ(histogramNoteName(8.6f), "Db-1");
    EXPECT_EQ(histogramNoteName(0.0f), "");

    EXPECT_EQ(loudnessHistogramHoverText("target - source", -1.5f, -1.25f, " LU"),
              "target - source: [-1.50 LU, -1.25 LU)");

    // The channel's type in front, except for the linked channel mode or a channel without type.
    EXPECT_EQ(histogramHoverChannel(1, 3, 0), 3);
    // Mode 1 answers with the second argument, mode 2 with the third.
    EXPECT_EQ(histogramHoverChannel(2, 3, 1), 1);
    EXPECT_EQ(prefixChannelName("source: x", 1, juce::AudioChannelSet::left), "left source: x");
    EXPECT_EQ(prefixChannelName("source: x", 0, juce::AudioChannelSet::left), "source: x");
    EXPECT_EQ(prefixChannelName("source: x", 2, 0), "source: x");
}

TEST(TransferColumns, CurveColumnsAndHoverText)
{
    LoudnessTransferCurve curve;
    curve.dynamicsType = LoudnessTransferCurve::compressDownward;
    curve.threshold = -30.0f;
    curve.ratioCompress = 4.0f;
    const float gain = 1.5f;
    // The widened scale runs from -66 to 6, so 48 columns step by 72 / 48 = 1.5 dB and column 24
    // sits exactly on the threshold of -30.
    const auto scale = HistogramValueScale::widen({-60.0f, 0.0f});
    constexpr int columns = 48;
    std::vector<float> inputs(columns), outputs(columns), texels(4 * columns);
    computeTransferColumns(curve, gain, scale, columns, inputs.data(), outputs.data(), texels.data());
    for (int i = 0; i < columns; ++i)
    {
        // Inputs are taken at the left edge of each column, so the last one is 4.5 rather than 6.
        const float x = scale.lo + static_cast<float>(i) * scale.span / columns;
        // The gain is added after the curve, so it shifts the output without moving the threshold.
        const float y = curve.compressLoudness(x, x, nullptr, 0.0f) + gain;
        EXPECT_FLOAT_EQ(inputs[static_cast<size_t>(i)], x);
        EXPECT_FLOAT_EQ(outputs[static_cast<size_t>(i)], y);
        EXPECT_FLOAT_EQ(texels[static_cast<size_t>(4 * i)], static_cast<float>(i));
        EXPECT_FLOAT_EQ(texels[static_cast<size_t>(4 * i + 1)], (y - scale.lo) / scale.span);
        EXPECT_EQ(texels[static_cast<size_t>(4 * i + 2)], 0.0f);
        EXPECT_EQ(texels[static_cast<size_t>(4 * i + 3)], 1.0f);
    }
    // Above the threshold the curve compresses: the output grows by a quarter of the input.
    EXPECT_NEAR(outputs[columns - 1] - outputs[columns - 2], scale.span / columns / 4.0f, 1e-3f);

    EXPECT_EQ(transferHoverText(-23.0f, -20.5f, " LUFS"), "transfer function: -23.00 LUFS => -20.50 LUFS");
}

// Rows are listed from the bottom up, with the panel's own measurement last so that it ends on
// top. The contour flag puts Target first unless the list already has it, so it is not drawn
// twice.
TEST(RasterRows, RowOrderAndContourUnderlay)
{
    using M = MeasurementType;
    struct Case
    {
        M panel;
        int mode;
        bool contour;
        std::vector<M> rows;
    };
    const M S = MEASUREMENT_SOURCE, T = MEASUREMENT_TARGET, O = MEASUREMENT_OUTPUT;
    for (const auto& c : std::vector<Case>{{S, 2, false, {S}},
                                           {S, 3, false, {T, S}},
                                           {S, 4, false, {O, S}},
                                           {T, 2, false, {T}},
                                           {T, 3, false, {S, T}},
                                           {T, 4, false, {O, T}},
                                           {O, 2, false, {O}},
                                           {O, 3, false, {S, O}},
                                           {O, 4, false, {T, O}},
                                           // The contour response goes under rows that lack it.
                                           {S, 2, true, {T, S}},
                                           {S, 3, true, {T, S}},
                                           {S, 4, true, {T, O, S}},
                                           {T, 2, true, {T}},
                                           {T, 4, true, {O, T}},
                                           {O, 2, true, {T, O}},
                                           {O, 3, true, {T, S, O}},
                                           {O, 4, true, {T, O}},
                                           // Nothing for modes that do not draw or for Normal.
                                           {S, 0, true, {}},
                                           {S, 1, true, {}},
                                           {MEASUREMENT_NORMAL, 2, true, {}}})
    {
        // Copied into a vector so that the comparison covers the length and the order, not just
        // which rows are present.
        const auto order = rasterRowOrder(c.panel, c.mode, c.contour);
        EXPECT_EQ(std::vector<M>(order.begin(), order.end()), c.rows)
            << "panel " << c.panel << " mode " << c.mode << " contour " << c.contour;
    }
}

TEST(RasterRows, StripsHalvesAndAlignment)
{
    const R panel{100.0f, 50.0f, 400.0f, 200.0f};
    // Arguments are strip index, strip count and whether strips divide the height. Strip 1 of 2
    // starts at 100 + 400 / 2 = 300 across, or at 50 + 200 / 2 = 150 along the height.
    EXPECT_EQ(rasterStripRect(panel, 1, 2, false), (R{300.0f, 50.0f, 200.0f, 200.0f}));
    EXPECT_EQ(rasterStripRect(panel, 1, 2, true), (R{100.0f, 150.0f, 400.0f, 100.0f}));
    // A count of 0 gives an empty rectangle instead of dividing by zero.
    EXPECT_EQ(rasterStripRect(panel, 0, 0, false), R{});
    EXPECT_EQ(rasterHalves(panel, false).first, (R{100.0f, 50.0f, 200.0f, 200.0f}));
    EXPECT_EQ(rasterHalves(panel, false).second, (R{300.0f, 50.0f, 200.0f, 200.0f}));
    EXPECT_EQ(rasterHalves(panel, true).first, (R{100.0f, 50.0f, 400.0f, 100.0f}));
    EXPECT_EQ(rasterHalves(panel, true).second, (R{100.0f, 150.0f, 400.0f, 100.0f}));

    EXPECT_EQ(rasterStripAlignment(false, 2, 0), ChannelType::nearEdge);
    EXPECT_EQ(rasterStripAlignment(true, 1, 0), ChannelType::centred);
    // With two strips the first uses its far edge and the second its near edge, so both sets of
    // bars start from the border they share. One strip or three have no such pairing and are
    // centred.
    EXPECT_EQ(rasterStripAlignment(true, 2, 0), ChannelType::farEdge);
    EXPECT_EQ(rasterStripAlignment(true, 2, 1), ChannelType::nearEdge);
    EXPECT_EQ(rasterStripAlignment(true, 3, 1), ChannelType::centred);
}
} // namespace
} // namespace ryx::test
