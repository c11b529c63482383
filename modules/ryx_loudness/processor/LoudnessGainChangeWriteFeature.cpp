#include <ryx_loudness/processor/LoudnessGainChangeWriteFeature.h>

#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace
{
constexpr float kTolerance = 0.001f;

bool nearlyEqual(float a, float b) noexcept
{
    return a == b || std::abs(a - b) < kTolerance;
}
} // namespace

juce::RangedAudioParameter* LoudnessGainChangeWriteFeature::getValueParameter() const
{
    return host().getHostParameters().getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE);
}

float LoudnessGainChangeWriteFeature::snap(float gainDb) const
{
    return getValueParameter()->getNormalisableRange().snapToLegalValue(gainDb);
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
            return hasNativeAutomationHook && host().wrapperType == juce::AudioProcessor::wrapperType_VST3
                       ? GAIN_CHANGE_WRITE_MODE_NATIVE
                       : GAIN_CHANGE_WRITE_MODE_COMPATIBILITY;
        case GAIN_CHANGE_WRITE_MODE_COMPATIBILITY:
            return GAIN_CHANGE_WRITE_MODE_COMPATIBILITY;
        default:
            return GAIN_CHANGE_WRITE_MODE_DISABLED;
    }
}

void LoudnessGainChangeWriteFeature::writeGainChange(float gainDb, int /*sampleOffset*/, bool changed)
{
    if (getValueParameter() == nullptr)
        return;
    if (getEffectiveMode() == GAIN_CHANGE_WRITE_MODE_COMPATIBILITY)
    {
        pendingValue.store(changed ? snap(gainDb) : 0.0f);
        pending.store(changed);
        return;
    }
    pending.store(false);
    pendingValue.store(0.0f);
    setGainChangeWrite(0.0f);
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
    const bool mustReset = reset && !nearlyEqual(current, 0.0f);
    if (gestureOpen && parameter != nullptr)
        parameter->endChangeGesture();
    hasNotified = false;
    gestureOpen = false;
    lastNotifiedValue = 0.0f;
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
    if (hasNotified && nearlyEqual(value, lastNotifiedValue))
        return;
    parameter->setValueNotifyingHost(parameter->convertTo0to1(value));
    host().getEngine().setFloat(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE, value, true);
    lastNotifiedValue = value;
    hasNotified = true;
}
} // namespace ryx
