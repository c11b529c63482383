#pragma once

// The history bar graphs of the plot on the GPU: what one graph's draw is made of, where its bars
// lie, and the column buffers the renderer keeps per graph between frames, uploaded only when a
// graph's columns changed, so that a scrolling graph draws the same buffer frame after frame.

#include <ryx_loudness/renderer/LoudnessQuadBatchTypes.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <unordered_map>

namespace ryx
{
class LoudnessGL;

/** One history bar graph, drawn by the editor's drawHistoryBars. Bar i covers
    [timeStart + i x columnWidth, timeStart + (i + 1) x columnWidth) along the time axis and, across
    it, the span between its base and its value as fractions of the area; all of it clipped to the
    area. Pixels are render pixels, y up. */
struct HistoryBarsSpec
{
    /** Which graph: the key of its column buffer on the GPU. Ids are never reused. */
    std::uint64_t graph = 0;
    /** `columnCount` x 4 floats, per column: its index, its value (dB), its base (0: bars grow
        from the area's start, 0.5: from its middle) and 1 when the value is one (0: no value,
        the bar is drawn at the middle with base 0.5 and lies off the area with base 0). */
    const float* columns = nullptr;
    int columnCount = 0;
    /** The columns differ from those last drawn for this graph; they are uploaded. */
    bool changed = true;
    /** The area the bars are drawn in (x, y, width, height). */
    PanelRect area;
    /** Start of column 0 along the time axis (the scroll shift applied) and a column's width. */
    float timeStart = 0.0f, columnWidth = 0.0f;
    /** The value range that spans the area across the time axis (dB). */
    float valueLow = 0.0f, valueHigh = 0.0f;
    /** Time runs along y (bars grow along x). */
    bool horizontal = false;
    /** ARGB. */
    std::uint32_t colour = 0xffffffff;
};

/** The rectangle bar `column` of a graph fills, clipped to the graph's area; empty when none of
    it shows. What the history program computes per column, for hit tests and pictures. */
juce::Rectangle<float> historyBarRect(const HistoryBarsSpec& spec, int column) noexcept;

/** Owned by the renderer; render thread only, with the editor's context current. */
class LoudnessHistoryBars
{
public:
    /** The texture (a GL_TEXTURE_BUFFER of RGBA32F texels, one per column) holding the graph's
        columns: uploaded when `spec.changed`, when the graph has no buffer yet (it is new, was
        not drawn in the last frame or the context was renewed) or when its buffer is too small.
        0 when there is nothing to draw. */
    unsigned int prepare(LoudnessGL& gl, const HistoryBarsSpec& spec);
    /** Draws `columns` bars with the program in use, whose `position` attribute takes the
        corners of a unit quad (x along the time axis, y from base to value). */
    void draw(LoudnessGL& gl, const ShaderAttributes& attributes, int columns);
    /** After the renderers drew a frame: releases the buffers of the graphs not drawn in it. */
    void endFrame(LoudnessGL& gl);
    /** Releases every buffer (the context closes). */
    void release(LoudnessGL& gl);

    /** Column uploads so far, and the graphs that hold a buffer now. */
    std::uint64_t getUploads() const noexcept { return uploads; }
    std::size_t getGraphCount() const noexcept { return graphs.size(); }

private:
    struct Graph
    {
        unsigned int buffer = 0, texture = 0;
        int capacity = 0; ///< columns the buffer holds
        bool drawn = false;
    };
    void releaseGraph(LoudnessGL& gl, Graph& graph);

    std::unordered_map<std::uint64_t, Graph> graphs;
    unsigned int cornerBuffer = 0;
    std::uint64_t uploads = 0;
};
} // namespace ryx
