/*
 * Turns a snapshot of editor state and parameters into shader values and uploads them. The caller
 * fills CommonUniformInputs, partly through readParameters; compute then derives a vec4 for each
 * common uniform without touching OpenGL, and applyCommonUniforms sends those that the program
 * has. The type lists in common_uniforms decide which GL call a value goes through, so a new
 * uniform needs both a value in compute and a place in the upload.
 */
#include <ryx_loudness/renderer/LoudnessCommonUniforms.h>

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/renderer/LoudnessGL.h>

#include <cmath>

namespace ryx
{
namespace common_uniforms
{
std::array<float, 4> opaqueRgb(juce::Colour c)
{
    // The colour's own alpha is dropped; a channel of 51 becomes 0.2.
    return {c.getRed() / 255.0f, c.getGreen() / 255.0f, c.getBlue() / 255.0f, 1.0f};
}

/** The uniforms set with glUniform1i (texture units); every other common one is a vec4, vec2 or
    float as the shaders declare it. */
constexpr std::array<ShaderUniform, 3> samplerUniforms{
    ShaderUniform::sourceTexture, ShaderUniform::panelTexture, ShaderUniform::meterTexture};
constexpr std::array<ShaderUniform, 10> vec4Uniforms{
    ShaderUniform::resolution,  ShaderUniform::hud,        ShaderUniform::themeParam,
    ShaderUniform::background,  ShaderUniform::foreground, ShaderUniform::deltaFieldParam,
    ShaderUniform::shaderParam, ShaderUniform::panelParam, ShaderUniform::mousePos,
    ShaderUniform::center};
} // namespace common_uniforms

// Sizes, mouse, clock, hud, centre, colours, theme values, warmUp and fillOff are left as they
// are; the caller sets them separately.
void CommonUniformInputs::readParameters(const LoudnessParams& params)
{
    deltaX = params.getFloat(PLUGIN_PARAM_FLOAT_DELTA_X);
    deltaY = params.getFloat(PLUGIN_PARAM_FLOAT_DELTA_Y);
    deltaT = params.getFloat(PLUGIN_PARAM_FLOAT_DELTA_T);
    shaderParam1 = params.getFloat(PLUGIN_PARAM_FLOAT_SHADER_PARAM1);
    shaderParam2 = params.getFloat(PLUGIN_PARAM_FLOAT_SHADER_PARAM2);
    shaderParam3 = params.getFloat(PLUGIN_PARAM_FLOAT_SHADER_PARAM3);
    panelParam1 = params.getFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM1);
    panelParam2 = params.getFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM2);
    panelParam3 = params.getFloat(PLUGIN_PARAM_FLOAT_PANEL_PARAM3);
    gainReduction = params.getFloat(PLUGIN_PARAM_FLOAT_GAIN_REDUCTION);
    deltaField = params.getBool(PLUGIN_PARAM_BOOL_DELTA_FIELD);
    vibeCheck = params.getBool(PLUGIN_PARAM_BOOL_VIBE_CHECK);
    breath = params.getBool(PLUGIN_PARAM_BOOL_BREATH);
    milkMode = params.getBool(PLUGIN_PARAM_BOOL_MILK_MODE);
    preferDark = params.getBool(PLUGIN_PARAM_BOOL_PREFER_DARK);
}

// The pass, render and editor sizes all end up as divisors, so none may be zero; their defaults of
// 1 keep a partly filled input finite.
CommonUniformValues CommonUniformValues::compute(const CommonUniformInputs& in)
{
    CommonUniformValues out;
    const float t = static_cast<float>(in.timeMs);
    const float s = t / 1000.0f;
    // Render pixels per pass pixel: a render width of 1600 and a pass width of 800 give 2, and a
    // hud x of 400 becomes 200 in the pass.
    const float sx = in.renderWidth / in.width;
    const float sy = in.renderHeight / in.height;
    const auto& source = in.colours[0];
    const auto& normal = in.colours[1];
    const auto& target = in.colours[2];
    const auto& output = in.colours[3];

    // The z component swings slowly, about 19 seconds a cycle. The w component takes raw
    // milliseconds as radians, so it jumps from frame to frame but stays within 0 to 1.
    out[ShaderUniform::resolution] = {in.width, in.height, std::sin(s / 3.0f), 0.5f + 0.5f * std::sin(t)};
    out[ShaderUniform::hud] = {in.hud[0] / sx, in.hud[1] / sy, in.hud[2] / sx, in.hud[3] / sy};
    out[ShaderUniform::center] = {in.centre[0], in.centre[1], 0.0f, 0.0f};
    out[ShaderUniform::themeParam] = {1024.0f, 576.0f, in.themeZ, in.themeW};
    out[ShaderUniform::background] = common_uniforms::opaqueRgb(normal);

    // Each quarter of panelParam2 picks a colour, with the limits belonging to the upper one: 0.25
    // gives source. From 0.75 on, output is mixed with itself and the proportion has no effect.
    const auto second = in.panelParam2 < 0.25f   ? normal
                        : in.panelParam2 < 0.5f  ? source
                        : in.panelParam2 < 0.75f ? target
                                                 : output;
    // The share of the second colour: a panelParam3 of 0.3 gives 0.3 with preferDark and 0.7
    // without.
    const float proportion = in.preferDark ? in.panelParam3 : 1.0f - in.panelParam3;
    out[ShaderUniform::foreground] = common_uniforms::opaqueRgb(output.interpolatedWith(second, proportion));

    // These are texture units, not texture names; the drawing code has to bind its textures to the
    // same units.
    out[ShaderUniform::sourceTexture] = {0.0f, 0.0f, 0.0f, 0.0f};
    out[ShaderUniform::panelTexture] = {1.0f, 0.0f, 0.0f, 0.0f};
    out[ShaderUniform::meterTexture] = {2.0f, 0.0f, 0.0f, 0.0f};
    out[ShaderUniform::deltaFieldWeight] = {in.deltaField || in.vibeCheck ? in.warmUp : 0.0f, 0.0f, 0.0f,
                                            0.0f};

    // vibeCheck wins over breath: with it a gainReduction of 2 gives 0.5, whatever breath says.
    const float w = in.vibeCheck ? 0.25f * in.gainReduction : in.breath ? 0.0f : 1.0f;
    // The factors swing between 0.75 and 1.25, x and y a quarter cycle apart. At time 0 deltaX is
    // unchanged and deltaY is multiplied by 1.25.
    out[ShaderUniform::deltaFieldParam] = {(1.0f + 0.25f * std::sin(s)) * in.deltaX,
                                           (1.0f + 0.25f * std::cos(s)) * in.deltaY,
                                           sx * (1.0f + 0.25f * std::sin(s)) * in.deltaT, w};
    out[ShaderUniform::shaderParam] = {in.shaderParam1 * in.warmUp, in.fillOff ? 0.0f : in.shaderParam2,
                                       in.shaderParam3, in.milkMode ? 1.0f : 0.0f};
    out[ShaderUniform::panelParam] = {in.panelParam1, in.panelParam2,
                                      in.preferDark ? in.panelParam3 : 1.0f - in.panelParam3,
                                      in.milkMode ? 1.0f : 0.0f};
    // Scales the mouse to render pixels and flips y, as OpenGL counts from the bottom: with an
    // editor height of 400, a render height of 800 and a mouseY of 100, y is 600.
    out[ShaderUniform::mousePos] = {in.mouseX * in.renderWidth / in.editorWidth,
                                    in.renderHeight - in.mouseY * in.renderHeight / in.editorHeight, 0.0f,
                                    0.0f};
    return out;
}

void applyCommonUniforms(LoudnessGL& gl, const ShaderUniforms& uniforms, const CommonUniformValues& values)
{
    // OpenGL accepts only integer calls for sampler uniforms. The program must already be in use,
    // since the calls act on the current one.
    for (const auto u : common_uniforms::samplerUniforms)
        if (uniforms.has(u))
            gl.uniform1i(uniforms.get(u), static_cast<int>(values[u][0]));
    for (const auto u : common_uniforms::vec4Uniforms)
    {
        if (!uniforms.has(u))
            continue;
        const auto& v = values[u];
        // Listed with the vec4 uniforms but uploaded as a vec2: a call whose size differs from the
        // declared type is an OpenGL error and leaves the uniform unchanged.
        if (u == ShaderUniform::center)
            gl.uniform2f(uniforms.get(u), v[0], v[1]);
        else
            gl.uniform4f(uniforms.get(u), v[0], v[1], v[2], v[3]);
    }
    if (uniforms.has(ShaderUniform::deltaFieldWeight))
        gl.uniform1f(uniforms.get(ShaderUniform::deltaFieldWeight),
                     values[ShaderUniform::deltaFieldWeight][0]);
}
} // namespace ryx
