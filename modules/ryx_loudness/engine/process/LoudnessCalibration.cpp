// The adaptive-SPL feature: the embedded calibration signals, decoded from FLAC and converted to
// the processing rate, and the calibration offset looked up in the calibration table.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/LoudnessAudioFilePlaybackState.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <tuple>

namespace ryx
{
const LoudnessAdaptiveSPLFeature::CalibrationSignalInfo
    LoudnessAdaptiveSPLFeature::calibrationSignalInfo[numCalibrationSignals] = {
        {"pink_noise_cal_band_limited_flac", "pink_noise_cal_band_limited.flac"},
        {"sine_1khz_cal_flac", "sine_1khz_cal.flac"},
        {"pink_noise_cal_flac", "pink_noise_cal.flac"},
        {"headphones_calibration_male_header_fixed_optimized_flac",
         "headphones_calibration_male_header_fixed_optimized.flac"},
        {"headphones_calibration_female_header_fixed_optimized_flac",
         "headphones_calibration_female_header_fixed_optimized.flac"},
};

namespace
{
/** Longest signal decoded (samples): a corrupt header cannot make the prepare path allocate more. */
constexpr juce::int64 maxSignalLength = juce::int64(1) << 26;

/** Samples of the loop's own end and start put before and after it for the rate conversion, so
    that the converted loop joins without a click. At least the converter's filter length. */
constexpr std::int64_t minLoopPadding = 8192;
/** Largest padding used to make the converted start fall on a whole output sample. */
constexpr std::int64_t maxLoopPadding = 1 << 17;

/** A rate that is a whole number of hertz, or 0. */
std::int64_t wholeRate(double rate) noexcept
{
    const double rounded = std::round(rate);
    return rate > 0.0 && rounded < 1.0e9 && std::abs(rate - rounded) < 1.0e-6
               ? static_cast<std::int64_t>(rounded)
               : 0;
}

/** Converts one loop of n samples from rate `from` to `to`: ceil(n × to / from) samples. The
    converter runs once over the loop with its own end before it and its start after it, and the
    middle is kept, so the result loops as seamlessly as the source. */
bool convertLoop(const float* source, std::int64_t n, double from, double to, std::vector<float>& result)
{
    const double ratio = to / from;
    const auto length = static_cast<std::int64_t>(std::ceil(static_cast<double>(n) * ratio - 1.0e-9));

    // With whole rates, a padding of a multiple of from / gcd(from, to) samples converts to a
    // whole number of output samples; otherwise the start is rounded to the nearest sample.
    std::int64_t padding = minLoopPadding;
    const std::int64_t f = wholeRate(from), t = wholeRate(to);
    if (f > 0 && t > 0)
    {
        const std::int64_t step = f / std::gcd(f, t);
        if (step <= maxLoopPadding)
            padding = (minLoopPadding + step - 1) / step * step;
    }
    const auto start = static_cast<std::int64_t>(std::llround(static_cast<double>(padding) * ratio));

    std::vector<double> input(static_cast<std::size_t>(n + 2 * padding));
    for (std::size_t i = 0; i < input.size(); ++i)
    {
        const std::int64_t at = ((static_cast<std::int64_t>(i) - padding) % n + n) % n;
        input[i] = source[at];
    }

    LoudnessAudioFilePlaybackState::Resampler converter(from, to);
    if (!converter.isValid())
        return false;
    std::vector<double> output(static_cast<std::size_t>(
        LoudnessAudioFilePlaybackState::convertedLength(input.size(), from, to) + 1024));
    std::size_t done = 0, produced = 0;
    while (done < input.size() && produced < output.size())
    {
        std::size_t consumed = 0;
        produced += converter.process(input.data() + done, input.size() - done, output.data() + produced,
                                      output.size() - produced, &consumed);
        done += consumed;
        if (consumed == 0)
            break;
    }
    while (produced < output.size())
    {
        const std::size_t more = converter.flush(output.data() + produced, output.size() - produced);
        if (more == 0)
            break;
        produced += more;
    }

    result.assign(static_cast<std::size_t>(length), 0.0f);
    for (std::int64_t i = 0; i < length; ++i)
    {
        const auto at = static_cast<std::size_t>(start + i);
        if (at < produced)
            result[static_cast<std::size_t>(i)] = static_cast<float>(output[at]);
    }
    return true;
}

const char* measurementKey(int loudnessType, bool& weighted) noexcept
{
    weighted = true;
    switch (loudnessType)
    {
        case LOUDNESS_WINDOW_MOMENTARY:
        case LOUDNESS_WINDOW_MOMENTARY_LINKED:
            return "MOMENTARY";
        case LOUDNESS_WINDOW_SHORT_TERM:
        case LOUDNESS_WINDOW_SHORT_TERM_LINKED:
            return "SHORT_TERM";
        case LOUDNESS_WINDOW_INTEGRATED:
        case LOUDNESS_WINDOW_INTEGRATED_LINKED:
            return "INTEGRATED";
        default:
            break;
    }
    weighted = false;
    switch (loudnessType)
    {
        case LOUDNESS_WINDOW_RMS:
        case LOUDNESS_WINDOW_RMS_LINKED:
            return "RMS";
        case LOUDNESS_WINDOW_TRUE_PEAK:
        case LOUDNESS_WINDOW_TRUE_PEAK_LINKED:
            return "TRUE_PEAK";
        case LOUDNESS_WINDOW_PEAK:
        case LOUDNESS_WINDOW_PEAK_LINKED:
            return "PEAK";
        default:
            return nullptr;
    }
}

const char* const weightingKeys[] = {"K_WEIGHTING", "ECMA_418", "ITU_468", "A_WEIGHTING", "C_WEIGHTING"};
} // namespace

//==================================================================================================
void LoudnessAdaptiveSPLFeature::prepareCalibrationSignals(double sampleRate)
{
    // Compiled only where the engine has the feature (host() names the engine).
    if constexpr (pluginHasFeature<Loudness, LoudnessAdaptiveSPLFeature>)
    {
        auto& engine = host();
        const auto& dsp = engine.getDspState();
        int channels = dsp.preparedInputChannels;
        if (dsp.contour != nullptr)
            channels = std::max(channels, dsp.contour->getNumChannels());

        for (int i = 0; i < numCalibrationSignals; ++i)
        {
            auto& slot = calibrationSignals[static_cast<std::size_t>(i)];
            if (!(sampleRate > 0.0))
            {
                slot.samples.clear();
                slot.sampleRate = 0.0;
                continue;
            }
            // A signal already converted to this rate is the same again.
            if (slot.sampleRate == sampleRate && !slot.samples.empty())
                continue;
            slot.samples.clear();
            slot.sampleRate = 0.0;
            slot.data = BinaryData::getNamedResource(calibrationSignalInfo[i].resourceName, slot.size);
            if (slot.data != nullptr && slot.size > 0)
                slot.samples = sharedCalibrationSignal(i, slot, sampleRate);
            if (!slot.samples.empty())
                slot.sampleRate = sampleRate;
        }

        for (int i = 0; i < numCalibrationSignals; ++i)
        {
            const auto& slot = calibrationSignals[static_cast<std::size_t>(i)];
            auto& signal = calibrationPlayback.signals[i];
            signal.samples = slot.samples.empty() ? nullptr : slot.samples.data();
            signal.length = static_cast<int>(slot.samples.size());
            signal.ready = !slot.samples.empty();
        }
        calibrationPlayback.positions.assign(static_cast<std::size_t>(std::max(0, channels)), 0);
        calibrationPlayback.lastPlayedType = engine.getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
        updateCalibrationOffset();
    }
}

std::vector<float> LoudnessAdaptiveSPLFeature::decodeCalibrationSignal(const CalibrationSignal& slot,
                                                                       double sampleRate)
{
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatReader> reader(flac.createReaderFor(
        new juce::MemoryInputStream(slot.data, static_cast<std::size_t>(slot.size), false), true));
    if (reader == nullptr || !(reader->sampleRate > 0.0))
        return {};
    const juce::int64 length = reader->lengthInSamples;
    const int channels = static_cast<int>(reader->numChannels);
    if (length < 1 || length > maxSignalLength || channels < 1)
        return {};

    juce::AudioBuffer<float> buffer(channels, static_cast<int>(length));
    if (!reader->read(&buffer, 0, static_cast<int>(length), 0, true, true))
        return {};

    const float* first = buffer.getReadPointer(0);
    if (std::abs(reader->sampleRate - sampleRate) < 0.001)
        return std::vector<float>(first, first + length);
    std::vector<float> converted;
    if (!convertLoop(first, length, reader->sampleRate, sampleRate, converted))
        return {};
    return converted;
}

LoudnessCalibrationSamples LoudnessAdaptiveSPLFeature::sharedCalibrationSignal(int index,
                                                                               const CalibrationSignal& slot,
                                                                               double sampleRate)
{
    // Seconds of samples per signal and rate: engines at one rate share them instead of each
    // decoding its own copy. An entry lives while an engine holds it.
    using Key = std::tuple<int, const char*, double>;
    static std::mutex cacheLock;
    static std::map<Key, std::weak_ptr<const std::vector<float>>> cache;

    const std::lock_guard<std::mutex> lock(cacheLock);
    const Key key{index, slot.data, sampleRate};
    if (auto found = cache.find(key); found != cache.end())
        if (auto shared = found->second.lock())
            return LoudnessCalibrationSamples(std::move(shared));

    auto decoded = decodeCalibrationSignal(slot, sampleRate);
    if (decoded.empty())
        return {};
    auto shared = std::make_shared<const std::vector<float>>(std::move(decoded));
    for (auto entry = cache.begin(); entry != cache.end();)
        entry = entry->second.expired() ? cache.erase(entry) : std::next(entry);
    cache[key] = shared;
    return LoudnessCalibrationSamples(std::move(shared));
}

//==================================================================================================
void LoudnessAdaptiveSPLFeature::updateCalibrationOffset()
{
    // Compiled only where the engine has the feature (host() names the engine).
    if constexpr (pluginHasFeature<Loudness, LoudnessAdaptiveSPLFeature>)
    {
        const auto& engine = host();
        float offset = 0.0f;
        const int contour = engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE);
        if (RyxProduct::kind == ProductKind::contour && (contour < 3 || contour > 5))
            offset = -std::numeric_limits<float>::infinity();
        else
            offset = lookupCalibrationOffset(engine.getCalibration(),
                                             engine.getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2),
                                             engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2),
                                             engine.getInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2));
        calibrationOffset.store(offset, std::memory_order_relaxed);
    }
}

float LoudnessAdaptiveSPLFeature::lookupCalibrationOffset(const juce::var& document, int signalType,
                                                          int loudnessType, int weighting)
{
    juce::var v = document.getProperty("calibration", {});
    if (signalType >= 0 && signalType < numCalibrationSignals)
        v = v.getProperty(calibrationSignalInfo[signalType].tableKey, {});

    bool weighted = false;
    if (const char* key = measurementKey(loudnessType, weighted))
    {
        v = v.getProperty(key, {});
        if (weighted && weighting >= 0 && weighting < static_cast<int>(std::size(weightingKeys)))
            v = v.getProperty(weightingKeys[weighting], {});
    }
    if (v.isInt() || v.isInt64() || v.isDouble() || v.isBool() || v.isString())
        return static_cast<float>(static_cast<double>(v));
    return 0.0f;
}
} // namespace ryx
