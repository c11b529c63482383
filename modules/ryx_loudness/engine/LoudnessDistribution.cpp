/*
 * Turns one Source histogram into a predicted Target histogram, bucket by bucket. `fit` maps the
 * ends of both ranges to buckets, shifts the counts outside the target range, and fills the
 * buckets inside it either from a density or from differences of a cumulative fraction. Its
 * running counts live in the scratch vector of the histograms object, so two fits on the same
 * object must not overlap. `normalDensity` depends on the last `setSkew`, which `fit` calls itself
 * when the normal model is chosen.
 */
#include <ryx_loudness/engine/LoudnessDistribution.h>

#include <ryx_loudness/engine/Loudness.h>
#include <ryx_loudness/engine/history/LoudnessHistograms.h>

#include <boost/math/distributions/skew_normal.hpp>
#include <boost/math/distributions/uniform.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace ryx
{
namespace
{
// Spans in dB and value counts at or below this are treated as zero, which keeps them out of the
// divisions below.
constexpr double tiny = 0.000001;
constexpr float normalLocation = 0.5f;
constexpr float normalScale = 0.5f;
} // namespace

// Defined here so that the header needs no Boost include.
struct LoudnessDistribution::Models
{
    boost::math::uniform_distribution<double> uniform{0.0, 1.0};
    boost::math::skew_normal_distribution<double> normal{normalLocation, normalScale, 0.0};
};

// The cached skew starts at minus infinity, which no skew can equal once `setSkew` has replaced
// non-finite values, so the first call always builds the model and its normaliser.
LoudnessDistribution::LoudnessDistribution()
    : models(std::make_unique<Models>())
    , cachedSkew(-std::numeric_limits<float>::infinity())
{
    observerName = "LoudnessDistribution";
}

// Defaulted here because the unique_ptr can only delete `Models` where that type is complete.
LoudnessDistribution::~LoudnessDistribution() = default;

void LoudnessDistribution::attachEngine(Loudness& engine, LoudnessLookAndFeelManager* manager) noexcept
{
    // Only the address is taken and nothing is read from the engine, so this works while the
    // engine's constructor is still running. The engine must outlive later `settingsFor` calls.
    loudness = &engine;
    lookAndFeelManager = manager;
}

void LoudnessDistribution::setSkew(float skew)
{
    // The model needs a finite shape; a non-finite skew stands for the symmetric normal.
    if (!std::isfinite(skew))
        skew = 0.0f;
    // Spares the rebuild when successive fits of several channels or types share one skew.
    if (skew == cachedSkew)
        return;
    models->normal = boost::math::skew_normal_distribution<double>(normalLocation, normalScale, skew);
    // Mass of the bell between the ends of the target range. With skew 0 that is one scale to
    // either side of the centre, about 0.683, so the density at 0.5 rises from about 0.798 to
    // about 1.17 once divided by it.
    normaliser =
        static_cast<float>(boost::math::cdf(models->normal, 1.0) - boost::math::cdf(models->normal, 0.0));
    cachedSkew = skew;
}

float LoudnessDistribution::uniformDensity(float x) const
{
    // Written as a negated range test so that NaN is turned away as well.
    if (!(x >= 0.0f && x <= 1.0f))
        return 0.0f;
    return static_cast<float>(boost::math::pdf(models->uniform, x));
}

float LoudnessDistribution::normalDensity(float x) const
{
    if (!(x >= 0.0f && x <= 1.0f) || !(normaliser > 0.0f))
        return 0.0f;
    return static_cast<float>(boost::math::pdf(models->normal, x)) / normaliser;
}

void LoudnessDistribution::setReference(int type, std::vector<float> normalisedValues)
{
    if (type < 0 || type >= kLoudnessWindowTypeCount)
        return;
    // NaN has no place in the ordering that `std::sort` and the later binary search rely on, so it
    // has to go before sorting.
    normalisedValues.erase(std::remove_if(normalisedValues.begin(), normalisedValues.end(),
                                          [](float v) { return std::isnan(v); }),
                           normalisedValues.end());
    std::sort(normalisedValues.begin(), normalisedValues.end());
    references[static_cast<size_t>(type)] = std::move(normalisedValues);
}

bool LoudnessDistribution::hasReference(int type) const noexcept
{
    return type >= 0 && type < kLoudnessWindowTypeCount && !references[static_cast<size_t>(type)].empty();
}

float LoudnessDistribution::referenceFraction(int type, float x) const noexcept
{
    x = std::clamp(x, 0.0f, 1.0f);
    if (!hasReference(type))
        return x;
    const auto& ref = references[static_cast<size_t>(type)];
    // Counts the values strictly below x: for 0.2, 0.5, 0.5, 0.9 and x = 0.5 the result is 1 / 4 =
    // 0.25. The `hasReference` test above guarantees a non-zero size for the division.
    const auto below = std::lower_bound(ref.begin(), ref.end(), x) - ref.begin();
    return std::clamp(static_cast<float>(below) / static_cast<float>(ref.size()), 0.0f, 1.0f);
}

LoudnessDistribution::Settings LoudnessDistribution::settingsFrom(const LoudnessParams& params, int type)
{
    Settings s;
    s.model = params.getInt(PLUGIN_PARAM_INT_DISTRIBUTION_TYPE);
    s.skew = params.getFloat(PLUGIN_PARAM_FLOAT_DISTRIBUTION_SKEW);
    s.lowLevel = params.getInt(PLUGIN_PARAM_INT_LOW_LEVEL_TYPE_V3);
    // Only the four range ends depend on the window type; model, skew and low-level mode are
    // shared by all types.
    const bool peak = params.isPeakWindowType(type);
    s.sourceMin =
        params.getFloat(peak ? PLUGIN_PARAM_FLOAT_SOURCE_MIN_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MIN_LUFS);
    s.sourceMax =
        params.getFloat(peak ? PLUGIN_PARAM_FLOAT_SOURCE_MAX_DBFS : PLUGIN_PARAM_FLOAT_SOURCE_MAX_LUFS);
    s.targetMin =
        params.getFloat(peak ? PLUGIN_PARAM_FLOAT_TARGET_MIN_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MIN_LUFS);
    s.targetMax =
        params.getFloat(peak ? PLUGIN_PARAM_FLOAT_TARGET_MAX_DBFS : PLUGIN_PARAM_FLOAT_TARGET_MAX_LUFS);
    return s;
}

LoudnessDistribution::Settings LoudnessDistribution::settingsFor(int type) const
{
    if (loudness == nullptr)
        return {};
    return settingsFrom(*loudness, type);
}

//==================================================================================================
namespace
{
/** The Source histogram of one fit with its bucket geometry and running counts. */
struct FitSource
{
    const LoudnessHistograms::Histogram& histogram;
    std::vector<std::int64_t>& cumulative; // cumulative[j] = counts of buckets 0 .. j - 1
    float width;
    float inverseWidth;
    float minimum;
    float upper;
    int last;

    int bucket(float v) const noexcept
    {
        if (std::isnan(v))
            return 0;
        // Clamping comes before the cast, so infinities and values outside the histogram land in
        // an end bucket. With minimum -60 and width 0.5, -23.2 gives 36.8 * 2 = 73.6, hence bucket
        // 73.
        return static_cast<int>((std::min(std::max(v, minimum), upper) - minimum) * inverseWidth);
    }

    std::int64_t count(int b) const noexcept
    {
        // Out-of-range buckets read as empty, which lets `fit` pass shifted indices that run off
        // either end.
        if (b < 0 || b > last || histogram.counts.empty())
            return 0;
        return histogram.counts[static_cast<size_t>(b)];
    }
};

/** Fraction of the source-range values below the source value at relative position x. */
double sourceFraction(const FitSource& src, const LoudnessDistribution::Settings& s, int bS0, int bS1,
                      double n, float x)
{
    const float span = s.sourceMax - s.sourceMin;
    if (n <= tiny)
        return std::clamp(x, 0.0f, 1.0f);
    // A source range without width has no shape to map, so the fraction becomes a step at the
    // middle.
    if (span <= tiny)
        return x < 0.5f ? 0.0 : 1.0;
    x = std::clamp(x, 0.0f, 1.0f);
    const float v = s.sourceMin + x * span;
    if (v <= s.sourceMin)
        return 0.0;
    if (v >= s.sourceMax)
        return 1.0;
    const float e = (v - src.minimum) * src.inverseWidth;
    // Stays within bS0 .. bS1 - 1, the buckets that n was counted over.
    const int g = std::clamp(static_cast<int>(std::floor(e)), bS0, std::max(bS0, bS1 - 1));
    const double f = std::clamp(static_cast<double>(e) - g, 0.0, 1.0);
    const auto below =
        src.cumulative[static_cast<size_t>(g)] - src.cumulative[static_cast<size_t>(std::max(bS0, 0))];
    // Values are taken as evenly spread within their bucket. With counts 4, 6, 10 from bS0 on and
    // v halfway through the second bucket, the fraction is (6 * 0.5 + 4) / 20 = 0.35.
    return std::clamp((static_cast<double>(src.count(g)) * f + static_cast<double>(below)) / n, 0.0, 1.0);
}
} // namespace

void LoudnessDistribution::fit(LoudnessHistograms& histograms, int channel, int type, const Settings& s)
{
    if (!histograms.isConfigured() || type < 0 || type >= kLoudnessWindowTypeCount)
        return;
    // Linked types are read and written at channel 0, whatever channel was passed.
    if (LoudnessHistograms::isLinkedType(type))
        channel = 0;

    const FitSource src{histograms.getHistogram(channel, type, LoudnessHistograms::sourceRole),
                        histograms.getScratch(),
                        histograms.getBucketWidth(),
                        histograms.getInverseBucketWidth(),
                        histograms.getMinValue(),
                        histograms.getUpperValue(),
                        histograms.getBucketCount() - 1};
    const int last = src.last;
    const float w = src.width;
    const float m0 = src.minimum;

    const int bS0 = src.bucket(s.sourceMin);
    const int bS1 = src.bucket(s.sourceMax);
    const int bT0 = src.bucket(s.targetMin);
    const int bT1 = src.bucket(s.targetMax);
    const float tSpan = s.targetMax - s.targetMin;

    // Values inside the source range.
    const int inLow = std::max(bS0, 0);
    const int inHigh = std::min(bS1, last);
    const double n =
        inHigh > inLow
            ? static_cast<double>(src.histogram.prefixCount(inHigh) - src.histogram.prefixCount(inLow))
            : 0.0;
    const auto nr = static_cast<std::int64_t>(std::llround(n));
    // Average count per target bucket, which the density models scale: 1000 values over 20 buckets
    // give 50.
    const double perBucket = bT1 > bT0 ? n / (bT1 - bT0) : 0.0;

    // One entry more than there are buckets: the first stays 0 and the last holds the total.
    // `sourceFraction` reads this, so it must be filled before the loop over the target range.
    src.cumulative.assign(static_cast<size_t>(last) + 2, 0);
    for (int j = 0; j <= last; ++j)
        src.cumulative[static_cast<size_t>(j) + 1] = src.cumulative[static_cast<size_t>(j)] + src.count(j);

    // Below the target range.
    using Curve = LoudnessTransferCurve;
    // Makeup shifts the counts by the distance between the lower ends: with bS0 = 40 and bT0 = 50,
    // target bucket 45 takes source bucket 35. The other modes in this range write zeros, and a
    // mode outside it leaves these buckets untouched.
    if (s.lowLevel >= Curve::lowLevelMakeup && s.lowLevel <= Curve::lowLevelGate)
        for (int j = 0; j < std::min(bT0, last + 1); ++j)
            histograms.setTargetCount(
                channel, type, j,
                s.lowLevel == Curve::lowLevelMakeup ? static_cast<int>(src.count(j - (bT0 - bS0))) : 0);

    // Inside the target range.
    if (s.model == normalModel)
        setSkew(s.skew);
    // Cumulative models round the running total and store differences, so rounding errors do not
    // add up: 10 values at fractions 0.25, 0.5, 0.75, 1 give totals 3, 5, 8, 10 and counts 3, 2,
    // 3, 2.
    const bool cumulativeModel = s.model == referenceModel || s.model == sourceModel;
    std::int64_t previous = 0;
    for (int j = bT0; j < bT1; ++j)
    {
        std::int64_t v = 0;
        if (cumulativeModel)
        {
            if (tSpan > tiny && nr > 0)
            {
                // The range ends rarely fall on bucket edges, so the bucket is cut to the part
                // inside the target range.
                const float lo = std::max(m0 + static_cast<float>(j) * w, s.targetMin);
                const float hi = std::min(m0 + static_cast<float>(j + 1) * w, s.targetMax);
                if (hi > lo)
                {
                    const float x = (hi - s.targetMin) / tSpan;
                    const double f = s.model == referenceModel ? referenceFraction(type, x)
                                                               : sourceFraction(src, s, bS0, bS1, n, x);
                    // The last bucket takes whatever is left. Its upper edge can lie below
                    // targetMax, and reference values at or above 1 are not counted as below x, so
                    // the rounded fraction could miss some values.
                    const std::int64_t c =
                        j == bT1 - 1 ? nr
                                     : static_cast<std::int64_t>(std::llround(static_cast<double>(nr) * f));
                    v = std::max<std::int64_t>(c - previous, 0);
                    previous = c;
                }
            }
        }
        else
        {
            const float x = (m0 + static_cast<float>(j) * w - s.targetMin) / tSpan;
            const float p = s.model == normalModel ? normalDensity(x) : uniformDensity(x);
            // A density of 1 yields the average count. At the centre of the symmetric normal, 50
            // per bucket becomes 58 after truncation.
            v = static_cast<std::int64_t>(static_cast<double>(p) * perBucket);
        }
        // Zeros are written too, so no count of an earlier fit survives inside the range.
        histograms.setTargetCount(channel, type, j, static_cast<int>(v));
    }

    // Above the target range: moved by the distance between the upper ends.
    for (int j = std::max(bT1, 0); j <= last; ++j)
        histograms.setTargetCount(channel, type, j, static_cast<int>(src.count(j - (bT1 - bS1))));
}
} // namespace ryx
