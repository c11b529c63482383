// Ryx Tarrock rendered through the command-line harness as a user would run it: loud programme
// material through the True Peak stage stays at its ceiling by our meter, and two renders of one
// file are the same to the bit.

#include "engine/LimiterProcessRig.h"
#include "engine/LimiterProcessSignals.h"
#include "support/TestHelpers.h"

#include <AaxHarnessAudio.h>

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

namespace ryx
{
namespace
{
/** Runs the harness on RYX_AAX_BUNDLE with `arguments`; its exit code, its output in `log`. */
int runTarrockHarness(const juce::StringArray& arguments, juce::String& log)
{
    juce::StringArray command{RYX_AAX_HARNESS, RYX_AAX_BUNDLE};
    command.addArray(arguments);
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        log = "the harness did not start";
        return -1;
    }
    log = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(300000))
    {
        process.kill();
        log << "\n(timed out)";
        return -1;
    }
    return static_cast<int>(process.getExitCode());
}

/** Loud programme-like stereo material of `seconds`: noise bursts on the left, level-stepped
    high sines (strong inter-sample peaks) on the right. */
aaxharness::Planar tarrockProgramme(int seconds)
{
    const int length = seconds * 48000;
    return {test::noiseBursts(length, 11), test::steppedSine(length, 10007.0, 0.3)};
}

/** The True Peak stage at -1 dBTP as the only stage, 12 dB of drive into it. */
juce::StringArray tarrockTruePeakSettings()
{
    return {"--set", "enableMomentary=off",
            "--set", "enableTruePeak=on",
            "--set", "limiterThresholdTruePeak=-1",
            "--set", "limiterCeilingTruePeak=-1",
            "--set", "inputGainV2=12"};
}
} // namespace

TEST(AaxTarrockRender, TruePeakStageHoldsMinusOneDbtpByOurMeter)
{
    const test::ScopedTempFolder folder;
    const auto in = folder.get().getChildFile("programme.wav");
    const auto out = folder.get().getChildFile("limited.wav");
    const auto programme = tarrockProgramme(10);
    std::string error;
    ASSERT_TRUE(aaxharness::writeWavFile(in.getFullPathName().toStdString(), programme, 48000.0, error))
        << error;

    juce::String log;
    auto arguments = tarrockTruePeakSettings();
    arguments.addArray({"--input", in.getFullPathName(), "--output", out.getFullPathName()});
    ASSERT_EQ(runTarrockHarness(arguments, log), 0) << log;

    aaxharness::Planar limited;
    double rate = 0.0;
    ASSERT_TRUE(aaxharness::readAudioFile(out.getFullPathName().toStdString(), limited, rate, error))
        << error;
    EXPECT_EQ(rate, 48000.0);
    ASSERT_EQ(limited[0].size(), programme[0].size()) << "the output lines up with the input";

    // 12 dB of drive puts the material far above the ceiling; the stage holds it there.
    EXPECT_GT(test::meterTruePeakDb(programme) + 12.0f, 5.0f);
    EXPECT_LE(test::meterTruePeakDb(limited), -1.0f + 0.1f);
    // It limits; it does not just mute.
    EXPECT_GT(test::samplePeakDb(limited), -4.0f);
}

TEST(AaxTarrockRender, TwoRendersOfOneFileAreBitIdentical)
{
    const test::ScopedTempFolder folder;
    const auto in = folder.get().getChildFile("minute.wav");
    std::string error;
    ASSERT_TRUE(
        aaxharness::writeWavFile(in.getFullPathName().toStdString(), tarrockProgramme(60), 48000.0, error))
        << error;

    juce::MemoryBlock renders[2];
    for (int run = 0; run < 2; ++run)
    {
        const auto out = folder.get().getChildFile("render" + juce::String(run) + ".wav");
        juce::String log;
        auto arguments = tarrockTruePeakSettings();
        arguments.addArray(
            {"--input", in.getFullPathName(), "--output", out.getFullPathName(), "--block", "480"});
        ASSERT_EQ(runTarrockHarness(arguments, log), 0) << log;
        ASSERT_TRUE(out.loadFileAsData(renders[run]));
    }
    ASSERT_GT(renders[0].getSize(), static_cast<size_t>(60 * 48000 * 2 * 4));
    EXPECT_TRUE(renders[0] == renders[1]);
}
} // namespace ryx
