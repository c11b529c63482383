#pragma once

// The limiter product's loudness distribution models: after a whole-file analysis they predict
// how the Source values of each loudness type and channel spread once they are brought from
// the source range into the target range, and write that prediction as the Target histogram.
// Models: uniform, skew-normal (location 0.5, scale 0.5 in target-range units), a reference
// distribution, or the source's own shape mapped linearly.

#include <RyxProduct.h>

#include <ryx_loudness/engine/LoudnessInterfaceObserver.h>
#include <ryx_loudness/engine/base/LoudnessTypes.h>
#include <ryx_loudness/engine/dynamics/LoudnessTransferCurve.h>

#include <array>
#include <memory>
#include <type_traits>
#include <vector>

namespace ryx
{
class Loudness;
class LoudnessHistograms;
class LoudnessLookAndFeelManager;
class LoudnessParams;

/** Owned by the limiter product's engine; no manager attaches it. The fit runs on the file
    loading path with the history mutex held; nothing here is real-time safe. */
class LoudnessDistribution : public LoudnessInterfaceObserver
{
public:
    /** Values of `distributionType`. */
    enum Model
    {
        uniformModel = 0,
        normalModel = 1,
        referenceModel = 2,
        sourceModel = 3
    };

    /** Inputs of one fit. Ranges in dB (LUFS, or dBFS for the peak types). */
    struct Settings
    {
        int model = uniformModel;
        float skew = 0.0f;
        int lowLevel = LoudnessTransferCurve::lowLevelMakeup; ///< `lowLevelTypeV3`
        float sourceMin = 0.0f;
        float sourceMax = 0.0f;
        float targetMin = 0.0f;
        float targetMax = 0.0f;
    };

    LoudnessDistribution();
    ~LoudnessDistribution() override;

    /** Sets the bundle: the engine (whose parameters the fit reads) and its look-and-feel
        manager in use. Called once by the engine constructor. */
    void attachEngine(Loudness& engine, LoudnessLookAndFeelManager* manager) noexcept;

    /** Rebuilds the skew-normal model for a new shape (a non-finite skew counts as 0) and its
        mass inside [0, 1]; nothing when the skew equals the cached one. */
    void setSkew(float skew);
    /** The skew the model was built with; -inf before the first setSkew. */
    float getCachedSkew() const noexcept { return cachedSkew; }
    /** Probability mass of the skew-normal model inside [0, 1] (1 before the first setSkew). */
    float getNormaliser() const noexcept { return normaliser; }

    /** Uniform density on [0, 1] (0 outside). */
    float uniformDensity(float x) const;
    /** Skew-normal density renormalised to [0, 1] (0 outside), for the current skew. */
    float normalDensity(float x) const;

    /** Stores the reference of a loudness type 0 .. 11: values normalised so that 0 and 1 are the
        ends of the target range (sorted here). An empty list removes the reference. */
    void setReference(int type, std::vector<float> normalisedValues);
    bool hasReference(int type) const noexcept;
    /** Fraction of the reference values below x (x clamped to [0, 1]); x without a reference. */
    float referenceFraction(int type, float x) const noexcept;

    /** The fit inputs of a loudness type from the engine's parameters (the dBFS ranges for peak
        types); default settings without an engine. */
    Settings settingsFor(int type) const;
    /** The same from a parameter store. */
    static Settings settingsFrom(const LoudnessParams& params, int type);

    /** Writes the Target histogram of (channel, type) from its Source histogram. */
    void fit(LoudnessHistograms& histograms, int channel, int type, const Settings& settings);

private:
    struct Models;

    std::unique_ptr<Models> models;
    float cachedSkew;
    float normaliser = 1.0f;
    std::array<std::vector<float>, kLoudnessWindowTypeCount> references;
};

/** Stand-in for the gain and contour products, which have no distribution models. */
struct LoudnessDistributionPlaceholder
{
    void attachEngine(Loudness&, LoudnessLookAndFeelManager*) noexcept {}
};

/** The engine's distribution member of this product. */
using LoudnessEngineDistribution =
    std::conditional_t<RyxProduct::limiterBuild, LoudnessDistribution, LoudnessDistributionPlaceholder>;
} // namespace ryx
