/*
 * Supplies the maker's addresses and decides whether the update host may be contacted. Stored
 * settings are laid over the built-in values, and getUpdateAddress() then builds the request
 * address, with an empty string meaning refusal.
 */
#include <ryx_loudness/update/LoudnessUpdateSettings.h>

#include <ryx_loudness/framework/PluginGlobals.h>
#include <ryx_loudness/framework/PluginProduct.h>

namespace ryx
{
LoudnessUpdateSettings LoudnessUpdateSettings::builtIn()
{
    // Filled by position, so the order must follow the struct's fields; all four are strings and a
    // swap would still compile.
    return {PluginIdentity::updateHost, PluginIdentity::makerWebAddress, PluginIdentity::makerDocsAddress,
            PluginIdentity::makerLine};
}

LoudnessUpdateSettings LoudnessUpdateSettings::fromSettings(const PluginGlobals* globals)
{
    auto settings = builtIn();
    if (globals == nullptr)
        return settings;
    const auto read = [globals](const char* key, juce::String& value)
    {
        const auto stored = globals->getStoredText(key, {}).trim();
        // A blank stored value counts as not set and keeps the built-in one.
        if (stored.isNotEmpty())
            value = stored;
    };
    read("updateHost", settings.updateHost);
    read("makerWebAddress", settings.webAddress);
    read("makerDocsAddress", settings.docsAddress);
    return settings;
}

juce::String LoudnessUpdateSettings::getUpdateAddress() const
{
    const auto host = updateHost.trim();
    // After a '?' or '#' the appended path would become part of a query or fragment.
    if (!isHttpsAddress(host) || host.containsAnyOf("?#"))
        return {};
    auto base = host;
    // Removes all trailing slashes, so the appended path starts with exactly one. The host check
    // above guarantees that the loop stops at a host.
    while (base.endsWithChar('/'))
        base = base.dropLastCharacters(1);
    return base + "/update/latest.json";
}

bool isHttpsAddress(const juce::String& address)
{
    const juce::String scheme("https://");
    if (!address.startsWithIgnoreCase(scheme))
        return false;
    for (const auto character : address)
        if (character <= ' ' || character == 0x7f)
            return false;
    // The host runs up to the first '/', '?' or '#' and must not be empty.
    const auto rest = address.substring(scheme.length());
    const int end = rest.indexOfAnyOf("/?#");
    // A rest of "host/path" gives end 4 and the host "host"; "/path" gives end 0 and an empty
    // host, which is refused.
    return (end < 0 ? rest : rest.substring(0, end)).isNotEmpty();
}
} // namespace ryx
