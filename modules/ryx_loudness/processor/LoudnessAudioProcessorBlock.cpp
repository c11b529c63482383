// The audio side of the processor: prepare, the block entry points, accepted layouts, tempo and
// transport, and the capture hooks.

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessProcessorBuses.h>

#include <cstdlib>

namespace ryx
{
void LoudnessAudioProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    // While a file is open the engine keeps its present preparation; the host's rate, block size
    // and layout are not taken over by this call.
    if (audioFilePlayer.getFileState() != AudioFileState::empty)
        return;

    auto* input = getBus(true, 0);
    auto* output = getBus(false, 0);
    const int outputs = output != nullptr ? output->getNumberOfChannels() : 0;
    // Kept for the audio thread, which limits its output channels to it, and for restoreState,
    // which prepares the engine with it again.
    preparedOutputChannels.store(outputs);
    engine.prepareToPlay(sampleRate, maximumBlockSize, input != nullptr ? input->getNumberOfChannels() : 0,
                         outputs);

    // The input's layout decides; the output's steps in when there is no input bus or it has no
    // channels. With neither bus the set stays empty.
    juce::AudioChannelSet mainSet;
    if (input != nullptr && input->getCurrentLayout().size() > 0)
        mainSet = input->getCurrentLayout();
    else if (output != nullptr)
        mainSet = output->getCurrentLayout();
    engine.setChannelSet(mainSet);

    engine.notifyParametersChanged();
    engine.notifyStateChanged();
}

bool LoudnessAudioProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    return LoudnessProcessorBuses::isLayoutSupported(layouts);
}

void LoudnessAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, false);
}

void LoudnessAudioProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, false);
}

void LoudnessAudioProcessor::processBlockBypassed(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, true);
}

void LoudnessAudioProcessor::processBlockBypassed(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockInternal(buffer, true);
}

template <typename Sample>
void LoudnessAudioProcessor::processBlockInternal(juce::AudioBuffer<Sample>& buffer, bool bypass)
{
    // Treats denormal numbers as zero for this block, since decaying signals can reach them and
    // they are slow to compute on many processors.
    const juce::ScopedNoDenormals noDenormals;

    // An offline render counts as file playback even when the fade is idle, so renderPlayback is
    // called then too.
    const bool filePlaying = isNonRealtime() || playback.fadeState.getState() != AudioFadeState::idle;
    const bool capturing = isCaptureMode();
    if (capturing)
        captureFrames.createWriters(getTempRunDirectory(), getCaptureName());

    engine.setPendingBpm(getHostBpm());

    bool hostPlaying = false;
    // A position of -1 means none. A host that says it is playing but gives no sample time is
    // treated as stopped and keeps -1.
    std::int64_t position = -1;
    if (auto* head = getPlayHead())
    {
        if (const auto info = head->getPosition())
        {
            if (const auto samples = info->getTimeInSamples(); samples.hasValue() && info->getIsPlaying())
            {
                hostPlaying = true;
                position = *samples;
            }
        }
    }
    engine.setPlaybackState(!hostPlaying  ? LoudnessPlaybackState::PLAYBACK_STOPPED
                            : filePlaying ? LoudnessPlaybackState::PLAYBACK_PLAYING_FILE
                                          : LoudnessPlaybackState::PLAYBACK_PLAYING);

    const auto noChannels =
        juce::AudioBuffer<Sample>(buffer.getArrayOfWritePointers(), 0, buffer.getNumSamples());
    // getBusBuffer may only be asked for a bus that exists, and the standalone program has no
    // sidechain bus. A missing bus becomes a buffer of no channels with the block's length.
    const auto busOrNone = [&](bool isInput, int bus)
    { return bus < getBusCount(isInput) ? getBusBuffer(buffer, isInput, bus) : noChannels; };
    auto input = busOrNone(true, 0);
    // A playing (or still fading) file replaces the main input.
    if (filePlaying)
        audioFilePlayer.renderPlayback(playback, input);
    // Chosen after the file render, because without the sidechain option the engine gets the main
    // input here, including any file written into it. Both buffers then refer to the same samples.
    const auto sidechain = engine.getSidechain() ? busOrNone(true, 1) : input;
    auto output = busOrNone(false, 0);

    // Each count is the smaller of what the engine was prepared for and what this block holds:
    // prepared for 2 outputs with a 1-channel bus, it processes 1.
    engine.process(
        juce::jmin(engine.getInputChannelCount(), input.getNumChannels()),
        juce::jmin(preparedOutputChannels.load(std::memory_order_relaxed), output.getNumChannels()), input,
        sidechain, output, position, bypass);

    // Read after process, so the value includes this block, and placed on its last sample: offset
    // 511 in a block of 512.
    writeGainChange(engine.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION), buffer.getNumSamples() - 1,
                    hostPlaying);

    if (capturing)
        if (auto* editor = openEditors.first())
            if (auto* source = editor->getCaptureFrameSource(); source != nullptr && source->isRendering())
                captureFrames.writeFrames(
                    *source, engine.processedSamples.load(), getSampleRate(),
                    juce::File::getCurrentWorkingDirectory().getChildFile("agents").getChildFile(
                        juce::String(RyxProduct::productWord) + ".png"));
}

template void LoudnessAudioProcessor::processBlockInternal(juce::AudioBuffer<float>&, bool);
template void LoudnessAudioProcessor::processBlockInternal(juce::AudioBuffer<double>&, bool);

float LoudnessAudioProcessor::getHostBpm() const
{
    // A missing play head, position or tempo falls through to the parameter. JUCE's play head is
    // valid only during processBlock, so call this from there.
    if (engine.getBool(PLUGIN_PARAM_BOOL_HOST_BPM))
        if (auto* head = getPlayHead())
            if (const auto info = head->getPosition())
                if (const auto bpm = info->getBpm())
                    return static_cast<float>(*bpm);
    return engine.getFloat(PLUGIN_PARAM_FLOAT_BPM);
}

// An unset, blank or relative path gives an empty File, because juce::File needs an absolute one:
// "run" is refused, while " /tmp/run " becomes /tmp/run.
juce::File LoudnessAudioProcessor::getTempRunDirectory()
{
    const char* value = std::getenv("RYX_TEMP_RUN");
    const auto path = juce::String(juce::CharPointer_UTF8(value != nullptr ? value : "")).trim();
    return path.isEmpty() || !juce::File::isAbsolutePath(path) ? juce::File() : juce::File(path);
}
} // namespace ryx
