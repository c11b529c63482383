/*
 * Builds the host's parameter objects from the product's table and keeps their ranges in step with
 * the store. publish() walks the table in order; each add method ranges the store's slot, makes
 * the object from the store's value and registers it, which records the way from slot to object
 * and from host index to slot. Once the engine knows its sample rate, limitLookaheadRanges()
 * derives new upper ends from its budgets and limitRange() applies them to both sides. It works on
 * the objects that publish() made, and skips slots without one.
 */
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <ryx_loudness/framework/LoudnessParamTables.h>

#include <cmath>
#include <limits>

namespace ryx
{
namespace
{
template <typename Pointer, std::size_t N>
Pointer entryAt(const std::array<Pointer, N>& array, int index) noexcept
{
    return index >= 0 && index < static_cast<int>(N) ? array[static_cast<std::size_t>(index)] : Pointer{};
}

int slotAt(const std::array<int, LoudnessHostParameters::kSlotTableSize>& table, int hostIndex) noexcept
{
    return hostIndex >= 0 && hostIndex < LoudnessHostParameters::kSlotTableSize
               ? table[static_cast<std::size_t>(hostIndex)]
               : -1;
}

juce::ParameterID makeId(const char* id)
{
    // The 1 is JUCE's version hint, which takes part in ordering Audio Unit parameters; changing
    // it for published parameters can disturb that order.
    return juce::ParameterID{juce::String(id), 1};
}
} // namespace

LoudnessHostParameters::LoudnessHostParameters() noexcept
{
    // Slot 0 is a real slot, so the zeros from the member initialisers could not mark an index as
    // unused.
    floatSlots.fill(-1);
    intSlots.fill(-1);
    boolSlots.fill(-1);
}

void LoudnessHostParameters::publish(juce::AudioProcessor& processorToUse, PluginParams& storeToUse,
                                     juce::AudioProcessorParameter::Listener& listenerToUse,
                                     ProductKind product, bool standalone)
{
    // A second call would register the same parameter IDs with the processor again.
    jassert(numPublished == 0);
    // Set before the loop, since the add methods and registerParameter() work through these three
    // pointers.
    processor = &processorToUse;
    store = &storeToUse;
    listener = &listenerToUse;

    for (const auto& param : LoudnessParamTables::getHostParams(product, standalone))
    {
        switch (param.kind)
        {
            case PLUGIN_PARAM_KIND_FLOAT:
                addFloatParameter(param.index, param.min, param.max, param.step, param.automatable,
                                  param.skewCentre, param.symmetric, param.meta);
                break;
            case PLUGIN_PARAM_KIND_INT:
                addIntParameter(param.index, static_cast<int>(param.max), param.automatable, param.meta);
                break;
            case PLUGIN_PARAM_KIND_BOOL:
                addBoolParameter(param.index, param.automatable, param.meta);
                break;
        }
    }
}

void LoudnessHostParameters::publish(juce::AudioProcessor& processorToUse, PluginParams& storeToUse,
                                     juce::AudioProcessorParameter::Listener& listenerToUse)
{
    publish(processorToUse, storeToUse, listenerToUse, RyxProduct::kind, isStandaloneProgram());
}

LoudnessFloatParameter* LoudnessHostParameters::getFloatParameter(int slot) const noexcept
{
    return entryAt(floatParameters, slot);
}

juce::AudioParameterInt* LoudnessHostParameters::getIntParameter(int slot) const noexcept
{
    return entryAt(intParameters, slot);
}

juce::AudioParameterBool* LoudnessHostParameters::getBoolParameter(int slot) const noexcept
{
    return entryAt(boolParameters, slot);
}

int LoudnessHostParameters::getFloatSlot(int hostIndex) const noexcept
{
    return slotAt(floatSlots, hostIndex);
}

int LoudnessHostParameters::getIntSlot(int hostIndex) const noexcept
{
    return slotAt(intSlots, hostIndex);
}

int LoudnessHostParameters::getBoolSlot(int hostIndex) const noexcept
{
    return slotAt(boolSlots, hostIndex);
}

void LoudnessHostParameters::limitLookaheadRanges(LoudnessParams& loudnessStore, ProductKind product)
{
    // An engine not yet prepared has no rate (1 Hz) to turn its budgets into milliseconds: the
    // ranges stay as published until the first prepare, so that values restored before it keep.
    const double rate = loudnessStore.getSampleRate();
    // Written as a negation so that a NaN rate also leaves the ranges alone.
    if (!(rate > 1.0))
        return;
    // A negative budget counts as 0. For example, 480 samples at 48000 Hz give 10 ms.
    const auto toMs = [rate](int samples) { return juce::jmax(0, samples) / rate * 1000.0; };
    const double lookaheadMs = toMs(loudnessStore.getLookaheadBudget());
    if (product != ProductKind::limiter)
    {
        // An infinite ceiling leaves the budget as the only limit.
        constexpr float unlimited = std::numeric_limits<float>::infinity();
        limitRange(loudnessStore, PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS, lookaheadMs, unlimited);
        limitRange(loudnessStore, PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, lookaheadMs, unlimited);
        return;
    }
    // The six look-ahead slots, and likewise the six attack slots, are reached by adding `i` to
    // the momentary one, so each group must stay consecutive in the slot enumeration.
    constexpr int perTypeCount = 6;
    const double attackMs = toMs(loudnessStore.getAttackBudget());
    for (int i = 0; i < perTypeCount; ++i)
        limitRange(loudnessStore, PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY + i, lookaheadMs, 3000.0f);
    for (int i = 0; i < perTypeCount; ++i)
        limitRange(loudnessStore, PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_MOMENTARY + i, attackMs, 3000.0f);
}

void LoudnessHostParameters::limitRange(LoudnessParams& loudnessStore, int slot, double budgetMs,
                                        float ceiling)
{
    auto* parameter = getFloatParameter(slot);
    if (parameter == nullptr)
        return;
    const auto& range = parameter->getNormalisableRange();
    const float interval = range.interval > 0.0f ? range.interval : 0.0f;
    // At least one step stays available: a budget of 0 ms with an interval of 0.1 gives the range
    // 0 to 0.1.
    auto upper = static_cast<float>(juce::jmax(budgetMs, static_cast<double>(interval)));
    // A budget that is NaN or too large for a float becomes infinity here, so that the ceiling
    // below decides.
    if (!std::isfinite(upper))
        upper = std::numeric_limits<float>::infinity();
    upper = juce::jmin(upper, ceiling);
    // The skew factor is carried over, not the value at the centre: a range of 0 to 100 centred on
    // 10 that shrinks to 0 to 50 is then centred on 5.
    parameter->setNormalisableRange(
        juce::NormalisableRange<float>(0.0f, upper, interval, range.skew, range.symmetricSkew));
    loudnessStore.setFloatRange(slot, 0.0f, upper, interval);
    // Writing the value back to itself looks idle but brings it into the new range: a look-ahead
    // of 20 ms would otherwise stay above a new upper end of 10 ms. Both ranges must be in place
    // first.
    loudnessStore.setFloat(slot, loudnessStore.getFloat(slot));
}

juce::NormalisableRange<float> LoudnessHostParameters::makeFloatRange(float min, float max, float interval,
                                                                      float skewCentre, bool symmetric)
{
    const float step = interval > 0.0f ? interval : 0.0f;
    // A usable skew centre takes precedence over `symmetric`. A centre that is not finite means
    // there is none, and equal bounds are left out because the proportion would divide by zero.
    if (std::isfinite(skewCentre) && max != min)
    {
        const double proportion = (static_cast<double>(skewCentre) - min) / (static_cast<double>(max) - min);
        // A centre on or beyond a bound falls through to the plain range: a proportion of 0 would
        // give a skew of 0, and a proportion of 1 would divide by log(1), which is 0.
        if (proportion > 0.0 && proportion < 1.0)
        {
            // JUCE normalises a proportion p as p to the power of the skew, so this solves for the
            // skew that gives 0.5. With bounds 0 and 100 and centre 10, p is 0.1 and the skew
            // about 0.301.
            const auto skew = static_cast<float>(std::log(0.5) / std::log(proportion));
            return juce::NormalisableRange<float>(min, max, step, skew, false);
        }
    }
    // The symmetric skew stretches the travel around the middle: on a range of -20 to 20, the
    // value 5 lies a quarter of the way from the middle to the end, and its square root of 0.5
    // puts it at 0.75 normalised.
    return juce::NormalisableRange<float>(min, max, step, symmetric ? 0.5f : 1.0f, symmetric);
}

bool LoudnessHostParameters::holdsValue(const juce::RangedAudioParameter& parameter, float hostValue,
                                        float storeValue) noexcept
{
    const auto& range = parameter.getNormalisableRange();
    // The round trip also snaps to the step, so on its own it would accept 0.44 for a host value
    // of 0.4 with an interval of 0.1; the step test below refuses that.
    if (!std::isfinite(storeValue) || storeValue < range.start || storeValue > range.end ||
        !(parameter.convertFrom0to1(parameter.convertTo0to1(storeValue)) == hostValue))
        return false;
    if (!(range.interval > 0.0f))
        return true;
    // Steps are counted from the start in float arithmetic: allow its rounding at the range's scale.
    const float scale = juce::jmax(std::abs(range.start), std::abs(range.end));
    // For bounds 0 and 100 with an interval of 0.1 this is 0.001 plus about 0.00005, enough for
    // 0.4 against 0.39999998 but far less than half a step.
    const float tolerance = range.interval * 0.01f + scale * 4.0f * std::numeric_limits<float>::epsilon();
    return std::abs(storeValue - hostValue) <= tolerance;
}

juce::AudioProcessorParameter::Category LoudnessHostParameters::getFloatCategory(int slot) noexcept
{
    // Of the categories given here, only the gain-reduction one counts as a meter in
    // isMeterCategory().
    switch (slot)
    {
        case PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2:
            return juce::AudioProcessorParameter::inputGain;
        case PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2:
            return juce::AudioProcessorParameter::outputGain;
        case PLUGIN_PARAM_FLOAT_GAIN_REDUCTION:
            return juce::AudioProcessorParameter::compressorLimiterGainReductionMeter;
        default:
            return juce::AudioProcessorParameter::genericParameter;
    }
}

bool LoudnessHostParameters::isMeterCategory(juce::AudioProcessorParameter::Category category) noexcept
{
    using P = juce::AudioProcessorParameter;
    switch (category)
    {
        case P::inputMeter:
        case P::outputMeter:
        case P::compressorLimiterGainReductionMeter:
        case P::expanderGateGainReductionMeter:
        case P::analysisMeter:
        case P::otherMeter:
            return true;
        default:
            return false;
    }
}

void LoudnessHostParameters::addFloatParameter(int slot, float min, float max, float interval,
                                               bool automatable, float skewCentre, bool symmetric, bool meta)
{
    // The interval is cleaned in the same way as in makeFloatRange(), so store and host agree on
    // the step. The range is set before the store's value is read as the default below.
    store->setFloatRange(slot, min, max, interval > 0.0f ? interval : 0.0f);
    auto* parameter = new LoudnessFloatParameter(
        makeId(PluginParams::getFloatParamId(slot)), PluginParams::getFloatParamName(slot),
        makeFloatRange(min, max, interval, skewCentre, symmetric), store->getFloat(slot),
        juce::AudioParameterFloatAttributes()
            .withLabel({})
            .withCategory(getFloatCategory(slot))
            .withAutomatable(automatable)
            .withMeta(meta));
    floatParameters[static_cast<std::size_t>(slot)] = parameter;
    registerParameter(parameter, floatSlots, slot);
}

void LoudnessHostParameters::addIntParameter(int slot, int max, bool automatable, bool meta)
{
    store->setIntRange(slot, 0, max);
    // The bounds are put in order for the host object: a `max` of -3 gives -3 to 0.
    auto* parameter = new juce::AudioParameterInt(
        makeId(PluginParams::getIntParamId(slot)), PluginParams::getIntParamName(slot), juce::jmin(0, max),
        juce::jmax(0, max), store->getInt(slot),
        juce::AudioParameterIntAttributes().withLabel({}).withAutomatable(automatable).withMeta(meta));
    intParameters[static_cast<std::size_t>(slot)] = parameter;
    registerParameter(parameter, intSlots, slot);
}

void LoudnessHostParameters::addBoolParameter(int slot, bool automatable, bool meta)
{
    store->setBoolRange(slot, false);
    auto* parameter = new juce::AudioParameterBool(
        makeId(PluginParams::getBoolParamId(slot)), PluginParams::getBoolParamName(slot),
        store->getBool(slot),
        juce::AudioParameterBoolAttributes().withLabel({}).withAutomatable(automatable).withMeta(meta));
    boolParameters[static_cast<std::size_t>(slot)] = parameter;
    // Only the table of the parameter's own kind gets the slot; the other two keep -1 at this host
    // index, which is how a caller tells the kinds apart.
    registerParameter(parameter, boolSlots, slot);
}

void LoudnessHostParameters::registerParameter(juce::RangedAudioParameter* parameter,
                                               std::array<int, kSlotTableSize>& table, int slot)
{
    // Must come first: the processor assigns the host index when the parameter is added, and
    // before that getParameterIndex() returns -1.
    processor->addParameter(parameter);
    parameter->addListener(listener);
    const int hostIndex = parameter->getParameterIndex();
    // A parameter whose index lies outside the table is still registered and counted, but the slot
    // lookups return -1 for it.
    if (hostIndex >= 0 && hostIndex < kSlotTableSize)
        table[static_cast<std::size_t>(hostIndex)] = slot;
    ++numPublished;
}
} // namespace ryx
