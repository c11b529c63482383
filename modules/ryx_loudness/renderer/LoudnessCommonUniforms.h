#pragma once

// The uniform values every pass of the editor's frame sets: what they are made from, the values
// themselves (computed without a context) and their upload into a program's handles.

#include <ryx_loudness/renderer/LoudnessQuadBatchTypes.h>

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace ryx
{
class LoudnessGL;
class LoudnessParams;

/** What the common uniforms are computed from, read at the time of the call. */
struct CommonUniformInputs
{
    /** The size the pass draws at (its target) and the render size, in pixels. */
    float width = 1.0f, height = 1.0f;
    float renderWidth = 1.0f, renderHeight = 1.0f;
    /** The editor's size in logical pixels and the mouse position relative to it. */
    float editorWidth = 1.0f, editorHeight = 1.0f;
    float mouseX = 0.0f, mouseY = 0.0f;
    bool fillOff = false;
    float themeZ = 0.0f, themeW = 0.0f;
    /** The engine clock in ms. */
    double timeMs = 0.0;
    /** The editor's hud rectangle (x, y, width, height) and centre, in render pixels. */
    std::array<float, 4> hud{};
    std::array<float, 2> centre{};
    /** The effective role colours Source, Normal, Target, Output. */
    std::array<juce::Colour, 4> colours{};
    float warmUp = 0.0f;
    float deltaX = 1.0f, deltaY = 1.0f, deltaT = 0.0f;
    float shaderParam1 = 0.0f, shaderParam2 = 0.0f, shaderParam3 = 0.0f;
    float panelParam1 = 0.0f, panelParam2 = 0.0f, panelParam3 = 0.0f;
    float gainReduction = 0.0f;
    bool deltaField = false, vibeCheck = false, breath = false, milkMode = false, preferDark = false;

    /** Copies the parameters above from the parameter store (single-value reads). */
    void readParameters(const LoudnessParams& params);
};

/** The values, one vec4 per uniform (samplers: the texture unit in x). */
struct CommonUniformValues
{
    std::array<std::array<float, 4>, numShaderUniforms> values{};

    const std::array<float, 4>& operator[](ShaderUniform u) const noexcept
    {
        return values[static_cast<size_t>(u)];
    }
    std::array<float, 4>& operator[](ShaderUniform u) noexcept { return values[static_cast<size_t>(u)]; }

    /** resolution, hud, center, themeParam, background, foreground, the three samplers,
        deltaFieldWeight, deltaFieldParam, shaderParam, panelParam and mousePos. */
    static CommonUniformValues compute(const CommonUniformInputs& in);
};

/** Sets the common uniforms the program has (the others are skipped). */
void applyCommonUniforms(LoudnessGL& gl, const ShaderUniforms& uniforms, const CommonUniformValues& values);
} // namespace ryx
