/*
 * Applies stored presets and themes to the parameter set and finds the stored entry that fits the
 * current values. An entry holds maps of ints, floats and bools, whose keys resolveKey turns into
 * parameter indices; version 1 entries may still use numeric keys and are rewritten once when
 * applied. The template argument picks the list: 0 for presets, 1 for themes, which reach only the
 * colour floats. Applying and matching share the same rules for gain, scaled look-ahead and
 * skipped keys, so a change to one side needs the same change on the other. The public methods
 * that read or write entries hold the host's recursive presets mutex.
 */
#include <ryx_loudness/framework/LoudnessPresets.h>

#include <ryx_loudness/framework/PluginGlobalOptions.h>

#include <RyxProduct.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ryx
{
namespace
{
// keepGlobalParamOnReset, the veto handed to resetParams, compares its kind argument with these
// numbers. They differ from the parameter context kinds, where 1 is float, 2 int and 3 bool.
constexpr int kKindInt = 0;
constexpr int kKindFloat = 1;
constexpr int kKindBool = 2;

constexpr int kFloatQuelvano = PLUGIN_PARAM_FLOAT_QUELVANO_V3;
constexpr int kFloatQuelvanoMin = PLUGIN_PARAM_FLOAT_QUELVANO_MIN;
constexpr int kFloatQuelvanoMax = PLUGIN_PARAM_FLOAT_QUELVANO_MAX;
constexpr int kFloatReferenceSPL = PLUGIN_PARAM_FLOAT_REFERENCE_SPL;
constexpr int kFloatTargetSPL = PLUGIN_PARAM_FLOAT_TARGET_SPL;
constexpr int kIntGainMode = PLUGIN_PARAM_INT_QUELVANO_MODE_V2;
constexpr int kIntLoudnessType = PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2;

// Known at compile time, so in other products the calls that look for a skipped gain parameter are
// dropped and both gain keys of an entry are used.
constexpr bool kGainSkipRule = RyxProduct::kind == ProductKind::gain;

// Property names inside the stored entries. Renaming one makes existing entries read as if that
// property were absent.
const juce::Identifier kName("name");
const juce::Identifier kOptions("options");
const juce::Identifier kVersion("version");
const juce::Identifier kScaleLookahead("scaleLookahead");
const juce::Identifier kInts("parametersInt");
const juce::Identifier kFloats("parametersFloat");
const juce::Identifier kBools("parametersBool");

bool inRange(int index, int low, int high) noexcept
{
    return index >= low && index <= high;
}

// Holds the options mutex for one read only. The mutex is not recursive, so a caller must not
// already own it. Applying and matching call this with the presets mutex held, which fixes the
// lock order: presets first, then options.
bool readSwitch(bool PluginGlobalOptions::*field)
{
    std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
    return PluginGlobalOptions::get().*field;
}

// Under scaleLookahead these floats are stored as a multiple of the loudness window, not in ms:
// 0.5 with the 400 ms momentary window means 200 ms.
bool isScaledLookaheadParam(int index) noexcept
{
    return index == PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_MS || index == PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS ||
           index == PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2 || index == PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_MS;
}

// Only the name decides; whatever maps such an entry carries are not read.
bool isFullReset(const juce::var& entry)
{
    return entry.getProperty(kName, {}).toString() == LoudnessPresets<0>::fullResetName;
}

const char* paramId(int kind, int index) noexcept
{
    if (kind == kKindInt)
        return PluginParams::getIntParamId(index);
    if (kind == kKindFloat)
        return PluginParams::getFloatParamId(index);
    return PluginParams::getBoolParamId(index);
}

int paramCount(int kind) noexcept
{
    if (kind == kKindInt)
        return kPluginParamIntCount;
    if (kind == kKindFloat)
        return kPluginParamFloatCount;
    return kPluginParamBoolCount;
}

// Gives the parameter index for a stored key, or -1 when nothing matches. The key is taken by
// value because the migrate calls rewrite it from the old number to a text id, which the search
// below then looks up.
int resolveKey(const PluginGlobals& globals, int version, juce::String key, int kind)
{
    if (key.containsOnly("0123456789"))
    {
        // From version 2 on only text ids count. Numeric keys left behind by migrateMap are
        // ignored here, otherwise each migrated value would be applied twice.
        if (version != 1)
            return -1;
        if (kind == kKindInt)
            globals.migrateIntParamKey(key);
        else if (kind == kKindFloat)
            globals.migrateFloatParamKey(key);
        else
            globals.migrateBoolParamKey(key);
    }
    const int count = paramCount(kind);
    for (int index = 0; index < count; ++index)
        if (key == paramId(kind, index))
            return index;
    return -1;
}

// Stores the value in the type of its parameter, so that an int written as 3.0 or a bool written
// as 1 becomes a real int or bool in the migrated map.
juce::var convertToKind(const juce::var& value, int kind)
{
    if (kind == kKindInt)
        return juce::var(static_cast<int>(value));
    if (kind == kKindFloat)
        return juce::var(static_cast<double>(value));
    return juce::var(static_cast<bool>(value));
}

/** Writes every resolvable legacy key of a map once more under its id (ordered by id). */
void migrateMap(const PluginGlobals& globals, const juce::var& map, int kind)
{
    auto* object = map.getDynamicObject();
    if (object == nullptr)
        return;
    // Collected first, because setProperty may add to the very property set the loop is walking.
    // Keys that resolve to the same id collapse into one, and the last in property order wins.
    std::map<juce::String, juce::var> resolved;
    for (const auto& property : object->getProperties())
    {
        const int index = resolveKey(globals, 1, property.name.toString(), kind);
        if (index >= 0)
            resolved[paramId(kind, index)] = convertToKind(property.value, kind);
    }
    // The numeric keys stay in the map beside the new ids.
    for (const auto& [id, value] : resolved)
        object->setProperty(id, value);
}

// The exact comparison comes first for infinities: the difference of two equal infinities is NaN,
// which would fail the tolerance test.
bool nearlyEqual(float a, float b) noexcept
{
    return a == b || std::abs(a - b) < 0.01f;
}

/** The effective gain: quelvanoV3 limited by its minimum and maximum, 0 below 0.01 dB. */
float effectiveGain(const LoudnessParams& params)
{
    // The minimum is tested first and wins if it lies above the maximum. With limits -12 and 3, a
    // value of 6 gives 3 and -20 gives -12; a result of 0.005 becomes 0.
    const float value = params.getFloat(kFloatQuelvano);
    const float low = params.getFloat(kFloatQuelvanoMin);
    const float gain = value < low ? low : std::min(params.getFloat(kFloatQuelvanoMax), value);
    return std::abs(gain) < 0.01f ? 0.0f : gain;
}

float windowMs(const LoudnessParams& params)
{
    return params.getWindowMs(params.getInt(kIntLoudnessType));
}

// Decides which floats an entry may touch or be compared on. Unresolved and transient indices are
// left out for both lists; list 1 then accepts only the theme colours and does not look at
// keepGlobalParams.
template <int N> bool skipFloat(int index, bool keepGlobalParams)
{
    if (index < 0 || PluginParams::isTransientParamFloat(index))
        return true;
    if constexpr (N == 0)
        return keepGlobalParams && isGlobalFloatParam(index);
    else
        return !isThemeColorParam(index);
}

/** Applies one pass of the entry's values: the slots whose latency (apply-first) flag equals
    `firstSlots`. */
template <int N>
void applyPass(LoudnessPresetsHost& host, const juce::var& ints, const juce::var& floats,
               const juce::var& bools, int version, bool scaleLookahead, bool keepGlobalParams,
               bool firstSlots)
{
    auto& params = host.getPresetParams();
    const auto& globals = host.getPresetGlobals();

    // Ints go first because the float part below reads the gain mode and loudness type back from
    // the parameters, and should see what the entry has just set.
    if constexpr (N == 0)
        if (auto* object = ints.getDynamicObject())
            for (const auto& property : object->getProperties())
            {
                const int index = resolveKey(globals, version, property.name.toString(), kKindInt);
                if (index < 0 || params.isLatencyIntParam(index) != firstSlots ||
                    (keepGlobalParams && isGlobalIntParam(index)))
                    continue;
                params.setInt(index, static_cast<int>(property.value));
            }

    if (auto* object = floats.getDynamicObject())
    {
        // Read once per pass, after its ints. An int that belongs to the other latency group is
        // seen only from the following pass on.
        const int mode = params.getInt(kIntGainMode);
        const float window = windowMs(params);
        std::optional<int> skip;
        // When the entry holds both gain keys, one is left out, since in a given mode both end up
        // in the same parameter and the later one would overwrite the earlier.
        if constexpr (kGainSkipRule)
            skip = LoudnessPresets<N>::getSkippedGainParam(floats, mode);
        for (const auto& property : object->getProperties())
        {
            const int index = resolveKey(globals, version, property.name.toString(), kKindFloat);
            if (skipFloat<N>(index, keepGlobalParams) || params.isLatencyFloatParam(index) != firstSlots ||
                (skip && *skip == index))
                continue;
            float value = static_cast<float>(static_cast<double>(property.value));
            if (index == kFloatTargetSPL)
            {
                // Modes 0 and 3 are driven by the gain, so a target level is turned into one:
                // reference 83 and target 77 give 6 dB, limited to 48 dB either way. Modes 1 and 2
                // keep the target itself. In any other mode the key is dropped.
                if (mode == 0 || mode == 3)
                    params.setFloat(kFloatQuelvano,
                                    juce::jlimit(-48.0f, 48.0f, params.getFloat(kFloatReferenceSPL) - value));
                else if (mode == 1 || mode == 2)
                    params.setFloat(kFloatTargetSPL, value);
            }
            else if (index == kFloatQuelvano)
            {
                // The counterpart for a stored gain: modes 1 and 2 turn it into a target level, so
                // 6 with reference 83 writes 89.
                if (mode == 0 || mode == 3)
                    params.setFloat(kFloatQuelvano, value);
                else if (mode == 1 || mode == 2)
                    params.setFloat(kFloatTargetSPL, value + params.getFloat(kFloatReferenceSPL));
            }
            else
            {
                // The factor is read afresh from the entry in each pass, so repeated passes do not
                // multiply it again. Only the local copy is scaled and the entry keeps its factor.
                if (scaleLookahead && isScaledLookaheadParam(index))
                    value *= window;
                params.setFloat(index, value);
            }
        }
    }

    if constexpr (N == 0)
        if (auto* object = bools.getDynamicObject())
            for (const auto& property : object->getProperties())
            {
                const int index = resolveKey(globals, version, property.name.toString(), kKindBool);
                // There is no check for global parameters because no bool belongs to a global
                // group.
                if (index < 0 || params.isLatencyBoolParam(index) != firstSlots)
                    continue;
                params.setBool(index, static_cast<bool>(property.value));
            }
}

// Declared ahead because applyFullReset and applyEntry call each other.
template <int N> void applyEntry(LoudnessPresetsHost& host, const juce::var& entry, bool keepGlobalParams);

/** "Full Reset": every parameter to its default, then the default preset in full. A default
    preset that is itself named "Full Reset" adds nothing to the reset and is not applied again. */
void applyFullReset(LoudnessPresetsHost& host)
{
    // No veto is passed, so the parameters that a normal preset load may preserve are reset too.
    host.getPresetParams().resetParams(true, true, false);
    const auto defaultPreset = host.getPresetGlobals().getDefaultPreset();
    // The name check also ends the recursion: a default preset called "Full Reset" would lead
    // straight back here. Coming from applyPreset of list 0, processing is already suspended, so
    // the host has to accept a nested call.
    if (!defaultPreset.isVoid() && !isFullReset(defaultPreset))
        host.runWithProcessingSuspended([&] { applyEntry<0>(host, defaultPreset, false); });
}

template <int N> void applyEntry(LoudnessPresetsHost& host, const juce::var& entry, bool keepGlobalParams)
{
    if (isFullReset(entry))
    {
        applyFullReset(host);
        host.getPresetParams().notifyAllChanged();
        return;
    }

    // These are handles to the maps inside the entry, not deep copies, so the migration below
    // changes the stored entry although it arrives as const.
    const auto ints = entry.getProperty(kInts, {});
    const auto floats = entry.getProperty(kFloats, {});
    const auto bools = entry.getProperty(kBools, {});
    auto options = entry.getProperty(kOptions, {});
    // An entry without options gets an empty object attached, so that the version written below
    // stays with it and the migration does not run again at the next load.
    if (!options.isObject())
    {
        options = juce::var(new juce::DynamicObject());
        if (auto* object = entry.getDynamicObject())
            object->setProperty(kOptions, options);
    }
    const bool scaleLookahead =
        options.hasProperty(kScaleLookahead) && static_cast<bool>(options.getProperty(kScaleLookahead, {}));
    // A missing version means 1, the only version whose numeric keys are translated.
    int version = options.hasProperty(kVersion) ? static_cast<int>(options.getProperty(kVersion, {})) : 1;

    if (version == 1)
    {
        const auto& globals = host.getPresetGlobals();
        migrateMap(globals, ints, kKindInt);
        migrateMap(globals, floats, kKindFloat);
        migrateMap(globals, bools, kKindBool);
        options.getDynamicObject()->setProperty(kVersion, 2);
        version = 2;
    }

    // Latency parameters go before the rest, and the round then runs twice because some values
    // depend on others. If targetSPL precedes referenceSPL in the map, the first round computes
    // the gain from the old reference; the second computes it again from the new one. The same
    // holds for look-ahead factors when the loudness type arrives in the later group.
    for (const bool firstSlots : {true, false, true, false})
        applyPass<N>(host, ints, floats, bools, version, scaleLookahead, keepGlobalParams, firstSlots);

    // Sent once at the end, when the passes have settled.
    host.getPresetParams().notifyAllChanged();
}
} // namespace

//==================================================================================================
bool isGlobalIntParam(int index)
{
    // A parameter counts as global while the option to load its group from presets is off. The
    // answer therefore changes with the user's options and must not be cached.
    if ((index >= 2 && index <= 3) || index == 12 || index == 13)
        return !readSwitch(&PluginGlobalOptions::loadPresetVisuals);
    if (index == 17 || index == 27)
        return !readSwitch(&PluginGlobalOptions::loadPresetRanges);
    return false;
}

// The same rule for floats. The visuals range 50 to 71 includes the theme colours 50 to 61, so a
// preset leaves those alone too while that option is off.
bool isGlobalFloatParam(int index)
{
    if (inRange(index, 12, 16) || inRange(index, 50, 71) || inRange(index, 89, 95))
        return !readSwitch(&PluginGlobalOptions::loadPresetVisuals);
    if (inRange(index, 29, 36) || index == 97 || index == 98 || inRange(index, 106, 109) ||
        inRange(index, 147, 149) || index == 198 || index == 199)
        return !readSwitch(&PluginGlobalOptions::loadPresetRanges);
    return false;
}

bool isThemeColorParam(int index) noexcept
{
    return inRange(index, 50, 61);
}

// Has the signature of the resetParams veto; true means the parameter keeps its current value.
bool keepGlobalParamOnReset(int kind, int index)
{
    if (kind == kKindInt)
        return isGlobalIntParam(index);
    if (kind == kKindFloat)
        return isGlobalFloatParam(index);
    return false;
}

//==================================================================================================
template <int N>
LoudnessPresets<N>::LoudnessPresets(LoudnessPresetsHost* owner) noexcept
    : presetsHost(owner)
{
}

template <int N> LoudnessPresets<N>::~LoudnessPresets() = default;

// Takes no lock itself: findPreset and findMatchingPreset already hold the presets mutex when they
// call it.
template <int N> juce::var LoudnessPresets<N>::getList() const
{
    const auto& globals = presetsHost->getPresetGlobals();
    if constexpr (N == 0)
        return globals.getPresets().getProperty("presets", {});
    else
        return globals.getThemes().getProperty("themes", {});
}

// Names need not be unique; the first match wins, and a void value means none was found. The
// result refers to the same object as the list, so migrating it also updates the list.
template <int N> juce::var LoudnessPresets<N>::findPreset(const juce::String& name) const
{
    std::lock_guard<std::recursive_mutex> lock(presetsHost->getPresetsMutex());
    if (auto* list = getList().getArray())
        for (const auto& entry : *list)
            if (entry.getProperty(kName, {}).toString() == name)
                return entry;
    return {};
}

template <int N> int LoudnessPresets<N>::getNumPresets() const
{
    std::lock_guard<std::recursive_mutex> lock(presetsHost->getPresetsMutex());
    const auto list = presetsHost->getPresetGlobals().getPresets().getProperty("presets", {});
    auto* array = list.getArray();
    return array != nullptr ? array->size() : 0;
}

// A separate step to call before applyPreset, which does not reset on its own. "Full Reset" is
// left out because applying it resets everything anyway. Global parameters survive through the
// veto.
template <int N> void LoudnessPresets<N>::resetBeforeApply(const juce::var& entry)
{
    if (entry.isVoid() || isFullReset(entry) || !readSwitch(&PluginGlobalOptions::resetOnPresetLoad))
        return;
    std::lock_guard<std::recursive_mutex> lock(presetsHost->getPresetsMutex());
    presetsHost->getPresetParams().resetParams(true, true, false, keepGlobalParamOnReset);
}

// Presets are applied with processing suspended. An ordinary theme writes nothing but colour
// floats, so it is applied directly. A void entry, such as a failed findPreset returns, does
// nothing.
template <int N> void LoudnessPresets<N>::applyPreset(const juce::var& entry, bool keepGlobalParams)
{
    if (entry.isVoid())
        return;
    std::lock_guard<std::recursive_mutex> lock(presetsHost->getPresetsMutex());
    if constexpr (N == 0)
        presetsHost->runWithProcessingSuspended([&]
                                                { applyEntry<0>(*presetsHost, entry, keepGlobalParams); });
    else
        applyEntry<1>(*presetsHost, entry, keepGlobalParams);
}

// Returns the position of the best match counted from 1, or 0 for none. An entry fits when every
// value that can be compared agrees; among those that fit, the one with the most compared values
// wins, so 8 agreeing values beat 5.
template <int N> int LoudnessPresets<N>::findMatchingPreset()
{
    std::lock_guard<std::recursive_mutex> lock(presetsHost->getPresetsMutex());
    const auto& params = presetsHost->getPresetParams();
    const auto& globals = presetsHost->getPresetGlobals();
    const float window = windowMs(params);
    const auto list = getList();

    // Starting at -1 lets an entry without any comparable value still match with a count of 0.
    int best = -1, bestCount = -1;
    if (auto* array = list.getArray())
        for (int i = 0; i < array->size(); ++i)
        {
            const auto& entry = array->getReference(i);
            if (isFullReset(entry))
                continue;
            const auto options = entry.getProperty(kOptions, {});
            // Matching leaves the entry as it is: numeric keys of version 1 are resolved on the
            // fly, not rewritten.
            const int version =
                options.isObject() && options.hasProperty(kVersion) ? static_cast<int>(options[kVersion]) : 1;
            const bool scaleLookahead = options.isObject() && options.hasProperty(kScaleLookahead) &&
                                        static_cast<bool>(options[kScaleLookahead]);
            bool failed = false;
            int count = 0;

            if constexpr (N == 0)
                if (auto* object = entry.getProperty(kInts, {}).getDynamicObject())
                    for (const auto& property : object->getProperties())
                    {
                        const int index = resolveKey(globals, version, property.name.toString(), kKindInt);
                        // Unknown and global keys neither count nor fail, so changing a parameter
                        // that presets do not load keeps the match.
                        if (index < 0 || isGlobalIntParam(index))
                            continue;
                        ++count;
                        failed = failed || static_cast<int>(property.value) != params.getInt(index);
                    }

            const auto floats = entry.getProperty(kFloats, {});
            if (auto* object = floats.getDynamicObject(); object != nullptr && !failed)
            {
                const int mode = params.getInt(kIntGainMode);
                std::optional<int> skip;
                if constexpr (kGainSkipRule)
                    skip = getSkippedGainParam(floats, mode);
                // The comparison uses the limited gain: a stored gain of 3 matches a set value of
                // 6 while the maximum is 3.
                const float gain = effectiveGain(params);
                const float reference = params.getFloat(kFloatReferenceSPL);
                const float target = params.getFloat(kFloatTargetSPL);
                for (const auto& property : object->getProperties())
                {
                    const int index = resolveKey(globals, version, property.name.toString(), kKindFloat);
                    // Passing true excludes global floats here even if the preset was applied with
                    // keepGlobalParams false.
                    if (skipFloat<N>(index, true) || (skip && *skip == index))
                        continue;
                    ++count;
                    float value = static_cast<float>(static_cast<double>(property.value));
                    // Stays true for the gain keys when the mode is outside 0 to 3: applyPass
                    // ignores them there, so they cannot rule the entry out, though they still
                    // count.
                    bool equal = true;
                    if (index == kFloatTargetSPL)
                    {
                        // The relation of applyPass turned round: reference 83 and gain 6 expect a
                        // stored target of 77.
                        if (mode == 0 || mode == 3)
                            equal = nearlyEqual(value, reference - gain);
                        else if (mode == 1 || mode == 2)
                            equal = nearlyEqual(value, target);
                    }
                    else if (index == kFloatQuelvano)
                    {
                        if (mode == 0 || mode == 3)
                            equal = nearlyEqual(value, gain);
                        else if (mode == 1 || mode == 2)
                            equal = nearlyEqual(value, target - reference);
                    }
                    else
                    {
                        // Uses the window of the current loudness type, so a factor of 0.5
                        // compares as 200 ms with momentary and as 1500 ms with short-term.
                        if (scaleLookahead && isScaledLookaheadParam(index))
                            value *= window;
                        equal = nearlyEqual(value, params.getFloat(index));
                    }
                    if (!equal)
                    {
                        failed = true;
                        break;
                    }
                }
            }

            if constexpr (N == 0)
                if (auto* object = entry.getProperty(kBools, {}).getDynamicObject();
                    object != nullptr && !failed)
                    for (const auto& property : object->getProperties())
                    {
                        const int index = resolveKey(globals, version, property.name.toString(), kKindBool);
                        if (index < 0)
                            continue;
                        if (static_cast<bool>(property.value) != params.getBool(index))
                        {
                            failed = true;
                            break;
                        }
                        ++count;
                    }

            // Strictly greater, so on equal counts the earlier entry in the list stays.
            if (!failed && count > bestCount)
            {
                best = i;
                bestCount = count;
            }
        }

    // The stored index counts from 0 while the result counts from 1: entry 2 is stored as 2 and
    // returned as 3. Without a match both are 0, so only the return value tells that apart from a
    // match on the first entry.
    lastMatchIndex.store(best >= 0 ? best : 0);
    return best + 1;
}

template <int N> int LoudnessPresets<N>::resolveParamKey(int version, const juce::String& key, int kind) const
{
    return resolveKey(presetsHost->getPresetGlobals(), version, key, kind);
}

// Applies only when both gain keys are present by their text ids. Modes 0, 1 and 3 skip the target
// level and mode 2 skips the gain; with one key alone nothing is skipped.
template <int N>
std::optional<int> LoudnessPresets<N>::getSkippedGainParam(const juce::var& floatMap, int gainMode)
{
    if (!kGainSkipRule)
        return std::nullopt;
    auto* object = floatMap.getDynamicObject();
    if (object == nullptr || !object->hasProperty("targetSPL") || !object->hasProperty("quelvanoV3"))
        return std::nullopt;
    if (gainMode == 0 || gainMode == 1 || gainMode == 3)
        return kFloatTargetSPL;
    if (gainMode == 2)
        return kFloatQuelvano;
    return std::nullopt;
}

// The member templates are defined in this source file, so both lists are instantiated here for
// other sources to link against.
template class LoudnessPresets<0>;
template class LoudnessPresets<1>;
} // namespace ryx
