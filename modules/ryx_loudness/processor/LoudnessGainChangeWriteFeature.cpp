#include <ryx_loudness/processor/LoudnessGainChangeWriteFeature.h>

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace
{
bool nearlyEqualGain(float a, float b) noexcept
{
    return a == b || std::abs(a - b) < LoudnessGainChangeWriteFeature::tolerance;
}
} // namespace

juce::RangedAudioParameter* LoudnessGainChangeWriteFeature::getValueParameter() const
{
    return host().getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
}

float LoudnessGainChangeWriteFeature::snap(float gainDb) const
{
    return getValueParameter()->getNormalisableRange().snapToLegalValue(std::isnan(gainDb) ? 0.0f : gainDb);
}

void LoudnessGainChangeWriteFeature::forgetNativeValue() noexcept
{
    lastNativeValue.store(0.0f);
    hasLastNativeValue.store(false);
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
            pending.store(false);
            writeNative(gainDb, sampleOffset, changed);
            return;
        case GAIN_CHANGE_WRITE_MODE_COMPATIBILITY:
            forgetNativeValue();
            pendingValue.store(changed ? snap(gainDb) : 0.0f);
            pending.store(changed);
            return;
        default:
            pending.store(false);
            forgetNativeValue();
            pendingValue.store(0.0f);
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
        pendingValue.store(0.0f);
        pending.store(false);
        lastNotifiedValue.store(0.0f);
        hasNotified.store(false);
        setGainChangeWrite(0.0f);
        return;
    }
    const float value = snap(gainDb);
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
    auto* parameter = getValueParameter();
    const float current = host().getEngine().getFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
    const bool mustReset = reset && !nearlyEqualGain(current, 0.0f);
    if (gestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
    hasNotified.store(false);
    gestureOpen = false;
    lastNotifiedValue.store(0.0f);
    pendingValue.store(0.0f);
    pending.store(false);
    if (mustReset)
        setGainChangeWrite(0.0f);
}

void LoudnessGainChangeWriteFeature::timerCallback()
{
    auto* parameter = getValueParameter();
    if (parameter == nullptr)
        return;
    const int mode = getEffectiveMode();
    if (mode != GAIN_CHANGE_WRITE_MODE_COMPATIBILITY || !pending.load())
    {
        endGainChangeWrite(mode != GAIN_CHANGE_WRITE_MODE_NATIVE);
        return;
    }
    const float value = pendingValue.load();
    if (!gestureOpen)
    {
        parameter->beginChangeGesture();
        gestureOpen = true;
    }
    if (hasNotified.load() && nearlyEqualGain(value, lastNotifiedValue.load()))
        return;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    host().getEngine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, value, true);
    lastNotifiedValue.store(value);
    hasNotified.store(true);
}
} // namespace ryx
