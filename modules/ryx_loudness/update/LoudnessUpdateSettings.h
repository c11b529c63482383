#pragma once

// The maker's addresses that the update check and the About page use. Each is a setting of the
// per-user settings file with a built-in value (PluginIdentity).

#include <juce_core/juce_core.h>

namespace ryx
{
class PluginGlobals;

struct LoudnessUpdateSettings
{
    /** Base address of the update endpoint ("updateHost"); only https addresses are used. */
    juce::String updateHost;
    /** The maker's web site ("makerWebAddress"). */
    juce::String webAddress;
    /** The documentation site ("makerDocsAddress"). */
    juce::String docsAddress;
    /** The About page's line naming the maker. */
    juce::String makerLine;

    /** The built-in values. */
    static LoudnessUpdateSettings builtIn();
    /** The built-in values, each replaced by a non-empty stored setting of `globals`'s open
        settings file; the built-in values when `globals` is null. Message thread. */
    static LoudnessUpdateSettings fromSettings(const PluginGlobals* globals);

    /** The update information's address: the host with the path "/update/latest.json".
        Empty when the host is no https address (then nothing must be fetched). */
    juce::String getUpdateAddress() const;
};

/** True for a well-formed "https://<host>..." address without blanks or control characters. */
bool isHttpsAddress(const juce::String& address);
} // namespace ryx
