#pragma once

// Shared fixtures of the processor tests: a processor built as standalone program or plug-in,
// a scriptable play head and an editor stand-in that records the commands it receives.

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <RyxProduct.h>

#include "framework/ParamsRecorder.h"

#include <limits>
#include <memory>
#include <mutex>
#include <vector>

namespace ryx::test
{
/** Builds a processor as the given build would (the build test only matters at construction). */
inline std::unique_ptr<LoudnessAudioProcessor> makeProcessor(bool standalone,
                                                             const char* name = RyxProduct::processorName)
{
    const ScopedProgramKind build(standalone);
    return std::make_unique<LoudnessAudioProcessor>(name);
}

/** A plug-in build's processor as the given JUCE wrapper makes it (its wrapperType). */
inline std::unique_ptr<LoudnessAudioProcessor> makePluginOfWrapper(juce::AudioProcessor::WrapperType wrapper)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin(wrapper);
    auto processor = makeProcessor(false);
    juce::AudioProcessor::setTypeOfNextNewPlugin(juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

/** Prepares as a host does: the processor's rate and block size first, then prepareToPlay. */
inline void prepareLikeAHost(LoudnessAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}

/** The builds of this product: the limiter product exists only as a plug-in. */
inline std::vector<bool> buildsOfThisProduct()
{
    if constexpr (RyxProduct::kind == ProductKind::limiter)
        return {false};
    else
        return {true, false};
}

/** Plays, stops and reports a tempo as a test sets it. */
class FakePlayHead final : public juce::AudioPlayHead
{
public:
    juce::Optional<PositionInfo> getPosition() const override
    {
        if (!hasPosition)
            return {};
        PositionInfo info;
        info.setIsPlaying(playing);
        if (timeInSamples != noTime)
            info.setTimeInSamples(timeInSamples);
        if (bpm > 0.0)
            info.setBpm(bpm);
        return info;
    }

    /** The time value that reports no time (any other, negative ones of a count-in too, is reported). */
    static constexpr juce::int64 noTime = std::numeric_limits<juce::int64>::min();

    bool hasPosition = true;
    bool playing = false;
    juce::int64 timeInSamples = noTime;
    double bpm = 0.0; // 0: none reported
};

/** Records the commands the processor posts, as an editor would receive them. */
class RecordingEditor final : public LoudnessEditorCommandTarget
{
public:
    void postEditorCommand(int command) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        commands.push_back(command);
    }

    std::vector<int> take()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        auto result = std::move(commands);
        commands.clear();
        return result;
    }

    int count(int command)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return static_cast<int>(std::count(commands.begin(), commands.end(), command));
    }

    /** What the editor does when it handles command 0 or 1. */
    void handled()
    {
        valuesPending.store(false);
        fullRefreshPending.store(false);
    }

private:
    std::mutex mutex;
    std::vector<int> commands;
};

/** Total channels of a block buffer for the processor's current buses. */
inline int blockChannels(const juce::AudioProcessor& processor)
{
    return juce::jmax(processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
}
} // namespace ryx::test
