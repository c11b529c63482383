// The window title the player gives the window that holds the processor's editor.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
// Checks the window title at two levels: first the plain function that turns a name into a title,
// then the title of a real window as a processor loads and closes files. The second test is one
// sequence on a single window, so each step starts from the title the step before left. The window
// must hold the editor before the first load.
TEST(LoudnessAudioFileTitle, LongNamesAreCutAfter72CharactersAndNoNameIsTheProduct)
{
    // 74 letters plus "b" are exactly 75 characters, the longest name kept whole. One more
    // character forces the cut: 72 kept plus three dots is 75 again.
    const juce::String name75 = juce::String::repeatedString("a", 74) + "b";
    const juce::String name76 = name75 + "c";
    const juce::String wide75 = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa9"), 75);
    struct Case
    {
        juce::String name;
        juce::String title;
    };
    const Case cases[] = {
        {name75, name75},
        {name76, juce::String::repeatedString("a", 72) + "..."},
        {wide75, wide75}, // characters, not bytes
        {wide75 + "x", wide75.substring(0, 72) + "..."},
        {"take.wav", "take.wav"},
        {"", ""},
    };
    for (const auto& c : cases)
    {
        const auto title = LoudnessAudioFile::makeWindowTitle(c.name.toRawUTF8());
        EXPECT_EQ(title, c.title) << c.name;
        EXPECT_LE(title.length(), 75);
    }
    // Null gives the product's name, while the empty string in the table gives an empty title.
    EXPECT_EQ(LoudnessAudioFile::makeWindowTitle(nullptr), juce::String("Ryx Quelvano"));
}

TEST(LoudnessAudioFileTitle, LoadingNamesTheEditorsWindowAfterTheFile)
{
    const test::ScopedTempFolder folder;
    const auto file = test::writeAudioFile(folder.get(), "a rather good take.wav", 48000.0, 2, 2048,
                                           test::twoTones(48000.0));
    const auto garbage = folder.get().getChildFile("broken.wav");
    ASSERT_TRUE(garbage.replaceWithText("no audio"));

    test::PlayerRig rig;
    juce::DocumentWindow window("Ryx Quelvano", juce::Colours::black, 0, false);
    std::unique_ptr<juce::AudioProcessorEditor> editor(rig.processor->createEditorIfNeeded());
    ASSERT_NE(editor, nullptr);
    window.setContentNonOwned(editor.get(), false);

    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    EXPECT_EQ(window.getName(), juce::String("a rather good take.wav"));

    // A failed load, and a close, give the product's name back.
    EXPECT_TRUE(rig.processor->loadAudioFiles({garbage.getFullPathName()}).failed());
    EXPECT_EQ(window.getName(), juce::String("Ryx Quelvano"));
    ASSERT_TRUE(rig.processor->loadAudioFiles({file.getFullPathName()}).wasOk());
    rig.processor->closeAudioFile();
    EXPECT_EQ(window.getName(), juce::String("Ryx Quelvano"));

    // A name passed in directly is shown whole, folders included.
    LoudnessAudioFile::setWindowTitle(rig.playback(), "C:\\music\\take.wav");
    EXPECT_EQ(window.getName(), juce::String("C:\\music\\take.wav"));
    // The window does not own the editor, which is destroyed before it, so the content is detached
    // first.
    window.clearContentComponent();
}
} // namespace
} // namespace ryx
