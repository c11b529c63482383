/*
 * Describes the parameter slots of a processor as a JSON document and writes it to disk.
 * dumpParameterTraits ties the steps together: makeDocument builds the tree, resolveTarget picks
 * the file and write stores it. For each kind, addKind calls an entry function per slot, which
 * combines two sources: flags and cached value from the engine's store, range and current value
 * from the host parameter. A slot without a host parameter still gets an entry, only a shorter
 * one. Key order in the file follows the order of the setProperty calls.
 */
#include <ryx_loudness/processor/LoudnessParameterTraits.h>

#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>

#include <cmath>

namespace ryx
{
namespace
{
using Object = juce::DynamicObject;

/** Host default of a ranged parameter in plain units: its normalised default limited to 0..1,
    converted through the range and snapped to a legal value. */
float plainDefault(const juce::RangedAudioParameter& parameter)
{
    // For a linear range of 0 to 10 in steps of 1, a normalised default of 0.26 converts to 2.6
    // and snaps to 3.
    const auto& range = parameter.getNormalisableRange();
    const float normalised = juce::jlimit(0.0f, 1.0f, parameter.getDefaultValue());
    return range.snapToLegalValue(range.convertFrom0to1(normalised));
}

// These five keys open every entry, published or not, so a reader can rely on them before looking
// at "supported".
Object::Ptr commonEntry(int index, bool supported, bool latency, bool latencyDeferred,
                        const juce::var& cached)
{
    Object::Ptr entry(new Object());
    entry->setProperty("index", index);
    entry->setProperty("supported", supported);
    entry->setProperty("latency", latency);
    entry->setProperty("latencyDeferred", latencyDeferred);
    entry->setProperty("cachedValue", cached);
    return entry;
}

void automation(Object& entry, const juce::AudioProcessorParameter& parameter)
{
    entry.setProperty("parameterAutomatable", parameter.isAutomatable());
    entry.setProperty("parameterMeta", parameter.isMetaParameter());
}

// "cachedValue" comes from the store and "currentValue" from the host parameter, so the file shows
// when the two differ.
juce::var floatEntry(const LoudnessAudioProcessor& processor, int slot)
{
    const auto& store = processor.getEngine();
    auto* parameter = processor.getHostParameters().getFloatParameter(slot);
    auto entry = commonEntry(slot, parameter != nullptr, store.isLatencyFloatParam(slot),
                             store.isLatencyDeferredFloatParam(slot),
                             LoudnessParameterTraits::floatValue(store.getFloat(slot)));
    // An unpublished slot ends here with the common keys only; everything below dereferences the
    // parameter. The returned var holds its own reference to the object, so the entry outlives the
    // local pointer.
    if (parameter == nullptr)
        return entry.get();

    const auto& range = parameter->getNormalisableRange();
    entry->setProperty("id", PluginParams::getFloatParamId(slot));
    entry->setProperty("name", PluginParams::getFloatParamName(slot));
    entry->setProperty("label", PluginParams::getFloatParamLabel(slot));
    entry->setProperty("description", PluginParams::getFloatParamDescription(slot));
    entry->setProperty("defaultValue", LoudnessParameterTraits::floatValue(plainDefault(*parameter)));
    entry->setProperty("currentValue", LoudnessParameterTraits::floatValue(parameter->get()));
    entry->setProperty("parameterMin", LoudnessParameterTraits::floatValue(range.start));
    entry->setProperty("parameterMax", LoudnessParameterTraits::floatValue(range.end));
    entry->setProperty("parameterInterval", LoudnessParameterTraits::floatValue(range.interval));
    entry->setProperty("parameterSkew", LoudnessParameterTraits::floatValue(range.skew));
    entry->setProperty("parameterSymmetricSkew", range.symmetricSkew);
    automation(*entry, *parameter);
    // Kept as a plain number so the file carries the raw category even where categoryName answers
    // "unknown".
    const int category = static_cast<int>(parameter->getCategory());
    entry->setProperty("parameterCategory", category);
    entry->setProperty("parameterCategoryName", LoudnessParameterTraits::categoryName(category));
    entry->setProperty("parameterMeterCategory", LoudnessParameterTraits::isMeterCategory(category));
    return entry.get();
}

// Works like floatEntry, but writes no label, interval or skew, and its values need no floatValue
// because an int is always a valid JSON number.
juce::var intEntry(const LoudnessAudioProcessor& processor, int slot)
{
    const auto& store = processor.getEngine();
    auto* parameter = processor.getHostParameters().getIntParameter(slot);
    auto entry = commonEntry(slot, parameter != nullptr, store.isLatencyIntParam(slot),
                             store.isLatencyDeferredIntParam(slot), store.getInt(slot));
    if (parameter == nullptr)
        return entry.get();

    const auto& range = parameter->getNormalisableRange();
    const int minimum = static_cast<int>(range.start);
    entry->setProperty("id", PluginParams::getIntParamId(slot));
    entry->setProperty("name", PluginParams::getIntParamName(slot));
    entry->setProperty("description", PluginParams::getIntParamDescription(slot));
    // Rounded before the cast because the range arithmetic is in floats: a default that comes out
    // as 2.9999 must read 3, where a bare cast would give 2.
    entry->setProperty("defaultValue", static_cast<int>(std::round(plainDefault(*parameter))));
    entry->setProperty("currentValue", parameter->get());
    entry->setProperty("parameterMin", minimum);
    // The maximum is never reported below the minimum: a range from 0 to -1 is written as 0 to 0.
    entry->setProperty("parameterMax", juce::jmax(minimum, static_cast<int>(range.end)));
    automation(*entry, *parameter);
    return entry.get();
}

juce::var boolEntry(const LoudnessAudioProcessor& processor, int slot)
{
    const auto& store = processor.getEngine();
    auto* parameter = processor.getHostParameters().getBoolParameter(slot);
    auto entry = commonEntry(slot, parameter != nullptr, store.isLatencyBoolParam(slot),
                             store.isLatencyDeferredBoolParam(slot), store.getBool(slot));
    if (parameter == nullptr)
        return entry.get();

    entry->setProperty("id", PluginParams::getBoolParamId(slot));
    entry->setProperty("name", PluginParams::getBoolParamName(slot));
    entry->setProperty("label", PluginParams::getBoolParamLabel(slot));
    entry->setProperty("description", PluginParams::getBoolParamDescription(slot));
    // JUCE's bool parameter class hides these two getters as private overrides, so they are called
    // through the base class, where they are public.
    const juce::AudioProcessorParameter& normalised = *parameter;
    // The two thresholds differ only at exactly 0.5, which reads false as a default and true as a
    // current value.
    entry->setProperty("defaultValue", LoudnessParameterTraits::boolDefault(normalised.getDefaultValue()));
    entry->setProperty("currentValue", LoudnessParameterTraits::boolCurrent(normalised.getValue()));
    automation(*entry, *parameter);
    return entry.get();
}

/** Appends "<kind>EnumCount", "<kind>SupportedCount" and "<kind>Params" for `count` slots. */
template <typename MakeEntry> void addKind(Object& document, const char* kind, int count, MakeEntry makeEntry)
{
    juce::Array<juce::var> entries;
    int supported = 0;
    // Unpublished slots are kept in the array, so an entry's position equals its slot index and
    // the array length equals the "EnumCount" value.
    for (int slot = 0; slot < count; ++slot)
    {
        auto entry = makeEntry(slot);
        // The flag is read back from the finished entry, which spares the entry functions a second
        // result. It must be read before the move below empties the entry.
        if (static_cast<bool>(entry["supported"]))
            ++supported;
        entries.add(std::move(entry));
    }
    const juce::String name(kind);
    document.setProperty(name + "EnumCount", count);
    document.setProperty(name + "SupportedCount", supported);
    document.setProperty(name + "Params", entries);
}
} // namespace

namespace LoudnessParameterTraits
{
// JSON has no notation for NaN or infinity, so these become strings, and a reader must accept
// either a number or a text for a float value.
juce::var floatValue(float value)
{
    if (std::isnan(value))
        return "nan";
    if (std::isinf(value))
        return value > 0.0f ? "inf" : "-inf";
    return static_cast<double>(value);
}

const char* categoryName(int category) noexcept
{
    // JUCE puts the category group in the upper 16 bits and the member in the lower: 65537 is 1 *
    // 65536 + 1, and 131074 is 2 * 65536 + 2. The names are literals, so the pointer stays valid.
    switch (category)
    {
        case 0:
            return "genericParameter";
        case 65536:
            return "inputGain";
        case 65537:
            return "outputGain";
        case 131072:
            return "inputMeter";
        case 131073:
            return "outputMeter";
        case 131074:
            return "compressorLimiterGainReductionMeter";
        case 131075:
            return "expanderGateGainReductionMeter";
        case 131076:
            return "analysisMeter";
        case 131077:
            return "otherMeter";
        default:
            return "unknown";
    }
}

bool isMeterCategory(int category) noexcept
{
    // Relies on the meter numbers being contiguous; the gain categories 65536 and 65537 lie below
    // the range and give false.
    return category >= 131072 && category <= 131077;
}

juce::var makeDocument(const LoudnessAudioProcessor& processor)
{
    Object::Ptr document(new Object());
    document->setProperty("version", 1);
    document->setProperty("pluginName", RyxProduct::pluginName);
    document->setProperty("pluginShortName", RyxProduct::processorName);
    document->setProperty("generatedAtUtc", juce::Time::getCurrentTime().toISO8601(true));
    // The lambdas capture the processor by reference, which is enough because addKind calls them
    // before it returns and does not keep them.
    addKind(*document, "float", kPluginParamFloatCount,
            [&](int slot) { return floatEntry(processor, slot); });
    addKind(*document, "int", kPluginParamIntCount, [&](int slot) { return intEntry(processor, slot); });
    addKind(*document, "bool", kPluginParamBoolCount, [&](int slot) { return boolEntry(processor, slot); });
    return document.get();
}

juce::File resolveTarget(const juce::String& path)
{
    if (path.isEmpty())
        return juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(RyxProduct::processorName) +
                                                                     "-param-traits.json");
    return PluginCommandLine::resolvePath(path);
}

bool write(const juce::var& document, const juce::File& target)
{
    const auto folder = target.getParentDirectory();
    if (!folder.isDirectory())
    {
        const auto created = folder.createDirectory();
        // The folder is checked again after a reported success, since creation can report no error
        // while a plain file occupies the path. The second log line below covers that case, where
        // there is no error message to show.
        if (created.failed() || !folder.isDirectory())
        {
            juce::Logger::writeToLog("Failed to create parameter trait output directory: " +
                                     folder.getFullPathName());
            juce::Logger::writeToLog(created.failed() ? created.getErrorMessage()
                                                      : juce::String("a file of that name is in the way"));
            return false;
        }
    }
    // A folder in the target's place would be replaced whole: refuse it.
    const auto text = juce::JSON::toString(document, true) + "\n";
    // The directory test short-circuits, so replaceWithText is not reached for a folder. The two
    // false arguments ask for UTF-8 without a byte order mark, and the last one turns the "\n"
    // appended above into CR LF.
    if (target.isDirectory() || !target.replaceWithText(text, false, false, "\r\n"))
    {
        juce::Logger::writeToLog("Failed to write parameter traits to file: " + target.getFullPathName());
        return false;
    }
    juce::Logger::writeToLog("Wrote parameter traits to file: " + target.getFullPathName());
    return true;
}
} // namespace LoudnessParameterTraits

// The document and the target do not depend on each other, so the order in which the arguments are
// evaluated has no effect.
bool LoudnessAudioProcessor::dumpParameterTraits(const juce::String& path) const
{
    return LoudnessParameterTraits::write(LoudnessParameterTraits::makeDocument(*this),
                                          LoudnessParameterTraits::resolveTarget(path));
}
} // namespace ryx
