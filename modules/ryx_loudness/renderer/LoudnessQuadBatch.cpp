/*
 * Collects screen-aligned quads on the CPU and draws them in one indexed call. Vertices are
 * converted from pixels to device coordinates as they are appended, so the render size has to be
 * set before them, and a flush sends both arrays to the GPU. A flush leaves the batch filled, so a
 * new frame starts with a reset. The GPU buffers must exist before a flush, and the recorded byte
 * sizes must match their real storage, since they decide between reallocating and overwriting.
 */
#include <ryx_loudness/renderer/LoudnessQuadBatch.h>

#include <ryx_loudness/renderer/LoudnessGL.h>

#include <juce_opengl/juce_opengl.h>

namespace ryx
{
namespace quad_batch
{
/** Uploads `bytes` into the bound buffer, growing it when it does not fit. */
void uploadGrowing(LoudnessGL& gl, unsigned int target, const void* data, std::int64_t bytes,
                   std::int64_t& allocated)
{
    // `allocated` starts at 0, so the first non-empty upload reserves storage. One quad has 4 x 60
    // = 240 vertex bytes; a later batch of two needs 480 and reallocates, and going back to one
    // only overwrites the first 240 bytes while `allocated` stays 480.
    if (allocated < bytes)
    {
        gl.bufferData(target, bytes, data);
        allocated = bytes;
    }
    else
    {
        gl.bufferSubData(target, 0, bytes, data);
    }
}
} // namespace quad_batch

void LoudnessQuadBatch::setRenderSize(int width, int height) noexcept
{
    // At least 1, because addVertex divides by both sizes. A change affects only vertices added
    // afterwards; those already in the batch keep their converted positions.
    renderWidth = juce::jmax(1, width);
    renderHeight = juce::jmax(1, height);
}

void LoudnessQuadBatch::createBuffers(LoudnessGL& gl)
{
    // Releasing first keeps a repeated call from leaking the previous objects.
    releaseBuffers(gl);
    vertexArray = gl.genVertexArray();
    // Bound before the index buffer, because OpenGL stores the element array binding in the bound
    // vertex array object. flushQuads does not bind this object itself, so it has to be bound when
    // the batch is drawn.
    gl.bindVertexArray(vertexArray);
    vertexBuffer = gl.genBuffer();
    indexBuffer = gl.genBuffer();
    resetQuads(false);
    gl.bindBuffer(juce::gl::GL_ARRAY_BUFFER, vertexBuffer);
    gl.bufferData(juce::gl::GL_ARRAY_BUFFER, 0, nullptr);
    gl.bindBuffer(juce::gl::GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    gl.bufferData(juce::gl::GL_ELEMENT_ARRAY_BUFFER, 0, nullptr);
    vertexBufferSize = 0;
    indexBufferSize = 0;
}

void LoudnessQuadBatch::releaseBuffers(LoudnessGL& gl)
{
    // 0 stands for "no object", so releasing twice, or before anything was created, deletes
    // nothing.
    if (vertexBuffer != 0)
        gl.deleteBuffer(vertexBuffer);
    if (indexBuffer != 0)
        gl.deleteBuffer(indexBuffer);
    if (vertexArray != 0)
        gl.deleteVertexArray(vertexArray);
    vertexArray = vertexBuffer = indexBuffer = 0;
    // The sizes must fall to 0 with the buffers; otherwise the next upload would overwrite part of
    // a new buffer that has no storage yet. The CPU arrays are left alone.
    vertexBufferSize = indexBufferSize = 0;
}

void LoudnessQuadBatch::resetQuads(bool fullScreen)
{
    vertices.clear();
    indices.clear();
    if (!fullScreen)
        return;
    // Already device coordinates, so this quad covers the target whatever the render size is.
    const float corners[4][2] = {{-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}};
    for (const auto& corner : corners)
    {
        QuadVertex v{};
        v.position[0] = corner[0];
        v.position[1] = corner[1];
        v.colour[0] = v.colour[1] = v.colour[2] = v.colour[3] = 1.0f;
        vertices.push_back(v);
    }
    // Two triangles sharing the diagonal from corner 0 to corner 2.
    indices = {0, 1, 2, 0, 2, 3};
}

void LoudnessQuadBatch::addVertex(float x, float y, juce::Colour colour, float u, float v,
                                  std::optional<juce::Rectangle<float>> rect, float textureRow,
                                  float bucketCount, float bucketOffset)
{
    QuadVertex vertex{};
    // Maps 0..size to -1..1: with a render width of 800, x = 200 gives 200 / 800 x 2 - 1 = -0.5. y
    // needs no flip because both systems point upwards.
    vertex.position[0] = x / static_cast<float>(renderWidth) * 2.0f - 1.0f;
    vertex.position[1] = y / static_cast<float>(renderHeight) * 2.0f - 1.0f;
    vertex.colour[0] = colour.getRed() / 255.0f;
    vertex.colour[1] = colour.getGreen() / 255.0f;
    vertex.colour[2] = colour.getBlue() / 255.0f;
    vertex.colour[3] = colour.getAlpha() / 255.0f;
    vertex.texcoord[0] = u;
    vertex.texcoord[1] = v;
    if (rect.has_value())
    {
        // Kept in pixels, unlike the position. With y upwards, JUCE's getBottom() (y + height) is
        // the upper edge: (10, 20, 30, 40) is stored as 10, 20, 40, 60.
        vertex.rect[0] = rect->getX();
        vertex.rect[1] = rect->getY();
        vertex.rect[2] = rect->getRight();
        vertex.rect[3] = rect->getBottom();
    }
    else
    {
        vertex.rect[0] = vertex.rect[1] = vertex.rect[2] = vertex.rect[3] = 1.0f;
    }
    vertex.textureRow = textureRow;
    vertex.bucketCount = bucketCount;
    vertex.bucketOffset = bucketOffset;
    vertices.push_back(vertex);
}

void LoudnessQuadBatch::addQuad(juce::Rectangle<float> rect, juce::Colour colour, float textureRow,
                                float bucketCount, float bucketOffset)
{
    const float x = rect.getX(), y = rect.getY(), w = rect.getWidth(), h = rect.getHeight();
    addVertex(x, y + h, colour, 1.0f, 1.0f, rect, textureRow, bucketCount, bucketOffset);
    addVertex(x + w, y + h, colour, 0.0f, 1.0f, rect, textureRow, bucketCount, bucketOffset);
    addVertex(x + w, y, colour, 0.0f, 0.0f, rect, textureRow, bucketCount, bucketOffset);
    addVertex(x, y, colour, 1.0f, 0.0f, rect, textureRow, bucketCount, bucketOffset);
    // Indices count back from the end, so they fit whatever vertices came before. The first quad
    // (n = 4) gives 0, 1, 2, 0, 2, 3 and the second (n = 8) gives 4, 5, 6, 4, 6, 7.
    const auto n = static_cast<std::uint32_t>(vertices.size());
    for (const std::uint32_t back : {4u, 3u, 2u, 4u, 2u, 1u})
        indices.push_back(n - back);
}

void LoudnessQuadBatch::flushQuads(LoudnessGL& gl, const ShaderAttributes& attributes)
{
    // Vertices added without indices also end here, as only indexed triangles are drawn.
    if (vertices.empty() || indices.empty())
        return;
    // The uploads act on whatever is bound to each target, and each attribute pointer below
    // records the buffer bound as GL_ARRAY_BUFFER at that moment.
    gl.bindBuffer(juce::gl::GL_ARRAY_BUFFER, vertexBuffer);
    gl.bindBuffer(juce::gl::GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
    quad_batch::uploadGrowing(gl, juce::gl::GL_ARRAY_BUFFER, vertices.data(),
                              static_cast<std::int64_t>(vertices.size() * sizeof(QuadVertex)),
                              vertexBufferSize);
    quad_batch::uploadGrowing(gl, juce::gl::GL_ELEMENT_ARRAY_BUFFER, indices.data(),
                              static_cast<std::int64_t>(indices.size() * sizeof(std::uint32_t)),
                              indexBufferSize);
    for (int a = 0; a < numQuadAttributes; ++a)
    {
        const int location = attributes.location[static_cast<size_t>(a)];
        if (location < 0)
            continue;
        gl.vertexAttribPointer(location, quadAttributeSizes[static_cast<size_t>(a)],
                               static_cast<int>(sizeof(QuadVertex)),
                               static_cast<std::size_t>(quadAttributeOffsets[static_cast<size_t>(a)]));
        gl.enableVertexAttribArray(location);
    }
    // Takes the number of indices, six per quad, not the number of triangles.
    gl.drawTriangles(static_cast<int>(indices.size()));
    // Leaves no array enabled for a following program whose attributes sit at other locations.
    for (int a = 0; a < numQuadAttributes; ++a)
        if (const int location = attributes.location[static_cast<size_t>(a)]; location >= 0)
            gl.disableVertexAttribArray(location);
}
} // namespace ryx
