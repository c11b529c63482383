#pragma once

// Skin textures: a user's image file when it loads, otherwise the embedded default.

#include <juce_graphics/juce_graphics.h>

namespace ryx
{
/** Draws into `target`: the image file at `userImagePath`, stretched to the target's full bounds
    with high-quality resampling, when the path is not empty and the file loads as an image;
    otherwise the embedded image bytes decoded and drawn at the origin at their natural size.
    Bytes that do not decode leave the target unchanged. Message thread or any thread that owns
    `target`. */
void drawImageFromFileOrData(juce::Image& target, const void* embeddedData, int embeddedSize,
                             const juce::String& userImagePath);
} // namespace ryx
