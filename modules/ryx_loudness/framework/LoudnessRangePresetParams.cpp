/*
 * Turns parameter ids into slot numbers and passes reads and writes on to the parameter store.
 * Each kind of parameter has its own id table, built at the first lookup and then shared by all
 * instances. Instance accessors send the found slot through lookUp, which records misses, before
 * they touch the store.
 */
#include "LoudnessRangePresetParams.h"

#include <unordered_map>

namespace ryx
{
namespace
{
using IdTable = std::unordered_map<std::string, int>;

IdTable makeTable(int count, const char* (*idOf)(int) noexcept)
{
    IdTable table;
    // emplace leaves an existing key alone, so a repeated id keeps its lowest slot.
    for (int i = 0; i < count; ++i)
        table.emplace(idOf(i), i); // the first slot of an id wins
    return table;
}

int find(const IdTable& table, const juce::String& id)
{
    const auto found = table.find(id.toStdString());
    return found != table.end() ? found->second : -1;
}
} // namespace

int LoudnessRangePresetParams::findFloatIndex(const juce::String& id)
{
    // Initialised once, on the first call, and never rebuilt; ids must therefore stay fixed while
    // the program runs.
    static const auto table = makeTable(kPluginParamFloatCount, &PluginParams::getFloatParamId);
    return find(table, id);
}

int LoudnessRangePresetParams::findIntIndex(const juce::String& id)
{
    static const auto table = makeTable(kPluginParamIntCount, &PluginParams::getIntParamId);
    return find(table, id);
}

int LoudnessRangePresetParams::findBoolIndex(const juce::String& id)
{
    static const auto table = makeTable(kPluginParamBoolCount, &PluginParams::getBoolParamId);
    return find(table, id);
}

int LoudnessRangePresetParams::lookUp(int index, const juce::String& id) const
{
    // Runs from const getters as well, hence the mutable list. A repeated miss is recorded once,
    // and the index is handed back unchanged for the caller to test.
    if (index < 0)
        unknownIds.addIfNotAlreadyThere(id);
    return index;
}

float LoudnessRangePresetParams::getFloatParameter(const juce::String& id) const
{
    const int index = lookUp(findFloatIndex(id), id);
    return index >= 0 ? params.getFloat(index) : 0.0f;
}

void LoudnessRangePresetParams::setFloatParameter(const juce::String& id, float value)
{
    const int index = lookUp(findFloatIndex(id), id);
    if (index >= 0)
        params.setFloat(index, value);
}

int LoudnessRangePresetParams::getIntParameter(const juce::String& id) const
{
    const int index = lookUp(findIntIndex(id), id);
    return index >= 0 ? params.getInt(index) : 0;
}

bool LoudnessRangePresetParams::getBoolParameter(const juce::String& id) const
{
    const int index = lookUp(findBoolIndex(id), id);
    // The index test must come first, as it keeps -1 from reaching the store.
    return index >= 0 && params.getBool(index);
}

void LoudnessRangePresetParams::setBoolParameter(const juce::String& id, bool value)
{
    const int index = lookUp(findBoolIndex(id), id);
    if (index >= 0)
        params.setBool(index, value);
}

int LoudnessRangePresetParams::getCurrentLoudnessType() const
{
    // Addresses the slot directly, so this read cannot add an unknown id.
    return params.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
}
} // namespace ryx
