/*
 * Picks the picture data, height and optional user file for a texture kind, and draws such a
 * picture into a new image of the fixed cache width. The fields of the TextureSource from the
 * first step are what the second takes as height, path, data and size.
 */
#include <ryx_loudness/lookandfeel/LoudnessTextureCache.h>

#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/framework/PluginResources.h>
#include <ryx_loudness/framework/PluginSkinImage.h>

namespace ryx
{
const juce::String TextureCache::forceKey{"<force>"};

TextureSource textureSource(int kind, const PluginGlobalOptions& settings)
{
    // The embedded panel picture is the 1024 x 576 one (named slider_jpg among the resources)
    // and the slider picture the 1024 x 1024 one (panel_jpg): each fills its image exactly.
    struct Row
    {
        int height;
        const char* resource;
        const juce::String PluginGlobalOptions::*file;
        bool PluginGlobalOptions::*external;
    };
    // Rows are indexed by TextureKind, so their order has to follow the enumerators 0 to 3.
    static const Row rows[numTextureKinds] = {
        {1024, "background_jpg", &PluginGlobalOptions::backgroundFilename,
         &PluginGlobalOptions::backgroundExternal},
        {576, "slider_jpg", &PluginGlobalOptions::panelFilename, &PluginGlobalOptions::panelExternal},
        {1024, "meter_jpg", &PluginGlobalOptions::meterFilename, &PluginGlobalOptions::meterExternal},
        {1024, "panel_jpg", &PluginGlobalOptions::sliderFilename, &PluginGlobalOptions::sliderExternal},
    };
    const Row& row = rows[kind >= 0 && kind < numTextureKinds ? kind : TEXTURE_BACKGROUND];
    const PluginResource resource = PluginResources::find(row.resource);
    TextureSource source;
    source.height = row.height;
    source.data = resource.data;
    source.size = static_cast<size_t>(resource.size);
    // The path stays empty while the setting is off, even if a file name is stored, and the
    // embedded picture is used.
    if (settings.*row.external)
        source.path = settings.*row.file;
    return source;
}

juce::Image drawTextureImage(const juce::ImageType& type, juce::Image::PixelFormat format, int height,
                             const juce::String& path, const void* data, size_t size)
{
    juce::Image image(format, TextureCache::width, height, true, type);
    drawImageFromFileOrData(image, data, static_cast<int>(size), path);
    return image;
}
} // namespace ryx
