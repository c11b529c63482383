#pragma once

// The panel-frame benchmark of every product (each product's bench source includes this header
// once and is the whole program): one frame of the plot's panel preparation (the
// GPU pass that fills the panel quads, and the hand-over of its hover items and texts) at
// 1024 x 576 render pixels, on a render surface that only counts what it is asked to draw, with
// two seconds of noise measured (FFT size 8192) and two stored snapshots shown.

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/visualization/LoudnessVisualizationComponent.h>

#include "EngineChainBench.h"

#include <RyxProduct.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace ryx::bench
{
/** A render target of a fixed size that draws nothing and counts the panels. */
class CountingRenderSurface : public LoudnessRenderSurface
{
public:
    CountingRenderSurface(int width, int height)
        : width(width)
        , height(height)
    {
    }
    int getRenderWidth() const override { return width; }
    int getRenderHeight() const override { return height; }
    bool isGLUsable() const override { return true; }
    void addRenderer(Renderer*) override {}
    void removeRenderer(Renderer*) override {}
    juce::Rectangle<float> getHudRect() const override { return hud; }
    void setHudRect(juce::Rectangle<float> rect) override { hud = rect; }
    void setCentre(juce::Point<float>) override {}
    void bindTextureBuffer(int) override {}
    void resetQuads(bool) override {}
    void addQuad(const juce::Rectangle<float>&, juce::uint32, int, int, int) override {}
    void useComponentImageProgram() override {}
    void flushQuads() override {}
    void drawHistoryBars(const HistoryBarsSpec&) override {}
    void renderPanel(const RasterPanelSpec& panelSpec) override
    {
        ++panels;
        benchmark::DoNotOptimize(panelSpec.data);
    }

    const int width, height;
    juce::Rectangle<float> hud;
    long panels = 0;
};

/** Counter "ms": CPU milliseconds of one frame; "panels": panel quads per frame. */
inline void runPanelFrame(benchmark::State& state)
{
    constexpr int width = 1024, height = 576, block = 1024;
    constexpr double rate = 48000.0;
    auto processor = std::make_unique<LoudnessAudioProcessor>(RyxProduct::processorName);
    auto& engine = processor->getEngine();
    engine.setInt(PLUGIN_PARAM_INT_FFT_WINDOW_SIZE, 6); // 128 << 6 = 8192
    engine.setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    processor->setRateAndBufferSizeDetails(rate, block);
    processor->prepareToPlay(rate, block);

    CountingRenderSurface surface(width, height);
    LoudnessVisualizationComponent plot(*processor, surface);
    plot.setBounds(0, 0, width, height);
    plot.setVisualizationAreaToBounds();

    // Two seconds of noise, with a frame now and then so the history follows.
    juce::AudioBuffer<float> buffer(2, block);
    juce::MidiBuffer midi;
    juce::Random random(1);
    for (int b = 0; b < static_cast<int>(2.0 * rate) / block; ++b)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < block; ++i)
                buffer.setSample(c, i, 0.2f * (random.nextFloat() - 0.5f));
        processor->processBlock(buffer, midi);
        if (b % 8 == 7)
        {
            plot.drawRasterFX(0, 0);
            plot.prepareRender();
        }
    }

    // The limiter product ranges its panels in a pass of its own; where that has left a range
    // unset, the panels get -60 .. 0 dB so that its histograms have columns to fill.
    for (auto& group : plot.getValueRanges())
        for (auto& range : group)
            if (!std::isfinite(range.first) || !std::isfinite(range.second))
                range = {-60.0f, 0.0f};

    // Two stored snapshots (Source and Output), captured by the next frame and shown behind.
    for (const int role : {MEASUREMENT_SOURCE, MEASUREMENT_OUTPUT})
    {
        engine.setSnapshotEnable(role, true);
        engine.setSnapshotShow(role, true);
        const std::lock_guard<std::mutex> lock(engine.getSnapshotMutex());
        engine.getSnapshots().requestCapture(role, true);
    }
    plot.drawRasterFX(0, 0);
    plot.prepareRender();

    surface.panels = 0;
    for (auto _ : state)
    {
        plot.drawRasterFX(0, 0);
        plot.prepareRender();
    }
    state.counters["panels"] =
        benchmark::Counter(static_cast<double>(surface.panels), benchmark::Counter::kAvgIterations);
}
} // namespace ryx::bench

namespace
{
void PanelFrame(benchmark::State& state)
{
    ryx::bench::runPanelFrame(state);
}
} // namespace

BENCHMARK(PanelFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

int main(int argc, char** argv)
{
    return ryx::bench::runInPrivateHome(argc, argv);
}
