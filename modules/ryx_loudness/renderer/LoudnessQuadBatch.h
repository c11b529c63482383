#pragma once

// The editor's batch of screen-aligned quads: vertex and index arrays on the CPU, a vertex array
// object and two GPU buffers that grow to the largest batch and are then updated in place.

#include <ryx_loudness/renderer/LoudnessQuadBatchTypes.h>

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace ryx
{
class LoudnessGL;

/** Render thread only, inside a frame. Pixel positions are in render-target pixels, y upwards. */
class LoudnessQuadBatch
{
public:
    /** The size the pixel positions are converted with (the render size). */
    void setRenderSize(int width, int height) noexcept;
    int getRenderWidth() const noexcept { return renderWidth; }
    int getRenderHeight() const noexcept { return renderHeight; }

    /** Deletes the GPU objects there are, makes a new vertex array object (left bound) and two
        buffers, empties the batch and allocates both buffers with it (0 bytes). */
    void createBuffers(LoudnessGL& gl);
    /** Deletes the vertex array object and both buffers; their allocated sizes become 0. */
    void releaseBuffers(LoudnessGL& gl);
    bool hasBuffers() const noexcept { return vertexArray != 0; }
    unsigned int getVertexArray() const noexcept { return vertexArray; }

    /** false: empties the batch. true: the batch becomes the full-screen quad (device corners
        (-1, 1), (1, 1), (1, -1), (-1, -1), white, other fields 0; indices 0, 1, 2, 0, 2, 3). */
    void resetQuads(bool fullScreen);
    /** Appends one vertex at a pixel position; `rect` (x, y, width, height) is stored as left,
        bottom, right, top, and as (1, 1, 1, 1) when absent. No index is added. */
    void addVertex(float x, float y, juce::Colour colour, float u, float v,
                   std::optional<juce::Rectangle<float>> rect, float textureRow, float bucketCount,
                   float bucketOffset);
    /** Appends the four corners of (x, y, width, height), top-left first and clockwise, with
        texture coordinates (1, 1), (0, 1), (0, 0), (1, 0), and the two triangles' six indices. */
    void addQuad(juce::Rectangle<float> rect, juce::Colour colour, float textureRow, float bucketCount,
                 float bucketOffset);
    /** Draws the batch with the program in use: uploads it (the buffers grow when it does not fit,
        otherwise their first bytes are replaced), points and enables the attributes the program
        has, draws the triangles and disables them again. An empty batch draws nothing. The batch
        stays filled. */
    void flushQuads(LoudnessGL& gl, const ShaderAttributes& attributes);

    const std::vector<QuadVertex>& getVertices() const noexcept { return vertices; }
    const std::vector<std::uint32_t>& getIndices() const noexcept { return indices; }
    /** Bytes allocated on the GPU for the vertex and the index buffer. */
    std::int64_t getVertexBufferSize() const noexcept { return vertexBufferSize; }
    std::int64_t getIndexBufferSize() const noexcept { return indexBufferSize; }

private:
    std::vector<QuadVertex> vertices;
    std::vector<std::uint32_t> indices;
    unsigned int vertexArray = 0, vertexBuffer = 0, indexBuffer = 0;
    std::int64_t vertexBufferSize = 0, indexBufferSize = 0;
    int renderWidth = 1, renderHeight = 1;
};
} // namespace ryx
