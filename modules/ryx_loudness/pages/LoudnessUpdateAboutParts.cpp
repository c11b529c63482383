/*
 * Owns the widgets that the Update and About pages share and runs the update check behind the
 * button. The constructor fills the widgets, `addTo` gives them a parent, and the page part
 * getters hand plain pointers to the layout functions. The table is made separately by
 * `makeTable`, which has to run before the Update parts are collected. A click runs a checker and
 * passes its result to the table model, which keeps the rows across table replacements.
 */
#include <ryx_loudness/pages/LoudnessUpdateAboutParts.h>

#include <ryx_loudness/framework/PluginTextUtilities.h>
#include <ryx_loudness/lookandfeel/LoudnessLookAndFeelManager.h>
#include <ryx_loudness/update/LoudnessUpdateChecker.h>

namespace ryx
{
LoudnessUpdateAboutParts::LoudnessUpdateAboutParts(LoudnessInterfaceManager& editorToUse,
                                                   const LoudnessLookAndFeelManager& colours,
                                                   const LoudnessUpdateSettings& settingsToUse,
                                                   const juce::Image& logoImage,
                                                   const juce::Image& formatImage)
    : editor(editorToUse)
    , settings(settingsToUse)
    , tableModel(&colours)
{
    const auto output = colours.getColour(LoudnessLookAndFeelManager::ROLE_OUTPUT);
    const juce::Font uiFont(uiFontHeight);

    // An image larger than its component is scaled down to fit; a smaller one keeps its own size
    // and is centred.
    logo.setImage(logoImage, juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    hasFormatImage = formatImage.isValid();
    if (hasFormatImage)
        format.setImage(formatImage,
                        juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);

    checkButton.onClick = [this] { checkForUpdates(); };

    description.setName("About:Description");
    description.setText(juce::String::fromUTF8(getProductNameAndVersion().c_str()),
                        juce::dontSendNotification);
    maker.setName("About:Maker");
    maker.setText(settings.makerLine, juce::dontSendNotification);
    for (auto* line : {&description, &maker})
    {
        line->setJustificationType(juce::Justification::centred);
        line->setFont(uiFont);
        line->setColour(juce::Label::textColourId, output);
    }

    setUpLink(webLink, settings.webAddress, juce::Justification::centredLeft, output);
    setUpLink(docsLink, settings.docsAddress, juce::Justification::centredRight, output);
}

LoudnessUpdateAboutParts::~LoudnessUpdateAboutParts()
{
    // The table holds a raw pointer to `tableModel`, so it is destroyed first, whatever the order
    // of the members.
    table = nullptr;
}

void LoudnessUpdateAboutParts::setUpLink(juce::HyperlinkButton& link, const juce::String& address,
                                         juce::Justification justification, juce::Colour colour)
{
    // The address serves as text, target and tooltip, so a link cut short on the page can still be
    // read in full.
    link.setButtonText(address);
    link.setURL(juce::URL(address));
    link.setFont(juce::Font(uiFontHeight, juce::Font::underlined), false, justification);
    link.setColour(juce::HyperlinkButton::textColourId, colour);
    link.setTooltip(address);
}

void LoudnessUpdateAboutParts::addTo(juce::Component& parent)
{
    for (juce::Component* part : std::initializer_list<juce::Component*>{&logo, &checkButton, &description,
                                                                         &maker, &webLink, &docsLink})
        parent.addAndMakeVisible(part);
    if (hasFormatImage)
        parent.addAndMakeVisible(format);
}

juce::TableListBox& LoudnessUpdateAboutParts::makeTable(juce::Component& parent)
{
    // The assignment deletes the previous table, so references and part pointers taken from it
    // before this call are no longer valid.
    table = tableModel.createTable();
    parent.addAndMakeVisible(*table);
    return *table;
}

void LoudnessUpdateAboutParts::checkForUpdates()
{
    // The checker lives only for this call, so its result is handed to the model, which holds its
    // own rows, before it goes out of scope.
    LoudnessUpdateChecker checker(editor, transportFactory ? transportFactory() : nullptr);
    checker.setSettings(settings);
    checker.check();
    tableModel.applyCheckResult(checker, settings.webAddress);
}

LoudnessUpdatePageParts LoudnessUpdateAboutParts::getUpdatePageParts()
{
    // Filled by position: the order must match the struct's fields, and since each is a component
    // pointer, a swap would still compile.
    return {&logo, &checkButton, table.get(), &webLink, &docsLink};
}

LoudnessAboutPageParts LoudnessUpdateAboutParts::getAboutPageParts()
{
    return {&description, &maker, &logo, getFormatImage(), &webLink, &docsLink};
}
} // namespace ryx
