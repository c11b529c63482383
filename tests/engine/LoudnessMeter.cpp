// The meter bank: per-channel and linked kinds, channel codes from layouts, adaptive windows,
// statistics, and a bank that cannot build its states.

#include "MeterSignals.h"

#include <ryx_loudness/engine/meter/LoudnessMeter.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ryx
{
namespace
{
constexpr double kRate = 48000.0;
constexpr int kHop = 480; // 10 ms

// The phase is a start offset in samples, so a separately generated piece can continue an earlier
// tone without a jump.
std::vector<float> sine(int n, double amplitude, double hz = 1000.0, size_t phase = 0)
{
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = (float)(amplitude * std::sin(2.0 * M_PI * hz * (double)(phase + (size_t)i) / kRate));
    return x;
}

/** Feeds `seconds` of per-channel signals (null = silence), hop by hop, every channel in order. */
void feed(LoudnessMeter& m, const std::vector<const std::vector<float>*>& channels, double seconds,
          int hop = kHop)
{
    // Each non-null signal must hold at least this many samples, since the loop reads it without
    // checking its length.
    const int total = (int)(seconds * kRate);
    // A remainder shorter than a hop is left out: one second in hops of 1440 samples feeds 33
    // hops, or 47520 samples, and skips 480.
    for (int pos = 0; pos + hop <= total; pos += hop)
        for (size_t c = 0; c < channels.size(); ++c)
            m.addFrames((int)c, channels[c] != nullptr ? channels[c]->data() + pos : nullptr, hop);
}

TEST(LoudnessMeter, AllKindsAndUnresolvedAuto)
{
    const auto x = sine((int)(4 * kRate), 0.5);
    LoudnessMeter m;
    ASSERT_TRUE(m.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    // Twelve kinds, one bit each: 2^12 - 1 = 4095.
    EXPECT_EQ(m.getKindMask(), 4095);
    // Four seconds, longer than the three-second short-term window.
    feed(m, {&x, &x}, 4.0);
    for (int type = 0; type < 12; ++type)
        EXPECT_TRUE(std::isfinite(m.getValue(0, type, false))) << type;
    // A sine of amplitude 0.5 peaks at about -6.02 dB; its RMS is lower by a factor of the square
    // root of 2, about -9.03 dB.
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_PEAK, false), 20.0 * std::log10(0.5), 0.01);
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_RMS, false), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.01);
    // The linked RMS is that of the channels' mean power.
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_RMS_LINKED, false), m.getValue(0, LOUDNESS_WINDOW_RMS, false),
                0.01);
    // The true peak also estimates the waveform between samples, so it must not fall below the
    // sample peak.
    EXPECT_GE(m.getValue(0, LOUDNESS_WINDOW_TRUE_PEAK, false), m.getValue(0, LOUDNESS_WINDOW_PEAK, false));

    LoudnessMeter autoType;
    // Automatic has to be resolved to a concrete type by the caller; passed as it is, it leaves
    // the per-channel kinds below unmeasured.
    autoType.init(1, kRate, LOUDNESS_WINDOW_AUTO, kHop, std::nullopt, nullptr);
    feed(autoType, {&x}, 1.0);
    for (int type : {0, 1, 2, 3, 4, 10})
        EXPECT_TRUE(std::isinf(autoType.getValue(0, type, false))) << type;

    LoudnessMeter one;
    one.init(1, kRate, LOUDNESS_WINDOW_SHORT_TERM, kHop, std::nullopt, nullptr);
    feed(one, {&x}, 1.0);
    EXPECT_TRUE(std::isfinite(one.getValue(0, LOUDNESS_WINDOW_SHORT_TERM, false)));
    // Only the requested kind is measured; another one reads minus infinity even though audio was
    // fed.
    EXPECT_TRUE(std::isinf(one.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false)));
}

TEST(LoudnessMeter, StereoChannelReadsLikeThePair)
{
    const auto x = sine((int)(2 * kRate), 0.25);
    LoudnessMeter oneSided, both;
    const std::optional<juce::AudioChannelSet> stereo = juce::AudioChannelSet::stereo();
    oneSided.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, stereo, nullptr);
    both.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, stereo, nullptr);
    feed(oneSided, {&x, nullptr}, 2.0);
    feed(both, {&x, &x}, 2.0);
    // With a stereo layout a channel's own state counts it twice, so one channel alone reads like
    // two equal channels linked: 2E = E + E.
    EXPECT_NEAR(oneSided.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false),
                both.getValue(0, LOUDNESS_WINDOW_MOMENTARY_LINKED, false), 1e-4);
    EXPECT_EQ(oneSided.getWeightedState(0)->getChannelCode(0), LOUDNESS_R128_DUAL_MONO);
    // Without a layout the per-channel states keep code 1: 3.01 dB lower.
    LoudnessMeter plain;
    plain.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr);
    feed(plain, {&x, &x}, 2.0);
    // Counting the channel once halves the energy, and 10 log10(2) = 3.0103 dB.
    EXPECT_NEAR(plain.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false),
                both.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false) - 3.0103, 1e-3);
    // Index -1 selects the linked state, which holds all channels and keeps left and right apart;
    // index 0 above selects channel 0's own state.
    EXPECT_EQ(plain.getWeightedState(-1)->getChannelCode(1), LOUDNESS_R128_RIGHT);
}

TEST(LoudnessMeter, SurroundLayoutsWeightsAndLfe)
{
    const auto x = sine((int)(2 * kRate), 0.25);
    LoudnessMeter five;
    five.init(6, kRate, LOUDNESS_WINDOW_ALL, kHop, juce::AudioChannelSet::create5point1(), nullptr);
    const auto set51 = juce::AudioChannelSet::create5point1();
    // The positions are looked up by type, so the test does not depend on the channel order JUCE
    // uses in the layout.
    const int lfe = set51.getChannelIndexForType(juce::AudioChannelSet::LFE);
    const int ls = set51.getChannelIndexForType(juce::AudioChannelSet::leftSurround);
    std::vector<const std::vector<float>*> in51(6, &x);
    feed(five, in51, 2.0);
    // The LFE channel is left out of loudness, so its loudness kinds stay at minus infinity, while
    // its peak is still measured.
    EXPECT_FALSE(five.channelIsUsed(lfe));
    EXPECT_TRUE(five.channelIsUsed(ls));
    EXPECT_TRUE(std::isinf(five.getValue(lfe, LOUDNESS_WINDOW_MOMENTARY, false)));
    EXPECT_TRUE(std::isinf(five.getValue(lfe, LOUDNESS_WINDOW_INTEGRATED, false)));
    EXPECT_NEAR(five.getValue(lfe, LOUDNESS_WINDOW_PEAK, false), 20.0 * std::log10(0.25), 0.01);

    LoudnessMeter seven;
    const auto set71 = juce::AudioChannelSet::create7point1();
    seven.init(8, kRate, LOUDNESS_WINDOW_ALL, kHop, set71, nullptr);
    std::vector<const std::vector<float>*> in71(8, &x);
    feed(seven, in71, 2.0);
    const int rear = set71.getChannelIndexForType(juce::AudioChannelSet::leftSurroundRear);
    // A type missing from the set would give a negative index, which must not reach getValue.
    ASSERT_GE(rear, 0);
    // The side surround in 5.1 carries the weight 1.41 and the rear surround in 7.1 carries 1, so
    // equal signals differ by 10 log10(1.41), about 1.49 dB.
    EXPECT_NEAR(five.getValue(ls, LOUDNESS_WINDOW_MOMENTARY, false) -
                    seven.getValue(rear, LOUDNESS_WINDOW_MOMENTARY, false),
                10.0 * std::log10(1.41), 1e-3);

    // The JUCE type table, with the two top-front code pairs.
    EXPECT_EQ(LoudnessMeter::channelCodeForType(juce::AudioChannelSet::LFE2, 19), 0);
    EXPECT_EQ(LoudnessMeter::channelCodeForType(juce::AudioChannelSet::centreSurround, 19), 15);
    EXPECT_EQ(LoudnessMeter::channelCodeForType(juce::AudioChannelSet::topRearRight, 17), 24);
    EXPECT_EQ(LoudnessMeter::channelCodeForType(juce::AudioChannelSet::ambisonicACN0, 19), 0);
    // The results 17 and 19 are the two values passed above as the second argument of
    // channelCodeForType.
    EXPECT_EQ(LoudnessMeter::topFrontPairBase(set51, nullptr), 17);
    EXPECT_EQ(LoudnessMeter::topFrontPairBase(juce::AudioChannelSet::create7point1point4(), nullptr), 19);
    // Channel types take precedence over the layout.
    juce::Array<int> types{juce::AudioChannelSet::left, juce::AudioChannelSet::LFE};
    LoudnessMeter typed;
    // Three channels but only two types: channel 1 becomes LFE in spite of the layout, and channel
    // 2, beyond the end of the list, takes its centre code from the layout.
    typed.init(3, kRate, LOUDNESS_WINDOW_ALL, kHop, juce::AudioChannelSet::createLCR(), &types);
    EXPECT_FALSE(typed.channelIsUsed(1));
    EXPECT_EQ(typed.getWeightedState(2)->getChannelCode(0), LOUDNESS_R128_CENTER);
    EXPECT_EQ(typed.getWeightedState(-1)->getChannelCode(1), 0);
}

TEST(LoudnessMeter, LinkedValuesAfterTheLastChannel)
{
    const auto x = sine(kHop * 100, 0.5);
    LoudnessMeter m;
    m.init(2, kRate, LOUDNESS_WINDOW_MOMENTARY_LINKED, kHop, std::nullopt, nullptr);
    // Fifty hops are 500 ms, enough to fill the 400 ms momentary window before the comparison.
    for (int i = 0; i < 50; ++i)
    {
        m.addFrames(0, x.data() + i * kHop, kHop);
        m.addFrames(1, x.data() + i * kHop, kHop);
    }
    const float before = m.getValue(0, LOUDNESS_WINDOW_MOMENTARY_LINKED, false);
    // The cast picks the float overload, as a bare nullptr would fit float and double alike.
    // Channel 0 alone must not move the linked value; it waits for the last channel of the hop.
    m.addFrames(0, static_cast<const float*>(nullptr), kHop);
    EXPECT_EQ(m.getValue(0, LOUDNESS_WINDOW_MOMENTARY_LINKED, false), before);
    // With the last channel the hop is complete, so 10 ms of silence enters the window and the
    // reading drops.
    m.addFrames(1, static_cast<const float*>(nullptr), kHop);
    EXPECT_LT(m.getValue(0, LOUDNESS_WINDOW_MOMENTARY_LINKED, false), before);
}

TEST(LoudnessMeter, RestartedWindowsGrowFromOneHop)
{
    // Momentary window 100 ms, hops of 30 ms at four levels: the windows average 30, 60, 90 and
    // then 100 ms.
    const int hop = 1440;
    const double levels[4] = {0.5, 0.25, 0.125, 0.5};
    LoudnessMeter m;
    m.init(1, kRate, LOUDNESS_WINDOW_MOMENTARY, hop, std::nullopt, nullptr);
    m.setMomentaryWindowMs(100.0f);
    const auto warm = sine((int)kRate, 0.5);
    // Fills the window with a loud past, which would show in the first readings if the restart
    // kept any of it.
    feed(m, {&warm}, 1.0, hop);
    m.restartWindows();
    double energies[4];
    for (int i = 0; i < 4; ++i)
    {
        // Continues the tone in phase. At 1 kHz a period is 48 samples, and both the offset and
        // the hop are whole numbers of periods, so only the level changes between hops.
        const auto x = sine(hop, levels[i], 1000.0, (size_t)kRate + (size_t)(i * hop));
        m.addFrames(0, x.data(), hop);
        // The mean power of a sine is half its squared amplitude.
        energies[i] = levels[i] * levels[i] / 2.0;
        double e = 0.0;
        for (int k = 0; k <= i; ++k)
            e += energies[k];
        // Four hops make 5760 samples but the window holds 4800, so the oldest hop contributes
        // only 4800 - 4320 = 480. Until then the window is the plain average of the hops so far.
        if (i == 3)
            e = (energies[3] * hop + energies[2] * hop + energies[1] * hop + energies[0] * (4800 - 3 * hop)) /
                4800.0;
        else
            e /= (i + 1);
        // K-weighting adds +0.698 dB at 1 kHz; the loudness of a single channel subtracts 0.691.
        EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false), 10.0 * std::log10(e) + 0.698 - 0.691,
                    0.05)
            << "hop " << i;
    }
}

TEST(LoudnessMeter, AdaptiveSilenceRestartsTheWindow)
{
    LoudnessMeter m;
    m.init(1, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr);
    m.setAdaptiveEdges(true);
    m.setAdaptiveType(LoudnessMeter::ADAPTIVE_SILENCE);
    const auto loud = sine((int)kRate, 0.5);
    feed(m, {&loud}, 1.0);
    // One silent hop is what makes the adaptive meter drop the loud second before it.
    m.addFrames(0, static_cast<const float*>(nullptr), kHop);
    const auto quiet = sine(kHop, 0.05, 1000.0, (size_t)kRate);
    m.addFrames(0, quiet.data(), kHop);
    // Only the quiet hop counts: 20 log10(0.05 / sqrt 2) + 0.698 - 0.691.
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false),
                20.0 * std::log10(0.05 / std::sqrt(2.0)) + 0.007, 0.1);
    // The RMS window restarts too; it has no K-weighting, so the 0.007 dB offset is absent.
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_RMS, false), 20.0 * std::log10(0.05 / std::sqrt(2.0)), 0.1);

    // Without adaptive edges the silent hop and the loud past stay in the window.
    LoudnessMeter fixed;
    fixed.init(1, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr);
    feed(fixed, {&loud}, 1.0);
    fixed.addFrames(0, static_cast<const float*>(nullptr), kHop);
    fixed.addFrames(0, quiet.data(), kHop);
    // The 400 ms window holds 38 loud hops, one silent and one quiet. Losing two of 40 loud hops
    // costs about 0.2 dB from roughly -9.0, so the reading stays above -10.
    EXPECT_GT(fixed.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false), -10.0);
}

TEST(LoudnessMeter, AccumulatedStatistics)
{
    LoudnessMeter m;
    m.init(1, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr);
    // Nothing has been accumulated yet, so the statistics read minus infinity too.
    EXPECT_TRUE(std::isinf(m.getValue(0, LOUDNESS_WINDOW_MOMENTARY, true)));
    const auto a = sine((int)kRate, 0.5), b = sine((int)kRate, 0.1);
    feed(m, {&a}, 1.0);
    feed(m, {&b}, 1.0);
    // The accumulated peak keeps the louder first second, about -6 dB, while the current one has
    // fallen to -20 dB.
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_PEAK, true), 20.0 * std::log10(0.5), 0.01);
    EXPECT_NEAR(m.getValue(0, LOUDNESS_WINDOW_PEAK, false), 20.0 * std::log10(0.1), 0.01);
    const float meanRms = m.getValue(0, LOUDNESS_WINDOW_RMS, true);
    // The accumulated RMS must lie between the two signals' levels, about -9.0 and -23.0 dB, and
    // not equal either of them.
    EXPECT_LT(meanRms, 20.0f * std::log10(0.5f / std::sqrt(2.0f)));
    EXPECT_GT(meanRms, 20.0f * std::log10(0.1f / std::sqrt(2.0f)));
    EXPECT_TRUE(std::isfinite(m.getValue(0, LOUDNESS_WINDOW_INTEGRATED, false)));

    // Double feeds equal float feeds.
    LoudnessMeter f, d;
    f.init(1, kRate, LOUDNESS_WINDOW_MOMENTARY, kHop, std::nullopt, nullptr);
    d.init(1, kRate, LOUDNESS_WINDOW_MOMENTARY, kHop, std::nullopt, nullptr);
    // Widening float to double is exact, so both meters receive the same numbers and the results
    // are compared for equality.
    std::vector<double> ad(a.begin(), a.end());
    f.addFrames(0, a.data(), kHop);
    d.addFrames(0, ad.data(), kHop);
    EXPECT_EQ(f.getValue(0, 0, false), d.getValue(0, 0, false));
}

TEST(LoudnessMeter, WeightingChangeReachesTheStates)
{
    const auto low = sine((int)kRate, 0.5, 100.0);
    LoudnessMeter m;
    m.init(1, kRate, LOUDNESS_WINDOW_MOMENTARY, kHop, std::nullopt, nullptr);
    feed(m, {&low}, 0.5);
    const float k = m.getValue(0, 0, false);
    LoudnessMeter::Settings s;
    s.weightingIndex = 3; // A-weighting: about 18 dB less at 100 Hz than K
    m.applySettings(s);
    // Half a second is longer than the 400 ms window, so no audio weighted the old way remains in
    // the reading.
    feed(m, {&low}, 0.5);
    EXPECT_EQ(m.getWeightedState(0)->getWeightingIndex(), 3);
    // A-weighting takes about 19.15 dB off at 100 Hz; the 1.13 undoes what K-weighting had already
    // taken off in the first reading, leaving about -18.0 dB.
    EXPECT_NEAR(m.getValue(0, 0, false) - k, -19.15 + 1.13, 0.3);
}

TEST(LoudnessMeter, ContourlessIntegratedReadsTheUnweightedLevel)
{
    // A 100 Hz tone of -18 dBFS RMS in both channels: unweighted it reads its RMS level as
    // integrated loudness, per channel and linked; A-weighted it reads far lower.
    const auto tone = sine((int)(6 * kRate), std::pow(10.0, -18.0 / 20.0) * std::sqrt(2.0), 100.0);
    for (const int type : {LOUDNESS_WINDOW_INTEGRATED, LOUDNESS_WINDOW_INTEGRATED_LINKED})
    {
        LoudnessMeter m;
        m.init(2, kRate, type, kHop, std::nullopt, nullptr);
        // A-weighting is set as well, to show that the contourless mode bypasses it for the
        // integrated value.
        m.setWeightingIndex(3);
        m.setContourlessIntegrated(true);
        feed(m, {&tone, &tone}, 6.0);
        // The linked kind reads -18 as well, so the two equal channels are averaged; adding their
        // powers would give about -15.
        EXPECT_NEAR(m.getValue(0, type, false), -18.0f, 0.05f) << type;
        EXPECT_NEAR(m.getValue(1, type, false), -18.0f, 0.05f) << type;

        // Switching back restarts the values, which then come from the weighted states.
        m.setContourlessIntegrated(false);
        feed(m, {&tone, &tone}, 6.0);
        // A-weighting lowers this tone by about 19 dB, far below the -23 bound, so a value still
        // taken from the unweighted path would fail.
        EXPECT_LT(m.getValue(0, type, false), -18.0f - 5.0f) << type;
    }
}

TEST(LoudnessMeter, BankThatCannotBuildItsStatesStaysSilent)
{
    const auto x = sine(kHop, 0.5);
    LoudnessMeter lowRate;
    // A rate of 8 Hz is refused. Afterwards the meter must still accept audio and answer queries
    // with minus infinity, so callers need not stop feeding it.
    EXPECT_FALSE(lowRate.init(2, 8.0, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    EXPECT_NE(lowRate.getInitError().find("Sample rate"), std::string::npos);
    lowRate.addFrames(0, x.data(), kHop);
    lowRate.addFrames(1, x.data(), kHop);
    for (int type = 0; type < 12; ++type)
        EXPECT_TRUE(std::isinf(lowRate.getValue(1, type, false))) << type;
    EXPECT_FALSE(lowRate.channelIsUsed(0));

    LoudnessMeter wide;
    // One channel above the limit of 64, which the error text has to name.
    EXPECT_FALSE(wide.init(65, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    EXPECT_NE(wide.getInitError().find("64"), std::string::npos);
    for (int c = 0; c < 65; ++c)
        wide.addFrames(c, x.data(), kHop);
    // The last channel's own peak is still measured although init failed, whereas the linked peak,
    // which would need all 65 channels together, stays silent.
    EXPECT_TRUE(std::isfinite(wide.getValue(64, LOUDNESS_WINDOW_PEAK, false)));
    EXPECT_TRUE(std::isinf(wide.getValue(0, LOUDNESS_WINDOW_PEAK_LINKED, false)));

    LoudnessMeter none;
    // Zero channels is a valid setup: init succeeds, per-channel queries throw because no channel
    // exists, and a linked query gives minus infinity.
    EXPECT_TRUE(none.init(0, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    EXPECT_THROW(none.getValue(0, LOUDNESS_WINDOW_MOMENTARY, false), std::out_of_range);
    EXPECT_THROW(none.channelIsUsed(0), std::out_of_range);
    EXPECT_TRUE(std::isinf(none.getValue(0, LOUDNESS_WINDOW_MOMENTARY_LINKED, false)));
}

TEST(LoudnessMeter, MeterBuiltFromADonorReadsLikeAFreshOne)
{
    // The donor has measured a loud signal for longer than its longest window; the meter that
    // takes its memory must hold none of it, whether the shapes match or not.
    const auto loud = sine((int)(4 * kRate), 0.9, 440.0);
    const auto quiet = sine((int)(2 * kRate), 0.05, 1000.0);
    struct Shape
    {
        int channels;
        int hop;
    };
    // The first shape equals the donor's; the others change the hop, use fewer channels and use
    // more, so memory is reused both as it is and after reshaping.
    for (const Shape shape : {Shape{2, kHop}, Shape{2, 256}, Shape{1, kHop}, Shape{3, kHop}})
    {
        LoudnessMeter donor;
        ASSERT_TRUE(donor.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
        feed(donor, {&loud, &loud}, 4.0);

        LoudnessMeter reused, fresh;
        ASSERT_TRUE(reused.init(shape.channels, kRate, LOUDNESS_WINDOW_ALL, shape.hop, std::nullopt, nullptr,
                                &donor));
        ASSERT_TRUE(fresh.init(shape.channels, kRate, LOUDNESS_WINDOW_ALL, shape.hop, std::nullopt, nullptr));
        // The quiet signal differs from the donor's in level and frequency, so leftovers of the
        // loud one would change the readings.
        std::vector<const std::vector<float>*> input((size_t)shape.channels, &quiet);
        feed(reused, input, 2.0, shape.hop);
        feed(fresh, input, 2.0, shape.hop);
        for (int channel = 0; channel < shape.channels; ++channel)
            for (int type = 0; type < 12; ++type)
                for (const bool accumulated : {false, true})
                {
                    const float a = reused.getValue(channel, type, accumulated);
                    const float b = fresh.getValue(channel, type, accumulated);
                    // Exact equality also accepts two equal infinities; NaN never equals itself
                    // and needs its own clause.
                    EXPECT_TRUE(a == b || (std::isnan(a) && std::isnan(b)))
                        << shape.channels << " channels, hop " << shape.hop << ", channel " << channel
                        << ", type " << type << ": " << a << " != " << b;
                }
    }

    // A meter can take its own memory back when it is built again.
    LoudnessMeter again, fresh;
    ASSERT_TRUE(again.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    feed(again, {&loud, &loud}, 4.0);
    // The meter is its own donor, so init must take the old memory over before it overwrites the
    // state that owns it.
    ASSERT_TRUE(again.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr, &again));
    ASSERT_TRUE(fresh.init(2, kRate, LOUDNESS_WINDOW_ALL, kHop, std::nullopt, nullptr));
    feed(again, {&quiet, &quiet}, 1.0);
    feed(fresh, {&quiet, &quiet}, 1.0);
    for (int type = 0; type < 12; ++type)
        EXPECT_EQ(again.getValue(0, type, false), fresh.getValue(0, type, false)) << type;
}

TEST(LoudnessMeter, AllChannelsAtOnceReadLikeChannelByChannel)
{
    // A hop of every channel at once (whose states are fed two at a time side by side) gives
    // exactly the values of the same hop fed channel after channel, through hops that do and
    // do not end with a gating block, for every kind, now and accumulated: with one to five
    // channels, a silent (null) channel, the per-channel and the linked kinds, another
    // weighting (whose filters do not run in pairs), unweighted integrated values and adaptive
    // windows.
    struct Case
    {
        int channels;
        int hop;
        int mask;
        int weighting;
        bool contourless;
        bool adaptive;
        int silentChannel;
    };
    // Bits 0 to 11, one for each kind: 4095.
    constexpr int all = (1 << 12) - 1;
    constexpr int momentary = 1 << LOUDNESS_WINDOW_MOMENTARY;
    constexpr int peaks = (1 << LOUDNESS_WINDOW_TRUE_PEAK) | (1 << LOUDNESS_WINDOW_PEAK_LINKED);
    constexpr int integrated = (1 << LOUDNESS_WINDOW_INTEGRATED) | (1 << LOUDNESS_WINDOW_RMS);
    constexpr int linkedOnly =
        (1 << LOUDNESS_WINDOW_SHORT_TERM_LINKED) | (1 << LOUDNESS_WINDOW_INTEGRATED_LINKED);
    // The hops of 512, 1000, 256, 700 and 333 samples do not divide evenly into 100 ms, so block
    // ends fall inside hops. The last case has an empty mask: with no kinds selected the two ways
    // of feeding must still agree.
    const Case cases[] = {
        {2, kHop, all, 0, false, false, -1},
        {2, 512, all, 0, false, true, -1},
        {3, 1000, all, 0, false, false, 2},
        {5, 256, momentary | peaks, 0, false, false, 1},
        {1, kHop, all, 0, false, false, -1},
        {4, 700, integrated, 3, true, false, -1},
        {2, kHop, integrated | peaks, 3, false, false, 0},
        {4, kHop, linkedOnly, 0, false, true, 3},
        {2, 333, 0, 0, false, false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.channels << " channels, hop " << c.hop << ", mask " << c.mask
                                        << ", weighting " << c.weighting << ", silent " << c.silentChannel);
        const int frames = (int)(4.5 * kRate);
        std::vector<std::vector<float>> signals;
        for (int ch = 0; ch < c.channels; ++ch)
        {
            // Level, frequency and phase differ per channel, for example 0.6 at 300 Hz and 0.3 at
            // 750 Hz, so a value credited to the wrong channel would show.
            auto x = sine(frames, 0.6 / (ch + 1), 300.0 + 450.0 * ch, (size_t)(97 * ch));
            // A stretch of silence for the gates and the adaptive windows.
            std::fill(x.begin() + (int)(1.5 * kRate), x.begin() + (int)(2.2 * kRate), 0.0f);
            signals.push_back(std::move(x));
        }
        LoudnessMeter byChannel, atOnce;
        for (LoudnessMeter* m : {&byChannel, &atOnce})
        {
            ASSERT_TRUE(m->init(c.channels, kRate, LOUDNESS_WINDOW_ALL, c.hop, std::nullopt, nullptr));
            // Initialised with all kinds and narrowed afterwards, so the case's mask goes through
            // the setter.
            m->setKindMask(c.mask);
            m->setWeightingIndex(c.weighting);
            m->setContourlessIntegrated(c.contourless);
            m->setAdaptiveEdges(c.adaptive);
        }
        std::vector<const float*> hops((size_t)c.channels);
        for (int pos = 0, hop = 0; pos + c.hop <= frames; pos += c.hop, ++hop)
        {
            for (int ch = 0; ch < c.channels; ++ch)
            {
                hops[(size_t)ch] = ch == c.silentChannel ? nullptr : signals[(size_t)ch].data() + pos;
                byChannel.addFrames(ch, hops[(size_t)ch], c.hop);
            }
            // The array form takes one pointer per channel, null for silence, and must come after
            // the loop has set all of them for this hop.
            atOnce.addFrames(hops.data(), c.hop);
            // Reads the values on every seventh hop, which keeps the test quick, and on the last
            // one: if another whole hop no longer fits after this one, the check always runs.
            if (hop % 7 != 0 && pos + 2 * c.hop <= frames)
                continue;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int type = 0; type < 12; ++type)
                    for (const bool accumulated : {false, true})
                    {
                        const float want = byChannel.getValue(ch, type, accumulated);
                        const float got = atOnce.getValue(ch, type, accumulated);
                        // Compares the bits, not the numbers: identical NaNs pass, while 0 and -0
                        // or a difference in the last digit fail.
                        ASSERT_TRUE(std::memcmp(&want, &got, sizeof want) == 0)
                            << "hop " << hop << " channel " << ch << " type " << type << " accumulated "
                            << accumulated << ": " << got << " != " << want;
                    }
        }
    }
}

TEST(LoudnessMeter, WindowSettingsInSamples)
{
    LoudnessMeter m;
    m.init(1, 44100.0, LOUDNESS_WINDOW_ALL, 441, std::nullopt, nullptr);
    // The default windows are 300 ms, 400 ms and 3 s, here counted at 44.1 kHz.
    EXPECT_EQ(m.getRmsWindow(), 13230);
    EXPECT_EQ(m.getMomentaryWindow(), 17640);
    EXPECT_EQ(m.getShortTermWindow(), 132300);
    m.setRmsWindowMs(12.5f);
    // 12.5 ms x 44.1 = 551.25 samples, which becomes a whole number.
    EXPECT_EQ(m.getRmsWindow(), 551);
    EXPECT_EQ(algorithmTypeOf(LOUDNESS_WINDOW_INTEGRATED_LINKED), LOUDNESS_ALGORITHM_INTEGRATED);
    // For the choice of algorithm automatic counts as momentary, and a linked type shares the
    // algorithm of its per-channel one.
    EXPECT_EQ(algorithmTypeOf(LOUDNESS_WINDOW_AUTO), LOUDNESS_ALGORITHM_MOMENTARY);
}

} // namespace
} // namespace ryx
