#pragma once

// Fonts of the typefaces embedded in the program, and a cache of them by height.

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

namespace ryx
{
/** A new font of a new typeface made from the embedded TrueType resource `resourceName`, at
    `pointHeight` points (JUCE's point height; heights below 0.1 become 0.1). When the resource is
    absent, JUCE's default font at that height. Any thread. */
juce::Font makeEmbeddedFont(const char* resourceName, float pointHeight);

/** Fonts by height: an ordered map from trunc(height x 100) to one font, made by the factory on
    the first request for its key, so heights with the same key share the font made for the
    first of them. Guarded by its own mutex: any thread. */
class LoudnessFontCache
{
public:
    using Factory = std::function<juce::Font(float height)>;

    explicit LoudnessFontCache(Factory factory);

    /** The cache key of a height: height x 100 truncated toward zero; 0 for a height that is not
        finite, limited to +-1e9 beyond that. */
    static int keyFor(float height) noexcept;

    /** A copy of the cached font of this height's key, making it first when there is none. */
    juce::Font get(float height);

    /** Number of fonts made so far. */
    size_t size() const;

private:
    Factory factory;
    mutable std::mutex mutex;
    std::map<int, std::unique_ptr<juce::Font>> fonts;
};
} // namespace ryx
