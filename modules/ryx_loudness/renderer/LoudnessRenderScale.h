#pragma once

// The scale of an OpenGL context's frames, as the message thread may read it.

#include <juce_opengl/juce_opengl.h>

namespace ryx
{
/** The scale `context` renders `component`'s frames at: on the context's render thread its own
    value, elsewhere (the message thread) the scale of the display that shows `component`, which
    the context takes at its next frame. 1 while the context is not attached. */
double renderScaleFor(const juce::OpenGLContext& context, const juce::Component& component);
} // namespace ryx
