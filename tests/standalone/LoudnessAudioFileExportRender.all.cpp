// The export of a loaded file: rendered through a copy of the product's chain into a 32-bit float
// WAV file without the processing latency; what it refuses.

#include "standalone/AudioFileTestSupport.h"

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using test::PlayerRig;

// A bypassed chain leaves only the export's own work, so any difference comes from reading,
// latency handling or writing.
TEST(LoudnessAudioFileExportRender, WithTheChainBypassedTheExportEqualsTheInput)
{
    struct Case
    {
        const char* name;
        double rate;
        int channels;
        int length;
    };
    const Case cases[] = {{"stereo.wav", 44100.0, 2, 30000}, {"mono.flac", 48000.0, 1, 4096}};
    const test::ScopedTempFolder folder;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixed seed gives the same noise on each run. Noise also shows a shift by a single
        // sample, which a steady tone could hide.
        juce::Random random(7);
        const auto noise = [&random](int, int) { return random.nextFloat() - 0.5f; };
        const auto input = test::writeAudioFile(folder.get(), c.name, c.rate, c.channels, c.length, noise);
        PlayerRig rig;
        rig.engine().setBool(PLUGIN_PARAM_BOOL_BYPASS, true);
        ASSERT_TRUE(rig.processor->loadAudioFiles({input.getFullPathName()}).wasOk());

        // The folder "out" does not exist yet, so the export has to create it.
        const auto target = folder.get().getChildFile("out").getChildFile(juce::String(c.name) + ".wav");
        ASSERT_TRUE(rig.player().exportFile(rig.playback(), target.getFullPathName().toRawUTF8(), true))
            << rig.player().getLastError();
        EXPECT_TRUE(rig.player().getLastError().isEmpty());
        // The export is finished when the call returns; there is nothing to wait for.
        EXPECT_FALSE(rig.player().isExporting());

        double rate = 0.0;
        int bits = 0;
        bool floatingPoint = false;
        const auto written = test::readAudioFile(target, &rate, &bits, &floatingPoint);
        EXPECT_DOUBLE_EQ(rate, c.rate);
        EXPECT_EQ(bits, 32);
        EXPECT_TRUE(floatingPoint);
        ASSERT_EQ(written.getNumChannels(), c.channels);
        // Latency left in the file would make it longer, or shift the samples compared below.
        ASSERT_EQ(written.getNumSamples(), c.length);
        // Compared with the samples the player holds and not with the generated noise, since
        // writing the input file may already have rounded that. The output is 32-bit float, so
        // exact equality can be asked for.
        const auto& loaded = rig.player().getSamples();
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.length; ++i)
                ASSERT_EQ(written.getSample(ch, i), loaded.getSample(ch, i)) << ch << " at " << i;
        EXPECT_EQ(rig.player().getFileState(), AudioFileState::loaded) << "the file stays loaded";
    }
}

TEST(LoudnessAudioFileExportRender, AnExportNeedsATargetAndNeverOverwritesItsInput)
{
    const test::ScopedTempFolder folder;
    const auto input =
        test::writeAudioFile(folder.get(), "take.wav", 48000.0, 2, 4800, test::twoTones(48000.0));
    // The input's bytes are kept to show that the refused exports did not touch it.
    juce::MemoryBlock before;
    ASSERT_TRUE(input.loadFileAsData(before));
    PlayerRig rig;
    auto& player = rig.player();

    EXPECT_FALSE(player.exportFile(rig.playback(),
                                   folder.get().getChildFile("x.wav").getFullPathName().toRawUTF8(), false));
    EXPECT_TRUE(player.getLastError().contains("No audio file is loaded")) << player.getLastError();

    ASSERT_TRUE(rig.processor->loadAudioFiles({input.getFullPathName()}).wasOk());
    // The second path names the same file through "/./", so comparing the path texts alone would
    // not be enough to refuse it.
    const juce::String sameFile[] = {input.getFullPathName(),
                                     input.getParentDirectory().getFullPathName() + "/./take.wav"};
    for (const auto& path : sameFile)
    {
        EXPECT_FALSE(player.exportFile(rig.playback(), path.toRawUTF8(), false));
        EXPECT_TRUE(player.getLastError().startsWith("Error: Refusing to overwrite"))
            << player.getLastError();
    }
    juce::MemoryBlock after;
    ASSERT_TRUE(input.loadFileAsData(after));
    EXPECT_TRUE(before == after);

    // A file is loaded by now, so the missing target is the only reason left to refuse. Null and
    // an empty path are both turned down.
    EXPECT_FALSE(player.exportFile(rig.playback(), nullptr, false));
    EXPECT_TRUE(player.getLastError().contains("No export target")) << player.getLastError();
    EXPECT_FALSE(player.exportFile(rig.playback(), "", false));
    // The one file is the input itself, so "x.wav" from the first attempt was not created either.
    EXPECT_EQ(folder.get().getNumberOfChildFiles(juce::File::findFiles), 1) << "nothing was written";
}
} // namespace
} // namespace ryx
