// The manager's theme textures: software images decoded when their source changes, OpenGL images
// made once per rendering context, and the texture overlay that every drawing override uses.

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace ryx
{
// Runs updateTexture for each texture kind and returns true when at least one image was made.
// Without a current OpenGL context it returns before any cache is looked at, so a theme change
// made at that moment is picked up by a later call that does have one.
bool LoudnessLookAndFeelManager::updateTextures(const PluginGlobalOptions& settings)
{
    if (juce::OpenGLContext::getCurrentContext() == nullptr)
        return false;
    bool built = false;
    for (int kind = 0; kind < numTextureKinds; ++kind)
    {
        const TextureSource source = textureSource(kind, settings);
        // The |= on a bool does not short-circuit, so the remaining kinds are still updated after
        // one has reported a build.
        built |= updateTexture(textures[static_cast<size_t>(kind)], source.path, source.height, source.data,
                               source.size);
    }
    return built;
}

// Works in two stages: first the software image, shared by all contexts, then the image of the
// current context. The path alone is the cache key, so a new height or new data under an unchanged
// path does not cause a rebuild while the software image is valid.
bool LoudnessLookAndFeelManager::updateTexture(TextureCache& cache, const juce::String& path, int height,
                                               const void* data, size_t size)
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    bool built = false;

    // Images are drawn outside the lock; only the swaps are guarded, as painting on another
    // thread may be taking the software image at the same time.
    bool stale = false;
    {
        const std::lock_guard<std::mutex> lock(textureMutex);
        // An image that came out invalid counts as stale too, so the next call tries the decode
        // again.
        stale = path != cache.key || !cache.image.isValid();
    }
    if (stale)
    {
        juce::Image image =
            drawTextureImage(juce::SoftwareImageType(), juce::Image::RGB, height, path, data, size);
        // Takes over the images of all contexts, so each context redraws for the new path. It
        // lives outside the locked scope, which means the old images are destroyed after the mutex
        // is released.
        std::map<juce::OpenGLContext*, std::unique_ptr<juce::Image>> dropped;
        {
            const std::lock_guard<std::mutex> lock(textureMutex);
            cache.image = std::move(image);
            dropped.swap(cache.contextImages);
            cache.key = path;
            ++cache.builds;
        }
        built = true;
    }

    // Without a context there is no key for an OpenGL image, so only the software image is
    // refreshed.
    if (context == nullptr)
        return built;
    bool missing = false;
    {
        const std::lock_guard<std::mutex> lock(textureMutex);
        // operator[] leaves a null entry for a context seen for the first time; textureForDrawing
        // treats null like a missing entry.
        auto& entry = cache.contextImages[context];
        missing = entry == nullptr;
    }
    if (missing)
    {
        auto image = std::make_unique<juce::Image>(
            drawTextureImage(juce::OpenGLImageType(), juce::Image::ARGB, height, path, data, size));
        const std::lock_guard<std::mutex> lock(textureMutex);
        // The entry is looked up again because the lock was released during drawing, and the map
        // may have changed since.
        cache.contextImages[context] = std::move(image);
        built = true;
    }
    return built;
}

// With a current context, only that context's images go and the software images stay usable.
// Without one, all context images go and the key is reset, so the next update decodes the software
// image again as well.
void LoudnessLookAndFeelManager::releaseTextures()
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    // Declared before the lock, so it is destroyed after it: the images are freed once the mutex
    // is open again.
    std::vector<std::unique_ptr<juce::Image>> dropped;
    const std::lock_guard<std::mutex> lock(textureMutex);
    for (auto& cache : textures)
    {
        if (context != nullptr)
        {
            const auto found = cache.contextImages.find(context);
            if (found != cache.contextImages.end())
            {
                dropped.push_back(std::move(found->second));
                cache.contextImages.erase(found);
            }
        }
        else
        {
            for (auto& entry : cache.contextImages)
                dropped.push_back(std::move(entry.second));
            cache.contextImages.clear();
            cache.key = TextureCache::forceKey;
        }
    }
}

TextureCache& LoudnessLookAndFeelManager::getTextureCache(int kind) noexcept
{
    // An index outside the range falls back to the background, for example -1.
    return textures[static_cast<size_t>(kind >= 0 && kind < numTextureKinds ? kind : TEXTURE_BACKGROUND)];
}

// Returns the image by value. juce::Image is reference counted, so the pixels stay alive for the
// caller even if updateTexture swaps the cache right afterwards. The index is not checked here;
// drawTexture does that first.
juce::Image LoudnessLookAndFeelManager::textureForDrawing(int kind) const
{
    auto* context = juce::OpenGLContext::getCurrentContext();
    const std::lock_guard<std::mutex> lock(textureMutex);
    const TextureCache& cache = textures[static_cast<size_t>(kind)];
    if (context != nullptr)
    {
        const auto found = cache.contextImages.find(context);
        if (found != cache.contextImages.end() && found->second != nullptr && found->second->isValid())
            return *found->second;
    }
    return cache.image;
}

void LoudnessLookAndFeelManager::drawTexture(juce::Graphics& g, juce::Rectangle<float> area, bool flip,
                                             float opacity, int kind, int shape, bool cover) const
{
    // An unknown kind draws nothing, unlike getTextureCache, which falls back to the background.
    if (kind < 0 || kind >= numTextureKinds)
        return;
    const juce::Image image = textureForDrawing(kind);
    if (!image.isValid() || getColour(ROLE_NORMAL).getBrightness() >= 0.5f)
        return;

    const auto w = static_cast<float>(image.getWidth());
    const auto h = static_cast<float>(image.getHeight());
    // The order is flip, scale, move: the half turn is about the centre in image coordinates, so
    // it has to come first.
    auto transform = flip
                         ? juce::AffineTransform::rotation(juce::MathConstants<float>::pi, w * 0.5f, h * 0.5f)
                         : juce::AffineTransform();
    if (cover)
    {
        // The larger ratio wins, so the image leaves no gap and the excess is split evenly. A 200
        // x 100 image in a 100 x 100 area gives ratios 0.5 and 1, so s = 1 and the image starts 50
        // px left of the area.
        const float s = std::max(area.getWidth() / w, area.getHeight() / h);
        transform = transform.scaled(s).translated((area.getWidth() - s * w) * 0.5f + area.getX(),
                                                   (area.getHeight() - s * h) * 0.5f + area.getY());
    }
    else
    {
        // The image keeps its own size here; JUCE tiles image fills, so a larger area repeats it.
        transform = transform.translated(area.getX(), area.getY());
    }

    g.setFillType(juce::FillType(image, transform));
    // Has to follow setFillType, which replaces the whole fill together with its opacity. Both
    // stay set on g afterwards, so a caller that draws on needs its own saved state.
    g.setOpacity(opacity);
    switch (shape)
    {
        case TEXTURE_SHAPE_RECTANGLE:
            g.fillRect(area);
            break;
        case TEXTURE_SHAPE_ROUNDED_RECTANGLE:
            g.fillRoundedRectangle(area, 5.0f);
            break;
        case TEXTURE_SHAPE_ELLIPSE:
            g.fillEllipse(area);
            break;
        default:
            break;
    }
}
} // namespace ryx
