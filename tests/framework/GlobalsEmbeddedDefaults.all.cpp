// The embedded JSON defaults of each product: they parse, hold the right lists and counts, and
// reach PluginGlobals and LoudnessGlobals.

#include <ryx_loudness/framework/LoudnessGlobals.h>
#include <ryx_loudness/framework/LoudnessRangePresetParams.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// These are compile-time constants: the same tests are built for each product, and the expected
// counts follow the product.
constexpr bool kLimiter = RyxProduct::kind == ProductKind::limiter;
constexpr bool kContour = RyxProduct::kind == ProductKind::contour;

// A failure is recorded but does not stop the caller, which gets back whatever was parsed. The
// line ends and the indentation are checked in the raw text, because parsing discards them.
juce::var parseResource(const char* name)
{
    const auto text = PluginResources::getText(name);
    juce::var document;
    EXPECT_TRUE(juce::JSON::parse(text, document).wasOk()) << name;
    EXPECT_TRUE(text.contains("\r\n    \"")) << name << ": four-space indentation, CR LF line ends";
    return document;
}

// Returns -1 if the key holds no list, so that a missing list cannot pass for an empty one, which
// several resources rightly have. The array is shared with document and stays valid while document
// lives.
int listSize(const char* resource, const char* key)
{
    const auto document = parseResource(resource);
    auto* list = document.getProperty(key, {}).getArray();
    EXPECT_NE(list, nullptr) << resource;
    return list != nullptr ? list->size() : -1;
}
} // namespace

TEST(GlobalsEmbeddedDefaults, ListCounts)
{
    // The limiter has 23 presets, the contour product 18 and the remaining kind 17.
    EXPECT_EQ(listSize("presets_json", "presets"), kLimiter ? 23 : kContour ? 18 : 17);
    EXPECT_EQ(listSize("themes_json", "themes"), 25);
    EXPECT_EQ(listSize("source_json", "source"), 0);
    EXPECT_EQ(listSize("target_json", "target"), kLimiter ? 8 : 0);
    EXPECT_EQ(listSize("visual_json", "visual"), 6);
    EXPECT_EQ(listSize("spl_json", "spl"), kLimiter ? 0 : 6);
    EXPECT_EQ(listSize("channel_arrangement_presets_json", "channelArrangementPresets"), 0);
    EXPECT_EQ(
        parseResource("channel_arrangement_defaults_json")["channelArrangementDefaults"]["counts"].size(), 0);

    // Together the three lists hold 25 + 103 + 36 = 164 legacy ids.
    const auto migration = parseResource("params_migration_json")["paramsMigration"];
    EXPECT_EQ(migration["parametersInt"].size(), 25);
    EXPECT_EQ(migration["parametersFloat"].size(), 103);
    EXPECT_EQ(migration["parametersBool"].size(), 36);
}

TEST(GlobalsEmbeddedDefaults, PresetEntriesAreWellFormed)
{
    const auto presets = parseResource("presets_json")["presets"];
    // Must hold before the entries are walked, because the loops below dereference the array
    // without another check.
    ASSERT_TRUE(presets.isArray());
    // The entry called "Full Reset" comes first and carries an empty float map: it has no values
    // of its own to set.
    EXPECT_EQ(presets[0]["name"].toString(), "Full Reset");
    EXPECT_EQ(presets[0]["parametersFloat"].getDynamicObject()->getProperties().size(), 0);

    const auto themes = parseResource("themes_json")["themes"];
    juce::StringArray themeNames;
    // The theme names are collected first, so that each preset's theme hint can be looked up while
    // the presets are walked.
    for (const auto& theme : *themes.getArray())
        themeNames.add(theme["name"].toString());

    juce::StringArray names;
    for (const auto& entry : *presets.getArray())
    {
        const auto name = entry["name"].toString();
        // Names must be unique because the store looks entries up by name and returns the first
        // hit; a later namesake could not be reached that way.
        EXPECT_FALSE(names.contains(name)) << name;
        names.add(name);
        // Version 2 entries use parameter ids as keys, so built-in presets need no migration when
        // they are applied.
        EXPECT_EQ(static_cast<int>(entry["options"]["version"]), 2) << name;
        // All three maps must be present, even if a preset leaves one empty.
        for (const char* map : {"parametersInt", "parametersFloat", "parametersBool"})
            EXPECT_TRUE(entry[map].isObject()) << name << " " << map;
        // The hint is optional, but where present it must name one of the embedded themes exactly.
        if (entry.hasProperty("themeNameHint"))
        {
            EXPECT_TRUE(themeNames.contains(entry["themeNameHint"].toString())) << name;
        }
    }

    for (const auto& theme : *themes.getArray())
    {
        // A theme sets the red, green and blue parts of its colours, twelve float values in all,
        // each within 0 to 255.
        const auto& colours = theme["parametersFloat"].getDynamicObject()->getProperties();
        EXPECT_EQ(colours.size(), 12) << theme["name"].toString();
        for (const auto& colour : colours)
            EXPECT_TRUE(static_cast<int>(colour.value) >= 0 && static_cast<int>(colour.value) <= 255);
    }
}

TEST(GlobalsEmbeddedDefaults, PresetAndThemeKeysNameParametersOfTheirKind)
{
    // Ties each map to the lookup for its own kind, so a float parameter listed under
    // parametersInt fails even though its id exists.
    struct Map
    {
        const char* key;
        int (*find)(const juce::String&);
    };
    const Map maps[] = {{"parametersInt", &LoudnessRangePresetParams::findIntIndex},
                        {"parametersFloat", &LoudnessRangePresetParams::findFloatIndex},
                        {"parametersBool", &LoudnessRangePresetParams::findBoolIndex}};
    const std::pair<const char*, const char*> lists[] = {{"presets_json", "presets"},
                                                         {"themes_json", "themes"}};
    for (const auto& [resource, list] : lists)
    {
        const auto document = parseResource(resource);
        for (const auto& entry : *document[list].getArray())
        {
            for (const auto& map : maps)
            {
                auto* values = entry[map.key].getDynamicObject();
                // An entry without a map of this kind is accepted here; only the keys that are
                // present are checked.
                if (values == nullptr)
                    continue;
                // The lookup gives a slot number from 0 up, and a negative value for an unknown
                // id. A misspelt key in a preset or theme is caught here.
                for (const auto& value : values->getProperties())
                    EXPECT_GE(map.find(value.name.toString()), 0)
                        << entry["name"].toString() << ": " << map.key << " " << value.name.toString();
            }
        }
    }

    // The legacy lists name parameters of the matching kind, apart from retired ids.
    const auto migration = parseResource("params_migration_json")["paramsMigration"];
    // Counts over all three kinds. Retired ids may stay unresolved, so the test asks only that
    // more than 100 of the 164 are still known.
    int known = 0;
    for (const auto& map : maps)
        for (const auto& id : *migration[map.key].getArray())
            known += map.find(id.toString()) >= 0 ? 1 : 0;
    EXPECT_GT(known, 100);
}

TEST(GlobalsEmbeddedDefaults, CalibrationTable)
{
    // The limiter must have neither the resource nor a text in its globals; the rest of the test
    // needs the table and is left out.
    if constexpr (kLimiter)
    {
        EXPECT_FALSE(PluginResources::find("calibration_json").exists());
        EXPECT_TRUE(LoudnessGlobals::BuiltInTexts::fromEmbeddedResources().calibration.isEmpty());
        return;
    }
    const auto table = parseResource("calibration_json")["calibration"];
    ASSERT_TRUE(table.isObject());
    const auto& signals = table.getDynamicObject()->getProperties();
    EXPECT_EQ(signals.size(), 5);
    for (const auto& signal : signals)
    {
        // The loudness measurements hold one value for each of five weightings, such as ITU_468,
        // while the measurements in the next loop are single numbers.
        for (const char* measurement : {"INTEGRATED", "MOMENTARY", "SHORT_TERM"})
            EXPECT_EQ(signal.value[measurement].getDynamicObject()->getProperties().size(), 5)
                << signal.name.toString() << " " << measurement;
        // isDouble asks for the stored type, not just for a number: a value written without a
        // decimal point is parsed as an integer and fails.
        for (const char* measurement : {"PEAK", "RMS", "TRUE_PEAK"})
            EXPECT_TRUE(signal.value[measurement].isDouble()) << signal.name.toString() << " " << measurement;
    }
    // One exact value from the innermost level shows that the nesting is signal, measurement,
    // weighting. The signal key is a file name with a dot, unlike the resource name, which ends in
    // _flac.
    EXPECT_DOUBLE_EQ(static_cast<double>(table["pink_noise_cal_band_limited.flac"]["SHORT_TERM"]["ITU_468"]),
                     -18.35);
}

TEST(GlobalsEmbeddedDefaults, ReachTheGlobals)
{
    // The texts are compared unparsed, so the globals must receive the resources character for
    // character. Shaders and arrangement defaults are only required to parse to an object.
    const auto generic = PluginGlobals::BuiltInTexts::fromEmbeddedResources();
    EXPECT_EQ(generic.presets, PluginResources::getText("presets_json"));
    EXPECT_EQ(generic.themes, PluginResources::getText("themes_json"));
    EXPECT_EQ(generic.paramsMigration, PluginResources::getText("params_migration_json"));
    EXPECT_TRUE(juce::JSON::parse(generic.shaders).isObject());
    EXPECT_TRUE(juce::JSON::parse(generic.channelArrangementDefaults).isObject());

    // LoudnessGlobals has its own set of texts next to the generic one; visual and spl are read
    // from there.
    const auto loudness = LoudnessGlobals::BuiltInTexts::fromEmbeddedResources();
    EXPECT_EQ(loudness.visual, PluginResources::getText("visual_json"));
    EXPECT_EQ(loudness.spl, PluginResources::getText("spl_json"));
}
} // namespace ryx
