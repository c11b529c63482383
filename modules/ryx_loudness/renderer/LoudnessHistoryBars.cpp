/*
 * Draws history graphs as instanced bars whose column data lies in a texture buffer per graph. In
 * a frame, prepare uploads a graph's columns if needed and returns the texture, draw repeats one
 * unit quad per column, and endFrame frees the graphs that were not prepared. historyBarRect works
 * out a single bar's rectangle on the CPU from the same columns. GL objects are created on first
 * use, so all but historyBarRect need the context current, and release has to run before it goes
 * away.
 */
#include <ryx_loudness/renderer/LoudnessHistoryBars.h>

#include <ryx_loudness/renderer/LoudnessGL.h>

#include <juce_opengl/juce_opengl.h>

#include <algorithm>

namespace ryx
{
namespace history_bars
{
/** Where a bar without a value lies in the level view: far below the area. */
constexpr float kOffArea = -100.0f;
/** Floats per column in a graph's buffer (one RGBA32F texel). */
constexpr int kColumnFloats = 4;
/** The two triangles of the unit quad, (time, value) corners. */
constexpr float kCorners[] = {0.0f, 0.0f, 1.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f};
// Two floats per corner: the 12 values above make 6 vertices.
constexpr int kCornerCount = 6;
} // namespace history_bars

// Spans from the column's base to its value, both as fractions of the area. With a range of -60 to
// 0, a value of -15 is 0.75; with base 0 and an area at y 10 of height 200, the bar runs from 10
// to 160.
juce::Rectangle<float> historyBarRect(const HistoryBarsSpec& spec, int column) noexcept
{
    if (spec.columns == nullptr || column < 0 || column >= spec.columnCount)
        return {};
    const float* c = spec.columns + static_cast<size_t>(column) * history_bars::kColumnFloats;
    const float span = spec.valueHigh - spec.valueLow;
    const float base = c[2];
    // c[3] marks a column that has a value; the span test also prevents a division by zero.
    // Without a value, a base above 0.25 puts the end at the middle, so a base of 0.5 gives a bar
    // of no length.
    const float value = c[3] > 0.5f && span > 0.0f ? (c[1] - spec.valueLow) / span
                        : base > 0.25f             ? 0.5f
                                                   : history_bars::kOffArea;
    const float valueStart = spec.horizontal ? spec.area.x : spec.area.y;
    const float valueLength = spec.horizontal ? spec.area.width : spec.area.height;
    // The value may lie on either side of the base; sorting the two keeps the length from going
    // negative.
    const float from = valueStart + std::min(value, base) * valueLength;
    const float to = valueStart + std::max(value, base) * valueLength;
    // c[0] counts in columns: a timeStart of 100, a c[0] of 3 and a width of 2 give 106.
    const float t0 = spec.timeStart + c[0] * spec.columnWidth;
    const auto bar = spec.horizontal ? juce::Rectangle<float>{from, t0, to - from, spec.columnWidth}
                                     : juce::Rectangle<float>{t0, from, spec.columnWidth, to - from};
    return bar.getIntersection({spec.area.x, spec.area.y, spec.area.width, spec.area.height});
}

//==================================================================================================
unsigned int LoudnessHistoryBars::prepare(LoudnessGL& gl, const HistoryBarsSpec& spec)
{
    using namespace juce::gl;
    // Returns before the graph is marked as drawn, so endFrame frees a graph that has no columns
    // left.
    if (spec.columns == nullptr || spec.columnCount < 1)
        return 0;
    auto& graph = graphs[spec.graph];
    graph.drawn = true;
    // Capacity counts columns and never shrinks while the graph lives; fewer columns reuse the
    // storage.
    const bool grow = graph.capacity < spec.columnCount;
    if (graph.buffer == 0)
    {
        graph.buffer = gl.genBuffer();
        glGenTextures(1, &graph.texture);
    }
    // Growth forces an upload even when the data is not flagged as changed, since the old storage
    // is too small.
    if (!grow && !spec.changed)
        return graph.texture;

    // Widened before multiplying so the product is computed in 64 bits; 500 columns take 8000
    // bytes.
    const auto bytes = static_cast<std::int64_t>(spec.columnCount) * history_bars::kColumnFloats *
                       static_cast<std::int64_t>(sizeof(float));
    gl.bindBuffer(GL_TEXTURE_BUFFER, graph.buffer);
    if (grow)
    {
        gl.bufferData(GL_TEXTURE_BUFFER, bytes, spec.columns);
        graph.capacity = spec.columnCount;
        // A texture buffer takes the buffer's storage when attached: again after it grew.
        glBindTexture(GL_TEXTURE_BUFFER, graph.texture);
        glTexBuffer(GL_TEXTURE_BUFFER, GL_RGBA32F, graph.buffer);
    }
    else
    {
        gl.bufferSubData(GL_TEXTURE_BUFFER, 0, bytes, spec.columns);
    }
    gl.bindBuffer(GL_TEXTURE_BUFFER, 0);
    ++uploads;
    return graph.texture;
}

// The caller must have the program in use and the texture from prepare bound; only the corner
// attribute is set up here.
void LoudnessHistoryBars::draw(LoudnessGL& gl, const ShaderAttributes& attributes, int columns)
{
    using namespace juce::gl;
    if (columns < 1 || !attributes.has(QuadAttribute::position))
        return;
    // The corners never change, so they are uploaded once and shared by all graphs.
    if (cornerBuffer == 0)
    {
        cornerBuffer = gl.genBuffer();
        gl.bindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
        gl.bufferData(GL_ARRAY_BUFFER, static_cast<std::int64_t>(sizeof(history_bars::kCorners)),
                      history_bars::kCorners);
    }
    gl.bindBuffer(GL_ARRAY_BUFFER, cornerBuffer);
    const int location = attributes.get(QuadAttribute::position);
    gl.vertexAttribPointer(location, 2, 2 * static_cast<int>(sizeof(float)), 0);
    gl.enableVertexAttribArray(location);
    gl.drawTrianglesInstanced(history_bars::kCornerCount, columns);
    gl.disableVertexAttribArray(location);
}

// Call once after the frame's last prepare. Clearing the mark here means a graph has to be
// prepared again in the next frame to survive it.
void LoudnessHistoryBars::endFrame(LoudnessGL& gl)
{
    for (auto it = graphs.begin(); it != graphs.end();)
    {
        if (it->second.drawn)
        {
            it->second.drawn = false;
            ++it;
            continue;
        }
        releaseGraph(gl, it->second);
        // erase returns the next entry, as the erased iterator is no longer valid. The GL objects
        // go first because the entry holds their only names.
        it = graphs.erase(it);
    }
}

void LoudnessHistoryBars::release(LoudnessGL& gl)
{
    for (auto& entry : graphs)
        releaseGraph(gl, entry.second);
    graphs.clear();
    if (cornerBuffer != 0)
        gl.deleteBuffer(cornerBuffer);
    // Zero makes the next draw create the buffer again, so the object can be used with a new
    // context.
    cornerBuffer = 0;
}

void LoudnessHistoryBars::releaseGraph(LoudnessGL& gl, Graph& graph)
{
    if (graph.texture != 0)
        juce::gl::glDeleteTextures(1, &graph.texture);
    if (graph.buffer != 0)
        gl.deleteBuffer(graph.buffer);
    // Resets the names, so a second call deletes nothing.
    graph = {};
}
} // namespace ryx
