#include <ryx_loudness/renderer/LoudnessRenderScale.h>

namespace ryx
{
double renderScaleFor(const juce::OpenGLContext& context, const juce::Component& component)
{
    if (!context.isAttached())
        return 1.0;
    double scale = 1.0;
    if (juce::OpenGLContext::getCurrentContext() == &context)
    {
        scale = context.getRenderingScale();
    }
    else
    {
        // The context's own value is written by its render thread; it takes it from the display
        // of the top-level component, as here.
        const auto* top = component.getTopLevelComponent();
        if (const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect(
                top != nullptr ? top->getScreenBounds() : component.getScreenBounds()))
            scale = display->scale;
    }
    return scale > 0.0 ? scale : 1.0;
}
} // namespace ryx
