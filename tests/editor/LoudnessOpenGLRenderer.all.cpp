// The editor's OpenGL frame on Mesa: context checks, programs, render targets, the frame's
// passes, the panel rows and a screenshot of the component layer over GL content.

#include "editor/EditorTestSupport.h"
#include "editor/RendererTestSupport.h"
#include "support/TestArtefacts.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

namespace ryx
{
namespace
{
using test::EditorRig;
using test::EditorTest;
using test::GLRig;
using test::onRenderThread;
using test::readPixels;
using test::ScopedRenderTarget;
using namespace juce::gl;

/** Reports another version text; counts draws; everything else is the real driver. */
class ProbeGL : public LoudnessGL
{
public:
    // With no argument the text stays empty, and getVersionString() then reports the driver's own
    // version, so a probe built that way still counts draws and can reject formats without
    // changing which version the renderer sees.
    explicit ProbeGL(std::string versionToUse = {})
        : version(std::move(versionToUse))
    {
    }
    std::string getVersionString() override
    {
        return version.empty() ? LoudnessGL::getVersionString() : version;
    }
    void drawTriangles(int count) override
    {
        // Counts calls, not triangles: a call that draws many quads in one batch adds 1, so the
        // difference over a frame is its number of draw calls.
        ++draws;
        LoudnessGL::drawTriangles(count);
    }
    bool isFrameBufferComplete(unsigned int format) override
    {
        // A listed format is refused without asking the driver. A format that is not listed still
        // needs the driver's own yes, so the probe can take support away but cannot pretend that
        // it is there.
        return std::find(rejected.begin(), rejected.end(), format) == rejected.end() &&
               LoudnessGL::isFrameBufferComplete(format);
    }
    std::string version;
    std::atomic<int> draws{0};
    /** Target formats reported as not renderable. */
    std::vector<unsigned int> rejected;
};

/** Sets "renderBPP" for the test and puts the old value back. */
struct ScopedRenderBPP
{
    // Saving and setting happen under one lock, so no other holder of the mutex can change the
    // value between them. Declare this object before the GLRig: locals are destroyed in reverse
    // order, so the option then keeps the test's value until the rig is gone.
    explicit ScopedRenderBPP(int bpp)
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        saved = PluginGlobalOptions::get().renderBPP;
        PluginGlobalOptions::get().renderBPP = bpp;
    }
    // Takes the options mutex itself, and std::mutex is not recursive, so a caller must not hold
    // it already. It leaves `saved` alone: however often a test calls it, the destructor goes back
    // to the value from before the test.
    void set(int bpp)
    {
        const std::lock_guard<std::mutex> lock(PluginGlobalOptions::mutex());
        PluginGlobalOptions::get().renderBPP = bpp;
    }
    ~ScopedRenderBPP() { set(saved); }
    int saved = 8;
};
} // namespace

// A version below what the renderer accepts must leave a plain cleared window: no programs, no
// component layer, and frames counted as cleared instead of rendered.
TEST_F(EditorTest, VersionTwoZeroIsUnusableAndClearsToTheNormalColour)
{
    GLRig gl(std::make_unique<ProbeGL>("2.0 Mesa"));
    // Major times ten plus minor: "2.0 Mesa" gives 2 * 10 + 0 = 20, and the text after the numbers
    // has no effect.
    EXPECT_EQ(gl.renderer->getGLVersion(), 20);
    EXPECT_FALSE(gl.renderer->isGLUsable());
    for (int slot = 0; slot < LoudnessOpenGLRenderer::numPrograms; ++slot)
        EXPECT_EQ(gl.renderer->getProgram(slot), nullptr);

    juce::Image frame;
    const int w = gl.editor->getWidth(), h = gl.editor->getHeight();
    test::pump(200); // the component layer is painted by now: it must still not show
    // Drawing and reading back share one job on the render thread, so no other frame of the editor
    // can replace the picture in between.
    ASSERT_TRUE(onRenderThread(*gl.editor,
                               [&]
                               {
                                   gl.editor->renderOpenGL();
                                   frame = readPixels(w, h);
                               }));
    test::writeArtefactPng(frame, juce::String("editor/renderer-gl20-") + test::productArtefactName());
    // The expected colour is taken from the engine's look and feel instead of a constant, so the
    // check follows the theme in use. The comparison forces alpha to 1 because the cleared window
    // is read back opaque.
    const auto background =
        gl.rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    // The corner resizer of the component layer is not drawn either.
    for (const auto& p :
         {juce::Point<int>(0, 0), juce::Point<int>(w / 2, h / 2), juce::Point<int>(w - 4, h - 4)})
        EXPECT_EQ(frame.getPixelAt(p.x, p.y), background.withAlpha(1.0f)) << p.toString();
    // The two counters are separate: an unusable context must add to the cleared frames and never
    // reach the path that counts a rendered one.
    EXPECT_GT(gl.renderer->getFramesCleared(), 0u);
    EXPECT_EQ(gl.renderer->getFramesRendered(), 0u);
}

TEST_F(EditorTest, VersionThreeThreeIsUsableAndEveryProgramBuilds)
{
    // The first pass pins the parsed number (3 * 10 + 3 = 33, the last part ignored). The second
    // uses the driver's own text, whose version differs between installations, so it asks for a
    // lower bound alone.
    for (const char* version : {"3.3.0", ""})
    {
        GLRig gl(std::make_unique<ProbeGL>(version));
        if (std::string(version) == "3.3.0")
            EXPECT_EQ(gl.renderer->getGLVersion(), 33);
        else
            EXPECT_GE(gl.renderer->getGLVersion(), 32) << "Mesa's core context";
        EXPECT_TRUE(gl.renderer->isGLUsable());
        EXPECT_GE(gl.renderer->getMaxTextureSize(), 1024);
        for (int slot = 0; slot < LoudnessOpenGLRenderer::numPrograms; ++slot)
        {
            // A fatal assertion, unlike the checks around it: the attribute and uniform checks
            // below mean nothing for a slot without a program.
            ASSERT_NE(gl.renderer->getProgram(slot), nullptr) << "slot " << slot;
            EXPECT_TRUE(gl.renderer->getAttributes(slot).has(QuadAttribute::position)) << slot;
            EXPECT_TRUE(gl.renderer->getUniforms(slot).has(ShaderUniform::resolution)) << slot;
        }
        // The raster programs read the panel rectangles; the feedback programs the hud.
        EXPECT_TRUE(
            gl.renderer->getUniforms(LoudnessOpenGLRenderer::PROGRAM_RASTER_0).has(ShaderUniform::rectInner));
        EXPECT_TRUE(gl.renderer->getAttributes(LoudnessOpenGLRenderer::PROGRAM_RASTER_0)
                        .has(QuadAttribute::bucketCount));
        // The feedback programs sit in consecutive slots from PROGRAM_DELTA_0, so + 3 picks the
        // fourth of them as the one that reads `center`.
        EXPECT_TRUE(
            gl.renderer->getUniforms(LoudnessOpenGLRenderer::PROGRAM_DELTA_0 + 3).has(ShaderUniform::center));
        EXPECT_GT(gl.renderer->getFramesRendered(), 0u);
    }
}

// One bad shader must cost its own slots and nothing else: the other programs still build, the
// next frame is still rendered, and a later build from good sources fills the slots again.
TEST_F(EditorTest, AProgramThatFailsToBuildLeavesItsSlotEmptyAndFramesGoOn)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.5f); // the panel pass runs
    // Writing to text and parsing it again makes a deep copy. A juce::var that holds an object
    // shares it by reference, so setting properties on the engine's own value would break the
    // shaders that the rebuild at the end of the job needs.
    auto broken = juce::JSON::parse(juce::JSON::toString(engine.getShaders().getProperty("shaders", {})));
    ASSERT_NE(broken.getDynamicObject(), nullptr);
    // Two kinds of failure at once: a source that does not compile, and a raster list whose single
    // entry is an empty source. Together they are expected to empty the panel slot and the four
    // raster slots.
    broken.getDynamicObject()->setProperty("panelShader", "void main() { this is not a shader }");
    broken.getDynamicObject()->setProperty("rasterShaders", juce::Array<juce::var>{juce::var("")});

    std::array<bool, LoudnessOpenGLRenderer::numPrograms> present{};
    std::uint64_t framesBefore = 0, framesAfter = 0;
    // Breaking, drawing and rebuilding are one job on the render thread. That keeps the editor's
    // own frames from running with the broken programs, and makes the frame count rise by exactly
    // 1 between the two readings.
    ASSERT_TRUE(onRenderThread(*gl.editor,
                               [&]
                               {
                                   gl.renderer->buildShaderPrograms(broken);
                                   // The result is recorded here and judged later, because the
                                   // rebuild at the end of this job replaces the programs that the
                                   // broken sources gave.
                                   for (int slot = 0; slot < LoudnessOpenGLRenderer::numPrograms; ++slot)
                                       present[static_cast<size_t>(slot)] =
                                           gl.renderer->getProgram(slot) != nullptr;
                                   framesBefore = gl.renderer->getFramesRendered();
                                   gl.editor->renderOpenGL();
                                   framesAfter = gl.renderer->getFramesRendered();
                                   gl.renderer->buildShaderPrograms();
                               }));
    for (int slot = 0; slot < LoudnessOpenGLRenderer::numPrograms; ++slot)
    {
        const bool failed = slot == LoudnessOpenGLRenderer::PROGRAM_PANEL ||
                            (slot >= LoudnessOpenGLRenderer::PROGRAM_RASTER_0 &&
                             slot < LoudnessOpenGLRenderer::PROGRAM_RASTER_0 + 4);
        EXPECT_EQ(present[static_cast<size_t>(slot)], !failed) << "slot " << slot;
        // Runs after the rebuild, so it holds for the failed slots too: each slot must have its
        // position attribute again.
        EXPECT_EQ(gl.renderer->getAttributes(slot).has(QuadAttribute::position), true) << "rebuilt " << slot;
    }
    EXPECT_EQ(framesAfter, framesBefore + 1);
}

TEST_F(EditorTest, RenderTargetsAreCompleteAtEveryBitDepthAndAChangeRebuildsThem)
{
    // Must come before the rig, so that the rig's frames are gone when the old bit depth is put
    // back.
    ScopedRenderBPP bpp(8);
    GLRig gl;
    auto& gui = *gl.editor->getGui();
    struct Expect
    {
        int bpp;
        GLenum format;
    };
    // The order matters: 8 comes first to match the value set above, then each step changes the
    // depth, and the last one goes back from 32 to 8 to show that a rebuild also works downwards.
    for (const auto& e :
         {Expect{8, GL_RGB8}, Expect{16, GL_RGB16F}, Expect{32, GL_RGB32F}, Expect{8, GL_RGB8}})
    {
        // Lets pending work settle before the counters are read. A refresh left over from the
        // previous step would otherwise be counted as caused by this one.
        test::pump(100);
        const auto generation = gl.renderer->getTextureBufferGeneration();
        const int refreshes = gui.getCommandCount(LoudnessOpenEditors::fullRefresh);
        const int applies = gui.getCommandCount(LoudnessOpenEditors::valuesChanged);
        // Has to be read before the option is set, while the renderer still reports the depth of
        // the last frame. Going from 8 to 16 gives true; a step that asks for the depth already in
        // use gives false and must not rebuild.
        const bool changes = e.bpp != gl.renderer->getRenderBitDepth();
        bpp.set(e.bpp);
        std::array<GLenum, 3> status{};
        ASSERT_TRUE(onRenderThread(*gl.editor,
                                   [&]
                                   {
                                       // The frame comes first because it is what notices the
                                       // changed option and rebuilds the targets; the status read
                                       // below would otherwise describe the old ones.
                                       gl.editor->renderOpenGL();
                                       for (int t = 0; t < 3; ++t)
                                       {
                                           // Each of the three targets is bound in turn because
                                           // glCheckFramebufferStatus answers for the bound
                                           // framebuffer. Framebuffer 0 is bound again at the end
                                           // so that later drawing does not land in a target.
                                           glBindFramebuffer(GL_FRAMEBUFFER,
                                                             gl.renderer->getRenderTargetFrameBuffer(t));
                                           status[static_cast<size_t>(t)] =
                                               glCheckFramebufferStatus(GL_FRAMEBUFFER);
                                       }
                                       glBindFramebuffer(GL_FRAMEBUFFER, 0);
                                   }));
        EXPECT_EQ(gl.renderer->getRenderBitDepth(), e.bpp);
        EXPECT_EQ(gl.renderer->getRenderTargetFormat(), e.format) << "no fallback needed on Mesa";
        for (const auto s : status)
            EXPECT_EQ(s, static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE)) << e.bpp;
        test::pump(100);
        if (changes)
        {
            // Exactly one rebuild for one change. A higher number would mean that the targets are
            // created anew on each frame instead of once per change of depth.
            EXPECT_EQ(gl.renderer->getTextureBufferGeneration(), generation + 1);
            EXPECT_GT(gui.getCommandCount(LoudnessOpenEditors::fullRefresh), refreshes);
            EXPECT_GE(gui.getCommandCount(LoudnessOpenEditors::valuesChanged), applies);
        }
        else
        {
            EXPECT_EQ(gl.renderer->getTextureBufferGeneration(), generation);
        }
    }
}

// Checks the order of fallback formats: three-channel float, then four-channel float of the same
// depth, then GL_RGBA8. For 16 bits with GL_RGB16F refused the answer is GL_RGBA16F; with both
// float formats refused it is GL_RGBA8.
TEST_F(EditorTest, FloatTargetsADriverCannotRenderToFallBackAndStillShowTheFrame)
{
    struct Case
    {
        int bpp;
        std::vector<unsigned int> rejected;
        GLenum format;
    };
    const Case cases[] = {{16, {GL_RGB16F}, GL_RGBA16F},
                          {32, {GL_RGB32F}, GL_RGBA32F},
                          {16, {GL_RGB16F, GL_RGBA16F}, GL_RGBA8},
                          {32, {GL_RGB32F, GL_RGBA32F}, GL_RGBA8}};
    for (const auto& c : cases)
    {
        ScopedRenderBPP bpp(c.bpp);
        auto probe = std::make_unique<ProbeGL>();
        // Set before the probe is moved into the rig, because the local pointer is empty
        // afterwards and the rig's first frames already ask about formats.
        probe->rejected = c.rejected;
        GLRig gl(std::move(probe));
        bpp.set(c.bpp); // after the settings file was read
        // At 0 the panel pass is skipped, so the pixel probed below shows the background colour
        // without the panel picture blended over it.
        gl.rig.engine().setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
        juce::Image frame;
        const int w = gl.editor->getWidth(), h = gl.editor->getHeight();
        ASSERT_TRUE(onRenderThread(*gl.editor,
                                   [&]
                                   {
                                       gl.editor->renderOpenGL();
                                       frame = readPixels(w, h);
                                   }));
        EXPECT_EQ(gl.renderer->getRenderTargetFormat(), c.format) << c.bpp;
        // The reported depth stays the requested one even after a fallback. Comparing it with the
        // option therefore finds no difference, and the fallback does not start a new rebuild on
        // each frame.
        EXPECT_EQ(gl.renderer->getRenderBitDepth(), c.bpp);
        // Not a black picture: the frame's background where no component paints (below the main
        // tab bar, beside the plot).
        const auto background =
            gl.rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
        EXPECT_EQ(frame.getPixelAt(2, 40), background.withAlpha(1.0f)) << c.bpp;
    }
}

// The warm-up grows by 0.05 with each rendered frame and stops at 1: 7 frames give 0.35, 20 give
// 1.0, and 30 still give 1.0.
TEST_F(EditorTest, WarmUpReachesOneAfterTwentyFramesAndStays)
{
    GLRig gl;
    // Each value is stored with the renderer's own frame count, not the loop index, because the
    // editor may have rendered frames before this job starts.
    std::vector<std::pair<std::uint64_t, float>> seen;
    ASSERT_TRUE(onRenderThread(*gl.editor,
                               [&]
                               {
                                   for (int i = 0; i < 30; ++i)
                                   {
                                       gl.editor->renderOpenGL();
                                       seen.emplace_back(gl.renderer->getFramesRendered(),
                                                         gl.renderer->getWarmUp());
                                   }
                               }));
    for (const auto& [frames, warm] : seen)
    {
        if (frames >= 20)
            EXPECT_EQ(warm, 1.0f) << frames;
        else
            EXPECT_NEAR(warm, 0.05f * static_cast<float>(frames), 1e-5f) << frames;
    }
    // Thirty frames in one job put the last entry past frame 20 wherever the count began, so this
    // proves that the plateau was really reached and not just left untested by the loop.
    EXPECT_EQ(seen.back().second, 1.0f);
}

TEST_F(EditorTest, PanelParamOneAtZeroSkipsThePanelPass)
{
    auto probe = std::make_unique<ProbeGL>();
    // Kept because the rig takes ownership of the probe. The raw pointer is good for as long as
    // `gl` lives, which covers each use in this test.
    auto* counter = probe.get();
    GLRig gl(std::move(probe));
    auto& engine = gl.rig.engine();
    // The first frame takes in the parameter change made just before, so that one-time work does
    // not count. The result is the difference between the counts after the first and the second
    // frame, that is, the second frame's draw calls alone.
    const auto drawsPerFrame = [&]
    {
        int before = 0, after = 0;
        EXPECT_TRUE(onRenderThread(*gl.editor,
                                   [&]
                                   {
                                       gl.editor->renderOpenGL();
                                       before = counter->draws.load();
                                       gl.editor->renderOpenGL();
                                       after = counter->draws.load();
                                   }));
        return after - before;
    };
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.5f);
    const int withPanel = drawsPerFrame();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    const int withoutPanel = drawsPerFrame();
    // The rest of the frame is the same in both measurements, so the difference must be the panel
    // pass itself, which is a single draw call.
    EXPECT_EQ(withPanel - withoutPanel, 1);
}

namespace
{
/** A renderer that draws `panels` panels a frame and, with `quad`, a green threshold quad over
    the whole target and a magenta block into the cached layer. */
class TestRenderer : public LoudnessAudioProcessorEditor::Renderer
{
public:
    TestRenderer(LoudnessAudioProcessorEditor& editorToUse, int panelCount, int bucketCount, bool drawQuad)
        : editor(editorToUse)
        , panels(panelCount)
        , buckets(bucketCount)
        , quad(drawQuad)
    {
        // Registers as the last step of construction, when the members that the callbacks read are
        // set. The destructor unregisters before any member is destroyed, so the editor does not
        // keep a pointer to a dead renderer. The object must therefore be destroyed before the
        // editor, which holds when it is declared after the rig.
        editor.addRenderer(this);
    }
    ~TestRenderer() override { editor.removeRenderer(this); }

    void render(unsigned int, unsigned int) override
    {
        auto& r = *editor.getOpenGLRenderer();
        // Cleared at the start of each frame, so `rows` holds the latest frame alone: panels + 1
        // entries, 71 for 70 panels.
        rows.clear();
        // Four floats per bucket, so 100000 buckets make 400000 floats. The panel spec carries a
        // bare pointer to them, which is why they live in a member and not in a temporary.
        data.assign(static_cast<size_t>(buckets * 4), 0.5f);
        for (int p = 0; p < panels; ++p)
        {
            RasterPanelSpec panelSpec;
            panelSpec.overscan = panelSpec.inner = {0.0f, 0.0f, 10.0f, 10.0f};
            panelSpec.bucketCount = static_cast<float>(buckets);
            panelSpec.data = data.data();
            rows.push_back(r.getPanelRow());
            r.renderPanel(panelSpec);
        }
        rows.push_back(r.getPanelRow());
    }
    void prepareRender() override
    {
        if (!quad)
            return;
        auto& r = *editor.getOpenGLRenderer();
        // Covers the whole render target, so where the quad shows in the end is decided by the
        // threshold program and its hud, not by the quad's own edges.
        r.addQuad(
            {0.0f, 0.0f, static_cast<float>(r.getRenderWidth()), static_cast<float>(r.getRenderHeight())},
            juce::Colour(0xff20e040), 0.0f, 0.0f, 0.0f);
    }
    void renderCached(juce::LowLevelGraphicsContext& context) override
    {
        if (!quad)
            return;
        // A magenta block near the top left of the cached layer.
        context.setFill(juce::Colour(0xffff00ff));
        // Covers x 20 to 79 and y 20 to 59. The screenshot test relies on these numbers: (40, 30)
        // lies inside, (40, 70) just below, where an upside-down layer or a shifted one would show
        // up.
        context.fillRect(juce::Rectangle<int>(20, 20, 60, 40), false);
    }

    LoudnessAudioProcessorEditor& editor;
    const int panels;
    const int buckets;
    const bool quad;
    std::vector<float> data;
    /** The panel row before each panel and after the last; render thread. */
    std::vector<int> rows;
};
} // namespace

// Asks for more of both than the buffer holds: 70 panels for 64 rows, and 100000 buckets for a row
// as wide as the render target. The excess must be dropped while the row counter still counts each
// panel.
TEST_F(EditorTest, SixtyFourPanelRowsPerFrameAndOverlongRowsAreCut)
{
    GLRig gl;
    // 100000 buckets: far beyond the render width.
    TestRenderer panels(*gl.editor, 70, 100000, false);
    std::vector<int> rows;
    GLint size = 0;
    ASSERT_TRUE(onRenderThread(*gl.editor,
                               [&]
                               {
                                   gl.editor->renderOpenGL();
                                   // Copied inside the job because `rows` is rewritten by each
                                   // frame on the render thread; reading the member from the
                                   // test's thread could meet a frame in progress.
                                   rows = panels.rows;
                                   glBindTexture(GL_TEXTURE_BUFFER, gl.renderer->getTextureBufferTexture());
                                   glGetTexLevelParameteriv(GL_TEXTURE_BUFFER, 0, GL_TEXTURE_BUFFER_SIZE,
                                                            &size);
                                   glBindTexture(GL_TEXTURE_BUFFER, 0);
                               }));
    // Every frame counts its rows from 0; nothing was written past the buffer (the sanitizer and
    // the driver stay quiet, and the buffer is still its size).
    ASSERT_EQ(rows.size(), 71u);
    // The counter goes on past the last stored row: the 65th panel is still counted although the
    // buffer has no place for it. Starting at 0 also shows that the previous frame's count was
    // reset.
    for (int p = 0; p <= 70; ++p)
        EXPECT_EQ(rows[static_cast<size_t>(p)], p);
    // One row is one RGBA float texel per render pixel, 16 bytes, and there are 64 rows: width *
    // 16 * 64 = width * 1024 bytes.
    EXPECT_EQ(size, gl.renderer->getRenderWidth() * 1024);
}

TEST_F(EditorTest, ScreenshotShowsTheComponentLayerOverTheGLContent)
{
    GLRig gl;
    auto& engine = gl.rig.engine();
    engine.setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
    // The main view's plot shows one value-label column at its right edge, away from the probed
    // points (per-panel columns would cross the plot).
    engine.setBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL, false);
    // No panels and no buckets: this renderer contributes just the green quad and the magenta
    // block.
    TestRenderer quad(*gl.editor, 0, 0, true);
    // The hud covers the window, so the threshold quad shows everywhere but the edges.
    gl.renderer->setHud(
        {0.0f, 0.0f, static_cast<float>(gl.editor->getWidth()), static_cast<float>(gl.editor->getHeight())});

    // JUCE's own look and feel, so that the colours below are the ones drawn (the GUI root
    // themes its children).
    juce::LookAndFeel_V4 plainLook;
    juce::Slider slider(juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setLookAndFeel(&plainLook);
    // Range, value and bounds fix the probed points. The slider spans x 200 to 600 and y 250 to
    // 290, so at 0.5 the thumb sits at (400, 270), and (300, 270) lies on the filled part of the
    // track to its left.
    slider.setRange(0.0, 1.0);
    slider.setValue(0.5);
    slider.setColour(juce::Slider::thumbColourId, juce::Colours::red);
    slider.setColour(juce::Slider::trackColourId, juce::Colours::blue);
    slider.setColour(juce::Slider::backgroundColourId, juce::Colours::yellow);
    slider.setBounds(200, 250, 400, 40);
    gl.editor->getContent()->addAndMakeVisible(slider);
    test::pump(300);

    const int w = gl.editor->getWidth(), h = gl.editor->getHeight();
    juce::Image frame;
    ASSERT_TRUE(onRenderThread(*gl.editor,
                               [&]
                               {
                                   gl.editor->renderOpenGL();
                                   frame = readPixels(w, h);
                               }));
    // The content component does not own the slider, which is a local. It is taken out here, and
    // its look and feel is reset while `plainLook` still exists, before any check runs.
    gl.editor->getContent()->removeChildComponent(&slider);
    slider.setLookAndFeel(nullptr);
    test::writeArtefactPng(frame, juce::String("editor/renderer-layers-") + test::productArtefactName());

    // The slider's thumb (red) and track (blue) of the component layer...
    const auto isRed = [](juce::Colour c)
    { return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60; };
    const auto isBlue = [](juce::Colour c)
    { return c.getBlue() > 200 && c.getRed() < 60 && c.getGreen() < 60; };
    // Asks just that green leads by more than 15 steps, because the threshold program mixes the
    // quad's colour with the background by the brightness of the meter picture, so the exact shade
    // depends on the theme.
    const auto isGreenish = [](juce::Colour c)
    { return c.getGreen() > c.getRed() + 15 && c.getGreen() > c.getBlue() + 15; };
    EXPECT_TRUE(isRed(frame.getPixelAt(400, 270))) << frame.getPixelAt(400, 270).toString();
    EXPECT_TRUE(isBlue(frame.getPixelAt(300, 270))) << frame.getPixelAt(300, 270).toString();
    // The renderer's cached layer, upright where it drew it.
    EXPECT_EQ(frame.getPixelAt(40, 30), juce::Colour(0xffff00ff));
    EXPECT_NE(frame.getPixelAt(40, 70), juce::Colour(0xffff00ff));
    // ...over the green quad of the GL content, which shows beside it.
    EXPECT_TRUE(isGreenish(frame.getPixelAt(100, 100))) << frame.getPixelAt(100, 100).toString();
    // (Above the plot's frequency-label row, which the contour layout puts lower than 400.)
    EXPECT_TRUE(isGreenish(frame.getPixelAt(400, 340))) << frame.getPixelAt(400, 340).toString();
}
} // namespace ryx

//==================================================================================================
// Shader pixel tests: one program drawn with fixed uniforms into a 64 x 36 float target, read back
// and compared with the formulas computed here.
namespace ryx
{
namespace
{
// 64 x 36 is one sixteenth of 1024 x 576 in both directions, so lengths given for that size shrink
// by the same factor of 0.0625 on both axes. Each of the 4 x 4 texels covers 16 x 9 pixels, so
// texel borders fall exactly on pixel borders.
constexpr int kShaderW = 64, kShaderH = 36, kTexels = 4;
using Rgba = std::array<float, 4>;

/** The 4 x 4 panel and meter pictures (nearest sampling): distinct per texel. */
Rgba panelTexel(int tx, int ty)
{
    return {tx / 3.0f, ty / 3.0f, 0.5f, 1.0f};
}
Rgba meterTexel(int tx, int ty)
{
    return {0.2f + 0.2f * tx, 0.8f - 0.2f * ty, 0.4f, 1.0f};
}

// Nearest sampling with the index clamped to the picture: u = 0.5 gives texel 2, and u = 1 would
// give 4 and is held at 3.
Rgba sample(Rgba (*texel)(int, int), float u, float v)
{
    const int tx = juce::jlimit(0, kTexels - 1, static_cast<int>(std::floor(u * kTexels)));
    const int ty = juce::jlimit(0, kTexels - 1, static_cast<int>(std::floor(v * kTexels)));
    return texel(tx, ty);
}

// Mixes alpha like the colour channels, and the references depend on that: mixing an opaque colour
// with a transparent one also fades the alpha. `t` is not clamped here, so callers pass values
// that are already in range.
Rgba mixRgba(const Rgba& a, const Rgba& b, float t)
{
    return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t,
            a[3] + (b[3] - a[3]) * t};
}

// Also takes b below a, which gives a falling ramp: for a = 48, b = 47.875 and c = 47.9375 the
// result is -0.0625 / -0.125 = 0.5. The two ends must differ, since the width is the divisor.
float linearstep(float a, float b, float c)
{
    return juce::jlimit(0.0f, 1.0f, (c - a) / (b - a));
}

/** The uniforms of one draw. */
struct ShaderSetup
{
    Rgba background{0.1f, 0.2f, 0.3f, 1.0f};
    Rgba foreground{0.9f, 0.6f, 0.3f, 1.0f};
    // x, y, width and height with y counted from the top, unlike fragment coordinates; hudBounds()
    // does the conversion.
    Rgba hud{16.0f, 9.0f, 32.0f, 18.0f};
    // The first component is the highest alpha that the panel program may give out.
    Rgba panelParam{0.7f, 0.0f, 0.0f, 0.0f};
    Rgba shaderParam{0.0f, 0.0f, 0.0f, 0.0f};
    Rgba deltaFieldParam{1.0f, 1.0f, 0.0f, 0.0f};
    float deltaFieldWeight = 1.0f;
    // Alpha is deliberately not 1: the threshold program has to pass it through unchanged, and
    // with 1 a program that simply writes opaque pixels would agree as well.
    Rgba vertexColour{0.2f, 1.0f, 0.4f, 0.75f};
    // Raster programs: the drawn quad (overscan), the inner and outer rectangles (x, y, width,
    // height) and the buckets of texture row 0 (RGBA each).
    Rgba overscan{0.0f, 0.0f, kShaderW, kShaderH};
    Rgba inner{0.0f, 0.0f, kShaderW, kShaderH};
    Rgba outer{0.0f, 0.0f, kShaderW, kShaderH};
    // Four floats per bucket. Left empty, drawProgram() binds no bucket texture and gives the quad
    // a bucket count of 0.
    std::vector<float> buckets;
};

Rgba panelColour(const ShaderSetup& s, float u, float v, float weight)
{
    const auto p = sample(panelTexel, u, v);
    // The weight of the foreground is 0.333 times the channel sum, not exactly one third, as in
    // the shaders. Texel (3, 3) sums to 2.5, so at full weight the mix is 0.8325.
    return mixRgba(s.background, s.foreground, 0.333f * (p[0] + p[1] + p[2]) * weight);
}

/** Hud bounds in fragment coordinates (left, right, down, up) and the inner-hud test. */
Rgba hudBounds(const ShaderSetup& s)
{
    // Turns y over because fragments count from the bottom. The default hud (y 9, height 18) gives
    // down = 36 - 27 = 9 and up = 36 - 9 = 27.
    return {s.hud[0], s.hud[0] + s.hud[2], kShaderH - (s.hud[1] + s.hud[3]), kShaderH - s.hud[1]};
}
bool inInnerHud(const ShaderSetup& s, float x, float y)
{
    const auto h = hudBounds(s);
    // An edge is two pixels wide at 1024 x 576, which is 0.125 pixel on each axis here. For a hud
    // on whole pixels no pixel centre falls into that strip: with the left bound at 16, the centre
    // 16.5 already passes 16.125.
    const float ex = 2.0f * kShaderW / 1024.0f, ey = 2.0f * kShaderH / 576.0f;
    return x >= h[0] + ex && x < h[1] - ex && y >= h[2] + ey && y < h[3] - ey;
}

/** Draws `slot` full-screen with `setup` over a cleared target holding the source picture (the
    panel picture again) and returns the pixels, bottom row first. Render thread. */
std::vector<Rgba> drawProgram(LoudnessOpenGLRenderer& renderer, int slot, const ShaderSetup& setup)
{
    // Sized for the whole target up front because glReadPixels writes straight into it. An empty
    // slot returns an empty vector instead, so callers must check for that before they index or
    // compare.
    std::vector<Rgba> pixels(static_cast<size_t>(kShaderW * kShaderH));
    auto* program = renderer.getProgram(slot);
    if (program == nullptr)
        return {};
    // Row 0 of the data becomes v = 0, the bottom row, which matches sample(). The minifying
    // filter has to be set: the default one needs mipmaps, and without them the texture would be
    // incomplete and not give these texels.
    const auto makeTexture = [](Rgba (*texel)(int, int))
    {
        std::vector<float> data;
        for (int y = 0; y < kTexels; ++y)
            for (int x = 0; x < kTexels; ++x)
                for (const float c : texel(x, y))
                    data.push_back(c);
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kTexels, kTexels, 0, GL_RGBA, GL_FLOAT, data.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    };
    const GLuint panel = makeTexture(panelTexel), meter = makeTexture(meterTexel),
                 source = makeTexture(panelTexel);
    // A float target keeps the program's values without 8-bit rounding, which a tolerance of 0.002
    // needs, and blending is turned off so that colour and alpha arrive exactly as the program
    // writes them.
    const ScopedRenderTarget target(kShaderW, kShaderH, GL_RGBA32F);
    glDisable(GL_BLEND);

    // The units must match the sampler uniforms set below: 0 source, 1 panel, 2 meter. Ending on
    // unit 0 leaves that one active for the bucket texture, which uses a binding point of its own
    // and does not displace the source picture.
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, meter);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, panel);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source);
    GLuint bucketBuffer = 0, bucketTexture = 0;
    if (!setup.buckets.empty())
    {
        // Row 0 of a texture buffer as wide as the target, as the editor's content pass binds it.
        std::vector<float> row(static_cast<size_t>(kShaderW * 4), 0.0f);
        // The row holds kShaderW buckets, so a setup may have at most 64; more would be copied
        // past its end. The unused rest stays 0.
        std::copy(setup.buckets.begin(), setup.buckets.end(), row.begin());
        glGenBuffers(1, &bucketBuffer);
        glBindBuffer(GL_TEXTURE_BUFFER, bucketBuffer);
        glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(row.size() * sizeof(float)), row.data(),
                     GL_STATIC_DRAW);
        glGenTextures(1, &bucketTexture);
        glBindTexture(GL_TEXTURE_BUFFER, bucketTexture);
        // RGBA32F makes one texel out of four floats, so the shader fetches bucket k as texel k.
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, bucketBuffer);
        glBindBuffer(GL_TEXTURE_BUFFER, 0);
    }

    // Must come before the uniforms, because glUniform calls change the program in use.
    program->use();
    const auto& u = renderer.getUniforms(slot);
    // Skips uniforms that the program does not have, so a single list serves all the programs.
    const auto set4 = [&](ShaderUniform which, const Rgba& v)
    {
        if (u.has(which))
            glUniform4f(u.get(which), v[0], v[1], v[2], v[3]);
    };
    set4(ShaderUniform::resolution, {kShaderW, kShaderH, 0.0f, 0.0f});
    set4(ShaderUniform::themeParam, {1024.0f, 576.0f, 0.0f, 0.0f});
    set4(ShaderUniform::background, setup.background);
    set4(ShaderUniform::foreground, setup.foreground);
    set4(ShaderUniform::hud, setup.hud);
    set4(ShaderUniform::panelParam, setup.panelParam);
    set4(ShaderUniform::shaderParam, setup.shaderParam);
    set4(ShaderUniform::deltaFieldParam, setup.deltaFieldParam);
    set4(ShaderUniform::rectOverscan, setup.overscan);
    set4(ShaderUniform::rectInner, setup.inner);
    set4(ShaderUniform::rectOuter, setup.outer);
    // Set to zero on purpose: uniforms keep their values in the program between draws, so values
    // from the editor's own frames would otherwise leak into the picture.
    set4(ShaderUniform::bandBounds, {0.0f, 0.0f, 0.0f, 0.0f});
    set4(ShaderUniform::bandColor, {0.0f, 0.0f, 0.0f, 0.0f});
    set4(ShaderUniform::mousePos, {0.0f, 0.0f, 0.0f, 0.0f});
    if (u.has(ShaderUniform::center))
        glUniform2f(u.get(ShaderUniform::center), 0.0f, 0.0f);
    if (u.has(ShaderUniform::deltaFieldWeight))
        glUniform1f(u.get(ShaderUniform::deltaFieldWeight), setup.deltaFieldWeight);
    for (const auto& [which, unit] :
         {std::pair{ShaderUniform::sourceTexture, 0}, std::pair{ShaderUniform::panelTexture, 1},
          std::pair{ShaderUniform::meterTexture, 2}})
        if (u.has(which))
            glUniform1i(u.get(which), unit);

    auto& batch = renderer.getQuadBatch();
    // The batch belongs to the renderer and is used by the editor's frames too, so its size is
    // remembered here and put back after the flush.
    const int w = batch.getRenderWidth(), h = batch.getRenderHeight();
    renderer.getGL().bindVertexArray(batch.getVertexArray());
    // The batch has to know the small target's size while the quad is added and flushed; with the
    // editor's size the quad would not cover the intended pixels.
    batch.setRenderSize(kShaderW, kShaderH);
    batch.resetQuads(false);
    batch.addQuad({setup.overscan[0], setup.overscan[1], setup.overscan[2], setup.overscan[3]},
                  juce::Colour::fromFloatRGBA(setup.vertexColour[0], setup.vertexColour[1],
                                              setup.vertexColour[2], setup.vertexColour[3]),
                  0.0f, static_cast<float>(setup.buckets.size() / 4), 0.0f);
    batch.flushQuads(renderer.getGL(), renderer.getAttributes(slot));
    batch.setRenderSize(w, h);
    renderer.getGL().bindVertexArray(0);
    if (const auto error = glGetError(); error != GL_NO_ERROR)
        ADD_FAILURE() << "GL error " << error << " drawing program " << slot;

    glFinish();
    glReadPixels(0, 0, kShaderW, kShaderH, GL_RGBA, GL_FLOAT, pixels.data());
    // A name of 0 means that the setup had no buckets. Deleting a texture also unbinds it from the
    // current context, so the editor's next frame does not find these pictures on its units.
    for (const GLuint t : {panel, meter, source, bucketTexture})
        if (t != 0)
            glDeleteTextures(1, &t);
    if (bucketBuffer != 0)
        glDeleteBuffers(1, &bucketBuffer);
    glBindTexture(GL_TEXTURE_BUFFER, 0);
    return pixels;
}

/** Largest channel difference between the picture and the reference. */
float compare(const std::vector<Rgba>& pixels, const std::function<Rgba(float x, float y)>& reference,
              juce::String& worst)
{
    float largest = 0.0f;
    for (int y = 0; y < kShaderH; ++y)
        for (int x = 0; x < kShaderW; ++x)
        {
            // References work at pixel centres, as fragment coordinates do: the pixel in column 0,
            // row 0 is (0.5, 0.5). `y` counts from the bottom, like the order of the pixels.
            const auto expected = reference(x + 0.5f, y + 0.5f);
            const auto& actual = pixels[static_cast<size_t>(y * kShaderW + x)];
            for (size_t c = 0; c < 4; ++c)
                if (const float d = std::abs(actual[c] - expected[c]); d > largest)
                {
                    largest = d;
                    worst = "(" + juce::String(x) + ", " + juce::String(y) + ") channel " +
                            juce::String((int)c) + ": " + juce::String(actual[c]) + " instead of " +
                            juce::String(expected[c]);
                }
        }
    return largest;
}

/** Writes a drawn picture for people to look at (alpha shown over black). */
void writeShaderPng(const std::vector<Rgba>& pixels, const juce::String& name)
{
    juce::Image image(juce::Image::ARGB, kShaderW * 4, kShaderH * 4, false, juce::SoftwareImageType());
    for (int y = 0; y < kShaderH * 4; ++y)
        for (int x = 0; x < kShaderW * 4; ++x)
        {
            // Each target pixel becomes a block of 4 x 4, and the rows are turned over because
            // images start at the top: image rows 0 to 3 show target row 35, and rows 140 to 143
            // show row 0.
            const auto& p = pixels[static_cast<size_t>((kShaderH - 1 - y / 4) * kShaderW + x / 4)];
            image.setPixelAt(x, y, juce::Colour::fromFloatRGBA(p[0] * p[3], p[1] * p[3], p[2] * p[3], 1.0f));
        }
    test::writeArtefactPng(image, "editor/shaders/" + name);
}

// Float differences between the driver and this reference stay far below one 8-bit step.
constexpr float kShaderTolerance = 0.002f;
} // namespace

// Compares the programs without a feedback loop or buckets with formulas written out here, pixel
// by pixel. A deliberate change to one of these shaders needs the same change in its reference.
TEST_F(EditorTest, ShaderPixelsMatchTheirFormulas)
{
    GLRig gl;
    auto& r = *gl.renderer;
    ShaderSetup setup;
    const float ex = 2.0f * kShaderW / 1024.0f, ey = 2.0f * kShaderH / 576.0f;

    // The returned function keeps a reference to `s`, so a setup passed in must live until the
    // comparison is done; the copies below are locals of the test for that reason.
    const auto panelReference = [&](const ShaderSetup& s)
    {
        return [&s, ex, ey](float x, float y) -> Rgba
        {
            const float u = x / kShaderW, v = y / kShaderH;
            // Without a hud the whole target shows the panel at half weight and with the full
            // allowed alpha, and no edges are computed.
            if (s.hud[2] == 0.0f || s.hud[3] == 0.0f)
            {
                auto c = panelColour(s, u, v, 0.5f);
                c[3] = s.panelParam[0];
                return c;
            }
            const auto pn = panelColour(s, u, v, 1.0f);
            Rgba c{s.background[0], s.background[1], s.background[2], 0.0f};
            // When the hud is the whole target there are no edges to fade, so `c` stays the
            // transparent background on all pixels.
            if (!(s.hud[2] == kShaderW && s.hud[3] == kShaderH))
            {
                const auto h = hudBounds(s);
                // A product of four ramps that go from 0 on the hud's border to 1 an edge width
                // inside it. It fades the opaque background at the border to the fully transparent
                // one within.
                const float f1 = linearstep(h[0], h[0] + ex, x) * linearstep(h[1], h[1] - ex, x) *
                                 linearstep(h[2], h[2] + ey, y) * linearstep(h[3], h[3] - ey, y);
                c = mixRgba(s.background, c, f1);
                // The same on the outer side. Far outside f2 is 0, so the mix is 0.25: three
                // quarters panel and one quarter background. Inside the hud f2 is 1, the sum is
                // clamped to 1, and the transparent colour remains.
                const float f2 = linearstep(h[0] - ex, h[0], x) * linearstep(h[1] + ex, h[1], x) *
                                 linearstep(h[2] - ey, h[2], y) * linearstep(h[3] + ey, h[3], y);
                c = mixRgba(pn, c, juce::jlimit(0.0f, 1.0f, f2 + 0.25f));
            }
            // A cap and not a factor: far outside, alpha 1 becomes 0.7, while the 0 inside the hud
            // stays exactly 0.
            c[3] = std::min(c[3], s.panelParam[0]);
            return c;
        };
    };

    struct Case
    {
        const char* name;
        int slot;
        Rgba hud;
        std::function<Rgba(float, float)> reference;
    };
    // Three copies that differ in the hud alone, one for each branch of the reference: no hud, a
    // hud as large as the target, and one with edges.
    ShaderSetup hudZero = setup, hudFull = setup, hudPart = setup;
    hudZero.hud = {0, 0, 0, 0};
    hudFull.hud = {0, 0, kShaderW, kShaderH};
    const std::vector<std::pair<Case, ShaderSetup*>> cases{
        {{"panel-hud-0", LoudnessOpenGLRenderer::PROGRAM_PANEL, {}, panelReference(hudZero)}, &hudZero},
        {{"panel-hud-target", LoudnessOpenGLRenderer::PROGRAM_PANEL, {}, panelReference(hudFull)}, &hudFull},
        {{"panel-hud-part", LoudnessOpenGLRenderer::PROGRAM_PANEL, {}, panelReference(hudPart)}, &hudPart},
        {{"nodelta",
          LoudnessOpenGLRenderer::PROGRAM_NODELTA,
          {},
          [&](float x, float y) -> Rgba
          {
              if (inInnerHud(setup, x, y))
                  return mixRgba(panelColour(setup, x / kShaderW, y / kShaderH, 1.0f), setup.background,
                                 0.9f);
              return {setup.background[0], setup.background[1], setup.background[2], 0.0f};
          }},
         &setup},
        {{"threshold",
          LoudnessOpenGLRenderer::PROGRAM_THRESHOLD,
          {},
          [&](float x, float y) -> Rgba
          {
              if (!inInnerHud(setup, x, y))
                  return {setup.background[0], setup.background[1], setup.background[2], 0.0f};
              const auto m = sample(meterTexel, x / kShaderW, y / kShaderH);
              // The meter's brightness sets how far the background moves towards the vertex
              // colour: texel (0, 0) sums to 1.4 and gives 0.4662. The mixed alpha is then
              // replaced by the vertex colour's own.
              auto c = mixRgba(setup.background, setup.vertexColour,
                               std::max(0.0f, 0.333f * (m[0] + m[1] + m[2])));
              c[3] = setup.vertexColour[3];
              return c;
          }},
         &setup},
        {{"overlay",
          LoudnessOpenGLRenderer::PROGRAM_OVERLAY,
          {},
          [](float x, float y) { return sample(panelTexel, x / kShaderW, y / kShaderH); }},
         &setup},
    };
    for (const auto& [c, s] : cases)
    {
        std::vector<Rgba> pixels;
        ASSERT_TRUE(onRenderThread(*gl.editor, [&] { pixels = drawProgram(r, c.slot, *s); }));
        ASSERT_FALSE(pixels.empty()) << c.name;
        // Written before the comparison, so a failing case leaves its picture behind.
        writeShaderPng(pixels, c.name);
        juce::String worst;
        EXPECT_LE(compare(pixels, c.reference, worst), kShaderTolerance) << c.name << " " << worst;
    }
}

TEST_F(EditorTest, PanelPassLeavesOutOnlyPixelsItsProgramMakesTransparent)
{
    // The panel pass draws the frame around panelPassHole: every pixel of the hole must come out
    // of the program with alpha 0 exactly (blending then leaves the target as it was), whatever
    // the hud.
    GLRig gl;
    struct Case
    {
        Rgba hud;
        int minimumHoleArea;
    };
    // The minimum areas keep an empty hole from passing unnoticed: a hud of 32 x 18 must give at
    // least 20 x 8 pixels. The fractional hud checks the rounding towards the inside, and the last
    // two may give no hole at all.
    for (const auto& c :
         {Case{{16.0f, 9.0f, 32.0f, 18.0f}, 20 * 8}, Case{{0.0f, 0.0f, 64.0f, 36.0f}, 56 * 28},
          Case{{3.5f, 2.25f, 40.75f, 30.5f}, 30 * 20}, Case{{0.0f, 0.0f, 0.0f, 0.0f}, 0},
          Case{{10.0f, 10.0f, 4.0f, 4.0f}, 0}})
    {
        ShaderSetup setup;
        setup.hud = c.hud;
        // These must be the same values that drawProgram() sends as uniforms. The hole is computed
        // from them without the shader, so a difference would compare two unrelated pictures.
        CommonUniformValues values;
        values[ShaderUniform::resolution] = {kShaderW, kShaderH, 0.0f, 0.0f};
        values[ShaderUniform::themeParam] = {1024.0f, 576.0f, 0.0f, 0.0f};
        values[ShaderUniform::hud] = {c.hud[0], c.hud[1], c.hud[2], c.hud[3]};
        values[ShaderUniform::panelParam] = {setup.panelParam[0], setup.panelParam[1], setup.panelParam[2],
                                             setup.panelParam[3]};
        const auto hole = LoudnessOpenGLRenderer::panelPassHole(values);
        const auto name = juce::Rectangle<float>(c.hud[0], c.hud[1], c.hud[2], c.hud[3]).toString();
        EXPECT_GE(hole.getWidth() * hole.getHeight(), c.minimumHoleArea) << name;
        EXPECT_TRUE(juce::Rectangle<int>(kShaderW, kShaderH).contains(hole) || hole.isEmpty()) << name;
        std::vector<Rgba> pixels;
        ASSERT_TRUE(onRenderThread(
            *gl.editor,
            [&] { pixels = drawProgram(*gl.renderer, LoudnessOpenGLRenderer::PROGRAM_PANEL, setup); }));
        ASSERT_FALSE(pixels.empty());
        // The hole is used in fragment coordinates, with y from the bottom, like the rows that
        // drawProgram() returns. The hud at y 2.25 with height 30.5 reaches from 3.25 to 33.75 in
        // them and is not symmetric, so a hole with y turned over can show here.
        for (int y = hole.getY(); y < hole.getBottom(); ++y)
            for (int x = hole.getX(); x < hole.getRight(); ++x)
                ASSERT_EQ(pixels[static_cast<size_t>(y * kShaderW + x)][3], 0.0f)
                    << name << " " << x << ", " << y;
    }
}

// Two steps: with displacement off the six feedback programs must give the same picture, and then
// the first of them is checked against a formula, which thereby covers the shared part of the
// others.
TEST_F(EditorTest, FeedbackProgramsWithoutDisplacementAgreeWithTheFormula)
{
    GLRig gl;
    auto& r = *gl.renderer;
    ShaderSetup setup;
    setup.deltaFieldParam = {1.7f, 0.6f, 3.0f, 0.0f}; // w 0: no displacement in any program
    std::array<std::vector<Rgba>, 6> pictures;
    for (int type = 0; type < 6; ++type)
    {
        ASSERT_TRUE(onRenderThread(*gl.editor,
                                   [&]
                                   {
                                       pictures[static_cast<size_t>(type)] = drawProgram(
                                           r, LoudnessOpenGLRenderer::PROGRAM_DELTA_0 + type, setup);
                                   }));
        ASSERT_FALSE(pictures[static_cast<size_t>(type)].empty()) << type;
        writeShaderPng(pictures[static_cast<size_t>(type)], "feedback-" + juce::String(type));
    }
    // Compares the floats exactly, without a tolerance: the programs run the same arithmetic once
    // displacement is off, grain included.
    for (int type = 1; type < 6; ++type)
        EXPECT_EQ(pictures[static_cast<size_t>(type)], pictures[0]) << "feedback program " << type;

    // With shaderParam.x 2 the fetch is all panel background (the noise cannot lower the mix
    // below 1), so only the grain inside the inner hud (at most 0.02) is not computed here.
    setup.shaderParam = {2.0f, 0.0f, 0.0f, 0.0f};
    std::vector<Rgba> pixels;
    ASSERT_TRUE(onRenderThread(*gl.editor, [&]
                               { pixels = drawProgram(r, LoudnessOpenGLRenderer::PROGRAM_DELTA_0, setup); }));
    // Kept apart because the tolerances differ: the grain appears inside the inner hud alone, and
    // a single maximum would hide an error of up to 0.02 outside it.
    float outside = 0.0f, inside = 0.0f;
    for (int y = 0; y < kShaderH; ++y)
        for (int x = 0; x < kShaderW; ++x)
        {
            const float fx = x + 0.5f, fy = y + 0.5f;
            const bool hud = inInnerHud(setup, fx, fy);
            // Takes the pixel's lower left corner instead of its centre. As texel borders lie on
            // pixel borders, both fall into the same texel: column 16 gives 16 / 64 * 4 = 1, and
            // so does 16.5.
            auto p = panelColour(setup, (fx - 0.5f) / kShaderW, (fy - 0.5f) / kShaderH, 1.0f);
            p = mixRgba(p, setup.background, hud ? 0.85f : 0.95f);
            if (hud)
            {
                const float d = std::sqrt((fx / kShaderW - 0.5f) * (fx / kShaderW - 0.5f) +
                                          (fy / kShaderH - 0.5f) * (fy / kShaderH - 0.5f));
                const float t = juce::jlimit(0.0f, 1.0f, (d - 0.35f) / 0.6f);
                // Darkens the colours by up to a tenth with the distance from the centre: nothing
                // up to d = 0.35, and at d = 0.65, t is 0.5 and the factor 0.95. Alpha is left
                // out.
                const float vignette = 1.0f - 0.10f * t * t * (3.0f - 2.0f * t);
                for (size_t c = 0; c < 3; ++c)
                    p[c] *= vignette;
            }
            const auto& a = pixels[static_cast<size_t>(y * kShaderW + x)];
            // The conditional selects the variable to assign to, so each pixel raises the maximum
            // of its own region.
            for (size_t c = 0; c < 4; ++c)
                (hud ? inside : outside) = std::max(hud ? inside : outside, std::abs(a[c] - p[c]));
        }
    EXPECT_LE(outside, kShaderTolerance);
    EXPECT_LE(inside, 0.02f + kShaderTolerance);
}
} // namespace ryx

namespace ryx
{
namespace
{
float smoothstepRef(float a, float b, float x)
{
    // `a` and `b` must differ. For the raster reference this means that the line width in
    // shaderParam[2] must be above 0.
    const float t = juce::jlimit(0.0f, 1.0f, (x - a) / (b - a));
    return t * t * (3.0f - 2.0f * t);
}

float segmentDistanceRef(float pm, float pc, float am, float ac, float bm, float bc)
{
    const float abm = bm - am, abc = bc - ac;
    const float len2 = abm * abm + abc * abc;
    // The nearest point is held between the two ends. For the point (5, 3) and the segment (0, 0)
    // to (4, 0), t = 20 / 16 is cut to 1 and the distance is that to the end, about 3.16. A
    // segment without length uses its start instead of dividing by 0.
    const float t = len2 > 0.0f ? juce::jlimit(0.0f, 1.0f, ((pm - am) * abm + (pc - ac) * abc) / len2) : 0.0f;
    const float dm = pm - (am + t * abm), dc = pc - (ac + t * abc);
    return std::sqrt(dm * dm + dc * dc);
}

/** A raster program's colour at a fragment, sloped mode, no dots, no band, no split edges;
    (0, 0, 0, 0) where nothing is drawn. */
Rgba rasterReference(const ShaderSetup& s, bool rotate, bool flip, float x, float y)
{
    const auto& o = s.overscan;
    if (x < o[0] || x >= o[0] + o[2] || y < o[1] || y >= o[1] + o[3])
        return {0, 0, 0, 0};
    // Main is the axis along which the buckets run, cross the one of their values. These accessors
    // swap x and y for rotated programs, so the rest of the formula is written once for both.
    const auto mainStart = [rotate](const Rgba& r) { return rotate ? r[1] : r[0]; };
    const auto mainSize = [rotate](const Rgba& r) { return rotate ? r[3] : r[2]; };
    const auto crossStart = [rotate](const Rgba& r) { return rotate ? r[0] : r[1]; };
    const auto crossSize = [rotate](const Rgba& r) { return rotate ? r[2] : r[3]; };
    const float m = rotate ? y : x, c = rotate ? x : y;
    // Cuts along the main axis alone; across it the overscan test above is the limit.
    if (m < mainStart(s.inner) || m >= mainStart(s.inner) + mainSize(s.inner))
        return {0, 0, 0, 0};
    const float scale = kShaderW / 1024.0f; // = kShaderH / 576
    // The line width unit in target pixels: 4 * 15 * 0.0625 = 3.75 for the setup used below.
    const float E = s.shaderParam[2] * 15.0f * scale;
    const int count = static_cast<int>(s.buckets.size() / 4);
    const float bucketSize = mainSize(o) / static_cast<float>(count);
    // `u` runs from right to left because the meter picture is looked up that way. `n` undoes this
    // for the unrotated case, so bucket 0 is at the left.
    const float u = 1.0f - (x - o[0]) / o[2], v = (y - o[1]) / o[3];
    const float n = rotate ? v : 1.0f - u;
    const int k = static_cast<int>(n * static_cast<float>(count));
    // Measures up to three segments on either side of the fragment's bucket, fewer at the ends: of
    // 8 buckets, k = 0 gives points 0 to 3 and k = 7 gives 4 to 8. The window is part of the
    // formula, since a steep segment outside it would be nearer but does not count.
    const int first = std::max(0, k - 3), last = std::min(count, k + 3);
    // The index is clamped because the last segment ends at point `count`, one past the last
    // bucket. It repeats that bucket's values, so the line runs flat to the end.
    const auto bucket = [&](int j, int channel)
    { return s.buckets[static_cast<size_t>(juce::jlimit(0, count - 1, j) * 4 + channel)]; };
    const auto position = [&](int j) { return mainStart(o) + bucketSize * static_cast<float>(j); };
    const auto value = [&](int j, int channel) { return crossStart(o) + bucket(j, channel) * crossSize(o); };

    // Starts at the size of the target, far beyond the 2 * E where the line fades out, so a
    // fragment without a near segment gets none of its colour.
    float d = rotate ? static_cast<float>(kShaderH) : static_cast<float>(kShaderW);
    bool fill = false;
    float fillUpper = 0, fillLower = 0;
    for (int j = first + 1; j <= last; ++j)
    {
        const float pa = position(j - 1), pb = position(j);
        const float ua = value(j - 1, 1), ub = value(j, 1), la = value(j - 1, 2), lb = value(j, 2);
        d = std::min(d, segmentDistanceRef(m, c, pa, ua, pb, ub));
        // Channel 3 of the bucket where the segment starts switches the lower line on. The test's
        // buckets alternate between 1 and 0, so every other lower segment is missing.
        if (bucket(j - 1, 3) > 0.0f)
            d = std::min(d, segmentDistanceRef(m, c, pa, la, pb, lb));
        // The range includes its start and not its end, so a fragment on a shared point belongs to
        // one segment. The bounds are interpolated there: with points at 4 and 11, m = 7.5 gives f
        // = 0.5.
        if (!fill && pa <= m && m < pb)
        {
            const float f = (m - pa) / (pb - pa);
            fillUpper = ua + (ub - ua) * f;
            fillLower = la + (lb - la) * f;
            fill = true;
        }
    }
    float mu = u, mv = v;
    if (flip)
        (rotate ? mu : mv) = 1.0f - (rotate ? mu : mv);
    // Wraps the coordinates into 0 to 1 as a repeating texture would, before sample() clamps.
    mu -= std::floor(mu);
    mv -= std::floor(mv);
    const auto meter = sample(meterTexel, mu, mv);
    const auto M =
        mixRgba(s.background, s.vertexColour, std::max(0.0f, 0.333f * (meter[0] + meter[1] + meter[2])));
    const auto L1 = mixRgba(s.background, M, 0.72f), L2 = mixRgba(s.background, M, 0.84f);
    Rgba L3{s.background[0], s.background[1], s.background[2], 0.0f};
    // Takes the smaller and the larger bound, so the fill also holds where the two lines cross.
    // Its alpha comes from shaderParam[1], while outside the lines the background stays
    // transparent.
    if (fill && c >= std::min(fillUpper, fillLower) && c < std::max(fillUpper, fillLower))
        L3 = {M[0], M[1], M[2], s.shaderParam[1]};
    // Three rings that follow one another without a gap: for E = 3.75 the line colour turns into
    // L1 by 1.875 pixels, into L2 by 5.625 and into L3, the fill or nothing, by 7.5. Each step
    // ends where the next begins, so the nested mix has no jump.
    const float w1 = smoothstepRef(0.0f, 0.5f * E, d), w2 = smoothstepRef(0.5f * E, 1.5f * E, d),
                w3 = smoothstepRef(1.5f * E, 2.0f * E, d);
    return mixRgba(mixRgba(mixRgba(s.vertexColour, L1, w1), L2, w2), L3, w3);
}
} // namespace

TEST_F(EditorTest, RasterProgramsMatchTheirFormulaAndDrawNothingOutsideTheInnerRectangle)
{
    GLRig gl;
    auto& r = *gl.renderer;
    for (int program = 0; program < 4; ++program)
    {
        // Bit 0 of the program number is the orientation and bit 1 the flipped meter: program 2 is
        // upright and flipped, program 3 rotated and flipped.
        const bool rotate = (program & 1) != 0, flip = (program & 2) != 0;
        ShaderSetup setup;
        setup.vertexColour = {1.0f, 0.4f, 0.2f, 1.0f};
        setup.shaderParam = {0.0f, 0.6f, 4.0f, 0.0f}; // fill 0.6, lines 3.75 px
        setup.overscan = {4.0f, 4.0f, 56.0f, 28.0f};
        // Narrower than the overscan along the main axis; the outer rectangle is the inner one.
        setup.inner = rotate ? Rgba{4.0f, 8.0f, 56.0f, 20.0f} : Rgba{10.0f, 4.0f, 44.0f, 28.0f};
        setup.outer = setup.inner;
        // Channel 1 moves between about 0.35 and 0.85 and channel 2 rises from 0.15 to 0.36,
        // staying below it for all eight buckets, so there is a fill to check everywhere along the
        // axis.
        for (int k = 0; k < 8; ++k)
            for (const float value : {0.0f, 0.6f + 0.25f * std::sin(static_cast<float>(k)), 0.15f + 0.03f * k,
                                      k % 2 == 0 ? 1.0f : 0.0f})
                setup.buckets.push_back(value);

        std::vector<Rgba> pixels;
        ASSERT_TRUE(onRenderThread(
            *gl.editor,
            [&] { pixels = drawProgram(r, LoudnessOpenGLRenderer::PROGRAM_RASTER_0 + program, setup); }));
        ASSERT_FALSE(pixels.empty()) << program;
        writeShaderPng(pixels, "raster-" + juce::String(program));
        juce::String worst;
        EXPECT_LE(
            compare(
                pixels, [&](float x, float y) { return rasterReference(setup, rotate, flip, x, y); }, worst),
            0.01f)
            << "raster " << program << " " << worst;
        // Beside the inner rectangle along the main axis the target keeps its cleared pixels.
        const int m0 = rotate ? 5 : 6;
        for (int cross = 0; cross < (rotate ? kShaderW : kShaderH); ++cross)
        {
            // Row or column m0 lies inside the overscan, which starts at 4, and before the inner
            // rectangle, which starts at 8 when rotated and at 10 otherwise. The quad covers these
            // pixels, so the program itself has to leave them out.
            const auto& p =
                pixels[static_cast<size_t>(rotate ? m0 * kShaderW + cross : cross * kShaderW + m0)];
            EXPECT_EQ(p[3], 0.0f) << "raster " << program << " at " << cross;
        }
    }
}
} // namespace ryx
