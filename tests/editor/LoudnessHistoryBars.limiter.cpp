// The renderer's history bar graphs on Mesa: the history program fills exactly the rectangles
// the bars' geometry gives (level and delta view, both orientations, clipped to the area), a
// graph's columns are uploaded only when they changed or its buffer is gone, and a scrolled
// graph draws its old buffer at the new place.

#include "editor/RendererTestSupport.h"

#include <ryx_loudness/renderer/LoudnessHistoryBars.h>

#include <cmath>
#include <limits>

namespace ryx::test
{
namespace
{
constexpr juce::uint32 kBarsColour = 0xffff8000;

/** Eleven columns: a rising level, one column without a value. */
std::vector<float> historyBarsColumns(bool delta, int count = 11)
{
    std::vector<float> columns;
    for (int i = 0; i < count; ++i)
    {
        const bool value = i != 4;
        columns.insert(columns.end(),
                       {static_cast<float>(i), value ? -50.0f + 5.0f * static_cast<float>(i) : 0.0f,
                        delta ? 0.5f : 0.0f, value ? 1.0f : 0.0f});
    }
    return columns;
}

/** Draws the graph into a cleared target of the render size and reads it back (top row first).
    Render thread. */
juce::Image drawHistoryBarsImage(LoudnessOpenGLRenderer& renderer, const HistoryBarsSpec& spec)
{
    const int w = renderer.getRenderWidth(), h = renderer.getRenderHeight();
    const ScopedRenderTarget target(w, h, juce::gl::GL_RGBA8);
    juce::gl::glDisable(juce::gl::GL_BLEND);
    renderer.getGL().bindVertexArray(renderer.getQuadBatch().getVertexArray());
    renderer.drawHistoryBars(spec);
    renderer.getGL().bindVertexArray(0);
    if (const auto error = juce::gl::glGetError(); error != juce::gl::GL_NO_ERROR)
        ADD_FAILURE() << "GL error " << error << " drawing the history bars";
    auto image = readPixels(w, h);
    return image;
}

/** Pixels (centres at least half a pixel inside or outside every bar) that do not show what the
    bars' rectangles give: the bars' colour inside, the cleared target outside. */
int historyBarsMisplacedPixels(const juce::Image& image, const HistoryBarsSpec& spec)
{
    std::vector<juce::Rectangle<float>> bars;
    for (int i = 0; i < spec.columnCount; ++i)
        if (const auto bar = historyBarRect(spec, i); !bar.isEmpty())
            bars.push_back(bar);
    int wrong = 0;
    const int h = image.getHeight();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Point<float> centre{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            bool inside = false, near = false;
            for (const auto& bar : bars)
            {
                inside = inside || bar.reduced(0.5f).contains(centre);
                near = near || (bar.expanded(0.5f).contains(centre) && !bar.reduced(0.5f).contains(centre));
            }
            if (near && !inside)
                continue;
            const auto pixel = image.getPixelAt(x, h - 1 - y);
            const auto expected = inside ? juce::Colour(kBarsColour) : juce::Colours::black;
            wrong += pixel.getRed() != expected.getRed() || pixel.getGreen() != expected.getGreen() ||
                             pixel.getBlue() != expected.getBlue()
                         ? 1
                         : 0;
        }
    return wrong;
}

HistoryBarsSpec historyBarsSpec(const std::vector<float>& columns, bool horizontal, std::uint64_t graph)
{
    HistoryBarsSpec spec;
    spec.graph = graph;
    spec.columns = columns.data();
    spec.columnCount = static_cast<int>(columns.size() / 4);
    spec.area = {100.0f, 60.0f, 200.0f, 120.0f};
    // The first column starts left of (below) the area, the last ends beyond it.
    spec.timeStart = (horizontal ? spec.area.y : spec.area.x) - 13.0f;
    spec.columnWidth = (horizontal ? spec.area.height : spec.area.width) / 9.0f;
    spec.valueLow = -60.0f;
    spec.valueHigh = 0.0f;
    spec.horizontal = horizontal;
    spec.colour = kBarsColour;
    return spec;
}
} // namespace

TEST_F(EditorTest, HistoryProgramFillsTheRectanglesOfTheBars)
{
    GLRig gl;
    auto& renderer = *gl.renderer;
    ASSERT_NE(renderer.getProgram(LoudnessOpenGLRenderer::PROGRAM_HISTORY), nullptr);
    struct Case
    {
        bool horizontal, delta;
        const char* name;
    };
    std::uint64_t graph = 1000;
    for (const auto& c : {Case{false, false, "level"}, Case{true, false, "level-horizontal"},
                          Case{false, true, "delta"}, Case{true, true, "delta-horizontal"}})
    {
        SCOPED_TRACE(c.name);
        const auto columns = historyBarsColumns(c.delta);
        auto spec = historyBarsSpec(columns, c.horizontal, ++graph);
        if (c.delta)
        {
            spec.valueLow = -20.0f;
            spec.valueHigh = 20.0f;
        }
        juce::Image image;
        ASSERT_TRUE(onRenderThread(*gl.editor, [&] { image = drawHistoryBarsImage(renderer, spec); }));
        writeArtefactPng(image, juce::String("limiter/history-bars-") + c.name);
        EXPECT_EQ(historyBarsMisplacedPixels(image, spec), 0);
        // Something was drawn: the geometry is not empty.
        EXPECT_FALSE(historyBarRect(spec, 6).isEmpty());
    }
}

TEST_F(EditorTest, HistoryColumnsAreUploadedOnlyWhenTheyChangedOrTheirBufferIsGone)
{
    GLRig gl;
    auto& renderer = *gl.renderer;
    auto& bars = renderer.getHistoryBars();
    const auto columns = historyBarsColumns(false);
    auto changedColumns = columns;
    changedColumns[1] = -10.0f;
    const auto more = historyBarsColumns(false, 15);
    // The editor's own plot draws no history graph (a histogram raster), so its frames leave no
    // buffer behind.
    gl.rig.engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    ASSERT_TRUE(gl.frame());

    // One job on the render thread, so that no frame of the editor (which draws no graph of this
    // test and would release its buffer at its end) comes in between.
    struct Step
    {
        std::uint64_t uploads;
        std::size_t graphs;
        int misplaced;
    };
    std::vector<Step> steps;
    ASSERT_TRUE(onRenderThread(
        *gl.editor,
        [&]
        {
            const auto start = bars.getUploads();
            auto spec = historyBarsSpec(columns, false, 7001);
            const auto step = [&](bool draw)
            {
                int misplaced = 0;
                if (draw)
                    misplaced = historyBarsMisplacedPixels(drawHistoryBarsImage(renderer, spec), spec);
                steps.push_back({bars.getUploads() - start, bars.getGraphCount(), misplaced});
            };
            step(true); // 0: a new graph
            // 1: the next frame scrolls the graph by 7 pixels: the same buffer at the new place.
            spec.changed = false;
            spec.timeStart += 7.0f;
            step(true);
            bars.endFrame(renderer.getGL());
            step(false); // 2: drawn in the frame, so kept
            // 3: new values.
            spec.columns = changedColumns.data();
            spec.changed = true;
            step(true);
            // 4: a frame without the graph releases its buffer; 5: the next draw uploads even
            // unchanged columns.
            bars.endFrame(renderer.getGL());
            bars.endFrame(renderer.getGL());
            step(false);
            spec.changed = false;
            step(true);
            // 6: more columns than the buffer holds: it grows and takes them.
            spec.columns = more.data();
            spec.columnCount = 15;
            step(true);
        }));
    ASSERT_EQ(steps.size(), 7u);
    const std::uint64_t uploads[] = {1, 1, 1, 2, 2, 3, 4};
    const std::size_t graphs[] = {1, 1, 1, 1, 0, 1, 1};
    for (size_t i = 0; i < steps.size(); ++i)
    {
        EXPECT_EQ(steps[i].uploads, uploads[i]) << "step " << i;
        EXPECT_EQ(steps[i].graphs, graphs[i]) << "step " << i;
        EXPECT_EQ(steps[i].misplaced, 0) << "step " << i;
    }
}
} // namespace ryx::test
