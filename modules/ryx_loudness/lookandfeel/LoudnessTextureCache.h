#pragma once

// The four theme textures: which they are, their sizes and embedded defaults, and the cache that
// keeps one software image and one OpenGL image per rendering context of each.

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>

namespace juce
{
class OpenGLContext;
} // namespace juce

namespace ryx
{
struct PluginGlobalOptions;

/** The theme textures. */
enum TextureKind : int
{
    TEXTURE_BACKGROUND = 0,
    TEXTURE_PANEL = 1,
    TEXTURE_METER = 2,
    TEXTURE_SLIDER = 3
};
constexpr int numTextureKinds = 4;

/** Shapes a texture can fill. */
enum TextureShape : int
{
    TEXTURE_SHAPE_RECTANGLE = 0,
    TEXTURE_SHAPE_ROUNDED_RECTANGLE = 1,
    TEXTURE_SHAPE_ELLIPSE = 2
};

/** One texture's images. */
struct TextureCache
{
    /** The key before the first build and after a full release. */
    static const juce::String forceKey;
    /** Width of every texture image in pixels. */
    static constexpr int width = 1024;

    /** Decoded texture (software, RGB), `width` pixels wide; null before the first build. */
    juce::Image image;
    /** The same picture (OpenGL, ARGB) for each rendering context it was drawn for. */
    std::map<juce::OpenGLContext*, std::unique_ptr<juce::Image>> contextImages;
    /** File path the software image was made from (empty: the embedded default). */
    juce::String key = forceKey;
    /** Software images made so far. */
    int builds = 0;
};

/** What one texture kind is made from. */
struct TextureSource
{
    /** Image height in pixels (the width is TextureCache::width). */
    int height = 0;
    /** The embedded default picture; null with size 0 when the program carries none. */
    const void* data = nullptr;
    size_t size = 0;
    /** The user's image file while its setting is on, else empty. */
    juce::String path;
};

/** The source of a texture kind (0..3; others: Background) under the given settings; the
    caller holds the settings' mutex. */
TextureSource textureSource(int kind, const PluginGlobalOptions& settings);

/** A cleared image of TextureCache::width x height of the given type and format with the
    picture drawn into it: the file at `path` stretched over it when it loads, else the embedded
    picture at its own size. An OpenGL image needs its context current on the calling thread. */
juce::Image drawTextureImage(const juce::ImageType& type, juce::Image::PixelFormat format, int height,
                             const juce::String& path, const void* data, size_t size);
} // namespace ryx
