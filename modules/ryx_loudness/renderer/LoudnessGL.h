#pragma once

// The OpenGL calls of the editor's quad batch, uniforms and context checks, behind one small
// interface: the default implementation forwards to the current context, and tests replace it by
// a recording one, so that the CPU-side logic runs without a context.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ryx
{
/** One OpenGL call each (names as in OpenGL without the "gl" prefix). The default
    implementation needs a current context on the calling thread (the editor's render thread). */
class LoudnessGL
{
public:
    virtual ~LoudnessGL() = default;

    /** GL_VERSION of the current context ("" when none). */
    virtual std::string getVersionString();
    /** Whether every entry point the editor's frame calls was found in the context. */
    virtual bool hasRequiredEntryPoints();
    /** GL_MAX_TEXTURE_SIZE. */
    virtual int getMaxTextureSize();
    /** Whether the bound framebuffer, whose colour texture has the internal format `format`, is
        complete (can be rendered to). */
    virtual bool isFrameBufferComplete(unsigned int format);

    virtual unsigned int genVertexArray();
    virtual void bindVertexArray(unsigned int vertexArray);
    virtual void deleteVertexArray(unsigned int vertexArray);
    virtual unsigned int genBuffer();
    virtual void deleteBuffer(unsigned int buffer);
    /** `target`: GL_ARRAY_BUFFER, GL_ELEMENT_ARRAY_BUFFER or GL_TEXTURE_BUFFER. */
    virtual void bindBuffer(unsigned int target, unsigned int buffer);
    /** Allocates the bound buffer anew (GL_DYNAMIC_DRAW) with `size` bytes from `data` (may be
        null). */
    virtual void bufferData(unsigned int target, std::int64_t size, const void* data);
    virtual void bufferSubData(unsigned int target, std::int64_t offset, std::int64_t size, const void* data);
    /** Float attribute, not normalised, `stride` bytes from vertex to vertex (60 in the quad
        batch), `offset` bytes into the vertex. */
    virtual void vertexAttribPointer(int location, int floats, int stride, std::size_t offset);
    virtual void enableVertexAttribArray(int location);
    virtual void disableVertexAttribArray(int location);
    /** Triangles from `count` 32-bit indices of the bound index buffer. */
    virtual void drawTriangles(int count);
    /** `instances` times the triangles of the first `vertices` vertices of the bound arrays. */
    virtual void drawTrianglesInstanced(int vertices, int instances);

    virtual int getAttribLocation(unsigned int program, const char* name);
    virtual int getUniformLocation(unsigned int program, const char* name);
    virtual void uniform1i(int location, int value);
    virtual void uniform1f(int location, float value);
    virtual void uniform2f(int location, float x, float y);
    virtual void uniform4f(int location, float x, float y, float z, float w);
};
} // namespace ryx
