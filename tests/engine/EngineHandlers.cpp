// The engine's parameter handlers: mirrors of legacy parameters, the rules, the transient flag,
// re-preparation and the distribution range (also while a re-preparation resizes it).

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace ryx;

namespace
{
// Drives a prepared or fresh engine through numbered float, int and bool parameters and checks
// what its handlers do in answer. Each test builds its own engine, so no stored value carries over
// from one test to the next. A write goes into the parameter store, a changed value reaches the
// handlers, and the effect is read back from another parameter, a range record, a colour or a
// listener count. One test runs writes and re-preparation on two threads at once to show that the
// range vectors survive a resize.
enum Kind
{
    FLOAT,
    INT,
    BOOL
};

// The value travels as a float for every kind so that one table row can describe any write. An int
// is truncated towards zero and a bool is true for anything but 0.
void write(Loudness& engine, Kind kind, int index, float value, bool transient = false)
{
    if (kind == FLOAT)
        engine.setFloat(index, value, transient);
    else if (kind == INT)
        engine.setInt(index, static_cast<int>(value), transient);
    else
        engine.setBool(index, value != 0.0f, transient);
}

// A bool comes back as 1 or 0, which lets the mirror test compare all three kinds with the same
// tolerance check.
float read(const Loudness& engine, Kind kind, int index)
{
    if (kind == FLOAT)
        return engine.getFloat(index);
    if (kind == INT)
        return static_cast<float>(engine.getInt(index));
    return engine.getBool(index) ? 1.0f : 0.0f;
}

// Counts calls only and ignores their arguments. It must be removed from the engine before it goes
// out of scope, because the engine keeps the pointer it was given.
struct HandlerFormatRecorder : LoudnessListener
{
    int formats = 0, latencies = 0;
    void formatChanged(int, int, double, bool) override { ++formats; }
    void latencyChanged(int) override { ++latencies; }
};

// One write and the one value it must cause. The target may be of another kind than the source,
// and a write with two effects takes two rows.
struct MirrorRow
{
    Kind kind;
    int index;
    float value;
    Kind targetKind;
    int target;
    float expected;
};
} // namespace

TEST(EngineHandlers, MirrorsWriteTheNewerForm)
{
    // Some rows copy the value, some scale it by 100 (0.25 in FLOAT 21 becomes 25 in FLOAT 22) and
    // some map codes. INT 65 has two targets: 6 must give INT 67 = 3 and BOOL 39 = 1, while 9 must
    // give 1 and 0.
    const MirrorRow rows[] = {
        {FLOAT, 21, 0.25f, FLOAT, 22, 25.0f},
        {FLOAT, 27, 0.5f, FLOAT, 28, 50.0f},
        {FLOAT, 44, 0.75f, FLOAT, 45, 75.0f},
        {FLOAT, 48, 0.1f, FLOAT, 49, 10.0f},
        {FLOAT, 38, 12.0f, FLOAT, 39, 12.0f},
        {FLOAT, 72, -3.0f, FLOAT, 73, -3.0f},
        {FLOAT, 74, 2.0f, FLOAT, 75, 2.0f},
        {FLOAT, 76, 1.5f, FLOAT, 78, 1.5f},
        {FLOAT, 77, -1.5f, FLOAT, 78, -1.5f},
        {FLOAT, 101, 7.0f, FLOAT, 80, 7.0f},
        {FLOAT, 102, -7.0f, FLOAT, 79, -7.0f},
        {FLOAT, 147, -20.0f, FLOAT, 148, -20.0f},
        {INT, 65, 6, INT, 67, 3},
        {INT, 65, 6, BOOL, 39, 1},
        {INT, 65, 9, INT, 67, 1},
        {INT, 65, 9, BOOL, 39, 0},
        {INT, 65, 1, INT, 67, 2},
        {INT, 66, 2, INT, 67, 3},
        {INT, 66, 7, INT, 67, 1},
        {INT, 2, 2, INT, 3, 3},
        {INT, 2, 1, INT, 3, 1},
        {INT, 9, 1, INT, 10, 1},
        {INT, 14, 2, INT, 15, 2},
        {INT, 7, 1, INT, 8, 1},
        {INT, 69, 1, INT, 33, 1},
        {INT, 38, 0, INT, 39, 0},
        {INT, 38, 1, INT, 39, 2},
        {INT, 38, 2, INT, 39, 3},
        {INT, 42, 2, INT, 43, 2},
        {INT, 44, 1, INT, 45, 1},
        {INT, 48, 1, INT, 49, 1},
        {INT, 18, 1, INT, 20, 2},
        {INT, 19, 2, INT, 20, 3},
        {BOOL, 61, 0, INT, 45, 2},
        {BOOL, 61, 1, INT, 45, 0},
    };
    for (const auto& row : rows)
    {
        // A new engine for each row keeps a target written by one row from satisfying the next.
        Loudness engine;
        // Make sure the write is a change, so the store notifies.
        write(engine, row.kind, row.index, row.kind == BOOL ? 1.0f - row.value : row.value + 1.0f);
        // The target has to follow this second write. For FLOAT 21 the engine sees 1.25 and then
        // 0.25, so FLOAT 22 must end at 25 and not stay at 125.
        write(engine, row.kind, row.index, row.value);
        EXPECT_NEAR(read(engine, row.targetKind, row.target), row.expected, 1e-4f)
            << "kind " << row.kind << " index " << row.index << " value " << row.value;
    }
}

TEST(EngineHandlers, TransientChangesAreStoredButNotHandled)
{
    Loudness engine;
    // Kept to show that the transient write leaves the target alone. The comparison below is exact
    // because the value must not be touched at all.
    const float before = engine.getFloat(22);
    engine.setFloat(21, 0.33f, true);
    EXPECT_NEAR(engine.getFloat(21), 0.33f, 1e-6f);
    EXPECT_EQ(engine.getFloat(22), before);
    // 0.34 differs from the 0.33 that the transient write already stored, so this counts as a
    // change. Repeating 0.33 would not prove that the handler runs.
    engine.setFloat(21, 0.34f, false);
    EXPECT_NEAR(engine.getFloat(22), 34.0f, 1e-4f);
}

TEST(EngineHandlers, CalibrationRuleOnlyForHeadphoneSignals)
{
    Loudness engine;
    engine.setBool(64, true);
    // With BOOL 64 on and INT 43 at 4, writing -3 to FLOAT 146 must set FLOAT 143 to 68.
    engine.setInt(43, 4);
    engine.setFloat(146, -3.0f);
    EXPECT_NEAR(engine.getFloat(143), 68.0f, 1e-4f);

    // Written while INT 43 is still 4, so both the switch to 1 and the later write to FLOAT 146
    // must leave it alone. Being different from 68, it also shows that no earlier result is read
    // again.
    engine.setFloat(143, 80.0f);
    engine.setInt(43, 1);
    engine.setFloat(146, -6.0f);
    EXPECT_NEAR(engine.getFloat(143), 80.0f, 1e-4f);
}

TEST(EngineHandlers, SizeParametersReprepareAndForcedOnesReportLatency)
{
    // A parameter change made after preparation. Such a change has to report a format in every
    // row, but a latency only where the flag says so.
    struct Row
    {
        Kind kind;
        int index;
        float from, to;
        bool latency; // a rebuild (configuration change) is expected
    };
    const Row rows[] = {
        {FLOAT, 0, 512.0f, 1024.0f, true}, // block size
        {INT, 41, 0, 1, true},             // phase mode: forced
        {BOOL, 2, 0, 1, true},             // delay compensation: forced
        {BOOL, 59, 0, 1, true},            // gain correction: forced
        {BOOL, 39, 0, 1, false},           // low latency: re-prepare, nothing changed
        {INT, 28, 0, 1, false},            // attack budget units with a zero budget
    };
    for (const auto& row : rows)
    {
        Loudness engine;
        // A common starting point for all rows, set before the row's own start value so that the
        // row has the last word on its parameter.
        engine.setInt(0, 0);
        engine.setInt(1, 0);
        engine.setFloat(4, 0.0f);
        engine.setInt(28, 0);
        engine.setFloat(134, 0.0f);
        engine.setFloat(135, 0.0f);
        // The start value goes in before preparation, so the prepared engine already reflects it
        // and only the later write is a change.
        write(engine, row.kind, row.index, row.from);
        engine.prepareToPlay(48000.0, 512, 2, 2);
        HandlerFormatRecorder recorder;
        // Registered after preparation, so the notifications of that first preparation are not
        // counted.
        engine.addListener(&recorder);
        write(engine, row.kind, row.index, row.to);
        // Only a lower bound, as one write may lead to more than one format report.
        EXPECT_GE(recorder.formats, 1) << "index " << row.index;
        EXPECT_EQ(recorder.latencies > 0, row.latency) << "index " << row.index;
        // The recorder is declared after the engine and so is destroyed first. Left registered, it
        // would be a dangling pointer when the engine's destructor notifies its listeners.
        engine.removeListener(&recorder);
    }
}

TEST(EngineHandlers, DistributionRangeKeepsBothForms)
{
    Loudness engine;
    engine.prepareToPlay(48000.0, 512, 2, 2);
    // The range writes below must land in entry 1 of each channel's record, while entry 0 keeps
    // its initial range.
    engine.setInt(10, 1);
    engine.setFloat(107, -10.0f);
    engine.setFloat(106, -30.0f);
    for (int channel = 0; channel < 2; ++channel)
    {
        // List 2 holds the range as lower and upper bound, list 3 holds the same range as centre
        // and width. Bounds of -30 and -10 give a centre of (-30 - 10) / 2 = -20 and a width of
        // -10 + 30 = 20.
        const auto range = engine.getRanges(2)[static_cast<size_t>(channel)][1];
        const auto centre = engine.getRanges(3)[static_cast<size_t>(channel)][1];
        // The extra parentheses are needed because the macro would otherwise split its arguments
        // at the commas inside the pair.
        EXPECT_EQ(range, (std::pair<float, float>{-30.0f, -10.0f}));
        EXPECT_EQ(centre, (std::pair<float, float>{-20.0f, 20.0f}));
        EXPECT_EQ(engine.getRanges(2)[static_cast<size_t>(channel)][0],
                  LoudnessOptimizationState::initialRange);
    }
}

TEST(EngineHandlers, DistributionRangesStayWholeWhileThePreparePathResizesThem)
{
    // The handlers and the analysed source ranges write the range vectors on one thread while
    // re-preparation for another channel count resizes them on another.
    Loudness engine;
    engine.setContourStandInLatency(0);
    engine.prepareToPlay(48000.0, 512, 2, 2);
    engine.setInt(10, 1);
    engine.setAnalyzed();

    // Set by the preparing thread after its last preparation, it tells the writing loop that no
    // more resizes will come.
    std::atomic<bool> prepared{false};
    std::thread preparer(
        [&]
        {
            // The channel count alternates between 1 and 2. The last pass has i = 7 and so
            // prepares two channels, which the size checks after the join rely on.
            for (int i = 0; i < 8; ++i)
                engine.prepareToPlay(48000.0, 512, 1 + i % 2, 1 + i % 2);
            prepared.store(true);
        });
    int writes = 0;
    // Goes on until the preparer is done and at least 200 writes were made, so a quick preparer
    // does not cut the number of writes short.
    for (; !prepared.load() || writes < 200; ++writes)
    {
        // Alternating between two values makes every write a change. A repeated value would not
        // reach the handler.
        engine.setFloat(106, writes % 2 == 0 ? -30.0f : -31.0f);
        engine.updateSourceRanges(LOUDNESS_WINDOW_AUTO);
        // Works on a local copy, so the loop below is not affected by a resize on the other
        // thread. The number of records is not checked here, since it may be one or two at this
        // moment.
        const auto ranges = engine.getRanges(2);
        for (const auto& record : ranges)
            ASSERT_LE(record[1].first, 40.0f);
    }
    // From here on a single thread uses the engine, so exact sizes and values can be expected.
    preparer.join();

    // The loop may have ended on -30 or -31, so both bounds are written again to give a known
    // result.
    engine.setFloat(106, -30.0f);
    engine.setFloat(107, -10.0f);
    const auto ranges = engine.getRanges(2);
    ASSERT_EQ(ranges.size(), 2u);
    EXPECT_EQ(engine.getRanges(3).size(), 2u);
    for (const auto& record : ranges)
        EXPECT_EQ(record[1], (std::pair<float, float>{-30.0f, -10.0f}));
}

TEST(EngineHandlers, GeneralResetClearsTheManualRangeUnlessRangeAutoIsKept)
{
    Loudness engine;
    engine.setManualRange(true);
    // The predicate names the parameters to keep. It accepts kind 2, index 5, and that alone must
    // preserve the manual range; the second reset passes no predicate and clears it.
    engine.resetParams(true, false, false, [](int kind, int index) { return kind == 2 && index == 5; });
    EXPECT_TRUE(engine.isManualRange());
    engine.resetParams(true, false, false);
    EXPECT_FALSE(engine.isManualRange());
}

TEST(EngineHandlers, PreferDarkDerivesDarkColoursAndThemeColoursAreTaken)
{
    Loudness engine;
    engine.setBool(7, false);
    // Twelve floats from index 50 on form four colours of three components each. The first becomes
    // 10, 20, 30 and the other three become 230, 230, 230.
    for (int i = 0; i < 12; ++i)
        engine.setFloat(50 + i, i < 3 ? 10.0f * static_cast<float>(i + 1) : 230.0f);
    // Taken by reference, so the checks below see the effect of later parameter writes.
    auto& manager = engine.getLookAndFeelManager();
    EXPECT_EQ(manager.getStoredColour(0), juce::Colour(10, 20, 30));
    EXPECT_EQ(manager.getColour(0), juce::Colour(10, 20, 30));

    // A light normal colour: dark mode turns every role into a tint of the source hue.
    engine.setBool(7, true);
    EXPECT_TRUE(manager.isDark());
    for (int role = 0; role < 4; ++role)
    {
        // The colour in use must be the derived dark one, and the stored colour must differ from
        // it, so a dark mode that changes nothing would fail.
        EXPECT_EQ(manager.getColour(role), manager.getDarkColour(role)) << role;
        EXPECT_NE(manager.getColour(role), manager.getStoredColour(role)) << role;
    }
    // Leaving dark mode must bring back the stored colours, which shows that deriving the dark
    // ones did not overwrite them.
    engine.setBool(7, false);
    EXPECT_FALSE(manager.isDark());
    EXPECT_EQ(manager.getColour(1), juce::Colour(230, 230, 230));
}
