// The partitioned convolution under the FIR contour filter: equal to direct convolution for any
// partition count and call pattern, kernel changes that keep earlier input's contributions, and
// the shared-input path of a cross-fade.

#include "LoudnessContourFIRTestSupport.h"

#include <ryx_loudness/contour/LoudnessPartitionedConvolution.h>

#include <gtest/gtest.h>

namespace ryx
{
namespace
{
using Filter = LoudnessPartitionedConvolution::Filter;
using test::noise;

/** Runs x through the filter in calls whose sizes cycle through `sizes`. */
std::vector<double> runInCalls(LoudnessPartitionedConvolution& conv, Filter& filter,
                               const std::vector<double>& x, const std::vector<int>& sizes)
{
    std::vector<double> y(x.size());
    std::size_t at = 0;
    for (std::size_t i = 0; at < x.size(); ++i)
    {
        const int n = std::min<int>(sizes[i % sizes.size()], static_cast<int>(x.size() - at));
        conv.process(x.data() + at, 1.0, n, filter, y.data() + at);
        at += static_cast<std::size_t>(n);
    }
    return y;
}

struct PartitionCase
{
    int partitionSize, kernelLength, partitionCount;
};

TEST(PartitionedConvolution, EqualsDirectConvolutionForAnyPartitionCountAndCallPattern)
{
    const PartitionCase cases[] = {
        {64, 1, 1},      // a single tap
        {64, 65, 1},     // one partition holding B + 1 taps
        {64, 66, 2},     // a second partition of two taps
        {64, 1000, 16},  // many partitions
        {480, 4097, 9},  // a hop that is no power of two
        {2048, 8193, 4}, // the gain product at 48 kHz in 2048-sample hops
        {4096, 4097, 1}, // the whole kernel in one partition
    };
    const std::vector<std::vector<int>> patterns = {{1, 7, 500, 3, 1777}, {64}, {480}, {2048}, {9000, 5}};
    for (const auto& c : cases)
    {
        LoudnessPartitionedConvolution conv;
        conv.prepare(c.partitionSize, c.kernelLength);
        ASSERT_EQ(conv.getPartitionCount(), c.partitionCount) << c.kernelLength;
        const auto h = noise(static_cast<std::size_t>(c.kernelLength), 11);
        const auto x = noise(12000, 12);
        const auto reference = test::directConvolution(x, h);
        for (const auto& pattern : patterns)
        {
            Filter filter;
            conv.allocate(filter);
            conv.transformKernel(h.data(), c.kernelLength, filter.spectrum.data());
            const auto y = runInCalls(conv, filter, x, pattern);
            for (std::size_t i = 0; i < x.size(); ++i)
                ASSERT_NEAR(y[i], reference[i], 1e-9) << "B " << c.partitionSize << " L " << c.kernelLength
                                                      << " calls of " << pattern[0] << " at " << i;
        }
    }
}

TEST(PartitionedConvolution, ShortKernelsNullOutputsAndFloatSamples)
{
    LoudnessPartitionedConvolution conv;
    conv.prepare(128, 700);
    const auto h = noise(300, 21); // shorter than prepared: the rest reads as zero
    const auto x = noise(5000, 22);
    const auto reference = test::directConvolution(x, h);

    Filter a, b;
    conv.allocate(a);
    conv.allocate(b);
    conv.transformKernel(h.data(), 300, a.spectrum.data());
    conv.transformKernel(h.data(), 300, b.spectrum.data());
    std::vector<float> xf(x.begin(), x.end()), yf(x.size());
    std::vector<double> y(x.size());
    const int sizes[] = {100, 1, 333, 128, 77};
    std::size_t at = 0, firstWritten = 0;
    for (int i = 0; at < x.size(); ++i)
    {
        const int n = std::min<int>(sizes[i % 5], static_cast<int>(x.size() - at));
        // Filter a skips its output in the calls starting before 2000: its state must still advance.
        const bool skip = at < 2000;
        conv.process(x.data() + at, 1.0, n, a, skip ? static_cast<double*>(nullptr) : y.data() + at);
        conv.process(xf.data() + at, 2.0, n, b, yf.data() + at);
        at += static_cast<std::size_t>(n);
        if (skip)
            firstWritten = at;
    }
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        if (i >= firstWritten)
        {
            ASSERT_NEAR(y[i], reference[i], 1e-9) << i;
        }
        ASSERT_NEAR(yf[i], 0.5 * reference[i], 1e-5) << i;
    }
}

TEST(PartitionedConvolution, ACopiedStateKeepsEarlierInputOnTheOldKernel)
{
    // Up to the switch the input is filtered by h0; from the switch on, the second filter continues
    // the first one's state with h1: earlier input keeps its h0 tail, later input gets h1.
    const int length = 1500, switchAt = 3001;
    LoudnessPartitionedConvolution conv;
    conv.prepare(256, length);
    const auto h0 = noise(length, 31), h1 = noise(length, 32);
    const auto x = noise(9000, 33);
    std::vector<double> before(x), after(x);
    std::fill(before.begin() + switchAt, before.end(), 0.0);
    std::fill(after.begin(), after.begin() + switchAt, 0.0);
    const auto y0 = test::directConvolution(before, h0), y1 = test::directConvolution(after, h1);

    Filter first, second;
    conv.allocate(first);
    conv.allocate(second);
    conv.transformKernel(h0.data(), length, first.spectrum.data());
    conv.transformKernel(h1.data(), length, second.spectrum.data());
    std::vector<double> y(x.size()), both0(x.size()), both1(x.size());
    conv.process(x.data(), 1.0, switchAt, first, y.data());
    conv.copyState(first, second);
    conv.process(x.data() + switchAt, 1.0, static_cast<int>(x.size()) - switchAt, second,
                 y.data() + switchAt);
    for (std::size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR(y[i], y0[i] + y1[i], 1e-9) << i;

    // Both filters on one input (a cross-fade) equal each filter on its own.
    Filter a, b;
    conv.allocate(a);
    conv.allocate(b);
    conv.transformKernel(h0.data(), length, a.spectrum.data());
    conv.transformKernel(h1.data(), length, b.spectrum.data());
    const auto ref0 = test::directConvolution(x, h0), ref1 = test::directConvolution(x, h1);
    for (std::size_t at = 0; at < x.size(); at += 700)
    {
        const int n = std::min<int>(700, static_cast<int>(x.size() - at));
        conv.process(x.data() + at, 1.0, n, a, both0.data() + at, b, both1.data() + at);
    }
    for (std::size_t i = 0; i < x.size(); ++i)
    {
        ASSERT_NEAR(both0[i], ref0[i], 1e-9) << i;
        ASSERT_NEAR(both1[i], ref1[i], 1e-9) << i;
    }
}

TEST(PartitionedConvolution, PartitionSizesFollowTheHop)
{
    const struct
    {
        int hop, size;
    } cases[] = {{2048, 2048}, {480, 480}, {512, 512}, {1000, 1000},      {1009, 512},
                 {0, 1024},    {-5, 1024}, {10, 64},   {1 << 20, 1 << 16}};
    for (const auto& c : cases)
        EXPECT_EQ(LoudnessPartitionedConvolution::choosePartitionSize(c.hop), c.size) << c.hop;
}
} // namespace
} // namespace ryx
