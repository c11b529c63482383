/*
 * Checks how a name leads to the bytes embedded in the program: the name is hashed, the hash
 * selects a table entry, and the stored name is compared before data and size are handed out. The
 * hash is pinned first with known values and then against the generated table, because a
 * difference between the two would make entries unfindable. The other tests walk the table through
 * PluginResources and BinaryData, which must agree, and check which entries a product has. Names
 * that are unknown, or that share just the hash, must find nothing.
 */
#include <RyxProduct.h>
#include <ryx_loudness/framework/PluginResourceTable.h>
#include <ryx_loudness/framework/PluginResources.h>

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

namespace ryx
{
namespace
{
// Each step multiplies the hash by 31 and adds the next byte: "ab" gives 97 * 31 + 98 = 3105.
TEST(PluginResources, HashIsTheThirtyOneMultiplierHashOverSignedBytes)
{
    struct Case
    {
        const char* name;
        std::uint32_t hash;
    };
    // A null name hashes like an empty one, to 0. The two-byte case sums to -1978, which becomes
    // 4294965318 as an unsigned 32-bit value.
    const Case cases[] = {
        {nullptr, 0u},
        {"", 0u},
        {"a", 97u},
        {"ab", 97u * 31u + 98u},
        {"hello", 99162322u},
        // Bytes from 0x80 up count negatively: 0xC3 is -61, 0xA9 is -87.
        {"\xc3\xa9", static_cast<std::uint32_t>(-61 * 31 - 87)},
        {"\xff", 0xffffffffu},
        // Wraps modulo 2^32 (the same value as Java's String.hashCode).
        {"hello world", 1794106052u},
    };
    // A null pointer must not be streamed as text, so the message replaces it.
    for (const auto& c : cases)
        EXPECT_EQ(PluginResources::hashName(c.name), c.hash) << (c.name != nullptr ? c.name : "(null)");
}

TEST(PluginResources, GeneratedHashesMatchTheRuntimeHash)
{
    // An empty table would let the loop pass without checking anything.
    ASSERT_GT(detail::embeddedResourceCount, 0);
    for (int i = 0; i < detail::embeddedResourceCount; ++i)
    {
        const auto& entry = detail::embeddedResources[i];
        EXPECT_EQ(entry.hash, PluginResources::hashName(entry.name)) << entry.name;
    }
}

TEST(PluginResources, EveryEmbeddedNameIsFoundWithItsBytes)
{
    ASSERT_GT(PluginResources::getNumResources(), 0);
    std::set<std::string> names;
    for (int i = 0; i < PluginResources::getNumResources(); ++i)
    {
        const PluginResource resource = PluginResources::getResource(i);
        ASSERT_TRUE(resource.exists());
        // insert reports false in second when the name was already in the set.
        EXPECT_TRUE(names.insert(resource.name).second) << "listed twice: " << resource.name;
        EXPECT_GT(resource.size, 0) << resource.name;
        // Reads one byte past the counted size: the zero is stored but not included in size.
        EXPECT_EQ(resource.data[resource.size], 0) << resource.name << " lacks its trailing zero";

        // A start value that no resource can have shows that the call really sets the size.
        int size = -1;
        // Compares addresses, not contents: both interfaces must hand out the same embedded array.
        EXPECT_EQ(BinaryData::getNamedResource(resource.name, size), resource.data) << resource.name;
        EXPECT_EQ(size, resource.size) << resource.name;

        const PluginResource found = PluginResources::find(resource.name);
        EXPECT_EQ(found.data, resource.data);
        EXPECT_STREQ(found.name, resource.name);
    }
    // The indices just outside both ends give an empty resource instead of a read beyond the
    // table.
    EXPECT_FALSE(PluginResources::getResource(-1).exists());
    EXPECT_FALSE(PluginResources::getResource(PluginResources::getNumResources()).exists());
}

TEST(PluginResources, ExpectedResourcesOfTheProductArePresent)
{
    // Always embedded: the JSON defaults that the repository holds and Debian's icon font.
    for (const char* name : {"themes_json", "params_migration_json", "channel_arrangement_presets_json",
                             "channel_arrangement_defaults_json", "source_json", "presets_json", "spl_json",
                             "target_json", "visual_json", "icon_font_ttf"})
        EXPECT_TRUE(PluginResources::find(name).exists()) << name;

    const char* calibration[] = {"calibration_json",
                                 "pink_noise_cal_flac",
                                 "pink_noise_cal_band_limited_flac",
                                 "sine_1khz_cal_flac",
                                 "headphones_calibration_male_header_fixed_optimized_flac",
                                 "headphones_calibration_female_header_fixed_optimized_flac"};
    // Tested in both directions: the limiter must have none of these, the other products all of
    // them.
    const bool hasCalibration = RyxProduct::kind != ProductKind::limiter;
    for (const char* name : calibration)
        EXPECT_EQ(PluginResources::find(name).exists(), hasCalibration) << name;
}

TEST(PluginResources, CalibrationTextIsJson)
{
    if (RyxProduct::kind == ProductKind::limiter)
        GTEST_SKIP() << "the limiter product embeds no calibration data";
    int size = 0;
    const char* data = BinaryData::getNamedResource("calibration_json", size);
    // Stops the test here on null, before the first byte is read.
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[0], '{');
    EXPECT_TRUE(PluginResources::getText("calibration_json").startsWith("{"));
    // The text must keep its full length when decoded; neither count includes the trailing zero.
    EXPECT_EQ(PluginResources::getText("calibration_json").getNumBytesAsUTF8(),
              static_cast<std::size_t>(size));
}

TEST(PluginResources, SecondFontCopySharesTheBytesOfTheFirst)
{
    const PluginResource first = PluginResources::find("plex_mono_semibold_ttf");
    const PluginResource second = PluginResources::find("plex_mono_semibold_2_ttf");
    // Without the first font there is nothing to compare; with it, the second becomes mandatory.
    if (!first.exists())
        GTEST_SKIP() << "IBM Plex Mono has not been fetched (tools/setup.sh)";
    ASSERT_TRUE(second.exists());
    EXPECT_EQ(first.size, second.size);
    EXPECT_EQ(std::memcmp(first.data, second.data, static_cast<std::size_t>(first.size)), 0);
}

TEST(PluginResources, UnknownNullEmptyAndCollidingNamesFindNothing)
{
    // Adding 1 to one byte and taking 31 from the next keeps the hash: "dB..." collides with
    // "ca...". The lookup compares the name as well, so it must not answer with the known one.
    const PluginResource known = PluginResources::getResource(0);
    ASSERT_TRUE(known.exists());
    std::string colliding = known.name;
    // The change below touches the first two bytes.
    ASSERT_GE(colliding.size(), 2u);
    // The first byte weighs 31 times as much as the second, so +1 and -31 cancel: "th" is 116 * 31
    // + 104 = 3700, and "uI" is 117 * 31 + 73 = 3700.
    colliding[0] = static_cast<char>(colliding[0] + 1);
    colliding[1] = static_cast<char>(colliding[1] - 31);
    ASSERT_EQ(PluginResources::hashName(colliding.c_str()), PluginResources::hashName(known.name));

    // The cast gives all elements one type, which the list needs. The variants with a capital
    // letter and a trailing space show that names must match exactly.
    for (const char* name : {static_cast<const char*>(nullptr), "", "no_such_resource", "Themes_json",
                             "themes_json ", colliding.c_str()})
    {
        // A nonzero start value proves that a failed lookup resets the size to 0.
        int size = 1234;
        EXPECT_EQ(BinaryData::getNamedResource(name, size), nullptr) << (name != nullptr ? name : "(null)");
        EXPECT_EQ(size, 0);
        EXPECT_FALSE(PluginResources::find(name).exists());
        EXPECT_TRUE(PluginResources::getText(name).isEmpty());
    }
}
} // namespace
} // namespace ryx
