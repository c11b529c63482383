#include <ryx_loudness/framework/PluginComponentRow.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
TEST(ComponentRow, PlacesComponentsFromTheRightEdge)
{
    juce::Component parent, a, b, c;
    parent.setSize(200, 40);
    a.setSize(30, 20);
    b.setSize(50, 24);
    c.setSize(10, 10);
    for (auto* child : {&a, &b, &c})
        parent.addAndMakeVisible(child);

    ComponentRow row{4, &parent, {&a, &b}};
    row.layout();
    EXPECT_EQ(a.getBounds(), juce::Rectangle<int>(112, 5, 30, 20));
    EXPECT_EQ(b.getBounds(), juce::Rectangle<int>(146, 5, 50, 24));

    // A null entry leaves one gap; the row still ends one gap before the edge.
    ComponentRow withHole{4, &parent, {&a, nullptr, &c}};
    withHole.layout();
    EXPECT_EQ(a.getX(), 200 - (34 + 4 + 14));
    EXPECT_EQ(c.getX(), a.getX() + 30 + 4 + 4);
    EXPECT_EQ(c.getRight(), 196);
    // Laid out last, the row's components are in front.
    EXPECT_EQ(parent.getIndexOfChildComponent(&c), parent.getNumChildComponents() - 1);
}
} // namespace
} // namespace ryx
