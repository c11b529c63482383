#pragma once

// The arithmetic of the column histograms without pixels or GL: column counts, the frequency
// bands of the four spectrum scales, column levels from power spectra, the widened value range,
// the shader texels with their neighbour rules, the limiter's loudness-histogram columns and
// the hover texts of a column.

#include <ryx_loudness/visualization/LoudnessRenderContext.h>

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <utility>

namespace ryx
{
/** Where a histogram column's bar starts inside its panel, along the axis the bars grow on. */
namespace ChannelType
{
enum ChannelType : int
{
    centred = 0, ///< centred on the panel's middle
    farEdge = 1, ///< hanging from the far edge (top, or right in horizontal orientation)
    nearEdge = 2 ///< standing on the near edge (bottom, or left)
};
} // namespace ChannelType

/** Lowest frequency of every spectrum scale, Hz. */
constexpr float kHistogramLowFrequency = 10.0f;
/** Highest shown frequency as a fraction of the sample rate (just below Nyquist). */
constexpr float kHistogramHighFraction = 0.49f;
/** Levels below this read as silence, dB. */
constexpr float kHistogramFloorDb = -160.0f;
/** Each end of a panel's value range is widened by this fraction of its span. */
constexpr float kHistogramRangeWidening = 0.1f;
/** The limiter's loudness histograms scale to this multiple of the largest column. */
constexpr float kLoudnessHistogramHeadroom = 1.1f;

/** The frequency scales of int `fftScaleTypeV2`. */
enum HistogramScaleType : int
{
    HISTOGRAM_SCALE_LINEAR = 0,
    HISTOGRAM_SCALE_LOG = 1,
    HISTOGRAM_SCALE_NOTE = 2,
    HISTOGRAM_SCALE_MEL = 3
};

/** Columns for a panel extent (px) at a column width of `bucketSize` px: ceil(extent / size),
    and 0 when either is not above 0 (a column width of 0 or less draws nothing). */
int histogramColumnCount(float extent, float bucketSize) noexcept;

/** The highest shown frequency: max(10 Hz, 0.49 x rate). */
float histogramHighFrequency(double sampleRate) noexcept;

/** A column's frequency band [low, high], Hz. */
struct HistogramBand
{
    float low = 0.0f;
    float high = 0.0f;
};

/** Band edge at u in [0, 1] of the scale between f0 and f1; 0 for an unknown scale. */
float histogramBandEdge(int scaleType, float u, float f0, float f1) noexcept;
/** Band of column c of `columns` (u0 = c / C, u1 = (c + 1) / C); [0, 0] for an unknown scale. */
HistogramBand histogramColumnBand(int scaleType, int column, int columns, float f0, float f1) noexcept;

/** The channels a column averages, [first, end): `channelMode` 0 all, 1 the single channel
    min(`channelIndex`, channels - 1), any other value channel 0 only. Empty without channels. */
std::pair<int, int> histogramChannelRange(int channelMode, int channelIndex, int channels) noexcept;

/** Power spectra of some channels, as a snapshot or the history holds them. */
struct HistogramSpectra
{
    const float* const* channels = nullptr; ///< per channel binCount floats, or null
    /** Per channel divisor (summed frames); null for peak-hold data, which is taken as it is
        and of which only finite values count. */
    const float* accumulators = nullptr;
    int firstChannel = 0, endChannel = 0; ///< the channels averaged, [first, end)
    int binCount = 0;                     ///< n; the FFT size is 2 (n - 1)
    double sampleRate = 0.0;
};

/** A column's level in dB: the greatest channel average over the bins whose frequency range
    overlaps the band by a positive length, as 20 log10; -inf for a power of 0, no bin, or a
    level below -160 dB. */
float histogramColumnLevel(const HistogramSpectra& spectra, HistogramBand band) noexcept;

/** Levels of all columns of a scale into `levels` (columns floats). */
void computeHistogramLevels(const HistogramSpectra& spectra, int scaleType, int columns, float f0, float f1,
                            float* levels) noexcept;

/** A displayed value range widened by 10 % of its span at each end (hi never below lo). */
struct HistogramValueScale
{
    float lo = 0.0f;
    float hi = 0.0f;
    float span = 0.0f; ///< hi - lo

    static HistogramValueScale widen(const LoudnessValueRange& range) noexcept;
    /** Pixels per dB for a panel extent along the bar axis; 0 for a span of 0 or less. */
    float pixelsPerUnit(float extent) const noexcept;
    /** Level above lo, floored at 0; 0 for an infinite or undefined level. */
    float heightOf(float level) const noexcept;
    /** heightOf(level) / span; 0 for a span of 0 or less. */
    float normalised(float level) const noexcept;
};

/** Shader texels (4 floats per column) from normalised bar lengths (0 is an empty column) by the
    alignment's rules; an empty column next to a drawn one gets the alignment's base line, an
    empty column without a drawn neighbour (0, -inf, -inf, 1). */
void computeHistogramTexels(const float* normalised, int columns, int alignment, float* texels) noexcept;

/** Start of a bar of `length` along its axis in a panel [start, start + extent). */
float histogramBarStart(int alignment, float start, float extent, float length) noexcept;

/** The bar of column c of `columns` with a length along the bar axis, in a panel (render pixels):
    columns side by side along x in vertical orientation, stacked along y in horizontal
    orientation. */
juce::Rectangle<float> histogramBarRect(const juce::Rectangle<float>& panel, bool horizontal, int column,
                                        int columns, float length, int alignment) noexcept;

/** A limiter loudness histogram (bucket counts) over its model's geometry. */
struct LoudnessHistogramBuckets
{
    const float* counts = nullptr;
    int bucketCount = 0;       ///< B
    float bucketsPerDb = 0.0f; ///< the scale
    float minimum = 0.0f;      ///< level of bucket 0, dB
};

/** Column values of a loudness histogram over [lo, hi]: each of the columns covers an equal
    fractional bucket span of p(lo) .. p(hi) (truncated) and sums the bucket counts it touches,
    weighted by the overlap. Returns the greatest column value (0 for none). */
float computeLoudnessHistogramColumns(const LoudnessHistogramBuckets& buckets, float lo, float hi,
                                      int columns, float* values) noexcept;

/** The note nearest a frequency, as "A4" (MIDI numbering, C-1 = 0, flats); empty for 0 Hz or
    less. */
juce::String histogramNoteName(float frequencyHz);

/** "source: [1.0 kHz, 1.2 kHz) = -23.46 dB @ Db6": role, band, the level when finite and the
    note of the band's centre when it is above 0. */
juce::String spectrumHoverText(const juce::String& roleName, HistogramBand band, float levelDb);

/** "source: [-23.00 LUFS, -22.50 LUFS)": a loudness-histogram column's level span. */
juce::String loudnessHistogramHoverText(const juce::String& roleName, float low, float high,
                                        const juce::String& unit);

/** The channel of a hover text: `channelIndex` in channel mode 1, else the strip's channel. */
int histogramHoverChannel(int channelMode, int channelIndex, int stripChannel) noexcept;

/** The hover text with the channel's type name in front ("left source: ..") when the channel
    mode is not 0 and the channel has a type (a juce::AudioChannelSet::ChannelType other than 0). */
juce::String prefixChannelName(const juce::String& text, int channelMode, int channelType);
} // namespace ryx
