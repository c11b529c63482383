#pragma once

// The editor's OpenGL frame: context checks, the sixteen shader programs, the render targets and
// the panel texture buffer, the six passes of a frame, the quad batch and the history bar graphs
// that renderers draw with, plus the component layer that the message thread paints and the frame draws on
// top, and the clock that asks for a frame at the display's rate while the editor shows.

#include <ryx_loudness/renderer/LoudnessCommonUniforms.h>
#include <ryx_loudness/renderer/LoudnessGL.h>
#include <ryx_loudness/renderer/LoudnessHistoryBars.h>
#include <ryx_loudness/renderer/LoudnessQuadBatch.h>
#include <ryx_loudness/renderer/LoudnessRenderHost.h>

#include <juce_opengl/juce_opengl.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace ryx
{
/** Owned by the editor. Unless a member says otherwise it runs on the render thread, inside a
    frame or in the context's creation and closing callbacks. */
class LoudnessOpenGLRenderer : private juce::AsyncUpdater, private juce::MouseListener
{
public:
    /** Program slots, in the order they are built. */
    enum Program : int
    {
        PROGRAM_DELTA_0 = 0,  // .. 5: the feedback programs by "deltaFieldType"
        PROGRAM_RASTER_0 = 6, // .. 9: the raster programs
        PROGRAM_NODELTA = 10,
        PROGRAM_NULL = 11,
        PROGRAM_THRESHOLD = 12,
        PROGRAM_OVERLAY = 13,
        PROGRAM_PANEL = 14,
        PROGRAM_HISTORY = 15,
        numPrograms = 16
    };
    /** Rows of render-width RGBA float texels in the panel texture buffer. */
    static constexpr int textureBufferRows = 64;
    static constexpr int numRenderTargets = 3;

    explicit LoudnessOpenGLRenderer(LoudnessRenderHost& owner);
    ~LoudnessOpenGLRenderer() override;

    LoudnessOpenGLRenderer(const LoudnessOpenGLRenderer&) = delete;
    LoudnessOpenGLRenderer& operator=(const LoudnessOpenGLRenderer&) = delete;

    /** Replaces the GL layer (tests inject one that reports another context). Before the
        context is attached. */
    void setGL(std::unique_ptr<LoudnessGL> gl);

    //==============================================================================================
    // The context's life (render thread)
    /** Reads the context's version and entry points; when usable builds the programs and the
        render targets. */
    void newOpenGLContextCreated();
    /** One frame; `drawComponentLayer` draws the editor's component layer (at the end of the
        overlay pass). */
    void renderFrame(const std::function<void()>& drawComponentLayer);
    /** Releases every GPU object, the renderers' caches and the theme textures of the context. */
    void openGLContextClosing();
    /** Builds the sixteen programs from the engine's "shaders" document; a program that fails to
        compile or link leaves its slot empty. */
    void buildShaderPrograms();
    /** The same from a given document (the object under "shaders"). */
    void buildShaderPrograms(const juce::var& document);
    /** Brings the render targets, the texture buffer, the batch buffers and the cached
        component image up to date with the editor's size, the render scale and "renderBPP". */
    void updateRenderTargets();
    /** Draws the component layer the message thread painted last (nothing before it painted)
        over the bound target, across its whole viewport. */
    void drawComponentLayer();

    //==============================================================================================
    // What renderers draw with (render thread, inside `render` or `prepareRender`)
    void resetQuads(bool fullScreen);
    void addVertex(float x, float y, juce::Colour colour, float u, float v,
                   std::optional<juce::Rectangle<float>> rect, float textureRow, float bucketCount,
                   float bucketOffset);
    void addQuad(juce::Rectangle<float> rect, juce::Colour colour, float textureRow, float bucketCount,
                 float bucketOffset);
    void flushQuads(const ShaderAttributes& attributes);
    /** Sets the common uniforms the program has, for a target of `width` x `height`. */
    void setCommonUniforms(const ShaderUniforms& uniforms, float width, float height, bool fillOff,
                           float themeZ, float themeW);
    /** The common uniform values setCommonUniforms would set now (no context needed). */
    CommonUniformValues computeCommonUniforms(float width, float height, bool fillOff, float themeZ,
                                              float themeW) const;
    /** Draws one panel through a raster program. A panel beyond the buffer's 64 rows is not
        drawn; bucket counts above the render width are cut to it. */
    void renderPanel(const RasterPanelSpec& panelSpec);
    /** Draws one history bar graph with the history program from the graph's column buffer,
        uploading the columns only when the spec says they changed or the graph has no buffer.
        Inside the frame's content pass, whose end releases the buffers of the graphs it did not
        draw. */
    void drawHistoryBars(const HistoryBarsSpec& spec);
    /** The pixels (fragment coordinates, y up) where the panel program gives alpha 0 for these
        uniforms, which blending leaves unchanged, so the panel pass does not draw them: the hud
        less its two edge widths and a pixel of margin; empty without a hud. */
    static juce::Rectangle<int> panelPassHole(const CommonUniformValues& values);

    //==============================================================================================
    // State. Read by renderers on the render thread; the hud and centre are written by the
    // visualization from any thread.
    int getRenderWidth() const noexcept { return renderWidth; }
    int getRenderHeight() const noexcept { return renderHeight; }
    /** 8, 16 or 32 (the "renderBPP" the targets were made for). */
    int getRenderBitDepth() const noexcept { return renderBitDepth; }
    /** The internal format the targets got (after any fallback). */
    unsigned int getRenderTargetFormat() const noexcept { return renderTargetFormat; }
    bool isGLUsable() const noexcept { return glUsable.load(); }
    /** The context's version number times ten (33 for "3.3.0"). */
    int getGLVersion() const noexcept { return glVersion.load(); }
    int getMaxTextureSize() const noexcept { return maxTextureSize; }
    float getWarmUp() const noexcept { return warmUp.load(); }
    std::uint64_t getTextureBufferGeneration() const noexcept { return textureBufferGeneration; }
    int getPanelRow() const noexcept { return panelRow; }
    unsigned int getRenderTargetFrameBuffer(int index) const noexcept;
    unsigned int getRenderTargetTexture(int index) const noexcept;
    unsigned int getTextureBufferTexture() const noexcept { return textureBufferTexture; }
    int getCurrentTarget() const noexcept { return currentTarget; }
    /** Frames rendered through all passes so far. */
    std::uint64_t getFramesRendered() const noexcept { return framesRendered.load(); }
    /** Frames that ended early (GL not usable, no manager, missing textures). */
    std::uint64_t getFramesCleared() const noexcept { return framesCleared.load(); }
    juce::OpenGLShaderProgram* getProgram(int slot) const noexcept;
    const ShaderAttributes& getAttributes(int slot) const noexcept;
    const ShaderUniforms& getUniforms(int slot) const noexcept;
    LoudnessQuadBatch& getQuadBatch() noexcept { return batch; }
    LoudnessHistoryBars& getHistoryBars() noexcept { return historyBars; }
    /** Whether `renderFrame` is running (its vertex array is bound); false in jobs run on the
        render thread between frames. */
    bool isInsideFrame() const noexcept { return insideFrame; }
    LoudnessGL& getGL() noexcept { return *gl; }

    void setHud(juce::Rectangle<float> hudInRenderPixels);
    void setCentre(juce::Point<float> centreInRenderPixels);
    juce::Rectangle<float> getHud() const;

    //==============================================================================================
    // Message thread
    /** The editor's logical size, as the render thread reads it. */
    void setEditorSize(int width, int height);
    /** Watches `content` for repaints and paints it into the component layer after each. Null:
        stops watching. */
    void watchComponentLayer(juce::Component* content);
    /** Paints what was repainted of the watched component since the last call (all of it after
        a change of size, scale or position) into the component layer now and asks for a frame. */
    void paintComponentLayer();
    /** Paints the component layer now when a repaint is waiting for it (capture frames). */
    void paintPendingComponentLayer();
    /** Asks the context for a frame while the editor shows (not hidden, not minimised); a
        frame asked for otherwise is dropped. The frame clock calls it at the display's rate. */
    void requestFrame();
    /** The component layer as the render thread uploads it (bottom row first); any thread. */
    juce::Image getComponentLayer() const;

private:
    struct ProgramSlot
    {
        std::unique_ptr<juce::OpenGLShaderProgram> program;
        ShaderAttributes attributes;
        ShaderUniforms uniforms;
    };
    struct RenderTarget
    {
        unsigned int frameBuffer = 0;
        unsigned int texture = 0;
    };
    class LayerWatcher;

    void handleAsyncUpdate() override;
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

    bool useProgram(int slot);
    void createRenderTargets(int width, int height, int bitDepth);
    void releaseRenderTargets();
    void createTextureBuffer();
    void releaseTextureBuffer();
    void postRefreshCommands();
    void clearWindow(juce::Colour colour, int width, int height);
    void bindTarget(unsigned int frameBuffer, int width, int height);
    void blit(unsigned int fromFrameBuffer, int fromWidth, int fromHeight, unsigned int toFrameBuffer,
              int toWidth, int toHeight);
    void drawFullScreen(int slot);
    void renderContentPass(unsigned int frameBuffer, unsigned int meterTexture, unsigned int panelTexture);
    void renderFeedbackPass(unsigned int meterTexture, unsigned int panelTexture, bool deltaOn,
                            int deltaType);
    void renderPanelPass(unsigned int frameBuffer, int width, int height);
    void renderThresholdPass(unsigned int frameBuffer, int width, int height, unsigned int meterTexture,
                             unsigned int panelTexture);
    void renderCachedPass();
    void renderOverlayPass(unsigned int frameBuffer, int width, int height,
                           const std::function<void()>& layer);
    unsigned int windowFrameBuffer() const;
    /** Capture runs: hands the composite target of a requested frame to the capture frames. */
    void readCaptureComposite();
    juce::Colour backgroundColour() const;
    void releaseAll();

    LoudnessRenderHost& editor;
    std::unique_ptr<LoudnessGL> gl;
    LoudnessQuadBatch batch;
    LoudnessHistoryBars historyBars;
    std::array<ProgramSlot, numPrograms> programs;
    std::array<RenderTarget, numRenderTargets> targets;
    int currentTarget = 0;
    int renderWidth = 0, renderHeight = 0, renderBitDepth = 0;
    unsigned int renderTargetFormat = 0;
    int maxTextureSize = 0;
    std::atomic<bool> glUsable{false};
    std::atomic<int> glVersion{0};
    std::atomic<float> warmUp{0.0f};
    unsigned int textureBuffer = 0, textureBufferTexture = 0;
    std::uint64_t textureBufferGeneration = 0;
    int panelRow = 0;
    bool insideFrame = false;
    std::unique_ptr<juce::Image> cachedComponentImage;
    std::atomic<std::uint64_t> framesRendered{0}, framesCleared{0};

    mutable std::mutex hudMutex;
    juce::Rectangle<float> hud;
    juce::Point<float> centre;
    std::atomic<int> editorWidth{1}, editorHeight{1};
    std::atomic<float> mouseX{0.0f}, mouseY{0.0f};

    // The component layer: painted on the message thread, uploaded on the render thread. The
    // message thread keeps the painted image and the areas repainted since it was painted.
    juce::Component* watched = nullptr;
    juce::Image layerPainted;
    juce::RectangleList<int> layerDirty;
    bool layerDirtyAll = false;
    float layerScale = 0.0f;
    juce::Point<int> layerOrigin;
    mutable std::mutex layerMutex;
    juce::Image layerImage;
    std::uint64_t layerGeneration = 0, layerUploaded = 0;
    unsigned int layerTexture = 0;
    int layerTextureWidth = 0, layerTextureHeight = 0;

    // A layer paint asked for right after another waits on this timer (as long as the last one
    // took, at most 20 ms), so that repaints that come faster than the layer can be painted never
    // keep the message queue from emptying.
    struct LayerTimer : juce::Timer
    {
        explicit LayerTimer(LoudnessOpenGLRenderer& ownerToUse)
            : owner(ownerToUse)
        {
        }
        void timerCallback() override { owner.paintComponentLayer(); }
        LoudnessOpenGLRenderer& owner;
    };
    double layerPaintAllowedMs = 0.0;
    LayerTimer layerTimer{*this};

    // The frame clock: the editor's window calls it at its display's refresh rate, and each
    // call asks for one frame of the plot (the component layer is painted only when repainted).
    juce::VBlankAttachment frameClock;
};
} // namespace ryx
