/*
 * Checks the texts the plugin shows for its own name, for frequencies and for file paths by
 * running the helpers over tables of inputs, with the product under test choosing which name is
 * expected.
 */
#include <RyxProduct.h>
#include <ryx_loudness/framework/PluginTextUtilities.h>

#include <gtest/gtest.h>

#include <limits>

namespace ryx
{
namespace
{
TEST(PluginTextUtilities, ProductNameAndVersion)
{
    const char* expected = RyxProduct::kind == ProductKind::gain      ? "Ryx Quelvano v5.5.6"
                           : RyxProduct::kind == ProductKind::contour ? "Ryx Brimwell v5.5.6"
                                                                      : "Ryx Tarrock v5.5.6";
    EXPECT_EQ(getProductNameAndVersion(), expected);
    // Both calls must give the same address: callers may keep the reference, since the text is one
    // lasting object and not built anew.
    EXPECT_EQ(&getProductNameAndVersion(), &getProductNameAndVersion());
}

TEST(PluginTextUtilities, FormatFrequency)
{
    struct Case
    {
        float hz;
        const char* text;
    };
    // From 1000 Hz up the text is in kHz with one decimal, so 1260 gives 1.3 kHz. Below that it
    // has at most four decimals and no trailing zeros.
    const Case cases[] = {
        {1000.0f, "1.0 kHz"},        {20000.0f, "20.0 kHz"}, {440.0f, "440 Hz"},   {63.5f, "63.5 Hz"},
        {1260.0f, "1.3 kHz"},        {999.0f, "999 Hz"},     {31.25f, "31.25 Hz"}, {0.0f, "0 Hz"},
        {12.3456789f, "12.3457 Hz"}, {2500.0f, "2.5 kHz"},   {10.0f, "10 Hz"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatFrequency(c.hz), juce::String(c.text)) << c.hz;
}

TEST(PluginTextUtilities, FileNameFromPathSplitsAtEitherSeparator)
{
    struct Case
    {
        const char* path;
        const char* name;
    };
    // The last separator of either kind decides, so a path that ends in one has an empty file
    // name.
    const Case cases[] = {
        {"C:\\music\\take.1.wav", "take.1.wav"},
        {"C:\\a\\b.c\\track", "track"},
        {"/home/a/b.flac", "b.flac"},
        {"mixed/dir\\x.y.wav", "x.y.wav"},
        {"back\\slash/last", "last"},
        {"plain.wav", "plain.wav"},
        {"folder/", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFileNameFromPath(c.path), juce::String(c.name)) << c.path;
}
} // namespace
} // namespace ryx
