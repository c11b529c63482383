// Block processing of the limiter product. The road is the one every product shares (queues,
// hops, look-ahead delay, output copy); in the middle each sidechain hop feeds the detector bank
// (and the source bank while the sidechain is on) and one row of the measurement ring, and each
// hop of the delayed main signal gets its gain from the per-channel gain computer, whose
// limiting stages plan over the ring's look-ahead. The output bank measures the result for the
// displays and for the learnt compensation gain.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LimiterMeasurementSteps.h>
#include <ryx_loudness/engine/dynamics/LimiterSettingsFromParams.h>
#include <ryx_loudness/engine/dynamics/LimiterTableRing.h>
#include <ryx_loudness/engine/process/LoudnessProcessSteps.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <type_traits>

namespace ryx
{
namespace
{
constexpr int allTypesMask = 4095;

/** The compensation gain in effect (0 where the product has no compensation). */
template <class Engine> float compensationInEffect(const Engine& engine)
{
    if constexpr (pluginHasFeature<Engine, LoudnessLimiterCompensationFeature>)
        return static_cast<const LoudnessLimiterCompensationFeature&>(engine).resolveCompensationGainDeltaDb(
            engine);
    else
        return (void)engine, 0.0f;
}

/** One learning step of the compensation gain against `measured` (a bank measuring the output). */
template <class Engine> void learnCompensation(Engine& engine, const LoudnessMeter& outputBank)
{
    if constexpr (pluginHasFeature<Engine, LoudnessLimiterCompensationFeature>)
        static_cast<LoudnessLimiterCompensationFeature&>(engine).updateCompensationGainDeltaDb(engine,
                                                                                               outputBank);
    else
        (void)engine, (void)outputBank;
}

/** The types the banks measure: one bit per enabled stage's loudness type, and on the output
    bank and the compensation probe the integrated type that learning reads. */
struct BankMasks
{
    int detector = 0;
    int source = 0;
    int output = 0;
    int probe = 0;
};

BankMasks bankMasks(const LimiterGainSettings& gain, bool analysing, bool learning,
                    bool integratedLinked) noexcept
{
    if (analysing)
        return {allTypesMask, allTypesMask, allTypesMask, learning ? allTypesMask : 0};
    int stages = 0;
    for (int s = 0; s < limiterStageCount; ++s)
    {
        const LimiterStageSettings& stage = gain.stages[static_cast<size_t>(s)];
        if (stage.enabled)
            stages |= 1 << LoudnessParams::getWindowType(limiterStages[static_cast<size_t>(s)].algorithmType,
                                                         stage.linked);
    }
    BankMasks masks{stages, stages, stages, 0};
    if (learning)
    {
        masks.probe =
            1 << (integratedLinked ? LOUDNESS_WINDOW_INTEGRATED_LINKED : LOUDNESS_WINDOW_INTEGRATED);
        masks.output |= masks.probe;
    }
    return masks;
}

bool measures(int mask, int type) noexcept
{
    return type >= 0 && type < 12 && (mask & (1 << type)) != 0;
}

/** Linear gain of a dB value in the sample type's precision; 0 at minus infinity. */
template <typename T> T linearGain(float db) noexcept
{
    return db > kNoLevel ? std::pow(T(10), static_cast<T>(db) * T(0.05)) : T(0);
}

/** What one block of the limiter works with besides the engine's state. */
struct LimiterBlock
{
    LoudnessBlockSettings base;
    LimiterGainSettings gain;
    LoudnessTransferCurve curve;
    BankMasks masks;
    bool sidechain = false;
    bool learning = false;
    bool playing = false;
    bool deltaHistory = false;
    float wet = 1.0f;
    float outputGainDb = 0.0f;
    int lookaheadHops = 0;
};

/** The work on one processed hop of every channel. Audio thread, with the engine's DSP,
    optimisation and history mutexes held. */
template <typename T> class LimiterHop
{
public:
    LimiterHop(Loudness& engine, const LimiterBlock& block, LimiterMeasurementSteps& steps, int rows,
               int numIn, int numOut) noexcept
        : engine(engine)
        , dsp(engine.getDspState())
        , block(block)
        , steps(steps)
        , rows(rows)
        , numIn(numIn)
        , channels(std::min(numIn, numOut))
        , buffer(dsp.limiter.hopBuffer<T>())
    {
    }

    /** Gain computer, output type, dry/wet and output gain per channel; then the readouts. */
    void process()
    {
        auto& inputQueue = *dsp.queues<T>().input;
        LimiterDspState& limiter = dsp.limiter;
        LoudnessMeter& outputBank = *dsp.meters[LoudnessDspState::BANK_OUTPUT];
        const LimiterTableRing ring(dsp.measurements, rows, &limiter.columns);
        const int hop = block.base.hop;
        const int type = block.base.loudnessType == LOUDNESS_WINDOW_AUTO ? LOUDNESS_WINDOW_MOMENTARY
                                                                         : block.base.loudnessType;
        const int slots = std::max(1, steps.slotsOf(type));
        const bool bypass = block.base.bypass;
        const int outputType = block.base.outputType;
        const T wet = static_cast<T>(block.wet);
        const T dryShare = static_cast<T>(1.0f - block.wet);
        const T outputGain = linearGain<T>(block.outputGainDb);
        const double processed = static_cast<double>(engine.processedSamples.load(std::memory_order_relaxed));
        LoudnessMeter* probe = block.learning ? limiter.compensationProbe.get() : nullptr;
        const float compensation = block.gain.compensationDb;
        const T compensationOut = std::isfinite(compensation) ? linearGain<T>(-compensation) : T(1);

        bool anyProcessed = false;
        float lastReached = 0.0f;
        // The phase the first processed channel aims at next (0 while no vibe check runs).
        float vibePhase = 0.0f;
        for (int j = 0; j < channels && static_cast<size_t>(j) < limiter.channels.size(); ++j)
        {
            const int slot = j % slots;
            const float* entry = steps.currentEntry(type, slot);
            const float level = entry[0];
            const float target = entry[2];
            const T* dry = inputQueue.front(j);
            T* out = hopOf(j);
            LimiterChannelState& state = limiter.channels[static_cast<size_t>(j)];
            const ChannelFlags flags = flagsOf(j);

            if (!flags.active)
            {
                state.targetLevel = level;
                state.appliedGain = 0.0f;
                copyDry(dry, out, hop);
            }
            else
            {
                anyProcessed = true;
                LimiterChannelHop channelHop;
                channelHop.channel = j;
                channelHop.slot = slot;
                channelHop.level = level;
                channelHop.target = target;
                channelHop.bypass = bypass;
                channelHop.processedSamples = processed;
                channelHop.hopCounter = static_cast<uint64_t>(dsp.hopCounter);
                channelHop.ring = &ring;
                channelHop.readRow = dsp.readRow;
                const float reached = LimiterGainComputer::process<T>(
                    block.gain, channelHop, state, limiter.channels[static_cast<size_t>(slot)],
                    limiter.stageContext, limiter.gainReadouts, dry, out, hop);
                engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, std::isfinite(reached) ? reached : 0.0f);
                lastReached = reached;
                if (block.gain.vibeCheck && !bypass && vibePhase == 0.0f)
                    vibePhase = state.vibePhaseLow ? -1.0f : 1.0f;

                if (outputType == 2)
                {
                    if (dry != nullptr)
                        for (int k = 0; k < hop; ++k)
                            out[k] -= dry[k];
                }
                else if (outputType == 0 && !bypass)
                {
                    for (int k = 0; k < hop; ++k)
                        out[k] = ((dry != nullptr ? dry[k] : T(0)) * dryShare + out[k] * wet) * outputGain;
                }
            }
            if (!flags.audible)
                std::fill(out, out + hop, T(0));
            deliver(j, out, hop);
            if (probe != nullptr)
                scaleForProbe(j, out, hop, flags.active && !bypass ? compensationOut : T(1));
        }
        // The banks measure every channel's hop once all are output.
        const int fed = std::min(channels, static_cast<int>(limiter.channels.size()));
        feedBank(outputBank, buffer.data(), fed, hop);
        if (probe != nullptr)
            feedBank(*probe, dsp.limiter.probeBuffer<T>().data(), fed, hop);

        LimiterReadouts& readouts = limiter.readouts;
        if (!anyProcessed)
        {
            engine.setFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION, 0.0f);
            readouts.appliedGainDb.store(0.0f, std::memory_order_relaxed);
        }
        else
            readouts.appliedGainDb.store(lastReached, std::memory_order_relaxed);
        readouts.gainStepDb.store(limiter.gainReadouts.gainStep, std::memory_order_relaxed);
        engine.vibeCheckPhase.store(vibePhase, std::memory_order_relaxed);
        readouts.gainErrorAverageDb.store(limiter.gainReadouts.gainErrorAverage, std::memory_order_relaxed);
    }

    /** The self tests' pass-through: the delayed input with the output gain alone. */
    void passTestHop()
    {
        auto& inputQueue = *dsp.queues<T>().input;
        const int hop = block.base.hop;
        const T outputGain = linearGain<T>(block.outputGainDb);
        for (int j = 0; j < channels; ++j)
        {
            const T* dry = inputQueue.front(j);
            T* out = hopOf(j);
            const ChannelFlags flags = flagsOf(j);
            copyDry(dry, out, hop);
            if (flags.active)
                for (int k = 0; k < hop; ++k)
                    out[k] *= outputGain;
            if (!flags.audible)
                std::fill(out, out + hop, T(0));
            deliver(j, out, hop);
        }
    }

private:
    using ChannelFlags = LoudnessChannelArrangements::ChannelFlags;

    ChannelFlags flagsOf(int j) const noexcept
    {
        return static_cast<size_t>(j) < dsp.channelFlags.size() ? dsp.channelFlags[static_cast<size_t>(j)]
                                                                : ChannelFlags{};
    }

    static void copyDry(const T* dry, T* out, int hop) noexcept
    {
        if (dry != nullptr)
            std::copy(dry, dry + hop, out);
        else
            std::fill(out, out + hop, T(0));
    }

    /** Channel j's hop of output in the hop buffer. */
    T* hopOf(int j) noexcept
    {
        return buffer.data() + static_cast<size_t>(j) * static_cast<size_t>(block.base.hop);
    }

    /** Channel j's output with the compensation in the chain taken out (`scale`), for
        learning, into the probe's hop buffer. */
    void scaleForProbe(int j, const T* out, int hop, T scale)
    {
        T* scaled = dsp.limiter.probeBuffer<T>().data() + static_cast<size_t>(j) * static_cast<size_t>(hop);
        for (int k = 0; k < hop; ++k)
            scaled[k] = out[k] * scale;
    }

    /** The hops of channels 0 .. count - 1 (one after the other in `hops`) into a bank: all at
        once where they are all of the bank's channels (float samples), else channel by channel. */
    static void feedBank(LoudnessMeter& bank, const T* hops, int count, int hop)
    {
        if constexpr (std::is_same_v<T, float>)
            if (count == bank.getNumChannels() && count <= kLoudnessMaxChannels)
            {
                std::array<const float*, kLoudnessMaxChannels> channels;
                for (int j = 0; j < count; ++j)
                    channels[static_cast<size_t>(j)] =
                        hops + static_cast<size_t>(j) * static_cast<size_t>(hop);
                bank.addFrames(channels.data(), hop);
                return;
            }
        for (int j = 0; j < count; ++j)
            bank.addFrames(j, hops + static_cast<size_t>(j) * static_cast<size_t>(hop), hop);
    }

    /** Appends the hop to the output queue and its peak to the output peak window. */
    void deliver(int j, const T* out, int hop)
    {
        dsp.queues<T>().output->push(j, out, -1, hop);
        LoudnessProcessSteps<T>::addHopPeak(engine.getHistory().getOutputPeak(), j, out, hop);
    }

    Loudness& engine;
    LoudnessDspState& dsp;
    const LimiterBlock& block;
    LimiterMeasurementSteps& steps;
    int rows;
    int numIn;
    int channels;
    std::vector<T>& buffer;
};

/** The detector bank measures the next sidechain hop of every channel, and the source bank (where
    given, while the sidechain is on) the input hop that the detector bank measures of the
    sidechain: both queues took the same pushes, so that hop starts where the sidechain's
    unmeasured rest begins in the input queue. (Counting the offset up by one hop per sidechain
    hop would drift by every hop processed while the look-ahead fills.) Then the sidechain hop
    is consumed. */
template <typename T>
void feedSidechainHop(LoudnessDspState& dsp, LoudnessMeter& detector, LoudnessMeter* source, int numIn,
                      int hop)
{
    auto& inputQueue = *dsp.queues<T>().input;
    auto& sidechainQueue = *dsp.queues<T>().sidechain;
    // Only the first numIn entries are set and read (left uninitialised: zeroing all of them
    // would cost more than the feeds' setup).
    std::array<const float*, kLoudnessMaxChannels> sidechainHops, sourceHops;
    const bool together = std::is_same_v<T, float> && numIn == detector.getNumChannels() &&
                          (source == nullptr || numIn == source->getNumChannels()) &&
                          numIn <= kLoudnessMaxChannels;
    for (int c = 0; c < numIn; ++c)
    {
        const T* sourceHop = nullptr;
        if (source != nullptr)
        {
            const int offset = std::max(0, inputQueue.available(c) - sidechainQueue.available(c));
            const T* newest = inputQueue.front(c, offset + hop);
            sourceHop = newest != nullptr ? newest + offset : newest;
            dsp.limiter.sourceFeedOffset = offset;
        }
        const T* sidechainHop = sidechainQueue.front(c, hop);
        if constexpr (std::is_same_v<T, float>)
            if (together)
            {
                sourceHops[static_cast<size_t>(c)] = sourceHop;
                sidechainHops[static_cast<size_t>(c)] = sidechainHop;
                continue;
            }
        if (source != nullptr)
            source->addFrames(c, sourceHop, hop);
        detector.addFrames(c, sidechainHop, hop);
        sidechainQueue.pop(c, hop);
    }
    if (!together)
        return;
    if (source != nullptr)
        source->addFrames(sourceHops.data(), hop);
    detector.addFrames(sidechainHops.data(), hop);
    for (int c = 0; c < numIn; ++c)
        sidechainQueue.pop(c, hop);
}

/** The loudness points of one hop for the limiter history, given to it in runs in the order
    they were added, all at one engine clock reading. */
template <class History> class HopPoints
{
public:
    HopPoints(History& history, double now, bool playing) noexcept
        : history(history)
        , now(now)
        , playing(playing)
    {
    }

    void add(int slot, int type, int role, float value) noexcept
    {
        if (count == run)
            flush();
        points[static_cast<size_t>(count++)] = {value, static_cast<std::int16_t>(slot),
                                                static_cast<std::int8_t>(type),
                                                static_cast<std::int8_t>(role)};
    }

    /** Queues the points added since the last flush. */
    void flush() noexcept
    {
        history.queueLoudnessPoints(now, points.data(), count, playing);
        count = 0;
    }

private:
    static constexpr int run = 64;
    History& history;
    double now;
    bool playing;
    // Only the first `count` points are set and read.
    std::array<typename History::LoudnessPoint, run> points;
    int count = 0;
};

/** History points and analysis values of one processed hop, from the current-measurement
    entries. Audio thread, with the optimisation and history mutexes held. */
void recordHop(Loudness& engine, const LimiterBlock& block, LimiterMeasurementSteps& steps,
               std::int64_t blockIndex)
{
    const int mode = engine.getAnalysisMode(blockIndex);
    const bool points = mode == 0 || mode == 2 || mode == 3;
    const bool playing = block.playing;
    // Every point of the hop is stamped with one reading of the engine clock.
    const double now = engine.getTimeSamples();
    engine.withLimiterHistory(
        [&](auto& history)
        {
            HopPoints<std::decay_t<decltype(history)>> hop(history, now, playing);
            for (const int type : limiterTypeOrder)
            {
                const bool measured = measures(block.masks.detector, type);
                for (int slot = 0; slot < steps.slotsOf(type); ++slot)
                {
                    const float* e = steps.currentEntry(type, slot);
                    if (!block.deltaHistory && points)
                    {
                        hop.add(slot, type, 0, e[0]);
                        hop.add(slot, type, 2, e[2]);
                    }
                    if (!measured)
                        continue;
                    if (block.deltaHistory)
                        history.queueDeltaPoint(now, slot, type, e[2] - e[0], e[3] - e[0], playing);
                    else if (points)
                    {
                        hop.add(slot, type, 3, e[3]);
                        hop.add(slot, type, 1, e[3]);
                    }
                }
            }
            hop.flush();
        });
    if (mode != 1 && mode != 2 && mode != 3)
        return;

    LoudnessMeasurementTable& analysis = engine.getAnalysisTable();
    // The row comes from the host's timeline: a pre-roll or count-in gives negative rows, a long
    // session rows past the table. Neither is written: new rows only within the memory the table
    // holds (the audio thread never allocates), edits only of rows it has.
    const bool rowFits = blockIndex >= 0 && blockIndex < analysis.getRowsWithoutAllocation();
    const bool rowExists = blockIndex >= 0 && blockIndex < analysis.getRows();
    const int row = rowFits ? static_cast<int>(blockIndex) : -1;
    for (const int type : limiterTypeOrder)
    {
        const bool measured = measures(block.masks.detector, type);
        for (int slot = 0; slot < steps.slotsOf(type); ++slot)
        {
            const float* e = steps.currentEntry(type, slot);
            if ((mode == 1 || mode == 3) && rowFits)
            {
                // Value 1 keeps what it holds; the others take the hop's values.
                const float* old = analysis.getValuePtr(row, type, slot);
                const float values[4] = {e[0], old[1], mode == 3 ? e[2] : kNoLevel,
                                         mode == 3 ? e[3] : kNoLevel};
                engine.storeMeasurement(analysis, row, type, slot, values);
            }
            else if (mode == 2 && measured && rowExists)
            {
                float* entry = analysis.getValuePtr(row, type, slot);
                entry[2] = e[2];
                entry[3] = e[3];
            }
        }
    }
}
} // namespace

//==================================================================================================
template <typename T>
void Loudness::processLimiter(int numIn, int numOut, const juce::AudioBuffer<T>& input,
                              const juce::AudioBuffer<T>& sidechain, juce::AudioBuffer<T>& output,
                              std::int64_t position, bool hostBypass)
{
    using Steps = LoudnessProcessSteps<T>;
    if (repreparing.load(std::memory_order_acquire))
    {
        Steps::passThrough(numIn, numOut, input, output);
        return;
    }
    syncLinkedLimiterCeilings();

    LimiterBlock block;
    block.base = readBlockSettings(*this, hostBypass);
    block.gain = makeLimiterGainSettings(*this, compensationInEffect(*this));
    block.curve = makeTransferCurve(*this);

    const std::lock_guard<std::mutex> dspLock(dspMutex);
    numIn = std::max(0, std::min(numIn, dsp.preparedInputChannels));
    numOut = std::max(0, std::min(numOut, dsp.preparedOutputChannels));
    LoudnessMeter* detector = dsp.meters[LoudnessDspState::BANK_DETECTOR].get();
    LoudnessMeter* source = dsp.meters[LoudnessDspState::BANK_SOURCE].get();
    LoudnessMeter* outputBank = dsp.meters[LoudnessDspState::BANK_OUTPUT].get();
    const int hop = dsp.queues<T>().input->getBlockSize();
    if (dsp.unavailable || detector == nullptr || source == nullptr || outputBank == nullptr ||
        dsp.limiter.hopBuffer<T>().size() <
            static_cast<size_t>(hop) * static_cast<size_t>(std::max(1, std::min(numIn, numOut))))
    {
        Steps::passThrough(numIn, numOut, input, output);
        return;
    }
    // The queues, the ring and the stages work in the hop they were prepared with until the
    // engine re-prepares for a new block size.
    block.base.hop = hop;
    block.gain.hop = hop;
    block.playing = isPlayingFile();
    const int raster = getInt(PLUGIN_PARAM_INT_RASTER_TYPE);
    block.deltaHistory = raster == 2 || raster == 4 || raster == 6;
    block.sidechain = getSidechain();
    block.wet = getFloat(PLUGIN_PARAM_FLOAT_DRY_WET) * 0.01f;
    block.outputGainDb = getFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2);
    block.lookaheadHops = getLookaheadHops();

    block.learning = getCompensationLearn() && dsp.limiter.compensationProbe != nullptr;
    block.masks = bankMasks(block.gain, getOptimizationState() == OPTIMIZATION_ANALYZING,
                            getCompensationLearn(), getChannelLink(LOUDNESS_ALGORITHM_INTEGRATED));
    detector->setKindMask(block.masks.detector);
    source->setKindMask(block.masks.source);
    outputBank->setKindMask(block.masks.output);
    LoudnessMeter* probe = dsp.limiter.compensationProbe.get();
    if (probe != nullptr)
        probe->setKindMask(block.masks.probe);
    if (consumeMeterSettingsChanged())
        for (LoudnessMeter* bank : {detector, source, outputBank, probe})
            if (bank != nullptr)
                applyMeterSettings(*this, *bank);

    Steps::push(dsp, numIn, input, sidechain, position, block.base.inputGain);

    const std::lock_guard<std::mutex> optimizationLock(optimizationMutex);
    const std::lock_guard<std::mutex> historyLock(historyMutex);
    // The ring's rows as the queues were prepared (the parameters' figure once the engine has
    // re-prepared for a budget change), so that no scan reaches past the measured look-ahead.
    const int rows = dsp.lookaheadLength > 0 ? std::max(1, dsp.lookaheadLength / hop) : 1;
    dsp.writeRow %= rows;
    dsp.readRow %= rows;

    std::fill(dsp.channelFlags.begin(), dsp.channelFlags.end(), ChannelFlags{});
    copyChannelFlags(dsp.channelFlags.data(), static_cast<int>(dsp.channelFlags.size()));

    auto& inputQueue = *dsp.queues<T>().input;
    LimiterDspState& limiter = dsp.limiter;
    limiter.columns.follow(dsp.measurements, rows);
    LimiterMeasurementSteps steps(dsp.measurements, rows, currentTable, limiter.channels, &limiter.columns);

    bool queuesReset = false;
    while (Steps::hasHop(dsp, hop))
    {
        if (Steps::checkTimeline(dsp, numIn, hop) && !queuesReset)
        {
            withLimiterHistory([](auto& h) { h.resetPointQueues(); });
            queuesReset = true;
        }

        feedSidechainHop<T>(dsp, *detector, block.sidechain ? source : nullptr, numIn, hop);
        steps.writeRow(dsp.writeRow, *detector, block.sidechain ? source : nullptr);

        if (!Steps::inputReady(dsp))
        {
            for (auto& state : limiter.channels)
                state.notReady = true;
            advanceWriteRow(dsp, rows, *this, hop);
            continue;
        }

        const bool jumped = Steps::checkTimeline(inputQueue, numIn, hop);
        const std::int64_t frontPosition = inputQueue.frontPosition();
        const std::int64_t blockIndex =
            frontPosition == -1 ? 0
                                : std::llround(static_cast<double>(frontPosition) / static_cast<double>(hop));

        // One row per output hop where block rows are kept, else the table's one row.
        steps.setCurrentRow(keepBlockRows ? dsp.hopCounter : 0);
        LimiterHop<T> work(*this, block, steps, rows, numIn, numOut);
        if (testFlag.load(std::memory_order_relaxed))
            work.passTestHop();
        else
        {
            const bool restart = dsp.restart || (jumpOnDiscontinuity() && jumped);
            dsp.restart = false;
            block.gain.compensationDb = compensationInEffect(*this);
            steps.updateTargets(block.curve, block.masks.detector, block.sidechain, dsp.readRow,
                                dsp.hopCounter, block.lookaheadHops, restart);
            work.process();
            steps.project(dsp.readRow, block.sidechain);
            steps.storeOutputLevels(*outputBank, block.masks.detector, std::min(numIn, numOut));
            learnCompensation(*this, probe != nullptr ? *probe : *outputBank);
        }

        Steps::popInputBlock(dsp, numIn);
        recordHop(*this, block, steps, blockIndex);
        advanceReadRow(dsp, rows);
        withLimiterHistory([](auto& h) { h.advancePointQueues(); });
        advanceWriteRow(dsp, rows, *this, hop);
    }

    Steps::deliverOutput(*this, dsp, numIn, numOut, output);
}

template void Loudness::processLimiter<float>(int, int, const juce::AudioBuffer<float>&,
                                              const juce::AudioBuffer<float>&, juce::AudioBuffer<float>&,
                                              std::int64_t, bool);
template void Loudness::processLimiter<double>(int, int, const juce::AudioBuffer<double>&,
                                               const juce::AudioBuffer<double>&, juce::AudioBuffer<double>&,
                                               std::int64_t, bool);
} // namespace ryx
