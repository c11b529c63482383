// Block processing of the gain and contour products, and the entry that dispatches each product
// to its own processing. Each hop of the sidechain feeds the meter bank and one row of the
// look-ahead ring; each hop of the main signal, delayed by the look-ahead, runs through the
// contour filter, the output type and dry/wet, and joins the output queue that fills the host
// block.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/process/LoudnessProcessSteps.h>

#include <algorithm>
#include <limits>

namespace ryx
{
namespace
{
/** The newest `count` samples of an output queue channel (just appended). */
template <typename T> T* newestSamples(LoudnessSampleFifo<T>& queue, int channel, int count)
{
    const int held = queue.available(channel);
    const T* front = queue.front(channel, held);
    return front != nullptr && held >= count ? const_cast<T*>(front) + (held - count) : nullptr;
}

/** The loudness types in the order the measurement row stores them. */
constexpr int measurementOrder[] = {0, 1, 10, 2, 3, 4, 5, 6, 11, 7, 8, 9};
} // namespace

//==================================================================================================
template <typename T>
void Loudness::processGainContour(int numIn, int numOut, const juce::AudioBuffer<T>& input,
                                  const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                                  std::int64_t position, bool hostBypass)
{
    using Steps = LoudnessProcessSteps<T>;
    if (repreparing.load(std::memory_order_acquire))
    {
        Steps::passThrough(numIn, numOut, input, output);
        return;
    }
    LoudnessBlockSettings settings = readBlockSettings(*this, hostBypass);

    const std::lock_guard<std::mutex> dspLock(dspMutex);
    numIn = std::max(0, std::min(numIn, dsp.preparedInputChannels));
    numOut = std::max(0, std::min(numOut, dsp.preparedOutputChannels));
    if (dsp.unavailable || dsp.meters[0] == nullptr || dsp.contour == nullptr ||
        dsp.queues<T>().input->getBlockSize() <= 0)
    {
        Steps::passThrough(numIn, numOut, input, output);
        return;
    }
    // The queues and the filter keep the hop they were prepared with until the engine
    // re-prepares for a new block size.
    settings.hop = dsp.queues<T>().input->getBlockSize();
    const bool playing = isPlayingFile();

    LoudnessMeter& meter = *dsp.meters[0];
    meter.setKindMask(meterKindMask(settings.loudnessType));
    if (consumeMeterSettingsChanged())
        applyMeterSettings(*this, meter);

    Steps::push(dsp, numIn, input, sidechain, position, settings.inputGain);

    const std::lock_guard<std::mutex> optimizationLock(optimizationMutex);
    const std::lock_guard<std::mutex> historyLock(historyMutex);
    const int rows = getLookaheadRows();
    bool measuring = getAdaptiveSPL();
    if constexpr (RyxProduct::kind == ProductKind::contour)
        measuring = measuring && isLevelDependentContour(getInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE));
    // The test pass-through flag marks the silent tail after a test file's content: it is not
    // measured, so a file's rows do not depend on how far the tail pads it.
    measuring = measuring && !testFlag.load(std::memory_order_relaxed);

    const int flagCount = static_cast<int>(dsp.channelFlags.size());
    std::fill(dsp.channelFlags.begin(), dsp.channelFlags.end(), ChannelFlags{});
    copyChannelFlags(dsp.channelFlags.data(), flagCount);

    auto& sidechainQueue = *dsp.queues<T>().sidechain;
    const int hop = settings.hop;
    bool queuesReset = false;
    while (Steps::hasHop(dsp, hop))
    {
        if (Steps::checkTimeline(dsp, numIn, hop) && !queuesReset)
        {
            history.resetFrameQueues();
            queuesReset = true;
        }

        for (int c = 0; c < numIn; ++c)
        {
            const T* data = sidechainQueue.front(c, hop);
            if (measuring)
                meter.addFrames(c, data, hop);
            sidechainQueue.pop(c, hop);
        }

        // The look-ahead ring's row, and where block rows are kept the same values as one row
        // per measured hop of the block table (as far as the table's memory reaches: the audio
        // thread never allocates).
        auto& table = dsp.measurements;
        const int blockRow = static_cast<int>(std::min<std::int64_t>(dsp.measuredHops, INT32_MAX));
        const bool keepBlockRow = keepBlockRows && currentTable.holdsRowWithoutAllocation(blockRow);
        for (const int type : measurementOrder)
        {
            const int slots = table.getChannelSlots(type);
            for (int s = 0; s < slots; ++s)
            {
                const float value =
                    measuring ? meter.getValue(s, type, false) : -std::numeric_limits<float>::infinity();
                table.getValuePtr(dsp.writeRow, type, s)[0] = value;
                if (keepBlockRow)
                    currentTable.getValuePtr(blockRow, type, s)[0] = value;
            }
        }
        ++dsp.measuredHops;

        if (Steps::inputReady(dsp))
        {
            processGainContourHop<T>(numIn, numOut, settings);
            Steps::popInputBlock(dsp, numIn);

            PluginWindowPool* sourcePool = history.getWindowPool(0);
            PluginWindowPool* outputPool = history.getWindowPool(3);
            for (int c = 0; c < numIn; ++c)
            {
                float* sourceFrame = sourcePool != nullptr ? sourcePool->nextWindow(c, true) : nullptr;
                float* outputFrame = outputPool != nullptr ? outputPool->nextWindow(c, true) : nullptr;
                history.queueSpectrumFrame(c, 0, sourceFrame, playing);
                history.queueSpectrumFrame(c, 3, outputFrame, playing);
            }
            advanceReadRow(dsp, rows);
            history.advanceFrameQueues();
        }
        advanceWriteRow(dsp, rows, *this, hop);
    }

    Steps::deliverOutput(*this, dsp, numIn, numOut, output);
}

template <typename T>
void Loudness::processGainContourHop(int numIn, int numOut, const LoudnessBlockSettings& settings)
{
    auto& queues = dsp.queues<T>();
    auto& inputQueue = *queues.input;
    auto& outputQueue = *queues.output;
    using Steps = LoudnessProcessSteps<T>;
    LoudnessContour& contour = *dsp.contour;
    RunningPeak& peaks = history.getOutputPeak();
    PluginWindowPool* sourcePool = history.getWindowPool(0);
    PluginWindowPool* outputPool = history.getWindowPool(3);

    const int hop = settings.hop;
    const float mix = getFloat(PLUGIN_PARAM_FLOAT_DRY_WET) * 0.01f;
    const bool calibrating = getPlayCalibrationSignal();
    const bool mixing = settings.outputType == 0 && !calibrating && !LoudnessParams::equal(mix, 1.0f);
    const bool delta = settings.outputType == 2;
    const int slots = dsp.measurements.getChannelSlots(settings.loudnessType);
    const int flagCount = static_cast<int>(dsp.channelFlags.size());

    LoudnessContourFIRInputs& firInputs = dsp.firInputs;
    firInputs.readParameters(*this, getAttack(), getRelease());
    readCalibrationInputs(*this, firInputs);
    ++firInputs.blockIdentity;

    const int channels = std::min(numIn, numOut);
    for (int j = 0; j < channels; ++j)
    {
        const T* src = inputQueue.front(j);
        outputQueue.push(j, nullptr, -1, hop);
        T* out = newestSamples(outputQueue, j, hop);
        const ChannelFlags flags = j < flagCount ? dsp.channelFlags[static_cast<size_t>(j)] : ChannelFlags{};

        if (src != nullptr && out != nullptr)
        {
            if (!flags.active || settings.bypass)
            {
                contour.processChannel(j, src, static_cast<T*>(nullptr), hop, 1.0);
                // The filter's delay line runs on in every hop, so a later switch to dry/wet or
                // delta mixes with the current input, not with what it held before.
                contour.delayBlock(j, src, out, hop);
            }
            else
            {
                const float level =
                    getLookaheadLoudness(dsp, settings.loudnessType, slots > 0 ? j % slots : 0);
                lookaheadLoudness.store(level, std::memory_order_relaxed);
                firInputs.lookaheadLoudness = level;
                contour.processChannel(j, src, out, hop, 1.0);
                const float gain = contour.getGainDb();
                contourGainDb.store(gain, std::memory_order_relaxed);
                setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, gain, false);

                // The dry signal is the input delayed by the filter's latency: the filter's own
                // delay line, which advances in every hop whether or not it is mixed.
                if (delta)
                    Steps::combineDelayed(contour, j, src, out, hop, [](T wet, T dry) { return wet - dry; });
                else if (mixing)
                {
                    const T wetGain = static_cast<T>(mix);
                    const T dryGain = static_cast<T>(1.0f - mix);
                    Steps::combineDelayed(contour, j, src, out, hop,
                                          [wetGain, dryGain](T wet, T dry)
                                          { return wetGain * wet + dryGain * dry; });
                }
                else
                    contour.delayBlock(j, src, static_cast<T*>(nullptr), hop);
            }
            if (!flags.audible)
                std::fill(out, out + hop, T(0));
        }

        if (sourcePool != nullptr)
            sourcePool->pushSamples(j, src, hop);
        if (outputPool != nullptr)
            outputPool->pushSamples(j, out, hop);
        Steps::addHopPeak(peaks, j, out, hop);
    }
}

//==================================================================================================
template <typename T>
void Loudness::processAdmitted(int numIn, int numOut, const juce::AudioBuffer<T>& input,
                               const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                               std::int64_t position, bool hostBypass)
{
    // The block counts itself in before it reads the suspension counter (the guard raises the
    // counter before it reads the count): a block that finds a guard leaves without touching
    // engine state; one that does not is waited for by the guard.
    struct CountedIn
    {
        std::atomic<int>& count;
        explicit CountedIn(std::atomic<int>& c) noexcept
            : count(c)
        {
            count.fetch_add(1, std::memory_order_seq_cst);
        }
        ~CountedIn() { count.fetch_sub(1, std::memory_order_seq_cst); }
        CountedIn(const CountedIn&) = delete;
        CountedIn& operator=(const CountedIn&) = delete;
    };
    const CountedIn countedIn(blocksInEngine);
    if (suspendCount.load(std::memory_order_seq_cst) > 0)
    {
        LoudnessProcessSteps<T>::passThrough(numIn, numOut, input, output);
        return;
    }
    if constexpr (isLimiter)
        processLimiter(numIn, numOut, input, sidechain, output, position, hostBypass);
    else
        processGainContour(numIn, numOut, input, sidechain, output, position, hostBypass);
}

void Loudness::process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<float>& input,
                       const juce::AudioBuffer<float>& sidechain, juce::AudioBuffer<float>& output,
                       std::int64_t position, bool hostBypass)
{
    processAdmitted(numInputChannels, numOutputChannels, input, sidechain, output, position, hostBypass);
}

void Loudness::process(int numInputChannels, int numOutputChannels, const juce::AudioBuffer<double>& input,
                       const juce::AudioBuffer<double>& sidechain, juce::AudioBuffer<double>& output,
                       std::int64_t position, bool hostBypass)
{
    processAdmitted(numInputChannels, numOutputChannels, input, sidechain, output, position, hostBypass);
}
} // namespace ryx
