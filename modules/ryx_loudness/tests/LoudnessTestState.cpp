// Self tests of the parameter model as the host sees it: every published parameter can be
// changed and is set back by the parameter reset; ranges clamp; the A/B/C slots and the active
// slot survive the host state and a state file; transient values stay out of slots and state;
// restoring a state brings every automatable host parameter back.

#include <ryx_loudness/tests/LoudnessTest.h>

#include <ryx_loudness/framework/PluginMessageThread.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
#include <ryx_loudness/framework/PluginParamsListener.h>
#include <ryx_loudness/framework/PluginStateFile.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <array>
#include <cmath>
#include <vector>

namespace ryx
{
namespace test_state
{
// Tolerance for float values that went through a slot or a state. It is far below the gaps the
// tests rely on: the requested slot values lie at least 0.1 apart, and each disturbing value lies
// at least 0.12 from the slot value that must replace it.
constexpr float LOUDNESS_INC = 0.001f;
// Zero-based index of the last of the slots 0 to 2. It is made active before the state is taken,
// so a reload that stays on slot 0 or 1 fails.
constexpr int SLOT_C = 2;
// The modes run from 0 to 4. The state test holds the engine's range against this count, so both
// change together.
constexpr int LAYOUT_SOURCE_MODE_COUNT = 5;
// Not 0, so that a recalled mode can be told from the 0 set just before the recall.
constexpr int GAIN_CHANGE_WRITE_MODE_COMPATIBILITY = 2;
// Least distance from the reset value that counts as changed. Dirtying and the re-check before the
// measured reset share it, so a float cannot be dirty by one and unchanged by the other.
constexpr float dirtyMinimum = 1.0e-4f;

/** Records which parameters a reset reported as changed. */
class ResetCoverageListener : public PluginParamsListener
{
public:
    // Only the index counts. The test asks whether a change was reported for a parameter, not
    // which value it took.
    void floatParameterChanged(int index, float, float, bool) override { mark(floats, index); }
    void intParameterChanged(int index, int, int, bool) override { mark(ints, index); }
    void boolParameterChanged(int index, bool, bool, bool) override { mark(bools, index); }
    // A bulk notification names no index, so it marks nothing. A reset that reported only this way
    // would have its dirty parameters listed as missed.
    void allParametersChanged() override {}

    // The flags start false and are only ever set, so one listener serves one reset. They stay
    // readable after the listener is unregistered.
    std::array<bool, kPluginParamFloatCount> floats{};
    std::array<bool, kPluginParamIntCount> ints{};
    std::array<bool, kPluginParamBoolCount> bools{};

private:
    // The array size is deduced, so one bounds check serves the three arrays of different length.
    // An index outside 0 to N-1 is dropped instead of written past the end.
    template <std::size_t N> static void mark(std::array<bool, N>& flags, int index)
    {
        if (index >= 0 && static_cast<std::size_t>(index) < N)
            flags[static_cast<std::size_t>(index)] = true;
    }
};

/** Registers a listener with an engine's parameter store for its own lifetime. */
class ScopedParamsListener
{
public:
    // Both objects are held by reference and must outlive this one, because the destructor still
    // uses them.
    ScopedParamsListener(PluginParams& store, PluginParamsListener& listener)
        : store(store)
        , listener(listener)
    {
        store.addListener(&listener);
    }
    ~ScopedParamsListener() { store.removeListener(&listener); }
    // Not copyable: a copy's destructor would unregister the listener while the first object still
    // counts on it.
    ScopedParamsListener(const ScopedParamsListener&) = delete;
    ScopedParamsListener& operator=(const ScopedParamsListener&) = delete;

private:
    PluginParams& store;
    PluginParamsListener& listener;
};

/** A legal value of a host range: limited, snapped, then held to [start, end]. */
float legalValue(const juce::NormalisableRange<float>& range, float value)
{
    // The range's own snapping: its snap function when it has one, else its interval.
    const float v = range.snapToLegalValue(juce::jlimit(range.start, range.end, value));
    // A snap function may return a value outside the range, so its result is limited once more: in
    // a range of 0 to 10, a snapped 10.4 becomes 10. The argument order of std::min matters too,
    // since a NaN in second place yields the range's end.
    return v <= range.start ? range.start : std::min(range.end, v);
}

// One value of each parameter kind, moved as a set, so that a single store and recall exercises
// floats, ints and bools together.
struct ProbeValues
{
    float floatValue;
    int intValue;
    bool boolValue;
};

// One parameter per kind stands in for the rest in the slot and state checks. The int probe has
// five legal values, enough to give each slot its own and still leave others for disturbing.
constexpr int probeFloatParam = PLUGIN_PARAM_FLOAT_PANEL_PARAM1;
constexpr int probeIntParam = PLUGIN_PARAM_INT_LAYOUT_SOURCE_MODE;
constexpr int probeBoolParam = PLUGIN_PARAM_BOOL_BAR_MODE;

// Returns what the store reports after the writes, not what was asked for. Limits or snapping are
// thus already part of the expected values: asking for int 7 would return 4, and a later
// comparison would look for 4.
ProbeValues setProbeValues(LoudnessAudioProcessor& processor, const ProbeValues& values)
{
    Loudness& store = processor.getEngine();
    store.setFloat(probeFloatParam, values.floatValue);
    store.setInt(probeIntParam, values.intValue);
    store.setBool(probeBoolParam, values.boolValue);
    return {store.getFloat(probeFloatParam), store.getInt(probeIntParam), store.getBool(probeBoolParam)};
}

// Reads the engine's own store, not the host parameters. The float may differ by less than the
// tolerance, while the int and the bool must match exactly.
void expectProbeValues(LoudnessAudioProcessor& processor, const ProbeValues& expected)
{
    const Loudness* currentLoudness = &processor.getEngine();
    RYX_TEST_EXPECT_AS(
        std::abs(currentLoudness->getFloat(probeFloatParam) - expected.floatValue) < LOUDNESS_INC,
        "std::abs(currentLoudness->getFloat(probeFloatParam) - expected.floatValue) < LOUDNESS_INC",
        "operator ()");
    RYX_TEST_EXPECT_AS(currentLoudness->getInt(probeIntParam) == expected.intValue,
                       "currentLoudness->getInt(probeIntParam) == expected.intValue", "operator ()");
    RYX_TEST_EXPECT_AS(currentLoudness->getBool(probeBoolParam) == expected.boolValue,
                       "currentLoudness->getBool(probeBoolParam) == expected.boolValue", "operator ()");
}

// The three probes must be registered with the host-facing processor. Otherwise the slot and state
// checks would work on parameters the host does not see.
bool hasProbes(const LoudnessAudioProcessor& processor)
{
    return processor.hasFloatParameter(probeFloatParam) && processor.hasIntParameter(probeIntParam) &&
           processor.hasBoolParameter(probeBoolParam);
}

// The state is written through a reference to the local block, so this relies on
// runOnMessageThread returning only after the lambda has run.
juce::MemoryBlock stateOf(LoudnessAudioProcessor& processor)
{
    juce::MemoryBlock block;
    runOnMessageThread([&] { processor.getStateInformation(block); });
    return block;
}

// The lambda reads the caller's block in place, so the block has to stay alive and unchanged until
// the call returns. JUCE takes the size as an int, hence the cast.
void restoreState(LoudnessAudioProcessor& processor, const juce::MemoryBlock& block)
{
    runOnMessageThread(
        [&] { processor.setStateInformation(block.getData(), static_cast<int>(block.getSize())); });
}

/** Disturbs the probes, recalls each slot and checks it brought its values back. */
void disturbAndRecall(LoudnessAudioProcessor& processor, const std::array<ProbeValues, 3>& disturb,
                      const std::array<ProbeValues, 3>& expected)
{
    for (int slot = 0; slot < 3; ++slot)
    {
        // Without this step a recall that did nothing could pass, since the slot's values may
        // already be live after a reload. The callers choose sets that differ from the slot in
        // each of the three values.
        setProbeValues(processor, disturb[static_cast<size_t>(slot)]);
        runOnMessageThread([&] { processor.recallSlot(slot); });
        // Checked before the next round disturbs the probes again, so a failure belongs to this
        // slot alone.
        expectProbeValues(processor, expected[static_cast<size_t>(slot)]);
    }
}
} // namespace test_state

// The baseline reset and the measured reset both go through here. With different flags the second
// could restore another set of parameters than the one the baseline was read from.
void LoudnessTest::resetParamsOf(Loudness& engine)
{
    engine.resetParams(true, true, true);
}

//==================================================================================================
void LoudnessTest::runResetParamsCoverageTest()
{
    using namespace test_state;
    const char* const function = "runResetParamsCoverageTest";
    TestProcessor processor = createTestProcessor();
    Loudness* loudness = processor != nullptr ? &processor->getEngine() : nullptr;
    RYX_TEST_EXPECT_AS(loudness != nullptr, "loudness != nullptr", function);
    const LoudnessHostParameters& host = processor->getHostParameters();

    // The first reset sets the baseline. The values read next are the ones a later reset has to
    // return to, whatever the processor started with.
    resetParamsOf(*loudness);
    std::vector<float> resetFloats(kPluginParamFloatCount);
    std::vector<int> resetInts(kPluginParamIntCount);
    std::vector<bool> resetBools(kPluginParamBoolCount);
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        resetFloats[static_cast<size_t>(i)] = loudness->getFloat(i);
    for (int i = 0; i < kPluginParamIntCount; ++i)
        resetInts[static_cast<size_t>(i)] = loudness->getInt(i);
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        resetBools[static_cast<size_t>(i)] = loudness->getBool(i);

    // A parameter that is not registered, or has no usable range, keeps its false flag here, and
    // the final check then expects no report for it.
    std::vector<bool> dirtyFloats(kPluginParamFloatCount), dirtyInts(kPluginParamIntCount),
        dirtyBools(kPluginParamBoolCount);
    // Ids of registered parameters that no attempt could move. They go into the failure text, so
    // the culprit can be found without a debugger.
    std::vector<std::string> undirtied;
    int dirtyCount = 0;

    for (int i = 0; i < kPluginParamFloatCount; ++i)
    {
        // Skipped parameters count neither as dirty nor as undirtied, so they cannot fail the
        // test.
        if (!processor->hasFloatParameter(i) || host.getFloatParameter(i) == nullptr)
            continue;
        const auto& range = host.getFloatParameter(i)->getNormalisableRange();
        // A range with an infinite or NaN end gives no candidates to compute, and one whose start
        // is not below its end offers no second value to move to.
        if (!std::isfinite(range.start) || !std::isfinite(range.end) || range.start >= range.end)
            continue;
        const float reset = resetFloats[static_cast<size_t>(i)];
        const float span = range.end - range.start;
        bool dirty = false;
        // The candidates are tried in order until one sticks. In a range of -60 to 0 with a reset
        // value of -60, the start is skipped as equal and the end, 0, is set. The quarter steps
        // around the reset value may leave the range; legalValue brings them back.
        for (const float candidate :
             {range.start, range.end, range.start + span * 0.5f, reset + span * 0.25f, reset - span * 0.25f})
        {
            // Two finite ends can still have a distance beyond the float range, and the reset
            // value itself need not be finite.
            if (!std::isfinite(candidate))
                continue;
            const float value = legalValue(range, candidate);
            // Written as a negated comparison so that a NaN difference is skipped as well, since a
            // comparison with NaN is false.
            if (!(std::abs(value - reset) >= dirtyMinimum))
                continue;
            loudness->setFloat(i, value, true);
            // Reads the store back, because it may hold another value than the one passed in. If
            // it still sits at the reset value, the next candidate gets its turn.
            if (std::abs(loudness->getFloat(i) - reset) >= dirtyMinimum)
            {
                dirty = true;
                // Stops at the first success and leaves the parameter changed, ready for the
                // measured reset.
                break;
            }
        }
        if (dirty)
        {
            dirtyFloats[static_cast<size_t>(i)] = true;
            ++dirtyCount;
        }
        else
            undirtied.push_back(std::string("float ") + PluginParams::getFloatParamId(i));
    }

    for (int i = 0; i < kPluginParamIntCount; ++i)
    {
        if (!processor->hasIntParameter(i) || host.getIntParameter(i) == nullptr)
            continue;
        const auto& range = host.getIntParameter(i)->getNormalisableRange();
        // The host range holds floats even for an int parameter, so its ends are converted before
        // int candidates are formed.
        const int lo = static_cast<int>(range.start);
        const int hi = std::max(lo, static_cast<int>(range.end));
        if (!(lo < hi))
            continue;
        const int reset = resetInts[static_cast<size_t>(i)];
        bool dirty = false;
        // For a range of 0 to 4 with a reset value of 0, the 0 is skipped and 4 is set. The
        // midpoint, 2, is needed only when neither end moves the value. Adding half the distance
        // to lo avoids the overflow that lo + hi could have.
        for (const int candidate : {lo, hi, lo + (hi - lo) / 2})
        {
            if (candidate == reset)
                continue;
            loudness->setInt(i, candidate, true);
            if (loudness->getInt(i) != reset)
            {
                dirty = true;
                break;
            }
        }
        if (dirty)
        {
            dirtyInts[static_cast<size_t>(i)] = true;
            ++dirtyCount;
        }
        else
            undirtied.push_back(std::string("int ") + PluginParams::getIntParamId(i));
    }

    for (int i = 0; i < kPluginParamBoolCount; ++i)
    {
        if (!processor->hasBoolParameter(i))
            continue;
        const bool reset = resetBools[static_cast<size_t>(i)];
        // A bool has only one other value, so there is a single attempt and no range to look at.
        // If the store refuses it, the parameter is listed as undirtied.
        loudness->setBool(i, !reset, true);
        if (loudness->getBool(i) != reset)
        {
            dirtyBools[static_cast<size_t>(i)] = true;
            ++dirtyCount;
        }
        else
            undirtied.push_back(std::string("bool ") + PluginParams::getBoolParamId(i));
    }

    // With nothing dirty the later checks would pass without having tested anything.
    RYX_TEST_EXPECT_AS(dirtyCount > 0, "dirtyCount > 0", function);
    // Builds one message from a head, the entry count and one indented line per entry. Two stuck
    // parameters read "could not dirty 2 registered parameter(s):" followed by their two ids.
    const auto listText =
        [](const std::string& head, const std::vector<std::string>& entries, const std::string& what)
    {
        std::string text = head + std::to_string(entries.size()) + what;
        for (const auto& entry : entries)
            text += "\n  " + entry;
        return text;
    };
    // A registered parameter that cannot be moved fails the test here, because a reset of it could
    // not be observed.
    RYX_TEST_EXPECT_AS(
        undirtied.empty(),
        listText("Reset coverage test could not dirty ", undirtied, " registered parameter(s):"), function);

    // Declared outside the block below so that it outlives its registration and its flags can be
    // read afterwards.
    ResetCoverageListener listener;
    {
        // Registered only after the dirtying. Registered earlier, it would record the test's own
        // setFloat, setInt and setBool calls, and each dirty parameter would look as if the reset
        // had reported it.
        const ScopedParamsListener registration(*loudness, listener);
        // The processor sets some values back by itself on its own timer (the gain-change
        // write-back returns to 0 dB when its gesture ends): one it already set back before the
        // listener came leaves the reset nothing to set; one it sets back from here on reaches the
        // listener like the reset's own change.
        for (int i = 0; i < kPluginParamFloatCount; ++i)
            if (dirtyFloats[static_cast<size_t>(i)] &&
                !(std::abs(loudness->getFloat(i) - resetFloats[static_cast<size_t>(i)]) >= dirtyMinimum))
                dirtyFloats[static_cast<size_t>(i)] = false;
        // Ints and bools are compared exactly; only the floats need a threshold.
        for (int i = 0; i < kPluginParamIntCount; ++i)
            if (dirtyInts[static_cast<size_t>(i)] && loudness->getInt(i) == resetInts[static_cast<size_t>(i)])
                dirtyInts[static_cast<size_t>(i)] = false;
        for (int i = 0; i < kPluginParamBoolCount; ++i)
            if (dirtyBools[static_cast<size_t>(i)] &&
                loudness->getBool(i) == resetBools[static_cast<size_t>(i)])
                dirtyBools[static_cast<size_t>(i)] = false;
        // Runs while the listener is registered. The end of the block then removes it, so the
        // flags no longer change while they are evaluated.
        resetParamsOf(*loudness);
    }

    // Only dirty parameters are examined, since one already at its reset value has no change to
    // report. A report for a parameter that was not dirty is ignored.
    std::vector<std::string> missed;
    for (int i = 0; i < kPluginParamFloatCount; ++i)
        if (dirtyFloats[static_cast<size_t>(i)] && !listener.floats[static_cast<size_t>(i)])
            missed.push_back(std::string("float ") + PluginParams::getFloatParamId(i));
    for (int i = 0; i < kPluginParamIntCount; ++i)
        if (dirtyInts[static_cast<size_t>(i)] && !listener.ints[static_cast<size_t>(i)])
            missed.push_back(std::string("int ") + PluginParams::getIntParamId(i));
    for (int i = 0; i < kPluginParamBoolCount; ++i)
        if (dirtyBools[static_cast<size_t>(i)] && !listener.bools[static_cast<size_t>(i)])
            missed.push_back(std::string("bool ") + PluginParams::getBoolParamId(i));
    // The verdict rests on the change notifications, not on the values left after the reset.
    RYX_TEST_EXPECT_AS(missed.empty(),
                       listText("resetParams did not set ", missed, " dirty registered parameter(s):"),
                       function);
}

//==================================================================================================
void LoudnessTest::runAudioProcessorStateTest()
{
    using namespace test_state;
    const char* const function = "runAudioProcessorStateTest";

    {
        TestProcessor p0 = createTestProcessor();
        // Read before any side-chain mode is set, so the loop compares against the untouched bus
        // layout.
        const int mainInputChannelCount = p0->getMainBusNumInputChannels();
        RYX_TEST_EXPECT_AS(mainInputChannelCount == 2, "mainInputChannelCount == 2", function);
        // Switching the side-chain mode must leave the main input bus at two channels. The mode
        // and both counts go into the failure text, because one check serves five modes.
        for (int mode = 1; mode <= 5; ++mode)
        {
            p0->getEngine().setInt(PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2, mode);
            const int inputChannelCount = p0->getMainBusNumInputChannels();
            RYX_TEST_EXPECT_AS(inputChannelCount == mainInputChannelCount,
                               std::string("inputChannelCount == mainInputChannelCount") +
                                   " (sidechainMode: " + LoudnessParams::getSidechainModeText(mode) +
                                   ", inputChannelCount: " + std::to_string(inputChannelCount) +
                                   ", mainInputChannelCount: " + std::to_string(mainInputChannelCount) + ")",
                               function);
        }
    }

    TestProcessor p1 = createTestProcessor();
    Loudness* currentLoudness = &p1->getEngine();
    // Taken before this processor is changed in any way. The restore rounds at the end return to
    // it again and again.
    const juce::MemoryBlock initialState = stateOf(*p1);
    const bool hasProbeParams = hasProbes(*p1);
    RYX_TEST_EXPECT_AS(hasProbeParams, "hasProbeParams", function);

    // Both variables are filled through references. The upper bound starts at 0, so a call that
    // wrote nothing would fail the check against 4.
    int intRangeMin = 0, intRangeMax = 0;
    RYX_TEST_EXPECT_AS(currentLoudness->getIntRange(probeIntParam, intRangeMin, intRangeMax),
                       "currentLoudness->getIntRange(probeIntParam, intRangeMin, intRangeMax)", function);
    RYX_TEST_EXPECT_AS(intRangeMin == 0, "intRangeMin == 0", function);
    RYX_TEST_EXPECT_AS(intRangeMax == LAYOUT_SOURCE_MODE_COUNT - 1,
                       "intRangeMax == LAYOUT_SOURCE_MODE_COUNT - 1", function);
    const int probeIntInitial = currentLoudness->getInt(probeIntParam);
    // Far outside on purpose: 4 + 1000 must be stored as 4, and further down 0 - 1000 as 0. The
    // write is limited, not refused, which the second case shows because the value has to move
    // from 4 to 0.
    currentLoudness->setInt(probeIntParam, intRangeMax + 1000);
    RYX_TEST_EXPECT_AS(currentLoudness->getInt(probeIntParam) == intRangeMax,
                       "currentLoudness->getInt(probeIntParam) == intRangeMax", function);
    currentLoudness->setInt(probeIntParam, intRangeMin - 1000);
    RYX_TEST_EXPECT_AS(currentLoudness->getInt(probeIntParam) == intRangeMin,
                       "currentLoudness->getInt(probeIntParam) == intRangeMin", function);

    // Both start as the opposite of what is expected, so a call that left them untouched would
    // fail.
    bool boolRangeMin = true, boolRangeMax = false;
    RYX_TEST_EXPECT_AS(currentLoudness->getBoolRange(probeBoolParam, boolRangeMin, boolRangeMax),
                       "currentLoudness->getBoolRange(probeBoolParam, boolRangeMin, boolRangeMax)", function);
    RYX_TEST_EXPECT_AS(boolRangeMin == false, "boolRangeMin == false", function);
    RYX_TEST_EXPECT_AS(boolRangeMax == true, "boolRangeMax == true", function);
    const bool probeBoolInitial = currentLoudness->getBool(probeBoolParam);
    // With true as the lower bound, true is the only legal value, so the false written next has to
    // read back as true.
    currentLoudness->setBoolRange(probeBoolParam, true);
    currentLoudness->setBool(probeBoolParam, false);
    RYX_TEST_EXPECT_AS(currentLoudness->getBool(probeBoolParam) == true,
                       "currentLoudness->getBool(probeBoolParam) == true", function);
    // Opens the range again before the slots are filled. Still pinned, the false asked for in
    // slots 0 and 2 would read back as true, and the slots would no longer differ in their bool.
    currentLoudness->setBoolRange(probeBoolParam, false);

    const float probeFloatInitial = currentLoudness->getFloat(probeFloatParam);
    // The initialiser also writes the probes, so the values for slot 0 are live when it is stored
    // below. The other two entries are placeholders, replaced in slots before their slot is
    // stored.
    const std::array<ProbeValues, 3> expected{setProbeValues(*p1, {0.15f, 1, false}), ProbeValues{},
                                              ProbeValues{}};
    std::array<ProbeValues, 3> slots = expected;
    runOnMessageThread([&] { p1->storeSlot(0); });
    // Each slot is filled in the same order: write the probes, keep what reads back, then store.
    // The slots get different floats and ints, so a recall of the wrong slot shows.
    slots[1] = setProbeValues(*p1, {0.25f, 2, true});
    runOnMessageThread([&] { p1->storeSlot(1); });
    slots[2] = setProbeValues(*p1, {0.75f, 3, false});
    // Slot 2 is stored before it becomes active, so the switch finds it already filled.
    runOnMessageThread(
        [&]
        {
            p1->storeSlot(2);
            p1->setActiveState(SLOT_C);
        });
    // Used twice: restored directly into a second processor and compared byte for byte with what
    // the state file returns.
    const juce::MemoryBlock persistedState = stateOf(*p1);

    // A new processor has never seen the probe values, so what the recalls bring back can only
    // come from the restored state.
    TestProcessor p2 = createTestProcessor();
    const bool hasReloadedProbeParams = hasProbes(*p2);
    RYX_TEST_EXPECT_AS(hasReloadedProbeParams, "hasReloadedProbeParams", function);
    LoudnessAudioProcessor& reloadedProcessor = *p2;
    restoreState(reloadedProcessor, persistedState);
    // Checked before the recalls below start to work with the slots.
    RYX_TEST_EXPECT_AS(reloadedProcessor.getActiveState() == SLOT_C,
                       "reloadedProcessor.getActiveState() == SLOT_C", function);
    // The first round sets 0.91, 4 and true, recalls slot 0 and expects 0.15, 1 and false, or
    // whatever the store made of these when the slot was filled.
    disturbAndRecall(reloadedProcessor, {{{0.91f, 4, true}, {0.92f, 0, false}, {0.93f, 1, true}}}, slots);

    // The name is chosen so that it does not exist yet, which keeps the test from overwriting a
    // file already in the temporary folder.
    const juce::File presetFile = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                      .getNonexistentChildFile("ryx-audioprocessor-state", ".preset", true);
    RYX_TEST_EXPECT_AS(PluginStateFile::saveProcessorState(*p1, presetFile).wasOk(),
                       "PluginStateFile::saveProcessorState(processor, presetFile).wasOk()", function);
    juce::MemoryBlock filePersistedState;
    const juce::Result readPresetResult = PluginStateFile::readStateFile(presetFile, filePersistedState);
    RYX_TEST_EXPECT_AS(readPresetResult.wasOk(), "readPresetResult.wasOk()", function);
    // Byte equality holds only while the first processor stays untouched between taking its state
    // and saving the file, so no parameter change may be added in between.
    RYX_TEST_EXPECT_AS(filePersistedState == persistedState, "filePersistedState == persistedState",
                       function);

    TestProcessor p3 = createTestProcessor();
    LoudnessAudioProcessor& fileReloadedProcessor = *p3;
    RYX_TEST_EXPECT_AS(hasProbes(fileReloadedProcessor), "hasFileReloadedProbeParams", function);
    // juce::Result has no public default constructor, so it starts as ok and the lambda replaces
    // it with the outcome of the load.
    juce::Result loaded = juce::Result::ok();
    runOnMessageThread([&]
                       { loaded = PluginStateFile::loadProcessorState(fileReloadedProcessor, presetFile); });
    RYX_TEST_EXPECT_AS(loaded.wasOk(),
                       "PluginStateFile::loadProcessorState(fileReloadedProcessor, presetFile).wasOk()",
                       function);
    RYX_TEST_EXPECT_AS(fileReloadedProcessor.getActiveState() == SLOT_C,
                       "fileReloadedProcessor.getActiveState() == SLOT_C", function);
    disturbAndRecall(fileReloadedProcessor, {{{0.61f, 4, true}, {0.62f, 0, false}, {0.63f, 1, true}}}, slots);
    // Removed only after the read and the load, which both need the file.
    presetFile.deleteFile();

    const LoudnessHostParameters& host = p1->getHostParameters();
    const int transientMeterFloatParam = PLUGIN_PARAM_FLOAT_GAIN_REDUCTION;
    if (p1->hasFloatParameter(transientMeterFloatParam))
    {
        const juce::AudioProcessorParameter& transientMeterParameter =
            *host.getFloatParameter(transientMeterFloatParam);
        // A meter value is output only: the host may show it but must not automate it. The
        // gain-change value further down is the opposite case, transient yet automatable.
        RYX_TEST_EXPECT_AS(!transientMeterParameter.isAutomatable(),
                           "!transientMeterParameter.isAutomatable()", function);
        RYX_TEST_EXPECT_AS(LoudnessParams::isMeterCategory(transientMeterParameter.getCategory()),
                           "LoudnessParams::isMeterCategory(transientMeterParameter.getCategory())",
                           function);
        RYX_TEST_EXPECT_AS(currentLoudness->isTransientParamFloat(transientMeterFloatParam),
                           "currentLoudness->isTransientParamFloat(transientMeterFloatParam)", function);
        // The slot is stored with 12 live and recalled with -9 live. Had the slot kept the value,
        // the recall would bring 12 back; reading -9 shows that it left the value alone.
        currentLoudness->setFloat(transientMeterFloatParam, 12.0f);
        runOnMessageThread([&] { p1->storeSlot(0); });
        currentLoudness->setFloat(transientMeterFloatParam, -9.0f);
        runOnMessageThread([&] { p1->recallSlot(0); });
        RYX_TEST_EXPECT_AS(
            std::abs(currentLoudness->getFloat(transientMeterFloatParam) - (-9.0f)) < LOUDNESS_INC,
            "std::abs(currentLoudness->getFloat(transientMeterFloatParam) - (-9.0f)) < LOUDNESS_INC",
            function);
        // Taken while the value is -9, so a new processor that reads 0 after the restore shows
        // that the state did not carry it.
        const juce::MemoryBlock state = stateOf(*p1);
        TestProcessor p4 = createTestProcessor();
        LoudnessAudioProcessor& transientReloadedProcessor = *p4;
        RYX_TEST_EXPECT_AS(transientReloadedProcessor.hasFloatParameter(transientMeterFloatParam),
                           "transientReloadedProcessor.hasFloatParameter(transientMeterFloatParam)",
                           function);
        restoreState(transientReloadedProcessor, state);
        RYX_TEST_EXPECT_AS(std::abs(transientReloadedProcessor.getEngine().getFloat(
                               transientMeterFloatParam)) < LOUDNESS_INC,
                           "std::abs(transientReloadedProcessor.getLoudness()->getFloat("
                           "transientMeterFloatParam)) < LOUDNESS_INC",
                           function);
    }

    const int transientOutputFloatParam = PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE;
    const int transientOutputModeIntParam = PLUGIN_PARAM_INT_GAIN_CHANGE_WRITE_MODE;
    // Read before the checks change it, so that the mode can be put back ahead of the restore
    // rounds.
    const int gainChangeWriteModeInitial = currentLoudness->getInt(transientOutputModeIntParam);
    if (p1->hasFloatParameter(transientOutputFloatParam) && p1->hasIntParameter(transientOutputModeIntParam))
    {
        const juce::AudioProcessorParameter& transientOutputParameter =
            *host.getFloatParameter(transientOutputFloatParam);
        RYX_TEST_EXPECT_AS(transientOutputParameter.isAutomatable(),
                           "transientOutputParameter.isAutomatable()", function);
        RYX_TEST_EXPECT_AS(!LoudnessParams::isMeterCategory(transientOutputParameter.getCategory()),
                           "!LoudnessParams::isMeterCategory(transientOutputParameter.getCategory())",
                           function);
        RYX_TEST_EXPECT_AS(currentLoudness->isTransientParamFloat(transientOutputFloatParam),
                           "currentLoudness->isTransientParamFloat(transientOutputFloatParam)", function);
        // The mode belongs to slot and state while the value does not, so the two are changed
        // together and must part ways on recall.
        currentLoudness->setInt(transientOutputModeIntParam, GAIN_CHANGE_WRITE_MODE_COMPATIBILITY);
        currentLoudness->setFloat(transientOutputFloatParam, 12.0f);
        runOnMessageThread([&] { p1->storeSlot(0); });
        // Both now differ from the time of the store. After the recall the value must read 0,
        // neither the stored 12 nor the -9 from just before, while the mode must return from 0 to
        // 2.
        currentLoudness->setFloat(transientOutputFloatParam, -9.0f);
        currentLoudness->setInt(transientOutputModeIntParam, 0);
        runOnMessageThread([&] { p1->recallSlot(0); });
        RYX_TEST_EXPECT_AS(std::abs(currentLoudness->getFloat(transientOutputFloatParam)) < LOUDNESS_INC,
                           "std::abs(currentLoudness->getFloat(transientOutputFloatParam)) < LOUDNESS_INC",
                           function);
        RYX_TEST_EXPECT_AS(
            currentLoudness->getInt(transientOutputModeIntParam) == GAIN_CHANGE_WRITE_MODE_COMPATIBILITY,
            "currentLoudness->getInt(transientOutputModeIntParam) == GAIN_CHANGE_WRITE_MODE_COMPATIBILITY",
            function);
        // The same split is checked for the whole state: in a new processor the mode arrives as 2
        // and the value stays at 0.
        const juce::MemoryBlock state = stateOf(*p1);
        TestProcessor p4 = createTestProcessor();
        LoudnessAudioProcessor& transientReloadedProcessor = *p4;
        RYX_TEST_EXPECT_AS(transientReloadedProcessor.hasFloatParameter(transientOutputFloatParam),
                           "transientReloadedProcessor.hasFloatParameter(transientOutputFloatParam)",
                           function);
        RYX_TEST_EXPECT_AS(transientReloadedProcessor.hasIntParameter(transientOutputModeIntParam),
                           "transientReloadedProcessor.hasIntParameter(transientOutputModeIntParam)",
                           function);
        restoreState(transientReloadedProcessor, state);
        RYX_TEST_EXPECT_AS(std::abs(transientReloadedProcessor.getEngine().getFloat(
                               transientOutputFloatParam)) < LOUDNESS_INC,
                           "std::abs(transientReloadedProcessor.getLoudness()->getFloat("
                           "transientOutputFloatParam)) < LOUDNESS_INC",
                           function);
        RYX_TEST_EXPECT_AS(transientReloadedProcessor.getEngine().getInt(transientOutputModeIntParam) ==
                               GAIN_CHANGE_WRITE_MODE_COMPATIBILITY,
                           "transientReloadedProcessor.getLoudness()->getInt(transientOutputModeIntParam) == "
                           "GAIN_CHANGE_WRITE_MODE_COMPATIBILITY",
                           function);
    }
    p3.reset();
    p2.reset();

    // The probes and the write-back mode are published automatable parameters: put them back
    // before the state-restore rounds, which compare with the values before each change.
    currentLoudness->setFloat(probeFloatParam, probeFloatInitial);
    currentLoudness->setInt(probeIntParam, probeIntInitial);
    currentLoudness->setBool(probeBoolParam, probeBoolInitial);
    currentLoudness->setInt(transientOutputModeIntParam, gainChangeWriteModeInitial);
    restoreState(*p1, initialState);

    // The fixed seed makes each run draw the same values, so a failure can be repeated.
    juce::Random random(0);
    const juce::AudioProcessorParameter* bypass = p1->getBypassParameter();
    // Left out of the rounds because it is transient: a restored state does not carry it, so it
    // could not be brought back that way. If it is null it excludes nothing more, as null entries
    // are skipped anyway.
    const juce::AudioProcessorParameter* writeBack = host.getFloatParameter(transientOutputFloatParam);
    // In the host's normalised units, so a tenth of the full range. A drawn value close to the old
    // one, such as 0.55 against 0.5, cannot reveal a failed restore; the ten rounds give each
    // parameter further draws.
    constexpr float toleratedDiff = 0.1f;
    for (int round = 0; round < 10; ++round)
    {
        std::vector<juce::AudioProcessorParameter*> automatable;
        for (juce::AudioProcessorParameter* parameter : p1->getParameters())
            if (parameter != nullptr && parameter->isAutomatable() && parameter != bypass &&
                parameter != writeBack)
                automatable.push_back(parameter);
        for (juce::AudioProcessorParameter* parameter : automatable)
        {
            // Read just before the change, when the previous restore has already run, so each
            // parameter is compared with its own latest value.
            const float before = parameter->getValue();
            const float next = random.nextFloat();
            runOnMessageThread([&] { parameter->setValueNotifyingHost(next); });
            // The whole state is restored after each single change, so a difference points to one
            // parameter and does not carry over to the next.
            restoreState(*p1, initialState);
            const float diff = std::abs(parameter->getValue() - before);
            RYX_TEST_EXPECT_AS(diff < toleratedDiff, "diff < toleratedDiff", function);
        }
    }
}
} // namespace ryx
