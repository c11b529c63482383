// The batch export dialog: what its buttons do to the export settings, its layout, and how its
// dialog window ends.

#include "standalone/AudioFileTestSupport.h"

#include <ryx_loudness/player/LoudnessAudioFileExportDialog.h>

#include <support/TestArtefacts.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
/** A dialog whose Browse answers with a fixed folder instead of a chooser. */
class BrowsingExportDialog : public LoudnessAudioFileExportDialog
{
public:
    using LoudnessAudioFileExportDialog::LoudnessAudioFileExportDialog;
    // Set by the test before it clicks Browse.
    juce::File chosen;

protected:
    // Keeps a chooser from opening and waiting for a user.
    juce::File chooseDirectory() override { return chosen; }
};

// Plays short click sequences on a fresh dialog and then compares what the engine has stored, not
// what the fields show.
TEST(LoudnessAudioFileExportDialog, ButtonsChangeTheExportSettingsAsTheUserExpects)
{
    struct Case
    {
        const char* name;
        // Played from left to right: "bto" browses, types a pattern and presses OK.
        const char* actions; // b Browse, r Reset, e empty the pattern, t type "x-%filename%", o OK, c Cancel
        const char* directory;
        const char* pattern;
    };
    // Reset writes to the engine at once, so a Cancel after it does not bring the old pattern
    // back. Browse and typing change only the fields until OK. The dialog does not judge the
    // pattern: an empty one is stored as it is.
    const Case cases[] = {
        {"reset then cancel keeps the reset", "rc", "/music/in", "%filename%-optimized"},
        {"cancel stores nothing", "btc", "/music/in", "custom-%filename%"},
        {"ok stores both fields", "bto", "/chosen/folder", "x-%filename%"},
        {"ok stores an empty pattern", "eo", "/music/in", ""},
        {"browse alone stores nothing", "b", "/music/in", "custom-%filename%"},
    };
    test::PlayerRig rig;
    auto& engine = rig.engine();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All cases share one engine, so both settings are put back before each of them.
        engine.setExportDirectory("/music/in");
        engine.setExportPattern("custom-%filename%");
        // The dialog fills its fields from the engine when it is built, so the settings have to be
        // in place by now.
        BrowsingExportDialog dialog(engine);
        dialog.chosen = juce::File("/chosen/folder");
        EXPECT_EQ(dialog.getDirectoryField().getText(), juce::String("/music/in"));
        EXPECT_EQ(dialog.getPatternField().getText(), juce::String("custom-%filename%"));
        EXPECT_TRUE(dialog.getDirectoryField().isReadOnly()) << "Browse is the only way to change it";

        for (const char* a = c.actions; *a != 0; ++a)
        {
            if (*a == 'b')
                dialog.getBrowseButton().triggerClick();
            else if (*a == 'r')
                dialog.getResetButton().triggerClick();
            else if (*a == 'e')
                dialog.getPatternField().setText({}, true);
            else if (*a == 't')
                dialog.getPatternField().setText("x-%filename%", true);
            else if (*a == 'o')
                dialog.getOkButton().triggerClick();
            else if (*a == 'c')
                dialog.getCancelButton().triggerClick();
            // Clicks are posted as messages. Running the loop after each action lets it take
            // effect before the next one, so that in "bto" the folder is in its field when OK
            // reads it.
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
            if (*a == 'r')
            {
                EXPECT_EQ(dialog.getPatternField().getText(), juce::String("%filename%-optimized"));
            }
            if (*a == 'b')
            {
                // The field shows the chosen folder even in the case "b", where the engine still
                // has to hold "/music/in" at the end.
                EXPECT_EQ(dialog.getDirectoryField().getText(), juce::String("/chosen/folder"));
            }
        }
        EXPECT_EQ(engine.getExportDirectory(), juce::String(c.directory));
        EXPECT_EQ(engine.getExportPattern(), juce::String(c.pattern));
    }
}

// Pins the position of each control at the dialog's own size, then tries a size that is too small,
// and last renders a picture.
TEST(LoudnessAudioFileExportDialog, LayoutAt600By140)
{
    test::PlayerRig rig;
    rig.engine().setExportDirectory("/home/someone/Music/exports");
    rig.engine().setExportPattern("%filename%-optimized");
    LoudnessAudioFileExportDialog dialog(rig.engine());
    // The constructor sets the size. The bounds below hold only for 600 by 140, so the test stops
    // here if it differs.
    ASSERT_EQ(dialog.getWidth(), 600);
    ASSERT_EQ(dialog.getHeight(), 140);

    // The labels are found among the children by their text. A missing or reworded label gives
    // null, which the loop below reports.
    const auto labelNamed = [&dialog](const juce::String& text) -> juce::Component*
    {
        for (auto* child : dialog.getChildren())
            if (auto* label = dynamic_cast<juce::Label*>(child); label != nullptr && label->getText() == text)
                return label;
        return nullptr;
    };
    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };
    // Margins are 10 and gaps between columns 8. The fields start at 10 + 120 + 8 = 138, the right
    // column at 600 - 10 - 120 = 470, and 470 - 8 - 138 leaves 324 for a field. The lowest row
    // ends at 108 + 22 = 130, a margin above the bottom edge.
    const Case cases[] = {
        {labelNamed("Export Directory:"), {10, 10, 120, 22}},
        {&dialog.getDirectoryField(), {138, 10, 324, 22}},
        {&dialog.getBrowseButton(), {470, 10, 120, 22}},
        {labelNamed("Filename Pattern:"), {10, 40, 120, 22}},
        {&dialog.getPatternField(), {138, 40, 324, 22}},
        {&dialog.getResetButton(), {470, 40, 120, 22}},
        {labelNamed("Note: Enter %filename% for input filename"), {138, 70, 324, 22}},
        {&dialog.getOkButton(), {342, 108, 120, 22}},
        {&dialog.getCancelButton(), {470, 108, 120, 22}},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.component, nullptr);
        EXPECT_EQ(c.component->getBounds(), c.bounds) << c.component->getName();
        EXPECT_TRUE(c.component->isVisible());
    }
    EXPECT_EQ(dialog.getBrowseButton().getButtonText(), juce::String("Browse..."));
    EXPECT_EQ(dialog.getCancelButton().getButtonText(), juce::String("Cancel"));

    // By the same sums a field would be 100 - 10 - 120 - 8 - 138 = -176 wide, so the layout has to
    // stop at zero.
    dialog.setSize(100, 10);
    EXPECT_GE(dialog.getDirectoryField().getWidth(), 0) << "no negative sizes when too small";
    // Back to the normal size for the picture.
    dialog.setSize(600, 140);

    // As the dialog window shows it: in the Normal role's look, on the Normal role colour.
    rig.engine().getLookAndFeelManager().applyLookAndFeel(LoudnessLookAndFeelManager::ROLE_NORMAL, &dialog);
    // Stands in for the window behind the dialog, which supplies the background colour.
    struct Backdrop : juce::Component
    {
        juce::Colour colour;
        void paint(juce::Graphics& g) override { g.fillAll(colour); }
    } backdrop;
    backdrop.colour = rig.engine().getLookAndFeelManager().getColour(LoudnessLookAndFeelManager::ROLE_NORMAL);
    backdrop.setSize(600, 140);
    backdrop.addAndMakeVisible(dialog);
    // The picture is for looking at; no comparison is made with it.
    test::writeComponentPng(backdrop, "standalone/batch-export-dialog");
    // The backdrop does not own the dialog, which is a local of this test, so it is taken out
    // again before both go.
    backdrop.removeChildComponent(&dialog);
}

// Opens a real modal window for each way of closing it and checks both the modal result and
// whether the pattern was stored.
TEST(LoudnessAudioFileExportDialog, TheDialogWindowEndsWithOneOnlyForOk)
{
    if (!test::hasDisplay())
        GTEST_SKIP() << "needs a display";
    struct Case
    {
        const char* name;
        int expected;
        bool stores;
    };
    const Case cases[] = {
        {"ok", 1, true}, {"cancel", 0, false}, {"escape", 0, false}, {"close button", 0, false}};
    test::PlayerRig rig;
    auto& engine = rig.engine();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Undoes what the "ok" case stored, so that each case starts from the same pattern.
        engine.setExportPattern("before-%filename%");
        auto* dialog = new LoudnessAudioFileExportDialog(engine);
        // Edited in every case, so a pattern stored by mistake would show after a cancel, an
        // escape or the close button.
        dialog->getPatternField().setText("after-%filename%", true);
        juce::DialogWindow::LaunchOptions options;
        // The window now owns the dialog; the raw pointer is good only while the window exists.
        options.content.setOwned(dialog);
        options.dialogTitle = "Batch Export";
        options.escapeKeyTriggersCloseButton = true;
        options.useNativeTitleBar = false;
        options.resizable = false;
        // Returns at once with the window modal. The window may delete itself once dismissed, and
        // the safe pointer then turns null.
        juce::Component::SafePointer<juce::DialogWindow> window(options.launchAsync());
        ASSERT_NE(window.getComponent(), nullptr);
        // No valid answer is negative, so -1 means that the window has not ended yet.
        int result = -1;
        juce::ModalComponentManager::getInstance()->attachCallback(
            window.getComponent(), juce::ModalCallbackFunction::create([&result](int r) { result = r; }));

        const juce::String name(c.name);
        if (name == "ok")
            dialog->getOkButton().triggerClick();
        else if (name == "cancel")
            dialog->getCancelButton().triggerClick();
        else if (name == "escape")
            static_cast<juce::Component*>(window.getComponent())
                ->keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
        else
            window->closeButtonPressed();
        // The result arrives through the message loop. The wait ends with the callback or after
        // 100 rounds of 10 ms, about a second; a window that never ended leaves -1 and fails
        // below.
        for (int i = 0; i < 100 && result < 0; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(engine.getExportPattern(),
                  juce::String(c.stores ? "after-%filename%" : "before-%filename%"));
        // Removes a window that is still there. If it has already deleted itself, this deletes
        // null and does nothing.
        delete window.getComponent();
    }
}
} // namespace
} // namespace ryx
