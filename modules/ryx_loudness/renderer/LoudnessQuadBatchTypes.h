#pragma once

// The vertex format of the editor's quad batch, the attribute and uniform handles of a shader
// program and the description of one raster panel. Plain data: no OpenGL context is needed to
// build or read them.

#include <array>
#include <cstddef>
#include <cstdint>

namespace ryx
{
/** One vertex of the quad batch: 15 consecutive floats (60 bytes), the layout of the vertex
    buffer. */
struct QuadVertex
{
    /** x and y in normalised device coordinates (pixel / render size x 2 - 1). */
    float position[2];
    /** Red, green, blue, alpha, each 0..1. */
    float colour[4];
    /** u, v; u is 1 at a quad's left edge and 0 at its right edge. */
    float texcoord[2];
    /** The quad's rectangle in render pixels: left, bottom, right, top; (1, 1, 1, 1) for none. */
    float rect[4];
    /** Row of the texture buffer holding the quad's data (a whole number). */
    float textureRow;
    /** Number of data texels (buckets) of the quad. */
    float bucketCount;
    /** First bucket to show (fraction of the bucket range). */
    float bucketOffset;
};

static_assert(sizeof(QuadVertex) == 60, "the vertex buffer's stride is 60 bytes");
static_assert(offsetof(QuadVertex, colour) == 8 && offsetof(QuadVertex, texcoord) == 24 &&
                  offsetof(QuadVertex, rect) == 32 && offsetof(QuadVertex, textureRow) == 48 &&
                  offsetof(QuadVertex, bucketCount) == 52 && offsetof(QuadVertex, bucketOffset) == 56,
              "attribute offsets of the vertex buffer");

/** The seven vertex attributes, in the order ShaderAttributes keeps them. */
enum class QuadAttribute : int
{
    position = 0,
    colorAttr,
    texcoord,
    rect,
    textureRow,
    bucketCount,
    bucketOffset
};
constexpr int numQuadAttributes = 7;

/** Attribute names as the vertex shader declares them, in QuadAttribute order. */
constexpr std::array<const char*, numQuadAttributes> quadAttributeNames{
    "position", "colorAttr", "texcoord", "rect", "textureRow", "bucketCount", "bucketOffset"};

/** Float count and byte offset of each attribute in QuadVertex, in QuadAttribute order. */
constexpr std::array<int, numQuadAttributes> quadAttributeSizes{2, 4, 2, 4, 1, 1, 1};
constexpr std::array<int, numQuadAttributes> quadAttributeOffsets{0, 8, 24, 32, 48, 52, 56};

/** The attribute handles of one program: a location per attribute, -1 where the program does
    not use it (such attributes are skipped). */
struct ShaderAttributes
{
    std::array<int, numQuadAttributes> location{-1, -1, -1, -1, -1, -1, -1};

    bool has(QuadAttribute a) const noexcept { return location[static_cast<size_t>(a)] >= 0; }
    int get(QuadAttribute a) const noexcept { return location[static_cast<size_t>(a)]; }
};

/** The twenty-two uniforms, in the order ShaderUniforms keeps them. */
enum class ShaderUniform : int
{
    resolution = 0,
    hud,
    center,
    rectOverscan,
    rectInner,
    rectOuter,
    bandBounds,
    bandColor,
    background,
    foreground,
    sourceTexture,
    panelTexture,
    meterTexture,
    deltaFieldWeight,
    deltaFieldParam,
    shaderParam,
    panelParam,
    themeParam,
    mousePos,
    historyTime,
    historyValue,
    historyColor
};
constexpr int numShaderUniforms = 22;

/** Uniform names as the shaders declare them, in ShaderUniform order. */
constexpr std::array<const char*, numShaderUniforms> shaderUniformNames{
    "resolution",    "hud",          "center",       "rectOverscan",     "rectInner",
    "rectOuter",     "bandBounds",   "bandColor",    "background",       "foreground",
    "sourceTexture", "panelTexture", "meterTexture", "deltaFieldWeight", "deltaFieldParam",
    "shaderParam",   "panelParam",   "themeParam",   "mousePos",         "historyTime",
    "historyValue",  "historyColor"};

/** The uniform handles of one program: a location per uniform, -1 where the program does not
    use it (such uniforms are skipped). */
struct ShaderUniforms
{
    std::array<int, numShaderUniforms> location = none();

    bool has(ShaderUniform u) const noexcept { return location[static_cast<size_t>(u)] >= 0; }
    int get(ShaderUniform u) const noexcept { return location[static_cast<size_t>(u)]; }

private:
    static constexpr std::array<int, numShaderUniforms> none() noexcept
    {
        std::array<int, numShaderUniforms> all{};
        for (auto& l : all)
            l = -1;
        return all;
    }
};

/** A rectangle in render pixels, y upwards: x, y, width, height. */
struct PanelRect
{
    float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

/** One panel of bucketed data, drawn by the editor's renderPanel through a raster program. */
struct RasterPanelSpec
{
    /** The quad that is drawn; also the "rectOverscan" uniform. */
    PanelRect overscan;
    /** The "rectInner" uniform: nothing is drawn outside it along the main axis. */
    PanelRect inner;
    /** The "rectOuter" uniform when its width and height are both above 0; otherwise the inner
        rectangle is passed in its place. */
    PanelRect outer;
    /** Vertex colour of the quad (ARGB). */
    std::uint32_t colour = 0xffffffff;
    /** Number of data texels; truncated for the upload (and at most the render width). */
    float bucketCount = 0.0f;
    /** The "bucketOffset" vertex attribute. */
    float bucketOffset = 0.0f;
    /** bucketCount x 4 floats (per bucket: unused, upper, lower, lower-line flag), or null. */
    const float* data = nullptr;
    /** The main axis is vertical (raster programs 1 and 3). */
    bool rotated = false;
    /** Set: raster programs 0 and 1; clear: 2 and 3, which mirror the meter texture. */
    bool meterNotMirrored = true;
    /** Forces the fill opacity ("shaderParam".y) to 0. */
    bool fillOff = false;
    /** The data is uploaded into the texture buffer; without data nothing is drawn. */
    bool upload = true;
    /** Dotted lines ("themeParam".w = 1). */
    bool dotted = false;
    /** "bandBounds" x and y: cross-axis pixels of the band. */
    float bandLower = 0.0f, bandUpper = 0.0f;
    /** "bandColor" (ARGB) while the band is on. */
    std::uint32_t bandColour = 0;
    /** "bandBounds".z: the band is drawn. */
    bool bandOn = false;
};
} // namespace ryx
