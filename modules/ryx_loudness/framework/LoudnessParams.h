#pragma once

// The parameter store of the loudness engine: PluginParams with the products' defaults, the
// conversion of unit-selected quantities into samples, the loudness and algorithm type
// mappings, the choice texts and the parameter context that the display shows.

#include <ryx_loudness/framework/PluginParams.h>

#include <atomic>
#include <cstdint>

namespace ryx
{
/** The loudness parameter set. The engine is a LoudnessParams.

    Loudness types are LoudnessWindowType values passed as int (0 Momentary, 1 Short term,
    2 RMS, 3 True Peak, 4 Peak, 5 to 9 the same linked, 10 Integrated, 11 Integrated linked,
    12 all types, 13 Auto); algorithm types are LoudnessAlgorithmType values as int
    (0 Momentary, 1 ShortTerm, 2 RMS, 3 TruePeak, 4 Peak, 5 Integrated); roles are
    MeasurementType values as int (0 Source, 1 Normal, 2 Target, 3 Output).

    The size functions read parameters without a lock and may run on any thread. */
class LoudnessParams : public PluginParams
{
public:
    /** Writes every default with transient set (no listener can be registered yet). */
    LoudnessParams();
    ~LoudnessParams() override;

    /** Writes the defaults of the product in a fixed order through the setters (so listeners
        hear only real changes): the general group when `general`, the block-size group
        (floats 0 to 3, int 0) when `blockSize`. The veto is asked before every write. */
    void resetParams(bool general, bool blockSize, bool transient, const PluginParamVeto& veto = {}) override;

    // Typed bool accessors. A getter returns the stored bool; a setter calls setBool with
    // transient false.
    virtual bool getShowAxis() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS); }
    virtual bool getShowAxisLines() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES); }
    virtual bool getSidechain() const { return getBool(PLUGIN_PARAM_BOOL_SIDECHAIN); }
    virtual void setSidechain(bool v) { setBool(PLUGIN_PARAM_BOOL_SIDECHAIN, v); }
    virtual bool getBypass() const { return getBool(PLUGIN_PARAM_BOOL_BYPASS); }
    virtual void setBypass(bool v) { setBool(PLUGIN_PARAM_BOOL_BYPASS, v); }
    virtual bool getDelayCompensation() const { return getBool(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION); }
    virtual void setDelayCompensation(bool v) { setBool(PLUGIN_PARAM_BOOL_DELAY_COMPENSATION, v); }
    virtual bool getDeltaField() const { return getBool(PLUGIN_PARAM_BOOL_DELTA_FIELD); }
    virtual void setDeltaField(bool v) { setBool(PLUGIN_PARAM_BOOL_DELTA_FIELD, v); }
    virtual bool getHistogramHold() const { return getBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD); }
    virtual void setHistogramHold(bool v) { setBool(PLUGIN_PARAM_BOOL_HISTOGRAM_HOLD, v); }
    virtual bool getRangeAuto() const { return getBool(PLUGIN_PARAM_BOOL_RANGE_AUTO); }
    virtual void setRangeAuto(bool v) { setBool(PLUGIN_PARAM_BOOL_RANGE_AUTO, v); }
    virtual bool getRangePerPanel() const { return getBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL); }
    virtual void setRangePerPanel(bool v) { setBool(PLUGIN_PARAM_BOOL_RANGE_PER_PANEL, v); }
    virtual bool getPreferDark() const { return getBool(PLUGIN_PARAM_BOOL_PREFER_DARK); }
    virtual void setPreferDark(bool v) { setBool(PLUGIN_PARAM_BOOL_PREFER_DARK, v); }
    virtual bool getMiniMode() const { return getBool(PLUGIN_PARAM_BOOL_MINI_MODE); }
    virtual void setMiniMode(bool v) { setBool(PLUGIN_PARAM_BOOL_MINI_MODE, v); }
    virtual bool getSyncLead() const { return getBool(PLUGIN_PARAM_BOOL_SYNC_LEAD); }
    virtual void setSyncLead(bool v) { setBool(PLUGIN_PARAM_BOOL_SYNC_LEAD, v); }
    virtual bool getBreath() const { return getBool(PLUGIN_PARAM_BOOL_BREATH); }
    virtual void setBreath(bool v) { setBool(PLUGIN_PARAM_BOOL_BREATH, v); }
    virtual bool getDetectorEQLowPassEnabled() const
    {
        return getBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_LOW_PASS_ENABLED);
    }
    virtual void setDetectorEQLowPassEnabled(bool v)
    {
        setBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_LOW_PASS_ENABLED, v);
    }
    virtual bool getDetectorEQMidBandEnabled() const
    {
        return getBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_MID_BAND_ENABLED);
    }
    virtual void setDetectorEQMidBandEnabled(bool v)
    {
        setBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_MID_BAND_ENABLED, v);
    }
    virtual bool getDetectorEQHighPassEnabled() const
    {
        return getBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_HIGH_PASS_ENABLED);
    }
    virtual void setDetectorEQHighPassEnabled(bool v)
    {
        setBool(PLUGIN_PARAM_BOOL_DETECTOR_EQ_HIGH_PASS_ENABLED, v);
    }
    virtual bool getShowThresholds() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS); }
    virtual void setShowThresholds(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_THRESHOLDS, v); }
    virtual bool getShowTransfer() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER); }
    virtual void setShowTransfer(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_TRANSFER, v); }
    virtual bool getShowDetectorEQ() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_DETECTOR_EQ); }
    virtual void setShowDetectorEQ(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_DETECTOR_EQ, v); }
    virtual bool getShowContour() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR); }
    virtual void setShowContour(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_CONTOUR, v); }
    virtual bool getShowPeakMeter() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_PEAK_METER); }
    virtual void setShowPeakMeter(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_PEAK_METER, v); }
    virtual bool getShowHistoryPeak() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK); }
    virtual void setShowHistoryPeak(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_HISTORY_PEAK, v); }
    virtual bool getShowSpectrumPeak() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK); }
    virtual void setShowSpectrumPeak(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_SPECTRUM_PEAK, v); }
    virtual bool getPlaybackLoop() const { return getBool(PLUGIN_PARAM_BOOL_PLAYBACK_LOOP); }
    virtual void setPlaybackLoop(bool v) { setBool(PLUGIN_PARAM_BOOL_PLAYBACK_LOOP, v); }
    virtual bool getAnalyzeAll() const { return getBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL); }
    virtual void setAnalyzeAll(bool v) { setBool(PLUGIN_PARAM_BOOL_ANALYZE_ALL, v); }
    virtual bool getPlayCalibrationSignal() const
    {
        return getBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL);
    }
    virtual void setPlayCalibrationSignal(bool v) { setBool(PLUGIN_PARAM_BOOL_PLAY_CALIBRATION_SIGNAL, v); }
    virtual bool getAdaptiveSPL() const { return getBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL); }
    virtual void setAdaptiveSPL(bool v) { setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_SPL, v); }
    virtual bool getLearnSource() const { return getBool(PLUGIN_PARAM_BOOL_LEARN_SOURCE); }
    virtual void setLearnSource(bool v) { setBool(PLUGIN_PARAM_BOOL_LEARN_SOURCE, v); }
    virtual bool getLearnTarget() const { return getBool(PLUGIN_PARAM_BOOL_LEARN_TARGET); }
    virtual void setLearnTarget(bool v) { setBool(PLUGIN_PARAM_BOOL_LEARN_TARGET, v); }
    virtual bool getShowStats() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_STATS); }
    virtual void setShowStats(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_STATS, v); }
    virtual bool getCompensationLearn() const { return getBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN); }
    virtual void setCompensationLearn(bool v) { setBool(PLUGIN_PARAM_BOOL_COMPENSATION_LEARN, v); }
    virtual void setShowAxis(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, v); }
    virtual void setShowAxisLines(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS_LINES, v); }
    virtual bool getShowAltAxis() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS); }
    virtual void setShowAltAxis(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS, v); }
    virtual bool getShowAltAxisLines() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES); }
    virtual void setShowAltAxisLines(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_ALT_AXIS_LINES, v); }
    virtual bool getShowParamContext() const { return getBool(PLUGIN_PARAM_BOOL_SHOW_PARAM_CONTEXT); }
    virtual void setShowParamContext(bool v) { setBool(PLUGIN_PARAM_BOOL_SHOW_PARAM_CONTEXT, v); }
    virtual bool getVibeCheck() const { return getBool(PLUGIN_PARAM_BOOL_VIBE_CHECK); }
    virtual void setVibeCheck(bool v) { setBool(PLUGIN_PARAM_BOOL_VIBE_CHECK, v); }

    // Snapshot switches by role: Source 0, Target 2, Output 3; any other role reads false and
    // is ignored by the setters.
    virtual bool getSnapshotEnable(int role) const { return getBool(snapshotParam(SNAPSHOT_ENABLE, role)); }
    virtual void setSnapshotEnable(int role, bool v) { setBool(snapshotParam(SNAPSHOT_ENABLE, role), v); }
    virtual bool getSnapshotFill(int role) const { return getBool(snapshotParam(SNAPSHOT_FILL, role)); }
    virtual void setSnapshotFill(int role, bool v) { setBool(snapshotParam(SNAPSHOT_FILL, role), v); }
    virtual bool getSnapshotShow(int role) const { return getBool(snapshotParam(SNAPSHOT_SHOW, role)); }
    virtual void setSnapshotShow(int role, bool v) { setBool(snapshotParam(SNAPSHOT_SHOW, role), v); }

    virtual bool getMilkMode() const { return getBool(PLUGIN_PARAM_BOOL_MILK_MODE); }
    virtual void setMilkMode(bool v) { setBool(PLUGIN_PARAM_BOOL_MILK_MODE, v); }
    virtual bool getBarMode() const { return getBool(PLUGIN_PARAM_BOOL_BAR_MODE); }
    virtual void setBarMode(bool v) { setBool(PLUGIN_PARAM_BOOL_BAR_MODE, v); }
    virtual bool getHostBPM() const { return getBool(PLUGIN_PARAM_BOOL_HOST_BPM); }
    virtual void setHostBPM(bool v) { setBool(PLUGIN_PARAM_BOOL_HOST_BPM, v); }
    virtual bool getAdaptiveStartup() const { return getBool(PLUGIN_PARAM_BOOL_ADAPTIVE_STARTUP); }
    virtual void setAdaptiveStartup(bool v) { setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_STARTUP, v); }
    virtual bool getAdaptiveEdges() const { return getBool(PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES); }
    virtual void setAdaptiveEdges(bool v) { setBool(PLUGIN_PARAM_BOOL_ADAPTIVE_EDGES, v); }
    virtual bool getLiveMonitoring() const { return getBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING); }
    virtual void setLiveMonitoring(bool v) { setBool(PLUGIN_PARAM_BOOL_LIVE_MONITORING, v); }

    // Per-algorithm families (algorithm 1 to 5 select the second to sixth member, anything
    // else the first).
    virtual bool getChannelLink(int algorithm) const { return getBool(getChannelLinkParam(algorithm)); }
    virtual void setChannelLink(int algorithm, bool v) { setBool(getChannelLinkParam(algorithm), v); }
    virtual bool getThresholdLink() const { return getBool(PLUGIN_PARAM_BOOL_THRESHOLD_LINK); }
    virtual bool getThresholdLink(int algorithm) const { return getBool(getThresholdLinkParam(algorithm)); }
    virtual void setThresholdLink(bool v) { setBool(PLUGIN_PARAM_BOOL_THRESHOLD_LINK, v); }
    virtual void setThresholdLink(int algorithm, bool v) { setBool(getThresholdLinkParam(algorithm), v); }
    virtual bool getEnable(int algorithm) const { return getBool(getEnableParam(algorithm)); }
    virtual void setEnable(int algorithm, bool v) { setBool(getEnableParam(algorithm), v); }

    virtual bool getEnableGainCorrection() const { return getBool(PLUGIN_PARAM_BOOL_ENABLE_GAIN_CORRECTION); }
    virtual void setEnableGainCorrection(bool v) { setBool(PLUGIN_PARAM_BOOL_ENABLE_GAIN_CORRECTION, v); }
    virtual bool getEnableMakeupGain() const { return getBool(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN); }
    virtual void setEnableMakeupGain(bool v) { setBool(PLUGIN_PARAM_BOOL_ENABLE_MAKEUP_GAIN, v); }
    virtual bool getApplyGain() const { return getBool(PLUGIN_PARAM_BOOL_APPLY_GAIN); }
    virtual void setApplyGain(bool v) { setBool(PLUGIN_PARAM_BOOL_APPLY_GAIN, v); }

    /** Plain setters of the preset store (transient false). */
    void setQuelvanoV3(float value) { setFloat(PLUGIN_PARAM_FLOAT_QUELVANO_V3, value); }
    void setTargetSPL(float value) { setFloat(PLUGIN_PARAM_FLOAT_TARGET_SPL, value); }

    // Sizes in samples (ceiling of the selected unit's value, never below the size's lower
    // bound; tempo-relative units count an unknown tempo as 128 BPM).
    /** Block size: int 0 selects samples (float 0), ms (1) or beats (2/3); at least 32.
        Uses the applied tempo. */
    int getBlocksize() const override;
    /** Look-ahead budget: int 1 selects floats 4 to 7; at least 0. Applied tempo. */
    int getLookaheadBudget() const;
    /** Attack budget (longest limiter attack): int 28 selects floats 134 to 137. Applied tempo. */
    int getAttackBudget() const;
    /** History length: int 3 selects samples, seconds, minutes or beats (floats 12 to 16);
        other selector values count as seconds. Applied tempo. */
    int getHistoryLength() const;
    /** Attack: int 4 selects samples, ms, beats (19/20) or percent of the look-ahead (22).
        Follows the pending (host) tempo. */
    int getAttack() const;
    /** Release: int 5 selects floats 23 to 28 like getAttack. Pending tempo. */
    int getRelease() const;
    /** Look-ahead in samples from float 39, limited in magnitude to getLookaheadBudget. */
    int getLookahead() const;

    /** Nominal window length in ms of a loudness type: 400 momentary, 3000 short-term and
        integrated, 300 RMS, one block for the peak types and anything else; 13 (Auto)
        is first replaced by int 10. */
    float getWindowMs(int windowType) const;
    /** FFT length selected by int 31: 128 << value for 0 to 9, else 2048. */
    int getFftSize() const;
    /** True for the peak loudness types 3, 4, 8, 9 (13 is first replaced by int 10). */
    bool isPeakWindowType(int windowType) const;

    /** Loudness type of an algorithm, linked or per channel. */
    static int getWindowType(int algorithm, bool linked) noexcept;
    /** Algorithm of a loudness type (linking dropped); 0 for 0, 5, 12, 13 and anything else. */
    static int getAlgorithmType(int windowType) noexcept;

    // Parameter index of an algorithm's member of a family.
    static int getLimiterThresholdParam(int algorithm) noexcept; // floats 122 to 127
    static int getLimiterCeilingParam(int algorithm) noexcept;   // floats 128 to 133
    static int getLimiterLookaheadParam(int algorithm) noexcept; // floats 110 to 115
    static int getLimiterAttackParam(int algorithm) noexcept;    // floats 116 to 121
    static int getEnableParam(int algorithm) noexcept;           // bools 53 to 58
    static int getChannelLinkParam(int algorithm) noexcept;      // bools 41 to 46
    static int getThresholdLinkParam(int algorithm) noexcept;    // bools 47 to 52

    /** True for the host meter parameter categories 0x20000 to 0x20005. */
    static bool isMeterCategory(int category) noexcept;
    /** Carries a legacy timingMode value into timingModeV3. */
    static int timingModeFromV1(int legacyValue) noexcept;

    /** Records the parameter touched last (kind 1 float, 2 int, 3 bool; index -1 clears).
        Ignored during the first 3 s after construction. Any thread. */
    void setParamContext(int kind, int index);
    /** Float index the display shows as parameter context, -1 for none; clears the context
        once the engine clock reaches its expiry. */
    int getParamContextFloat();
    /** Kind (0 none, 1 float, 2 int, 3 bool) and index of the current context. */
    int getParamContextKind() const noexcept { return contextKind.load(std::memory_order_relaxed); }
    int getParamContextIndex() const noexcept { return contextIndex.load(std::memory_order_relaxed); }
    /** Engine clock time (ms) at which the current context began. */
    int getParamContextShownSince() const noexcept
    {
        return contextShownSince.load(std::memory_order_relaxed);
    }

    /** The engine clock in ms: in a capture run the processed samples over the sample rate,
        otherwise the monotonic clock since its first use in the process. */
    double getTimeMs() const;
    /** getTimeMs in samples of the current rate. */
    double getTimeSamples() const;

    /** The engine's float comparison: equal or closer than 0.001. */
    static bool equal(float a, float b) noexcept;
    static bool equal(double a, double b) noexcept;
    /** The comparison of displayed values: equal (infinities of one sign included) or closer
        than 0.01. */
    static bool equalUI(float a, float b) noexcept;

    // Choice texts (constant, program lifetime); a value outside the list gives the first text.
    static const char* getLookaheadModeText(int value) noexcept;
    static const char* getWindowTypeText(int windowType) noexcept; // outside 0 to 11: "Auto"
    static const char* getWindowTypeUnit(int windowType) noexcept;
    static const char* getWindowTypeRelativeUnit(int windowType) noexcept;
    static const char* getFilterSlopeText(int value) noexcept;
    static const char* getFilterShapeText(int value) noexcept;
    static const char* getSidechainModeText(int value) noexcept;
    static const char* getFftSizeText(int value) noexcept;
    static const char* getFftWindowText(int value) noexcept;
    static const char* getLoudnessContourText(int contourType) noexcept;
    static const char* getIirContourText(int value) noexcept;
    static const char* getCalibrationSignalText(int value) noexcept;

protected:
    /** Moves the start of the parameter context's quiet period (steady clock, ns); the context
        ignores changes for 3 s after it. */
    void setQuietPeriodStart(std::int64_t steadyClockNs) noexcept;

private:
    enum SnapshotFamily
    {
        SNAPSHOT_ENABLE = PLUGIN_PARAM_BOOL_SNAPSHOT_ENABLE_SRC,
        SNAPSHOT_FILL = PLUGIN_PARAM_BOOL_SNAPSHOT_FILL_SRC,
        SNAPSHOT_SHOW = PLUGIN_PARAM_BOOL_SNAPSHOT_SHOW_SRC,
    };
    /** Bool index of a role's snapshot switch, or an index outside the bools for roles other
        than Source, Target and Output (so that the accessor does nothing). */
    static int snapshotParam(SnapshotFamily family, int role) noexcept;

    /** Size of a quantity with slots samples, ms, beats numerator, beats denominator from
        firstSlot on, selected by units (3 counts as the whole look-ahead, others as samples). */
    int unitSize(int units, int firstSlot, float bpm, int lowerBound) const;
    /** Attack or release: like unitSize with the pending tempo, 3 a percentage of the look-ahead. */
    int timeSize(int units, int firstSlot, int percentSlot) const;

    std::atomic<int> contextKind{0};
    std::atomic<int> contextIndex{-1};
    std::atomic<int> contextExpiry{0};
    std::atomic<int> contextShownSince{0};
    int contextHoldMs = 3000;
    std::atomic<std::int64_t> quietPeriodStartNs{0};
};
} // namespace ryx
