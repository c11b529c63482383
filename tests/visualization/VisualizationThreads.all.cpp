// The plot between its two threads: the layout of the message thread (plot area, label sizes,
// role panels, a new bundle) while frames run on another thread, as the editor's render thread
// draws them. Each shared value is handed over whole: the role panels read are those of one
// area, and the label sizes are those of the label font.

#include "visualization/VisualizationTestSupport.h"

#include <ryx_loudness/engine/Loudness.h>

#include <atomic>
#include <thread>

namespace ryx::test
{
namespace
{
using R = juce::Rectangle<float>;

/** Whether every non-empty panel lies inside `area` (component pixels, a little slack). */
bool panelsInside(const LoudnessVisualizationComponent::RoleRects& rects, R area)
{
    const auto slack = area.expanded(0.5f);
    for (const auto& rect : rects)
        if (!rect.isEmpty() && !slack.contains(rect))
            return false;
    return true;
}
} // namespace

TEST_F(VisualizationTest, LayoutAndFramesOnTwoThreadsHandOverWholeValues)
{
    engine().setInt(PLUGIN_PARAM_INT_RASTER_TYPE, 1);
    if constexpr (RyxProduct::limiterBuild)
        for (int stage = 0; stage < kLoudnessAlgorithmTypeCount; ++stage)
            engine().setBool(LoudnessParams::getEnableParam(stage), stage == LOUDNESS_ALGORITHM_INTEGRATED);
    setModes(2, 0, 2);
    const R areas[] = {{0.0f, 0.0f, 400.0f, 500.0f}, {500.0f, 0.0f, 500.0f, 250.0f}};
    component->setVisualizationArea(areas[0]);
    drawFrame();
    const float labelWidth = component->getAxisLabelWidth(), labelHeight = component->getAxisLabelHeight();
    ASSERT_GT(labelWidth, 0.0f);
    ASSERT_GT(labelHeight, 0.0f);

    std::atomic<bool> stop{false};
    std::atomic<int> frames{0};
    std::thread render(
        [&]
        {
            juce::Image image(juce::Image::ARGB, componentWidth, componentHeight, true,
                              juce::SoftwareImageType());
            while (!stop.load())
            {
                drawFrame();
                juce::Graphics g(image);
                component->renderCached(g);
                frames.fetch_add(1);
            }
        });

    int mixed = 0, wrongLabels = 0;
    R last;
    for (int i = 0; i < 400 || frames.load() < 50; ++i)
    {
        const auto& area = areas[i % 2];
        last = area;
        component->setVisualizationArea(area);
        // A new bundle with the same look and feel: the label sizes stay those of its font.
        if (i % 50 == 0)
        {
            component->interfacesAboutToChange();
            component->interfacesChanged();
        }
        const auto rects = component->getRoleRects();
        mixed += panelsInside(rects, area) ? 0 : 1;
        const auto without = component->getAreaWithoutAxisLabels({0.0f, 0.0f, 800.0f, 400.0f});
        wrongLabels +=
            component->getAxisLabelWidth() == labelWidth && component->getAxisLabelHeight() == labelHeight &&
                    without.getWidth() >= 800.0f - labelWidth && without.getHeight() >= 400.0f - labelHeight
                ? 0
                : 1;
        std::this_thread::yield();
    }
    stop.store(true);
    render.join();

    EXPECT_EQ(mixed, 0) << "role panels of another area than the one set";
    EXPECT_EQ(wrongLabels, 0);
    // Once the frames have caught up, the panels are those of the last area.
    drawFrame();
    const auto rects = component->getRoleRects();
    EXPECT_TRUE(panelsInside(rects, last));
    EXPECT_TRUE(std::any_of(rects.begin(), rects.end(), [](const R& r) { return !r.isEmpty(); }));
}
} // namespace ryx::test
