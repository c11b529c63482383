/*
 * Applies range and SPL presets to a target and finds the list entry that fits the target's
 * current values. Each kind has its own list document, handed in through setList; until then
 * lookups in it find nothing. Applying turns an entry into parameter writes, while matching takes
 * one snapshot of the parameters and tests entries against it in list order. The two share the
 * manualRange state: applying a visual preset sets or clears it, and matching both obeys it and
 * can set it.
 */
#include "LoudnessRangePresets.h"

#include <cmath>

namespace ryx
{
namespace
{
// Marks "no ceiling" and is compared exactly, so an entry whose "maxDBTP" is 6 behaves like one
// without a ceiling.
constexpr float kNoCeiling = 6.0f;

/** Equal, or differing by less than 0.01. */
bool close(double a, double b)
{
    // The equality test also accepts equal infinities, whose difference is NaN. By tolerance,
    // -17.004 matches -17, but -17.02 does not.
    return a == b || std::abs(a - b) < 0.01;
}

bool has(const juce::var& entry, const char* key)
{
    // Tests presence only, whatever the value. Void and other non-object entries have no keys, so
    // the helpers below fall back to their defaults.
    auto* object = entry.getDynamicObject();
    return object != nullptr && object->hasProperty(key);
}

double number(const juce::var& entry, const char* key, double fallback)
{
    // The fallback stands in for a missing key only; a key that holds null converts to 0.
    return has(entry, key) ? static_cast<double>(entry.getProperty(key, fallback)) : fallback;
}

bool flag(const juce::var& entry, const char* key)
{
    return has(entry, key) && static_cast<bool>(entry.getProperty(key, false));
}

/** True Peak, Peak and their linked forms use the dBFS range parameters. */
bool isPeakType(int type)
{
    return type == 3 || type == 4 || type == 8 || type == 9;
}

juce::String rangeId(const char* role, const char* bound, int type)
{
    // Type 3 with "source" and "Min" gives "sourceMinDBFS"; type 0 gives "sourceMinLUFS".
    return juce::String(role) + bound + (isPeakType(type) ? "DBFS" : "LUFS");
}

/** The limiter stages in the order their enables are searched. */
constexpr const char* kLoudnessStages[] = {"Integrated", "ShortTerm", "Momentary", "RMS"};
constexpr const char* kPeakStages[] = {"TruePeak", "Peak"};

template <size_t N>
float firstEnabledCeiling(const LoudnessRangePresetTarget& target, const char* const (&stages)[N])
{
    // Array order decides, not the ceiling values: with ShortTerm and RMS both enabled, the
    // ShortTerm ceiling is returned. With no stage enabled, the first stage's ceiling is used.
    for (const auto* stage : stages)
        if (target.getBoolParameter(juce::String("enable") + stage))
            return target.getFloatParameter(juce::String("limiterCeiling") + stage);
    return target.getFloatParameter(juce::String("limiterCeiling") + stages[0]);
}
} // namespace

const char* LoudnessRangePresets::getSettingsKey(int kind) noexcept
{
    switch (kind)
    {
        case sourceRange:
            return "source";
        case targetRange:
            return "target";
        case visualRange:
            return "visual";
        default:
            // Both SPL kinds share this key, although each has its own list document.
            return "spl";
    }
}

const juce::var& LoudnessRangePresets::getList(int kind) const
{
    // Static because the function returns a reference, which must stay valid for an out-of-range
    // kind too.
    static const juce::var none;
    return kind >= 0 && kind < kindCount ? lists[static_cast<size_t>(kind)] : none;
}

void LoudnessRangePresets::setList(int kind, const juce::var& document)
{
    if (kind >= 0 && kind < kindCount)
        lists[static_cast<size_t>(kind)] = document;
}

int LoudnessRangePresets::getLastMatch(int kind) const
{
    return kind >= 0 && kind < kindCount ? lastMatch[static_cast<size_t>(kind)] : 0;
}

juce::var LoudnessRangePresets::find(const std::string& name, int kind) const
{
    const auto wanted = juce::String::fromUTF8(name.c_str(), static_cast<int>(name.size()));
    // A void document or one without the key yields a null array, so the search is skipped. The
    // first entry with the exact name wins.
    if (auto* list = getList(kind).getProperty(getSettingsKey(kind), {}).getArray())
        for (const auto& entry : *list)
            if (entry.isObject() && entry.getProperty("name", {}).toString() == wanted)
                return entry;
    return {};
}

//==================================================================================================
void LoudnessRangePresets::apply(juce::var entry, int kind, LoudnessRangePresetTarget& target)
{
    // The entry is held by value, so its data stays alive even if a listener called by a setter
    // replaces the list.
    if (entry.isVoid())
        return;

    if (kind == visualRange)
    {
        // If both automatic keys are present, autoGlobal wins and rangePerPanel becomes false.
        const bool autoGlobal = has(entry, "autoGlobal");
        if (autoGlobal || has(entry, "autoPerPanel"))
        {
            target.setBoolParameter("rangeAuto", true);
            target.setBoolParameter("rangePerPanel", !autoGlobal);
            manualRange = false;
            return;
        }
        // Automatic ranging is switched off before a fixed range is written. A manual entry stops
        // after this and leaves loudnessMin and loudnessMax as they are.
        target.setBoolParameter("rangeAuto", false);
        target.setBoolParameter("rangePerPanel", false);
        manualRange = has(entry, "manual");
        if (manualRange)
            return;
    }
    else if (kind == referenceSPL || kind == targetSPL)
    {
        target.setFloatParameter(kind == referenceSPL ? "referenceSPL" : "targetSPL",
                                 static_cast<float>(number(entry, "spl", 83.0)));
        return;
    }
    else if (kind != sourceRange && kind != targetRange)
    {
        return;
    }

    // Percentile entries take precedence over "targetLUFS" for all three range kinds, and no LUFS
    // range is written for them.
    if (has(entry, "sourceMaxPercentile"))
    {
        // Entries store fractions and the parameters hold percent: 0.95 is written as 95.
        target.setFloatParameter("sourceMaxPercentile",
                                 static_cast<float>(100.0 * number(entry, "sourceMaxPercentile", 0.0)));
        target.setFloatParameter("sourceMinPercentile",
                                 static_cast<float>(100.0 * number(entry, "sourceMinPercentile", 0.0)));
        if (limiter)
            applyPercentiles(entry, target);
        return;
    }

    const auto t = static_cast<float>(number(entry, "targetLUFS", -17.0));
    const auto r = static_cast<float>(number(entry, "rangeLUFS", 4.5));
    // Without "targetLUFS" the full range stays in force, and a "maxDBTP" in the entry is not
    // read.
    float low = fullRangeLow(), high = fullRangeHigh(), ceiling = kNoCeiling;
    if (has(entry, "targetLUFS"))
    {
        // "rangeLUFS" is a half width: -17 with 4.5 gives -21.5 to -12.5.
        low = t - r;
        high = t + r;
        ceiling = static_cast<float>(number(entry, "maxDBTP", kNoCeiling));
    }

    if (kind == sourceRange)
    {
        target.setFloatParameter("sourceMinLUFS", low);
        target.setFloatParameter("sourceMaxLUFS", high);
    }
    else if (kind == targetRange && !limiter)
    {
        target.setFloatParameter("targetMinLUFS", low);
        target.setFloatParameter("targetMaxLUFS", high);
        // An entry without a ceiling leaves the threshold, ceiling and lookahead at their current
        // values.
        if (ceiling != kNoCeiling)
        {
            target.setFloatParameter("limiterThreshold", ceiling);
            target.setFloatParameter("limiterCeiling", ceiling);
            target.setFloatParameter("limiterLookaheadMs", 3.0f);
        }
    }
    else if (kind == targetRange)
    {
        // The limiter product has no range to write here: in both families the loudness stages get
        // the target level and the peak stages the ceiling, which is 6 when the entry names none.
        for (const char* family : {"limiterThreshold", "limiterCeiling"})
        {
            for (const auto* stage : kLoudnessStages)
                target.setFloatParameter(juce::String(family) + stage, t);
            for (const auto* stage : kPeakStages)
                target.setFloatParameter(juce::String(family) + stage, ceiling);
        }
    }
    else
    {
        // Only visualRange gets this far; the other kinds were handled or returned earlier.
        target.setFloatParameter("loudnessMin", low);
        target.setFloatParameter("loudnessMax", high);
    }
}

void LoudnessRangePresets::applyPercentiles(const juce::var& entry, LoudnessRangePresetTarget& target) const
{
    const auto lowFraction = static_cast<float>(number(entry, "sourceMinPercentile", 0.0));
    const auto highFraction = static_cast<float>(number(entry, "sourceMaxPercentile", 0.0));
    // The type, the channel count and the distribution queries all run inside one locked task, so
    // the lock is held across all channels.
    target.runWithOptimisationLock(
        [&]
        {
            const int type = target.getCurrentLoudnessType();
            int channels = 0;
            // These types have one range per input channel, the next group a single shared one.
            // Any other type leaves the count at 0 and nothing is stored.
            if ((type >= 0 && type <= 4) || type == 10 || type == 13)
                channels = target.getInputChannelCount();
            else if ((type >= 5 && type <= 9) || type == 11 || type == 12)
                channels = 1;
            for (int channel = 0; channel < channels; ++channel)
            {
                // The range starts inverted because the query only lowers low and raises high.
                // Levels of -30 and -12 then become exactly -30 to -12, whereas a start of -70 to
                // 0 would never change.
                float low = 0.0f, high = -70.0f;
                target.queryHistogramRange(low, high, lowFraction, highFraction, type, channel);
                target.setDisplayRange(type, channel, low, high);
            }
        });
}

//==================================================================================================
LoudnessRangePresets::Compared
LoudnessRangePresets::readCompared(int kind, const LoudnessRangePresetTarget& target) const
{
    Compared compared;
    const int type = target.getCurrentLoudnessType();
    if (kind == sourceRange)
    {
        compared.low = target.getFloatParameter(rangeId("source", "Min", type));
        compared.high = target.getFloatParameter(rangeId("source", "Max", type));
    }
    else if (kind == targetRange && !limiter)
    {
        compared.low = target.getFloatParameter(rangeId("target", "Min", type));
        compared.high = target.getFloatParameter(rangeId("target", "Max", type));
        // The ceiling takes part in matching only in modes 1 and 2; otherwise it keeps its initial
        // value.
        const int mode = target.getIntParameter("limiterMode");
        if (mode == 1 || mode == 2)
            compared.ceiling = target.getFloatParameter("limiterCeiling");
    }
    else if (kind == targetRange)
    {
        // Loudness and peak stages are searched separately, giving one limit and one ceiling. The
        // constant low and high serve the full-range test at the end of matches.
        compared.limit = firstEnabledCeiling(target, kLoudnessStages);
        compared.ceiling = firstEnabledCeiling(target, kPeakStages);
        compared.low = -70.0f;
        compared.high = 0.0f;
    }
    else
    {
        compared.low = target.getFloatParameter("loudnessMin");
        compared.high = target.getFloatParameter("loudnessMax");
        compared.rangeAuto = target.getBoolParameter("rangeAuto");
        compared.rangePerPanel = target.getBoolParameter("rangePerPanel");
    }
    return compared;
}

int LoudnessRangePresets::findMatching(int kind, LoudnessRangePresetTarget& target)
{
    if (kind < 0 || kind >= kindCount)
        return 0;
    // Taken after the range check above, since the kind indexes the array directly.
    auto& remembered = lastMatch[static_cast<size_t>(kind)];
    // The pointer borrows from the stored document, so setList must not replace that document
    // during the search.
    auto* list = getList(kind).getProperty(getSettingsKey(kind), {}).getArray();

    if (kind == referenceSPL || kind == targetSPL)
    {
        const float current = target.getFloatParameter(kind == referenceSPL ? "referenceSPL" : "targetSPL");
        // An entry without "spl" counts as 83, the same default that apply writes.
        if (list != nullptr)
            for (int i = 0; i < list->size(); ++i)
                if (close(number(list->getReference(i), "spl", 83.0), current))
                    return i + 1;
        remembered = 0;
        return 0;
    }

    const auto compared = readCompared(kind, target);
    int result = 0;
    if (list != nullptr)
        for (int i = 0; i < list->size() && result == 0; ++i)
            if (matches(list->getReference(i), kind, compared, target))
                result = i + 1;
    remembered = result;
    return result;
}

bool LoudnessRangePresets::matches(const juce::var& entry, int kind, const Compared& compared,
                                   LoudnessRangePresetTarget& target)
{
    const bool autoGlobal = flag(entry, "autoGlobal");
    const bool autoPerPanel = flag(entry, "autoPerPanel");
    const bool manual = flag(entry, "manual");

    // While automatic ranging is on, the numeric range is irrelevant, and only an entry with the
    // flag for the current panel mode fits.
    if (kind == visualRange && compared.rangeAuto)
        return compared.rangePerPanel ? autoPerPanel : autoGlobal;
    if (manualRange)
        return manual;

    // Outside the limiter product a percentile entry never matches, even if the percentile
    // parameters agree.
    if (has(entry, "sourceMaxPercentile"))
        return limiter && matchesPercentiles(entry, target);

    if (has(entry, "targetLUFS"))
    {
        const double t = number(entry, "targetLUFS", -17.0);
        // Only the target level is compared here; "rangeLUFS" has no counterpart among the limiter
        // stages.
        if (limiter && kind == targetRange)
        {
            if (!close(t, compared.limit))
                return false;
        }
        else if (has(entry, "rangeLUFS"))
        {
            // Both edges must agree: -17 with 4.5 needs a low near -21.5 and a high near -12.5.
            const double r = number(entry, "rangeLUFS", 4.5);
            if (!close(compared.low, t - r) || !close(compared.high, t + r))
                return false;
        }
        else if (!close((static_cast<double>(compared.low) + compared.high) / 2.0, t))
        {
            return false;
        }

        // With no ceiling in effect, the entry's own "maxDBTP" is ignored.
        if (compared.ceiling == kNoCeiling)
            return true;
        if (has(entry, "maxDBTP"))
            return close(number(entry, "maxDBTP", kNoCeiling), compared.ceiling);
        // A ceiling is in effect but the entry names none, which is accepted in the limiter
        // product only.
        return limiter;
    }

    // Without this test an automatic entry would reach the full-range comparison below and could
    // match there.
    if (autoGlobal || autoPerPanel)
        return false;
    if (manual)
    {
        // Matching has a side effect here: once set, later comparisons outside automatic ranging
        // accept manual entries only, until apply clears the state.
        manualRange = true;
        return true;
    }
    // Entries with no range of their own stand for the full range, compared exactly rather than
    // with the tolerance of close.
    return compared.low == fullRangeLow() && compared.high == fullRangeHigh();
}

bool LoudnessRangePresets::matchesPercentiles(const juce::var& entry, LoudnessRangePresetTarget& target) const
{
    const auto lowFraction = static_cast<float>(number(entry, "sourceMinPercentile", 0.0));
    const auto highFraction = static_cast<float>(number(entry, "sourceMaxPercentile", 0.0));
    const int type = target.getCurrentLoudnessType();
    const float sourceMin = target.getFloatParameter(rangeId("source", "Min", type));
    const float sourceMax = target.getFloatParameter(rangeId("source", "Max", type));

    const bool linked = (type >= 5 && type <= 9) || type == 11;
    // Linked types need one query at most, and an engine that reports no channels gets none, so
    // nothing matches.
    const int channels = linked ? std::min(1, target.getInputChannelCount()) : target.getInputChannelCount();
    for (int channel = 0; channel < channels; ++channel)
    {
        float low = 0.0f, high = -70.0f;
        target.queryHistogramRange(low, high, lowFraction, highFraction, type, channel);
        // One channel whose two edges both agree is enough; the edges may not come from different
        // channels.
        if (close(low, sourceMin) && close(high, sourceMax))
            return true;
    }
    return false;
}
} // namespace ryx
