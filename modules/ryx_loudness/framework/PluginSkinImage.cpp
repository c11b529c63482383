/*
 * Paints a skin texture in up to two attempts, the user's file and then the embedded bytes. Only a
 * successful user draw returns early, so a missing or undecodable file falls through to the
 * default without any report.
 */
#include <ryx_loudness/framework/PluginSkinImage.h>

namespace ryx
{
void drawImageFromFileOrData(juce::Image& target, const void* embeddedData, int embeddedSize,
                             const juce::String& userImagePath)
{
    if (!target.isValid())
        return;

    if (userImagePath.isNotEmpty())
    {
        const juce::File file(userImagePath);
        if (file.existsAsFile())
        {
            const juce::Image user = juce::ImageFileFormat::loadFrom(file);
            if (user.isValid())
            {
                juce::Graphics g(target);
                g.setImageResamplingQuality(juce::Graphics::highResamplingQuality);
                g.drawImage(user, target.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
                return;
            }
        }
    }

    if (embeddedData == nullptr || embeddedSize <= 0)
        return;
    const juce::Image embedded =
        juce::ImageFileFormat::loadFrom(embeddedData, static_cast<std::size_t>(embeddedSize));
    if (!embedded.isValid())
        return;
    juce::Graphics g(target);
    // No scaling here: a picture larger than the target is clipped, a smaller one leaves the
    // remaining pixels as they were.
    g.drawImageAt(embedded, 0, 0);
}
} // namespace ryx
