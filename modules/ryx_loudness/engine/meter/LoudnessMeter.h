#pragma once

// The engine's meter bank: per input channel one weighted and one unweighted (RMS) meter state,
// and the same pair over all channels together (linked). It turns hops of per-channel audio into
// the twelve measured kinds of `LoudnessWindowType`, keeps running statistics of the values and
// the adaptive windows that restart at signal edges.

#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/meter/LoudnessR128State.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ryx
{
/**
    Meter bank. No lock of its own: settings, feeds and reads run on the audio thread under the
    engine's DSP mutex; a new bank is built and initialised on the preparing thread and swapped in.
    Values are LUFS (loudness kinds), dBFS (RMS, peak) or dBTP (true peak); -inf for no value.
*/
class LoudnessMeter
{
public:
    /** Adaptive-edge detection: restart a window when the signal falls silent / below a threshold. */
    enum AdaptiveType : int
    {
        ADAPTIVE_SILENCE = 0,
        ADAPTIVE_THRESHOLD = 1
    };

    /** Everything the owner sets between feeds, taken from the parameter store by the engine. */
    struct Settings
    {
        int weightingIndex = 0;     ///< 0 K, 1 ECMA-418, 2 ITU-R 468, 3 A, 4 C
        float rmsWindowMs = 300.0f; ///< RMS window
        float momentaryWindowMs = 400.0f;
        float shortTermWindowMs = 3000.0f;
        bool adaptiveEdges = false;
        int adaptiveType = ADAPTIVE_SILENCE;
        float adaptiveThreshold = -std::numeric_limits<float>::infinity(); ///< LUFS, dBFS for RMS
    };

    LoudnessMeter();
    ~LoudnessMeter();

    /**
        Rebuilds the bank for numChannels (0 to 64) channels at sampleRate Hz, measuring
        loudnessType (a `LoudnessWindowType`; 12 measures all kinds), with hops of blockSize
        samples. channelSet (the layout of the input channels) and channelTypes (one JUCE channel
        type per channel, not owned, read only here) choose the channel codes. Not real-time.
        Returns false when a meter state could not be made (see `getInitError`); the affected
        channels then stay silent (-inf) instead of failing. A `donor` (another meter about to be
        destroyed, or this one; may be null) gives its states' ring and window memory to the new
        states, which start empty all the same.
    */
    bool init(int numChannels, double sampleRate, int loudnessType, int blockSize,
              const std::optional<juce::AudioChannelSet>& channelSet, const juce::Array<int>* channelTypes,
              LoudnessMeter* donor = nullptr);

    /** Why the last `init` could not build every state; empty when it did. */
    const std::string& getInitError() const { return initError; }

    /** Every record (linked included): frame counters 0 and edge flags on, so windows start partial. */
    void restartWindows();
    /** Sizes every record's running sums for the current momentary and short-term windows, so
        the first full windows on the audio thread resize (allocate) nothing. Off the audio
        thread, after the window settings are applied. */
    void presizeWindows();

    void applySettings(const Settings& settings);
    /** The weighted states take a new weighting at the next feed (only when it differs). */
    void setWeightingIndex(int index);
    int getWeightingIndex() const { return weightingIndex; }
    void setRmsWindowMs(float ms);
    void setMomentaryWindowMs(float ms);
    void setShortTermWindowMs(float ms);
    /** Bit t set = `LoudnessWindowType` t is measured (bits 0 to 11). */
    void setKindMask(int mask) { kindMask = mask; }
    int getKindMask() const { return kindMask; }
    /** On: the integrated kinds read the gated loudness of the unweighted (RMS) states, on the
        RMS scale (dBFS); off: of the weighted states (LUFS). A change starts the values again. */
    void setContourlessIntegrated(bool on);
    bool getContourlessIntegrated() const { return contourlessIntegrated; }
    void setAdaptiveEdges(bool on) { adaptiveEdges = on; }
    void setAdaptiveType(int type) { adaptiveType = type; }
    void setAdaptiveThreshold(float threshold) { adaptiveThreshold = threshold; }

    int getRmsWindow() const { return rmsWindow; }
    int getMomentaryWindow() const { return momentaryWindow; }
    int getShortTermWindow() const { return shortTermWindow; }
    int getNumChannels() const { return (int)records.size(); }
    double getSampleRate() const { return sampleRate; }

    /** Feeds one hop of one channel (channel < numChannels, unchecked); null samples = silence.
        The linked kinds are computed after the feed of the last channel. */
    void addFrames(int channel, const float* samples, int n);
    void addFrames(int channel, const double* samples, int n);

    /** Feeds one hop of every channel, samples[c] for channel c (null = silence): the same as
        addFrames(c, samples[c], n) for each channel in order, with the states of two channels
        at a time fed side by side. */
    void addFrames(const float* const* samples, int n);

    /** Current value of a kind; accumulated: the largest (peak kinds) or the mean of the finite
        values since `init`. Throws std::out_of_range for a per-channel kind without a record. */
    float getValue(int channel, int loudnessType, bool accumulated) const;

    /** True when the channel's weighted state gives it a channel code other than "unused".
        Throws std::out_of_range for a channel without a record. */
    bool channelIsUsed(int channel) const;

    /** JUCE channel type to meter channel code; LFE and unknown types give 0 (left out).
        `pairBase` is 17 or 19, the first top-front code (see `topFrontPairBase`). */
    static int channelCodeForType(int juceType, int pairBase);

    /** 17 when the layout has left and right surround but not all of the side and rear
        surrounds, else 19. */
    static int topFrontPairBase(const std::optional<juce::AudioChannelSet>& channelSet,
                                const juce::Array<int>* channelTypes);

    /** The states of a channel record (-1 = linked), for inspection; may be null. */
    const LoudnessR128State* getWeightedState(int channel) const;
    const LoudnessR128State* getRmsState(int channel) const;

private:
    static constexpr int kSlots = kLoudnessAlgorithmTypeCount;

    struct IntegratedCache
    {
        const LoudnessR128State* state = nullptr;
        int blockCount = -1;
        float value = -std::numeric_limits<float>::infinity();
        bool valid = false;
    };

    struct ChannelRecord
    {
        std::unique_ptr<LoudnessR128State> weighted;
        std::unique_ptr<LoudnessR128State> rms;
        std::array<float, kSlots> current;
        std::array<float, kSlots> sum;
        std::array<float, kSlots> max;
        std::array<float, kSlots> count;
        std::array<float, kSlots> pilot;
        std::array<bool, kSlots> edge;
        std::array<int, kSlots> counter;
        IntegratedCache integrated;

        ChannelRecord();
    };

    /** The weighted state's mode for a feed (false: the state is not fed); the mode it had
        before goes to savedMode, for endWeightedFeed. */
    bool beginWeightedFeed(ChannelRecord& r, bool linked, int& savedMode) const;
    void endWeightedFeed(ChannelRecord& r, int savedMode);
    /** The same for the unweighted state, whose mode is saved whole. */
    bool beginRmsFeed(ChannelRecord& r, bool linked, int& savedMode) const;
    /** Feeds a record's states and reads its current values. */
    void feedRecord(ChannelRecord& r, const float* x, int n, bool linked);
    /** Feeds hop x to state a and hop y to state b (null: that state is not fed), the two side
        by side where both are fed. */
    static void feedStates(LoudnessR128State* a, const float* x, LoudnessR128State* b, const float* y, int n);
    /** feedRecord of two per-channel records. */
    void feedRecordPair(ChannelRecord& r, const float* x, ChannelRecord& s, const float* y, int n);
    /** The current values of a record after its states took the hop x. */
    void readRecord(ChannelRecord& r, const float* x, int n, bool linked);
    /** `samples`, or n zeros for null. */
    const float* samplesOrSilence(const float* samples, int n);
    /** Gives the weighted states a new weighting index. */
    void applyWeightingChange();
    /** Where linked kinds are measured, copies the channel's hop into the interleaved hop of
        the linked record and returns true. */
    bool linksChannel(int channel, const float* samples, int n);
    void edgeCheck(ChannelRecord& r, int slot, float pilot);
    void statistics(ChannelRecord& r, int slot);
    float integratedValue(ChannelRecord& r, LoudnessR128State& state);
    int windowSamples(float ms) const;
    int channelTypeOf(int channel) const;
    const ChannelRecord& recordFor(int channel, int loudnessType) const;

    std::vector<ChannelRecord> records;
    ChannelRecord linked;

    int weightingIndex = 0;
    bool weightingChanged = true;
    double sampleRate = 0.0;
    int kindMask = 4095;
    int rmsWindow = 0;
    int momentaryWindow = 0;
    int shortTermWindow = 0;
    bool contourlessIntegrated = false;
    bool adaptiveEdges = false;
    int adaptiveType = ADAPTIVE_SILENCE;
    float adaptiveThreshold = -std::numeric_limits<float>::infinity();
    std::optional<juce::AudioChannelSet> channelSet;
    const juce::Array<int>* channelTypes = nullptr;

    std::vector<float> zeroBuffer;
    std::vector<float> interleaveBuffer;
    std::vector<float> conversionBuffer;
    std::string initError;
};

} // namespace ryx
