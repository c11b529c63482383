/*
 * Lets an editor's plot draw through the editor's OpenGL renderer. Drawing calls first ask
 * drawingRenderer, which returns null unless the editor's context is current on the calling
 * thread, so elsewhere they do nothing. A batch of quads needs useComponentImageProgram before
 * flushQuads, because the flush takes its vertex attributes from the program recorded in
 * programSlot. Size queries fall back to a computed size, and the hud rectangle falls back to a
 * copy in this object under hudMutex when there is no renderer.
 */
#include <ryx_loudness/editor/LoudnessEditorRenderSurface.h>

#include <ryx_loudness/renderer/LoudnessRenderScale.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

namespace ryx
{
namespace render_surface
{
/** Binds the renderer's vertex array for a call made outside the editor's frame (a job on the
    render thread) and restores the one bound before; inside the frame it is bound already. */
class ScopedQuadVertexArray
{
public:
    explicit ScopedQuadVertexArray(LoudnessOpenGLRenderer& rendererToUse)
        : renderer(rendererToUse)
        , outside(!rendererToUse.isInsideFrame())
    {
        if (!outside)
            return;
        // Saved before the bind below replaces it. The query needs a current context, which the
        // callers ensure by getting their renderer from drawingRenderer.
        juce::gl::glGetIntegerv(juce::gl::GL_VERTEX_ARRAY_BINDING, &previous);
        renderer.getGL().bindVertexArray(renderer.getQuadBatch().getVertexArray());
    }
    ~ScopedQuadVertexArray()
    {
        if (outside)
            renderer.getGL().bindVertexArray(static_cast<unsigned int>(previous));
    }
    // A copy would restore the old binding a second time, possibly in the middle of another draw.
    ScopedQuadVertexArray(const ScopedQuadVertexArray&) = delete;
    ScopedQuadVertexArray& operator=(const ScopedQuadVertexArray&) = delete;

private:
    LoudnessOpenGLRenderer& renderer;
    // Fixed at construction, so the destructor restores exactly when the constructor has bound.
    const bool outside;
    GLint previous = 0;
};
} // namespace render_surface

// The plot of an editor draws through the editor's surface, which it owns.
LoudnessVisualizationComponent::LoudnessVisualizationComponent(LoudnessAudioProcessorEditor* editor)
    : LoudnessVisualizationComponent(*editor, std::make_unique<LoudnessEditorRenderSurface>(*editor))
{
}

LoudnessEditorRenderSurface::LoudnessEditorRenderSurface(LoudnessAudioProcessorEditor& owner)
    : editor(owner)
{
}

// Null without a renderer, when another context or none is current on this thread, or before the
// quad batch has its buffers. A non-null result is what permits OpenGL calls in the methods below.
LoudnessOpenGLRenderer* LoudnessEditorRenderSurface::drawingRenderer() const
{
    auto* renderer = editor.getOpenGLRenderer();
    if (renderer == nullptr || juce::OpenGLContext::getCurrentContext() != &editor.getOpenGLContext())
        return nullptr;
    return renderer->getQuadBatch().hasBuffers() ? renderer : nullptr;
}

juce::Point<int> LoudnessEditorRenderSurface::scaledEditorSize() const
{
    // With a width of 1023 and a scale of 1.25 the product 1278.75 becomes 1278; rounding up would
    // differ from the target by one pixel.
    const double scale = renderScaleFor(editor.getOpenGLContext(), editor);
    // Truncated as the renderer sizes its targets.
    return {static_cast<int>(editor.getWidth() * scale), static_cast<int>(editor.getHeight() * scale)};
}

int LoudnessEditorRenderSurface::getRenderWidth() const
{
    // On the render thread: the targets the frame draws into; elsewhere (the message thread
    // after a resize) the size they get at the next frame.
    if (auto* renderer = drawingRenderer(); renderer != nullptr && renderer->getRenderWidth() > 0)
        return renderer->getRenderWidth();
    // Also reached on the render thread while the renderer still reports a width of 0.
    return scaledEditorSize().x;
}

int LoudnessEditorRenderSurface::getRenderHeight() const
{
    if (auto* renderer = drawingRenderer(); renderer != nullptr && renderer->getRenderHeight() > 0)
        return renderer->getRenderHeight();
    return scaledEditorSize().y;
}

bool LoudnessEditorRenderSurface::isGLUsable() const
{
    auto* renderer = editor.getOpenGLRenderer();
    // Needs no current context, unlike drawingRenderer, so it can be asked outside a frame.
    return renderer != nullptr && renderer->isGLUsable();
}

juce::Rectangle<float> LoudnessEditorRenderSurface::getHudRect() const
{
    if (auto* renderer = editor.getOpenGLRenderer())
        return renderer->getHud();
    const std::lock_guard<std::mutex> lock(hudMutex);
    return hud;
}

void LoudnessEditorRenderSurface::setHudRect(juce::Rectangle<float> rect)
{
    // The rectangle goes to one place only: with a renderer present the local copy keeps its older
    // value, and getHudRect makes the same choice when reading.
    if (auto* renderer = editor.getOpenGLRenderer())
    {
        renderer->setHud(rect);
        return;
    }
    const std::lock_guard<std::mutex> lock(hudMutex);
    hud = rect;
}

void LoudnessEditorRenderSurface::setCentre(juce::Point<float> point)
{
    // There is no local copy as for the hud rectangle; without a renderer the point is dropped.
    if (auto* renderer = editor.getOpenGLRenderer())
        renderer->setCentre(point);
}

void LoudnessEditorRenderSurface::bindTextureBuffer(int texture)
{
    // Zero and negative names are ignored, so this cannot be used to unbind the buffer texture.
    if (texture > 0 && drawingRenderer() != nullptr)
        juce::gl::glBindTexture(juce::gl::GL_TEXTURE_BUFFER, static_cast<GLuint>(texture));
}

void LoudnessEditorRenderSurface::resetQuads(bool fullScreen)
{
    if (auto* renderer = drawingRenderer())
        renderer->resetQuads(fullScreen);
}

void LoudnessEditorRenderSurface::addQuad(const juce::Rectangle<float>& rect, juce::uint32 colour,
                                          int textureRow, int bucketCount, int bucketOffset)
{
    if (auto* renderer = drawingRenderer())
        renderer->addQuad(rect, juce::Colour(colour), static_cast<float>(textureRow),
                          static_cast<float>(bucketCount), static_cast<float>(bucketOffset));
}

void LoudnessEditorRenderSurface::useComponentImageProgram()
{
    // Reset first, so that a failed selection makes flushQuads draw nothing instead of using the
    // attributes of an earlier program.
    programSlot = -1;
    auto* renderer = drawingRenderer();
    if (renderer == nullptr)
        return;
    auto* program = renderer->getProgram(LoudnessOpenGLRenderer::PROGRAM_OVERLAY);
    if (program == nullptr)
        return;
    // Made current before the uniforms are set, since plain OpenGL uniform calls act on the
    // program in use.
    program->use();
    programSlot = LoudnessOpenGLRenderer::PROGRAM_OVERLAY;
    renderer->setCommonUniforms(renderer->getUniforms(programSlot),
                                static_cast<float>(renderer->getRenderWidth()),
                                static_cast<float>(renderer->getRenderHeight()), false, 0.0f, 0.0f);
}

void LoudnessEditorRenderSurface::flushQuads()
{
    auto* renderer = drawingRenderer();
    if (renderer == nullptr || programSlot < 0)
        return;
    // A named object, so the vertex array stays bound until the method returns; an unnamed
    // temporary would restore the old one before the draw.
    const render_surface::ScopedQuadVertexArray vertexArray(*renderer);
    renderer->flushQuads(renderer->getAttributes(programSlot));
}

void LoudnessEditorRenderSurface::renderPanel(const RasterPanelSpec& panelSpec)
{
    auto* renderer = drawingRenderer();
    if (renderer == nullptr)
        return;
    const render_surface::ScopedQuadVertexArray vertexArray(*renderer);
    renderer->renderPanel(panelSpec);
}

void LoudnessEditorRenderSurface::drawHistoryBars(const HistoryBarsSpec& barsSpec)
{
    auto* renderer = drawingRenderer();
    if (renderer == nullptr)
        return;
    // Covers calls from a render-thread job outside the editor's frame, where the vertex array is
    // not bound yet.
    const render_surface::ScopedQuadVertexArray vertexArray(*renderer);
    renderer->drawHistoryBars(barsSpec);
}
} // namespace ryx
