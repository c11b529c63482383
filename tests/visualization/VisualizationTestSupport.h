#pragma once

// Shared fixtures of the visualization tests: a render surface that records what the plot asks
// of the editor, and a processor whose service bundle a visualization attaches to without an
// editor or a window.

#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include "processor/ProcessorTestSupport.h"
#include "support/PinkNoise.h"
#include "support/TestConstants.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ryx::test
{
/** Render target of a fixed size; records renderers, quads, programs, texture bindings, panels
    and history graphs. */
class RecordingRenderSurface : public LoudnessRenderSurface
{
public:
    struct Quad
    {
        juce::Rectangle<float> rect;
        juce::uint32 colour = 0;
    };

    RecordingRenderSurface(int width, int height)
        : width(width)
        , height(height)
    {
    }

    int getRenderWidth() const override { return width; }
    int getRenderHeight() const override { return height; }
    bool isGLUsable() const override { return glUsable; }
    void addRenderer(Renderer* renderer) override { renderers.push_back(renderer); }
    void removeRenderer(Renderer* renderer) override
    {
        renderers.erase(std::remove(renderers.begin(), renderers.end(), renderer), renderers.end());
    }
    juce::Rectangle<float> getHudRect() const override { return hud; }
    void setHudRect(juce::Rectangle<float> rect) override
    {
        hud = rect;
        ++hudWrites;
    }
    void setCentre(juce::Point<float> point) override { centre = point; }
    void bindTextureBuffer(int texture) override { boundTextures.push_back(texture); }
    void resetQuads(bool) override { quads.clear(); }
    void addQuad(const juce::Rectangle<float>& rect, juce::uint32 colour, int, int, int) override
    {
        quads.push_back({rect, colour});
    }
    void useComponentImageProgram() override { ++programSelections; }
    void flushQuads() override { flushed.insert(flushed.end(), quads.begin(), quads.end()); }
    void drawHistoryBars(const HistoryBarsSpec& barsSpec) override
    {
        // The columns as handed over (the plot keeps writing its own buffer), and the bars that
        // show as the quads the renderer fills, so that the tests read them like other quads.
        historyDraws.push_back(
            {barsSpec,
             std::vector<float>(barsSpec.columns, barsSpec.columns + 4 * std::max(0, barsSpec.columnCount))});
        historyDraws.back().spec.columns = nullptr;
        for (int i = 0; i < barsSpec.columnCount; ++i)
            if (const auto bar = historyBarRect(barsSpec, i); !bar.isEmpty())
                flushed.push_back({bar, barsSpec.colour});
    }
    void renderPanel(const RasterPanelSpec& panelSpec) override
    {
        panels.push_back(panelSpec);
        // The texels as uploaded: the plot reuses its buffers for the next panel.
        const auto floats =
            panelSpec.data != nullptr ? 4 * static_cast<size_t>(std::max(0.0f, panelSpec.bucketCount)) : 0;
        panelTexels.emplace_back(panelSpec.data, panelSpec.data + floats);
    }

    int width, height;
    bool glUsable = true; ///< what isGLUsable answers
    std::vector<Renderer*> renderers;
    juce::Rectangle<float> hud;
    int hudWrites = 0;
    juce::Point<float> centre;
    std::vector<int> boundTextures;
    std::vector<Quad> quads, flushed;
    int programSelections = 0;
    std::vector<RasterPanelSpec> panels;
    /** A history graph's draw: its spec (without the column pointer) and its columns. */
    struct HistoryDraw
    {
        HistoryBarsSpec spec;
        std::vector<float> columns; ///< 4 floats per column
    };
    std::vector<HistoryDraw> historyDraws;
    std::vector<std::vector<float>> panelTexels; ///< per panel, 4 floats per column
};

/** A processor (its bundle: engine, look and feel, processor) and a plot of 1000 x 500
    component pixels on a render target twice that size, the whole component as plot. */
class VisualizationTest : public ::testing::Test
{
protected:
    static constexpr int componentWidth = 1000, componentHeight = 500;

    VisualizationTest()
        : processor(makeProcessor(false))
        , surface(2 * componentWidth, 2 * componentHeight)
    {
    }

    void SetUp() override { makeComponent(); }

    /** Replaces the plot by a new one of type T (a LoudnessVisualizationComponent). */
    template <class T = LoudnessVisualizationComponent> T& makeComponent()
    {
        component.reset();
        auto made = std::make_unique<T>(*processor, surface);
        T& result = *made;
        component = std::move(made);
        component->setBounds(0, 0, componentWidth, componentHeight);
        component->setVisualizationAreaToBounds();
        return result;
    }

    Loudness& engine() { return processor->getEngine(); }

    /** One frame as the editor draws it. */
    void drawFrame()
    {
        component->drawRasterFX(0, 7);
        component->prepareRender();
    }

    /** Stereo pink noise through the prepared processor in blocks of `block` samples, with a
        frame after every tenth block so the history follows, then 50 ms for the spectra due. */
    void playPinkNoise(int blocks, int block)
    {
        juce::AudioBuffer<float> buffer(2, block);
        juce::MidiBuffer midi;
        PinkNoiseGenerator left(1), right(2);
        for (int b = 0; b < blocks; ++b)
        {
            for (int i = 0; i < block; ++i)
            {
                buffer.setSample(0, i, left.next());
                buffer.setSample(1, i, right.next());
            }
            processor->processBlock(buffer, midi);
            if (b % 10 == 9)
                drawFrame();
        }
        juce::Thread::sleep(50);
    }

    /** Layout modes Source, Target, Output. */
    void setModes(int sourceMode, int targetMode, int outputMode)
    {
        engine().setInt(PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE, sourceMode);
        engine().setInt(PLUGIN_PARAM_INT_LAYOUT_TARGET_MODE, targetMode);
        engine().setInt(PLUGIN_PARAM_INT_LAYOUT_OUTPUT_MODE, outputMode);
    }

    std::unique_ptr<LoudnessAudioProcessor> processor;
    RecordingRenderSurface surface;
    std::unique_ptr<LoudnessVisualizationComponent> component;
};

/** A plot whose panel drawing records what the layout hands to the drawers. */
class RecordingVisualization : public LoudnessVisualizationComponent
{
public:
    using LoudnessVisualizationComponent::LoudnessVisualizationComponent;
    // The editor's frames call the overrides below: none may run while this part goes.
    ~RecordingVisualization() override { stopRendering(); }

    struct DrawerCall
    {
        MeasurementType role;
        int mode;
        juce::Rectangle<float> panel; ///< m_panelRect when the drawer ran
    };

    void clearRecords()
    {
        drawerCalls.clear();
        transferRects.clear();
        columnTypes.clear();
        strips.clear();
    }

    /** Every frame starts its records afresh (the editor's own frames call this too). */
    void render(unsigned int meterTexture, unsigned int bufferTexture) override
    {
        clearRecords();
        LoudnessVisualizationComponent::render(meterTexture, bufferTexture);
    }

    std::vector<DrawerCall> drawerCalls;
    std::vector<juce::Rectangle<float>> transferRects;
    std::vector<LoudnessWindowType> columnTypes;
    std::vector<int> strips;
    std::array<juce::String, kMeasurementTypeCount> roleNames;
    bool delta = false;

protected:
    void renderRasterPanels(LoudnessFrameRecord& frame, int stripCount) override
    {
        columnTypes.push_back(frame.context.columnType);
        strips.push_back(stripCount);
        auto& context = frame.context;
        const auto drawer = [this, &context](int mode) {
            drawerCalls.push_back({context.panelRole, mode, getPanelRect()});
        };
        renderRolePanels(context, drawer, drawer, drawer);
        for (size_t i = 0; i < roleNames.size(); ++i)
            roleNames[i] = context.roleNames[i];
        delta = context.delta;
    }
    void renderTransferFunction(LoudnessRenderContext&) override { transferRects.push_back(getPanelRect()); }
};

/** Pixels of `area` (clipped to the image) within `tolerance` of `colour` in each channel and
    nearly opaque. */
inline int countPixelsNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                           int tolerance)
{
    int count = 0;
    const auto a = area.getIntersection(image.getBounds());
    for (int y = a.getY(); y < a.getBottom(); ++y)
        for (int x = a.getX(); x < a.getRight(); ++x)
        {
            const auto p = image.getPixelAt(x, y);
            count += std::abs(p.getRed() - colour.getRed()) <= tolerance &&
                             std::abs(p.getGreen() - colour.getGreen()) <= tolerance &&
                             std::abs(p.getBlue() - colour.getBlue()) <= tolerance && p.getAlpha() > 200
                         ? 1
                         : 0;
        }
    return count;
}

/** Whether a status list holds a line. */
inline bool hasStatusLine(const std::vector<juce::String>& lines, const juce::String& text)
{
    return std::find(lines.begin(), lines.end(), text) != lines.end();
}
} // namespace ryx::test
