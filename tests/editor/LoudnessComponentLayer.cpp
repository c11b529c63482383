// The editor's component layer: what a repaint of part of the editor paints again, and a
// repaint storm that must leave the message loop free.

#include "editor/EditorTestSupport.h"
#include "editor/RendererTestSupport.h"

#include <ryx_loudness/renderer/LoudnessOpenGLRenderer.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ryx
{
namespace
{
using test::EditorTest;
using test::GLRig;

/** An opaque box in one colour. */
struct ColourBox : juce::Component
{
    void paint(juce::Graphics& g) override { g.fillAll(colour); }
    juce::Colour colour = juce::Colours::red;
};

/** Repaints itself from its own paint, each paint taking `paintMs`, until `paints` reaches
    `limit`: repaints that come faster than the layer can be painted. */
struct RepaintStorm : juce::Component
{
    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::green);
        std::this_thread::sleep_for(std::chrono::milliseconds(paintMs));
        if (++paints < limit)
            repaint();
    }
    int paintMs = 30;
    int limit = 300;
    std::atomic<int> paints{0};
};

/** The layer pixel at (x, y) of the editor (the layer's rows run bottom up). */
juce::Colour layerPixel(const juce::Image& layer, int x, int y)
{
    return layer.getPixelAt(x, layer.getHeight() - 1 - y);
}

/** The area of the pixels that differ between two layers, in layer rows (empty when none does). */
juce::Rectangle<int> differingArea(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return a.getBounds().getUnion(b.getBounds());
    juce::Rectangle<int> area;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                area = area.isEmpty() ? juce::Rectangle<int>(x, y, 1, 1)
                                      : area.getUnion(juce::Rectangle<int>(x, y, 1, 1));
    return area;
}
} // namespace

TEST_F(EditorTest, ComponentLayerRepaintsTheInvalidatedAreaAsAWholePaintWould)
{
    GLRig gl;
    auto& content = *gl.editor->getContent();
    ColourBox box;
    box.setBounds(100, 120, 60, 40);
    content.addAndMakeVisible(box);
    test::pump(100);
    // The starting layer is a whole paint of the editor as it stands once its set-up messages
    // have run (on a loaded machine some may still come after the first paint).
    content.repaint();
    gl.renderer->paintPendingComponentLayer();
    const auto before = gl.renderer->getComponentLayer();
    ASSERT_TRUE(before.isValid());
    EXPECT_EQ(layerPixel(before, 130, 140), juce::Colours::red);

    // Only the box is repainted: it shows its new colour, everything else is as it was.
    box.colour = juce::Colours::blue;
    box.repaint();
    gl.renderer->paintPendingComponentLayer();
    const auto partial = gl.renderer->getComponentLayer();
    EXPECT_EQ(layerPixel(partial, 130, 140), juce::Colours::blue);
    EXPECT_EQ(layerPixel(partial, 100, 120), juce::Colours::blue);
    EXPECT_EQ(layerPixel(partial, 159, 159), juce::Colours::blue);

    // The same pixels as a paint of the whole content.
    content.repaint();
    gl.renderer->paintPendingComponentLayer();
    const auto whole = gl.renderer->getComponentLayer();
    EXPECT_TRUE(differingArea(partial, whole).isEmpty())
        << "differing pixels in " << differingArea(partial, whole).toString();
    content.removeChildComponent(&box);
}

TEST_F(EditorTest, RepaintsFasterThanTheLayerCanBePaintedLeaveTheMessageLoopFree)
{
    // A component that repaints itself while it is painted: the layer is always behind. The
    // message loop must still come back to its caller while the storm goes on (it never did
    // when each layer paint followed the last at once).
    GLRig gl;
    RepaintStorm storm;
    storm.setBounds(10, 10, 20, 20);
    gl.editor->getContent()->addAndMakeVisible(storm);
    test::pump(200);
    EXPECT_GT(storm.paints.load(), 0);
    EXPECT_LT(storm.paints.load(), storm.limit) << "the message loop came back only after the storm";
    storm.limit = 0;
    gl.editor->getContent()->removeChildComponent(&storm);
}
} // namespace ryx
