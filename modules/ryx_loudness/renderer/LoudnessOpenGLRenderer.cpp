/*
 * Draws the editor's picture with OpenGL. renderFrame lets the registered renderers draw into one
 * of two targets that trade places after each drawn frame, mixes in the previous picture with a
 * full-screen program, and then puts the panel, threshold, cached and component drawings on top on
 * the way to the window. newOpenGLContextCreated has to run first, since it checks the driver and
 * builds the programs. Component repaints take a separate path: they mark areas,
 * paintComponentLayer paints these into an image, and drawComponentLayer uploads a copy handed
 * over under layerMutex. openGLContextClosing releases the GL objects and zeroes the sizes, which
 * makes updateRenderTargets rebuild.
 */
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessEditorCommands.h>
#include <ryx_loudness/renderer/LoudnessRenderScale.h>

#include <cmath>

namespace ryx
{
using namespace juce::gl;

namespace opengl_renderer
{
/** The JSON key and index of each program slot. */
struct SlotSource
{
    const char* key;
    int index; // -1: a single string
};
// Entry i describes program slot i, because buildShaderPrograms indexes this table by slot number;
// slot 8, for example, reads rasterShaders[2]. A new program needs its entry at the position that
// matches its slot constant.
constexpr std::array<SlotSource, LoudnessOpenGLRenderer::numPrograms> slotSources{{
    {"deltaShaders", 0},
    {"deltaShaders", 1},
    {"deltaShaders", 2},
    {"deltaShaders", 3},
    {"deltaShaders", 4},
    {"deltaShaders", 5},
    {"rasterShaders", 0},
    {"rasterShaders", 1},
    {"rasterShaders", 2},
    {"rasterShaders", 3},
    {"nodeltaShader", -1},
    {"nullShader", -1},
    {"thresholdShader", -1},
    {"overlayShader", -1},
    {"panelShader", -1},
    {"historyShader", -1},
}};

/** Leading number of a version text times ten, rounded ("4.6.0 Mesa" gives 46); 0 when none. */
int parseVersion(const std::string& text)
{
    // Skips to the first digit, then takes digits up to a second point. "OpenGL ES 3.2 Mesa" gives
    // the text "3.2" and so 32; in "4.6.0" the second point ends the number. Rounding matters
    // because a decimal fraction times ten can land just under the whole number, which a plain
    // cast would cut down by one.
    size_t start = 0;
    while (start < text.size() && !(text[start] >= '0' && text[start] <= '9'))
        ++start;
    size_t end = start;
    bool point = false;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !point)))
    {
        point = point || text[end] == '.';
        ++end;
    }
    if (end == start)
        return 0;
    return static_cast<int>(std::lround(std::stod(text.substr(start, end - start)) * 10.0));
}

/** Target formats tried for a bit depth, best first: the float RGB format, its RGBA form (some
    drivers cannot render to RGB float), then 8-bit RGBA. */
std::array<GLenum, 3> targetFormats(int bitDepth)
{
    if (bitDepth == 32)
        return {GL_RGB32F, GL_RGBA32F, GL_RGBA8};
    if (bitDepth == 16)
        return {GL_RGB16F, GL_RGBA16F, GL_RGBA8};
    // The 8-bit case repeats RGBA8 only to fill the three places; any depth other than 16 or 32
    // ends here.
    return {GL_RGB8, GL_RGBA8, GL_RGBA8};
}

// Clears whichever frame buffer is bound. Depth and stencil bits have no effect on the render
// targets, which carry just a colour attachment.
void clearBound(juce::Colour colour)
{
    glClearColor(colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(), colour.getFloatAlpha());
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

// Gives 0, the GL name for no texture, for a null or invalid image and for one that is not backed
// by an OpenGL frame buffer. renderFrame uses that 0 to detect pictures it cannot draw with.
unsigned int textureOf(const juce::Image* image)
{
    if (image == nullptr || !image->isValid())
        return 0;
    auto* frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(*image);
    return frameBuffer != nullptr ? frameBuffer->getTextureID() : 0;
}

// Binds from unit 2 down to unit 0 so that unit 0 is the active one on return; a later
// glBindTexture without its own glActiveTexture then acts on unit 0.
void bindTextures(unsigned int unit0, unsigned int unit1, unsigned int unit2)
{
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, unit2);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, unit1);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, unit0);
}
/** Longest wait between two layer paints (ms): the wait is the last paint's duration, at most
    this, so that a paint never follows another at once and the message queue can empty. */
constexpr double kLayerPaintGapMs = 20.0;
} // namespace opengl_renderer

/** Installed on the editor's content: a repaint anywhere below it schedules a new component
    layer instead of painting through the context. */
class LoudnessOpenGLRenderer::LayerWatcher : public juce::CachedComponentImage
{
public:
    explicit LayerWatcher(LoudnessOpenGLRenderer& ownerToUse)
        : owner(ownerToUse)
    {
    }
    // The layer is drawn by the frame; painting the content through its parent draws nothing.
    void paint(juce::Graphics&) override {}
    // Returning false tells JUCE that the repaint has been dealt with here, so it is not passed on
    // to the parent or the window. The async update merges a burst of repaints into one call of
    // handleAsyncUpdate.
    bool invalidateAll() override
    {
        owner.layerDirtyAll = true;
        owner.triggerAsyncUpdate();
        return false;
    }
    // The area is in the content's own coordinates; paintComponentLayer moves it into image
    // pixels, because the scale and the position may still change before the paint.
    bool invalidate(const juce::Rectangle<int>& area) override
    {
        owner.layerDirty.add(area);
        owner.triggerAsyncUpdate();
        return false;
    }
    void releaseResources() override {}

private:
    LoudnessOpenGLRenderer& owner;
};

// Listens to the render component and its nested children (the true argument), so that the mouse
// position is also followed while the pointer is over a child.
LoudnessOpenGLRenderer::LoudnessOpenGLRenderer(LoudnessRenderHost& owner)
    : editor(owner)
    , gl(std::make_unique<LoudnessGL>())
    , frameClock(&owner.getRenderComponent(), [this] { requestFrame(); })
{
    editor.getRenderComponent().addMouseListener(this, true);
}

// The pending update is cancelled and the LayerWatcher removed before the members go, because both
// would otherwise call into a destroyed renderer.
LoudnessOpenGLRenderer::~LoudnessOpenGLRenderer()
{
    cancelPendingUpdate();
    editor.getRenderComponent().removeMouseListener(this);
    watchComponentLayer(nullptr);
}

// Must come before the context is created if the replacement is to answer the version and entry
// point queries. Null is ignored, since gl is dereferenced throughout without a check.
void LoudnessOpenGLRenderer::setGL(std::unique_ptr<LoudnessGL> glToUse)
{
    if (glToUse != nullptr)
        gl = std::move(glToUse);
}

//==================================================================================================
void LoudnessOpenGLRenderer::newOpenGLContextCreated()
{
    // The version is stored first because buildShaderPrograms reads it to decide on translation.
    // Below 2.1 (21), or without the required entry points, nothing is built and renderFrame does
    // no more than clear the window.
    glVersion.store(opengl_renderer::parseVersion(gl->getVersionString()));
    glUsable.store(glVersion.load() >= 21 && gl->hasRequiredEntryPoints());
    if (!glUsable.load())
        return;
    maxTextureSize = gl->getMaxTextureSize();
    buildShaderPrograms();
    updateRenderTargets();
}

void LoudnessOpenGLRenderer::buildShaderPrograms()
{
    // Without loudness data an empty document is passed on, so the sources come out empty and the
    // slots stay without a program.
    buildShaderPrograms(editor.getRenderBundle().loudness != nullptr
                            ? editor.getRenderBundle().loudness->getShaders().getProperty("shaders", {})
                            : juce::var());
}

// Rebuilds each slot from the document. A slot whose source is missing or does not compile or link
// ends with a null program; useProgram then returns false and the pass that wanted it is skipped,
// while the other slots keep working.
void LoudnessOpenGLRenderer::buildShaderPrograms(const juce::var& document)
{
    const auto commonVertexSource = document.getProperty("vertexShader", {}).toString();
    // From version 3.0 on, the sources go through JUCE's translation to the newer shader syntax;
    // below that they are compiled as written.
    const bool translate = glVersion.load() >= 30;
    for (int slot = 0; slot < numPrograms; ++slot)
    {
        // The history program places its bars itself; every other one takes the common shader.
        const auto vertexSource = slot == PROGRAM_HISTORY
                                      ? document.getProperty("historyVertexShader", {}).toString()
                                      : commonVertexSource;
        auto& entry = programs[static_cast<size_t>(slot)];
        const auto& source = opengl_renderer::slotSources[static_cast<size_t>(slot)];
        const auto value = document.getProperty(source.key, {});
        // A negative index means the value is itself the source text. Otherwise the value has to
        // be an array long enough for the index; a missing element gives an empty string, which
        // counts as a failed build below.
        const auto fragmentSource = source.index < 0 ? value.toString()
                                    : value.isArray() && source.index < value.size()
                                        ? value[source.index].toString()
                                        : juce::String();

        entry.program = std::make_unique<juce::OpenGLShaderProgram>(editor.getOpenGLContext());
        const auto vertex =
            translate ? juce::OpenGLHelpers::translateVertexShaderToV3(vertexSource) : vertexSource;
        const auto fragment =
            translate ? juce::OpenGLHelpers::translateFragmentShaderToV3(fragmentSource) : fragmentSource;
        // The order is that of the checks: empty sources stop the chain before a compile is tried,
        // and linking happens only after both shaders compiled.
        const bool built = vertexSource.isNotEmpty() && fragmentSource.isNotEmpty() &&
                           entry.program->addVertexShader(vertex) &&
                           entry.program->addFragmentShader(fragment) && entry.program->link();
        if (!built)
        {
            DBG("Shader program " << slot << " failed: " << entry.program->getLastError());
            entry.program.reset();
        }
        // Locations belong to one linked program, so those of the former one are dropped even when
        // the new build failed.
        entry.attributes = {};
        entry.uniforms = {};
        if (entry.program == nullptr)
            continue;
        const auto id = entry.program->getProgramID();
        for (int a = 0; a < numQuadAttributes; ++a)
            entry.attributes.location[static_cast<size_t>(a)] =
                gl->getAttribLocation(id, quadAttributeNames[static_cast<size_t>(a)]);
        for (int u = 0; u < numShaderUniforms; ++u)
            entry.uniforms.location[static_cast<size_t>(u)] =
                gl->getUniformLocation(id, shaderUniformNames[static_cast<size_t>(u)]);
    }
}

// Brings the GL objects in line with the editor size, scale and bit depth, and costs little when
// nothing changed; renderFrame therefore calls it for each frame it goes on to draw. Needs the
// context to be current.
void LoudnessOpenGLRenderer::updateRenderTargets()
{
    auto& context = editor.getOpenGLContext();
    const auto scale = context.getRenderingScale();
    // The cast drops fractions: an editor 1001 wide at scale 1.5 gives 1501 pixels. Sizes beyond
    // the driver's texture limit are cut to it, and the blit to the window stretches the smaller
    // picture. 16384 stands in when no limit was read.
    const int limit = maxTextureSize > 0 ? maxTextureSize : 16384;
    const int width = juce::jmin(limit, static_cast<int>(editorWidth.load() * scale));
    const int height = juce::jmin(limit, static_cast<int>(editorHeight.load() * scale));
    auto* manager = editor.getRenderBundle().lookAndFeelManager;

    // The settings mutex stays locked to the end of the method, as updateTextures is handed the
    // same global options further down.
    const std::lock_guard<std::mutex> settingsLock(PluginGlobalOptions::mutex());
    const int wanted = PluginGlobalOptions::get().renderBPP;
    const int bitDepth = wanted == 32 ? 32 : wanted == 16 ? 16 : 8;

    // A theme picture is kept per context, so each kind must have a non-null image for this one. A
    // single missing kind is enough to rebuild everything below.
    bool texturesPresent = manager != nullptr;
    if (manager != nullptr)
        for (int kind = 0; kind < numTextureKinds; ++kind)
        {
            const auto& images = manager->getTextureCache(kind).contextImages;
            const auto found = images.find(&context);
            texturesPresent = texturesPresent && found != images.end() && found->second != nullptr;
        }
    const bool upToDate = juce::OpenGLContext::getCurrentContext() == &context && texturesPresent &&
                          width == renderWidth && height == renderHeight && bitDepth == renderBitDepth &&
                          targets[0].frameBuffer != 0;
    // The order counts here: createRenderTargets sets renderWidth, and createTextureBuffer sizes
    // its rows by it. The cached image is made in editor units, not in render pixels. The theme
    // pictures are released before updateTextures runs below, and the refresh is asked for because
    // the old contents are gone.
    if (!upToDate)
    {
        batch.createBuffers(*gl);
        createRenderTargets(juce::jmax(1, width), juce::jmax(1, height), bitDepth);
        createTextureBuffer();
        cachedComponentImage = std::make_unique<juce::Image>(juce::OpenGLImageType().create(
            juce::Image::ARGB, juce::jmax(1, editorWidth.load()), juce::jmax(1, editorHeight.load()), true));
        if (manager != nullptr)
            manager->releaseTextures();
        postRefreshCommands();
    }
    if (manager != nullptr && manager->updateTextures(PluginGlobalOptions::get()))
        postRefreshCommands();
}

// Makes the two swapping targets and the composite target (index 2), each a texture with a frame
// buffer around it. The size and depth are stored first, so that the next updateRenderTargets
// finds them equal and leaves the targets alone.
void LoudnessOpenGLRenderer::createRenderTargets(int width, int height, int bitDepth)
{
    releaseRenderTargets();
    renderWidth = width;
    renderHeight = height;
    renderBitDepth = bitDepth;
    batch.setRenderSize(width, height);
    const auto background = backgroundColour();
    const auto formats = opengl_renderer::targetFormats(bitDepth);
    for (auto& target : targets)
    {
        for (const auto format : formats)
        {
            // On the second and third try these are the objects of the format that the driver just
            // refused; they are deleted before new ones are made. On the first try both names are
            // 0, as releaseRenderTargets reset them.
            if (target.texture != 0)
                glDeleteTextures(1, &target.texture);
            if (target.frameBuffer != 0)
                glDeleteFramebuffers(1, &target.frameBuffer);
            glGenTextures(1, &target.texture);
            glBindTexture(GL_TEXTURE_2D, target.texture);
            const GLenum pixelFormat =
                format == GL_RGB32F || format == GL_RGB16F || format == GL_RGB8 ? GL_RGB : GL_RGBA;
            // The null pointer only reserves storage, whose contents are undefined until the clear
            // after the loop. The feedback pass reads the other target as the previous picture, so
            // without that clear the first frame would mix in garbage.
            glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format), width, height, 0, pixelFormat,
                         bitDepth == 8 ? GL_UNSIGNED_BYTE : GL_FLOAT, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glGenFramebuffers(1, &target.frameBuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, target.frameBuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target.texture, 0);
            if (gl->isFrameBufferComplete(format))
            {
                renderTargetFormat = format;
                break;
            }
        }
        glViewport(0, 0, width, height);
        opengl_renderer::clearBound(background);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

void LoudnessOpenGLRenderer::releaseRenderTargets()
{
    for (auto& target : targets)
    {
        if (target.texture != 0)
            glDeleteTextures(1, &target.texture);
        if (target.frameBuffer != 0)
            glDeleteFramebuffers(1, &target.frameBuffer);
        // Back to zero names, so that a second release does nothing and updateRenderTargets sees
        // that the first target is missing.
        target = {};
    }
}

// Reserves the buffer the raster panels share, one row per panel and one 16-byte RGBA32F texel per
// bucket. At 1024 bytes per pixel of width there is room for 64 rows: a width of 1000 gives
// 1,024,000 bytes, or 64 rows of 16,000. The generation goes up because the new storage holds none
// of the rows uploaded before.
void LoudnessOpenGLRenderer::createTextureBuffer()
{
    releaseTextureBuffer();
    textureBuffer = gl->genBuffer();
    gl->bindBuffer(GL_TEXTURE_BUFFER, textureBuffer);
    gl->bufferData(GL_TEXTURE_BUFFER, static_cast<std::int64_t>(renderWidth) * 1024, nullptr);
    ++textureBufferGeneration;
    glGenTextures(1, &textureBufferTexture);
    glBindTexture(GL_TEXTURE_BUFFER, textureBufferTexture);
    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, textureBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    gl->bindBuffer(GL_TEXTURE_BUFFER, 0);
}

void LoudnessOpenGLRenderer::releaseTextureBuffer()
{
    if (textureBufferTexture != 0)
        glDeleteTextures(1, &textureBufferTexture);
    if (textureBuffer != 0)
        gl->deleteBuffer(textureBuffer);
    textureBuffer = textureBufferTexture = 0;
}

// The exchange posts a command only when its flag was still clear, so repeated calls add nothing
// to the queue while an earlier command is marked as pending.
void LoudnessOpenGLRenderer::postRefreshCommands()
{
    if (!editor.getCommandTarget().fullRefreshPending.exchange(true))
        editor.getCommandTarget().postEditorCommand(LoudnessOpenEditors::fullRefresh);
    if (!editor.getCommandTarget().valuesPending.exchange(true))
        editor.getCommandTarget().postEditorCommand(LoudnessOpenEditors::valuesChanged);
}

//==================================================================================================
void LoudnessOpenGLRenderer::renderFrame(const std::function<void()>& drawLayer)
{
    const juce::ScopedNoDenormals noDenormals;
    // Held for the whole frame, while the settings, renderer list and hud mutexes are taken and
    // given back inside it. Code that holds one of those and then asks for this one could deadlock
    // with the frame.
    const std::lock_guard<std::mutex> lock(editor.getInterfaceMutex());
    auto& context = editor.getOpenGLContext();
    const float scale = static_cast<float>(context.getRenderingScale());
    const int windowWidth = static_cast<int>(editorWidth.load() * scale);
    const int windowHeight = static_cast<int>(editorHeight.load() * scale);
    auto* manager = editor.getRenderBundle().lookAndFeelManager;

    if (!glUsable.load() || manager == nullptr)
    {
        clearWindow(glUsable.load() ? juce::Colours::black : backgroundColour(), windowWidth, windowHeight);
        ++framesCleared;
        return;
    }

    updateRenderTargets();

    // The buffers and attributes are set up against this vertex array; it is unbound again at the
    // end of the frame together with the buffers.
    gl->bindVertexArray(batch.getVertexArray());
    insideFrame = true;
    glDisable(GL_DEPTH_TEST);
    if (auto* params = editor.getRenderBundle().loudness; params != nullptr)
    {
        // The clamp keeps the sum with PROGRAM_DELTA_0 in renderFeedbackPass within the six delta
        // slots.
        const int deltaType = juce::jlimit(0, 5, params->getInt(PLUGIN_PARAM_INT_DELTA_FIELD_TYPE));
        const bool deltaOn =
            params->getBool(PLUGIN_PARAM_BOOL_DELTA_FIELD) || params->getBool(PLUGIN_PARAM_BOOL_VIBE_CHECK);
        const bool milkMode = params->getBool(PLUGIN_PARAM_BOOL_MILK_MODE);
        const bool panelOn = params->getFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1) > 0.0f;

        const auto imageOf = [&](int kind) -> const juce::Image*
        {
            const auto& images = manager->getTextureCache(kind).contextImages;
            const auto found = images.find(&context);
            return found != images.end() ? found->second.get() : nullptr;
        };
        // Capture runs render only the frames the capture asks for, always through the
        // composite, without a warm-up; between them the window shows the last composite.
        auto* capture = editor.getCapture();
        // Asked once and kept, so that the choice of branch and the read-back at the end rest on
        // the same answer.
        const bool captureRequested = capture != nullptr && capture->isFrameRequested();
        if (capture != nullptr)
            warmUp.store(1.0f);
        const unsigned int panelTexture = opengl_renderer::textureOf(imageOf(TEXTURE_PANEL));
        const unsigned int meterTexture = opengl_renderer::textureOf(imageOf(TEXTURE_METER));
        if (panelTexture == 0 || meterTexture == 0 ||
            opengl_renderer::textureOf(cachedComponentImage.get()) == 0)
        {
            manager->releaseTextures();
            clearWindow(backgroundColour(), windowWidth, windowHeight);
            ++framesCleared;
        }
        else if (capture != nullptr && !captureRequested)
        {
            clearWindow(backgroundColour(), windowWidth, windowHeight);
            blit(targets[2].frameBuffer, renderWidth, renderHeight, windowFrameBuffer(), windowWidth,
                 windowHeight);
        }
        else
        {
            // The theme pictures repeat (the raster programs wrap their meter coordinates).
            for (const auto texture : {panelTexture, meterTexture})
            {
                glBindTexture(GL_TEXTURE_2D, texture);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
                glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
            }
            glBindTexture(GL_TEXTURE_2D, 0);

            // No clear of the window: the blit below writes every pixel of it.
            const int other = 1 - currentTarget;
            // The order of the two passes decides what the feedback sees. In milk mode the content
            // is drawn over the previous picture first and goes through the feedback at once;
            // otherwise it is drawn on top of the feedback result and is first fed back in the
            // next frame.
            if (milkMode)
            {
                renderContentPass(targets[static_cast<size_t>(other)].frameBuffer, meterTexture,
                                  panelTexture);
                renderFeedbackPass(meterTexture, panelTexture, deltaOn, deltaType);
            }
            else
            {
                renderFeedbackPass(meterTexture, panelTexture, deltaOn, deltaType);
                renderContentPass(targets[static_cast<size_t>(currentTarget)].frameBuffer, meterTexture,
                                  panelTexture);
            }

            const auto& current = targets[static_cast<size_t>(currentTarget)];
            // The passes can go straight into the window when it is at least as large as the
            // render size, the depth is 8 bits and no capture runs. Otherwise they go to target 2
            // and are copied across, which also gives a capture a composite to read and to show
            // between its frames.
            const bool direct = capture == nullptr && renderWidth <= windowWidth &&
                                renderHeight <= windowHeight && renderBitDepth == 8;
            const unsigned int composeInto = direct ? windowFrameBuffer() : targets[2].frameBuffer;
            const int composeWidth = direct ? windowWidth : renderWidth;
            const int composeHeight = direct ? windowHeight : renderHeight;
            blit(current.frameBuffer, renderWidth, renderHeight, composeInto, composeWidth, composeHeight);
            if (panelOn)
                renderPanelPass(composeInto, composeWidth, composeHeight);
            renderThresholdPass(composeInto, composeWidth, composeHeight, meterTexture, panelTexture);
            renderCachedPass();
            renderOverlayPass(composeInto, composeWidth, composeHeight, drawLayer);
            if (!direct)
                blit(targets[2].frameBuffer, renderWidth, renderHeight, windowFrameBuffer(), windowWidth,
                     windowHeight);
            if (captureRequested && capture->wantsComposite())
                readCaptureComposite();

            // Swaps only after the passes are done, because they find their source and destination
            // through currentTarget. The warm-up grows by 0.05 per drawn frame and stops at 1, so
            // from 0 it takes about twenty frames.
            currentTarget = other;
            warmUp.store(juce::jmin(warmUp.load() + 0.05f, 1.0f));
            ++framesRendered;
        }
    }

    gl->bindBuffer(GL_ARRAY_BUFFER, 0);
    gl->bindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    gl->bindVertexArray(0);
    insideFrame = false;
}

void LoudnessOpenGLRenderer::clearWindow(juce::Colour colour, int width, int height)
{
    bindTarget(windowFrameBuffer(), width, height);
    opengl_renderer::clearBound(colour);
}

// Sets the viewport along with the frame buffer, because the viewport is context state and does
// not follow the binding; a pass after one of another size would otherwise draw to the wrong
// extent.
void LoudnessOpenGLRenderer::bindTarget(unsigned int frameBuffer, int width, int height)
{
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, width, height);
}

// Copies colour only and stretches with linear filtering where the sizes differ. The window is
// bound afterwards, so each pass that follows must bind its own target.
void LoudnessOpenGLRenderer::blit(unsigned int fromFrameBuffer, int fromWidth, int fromHeight,
                                  unsigned int toFrameBuffer, int toWidth, int toHeight)
{
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fromFrameBuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, toFrameBuffer);
    glBlitFramebuffer(0, 0, fromWidth, fromHeight, 0, 0, toWidth, toHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Target 2 holds the composite here, since a running capture rules out drawing straight into the
// window. Rows of four-byte BGRA pixels meet the alignment of 4 without padding, so the
// destination needs width x height x 4 bytes.
void LoudnessOpenGLRenderer::readCaptureComposite()
{
    // Read from the composite target, not the window: the capture window lies off-screen,
    // where the window's pixels are undefined.
    editor.getCapture()->readComposite(renderWidth, renderHeight,
                                       [this](void* pixels)
                                       {
                                           glBindFramebuffer(GL_READ_FRAMEBUFFER, targets[2].frameBuffer);
                                           glPixelStorei(GL_PACK_ALIGNMENT, 4);
                                           glReadPixels(0, 0, renderWidth, renderHeight, GL_BGRA,
                                                        GL_UNSIGNED_BYTE, pixels);
                                           glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
                                       });
}

// The window's frame buffer is not number 0 on every platform, so the context is asked instead of
// binding 0.
unsigned int LoudnessOpenGLRenderer::windowFrameBuffer() const
{
    return editor.getOpenGLContext().getFrameBufferID();
}

juce::Colour LoudnessOpenGLRenderer::backgroundColour() const
{
    return editor.getRenderBundle().lookAndFeelManager != nullptr
               ? editor.getRenderBundle().lookAndFeelManager->getColour(
                     LoudnessLookAndFeelManager::ROLE_NORMAL)
               : juce::Colours::black;
}

// False means the slot has no program; callers then skip their uniforms and draw calls, as these
// would reach whichever program was in use before.
bool LoudnessOpenGLRenderer::useProgram(int slot)
{
    auto* program = getProgram(slot);
    if (program == nullptr)
        return false;
    program->use();
    return true;
}

// Expects the slot's program to be in use and its uniforms set. The vertex array is bound again
// here because drawing in between may have left another one bound.
void LoudnessOpenGLRenderer::drawFullScreen(int slot)
{
    gl->bindVertexArray(batch.getVertexArray());
    batch.resetQuads(true);
    batch.flushQuads(*gl, getAttributes(slot));
}

//==================================================================================================
void LoudnessOpenGLRenderer::renderContentPass(unsigned int frameBuffer, unsigned int meterTexture,
                                               unsigned int panelTexture)
{
    bindTarget(frameBuffer, renderWidth, renderHeight);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, meterTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, panelTexture);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_BUFFER, textureBufferTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Rows are handed out anew in each pass, in the order of the renderPanel calls. A panel that
    // draws without an upload finds its earlier data only if it gets the same row again.
    panelRow = 0;
    {
        const std::lock_guard<std::mutex> lock(editor.getRendererListMutex());
        for (auto* renderer : editor.getRenderers())
        {
            // Inside the loop, since the renderer before may have left a different vertex array
            // bound.
            gl->bindVertexArray(batch.getVertexArray());
            renderer->render(meterTexture, textureBufferTexture);
        }
    }
    // Comes after the loop, when it is settled which graphs were drawn; calling it earlier would
    // release buffers that a later renderer is about to use.
    historyBars.endFrame(*gl);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Writes the current target from the texture of the other one. They have to be different targets,
// as sampling a texture while drawing into it is undefined in OpenGL. Blending is off, so the
// result replaces what the target held.
void LoudnessOpenGLRenderer::renderFeedbackPass(unsigned int meterTexture, unsigned int panelTexture,
                                                bool deltaOn, int deltaType)
{
    const int slot = deltaOn ? PROGRAM_DELTA_0 + deltaType : PROGRAM_NODELTA;
    bindTarget(targets[static_cast<size_t>(currentTarget)].frameBuffer, renderWidth, renderHeight);
    opengl_renderer::bindTextures(targets[static_cast<size_t>(1 - currentTarget)].texture, panelTexture,
                                  meterTexture);
    glDisable(GL_BLEND);
    if (useProgram(slot))
    {
        setCommonUniforms(getUniforms(slot), static_cast<float>(renderWidth),
                          static_cast<float>(renderHeight), false, 0.0f, 0.0f);
        drawFullScreen(slot);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Finds the inner part of the hud that the panel pass can leave out, in y-up pixels. The hud is
// given y-down, hence the subtraction from the height. With resolution 800 x 600, hud (100, 50,
// 400, 300) and theme (400, 300), ex and ey are 4 and the hole runs from x 105 to 495 and from y
// 255 to 545.
juce::Rectangle<int> LoudnessOpenGLRenderer::panelPassHole(const CommonUniformValues& values)
{
    const auto& resolution = values[ShaderUniform::resolution];
    const auto& hud = values[ShaderUniform::hud];
    const auto& theme = values[ShaderUniform::themeParam];
    const auto& panel = values[ShaderUniform::panelParam];
    // An empty hole makes the caller draw the full screen. This also keeps zero theme values out
    // of the divisions below.
    if (hud[2] <= 0.0f || hud[3] <= 0.0f || theme[0] <= 0.0f || theme[1] <= 0.0f || panel[0] < 0.0f)
        return {};
    const float ex = 2.0f * resolution[0] / theme[0], ey = 2.0f * resolution[1] / theme[1];
    // Rounds inwards and gives up one more pixel on each side, so the hole errs on the small side
    // and the edge of the frame is still drawn.
    const int left = static_cast<int>(std::ceil(hud[0] + ex)) + 1;
    const int right = static_cast<int>(std::floor(hud[0] + hud[2] - ex)) - 1;
    const int bottom = static_cast<int>(std::ceil(resolution[1] - (hud[1] + hud[3]) + ey)) + 1;
    const int top = static_cast<int>(std::floor(resolution[1] - hud[1] - ey)) - 1;
    if (right <= left || top <= bottom)
        return {};
    return juce::Rectangle<int>::leftTopRightBottom(left, bottom, right, top);
}

// Draws over what the target already holds. When the hole is empty one full-screen quad is used,
// otherwise the rectangles that remain around it, so the program does not run for pixels it would
// leave transparent.
void LoudnessOpenGLRenderer::renderPanelPass(unsigned int frameBuffer, int width, int height)
{
    bindTarget(frameBuffer, width, height);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (useProgram(PROGRAM_PANEL))
    {
        const auto values =
            computeCommonUniforms(static_cast<float>(width), static_cast<float>(height), false, 0.0f, 0.0f);
        applyCommonUniforms(*gl, getUniforms(PROGRAM_PANEL), values);
        // The program leaves the inner hud transparent: only the frame around it is drawn.
        const auto hole =
            width == renderWidth && height == renderHeight ? panelPassHole(values) : juce::Rectangle<int>();
        gl->bindVertexArray(batch.getVertexArray());
        if (hole.isEmpty())
            batch.resetQuads(true);
        else
        {
            batch.resetQuads(false);
            // Taking one rectangle out of another leaves at most four parts, and they do not
            // overlap; overlapping parts would blend the frame twice.
            juce::RectangleList<int> parts(juce::Rectangle<int>(width, height));
            parts.subtract(hole);
            for (const auto& part : parts)
                batch.addQuad(part.toFloat(), juce::Colours::white, 0.0f, 0.0f, 0.0f);
        }
        batch.flushQuads(*gl, getAttributes(PROGRAM_PANEL));
    }
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Collects the quads of the renderers in one batch and draws them with a single flush.
// prepareRender has to run between the reset and the flush, because quads added earlier are
// dropped and later ones miss this draw.
void LoudnessOpenGLRenderer::renderThresholdPass(unsigned int frameBuffer, int width, int height,
                                                 unsigned int meterTexture, unsigned int panelTexture)
{
    bindTarget(frameBuffer, width, height);
    opengl_renderer::bindTextures(meterTexture, panelTexture, meterTexture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    if (useProgram(PROGRAM_THRESHOLD))
    {
        setCommonUniforms(getUniforms(PROGRAM_THRESHOLD), static_cast<float>(width),
                          static_cast<float>(height), false, 0.0f, 0.0f);
        gl->bindVertexArray(batch.getVertexArray());
        batch.resetQuads(false);
        const std::lock_guard<std::mutex> lock(editor.getRendererListMutex());
        for (auto* renderer : editor.getRenderers())
            renderer->prepareRender();
        // Selected again in case a renderer switched programs or vertex arrays in prepareRender;
        // the flush draws with whatever is bound at that moment.
        useProgram(PROGRAM_THRESHOLD);
        gl->bindVertexArray(batch.getVertexArray());
        batch.flushQuads(*gl, getAttributes(PROGRAM_THRESHOLD));
    }
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Fills the cached image that renderOverlayPass then lays over the frame. It is cleared to
// transparent first, so that the drawings of the last frame do not remain underneath.
void LoudnessOpenGLRenderer::renderCachedPass()
{
    if (cachedComponentImage == nullptr)
        return;
    if (auto* frameBuffer = juce::OpenGLImageType::getFrameBufferFrom(*cachedComponentImage))
        frameBuffer->clear(juce::Colours::transparentBlack);
    {
        // The block ends the life of the graphics context before the window is bound again,
        // because JUCE still issues GL calls of its own when the context is destroyed.
        const auto graphics = cachedComponentImage->createLowLevelContext();
        const std::lock_guard<std::mutex> lock(editor.getRendererListMutex());
        for (auto* renderer : editor.getRenderers())
            renderer->renderCached(*graphics);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
    glDisable(GL_BLEND);
}

// Lays the cached image over the composite and then runs the caller's layer drawing into the same
// target. The blend factors are those for premultiplied colours, which JUCE images hold;
// multiplying by alpha once more would darken soft edges.
void LoudnessOpenGLRenderer::renderOverlayPass(unsigned int frameBuffer, int width, int height,
                                               const std::function<void()>& layer)
{
    bindTarget(frameBuffer, width, height);
    const auto cached = opengl_renderer::textureOf(cachedComponentImage.get());
    opengl_renderer::bindTextures(cached, cached, cached);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    if (useProgram(PROGRAM_OVERLAY))
    {
        setCommonUniforms(getUniforms(PROGRAM_OVERLAY), static_cast<float>(width), static_cast<float>(height),
                          false, 0.0f, 0.0f);
        drawFullScreen(PROGRAM_OVERLAY);
    }
    if (layer)
    {
        // Bound again because the callback takes its target and size from GL state:
        // drawComponentLayer reads the viewport that is set here.
        bindTarget(frameBuffer, width, height);
        layer();
    }
    glDisable(GL_BLEND);
    glBindFramebuffer(GL_FRAMEBUFFER, windowFrameBuffer());
}

// Draws the latest painted component layer over the bound target, in the size of the current
// viewport. Does nothing until a first layer has been painted.
void LoudnessOpenGLRenderer::drawComponentLayer()
{
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const int width = viewport[2], height = viewport[3];
    juce::Image image;
    std::uint64_t generation = 0;
    {
        // The lock covers only taking a reference to the image and its number. The reference keeps
        // the pixels alive if paintComponentLayer replaces layerImage during the upload, so
        // painting never waits for the GPU copy.
        const std::lock_guard<std::mutex> lock(layerMutex);
        image = layerImage;
        generation = layerGeneration;
    }
    if (!image.isValid() || !useProgram(PROGRAM_OVERLAY))
        return;
    if (layerTexture == 0)
        glGenTextures(1, &layerTexture);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, layerTexture);
    // An unchanged layer is drawn from the texture already there. The number starts from 0 again
    // after releaseAll, so a renewed context uploads the kept image without a new paint.
    if (generation != layerUploaded)
    {
        const juce::Image::BitmapData pixels(image, juce::Image::BitmapData::readOnly);
        // The row length is counted in pixels, not bytes: a stride of 4096 bytes with 4 bytes per
        // pixel gives 1024, even if the image is only 1000 wide. It goes back to 0 after the
        // upload, as it would skew later uploads of other widths.
        glPixelStorei(GL_UNPACK_ROW_LENGTH, pixels.lineStride / pixels.pixelStride);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, image.getWidth(), image.getHeight(), 0, GL_BGRA,
                     GL_UNSIGNED_BYTE, pixels.data);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        layerUploaded = generation;
        layerTextureWidth = image.getWidth();
        layerTextureHeight = image.getHeight();
    }
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    setCommonUniforms(getUniforms(PROGRAM_OVERLAY), static_cast<float>(width), static_cast<float>(height),
                      false, 0.0f, 0.0f);
    drawFullScreen(PROGRAM_OVERLAY);
}

//==================================================================================================
void LoudnessOpenGLRenderer::openGLContextClosing()
{
    if (editor.getRenderBundle().lookAndFeelManager != nullptr)
        editor.getRenderBundle().lookAndFeelManager->releaseTextures();
    const std::lock_guard<std::mutex> lock(editor.getRendererListMutex());
    for (auto* renderer : editor.getRenderers())
        renderer->releaseCache();
    releaseAll();
}

// Leaves names and sizes at 0 so that it can run twice, and so that updateRenderTargets finds a
// mismatch and builds everything again for a new context. The layer image is kept, as it lives in
// ordinary memory.
void LoudnessOpenGLRenderer::releaseAll()
{
    cachedComponentImage.reset();
    releaseRenderTargets();
    releaseTextureBuffer();
    batch.releaseBuffers(*gl);
    historyBars.release(*gl);
    if (layerTexture != 0)
        glDeleteTextures(1, &layerTexture);
    layerTexture = 0;
    layerUploaded = 0;
    for (auto& entry : programs)
        entry = {};
    renderWidth = renderHeight = renderBitDepth = 0;
}

//==================================================================================================
void LoudnessOpenGLRenderer::resetQuads(bool fullScreen)
{
    batch.resetQuads(fullScreen);
}

void LoudnessOpenGLRenderer::addVertex(float x, float y, juce::Colour colour, float u, float v,
                                       std::optional<juce::Rectangle<float>> rect, float textureRow,
                                       float bucketCount, float bucketOffset)
{
    batch.addVertex(x, y, colour, u, v, rect, textureRow, bucketCount, bucketOffset);
}

void LoudnessOpenGLRenderer::addQuad(juce::Rectangle<float> rect, juce::Colour colour, float textureRow,
                                     float bucketCount, float bucketOffset)
{
    batch.addQuad(rect, colour, textureRow, bucketCount, bucketOffset);
}

void LoudnessOpenGLRenderer::flushQuads(const ShaderAttributes& attributes)
{
    batch.flushQuads(*gl, attributes);
}

// Gathers the inputs that the programs share into one set of values. Sizes are raised to at least
// 1, so that no zero size is handed on. Without a manager or loudness data the matching inputs
// keep their defaults.
CommonUniformValues LoudnessOpenGLRenderer::computeCommonUniforms(float width, float height, bool fillOff,
                                                                  float themeZ, float themeW) const
{
    CommonUniformInputs in;
    in.width = juce::jmax(1.0f, width);
    in.height = juce::jmax(1.0f, height);
    in.renderWidth = static_cast<float>(juce::jmax(1, renderWidth));
    in.renderHeight = static_cast<float>(juce::jmax(1, renderHeight));
    in.editorWidth = static_cast<float>(juce::jmax(1, editorWidth.load()));
    in.editorHeight = static_cast<float>(juce::jmax(1, editorHeight.load()));
    in.mouseX = mouseX.load();
    in.mouseY = mouseY.load();
    in.fillOff = fillOff;
    in.themeZ = themeZ;
    in.themeW = themeW;
    {
        // Hud and centre are copied under one lock, so that neither is read half written by setHud
        // or setCentre.
        const std::lock_guard<std::mutex> lock(hudMutex);
        in.hud = {hud.getX(), hud.getY(), hud.getWidth(), hud.getHeight()};
        in.centre = {centre.x, centre.y};
    }
    in.warmUp = warmUp.load();
    if (auto* manager = editor.getRenderBundle().lookAndFeelManager)
    {
        const auto colours = manager->getColours();
        in.colours = {colours[0], colours[1], colours[2], colours[3]};
    }
    if (auto* params = editor.getRenderBundle().loudness)
    {
        in.timeMs = params->getTimeMs();
        in.readParameters(*params);
    }
    return CommonUniformValues::compute(in);
}

void LoudnessOpenGLRenderer::setCommonUniforms(const ShaderUniforms& uniforms, float width, float height,
                                               bool fillOff, float themeZ, float themeW)
{
    applyCommonUniforms(*gl, uniforms, computeCommonUniforms(width, height, fillOff, themeZ, themeW));
}

// Called by renderers from within render: writes the panel's buckets to its row of the shared
// buffer and draws one quad that carries the row number. Without an upload the row's existing
// contents are drawn.
void LoudnessOpenGLRenderer::renderPanel(const RasterPanelSpec& panelSpec)
{
    // Returns before a row is taken, so the panels after this one get the same rows as if it had
    // not been called.
    if (panelSpec.upload && panelSpec.data == nullptr)
        return;
    const int row = panelRow++;
    // Each panel owns one row of the buffer: further panels and longer rows have no room.
    if (row >= textureBufferRows)
        return;
    // Longer data is cut to the row length, as it would otherwise run into the next panel's row.
    const int buckets = juce::jlimit(0, juce::jmax(0, renderWidth), static_cast<int>(panelSpec.bucketCount));
    if (panelSpec.upload && buckets > 0)
    {
        gl->bindBuffer(GL_TEXTURE_BUFFER, textureBuffer);
        // Offsets are in bytes at 16 per texel: row 2 at a width of 1000 starts at byte 32,000.
        gl->bufferSubData(GL_TEXTURE_BUFFER, static_cast<std::int64_t>(row) * renderWidth * 16,
                          static_cast<std::int64_t>(buckets) * 16, panelSpec.data);
        gl->bindBuffer(GL_TEXTURE_BUFFER, 0);
    }
    // The four raster slots in order are not mirrored, not mirrored and rotated, mirrored,
    // mirrored and rotated. A mirrored, rotated panel thus takes PROGRAM_RASTER_0 + 3.
    const int slot = PROGRAM_RASTER_0 + (panelSpec.meterNotMirrored ? 0 : 2) + (panelSpec.rotated ? 1 : 0);
    if (!useProgram(slot))
        return;
    const auto& uniforms = getUniforms(slot);
    const bool barMode = editor.getRenderBundle().loudness != nullptr &&
                         editor.getRenderBundle().loudness->getBool(PLUGIN_PARAM_BOOL_BAR_MODE);
    setCommonUniforms(uniforms, static_cast<float>(renderWidth), static_cast<float>(renderHeight),
                      panelSpec.fillOff, barMode ? 1.0f : 0.0f, panelSpec.dotted ? 1.0f : 0.0f);
    const auto setRect = [&](ShaderUniform u, const PanelRect& r)
    {
        if (uniforms.has(u))
            gl->uniform4f(uniforms.get(u), r.x, r.y, r.width, r.height);
    };
    setRect(ShaderUniform::rectOverscan, panelSpec.overscan);
    setRect(ShaderUniform::rectInner, panelSpec.inner);
    // A panel without an outer rectangle uses its inner one in that place, so the program does not
    // get an empty rectangle.
    setRect(ShaderUniform::rectOuter, panelSpec.outer.width > 0.0f && panelSpec.outer.height > 0.0f
                                          ? panelSpec.outer
                                          : panelSpec.inner);
    if (uniforms.has(ShaderUniform::bandBounds))
        gl->uniform4f(uniforms.get(ShaderUniform::bandBounds), panelSpec.bandLower, panelSpec.bandUpper,
                      panelSpec.bandOn ? 1.0f : 0.0f, 0.0f);
    if (uniforms.has(ShaderUniform::bandColor))
    {
        // With the band off the colour is 0, fully transparent, whatever the panel asks for.
        const juce::Colour band(panelSpec.bandOn ? panelSpec.bandColour : 0u);
        gl->uniform4f(uniforms.get(ShaderUniform::bandColor), band.getFloatRed(), band.getFloatGreen(),
                      band.getFloatBlue(), band.getFloatAlpha());
    }
    batch.resetQuads(false);
    batch.addQuad(
        {panelSpec.overscan.x, panelSpec.overscan.y, panelSpec.overscan.width, panelSpec.overscan.height},
        juce::Colour(panelSpec.colour), static_cast<float>(row), static_cast<float>(buckets),
        panelSpec.bucketOffset);
    batch.flushQuads(*gl, getAttributes(slot));
}

// Draws one graph into the bound target. The check for the program comes first, so that nothing is
// uploaded for a graph that cannot be drawn.
void LoudnessOpenGLRenderer::drawHistoryBars(const HistoryBarsSpec& spec)
{
    if (getProgram(PROGRAM_HISTORY) == nullptr)
        return;
    // The columns go on the texture unit the program samples (0); the frame's own texture
    // buffer is bound there again afterwards.
    GLint previous = 0;
    // The binding query answers for the active unit, so unit 0 has to be selected before it.
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_BUFFER, &previous);
    const auto texture = historyBars.prepare(*gl, spec);
    // Both early ends put the earlier buffer back, since prepare may have changed the binding and
    // the raster panels drawn next sample it.
    if (texture == 0 || !useProgram(PROGRAM_HISTORY))
    {
        glBindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(previous));
        return;
    }
    const auto& uniforms = getUniforms(PROGRAM_HISTORY);
    setCommonUniforms(uniforms, static_cast<float>(renderWidth), static_cast<float>(renderHeight), false,
                      0.0f, 0.0f);
    const auto set = [&](ShaderUniform u, float x, float y, float z, float w)
    {
        if (uniforms.has(u))
            gl->uniform4f(uniforms.get(u), x, y, z, w);
    };
    const juce::Colour colour(spec.colour);
    set(ShaderUniform::rectInner, spec.area.x, spec.area.y, spec.area.width, spec.area.height);
    set(ShaderUniform::historyTime, spec.timeStart, spec.columnWidth, spec.horizontal ? 1.0f : 0.0f, 0.0f);
    set(ShaderUniform::historyValue, spec.valueLow, spec.valueHigh, 0.0f, 0.0f);
    set(ShaderUniform::historyColor, colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
        colour.getFloatAlpha());
    // Bound only now, right before the draw. The restore after it has to be kept on each path, or
    // the next raster panel would read history columns as its buckets.
    glBindTexture(GL_TEXTURE_BUFFER, texture);
    historyBars.draw(*gl, getAttributes(PROGRAM_HISTORY), spec.columnCount);
    glBindTexture(GL_TEXTURE_BUFFER, static_cast<GLuint>(previous));
}

//==================================================================================================
unsigned int LoudnessOpenGLRenderer::getRenderTargetFrameBuffer(int index) const noexcept
{
    return index >= 0 && index < numRenderTargets ? targets[static_cast<size_t>(index)].frameBuffer : 0u;
}

unsigned int LoudnessOpenGLRenderer::getRenderTargetTexture(int index) const noexcept
{
    return index >= 0 && index < numRenderTargets ? targets[static_cast<size_t>(index)].texture : 0u;
}

// Null both for a slot out of range and for one whose build failed. getAttributes and getUniforms
// clamp the slot instead, so their result has a meaning only once a program was found here.
juce::OpenGLShaderProgram* LoudnessOpenGLRenderer::getProgram(int slot) const noexcept
{
    return slot >= 0 && slot < numPrograms ? programs[static_cast<size_t>(slot)].program.get() : nullptr;
}

const ShaderAttributes& LoudnessOpenGLRenderer::getAttributes(int slot) const noexcept
{
    return programs[static_cast<size_t>(juce::jlimit(0, numPrograms - 1, slot))].attributes;
}

const ShaderUniforms& LoudnessOpenGLRenderer::getUniforms(int slot) const noexcept
{
    return programs[static_cast<size_t>(juce::jlimit(0, numPrograms - 1, slot))].uniforms;
}

void LoudnessOpenGLRenderer::setHud(juce::Rectangle<float> hudInRenderPixels)
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    hud = hudInRenderPixels;
}

void LoudnessOpenGLRenderer::setCentre(juce::Point<float> centreInRenderPixels)
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    centre = centreInRenderPixels;
}

juce::Rectangle<float> LoudnessOpenGLRenderer::getHud() const
{
    const std::lock_guard<std::mutex> lock(hudMutex);
    return hud;
}

//==================================================================================================
void LoudnessOpenGLRenderer::setEditorSize(int width, int height)
{
    editorWidth.store(juce::jmax(1, width));
    editorHeight.store(juce::jmax(1, height));
    triggerAsyncUpdate();
}

// Moves the watcher from the old content to the new; null just detaches. JUCE owns the installed
// watcher and deletes it when it is replaced, hence the plain new. The caller has to detach before
// the watched component is destroyed, as a bare pointer to it is kept.
void LoudnessOpenGLRenderer::watchComponentLayer(juce::Component* content)
{
    if (watched != nullptr)
        watched->setCachedComponentImage(nullptr);
    watched = content;
    layerPainted = {};
    if (watched != nullptr)
    {
        watched->setCachedComponentImage(new LayerWatcher(*this));
        layerDirtyAll = true;
        triggerAsyncUpdate();
    }
}

// Paints at once, without the wait between paints, if a paint is queued or held back by the timer.
// The pending update is cancelled first, or the same layer would be painted again from the message
// queue.
void LoudnessOpenGLRenderer::paintPendingComponentLayer()
{
    if (isUpdatePending() || layerTimer.isTimerRunning())
    {
        cancelPendingUpdate();
        paintComponentLayer();
    }
}

juce::Image LoudnessOpenGLRenderer::getComponentLayer() const
{
    const std::lock_guard<std::mutex> lock(layerMutex);
    return layerImage;
}

// Paints the watched content into layerPainted and hands a copy to the render thread. The image
// has the size of the whole render component, with the content placed at its own position in it.
void LoudnessOpenGLRenderer::paintComponentLayer()
{
    // A running timer belongs to the paint that happens now; left running it would cause a second
    // one.
    layerTimer.stopTimer();
    if (watched == nullptr)
        return;
    const double startMs = juce::Time::getMillisecondCounterHiRes();
    const float scale =
        static_cast<float>(renderScaleFor(editor.getOpenGLContext(), editor.getRenderComponent()));
    const int width =
        juce::jmax(1, juce::roundToInt(static_cast<float>(editor.getRenderComponent().getWidth()) * scale));
    const int height =
        juce::jmax(1, juce::roundToInt(static_cast<float>(editor.getRenderComponent().getHeight()) * scale));
    const auto origin = watched->getPosition();
    // Moves, scales, then flips. With origin (0, 20), scale 2 and height 600, the content point
    // (10, 30) becomes (10, 50), then (20, 100), then (20, 500).
    const auto toImage =
        juce::AffineTransform::translation(static_cast<float>(origin.x), static_cast<float>(origin.y))
            .scaled(scale)
            .followedBy(juce::AffineTransform::verticalFlip(static_cast<float>(height)));

    // A repaint of part of the content paints that part again over the previous layer; a new
    // size, scale or position, or a repaint of everything, paints the whole layer.
    const bool whole = layerDirtyAll || !layerPainted.isValid() || layerPainted.getWidth() != width ||
                       layerPainted.getHeight() != height || layerScale != scale || layerOrigin != origin;
    juce::RectangleList<int> areas;
    if (!whole)
    {
        // Rounds outwards and adds a pixel for smoothed edges. At scale 1.5, origin 0 and height
        // 300, the area (10, 30, 5, 5) maps to x 15 to 22.5 and y 247.5 to 255, which becomes x 14
        // to 24 and y 246 to 256.
        for (const auto& area : layerDirty)
            areas.addWithoutMerging(
                area.toFloat().transformedBy(toImage).getSmallestIntegerContainer().expanded(1));
        areas.clipTo(layerPainted.getBounds());
        // The repaints lie wholly outside the image, so the layer stays as it is and no frame is
        // asked for.
        if (areas.isEmpty())
        {
            layerDirty.clear();
            return;
        }
    }
    // Emptied before the painting, so that a repaint requested by a component while it paints is
    // kept for the next layer.
    layerDirty.clear();
    layerDirtyAll = false;
    if (whole)
    {
        layerPainted = juce::Image(juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
        layerScale = scale;
        layerOrigin = origin;
    }
    else
    {
        // Back to transparent first: translucent parts painted over their earlier selves would
        // grow more opaque with each repaint.
        for (const auto& area : areas)
            layerPainted.clear(area);
    }
    {
        // Painted upside down, so that its first row is the bottom row of the GL texture.
        juce::Graphics g(layerPainted);
        // The clip is set before the transform because the areas are already in image pixels.
        if (!whole)
            g.reduceClipRegion(areas);
        g.addTransform(toImage);
        // Paints the component and its children directly rather than through the installed
        // watcher, whose paint draws nothing.
        watched->paintEntireComponent(g, true);
    }
    // The render thread reads its own copy, so the next partial paint never changes pixels
    // while they are uploaded.
    auto handedOver = layerPainted.createCopy();
    {
        const std::lock_guard<std::mutex> lock(layerMutex);
        layerImage = std::move(handedOver);
        ++layerGeneration;
    }
    const double endMs = juce::Time::getMillisecondCounterHiRes();
    // A paint of 6 ms keeps the next one away for 6 ms, one of 50 ms for only 20 ms.
    layerPaintAllowedMs = endMs + juce::jmin(endMs - startMs, opengl_renderer::kLayerPaintGapMs);
    requestFrame();
}

void LoudnessOpenGLRenderer::requestFrame()
{
    // isShowing is false for a hidden editor, one in a hidden window and a minimised window.
    if (editor.getRenderComponent().isShowing())
        editor.getOpenGLContext().triggerRepaint();
}

// Runs once the queued repaints are due. If it is too early the timer takes over; one that already
// runs is left alone, so a stream of repaints cannot keep pushing the paint back. The wait is
// rounded up, as a shorter one would end before painting is allowed.
void LoudnessOpenGLRenderer::handleAsyncUpdate()
{
    const double nowMs = juce::Time::getMillisecondCounterHiRes();
    if (nowMs < layerPaintAllowedMs)
    {
        if (!layerTimer.isTimerRunning())
            layerTimer.startTimer(juce::jmax(1, static_cast<int>(std::ceil(layerPaintAllowedMs - nowMs))));
        return;
    }
    paintComponentLayer();
}

// Events may come from a nested child, so the position is converted to the render component's
// coordinates. The two halves are stored separately, in editor units rather than render pixels.
void LoudnessOpenGLRenderer::mouseMove(const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo(&editor.getRenderComponent()).position;
    mouseX.store(position.x);
    mouseY.store(position.y);
}

// JUCE sends drags instead of moves while a button is held, so without this the position would
// freeze during a drag.
void LoudnessOpenGLRenderer::mouseDrag(const juce::MouseEvent& e)
{
    mouseMove(e);
}
} // namespace ryx
