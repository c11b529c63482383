// The capture run's script: parsing arguments into entries, times, the smoothstep ramps, the
// verbs that act only in live steps, and the capture options.

#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/standalone/LoudnessCapture.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <limits>
#include <sstream>

namespace ryx
{
namespace
{
using Entry = LoudnessCapture::ScriptEntry;
// Follows the capture run's script from argument text to effect. The first tests call the static
// parsers directly. The later ones build a capture from a list of arguments, look at the entries
// and notes its constructor produced, then step it with applyScript and read the result from the
// engine or the capture. The second argument of applyScript says whether the step is live. Steps
// change the script, since finished entries leave it, so the order of the calls within a test
// matters.
constexpr float kInf = std::numeric_limits<float>::infinity();

// The list is taken by value, so the added argument does not show up in the caller's own list,
// which some tests read again afterwards.
std::unique_ptr<LoudnessCapture> makeCapture(juce::StringArray arguments)
{
    // No video: the window stays off the desktop.
    arguments.add("--novideo");
    return std::make_unique<LoudnessCapture>(PluginCommandLine(arguments));
}

/** What the standard error stream receives while it lives. */
class CapturedStandardError
{
public:
    // A single rdbuf call installs the new buffer and returns the old one, which is kept for the
    // destructor.
    CapturedStandardError()
        : previous(std::cerr.rdbuf(text.rdbuf()))
    {
    }
    // The old buffer goes back before the members are destroyed, so std::cerr is not left pointing
    // into a dead stream.
    ~CapturedStandardError() { std::cerr.rdbuf(previous); }
    // A copy would put the buffer back a second time, at the end of its own life.
    CapturedStandardError(const CapturedStandardError&) = delete;
    CapturedStandardError& operator=(const CapturedStandardError&) = delete;

    std::string get() const { return text.str(); }
    /** How many lines name `argument`. */
    int linesNaming(const std::string& argument) const
    {
        std::istringstream lines(text.str());
        int count = 0;
        // A line counts once however often it holds the argument. The match is by substring, so a
        // short argument such as "--dryWet" also counts lines that name a longer one starting with
        // it.
        for (std::string line; std::getline(lines, line);)
            count += line.find(argument) != std::string::npos ? 1 : 0;
        return count;
    }

private:
    // Must stay declared before the saved pointer, because the initializer of that pointer already
    // uses this stream's buffer.
    std::ostringstream text;
    std::streambuf* previous;
};
} // namespace

TEST(LoudnessCaptureScript, ParseScriptEntry)
{
    struct Case
    {
        const char* argument;
        int kind;
        int index;
        bool appended;
        float value;
        float start;
        float end;
        const char* text;
    };
    // A missing end takes the start, and a missing start is 0. In "12abc,0:1:30,1:30" the value is
    // the leading number 12, the start is 90 s, and the end is only 1 because two parts are not a
    // clock time; an end before the start is kept as it is. Quotes protect commas and equals
    // signs, and a number after the end is ignored. "--loop=" still makes an entry, "--loop" does
    // not.
    const Case cases[] = {
        {"--dryWet=0.5,30,35", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true, 0.5f, 30.0f,
         35.0f, ""},
        {"--dryWet=0.5", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true, 0.5f, 0.0f, 0.0f,
         ""},
        {"--dryWet=0.5,10", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true, 0.5f, 10.0f,
         10.0f, ""},
        {"--dryWet=inf,2", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true, kInf, 2.0f,
         2.0f, ""},
        {"--dryWet=12abc,0:1:30,1:30", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true,
         12.0f, 90.0f, 1.0f, ""},
        {"--dryWet=soft", LoudnessCapture::FloatParameter, PLUGIN_PARAM_FLOAT_DRY_WET, true, 0.0f, 0.0f, 0.0f,
         ""},
        {"--textBubble='Loud, then quiet',5,9", LoudnessCapture::Verb, LoudnessCapture::verbTextBubble, true,
         0.0f, 5.0f, 9.0f, "Loud, then quiet"},
        {"--textBubble='a=b',1", LoudnessCapture::Verb, LoudnessCapture::verbTextBubble, true, 0.0f, 1.0f,
         1.0f, "a=b"},
        {"--loop=", LoudnessCapture::Verb, LoudnessCapture::verbLoop, true, 0.0f, 0.0f, 0.0f, ""},
        {"--loop", LoudnessCapture::Verb, LoudnessCapture::verbLoop, false, 0.0f, 0.0f, 0.0f, ""},
        {"--special:6=0,5,6,7", LoudnessCapture::Verb, LoudnessCapture::verbTerminate, true, 0.0f, 5.0f, 6.0f,
         ""},
    };
    for (const auto& c : cases)
    {
        std::vector<Entry> script;
        // The caller supplies kind and index, and the parser only copies them into the entry, so
        // "--special:6" is not resolved here.
        LoudnessCapture::parseScriptEntry(c.argument, script, c.kind, c.index);
        ASSERT_EQ(script.size(), c.appended ? 1u : 0u) << c.argument;
        if (!c.appended)
            continue;
        const auto& e = script.front();
        EXPECT_EQ(e.kind, c.kind) << c.argument;
        EXPECT_EQ(e.index, c.index) << c.argument;
        EXPECT_EQ(e.value, c.value) << c.argument;
        EXPECT_FLOAT_EQ(e.startTime, c.start) << c.argument;
        EXPECT_FLOAT_EQ(e.endTime, c.end) << c.argument;
        EXPECT_EQ(e.text, c.text) << c.argument;
        // The value a ramp starts from is not known while parsing, so a new entry holds minus
        // infinity in its place.
        EXPECT_TRUE(std::isinf(e.startValue) && e.startValue < 0.0f) << c.argument;
    }
}

TEST(LoudnessCaptureScript, ParseTimeTakesHoursMinutesSecondsOnlyFromThreeParts)
{
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("2.5"), 2.5f);
    // 1 x 3600 + 2 x 60 + 3 = 3723. With two or four parts only the number before the first colon
    // counts, so "1:30" is 1 second and not 90.
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("1:2:3"), 3723.0f);
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("0:1:30.5"), 90.5f);
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("1:30"), 1.0f);
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("1:2:3:4"), 1.0f);
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime("later"), 0.0f);
    EXPECT_FLOAT_EQ(LoudnessCapture::parseTime(""), 0.0f);
}

TEST(LoudnessCaptureScript, ConstructorKeepsCommandLineOrderAndPublishedParametersOnly)
{
    const auto capture = makeCapture({"--inputPath=in.wav", "--dryWet=0.5,1,2", "--special:0=3",
                                      "--unknown=1", "--loudnessTypeV2=2,4", "--dryWet=0.25,3"});
    const auto& script = capture->getScript();
    // Six arguments leave four entries: the input path is an option and "--unknown" matches no
    // parameter. "--special:0" is the numbered form of the loop verb.
    ASSERT_EQ(script.size(), 4u);
    EXPECT_EQ(script[0].kind, LoudnessCapture::FloatParameter);
    EXPECT_EQ(script[0].index, PLUGIN_PARAM_FLOAT_DRY_WET);
    EXPECT_EQ(script[1].kind, LoudnessCapture::Verb);
    EXPECT_EQ(script[1].index, LoudnessCapture::verbLoop);
    EXPECT_EQ(script[2].kind, LoudnessCapture::IntParameter);
    EXPECT_EQ(script[2].index, PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    EXPECT_FLOAT_EQ(script[3].value, 0.25f);
}

TEST(LoudnessCaptureScript, ArgumentsTheRunDoesNotUseAreNamedOnceOnStandardError)
{
    struct Case
    {
        const char* argument;
        bool named;
    };
    const Case cases[] = {
        {"--gainQuelvano=0,-12,0.5", true}, // no such parameter
        {"--DryWet=0.5", true},             // ids are case-sensitive
        {"--dryWet", true},                 // a parameter without a value
        {"--loop", true},                   // a verb without a value
        {"stray", true},
        {"--dryWet=0.5,1,2", false},
        {"--special:6=0,5", false},
        {"--textBubble='a, b',1,2", false},
        {"--inputPath=in.wav", false},
        {"--outputPath", false},
        {"--captureName=demo", false},
        {"--nolimiting", false},
        {"--720p", false},
        {"--test", false},
        {"--resetParams", false},
    };
    juce::StringArray arguments;
    for (const auto& c : cases)
        arguments.add(c.argument);
    arguments.add("--gainQuelvano=0,-12,0.5"); // given twice: still named once

    // A parameter that this build does not publish as a host parameter cannot be scripted.
    std::string unpublished;
    {
        // The probe lives in its own scope and is gone before the error stream is redirected, so
        // nothing it does can reach the counts below.
        const auto probe = makeCapture({});
        for (int i = 0; i < kPluginParamFloatCount && unpublished.empty(); ++i)
            if (!probe->hasFloatParameter(i))
                unpublished = std::string("--") + PluginParams::getFloatParamId(i) + "=1";
    }
    // Without an unpublished parameter the empty string would be found in every line and the check
    // below would mean nothing.
    ASSERT_FALSE(unpublished.empty());
    arguments.add(unpublished);

    // Must exist before the capture is built, since the constructor is what writes the lines.
    const CapturedStandardError standardError;
    const auto capture = makeCapture(arguments);
    for (const auto& c : cases)
        EXPECT_EQ(standardError.linesNaming(c.argument), c.named ? 1 : 0) << c.argument << "\n"
                                                                          << standardError.get();
    EXPECT_EQ(standardError.linesNaming(unpublished), 1) << standardError.get();
    // The five arguments marked true and the unpublished parameter make six; the repeated one adds
    // no second note.
    EXPECT_EQ(capture->getArgumentNotes().size(), 6u);
    // The run goes on: the usable entries are all there.
    EXPECT_EQ(capture->getScript().size(), 3u);
}

TEST(LoudnessCaptureScript, NumbersAnEntryCannotTakeReadZeroAndAreNamed)
{
    struct Case
    {
        const char* argument;
        float value;
        float start;
        float end;
        int named; // lines naming the argument
    };
    // The whole-number cases sit at the edge of a 32-bit int. 2147483520 is the largest float
    // below 2^31 and is kept, while -2147483904 is the first float below -2^31 and reads 0. The
    // time "1e38:0:0" would be 3600 x 1e38, beyond the largest float. An entry with two bad times
    // is named twice, once for each.
    const Case cases[] = {
        {"--loop=nan", 0.0f, 0.0f, 0.0f, 1},
        {"--startPlayback=1e10", 0.0f, 0.0f, 0.0f, 1},
        {"--startPlayback=-2147483904", 0.0f, 0.0f, 0.0f, 1},
        {"--loudnessTypeV2=3e9", 0.0f, 0.0f, 0.0f, 1},
        {"--dryWet=1e39", 0.0f, 0.0f, 0.0f, 1},      // beyond the float range
        {"--dryWet=-inf", 0.0f, 0.0f, 0.0f, 1},      // only "inf" has a meaning
        {"--sampleRate=nan,1", 0.0f, 1.0f, 1.0f, 1}, // the times are still read
        {"--dryWet=0.5,nan,1e39", 0.5f, 0.0f, 0.0f, 2},
        {"--dryWet=0.5,1e38:0:0", 0.5f, 0.0f, 0.0f, 1}, // the sum of the parts is no finite float
        // Numbers an entry can take stay as they are.
        {"--dryWet=1e30", 1e30f, 0.0f, 0.0f, 0},
        {"--startPlayback=2147483520", 2147483520.0f, 0.0f, 0.0f, 0},
        {"--loop=3,1e3", 3.0f, 1000.0f, 1000.0f, 0},
        {"--dryWet=inf,2", kInf, 2.0f, 2.0f, 0},
    };
    juce::StringArray arguments;
    for (const auto& c : cases)
        arguments.add(c.argument);
    const CapturedStandardError standardError;
    const auto capture = makeCapture(arguments);
    const auto& script = capture->getScript();
    // A bad number does not drop its entry, so entry i belongs to case i in the loop below.
    ASSERT_EQ(script.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const auto& c = cases[i];
        EXPECT_EQ(script[i].value, c.value) << c.argument;
        EXPECT_EQ(script[i].startTime, c.start) << c.argument;
        EXPECT_EQ(script[i].endTime, c.end) << c.argument;
        EXPECT_EQ(standardError.linesNaming(c.argument), c.named) << c.argument << "\n"
                                                                  << standardError.get();
    }
    // Every entry acts without an undefined conversion (the sanitizers watch this).
    for (const float time : {0.0f, 1.0f, 2.0f, 1001.0f})
        capture->applyScript(time, time > 0.0f);
    // "--loop=3,1e3" starts and ends at 1000 s, between the steps at 2 and 1001. It still acts, in
    // the first live step after its time.
    EXPECT_EQ(capture->getLoopCount(), 3);
}

TEST(LoudnessCaptureScript, RampsFollowASmoothstepFromTheValueBeforeTheEntryActs)
{
    const auto capture = makeCapture({"--dryWet=0.5,2,4", "--loudnessTypeV2=3,1,2"});
    auto& engine = capture->getEngine();
    // Set after the capture is built but before the ramp begins, which shows that the start value
    // is read when the entry first acts and not when it is parsed.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 1.0f);
    ASSERT_TRUE(capture->applyScript(0.0f, false));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 1.0f);

    // At the start time p is 0, so the ramp writes back the value it found.
    ASSERT_TRUE(capture->applyScript(2.0f, true));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 1.0f);
    // 1 - 0.5 x 0.15625 = 0.921875 lies between two stored steps, hence the wide tolerance.
    ASSERT_TRUE(capture->applyScript(2.5f, true));
    // p = 0.25: s = 0.25^2 x 2.5 = 0.15625 (the store keeps dry/wet in steps of 0.01)
    EXPECT_NEAR(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 1.0f - 0.5f * 0.15625f, 0.006f);
    // Halfway, p = 0.5 gives s = 0.25 x 2 = 0.5, so the value is 1 - 0.5 x 0.5 = 0.75.
    ASSERT_TRUE(capture->applyScript(3.0f, true));
    EXPECT_NEAR(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 0.75f, 1e-5f);
    EXPECT_EQ(engine.getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2), 3);
    ASSERT_TRUE(capture->applyScript(4.0f, true));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 0.5f);
    EXPECT_EQ(capture->getScript().size(), 1u); // ends at 4: kept until the time passes it

    // Until then the entry keeps writing its target; the step after its end removes it.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 0.9f);
    ASSERT_TRUE(capture->applyScript(4.5f, true));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 0.5f);
    EXPECT_TRUE(capture->getScript().empty());
    // With the entry gone, a value set from outside stays. The same write before the last step was
    // overwritten with 0.5.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 0.9f);
    ASSERT_TRUE(capture->applyScript(5.0f, true));
    EXPECT_FLOAT_EQ(engine.getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 0.9f);
}

TEST(LoudnessCaptureScript, OverlappingRampsWriteInCommandLineOrder)
{
    // At 1 s the first ramp is only at p = 0.1 and the second is at its end. Both write, and the
    // later argument wins with 0.7; in the other order the slow ramp would have the last word.
    const auto capture = makeCapture({"--dryWet=0.2,0,10", "--dryWet=0.7,0,1"});
    ASSERT_TRUE(capture->applyScript(1.0f, true));
    EXPECT_FLOAT_EQ(capture->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), 0.7f);
}

TEST(LoudnessCaptureScript, VerbsActOnceAndOnlyInLiveSteps)
{
    const auto capture = makeCapture({"--loop=3", "--special:6=0,5", "--sampleRate=inf", "--dryWet=inf"});
    const float dryWet = capture->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET);
    ASSERT_TRUE(capture->applyScript(0.0f, false));
    EXPECT_EQ(capture->getLoopCount(), 1);
    ASSERT_TRUE(capture->applyScript(0.0f, true));
    EXPECT_EQ(capture->getLoopCount(), 3);
    // A verb that has acted stays in the list under another kind while its end time has not
    // passed, which keeps a repeated step from running it again.
    EXPECT_EQ(capture->getScript()[0].kind, LoudnessCapture::VerbDone);
    EXPECT_FLOAT_EQ(capture->getScriptSampleRate(), 44100.0f); // "inf" verbs are skipped
    EXPECT_FLOAT_EQ(capture->getEngine().getFloat(PLUGIN_PARAM_FLOAT_DRY_WET), dryWet);
    ASSERT_TRUE(capture->applyScript(4.9f, true));
    // False tells the caller that the run is to end; the step at 4.9 s, just before the verb's
    // start, still returns true.
    EXPECT_FALSE(capture->applyScript(5.0f, true)); // "--special:6" is "terminate"
}

TEST(LoudnessCaptureScript, FormatOptionsSwitchTheNormalFormatOffUnlessAskedFor)
{
    struct Case
    {
        juce::StringArray arguments;
        bool formats[5];
    };
    // Index 0 is the normal format, on by default. Asking for another format switches it off
    // unless "--normal" is given too. Index 2 is landscape and 3 is square. "--screenshot" and
    // "--novideo-write" set their own flags and leave the formats alone.
    const Case cases[] = {
        {{}, {true, false, false, false, false}},
        {{"--rda-square"}, {false, false, false, true, false}},
        {{"--720p", "--rda-vertical", "--normal"}, {true, true, false, false, true}},
        {{"--rda-landscape", "--screenshot", "--novideo-write"}, {false, false, true, false, false}},
    };
    for (const auto& c : cases)
    {
        const auto capture = makeCapture(c.arguments);
        auto& frames = capture->getCaptureFrames();
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(frames.formatEnabled[static_cast<std::size_t>(f)].load(), c.formats[f])
                << c.arguments.joinIntoString(" ") << " format " << f;
        // Building a capture does not ask for frames, whichever formats are on.
        EXPECT_FALSE(frames.framesWanted.load());
        EXPECT_EQ(frames.screenshotRequested.load(), c.arguments.contains("--screenshot"));
        EXPECT_EQ(frames.writeVideo.load(), !c.arguments.contains("--novideo-write"));
    }
    // "thirty" has no leading number, so the count reads 0; the directory is kept as the text
    // given.
    const auto capture = makeCapture({"--backgroundFrameCount=thirty", "--backgroundDir=bg"});
    EXPECT_EQ(capture->getCaptureFrames().backgroundFrameCount.load(), 0);
    EXPECT_EQ(capture->getCaptureFrames().getBackgroundDirectory(), "bg");
}
} // namespace ryx
