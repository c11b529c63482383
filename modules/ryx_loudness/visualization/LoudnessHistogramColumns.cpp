// Column arithmetic of the histogram panels.

#include <ryx_loudness/visualization/LoudnessHistogramColumns.h>

#include <ryx_loudness/framework/PluginTextUtilities.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
constexpr float histogramColumnsInfinity = std::numeric_limits<float>::infinity();

/** Mel pitch of a frequency (O'Shaughnessy's formula). */
double histogramColumnsMel(double hz) noexcept
{
    // At 700 Hz the logarithm is log10(2), which gives about 781 mel.
    return 2595.0 * std::log10(1.0 + hz / 700.0);
}

// Only the two bar limits vary between columns; the first and last floats are fixed at 0 and 1.
void histogramColumnsSetTexel(float* texel, float upper, float lower) noexcept
{
    texel[0] = 0.0f;
    texel[1] = upper;
    texel[2] = lower;
    texel[3] = 1.0f;
}
} // namespace

int histogramColumnCount(float extent, float bucketSize) noexcept
{
    // The comparisons are negated so that NaN also ends here instead of reaching the conversion to
    // int.
    if (!(bucketSize > 0.0f) || !(extent > 0.0f) || !std::isfinite(extent))
        return 0;
    // Rounding up keeps a partly filled last column: 100 px at 8 px per column is 12.5, so 13
    // columns.
    return static_cast<int>(std::ceil(static_cast<double>(extent) / static_cast<double>(bucketSize)));
}

float histogramHighFrequency(double sampleRate) noexcept
{
    // The lower limit keeps the axis from running backwards at very low rates. 48000 Hz gives
    // 23520 Hz, and a rate of 0 gives 10 Hz.
    return std::max(kHistogramLowFrequency,
                    static_cast<float>(static_cast<double>(kHistogramHighFraction) * sampleRate));
}

float histogramBandEdge(int scaleType, float u, float f0, float f1) noexcept
{
    const double lowHz = f0, highHz = f1, t = u;
    switch (scaleType)
    {
        case HISTOGRAM_SCALE_LINEAR:
            return static_cast<float>(lowHz + t * (highHz - lowHz));
        case HISTOGRAM_SCALE_LOG:
        {
            // Equal steps in u are equal frequency ratios: between 10 and 1000 Hz, u = 0.5 gives
            // 100 Hz. Both ends must be above 0 for the logarithm to be finite.
            const double a = std::log10(lowHz), b = std::log10(highHz);
            return static_cast<float>(std::pow(10.0, a + t * (b - a)));
        }
        case HISTOGRAM_SCALE_NOTE:
        {
            // This is the same geometric interpolation as the log scale, counted in octaves, so
            // both scales give the same edges up to rounding.
            const double a = std::log2(lowHz), b = std::log2(highHz);
            return static_cast<float>(std::exp2(a + t * (b - a)));
        }
        case HISTOGRAM_SCALE_MEL:
        {
            const double a = histogramColumnsMel(lowHz), b = histogramColumnsMel(highHz);
            const double m = a + t * (b - a);
            // Inverts histogramColumnsMel, so the constants 2595 and 700 must stay the same in
            // both places, or u = 0 and u = 1 no longer return f0 and f1.
            return static_cast<float>(700.0 * (std::pow(10.0, m / 2595.0) - 1.0));
        }
        default:
            return 0.0f;
    }
}

HistogramBand histogramColumnBand(int scaleType, int column, int columns, float f0, float f1) noexcept
{
    if (columns <= 0)
        return {};
    // The upper edge of one column is computed exactly as the lower edge of the next, so
    // neighbouring bands meet without gap or overlap. Column 1 of 4 covers u from 0.25 to 0.5.
    const float u0 = static_cast<float>(column) / static_cast<float>(columns);
    const float u1 = static_cast<float>(column + 1) / static_cast<float>(columns);
    return {histogramBandEdge(scaleType, u0, f0, f1), histogramBandEdge(scaleType, u1, f0, f1)};
}

std::pair<int, int> histogramChannelRange(int channelMode, int channelIndex, int channels) noexcept
{
    if (channels <= 0)
        return {0, 0};
    if (channelMode == 0)
        return {0, channels};
    if (channelMode == 1)
    {
        // A negative index falls back to channel 0. The check for no channels has to come first,
        // because clamp needs an upper bound that is not below the lower one.
        const int channel = std::clamp(channelIndex, 0, channels - 1);
        return {channel, channel + 1};
    }
    return {0, 1};
}

float histogramColumnLevel(const HistogramSpectra& spectra, HistogramBand band) noexcept
{
    const int n = spectra.binCount;
    if (n < 1 || spectra.channels == nullptr || !(spectra.sampleRate > 0.0))
        return -histogramColumnsInfinity;
    // The n bins run from 0 Hz up to half the sample rate, both included: 1025 bins belong to an
    // FFT size of 2048, which at 48000 Hz makes each bin 23.4375 Hz wide.
    const double fftSize = 2.0 * (n - 1);
    const double rate = spectra.sampleRate;
    const double binWidth = fftSize > 0.0 ? rate / fftSize : histogramColumnsInfinity;
    const auto binOf = [&](float f)
    {
        // Clamping before the conversion keeps frequencies beyond the spectrum on the first or
        // last bin, so the index stays within the data.
        const double position = fftSize > 0.0 ? static_cast<double>(f) * fftSize / rate : 0.0;
        return static_cast<int>(std::floor(std::clamp(position, 0.0, static_cast<double>(n - 1))));
    };
    const int firstBin = binOf(band.low), lastBin = binOf(band.high);

    double power = -1.0; // no contributing bin yet
    for (int b = firstBin; b <= lastBin; ++b)
    {
        // Bin b is taken to cover b to b + 1 bin widths. With bins of 23.4375 Hz, a band from
        // 93.75 to 117.1875 Hz yields bins 4 and 5, but bin 5 starts just where the band ends, so
        // its overlap is 0 and it is skipped.
        const double binLow = b * binWidth, binHigh = (b + 1) * binWidth;
        if (!(std::min(binHigh, static_cast<double>(band.high)) -
                  std::max(binLow, static_cast<double>(band.low)) >
              0.0))
            continue;
        double sum = 0.0;
        int count = 0;
        for (int c = spectra.firstChannel; c < spectra.endChannel; ++c)
        {
            const float* data = spectra.channels[c];
            if (data == nullptr)
                continue;
            if (spectra.accumulators != nullptr)
            {
                const float accumulator = spectra.accumulators[c];
                if (!(accumulator > 0.0f))
                    continue;
                // Each channel is divided by its own accumulator before averaging, so channels
                // with different accumulators still weigh the same.
                sum += static_cast<double>(data[b]) / static_cast<double>(accumulator);
            }
            else
            {
                if (!std::isfinite(data[b]))
                    continue;
                sum += static_cast<double>(data[b]);
            }
            ++count;
        }
        // The average divides by the channels that contributed, so skipped ones do not pull it
        // down. The strongest bin then sets the column, which keeps a narrow peak visible in a
        // wide band.
        if (count > 0)
            power = std::max(power, sum / count);
    }
    if (!(power > 0.0))
        return -histogramColumnsInfinity;
    const auto level = static_cast<float>(20.0 * std::log10(power));
    // The floor itself is kept; only levels strictly below it become -inf, which heightOf later
    // turns into an empty column.
    return level < kHistogramFloorDb ? -histogramColumnsInfinity : level;
}

void computeHistogramLevels(const HistogramSpectra& spectra, int scaleType, int columns, float f0, float f1,
                            float* levels) noexcept
{
    // An unknown scale gives every column the band [0, 0], which overlaps no bin by a positive
    // length, so all levels become -inf.
    for (int c = 0; c < columns; ++c)
        levels[c] = histogramColumnLevel(spectra, histogramColumnBand(scaleType, c, columns, f0, f1));
}

HistogramValueScale HistogramValueScale::widen(const LoudnessValueRange& range) noexcept
{
    const float spread = range.second - range.first;
    HistogramValueScale scale;
    scale.lo = range.first - kHistogramRangeWidening * spread;
    // A range of -40 to -10 dB becomes -43 to -7 with a span of 36. A reversed range ends with hi
    // equal to lo, and its span of 0 makes pixelsPerUnit and normalised return 0.
    scale.hi = std::max(range.second + kHistogramRangeWidening * spread, scale.lo);
    scale.span = scale.hi - scale.lo;
    return scale;
}

float HistogramValueScale::pixelsPerUnit(float extent) const noexcept
{
    return span > 0.0f && std::isfinite(span) ? extent / span : 0.0f;
}

float HistogramValueScale::heightOf(float level) const noexcept
{
    if (!std::isfinite(level))
        return 0.0f;
    const float height = level - lo;
    return height > 0.0f ? height : 0.0f;
}

float HistogramValueScale::normalised(float level) const noexcept
{
    // Not limited to 1: a level above hi gives a larger value. On a scale from -43 to -7 dB, -25
    // dB gives 18 / 36 = 0.5.
    return span > 0.0f && std::isfinite(span) ? heightOf(level) / span : 0.0f;
}

void computeHistogramTexels(const float* normalised, int columns, int alignment, float* texels) noexcept
{
    for (int c = 0; c < columns; ++c)
    {
        float* texel = texels + 4 * c;
        const float b = normalised[c];
        if (b > 0.0f)
        {
            switch (alignment)
            {
                case ChannelType::centred:
                    // A length of 0.5 spans 0.25 to 0.75, half of it on each side of the middle.
                    histogramColumnsSetTexel(texel, (1.0f + b) / 2.0f, (1.0f - b) / 2.0f);
                    break;
                case ChannelType::farEdge:
                    // The outer limit 2 lies beyond the panel's 0 to 1, as does the -1 of the
                    // default case, so only the free end of the bar falls inside the panel.
                    histogramColumnsSetTexel(texel, 2.0f, 1.0f - b);
                    break;
                default:
                    histogramColumnsSetTexel(texel, b, -1.0f);
                    break;
            }
            continue;
        }
        // The index tests come first so that the first and last columns do not read outside the
        // array.
        const bool drawnNeighbour =
            (c > 0 && normalised[c - 1] > 0.0f) || (c + 1 < columns && normalised[c + 1] > 0.0f);
        if (!drawnNeighbour)
        {
            histogramColumnsSetTexel(texel, -histogramColumnsInfinity, -histogramColumnsInfinity);
            continue;
        }
        // The empty column becomes a bar of no height on the base line. Near-edge lengths 0, 0.4,
        // 0, 0 give the limits (0, 0), (0.4, -1), (0, 0) and (-inf, -inf).
        const float base = alignment == ChannelType::centred   ? 0.5f
                           : alignment == ChannelType::farEdge ? 1.0f
                                                               : 0.0f;
        histogramColumnsSetTexel(texel, base, base);
    }
}

float histogramBarStart(int alignment, float start, float extent, float length) noexcept
{
    switch (alignment)
    {
        case ChannelType::centred:
            // With start 10, extent 100 and length 40 the bar starts at 40 when centred, at 70 on
            // the far edge and at 10 on the near edge.
            return start + (extent - length) / 2.0f;
        case ChannelType::farEdge:
            return start + extent - length;
        default:
            return start;
    }
}

juce::Rectangle<float> histogramBarRect(const juce::Rectangle<float>& panel, bool horizontal, int column,
                                        int columns, float length, int alignment) noexcept
{
    if (columns <= 0)
        return {};
    const float across = horizontal ? panel.getHeight() : panel.getWidth();
    const float along = horizontal ? panel.getWidth() : panel.getHeight();
    // The width comes from the panel and not from the requested bucket size, so the columns fill
    // the panel exactly: 103 px in 26 columns makes each about 3.96 px wide.
    const float width = across / static_cast<float>(columns);
    const float position = (horizontal ? panel.getY() : panel.getX()) + static_cast<float>(column) * width;
    const float start = histogramBarStart(alignment, horizontal ? panel.getX() : panel.getY(), along, length);
    return horizontal ? juce::Rectangle<float>{start, position, length, width}
                      : juce::Rectangle<float>{position, start, width, length};
}

float computeLoudnessHistogramColumns(const LoudnessHistogramBuckets& buckets, float lo, float hi,
                                      int columns, float* values) noexcept
{
    // Clearing comes before the checks so that an early return leaves zeros and not old values.
    // The max keeps a negative column count from forming an end before the start.
    std::fill(values, values + std::max(columns, 0), 0.0f);
    if (columns <= 0 || buckets.counts == nullptr || !std::isfinite(lo) || !std::isfinite(hi))
        return 0.0f;
    const auto position = [&](float v) { return std::trunc(buckets.bucketsPerDb * (v - buckets.minimum)); };
    const double p0 = position(lo), p1 = position(hi);
    // The added 1 includes the bucket of hi. With 10 buckets per dB from -60 dB, the range -23 to
    // -20 dB gives positions 370 and 400, so 31 buckets, or 3.1 per column for 10 columns.
    const double w = (p1 - p0 + 1.0) / columns;
    if (!(w > 0.0))
        return 0.0f;
    const int lastBucket = buckets.bucketCount - 1; // buckets 0 .. B - 2 are summed
    float greatest = 0.0f;
    for (int c = 0; c < columns; ++c)
    {
        const double x0 = p0 + c * w, x1 = x0 + w;
        // Floor and ceil also take in buckets that are only partly covered. A column from 370 to
        // 373.1 visits buckets 370 to 373, the last with an overlap of 0.1.
        const int first = std::max(0, static_cast<int>(std::floor(x0)));
        const int end = std::min(lastBucket, static_cast<int>(std::ceil(x1)));
        double sum = 0.0;
        for (int j = first; j < end; ++j)
        {
            // Dividing the overlap by w makes the weights of a column add up to 1 when its whole
            // span lies in summed buckets, so the value is a mean count and does not grow with the
            // column's width.
            const double overlap = std::min(x1, j + 1.0) - std::max(x0, static_cast<double>(j));
            if (overlap > 0.0)
                sum += static_cast<double>(buckets.counts[j]) * overlap / w;
        }
        values[c] = static_cast<float>(sum);
        greatest = std::max(greatest, values[c]);
    }
    return greatest;
}

juce::String histogramNoteName(float frequencyHz)
{
    if (!(frequencyHz > 0.0f) || !std::isfinite(frequencyHz))
        return {};
    static constexpr std::array<const char*, 12> names{
        {"C", "Db", "D", "Eb", "E", "F", "Gb", "G", "Ab", "A", "Bb", "B"}};
    // nearbyint rounds ties to even in the default rounding mode.
    const int m =
        static_cast<int>(std::nearbyint(12.0 * std::log2(static_cast<double>(frequencyHz) / 440.0))) + 69;
    // The remainder of a negative number is negative in C++, and notes below about 8 Hz have a
    // negative m, so 12 is added to keep the array index in 0 to 11.
    const int name = ((m % 12) + 12) % 12;
    return juce::String(names[static_cast<size_t>(name)]) + juce::String(m / 12 - 1);
}

juce::String spectrumHoverText(const juce::String& roleName, HistogramBand band, float levelDb)
{
    auto text = roleName + ": [" + formatFrequency(band.low) + ", " + formatFrequency(band.high) + ")";
    if (std::isfinite(levelDb))
        text << " = " << juce::String(levelDb, 2) << " dB";
    // The centre is the plain mean in Hz on every scale: 1000 to 1200 Hz gives 1100 Hz, which is
    // 16 semitones above 440 Hz, so m is 85 and the note Db6.
    const float centre = (band.low + band.high) / 2.0f;
    if (centre > 0.0f)
        text << " @ " << histogramNoteName(centre);
    return text;
}

juce::String loudnessHistogramHoverText(const juce::String& roleName, float low, float high,
                                        const juce::String& unit)
{
    return roleName + ": [" + juce::String(low, 2) + unit + ", " + juce::String(high, 2) + unit + ")";
}

int histogramHoverChannel(int channelMode, int channelIndex, int stripChannel) noexcept
{
    return channelMode == 1 ? channelIndex : stripChannel;
}

juce::String prefixChannelName(const juce::String& text, int channelMode, int channelType)
{
    // Mode 0 averages all channels in histogramChannelRange, so no single channel name would fit.
    if (channelMode == 0 || channelType == 0)
        return text;
    const auto name = juce::AudioChannelSet::getChannelTypeName(
        static_cast<juce::AudioChannelSet::ChannelType>(channelType));
    return name.toLowerCase() + " " + text;
}
} // namespace ryx
