/*
 * Declares a stateless stereo processor whose overrides mostly return fixed answers, leaving the
 * layout check, the audio blocks and the editor to the source file.
 */
#pragma once

// PLACEHOLDER: a processor that passes audio through unchanged, so every deliverable builds,
// loads and runs before the real LoudnessAudioProcessor exists. It is replaced there.

#include <juce_audio_processors/juce_audio_processors.h>

namespace ryx
{
class LoudnessPlaceholderProcessor final : public juce::AudioProcessor
{
public:
    explicit LoudnessPlaceholderProcessor(const char* processorName);

    const juce::String getName() const override { return name; }
    // Nothing to allocate or release, since no data is carried from one block to the next.
    void prepareToPlay(double, int) override {}
    void releaseResources() override {}
    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;
    void processBlock(juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    void processBlock(juce::AudioBuffer<double>&, juce::MidiBuffer&) override;
    // Must stay in step with the double overload above, which hosts may call once this is true.
    bool supportsDoublePrecisionProcessing() const override { return true; }

    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }

    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;

    // One program is reported rather than none, because some hosts cope badly with zero.
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram(int) override {}
    const juce::String getProgramName(int) override { return {}; }
    void changeProgramName(int, const juce::String&) override {}

    // Writes nothing, so a session saved with this processor holds no parameter data.
    void getStateInformation(juce::MemoryBlock&) override {}
    void setStateInformation(const void*, int) override {}

private:
    template <typename Sample>
    void passThrough(juce::AudioBuffer<Sample>& buffer);

    // Owns a copy of the constructor's text.
    juce::String name;
};
} // namespace ryx
