/*
 * Sizes and rebuilds the processing state for a channel layout, sample rate and hop: sample
 * queues, meter banks, contour filter and measurement ring. A prepare derives the look-ahead
 * length and output prefill from the budgets, rebuilds the parts if something changed, and then
 * reports latency and format to the listeners. The state is guarded by dspMutex, which block
 * processing holds too, and the optimization and history mutexes are taken after it. Channel
 * counts and lengths have to be stored before the queues and meters are built, because those
 * builders read them from the state.
 */
#include <ryx_loudness/engine/Loudness.h>

#include <ryx_loudness/contour/LoudnessContourFIR.h>
#include <ryx_loudness/engine/meter/LoudnessMeterSettings.h>
#include <ryx_loudness/engine/process/LoudnessContourLatencyStandIn.h>
#include <ryx_loudness/engine/process/LoudnessProcessSteps.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace ryx
{
namespace
{
/** Look-ahead length: the budget rounded up to whole hops plus one more hop; 0 without budget. */
int lookaheadLengthFor(int hop, int budget) noexcept
{
    // With a hop of 512 and a budget of 1000 this is 512 * (2 + 1) = 1536 samples.
    return budget > 0 ? hop * ((budget + hop - 1) / hop + 1) : 0;
}
} // namespace

// The ring length: a budget of 1000 with a hop of 512 gives 3 rows, and no budget gives 1. Block
// processing passes this count on when it advances the ring, the look-ahead reader wraps by it and
// rebuildMeters maps it, so all of them must keep using the same formula.
int Loudness::getLookaheadRows() const noexcept
{
    const int hop = std::max(1, getBlocksize());
    const int budget = std::max(0, getLookaheadBudget()) + std::max(0, getAttackBudget());
    return budget == 0 ? 1 : (budget + hop - 1) / hop + 1;
}

// Returns a copy made under the mutex, because a meter rebuild can replace the text. The caller
// must not hold dspMutex already.
std::string Loudness::getUnavailableReason() const
{
    const std::lock_guard<std::mutex> lock(dspMutex);
    return dsp.unavailable ? dsp.unavailableReason : std::string();
}

//==================================================================================================
void Loudness::prepareToPlay(double sampleRate, int maxBlockSize, int numInputChannels, int numOutputChannels)
{
    // Stored before anything is rebuilt, because rebuildQueues sizes the queues from it.
    hostMaxBlockSize.store(maxBlockSize);
    if (getOptimizationState() == OPTIMIZATION_OPTIMIZING)
        finishOptimizing();
    {
        // The inner scope releases the mutex before prepare locks it again; std::mutex is not
        // recursive. Meters and filter are rebuilt here in any case, since prepare skips its
        // rebuild when the format is unchanged.
        const std::lock_guard<std::mutex> lock(dspMutex);
        rebuildMeters(dsp);
        if constexpr (!isLimiter)
            rebuildContours(dsp, numInputChannels, static_cast<float>(sampleRate));
    }
    prepare(numInputChannels, numOutputChannels, sampleRate, false);
}

void Loudness::prepare(int numInputChannels, int numOutputChannels, double sampleRate, bool force)
{
    setBpm(getPendingBpm());
    DspLock lock(dspMutex);
    // The lock goes in by reference and normally comes back released, hence the ownership test
    // below.
    prepareLocked(lock, numInputChannels, numOutputChannels, sampleRate, force);
    if (lock.owns_lock())
        lock.unlock();
}

// Expects the lock to be held and releases it before calling the listeners. With a changed format
// it also drops the lock briefly in between, so state a caller read earlier may be out of date
// afterwards.
void Loudness::prepareLocked(DspLock& lock, int numIn, int numOut, double sampleRate, bool force)
{
    numIn = std::max(0, numIn);
    numOut = std::max(0, numOut);
    // The old hop and rate have to be read before the new rate is set and the queues are replaced,
    // or a change could not be detected.
    const int oldHop = dsp.floatQueues.input->getBlockSize();
    const float oldRate = getSampleRate();
    const float newRate = static_cast<float>(sampleRate);
    // NaN also ends up as 1, because its comparison is false.
    setSampleRate(newRate > 1.0f ? newRate : 1.0f);

    const int hop = std::max(32, getBlocksize());
    const int budget = std::max(0, getLookaheadBudget()) + std::max(0, getAttackBudget());
    const int length = lookaheadLengthFor(hop, budget);

    // The budget is compared with the prepared (rounded) look-ahead length, which is always
    // longer than a budget above 0: with any look-ahead or attack budget every prepare rebuilds
    // and reports its latency again.
    const bool changed = force || hop != oldHop || numIn != dsp.preparedInputChannels ||
                         numOut != dsp.preparedOutputChannels || !(newRate == oldRate) ||
                         budget != dsp.lookaheadLength;

    if (changed)
    {
        // The flag goes up before the mutex is released: a block already waiting for the mutex can
        // get in, while gain and contour blocks arriving later see the flag and pass their audio
        // through without locking.
        repreparing.store(true);
        lock.unlock();
        lock.lock();

        finishOptimizing();
        if constexpr (!isLimiter)
            rebuildContours(dsp, numIn, getSampleRate());

        {
            // Same order as in block processing: dspMutex, optimizationMutex, historyMutex. Taking
            // them in another order could deadlock.
            const std::lock_guard<std::mutex> optimizationLock(optimizationMutex);
            const std::lock_guard<std::mutex> historyLock(historyMutex);

            dsp.lookaheadLength = length;
            // The prefill is the distance by which the output lags the input. Without a budget it
            // is one hop, since a hop must be complete before it can be filtered; a budget of 1000
            // with a hop of 512 makes it 1536.
            dsp.outputPrefill = budget > 0 ? length : hop;
            dsp.preparedBudget = budget;
            dsp.inputFill = 0;
            dsp.lookaheadFill = 0;
            // Read from the filter rebuilt above, so that the latency reported further down fits
            // the new format.
            dsp.contourLatency = (!isLimiter && dsp.contour != nullptr) ? dsp.contour->getLatency() : 0;
            dsp.preparedInputChannels = numIn;
            dsp.preparedOutputChannels = numOut;
            preparedInputs.store(numIn);

            rebuildQueues(dsp, hop, getSampleRate());
            dsp.limiter.resetFeed(hop, std::max(numIn, numOut));
            {
                const std::lock_guard<std::mutex> snapshotLock(snapshotMutex);
                snapshots.resize(numIn);
            }
            analysisTable.reset(numIn);
            currentTable.reset(numIn);
            // The rows the block processing writes are mapped now: every row the reservation
            // holds where block rows are kept, else the limiter's one row.
            currentTable.mapRows(keepBlockRows ? currentTable.getRowsWithoutAllocation()
                                               : (isLimiter ? 1 : 0));
            history.setChannelCount(numIn);
            history.reset(true, true);
        }

        // Has to follow the assignment of the prepared channel counts, from which the banks,
        // ranges and flags are sized.
        rebuildMeters(dsp);
        getLookAndFeelManager().loadThemeColours(*this);
        // Cleared last, when queues, filter, tables and meters all fit the new format.
        repreparing.store(false);
    }

    // Ignored while the parameter context's quiet period lasts.
    setParamContext(0, -1);

    // A prefill of 1536 and a filter latency of 256 report 1792 samples; without delay
    // compensation 0 is reported.
    const int latency = getDelayCompensation() ? dsp.outputPrefill + dsp.contourLatency : 0;
    latencySamples.store(latency);
    // Listeners run without the mutex, so one that calls back into a locking method such as
    // getUnavailableReason does not deadlock. They get the latency as a copied value.
    lock.unlock();

    if (changed)
        listeners.call([latency](LoudnessListener& l) { l.latencyChanged(latency); });
    listeners.call([=](LoudnessListener& l) { l.formatChanged(numIn, numOut, sampleRate, force); });
}

// Replaces the queues of both sample types and restarts the ring. The prepared channel counts,
// look-ahead length and output prefill must be set beforehand.
void Loudness::rebuildQueues(LoudnessDspState& state, int hop, double /*sampleRate*/)
{
    // A hop of 0 keeps the current one, which must be read before the queues are replaced.
    if (hop == 0)
        hop = state.floatQueues.input->getBlockSize();
    const int hostBlock = hostMaxBlockSize.load();
    // Until the host has given a block size, one hop stands in for it.
    const int m = std::max(1, hostBlock > 0 ? hostBlock : hop);
    // The input and output queues keep a look-ahead's worth of samples queued; room for a few
    // host blocks beyond that lets consumed samples pile up for several pushes before the
    // queued ones are moved to the front, instead of moving them on every push.
    const int spareBlocks = 3;
    // For a hop of 512, a look-ahead length and prefill of 1536 and host blocks of 480, the input
    // queue holds 1536 + 480 + 1440 = 3456 samples and the output queue 3968.
    const int inputCapacity = std::max(hop, state.lookaheadLength) + m + spareBlocks * m;
    // The sidechain is measured without look-ahead delay and consumed in whole hops, so less than
    // a hop is left when the next host block arrives.
    const int sidechainCapacity = hop + m;
    const int outputCapacity = state.outputPrefill + m + hop + spareBlocks * m;

    const auto build = [&](auto& queues)
    {
        using Fifo = typename std::remove_reference_t<decltype(*queues.input)>;
        // All three queues are complete before the first one is replaced, so an exception during
        // the build leaves this set as it was.
        auto input = std::make_unique<Fifo>();
        auto sidechain = std::make_unique<Fifo>();
        auto output = std::make_unique<Fifo>();
        input->reset(state.preparedInputChannels, hop, inputCapacity);
        sidechain->reset(state.preparedInputChannels, hop, sidechainCapacity);
        output->reset(state.preparedOutputChannels, hop, outputCapacity);
        for (int channel = 0; channel < state.preparedOutputChannels; ++channel)
            output->push(channel, nullptr, -1, state.outputPrefill);
        queues.input = std::move(input);
        queues.sidechain = std::move(sidechain);
        queues.output = std::move(output);
    };
    build(state.floatQueues);
    build(state.doubleQueues);

    // Both ring positions restart together with the hop counter, which keeps a negative look-ahead
    // from reading rows of the previous run.
    state.writeRow = 0;
    state.readRow = 0;
    state.hopCounter = 0;
    state.measuredHops = 0;
}

//==================================================================================================
std::unique_ptr<LoudnessMeter> Loudness::buildMeterBank(const LoudnessDspState& state, std::string& error,
                                                        LoudnessMeter* donor)
{
    auto meter = std::make_unique<LoudnessMeter>();
    const auto types = LoudnessChannelArrangements::getChannelTypes();
    const auto channelSet = LoudnessChannelArrangements::getChannelSet();
    // A failed init only records its error; the meter is still configured and returned, so the
    // result is not null. Success leaves the text alone, which preserves the error of an earlier
    // bank.
    if (!meter->init(state.preparedInputChannels, getSampleRate(), getInt(10), getBlocksize(), channelSet,
                     &types, donor))
        error = meter->getInitError();
    applyMeterSettings(*this, *meter);
    meter->presizeWindows();
    return meter;
}

void Loudness::rebuildMeters(LoudnessDspState& state,
                             std::unique_ptr<LoudnessMeter> provided[LoudnessDspState::numBanks])
{
    raiseMeterSettingsChanged();
    // The gain and contour processing reads bank 0 only, so a single bank is built there.
    constexpr int banks = isLimiter ? LoudnessDspState::numBanks : 1;
    std::string error;
    for (int bank = 0; bank < banks; ++bank)
    {
        // A supplied bank is moved in; a null entry or a null array means building one. The old
        // bank acts as donor and is destroyed by the assignment, after the new one is finished.
        if (provided != nullptr && provided[bank] != nullptr)
            state.meters[bank] = std::move(provided[bank]);
        else
            state.meters[bank] = buildMeterBank(state, error, state.meters[bank].get());
        if (getAdaptiveStartup())
            state.meters[bank]->restartWindows();
    }
    // An error from one bank is enough to make gain and contour blocks pass through until a later
    // rebuild succeeds.
    const bool unavailable = !error.empty();
    state.unavailable = unavailable;
    state.unavailableReason = error;

    state.restart = jumpOnReset();
    const int channels = state.preparedInputChannels;
    resizeRanges(channels);
    state.channelFlags.assign(static_cast<size_t>(channels),
                              LoudnessChannelArrangements::ChannelFlags{false, false});
    if constexpr (isLimiter)
    {
        state.limiter.resetChannels(std::max(channels, state.preparedOutputChannels), getLookaheadRows());
        state.limiter.compensationProbe = buildMeterBank(state, error, state.limiter.compensationProbe.get());
    }
    state.measurements.reset(channels);
    // The rows are mapped here, ahead of block processing, which writes one of them per hop.
    state.measurements.mapRows(getLookaheadRows());
    state.lookaheadScratch.clear();
    // The prepared length can be one hop longer than the ring reaches: a budget of 1000 with a hop
    // of 512 gives 3 rows, but a look-ahead of 3 hops reads 4 values. Reserving them keeps the
    // sorting modes from allocating during processing.
    state.lookaheadScratch.reserve(static_cast<size_t>(std::max(1, getLookaheadRows()) + 1));
}

void Loudness::rebuildContours(LoudnessDspState& state, int channels, float sampleRate)
{
    channels = std::max(0, channels);
    const bool standIn = contourStandInLatency >= 0 || !RyxProduct::firContour;
    if (standIn)
    {
        // A filter of the right kind is kept and prepared again. The cast also yields null when
        // there is no filter yet, so the first call creates one.
        auto* current = dynamic_cast<LoudnessContourLatencyStandIn*>(state.contour.get());
        if (current == nullptr)
        {
            auto filter = std::make_unique<LoudnessContourLatencyStandIn>();
            // The raw pointer stays valid after the move, because only the ownership changes
            // hands.
            current = filter.get();
            state.contour = std::move(filter);
        }
        current->setDesignLatency(std::max(0, contourStandInLatency));
    }
    else if (dynamic_cast<LoudnessContourFIR*>(state.contour.get()) == nullptr)
    {
        auto filter = std::make_unique<LoudnessContourFIR>();
        filter->setInputs(&state.firInputs);
        state.contour = std::move(filter);
    }
    state.contour->loudness = this;
    // The filter designs with the current parameters (phase mode).
    state.firInputs.readParameters(*this, getAttack(), getRelease());

    // Rates below 1 Hz are prepared as 1 Hz, like the engine's own rate.
    sampleRate = sampleRate > 1.0f ? sampleRate : 1.0f;
    const int hop = std::max(32, getBlocksize());
    // Kept in the state and not in a local variable, because the filter is given its address.
    state.contourChannelTypes = LoudnessChannelArrangements::getChannelTypes();
    state.contour->setEngineHopSize(hop);
    try
    {
        state.contour->prepare(channels, sampleRate, LoudnessChannelArrangements::getChannelSet(),
                               &state.contourChannelTypes, true);
    }
    catch (const std::exception&)
    {
        // A filter that cannot be designed for this format (its kernels cannot be resampled to
        // the rate) gives way to the flat filter: the audio passes unfiltered, nothing is lost.
        state.contour = std::make_unique<LoudnessContourLatencyStandIn>();
        // The replacement is a new object, so the back pointer and hop must be set again. It is
        // not a FIR filter, which makes the next rebuild try the FIR design once more.
        state.contour->loudness = this;
        state.contour->setEngineHopSize(hop);
        state.contour->prepare(channels, sampleRate, LoudnessChannelArrangements::getChannelSet(),
                               &state.contourChannelTypes, true);
    }
    // Without channels there is no audio path to play calibration signals into.
    if (channels > 0)
        prepareCalibrationInputs(*this, static_cast<double>(sampleRate), channels, state.firInputs);
}

//==================================================================================================
void Loudness::setChannelSet(std::optional<juce::AudioChannelSet> set)
{
    // Stored first, because meter and filter builds fetch the set through getChannelSet.
    LoudnessChannelArrangements::setChannelSet(set);
    updateChannels(true);
    listeners.call([&set](LoudnessListener& l) { l.channelSetChanged(set); });
}

//==================================================================================================
void Loudness::resetMeasurements()
{
    {
        const std::lock_guard<std::mutex> lock(dspMutex);
        rebuildMeters(dsp);
    }
    historyReset(true, true);
    // Minus infinity lets the next finite peak replace the old reading, while the gain readouts go
    // back to 0 dB, meaning no change.
    latestOutputPeak.store(-std::numeric_limits<float>::infinity());
    windowedOutputPeak.store(-std::numeric_limits<float>::infinity());
    contourGainDb.store(0.0f);
    dsp.limiter.readouts.appliedGainDb.store(0.0f);
    setFloat(100, 0.0f);
}
} // namespace ryx
