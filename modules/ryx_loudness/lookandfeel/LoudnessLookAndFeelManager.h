#pragma once

// Keeper of the theme's role colours: the four stored colours (source, normal, target, output)
// written from the theme colour parameters, and the effective colours derived from them for the
// light or the dark scheme. Look and feels register to be told when the effective colours change.

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace ryx
{
class LoudnessParams;

class LoudnessLookAndFeelManager
{
public:
    /** The colour roles, in the order of the theme colour parameters. */
    enum Role : int
    {
        ROLE_SOURCE = 0,
        ROLE_NORMAL = 1,
        ROLE_TARGET = 2,
        ROLE_OUTPUT = 3
    };
    static constexpr int numRoles = 4;
    /** Float index of the first theme colour parameter (`sourceR`); three channels per role. */
    static constexpr int firstColourParam = 50;
    static constexpr int lastColourParam = firstColourParam + numRoles * 3 - 1;

    /** Called after the effective colours changed, on the thread that changed them. */
    using ColourListener = std::function<void()>;

    LoudnessLookAndFeelManager();
    virtual ~LoudnessLookAndFeelManager();

    LoudnessLookAndFeelManager(const LoudnessLookAndFeelManager&) = delete;
    LoudnessLookAndFeelManager& operator=(const LoudnessLookAndFeelManager&) = delete;

    /** For float indices 50 to 61: sets one 8-bit channel (value converted to an integer,
        clamped to 0..255) of one stored colour, alpha 255, then re-derives the effective colours
        with the store's `preferDark`. Other indices are ignored. Any thread. */
    void themeColourChanged(const LoudnessParams& params, int index, float value);

    /** Derives the effective colours from the stored ones: the stored colours for the light
        scheme, brightened variants for the dark scheme; then tells every listener. Any thread. */
    void updateColours(bool dark);

    /** Rebuilds the four stored colours (alpha 255) from floats 50 to 61 and re-derives the
        effective colours with the store's `preferDark`. Any thread. */
    void loadThemeColours(const LoudnessParams& params);

    /** The stored (theme) colour and the effective colour of a role (0..3; others give black). */
    juce::Colour getStoredColour(int role) const;
    juce::Colour getColour(int role) const;
    /** Whether the effective colours are the dark-scheme variants. */
    bool isDark() const;
    /** Counts the derivations so far; a reader can tell whether its copy is stale. */
    int getColourGeneration() const;

    /** Adds a listener and returns its id for removal. Message thread. */
    int addColourListener(ColourListener listener);
    void removeColourListener(int id);

    /** The dark-scheme variant of a theme colour. */
    static juce::Colour darkVariant(juce::Colour colour);

private:
    void deriveLocked(bool dark);
    void notifyColourListeners();

    mutable std::mutex colourMutex;
    std::array<juce::Colour, numRoles> stored;
    std::array<juce::Colour, numRoles> effective;
    bool dark = false;
    int generation = 0;

    mutable std::mutex listenerMutex;
    std::vector<std::pair<int, ColourListener>> listeners;
    int nextListenerId = 1;
};
} // namespace ryx
