// A test page holding one control of each kind (the float kinds of this product, a combo box,
// a toggle, the output-type toggles, a label, a group box, text, icon and hyperlink buttons and
// the logo), painted light and dark into PNG artefacts, with pixel probes.

#include "pages/PagesTestSupport.h"

#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiTab.h>

#include <support/TestArtefacts.h>

#include <RyxProduct.h>

#include <gtest/gtest.h>

#include <map>

namespace ryx
{
namespace
{
/** The page: the main view on the theme's Normal colour, in the Normal role's look and feel
    (which the registry's labels, buttons and links take from it). */
class ControlsPage : public juce::Component
{
public:
    ControlsPage(juce::Component& view, LoudnessLookAndFeelManager& coloursToUse)
        : colours(coloursToUse)
    {
        colours.applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, this);
        addAndMakeVisible(view);
    }
    ~ControlsPage() override
    {
        removeAllChildren();
        setLookAndFeel(nullptr);
    }
    void paint(juce::Graphics& g) override { g.fillAll(getBackground()); }
    juce::Colour getBackground() const { return colours.getColour(LoudnessLookAndFeelManager::ROLE_NORMAL); }

private:
    LoudnessLookAndFeelManager& colours;
};

/** A float slot of each kind of control of this product, bound to its host parameter where the
    kind has one (so that it shows a formatted value). */
std::map<juce::String, int> oneSliderOfEachKind(LoudnessGuiComponents& controls)
{
    std::map<juce::String, int> slots;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < kPluginParamFloatCount; ++i)
        {
            if (pass == 0 && controls.getFloatAttachment(i) == nullptr)
                continue;
            const auto& s = *controls.getFloatControl(i);
            juce::String kind =
                s.getSliderStyle() == juce::Slider::RotaryHorizontalVerticalDrag
                    ? (s.getTextBoxWidth() == 110 ? "wide knob" : "knob")
                : s.getSliderStyle() == juce::Slider::LinearVertical
                    ? (s.getTextBoxPosition() == juce::Slider::TextBoxAbove ? "fader, value above"
                                                                            : "fader, value below")
                : s.getTextBoxPosition() == juce::Slider::TextBoxBelow ? "slider, value below"
                                                                       : "slider";
            if (!slots.count(kind) && s.isEnabled())
                slots[kind] = i;
        }
    return slots;
}

class ControlsPicture : public test::PagesTest
{
};
} // namespace

TEST_F(ControlsPicture, OneControlOfEachKindLightAndDark)
{
    for (const bool dark : {false, true})
    {
        test::TabRig rig(test::buildsOfThisProduct().front());
        auto& view = *rig.view;
        auto& controls = rig.controls();
        auto& colours = rig.engine().getLookAndFeelManager();
        rig.engine().setPreferDark(dark);
        colours.loadThemeColours(rig.engine());
        ASSERT_EQ(colours.isDark(), dark);
        for (auto* child : view.getChildren())
            child->setVisible(false);
        view.setBounds(0, 0, 960, 420);

        // Floats: one of each kind, in a row of cells 150 wide.
        const auto kinds = oneSliderOfEachKind(controls);
        EXPECT_GE(kinds.size(), 5u);
        int x = 10;
        std::vector<juce::Rectangle<int>> sliderCells;
        for (const auto& [kind, slot] : kinds)
        {
            auto& caption = view.getLabel(kind, "picture");
            caption.setBounds(x, 8, 140, 18);
            caption.setVisible(true);
            auto& slider = *controls.getFloatControl(slot);
            const bool vertical = slider.getSliderStyle() != juce::Slider::LinearHorizontal;
            slider.setBounds(x, 30, 140, vertical ? 170 : 44);
            slider.setVisible(true);
            sliderCells.push_back(slider.getBounds());
            x += 150;
        }

        // The other kinds in a second row.
        auto& combo = *controls.getIntControl(PLUGIN_PARAM_INT_OUTPUT_TYPE);
        combo.setBounds(10, 230, 180, 22);
        auto& toggle = *controls.getBoolControl(PLUGIN_PARAM_BOOL_BYPASS);
        toggle.setBounds(200, 230, 120, 22);
        auto& group = view.getGroup("Group box", "picture");
        group.setBounds(10, 270, 440, 140);
        auto& label = view.getLabel("Label", "picture");
        label.setBounds(20, 295, 130, 22);
        auto& text = view.getTextButton("Presets ...", "picture");
        text.setBounds(160, 295, 120, 22);
        auto& icon = view.getIconButton("Icon", "<edit>", "picture");
        icon.setBounds(290, 295, 60, 22);
        auto& link = view.getHyperlinkButton("Hyperlink", "https://docs.ryx.example");
        link.setBounds(20, 330, 200, 22);
        for (int type = 0; type < 3; ++type)
        {
            auto* output = view.getOutputTypeButton(type);
            output->setTopLeftPosition(20 + 100 * type, 370);
            output->setSize(std::max(output->getWidth(), 90), 22);
        }
        view.updateOutputTypeButtons(1);
        auto* logo = view.getProductLogo();
        logo->setBounds(470, 230, 180, 170);
        for (juce::Component* c : std::initializer_list<juce::Component*>{
                 &combo, &toggle, &group, &label, &text, &icon, &link, logo, view.getOutputTypeButton(0),
                 view.getOutputTypeButton(1), view.getOutputTypeButton(2)})
            c->setVisible(true);
        label.toFront(false);
        text.toFront(false);
        icon.toFront(false);
        link.toFront(false);

        ControlsPage page(view, colours);
        page.setBounds(view.getBounds());
        const auto image =
            test::writeComponentPng(page, juce::String("pages/controls-") + test::productArtefactName() +
                                              (dark ? "-dark" : "-light"));
        ASSERT_TRUE(image.isValid());
        EXPECT_EQ(image.getWidth(), 960);

        // Probes: the page background where nothing is; every slider cell has drawing.
        const auto normal = page.getBackground();
        EXPECT_EQ(image.getPixelAt(955, 5).toDisplayString(false), normal.toDisplayString(false));
        EXPECT_EQ(image.getPixelAt(800, 300).toDisplayString(false), normal.toDisplayString(false));
        for (const auto& cell : sliderCells)
        {
            int differing = 0;
            for (int py = cell.getY(); py < cell.getBottom(); py += 2)
                for (int px = cell.getX(); px < cell.getRight(); px += 2)
                    differing += image.getPixelAt(px, py) != normal;
            EXPECT_GT(differing, 50) << cell.toString();
        }
        // The logo is drawn at 0.6 alpha over the background.
        int logoPixels = 0;
        for (int py = 230; py < 400; py += 3)
            for (int px = 470; px < 650; px += 3)
                logoPixels += image.getPixelAt(px, py) != normal;
        EXPECT_GT(logoPixels, 100);
    }
}
} // namespace ryx
