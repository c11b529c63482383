// One product's AAX bundle loaded through our harness as an AAX host would drive it: what it
// describes, its life cycle, bad host tables, latency, the sidechain, saved chunks and the
// gain-change gestures that mode 1 writes outside VST3.

#include "processor/ProcessorTestSupport.h"
#include "support/TestHelpers.h"

#include <AaxHarnessBundle.h>
#include <AaxHarnessHost.h>
#include <AaxHarnessInstance.h>
#include <AaxHarnessSession.h>

#include <ryx_loudness/framework/PluginParams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <thread>

namespace ryx
{
namespace
{
using aaxharness::AaxHarnessBundle;
using aaxharness::AaxHarnessHost;
using aaxharness::AaxHarnessInstance;
using aaxharness::AaxHarnessSession;
using aaxharness::Planar;

/** What each product's bundle must report, written out apart from the code that reports it. */
struct AaxExpectedProduct
{
    // Also the file name of the bundle: the layout test expects the folder to be this name plus
    // ".aaxplugin" and the shared object inside to be this name plus ".so". Changing it here
    // therefore moves two expected paths as well as the displayed name.
    const char* pluginName;
    const char* processorName;
    const char* effectId;
    uint32_t productCode;
    // Compared with a count per parameter kind taken over the whole descriptor, so the three
    // together must equal the number of published parameters, for example 66 + 29 + 31 = 126 for
    // the gain product. Adding or removing a parameter in the product means changing one of these
    // by hand.
    int floats, ints, bools; ///< published parameters without the gain-reduction meter
};

// The product is fixed when the test program is built, so each build sees one of these tables. A
// new product kind needs its own table and case here; without a case it would fall through to the
// limiter's values.
const AaxExpectedProduct& expectedAaxProduct()
{
    static const AaxExpectedProduct gain{"Ryx Quelvano",
                                         "RyxQuelvano",
                                         "com.ryxsoftware.gain",
                                         RYX_AAX_FOUR_CHAR('r', 'y', 'x', 'G'),
                                         66,
                                         29,
                                         31};
    static const AaxExpectedProduct contour{"Ryx Brimwell",
                                            "RyxBrimwell",
                                            "com.ryxsoftware.contour",
                                            RYX_AAX_FOUR_CHAR('r', 'y', 'x', 'N'),
                                            59,
                                            27,
                                            30};
    static const AaxExpectedProduct limiter{"Ryx Tarrock",
                                            "RyxTarrock",
                                            "com.ryxsoftware.limiter",
                                            RYX_AAX_FOUR_CHAR('r', 'y', 'x', 'L'),
                                            96,
                                            21,
                                            48};
    switch (RyxProduct::kind)
    {
        case ProductKind::gain:
            return gain;
        case ProductKind::contour:
            return contour;
        // The limiter leaves the switch and is returned below it, so the function ends in a return
        // on every path.
        case ProductKind::limiter:
            break;
    }
    return limiter;
}

// Opens the bundle on first use and shares it between all tests of the program. Whether the layer
// is started and how many instances live is therefore state that outlasts a test: a session or
// instance left behind would break the tests that expect a bundle not yet started or ready to
// unload.
const AaxHarnessBundle& aaxBundle()
{
    // The lambda runs once even when opening fails, because the null result is stored like a good
    // one. The loader's message is then reported in the first test that asks, and each later call
    // goes straight to the exception below instead of trying again.
    static const auto bundle = []
    {
        std::string error;
        auto opened = AaxHarnessBundle::open(RYX_AAX_BUNDLE, error);
        if (opened == nullptr)
            ADD_FAILURE() << error;
        return opened;
    }();
    // A reference cannot be null, so a failed load leaves by exception, which GoogleTest turns
    // into a failure of the calling test rather than a crash of the whole program.
    if (bundle == nullptr)
        throw std::runtime_error("the bundle did not load");
    return *bundle;
}

// Returns a pointer into the descriptor's own array, so it must not be used after the descriptor
// is gone. An id that is not published gives null, which some tests expect and others assert
// against before reading.
const RyxAaxParameterInfo* findAaxParameter(const RyxAaxPluginDescriptor& descriptor, const std::string& id)
{
    // The id is a std::string, so this compares the text and not the two addresses.
    for (int i = 0; i < descriptor.numParameters; ++i)
        if (id == descriptor.parameters[i].id)
            return &descriptor.parameters[i];
    return nullptr;
}

/** The display name of a parameter id in the store's tables. */
std::string storeNameOf(const std::string& id)
{
    // Searches the float, int and bool tables in turn and stops at the first match. An id found in
    // none gives an empty string, which the descriptor test treats as a failure: each published
    // parameter must exist in the store.
    for (int slot = 0; slot < kPluginParamFloatCount; ++slot)
        if (id == PluginParams::getFloatParamId(slot))
            return PluginParams::getFloatParamName(slot);
    for (int slot = 0; slot < kPluginParamIntCount; ++slot)
        if (id == PluginParams::getIntParamId(slot))
            return PluginParams::getIntParamName(slot);
    for (int slot = 0; slot < kPluginParamBoolCount; ++slot)
        if (id == PluginParams::getBoolParamId(slot))
            return PluginParams::getBoolParamName(slot);
    return {};
}

/** Sets a parameter by plain value and checks that the bundle took it. */
void setAaxPlain(AaxHarnessInstance& instance, const std::string& id, float plain)
{
    // ASSERT leaves only this helper, not the test that called it. A refused value is recorded as
    // a failure with its id, and the test goes on with the parameter unchanged.
    ASSERT_EQ(instance.setPlain(id, plain), RYX_AAX_OK) << id;
}

/** Processes the planar input (2 channels, or 3 with the sidechain) in blocks and returns the
    two output channels. */
Planar processAaxBlocks(AaxHarnessInstance& instance, const Planar& input, int blockSize)
{
    // The channel count comes from the input alone, so it has to match what the instance was
    // prepared with: 2 without the sidechain, 3 with it. All channels must be as long as the
    // first, and the block size must be above zero, or the loop would not advance, and no larger
    // than the prepared one.
    const int channels = static_cast<int>(input.size());
    const size_t length = input[0].size();
    // Processing is in place: each block is copied in here, overwritten by the instance and copied
    // out again. The caller's input stays untouched and can serve as the reference for a level
    // comparison afterwards.
    Planar block(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(blockSize)));
    std::vector<float*> pointers;
    for (auto& channel : block)
        pointers.push_back(channel.data());
    // Two channels whatever the input has, since the sidechain has no output. The result is as
    // long as the input and still contains the latency, which callers skip themselves.
    Planar out(2, std::vector<float>(length));
    for (size_t start = 0; start < length; start += static_cast<size_t>(blockSize))
    {
        // The last block may be shorter. With a length of 1000 and blocks of 512, the calls get
        // 512 and then 488 samples.
        const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(blockSize), length - start));
        for (int c = 0; c < channels; ++c)
            std::copy_n(input[static_cast<size_t>(c)].begin() + static_cast<long>(start), n,
                        block[static_cast<size_t>(c)].begin());
        // The position is set before the call so that an instance asking for the transport during
        // the block reads the block's first sample, counted from the start of the input.
        instance.host().setPosition(static_cast<int64_t>(start));
        EXPECT_EQ(instance.process(pointers.data(), n), RYX_AAX_OK);
        for (int c = 0; c < 2; ++c)
            std::copy_n(block[static_cast<size_t>(c)].begin(), n,
                        out[static_cast<size_t>(c)].begin() + static_cast<long>(start));
    }
    return out;
}

// The rate is fixed at 48000 Hz, the rate the tests prepare their instances with. The level is the
// peak, so the RMS lies 3 dB lower: 0.5 gives about -9 dB.
std::vector<float> aaxSine(size_t length, double hz, float level)
{
    std::vector<float> x(length);
    for (size_t k = 0; k < length; ++k)
        x[k] = level * static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(k) / 48000.0));
    return x;
}

/** Where two trees differ ("" when they do not): types, children in order and properties,
    numbers within float rounding (values restored through host objects pass through floats). */
std::string aaxTreeDifference(const juce::ValueTree& a, const juce::ValueTree& b)
{
    const juce::String where = a.getType().toString();
    // Equal property counts are needed for the loop below to be enough: it walks only the names of
    // the first tree, so an extra property in the second would otherwise go unnoticed.
    if (a.getType() != b.getType() || a.getNumChildren() != b.getNumChildren() ||
        a.getNumProperties() != b.getNumProperties())
        return (where + ": types, children or property counts differ").toStdString();
    for (int i = 0; i < a.getNumProperties(); ++i)
    {
        const auto name = a.getPropertyName(i);
        const auto& x = a[name];
        const auto& y = b[name];
        // An integer on one side and a double on the other still count as numbers, so 2 and 2.0
        // agree. Booleans and strings are left out and must match exactly.
        const bool numbers =
            (x.isDouble() || x.isInt() || x.isInt64()) && (y.isDouble() || y.isInt() || y.isInt64());
        // The tolerance is absolute up to 1 and relative above it: 0.5 may be off by 0.000001,
        // 2000 by 0.002. A fixed tolerance would be too tight for large values that have been
        // through a float.
        const bool same = numbers ? std::abs(static_cast<double>(x) - static_cast<double>(y)) <=
                                        1.0e-6 * std::max(1.0, std::abs(static_cast<double>(x)))
                                  : x == y;
        if (!same)
            return (where + "." + name.toString() + ": " + x.toString() + " != " + y.toString())
                .toStdString();
    }
    // Goes down depth first and reports only the first difference. The text names the type of the
    // node where it was found, not the path to it.
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (auto difference = aaxTreeDifference(a.getChild(i), b.getChild(i)); !difference.empty())
            return difference;
    return {};
}

// Measures from a given sample onwards, so that callers can skip the latency and the settling
// time.
double aaxRmsDb(const std::vector<float>& x, size_t from)
{
    double sum = 0.0;
    for (size_t k = from; k < x.size(); ++k)
        sum += static_cast<double>(x[k]) * x[k];
    // The divisor is at least 1, so a start at the very end of the signal gives silence instead of
    // a division by zero.
    const double rms = std::sqrt(sum / static_cast<double>(std::max<size_t>(1, x.size() - from)));
    // Silence reads as -300 dB rather than minus infinity, which keeps differences between two
    // levels finite and lets a lower bound fail with a readable number.
    return rms > 0.0 ? 20.0 * std::log10(rms) : -300.0;
}
} // namespace

//==================================================================================================
TEST(AaxBundle, LivesInItsBundleAndStandsInForRevision281)
{
    // No session is opened here: the paths and the revision have to be available before the layer
    // is started.
    const auto& expected = expectedAaxProduct();
    const std::filesystem::path file(AaxHarnessBundle::sharedObjectOf(RYX_AAX_BUNDLE));
    EXPECT_EQ(file.filename().string(), std::string(expected.pluginName) + ".so");
    EXPECT_EQ(file.parent_path().filename(), "x86_64-linux");
    EXPECT_EQ(file.parent_path().parent_path().filename(), "Contents");
    const auto folder = file.parent_path().parent_path().parent_path();
    EXPECT_EQ(folder.filename().string(), std::string(expected.pluginName) + ".aaxplugin");
    // The folder itself loads as well as the shared object.
    EXPECT_EQ(AaxHarnessBundle::sharedObjectOf(folder.string()), file.string());

    uint32_t revision = 0;
    ASSERT_EQ(aaxBundle().getSdkVersion(&revision), RYX_AAX_OK);
    // The number is written out as well as built with the macro, so a mistake in the macro cannot
    // hide: 2, 8 and 1 take one byte each, giving 0x020801.
    EXPECT_EQ(revision, 0x00020801u);
    EXPECT_EQ(revision, RYX_AAX_REVISION(2, 8, 1));
    EXPECT_EQ(aaxBundle().getSdkVersion(nullptr), RYX_AAX_ERROR_INVALID_ARGUMENT);
}

TEST(AaxBundle, DescribesTheProductItsBusesAndParameters)
{
    const auto& expected = expectedAaxProduct();
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    const auto& d = session.descriptor();

    EXPECT_EQ(d.interfaceVersion, RYX_AAX_INTERFACE_VERSION);
    EXPECT_STREQ(d.pluginName, expected.pluginName);
    EXPECT_STREQ(d.manufacturerName, "Ryx Software");
    EXPECT_STREQ(d.processorName, expected.processorName);
    EXPECT_STREQ(d.effectId, expected.effectId);
    EXPECT_EQ(d.manufacturerCode, 0x52595858u); // 'RYXX'
    EXPECT_EQ(d.productCode, expected.productCode);
    EXPECT_EQ(d.category, 1);
    EXPECT_EQ(d.version, 0x050506u);

    const auto& component = session.component();
    // Component and descriptor come from separate calls and must name the same class, because the
    // class id of the component is what the factory is later asked for.
    EXPECT_EQ(component.classId.manufacturerCode, d.manufacturerCode);
    EXPECT_EQ(component.classId.productCode, d.productCode);
    EXPECT_STREQ(component.effectId, expected.effectId);

    // Main buses stereo; the sidechain mono and optional, as AAX hosts offer it.
    ASSERT_EQ(d.numBuses, 3);
    // The order counts, since the buses are compared by index.
    const struct
    {
        const char* name;
        int direction, channels, optional;
    } buses[] = {{"Input", RYX_AAX_BUS_INPUT, 2, 0},
                 {"Sidechain", RYX_AAX_BUS_INPUT, 1, 1},
                 {"Output", RYX_AAX_BUS_OUTPUT, 2, 0}};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(buses[i].name);
        EXPECT_STREQ(d.buses[i].name, buses[i].name);
        EXPECT_EQ(d.buses[i].direction, buses[i].direction);
        EXPECT_EQ(d.buses[i].channels, buses[i].channels);
        EXPECT_EQ(d.buses[i].optional, buses[i].optional);
    }

    int counts[3] = {0, 0, 0};
    bool someNameCut = false;
    for (int i = 0; i < d.numParameters; ++i)
    {
        const auto& p = d.parameters[i];
        SCOPED_TRACE(p.id);
        // These two checks must stop the test, not just note a failure, because the kind is used
        // as an index into the three counters right after them.
        ASSERT_GE(p.kind, RYX_AAX_PARAMETER_FLOAT);
        ASSERT_LE(p.kind, RYX_AAX_PARAMETER_BOOL);
        ++counts[p.kind];
        const auto full = juce::String(storeNameOf(p.id));
        ASSERT_TRUE(full.isNotEmpty());
        // The limit counts characters, not bytes, so a name with multi-byte characters may take
        // more than 31 bytes. A 40-character store name must arrive as its first 31 characters.
        EXPECT_EQ(juce::String::fromUTF8(p.name), full.substring(0, 31));
        EXPECT_LE(juce::String::fromUTF8(p.name).length(), 31);
        someNameCut = someNameCut || full.length() > 31;
    }
    EXPECT_EQ(counts[RYX_AAX_PARAMETER_FLOAT], expected.floats);
    EXPECT_EQ(counts[RYX_AAX_PARAMETER_INT], expected.ints);
    EXPECT_EQ(counts[RYX_AAX_PARAMETER_BOOL], expected.bools);
    // Makes sure the cut was really exercised: if all names were short, the comparison above would
    // pass without testing it.
    EXPECT_TRUE(someNameCut) << "no published name is longer than 31 characters";

    // The gain-reduction value is a meter, not a parameter.
    EXPECT_EQ(findAaxParameter(d, "gainReduction"), nullptr);
    ASSERT_EQ(d.numMeters, 1);
    EXPECT_STREQ(d.meters[0].id, "gainReduction");
    EXPECT_FLOAT_EQ(d.meters[0].minimum, -35.0f);
    EXPECT_FLOAT_EQ(d.meters[0].maximum, 35.0f);
    EXPECT_EQ(d.meters[0].category, RYX_AAX_CATEGORY_GAIN_REDUCTION_METER);

    struct Row
    {
        const char* id;
        int kind;
        float minimum, maximum, interval;
        int automatable, meta, category;
    };
    // A sample rather than the full list, picked to cover the three kinds, both values of the
    // automatable and meta flags, and the input and output gain categories. Note that inputGainV2
    // carries the input gain category while inputGain is a generic meta parameter.
    std::vector<Row> rows = {
        {"blockSizeUnits", RYX_AAX_PARAMETER_INT, 0, 2, 1, 0, 0, RYX_AAX_CATEGORY_GENERIC},
        {"blockSize", RYX_AAX_PARAMETER_FLOAT, 32, 2048, 1, 0, 0, RYX_AAX_CATEGORY_GENERIC},
        {"lookaheadBudget", RYX_AAX_PARAMETER_FLOAT, 0, 65536, 1, 0, 1, RYX_AAX_CATEGORY_GENERIC},
        {"inputGainV2", RYX_AAX_PARAMETER_FLOAT, -24, 24, 0.01f, 1, 0, RYX_AAX_CATEGORY_INPUT_GAIN},
        {"outputGainV2", RYX_AAX_PARAMETER_FLOAT, -24, 24, 0.01f, 1, 0, RYX_AAX_CATEGORY_OUTPUT_GAIN},
        {"inputGain", RYX_AAX_PARAMETER_FLOAT, -24, 24, 0.01f, 1, 1, RYX_AAX_CATEGORY_GENERIC},
        {"gainChangeWrite", RYX_AAX_PARAMETER_FLOAT, -35, 35, 0.01f, 1, 0, RYX_AAX_CATEGORY_GENERIC},
        {"gainChangeWriteMode", RYX_AAX_PARAMETER_INT, 0, 2, 1, 1, 0, RYX_AAX_CATEGORY_GENERIC},
        {"delayCompensation", RYX_AAX_PARAMETER_BOOL, 0, 1, 1, 0, 0, RYX_AAX_CATEGORY_GENERIC},
        {"bypass", RYX_AAX_PARAMETER_BOOL, 0, 1, 1, 1, 0, RYX_AAX_CATEGORY_GENERIC},
    };
    if (RyxProduct::kind == ProductKind::limiter)
    {
        rows.push_back({"sidechain", RYX_AAX_PARAMETER_BOOL, 0, 1, 1, 1, 0, RYX_AAX_CATEGORY_GENERIC});
        rows.push_back({"limiterThresholdTruePeak", RYX_AAX_PARAMETER_FLOAT, -40, 0, 0.01f, 1, 1,
                        RYX_AAX_CATEGORY_GENERIC});
    }
    else
        rows.push_back(
            {"referenceSPL", RYX_AAX_PARAMETER_FLOAT, 20, 120, 0.01f, 1, 0, RYX_AAX_CATEGORY_GENERIC});
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.id);
        const auto* p = findAaxParameter(d, row.id);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->kind, row.kind);
        EXPECT_FLOAT_EQ(p->minimum, row.minimum);
        EXPECT_FLOAT_EQ(p->maximum, row.maximum);
        EXPECT_FLOAT_EQ(p->interval, row.interval);
        EXPECT_EQ(p->automatable, row.automatable);
        EXPECT_EQ(p->meta, row.meta);
        EXPECT_EQ(p->category, row.category);
    }
    const auto* gain = findAaxParameter(d, "inputGainV2");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->symmetricSkew, 1);
    EXPECT_FLOAT_EQ(gain->defaultValue, 0.0f);
    // The range runs from -24 to 24, so 0 dB sits at (0 + 24) / 48 = 0.5. A symmetric skew bends
    // both halves around the middle and leaves this point where it is.
    EXPECT_FLOAT_EQ(gain->defaultNormalised, 0.5f);
    EXPECT_STREQ(d.parameters[0].id, "blockSizeUnits");
    // Two conditions that must differ: the switch is found exactly when the product is the
    // limiter.
    EXPECT_NE(findAaxParameter(d, "sidechain") != nullptr, RyxProduct::kind != ProductKind::limiter);
}

TEST(AaxBundle, DescriptorFollowsThePluginProcessorsPublicationOrderAndDefaults)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    const auto& d = session.descriptor();

    // The processor a plug-in build makes in this test program, for comparison.
    const auto processor = test::makeProcessor(false);
    // Keeps the processor's own order and drops the meter, which the descriptor lists elsewhere.
    // What is left must match the descriptor index by index, and the order matters because host
    // events name a parameter by its index.
    std::vector<const juce::RangedAudioParameter*> published;
    for (auto* parameter : processor->getParameters())
        if (auto* ranged = dynamic_cast<const juce::RangedAudioParameter*>(parameter);
            ranged != nullptr && ranged->getParameterID() != "gainReduction")
            published.push_back(ranged);
    // Has to be an assertion, since the loop below indexes the list with the descriptor's count.
    ASSERT_EQ(d.numParameters, static_cast<int>(published.size()));
    for (int i = 0; i < d.numParameters; ++i)
    {
        const auto& p = d.parameters[i];
        const auto& q = *published[static_cast<size_t>(i)];
        SCOPED_TRACE(q.getParameterID());
        EXPECT_EQ(juce::String(p.id), q.getParameterID());
        const auto& range = q.getNormalisableRange();
        // Floats are compared exactly on purpose here and below: the bundle should hand on the
        // processor's ranges and defaults unchanged, so even a rounding step on the way counts as
        // a difference.
        EXPECT_EQ(p.minimum, range.start);
        EXPECT_EQ(p.maximum, range.end);
        EXPECT_EQ(p.interval, range.interval);
        EXPECT_EQ(p.skew, range.skew);
        EXPECT_EQ(p.symmetricSkew != 0, range.symmetricSkew);
        EXPECT_EQ(p.defaultNormalised, q.getDefaultValue());
        EXPECT_EQ(p.automatable != 0, q.isAutomatable());
        EXPECT_EQ(p.meta != 0, q.isMetaParameter());
    }
}

TEST(AaxBundle, RegistrationLeavesNoProcessorAlive)
{
    // Every engine writes the per-user settings when it is destroyed, so the file appearing
    // during registration shows that the describing processor is gone again.
    const auto settings = test::testHome()
                              .getChildFile(".config")
                              .getChildFile(RyxProduct::pluginName)
                              .getChildFile(juce::String(RyxProduct::pluginName) + ".global.settings");
    // Removes a file that an earlier test may have left, which would otherwise make the check
    // after registration pass by itself.
    settings.deleteFile();
    ASSERT_EQ(aaxBundle().canUnloadNow(), 1);
    {
        AaxHarnessSession session(aaxBundle());
        ASSERT_TRUE(session.ok()) << session.error();
        EXPECT_EQ(aaxBundle().canUnloadNow(), 1);
        EXPECT_TRUE(settings.existsAsFile()) << settings.getFullPathName();

        // Registering again hands out the same description without another processor.
        const RyxAaxPluginDescriptor* again = nullptr;
        // Deleted again so that a second describing processor would give itself away by writing
        // the file anew. The same address for the description and no file together show that the
        // first result is reused.
        settings.deleteFile();
        ASSERT_EQ(aaxBundle().registerPlugin(&again), RYX_AAX_OK);
        EXPECT_EQ(again, &session.descriptor());
        EXPECT_FALSE(settings.existsAsFile());
    }
}

TEST(AaxBundle, UnloadsAfterTeardownAndStartsASecondTime)
{
    // Nothing works before the layer is started.
    const RyxAaxPluginDescriptor* descriptor = nullptr;
    // Depends on no earlier test having left the layer started, as the bundle is shared by all of
    // them.
    EXPECT_EQ(aaxBundle().registerPlugin(&descriptor), RYX_AAX_ERROR_NOT_STARTED);
    EXPECT_EQ(aaxBundle().shutdown(), RYX_AAX_ERROR_NOT_STARTED);

    // The second round shows that a shutdown leaves nothing behind that would stop the layer from
    // starting, creating instances or processing again.
    for (int cycle = 0; cycle < 2; ++cycle)
    {
        SCOPED_TRACE(cycle);
        AaxHarnessSession session(aaxBundle());
        ASSERT_TRUE(session.ok()) << session.error();
        {
            // The host is declared before the instances and so outlives them, as they may call it
            // until they are destroyed. The inner scope ends both instances before the bundle is
            // asked whether it can unload.
            AaxHarnessHost host;
            AaxHarnessInstance first(session, host), second(session, host);
            ASSERT_TRUE(first.ok()) << aaxharness::resultName(first.result());
            ASSERT_TRUE(second.ok());
            EXPECT_EQ(aaxBundle().canUnloadNow(), 0);
            // A refused shutdown must leave the layer running: both instances stay alive and the
            // first one goes on to process audio.
            EXPECT_EQ(aaxBundle().shutdown(), RYX_AAX_ERROR_INSTANCES_ALIVE);

            ASSERT_EQ(first.prepare(48000.0, 256, 0), RYX_AAX_OK);
            const auto latency = static_cast<size_t>(first.latency());
            const auto sine = aaxSine(latency + 4096, 440.0, 0.25f);
            const Planar out = processAaxBlocks(first, {sine, sine}, 256);
            EXPECT_TRUE(std::all_of(out[0].begin(), out[0].end(), [](float v) { return std::isfinite(v); }));
            // A sine with a peak of 0.25 has an RMS of about -15 dB, so the limit leaves some 5 dB
            // for what the default settings do to the level, while silence fails clearly.
            EXPECT_GT(aaxRmsDb(out[0], latency), -20.0) << "nothing came out after the latency";
        }
        EXPECT_EQ(aaxBundle().canUnloadNow(), 1);
        // Ended by hand rather than by leaving the scope, so that the result of the shutdown can
        // be checked and the bundle asked once more afterwards.
        EXPECT_EQ(session.end(), RYX_AAX_OK);
        EXPECT_EQ(aaxBundle().canUnloadNow(), 1);
    }
}

TEST(AaxBundle, RefusesBadHostTablesAndArgumentsWithoutHarm)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    const auto& factory = session.factory();
    AaxHarnessHost host;

    using Callbacks = RyxAaxHostCallbacks;
    // Each entry spoils one callback of an otherwise good table, so a refusal can only come from
    // that one. The lambdas capture nothing, which lets them convert to plain function pointers.
    const std::vector<std::pair<const char*, void (*)(Callbacks&)>> damaged = {
        {"no latency callback", [](Callbacks& c) { c.latencyChanged = nullptr; }},
        {"no gesture begin", [](Callbacks& c) { c.parameterGestureBegin = nullptr; }},
        {"no gesture end", [](Callbacks& c) { c.parameterGestureEnd = nullptr; }},
        {"no value callback", [](Callbacks& c) { c.parameterValueChanged = nullptr; }},
        {"no transport", [](Callbacks& c) { c.getTransport = nullptr; }},
    };
    for (const auto& [name, damage] : damaged)
    {
        SCOPED_TRACE(name);
        // A fresh copy for each row; otherwise the damage would add up, and the later rows would
        // no longer test their own callback.
        Callbacks table = host.callbacks();
        damage(table);
        RyxAaxInstance* instance = nullptr;
        EXPECT_EQ(factory.createInstance(&table, &instance), RYX_AAX_ERROR_MISSING_CALLBACK);
        EXPECT_EQ(instance, nullptr);
    }
    Callbacks otherVersion = host.callbacks();
    otherVersion.interfaceVersion = RYX_AAX_INTERFACE_VERSION + 1;
    RyxAaxInstance* none = nullptr;
    EXPECT_EQ(factory.createInstance(&otherVersion, &none), RYX_AAX_ERROR_VERSION_MISMATCH);
    EXPECT_EQ(factory.createInstance(nullptr, &none), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(none, nullptr);
    // The refused attempts must not count as living instances, or the bundle could never be
    // unloaded after a host's mistake.
    EXPECT_EQ(aaxBundle().canUnloadNow(), 1);

    // Entry points with arguments that name nothing of this bundle.
    RyxAaxComponentInfo component{};
    EXPECT_EQ(aaxBundle().registerComponent(1, &component), RYX_AAX_ERROR_UNKNOWN_CLASS);
    RyxAaxClassId otherClass = session.component().classId;
    // Flipping one bit gives a code that certainly differs from the real one while the
    // manufacturer code still matches, so the lookup has to compare the product code too.
    otherClass.productCode ^= 1u;
    RyxAaxClassFactory table{};
    EXPECT_EQ(aaxBundle().getClassFactory(&otherClass, RYX_AAX_INTERFACE_VERSION, &table),
              RYX_AAX_ERROR_UNKNOWN_CLASS);
    EXPECT_EQ(aaxBundle().getClassFactory(&session.component().classId, 2, &table),
              RYX_AAX_ERROR_VERSION_MISMATCH);
    // Neither refusal may have filled in part of the table, which a host could take for a usable
    // factory.
    EXPECT_EQ(table.createInstance, nullptr);

    // An instance refuses what it cannot do and stays usable.
    AaxHarnessInstance instance(session, host);
    ASSERT_TRUE(instance.ok());
    std::vector<float> left(64), right(64), side(64);
    float* two[] = {left.data(), right.data()};
    float* withNull[] = {left.data(), nullptr};
    // Comes before the first successful prepare, as this is the only point where the instance is
    // still unprepared.
    EXPECT_EQ(instance.process(two, 64), RYX_AAX_ERROR_NOT_PREPARED);
    EXPECT_EQ(instance.prepare(48000.0, 64, 2), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(instance.prepare(0.0, 64, 0), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(instance.prepare(48000.0, 0, 0), RYX_AAX_ERROR_INVALID_ARGUMENT);
    ASSERT_EQ(instance.prepare(48000.0, 64, 0), RYX_AAX_OK);
    // The buffers hold just 64 samples, so the length has to be refused before a sample is
    // touched. The valid call three lines down shows that the refusals did not disturb the
    // prepared state.
    EXPECT_EQ(instance.process(two, 65), RYX_AAX_ERROR_BLOCK_TOO_LONG);
    EXPECT_EQ(instance.process(withNull, 64), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(instance.process(nullptr, 64), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_EQ(instance.process(two, 64), RYX_AAX_OK);

    EXPECT_EQ(instance.setNormalised("noSuchParameter", 0.5f), RYX_AAX_ERROR_UNKNOWN_PARAMETER);
    EXPECT_EQ(instance.setNormalised("gainReduction", 0.5f), RYX_AAX_ERROR_UNKNOWN_PARAMETER);
    EXPECT_EQ(instance.setNormalised("dryWet", std::nanf("")), RYX_AAX_ERROR_INVALID_ARGUMENT);
    // A parameter is not a meter: asking for it gives NaN, which cannot be confused with a real
    // reading such as 0 dB. The next line checks that the true meter does give a number.
    EXPECT_TRUE(std::isnan(instance.getMeter("dryWet")));
    EXPECT_FALSE(std::isnan(instance.getMeter("gainReduction")));

    // A chunk that is not a state of this plug-in changes nothing.
    ASSERT_EQ(instance.setPlain("dryWet", 40.0f), RYX_AAX_OK);
    // The full chunk serves as a fingerprint of the state. Comparing it after the refused restores
    // catches a change in any saved value, not just in the one parameter read back.
    const auto before = instance.getChunk();
    ASSERT_FALSE(before.empty());
    const std::vector<uint8_t> garbage = {'n', 'o', 't', ' ', 'a', ' ', 's', 't', 'a', 't', 'e'};
    EXPECT_EQ(instance.setChunk(garbage), RYX_AAX_ERROR_STATE_REFUSED);
    // Empty data is an argument error, while data that cannot be read as a state is refused as
    // such; a host can tell the two apart.
    EXPECT_EQ(instance.setChunk({}), RYX_AAX_ERROR_INVALID_ARGUMENT);
    EXPECT_NEAR(instance.getPlain("dryWet"), 40.0f, 1e-3f);
    EXPECT_EQ(instance.getChunk(), before);

    int32_t size = 0;
    std::vector<uint8_t> small(4);
    EXPECT_EQ(factory.getChunk(instance.handle(), small.data(), 4, &size), RYX_AAX_ERROR_BUFFER_TOO_SMALL);
    // The needed size is reported even when the buffer is too small, so a host can allocate that
    // much and ask again.
    EXPECT_EQ(size, static_cast<int32_t>(before.size()));
}

TEST(AaxBundle, ImpulseComesOutAtTheReportedLatency)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    const struct
    {
        // The rows vary the block size, including 1000, which is no power of two, and add the
        // sidechain once, since the reported latency has to be right in each setup.
        int blockSize, sidechain;
    } rows[] = {{512, 0}, {256, 1}, {1000, 0}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(testing::Message() << "block " << row.blockSize << ", sidechain " << row.sidechain);
        AaxHarnessHost host;
        AaxHarnessInstance instance(session, host);
        ASSERT_TRUE(instance.ok());
        ASSERT_EQ(instance.prepare(48000.0, row.blockSize, row.sidechain), RYX_AAX_OK);
        const int latency = instance.latency();
        ASSERT_GT(latency, 0);
        // The host heard of the latency during prepare, through its callback.
        EXPECT_EQ(host.lastLatency(), latency);

        // Leaves room well past the expected position: with blocks of 512 that is 4096 samples
        // beyond the latency. An impulse that comes out late is then reported with its actual
        // position instead of as missing.
        const size_t length = static_cast<size_t>(latency + 4 * row.blockSize + 2048);
        Planar input(static_cast<size_t>(2 + row.sidechain), std::vector<float>(length, 0.0f));
        // The impulse is the very first sample, so the index of the first output sample is the
        // delay itself. A sidechain channel, if there is one, stays silent.
        input[0][0] = input[1][0] = 0.25f;
        const Planar out = processAaxBlocks(instance, input, row.blockSize);
        for (const auto& channel : out)
        {
            const auto first =
                std::find_if(channel.begin(), channel.end(), [](float v) { return std::abs(v) > 1.0e-6f; });
            ASSERT_NE(first, channel.end()) << "no output at all";
            // Exact in both directions: output that starts a single sample early fails just as
            // output that starts late.
            EXPECT_EQ(first - channel.begin(), latency);
        }
    }
}

TEST(AaxBundle, SidechainReachesTheEngineAsTheSwitchSays)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    constexpr int block = 512;
    // Two seconds at 48 kHz. The first second lets the loudness window fill and the gain settle,
    // and the levels are measured over the rest.
    constexpr size_t length = 2 * 48000;
    const auto quiet = aaxSine(length, 997.0, 0.01f); // -40 dBFS
    const auto loud = aaxSine(length, 1499.0, 0.5f);  // -6 dBFS

    if constexpr (RyxProduct::kind == ProductKind::limiter)
    {
        // A Momentary stage at -30 LUFS alone: it limits only what its detector hears (the peak
        // stages always follow the main input). A sidechain that reads silence, as an
        // unconnected one does, leaves the stage to the main input's levels.
        struct Row
        {
            const char* name;
            int sidechainBus;
            bool sidechainSwitch, loudMain;
            bool limited;
        };
        const Row rows[] = {
            {"mono sidechain heard", 1, true, false, true},
            {"mono sidechain ignored while the switch is off", 1, false, false, false},
            {"loud main ignored while the sidechain is heard", 1, true, true, false},
            {"loud main heard while the switch is off", 1, false, true, true},
            {"switch on without a sidechain falls back to the main input", 0, true, true, true},
            {"switch on without a sidechain, quiet main", 0, true, false, false},
            {"switch off without a sidechain hears the main input", 0, false, true, true},
        };
        for (const Row& row : rows)
        {
            SCOPED_TRACE(row.name);
            AaxHarnessHost host;
            AaxHarnessInstance instance(session, host);
            ASSERT_TRUE(instance.ok());
            // The other stages are switched off so that a gain reduction can only come from the
            // Momentary stage set up below.
            for (const char* stage :
                 {"enableShortTerm", "enableRMS", "enableTruePeak", "enablePeak", "enableIntegrated"})
                setAaxPlain(instance, stage, 0.0f);
            setAaxPlain(instance, "enableMomentary", 1.0f);
            // The stereo quiet sine measures about -40 LUFS, 10 below this threshold, and the loud
            // one lies more than 20 above it. The outcome therefore does not hang on small
            // differences in the measurement.
            setAaxPlain(instance, "limiterThresholdMomentary", -30.0f);
            setAaxPlain(instance, "limiterCeilingMomentary", -30.0f);
            setAaxPlain(instance, "sidechain", row.sidechainSwitch ? 1.0f : 0.0f);
            ASSERT_EQ(instance.prepare(48000.0, block, row.sidechainBus), RYX_AAX_OK);

            const auto& main = row.loudMain ? loud : quiet;
            Planar input{main, main};
            if (row.sidechainBus > 0)
                input.push_back(row.loudMain ? quiet : loud);
            const Planar out = processAaxBlocks(instance, input, block);
            // The output is measured later than the input by the latency, so both windows start at
            // the same point of the signal. The output window is shorter by that much, which does
            // not matter for a steady sine.
            const size_t settled = static_cast<size_t>(instance.latency()) + length / 2;
            const double gainDb = aaxRmsDb(out[0], settled) - aaxRmsDb(main, length / 2);
            if (row.limited)
                EXPECT_LT(gainDb, -6.0);
            else
                EXPECT_NEAR(gainDb, 0.0, 0.5);
        }
    }
    else
    {
        // No sidechain switch: the engine always hears the main input, whatever the sidechain carries.
        EXPECT_EQ(session.findParameter("sidechain"), -1);
        // Indexed by the number of sidechain channels, 0 or 1.
        Planar outputs[2];
        for (const int sidechainBus : {0, 1})
        {
            AaxHarnessHost host;
            AaxHarnessInstance instance(session, host);
            ASSERT_TRUE(instance.ok());
            ASSERT_EQ(instance.prepare(48000.0, block, sidechainBus), RYX_AAX_OK);
            Planar input{quiet, quiet};
            if (sidechainBus > 0)
                input.push_back(loud);
            outputs[sidechainBus] = processAaxBlocks(instance, input, block);
        }
        // Every sample must be equal, not just close: a loud sidechain may not leave a trace in
        // the output.
        EXPECT_EQ(outputs[0], outputs[1]);
        // Rules out that the two outputs agree because both are silent. The quiet sine has an RMS
        // of about -43 dB.
        EXPECT_GT(aaxRmsDb(outputs[0][0], length / 2), -50.0);
    }
}

TEST(AaxBundle, ChunkRoundTripRestoresParametersAndSlots)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();

    // A state with distinct slots, made by this program's own processor of the product.
    const auto maker = test::makeProcessor(false);
    // As a restore does, bring the look-ahead values into the ranges the budgets allow.
    maker->limitLookaheadRanges();
    auto& engine = maker->getEngine();
    // Slot B is stored with 35 and slot C with 62 and a flipped switch, so a restore that mixes up
    // the slots or fills both from one cannot pass.
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 35.0f);
    engine.setInt(PLUGIN_PARAM_INT_OUTPUT_TYPE, 2);
    maker->storeSlot(LoudnessABSlots::SLOT_B);
    engine.setFloat(PLUGIN_PARAM_FLOAT_DRY_WET, 62.0f);
    engine.setBool(PLUGIN_PARAM_BOOL_SHOW_AXIS, !engine.getBool(PLUGIN_PARAM_BOOL_SHOW_AXIS));
    maker->storeSlot(LoudnessABSlots::SLOT_C);
    // With C active, a correct restore shows 62 as the current dry/wet value. Reading 35 would
    // mean that slot B had been loaded.
    maker->setActiveState(LoudnessABSlots::SLOT_C);
    juce::MemoryBlock made;
    maker->getStateInformation(made);
    const auto* bytes = static_cast<const uint8_t*>(made.getData());
    const std::vector<uint8_t> start(bytes, bytes + made.getSize());

    AaxHarnessHost host;
    AaxHarnessInstance first(session, host);
    ASSERT_TRUE(first.ok());
    ASSERT_EQ(first.setChunk(start), RYX_AAX_OK);
    // Host-set values after the restore travel in the chunk as well.
    ASSERT_EQ(first.setPlain("inputGainV2", -7.5f), RYX_AAX_OK);
    EXPECT_NEAR(first.getPlain("dryWet"), 62.0f, 1e-3f);
    EXPECT_NEAR(first.getPlain("outputType"), 2.0f, 1e-3f);
    const auto chunk = first.getChunk();
    ASSERT_FALSE(chunk.empty());

    // A second instance that has never seen these values, so whatever it reports must have come
    // from the chunk.
    AaxHarnessInstance fresh(session, host);
    ASSERT_TRUE(fresh.ok());
    ASSERT_EQ(fresh.setChunk(chunk), RYX_AAX_OK);
    const auto& d = session.descriptor();
    for (int i = 0; i < d.numParameters; ++i)
    {
        if (std::string(d.parameters[i].id) == "gainChangeWrite")
            continue; // never saved
        EXPECT_EQ(fresh.getNormalised(d.parameters[i].id), first.getNormalised(d.parameters[i].id))
            << d.parameters[i].id;
    }
    EXPECT_NEAR(fresh.getPlain("inputGainV2"), -7.5f, 1e-3f);
    const auto again = fresh.getChunk();
    // Saving right after a restore gives the same bytes again, so repeated saving and loading does
    // not let a project drift.
    EXPECT_EQ(again, chunk);

    // The slots that came back out decode to the ones put in; saving stores the current values
    // into the active slot.
    maker->getEngine().setFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2, -7.5f);
    maker->storeSlot(LoudnessABSlots::SLOT_C);
    const auto reader = test::makeProcessor(false);
    ASSERT_TRUE(reader->restoreState(again.data(), static_cast<int>(again.size())).wasOk());
    EXPECT_EQ(reader->getActiveState(), LoudnessABSlots::SLOT_C);
    EXPECT_EQ(aaxTreeDifference(reader->getSlots().toValueTree(), maker->getSlots().toValueTree()), "");
    ASSERT_NE(reader->getSlots().get(LoudnessABSlots::SLOT_B), nullptr);
    EXPECT_NEAR(reader->getEngine().getFloat(PLUGIN_PARAM_FLOAT_INPUT_GAIN_V2), -7.5f, 1e-3f);
}

TEST(AaxBundle, GainChangeWriteModeOneSendsCompatibilityGesturesThroughTheHost)
{
    AaxHarnessSession session(aaxBundle());
    ASSERT_TRUE(session.ok()) << session.error();
    // Host events carry the parameter's index instead of its id, so the index is looked up once
    // for filtering them later.
    const int valueIndex = session.findParameter("gainChangeWrite");
    ASSERT_GE(valueIndex, 0);

    AaxHarnessHost host;
    AaxHarnessInstance instance(session, host);
    ASSERT_TRUE(instance.ok());
    setAaxPlain(instance, "gainChangeWriteMode", 1.0f);
    if constexpr (RyxProduct::kind == ProductKind::limiter)
    {
        setAaxPlain(instance, "enableTruePeak", 1.0f);
        // The noise played below rises far above -20 dB at its loud end, so the stage has to work
        // and its gain changes with the level.
        setAaxPlain(instance, "limiterThresholdTruePeak", -20.0f);
        setAaxPlain(instance, "limiterCeilingTruePeak", -20.0f);
    }
    constexpr int block = 256;
    ASSERT_EQ(instance.prepare(48000.0, block, 0), RYX_AAX_OK);
    // Drops what the setup produced, such as the latency report from prepare, so that the events
    // counted later come from playing.
    host.clearEvents();

    // Play for a while in real time, changing the applied gain where the product lets a host do
    // that: the limiter's gain follows the level into its stage, the gain product's the
    // Quelvano gain. The contour product's stays at 0 dB.
    const bool gainMoves = RyxProduct::kind != ProductKind::contour;
    // A fixed seed gives the same noise in each run.
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 1.0f);
    std::vector<float> left(block), right(block);
    float* channels[] = {left.data(), right.data()};
    host.setPlaying(true);
    const auto begin = std::chrono::steady_clock::now();
    // Runs by the clock and not for a number of blocks, because the values are written by a
    // real-time timer. How many blocks fit into the 400 ms depends on the machine.
    for (int64_t blockIndex = 0; std::chrono::steady_clock::now() - begin < std::chrono::milliseconds(400);
         ++blockIndex)
    {
        // Climbs from 0.02 to about 0.49 over 16 blocks and then drops back, so the level keeps
        // moving for as long as the loop runs.
        const float level = 0.02f + 0.5f * static_cast<float>(blockIndex % 16) / 16.0f;
        for (int k = 0; k < block; ++k)
            left[static_cast<size_t>(k)] = right[static_cast<size_t>(k)] = level * noise(random);
        if (RyxProduct::kind == ProductKind::gain && blockIndex % 8 == 0)
        {
            // Alternates every 8 blocks: 0.3 at block 0, 0.7 at block 8, 0.3 again at block 16.
            ASSERT_EQ(instance.setNormalised("quelvanoV3", blockIndex % 16 == 0 ? 0.3f : 0.7f), RYX_AAX_OK);
        }
        host.setPosition(blockIndex * block);
        ASSERT_EQ(instance.process(channels, block), RYX_AAX_OK);
        // Gives the timer time to tick between blocks. Without the pause the loop would use up a
        // processor core and pass far more blocks than a host would in the same time.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const auto played = std::chrono::steady_clock::now() - begin;

    // The host stops; the next tick ends the gesture.
    host.setPlaying(false);
    // One more block is needed after the stop, since the instance reads the transport while it
    // processes and would otherwise not learn that playing has ended.
    ASSERT_EQ(instance.process(channels, block), RYX_AAX_OK);
    // Takes a new copy of the events at each call, because they arrive from another thread while
    // this one waits.
    const auto ended = [&]
    {
        const auto events = host.events();
        return std::any_of(events.begin(), events.end(),
                           [&](const AaxHarnessHost::Event& e) {
                               return e.kind == AaxHarnessHost::EventKind::gestureEnd &&
                                      e.index == valueIndex;
                           });
    };
    // Waits up to one second, 200 times 5 ms, and stops as soon as the gesture has ended. If it
    // never ends, the check on the last event below fails instead of the test hanging.
    for (int wait = 0; wait < 200 && !ended(); ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::vector<AaxHarnessHost::Event> events;
    for (const auto& e : host.events())
        if (e.kind != AaxHarnessHost::EventKind::latency && e.index == valueIndex)
            events.push_back(e);
    // The smallest complete gesture is a begin, one value and an end. Stopping here on fewer
    // events also keeps the access to the first and last one valid.
    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(events.front().kind, AaxHarnessHost::EventKind::gestureBegin);
    EXPECT_EQ(events.back().kind, AaxHarnessHost::EventKind::gestureEnd);
    int values = 0;
    // Everything between the first and last event has to be a value, so a second begin or an early
    // end would fail: the whole playing time is one gesture. Writing the condition as i + 1 avoids
    // subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < events.size(); ++i)
    {
        EXPECT_EQ(events[i].kind, AaxHarnessHost::EventKind::value) << i;
        EXPECT_GE(events[i].value, 0.0f);
        EXPECT_LE(events[i].value, 1.0f);
        ++values;
    }
    // Compatibility mode writes from the 16 ms timer on the message thread, never from the
    // audio thread, and at most one value per tick.
    for (const auto& e : events)
    {
        EXPECT_NE(e.thread, std::this_thread::get_id());
        EXPECT_EQ(e.thread, events.front().thread);
    }
    // A value that does not move is sent once, not at every tick.
    if (gainMoves)
        EXPECT_GE(values, 2);
    else
        EXPECT_EQ(values, 1);
    // 400 ms hold 25 ticks of 16 ms. Two more are allowed for a tick at the very start and one
    // between the end of the timing and the end of the gesture.
    const auto ticks = std::chrono::duration_cast<std::chrono::milliseconds>(played).count() / 16;
    EXPECT_LE(values, ticks + 2);
    // After the gesture the value is back at 0 dB, set without telling the host.
    EXPECT_NEAR(instance.getPlain("gainChangeWrite"), 0.0f, 1e-3f);
}
} // namespace ryx
