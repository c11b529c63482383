#pragma once

// The one interface through which the system holds and runs every contour filter: the flat
// pass-through, the IIR weighting filters of the loudness meter and the FIR contour filter of the
// audio path. The base class is itself a complete pass-through filter; it also keeps the
// per-channel magnitude responses for display and per-channel delay lines that delay a channel
// the engine leaves unfiltered by exactly the filter's latency.

#include <ryx_loudness/framework/LoudnessInterfaces.h>

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace ryx
{
/** The nine contour kinds; 3 to 5 are the level-dependent equal-loudness contours. */
enum LoudnessContourType : int
{
    LOUDNESS_CONTOUR_FLAT = 0,
    LOUDNESS_CONTOUR_K_WEIGHTING = 1,
    LOUDNESS_CONTOUR_ECMA_418 = 2,
    LOUDNESS_CONTOUR_ISO_226_2003 = 3,
    LOUDNESS_CONTOUR_ISO_226_2023 = 4,
    LOUDNESS_CONTOUR_FLETCHER_MUNSON = 5,
    LOUDNESS_CONTOUR_ITU_R_468 = 6,
    LOUDNESS_CONTOUR_A_WEIGHTING = 7,
    LOUDNESS_CONTOUR_C_WEIGHTING = 8
};

constexpr int kLoudnessContourTypeCount = 9;

/** Choice text of a contour type; values outside 0 to 8 give the text of the flat contour. */
const char* getLoudnessContourTypeText(int contourType);

/** True for the level-dependent contours (ISO 226:2003, ISO 226:2023, Fletcher-Munson). */
constexpr bool isLevelDependentContour(int contourType)
{
    return contourType >= LOUDNESS_CONTOUR_ISO_226_2003 && contourType <= LOUDNESS_CONTOUR_FLETCHER_MUNSON;
}

/**
    Base of every contour filter and the flat pass-through.

    Not thread safe: the holder (the engine under its processing locks, or a meter state on the
    audio thread) serialises every call. Filters are owned by their holder and deleted through the
    virtual destructor. Sample buffers are interleaved by the prepared channel count where the
    operation says so; source and destination may be the same buffer.
*/
class LoudnessContour : public LoudnessInterfaces<false, false, false, false>
{
public:
    LoudnessContour();
    ~LoudnessContour() override;

    LoudnessContour(const LoudnessContour&) = delete;
    LoudnessContour& operator=(const LoudnessContour&) = delete;

    // Service bundle (base): the engine sets `loudness` after construction; null for the meter's
    // filters. Its two hooks stay empty here.

    /** Gain in dB the filter currently applies at its reference (0 for fixed weightings). */
    virtual float getGainDb();

    /** Range of `getGainDb` for display, (minimum, maximum) in dB: -30 and +30 in every filter. */
    virtual std::pair<float, float> getGainRange();

    /** True once per change of the channel's response buffer; the base never changes it. */
    virtual bool consumeResponseChanged(int channel);

    /** All channels at once: sample c of frame i at index i * channels + c in both buffers.
        Every input sample is divided by `divisor` (in double) before it is filtered. */
    virtual void processInterleaved(const double* src, double* dst, int frames, double divisor);
    virtual void processInterleaved(const double* src, float* dst, int frames, double divisor);
    virtual void processInterleaved(const float* src, double* dst, int frames, double divisor);
    virtual void processInterleaved(const float* src, float* dst, int frames, double divisor);

    /** Two filters of one channel each side by side: this filter over `frames` samples of `src`
        into `dst`, and `other` over `otherSrc` into `otherDst`, giving the numbers
        processInterleaved gives on each. False, and nothing done, where the two cannot run
        together (other designs or coefficients, more channels, `other` this filter itself);
        the base class never can. */
    virtual bool processMonoPair(LoudnessContour& other, const float* src, double* dst, const float* otherSrc,
                                 double* otherDst, int frames, double divisor);

    /** One channel's contiguous samples (0 <= channel < channel count, not validated). */
    virtual void processChannel(int channel, const double* src, double* dst, int frames, double divisor);
    virtual void processChannel(int channel, const double* src, float* dst, int frames, double divisor);
    virtual void processChannel(int channel, const float* src, double* dst, int frames, double divisor);
    virtual void processChannel(int channel, const float* src, float* dst, int frames, double divisor);

    /** Builds the filter for the stored channel count and rate; may set latency and response length. */
    virtual void design() {}

    /** Hook after `design`; empty in every filter. */
    virtual void afterDesign() {}

    /** Recomputes the per-channel response buffers (linear magnitude, not dB). */
    virtual void updateResponse() {}

    /** The channel's response buffer of `getResponseLength` points (0 <= channel < channel count). */
    virtual const float* getResponse(int channel);

    /** Frees the filter state built by `design`. */
    virtual void release() {}

    /** Data of the current design that `prepare` keeps alive while it releases and designs again,
        so that a new design can take it up instead of building it anew (none by default). */
    virtual std::shared_ptr<const void> keepAcrossPrepare() const { return {}; }

    /**
        Re-initialises the filter: release (what `keepAcrossPrepare` gives stays alive until the
        new design is done), store channel count and rate (Hz), copy the layout and
        the per-channel JUCE channel types (not owned, may be null), design, then size the
        response buffers when `withResponse` is set (else the response length becomes 0), and
        reset the delay lines so each holds exactly the latency. Not for the audio thread.
    */
    void prepare(int numChannels, float sampleRate, const std::optional<juce::AudioChannelSet>& layout,
                 const juce::Array<int>* channelTypes, bool withResponse);

    /** Delays n samples of one channel by the latency (T is float or double); out may be null. */
    template <typename T> void delayBlock(int channel, const T* in, T* out, int n);

    /** Hop in samples the engine processes; the engine sets it before `prepare` (0 without an engine). */
    void setEngineHopSize(int samples) { engineHopSize = samples; }

    int getNumChannels() const { return numChannels; }
    int getHopSize() const { return hopSize; }
    int getLatency() const { return latency; }
    int getResponseLength() const { return responseLength; }
    double getSampleRate() const { return sampleRate; }
    const std::optional<juce::AudioChannelSet>& getChannelLayout() const { return channelLayout; }
    const juce::Array<int>* getChannelTypes() const { return channelTypes; }

protected:
    int numChannels = 0;
    int hopSize = 0;
    int latency = 0;
    int responseLength = 4096;
    double sampleRate = 0.0;
    std::vector<std::vector<float>> responses;
    std::optional<juce::AudioChannelSet> channelLayout;
    const juce::Array<int>* channelTypes = nullptr;

private:
    struct DelayLines;
    std::unique_ptr<DelayLines> delayLines;
    int engineHopSize = 0;
};

/** The flat contour (type 0): the base filter under its own name. */
class LoudnessContourPassthrough : public LoudnessContour
{
};

} // namespace ryx
