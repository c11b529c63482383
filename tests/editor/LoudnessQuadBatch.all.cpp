// The quad batch and the common uniform values, without an OpenGL context: a recording GL layer
// stands in for the driver.

#include <ryx_loudness/renderer/LoudnessCommonUniforms.h>
#include <ryx_loudness/renderer/LoudnessGL.h>
#include <ryx_loudness/renderer/LoudnessQuadBatch.h>

#include <juce_opengl/juce_opengl.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace ryx
{
namespace
{
/** Records the buffer calls; hands out increasing names. */
class RecordingGL : public LoudnessGL
{
public:
    // One record per data call: allocation is true for bufferData, which creates new storage, and
    // false for bufferSubData, which writes into storage already there. The tests use this to tell
    // growth from reuse.
    struct Upload
    {
        unsigned int target;
        bool allocation;
        std::int64_t offset, size;
    };
    std::vector<Upload> uploads;
    std::vector<int> draws;
    std::vector<int> enabled, disabled;
    // Vertex arrays and buffers draw from one counter, so no two objects share a name; it starts
    // at 1 because GL reserves 0 for "no object".
    unsigned int nextName = 1;

    unsigned int genVertexArray() override { return nextName++; }
    void bindVertexArray(unsigned int) override {}
    void deleteVertexArray(unsigned int) override {}
    unsigned int genBuffer() override { return nextName++; }
    void deleteBuffer(unsigned int) override {}
    void bindBuffer(unsigned int, unsigned int) override {}
    // The data pointer is dropped: the tests check targets and byte counts here and read the
    // contents from the batch itself.
    void bufferData(unsigned int target, std::int64_t size, const void*) override
    {
        uploads.push_back({target, true, 0, size});
    }
    void bufferSubData(unsigned int target, std::int64_t offset, std::int64_t size, const void*) override
    {
        uploads.push_back({target, false, offset, size});
    }
    void vertexAttribPointer(int, int, int, std::size_t) override {}
    void enableVertexAttribArray(int location) override { enabled.push_back(location); }
    void disableVertexAttribArray(int location) override { disabled.push_back(location); }
    // Records the number of indices, not of triangles or quads: 100 quads are recorded as 600.
    void drawTriangles(int count) override { draws.push_back(count); }
};

// Gives a batch that is ready to flush: it has its render size, which the conversion from pixels
// to device coordinates needs, and its buffers.
LoudnessQuadBatch makeBatch(RecordingGL& gl, int width = 1024, int height = 576)
{
    LoudnessQuadBatch batch;
    batch.setRenderSize(width, height);
    batch.createBuffers(gl);
    // Forgets whatever createBuffers uploaded, so a test can count the uploads of its own flushes
    // from zero.
    gl.uploads.clear();
    return batch;
}

// A program that has every quad attribute, attribute i at location i.
ShaderAttributes allAttributes()
{
    ShaderAttributes a;
    for (int i = 0; i < numQuadAttributes; ++i)
        a.location[static_cast<size_t>(i)] = i;
    return a;
}
} // namespace

TEST(LoudnessQuadBatch, FullScreenQuadAndQuadIndices)
{
    RecordingGL gl;
    auto batch = makeBatch(gl);
    // With true the reset leaves one white quad over the whole target, without any addQuad.
    batch.resetQuads(true);
    // Two triangles share the diagonal from corner 0 to corner 2, so four vertices serve six
    // indices.
    EXPECT_EQ(batch.getIndices(), (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
    ASSERT_EQ(batch.getVertices().size(), 4u);
    // Device coordinates with y up, in the order top left, top right, bottom right, bottom left;
    // the index pattern depends on this order.
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (size_t i = 0; i < 4; ++i)
    {
        const auto& v = batch.getVertices()[i];
        EXPECT_EQ(v.position[0], corners[i][0]);
        EXPECT_EQ(v.position[1], corners[i][1]);
        EXPECT_EQ(v.colour[0] + v.colour[1] + v.colour[2] + v.colour[3], 4.0f);
        EXPECT_EQ(v.texcoord[0] + v.texcoord[1] + v.rect[0] + v.textureRow + v.bucketCount + v.bucketOffset,
                  0.0f);
    }

    batch.resetQuads(false);
    EXPECT_TRUE(batch.getVertices().empty());
    for (int q = 0; q < 3; ++q)
        batch.addQuad({10.0f * q, 5.0f, 10.0f, 20.0f}, juce::Colours::red, 0.0f, 0.0f, 0.0f);
    // Each quad's indices start four higher than the last one's: the third uses vertices 8 to 11.
    EXPECT_EQ(batch.getIndices(),
              (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7, 8, 9, 10, 8, 10, 11}));
}

TEST(LoudnessQuadBatch, QuadCornersRectangleAndAttributes)
{
    RecordingGL gl;
    auto batch = makeBatch(gl, 200, 100);
    // The whole render target covers the device range -1..1 in both directions.
    batch.addQuad({0.0f, 0.0f, 200.0f, 100.0f}, juce::Colour(0x80ff4020), 3.0f, 17.0f, 0.25f);
    const auto& v = batch.getVertices();
    ASSERT_EQ(v.size(), 4u);
    // Columns are position x, y and texture coordinates u, v. u runs against x, from 1 at the left
    // edge to 0 at the right, while v is 1 at the top.
    const float expected[4][4] = {{-1, 1, 1, 1}, {1, 1, 0, 1}, {1, -1, 0, 0}, {-1, -1, 1, 0}};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(v[i].position[0], expected[i][0]) << i;
        EXPECT_EQ(v[i].position[1], expected[i][1]) << i;
        EXPECT_EQ(v[i].texcoord[0], expected[i][2]) << i;
        EXPECT_EQ(v[i].texcoord[1], expected[i][3]) << i;
        // All four vertices repeat the quad's size in pixels, not in device units, so it stays
        // constant across the quad.
        EXPECT_EQ(v[i].rect[2], 200.0f);
        EXPECT_EQ(v[i].rect[3], 100.0f);
        EXPECT_EQ(v[i].textureRow, 3.0f);
        EXPECT_EQ(v[i].bucketCount, 17.0f);
        EXPECT_EQ(v[i].bucketOffset, 0.25f);
        // The colour is not premultiplied: red stays 1 although alpha is 0x80, that is 128/255.
        EXPECT_FLOAT_EQ(v[i].colour[0], 1.0f);
        EXPECT_FLOAT_EQ(v[i].colour[1], 64.0f / 255.0f);
        EXPECT_FLOAT_EQ(v[i].colour[3], 128.0f / 255.0f);
    }
    // A vertex without a rectangle carries (1, 1, 1, 1).
    batch.addVertex(50.0f, 25.0f, juce::Colours::white, 0.5f, 0.5f, std::nullopt, 0.0f, 0.0f, 0.0f);
    // Pixels map by 2 * x / width - 1: 50 of 200 gives -0.5, and so does 25 of 100 in y, which
    // therefore counts upwards from the bottom.
    EXPECT_FLOAT_EQ(batch.getVertices().back().position[0], -0.5f);
    EXPECT_FLOAT_EQ(batch.getVertices().back().position[1], -0.5f);
    for (const float r : batch.getVertices().back().rect)
        EXPECT_EQ(r, 1.0f);
}

// Follows one batch through an empty, a large and a smaller flush. The steps build on each other,
// because the buffer sizes of the second flush decide how the third uploads.
TEST(LoudnessQuadBatch, BuffersGrowOnlyAndTheSmallerBatchUploadsItsOwnBytes)
{
    RecordingGL gl;
    auto batch = makeBatch(gl);
    const auto attributes = allAttributes();

    // An empty batch neither uploads nor draws, and enables no attribute either, or the count of
    // seven below would be too high.
    batch.resetQuads(false);
    batch.flushQuads(gl, attributes);
    EXPECT_TRUE(gl.uploads.empty());
    EXPECT_TRUE(gl.draws.empty());

    for (int q = 0; q < 100; ++q)
        batch.addQuad({1.0f * q, 0.0f, 1.0f, 1.0f}, juce::Colours::white, 0.0f, 0.0f, 0.0f);
    batch.flushQuads(gl, attributes);
    ASSERT_EQ(gl.uploads.size(), 2u);
    EXPECT_TRUE(gl.uploads[0].allocation);
    EXPECT_EQ(gl.uploads[0].target, juce::gl::GL_ARRAY_BUFFER);
    // A vertex is 15 floats, 60 bytes: position 2, colour 4, texture coordinates 2, rectangle 4
    // and three single values. 100 quads of four vertices take 24000 bytes.
    EXPECT_EQ(gl.uploads[0].size, 100 * 4 * 60);
    EXPECT_TRUE(gl.uploads[1].allocation);
    // Six 32-bit indices per quad, 2400 bytes; the index buffer comes after the vertex buffer.
    EXPECT_EQ(gl.uploads[1].size, 100 * 6 * 4);
    EXPECT_EQ(gl.draws.back(), 600);
    EXPECT_EQ(gl.enabled.size(), 7u);
    // Every attribute enabled for the draw is disabled again afterwards, so no state leaks into
    // later drawing.
    EXPECT_EQ(gl.disabled.size(), 7u);

    gl.uploads.clear();
    batch.resetQuads(false);
    for (int q = 0; q < 10; ++q)
        batch.addQuad({1.0f * q, 0.0f, 1.0f, 1.0f}, juce::Colours::white, 0.0f, 0.0f, 0.0f);
    batch.flushQuads(gl, attributes);
    ASSERT_EQ(gl.uploads.size(), 2u);
    for (const auto& upload : gl.uploads)
    {
        // Ten quads fit into the storage made for 100, so both buffers are overwritten from their
        // start instead of allocated anew.
        EXPECT_FALSE(upload.allocation);
        EXPECT_EQ(upload.offset, 0);
    }
    EXPECT_EQ(gl.uploads[0].size, 10 * 4 * 60);
    EXPECT_EQ(gl.uploads[1].size, 10 * 6 * 4);
    EXPECT_EQ(gl.draws.back(), 60);
    // The sizes report the capacity, not the last upload: still 24000 bytes after one of 2400.
    EXPECT_EQ(batch.getVertexBufferSize(), 100 * 4 * 60);
    EXPECT_EQ(batch.getIndexBufferSize(), 100 * 6 * 4);

    // Attributes the program lacks are neither pointed nor enabled.
    ShaderAttributes some;
    // The other locations keep their default, which marks an attribute as absent.
    some.location[0] = 5;
    gl.enabled.clear();
    // A flush keeps the quads: the same ten are drawn again here without being added anew.
    batch.flushQuads(gl, some);
    EXPECT_EQ(gl.enabled, std::vector<int>{5});
}

namespace
{
// Target, editor and render sizes are in the ratio 1 : 2 : 4, so a value scaled by the wrong pair
// comes out visibly wrong. The four colours differ for the same reason.
CommonUniformInputs uniformInputs()
{
    CommonUniformInputs in;
    in.width = 512.0f;
    in.height = 288.0f;
    in.renderWidth = 2048.0f;
    in.renderHeight = 1152.0f;
    in.editorWidth = 1024.0f;
    in.editorHeight = 576.0f;
    in.colours = {juce::Colour(0xff0000ff), juce::Colour(0xff102030), juce::Colour(0xff00ff00),
                  juce::Colour(0xffff0000)};
    in.hud = {400.0f, 200.0f, 800.0f, 400.0f};
    in.centre = {600.0f, 300.0f};
    in.warmUp = 0.5f;
    in.timeMs = 0.0;
    return in;
}

// The tolerance is far below one 8-bit colour step (1/255, about 0.004), so a channel that is off
// by one fails.
void expectVec(const std::array<float, 4>& actual, std::array<float, 4> expected, const char* what)
{
    for (size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << what << "[" << i << "]";
}
} // namespace

TEST(LoudnessCommonUniforms, ValuesOfTheTable)
{
    auto in = uniformInputs();
    in.themeZ = 1.0f;
    in.themeW = 0.0f;
    in.deltaX = 2.0f;
    in.deltaY = 3.0f;
    in.deltaT = 4.0f;
    in.shaderParam1 = 0.8f;
    in.shaderParam2 = 0.7f;
    in.shaderParam3 = 0.6f;
    in.panelParam1 = 0.5f;
    in.panelParam2 = 0.9f;
    in.panelParam3 = 0.2f;
    in.mouseX = 512.0f;
    in.mouseY = 144.0f;
    in.timeMs = 1500.0;
    // The same time in milliseconds and in seconds; the expected values need both, as the last
    // component of resolution takes the sine of the raw milliseconds.
    const float t = 1500.0f, s = 1.5f;
    auto v = CommonUniformValues::compute(in);

    expectVec(v[ShaderUniform::themeParam], {1024.0f, 576.0f, 1.0f, 0.0f}, "themeParam");
    expectVec(v[ShaderUniform::resolution], {512.0f, 288.0f, std::sin(s / 3.0f), 0.5f + 0.5f * std::sin(t)},
              "resolution");
    // The hud is given in render pixels and passed for the target: render 2048 over target 512.
    expectVec(v[ShaderUniform::hud], {100.0f, 50.0f, 200.0f, 100.0f}, "hud");
    // Unlike the hud, the centre is passed on unscaled.
    expectVec(v[ShaderUniform::center], {600.0f, 300.0f, 0.0f, 0.0f}, "center");
    expectVec(v[ShaderUniform::background], {16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f}, "background");
    // panelParam2 0.9: towards Output itself, whatever the proportion.
    expectVec(v[ShaderUniform::foreground], {1.0f, 0.0f, 0.0f, 1.0f}, "foreground");
    expectVec(v[ShaderUniform::deltaFieldWeight], {0.0f, 0.0f, 0.0f, 0.0f}, "deltaFieldWeight off");
    // The first three values swing by a quarter around their base, y by the cosine and the others
    // by the sine. The third carries a further factor of 4, so its base is 16.
    expectVec(v[ShaderUniform::deltaFieldParam],
              {(1 + 0.25f * std::sin(s)) * 2.0f, (1 + 0.25f * std::cos(s)) * 3.0f,
               4.0f * (1 + 0.25f * std::sin(s)) * 4.0f, 1.0f},
              "deltaFieldParam");
    // warmUp 0.5 halves the first parameter, 0.8 to 0.4, and leaves the other two alone.
    expectVec(v[ShaderUniform::shaderParam], {0.4f, 0.7f, 0.6f, 0.0f}, "shaderParam");
    // preferDark off and panelParam3 0.2: z = 0.8.
    expectVec(v[ShaderUniform::panelParam], {0.5f, 0.9f, 0.8f, 0.0f}, "panelParam");
    // Editor pixels are doubled to render pixels and y is flipped to count from the bottom: 144
    // becomes 288, then 1152 - 288 = 864.
    expectVec(v[ShaderUniform::mousePos], {1024.0f, 1152.0f - 288.0f, 0.0f, 0.0f}, "mousePos");
    expectVec(v[ShaderUniform::sourceTexture], {0, 0, 0, 0}, "source unit");
    expectVec(v[ShaderUniform::panelTexture], {1, 0, 0, 0}, "panel unit");
    expectVec(v[ShaderUniform::meterTexture], {2, 0, 0, 0}, "meter unit");

    // With both flags set, the second shader parameter drops to 0 and the last component of
    // shaderParam and panelParam becomes 1.
    in.fillOff = true;
    in.milkMode = true;
    v = CommonUniformValues::compute(in);
    expectVec(v[ShaderUniform::shaderParam], {0.4f, 0.0f, 0.6f, 1.0f}, "shaderParam fill off, milk");
    EXPECT_EQ(v[ShaderUniform::panelParam][3], 1.0f);
}

TEST(LoudnessCommonUniforms, ForegroundSecondColourAndProportion)
{
    // Output red towards the second colour by p; p = 1 - panelParam3, or panelParam3 with
    // preferDark.
    struct Case
    {
        float panelParam2, panelParam3;
        bool preferDark;
        juce::Colour second;
        float proportion;
    };
    const auto in0 = uniformInputs();
    // panelParam2 picks the second colour: 0.1 and 0.24 give entry 1, 0.3 entry 0, 0.6 entry 2 and
    // 0.8 entry 3, Output itself. The last row has proportion 0 and must stay pure red.
    const Case cases[] = {
        {0.1f, 0.2f, false, in0.colours[1], 0.8f},  {0.3f, 0.2f, false, in0.colours[0], 0.8f},
        {0.6f, 0.2f, true, in0.colours[2], 0.2f},   {0.8f, 0.2f, true, in0.colours[3], 0.2f},
        {0.24f, 1.0f, false, in0.colours[1], 0.0f},
    };
    for (const auto& c : cases)
    {
        auto in = in0;
        in.panelParam2 = c.panelParam2;
        in.panelParam3 = c.panelParam3;
        in.preferDark = c.preferDark;
        // The expectation is rounded to 8-bit channels, so compute has to blend in the same whole
        // steps to stay within the tolerance.
        const auto expected = in.colours[3].interpolatedWith(c.second, c.proportion);
        const auto v = CommonUniformValues::compute(in);
        expectVec(
            v[ShaderUniform::foreground],
            {expected.getRed() / 255.0f, expected.getGreen() / 255.0f, expected.getBlue() / 255.0f, 1.0f},
            "foreground");
        // The shader receives the same proportion that blended the foreground.
        EXPECT_NEAR(v[ShaderUniform::panelParam][2], c.preferDark ? c.panelParam3 : 1.0f - c.panelParam3,
                    1e-6f);
    }
}

TEST(LoudnessCommonUniforms, DeltaFieldWeightAndDisplacementWeight)
{
    struct Case
    {
        bool deltaField, vibeCheck, breath;
        float weight, w;
    };
    // gainReduction 2: w = 0.25 x 2 under "vibeCheck".
    const Case cases[] = {
        {false, false, false, 0.0f, 1.0f}, {true, false, false, 0.5f, 1.0f}, {false, true, false, 0.5f, 0.5f},
        {true, false, true, 0.5f, 0.0f},   {false, true, true, 0.5f, 0.5f},
    };
    for (const auto& c : cases)
    {
        auto in = uniformInputs();
        in.deltaField = c.deltaField;
        in.vibeCheck = c.vibeCheck;
        in.breath = c.breath;
        // Set for every row, which also shows that w ignores the gain reduction without vibeCheck.
        in.gainReduction = 2.0f;
        const auto v = CommonUniformValues::compute(in);
        EXPECT_FLOAT_EQ(v[ShaderUniform::deltaFieldWeight][0], c.weight);
        EXPECT_FLOAT_EQ(v[ShaderUniform::deltaFieldParam][3], c.w);
    }
}

TEST(LoudnessCommonUniforms, OnlyTheProgramsUniformsAreSet)
{
    // Notes the location of each uniform call, whichever overload is used, and ignores the values.
    class UniformGL : public RecordingGL
    {
    public:
        std::vector<int> set;
        void uniform1i(int location, int) override { set.push_back(location); }
        void uniform1f(int location, float) override { set.push_back(location); }
        void uniform2f(int location, float, float) override { set.push_back(location); }
        void uniform4f(int location, float, float, float, float) override { set.push_back(location); }
    } gl;
    ShaderUniforms uniforms;
    uniforms.location[static_cast<size_t>(ShaderUniform::resolution)] = 7;
    uniforms.location[static_cast<size_t>(ShaderUniform::meterTexture)] = 9;
    applyCommonUniforms(gl, uniforms, CommonUniformValues::compute(uniformInputs()));
    // The order of the calls is left open. Sorting keeps duplicates, so a uniform set twice would
    // still fail.
    std::sort(gl.set.begin(), gl.set.end());
    EXPECT_EQ(gl.set, (std::vector<int>{7, 9}));
}
} // namespace ryx
