/*
 * Turns a parameter change into its side effects: preparing the DSP state again, resetting the
 * history, requesting snapshot captures, telling the display, or writing an older parameter form
 * into its newer one. The float, int and bool handlers drop transient edits, except for the
 * calibration lookup, then test the index against the touch and meter sets and finally dispatch on
 * it to the rule methods further down. DSP state, history and snapshots have a mutex of their own;
 * the one place that holds two takes dspMutex before historyMutex. The rest handles whole resets,
 * changed channel arrangements, linked limiter ceilings and the choice of analysis mode.
 */
#include <ryx_loudness/engine/Loudness.h>

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/framework/PluginParamsEnums.h>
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
    // The list is only a view of its pairs. The sets below are brace-initialised in place, which
    // keeps the pairs alive as long as the set; a set built from such a list and returned from a
    // function would dangle.
    std::initializer_list<std::pair<int, int>> ranges;

    // Membership follows the numeric order of the parameter enums: an entry inserted between the
    // two ends of a range joins the set without any edit here, and a pair whose first end is the
    // larger one matches nothing.
    bool contains(int index) const noexcept
    {
        return std::any_of(ranges.begin(), ranges.end(),
                           [index](const auto& r) { return index >= r.first && index <= r.second; });
    }
};

// Parameters whose edit the display shows as the parameter context.
const IndexSet floatTouchSet{
    {{PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS, PLUGIN_PARAM_FLOAT_KNEE},
     {PLUGIN_PARAM_FLOAT_THRESHOLD_LUFS, PLUGIN_PARAM_FLOAT_RATIO_EXPAND},
     {PLUGIN_PARAM_FLOAT_SOURCE_MIN_PERCENTILE, PLUGIN_PARAM_FLOAT_SOURCE_MAX_PERCENTILE},
     {PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN, PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE},
     {PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_MOMENTARY, PLUGIN_PARAM_FLOAT_LIMITER_CEILING_INTEGRATED},
     {PLUGIN_PARAM_FLOAT_LOW_LEVEL_KNEE, PLUGIN_PARAM_FLOAT_LOW_LEVEL_KNEE},
     {PLUGIN_PARAM_FLOAT_SIDECHAIN_KNEE, PLUGIN_PARAM_FLOAT_DETECTOR_EQ_TRIM},
     {PLUGIN_PARAM_FLOAT_EQ_UTIL_LP_FREQ, PLUGIN_PARAM_FLOAT_EQ_BAND8_Q}}};
const IndexSet intTouchSet{
    {{PLUGIN_PARAM_INT_DETECTOR_EQ_LOW_PASS_SLOPE, PLUGIN_PARAM_INT_DETECTOR_EQ_HIGH_PASS_SLOPE},
     {PLUGIN_PARAM_INT_EQ_UTIL_LP_SLOPE, PLUGIN_PARAM_INT_EQ_BAND8_TYPE}}};
// A single range from the detector EQ low-pass switch to the band 8 switch, so whatever the enum
// places between the two belongs to it as well.
const IndexSet boolTouchSet{
    {{PLUGIN_PARAM_BOOL_DETECTOR_EQ_LOW_PASS_ENABLED, PLUGIN_PARAM_BOOL_EQ_BAND8_ENABLED}}};

// Parameters the block processing reads into its meter settings.
const IndexSet floatMeterSet{
    {{PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD, PLUGIN_PARAM_FLOAT_ADAPTIVE_THRESHOLD},
     {PLUGIN_PARAM_FLOAT_RMS_WINDOW_MS, PLUGIN_PARAM_FLOAT_SHORT_TERM_WINDOW_MS},
     {PLUGIN_PARAM_FLOAT_DETECTOR_EQ_LOW_PASS_FREQ, PLUGIN_PARAM_FLOAT_DETECTOR_EQ_MIX},
     {PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB, PLUGIN_PARAM_FLOAT_COMPENSATION_GAIN_DELTA_DB}}};
// A parameter may be in a touch set and a meter set at once. The detector EQ slopes are in both
// int sets, so one edit sets the parameter context and also raises the meter settings.
const IndexSet intMeterSet{
    {{PLUGIN_PARAM_INT_METER_TYPE, PLUGIN_PARAM_INT_METER_TYPE_V2},
     {PLUGIN_PARAM_INT_ADAPTIVE_TYPE, PLUGIN_PARAM_INT_ADAPTIVE_TYPE},
     {PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2},
     {PLUGIN_PARAM_INT_DETECTOR_EQ_LOW_PASS_SLOPE, PLUGIN_PARAM_INT_DETECTOR_EQ_HIGH_PASS_SLOPE},
     {PLUGIN_PARAM_INT_GUARD_MODE, PLUGIN_PARAM_INT_GUARD_MODE},
     {PLUGIN_PARAM_INT_COMPENSATION_MODE, PLUGIN_PARAM_INT_COMPENSATION_MODE}}};
const IndexSet boolMeterSet{
    {{PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES, PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES},
     {PLUGIN_PARAM_BOOL_DETECTOR_EQ_LOW_PASS_ENABLED, PLUGIN_PARAM_BOOL_DETECTOR_EQ_HIGH_PASS_ENABLED},
     {PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, PLUGIN_PARAM_BOOL_COMPENSATION_LEARN}}};

// Parameter-context kinds of the display.
constexpr int kContextFloat = 1;
constexpr int kContextInt = 2;
constexpr int kContextBool = 3;

int timingModeFromV2(int value) noexcept
{
    // The V3 values start one higher: 0 to 3 become 1 to 4, so 2 gives 3. Anything out of range,
    // such as -1 or 7, falls back to 1.
    return value >= 0 && value <= 3 ? value + 1 : 1;
}

int historyUnitsFromV1(int value) noexcept
{
    // The numbering has a gap: 1 stays 1 but 2 becomes 3, so a converted value is never 2. Unknown
    // values become 0.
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
    // This has to be a template: the discarded branch is not instantiated only because it depends
    // on Engine. In a plain function the cast would have to compile even for an engine that lacks
    // the feature as a base.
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

int lowLevelTypeFromV1(int value) noexcept
{
    // 1 becomes 2 and 2 becomes 3, so the result is never 1; 0 and unknown values give 0. The int
    // handler uses this same mapping for both the first and the second form of the parameter.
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
    // The return comes before everything else, so a float edit takes effect here only once it
    // arrives as non-transient.
    if (transient)
        return;
    if (floatTouchSet.contains(index))
        setParamContext(kContextFloat, index);
    if (floatMeterSet.contains(index))
        raiseMeterSettingsChanged();
    if constexpr (isLimiter)
        if (index == PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD || index == PLUGIN_PARAM_FLOAT_LIMITER_CEILING ||
            (index >= PLUGIN_PARAM_FLOAT_LIMITER_THRESHOLD_MOMENTARY &&
             index <= PLUGIN_PARAM_FLOAT_LIMITER_CEILING_INTEGRATED))
            thresholdHint.start(getTimeMs());

    // The first matching branch wins and the ranges are tested before the switch. A case added to
    // the switch for an index that lies inside one of these ranges would never run.
    if ((index >= PLUGIN_PARAM_FLOAT_BLOCK_SIZE && index <= PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET_BEATS_DEN) ||
        (index >= PLUGIN_PARAM_FLOAT_ATTACK_BUDGET && index <= PLUGIN_PARAM_FLOAT_ATTACK_BUDGET_BEATS_DEN))
        reprepare(false);
    else if (index >= PLUGIN_PARAM_FLOAT_HISTORY_LENGTH &&
             index <= PLUGIN_PARAM_FLOAT_HISTORY_LENGTH_BEATS_DEN)
        historyReset(false, false);
    else if (index == PLUGIN_PARAM_FLOAT_KAISER_BETA)
    {
        // Code that needs both locks must take them in this order, or two threads could wait for
        // each other. The reset is called directly because historyReset() locks historyMutex
        // itself and would block on the lock already held here.
        const std::lock_guard<std::mutex> dspLock(dspMutex);
        const std::lock_guard<std::mutex> historyLock(historyMutex);
        history.reset(true, true);
    }
    else if (index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN || index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX)
        setDistributionRange(
            index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN ? newValue
                                                         : getFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MIN),
            index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX ? newValue
                                                         : getFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_MAX));
    else if (index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_LOUDNESS ||
             index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE)
        setDistributionLoudness(index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_LOUDNESS
                                    ? newValue
                                    : getFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_LOUDNESS),
                                index == PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE
                                    ? newValue
                                    : getFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_RANGE));
    else if (index >= LoudnessLookAndFeelManager::firstColourParam &&
             index <= LoudnessLookAndFeelManager::lastColourParam)
        getLookAndFeelManager().themeColourChanged(*this, index, newValue);
    else
    {
        // Most cases pass the value of an older parameter on to its newer form, so that the rest
        // of the engine needs to read only the newest one.
        switch (index)
        {
            case PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_RATIO:
                // The ratio is a fraction and its counterpart a percentage: 0.25 is written as 25.
                // The three cases below convert in the same way.
                setFloat(PLUGIN_PARAM_FLOAT_ATTACK_LOOKAHEAD_PERCENT, newValue * 100.0f);
                break;
            case PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_RATIO:
                setFloat(PLUGIN_PARAM_FLOAT_RELEASE_LOOKAHEAD_PERCENT, newValue * 100.0f);
                break;
            case PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_RATIO:
                setFloat(PLUGIN_PARAM_FLOAT_ATTACK_HOLD_LOOKAHEAD_PERCENT, newValue * 100.0f);
                break;
            case PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_RATIO:
                setFloat(PLUGIN_PARAM_FLOAT_RELEASE_HOLD_LOOKAHEAD_PERCENT, newValue * 100.0f);
                break;
            case PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS:
                setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_INPUT_GAIN:
                setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_OUTPUT_GAIN:
                setFloat(PLUGIN_PARAM_FLOAT_OUTPUT_GAIN_V2, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_QUELVANO:
            case PLUGIN_PARAM_FLOAT_QUELVANO_V2:
                setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_MAX_RANGE_POSITIVE:
                // The product kind is fixed at compile time. In other products this case does
                // nothing, and the range edit leaves the QUELVANO limits alone.
                if constexpr (RyxProduct::kind == ProductKind::gain)
                    setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MAX, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_MAX_RANGE_NEGATIVE:
                if constexpr (RyxProduct::kind == ProductKind::gain)
                    setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_MIN, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS:
                setFloat(PLUGIN_PARAM_FLOAT_TARGET_LOUDNESS_V2, newValue);
                break;
            case PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET:
                calibrationRule();
                break;
            default:
                break;
        }
    }
}

void Loudness::intParameterChanged(int index, int /*oldValue*/, int newValue, bool transient)
{
    // The calibration offset follows every change of what it is looked up by, transient or not.
    if (index == PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2 || index == PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2 ||
        index == PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2 || index == PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE)
        updateCalibrationOffsetOf(*this);
    // This test must stay below the offset update: moved above it, a transient change of signal,
    // loudness type or contour would leave the offset looked up for the previous selection.
    if (transient)
        return;
    if (intTouchSet.contains(index))
        setParamContext(kContextInt, index);
    if (intMeterSet.contains(index))
        raiseMeterSettingsChanged();

    switch (index)
    {
        case PLUGIN_PARAM_INT_BLOCK_SIZE_UNITS:
        case PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS:
        case PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS:
            reprepare(false);
            break;
        case PLUGIN_PARAM_INT_PHASE_MODE:
            reprepare(true);
            break;
        case PLUGIN_PARAM_INT_TIMING_MODE_V3:
            // reprepare() has finished with dspMutex when it returns, so the snapshot and history
            // locks taken by invalidateSnapshots() are not nested inside it.
            reprepare(false);
            invalidateSnapshots();
            break;
        case PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2:
            invalidateSnapshots();
            break;
        case PLUGIN_PARAM_INT_TIMING_MODE:
            setInt(PLUGIN_PARAM_INT_TIMING_MODE_V3, timingModeFromV1(newValue));
            // One old value sets two parameters. Modes 4 to 7 turn low latency on and every other
            // value turns it off: 5 gives true, 3 and 8 give false.
            setBool(PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY, newValue >= 4 && newValue <= 7);
            break;
        case PLUGIN_PARAM_INT_TIMING_MODE_V2:
            // Unlike the first form, this one says nothing about low latency, so that switch keeps
            // its state.
            setInt(PLUGIN_PARAM_INT_TIMING_MODE_V3, timingModeFromV2(newValue));
            break;
        case PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS:
            // The history is not reset here; the reset belongs to the case of the V2 parameter
            // below.
            setInt(PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2, historyUnitsFromV1(newValue));
            break;
        case PLUGIN_PARAM_INT_HISTORY_LENGTH_UNITS_V2:
            historyReset(false, false);
            break;
        case PLUGIN_PARAM_INT_FFT_WINDOW_SIZE:
        case PLUGIN_PARAM_INT_FFT_WINDOW_TYPE:
            historyReset(true, true);
            break;
        case PLUGIN_PARAM_INT_LOUDNESS_TYPE:
            setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_METER_TYPE:
            setInt(PLUGIN_PARAM_INT_METER_TYPE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_LOOKAHEAD_MODE:
            setInt(PLUGIN_PARAM_INT_LOOKAHEAD_MODE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_FFT_SCALE_TYPE:
            setInt(PLUGIN_PARAM_INT_FFT_SCALE_TYPE_V2, newValue);
            break;
        // Old 1 becomes 2 and old 2 becomes 3, while 0 lies before the inserted entry and keeps
        // its number. The result has the order of weightingKeys in the calibration lookup, where
        // ECMA_418 has index 1.
        case PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE:
            // The second form inserts ECMA-418 as value 1.
            setInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, newValue == 0 ? 0 : newValue + 1);
            break;
        case PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE:
            setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2:
            // The looked-up offset was already refreshed at the top of this handler; this call
            // deals with the reference level instead.
            calibrationRule();
            break;
        case PLUGIN_PARAM_INT_QUELVANO_MODE:
            setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_SIDECHAIN_MODE:
            setInt(PLUGIN_PARAM_INT_SIDECHAIN_MODE_V2, newValue);
            break;
        case PLUGIN_PARAM_INT_LOW_LEVEL_TYPE:
        case PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V2:
            setInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3, lowLevelTypeFromV1(newValue));
            break;
        case PLUGIN_PARAM_INT_COMPENSATION_MODE:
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
        case PLUGIN_PARAM_BOOL_DELAY_COMPENSATION:
        case PLUGIN_PARAM_BOOL_ENABLE_GAIN_CORRECTION:
            reprepare(true);
            break;
        case PLUGIN_PARAM_BOOL_TIMING_LOW_LATENCY:
            reprepare(false);
            break;
        case PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD:
            historyReset(true, true);
            break;
        case PLUGIN_PARAM_BOOL_CHANNEL_LINK:
            invalidateSnapshots();
            break;
        case PLUGIN_PARAM_BOOL_PREFER_DARK:
            // The colours change before the notification, so a listener that reads them in
            // response sees the new ones.
            getLookAndFeelManager().updateColours(newValue);
            notifyStateChanged();
            break;
        case PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC:
        case PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_TRG:
        case PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_OUT:
        {
            // Snapshot rows Source 0, Target 2, Output 3 (Normal has no switch).
            static constexpr int rows[] = {0, 2, 3};
            const std::lock_guard<std::mutex> lock(snapshotMutex);
            // The subtraction needs the SRC, TRG and OUT switches to be consecutive and in that
            // order in the enum: TRG gives position 1 and thus row 2. Another order would pick the
            // wrong row, and a gap would read past the array.
            snapshots.requestCapture(rows[index - PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC], newValue);
            break;
        }
        case PLUGIN_PARAM_BOOL_APPLY_GAIN:
            // On: mode 0 "Compensated Gain Control"; off: mode 2 "Translation Check".
            setInt(PLUGIN_PARAM_INT_QUELVANO_MODE_V2, newValue ? 0 : 2);
            break;
        case PLUGIN_PARAM_BOOL_COMPENSATION_LEARN:
            compensationRule(true);
            break;
        default:
            break;
    }
}

void Loudness::allParametersChanged()
{
    // A bulk change brings just the looked-up offset up to date. None of the per-index rules above
    // run from here, so nothing is prepared again, reset or converted.
    updateCalibrationOffsetOf(*this);
}

//==================================================================================================
void Loudness::calibrationRule()
{
    // In a limiter the reference level is never written by this rule.
    if constexpr (isLimiter)
        return;
    // The headphone dialog signals 3 and 4 calibrate to 65 dB SPL.
    const int signal = getInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2);
    // The offset read here is the user's parameter, not the value that the table lookup stores.
    // With an offset of -20 the reference becomes 85, with 5 it becomes 60. For another signal, or
    // while none is playing, the reference stays as it is.
    if (getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL) && (signal == 3 || signal == 4))
        setFloat(PLUGIN_PARAM_FLOAT_REFERENCE_SPL, 65.0f - getFloat(PLUGIN_PARAM_FLOAT_CALIBRATION_OFFSET));
}

void Loudness::compensationRule(bool learnChanged)
{
    runCompensationRule(*this, learnChanged);
}

void Loudness::historyReset(bool reallocate, bool clear)
{
    // The mutex is not recursive, so a caller must not hold historyMutex already.
    const std::lock_guard<std::mutex> lock(historyMutex);
    history.reset(reallocate, clear);
}

void Loudness::setDistributionRange(float minimum, float maximum)
{
    // Derives the centre form from the edges: -30 and -10 give a centre of -20 and a width of 20.
    // The handler passes the new value for the edited edge and the current parameter for the
    // other.
    storeDistribution({minimum, maximum}, {(minimum + maximum) * 0.5f, maximum - minimum});
}

void Loudness::setDistributionLoudness(float loudness, float rangeWidth)
{
    // The inverse of setDistributionRange(): a loudness of -20 with a width of 20 gives the edges
    // -30 and -10. Both forms are stored together, so whichever is edited, the other stays in
    // step.
    storeDistribution({loudness - rangeWidth * 0.5f, loudness + rangeWidth * 0.5f}, {loudness, rangeWidth});
}

void Loudness::storeDistribution(RangePair range, RangePair centre)
{
    // The selected loudness type decides what is written: ALL stores nothing, AUTO writes every
    // window type, and a single type writes its own entry only, in each channel.
    const int t = getInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2);
    if (t == LOUDNESS_WINDOW_ALL)
        return;
    withRanges(
        [&](RangeVectors& vectors)
        {
            // Entry 1 holds the edges and entry 2 the centre and width; the other entries are left
            // alone. The loop stops at the shorter of the two, so a difference in channel count
            // cannot index past either.
            auto& ranges = vectors[1];
            auto& centres = vectors[2];
            for (size_t channel = 0; channel < ranges.size() && channel < centres.size(); ++channel)
                for (int type = 0; type < numWindowTypes; ++type)
                    if (t == LOUDNESS_WINDOW_AUTO || t == type)
                    {
                        ranges[channel][static_cast<size_t>(type)] = range;
                        centres[channel][static_cast<size_t>(type)] = centre;
                    }
        });
}

void Loudness::invalidateSnapshots()
{
    {
        // The inner block releases snapshotMutex before historyReset() takes historyMutex, so the
        // two are never held together here.
        const std::lock_guard<std::mutex> lock(snapshotMutex);
        for (int row = 0; row < LoudnessSnapshots::numRows; ++row)
            snapshots.requestCapture(row, false);
    }
    // Relies on the order of the optimization states: the history is cleared only before the
    // analysis is complete. From ANALYZED on, the collected history survives a change of type,
    // timing or channel link.
    if (getOptimizationState() < OPTIMIZATION_ANALYZED)
        historyReset(true, true);
}

//==================================================================================================
void Loudness::resetParams(bool general, bool blockSize, bool transient, const PluginParamVeto& veto)
{
    // Declared first and therefore destroyed last: the guard covers the whole reset, including the
    // closing call to the listeners.
    const SuspendGuard guard(*this);
    listeners.call([=](LoudnessListener& l) { l.parametersAboutToReset(general, blockSize, transient); });
    resetAnalysis();
    // The qualified name selects the base class version; an unqualified call would enter this
    // method again without end.
    LoudnessParams::resetParams(general, blockSize, transient, veto);
    // Manual range goes off only in a general reset, and not when the veto protects the automatic
    // range parameter. An empty veto is tested before it is called and protects nothing.
    if (general && !(veto && veto(PLUGIN_PARAM_KIND_BOOL, PLUGIN_PARAM_BOOL_RANGE_AUTO)))
        setManualRange(false);
    listeners.call([=](LoudnessListener& l) { l.parametersReset(general, blockSize, transient); });
}

void Loudness::reprepare(bool force)
{
    // The pending tempo is adopted before the prepare, so that lengths given in beats are worked
    // out from the newest tempo.
    setBpm(getPendingBpm());
    DspLock lock(dspMutex);
    // Prepares again with the format already in use. The channel counts are read under the lock,
    // so they cannot change between the read and the prepare.
    prepareLocked(lock, dsp.preparedInputChannels, dsp.preparedOutputChannels, getSampleRate(), force);
}

void Loudness::arrangementsChanged()
{
    const std::lock_guard<std::mutex> lock(dspMutex);
    // Before the first prepare there is no rate or no input channel, and so nothing to rebuild.
    // The test runs under the lock because it reads the prepared state.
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
    static constexpr int order[] = {LOUDNESS_ALGORITHM_INTEGRATED, LOUDNESS_ALGORITHM_SHORT_TERM,
                                    LOUDNESS_ALGORITHM_MOMENTARY,  LOUDNESS_ALGORITHM_RMS,
                                    LOUDNESS_ALGORITHM_PEAK,       LOUDNESS_ALGORITHM_TRUE_PEAK};
    // An algorithm whose link switch is on gets its threshold as its ceiling: a threshold of -14
    // makes the ceiling -14. An unlinked one keeps its own ceiling.
    for (const int algorithm : order)
        if (getBool(getThresholdLinkParam(algorithm)))
            setFloat(getLimiterCeilingParam(algorithm), getFloat(getLimiterThresholdParam(algorithm)));
}

int Loudness::getAnalysisMode(std::int64_t blockIndex) const
{
    // The tests run in order of priority, and the test flag overrides all others with mode 0.
    if (testFlag.load())
        return 0;
    // State and playback are read once, so both tests below judge the same moment even if another
    // thread changes them in between.
    const int optimization = getOptimizationState();
    const bool playing = isPlaying();
    if (optimization == OPTIMIZATION_ANALYZING && playing)
        return 1;
    if (optimization >= OPTIMIZATION_OPTIMIZED && playing)
        return 2;
    // Reached when playback is stopped or the state matches neither test above. A block index of
    // -1 rules out mode 3 even in test mode and ends in mode 0.
    if (isTestMode() && blockIndex != -1)
        return 3;
    return 0;
}
} // namespace ryx
