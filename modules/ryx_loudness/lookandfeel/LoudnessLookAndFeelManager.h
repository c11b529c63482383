#pragma once

// Owner of the GUI's look: the four look-and-feel instances (one per colour role), the four theme
// colours as the parameters give them and their effective (dark-mode mapped) values, the font
// caches of the embedded typefaces and the caches of the four theme textures.

#include <ryx_loudness/lookandfeel/LoudnessFontCache.h>
#include <ryx_loudness/lookandfeel/LoudnessTextureCache.h>

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <memory>
#include <mutex>

namespace juce
{
class Button;
class Component;
} // namespace juce

namespace ryx
{
class LoudnessLookAndFeel;
class LoudnessParams;
struct PluginGlobalOptions;

class LoudnessLookAndFeelManager
{
public:
    /** The colour roles (the `MeasurementType` values), in the order of the theme parameters. */
    enum Role : int
    {
        ROLE_SOURCE = 0,
        ROLE_NORMAL = 1,
        ROLE_TARGET = 2,
        ROLE_OUTPUT = 3
    };
    static constexpr int numRoles = 4;
    /** Float index of the first theme colour parameter (`sourceR`); three channels per role:
        index = 50 + 3 x role + channel (0 red, 1 green, 2 blue). */
    static constexpr int firstColourParam = 50;
    static constexpr int lastColourParam = firstColourParam + numRoles * 3 - 1;

    /** A role as an index of the four slots: 0..3 as they are, any other value the normal role. */
    static int normaliseRole(int role) noexcept;

    /** All colours transparent black, no look-and-feel instance yet, empty font caches, texture
        caches without images and with the key "<force>". */
    LoudnessLookAndFeelManager();
    /** Deletes the look-and-feel instances of roles 0 to 3 in that order, then the textures,
        then the fonts. Components still using an instance must be gone or re-themed before. */
    virtual ~LoudnessLookAndFeelManager();

    LoudnessLookAndFeelManager(const LoudnessLookAndFeelManager&) = delete;
    LoudnessLookAndFeelManager& operator=(const LoudnessLookAndFeelManager&) = delete;

    //==============================================================================================
    // Theme colours. Any thread: the colours are kept under one mutex; the instances are
    // re-derived on the message thread (at once when the caller is on it or holds its lock, or
    // when no message manager exists; otherwise by an asynchronous call posted to it).

    /** For indices 50 to 61: sets one 8-bit channel of one stored colour (the value truncated to
        an integer, limited to 0..255; alpha 255). Then, for every index, `updateColours` with the
        store's "preferDark". */
    void themeColourChanged(const LoudnessParams& params, int index, float value);

    /** Effective colours := the stored ones (light) or their `getDarkColour` values (dark), then
        every existing instance re-derives its scheme (roles 0..3 in order). */
    void updateColours(bool darkMode);

    /** Rebuilds the four stored colours from parameters 50..61 (each channel truncated to an
        integer, limited to 0..255; alpha 255), then `updateColours` with "preferDark". */
    void loadThemeColours(const LoudnessParams& params);

    /** Stored := effective for all four roles, re-derives every existing instance, then writes
        the twelve channels back into parameters 50..61 as ordinary changes (source R, G, B,
        normal R, G, B, target R, G, B, output R, G, B). Message thread. */
    void commitDarkColours(LoudnessParams& params);

    /** The dark-mode value of one stored colour: the stored colour itself while the stored
        normal colour's HSL lightness is below 0.5; otherwise the HSL colour with the stored
        source colour's hue and the role's saturation and lightness from the dark-mode table. */
    juce::Colour getDarkColour(int role) const;

    /** The stored (theme) and the effective colour of a role (roles outside 0..3: normal). */
    juce::Colour getStoredColour(int role) const;
    juce::Colour getColour(int role) const;
    /** The four effective colours (source, normal, target, output), read together. */
    std::array<juce::Colour, numRoles> getColours() const;
    /** Whether the effective colours were last derived for dark mode. */
    bool isDark() const;

    //==============================================================================================
    // Look-and-feel instances. Message thread.

    /** The role's instance, made on first request; never null (roles outside 0..3: normal). */
    LoudnessLookAndFeel* getLookAndFeel(int role);
    /** Gets (or makes) the role's instance and re-derives its scheme. */
    void refreshLookAndFeel(int role);
    /** Themes one component (null: nothing). When its effective look and feel already is the
        role's instance, only a stale "changeCounter" property is brought up to date, with one
        `colourChanged()` call; otherwise it gets the properties "measurementType" and
        "changeCounter" and the instance as its own look and feel. */
    void applyLookAndFeel(int role, juce::Component* component);
    /** `applyLookAndFeel` with the component's "measurementType" property (1 when absent). */
    void reapplyLookAndFeel(juce::Component& component);

    //==============================================================================================
    // Fonts of the embedded typefaces: IBM Plex Mono SemiBold (text) and Material Icons (icons).
    // Heights are JUCE font heights; the cached ones are shared by all heights with the same
    // trunc(height x 100). Any thread; the returned fonts are the caller's copies.

    /** New fonts (not cached) of the first and second copy of the text face, point height
        height - 2. */
    juce::Font createMonospacedFont(float height) const;
    juce::Font createFont(float height) const;
    /** Cached fonts: the monospaced one (tables, tooltips, axis labels), the UI one (every
        look-and-feel override) and the icon font (point height height + 2). */
    juce::Font getMonospacedFont(float height);
    juce::Font getFont(float height);
    juce::Font getIconFont(float height);
    /** Width of the button's text on one line in a new `createFont`(13), rounded up, plus 36. */
    int getTextButtonWidth(const juce::Button& button) const;

    //==============================================================================================
    // Theme textures. `updateTextures`, `updateTexture` and `releaseTextures` run on the OpenGL
    // render thread (the caller holds the global options mutex for `updateTextures`);
    // `drawTexture` runs on whatever thread paints.

    /** With an OpenGL context current on the calling thread: `updateTexture` for Background,
        Panel, Meter and Slider with the user file while its flag is set (else the embedded
        default); true when any image was built. Without a current context: false, nothing done. */
    bool updateTextures(const PluginGlobalOptions& settings);
    /** Rebuilds the software image when `path` differs from the cache's key (or there is no
        image; all context images are dropped then), then makes the current context's image when
        it has none. True when an image was built. Needs a current OpenGL context. */
    bool updateTexture(TextureCache& cache, const juce::String& path, int height, const void* data,
                       size_t size);
    /** With a current context: frees that context's images. Without one: frees every context
        image and sets every key to "<force>", so that the next update rebuilds everything. */
    void releaseTextures();

    /** Fills a shape (0 rectangle, 1 rounded rectangle of corner 5, 2 ellipse; other values fill
        nothing) of `area` with the texture of `kind` (the current context's image, else the
        software one) at `opacity`. Draws nothing before an image exists or while the effective
        normal colour's HSB brightness is 0.5 or more. Without `cover` the image sits at its pixel
        size at the area's top-left corner; with `cover` it is scaled to cover the area and
        centred on it; `flip` turns it by half a turn about its centre. The image fill and the
        opacity stay set on `g`: save and restore its state around the call. */
    void drawTexture(juce::Graphics& g, juce::Rectangle<float> area, bool flip, float opacity, int kind,
                     int shape, bool cover) const;

    /** The cache of one texture kind (0..3; others: Background). Read its images only on the
        render thread or while no render thread can update it. */
    TextureCache& getTextureCache(int kind) noexcept;

private:
    struct InstanceUpdater;

    void deriveLocked(bool darkMode);
    juce::Colour darkColourLocked(int role) const;
    void rederiveInstances();
    void rederiveInstancesNow();
    juce::Image textureForDrawing(int kind) const;

    mutable std::mutex colourMutex;
    std::array<juce::Colour, numRoles> effective;
    LoudnessFontCache monospacedFonts;
    LoudnessFontCache uiFonts;
    LoudnessFontCache iconFonts;
    std::array<juce::Colour, numRoles> stored;
    bool dark = false;
    std::array<std::unique_ptr<LoudnessLookAndFeel>, numRoles> instances;
    mutable std::mutex textureMutex;
    std::array<TextureCache, numTextureKinds> textures;
    std::shared_ptr<InstanceUpdater> instanceUpdater;
};
} // namespace ryx
