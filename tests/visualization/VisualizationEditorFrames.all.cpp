// The plot inside a real editor: 100 frames on the editor's OpenGL render thread while pink
// noise plays through the engine on another thread (and 20 of a capture run), with no GL error, the status
// lines as the parameters say, and a picture of the panel layout drawn by the 2D pass, probed at the
// rectangles of the layout.

#include "editor/EditorTestSupport.h"
#include "support/PinkNoise.h"
#include "support/TestArtefacts.h"
#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/framework/PluginRunMode.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <atomic>
#include <thread>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

/** Plays pink noise through the processor's block processing until stopped, about in real
    time. */
class PinkNoisePlayer
{
public:
    PinkNoisePlayer(LoudnessAudioProcessor& processor, int blockSize)
        : thread(
              [this, &processor, blockSize]
              {
                  juce::AudioBuffer<float> buffer(2, blockSize);
                  juce::MidiBuffer midi;
                  PinkNoiseGenerator left(11), right(12);
                  const auto blockMs = static_cast<int>(1000.0 * blockSize / rate);
                  while (!stop.load())
                  {
                      for (int i = 0; i < blockSize; ++i)
                      {
                          buffer.setSample(0, i, left.next());
                          buffer.setSample(1, i, right.next());
                      }
                      processor.processBlock(buffer, midi);
                      ++blocks;
                      std::this_thread::sleep_for(std::chrono::milliseconds(blockMs));
                  }
              })
    {
    }
    ~PinkNoisePlayer()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks{0};

private:
    std::atomic<bool> stop{false};
    std::thread thread;
};

/** What the frames saw, written on the render thread. */
struct FrameLog
{
    std::atomic<int> frames{0};
    std::atomic<int> glErrors{0};
    std::atomic<int> bypassedLines{0}, deltaLines{0}, bufferLines{0};
    juce::Image picture;
};

class VisualizationEditorTest : public EditorTest
{
protected:
    /** `count` frames of the plot on the editor's context, as the editor's passes call it. */
    void drawFrames(LoudnessAudioProcessorEditor& editor, RecordingVisualization& plot, FrameLog& log,
                    int count, unsigned int bufferTexture)
    {
        const int target = log.frames.load() + count;
        for (int i = 0; i < count; ++i)
        {
            editor.getOpenGLContext().executeOnGLThread(
                [&editor, &plot, &log, bufferTexture](juce::OpenGLContext&)
                {
                    using namespace juce::gl;
                    while (glGetError() != GL_NO_ERROR)
                    {
                    }
                    const std::lock_guard<std::mutex> frameLock(editor.getInterfaceMutex());
                    const std::lock_guard<std::mutex> listLock(editor.getRendererListMutex());
                    plot.clearRecords();
                    plot.render(0, bufferTexture);
                    plot.prepareRender();
                    juce::Image picture(juce::Image::ARGB, plot.getWidth(), plot.getHeight(), true);
                    {
                        juce::Graphics g(picture);
                        plot.renderCached(g);
                    }
                    glFinish();
                    if (glGetError() != GL_NO_ERROR)
                        ++log.glErrors;
                    const auto& lines = plot.getStatusLines();
                    log.bypassedLines += hasStatusLine(lines[1], "bypassed") ? 1 : 0;
                    log.deltaLines += hasStatusLine(lines[1], "delta") ? 1 : 0;
                    for (const auto& line : lines[2])
                        log.bufferLines += line.startsWith("buffer ") ? 1 : 0;
                    log.picture = picture;
                    ++log.frames;
                },
                false);
        }
        ASSERT_TRUE(pumpUntil([&log, target] { return log.frames.load() >= target; }, 60000));
    }

    /** A texture-buffer texture of the editor's context (the renderer makes its own later). */
    unsigned int makeBufferTexture(LoudnessAudioProcessorEditor& editor, bool release,
                                   unsigned int texture = 0)
    {
        std::atomic<bool> done{false};
        editor.getOpenGLContext().executeOnGLThread(
            [&](juce::OpenGLContext&)
            {
                using namespace juce::gl;
                if (release)
                {
                    glDeleteTextures(1, &texture);
                    glDeleteBuffers(1, &bufferObject);
                }
                else
                {
                    std::vector<float> texels(4 * 1024, 0.0f);
                    glGenBuffers(1, &bufferObject);
                    glBindBuffer(GL_TEXTURE_BUFFER, bufferObject);
                    glBufferData(GL_TEXTURE_BUFFER, static_cast<GLsizeiptr>(texels.size() * sizeof(float)),
                                 texels.data(), GL_DYNAMIC_DRAW);
                    glGenTextures(1, &texture);
                    glBindTexture(GL_TEXTURE_BUFFER, texture);
                    glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, bufferObject);
                    glBindTexture(GL_TEXTURE_BUFFER, 0);
                    glBindBuffer(GL_TEXTURE_BUFFER, 0);
                }
                done = true;
            },
            false);
        EXPECT_TRUE(pumpUntil([&done] { return done.load(); }, 10000));
        return texture;
    }

    GLuint bufferObject = 0;
};

/** Role colours with the layout drawn over them, for the picture. */
void paintLayout(juce::Graphics& g, const RecordingVisualization& plot, const std::vector<R>& panels,
                 const std::vector<MeasurementType>& roles, const std::vector<int>& modes,
                 const std::vector<R>& transfers, LoudnessLookAndFeelManager& colours)
{
    g.fillAll(colours.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL));
    for (size_t i = 0; i < panels.size(); ++i)
    {
        const auto colour = colours.getColour(roles[i]);
        g.setColour(colour);
        g.fillRect(panels[i].reduced(2.0f));
        g.setColour(colour.contrasting(1.0f));
        g.drawRect(panels[i].reduced(2.0f), 2.0f);
        g.setFont(plot.getLabelFont());
        const char* name = roles[i] == MEASUREMENT_SOURCE   ? "source"
                           : roles[i] == MEASUREMENT_TARGET ? "target"
                                                            : "output";
        g.drawText(juce::String(name) + " (mode " + juce::String(modes[i]) + ")", panels[i].reduced(8.0f),
                   juce::Justification::topLeft);
    }
    for (const auto& transfer : transfers)
    {
        g.setColour(colours.getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT).withAlpha(0.6f));
        g.fillRect(transfer.reduced(2.0f));
        g.setColour(juce::Colours::white);
        g.drawText("transfer", transfer.reduced(8.0f), juce::Justification::topLeft);
    }
}

TEST_F(VisualizationEditorTest, HundredFramesWhilePinkNoisePlays)
{
    EditorRig rig(false);
    prepareLikeAHost(*rig.processor, rate, 512);
    auto& engine = rig.engine();
    auto& editor = rig.open();
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, true);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, 1);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE, 1);
    engine.setInt(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE, 1);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 0);
    engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, false);

    // The main view's own plot is a renderer already; the test's plot is one more.
    const int renderersBefore = editor.getNumRenderers();
    auto plot = std::make_unique<RecordingVisualization>(&editor);
    editor.addAndMakeVisible(*plot);
    plot->setBounds(editor.getLocalBounds());
    plot->setVisualizationAreaToBounds();
    EXPECT_EQ(editor.getNumRenderers(), renderersBefore + 1);

    // The 2D pass paints the layout the frame produced (render pixels to component pixels).
    std::vector<R> transfers;
    std::vector<R> panels;
    std::vector<MeasurementType> roles;
    std::vector<int> modes;
    auto& colours = engine.getLookAndFeelManager();
    plot->setOverlayPainter(
        [&](juce::Graphics& g)
        {
            const float sx = static_cast<float>(plot->getWidth()) /
                             static_cast<float>(plot->getSurface().getRenderWidth());
            const float sy = static_cast<float>(plot->getHeight()) /
                             static_cast<float>(plot->getSurface().getRenderHeight());
            const auto toComponent = [&](R r)
            {
                return R{
                    r.getX() * sx,
                    (static_cast<float>(plot->getSurface().getRenderHeight()) - r.getY() - r.getHeight()) *
                        sy,
                    r.getWidth() * sx, r.getHeight() * sy};
            };
            panels.clear();
            roles.clear();
            modes.clear();
            for (const auto& call : plot->drawerCalls)
            {
                panels.push_back(toComponent(call.panel));
                roles.push_back(call.role);
                modes.push_back(call.mode);
            }
            transfers.clear();
            for (const auto& strip : plot->transferRects)
                transfers.push_back(toComponent(strip));
            paintLayout(g, *plot, panels, roles, modes, transfers, colours);
        });

    FrameLog log;
    const auto texture = makeBufferTexture(editor, false);
    {
        PinkNoisePlayer player(*rig.processor, 512);
        drawFrames(editor, *plot, log, 60, texture);
        EXPECT_EQ(log.bypassedLines.load(), 0);
        EXPECT_EQ(log.deltaLines.load(), 0);

        engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
        drawFrames(editor, *plot, log, 20, texture);
        EXPECT_EQ(log.bypassedLines.load(), 20);
        engine.setBool(PLUGIN_PARAM_BOOL_BYPASS, false);

        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
        drawFrames(editor, *plot, log, 20, texture);
        EXPECT_EQ(log.deltaLines.load(), 20);
        EXPECT_EQ(log.bypassedLines.load(), 20);
        engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 0);

        EXPECT_GT(player.blocks.load(), 10);
        EXPECT_EQ(log.frames.load(), 100);
    }
    // The capture batch runs with the player stopped: the block processing reads the command
    // line too, and a capture run's block processing asks the editor for frames.
    {
        // A capture run never shows the buffer line, whatever the queues hold.
        const ScopedCommandLineForTesting capture({"--capture"});
        const int before = log.bufferLines.load();
        drawFrames(editor, *plot, log, 20, texture);
        EXPECT_EQ(log.bufferLines.load(), before);
    }
    makeBufferTexture(editor, true, texture);
    EXPECT_EQ(log.frames.load(), 120);
    EXPECT_EQ(log.glErrors.load(), 0);
    // The editor's own frames (each repaint of the plot asks for one) draw the plot too.
    EXPECT_GE(plot->getFrameCounter(), 120u);

    // Read what the last frame laid out on the render thread, between two frames.
    std::vector<R> shownPanels, shownTransfers;
    std::vector<MeasurementType> shownRoles;
    {
        std::atomic<bool> copied{false};
        editor.getOpenGLContext().executeOnGLThread(
            [&](juce::OpenGLContext&)
            {
                const std::lock_guard<std::mutex> frameLock(editor.getInterfaceMutex());
                shownPanels = panels;
                shownTransfers = transfers;
                shownRoles = roles;
                copied = true;
            },
            false);
        ASSERT_TRUE(pumpUntil([&copied] { return copied.load(); }, 10000));
    }

    // The picture: each drawn panel filled with its role colour where the layout put it.
    const auto file =
        writeArtefactPng(log.picture, juce::String("visualization/") + productArtefactName() + "-layout");
    EXPECT_TRUE(file.existsAsFile());
    ASSERT_FALSE(shownPanels.empty());
    const auto& rects = plot->getRoleRects();
    for (size_t i = 0; i < shownPanels.size(); ++i)
    {
        const auto centre = shownPanels[i].getCentre().toInt();
        EXPECT_EQ(log.picture.getPixelAt(centre.x, centre.y),
                  colours.getColour(shownRoles[i]).withAlpha(1.0f))
            << shownRoles[i];
        if constexpr (!RyxProduct::limiterBuild)
        {
            EXPECT_EQ(shownPanels[i], rects[static_cast<size_t>(shownRoles[i])]) << shownRoles[i];
        }
    }
    if constexpr (!RyxProduct::limiterBuild)
    {
        // All Auto with the strip: two panels side by side, the strip 75 component px wide.
        ASSERT_EQ(shownPanels.size(), 2u);
        ASSERT_EQ(shownTransfers.size(), 1u);
        const auto& transfer = shownTransfers[0];
        const float width = static_cast<float>(plot->getWidth());
        EXPECT_NEAR(transfer.getWidth(),
                    150.0f * width / static_cast<float>(plot->getSurface().getRenderWidth()), 0.01f);
        EXPECT_NEAR(transfer.getRight(), width, 0.01f);
        // A value axis per panel takes its label column off each panel's right.
        const bool perPanelAxis = engine.getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL) &&
                                  engine.getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS) &&
                                  !engine.getBool(PLUGIN_PARAM_BOOL_MILK_MODE);
        EXPECT_NEAR(shownPanels[1].getRight() + (perPanelAxis ? plot->getAxisLabelWidth() : 0.0f),
                    transfer.getX(), 0.01f);
        EXPECT_NEAR(shownPanels[0].getWidth(), shownPanels[1].getWidth(), 0.01f);
    }

    // The editor's own frames run the painter, which reads `plot`: take it away under the frame
    // mutex before the plot goes (reset empties the pointer before the plot leaves the renderers).
    {
        const std::lock_guard<std::mutex> frameLock(editor.getInterfaceMutex());
        plot->setOverlayPainter({});
    }
    editor.removeChildComponent(plot.get());
    plot.reset();
    EXPECT_EQ(editor.getNumRenderers(), renderersBefore);
}
} // namespace
} // namespace ryx::test
