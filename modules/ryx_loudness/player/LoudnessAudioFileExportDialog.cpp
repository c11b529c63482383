/*
 * Fills the fields from the engine once, in the constructor, and writes settings back from
 * buttonClicked. Edited text and a newly browsed folder live in the text editors alone until OK
 * stores them, so Cancel has nothing to undo. Reset is the exception: it goes to the engine at
 * once, and a later Cancel does not bring the old pattern back. The engine is held by a plain
 * pointer and has to outlive the dialog.
 */
#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>

#include <ryx_loudness/engine/Loudness.h>

namespace ryx
{
LoudnessAudioFileExportDialog::LoudnessAudioFileExportDialog(Loudness& owner)
    : engine(&owner)
{
    // Adding a child does not hand over ownership: the children are members and die with the
    // dialog.
    for (auto* child : std::initializer_list<juce::Component*>{
             &directoryLabel, &patternLabel, &directoryField, &patternField, &noteLabel, &browseButton,
             &resetButton, &okButton, &cancelButton})
        addAndMakeVisible(child);

    directoryLabel.setText("Export Directory:", juce::dontSendNotification);
    patternLabel.setText("Filename Pattern:", juce::dontSendNotification);
    noteLabel.setText("Note: Enter %filename% for input filename", juce::dontSendNotification);
    directoryField.setReadOnly(true);
    directoryField.setText(engine->getExportDirectory(), false);
    patternField.setText(engine->getExportPattern(), false);

    browseButton.setButtonText("Browse...");
    resetButton.setButtonText("Reset");
    okButton.setButtonText("OK");
    cancelButton.setButtonText("Cancel");
    for (auto* button : {&browseButton, &resetButton, &okButton, &cancelButton})
        button->addListener(this);

    // Comes last because a size change calls resized() straight away, which lays out the children
    // added above.
    setSize(width, height);
}

LoudnessAudioFileExportDialog::~LoudnessAudioFileExportDialog()
{
    for (auto* button : {&browseButton, &resetButton, &okButton, &cancelButton})
        button->removeListener(this);
}

void LoudnessAudioFileExportDialog::resized()
{
    using Item = juce::FlexItem;
    const auto side = [](juce::Component& c) { return Item(c).withWidth(sideWidth); };
    const auto row = [](std::initializer_list<Item> items)
    {
        juce::FlexBox box;
        box.flexDirection = juce::FlexBox::Direction::row;
        box.items.addArray(items.begin(), static_cast<int>(items.size()));
        return box;
    };
    const Item spacer = Item().withWidth(gap);
    const Item empty = Item().withWidth(sideWidth);

    // The row boxes need names: a flex item made from a box keeps a pointer to it, so each row
    // must live until performLayout returns. At the default width the margins leave 580 pixels, of
    // which the field gets 580 - 2 * 120 - 2 * 8 = 324.
    juce::FlexBox directoryRow =
        row({side(directoryLabel), spacer, Item(directoryField).withFlex(1.0f), spacer, side(browseButton)});
    juce::FlexBox patternRow =
        row({side(patternLabel), spacer, Item(patternField).withFlex(1.0f), spacer, side(resetButton)});
    juce::FlexBox noteRow = row({empty, spacer, Item(noteLabel).withFlex(1.0f), spacer, empty});
    juce::FlexBox buttonRow = row({Item().withFlex(1.0f), side(okButton), spacer, side(cancelButton)});

    juce::FlexBox column;
    column.flexDirection = juce::FlexBox::Direction::column;
    column.items.add(Item(directoryRow).withHeight(rowHeight));
    column.items.add(Item().withHeight(gap));
    column.items.add(Item(patternRow).withHeight(rowHeight));
    column.items.add(Item().withHeight(gap));
    column.items.add(Item(noteRow).withHeight(rowHeight));
    // Takes the height left over and so pushes the buttons to the bottom: 120 - 4 * 22 - 2 * 8 =
    // 16 pixels at the default size.
    column.items.add(Item().withFlex(1.0f));
    column.items.add(Item(buttonRow).withHeight(rowHeight));

    auto area = getLocalBounds().reduced(margin);
    area.setSize(std::max(0, area.getWidth()), std::max(0, area.getHeight()));
    column.performLayout(area);
}

juce::File LoudnessAudioFileExportDialog::chooseDirectory()
{
    // Without a display no chooser is opened, and the caller sees the same result as for a
    // cancelled one.
    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
        return {};
    const auto home = juce::File::getSpecialLocation(juce::File::userHomeDirectory);
    juce::FileChooser chooser("Select export directory...", home, "*");
    return chooser.browseForDirectory() ? chooser.getResult() : juce::File();
}

void LoudnessAudioFileExportDialog::buttonClicked(juce::Button* button)
{
    if (button == &browseButton)
    {
        const auto chosen = chooseDirectory();
        // An invalid file leaves the folder shown before in place.
        if (chosen != juce::File())
            directoryField.setText(chosen.getFullPathName(), true);
    }
    else if (button == &resetButton)
    {
        engine->setExportPattern(LoudnessGlobals::defaultExportPattern);
        // Reads the pattern back, so the field shows what the engine now holds.
        patternField.setText(engine->getExportPattern(), true);
    }
    else if (button == &okButton)
    {
        // Both settings are stored before the modal state ends, so code that receives the result 1
        // finds the new values.
        engine->setExportDirectory(directoryField.getText());
        engine->setExportPattern(patternField.getText());
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(1);
    }
    else if (button == &cancelButton)
    {
        if (auto* window = findParentComponentOfClass<juce::DialogWindow>())
            window->exitModalState(0);
    }
}
} // namespace ryx
