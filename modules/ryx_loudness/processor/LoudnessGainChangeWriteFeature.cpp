/*
 * Carries the applied gain from the audio thread to the host in one of two ways. In native mode
 * writeGainChange() sets the parameter and the store at once and adds an automation point to the
 * block. In compatibility mode it only publishes the snapped value in an atomic word, which
 * timerCallback() later sends to the host inside a change gesture. Both sides work out the
 * effective mode anew on each call, so a mode change takes effect with the next block or tick.
 * Requests to end a gesture travel through a second atomic.
 */
#include <ryx_loudness/processor/LoudnessGainChangeWriteFeature.h>

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>
#include <cstring>

namespace ryx
{
namespace
{
bool nearlyEqualGain(float a, float b) noexcept
{
    // The plain equality covers two equal infinities, whose difference would be NaN and fail the
    // tolerance test.
    return a == b || std::abs(a - b) < LoudnessGainChangeWriteFeature::tolerance;
}

std::uint32_t bitsOf(float value) noexcept
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float floatOf(std::uint32_t bits) noexcept
{
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
} // namespace

juce::RangedAudioParameter* LoudnessGainChangeWriteFeature::getValueParameter() const
{
    return host().getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
}

float LoudnessGainChangeWriteFeature::snap(float gainDb) const
{
    // A NaN fails both bound comparisons and would come out of the snapping unchanged, so it is
    // replaced first. Callers have already checked that the parameter exists.
    return getValueParameter()->getNormalisableRange().snapToLegalValue(std::isnan(gainDb) ? 0.0f : gainDb);
}

void LoudnessGainChangeWriteFeature::forgetNativeValue() noexcept
{
    lastNativeValue.store(0.0f);
    hasLastNativeValue.store(false);
}

void LoudnessGainChangeWriteFeature::publishPending(bool isPendingValue, float value) noexcept
{
    // The flag sits above the 32 value bits: 1.0f (0x3F800000) gives 0x13F800000, and a pending 0
    // dB gives 0x100000000, which still differs from the 0 that means nothing is pending.
    const std::uint64_t word = isPendingValue ? pendingFlag | bitsOf(value) : 0;
    pendingWord.store(word, std::memory_order_release);
}

int LoudnessGainChangeWriteFeature::getEffectiveMode() const
{
    const auto& parameters = host().getHostParameters();
    if (parameters.getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE) == nullptr ||
        parameters.getIntParameter(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE) == nullptr)
        return GAIN_CHANGE_WRITE_MODE_DISABLED;
    switch (host().getEngine().getInt(PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE))
    {
        case GAIN_CHANGE_WRITE_MODE_NATIVE:
            return hasNativeAutomationHook() && host().wrapperType == juce::AudioProcessor::wrapperType_VST3
                       ? GAIN_CHANGE_WRITE_MODE_NATIVE
                       : GAIN_CHANGE_WRITE_MODE_COMPATIBILITY;
        case GAIN_CHANGE_WRITE_MODE_COMPATIBILITY:
            return GAIN_CHANGE_WRITE_MODE_COMPATIBILITY;
        default:
            return GAIN_CHANGE_WRITE_MODE_DISABLED;
    }
}

void LoudnessGainChangeWriteFeature::writeGainChange(float gainDb, int sampleOffset, bool changed)
{
    if (getValueParameter() == nullptr)
        return;
    switch (getEffectiveMode())
    {
        case GAIN_CHANGE_WRITE_MODE_NATIVE:
            // A value left from compatibility mode must not be sent if that mode comes back later.
            publishPending(false, 0.0f);
            writeNative(gainDb, sampleOffset, changed);
            return;
        case GAIN_CHANGE_WRITE_MODE_COMPATIBILITY:
            // With the native value forgotten, the first native block after a return to that mode
            // writes its gain even if it is the same as before.
            forgetNativeValue();
            publishPending(changed, changed ? snap(gainDb) : 0.0f);
            return;
        default:
            publishPending(false, 0.0f);
            forgetNativeValue();
            lastNotifiedValue.store(0.0f);
            hasNotified.store(false);
            setGainChangeWrite(0.0f);
            return;
    }
}

void LoudnessGainChangeWriteFeature::writeNative(float gainDb, int sampleOffset, bool changed)
{
    auto* parameter = getValueParameter();
    if (parameter == nullptr)
        return;
    if (!changed)
    {
        forgetNativeValue();
        publishPending(false, 0.0f);
        lastNotifiedValue.store(0.0f);
        hasNotified.store(false);
        setGainChangeWrite(0.0f);
        return;
    }
    const float value = snap(gainDb);
    // Compares with the last value written, not the last one computed, so a slow drift is not
    // lost: on a range without a step, moves of 0.0004 dB per block pass the tolerance at the
    // third block.
    if (hasLastNativeValue.load() && nearlyEqualGain(value, lastNativeValue.load()))
        return;
    setGainChangeWrite(value);
    lastNativeValue.store(value);
    hasLastNativeValue.store(true);

    const auto& processor = host();
    const int index = parameter->getParameterIndex();
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_VST3 && index >= 0 &&
        index < processor.getParameters().size())
        automationPoints.append(index, parameter->convertTo0to1(value), sampleOffset);
}

void LoudnessGainChangeWriteFeature::setGainChangeWrite(float gainDb)
{
    auto* parameter = getValueParameter();
    if (parameter == nullptr)
        return;
    const float value = snap(gainDb);
    parameter->setValue(parameter->convertTo0to1(value));
    host().getEngine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, value, true);
}

void LoudnessGainChangeWriteFeature::endGainChangeWrite(bool reset)
{
    publishPending(false, 0.0f);
    const int request = reset ? END_GESTURE_AND_RESET : END_GESTURE;
    // The request can only rise: a plain end arriving after an end with reset leaves the reset in
    // place. A failed exchange reloads `current`, so the comparison is made again with the newest
    // request.
    int current = endRequest.load();
    while (current < request && !endRequest.compare_exchange_weak(current, request))
    {
    }
    // No tick can run meanwhile on the timer's own thread, or while the timer is stopped.
    if (!isTimerRunning() || juce::MessageManager::existsAndIsCurrentThread())
        serveEndRequest();
}

void LoudnessGainChangeWriteFeature::serveEndRequest()
{
    // The exchange takes the request and clears it in one step, so it is served once and one
    // arriving afterwards waits for the next call.
    if (const int request = endRequest.exchange(END_NONE); request != END_NONE)
        endGestureOnTimerThread(request == END_GESTURE_AND_RESET);
}

void LoudnessGainChangeWriteFeature::endGestureOnTimerThread(bool reset)
{
    auto* parameter = getValueParameter();
    const float current = host().getEngine().getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    const bool mustReset = reset && !nearlyEqualGain(current, 0.0f);
    if (gestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
    hasNotified.store(false);
    gestureOpen = false;
    lastNotifiedValue.store(0.0f);
    // Comes after the gesture has closed and goes through setValue(), so the return to 0 dB is not
    // part of the gesture.
    if (mustReset)
        setGainChangeWrite(0.0f);
}

void LoudnessGainChangeWriteFeature::timerCallback()
{
    auto* parameter = getValueParameter();
    if (parameter == nullptr)
        return;
    // Served before the pending value is looked at, so a value published after the request opens a
    // new gesture instead of continuing the old one.
    serveEndRequest();
    const int mode = getEffectiveMode();
    const std::uint64_t word = pendingWord.load(std::memory_order_acquire);
    if (mode != GAIN_CHANGE_WRITE_MODE_COMPATIBILITY || (word & pendingFlag) == 0)
    {
        // No reset in native mode: there the audio thread sets the value, and a reset from here
        // would overwrite it on each tick.
        endGestureOnTimerThread(mode != GAIN_CHANGE_WRITE_MODE_NATIVE);
        return;
    }
    const float value = floatOf(static_cast<std::uint32_t>(word));
    if (!gestureOpen)
    {
        parameter->beginChangeGesture();
        gestureOpen = true;
    }
    // An unchanged gain sends nothing but leaves the gesture open, so a steady passage stays
    // within one gesture.
    if (hasNotified.load() && nearlyEqualGain(value, lastNotifiedValue.load()))
        return;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    host().getEngine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, value, true);
    lastNotifiedValue.store(value);
    hasNotified.store(true);
}
} // namespace ryx
