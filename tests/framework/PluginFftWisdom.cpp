// The FFT plans measured at build time: the library carries them for both precisions and FFTW
// accepts them. (That transforms planned over them are right is shown by the real-FFT tests,
// whose sizes include measured and unmeasured ones.)

#include <ryx_loudness/framework/PluginFftWisdom.h>
#include <ryx_loudness/framework/PluginRealFftCore.h>

#include <fftw3.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>

namespace
{
using ryx::PluginFftWisdom;

TEST(PluginFftWisdom, BothPrecisionsCarryMeasuredPlansThatFftwAccepts)
{
    for (const std::string text : {PluginFftWisdom::builtInDouble(), PluginFftWisdom::builtInFloat()})
    {
        EXPECT_EQ(text.rfind("(fftw-3.", 0), 0u) << text.substr(0, 40);
    }
    const std::lock_guard<std::mutex> lock(ryx::PluginRealFftCore<double>::plannerMutex());
    EXPECT_TRUE(PluginFftWisdom::loadBuiltInOnce());
    EXPECT_EQ(PluginFftWisdom::planningFlags(), FFTW_ESTIMATE);
}
} // namespace
