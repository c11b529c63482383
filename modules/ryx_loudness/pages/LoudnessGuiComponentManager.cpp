/*
 * Creates the pages' small components on first request and hands back the same ones afterwards.
 * Each getter builds a key, calls try_emplace on the map of its component type and runs the setup
 * only when that call made a new entry. The maps are separate, so a label and a button may share a
 * key. References stay valid because std::map does not move its nodes when others are added.
 */
#include <ryx_loudness/pages/LoudnessGuiComponentManager.h>

#include <ryx_loudness/framework/PluginIconTags.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/pages/LoudnessGuiLookAndFeel.h>

namespace ryx
{
namespace gui_component_manager
{
constexpr int kLeftJustification = 1;     // juce::Justification::left
// 36 is horizontallyCentred (4) plus verticallyCentred (32).
constexpr int kCentredJustification = 36; // juce::Justification::centred
constexpr int kHorizontallyCentred = 4;   // juce::Justification::horizontallyCentred
// 0x99 is 153 of 255, an opacity of 60 %.
constexpr juce::uint8 kListBackgroundAlpha = 0x99;
constexpr float kLabelTextPadding = 4.0f;

/** The UI font underlined, in the regular style. */
juce::Font underlinedRegular(juce::Font font)
{
    // Equality with the underlined flag alone means neither bold nor italic is set, so the font is
    // already as wanted.
    if (font.getStyleFlags() == juce::Font::underlined)
        return font;
    // withStyle(plain) clears an underline too, so the underline has to be set after it.
    if (font.isBold() || font.isItalic())
        font = font.withStyle(juce::Font::plain);
    font.setUnderline(true);
    return font;
}
} // namespace gui_component_manager

LoudnessGuiComponentManager::LoudnessGuiComponentManager()
{
    observerName = "LoudnessGuiComponentManager";
}

LoudnessGuiComponentManager::~LoudnessGuiComponentManager()
{
    // Left to themselves the maps would be destroyed in reverse order of declaration, list boxes
    // first. Clearing them here fixes the order.
    labels.clear();
    groups.clear();
    buttons.clear();
    hyperlinks.clear();
    listBoxes.clear();
}

std::string LoudnessGuiComponentManager::makeKey(const juce::String& text, const char* suffix)
{
    // Text and suffix are joined without a separator: "Gain" with "Max" and "GainMax" without a
    // suffix give one key, hence one component.
    auto key = text.toStdString();
    if (suffix != nullptr)
        key += suffix;
    return key;
}

juce::Label& LoudnessGuiComponentManager::getLabel(const juce::String& text, const char* suffix)
{
    const auto key = makeKey(text, suffix);
    auto [entry, created] = labels.try_emplace(key);
    auto& label = entry->second;
    if (created)
    {
        // The name carries the suffix, the visible text does not, so labels with equal text can
        // still be told apart.
        label.setName(juce::String::fromUTF8(key.c_str()));
        label.setText(text, juce::dontSendNotification);
        addAndMakeVisible(label);
        label.setFont(LoudnessGuiLookAndFeel::getFont(lookAndFeelManager, uiFontHeight));
        label.setJustificationType(juce::Justification(gui_component_manager::kLeftJustification));
        label.setEditable(false, false, false);
        label.getProperties().set("themed", true);
    }
    return label;
}

juce::FlexItem LoudnessGuiComponentManager::getLabelFlexItem(const juce::String& text, float width,
                                                             const char* suffix)
{
    auto& label = getLabel(text, suffix);
    // Exactly 0 asks for the measured width. A text 37.5 wide gives 41.5: the item keeps 41.5 and
    // the label gets 41.
    if (width == 0.0f)
        width = label.getFont().getStringWidthFloat(text) + gui_component_manager::kLabelTextPadding;
    const int labelWidth = width < 1.0f ? 0 : static_cast<int>(width);
    label.setSize(labelWidth, label.getHeight());
    // The item refers to the registered label and does not own it.
    return juce::FlexItem(label).withWidth(width);
}

juce::GroupComponent& LoudnessGuiComponentManager::getGroup(const std::string& name,
                                                            const std::string& suffix)
{
    const auto key = name + suffix;
    auto [entry, created] = groups.try_emplace(key);
    auto& group = entry->second;
    if (created)
    {
        group.setName(juce::String::fromUTF8(key.c_str()));
        group.setText(juce::String::fromUTF8(name.c_str()));
        LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_NORMAL, group);
        group.setTextLabelPosition(juce::Justification(gui_component_manager::kCentredJustification));
        addAndMakeVisible(group);
    }
    return group;
}

juce::TextButton& LoudnessGuiComponentManager::getButton(const juce::String& key, const juce::String& text,
                                                         bool symbolic)
{
    // The constructor arguments are used only for a new key; a later call with other text leaves
    // the button's text alone.
    auto [entry, created] = buttons.try_emplace(key.toStdString(), text, key);
    auto& button = entry->second;
    if (created)
    {
        button.getProperties().set("themed", true);
        if (symbolic)
            button.getProperties().set("symbolic", true);
        button.setButtonText(text);
        addAndMakeVisible(button);
    }
    return button;
}

juce::TextButton& LoudnessGuiComponentManager::getTextButton(const juce::String& text, const char* suffix)
{
    const auto key = juce::String::fromUTF8(makeKey(text, suffix).c_str());
    // Only the shown text is translated from the tag; the key keeps the tag as written.
    if (text.startsWithChar('<'))
        return getButton(key, getIconText(text), true);
    return getButton(key, text, false);
}

juce::TextButton& LoudnessGuiComponentManager::getIconButton(const juce::String& id,
                                                             const juce::String& iconTag, const char* suffix)
{
    // The key comes from the id, not the tag, so several buttons can show the same icon.
    return getButton(juce::String::fromUTF8(makeKey(id, suffix).c_str()), getIconText(iconTag), true);
}

juce::HyperlinkButton& LoudnessGuiComponentManager::getHyperlinkButton(const juce::String& text,
                                                                       const juce::String& urlText)
{
    // The URL is not part of the key: a second request with the same text and another URL returns
    // the link with its first target.
    auto [entry, created] = hyperlinks.try_emplace(text.toStdString());
    auto& link = entry->second;
    if (created)
    {
        link.setButtonText(text);
        link.setURL(juce::URL(urlText));
        addAndMakeVisible(link);
        LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_OUTPUT, link);
        link.setFont(gui_component_manager::underlinedRegular(
                         LoudnessGuiLookAndFeel::getFont(lookAndFeelManager, uiFontHeight)),
                     false, juce::Justification(gui_component_manager::kHorizontallyCentred));
    }
    return link;
}

juce::ListBox& LoudnessGuiComponentManager::getListBox(const juce::String& name, juce::ListBoxModel* model)
{
    auto [entry, created] = listBoxes.try_emplace(name.toStdString());
    auto& list = entry->second;
    if (created)
    {
        list.setName(name);
        list.setModel(model);
        addAndMakeVisible(list);
        // Without a manager the list keeps its default colours.
        if (lookAndFeelManager != nullptr)
        {
            const auto output = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT);
            const auto normal = lookAndFeelManager->getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
            list.setColour(juce::ListBox::outlineColourId, output);
            list.setColour(juce::ListBox::textColourId, output);
            list.setColour(juce::ListBox::backgroundColourId,
                           normal.withAlpha(gui_component_manager::kListBackgroundAlpha));
        }
        LoudnessGuiLookAndFeel::apply(lookAndFeelManager, LoudnessLookAndFeelManager::ROLE_OUTPUT, list);
    }
    return list;
}

juce::Label* LoudnessGuiComponentManager::findLabel(const std::string& key)
{
    // find, unlike operator[], leaves the map unchanged for an unknown key.
    const auto found = labels.find(key);
    return found != labels.end() ? &found->second : nullptr;
}

juce::TextButton* LoudnessGuiComponentManager::findButton(const std::string& key)
{
    const auto found = buttons.find(key);
    return found != buttons.end() ? &found->second : nullptr;
}
} // namespace ryx
