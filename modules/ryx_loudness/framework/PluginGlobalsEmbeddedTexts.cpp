/*
 * Supplies the built-in JSON texts of both settings holders from the resources embedded in the
 * product. Almost every text passes through one helper, which replaces an empty resource with a
 * minimal document that still has its root key, so code reading it finds an empty list or object
 * there.
 */
#include "LoudnessGlobals.h"
#include "PluginGlobals.h"
#include "PluginResources.h"

#include <RyxProduct.h>

namespace ryx
{
namespace
{
juce::String embeddedOr(const char* resourceName, const juce::String& fallback)
{
    const auto text = PluginResources::getText(resourceName);
    return text.isNotEmpty() ? text : fallback;
}
} // namespace

PluginGlobals::BuiltInTexts PluginGlobals::BuiltInTexts::fromEmbeddedResources()
{
    BuiltInTexts texts;
    texts.presets = embeddedOr("presets_json", R"({"presets": []})");
    texts.themes = embeddedOr("themes_json", R"({"themes": []})");
    texts.shaders = embeddedOr("shaders_json", R"({"shaders": {}})");
    texts.paramsMigration = embeddedOr(
        "params_migration_json",
        R"({"paramsMigration": {"parametersInt": [], "parametersFloat": [], "parametersBool": []}})");
    // The fallback is the member's own default initializer, read before the assignment replaces
    // it.
    texts.channelArrangementPresets =
        embeddedOr("channel_arrangement_presets_json", texts.channelArrangementPresets);
    texts.channelArrangementDefaults =
        embeddedOr("channel_arrangement_defaults_json", texts.channelArrangementDefaults);
    return texts;
}

LoudnessGlobals::BuiltInTexts LoudnessGlobals::BuiltInTexts::fromEmbeddedResources()
{
    BuiltInTexts texts;
    texts.source = embeddedOr("source_json", R"({"source": []})");
    texts.target = embeddedOr("target_json", R"({"target": []})");
    texts.visual = embeddedOr("visual_json", R"({"visual": []})");
    texts.spl = embeddedOr("spl_json", R"({"spl": []})");
    // No fallback here: an empty resource leaves this text empty. Outside a template the skipped
    // branch must still compile in limiter builds.
    if constexpr (!RyxProduct::limiterBuild)
        texts.calibration = PluginResources::getText("calibration_json");
    return texts;
}
} // namespace ryx
