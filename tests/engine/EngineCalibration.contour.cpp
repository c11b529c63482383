// The contour product's calibration offset: looked up only for the level-dependent contours.

#include <ryx_loudness/engine/Loudness.h>

#include <gtest/gtest.h>

#include <cmath>

namespace ryx
{
namespace
{
TEST(ContourCalibrationOffset, OnlyTheLevelDependentContoursHaveAnOffset)
{
    Loudness engine;
    engine.setInt(PLUGIN_PARAM_INT_CALIBRATION_SIGNAL_TYPE_V2, 2); // pink noise
    engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_TYPE_V2, 1);           // short term
    engine.setInt(PLUGIN_PARAM_INT_IIR_CONTOUR_TYPE_V2, 4);        // C-weighting
    for (int contour = 0; contour <= 8; ++contour)
    {
        engine.setInt(PLUGIN_PARAM_INT_LOUDNESS_CONTOUR_TYPE, contour);
        const float offset = engine.getCalibrationOffset();
        if (contour >= 3 && contour <= 5)
            EXPECT_NEAR(offset, -21.7f, 1.0e-5f) << contour;
        else
            EXPECT_TRUE(std::isinf(offset) && offset < 0.0f) << contour << ": " << offset;
    }
}
} // namespace
} // namespace ryx
