// The editor's capture frames: format sizes and anchors, the window's fade over a background
// sequence, the sequence's file names, the capture UI scale, the composition of the window
// image and of a video format, and the frame request through the editor's OpenGL context.

#include <ryx_loudness/editor/LoudnessEditorCaptureFrames.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include "editor/EditorTestSupport.h"
#include "standalone/StandaloneTestSupport.h"
#include "support/TestArtefacts.h"

#include <gtest/gtest.h>

#include <thread>

namespace ryx
{
namespace
{
using Frames = LoudnessEditorCaptureFrames;

/** A bright square the composed frames can be probed for. */
class Marker final : public juce::Component
{
public:
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colours::red); }
};

bool isRed(juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() < 60;
}

/** A capture run's editor in its window: formats as given, the window not on the desktop
    unless asked. */
struct CaptureWindow
{
    CaptureWindow(std::initializer_list<int> formats, bool onDesktop)
        : commandLine({"--capture", "--captureName=test"})
        , rig(true)
        , window("Ryx Quelvano", juce::Colours::darkgrey, juce::DocumentWindow::closeButton, false)
    {
        auto& settings = rig.processor->getCaptureFrames();
        for (int f = 0; f < LoudnessCaptureFrames::kNumFormats; ++f)
            settings.formatEnabled[static_cast<std::size_t>(f)] = false;
        for (const int f : formats)
            settings.formatEnabled[static_cast<std::size_t>(f)] = true;
        settings.framesWanted = true;
        rig.engine().getLookAndFeelManager().loadThemeColours(rig.engine());
        editor = &rig.open(false);
        marker.setBounds(editor->getWidth() / 2 - 10, editor->getHeight() / 2 - 10, 20, 20);
        editor->addAndMakeVisible(marker);
        window.setContentNonOwned(editor, true);
        if (onDesktop)
        {
            window.addToDesktop();
            window.setVisible(true);
        }
    }
    ~CaptureWindow() { window.clearContentComponent(); }

    Frames& frames() { return *dynamic_cast<Frames*>(editor->getCaptureFrameSource()); }

    const ScopedCommandLineForTesting commandLine;
    test::EditorRig rig;
    juce::DocumentWindow window;
    LoudnessAudioProcessorEditor* editor = nullptr;
    Marker marker;
};
} // namespace

TEST(LoudnessEditorCaptureFrames, FormatSizesAndAnchors)
{
    struct Case
    {
        int format, width, height;
        float anchor;
    };
    for (const auto& c : {Case{0, 0, 0, 0.0f}, Case{1, 1280, 720, 0.5f}, Case{2, 1920, 1080, 0.48f},
                          Case{3, 1080, 1080, 0.46f}, Case{4, 1080, 1920, 0.40f}, Case{5, 0, 0, 0.0f}})
    {
        const auto format = Frames::getFormat(c.format);
        EXPECT_EQ(format.width, c.width) << c.format;
        EXPECT_EQ(format.height, c.height) << c.format;
        EXPECT_FLOAT_EQ(format.anchor, c.anchor) << c.format;
    }
}

TEST(LoudnessEditorCaptureFrames, WindowFadesOverABackgroundSequence)
{
    for (int f = 0; f < 600; ++f)
    {
        const float o = Frames::getWindowOpacity(f, 600, 30);
        if (f <= 180 || f >= 540)
            EXPECT_EQ(o, 0.0f) << f;
        else if (f >= 240 && f <= 480)
            EXPECT_EQ(o, 1.0f) << f;
        else
            EXPECT_TRUE(o > 0.0f && o < 1.0f) << f << ": " << o;
    }
    EXPECT_FLOAT_EQ(Frames::getWindowOpacity(210, 600, 30), 0.5f);
    EXPECT_FLOAT_EQ(Frames::getWindowOpacity(510, 600, 30), 0.5f);
    // Without a sequence the window is always there.
    EXPECT_EQ(Frames::getWindowOpacity(0, 600, 0), 1.0f);
    // Runs shorter than 120 frames (and frames past the end) stay invisible: no wrap-around.
    for (const int total : {0, 50, 100, 119})
        for (const int f : {0, 100, 250, 300})
            EXPECT_EQ(Frames::getWindowOpacity(f, total, 30), 0.0f) << f << " of " << total;
}

TEST(LoudnessEditorCaptureFrames, BackgroundSequenceNames)
{
    EXPECT_EQ(Frames::getBackgroundFileName(45, 30), "000016.png");
    EXPECT_EQ(Frames::getBackgroundFileName(0, 30), "000001.png");
    EXPECT_EQ(Frames::getBackgroundFileName(29, 30), "000030.png");
    EXPECT_EQ(Frames::getBackgroundFileName(30, 30), "000001.png");
    EXPECT_EQ(Frames::getBackgroundFileName(1234567, 2000000), "1234568.png");
    EXPECT_EQ(Frames::getBackgroundFileName(5, 0), "");
}

TEST(LoudnessEditorCaptureFrames, UiScaleIsTwoForTheLargeFormats)
{
    LoudnessCaptureFrames settings;
    EXPECT_EQ(Frames::getCaptureUiScale(settings), 1.0f);
    settings.formatEnabled[1] = true;
    EXPECT_EQ(Frames::getCaptureUiScale(settings), 1.0f);
    for (const int f : {2, 3, 4})
    {
        LoudnessCaptureFrames large;
        large.formatEnabled[static_cast<std::size_t>(f)] = true;
        EXPECT_EQ(Frames::getCaptureUiScale(large), 2.0f) << f;
    }
}

class EditorCaptureFramesTest : public test::EditorTest
{
};

/** Fills an area of the editor (logical pixels) with magenta in the GL content pass: content
    that only the OpenGL frame has, not the editor's component tree. */
class GLQuadRenderer final : public LoudnessAudioProcessorEditor::Renderer
{
public:
    GLQuadRenderer(LoudnessAudioProcessorEditor& editorToUse, juce::Rectangle<int> areaToFill)
        : editor(editorToUse)
        , area(areaToFill)
    {
        editor.addRenderer(this);
    }
    ~GLQuadRenderer() override { editor.removeRenderer(this); }

    void render(unsigned int, unsigned int) override
    {
        using namespace juce::gl;
        const auto& r = *editor.getOpenGLRenderer();
        const float sx = static_cast<float>(r.getRenderWidth()) / static_cast<float>(editor.getWidth());
        const float sy = static_cast<float>(r.getRenderHeight()) / static_cast<float>(editor.getHeight());
        // GL rows count from the bottom.
        glEnable(GL_SCISSOR_TEST);
        glScissor(juce::roundToInt(area.getX() * sx),
                  juce::roundToInt(r.getRenderHeight() - area.getBottom() * sy),
                  juce::roundToInt(area.getWidth() * sx), juce::roundToInt(area.getHeight() * sy));
        glClearColor(1.0f, 0.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    void prepareRender() override {}
    void renderCached(juce::LowLevelGraphicsContext&) override {}

private:
    LoudnessAudioProcessorEditor& editor;
    const juce::Rectangle<int> area;
};

bool isMagenta(juce::Colour c)
{
    return c.getRed() > 200 && c.getGreen() < 60 && c.getBlue() > 200;
}

TEST_F(EditorCaptureFramesTest, ComposesTheWindowAndCentresTheViewInTheLandscapeFormat)
{
    CaptureWindow capture({0, 2}, false);
    auto& frames = capture.frames();
    EXPECT_FALSE(frames.isRendering());
    EXPECT_FALSE(frames.waitForCaptureFrame(0.1)); // no context renders: no wait

    const float s = juce::Desktop::getInstance().getGlobalScaleFactor();
    EXPECT_EQ(s, 2.0f);
    frames.composeCaptureFrames();
    const auto window = frames.getCaptureFrame(0);
    ASSERT_TRUE(window.isValid());
    const auto border = capture.window.getContentComponentBorder();
    EXPECT_EQ(window.getWidth(),
              juce::roundToInt((capture.editor->getWidth() + border.getLeftAndRight()) * s));
    EXPECT_EQ(window.getHeight(),
              juce::roundToInt((capture.editor->getHeight() + border.getTopAndBottom()) * s));
    for (const auto& p :
         {juce::Point<int>(0, 0), juce::Point<int>(window.getWidth() - 1, window.getHeight() - 1),
          juce::Point<int>(window.getWidth() / 2, 4)})
        EXPECT_EQ(window.getPixelAt(p.x, p.y).getAlpha(), 255) << p.toString();
    // The editor's pixels sit below the title bar at the border offset.
    const int cx = juce::roundToInt((border.getLeft() + capture.editor->getWidth() / 2.0f) * s);
    const int cy = juce::roundToInt((border.getTop() + capture.editor->getHeight() / 2.0f) * s);
    EXPECT_TRUE(isRed(window.getPixelAt(cx, cy)));

    const auto landscape = frames.getCaptureFrame(2);
    ASSERT_TRUE(landscape.isValid());
    EXPECT_EQ(landscape.getWidth(), 1920);
    EXPECT_EQ(landscape.getHeight(), 1080);
    EXPECT_FALSE(frames.getCaptureFrame(1).isValid());
    // The camera is off: its view is the editor, whose centre lands at (960, oy + 0.48 x Lh).
    const int lh = static_cast<int>(static_cast<float>(window.getHeight()) / s);
    const int oy = (1080 - lh) / 2;
    EXPECT_TRUE(isRed(landscape.getPixelAt(960, juce::roundToInt(oy + 0.48f * lh))));
    const auto fill =
        capture.rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    EXPECT_EQ(landscape.getPixelAt(2, 2), fill.withAlpha(1.0f)); // no background picture: the fill

    test::writeArtefactPng(window, "editor/capture-window");
    test::writeArtefactPng(landscape, "editor/capture-landscape");
}

TEST_F(EditorCaptureFramesTest, AFocusedCameraZoomsOntoTheControl)
{
    CaptureWindow capture({3}, false);
    auto& frames = capture.frames();
    capture.editor->setCaptureAutoPanZoom(true);
    // The red marker is the focus: after two seconds of frames the square format zooms in.
    for (int i = 0; i < 120; ++i)
    {
        capture.editor->setCaptureFocus("marker", capture.marker.getBounds().toFloat());
        frames.composeCaptureFrames();
    }
    const auto square = frames.getCaptureFrame(3);
    ASSERT_TRUE(square.isValid());
    int red = 0;
    for (int y = 0; y < square.getHeight(); y += 4)
        for (int x = 0; x < square.getWidth(); x += 4)
            red += isRed(square.getPixelAt(x, y)) ? 1 : 0;
    // Unzoomed, the 20 x 20 marker covers about 25 probes; at twice the size four times as many.
    EXPECT_GT(red, 60);
    test::writeArtefactPng(square, "editor/capture-square-zoomed");
}

TEST_F(EditorCaptureFramesTest, ABackgroundSequenceShowsItsNumberedPicturesBehindTheFadedWindow)
{
    const test::ScopedWorkingDirectory cwd;
    auto folder = cwd.get().getChildFile("bg");
    ASSERT_TRUE(folder.createDirectory());
    {
        juce::FileOutputStream out(folder.getChildFile("000016.png"));
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(
            []
            {
                juce::Image green(juce::Image::RGB, 64, 64, true);
                green.clear(green.getBounds(), juce::Colour(0xff00ff00));
                return green;
            }(),
            out));
    }
    CaptureWindow capture({1}, false);
    auto& settings = capture.rig.processor->getCaptureFrames();
    settings.backgroundFrameCount = 30;
    settings.setBackgroundDirectory("bg");
    settings.totalFrameCount = 600;
    settings.frameCount = 45; // picture 16; the window is still invisible
    capture.frames().composeCaptureFrames();
    const auto frame = capture.frames().getCaptureFrame(1);
    ASSERT_TRUE(frame.isValid());
    for (const auto& p : {juce::Point<int>(2, 2), juce::Point<int>(640, 360), juce::Point<int>(1270, 710)})
        EXPECT_EQ(frame.getPixelAt(p.x, p.y), juce::Colour(0xff00ff00)) << p.toString();

    // Picture 17 is missing: the embedded panel texture stands in; at frame 300 the window shows.
    settings.frameCount = 300;
    capture.frames().composeCaptureFrames();
    EXPECT_NE(frame.getPixelAt(2, 2), juce::Colour(0xff00ff00));
    // At scale 1 the 720p frame holds the window at its own size, centred on the anchor 0.5.
    EXPECT_TRUE(isRed(frame.getPixelAt(640, 360)));
    test::writeArtefactPng(frame, "editor/capture-720p-sequence");
}

TEST_F(EditorCaptureFramesTest, AFrameThatEndsEarlyStillEndsTheRequestAndNoFrameTimesOut)
{
    CaptureWindow capture({0}, false);
    auto& frames = capture.frames();
    // A first frame (as the render thread ends one) makes the context count as rendering.
    {
        const Frames::FrameScope first(&frames);
    }
    ASSERT_TRUE(frames.isRendering());

    // No render thread answers: the request is withdrawn after its time-out instead of waiting
    // for ever. (The editor's first component-layer paint, which a request paints first, is done
    // before the clock starts; the bound leaves room for a paint on a slow, loaded machine or
    // under ThreadSanitizer.)
    if (auto* renderer = capture.editor->getOpenGLRenderer())
        renderer->paintPendingComponentLayer();
    const auto start = juce::Time::getMillisecondCounter();
    EXPECT_FALSE(frames.waitForCaptureFrame(0.2));
    EXPECT_LT(juce::Time::getMillisecondCounter() - start, 30000u);

    // A frame that returns early (its scope ends right away) still ends the request.
    std::atomic<bool> stop{false};
    std::thread renderThread(
        [&frames, &stop]
        {
            while (!stop.load())
            {
                const Frames::FrameScope frame(&frames);
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    EXPECT_TRUE(frames.waitForCaptureFrame(10.0));
    stop = true;
    renderThread.join();
    EXPECT_TRUE(frames.getCaptureFrame(0).isValid());
}

TEST_F(EditorCaptureFramesTest, FramesComeFromTheOpenGLContextWithinTheirTimeOut)
{
    CaptureWindow capture({0}, true);
    ASSERT_TRUE(capture.editor->waitUntilRendering(20000));
    EXPECT_TRUE(capture.editor->waitForCaptureFrame(10.0));
    EXPECT_TRUE(capture.frames().getCaptureFrame(0).isValid());
    EXPECT_TRUE(capture.editor->waitForCaptureFrame(10.0));
}

TEST_F(EditorCaptureFramesTest, TheWindowFrameShowsTheOpenGLCompositeAtTheBorderOffset)
{
    // At scale 1 (the window format alone) and at scale 2 (with the square video format).
    for (const bool square : {false, true})
    {
        SCOPED_TRACE(square ? "square" : "window only");
        CaptureWindow capture(square ? std::initializer_list<int>{0, 3} : std::initializer_list<int>{0},
                              true);
        capture.rig.engine().setFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1, 0.0f);
        const juce::Rectangle<int> quadArea(60, 80, 80, 60);
        GLQuadRenderer quad(*capture.editor, quadArea);
        ASSERT_TRUE(capture.editor->waitUntilRendering(20000));
        ASSERT_TRUE(capture.editor->waitForCaptureFrame(10.0));

        auto& frames = capture.frames();
        const auto window = frames.getCaptureFrame(0);
        ASSERT_TRUE(window.isValid());
        test::writeArtefactPng(window,
                               square ? "editor/capture-window-opengl-x2" : "editor/capture-window-opengl");
        const float s = juce::Desktop::getInstance().getGlobalScaleFactor();
        EXPECT_EQ(s, square ? 2.0f : 1.0f);
        const auto border = capture.window.getContentComponentBorder();
        EXPECT_EQ(window.getWidth(),
                  juce::roundToInt((capture.editor->getWidth() + border.getLeftAndRight()) * s));
        const auto at = [&](juce::Point<int> editorPoint)
        {
            return window.getPixelAt(juce::roundToInt((border.getLeft() + editorPoint.x) * s),
                                     juce::roundToInt((border.getTop() + editorPoint.y) * s));
        };
        // The GL quad, upright where the renderer drew it, inside the window's frame (probes
        // clear of the group outline that the component layer draws across it).
        const juce::Point<int> inside(quadArea.getX() + 15, quadArea.getY() + 12);
        EXPECT_TRUE(isMagenta(at(inside))) << at(inside).toString();
        EXPECT_TRUE(isMagenta(at(quadArea.getTopLeft() + juce::Point<int>(3, 3))));
        EXPECT_TRUE(isMagenta(at(quadArea.getBottomRight() - juce::Point<int>(4, 4))));
        EXPECT_FALSE(isMagenta(at(quadArea.getBottomRight() + juce::Point<int>(3, 3))));
        EXPECT_FALSE(isMagenta(at(quadArea.getTopLeft() - juce::Point<int>(3, 3))));
        // The title bar above it is the window's own painting, and every alpha is 255.
        EXPECT_FALSE(
            isMagenta(window.getPixelAt(window.getWidth() / 2, juce::roundToInt(border.getTop() * s / 2))));
        for (const auto& p :
             {juce::Point<int>(0, 0), juce::Point<int>(window.getWidth() - 1, window.getHeight() - 1),
              juce::Point<int>(window.getWidth() / 2, 4)})
            EXPECT_EQ(window.getPixelAt(p.x, p.y).getAlpha(), 255) << p.toString();

        if (square)
        {
            // The video format is composed from it: the quad shows there too.
            const auto video = frames.getCaptureFrame(3);
            ASSERT_TRUE(video.isValid());
            int magenta = 0;
            for (int y = 0; y < video.getHeight(); y += 2)
                for (int x = 0; x < video.getWidth(); x += 2)
                    magenta += isMagenta(video.getPixelAt(x, y)) ? 1 : 0;
            EXPECT_GT(magenta, 500);
            test::writeArtefactPng(video, "editor/capture-square-opengl");
        }

        // The editor's component image, which a frame without a readback falls back to, lacks it.
        frames.composeCaptureFrames();
        EXPECT_FALSE(isMagenta(at(inside)));
    }
}
} // namespace ryx
