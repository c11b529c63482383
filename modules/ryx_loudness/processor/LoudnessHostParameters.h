#pragma once

// The host parameters of a loudness processor: one JUCE parameter object per slot of the
// parameter store that the product publishes in its build, made in the product's publication
// order (which fixes the host indices), with the slot tables that map a host index back to its
// slot. Publishing also ranges the store's slots to the host ranges.

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/framework/PluginParams.h>
#include <ryx_loudness/framework/PluginProduct.h>
#include <ryx_loudness/processor/LoudnessFloatParameter.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <RyxProduct.h>

#include <array>

namespace ryx
{
class LoudnessHostParameters
{
public:
    /** Number of slots of the three kinds together, the size of each slot table. */
    static constexpr int kSlotTableSize =
        kPluginParamFloatCount + kPluginParamIntCount + kPluginParamBoolCount;

    /** All objects null, all slot tables -1. */
    LoudnessHostParameters() noexcept;

    LoudnessHostParameters(const LoudnessHostParameters&) = delete;
    LoudnessHostParameters& operator=(const LoudnessHostParameters&) = delete;

    /** Makes the host parameters of `product` in the given build and registers them with the
        processor (which owns them), with `listener` hearing every one. Each object takes the
        store's current value of its slot as default. Message thread, once, before audio runs. */
    void publish(juce::AudioProcessor& processor, PluginParams& store,
                 juce::AudioProcessorParameter::Listener& listener, ProductKind product, bool standalone);
    /** The same for this product in this program (isStandaloneProgram()). */
    void publish(juce::AudioProcessor& processor, PluginParams& store,
                 juce::AudioProcessorParameter::Listener& listener);

    /** Host parameter object of a slot; null when not published or outside the slots. Any thread. */
    LoudnessFloatParameter* getFloatParameter(int slot) const noexcept;
    juce::AudioParameterInt* getIntParameter(int slot) const noexcept;
    juce::AudioParameterBool* getBoolParameter(int slot) const noexcept;

    /** Slot mirrored by a host parameter index, -1 when the index is not of that kind or
        outside the tables. Any thread. */
    int getFloatSlot(int hostIndex) const noexcept;
    int getIntSlot(int hostIndex) const noexcept;
    int getBoolSlot(int hostIndex) const noexcept;

    /** Number of host parameters published. */
    int getNumPublished() const noexcept { return numPublished; }

    /** Re-limits the upper ends of the look-ahead parameters to the budgets of `store` in
        milliseconds (never below the interval): "lookaheadMs" and "lookaheadMsV2" by the
        look-ahead budget in the gain and contour products; in the limiter product the per-type
        limiter look-aheads by the look-ahead budget and the per-type attacks by the attack
        budget, each at most 3000 ms. Sets host and store ranges and sets each value again so
        that it falls into the new range. Nothing while the store has no sample rate above
        1 Hz (an engine not yet prepared). Thread of the triggering change or prepare. */
    void limitLookaheadRanges(LoudnessParams& store, ProductKind product = RyxProduct::kind);

    /** Host range of a float parameter: interval 0 when not positive; a finite skew centre puts
        that value in the middle of the normalised range, otherwise `symmetric` gives a skew of
        0.5 about the middle of the range. */
    static juce::NormalisableRange<float> makeFloatRange(float min, float max, float interval,
                                                         float skewCentre, bool symmetric);

    /** Whether a host object holding `hostValue` holds `storeValue` as exactly as its
        normalised form can: `storeValue` is finite and in range, set to it the object would
        hold `hostValue`, and on a stepped range `storeValue` is that step up to rounding (a
        hundredth of the interval plus float rounding at the range's scale).
        The store then keeps its own value: a float normalised and back loses its last bits
        (0.4 comes back as 0.39999998), which must not reach the store or the saved state. */
    static bool holdsValue(const juce::RangedAudioParameter& parameter, float hostValue,
                           float storeValue) noexcept;

    /** Host category of a float slot: input gain, output gain, gain-reduction meter or generic. */
    static juce::AudioProcessorParameter::Category getFloatCategory(int slot) noexcept;

    /** True for JUCE's meter categories: a value the processor reports, which hosts only read. */
    static bool isMeterCategory(juce::AudioProcessorParameter::Category category) noexcept;

private:
    void addFloatParameter(int slot, float min, float max, float interval, bool automatable, float skewCentre,
                           bool symmetric, bool meta);
    void addIntParameter(int slot, int max, bool automatable, bool meta);
    void addBoolParameter(int slot, bool automatable, bool meta);
    void limitRange(LoudnessParams& store, int slot, double budgetMs, float ceiling);
    void registerParameter(juce::RangedAudioParameter* parameter, std::array<int, kSlotTableSize>& table,
                           int slot);

    juce::AudioProcessor* processor = nullptr;
    PluginParams* store = nullptr;
    juce::AudioProcessorParameter::Listener* listener = nullptr;

    std::array<LoudnessFloatParameter*, kPluginParamFloatCount> floatParameters{};
    std::array<juce::AudioParameterInt*, kPluginParamIntCount> intParameters{};
    std::array<juce::AudioParameterBool*, kPluginParamBoolCount> boolParameters{};

    std::array<int, kSlotTableSize> floatSlots{};
    std::array<int, kSlotTableSize> intSlots{};
    std::array<int, kSlotTableSize> boolSlots{};
    int numPublished = 0;
};
} // namespace ryx
