// The component registry and the layout pool: one key gives one component with its standard
// setup applied once, null and empty suffixes are one key, icon tags make symbolic buttons,
// label flex items measure their text, the destruction order of the registries, and the pool
// of 1024 boxes with its overflow rule.

#include "pages/PagesTestSupport.h"

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/FlexBoxCache.h>
#include <ryx_loudness/pages/LoudnessGuiComponentManager.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace ryx
{
namespace
{
/** A registry with a look-and-feel manager holding the default theme colours. */
class RegistryTest : public test::PagesTest
{
protected:
    // The base class is set up first, then the theme is read into colours, and the filled manager
    // goes to the registry last. A test must not ask the registry for a component before this is
    // done, because fonts and colours given at creation are compared with those of colours.
    void SetUp() override
    {
        PagesTest::SetUp();
        colours.loadThemeColours(params);
        registry.lookAndFeelManager = &colours;
    }

    // Members are destroyed in reverse order, so the registry goes first and colours is still
    // alive while the components are deleted. The registry holds a plain pointer to colours, so
    // colours has to stay declared above it.
    LoudnessParams params;
    LoudnessLookAndFeelManager colours;
    LoudnessGuiComponentManager registry;
};

/** Records the order in which components are deleted and whether each was still a child of
    the registry's component then. */
class DeletionRecorder : public juce::ComponentListener
{
public:
    // Name and parent are stored before the listener is added, so that the callback finds both by
    // the component's address. The recorder does not remove itself again and must therefore
    // outlive whatever it watches.
    void watch(juce::Component& component, juce::Component& parent, const std::string& name)
    {
        names[&component] = name;
        parents[&component] = &parent;
        component.addComponentListener(this);
    }
    // JUCE makes this call at the start of ~Component(), before the component leaves its parent. A
    // parent other than the recorded one means it was detached earlier, as happens when the
    // registry's Component base drops its children before the registry has deleted them.
    void componentBeingDeleted(juce::Component& component) override
    {
        order.push_back(names[&component]);
        if (component.getParentComponent() != parents[&component])
            orphans.push_back(names[&component]);
    }

    // order gets one entry per deletion, repeated names included; orphans gets the names whose
    // parent had changed by then.
    std::vector<std::string> order, orphans;

private:
    std::map<juce::Component*, std::string> names;
    std::map<juce::Component*, juce::Component*> parents;
};
} // namespace

// Every kind is tested the same way: create, check the setup, and ask again for the same key.
// Where something was altered in between, the same address with the altered value still in place
// shows that creation and setup were not repeated.
TEST_F(RegistryTest, OneKeyGivesOneComponentSetUpOnce)
{
    // A label is named by its whole key, "Gain" + "row1" = "Gainrow1", while it displays "Gain"
    // alone.
    auto& label = registry.getLabel("Gain", "row1");
    EXPECT_EQ(label.getName(), "Gainrow1");
    EXPECT_EQ(label.getText(), "Gain");
    EXPECT_EQ(label.getParentComponent(), &registry);
    EXPECT_TRUE(label.isVisible());
    EXPECT_TRUE(label.getFont() == colours.getFont(13.0f)) << "the UI font at 13";
    EXPECT_EQ(label.getJustificationType().getFlags(), juce::Justification::left);
    EXPECT_FALSE(label.isEditableOnSingleClick());
    EXPECT_FALSE(label.isEditableOnDoubleClick());
    EXPECT_FALSE(label.doesLossOfFocusDiscardChanges());
    EXPECT_TRUE(label.getProperties()["themed"]);

    // A second request returns the component as it is now: no setup step runs again.
    label.setText("changed", juce::dontSendNotification);
    label.setJustificationType(juce::Justification::centred);
    EXPECT_EQ(&registry.getLabel("Gain", "row1"), &label);
    EXPECT_EQ(label.getText(), "changed");
    EXPECT_EQ(label.getJustificationType().getFlags(), juce::Justification::centred);
    // Another suffix, or none, is another key, so these two lines create two more labels; with
    // "Gainrow1" that makes the three counted at the end.
    EXPECT_NE(&registry.getLabel("Gain", "row2"), &label);
    EXPECT_NE(&registry.getLabel("Gain"), &label);

    auto& group = registry.getGroup("Loudness", "main");
    EXPECT_EQ(group.getName(), "Loudnessmain");
    EXPECT_EQ(group.getText(), "Loudness");
    EXPECT_EQ(group.getTextLabelPosition().getFlags(), juce::Justification::centred);
    EXPECT_EQ(static_cast<int>(group.getProperties()["measurementType"]), 1);
    EXPECT_EQ(group.getParentComponent(), &registry);
    group.setText("other");
    EXPECT_EQ(&registry.getGroup("Loudness", "main"), &group);
    EXPECT_EQ(group.getText(), "other");

    // Unlike labels and groups, a button is named by its text without the suffix. The full key is
    // found in the tooltip.
    auto& button = registry.getTextButton("Apply", "settings");
    EXPECT_EQ(button.getName(), "Apply");
    EXPECT_EQ(button.getButtonText(), "Apply");
    EXPECT_EQ(button.getTooltip(), "Applysettings") << "the key is the first tooltip";
    EXPECT_TRUE(button.getProperties()["themed"]);
    EXPECT_FALSE(button.getProperties().contains("symbolic"));
    button.setButtonText("Applied");
    EXPECT_EQ(&registry.getTextButton("Apply", "settings"), &button);
    EXPECT_EQ(button.getButtonText(), "Applied");

    // A link is keyed by its text alone. The URL is not part of the key, so a second request with
    // another URL gets the existing link and the new URL is ignored.
    auto& link = registry.getHyperlinkButton("Documentation", "https://docs.example.test/a");
    EXPECT_EQ(link.getButtonText(), "Documentation");
    EXPECT_EQ(link.getURL().toString(false), "https://docs.example.test/a");
    EXPECT_EQ(static_cast<int>(link.getProperties()["measurementType"]), 3);
    EXPECT_EQ(&registry.getHyperlinkButton("Documentation", "https://other.example.test"), &link);
    EXPECT_EQ(link.getURL().toString(false), "https://docs.example.test/a") << "the first URL stays";

    juce::ListBoxModel* const noModel = nullptr;
    auto& list = registry.getListBox("Presets", noModel);
    EXPECT_EQ(list.getName(), "Presets");
    // Outline and text share colour 3; the background is colour 1 at alpha 0x99, that is 153 of
    // 255 or 60 %.
    EXPECT_EQ(list.findColour(juce::ListBox::outlineColourId), colours.getColour(3));
    EXPECT_EQ(list.findColour(juce::ListBox::textColourId), colours.getColour(3));
    EXPECT_EQ(list.findColour(juce::ListBox::backgroundColourId),
              colours.getColour(1).withAlpha(juce::uint8(0x99)));
    EXPECT_EQ(static_cast<int>(list.getProperties()["measurementType"]), 3);
    EXPECT_EQ(&registry.getListBox("Presets", noModel), &list);

    // The repeated requests above must not have added entries, so each count equals the number of
    // distinct keys used.
    EXPECT_EQ(registry.getNumLabels(), 3u);
    EXPECT_EQ(registry.getNumGroups(), 1u);
    EXPECT_EQ(registry.getNumButtons(), 1u);
    EXPECT_EQ(registry.getNumHyperlinks(), 1u);
    EXPECT_EQ(registry.getNumListBoxes(), 1u);
}

TEST_F(RegistryTest, NullAndEmptySuffixesAreOneKey)
{
    EXPECT_EQ(&registry.getTextButton("Play", nullptr), &registry.getTextButton("Play", ""));
    EXPECT_EQ(&registry.getTextButton("Play"), &registry.getTextButton("Play", ""));
    EXPECT_EQ(&registry.getLabel("Gain", nullptr), &registry.getLabel("Gain", ""));
    // The icon tag is not part of an icon button's key: both calls have the key "Threshold link"
    // and give one button, although their tags differ.
    EXPECT_EQ(&registry.getIconButton("Threshold link", "<sync>", nullptr),
              &registry.getIconButton("Threshold link", "<sync_disabled>", ""));
    EXPECT_EQ(&registry.getGroup("Meters"), &registry.getGroup("Meters", ""));
    // Icon buttons are counted with the text buttons: "Play" and "Threshold link" make 2. The
    // count is taken before the "abc" button below is created.
    EXPECT_EQ(registry.getNumButtons(), 2u);
    EXPECT_EQ(registry.getNumLabels(), 1u);
    // Text and suffix are concatenated: two ways of writing one key are one button.
    EXPECT_EQ(&registry.getTextButton("ab", "c"), &registry.getTextButton("a", "bc"));
}

TEST_F(RegistryTest, IconTagsMakeSymbolicButtons)
{
    struct Case
    {
        const char* text;
        juce::String shown;
        bool symbolic;
    };
    // The first character decides: "<x" is symbolic without a closing bracket, while "x<play>" is
    // not, although it contains a complete tag. The icon table only decides what is displayed.
    const Case cases[] = {
        {"<play>", juce::String::charToString(0xe037), true},
        {"<link_off>", juce::String::charToString(0xe16f), true},
        {"<x", "<x", true},               // not in the icon table: shown as it is, still symbolic
        {"<unknown>", "<unknown>", true}, // likewise
        {"Play", "Play", false},
        {"x<play>", "x<play>", false},
    };
    for (const auto& c : cases)
    {
        auto& button = registry.getTextButton(c.text, "case");
        EXPECT_EQ(button.getButtonText(), c.shown) << c.text;
        // Plain buttons must lack the property altogether, so its presence is tested and not its
        // value.
        EXPECT_EQ(button.getProperties().contains("symbolic"), c.symbolic) << c.text;
        // The tooltip keeps the tag as written, for example "<play>case", even where the button
        // displays a glyph.
        EXPECT_EQ(button.getTooltip(), juce::String(c.text) + "case") << c.text;
        EXPECT_TRUE(button.getProperties()["themed"]) << c.text;
    }

    // For an icon button the first argument is the key and tooltip, the second the tag to display.
    auto& icon = registry.getIconButton("Mini mode expand", "<fullscreen>");
    EXPECT_EQ(icon.getButtonText(), getIconText("<fullscreen>"));
    EXPECT_EQ(icon.getButtonText().length(), 1);
    EXPECT_EQ(icon.getTooltip(), "Mini mode expand");
    EXPECT_TRUE(icon.getProperties()["symbolic"]);
    // An icon button is always symbolic, whatever its tag.
    EXPECT_TRUE(registry.getIconButton("Odd", "plain").getProperties()["symbolic"]);
    // The same key returns the button made one line earlier, and a tag outside the table is
    // displayed unchanged.
    EXPECT_EQ(registry.getIconButton("Odd", "plain").getButtonText(), "plain");
}

TEST_F(RegistryTest, LabelFlexItemsTakeTheirWidth)
{
    struct Case
    {
        const char* text;
        float width;
        float itemWidth; // negative zero: the text's width + 4
        int labelWidth;
    };
    auto& gain = registry.getLabel("Gain", "w");
    // Position and height are set beforehand so that the end of the test can tell a change of
    // width from a full change of bounds.
    gain.setBounds(10, 20, 50, 22);
    // The text is measured with the label's own font, because the width depends on the fonts of
    // the machine and cannot be a fixed number.
    const float gainText = gain.getFont().getStringWidthFloat("Gain");
    ASSERT_GT(gainText, 10.0f);

    // A width of 0 asks for the measured text plus 4, so an empty text gives 4. Other widths go
    // into the item unchanged, while the label gets whole pixels, cut off and not below 0: 10.7
    // gives 10, 0.5 gives 0 and -3 gives 0.
    const Case cases[] = {
        {"", 0.0f, 4.0f, 4},           {"Gain", 0.0f, gainText + 4.0f, static_cast<int>(gainText + 4.0f)},
        {"Gain", 130.0f, 130.0f, 130}, {"Gain", 10.7f, 10.7f, 10},
        {"Gain", 0.5f, 0.5f, 0},       {"Gain", -3.0f, -3.0f, 0},
    };
    // The "Gain" cases all resize the one label made above, so each case overwrites the width left
    // by the one before.
    for (const auto& c : cases)
    {
        const auto item = registry.getLabelFlexItem(c.text, c.width, "w");
        auto& label = registry.getLabel(c.text, "w");
        EXPECT_EQ(item.associatedComponent, &label) << c.text << " " << c.width;
        EXPECT_FLOAT_EQ(item.width, c.itemWidth) << c.text << " " << c.width;
        EXPECT_EQ(label.getWidth(), c.labelWidth) << c.text << " " << c.width;
        // Every other field keeps its default.
        const juce::FlexItem plain;
        EXPECT_EQ(item.flexGrow, plain.flexGrow);
        EXPECT_EQ(item.flexShrink, plain.flexShrink);
        EXPECT_EQ(item.height, plain.height);
        EXPECT_EQ(item.margin.left, 0.0f);
        EXPECT_EQ(item.margin.top, 0.0f);
    }
    EXPECT_EQ(gain.getPosition(), juce::Point<int>(10, 20)) << "position kept";
    EXPECT_EQ(gain.getHeight(), 22) << "height kept";
}

TEST_F(RegistryTest, DestroysLabelsGroupsButtonsLinksListsInThatOrderWhileStillChildren)
{
    // Declared outside the block, so that it is still there when the registry deletes its
    // components.
    DeletionRecorder recorder;
    {
        auto owned = std::make_unique<LoudnessGuiComponentManager>();
        auto& r = *owned;
        // Made in another order than they go.
        recorder.watch(r.getListBox("list", nullptr), r, "list");
        recorder.watch(r.getHyperlinkButton("link", "https://a.test"), r, "link");
        recorder.watch(r.getTextButton("button"), r, "button");
        recorder.watch(r.getGroup("group"), r, "group");
        // Both labels are recorded under one name, which leaves their order relative to each other
        // open.
        recorder.watch(r.getLabel("label b"), r, "label");
        recorder.watch(r.getLabel("label a"), r, "label");
        // Everything is deleted here. This registry has no look-and-feel manager set by the test,
        // so creating and deleting the components must work without one.
        owned.reset();
    }
    EXPECT_EQ(recorder.order,
              (std::vector<std::string>{"label", "label", "group", "button", "link", "list"}));
    EXPECT_TRUE(recorder.orphans.empty()) << "every component is deleted while still a child of the page";
}

TEST_F(RegistryTest, PoolHandsOutResetBoxesAndTheLastOneAgainWhenFull)
{
    FlexBoxCache pool;
    juce::Component a, b;
    std::vector<juce::FlexBox*> seen;
    // Every box is left dirty, with an item, column direction and wrapping, so that a box handed
    // out later shows whether it was reset.
    for (size_t i = 0; i < FlexBoxCache::poolSize; ++i)
    {
        auto& box = pool.getFlexBox(juce::FlexBox::Direction::column);
        box.items.add(juce::FlexItem(a));
        box.flexWrap = juce::FlexBox::Wrap::wrap;
        seen.push_back(&box);
    }
    EXPECT_EQ(pool.getNumUsed(), 1024u);
    EXPECT_EQ(std::set<juce::FlexBox*>(seen.begin(), seen.end()).size(), 1024u) << "1024 distinct boxes";

    // The 1025th request: the 1024th box once more, neither counted nor reset.
    auto& again = pool.getFlexBox(juce::FlexBox::Direction::row);
    EXPECT_EQ(&again, seen.back());
    // The box still holds the item and the column direction of its earlier user, although a row
    // was asked for. Past the limit, callers share one box and add to each other's items.
    EXPECT_EQ(again.items.size(), 1);
    EXPECT_EQ(again.flexDirection, juce::FlexBox::Direction::column);
    EXPECT_EQ(again.flexWrap, juce::FlexBox::Wrap::wrap);
    EXPECT_EQ(pool.getNumUsed(), 1024u);

    // After the reset the pool starts from its first box, reset to its defaults.
    pool.reset();
    // The box asked for with a component is a row holding that component as its single item,
    // growing with factor 1. The old item and the wrapping are gone, so the clearing happens by
    // the time a box is handed out again.
    auto& first = pool.getFlexBoxWith(&b);
    EXPECT_EQ(&first, seen.front());
    EXPECT_EQ(first.flexDirection, juce::FlexBox::Direction::row);
    EXPECT_EQ(first.flexWrap, juce::FlexBox::Wrap::noWrap);
    EXPECT_EQ(first.alignContent, juce::FlexBox::AlignContent::stretch);
    EXPECT_EQ(first.alignItems, juce::FlexBox::AlignItems::stretch);
    EXPECT_EQ(first.justifyContent, juce::FlexBox::JustifyContent::flexStart);
    ASSERT_EQ(first.items.size(), 1);
    EXPECT_EQ(first.items[0].associatedComponent, &b);
    EXPECT_EQ(first.items[0].flexGrow, 1.0f);
    EXPECT_EQ(pool.getNumUsed(), 1u);

    // Without a main view a group row stays empty.
    auto& group = pool.getGroupFlexBox("Meters");
    // The group row takes the next box of the same pool, which held an item from the first round
    // and must come back empty.
    EXPECT_EQ(&group, seen[1]);
    EXPECT_EQ(group.items.size(), 0);
}
} // namespace ryx
