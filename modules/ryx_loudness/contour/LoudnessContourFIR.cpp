/*
 * Prepares the FIR contour filter's kernels and channel state, and reports its gain and frequency
 * response. `design` loads the shared tables first, because the FFT, latency and buffer sizes
 * follow from the kernel length; it then resets the channels, tracks their starting parameters and
 * builds the first kernels. Each kernel is kept in two forms: partition spectra for the
 * convolution and a display spectrum from which `writeResponse` makes the magnitudes. `release`
 * frees the buffers and gives up only this filter's hold on the shared tables.
 */
#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/contour/LoudnessContourFIRKernels.h>
#include <ryx_loudness/contour/LoudnessContourFIRLoader.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
bool LoudnessContourFIR::KernelParams::matches(const KernelParams& o) const noexcept
{
    // The equality test comes first because levels can be minus infinity: subtracting two of those
    // gives NaN, which fails the `<` test, so equal levels would not match.
    auto near = [](float a, float b) { return a == b || std::abs(a - b) < 0.001f; };
    return type == o.type && makeup == o.makeup && flat == o.flat && near(level, o.level) &&
           near(weight, o.weight) && near(gain, o.gain) && near(difference, o.difference);
}

LoudnessContourFIR::LoudnessContourFIR() = default;

LoudnessContourFIR::~LoudnessContourFIR()
{
    LoudnessContourFIR::release();
}

const LoudnessContourFIRInputs& LoudnessContourFIR::getInputs() const noexcept
{
    return inputs != nullptr ? *inputs : defaultInputs;
}

int LoudnessContourFIR::getTrackingHop() const noexcept
{
    return hopSize > 0 ? hopSize : std::max(getInputs().hopSize, 0);
}

double LoudnessContourFIR::chooseTableRate(double rate) noexcept
{
    // The loop leaves out the last rate, which is the fallback when nothing matches: 48000.0005
    // gives 48000, while 88200 and 96000 both give 192000.
    for (int r = 0; r < LoudnessContourKernels::rateCount - 1; ++r)
    {
        const double table = LoudnessContourKernels::tableRates[r];
        if (rate == table || std::abs(rate - table) < static_cast<double>(0.001f))
            return table;
    }
    return LoudnessContourKernels::tableRates[LoudnessContourKernels::rateCount - 1];
}

void LoudnessContourFIR::release()
{
    for (auto* buffer : {&kernelWork, &fadeOutput0, &fadeOutput1})
        buffer->release();
    tables.reset();
    channels.clear();
    analyser.release();
    minimumPhaseWorkspace.release();
    convolution.release();
    fftSize = 0;
    kernelLength = 0;
    blockLength = 0;
    paddedSize = 0;
    tableRate = 0.0;
}

void LoudnessContourFIR::loadFilters()
{
    tableRate = chooseTableRate(sampleRate);
    tables = LoudnessContourFIRLoader::acquire(isGainProduct(), tableRate, sampleRate);
    kernelLength = tables->kernelLength;

    // Takes the smallest power of two that holds 2L samples: L = 1001 gives 2048, from which
    // `design` gets a block length of 2048 - 1000 = 1048.
    fftSize = 1;
    while (fftSize < 2 * kernelLength)
        fftSize *= 2;
    if (fftSize < 2)
        fftSize = 2;
    analyser.prepare(fftSize, 0, 0.0);
    paddedSize = analyser.getPaddedSize();

    // The phase conversion gets a longer transform of at least 4L points, 4096 for L = 1001.
    int minimumPhaseSize = 1;
    while (minimumPhaseSize < 4 * kernelLength)
        minimumPhaseSize *= 2;
    minimumPhaseWorkspace.release();
    minimumPhaseWorkspace.prepare(kernelLength, std::max(minimumPhaseSize, 2));
}

const LoudnessContourFIR::KernelTables& LoudnessContourFIR::kernelTables() const noexcept
{
    // This static fallback lets the getters return valid references before the first design; its
    // kernel lists are empty and its kernel length is 1.
    static const KernelTables none;
    return tables != nullptr ? *tables : none;
}

void LoudnessContourFIR::design()
{
    if (numChannels <= 0)
        return;
    const LoudnessContourFIRInputs& in = getInputs();
    phaseMode = in.phaseMode == 0 ? 0 : 1;

    loadFilters();

    // A symmetric kernel of odd length L delays by its centre index, 500 samples for L = 1001.
    // Minimum phase reports no latency.
    latency = phaseMode == 1 && kernelLength > 0 ? (kernelLength - 1) / 2 : 0;
    blockLength = fftSize - (kernelLength - 1);
    responseLength = fftSize / 2 + 1;

    kernelWork.allocate(static_cast<std::size_t>(paddedSize));
    const int hop = getTrackingHop();
    convolution.prepare(LoudnessPartitionedConvolution::choosePartitionSize(hop), kernelLength);
    const int fadeSize = hop != 0 ? std::max(hop, paddedSize) : paddedSize;
    fadeOutput0.allocate(static_cast<std::size_t>(fadeSize));
    fadeOutput1.allocate(static_cast<std::size_t>(fadeSize));

    channels.clear();
    channels.resize(static_cast<std::size_t>(numChannels));
    for (int c = 0; c < numChannels; ++c)
    {
        Channel& ch = channels[static_cast<std::size_t>(c)];
        for (auto& slot : ch.slots)
            convolution.allocate(slot);
        ch.displaySpectrum.allocate(static_cast<std::size_t>(paddedSize));
        // Holding the fade weights back by the latency keeps the cross-fade in line with the
        // delayed audio; in minimum phase this delay is empty.
        ch.weightDelay.assign(static_cast<std::size_t>(latency), 0.0f);
        ch.weightDelayPosition = 0;
        ch.activeSlot = 0;
        ch.pending = false;
        ch.faded = true;
        ch.fadeTail = 0;
        ch.twinSlots = true; // equal kernels (below) and equal, empty running states

        // Explicit channel types take precedence, and the layout serves only channels beyond their
        // list. If neither covers the channel, -1 remains and it is not treated as LFE.
        int channelType = -1;
        if (channelTypes != nullptr && c < channelTypes->size())
            channelType = (*channelTypes)[c];
        else if (channelLayout.has_value() && c < channelLayout->size())
            channelType = static_cast<int>(channelLayout->getTypeOfChannel(c));
        ch.lowFrequency =
            channelType == juce::AudioChannelSet::LFE || channelType == juce::AudioChannelSet::LFE2;

        ch.targets.fill(0.0f);
        ch.current.fill(0.0f);
        ch.slewRates.fill(0.0f);
        // Minus infinity marks the absence of a level; 0 would be a real level in dB SPL.
        ch.targets[trackedReference] = -std::numeric_limits<float>::infinity();
        ch.current[trackedReference] = -std::numeric_limits<float>::infinity();
        ch.currentParams = {};
        ch.appliedParams = {};
    }

    for (int c = 0; c < numChannels; ++c)
        trackParameters(c, false);

    // The targets are taken over at once, so the filter starts settled instead of gliding up from
    // 0 or minus infinity.
    for (auto& ch : channels)
    {
        ch.current = ch.targets;
        ch.appliedParams = ch.currentParams;
    }

    for (int c = 0; c < numChannels; ++c)
    {
        Channel& ch = channels[static_cast<std::size_t>(c)];
        const Channel& first = channels.front();
        // A channel that matches channel 0 copies its spectra, so a stereo pair with equal
        // parameters costs one synthesis. The recipes must come along, since they tell which
        // kernel each slot holds when reuse is decided. Two channels that equal each other but not
        // channel 0 are both synthesised.
        if (c != 0 && ch.appliedParams.matches(first.appliedParams))
        {
            for (int s = 0; s < 2; ++s)
                std::copy(first.slots[static_cast<std::size_t>(s)].spectrum.data(),
                          first.slots[static_cast<std::size_t>(s)].spectrum.data() +
                              convolution.getSpectrumSize(),
                          ch.slots[static_cast<std::size_t>(s)].spectrum.data());
            std::copy(first.displaySpectrum.data(), first.displaySpectrum.data() + paddedSize,
                      ch.displaySpectrum.data());
            ch.slotRecipes = first.slotRecipes;
            ch.builtRecipe = first.builtRecipe;
            continue;
        }
        synthesise(c, recipeFor(ch.appliedParams), ch.slots[0].spectrum.data());
        // Both slots must hold the same kernel, because `twinSlots` was set above and a fade
        // between twins convolves only the active one.
        std::copy(ch.slots[0].spectrum.data(), ch.slots[0].spectrum.data() + convolution.getSpectrumSize(),
                  ch.slots[1].spectrum.data());
        ch.slotRecipes.fill(ch.builtRecipe);
    }
}

// Averages the applied gain over the channels. LFE channels and non-finite values add nothing but
// still count in the divisor: five channels at 6 dB and one LFE give 30 / 6 = 5 dB.
float LoudnessContourFIR::getGainDb()
{
    if (numChannels <= 0 || channels.empty())
        return 0.0f;
    const LoudnessContourFIRInputs& in = getInputs();
    double sum = 0.0;
    for (const auto& ch : channels)
    {
        if (ch.lowFrequency)
            continue;
        float value = 0.0f;
        if constexpr (isGainProduct())
        {
            // Modes 0 and 3 report the level difference as it is, mode 1 reports it negated, and
            // other modes leave 0 dB.
            if (in.quelvanoMode == 0 || in.quelvanoMode == 3)
                value = ch.appliedParams.difference;
            else if (in.quelvanoMode == 1)
                value = -ch.appliedParams.difference;
        }
        else
            value = ch.appliedParams.gain;
        if (std::isfinite(value))
            sum += value;
    }
    return static_cast<float>(sum / numChannels);
}

// Reading the flag clears it, so several changes between two calls are reported as one.
bool LoudnessContourFIR::consumeResponseChanged(int channel)
{
    if (channel < 0 || channel >= numChannels || channel >= static_cast<int>(channels.size()))
        return false;
    Channel& ch = channels[static_cast<std::size_t>(channel)];
    if (!ch.responseChanged)
        return false;
    ch.responseChanged = false;
    return true;
}

void LoudnessContourFIR::writeResponse(Channel& ch, const Channel* copiedFrom)
{
    const auto bins = static_cast<std::size_t>(fftSize / 2 + 1);
    auto response = [this, bins](const Channel& of) -> float*
    {
        // The index is worked out from the address, so `of` must be an element of `channels`, not
        // a copy. A missing or too short response buffer gives null; N = 2048 needs 1025 values.
        const auto c = static_cast<std::size_t>(&of - channels.data());
        return c < responses.size() && responses[c].size() >= bins ? responses[c].data() : nullptr;
    };
    if (float* out = response(ch))
    {
        // A channel's response always holds the magnitudes of its display spectrum, so a copied
        // spectrum takes the response along instead of computing it again.
        if (const float* source = copiedFrom != nullptr ? response(*copiedFrom) : nullptr)
            std::copy(source, source + bins, out);
        else
            analyser.fftToMagnitudes(ch.displaySpectrum.data(), out, false);
    }
    ch.responseChanged = true;
}

void LoudnessContourFIR::updateResponse()
{
    if (channels.empty() || kernelLength == 0)
        return;
    for (auto& ch : channels)
        writeResponse(ch);
}
} // namespace ryx
