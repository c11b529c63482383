/*
 * Default implementation of the OpenGL interface: each method passes its arguments on to the
 * context current on the calling thread and keeps no state of its own. What a call acts on is
 * therefore whatever was bound before it, so buffers, vertex arrays and programs have to be bound
 * first. Errors are not queried here; callers see a failure only through a return value such as 0,
 * -1 or an empty string.
 */
#include <ryx_loudness/renderer/LoudnessGL.h>

#include <juce_opengl/juce_opengl.h>

namespace ryx
{
using namespace juce::gl;

std::string LoudnessGL::getVersionString()
{
    // glGetString returns null on failure, and building a std::string from null is undefined.
    const auto* text = glGetString(GL_VERSION);
    return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : std::string();
}

// Covers functions that other classes call directly as well, such as glTexBuffer in
// LoudnessHistoryBars. Calling a pointer that was not loaded would crash, so this check belongs
// before the first frame.
bool LoudnessGL::hasRequiredEntryPoints()
{
    // Entry points are function pointers loaded when the context was created.
    const void* entries[] = {
        reinterpret_cast<const void*>(glBindBuffer),
        reinterpret_cast<const void*>(glUseProgram),
        reinterpret_cast<const void*>(glActiveTexture),
        reinterpret_cast<const void*>(glBindFramebuffer),
        reinterpret_cast<const void*>(glGenFramebuffers),
        reinterpret_cast<const void*>(glFramebufferTexture2D),
        reinterpret_cast<const void*>(glDeleteFramebuffers),
        reinterpret_cast<const void*>(glDeleteBuffers),
        reinterpret_cast<const void*>(glVertexAttribPointer),
        reinterpret_cast<const void*>(glDisableVertexAttribArray),
        reinterpret_cast<const void*>(glBufferData),
        reinterpret_cast<const void*>(glBufferSubData),
        reinterpret_cast<const void*>(glEnableVertexAttribArray),
        reinterpret_cast<const void*>(glGenBuffers),
        reinterpret_cast<const void*>(glGenVertexArrays),
        reinterpret_cast<const void*>(glBindVertexArray),
        reinterpret_cast<const void*>(glDeleteVertexArrays),
        reinterpret_cast<const void*>(glDrawArraysInstanced),
        reinterpret_cast<const void*>(glTexBuffer),
    };
    for (const auto* entry : entries)
        if (entry == nullptr)
            return false;
    return true;
}

int LoudnessGL::getMaxTextureSize()
{
    // Preset because glGetIntegerv writes nothing on an error; the caller then gets 0.
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    return size;
}

// The real context knows the attached texture's format, so the argument serves overriding
// implementations only.
bool LoudnessGL::isFrameBufferComplete(unsigned int /*format*/)
{
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

unsigned int LoudnessGL::genVertexArray()
{
    // Stays 0, which is never a generated name, if the call fails.
    GLuint name = 0;
    glGenVertexArrays(1, &name);
    return name;
}

void LoudnessGL::bindVertexArray(unsigned int vertexArray)
{
    glBindVertexArray(vertexArray);
}

void LoudnessGL::deleteVertexArray(unsigned int vertexArray)
{
    glDeleteVertexArrays(1, &vertexArray);
}

unsigned int LoudnessGL::genBuffer()
{
    GLuint name = 0;
    glGenBuffers(1, &name);
    return name;
}

// OpenGL silently ignores the name 0; deleting a bound buffer resets that binding in the current
// context.
void LoudnessGL::deleteBuffer(unsigned int buffer)
{
    glDeleteBuffers(1, &buffer);
}

void LoudnessGL::bindBuffer(unsigned int target, unsigned int buffer)
{
    glBindBuffer(target, buffer);
}

// With null data the storage is allocated but its contents are undefined until bufferSubData fills
// them.
void LoudnessGL::bufferData(unsigned int target, std::int64_t size, const void* data)
{
    glBufferData(target, static_cast<GLsizeiptr>(size), data, GL_DYNAMIC_DRAW);
}

// Can't enlarge the buffer: offset plus size must lie within what bufferData last allocated.
void LoudnessGL::bufferSubData(unsigned int target, std::int64_t offset, std::int64_t size, const void* data)
{
    glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), data);
}

// Reads from the buffer bound to GL_ARRAY_BUFFER at this moment, so bind it before. OpenGL takes
// the byte offset in a pointer parameter, hence the cast: 8 skips two floats.
void LoudnessGL::vertexAttribPointer(int location, int floats, int stride, std::size_t offset)
{
    glVertexAttribPointer(static_cast<GLuint>(location), floats, GL_FLOAT, GL_FALSE, stride,
                          reinterpret_cast<const void*>(offset));
}

// A location of -1 would turn into a huge index here, so callers check that the attribute exists
// first.
void LoudnessGL::enableVertexAttribArray(int location)
{
    glEnableVertexAttribArray(static_cast<GLuint>(location));
}

void LoudnessGL::disableVertexAttribArray(int location)
{
    glDisableVertexAttribArray(static_cast<GLuint>(location));
}

void LoudnessGL::drawTriangles(int count)
{
    // The null pointer means offset 0 in the bound index buffer, not missing data.
    glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, nullptr);
}

// Uses no index buffer: 6 vertices and 100 instances draw 200 triangles.
void LoudnessGL::drawTrianglesInstanced(int vertices, int instances)
{
    glDrawArraysInstanced(GL_TRIANGLES, 0, vertices, instances);
}

int LoudnessGL::getAttribLocation(unsigned int program, const char* name)
{
    return glGetAttribLocation(program, name);
}

// Gives -1 for a name the linked program doesn't actively use, including one the shader compiler
// removed.
int LoudnessGL::getUniformLocation(unsigned int program, const char* name)
{
    return glGetUniformLocation(program, name);
}

// Like the other uniform setters, acts on the program in use; OpenGL ignores a location of -1.
void LoudnessGL::uniform1i(int location, int value)
{
    glUniform1i(location, value);
}

void LoudnessGL::uniform1f(int location, float value)
{
    glUniform1f(location, value);
}

void LoudnessGL::uniform2f(int location, float x, float y)
{
    glUniform2f(location, x, y);
}

void LoudnessGL::uniform4f(int location, float x, float y, float z, float w)
{
    glUniform4f(location, x, y, z, w);
}
} // namespace ryx
