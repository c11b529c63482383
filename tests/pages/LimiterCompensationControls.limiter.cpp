// The compensation controls of the limiter's main page: the action button's three states and
// its click cycle driven with the mouse, the gain box's texts, Lock while an audio thread runs
// hops, and the tab timer that follows host automation on the main page only.

#include "pages/LimiterGuiTestSupport.h"

#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace ryx;
using namespace ryx::test;

namespace
{
using LimiterTabFeature = LoudnessGuiTabLimiterFeature<LoudnessGuiTab>;

LoudnessLimiterCompensationFeature& learningOf(Loudness& engine)
{
    return engine;
}

/** Shows the Compensation stage in the inspector by clicking its chip. */
void showCompensationStage(LimiterPageRig& page)
{
    page.clickChip(LoudnessLimiterChipComponent::chipCompensation);
    ASSERT_TRUE(
        pumpMessagesUntil([&] { return page.view().selectedStage == LimiterTabFeature::stageCompensation; }));
    ASSERT_TRUE(page.actionButton().isShowing());
}
} // namespace

TEST_F(PagesTest, CompensationButtonStatesFollowTheParameters)
{
    LimiterPageRig page;
    auto& view = page.view();
    auto& engine = page.engine();
    struct Row
    {
        bool learning;
        float stored;
        const char* text;
        const char* tooltip;
        bool active;
    };
    const Row rows[] = {
        {false, 0.0f, "Learn", "Start learning compensation from the selected output measurement mode",
         false},
        {false, 0.004f, "Learn", "Start learning compensation from the selected output measurement mode",
         false},
        {false, -0.004f, "Learn", "Start learning compensation from the selected output measurement mode",
         false},
        {false, 0.02f, "Reset", "Reset stored Limiter compensation to 0.00 dB", true},
        {false, -6.5f, "Reset", "Reset stored Limiter compensation to 0.00 dB", true},
        {true, 0.0f, "Lock", "Lock and store the current learned Limiter compensation", true},
        {true, 3.0f, "Lock", "Lock and store the current learned Limiter compensation", true},
    };
    auto& button = page.actionButton();
    button.setClickingTogglesState(true);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "learning " << row.learning << " stored " << row.stored);
        engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false);
        engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, row.stored);
        engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, row.learning);
        view.syncCompensationActionButton(button);
        EXPECT_EQ(button.getButtonText(), row.text);
        EXPECT_EQ(button.getTooltip(), row.tooltip);
        EXPECT_FALSE(button.getClickingTogglesState());
        EXPECT_TRUE(static_cast<bool>(button.getProperties()["levelerCompensationAction"]));
        EXPECT_EQ(static_cast<bool>(button.getProperties()["levelerCompensationActionActive"]), row.active);
    }
}

TEST_F(PagesTest, CompensationButtonClicksLearnLockAndResetWhatReachesTheEngine)
{
    LimiterPageRig page;
    auto& engine = page.engine();
    auto& learning = learningOf(engine);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, 0.004f);
    showCompensationStage(page);
    auto& button = page.actionButton();
    auto& gain = page.gainSlider();
    EXPECT_EQ(button.getButtonText(), "Learn");
    EXPECT_TRUE(gain.isEnabled());

    // Learn: learning starts from 0 whatever is stored.
    page.click(button);
    ASSERT_TRUE(pumpMessagesUntil([&] { return engine.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN); }));
    EXPECT_EQ(button.getButtonText(), "Lock");
    EXPECT_FLOAT_EQ(learning.learnState.liveGainDeltaDb, 0.0f);
    EXPECT_TRUE(pumpMessagesUntil([&] { return !gain.isEnabled(); }, 500));

    // While learning the box shows the live gain, not the stored one.
    learning.learnState.liveGainDeltaDb = 2.75f;
    learning.learnState.gainInEffectDb = 2.75f;
    gain.updateText();
    EXPECT_EQ(gain.getTextFromValue(gain.getValue()), "2.75 dB");
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.004f);

    // Lock stores the learnt gain.
    page.click(button);
    ASSERT_TRUE(pumpMessagesUntil([&] { return !engine.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN); }));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 2.75f);
    EXPECT_EQ(button.getButtonText(), "Reset");
    EXPECT_TRUE(pumpMessagesUntil([&] { return gain.isEnabled(); }, 500));

    // Reset stores exactly 0.
    page.click(button);
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "Learn"; }));
    EXPECT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f);
    EXPECT_FALSE(engine.getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN));

    // A Lock whose learnt gain is 0 leaves 0 stored and goes back to Learn.
    page.click(button);
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "Lock"; }));
    page.click(button);
    ASSERT_TRUE(pumpMessagesUntil([&] { return button.getButtonText() == "Learn"; }));
    EXPECT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), 0.0f);
}

TEST_F(PagesTest, CompensationGainTextShowsTwoDecimalsAndReadsOnlyNumbers)
{
    LimiterPageRig page;
    auto& engine = page.engine();
    showCompensationStage(page);
    auto& gain = page.gainSlider();
    struct Shown
    {
        double value;
        const char* text;
    };
    for (const Shown& row : {Shown{0.004, "0.00 dB"}, Shown{-0.009, "0.00 dB"}, Shown{-3.25, "-3.25 dB"},
                             Shown{0.02, "0.02 dB"}, Shown{11.999, "12.00 dB"}})
        EXPECT_EQ(gain.getTextFromValue(row.value), row.text) << row.value;

    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, -1.5f);
    gain.setValue(-1.5, juce::dontSendNotification);
    struct Typed
    {
        const char* text;
        double value;
    };
    // Only "0123456789.-" count; what is left must be a number, else the stored value stays.
    for (const Typed& row : {Typed{"+2,5 dB", 25.0}, Typed{"-3.25 dB", -3.25}, Typed{"4", 4.0},
                             Typed{"abc", -1.5}, Typed{"", -1.5}, Typed{"- dB", -1.5}, Typed{". ", -1.5}})
        EXPECT_DOUBLE_EQ(gain.getValueFromText(row.text), row.value) << row.text;

    // Typed into the box: a non-number keeps what is stored.
    gain.setValue(-1.5, juce::sendNotificationSync);
    if (auto* box = dynamic_cast<juce::Label*>(gain.getChildComponent(0)))
    {
        box->showEditor();
        if (auto* editor = box->getCurrentTextEditor())
        {
            editor->setText("dB", false);
            box->hideEditor(false);
        }
    }
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB), -1.5f);
}

TEST_F(PagesTest, LockClickedWhileHopsRunKeepsTheLearntValue)
{
    LimiterPageRig page;
    auto& engine = page.engine();
    auto& learning = learningOf(engine);
    showCompensationStage(page);
    auto& button = page.actionButton();

    // An output meter that measured 2 s of a steady tone, read by the hops of an audio thread.
    LoudnessMeter meter;
    meter.init(1, 48000.0, LOUDNESS_WINDOW_INTEGRATED, 512, juce::AudioChannelSet::mono(), nullptr);
    meter.setKindMask(1 << LOUDNESS_WINDOW_INTEGRATED);
    std::vector<float> block(512);
    for (int start = 0; start < 2 * 48000; start += 512)
    {
        for (int i = 0; i < 512; ++i)
            block[static_cast<size_t>(i)] = 0.063f * std::sin(static_cast<float>(start + i) * 0.1305f);
        meter.addFrames(0, block.data(), 512);
    }
    engine.setChannelLink(LOUDNESS_ALGORITHM_INTEGRATED, false);
    engine.setInt(PLUGIN_PARAM_INT_COMPENSATION_MODE, 1);
    engine.setFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_TARGET_LOUDNESS, -20.0f);
    const float expected = -20.0f - meter.getValue(0, LOUDNESS_WINDOW_INTEGRATED, false);
    ASSERT_LT(std::abs(expected), 12.0f);
    ASSERT_GT(std::abs(expected), 0.5f);

    std::atomic<bool> stop{false};
    std::thread audio(
        [&]
        {
            while (!stop.load())
                learning.updateCompensationGainDeltaDb(engine, meter);
        });
    int lost = 0;
    constexpr int runs = 40;
    for (int run = 0; run < runs; ++run)
    {
        page.click(button); // Learn
        pumpMessagesUntil([&]
                          { return LoudnessParams::equalUI(learning.learnState.liveGainDeltaDb, expected); });
        page.click(button); // Lock
        pumpMessagesUntil([&] { return button.getButtonText() != "Lock"; });
        if (!LoudnessParams::equalUI(engine.getFloat(PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB),
                                     expected))
            ++lost;
        page.click(button); // Reset
        pumpMessagesUntil([&] { return button.getButtonText() == "Learn"; });
    }
    stop = true;
    audio.join();
    EXPECT_EQ(lost, 0) << "of " << runs << " locks";
}

TEST_F(PagesTest, AutomatedLearningDisablesTheGainWithinATimerTickOnTheMainPageOnly)
{
    LimiterPageRig page;
    auto& engine = page.engine();
    showCompensationStage(page);
    auto& gain = page.gainSlider();
    auto& button = page.actionButton();
    ASSERT_TRUE(gain.isEnabled());

    // The host's automation thread switches learning on: no refresh of the page follows here,
    // only the tab timer.
    std::thread automation([&] { engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, true); });
    automation.join();
    // One tick is enough, whatever the machine's load: nothing else ran on the message thread.
    page.view().timerCallback();
    EXPECT_FALSE(gain.isEnabled());
    EXPECT_EQ(button.getButtonText(), "Lock");
    // And the running timer keeps it so.
    pumpMessages(250);
    EXPECT_FALSE(gain.isEnabled());
    EXPECT_EQ(button.getButtonText(), "Lock");

    // On another page the timer changes nothing.
    page.view().m_mainTabIndex = LoudnessGuiStandard::getTabIndex(LoudnessGuiTab::pageSettings);
    page.view().refreshPage();
    ASSERT_EQ(page.view().getCurrentPageId(), LoudnessGuiTab::pageSettings);
    gain.setEnabled(true);
    button.setButtonText("unchanged");
    std::thread off([&] { engine.setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, false); });
    off.join();
    pumpMessages(250);
    EXPECT_TRUE(gain.isEnabled());
    EXPECT_EQ(button.getButtonText(), "unchanged");
}
