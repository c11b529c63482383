/*
 * Connects one processor to one host. Host calls enter through the public methods and return
 * result codes, while the processor's notifications leave through the stored callbacks, with their
 * indexes translated by the parameter table. prepare has to succeed before process does any work,
 * and preparedChannels is the gate between them. A thread-local mark set in setParameter tells the
 * listener method which change came from the host, and getPosition combines the host's transport
 * with the rate that prepare stored.
 */
#include "LoudnessAaxInstance.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace ryx
{
namespace
{
/** The parameter that the host is setting on this thread, so that its own change is not
    reported back to it. */
struct AaxHostChange
{
    const void* instance = nullptr;
    int processorIndex = -1;
};

// One mark per thread, so a change made on another thread while the host sets a parameter is still
// reported.
thread_local AaxHostChange currentAaxHostChange;

// Sets the mark for one scope and then restores the previous one instead of clearing it. A nested
// setParameter, for example from a listener, thus leaves the outer mark intact.
class ScopedAaxHostChange
{
public:
    ScopedAaxHostChange(const void* instance, int processorIndex) noexcept
        : saved(currentAaxHostChange)
    {
        currentAaxHostChange = {instance, processorIndex};
    }
    ~ScopedAaxHostChange() { currentAaxHostChange = saved; }
    ScopedAaxHostChange(const ScopedAaxHostChange&) = delete;
    ScopedAaxHostChange& operator=(const ScopedAaxHostChange&) = delete;

private:
    AaxHostChange saved;
};

/** Largest block a host may prepare for. */
constexpr int32_t kAaxMaximumBlockSize = 1 << 16;
} // namespace

// The members are initialised in the order of their declaration, so the processor is in place when
// the table reads it. The listener is added last, when the callbacks and the table that it uses
// exist.
LoudnessAaxInstance::LoudnessAaxInstance(LoudnessAaxRuntime::ProcessorPtr processorToUse,
                                         const RyxAaxHostCallbacks& callbacksToUse)
    : callbacks(callbacksToUse)
    , processor(std::move(processorToUse))
    , table(*processor)
{
    processor->setPlayHead(this);
    processor->addListener(this);
}

LoudnessAaxInstance::~LoudnessAaxInstance()
{
    // Both links to this object are cut before the members are destroyed, so the processor cannot
    // call back into a half-destroyed instance.
    processor->removeListener(this);
    processor->setPlayHead(nullptr);
}

int32_t LoudnessAaxInstance::checkCallbacks(const RyxAaxHostCallbacks* table) noexcept
{
    if (table == nullptr)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    // The version is tested before the function pointers, as their places in the table are only
    // known for this version.
    if (table->interfaceVersion != RYX_AAX_INTERFACE_VERSION)
        return RYX_AAX_ERROR_VERSION_MISMATCH;
    if (table->latencyChanged == nullptr || table->parameterGestureBegin == nullptr ||
        table->parameterGestureEnd == nullptr || table->parameterValueChanged == nullptr ||
        table->getTransport == nullptr)
        return RYX_AAX_ERROR_MISSING_CALLBACK;
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::prepare(double sampleRate, int32_t maximumBlockSize, int32_t sidechainChannels)
{
    // The isfinite test is needed for NaN, which would pass `sampleRate <= 0.0`. Block sizes from
    // 1 to 65536 are accepted.
    if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maximumBlockSize < 1 ||
        maximumBlockSize > kAaxMaximumBlockSize || sidechainChannels < 0 || sidechainChannels > 1)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    if (sidechainChannels > 0 && processor->getBusCount(true) < 2)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;

    // Closes the gate first: until the last store below, process answers
    // RYX_AAX_ERROR_NOT_PREPARED, also when a later step fails. Resources are released only if an
    // earlier prepare had completed.
    if (preparedChannels.exchange(0) != 0)
        processor->releaseResources();

    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::stereo());
    // An unconnected sidechain is listed as disabled rather than left out, so the layout still has
    // an entry for the second input bus.
    if (processor->getBusCount(true) > 1)
        layout.inputBuses.add(sidechainChannels > 0 ? juce::AudioChannelSet::mono()
                                                    : juce::AudioChannelSet::disabled());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    if (!processor->setBusesLayout(layout))
        return RYX_AAX_ERROR_FAILED;

    processor->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    processor->setNonRealtime(false);
    processor->setRateAndBufferSizeDetails(sampleRate, maximumBlockSize);
    // Stored before prepareToPlay, so that a processor asking for the position from there gets
    // seconds at the new rate.
    preparedRate.store(sampleRate);
    processor->prepareToPlay(sampleRate, maximumBlockSize);
    preparedBlockSize.store(maximumBlockSize);
    // Stored last, because a non-zero value lets process run; by then the block size is valid too.
    // With a sidechain the value is 3, otherwise 2.
    preparedChannels.store(2 + sidechainChannels);
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::process(float* const* channels, int32_t numSamples, bool bypass) noexcept
{
    const int numChannels = preparedChannels.load();
    if (numChannels == 0)
        return RYX_AAX_ERROR_NOT_PREPARED;
    if (channels == nullptr || numSamples < 0)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    for (int c = 0; c < numChannels; ++c)
        if (channels[c] == nullptr)
            return RYX_AAX_ERROR_INVALID_ARGUMENT;
    if (numSamples > preparedBlockSize.load())
        return RYX_AAX_ERROR_BLOCK_TOO_LONG;
    if (numSamples == 0)
        return RYX_AAX_OK;

    try
    {
        // Refers to the host's channel memory without copying it, which makes the processing in
        // place.
        juce::AudioBuffer<float> buffer(channels, numChannels, numSamples);
        // JUCE's suspendProcessing takes the same lock, so the suspended state tested next cannot
        // change during the block.
        const juce::ScopedLock lock(processor->getCallbackLock());
        if (processor->isSuspended())
        {
            // Silences the two main channels only; a third one is sidechain input and stays as it
            // is.
            for (int c = 0; c < 2; ++c)
                buffer.clear(c, 0, numSamples);
            return RYX_AAX_OK;
        }
        if (bypass)
            processor->processBlockBypassed(buffer, midi);
        else
            processor->processBlock(buffer, midi);
        // The buffer is a member used for every block, so events left by the processor must not
        // reach the next one.
        midi.clear();
        return RYX_AAX_OK;
    }
    catch (...)
    {
        return RYX_AAX_ERROR_FAILED;
    }
}

int32_t LoudnessAaxInstance::getLatency(int32_t& latencySamples) const noexcept
{
    latencySamples = processor->getLatencySamples();
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::getChunk(void* data, int32_t capacity, int32_t& size)
{
    juce::MemoryBlock state;
    processor->getStateInformation(state);
    if (state.getSize() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return RYX_AAX_ERROR_FAILED;
    // Set before the capacity test, so the caller learns the needed size from a refused call.
    size = static_cast<int32_t>(state.getSize());
    if (data == nullptr || capacity < size)
        return RYX_AAX_ERROR_BUFFER_TOO_SMALL;
    std::memcpy(data, state.getData(), state.getSize());
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::setChunk(const void* data, int32_t size)
{
    if (data == nullptr || size <= 0)
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    return processor->restoreState(data, size).wasOk() ? RYX_AAX_OK : RYX_AAX_ERROR_STATE_REFUSED;
}

int32_t LoudnessAaxInstance::getParameter(const char* id, float& normalised) const
{
    // An unknown or null id gives index -1, which getParameter turns into a null pointer, so one
    // test covers both cases.
    const auto* parameter = table.getParameter(table.findParameter(id));
    if (parameter == nullptr)
        return RYX_AAX_ERROR_UNKNOWN_PARAMETER;
    normalised = parameter->getValue();
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::setParameter(const char* id, float normalised)
{
    auto* parameter = table.getParameter(table.findParameter(id));
    if (parameter == nullptr)
        return RYX_AAX_ERROR_UNKNOWN_PARAMETER;
    // NaN and infinities are refused, whereas finite values outside the range are clamped: 1.2
    // becomes 1.0.
    if (!std::isfinite(normalised))
        return RYX_AAX_ERROR_INVALID_ARGUMENT;
    const float value = juce::jlimit(0.0f, 1.0f, normalised);
    // Must be in place before the listeners are notified below, as they are called within that
    // statement. It holds the processor's index, which is what the listener receives, not the
    // table's.
    const ScopedAaxHostChange change(this, parameter->getParameterIndex());
    parameter->setValue(value);
    parameter->sendValueChangedMessageToListeners(value);
    return RYX_AAX_OK;
}

int32_t LoudnessAaxInstance::getMeter(const char* id, float& value) const
{
    const auto* meter = table.getMeter(table.findMeter(id));
    if (meter == nullptr)
        return RYX_AAX_ERROR_UNKNOWN_PARAMETER;
    // Converted through the meter's range, so 0.5 in a linear range from 0 to 24 is returned as
    // 12.
    value = meter->convertFrom0to1(meter->getValue());
    return RYX_AAX_OK;
}

//==================================================================================================
void LoudnessAaxInstance::audioProcessorParameterChanged(juce::AudioProcessor*, int parameterIndex,
                                                         float newValue)
{
    // Instance and index must both match. Another parameter that the processor moves in response
    // is still reported to the host.
    if (currentAaxHostChange.instance == this && currentAaxHostChange.processorIndex == parameterIndex)
        return;
    // The host knows parameters by their table index. Meters have none and give -1, so their
    // changes are dropped.
    const int index = table.fromProcessorIndex(parameterIndex);
    if (index >= 0)
        callbacks.parameterValueChanged(callbacks.context, index, newValue);
}

void LoudnessAaxInstance::audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
        callbacks.latencyChanged(callbacks.context, processor->getLatencySamples());
}

void LoudnessAaxInstance::audioProcessorParameterChangeGestureBegin(juce::AudioProcessor*, int parameterIndex)
{
    const int index = table.fromProcessorIndex(parameterIndex);
    if (index >= 0)
        callbacks.parameterGestureBegin(callbacks.context, index);
}

void LoudnessAaxInstance::audioProcessorParameterChangeGestureEnd(juce::AudioProcessor*, int parameterIndex)
{
    const int index = table.fromProcessorIndex(parameterIndex);
    if (index >= 0)
        callbacks.parameterGestureEnd(callbacks.context, index);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> LoudnessAaxInstance::getPosition() const
{
    // The start values mean stopped, no position and no tempo, so whatever the callback leaves
    // unset is omitted below.
    RyxAaxTransport transport{0, -1, 0.0};
    if (callbacks.getTransport(callbacks.context, &transport) == 0)
        return {};
    PositionInfo info;
    info.setIsPlaying(transport.playing != 0);
    if (transport.samplePosition >= 0)
    {
        info.setTimeInSamples(transport.samplePosition);
        // The rate is 0 before the first prepare, and the time in seconds is then left out. At
        // 48000 Hz, sample 96000 gives 2.0 seconds.
        const double rate = preparedRate.load();
        if (rate > 0.0)
            info.setTimeInSeconds(static_cast<double>(transport.samplePosition) / rate);
    }
    if (std::isfinite(transport.bpm) && transport.bpm > 0.0)
        info.setBpm(transport.bpm);
    return info;
}
} // namespace ryx
