#include <ryx_loudness/lookandfeel/LoudnessFontCache.h>

#include <ryx_loudness/framework/PluginResources.h>

#include <algorithm>
#include <cmath>

namespace ryx
{
juce::Font makeEmbeddedFont(const char* resourceName, float pointHeight)
{
    const PluginResource resource = PluginResources::find(resourceName);
    if (!resource.exists())
        return juce::Font(std::max(pointHeight, 0.1f));
    // FreeType makes the faces of every typeface with one library object, which takes one
    // caller at a time; fonts are made on the message thread and the render thread.
    static std::mutex facesMutex;
    const std::lock_guard<std::mutex> lock(facesMutex);
    const juce::Font font(
        juce::Typeface::createSystemTypefaceFor(resource.data, static_cast<size_t>(resource.size)));
    return font.withPointHeight(std::max(pointHeight, 0.1f));
}

LoudnessFontCache::LoudnessFontCache(Factory factoryToUse)
    : factory(std::move(factoryToUse))
{
}

int LoudnessFontCache::keyFor(float height) noexcept
{
    if (!std::isfinite(height))
        return 0;
    // The product in single precision, as heights are floats: 0.29f gives 29, not 28.
    const float scaled = std::clamp(height * 100.0f, -1.0e9f, 1.0e9f);
    return static_cast<int>(scaled);
}

juce::Font LoudnessFontCache::get(float height)
{
    const int key = keyFor(height);
    const std::lock_guard<std::mutex> lock(mutex);
    auto& entry = fonts[key];
    if (entry == nullptr)
        entry = std::make_unique<juce::Font>(factory(height));
    return *entry;
}

size_t LoudnessFontCache::size() const
{
    const std::lock_guard<std::mutex> lock(mutex);
    return fonts.size();
}
} // namespace ryx
