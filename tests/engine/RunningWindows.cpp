// Sliding-window peak, minimum and sum against brute force, with shrinking, growing and
// restarted windows.

#include "support/TestConstants.h"

#include <ryx_loudness/engine/meter/RunningExtremum.h>
#include <ryx_loudness/engine/meter/RunningSum.h>
#include <ryx_loudness/framework/LoudnessParams.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace
{
using ryx::RunningMin;
using ryx::RunningPeak;
using ryx::RunningSum;

// The 4410 values per channel fill the longest tested window, 882, five times over, so each window
// goes through its filling phase and then a long stretch in which old values leave.
constexpr int channels = 3;
constexpr int length = 4410;
using ryx::test::inf;

// Gives one row per channel. A given seed yields the same values on each run, and they lie in [0,
// 1), so no fed value can be mistaken for the infinities that stand for an empty window.
std::vector<std::vector<float>> randomValues(unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(0.0f, 1.0f);
    std::vector<std::vector<float>> v(channels, std::vector<float>(length));
    for (auto& ch : v)
        for (auto& x : ch)
            x = dist(rng);
    return v;
}

TEST(RunningPeak, ShortWindowExample)
{
    // With a window of 3, the 5 at index 1 counts for indices 1 to 3. At index 4 the window holds
    // {2, 2, 0} and the peak falls to 2; at index 6 it holds only zeros.
    RunningPeak peak;
    peak.reset(3, 1);
    const float in[]{1, 5, 2, 2, 0, 0, 0};
    const float maxima[]{1, 5, 5, 5, 2, 2, 0};
    for (int i = 0; i < 7; ++i)
    {
        peak.addSample(in[i], 0);
        EXPECT_EQ(peak.getPeak(0), maxima[i]) << i;
        EXPECT_EQ(peak.getLatestSample(0), in[i]) << i;
    }
}

// Feeds both passes, checks every window extremum, then shrinks to half and grows again.
template <typename Window, typename Pick>
void checkAgainstBruteForce(Window& w, float (Window::*extremum)(int) const noexcept, Pick pick, float empty)
{
    // The member pointer lets one body test both getPeak and getMin; pick computes the same
    // extremum over an iterator range, and empty is what a window without values must report.
    unsigned seed = 1;
    // The odd length 7 makes the later halving inexact: half is 3 and growing back gives 6, not 7.
    // Length 2 shrinks to a window of a single value.
    for (int windowLength : {2, 4, 7, 441, 882})
    {
        const auto values = randomValues(seed++);
        // The second pass starts from a full window, so anything that survives clear() shows up as
        // a wrong extremum in its first samples.
        for (int pass = 0; pass < 2; ++pass)
        {
            w.setWindowLength(windowLength);
            w.clear();
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ((w.*extremum)(c), empty);
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const auto& v = values[static_cast<std::size_t>(c)];
                    w.addSample(v[static_cast<std::size_t>(i)], c);
                    ASSERT_EQ(w.getLatestSample(c), v[static_cast<std::size_t>(i)]);
                    // The start is clamped while the window still fills. For length 4, sample 2
                    // gives -1 and so 0, three values; sample 10 gives 7, the four values 7 to 10.
                    // The range therefore holds at least the newest value, and pick may
                    // dereference its result.
                    const auto first = v.begin() + std::max(0, i - windowLength + 1);
                    const float expected = pick(first, v.begin() + i + 1);
                    // A failed ASSERT returns from this helper only, at the first mismatch; the
                    // calling test then goes on with its next window type.
                    ASSERT_TRUE(ryx::LoudnessParams::equal((w.*extremum)(c), expected))
                        << "window " << windowLength << " sample " << i << " channel " << c;
                }
        }

        const int half = windowLength / 2;
        // No sample is added after the shrink, so the extremum must already be right when
        // setWindowLength returns: it covers exactly the last half values of the second pass.
        w.setWindowLength(half);
        std::vector<float> kept(channels);
        for (int c = 0; c < channels; ++c)
        {
            const auto& v = values[static_cast<std::size_t>(c)];
            const float expected = pick(v.end() - half, v.end());
            EXPECT_TRUE(ryx::LoudnessParams::equal((w.*extremum)(c), expected)) << "shrunk to " << half;
            kept[static_cast<std::size_t>(c)] = (w.*extremum)(c);
        }
        // Growing does not bring back values that already left the window.
        w.setWindowLength(2 * half);
        for (int c = 0; c < channels; ++c)
            EXPECT_TRUE(ryx::LoudnessParams::equal((w.*extremum)(c), kept[static_cast<std::size_t>(c)]));
        // After the growth the window still held only the newest half values, so shrinking back to
        // that length drops nothing and the extremum stays.
        w.setWindowLength(half);
        for (int c = 0; c < channels; ++c)
            EXPECT_TRUE(ryx::LoudnessParams::equal((w.*extremum)(c), kept[static_cast<std::size_t>(c)]));
    }
}

TEST(RunningExtremum, PeakAndMinMatchBruteForceWithChangingWindows)
{
    // The reset length of 16384 is above each length the helper sets later. The empty value is the
    // neutral one for the operation: -inf for a maximum, inf for a minimum.
    RunningPeak peak;
    peak.reset(16384, channels);
    checkAgainstBruteForce(
        peak, &RunningPeak::getPeak, [](auto a, auto b) { return *std::max_element(a, b); }, -inf);
    RunningMin min;
    min.reset(16384, channels);
    checkAgainstBruteForce(
        min, &RunningMin::getMin, [](auto a, auto b) { return *std::min_element(a, b); }, inf);
}

TEST(RunningExtremum, ShrinkingDropsOldEntriesAtOnce)
{
    RunningPeak peak;
    peak.reset(882, 1);
    // Exactly 882 values go into a window of 882, so the 100 at index 10 is still inside; the
    // others run from 0 to 4.
    for (int i = 0; i < 882; ++i)
        peak.addSample(i == 10 ? 100.0f : float(i % 5), 0);
    EXPECT_EQ(peak.getPeak(0), 100.0f);
    peak.setWindowLength(2);
    // The last two values fed were 880 % 5 = 0 and 881 % 5 = 1.
    EXPECT_EQ(peak.getPeak(0), 1.0f);
    // The window now holds {1, 0.5}; the next sample makes it {0.5, 0.25}, and the 1 leaves.
    peak.addSample(0.5f, 0);
    EXPECT_EQ(peak.getPeak(0), 1.0f);
    peak.addSample(0.25f, 0);
    EXPECT_EQ(peak.getPeak(0), 0.5f);
}

TEST(RunningExtremum, EmptyWindowsAndUnknownChannels)
{
    RunningPeak peak;
    // A window of length 0 accepts samples without keeping them: the latest sample also reads as
    // empty, not as the 3 just fed.
    peak.reset(0, 2);
    peak.addSample(3.0f, 0);
    EXPECT_EQ(peak.getPeak(0), -inf);
    EXPECT_EQ(peak.getLatestSample(0), -inf);
    RunningMin min;
    min.reset(0, 1);
    min.addSample(3.0f, 0);
    EXPECT_EQ(min.getMin(0), inf);

    // Resetting the same object changes both the length and the channel count; only channel 0
    // exists from here on.
    peak.reset(4, 1);
    // Channel numbers outside the range, above or below, are ignored on writing and read as empty.
    // Channel 0 is read as well, to show that the values did not land there instead.
    peak.addSample(2.0f, 5);
    peak.addSample(2.0f, -1);
    EXPECT_EQ(peak.getPeak(5), -inf);
    EXPECT_EQ(peak.getPeak(0), -inf);

    // Equal values: the newer one replaces the older, so the value stays for a full window.
    peak.addSample(7.0f, 0);
    peak.addSample(7.0f, 0);
    // After three ones the window is {7, 1, 1, 1}, held up by the second 7 alone; had the first 7
    // been the one kept, the peak would already be 1. The fourth 1 pushes the second 7 out.
    peak.addSample(1.0f, 0);
    peak.addSample(1.0f, 0);
    peak.addSample(1.0f, 0);
    EXPECT_EQ(peak.getPeak(0), 7.0f);
    peak.addSample(1.0f, 0);
    EXPECT_EQ(peak.getPeak(0), 1.0f);
    // Clearing drops the values but leaves the configured length of 4.
    peak.clear();
    EXPECT_EQ(peak.getPeak(0), -inf);
    EXPECT_EQ(peak.getWindowLength(), 4);
}

TEST(RunningSum, MatchesBruteForceAndRestartsWithKeepLatestZero)
{
    unsigned seed = 100;
    for (int windowLength : {2, 4, 7, 441, 882})
    {
        const auto values = randomValues(seed++);
        RunningSum sum;
        sum.reset(windowLength, channels);
        // The second pass begins after keepLatest(0) and not after a reset, so values of the first
        // pass must neither count again nor be subtracted while the new ones come in.
        for (int pass = 0; pass < 2; ++pass)
        {
            for (int i = 0; i < length; ++i)
                for (int c = 0; c < channels; ++c)
                {
                    const auto& v = values[static_cast<std::size_t>(c)];
                    sum.addSample(v[static_cast<std::size_t>(i)], c);
                    // The reference is summed afresh for each sample, so it carries no error from
                    // earlier additions and subtractions.
                    double expected = 0.0;
                    for (int k = std::max(0, i - windowLength + 1); k <= i; ++k)
                        expected += v[static_cast<std::size_t>(k)];
                    ASSERT_TRUE(ryx::LoudnessParams::equal(sum.getSum(c), expected))
                        << "window " << windowLength << " pass " << pass << " sample " << i;
                }
            // keepLatest takes no channel: one call restarts the sum of all channels, and each
            // must read exactly 0 before anything new is added.
            sum.keepLatest(0);
            for (int c = 0; c < channels; ++c)
                EXPECT_EQ(sum.getSum(c), 0.0);
        }
    }
}

// Model: every value ever added, how many are stored, and how many of the newest are counted.
struct SumModel
{
    // The list is never trimmed; only the two counts say which of its newest entries matter.
    std::vector<double> values;
    // Here counted <= stored <= length holds after each operation. The two counts differ after a
    // restart: with 50 stored, keepLatest(3) counts 3, and a following keepLatest(20) counts 20
    // again, because the values are still stored. Values dropped by a shorter length do not come
    // back.
    int stored = 0, counted = 0, length = 0;

    void add(double v)
    {
        values.push_back(v);
        stored = std::min(stored + 1, length);
        counted = std::min(counted + 1, length);
    }
    // Walks back from the newest value. An infinity takes up a place in the window like any other
    // value but adds nothing to the sum. Since counted rises by at most one per add, the index
    // cannot run below the start of the list.
    double sum() const
    {
        double s = 0;
        for (int i = 0; i < counted; ++i)
            if (!std::isinf(values[values.size() - 1 - static_cast<std::size_t>(i)]))
                s += values[values.size() - 1 - static_cast<std::size_t>(i)];
        return s;
    }
};

TEST(RunningSum, RandomAddsRestartsAndLengthChangesMatchModel)
{
    std::mt19937 rng(99);
    RunningSum sum;
    // One model per channel; restarts and length changes act on the whole RunningSum and are
    // therefore applied to both models.
    SumModel model[2];
    sum.reset(50, 2);
    for (auto& m : model)
        m.length = 50;
    for (int step = 0; step < 20000; ++step)
    {
        // Of 100 steps about 94 add a value, 3 restart and 3 change the length, so the window
        // usually sees a run of values between two disturbances.
        const int op = static_cast<int>(rng() % 100);
        if (op < 94)
        {
            const int c = static_cast<int>(rng() % 2);
            double v = double(rng() % 1000) / 1000.0;
            if (rng() % 50 == 0)
                v = (rng() % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
            sum.addSample(v, c);
            model[c].add(v);
        }
        else if (op < 97)
        {
            // The count goes up to 69 and may exceed what is stored; the model then counts just
            // the stored values.
            const int n = static_cast<int>(rng() % 70);
            sum.keepLatest(n);
            for (auto& m : model)
                m.counted = std::min(n, m.stored);
        }
        else
        {
            // Lengths from 1 to 80 both shrink and grow the window. Neither the stored nor the
            // counted number rises on growth; only new values fill the added room.
            const int n = 1 + static_cast<int>(rng() % 80);
            sum.setLength(n);
            for (auto& m : model)
            {
                m.length = n;
                m.stored = std::min(m.stored, n);
                m.counted = std::min(m.counted, n);
            }
        }
        // Both channels are compared after each step, so an add that disturbs the other channel is
        // caught at once. The tolerance allows for the different rounding of a running sum and a
        // fresh one.
        for (int c = 0; c < 2; ++c)
            ASSERT_NEAR(sum.getSum(c), model[c].sum(), 1e-9) << "step " << step << " channel " << c;
    }
}

TEST(RunningSum, PartialRestartAndShrinkKeepTheNewestValues)
{
    RunningSum sum;
    sum.reset(10, 1);
    for (int i = 1; i <= 10; ++i)
        sum.addSample(i, 0);
    EXPECT_EQ(sum.getSum(0), 55.0);
    sum.keepLatest(3);
    EXPECT_EQ(sum.getSum(0), 27.0); // 8 + 9 + 10
    // The window of 10 was full, so 11 displaces the 1. That value had already left the sum with
    // keepLatest and must not be subtracted again: 27 + 11 = 38.
    sum.addSample(11, 0);
    EXPECT_EQ(sum.getSum(0), 38.0) << "values older than the restart never leave the sum";

    // Shrinking while a restart is pending keeps the sum to the counted newest values.
    sum.setLength(2);
    EXPECT_EQ(sum.getSum(0), 21.0); // 10 + 11
    // The window of 2 is full again, so this time the 10 does leave: 11 + 12 = 23.
    sum.addSample(12, 0);
    EXPECT_EQ(sum.getSum(0), 23.0);
    // Growing to 4 leaves room for 13 and 14 beside the 11 and 12 already there, so nothing is
    // dropped.
    sum.setLength(4);
    sum.addSample(13, 0);
    sum.addSample(14, 0);
    EXPECT_EQ(sum.getSum(0), 12.0 + 13 + 14 + 11);

    // Silence after loud values reads exactly 0, not a rounding residue.
    sum.reset(4, 1);
    // The magnitudes lie twelve decimal powers apart, so adding and later subtracting them in a
    // double does not in general return to 0. Four zeros then push all of them out.
    for (double v : {0.1, 1e-7, 0.3, 1e5})
        sum.addSample(v, 0);
    for (int i = 0; i < 4; ++i)
        sum.addSample(0.0, 0);
    EXPECT_EQ(sum.getSum(0), 0.0);
    sum.addSample(-std::numeric_limits<double>::infinity(), 0);
    EXPECT_EQ(sum.getSum(0), 0.0);

    // A window of length 0 sums nothing; NaN counts like a number.
    sum.reset(0, 1);
    sum.addSample(5, 0);
    EXPECT_EQ(sum.getSum(0), 0.0);
    sum.reset(3, 1);
    // Unlike an infinity, a NaN is not skipped and turns the sum into NaN. A channel that does not
    // exist reads 0.
    sum.addSample(std::nan(""), 0);
    EXPECT_TRUE(std::isnan(sum.getSum(0)));
    EXPECT_EQ(sum.getSum(4), 0.0);
}
} // namespace

namespace
{
using ryx::test::sameBits;
} // namespace

TEST(RunningSum, BlockAppendsEqualSingleAppendsBitForBit)
{
    // Three windows of different lengths fed the same blocks side by side, against twins fed one
    // value at a time: restarts and length changes leave the windows filling at different points,
    // blocks wrap their rings, and the values hold runs of zeros (exact silence), infinities and
    // values that leave rounding residue.
    std::mt19937 rng(2024);
    // These are only the starting lengths; setLength below replaces them with anything from 1 to
    // 700.
    const int lengths[3] = {64, 97, 640};
    RunningSum block[3], single[3];
    for (int s = 0; s < 3; ++s)
    {
        block[s].reset(lengths[s], 2);
        single[s].reset(lengths[s], 2);
    }
    // Large enough for a block longer than a window, in which case the block's first values must
    // already be gone when the call returns.
    std::vector<double> values(700);
    int checks = 0, silent = 0;
    for (int step = 0; step < 3000; ++step)
    {
        const int op = static_cast<int>(rng() % 100);
        if (op < 85)
        {
            const int c = static_cast<int>(rng() % 2);
            // One block in four may reach 699 values, the others stay below 70; n can also be 0,
            // and an empty block must change nothing.
            const std::size_t n = rng() % 4 == 0 ? rng() % values.size() : rng() % 70;
            const bool zeros = rng() % 5 == 0;
            for (std::size_t i = 0; i < n; ++i)
            {
                // The tiny second term fills the low digits of a value of at most about 1.43, so
                // sums round, and a different order of additions would show in the last bits.
                double v = zeros ? 0.0 : double(rng() % 100000) / 7.0e4 + 1e-13 * double(rng() % 3);
                if (rng() % 97 == 0)
                    v = (rng() % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
                values[i] = v;
            }
            // Some blocks skip the middle window (a state that feeds fewer of its windows).
            const bool middle = rng() % 3 != 0;
            // A null pointer leaves that window out of the call. Its twin is not fed either, so
            // the comparison below also shows that the skipped window was left alone.
            RunningSum* const targets[3] = {&block[0], middle ? &block[1] : nullptr, &block[2]};
            RunningSum::addSamplesToEach(targets, 3, values.data(), n, c);
            for (int s = 0; s < 3; ++s)
                if (s != 1 || middle)
                    for (std::size_t i = 0; i < n; ++i)
                        single[s].addSample(values[i], c);
        }
        else if (op < 93)
        {
            // Only one of the three windows restarts, which makes their counted numbers drift
            // apart before the next shared block. The count may exceed the window's length.
            const int s = static_cast<int>(rng() % 3);
            const int n = static_cast<int>(rng() % 90);
            block[s].keepLatest(n);
            single[s].keepLatest(n);
        }
        else if (op < 97)
        {
            const int s = static_cast<int>(rng() % 3);
            const int n = 1 + static_cast<int>(rng() % 700);
            block[s].setLength(n);
            single[s].setLength(n);
        }
        else
        {
            const int c = static_cast<int>(rng() % 2);
            const std::size_t n = rng() % 300;
            for (std::size_t i = 0; i < n; ++i)
                values[i] = double(rng() % 1000) / 999.0;
            // This feeds window 0 alone through the single-window call, so its contents also come
            // to differ from those of the other two.
            block[0].addSamples(values.data(), n, c);
            for (std::size_t i = 0; i < n; ++i)
                single[0].addSample(values[i], c);
        }
        for (int s = 0; s < 3; ++s)
            for (int c = 0; c < 2; ++c)
            {
                ++checks;
                // Counts how often the sum is exactly 0, which is the case the blocks of zeros are
                // there to reach.
                silent += single[s].getSum(c) == 0.0;
                ASSERT_TRUE(sameBits(block[s].getSum(c), single[s].getSum(c)))
                    << "step " << step << " window " << s << " channel " << c << ": " << block[s].getSum(c)
                    << " vs " << single[s].getSum(c);
            }
    }
    // Guards the test itself: with 18000 comparisons, both the exact-silence case and ordinary
    // sums must have occurred often enough for the agreement to mean something.
    EXPECT_GT(silent, 100);
    EXPECT_GT(checks - silent, 1000);
}

TEST(RunningSum, TwoSetsFedTogetherEqualSingleAppendsBitForBit)
{
    // Two sets of three windows, each set with values of its own, fed in one call against twins
    // fed one value at a time: the sets are other windows (channel 0 of each) or two channels of
    // the same windows; restarts leave windows of both sets filling at different points (some
    // then run on their own), sets may lack windows or be empty, and the values hold zeros,
    // infinities and values that leave rounding residue.
    for (const bool sameWindows : {false, true})
    {
        SCOPED_TRACE(sameWindows ? "two channels of the same windows" : "other windows");
        std::mt19937 rng(sameWindows ? 78 : 77);
        // Windows at the same index are sometimes equally long (64 and 64) and sometimes not (640
        // and 97), and the first group holds the length 64 twice.
        const int lengths[2][3] = {{64, 640, 64}, {64, 97, 640}};
        RunningSum together[2][3], single[2][3];
        for (int w = 0; w < 2; ++w)
            for (int s = 0; s < 3; ++s)
            {
                together[w][s].reset(lengths[w][s], 2);
                single[w][s].reset(lengths[w][s], 2);
            }
        // Set k feeds windows[k] at channel channels[k].
        const int windows[2] = {0, sameWindows ? 0 : 1};
        // This local array hides the file-level constant of the same name. With sameWindows both
        // sets point at group 0, on channels 0 and 1; otherwise each set feeds channel 0 of its
        // own group.
        const int channels[2] = {0, sameWindows ? 1 : 0};
        std::vector<double> values[2] = {std::vector<double>(200), std::vector<double>(200)};
        int checks = 0, silent = 0;
        for (int step = 0; step < 4000; ++step)
        {
            // A restart step skips the comparison; its effect is checked after the next step that
            // feeds blocks.
            if (rng() % 10 == 0)
            {
                const int w = static_cast<int>(rng() % 2), s = static_cast<int>(rng() % 3);
                const int n = static_cast<int>(rng() % 90);
                together[w][s].keepLatest(n);
                single[w][s].keepLatest(n);
                continue;
            }
            // Both sets share the block length n, while their values are drawn separately, so one
            // set can be silent while the other is loud.
            const std::size_t n = rng() % 4 == 0 ? rng() % values[0].size() : rng() % 70;
            RunningSum* targets[2][3];
            std::size_t counts[2];
            for (int set = 0; set < 2; ++set)
            {
                const bool zeros = rng() % 5 == 0;
                for (std::size_t i = 0; i < n; ++i)
                {
                    double v = zeros ? 0.0 : double(rng() % 100000) / 7.0e4 + 1e-13 * double(rng() % 3);
                    if (rng() % 97 == 0)
                        v = (rng() % 2 == 0 ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
                    values[set][i] = v;
                }
                // With a count of 0 the set is empty although its pointers are filled in below;
                // the call must then touch none of them, and the twins follow the same count.
                counts[set] = rng() % 8 == 0 ? 0 : 3;
                for (int s = 0; s < 3; ++s)
                    targets[set][s] = rng() % 5 != 0 ? &together[windows[set]][s] : nullptr;
            }
            RunningSum::addSamplesToEach({targets[0], counts[0], values[0].data(), channels[0]},
                                         {targets[1], counts[1], values[1].data(), channels[1]}, n);
            for (int set = 0; set < 2; ++set)
                for (std::size_t s = 0; s < counts[set]; ++s)
                    if (targets[set][s] != nullptr)
                        for (std::size_t i = 0; i < n; ++i)
                            single[windows[set]][s].addSample(values[set][i], channels[set]);
            for (int set = 0; set < 2; ++set)
                for (int s = 0; s < 3; ++s)
                {
                    const double want = single[windows[set]][s].getSum(channels[set]);
                    const double got = together[windows[set]][s].getSum(channels[set]);
                    ++checks;
                    silent += want == 0.0;
                    ASSERT_TRUE(sameBits(got, want)) << "step " << step << " set " << set << " window " << s
                                                     << ": " << got << " vs " << want;
                }
        }
        EXPECT_GT(silent, 100);
        EXPECT_GT(checks - silent, 1000);
    }
}

TEST(RunningSum, WindowOfZerosAfterLoudValuesReadsExactlyZero)
{
    // Adding and subtracting leaves residue; a window whose counted values are all zero (or
    // infinite, which is never summed) reads exactly 0, by block or by single appends, and after
    // a restart that keeps only zeros.
    const double loud[5] = {0.1, 1e9, 0.3, 7.0, 1e-7};
    for (int viaBlocks = 0; viaBlocks < 2; ++viaBlocks)
    {
        RunningSum sum;
        sum.reset(8, 1);
        // The sequence is 5 loud values, 3 zeros, an infinity and 8 zeros, 17 in all; the calls to
        // feed use the first 13.
        std::vector<double> values(loud, loud + 5);
        values.insert(values.end(), 3, 0.0);
        values.push_back(std::numeric_limits<double>::infinity());
        values.insert(values.end(), 8, 0.0);
        std::size_t fed = 0;
        // Passes on the next n values by the chosen route and moves the cursor, so the calls below
        // continue one sequence.
        auto feed = [&](std::size_t n)
        {
            if (viaBlocks != 0)
                sum.addSamples(values.data() + fed, n, 0);
            else
                for (std::size_t i = 0; i < n; ++i)
                    sum.addSample(values[fed + i], 0);
            fed += n;
        };
        feed(5);
        // Only a nonzero reading is asked for while a loud value counts. Near 1e9 neighbouring
        // doubles lie about 1.2e-7 apart, so the share of the 1e-7 cannot be expected to stay
        // exact.
        EXPECT_NE(sum.getSum(0), 0.0);
        feed(4); // three zeros and an infinity: the loud values still count
        EXPECT_NE(sum.getSum(0), 0.0);
        feed(3); // the window holds 1e-7, three zeros, the infinity and three zeros
        EXPECT_NE(sum.getSum(0), 0.0);
        // The thirteenth value pushes out the 1e-7, the last loud one; what remains is seven zeros
        // and the infinity.
        feed(1);
        EXPECT_EQ(sum.getSum(0), 0.0) << "via blocks " << viaBlocks;
        sum.keepLatest(3);
        EXPECT_EQ(sum.getSum(0), 0.0);
        // The first value after the silence must give exactly 1, so no residue may be hidden
        // behind the earlier zero and return now.
        const double one = 1.0;
        sum.addSamples(&one, 1, 0);
        EXPECT_EQ(sum.getSum(0), 1.0);
    }
}
