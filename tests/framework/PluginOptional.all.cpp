// Product descriptors and the compile-time feature mixins.

#include <ryx_loudness/framework/PluginOptional.h>
#include <ryx_loudness/framework/PluginProduct.h>

#include <RyxProduct.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Declared ahead because the features name their host as a template argument while the host itself
// derives from them.
struct Host;

struct Counter : ryx::PluginOptionalFeature<Host, Counter>
{
    int count = 0;
    // Defined after Host: the body reads a member, which needs the complete type.
    int hostValue() const;
};

struct Unused : ryx::PluginOptionalFeature<Host, Unused>
{
    // 64 doubles are 512 bytes, large enough to show up in the size of Host if this feature were
    // really a base.
    double payload[64] {};
};

// The second argument switches a feature on or off at compile time; Counter's members are then
// reachable through Host itself.
struct Host : ryx::PluginOptionalBase<Counter, true>, ryx::PluginOptionalBase<Unused, false>
{
    int value = 42;
};

int Counter::hostValue() const
{
    return host().value;
}
} // namespace

TEST(PluginOptional, EnabledFeatureReachesItsHostAndDisabledOneAddsNothing)
{
    Host h;
    EXPECT_EQ(h.hostValue(), 42);
    EXPECT_TRUE((ryx::pluginHasFeature<Host, Counter>));
    EXPECT_FALSE((ryx::pluginHasFeature<Host, Unused>));
    // Host can be smaller than Unused just because the disabled feature contributes no payload.
    EXPECT_LT(sizeof(Host), sizeof(Unused));
}

TEST(ProductDescriptor, IdentityMatchesTheProduct)
{
    using P = ryx::RyxProduct;
    // The kind is a constant of the product being built, so one branch runs per build and the
    // others still have to compile.
    switch (P::kind)
    {
        case ryx::ProductKind::gain:
            EXPECT_STREQ(P::processorName, "RyxQuelvano");
            EXPECT_STREQ(P::aaxProductCode, "ryxG");
            EXPECT_TRUE(P::firContour && P::miniMode && P::adaptiveSPL && !P::limiterBuild);
            break;
        case ryx::ProductKind::contour:
            EXPECT_STREQ(P::processorName, "RyxBrimwell");
            EXPECT_STREQ(P::aaxProductCode, "ryxN");
            EXPECT_TRUE(P::firContour && !P::miniMode && P::adaptiveSPL && !P::limiterBuild);
            break;
        case ryx::ProductKind::limiter:
            EXPECT_STREQ(P::processorName, "RyxTarrock");
            EXPECT_STREQ(P::aaxProductCode, "ryxL");
            EXPECT_TRUE(!P::firContour && P::limiterCompensation && !P::adaptiveSPL && P::limiterBuild);
            break;
    }
    // The processor name is the maker word followed by the product word.
    EXPECT_EQ(std::string(ryx::PluginIdentity::makerWord) + P::productWord, P::processorName);
    EXPECT_STREQ(ryx::PluginIdentity::versionString, "5.5.6");
    // One byte per part: 5.5.6 packs to 0x05, 0x05, 0x06. Both forms must change together.
    EXPECT_EQ(ryx::PluginIdentity::versionNumber, 0x050506u);
    EXPECT_FALSE(ryx::isStandaloneProgram());
}
