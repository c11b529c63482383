// The editor's OpenGL frame at 1024 x 576: frames per second while a renderer draws eight raster
// panels of 512 buckets a frame and asks for the next frame as soon as one is shown, the same with
// the context rendering back to back (argument: the number of panels, 0 or 8), and the frames
// and CPU load of an editor that shows with nothing repainting (the display's frame clock alone)
// and of the same editor hidden. Run under a display (xvfb-run on a server; Mesa's llvmpipe
// renders there). Counters: "fps" frames per second of wall time; "cpu_ms_per_frame" process CPU
// time (all threads) per frame; "showing_fps", "hidden_fps" frames per second and
// "showing_cpu_pct", "hidden_cpu_pct" process CPU time over wall time in percent of one core.

#include <ryx_loudness/editor/LoudnessAudioProcessorEditor.h>
#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/processor/LoudnessAudioProcessor.h>
#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <RyxProduct.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cmath>
#include <memory>
#include <vector>

/** tests/support/X11Quiet.cpp */
void installQuietXErrorHandler();

namespace
{
double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

/** Eight panels of a moving curve per frame, through the editor's raster programs. */
class PanelRenderer : public ryx::LoudnessAudioProcessorEditor::Renderer
{
public:
    PanelRenderer(ryx::LoudnessAudioProcessorEditor& editorToUse, int panelCount)
        : editor(editorToUse)
        , panels(panelCount)
        , data(512 * 4)
    {
        editor.addRenderer(this);
    }
    ~PanelRenderer() override { editor.removeRenderer(this); }

    void render(unsigned int, unsigned int) override
    {
        auto& r = *editor.getOpenGLRenderer();
        phase += 0.05f;
        for (size_t k = 0; k < 512; ++k)
        {
            data[k * 4 + 1] = 0.5f + 0.4f * std::sin(phase + 0.03f * static_cast<float>(k));
            data[k * 4 + 2] = 0.1f;
            data[k * 4 + 3] = 1.0f;
        }
        const float w = static_cast<float>(r.getRenderWidth()),
                    h = static_cast<float>(r.getRenderHeight()) / 8.0f; // eight rows at most
        for (int p = 0; p < panels; ++p)
        {
            ryx::RasterPanelSpec panelSpec;
            panelSpec.overscan = panelSpec.inner = {0.0f, h * static_cast<float>(p), w, h};
            panelSpec.colour = 0xffe0a040;
            panelSpec.bucketCount = 512.0f;
            panelSpec.data = data.data();
            r.renderPanel(panelSpec);
        }
    }
    void prepareRender() override {}
    void renderCached(juce::LowLevelGraphicsContext&) override {}

private:
    ryx::LoudnessAudioProcessorEditor& editor;
    const int panels;
    std::vector<float> data;
    float phase = 0.0f;
};

/** A processor with its editor on the desktop at 1024 x 576, showing its first frame. */
struct EditorOnDesktop
{
    EditorOnDesktop()
        : quiet((installQuietXErrorHandler(), true))
        , processor(std::make_unique<ryx::LoudnessAudioProcessor>(ryx::RyxProduct::processorName))
    {
        processor->getEngine().getLookAndFeelManager().loadThemeColours(processor->getEngine());
        editor.reset(dynamic_cast<ryx::LoudnessAudioProcessorEditor*>(processor->createEditor()));
        editor->setSize(1024, 576);
        editor->setVisible(true);
        editor->addToDesktop(0);
        renderer = editor->getOpenGLRenderer();
        pumpUntil([this] { return renderer->getFramesRendered() > 0; }, 20000);
    }
    ~EditorOnDesktop() { editor.reset(); }

    static bool pumpUntil(const std::function<bool()>& done, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
        while (!done())
        {
            if (juce::Time::getMillisecondCounter() > end)
                return false;
            juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
        }
        return true;
    }

    bool quiet;
    std::unique_ptr<ryx::LoudnessAudioProcessor> processor;
    std::unique_ptr<ryx::LoudnessAudioProcessorEditor> editor;
    ryx::LoudnessOpenGLRenderer* renderer = nullptr;
};

void EditorFramesWithPanels(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    EditorOnDesktop desktop;
    PanelRenderer panels(*desktop.editor, 8);
    std::uint64_t frames = 0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state)
    {
        const auto before = desktop.renderer->getFramesRendered();
        desktop.editor->getOpenGLContext().triggerRepaint();
        if (!EditorOnDesktop::pumpUntil([&] { return desktop.renderer->getFramesRendered() > before; }, 5000))
        {
            state.SkipWithError("no frame within 5 s");
            break;
        }
        frames += desktop.renderer->getFramesRendered() - before;
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_frame"] = 1000.0 * (processCpuSeconds() - cpu0) / static_cast<double>(frames);
    state.SetLabel(juce::String(desktop.renderer->getRenderWidth()).toStdString() + " x " +
                   juce::String(desktop.renderer->getRenderHeight()).toStdString() + ", renderBPP " +
                   juce::String(desktop.renderer->getRenderBitDepth()).toStdString());
}

void EditorFramesContinuous(benchmark::State& state)
{
    // The context renders back to back (as while the visualization animates every frame).
    const juce::ScopedJuceInitialiser_GUI gui;
    EditorOnDesktop desktop;
    PanelRenderer panels(*desktop.editor, static_cast<int>(state.range(0)));
    desktop.editor->getOpenGLContext().setContinuousRepainting(true);
    double frames = 0.0;
    const double cpu0 = processCpuSeconds();
    for (auto _ : state)
    {
        const auto before = desktop.renderer->getFramesRendered();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
        frames += static_cast<double>(desktop.renderer->getFramesRendered() - before);
    }
    const double cpu = processCpuSeconds() - cpu0;
    desktop.editor->getOpenGLContext().setContinuousRepainting(false);
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    // Work per frame over all the process's threads (the rasteriser's too): steadier than the
    // rate on a loaded machine.
    state.counters["cpu_ms_per_frame"] = 1000.0 * cpu / frames;
}

void EditorShowingAndHidden(benchmark::State& state)
{
    // Nothing repaints and no audio runs: what the frame clock alone costs while the editor
    // shows (a frame at the display's rate), and what is left once it is hidden.
    const juce::ScopedJuceInitialiser_GUI gui;
    EditorOnDesktop desktop;
    // Let the opening settle (layout, first component layer) before measuring.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(1000);
    const auto measure = [&desktop](const char* fpsName, const char* cpuName, benchmark::State& s)
    {
        const auto frames0 = desktop.renderer->getFramesRendered();
        const double cpu0 = processCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(3000);
        const double cpu = processCpuSeconds() - cpu0;
        const double wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        s.counters[fpsName] = static_cast<double>(desktop.renderer->getFramesRendered() - frames0) / wall;
        s.counters[cpuName] = 100.0 * cpu / wall;
    };
    for (auto _ : state)
    {
        desktop.editor->setVisible(true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        measure("showing_fps", "showing_cpu_pct", state);
        desktop.editor->setVisible(false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(300);
        measure("hidden_fps", "hidden_cpu_pct", state);
    }
}
} // namespace

BENCHMARK(EditorFramesWithPanels)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);
BENCHMARK(EditorFramesContinuous)
    ->Arg(0)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(EditorShowingAndHidden)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

BENCHMARK_MAIN();
