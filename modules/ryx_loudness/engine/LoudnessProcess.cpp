/*
 * Hands each audio block from input to output and counts its samples. Both process overloads
 * forward to processBlock, which takes one of two paths. While repreparing is set it copies
 * without locking or counting; otherwise it takes three mutexes, updates the DSP state and copies
 * within the prepared channel counts.
 */
#include <ryx_loudness/engine/Loudness.h>

#include <algorithm>

namespace ryx
{
template <typename T>
void Loudness::passThrough(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<T>& input,
                           juce::AudioBuffer<T>& output)
{
    const int n = std::min(input.getNumSamples(), output.getNumSamples());
    const int outs = std::min(numOutputChannels, output.getNumChannels());
    // With 1 input and 2 outputs, copies is 1: channel 0 is copied, and channel 1 is cleared
    // instead of keeping old samples.
    const int copies = std::min({numInputChannels, input.getNumChannels(), outs});
    // Equal pointers mean input and output share the channel's memory, so the samples are already
    // in place.
    for (int channel = 0; channel < copies; ++channel)
        if (input.getReadPointer(channel) != output.getReadPointer(channel))
            output.copyFrom(channel, 0, input, channel, 0, n);
    for (int channel = std::max(0, copies); channel < outs; ++channel)
        output.clear(channel, 0, n);
}

template <typename T>
void Loudness::processBlock(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<T>& input,
                            const juce::AudioBuffer<T>& /*sidechain*/, juce::AudioBuffer<T>& output,
                            std::int64_t /*position*/, bool /*hostBypass*/)
{
    if (repreparing.load(std::memory_order_acquire))
    {
        passThrough(numInputChannels, numOutputChannels, input, output);
        return;
    }
    {
        // The locks are taken in the order DSP, optimisation, history; code that nests them in
        // another order could deadlock with this one.
        const std::lock_guard<std::mutex> dspLock(dspMutex);
        const std::lock_guard<std::mutex> optimizationLock(optimizationMutex);
        const std::lock_guard<std::mutex> historyLock(historyMutex);
        // Limited to what channel 0 of the float queue holds, for a double block too.
        dsp.inputFill = std::min(input.getNumSamples(), dsp.floatQueues.input->available());
        consumeMeterSettingsChanged();
        passThrough(std::min(numInputChannels, dsp.preparedInputChannels),
                    std::min(numOutputChannels, dsp.preparedOutputChannels), input, output);
    }
    processedSamples.fetch_add(static_cast<std::uint64_t>(std::max(0, input.getNumSamples())));
}

void Loudness::process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<float>& input,
                       const juce::AudioBuffer<float>& sidechain, juce::AudioBuffer<float>& output,
                       std::int64_t position, bool hostBypass)
{
    processBlock(numInputChannels, numOutputChannels, input, sidechain, output, position, hostBypass);
}

void Loudness::process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<double>& input,
                       const juce::AudioBuffer<double>& sidechain, juce::AudioBuffer<double>& output,
                       std::int64_t position, bool hostBypass)
{
    processBlock(numInputChannels, numOutputChannels, input, sidechain, output, position, hostBypass);
}
} // namespace ryx
