#pragma once

// The FIR contour filter of the audio path (gain and contour products).
//
// `design` (through LoudnessContour::prepare, off the audio thread) loads every kernel of the
// product's embedded directory for the best table rate, resamples it to the processing rate on
// worker threads, centres all kernels in one odd length L and sets up each channel with its
// first kernel. The centred kernels are read only and shared by every filter of the process at
// the same product and rates, so a further instance loads nothing. On the audio thread each
// `processChannel` call first tracks the parameters (ballistics, dither), builds a new kernel
// into the channel's idle filter slot when they moved, and then convolves one channel by
// uniformly partitioned FFT convolution (partitions of about the engine hop, no added latency,
// any call size), fading from the old to the new slot over the call.
//
// Not thread safe: the owner serialises every call (the engine under its processing locks).
// The audio-thread operations allocate nothing (except growing the calibration positions) and
// never wait; kernel synthesis (an FFT of size N for the displayed response, the partitions'
// FFTs, and the minimum-phase conversion in phase mode 0) runs on the audio thread when the
// parameters move and the kernel they make is not the one built last (a level change that
// leaves the taps as they are, e.g. with no level difference, copies the last kernel).

#include <ryx_loudness/contour/LoudnessContour.h>
#include <ryx_loudness/contour/LoudnessContourFIRInputs.h>
#include <ryx_loudness/contour/LoudnessPartitionedConvolution.h>
#include <ryx_loudness/framework/PluginAlignedBuffer.h>
#include <ryx_loudness/framework/PluginFftWorkspace.h>
#include <ryx_loudness/framework/PluginSpectrumAnalyzer.h>

#include <RyxProduct.h>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace ryx
{
class LoudnessContourFIR : public LoudnessContour
{
public:
    /** The parameters from which one kernel is built. */
    struct KernelParams
    {
        int type = 0; // LoudnessContourType
        float level =
            -std::numeric_limits<float>::infinity(); // dB SPL (the column level in the gain product)
        float weight = 0.0f;                         // contour weight, -1 to 1 (contour product)
        float gain = 0.0f;                           // dB applied by the kernel
        float difference = 0.0f;                     // dB, row level minus column level (gain product)
        bool makeup = false;                         // apply the kernels' gain values (contour product)
        bool flat = false;                           // a flat kernel (gain only), for LFE channels

        /** Equal type, makeup and flat, and level, weight, gain and difference within 0.001. */
        bool matches(const KernelParams& other) const noexcept;
    };

    /** What the taps of a kernel are made of: up to four loaded kernels with their weights, the
        flat kernel and the factors that mix and scale them. The taps are a function of it alone
        (for one design), so two equal recipes give the same kernel bit for bit, and a kernel
        whose recipe equals the one last built needs no synthesis. */
    struct KernelRecipe
    {
        enum class Mix
        {
            unknown,    // equals nothing (before the first kernel)
            silence,    // all taps 0 (no flat kernel loaded)
            flat,       // flat x scale
            sum,        // sum x scale
            sumAndFlat, // (flat x (1 - share) + sum x share) x scale (gain product)
            weighted    // share x sum + (1 - share) x flat x scale (contour product)
        };
        Mix mix = Mix::unknown;
        std::array<const double*, 4> kernels{}; // the sum's terms, in the order they are added
        std::array<double, 4> weights{};
        int count = 0;
        double scale = 0.0;
        double share = 0.0;

        bool operator==(const KernelRecipe& other) const noexcept;
        bool operator!=(const KernelRecipe& other) const noexcept { return !(*this == other); }
    };

    /** One filter of a channel: the partition spectra of its kernel (`spectrum`) and the running
        state of the partitioned convolution. */
    using FilterSlot = LoudnessPartitionedConvolution::Filter;

    /** Loaded kernels of one contour type, centred in L taps (buffers padded to 32). */
    struct ContourState
    {
        std::array<std::vector<PluginAlignedBuffer<double>>, 2> kernels; // by set
        std::array<std::vector<double>, 2> gains;                        // dB, by set
    };

    /** Every contour type's kernels and the flat kernel, centred in one odd length: read only
        once made, and shared by every filter of the process at the same product and rates. */
    struct KernelTables
    {
        std::array<ContourState, kLoudnessContourTypeCount> states;
        ContourState flatState;
        int kernelLength = 1;
    };

    /** Tracked quantities of a channel, in this order. */
    enum Tracked
    {
        trackedReference = 0, // dB SPL
        trackedWeight,        // -1 to 1
        trackedOutputGain,    // dB
        trackedQuelvano,      // dB
        trackedTarget,        // dB SPL
        trackedCount
    };

    struct Channel
    {
        std::array<FilterSlot, 2> slots;
        int activeSlot = 0;
        bool pending = false; // the idle slot holds a kernel the next call fades in
        bool faded = false;   // the last call convolved both slots
        /** The idle slot holds the active slot's kernel and, as far as the output can tell, its
            running state: a fade between them convolves only the active slot (both outputs are
            the same numbers) and the idle slot's own state is not kept up. Its state is copied
            from the active slot before it takes another kernel. */
        bool twinSlots = false;
        int fadeTail = 0; // samples for which the delayed fade weight has not yet settled
        bool lowFrequency = false;
        bool responseChanged = false;
        PluginAlignedBuffer<double> displaySpectrum; // packed order, padded size
        std::vector<float> weightDelay;              // latency values: fade weights of slot 1
        int weightDelayPosition = 0;
        std::array<float, trackedCount> targets{};
        std::array<float, trackedCount> current{};
        std::array<float, trackedCount> slewRates{};
        std::uintptr_t ditherBlock = 0;
        bool ditherBlockValid = false;
        std::uint32_t ditherState = 0;
        float ditherOffset = 0.0f;
        KernelParams currentParams;
        KernelParams appliedParams;
        /** The recipe of each slot's kernel, and of the kernel last built (the one the display
            spectrum shows). */
        std::array<KernelRecipe, 2> slotRecipes{};
        KernelRecipe builtRecipe;
    };

    LoudnessContourFIR();
    ~LoudnessContourFIR() override;

    /** The owner's inputs, read on every processing call (not owned; may be null, which reads as
        default parameters without measurement). Set before `prepare`. */
    void setInputs(const LoudnessContourFIRInputs* newInputs) noexcept { inputs = newInputs; }

    float getGainDb() override;
    bool consumeResponseChanged(int channel) override;

    /** The FIR filter processes per channel only; these write nothing. */
    void processInterleaved(const double*, double*, int, double) override {}
    void processInterleaved(const double*, float*, int, double) override {}
    void processInterleaved(const float*, double*, int, double) override {}
    void processInterleaved(const float*, float*, int, double) override {}

    /** Filters one channel's `frames` samples (any count >= 0) from src to dst (dst may be null:
        the state still advances). Audio thread. */
    void processChannel(int channel, const double* src, double* dst, int frames, double divisor) override;
    void processChannel(int channel, const double* src, float* dst, int frames, double divisor) override;
    void processChannel(int channel, const float* src, double* dst, int frames, double divisor) override;
    void processChannel(int channel, const float* src, float* dst, int frames, double divisor) override;

    void design() override;
    void updateResponse() override;
    void release() override;
    /** The shared kernel tables: a new design at the same rates takes them up again instead of
        loading every kernel anew (a size or phase change prepares the filter again). */
    std::shared_ptr<const void> keepAcrossPrepare() const override { return tables; }

    /** True in the gain product (two-level grid), false in the contour product. */
    static constexpr bool isGainProduct() { return RyxProduct::kind == ProductKind::gain; }

    int getPhaseMode() const noexcept { return phaseMode; }
    /** N, the FFT size (0 before design). */
    int getFftSize() const noexcept { return fftSize; }
    /** L, the common odd kernel length (0 before design). */
    int getKernelLength() const noexcept { return kernelLength; }
    /** N - L + 1, the block length of a single N-point FFT convolution with the kernel. */
    int getBlockLength() const noexcept { return blockLength; }
    /** The table rate the kernels were loaded from (Hz; 0 before design). */
    double getTableRate() const noexcept { return tableRate; }
    const ContourState& getContourState(int type) const
    {
        return kernelTables().states[static_cast<std::size_t>(type)];
    }
    const ContourState& getFlatState() const noexcept { return kernelTables().flatState; }
    int getChannelRecordCount() const noexcept { return static_cast<int>(channels.size()); }
    const Channel& getChannel(int channel) const { return channels[static_cast<std::size_t>(channel)]; }

    /** Synthesises the taps of the kernel for `params` (L taps, before any phase conversion when
        `applyPhaseMode` is false) into `out`. For display and inspection: off the audio thread,
        never concurrently with processing. */
    void synthesiseKernelTaps(const KernelParams& params, double* out, bool applyPhaseMode);

    /** Table rate used for a processing rate: the rate itself when it lies within 0.001 Hz of
        22050, 32000, 44100 or 48000 Hz, else 192000 Hz. */
    static double chooseTableRate(double sampleRate) noexcept;

private:
    void loadFilters();
    /** Builds the kernel of `recipe` for the channel: its displayed spectrum and its partition
        spectra, written to `partitions`; the channel's built recipe becomes `recipe`. */
    void synthesise(int channel, const KernelRecipe& recipe, double* partitions);
    /** The recipe of the kernel for `p`. */
    KernelRecipe recipeFor(const KernelParams& p) const;
    /** Writes the L taps of the kernel of `recipe` into `kernel` (the values beyond L are left
        as they are). */
    void synthesiseInto(const KernelRecipe& recipe, double* kernel) const;
    /** When `recipe` is that of the channel's kernel last built, makes sure slot `slot` holds
        that kernel (a copy from the other slot at most) and marks the response changed; false
        (and nothing done) otherwise. */
    bool reuseBuiltKernel(Channel& channel, int slot, const KernelRecipe& recipe);
    /** When `recipe` is the active slot's and the kernel last built, and the idle slot's state
        is that of the active slot (copied when the last call ran one slot, or twin slots), makes
        the idle slot a twin of the active one (a copy of the spectra at most); false (and
        nothing done) otherwise. `first` is the kernel channel 0 built for a linked channel, or
        null. */
    bool twinActiveKernel(Channel& channel, const KernelRecipe& recipe, const Channel* first);
    void trackParameters(int channel, bool build);
    void computeTargets(int channel, const LoudnessContourFIRInputs& in);
    void smooth(int channel, bool linked, const LoudnessContourFIRInputs& in);
    void deriveParams(int channel, bool linked, const LoudnessContourFIRInputs& in);
    void buildInto(int channel, bool linked);
    /** Refreshes the channel's response from its display spectrum; `copiedFrom` names a channel
        whose display spectrum it has just copied (its response is then copied too). */
    void writeResponse(Channel& channel, const Channel* copiedFrom = nullptr);
    bool isLinked(const LoudnessContourFIRInputs& in) const noexcept;
    int getTrackingHop() const noexcept;
    const LoudnessContourFIRInputs& getInputs() const noexcept;

    template <typename S, typename D>
    void process(int channel, const S* src, D* dst, int frames, double divisor);
    template <typename D> void playCalibration(int channel, D* dst, int frames);

    PluginSpectrumAnalyzer analyser;
    PluginFftWorkspace minimumPhaseWorkspace;
    LoudnessPartitionedConvolution convolution;
    int phaseMode = 1;
    /** The shared kernel tables, or empty ones before the first design. */
    const KernelTables& kernelTables() const noexcept;

    std::shared_ptr<const KernelTables> tables;
    int fftSize = 0;
    int kernelLength = 0;
    int blockLength = 0;
    int paddedSize = 0;
    double tableRate = 0.0;

    // Working buffers: the kernel (padded size; only its first L values are ever written, so the
    // rest stays zero from the allocation) and the cross-fade outputs (max(hop, padded size)).
    PluginAlignedBuffer<double> kernelWork, fadeOutput0, fadeOutput1;

    std::vector<Channel> channels;
    const LoudnessContourFIRInputs* inputs = nullptr;
    LoudnessContourFIRInputs defaultInputs;
};
} // namespace ryx
