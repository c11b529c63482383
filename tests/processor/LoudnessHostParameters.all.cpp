// Host parameters of each product and build: counts, publication order, slot tables, ranges,
// defaults, skews, flags and categories; ranges that change while the host reads them.

#include <ryx_loudness/framework/LoudnessParams.h>
#include <ryx_loudness/processor/LoudnessHostParameters.h>

#include <RyxProduct.h>
#include <support/StubProcessor.h>

#include "framework/ParamsRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace ryx
{
namespace
{
// Publishes the host parameters of the product being built into a bare processor and checks what a
// host would find there: how many, in which order, with which ranges, defaults, flags and
// categories. Most tests go through Published, which holds a processor, a store, a recording
// listener and the parameter table, and runs publish in its constructor for a standalone or a
// plug-in build. The helpers then look parameters up by host index or by id, while the table
// itself is asked by slot. The last two tests change the look-ahead budget after publication and
// check that the ranges follow, also while a second thread reads them.
class BareProcessor final : public test::StubProcessor
{
};

// Keeps the host index of each value change in the order the calls arrive, so a test can check
// both the number of notifications and their order. The vector has no lock; JUCE calls listeners
// on the thread that sets the value, so one thread at a time may set values while this listens.
class RecordingListener final : public juce::AudioProcessorParameter::Listener
{
public:
    void parameterValueChanged(int index, float) override { changed.push_back(index); }
    void parameterGestureChanged(int, bool) override {}
    std::vector<int> changed;
};

// Number of published parameters of each kind, used both for the expected figures and for those
// counted from the slot tables.
struct PublishedCounts
{
    int floats, ints, bools;
};

// One row of expectations for a product. The standalone figures are read only when hasStandalone
// is true, which is why the limiter row can leave them at zero.
struct ExpectedCounts
{
    ProductKind product;
    bool hasStandalone;
    PublishedCounts standalone, plugin;
};

// Where a product has both builds, the plug-in has one more parameter of each kind. For gain that
// is 66 + 28 + 30 = 124 in the standalone and 67 + 29 + 31 = 127 in the plug-in. Publishing or
// dropping a parameter means changing these figures, and the index anchors further down if it
// shifts them.
constexpr ExpectedCounts kExpectedCounts[] = {
    {ProductKind::gain, true, {66, 28, 30}, {67, 29, 31}},
    {ProductKind::contour, true, {59, 26, 29}, {60, 27, 30}},
    {ProductKind::limiter, false, {0, 0, 0}, {97, 21, 48}},
};

// Picks the row for the product this test binary is compiled for. A kind without a row gets the
// first one, so adding a product calls for a row of its own.
const ExpectedCounts& expectedForThisProduct()
{
    for (const auto& expected : kExpectedCounts)
        if (expected.product == RyxProduct::kind)
            return expected;
    return kExpectedCounts[0];
}

/** Builds the host parameters of this product as the given build publishes them. */
struct Published
{
    // publish is given no build here, so the scoped program kind is what carries it. It has to
    // exist before publish runs and stay alive until the call returns, hence the named local
    // instead of a temporary.
    explicit Published(bool standalone)
    {
        const test::ScopedProgramKind build(standalone);
        parameters.publish(processor, store, listener);
    }

    // Counts by asking the slot tables about each possible host index, not by trusting
    // getNumPublished, so the two can be compared. A getter answers with a negative number when
    // the index holds no parameter of its kind, and slot 0 is a valid answer, so the test is >= 0.
    PublishedCounts counts() const
    {
        PublishedCounts result{0, 0, 0};
        for (int i = 0; i < LoudnessHostParameters::kSlotTableSize; ++i)
        {
            result.floats += parameters.getFloatSlot(i) >= 0 ? 1 : 0;
            result.ints += parameters.getIntSlot(i) >= 0 ? 1 : 0;
            result.bools += parameters.getBoolSlot(i) >= 0 ? 1 : 0;
        }
        return result;
    }

    // Gives an empty string for an index outside the list, because JUCE's Array returns a null
    // pointer there and the cast passes null on. A parameter that is not a RangedAudioParameter,
    // and so has no id to read, ends the same way.
    juce::String idAt(int hostIndex) const
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[hostIndex]);
        return parameter != nullptr ? parameter->getParameterID() : juce::String();
    }

    // Searches in host order and returns the host index, or -1 when the build or product does not
    // publish the id. Tests use that -1 to check absence.
    int indexOf(const char* id) const
    {
        for (int i = 0; i < processor.getParameters().size(); ++i)
            if (idAt(i) == id)
                return i;
        return -1;
    }

    // Returns null for an id that is not published. Tests whose tables name parameters of several
    // products rely on this to skip the rows that do not apply.
    juce::RangedAudioParameter* byId(const char* id) const
    {
        const int index = indexOf(id);
        return index < 0 ? nullptr
                         : dynamic_cast<juce::RangedAudioParameter*>(processor.getParameters()[index]);
    }

    // Members are destroyed in reverse order, so the parameter table goes first, then the
    // listener, the store and the processor that were handed to publish. Keep the table last when
    // adding members.
    BareProcessor processor;
    LoudnessParams store;
    RecordingListener listener;
    LoudnessHostParameters parameters;
};

/** Normalised default (JUCE's parameter classes hide it behind the base). */
float defaultOf(const juce::AudioProcessorParameter& parameter)
{
    return parameter.getDefaultValue();
}

// Builds the tests loop over: standalone and plug-in where the product has both, otherwise the
// plug-in alone.
std::vector<bool> buildsOfThisProduct()
{
    if (expectedForThisProduct().hasStandalone)
        return {true, false};
    return {false};
}
} // namespace

// Compares three views of one publication: the slot tables, the table's own total and the
// processor's parameter list.
TEST(LoudnessHostParameters, PublishedCountsPerBuild)
{
    const auto& expected = expectedForThisProduct();
    for (const bool standalone : buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const Published published(standalone);
        // Selects the expected figures by build; the limiter never reaches the standalone branch,
        // since its list of builds holds just the plug-in.
        const PublishedCounts want = standalone ? expected.standalone : expected.plugin;
        const PublishedCounts got = published.counts();
        EXPECT_EQ(got.floats, want.floats);
        EXPECT_EQ(got.ints, want.ints);
        EXPECT_EQ(got.bools, want.bools);
        EXPECT_EQ(published.parameters.getNumPublished(), want.floats + want.ints + want.bools);
        // Equality here also shows that nothing else was added to the processor, so host indices
        // and table indices cover the same span.
        EXPECT_EQ(published.processor.getParameters().size(), published.parameters.getNumPublished());
    }
}

// Checks absence in the standalone and presence in the plug-in with the same lines, by comparing
// each result with !standalone.
TEST(LoudnessHostParameters, PluginOnlyParametersAbsentFromStandalone)
{
    for (const bool standalone : buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const Published published(standalone);
        for (const char* id : {"gainChangeWrite", "gainChangeWriteMode", "delayCompensation"})
            EXPECT_EQ(published.indexOf(id) >= 0, !standalone) << id;
        // The ids above are searched in the processor's list; this asks the table by slot as well,
        // so a slot that kept a pointer in the standalone build would show up.
        EXPECT_EQ(published.parameters.getFloatParameter(PLUGIN_PARAM_FLOAT_GAIN_CHANGE_WRITE) != nullptr,
                  !standalone);
    }
}

// Walks the whole slot table and follows each host index to its slot, from there to the parameter
// object, and back to the object's own index and id. A swapped or doubled entry breaks that
// circle.
TEST(LoudnessHostParameters, EveryHostIndexMapsToExactlyOneSlotOfItsKind)
{
    for (const bool standalone : buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const Published published(standalone);
        const auto& p = published.parameters;
        for (int i = 0; i < LoudnessHostParameters::kSlotTableSize; ++i)
        {
            const int f = p.getFloatSlot(i), n = p.getIntSlot(i), b = p.getBoolSlot(i);
            const int mapped = (f >= 0 ? 1 : 0) + (n >= 0 ? 1 : 0) + (b >= 0 ? 1 : 0);
            // Exactly one kind must claim an index below the published count, and none may claim
            // one beyond it. This is an ASSERT because the choices below take the first kind that
            // matches and would hide a double claim.
            ASSERT_EQ(mapped, i < p.getNumPublished() ? 1 : 0) << "host index " << i;
            if (mapped == 0)
                continue;
            // The three getters return different parameter classes. The casts to the common base
            // give the conditional one type, and the last branch converts by itself.
            juce::RangedAudioParameter* object =
                f >= 0   ? static_cast<juce::RangedAudioParameter*>(p.getFloatParameter(f))
                : n >= 0 ? static_cast<juce::RangedAudioParameter*>(p.getIntParameter(n))
                         : p.getBoolParameter(b);
            ASSERT_NE(object, nullptr) << "host index " << i;
            // JUCE sets this index when a parameter is added to a processor, so it tells the real
            // host position independently of the slot tables.
            EXPECT_EQ(object->getParameterIndex(), i);
            const char* id = f >= 0   ? PluginParams::getFloatParamId(f)
                             : n >= 0 ? PluginParams::getIntParamId(n)
                                      : PluginParams::getBoolParamId(b);
            EXPECT_EQ(object->getParameterID(), juce::String(id));
            // The label is expected to be empty for each parameter, and the version hint below is
            // the same 1 throughout, so a differing hint on a new parameter fails here.
            EXPECT_EQ(object->getLabel(), juce::String());
            EXPECT_EQ(object->getVersionHint(), 1);
        }
        // Lookups just outside the tables must answer "none" and not read past the ends: one
        // before the first host index, one after the last, and the same for slots, where
        // kPluginParamBoolCount is one past the last bool slot.
        EXPECT_EQ(p.getFloatSlot(-1), -1);
        EXPECT_EQ(p.getFloatSlot(LoudnessHostParameters::kSlotTableSize), -1);
        EXPECT_EQ(p.getFloatParameter(-1), nullptr);
        EXPECT_EQ(p.getBoolParameter(kPluginParamBoolCount), nullptr);
    }
}

// Pins a few anchor positions instead of the full list. Inserting, removing or moving a parameter
// in front of an anchor shifts it and fails the test.
TEST(LoudnessHostParameters, PublicationOrderFixesHostIndices)
{
    // Ints come first, so the first float ("historyLength") follows the last int published
    // before it; the plug-ins publish "gainChangeWriteMode" last of all.
    struct Case
    {
        ProductKind product;
        int firstFloatIndex;
        const char* lastIntBeforeFloats;
        const char* lastBool;
    };
    // firstFloatIndex holds for both builds because the plug-in's additional int is published
    // after the floats. The limiter shows it in numbers: it has 21 ints, yet its first float sits
    // at index 20, so 20 ints come before the floats and one after.
    constexpr Case cases[] = {
        {ProductKind::gain, 28, "outputType", "playCalibrationSignal"},
        {ProductKind::contour, 26, "outputType", "playCalibrationSignal"},
        {ProductKind::limiter, 20, "outputType", "bypass"},
    };
    for (const auto& c : cases)
    {
        if (c.product != RyxProduct::kind)
            continue;
        for (const bool standalone : buildsOfThisProduct())
        {
            SCOPED_TRACE(standalone ? "standalone" : "plug-in");
            const Published published(standalone);
            const int count = published.parameters.getNumPublished();
            EXPECT_EQ(published.idAt(0), "blockSizeUnits");
            EXPECT_EQ(published.idAt(c.firstFloatIndex), "historyLength");
            EXPECT_EQ(published.parameters.getFloatSlot(c.firstFloatIndex),
                      PLUGIN_PARAM_FLOAT_HISTORY_LENGTH);
            EXPECT_EQ(published.idAt(c.firstFloatIndex - 1), c.lastIntBeforeFloats);
            // The end of the list depends on the build. A gain standalone has 124 parameters, so
            // its last bool is at 123; the gain plug-in has 127, with gainChangeWriteMode at 126
            // and that same bool at 125.
            if (standalone)
            {
                EXPECT_EQ(published.idAt(count - 1), c.lastBool);
            }
            else
            {
                EXPECT_EQ(published.idAt(count - 1), "gainChangeWriteMode");
                EXPECT_EQ(published.idAt(count - 2), c.lastBool);
            }
        }
    }
}

// For each published slot, the host's range and default must agree with the store that was passed
// to publish. Slots the product or build leaves out have no parameter object and are skipped.
TEST(LoudnessHostParameters, RangesAndDefaultsMatchTheStore)
{
    for (const bool standalone : buildsOfThisProduct())
    {
        SCOPED_TRACE(standalone ? "standalone" : "plug-in");
        const Published published(standalone);
        const auto& p = published.parameters;
        for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
        {
            auto* parameter = p.getFloatParameter(slot);
            if (parameter == nullptr)
                continue;
            float min = 0.0f, max = 0.0f;
            ASSERT_TRUE(published.store.getFloatRange(slot, min, max)) << slot;
            const auto& range = parameter->getNormalisableRange();
            EXPECT_FLOAT_EQ(range.start, min) << slot;
            EXPECT_FLOAT_EQ(range.end, max) << slot;
            // Allows half an interval, since a value may be snapped to the nearest step, plus a
            // ten-thousandth of the width for float rounding in the conversions. For a history
            // length of 128 to 441000 with step 1 that is 0.5 + 44.0872, about 44.6.
            const float tolerance = range.interval * 0.5f + 1.0e-4f * std::abs(max - min);
            EXPECT_NEAR(parameter->convertFrom0to1(defaultOf(*parameter)), published.store.getFloat(slot),
                        tolerance)
                << slot;
            // The line above checks the default, this one the current value: right after
            // publication both must match the store.
            EXPECT_NEAR(parameter->get(), published.store.getFloat(slot), tolerance) << slot;
        }
        for (int slot = 0; slot < kPluginParamIntCount; ++slot)
        {
            auto* parameter = p.getIntParameter(slot);
            if (parameter == nullptr)
                continue;
            int min = 0, max = 0;
            ASSERT_TRUE(published.store.getIntRange(slot, min, max)) << slot;
            EXPECT_EQ(parameter->getRange().getStart(), min) << slot;
            EXPECT_EQ(parameter->getRange().getEnd(), max) << slot;
            // Ints are expected to start at 0 in each published slot, so an int with another lower
            // bound fails here even if store and host agree on it.
            EXPECT_EQ(min, 0) << slot;
            // The conversion from the normalised default returns a float, so it is rounded before
            // the comparison with the store's int.
            EXPECT_EQ(juce::roundToInt(parameter->convertFrom0to1(defaultOf(*parameter))),
                      published.store.getInt(slot))
                << slot;
        }
        for (int slot = 0; slot < kPluginParamBoolCount; ++slot)
        {
            auto* parameter = p.getBoolParameter(slot);
            if (parameter == nullptr)
                continue;
            // Both start at the opposite of what is expected, so a getBoolRange that returned true
            // without writing them would still fail.
            bool low = true, high = false;
            ASSERT_TRUE(published.store.getBoolRange(slot, low, high)) << slot;
            EXPECT_FALSE(low) << slot;
            EXPECT_TRUE(high) << slot;
            // A bool's default is a normalised float; from 0.5 upwards it counts as on.
            EXPECT_EQ(defaultOf(*parameter) >= 0.5f, published.store.getBool(slot)) << slot;
        }
    }
}

// Spot checks of ranges that depend on the product, taken from the plug-in build because each
// product has one.
TEST(LoudnessHostParameters, ProductRangesDiffer)
{
    const Published published(false);
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    const auto& history = published.byId("historyLength")->getNormalisableRange();
    EXPECT_FLOAT_EQ(history.start, limiter ? 4410.0f : 128.0f);
    EXPECT_FLOAT_EQ(history.end, 441000.0f);
    EXPECT_FLOAT_EQ(history.interval, 1.0f);
    const auto& loudnessMin = published.byId("loudnessMin")->getNormalisableRange();
    EXPECT_FLOAT_EQ(loudnessMin.start, limiter ? -70.0f : -160.0f);
    EXPECT_FLOAT_EQ(loudnessMin.end, limiter ? 0.0f : 40.0f);
    auto* raster = published.byId("rasterType");
    // Normalised 1 converts to the top of the range, so this reads the highest raster type without
    // a cast to the int parameter: 6 in the limiter, 1 elsewhere.
    EXPECT_FLOAT_EQ(raster->convertFrom0to1(1.0f), limiter ? 6.0f : 1.0f);
}

// Checks the shape of the ranges through the conversion a host control uses: the middle position
// has to give the intended centre value.
TEST(LoudnessHostParameters, SkewCentresSitInTheMiddle)
{
    const Published published(false);
    struct Centre
    {
        const char* id;
        float value;
    };
    // These ranges have a centre away from their arithmetic middle, so a linear range would miss
    // the value at 0.5. Ids the product does not publish are skipped.
    const Centre centres[] = {{"attackMs", 400.0f},
                              {"releaseMs", 400.0f},
                              {"releaseHoldMs", 400.0f},
                              {"compensationTargetLoudness", -14.0f},
                              {"releaseRate", 20.0f}};
    for (const auto& centre : centres)
    {
        auto* parameter = published.byId(centre.id);
        if (parameter == nullptr)
            continue;
        EXPECT_NEAR(parameter->convertFrom0to1(0.5f), centre.value, 0.01f) << centre.id;
    }

    // These are skewed symmetrically, the same way on both sides of the middle, which has to be 0.
    for (const char* id : {"inputGainV2", "outputGainV2", "quelvanoV2", "quelvanoV3"})
    {
        auto* parameter = published.byId(id);
        if (parameter == nullptr)
            continue;
        const auto& range = parameter->getNormalisableRange();
        EXPECT_TRUE(range.symmetricSkew) << id;
        EXPECT_NEAR(parameter->convertFrom0to1(0.5f), 0.0f, 1.0e-4f) << id;
        // Equal tenths of control travel should move the value less near the middle than near the
        // end. With a skew of 0.5, for illustration, the first step covers 0.2 squared = 0.04 of
        // the half range and the last 1 - 0.8 squared = 0.36.
        const float nearCentre = parameter->convertFrom0to1(0.6f) - parameter->convertFrom0to1(0.5f);
        const float nearEnd = parameter->convertFrom0to1(1.0f) - parameter->convertFrom0to1(0.9f);
        EXPECT_LT(nearCentre, nearEnd) << id;
    }
    auto* plain = published.byId("inputGain");
    // Unlike the ids above, inputGain is required in each product, so a missing one fails instead
    // of being skipped.
    ASSERT_NE(plain, nullptr);
    EXPECT_NEAR(plain->convertFrom0to1(0.75f), 12.0f, 1.0e-3f);
}

// Compares the flags a host uses to decide what it may automate. In JUCE a meta parameter is one
// whose change can alter other parameters, so the flag has to follow such links.
TEST(LoudnessHostParameters, FlagsAndCategories)
{
    const Published published(false);
    struct Case
    {
        const char* id;
        bool automatable;
        bool meta;
        juce::AudioProcessorParameter::Category category;
    };
    using P = juce::AudioProcessorParameter;
    // Several rows pair an older parameter with its successor: lookaheadMs and inputGain are meta
    // while their V2 forms are not, and only inputGainV2 of the two gains carries the input gain
    // category. gainReduction is a meter and must not be automatable.
    const Case cases[] = {
        {"blockSize", false, false, P::genericParameter},
        {"lookaheadBudget", false, true, P::genericParameter},
        {"lookaheadMs", true, true, P::genericParameter},
        {"lookaheadMsV2", true, false, P::genericParameter},
        {"inputGain", true, true, P::genericParameter},
        {"inputGainV2", true, false, P::inputGain},
        {"outputGainV2", true, false, P::outputGain},
        {"gainReduction", false, false, P::compressorLimiterGainReductionMeter},
        {"historyLengthUnits", true, true, P::genericParameter},
        {"delayCompensation", false, false, P::genericParameter},
        {"bypass", true, false, P::genericParameter},
        {"quelvanoV2", true, true, P::genericParameter},
        {"compensationLearn", true, true, P::genericParameter},
    };
    for (const auto& c : cases)
    {
        auto* parameter = published.byId(c.id);
        if (parameter == nullptr)
            continue;
        EXPECT_EQ(parameter->isAutomatable(), c.automatable) << c.id;
        EXPECT_EQ(parameter->isMetaParameter(), c.meta) << c.id;
        EXPECT_EQ(parameter->getCategory(), c.category) << c.id;
    }
}

TEST(LoudnessHostParameters, DefaultIsTheStoreValueAtPublication)
{
    BareProcessor processor;
    LoudnessParams store;
    RecordingListener listener;
    // Both values are set before publish, because that is the moment the defaults are taken. The
    // same calls made afterwards would leave the defaults at the store's earlier values.
    store.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 37.0f);
    store.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    LoudnessHostParameters parameters;
    // Passes product and build as arguments, so no scoped program kind is needed in this test.
    parameters.publish(processor, store, listener, RyxProduct::kind, false);
    auto* dryWet = parameters.getFloatParameter(PLUGIN_PARAM_FLOAT_DRY_WET);
    ASSERT_NE(dryWet, nullptr);
    EXPECT_NEAR(dryWet->convertFrom0to1(defaultOf(*dryWet)), 37.0f, 0.005f);
    auto* outputType = parameters.getIntParameter(PLUGIN_PARAM_INT_OUTPUT_TYPE);
    ASSERT_NE(outputType, nullptr);
    EXPECT_EQ(outputType->get(), 2);
}

TEST(LoudnessHostParameters, ListenerHearsEveryPublishedParameter)
{
    Published published(false);
    const int count = published.parameters.getNumPublished();
    // Moves each parameter to the far end of its range: above 0.5 goes to 0, anything else to 1.
    // The value therefore changes by at least half the normalised range, whatever the default is.
    for (int i = 0; i < count; ++i)
        published.processor.getParameters()[i]->setValueNotifyingHost(
            published.processor.getParameters()[i]->getValue() > 0.5f ? 0.0f : 1.0f);
    // An equal count means one notification per parameter: none is silent, and setting one does
    // not report another. It must hold before the loop below indexes the vector.
    ASSERT_EQ(static_cast<int>(published.listener.changed.size()), count);
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(published.listener.changed[static_cast<std::size_t>(i)], i);
}

// Calls the range builder directly with input that the published parameters need not cover: a
// negative interval, no usable centre, and a centre at or beyond the ends.
TEST(LoudnessHostParameters, FloatRangeEdgeCases)
{
    // A negative interval becomes 0, which JUCE treats as continuous, and NAN as the centre leaves
    // the skew at 1, that is, linear.
    const auto continuous = LoudnessHostParameters::makeFloatRange(0.0f, 10.0f, -1.0f, NAN, false);
    EXPECT_FLOAT_EQ(continuous.interval, 0.0f);
    EXPECT_FLOAT_EQ(continuous.skew, 1.0f);
    // A centre on or outside the range cannot be put in the middle: the range stays linear.
    for (const float centre : {0.0f, 10.0f, -5.0f, 20.0f})
        EXPECT_FLOAT_EQ(LoudnessHostParameters::makeFloatRange(0.0f, 10.0f, 0.01f, centre, false).skew, 1.0f);
    // A centre inside the range decides the skew, and the symmetric flag stays off even though the
    // last argument is true.
    const auto centred = LoudnessHostParameters::makeFloatRange(0.0f, 3000.0f, 0.01f, 400.0f, true);
    EXPECT_FALSE(centred.symmetricSkew);
    // The skew that puts a centre at 0.5 is log(0.5) / log(share of the range below it). Here the
    // share is 400 / 3000 = 0.1333, giving about 0.344; back again, 0.5 to the power 1 / 0.344 is
    // 0.1333, which is 400.
    EXPECT_NEAR(centred.skew, std::log(0.5) / std::log(400.0 / 3000.0), 1.0e-6);
}
} // namespace ryx

namespace ryx
{
// Sets a budget, applies it to the ranges, then writes a value and checks that host range, store
// range and stored value all follow.
TEST(LoudnessHostParameters, LookaheadRangesFollowTheBudgets)
{
    Published published(false);
    auto& store = published.store;
    store.setSampleRate(48000.0f);
    // With both unit parameters at 0 the budgets count in samples, so the upper limit in
    // milliseconds is budget * 1000 / sample rate.
    store.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
    store.setInt(PLUGIN_PARAM_INT_ATTACK_BUDGET_UNITS, 0);
    const bool limiter = RyxProduct::kind == ProductKind::limiter;
    // The loop below walks all slots from first to last, so it relies on these enum values being
    // contiguous and published. In the limiter the span covers both the per-type look-ahead and
    // attack slots.
    const int first =
        limiter ? PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY : PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS;
    const int last =
        limiter ? PLUGIN_PARAM_FLOAT_LIMITER_ATTACK_MOMENTARY + 5 : PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2;
    struct Case
    {
        float budgetSamples, value, expectedMax, expectedValue;
    };
    // The value column tests clamping: 250 is cut to 100, 20 fits under 1000 and stays, and 2500
    // is cut to 65536 * 1000 / 48000 = 1365.33.
    const Case cases[] = {
        {4800.0f, 250.0f, 100.0f, 100.0f}, // 100 ms at 48 kHz
        {0.0f, 5.0f, 0.01f, 0.01f},        // never below the interval
        {48000.0f, 20.0f, 1000.0f, 20.0f},
        {65536.0f, 2500.0f, 1365.33f, 1365.33f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.budgetSamples);
        store.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, c.budgetSamples);
        // Look-ahead and attack get the same budget, so one expected maximum serves every slot in
        // the span.
        store.setFloat(PLUGIN_PARAM_FLOAT_ATTACK_BUDGET, c.budgetSamples);
        ASSERT_EQ(store.getLookaheadBudget(), static_cast<int>(c.budgetSamples));
        published.parameters.limitLookaheadRanges(store);
        for (int slot = first; slot <= last; ++slot)
        {
            auto* parameter = published.parameters.getFloatParameter(slot);
            ASSERT_NE(parameter, nullptr) << slot;
            // Written after the ranges were limited, so the store has to apply the new maximum and
            // not the published one.
            store.setFloat(slot, c.value);
            EXPECT_FLOAT_EQ(parameter->getNormalisableRange().start, 0.0f) << slot;
            EXPECT_NEAR(parameter->getNormalisableRange().end, c.expectedMax, 0.01f) << slot;
            float min = -1.0f, max = -1.0f;
            ASSERT_TRUE(store.getFloatRange(slot, min, max));
            EXPECT_NEAR(max, c.expectedMax, 0.01f) << slot;
            EXPECT_NEAR(store.getFloat(slot), c.expectedValue, 0.01f) << slot;
        }
    }
    if (limiter)
    {
        // The per-type limits never pass 3000 ms; the general look-ahead keeps its published range.
        store.setSampleRate(8000.0f);
        // At 8 kHz this budget lasts 65536 * 1000 / 8000 = 8192 ms, well above the 3000 ms cap, so
        // the cap decides the range.
        store.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, 65536.0f);
        published.parameters.limitLookaheadRanges(store);
        EXPECT_FLOAT_EQ(published.parameters.getFloatParameter(first)->getNormalisableRange().end, 3000.0f);
        EXPECT_FLOAT_EQ(published.parameters.getFloatParameter(PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2)
                            ->getNormalisableRange()
                            .end,
                        4000.0f);
    }
}
} // namespace ryx

namespace ryx
{
// Lets one thread read range, value and text in a loop while this one switches the budget, and
// counts each reading that fits neither setting.
TEST(LoudnessHostParameters, HostReadsSeeWholeRangesWhileTheBudgetChangesThem)
{
    // The host reads a look-ahead parameter on its own thread while budget changes re-range it.
    Published published(false);
    auto& store = published.store;
    store.setSampleRate(48000.0f);
    store.setInt(PLUGIN_PARAM_INT_LOOKAHEAD_BUDGET_UNITS, 0);
    const int slot = RyxProduct::kind == ProductKind::limiter ? PLUGIN_PARAM_FLOAT_LIMITER_LOOKAHEAD_MOMENTARY
                                                              : PLUGIN_PARAM_FLOAT_LOOKAHEAD_MS_V2;
    auto* parameter = published.parameters.getFloatParameter(slot);
    ASSERT_NE(parameter, nullptr);
    // The host sees the parameter through the base interface.
    const juce::AudioProcessorParameter& asHost = *parameter;
    // Budgets of 100 ms and 1000 ms at 48 kHz.
    const float budgets[] = {4800.0f, 48000.0f};
    // Applied once before the thread starts. Otherwise its first readings could see the published
    // maximum, which is neither 100 nor 1000, and be counted as failures.
    store.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, budgets[0]);
    published.parameters.limitLookaheadRanges(store);

    std::atomic<bool> done{false};
    std::atomic<int> outside{0};
    std::thread host(
        [&]
        {
            while (!done.load())
            {
                const auto& range = parameter->getNormalisableRange();
                // Exact comparison is possible because both limits are whole numbers that floats
                // hold exactly: 4800 and 48000 samples at 48 kHz are 100 and 1000 ms.
                if (!(range.start == 0.0f && (range.end == 100.0f || range.end == 1000.0f)))
                    ++outside;
                // The normalised value has to stay within 0 to 1 even when the range changes
                // around it. The two calls after this check discard their results; they are there
                // to run the conversions alongside the changes.
                const float normalised = asHost.getValue();
                if (!(normalised >= 0.0f && normalised <= 1.0f))
                    ++outside;
                (void)parameter->convertTo0to1(50.0f);
                (void)asHost.getText(0.5f, 16);
            }
        });
    // Alternates between the budgets and ends on i = 399, which is odd, so the last one applied is
    // 48000 samples and the final maximum is 1000 ms.
    for (int i = 0; i < 400; ++i)
    {
        store.setFloat(PLUGIN_PARAM_FLOAT_LOOKAHEAD_BUDGET, budgets[i % 2]);
        published.parameters.limitLookaheadRanges(store);
    }
    // Set before join, since the reading loop ends only on this flag. After join the counter is
    // final and the range can be read without a second thread.
    done.store(true);
    host.join();
    EXPECT_EQ(outside.load(), 0);
    EXPECT_FLOAT_EQ(parameter->getNormalisableRange().end, 1000.0f);
}
} // namespace ryx
