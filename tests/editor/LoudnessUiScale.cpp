// The UI scale from the "scaleFactor" option text, with the settings file's bad values.

#include <ryx_loudness/editor/LoudnessUiScale.h>

#include <gtest/gtest.h>

namespace ryx
{
// The number before the percent sign is divided by 100 and accepted from 50 to 300, both included;
// everything else falls back to 1.
TEST(LoudnessUiScale, OptionTextsGiveTheirScaleAndBadOnesOne)
{
    struct Case
    {
        const char* text;
        float scale;
    };
    // Spaces around the number are allowed and fractions count, 250.5 giving 2.505, but signs,
    // exponents and a second point are rejected.
    const Case cases[] = {
        {"150% UI Scaling", 1.5f},
        {"125% UI Scaling", 1.25f},
        {"100", 1.0f},
        {"", 1.0f},
        {"% UI Scaling", 1.0f},
        {" 75 % UI Scaling", 0.75f},
        {"50%", 0.5f},
        {"300%", 3.0f},
        {"49%", 1.0f},
        {"301%", 1.0f},
        {"0%", 1.0f},
        {"-150%", 1.0f},
        {"abc%", 1.0f},
        {"1e3%", 1.0f},
        {"1.2.5%", 1.0f},
        {".%", 1.0f},
        {"nan%", 1.0f},
        {"inf", 1.0f},
        {"12.5%x%", 1.0f},
        {"250.5%", 2.505f},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(LoudnessUiScale::fromOptionText(c.text), c.scale) << '"' << c.text << '"';
}
} // namespace ryx
