/*
 * Turns parameter changes into their consequences for the engine. Each of the three handlers drops
 * transient changes, marks the display context and the meter settings where the index sets say so,
 * then dispatches on the index: to a new prepare, a history reset, a snapshot request or a write
 * to a dependent parameter. The helpers take the DSP, history and snapshot mutexes themselves, so
 * a handler must be called with none of them held. The rest resets parameters, rebuilds meters and
 * picks the analysis mode.
 */
#include <ryx_loudness/engine/Loudness.h>

#include <ryx_loudness/framework/PluginRunMode.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace ryx
{
namespace
{
/** Index sets written as inclusive ranges. */
struct IndexSet
{
    // The list only refers to its array, so a set has to be brace-initialised as a namespace-scope
    // object, as below; a copy of a shorter-lived set would dangle.
    std::initializer_list<std::pair<int, int>> ranges;

    bool contains(int index) const noexcept
    {
        return std::any_of(ranges.begin(), ranges.end(),
                           [index](const auto& r) { return index >= r.first && index <= r.second; });
    }
};

// Parameters whose edit the display shows as the parameter context.
const IndexSet floatTouchSet{
    {{29, 37}, {84, 87}, {97, 98}, {106, 109}, {122, 133}, {151, 151}, {153, 159}, {162, 189}}};
const IndexSet intTouchSet{{{50, 52}, {54, 63}}};
const IndexSet boolTouchSet{{{67, 80}}};

// Parameters the block processing reads into its meter settings.
const IndexSet floatMeterSet{{{96, 96}, {103, 105}, {154, 160}, {196, 196}}};
const IndexSet intMeterSet{{{14, 15}, {24, 24}, {37, 39}, {50, 52}, {68, 68}, {70, 70}}};
const IndexSet boolMeterSet{{{36, 36}, {67, 69}, {84, 84}}};

constexpr int kContextFloat = 1;
constexpr int kContextInt = 2;
constexpr int kContextBool = 3;

// Maps 0 to 3 onto 1 to 4, so 3 gives 4; a value outside that range, such as 7 or -1, falls back
// to 1.
int timingModeFromV2(int value) noexcept
{
    return value >= 0 && value <= 3 ? value + 1 : 1;
}

int historyUnitsFromV1(int value) noexcept
{
    switch (value)
    {
        case 1:
            return 1;
        case 2:
            return 3;
        default:
            return 0;
    }
}

/** The limiter compensation rule, compiled only where the engine has the feature. */
template <class Engine> void runCompensationRule(Engine& engine, bool learnChanged)
{
    // The test has to sit in a template: only there is the untaken branch left uninstantiated. The
    // engine is passed both as the feature and as the parameter store the feature works on.
    if constexpr (pluginHasFeature<Engine, LoudnessLimiterCompensationFeature>)
    {
        auto& feature = static_cast<LoudnessLimiterCompensationFeature&>(engine);
        if (learnChanged)
            feature.compensationLearnChanged(engine);
        else
            feature.compensationModeChanged(engine);
    }
    else
        (void)engine, (void)learnChanged;
}

// The result skips 1: 1 becomes 2, 2 becomes 3, and any other value becomes 0.
int lowLevelTypeFromV1(int value) noexcept
{
    switch (value)
    {
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 0;
    }
}
} // namespace

//==================================================================================================
void Loudness::floatParameterChanged(int index, float /*oldValue*/, float newValue, bool transient)
{
    if (transient)
        return;
    if (floatTouchSet.contains(index))
        setParamContext(kContextFloat, index);
    if (floatMeterSet.contains(index))
        raiseMeterSettingsChanged();

    // An index taken by this chain never gets to the switch at its end, so a new case there must
    // lie outside these ranges and the colour range.
    if ((index >= 0 && index <= 7) || (index >= 134 && index <= 137))
        reprepare(false);
    else if (index >= 12 && index <= 16)
        historyReset(false, false);
    else if (index == 142)
    {
        // The DSP mutex comes before the history mutex, the same order as in copyContourCurves;
        // the reverse order could deadlock. historyReset is not used here because it would lock
        // the history mutex a second time.
        const std::lock_guard<std::mutex> dspLock(dspMutex);
        const std::lock_guard<std::mutex> historyLock(historyMutex);
        history.reset(true, true);
    }
    else if (index == 106 || index == 107)
        setDistributionRange(index == 106 ? newValue : getFloat(106),
                             index == 107 ? newValue : getFloat(107));
    else if (index == 108 || index == 109)
        setDistributionLoudness(index == 108 ? newValue : getFloat(108),
                                index == 109 ? newValue : getFloat(109));
    else if (index >= LoudnessLookAndFeelManager::firstColourParam &&
             index <= LoudnessLookAndFeelManager::lastColourParam)
        getLookAndFeelManager().themeColourChanged(*this, index, newValue);
    else
    {
        switch (index)
        {
            case 21:
                // A hundredfold copy: 0.25 in 21 gives 25 in 22. Cases 27, 44 and 48 do the same.
                setFloat(22, newValue * 100.0f);
                break;
            case 27:
                setFloat(28, newValue * 100.0f);
                break;
            case 44:
                setFloat(45, newValue * 100.0f);
                break;
            case 48:
                setFloat(49, newValue * 100.0f);
                break;
            case 38:
                setFloat(39, newValue);
                break;
            case 72:
                setFloat(73, newValue);
                break;
            case 74:
                setFloat(75, newValue);
                break;
            case 76:
            case 77:
                // 76 and 77 share this target, so the later edit wins.
                setFloat(78, newValue);
                break;
            case 101:
                if constexpr (RyxProduct::kind == ProductKind::gain)
                    setFloat(80, newValue);
                break;
            case 102:
                if constexpr (RyxProduct::kind == ProductKind::gain)
                    setFloat(79, newValue);
                break;
            case 147:
                setFloat(148, newValue);
                break;
            case 146:
                calibrationRule();
                break;
            default:
                break;
        }
    }
}

void Loudness::intParameterChanged(int index, int /*oldValue*/, int newValue, bool transient)
{
    if (transient)
        return;
    if (intTouchSet.contains(index))
        setParamContext(kContextInt, index);
    if (intMeterSet.contains(index))
        raiseMeterSettingsChanged();

    switch (index)
    {
        case 0:
        case 1:
        case 28:
            reprepare(false);
            break;
        case 41:
            reprepare(true);
            break;
        case 67:
            reprepare(false);
            invalidateSnapshots();
            break;
        case 10:
            invalidateSnapshots();
            break;
        case 65:
            setInt(67, timingModeFromV1(newValue));
            // Bool 39 is on for values 4 to 7 and off otherwise, so 5 switches it on and 3
            // switches it off.
            setBool(39, newValue >= 4 && newValue <= 7);
            break;
        case 66:
            setInt(67, timingModeFromV2(newValue));
            break;
        case 2:
            setInt(3, historyUnitsFromV1(newValue));
            break;
        case 3:
            historyReset(false, false);
            break;
        case 31:
        case 32:
            historyReset(true, true);
            break;
        case 9:
            setInt(10, newValue);
            break;
        case 14:
            setInt(15, newValue);
            break;
        case 7:
            setInt(8, newValue);
            break;
        case 69:
            setInt(33, newValue);
            break;
        case 38:
            // Leaves a gap at 1: 0 stays 0, 1 becomes 2 and 2 becomes 3.
            setInt(39, newValue == 0 ? 0 : newValue + 1);
            break;
        case 42:
            setInt(43, newValue);
            break;
        case 43:
            calibrationRule();
            break;
        case 44:
            setInt(45, newValue);
            break;
        case 48:
            setInt(49, newValue);
            break;
        case 18:
        case 19:
            setInt(20, lowLevelTypeFromV1(newValue));
            break;
        case 70:
            compensationRule(false);
            break;
        default:
            break;
    }
}

void Loudness::boolParameterChanged(int index, bool /*oldValue*/, bool newValue, bool transient)
{
    if (transient)
        return;
    if (boolTouchSet.contains(index))
        setParamContext(kContextBool, index);
    if (boolMeterSet.contains(index))
        raiseMeterSettingsChanged();

    switch (index)
    {
        case 2:
        case 59:
            reprepare(true);
            break;
        case 39:
            reprepare(false);
            break;
        case 4:
            historyReset(true, true);
            break;
        case 40:
            invalidateSnapshots();
            break;
        case 7:
            getLookAndFeelManager().updateColours(newValue);
            notifyStateChanged();
            break;
        case 22:
        case 23:
        case 24:
        {
            // Rows for bools 22, 23 and 24 in turn; row 1 is left out, so bool 23 addresses row 2.
            // A further case in this group needs an entry here.
            static constexpr int rows[] = {0, 2, 3};
            const std::lock_guard<std::mutex> lock(snapshotMutex);
            snapshots.requestCapture(rows[index - 22], newValue);
            break;
        }
        case 61:
            // Inverted: on writes 0 and off writes 2. Int 44 writes the same target.
            setInt(45, newValue ? 0 : 2);
            break;
        case 84:
            compensationRule(true);
            break;
        default:
            break;
    }
}

//==================================================================================================
void Loudness::calibrationRule()
{
    if constexpr (isLimiter)
        return;
    const int signal = getInt(43);
    // With bool 64 on and signal 3 or 4, float 143 becomes 65 minus float 146, so 83 gives -18. In
    // other cases it keeps its value.
    if (getBool(64) && (signal == 3 || signal == 4))
        setFloat(143, 65.0f - getFloat(146));
}

void Loudness::compensationRule(bool learnChanged)
{
    runCompensationRule(*this, learnChanged);
}

void Loudness::historyReset(bool reallocate, bool clear)
{
    const std::lock_guard<std::mutex> lock(historyMutex);
    history.reset(reallocate, clear);
}

// Keeps both forms of the range in step: minimum -30 and maximum -10 also store centre -20 and
// width 20. Int 10 chooses the window type to write; 13 writes them all and 12 none.
void Loudness::setDistributionRange(float minimum, float maximum)
{
    const int t = getInt(10);
    if (t == 12)
        return;
    auto& range = getRanges(2);
    auto& centre = getRanges(3);
    for (size_t channel = 0; channel < range.size() && channel < centre.size(); ++channel)
        for (int type = 0; type < numWindowTypes; ++type)
            if (t == 13 || t == type)
            {
                range[channel][static_cast<size_t>(type)] = {minimum, maximum};
                centre[channel][static_cast<size_t>(type)] = {(minimum + maximum) * 0.5f, maximum - minimum};
            }
}

// The converse of setDistributionRange, with the same choice of window types: loudness -23 and
// width 10 also store the range -28 to -18.
void Loudness::setDistributionLoudness(float loudness, float rangeWidth)
{
    const int t = getInt(10);
    if (t == 12)
        return;
    auto& range = getRanges(2);
    auto& centre = getRanges(3);
    for (size_t channel = 0; channel < range.size() && channel < centre.size(); ++channel)
        for (int type = 0; type < numWindowTypes; ++type)
            if (t == 13 || t == type)
            {
                centre[channel][static_cast<size_t>(type)] = {loudness, rangeWidth};
                range[channel][static_cast<size_t>(type)] = {loudness - rangeWidth * 0.5f,
                                                             loudness + rangeWidth * 0.5f};
            }
}

// The history is reset only below OPTIMIZATION_ANALYZED; from that state on it is kept. The inner
// scope frees the snapshot mutex before historyReset takes the history mutex, so the two are never
// held together here.
void Loudness::invalidateSnapshots()
{
    {
        const std::lock_guard<std::mutex> lock(snapshotMutex);
        for (int row = 0; row < LoudnessSnapshots::numRows; ++row)
            snapshots.requestCapture(row, false);
    }
    if (getOptimizationState() < OPTIMIZATION_ANALYZED)
        historyReset(true, true);
}

//==================================================================================================
void Loudness::resetParams(bool general, bool blockSize, bool transient, const PluginParamVeto& veto)
{
    // The guard lasts until after the second notification, so the whole reset, listeners included,
    // runs under it.
    const SuspendGuard guard(*this);
    listeners.call([=](LoudnessListener& l) { l.parametersAboutToReset(general, blockSize, transient); });
    resetAnalysis();
    LoudnessParams::resetParams(general, blockSize, transient, veto);
    constexpr int kBoolKind = 2;
    constexpr int kRangeAuto = 5;
    // An empty veto is tested first and forbids nothing. A general reset then turns the manual
    // range off unless the veto claims kind 2, index 5.
    if (general && !(veto && veto(kBoolKind, kRangeAuto)))
        setManualRange(false);
    listeners.call([=](LoudnessListener& l) { l.parametersReset(general, blockSize, transient); });
}

void Loudness::reprepare(bool force)
{
    // Takes over the pending tempo before locking. The prepare then repeats with the channel
    // counts and sample rate already in use, so the format stays as it was.
    setBpm(getPendingBpm());
    DspLock lock(dspMutex);
    prepareLocked(lock, dsp.preparedInputChannels, dsp.preparedOutputChannels, getSampleRate(), force);
}

void Loudness::arrangementsChanged()
{
    const std::lock_guard<std::mutex> lock(dspMutex);
    if (getSampleRate() > 0.0f && dsp.preparedInputChannels >= 1)
    {
        rebuildMeters(dsp);
        if constexpr (!isLimiter)
            rebuildContours(dsp, dsp.preparedInputChannels, getSampleRate());
    }
}

//==================================================================================================
void Loudness::syncLinkedLimiterCeilings()
{
    static constexpr int order[] = {5, 1, 0,
                                    2, 4, 3}; // Integrated, Short-term, Momentary, RMS, Peak, True Peak
    // Only linked algorithms are written, from threshold to ceiling; an unlinked ceiling is left
    // alone here. The writes follow the table, not the numeric order.
    for (const int algorithm : order)
        if (getBool(getThresholdLinkParam(algorithm)))
            setFloat(getLimiterCeilingParam(algorithm), getFloat(getLimiterThresholdParam(algorithm)));
}

// The first match wins: the test flag gives 0 whatever else holds, playing gives 1 while analysing
// and 2 from OPTIMIZATION_OPTIMIZED on, and test mode gives 3 unless the block index is -1. When
// stopped, the optimisation state has no influence.
int Loudness::getAnalysisMode(std::int64_t blockIndex) const
{
    if (testFlag.load())
        return 0;
    const int optimization = getOptimizationState();
    const bool playing = isPlaying();
    if (optimization == OPTIMIZATION_ANALYZING && playing)
        return 1;
    if (optimization >= OPTIMIZATION_OPTIMIZED && playing)
        return 2;
    if (isTestMode() && blockIndex != -1)
        return 3;
    return 0;
}
} // namespace ryx
