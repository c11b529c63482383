#pragma once

// Shared pieces of the look-and-feel tests: theme colours loaded into a manager, and a software
// renderer that records what is filled in which colour.

#include "support/OpenGLTestWindow.h"
#include "support/TestHelpers.h"

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginGlobalOptions.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeel.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace ryx::test
{
/** Theme colours (source, normal, target, output) of a light theme and of a dark one. */
inline const std::array<juce::Colour, 4> lightTheme = {juce::Colour(42, 157, 143),
                                                       juce::Colour(236, 232, 224),
                                                       juce::Colour(200, 120, 40), juce::Colour(30, 40, 60)};
inline const std::array<juce::Colour, 4> darkTheme = {juce::Colour(90, 160, 220), juce::Colour(40, 44, 52),
                                                      juce::Colour(230, 140, 60),
                                                      juce::Colour(220, 225, 235)};

/** Writes the four colours (source, normal, target, output) and "preferDark" into the store
    and loads them into the manager. */
inline void loadThemeColours(LoudnessLookAndFeelManager& manager, LoudnessParams& params,
                             const std::array<juce::Colour, 4>& colours, bool preferDark)
{
    for (int role = 0; role < 4; ++role)
    {
        const juce::Colour c = colours[static_cast<size_t>(role)];
        params.setFloat(50 + role * 3, c.getRed(), true);
        params.setFloat(51 + role * 3, c.getGreen(), true);
        params.setFloat(52 + role * 3, c.getBlue(), true);
    }
    params.setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, preferDark, true);
    manager.loadThemeColours(params);
}

/** Builds the default theme textures of the managers: they come from an OpenGL context, so this
    needs a display. True when they were built; without them dark schemes draw no texture. */
inline bool buildTextures(std::initializer_list<LoudnessLookAndFeelManager*> managers)
{
    if (!hasDisplay())
        return false;
    OpenGLTestWindow gl(64, 64,
                        [&managers]
                        {
                            for (auto* manager : managers)
                                manager->releaseTextures();
                        });
    PluginGlobalOptions settings;
    return gl.runOnRenderThread(
        [&]
        {
            for (auto* manager : managers)
                manager->updateTextures(settings);
        });
}

/** A fixture with two managers for contact sheets: the light theme as it is, and the same theme
    under "preferDark"; with the theme textures when a display is there (else the dark sheet is
    drawn without them). */
class LightAndDarkSheet : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loadThemeColours(lightManager, lightParams, lightTheme, false);
        loadThemeColours(darkManager, darkParams, lightTheme, true);
        texturesBuilt = buildTextures({&lightManager, &darkManager});
    }

    LoudnessLookAndFeelManager lightManager, darkManager;
    LoudnessParams lightParams, darkParams;
    bool texturesBuilt = false;
};

/** What a RecordingRenderer saw: every path and rectangle fill (the bounds as the drawing passed
    them, no transform applied, and the fill's colour or whether it was an image fill), every
    glyph (its origin and colour), the last fill and opacity set. */
struct Recording
{
    struct Fill
    {
        juce::Rectangle<float> bounds;
        juce::Colour colour;
        bool image = false;
    };
    struct Glyph
    {
        float x, y;
        juce::Colour colour;
    };

    std::vector<Fill> fills;
    std::vector<Glyph> glyphs;
    juce::FillType current;
    int fillChanges = 0;
    float lastOpacity = -1.0f;
};

/** A software renderer into an image that records what is drawn (see Recording). */
class RecordingRenderer : public juce::LowLevelGraphicsSoftwareRenderer, public Recording
{
public:
    explicit RecordingRenderer(const juce::Image& target)
        : juce::LowLevelGraphicsSoftwareRenderer(target)
    {
    }

    /** A copy of what was recorded so far. */
    Recording recorded() const { return *this; }

    void setFill(const juce::FillType& fill) override
    {
        current = fill;
        ++fillChanges;
        juce::LowLevelGraphicsSoftwareRenderer::setFill(fill);
    }
    void setOpacity(float opacity) override
    {
        lastOpacity = opacity;
        juce::LowLevelGraphicsSoftwareRenderer::setOpacity(opacity);
    }
    void fillPath(const juce::Path& path, const juce::AffineTransform& transform) override
    {
        record(path.getBoundsTransformed(transform));
        juce::LowLevelGraphicsSoftwareRenderer::fillPath(path, transform);
    }
    void fillRect(const juce::Rectangle<float>& r) override
    {
        record(r);
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r);
    }
    void fillRect(const juce::Rectangle<int>& r, bool replace) override
    {
        record(r.toFloat());
        juce::LowLevelGraphicsSoftwareRenderer::fillRect(r, replace);
    }
    void drawGlyph(int glyphNumber, const juce::AffineTransform& transform) override
    {
        glyphs.push_back({transform.getTranslationX(), transform.getTranslationY(), current.colour});
        juce::LowLevelGraphicsSoftwareRenderer::drawGlyph(glyphNumber, transform);
    }

private:
    void record(juce::Rectangle<float> bounds)
    {
        fills.push_back({bounds, current.colour, current.isTiledImage()});
    }
};
} // namespace ryx::test
