/*
 * Drives one limiter channel hop by hop and pins the gain it reaches, the samples it writes and
 * the dither offsets it draws on. The gain tests build a Fixture, adjust its settings, put
 * measured levels in the ring where a stage should react, and compare the gain returned in dB with
 * a value worked out by hand. The channel state carries the applied gain, the step and the hold
 * from one hop to the next, so the order of the calls is part of each scenario. The dither tests
 * call the generator and the rounding directly.
 */
#include "LimiterTestRing.h"
#include "support/TestConstants.h"

#include <ryx_loudness/engine/dynamics/LimiterDither.h>
#include <ryx_loudness/engine/dynamics/LimiterGainComputer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
using ryx::test::inf;
// At 48 kHz a hop lasts 10 ms, so a stage time of 10 ms is one hop and the fixture's release of
// 4800 samples is ten.
constexpr int hopLength = 480;
using ryx::test::rate;

/** One channel run through the gain computer hop after hop. */
struct Fixture
{
    LimiterGainSettings settings;
    // Eight rows, one per hop, which match the eight hops of look-ahead and attack budget set in
    // the constructor.
    LimiterTestRing ring{8};
    // Carries the applied gain, the last step and the stage attack between hops. Tests write to it
    // between runs to start a ramp from a known gain.
    LimiterChannelState state;
    LimiterStageContext context;
    LimiterGainReadouts readouts;
    // With a constant input of 1 the output samples are the linear gain itself, which is what
    // outputDb relies on.
    std::vector<float> dry = std::vector<float>(hopLength, 1.0f);
    std::vector<float> out = std::vector<float>(hopLength, 0.0f);
    // Sample position at the start of the next hop; the release hold is timed against it.
    double processed = 0.0;
    uint64_t hops = 0;

    Fixture()
    {
        settings.sampleRate = rate;
        settings.hop = hopLength;
        settings.releaseUnits = 2; // no release hold
        // Ten hops: natural ballistics cover a tenth of the distance to the target in one hop, so
        // -12 dB rises to -10.8 dB towards 0.
        settings.releaseSamples = 4800;
        settings.ballisticsType = 1; // natural, no dither
        settings.lookaheadBudget = 8 * hopLength;
        settings.attackBudget = 8 * hopLength;
        // The stage context is sized two entries above the ring's row count, here 10, and has to
        // be reset before the first hop.
        context.reset(ring.getRowCount() + 2);
    }

    /** Runs one hop with the measured level and its curve target; returns the gain reached. */
    float run(float level, float target, bool bypass = false)
    {
        // The base gain asked for is target minus level, so equal values ask for 0 dB and leave
        // the result to the stages and the compensation.
        LimiterChannelHop h;
        h.level = level;
        h.target = target;
        h.bypass = bypass;
        h.processedSamples = processed;
        h.hopCounter = hops;
        h.ring = &ring;
        // One state serves as both state arguments, so what a hop leaves behind is what the next
        // one starts from.
        const float reached = LimiterGainComputer::process<float>(
            settings, h, state, state, context, readouts, dry.data(), out.data(), hopLength);
        // The clock moves after the call, so the first hop sees 0, the second 480 and the third
        // 960. The hold test counts on these positions.
        processed += hopLength;
        ++hops;
        return reached;
    }

    float outputDb(int k) const { return 20.0f * std::log10(out[static_cast<size_t>(k)]); }
};
} // namespace

// Pins the raw generator and the seeds, because a change in either shifts the dither of a whole
// render. Starting from 1, shifts of 13, 17 and 5 give 8193, 8193 and then 8193 ^ 262176 = 270369.
// A seed of 0 has to be replaced because xorshift maps 0 to 0 and would yield the same value
// forever.
TEST(LimiterDither, GeneratorAndSeedsAreTheDocumentedOnes)
{
    EXPECT_EQ(LimiterDither::xorshift32(1u), 270369u);
    EXPECT_EQ(LimiterDither::seedForSlot(0), 0x3b92dc1cu);
    EXPECT_EQ(LimiterDither::seedForSlot(1), 0x99cb56d7u);
    // The one slot whose seed formula gives 0 falls back to the constant.
    EXPECT_EQ(LimiterDither::seedForSlot(1548144972), 0xA5A5A5A5u);
}

// The offset is a function of slot and hop number, so two runs over the same material are dithered
// alike. The expected values hold for a quantisation step of 0.25 dB.
TEST(LimiterDither, OffsetsAreDeterministicPerSlotAndHop)
{
    const float q = 0.25f;
    struct Case
    {
        int slot;
        // One expected offset in dB per hop, starting at hop 0.
        std::vector<double> offsets;
    };
    const Case cases[] = {
        {0, {0.04690684055094607, -0.07835264640743844, -0.006423638988053426}},
        {1, {0.05412651874939911, 0.07303668587701395, 0.0030091411026660353}},
    };
    for (const Case& k : cases)
    {
        // The state lives through the three hops of a slot: a new hop number moves on to the next
        // offset, while a repeated one has to return the offset already drawn.
        LimiterChannelState s;
        for (uint64_t hop = 0; hop < 3; ++hop)
        {
            const float first = LimiterDither::offsetForHop(s, k.slot, hop, q);
            EXPECT_NEAR(first, k.offsets[hop], 1e-7) << "slot " << k.slot << " hop " << hop;
            // A second channel of the same slot in the same hop gets the same offset.
            EXPECT_EQ(LimiterDither::offsetForHop(s, k.slot, hop, q), first);
            // Staying strictly below half a step, here 0.125 dB, means the offset can shift the
            // rounding by one step at most.
            EXPECT_LT(std::abs(first), q * 0.5f);
        }
    }
}

// The arguments are the wanted gain, the gain to count from, the offset and the step. The first
// two cases lie exactly half a step from -3 dB and move a full step away from it.
TEST(LimiterDither, QuantisationRoundsHalvesAwayFromZero)
{
    EXPECT_FLOAT_EQ(LimiterDither::quantise(-3.125f, -3.0f, 0.0f, 0.25f), -3.25f);
    EXPECT_FLOAT_EQ(LimiterDither::quantise(-2.875f, -3.0f, 0.0f, 0.25f), -2.75f);
    // The distance -2.1 plus 0.04 is -4.12 steps of 0.5, which rounds to -4 and gives -5 dB.
    EXPECT_FLOAT_EQ(LimiterDither::quantise(-5.1f, -3.0f, 0.04f, 0.5f), -5.0f);
    // The distance -2.1 minus 0.2 is -4.6 steps, which rounds to -5. Without the offset it would
    // be -4.2 steps and end at -5 dB like the case above.
    EXPECT_FLOAT_EQ(LimiterDither::quantise(-5.1f, -3.0f, -0.2f, 0.5f), -5.5f);
}

// Ballistics types 0 and 2 quantise while the dither strength is above 0; types 1 and 3 reach the
// target directly, and so does type 0 at strength 0.
TEST(LimiterGainComputer, DitheredBallisticsQuantiseTheDistanceToTheTarget)
{
    struct Case
    {
        int ballistics;
        float strength;
        bool quantised;
    };
    for (const Case& k : {Case{0, 1.0f, true}, Case{2, 2.0f, true}, Case{1, 1.0f, false},
                          Case{3, 1.0f, false}, Case{0, 0.0f, false}})
    {
        Fixture f;
        f.settings.ballisticsType = k.ballistics;
        f.settings.ditherStrength = k.strength;
        f.settings.releaseSamples = 0; // jump to the target in one hop
        f.state.appliedGain = -1.0f;
        const float reached = f.run(-20.0f, -23.1f); // asks for -3.1 dB
        // Strength scales the step: 0.25 dB at strength 1 and 0.5 dB at strength 2.
        const float q = k.strength * 0.25f;
        if (k.quantised)
        {
            // Steps are counted from the previous gain of -1 dB, not from 0. At q = 0.25 the
            // distance of -2.1 dB is -8.4 steps, so the result is -3 or -3.25 dB depending on the
            // offset.
            const float steps = (reached + 1.0f) / q;
            EXPECT_NEAR(steps, std::round(steps), 1e-4f) << k.ballistics;
            // Rounding adds up to half a step of error and the offset less than another half,
            // hence a bound of one full step.
            EXPECT_LE(std::abs(reached + 3.1f), q) << k.ballistics;
        }
        else
        {
            EXPECT_FLOAT_EQ(reached, -3.1f) << k.ballistics;
        }
    }
}

TEST(LimiterGainComputer, RampSamplesTakeTenToTheirDecibelsOverTwenty)
{
    // Every sample of a ramp, those computed four at a time and the rest, rises or falls by the
    // step and stops at the target; its gain is 10^(dB / 20) rounded to float (within one step
    // of float), exactly 1 at 0 dB.
    struct Case
    {
        float from;
        int samples;
    };
    // The lengths 13 and 7 leave a remainder after groups of four. The ramp from -6 dB gains 4.8
    // dB and ends short of the target, while the one from 2 dB arrives after about 200 samples and
    // stays there.
    for (const Case c : {Case{-6.0f, hopLength}, Case{2.0f, hopLength}, Case{-0.05f, 13}, Case{0.07f, 7}})
    {
        SCOPED_TRACE(testing::Message() << "from " << c.from << " samples " << c.samples);
        Fixture f;
        f.settings.rateMode = 2;
        f.settings.releaseRate = 480.0f; // 0.01 dB per sample
        f.state.appliedGain = c.from;
        // The hop is filled in by hand because run always processes a full hop, and these cases
        // need shorter lengths.
        LimiterChannelHop h;
        h.level = -20.0f;
        h.target = -20.0f; // target gain 0 dB
        h.ring = &f.ring;
        // Saved before the call, which overwrites the applied gain with the one reached.
        const float applied = f.state.appliedGain;
        const float reached = LimiterGainComputer::process<float>(
            f.settings, h, f.state, f.state, f.context, f.readouts, f.dry.data(), f.out.data(), c.samples);
        const float step = f.readouts.gainStep;
        ASSERT_NE(step, 0.0f);
        float db = applied;
        for (int k = 0; k < c.samples; ++k)
        {
            // The first sample has already moved by one step. The ramp is a multiple of the step
            // rather than a running sum, so rounding errors do not build up over the hop.
            const float ramp = applied + static_cast<float>(k + 1) * step;
            db = step > 0.0f ? std::min(ramp, 0.0f) : std::max(ramp, 0.0f);
            // The product dB * 0.05 is taken in float and the power in double, so the reference
            // carries the same rounded exponent but a more exact result.
            const double want = std::pow(10.0, static_cast<double>(db * 0.05f));
            EXPECT_NEAR(f.out[static_cast<size_t>(k)], want, want * 1.2e-7) << "sample " << k << " at " << db;
            if (db == 0.0f)
            {
                EXPECT_EQ(f.out[static_cast<size_t>(k)], 1.0f) << "sample " << k;
            }
        }
        // The returned gain is exactly that of the last sample, so the next hop continues without
        // a jump.
        EXPECT_EQ(reached, db);
    }
}

TEST(LimiterGainComputer, RampsAreTheSameInEveryVectorWidth)
{
    // The ramp computed eight samples at a time (AVX2, where the processor has it), four at a
    // time and one by one gives the same samples to the bit: ramps that rise and fall, stop at
    // the target inside the hop or not, of every length around the vector widths.
    struct Case
    {
        float from;
        float rate; ///< dB per second
        int samples;
    };
    // The lengths cover whole groups of eight (8, 16, 480), a remainder of one (17), four plus one
    // (13, 29) and less than one group (7, 1). The ramp from 0.07 dB moves 0.1 dB per sample and
    // stops at the target on its first sample.
    const Case cases[] = {{-6.0f, 480.0f, hopLength}, {2.0f, 480.0f, hopLength}, {-0.05f, 480.0f, 13},
                          {0.07f, 4800.0f, 29},       {-30.0f, 48000.0f, 17},    {1.0f, 960.0f, 8},
                          {-1.0f, 960.0f, 16},        {-3.0f, 48.0f, 7},         {4.0f, 2400.0f, 1}};
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> samples(-1.0f, 1.0f);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << "from " << c.from << " rate " << c.rate << " samples " << c.samples);
        Fixture wide, base;
        // Random input makes the comparison cover the multiplication with the signal as well as
        // the gain. Both fixtures get the same samples.
        for (float& v : wide.dry)
            v = samples(rng);
        base.dry = wide.dry;
        // Keeps this fixture off the eight-wide path; the other one keeps the context's own
        // setting.
        base.context.wideVectors = false;
        float reached[2];
        int k = 0;
        for (Fixture* f : {&wide, &base})
        {
            f->settings.rateMode = 2;
            f->settings.releaseRate = c.rate;
            f->state.appliedGain = c.from;
            LimiterChannelHop h;
            h.level = -20.0f;
            h.target = -20.0f; // target gain 0 dB
            h.ring = &f->ring;
            reached[k++] =
                LimiterGainComputer::process<float>(f->settings, h, f->state, f->state, f->context,
                                                    f->readouts, f->dry.data(), f->out.data(), c.samples);
        }
        // A step of 0 would mean that no ramp was computed and that the comparison below proved
        // nothing.
        ASSERT_NE(wide.readouts.gainStep, 0.0f);
        EXPECT_EQ(reached[0], reached[1]);
        for (int i = 0; i < c.samples; ++i)
        {
            const float a = wide.out[static_cast<size_t>(i)], b = base.out[static_cast<size_t>(i)];
            // Comparing bytes also tells 0 from -0, which a float comparison would accept as
            // equal.
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << "sample " << i << ": " << a << " != " << b;
        }
    }
}

// At 0.12 dB per hop the rise from -6 dB takes about 50 hops and the fall from 2 dB about 17, so
// the remaining hops also show that the gain stays at the target.
TEST(LimiterGainComputer, FixedRateMovesAtExactlyTheReleaseRate)
{
    for (float from : {-6.0f, 2.0f})
    {
        Fixture f;
        f.settings.rateMode = 2;
        f.settings.releaseRate = 12.0f; // dB per second: 0.12 dB per 480-sample hop
        f.settings.releaseSamples = 1;  // irrelevant at a fixed rate
        f.state.appliedGain = from;
        const float perSample = 12.0f / 48000.0f;
        const float direction = from < 0.0f ? 1.0f : -1.0f;
        float gain = from;
        for (int hop = 0; hop < 100; ++hop)
        {
            const float reached = f.run(-20.0f, -20.0f); // target gain 0 dB
            const float expected = direction > 0 ? std::min(gain + hopLength * perSample, 0.0f)
                                                 : std::max(gain - hopLength * perSample, 0.0f);
            ASSERT_NEAR(reached, expected, 1e-4f) << "hop " << hop;
            // Hops that end within 0.2 dB of the target are left out, since there the ramp may
            // stop inside the hop.
            if (gain != 0.0f && std::abs(expected) > 0.2f)
            {
                EXPECT_NEAR(f.readouts.gainStep, direction * perSample, 1e-9f);
                EXPECT_NEAR(f.outputDb(0), gain + direction * perSample, 1e-4f);
                EXPECT_NEAR(f.outputDb(hopLength - 1), expected, 1e-4f);
            }
            // Continuing from the gain actually reached keeps small rounding errors from adding up
            // in the expectation.
            gain = reached;
        }
        EXPECT_EQ(gain, 0.0f) << "stops exactly at the target";
        EXPECT_EQ(f.out[0], 1.0f);
    }
}

// Bypass has to override three things that pull elsewhere: a curve asking for -20 dB, a peak 20 dB
// above its ceiling and 3 dB of compensation. The gain still glides there at the release pace
// instead of jumping.
TEST(LimiterGainComputer, BypassGlidesToZeroDecibels)
{
    Fixture f;
    // A peak stage that would cut hard were it not bypassed.
    f.settings.stages[limiterStagePeak] = {true, false, -20.0f, -20.0f, 0.0f, 0.0f};
    f.ring.set(4, 0, 0, {0.0f, 0.0f});
    f.settings.compensationDb = 3.0f;
    f.state.appliedGain = -12.0f;
    float previous = -12.0f;
    bool reachedZero = false;
    // A tenth of the remaining distance per hop leaves 12 * 0.9^n dB, which is not 0 even after
    // 400 hops, so an exact 0 requires the last small distance to be closed at once.
    for (int hop = 0; hop < 400 && !reachedZero; ++hop)
    {
        const float reached = f.run(-10.0f, -30.0f, true);
        ASSERT_GT(reached, previous) << "rises every hop, hop " << hop;
        if (hop == 0)
        {
            EXPECT_NEAR(reached, -12.0f + 12.0f * hopLength / 4800.0f, 1e-4f) << "natural release step";
        }
        reachedZero = reached == 0.0f;
        previous = reached;
    }
    EXPECT_TRUE(reachedZero);
    EXPECT_EQ(f.context.minimumMargin, 0.0f) << "no stage ran";
    EXPECT_EQ(f.out[hopLength - 1], 1.0f);
}

TEST(LimiterGainComputer, ReleaseHoldDelaysTheRiseAfterAFall)
{
    Fixture f;
    // Unlike the fixture's unit 2, unit 1 applies the hold time below.
    f.settings.releaseUnits = 1;
    f.settings.releaseHoldMs = 25.0f; // 1200 samples: the rise waits until three hops after the fall
    f.state.appliedGain = 0.0f;
    f.run(-10.0f, -16.0f); // falls
    ASSERT_LT(f.state.appliedGain, 0.0f);
    // The bypassed runs that follow ask for 0 dB, a rise. They are compared exactly because a held
    // gain must not creep.
    const float fallen = f.state.appliedGain;
    EXPECT_EQ(f.run(-10.0f, -10.0f, true), fallen) << "held at 480 samples";
    EXPECT_EQ(f.run(-10.0f, -10.0f, true), fallen) << "held at 960 samples";
    EXPECT_GT(f.run(-10.0f, -10.0f, true), fallen) << "rises at 1440 samples";
}

// A peak of -3 dB over a ceiling of -6 dB needs a cut of 3 dB, and the stage takes 0.01 dB more,
// giving -3.01 dB. The peak stage has to apply it from the first sample, while the momentary stage
// may spread it over the hop.
TEST(LimiterGainComputer, PeakStageCutsAtOnceLoudnessStageWithinOneHop)
{
    {
        Fixture f;
        f.settings.stages[limiterStagePeak] = {true, false, -6.0f, -6.0f, 1.0f, 1.0f};
        f.ring.set(4, 0, 0, {-3.0f, -3.0f});
        const float reached = f.run(-20.0f, -20.0f);
        EXPECT_NEAR(reached, -3.01f, 1e-4f);
        EXPECT_NEAR(f.outputDb(0), -3.01f, 1e-4f) << "from the first sample";
        EXPECT_NEAR(f.run(-20.0f, -20.0f), -3.01f, 1e-4f) << "the rise stays forbidden while the peak lasts";
    }
    {
        Fixture f;
        f.settings.stages[limiterStageMomentary] = {true, false, -6.0f, -6.0f, 1.0f, 1.0f};
        f.ring.set(0, 0, 0, {-3.0f, -3.0f});
        const float reached = f.run(-20.0f, -20.0f);
        EXPECT_NEAR(reached, -3.01f, 1e-3f) << "planned over one hop";
        // The first of 480 samples carries 1/480 of the cut, about -0.006 dB.
        EXPECT_NEAR(f.outputDb(0), -3.01f / hopLength, 1e-4f) << "ramps, no step";
    }
}

// A stage's makeup is its ceiling minus its threshold, here -18 + 20 = 2 dB and -19 + 20 = 1 dB.
// Enabled makeups and finite compensation add up: 2 + 1 - 0.5 = 2.5 dB.
TEST(LimiterGainComputer, StageMakeupAndCompensation)
{
    struct Case
    {
        const char* name;
        bool integrated;
        bool shortTerm;
        float compensation;
        float expected;
    };
    // Integrated stage: makeup +2 dB; short-term stage: makeup +1 dB; quiet rows.
    const Case cases[] = {
        {"none", false, false, 0.0f, 0.0f},
        {"compensation without integrated", false, false, 1.5f, 1.5f},
        {"integrated makeup and compensation", true, false, 1.5f, 3.5f},
        {"all", true, true, -0.5f, 2.5f},
        {"non-finite compensation is ignored", true, false, inf, 2.0f},
    };
    for (const Case& k : cases)
    {
        Fixture f;
        // No release time, so a single hop shows the complete target gain.
        f.settings.releaseSamples = 0;
        f.settings.stages[limiterStageIntegrated] = {k.integrated, false, -20.0f, -18.0f, 10.0f, 10.0f};
        f.settings.stages[limiterStageShortTerm] = {k.shortTerm, true, -20.0f, -19.0f, 10.0f, 10.0f};
        f.settings.compensationDb = k.compensation;
        EXPECT_NEAR(f.run(-30.0f, -30.0f), k.expected, 1e-5f) << k.name;
    }
}

// The curve gain is target minus level, then bounded according to the dynamics type. For type 1,
// -30 + 10 = -20 dB is raised to -12; for type 2, -20 + 40 = 20 dB is cut to 9. Type 5 keeps its
// -20 dB although the same limits are set. An infinite or NaN value must not reach the gain, so
// those cases fall back to 0 dB.
TEST(LimiterGainComputer, TargetGainBoundsAndMissingMeasurements)
{
    struct Case
    {
        int dynamicsType;
        float level;
        float target;
        float expected;
    };
    const Case cases[] = {
        {1, -10.0f, -30.0f, -12.0f}, // downward modes: at least maxRangeNegative
        {3, -10.0f, -15.0f, -5.0f},
        {2, -40.0f, -20.0f, 9.0f}, // upward modes: at most maxRangePositive
        {4, -40.0f, -35.0f, 5.0f},
        {0, -40.0f, -10.0f, 30.0f}, // source to target and soft limiting: unbounded
        {5, -10.0f, -30.0f, -20.0f},
        {1, -inf, -20.0f, 0.0f}, // no measurement: 0 dB
        {1, -10.0f, inf, 0.0f},
        {1, std::nanf(""), -10.0f, 0.0f},
    };
    for (const Case& k : cases)
    {
        Fixture f;
        f.settings.releaseSamples = 0;
        f.settings.dynamicsType = k.dynamicsType;
        f.settings.maxRangeNegative = -12.0f;
        f.settings.maxRangePositive = 9.0f;
        EXPECT_NEAR(f.run(k.level, k.target), k.expected, 1e-5f) << k.dynamicsType << " " << k.level;
    }
}

TEST(LimiterGainComputer, InertialBallisticsKeepTheSteeperStep)
{
    Fixture f;
    f.settings.ballisticsType = 3;
    f.settings.releaseSamples = 480;
    f.state.appliedGain = -10.0f;
    f.run(-20.0f, -20.0f); // rise to 0 dB in one hop: step 10/480
    const float firstStep = f.state.step;
    EXPECT_NEAR(firstStep, 10.0f / 480.0f, 1e-6f);
    // The gain is put back by hand so that both hops cover the same 10 dB and differ in release
    // time alone. The second would ask for 10/48000 dB per sample, a hundredth of the step already
    // running.
    f.state.appliedGain = -10.0f;
    f.settings.releaseSamples = 48000; // far slower release: the previous step still rules
    f.run(-20.0f, -20.0f);
    EXPECT_FLOAT_EQ(f.state.step, firstStep);

    // The same sequence with natural ballistics, which forget the earlier step and take the slow
    // one.
    Fixture natural;
    natural.settings.ballisticsType = 1;
    natural.settings.releaseSamples = 480;
    natural.state.appliedGain = -10.0f;
    natural.run(-20.0f, -20.0f);
    natural.state.appliedGain = -10.0f;
    natural.settings.releaseSamples = 48000;
    natural.run(-20.0f, -20.0f);
    EXPECT_NEAR(natural.state.step, 10.0f / 48000.0f, 1e-7f);
}

TEST(LimiterGainComputer, InertialStepKeepsMovingThroughAReleaseHold)
{
    Fixture f;
    f.settings.ballisticsType = 3;
    f.settings.releaseSamples = 4800;
    f.state.appliedGain = -10.0f;
    f.run(-20.0f, -20.0f); // rising at 10/4800 dB per sample
    const float step = f.state.step;
    ASSERT_GT(step, 0.0f);
    f.run(-20.0f, -30.0f); // a fall starts the hold
    f.settings.releaseUnits = 1;
    // One second is 100 hops, so the next run lies well inside the hold.
    f.settings.releaseHoldMs = 1000.0f;
    f.state.step = step; // as if still rising at the earlier pace
    const float before = f.state.appliedGain;
    const float reached = f.run(-20.0f, -20.0f);
    // 10/4800 dB per sample over 480 samples is a rise of 1 dB.
    EXPECT_NEAR(reached - before, step * hopLength, 1e-4f) << "inertia ignores the hold";

    Fixture natural;
    natural.settings.releaseUnits = 1;
    natural.settings.releaseHoldMs = 1000.0f;
    natural.state.appliedGain = 0.0f;
    natural.run(-20.0f, -30.0f);
    const float held = natural.state.appliedGain;
    EXPECT_EQ(natural.run(-20.0f, -20.0f), held) << "natural ballistics wait for the hold";
}

// Unit 3 takes the release length from the attack of the stage that limited last, 10 ms or 480
// samples, so one hop closes the whole distance. Unit 2 keeps releaseSamples and closes a tenth of
// it.
TEST(LimiterGainComputer, LookaheadReleaseUsesTheLimitingStagesAttack)
{
    for (int units : {2, 3})
    {
        Fixture f;
        f.settings.releaseUnits = units;
        f.settings.releaseHoldLookaheadPercent = 0.0f; // no hold in look-ahead units
        f.settings.stages[limiterStageMomentary] = {true, false, -20.0f, -20.0f, 10.0f, 10.0f}; // 480 samples
        f.ring.set(0, 0, 0, {-10.0f, -10.0f});
        f.run(-20.0f, -20.0f); // the stage limits: its attack becomes the stage attack
        EXPECT_EQ(f.state.stageAttack, 480.0f);
        // Replacing the ring's content removes the loud rows, so the second run releases while the
        // stage attack from the first is still in the state.
        LimiterTestRing quiet(8);
        f.ring = quiet;
        const float from = f.state.appliedGain;
        const float reached = f.run(-20.0f, -20.0f);
        const float length = units == 3 ? 480.0f : 4800.0f;
        EXPECT_NEAR(reached, from - from * hopLength / length, 1e-3f) << units;
    }
}

// Level and target are both missing, which would otherwise give 0 dB, so the 6 dB swings come from
// the vibe check alone. The fourth hop would be due for +6 dB.
TEST(LimiterGainComputer, VibeCheckAlternatesBetweenMinusAndPlusSix)
{
    Fixture f;
    f.settings.vibeCheck = true;
    f.settings.releaseSamples = 0;
    EXPECT_FLOAT_EQ(f.run(-inf, -inf), -6.0f);
    EXPECT_FLOAT_EQ(f.run(-inf, -inf), 6.0f);
    EXPECT_FLOAT_EQ(f.run(-inf, -inf), -6.0f);
    EXPECT_FLOAT_EQ(f.run(-inf, -inf, true), 0.0f) << "bypass ends the vibe check";
}

TEST(LimiterGainComputer, StageTimesAreBoundedByTheBudgets)
{
    struct Case
    {
        float ms;
        int budget;
        float expected;
    };
    // Times become samples between 0 and the budget: 100 ms is 4800 samples and is cut to 1000,
    // 0.01 ms is 0.48 samples and becomes 1. Negative and NaN times give 0, an infinite one gives
    // the whole budget, and a budget of 0 wins over 50 ms.
    for (const Case& k : {Case{10.0f, 1000, 480.0f}, Case{100.0f, 1000, 1000.0f}, Case{0.01f, 1000, 1.0f},
                          Case{-5.0f, 1000, 0.0f}, Case{std::nanf(""), 1000, 0.0f}, Case{inf, 1000, 1000.0f},
                          Case{50.0f, 0, 0.0f}})
        EXPECT_EQ(LimiterGainComputer::stageSamples(48000.0, k.ms, k.budget), k.expected) << k.ms;

    // A stage asking for 100 ms look-ahead under a 2-hop budget sees only the rows the
    // budget reserves: a peak five hops ahead is not planned for.
    Fixture f;
    f.settings.lookaheadBudget = 2 * hopLength;
    f.settings.attackBudget = 0;
    f.settings.stages[limiterStagePeak] = {true, false, -6.0f, -6.0f, 100.0f, 100.0f};
    // The loud value is the sixth, five hops ahead. The stage's own 100 ms would span ten hops and
    // include it, but the budget of 960 samples ends after two.
    f.ring.set(4, 0, 0, {-30.0f, -30.0f, -30.0f, -30.0f, -30.0f, 0.0f});
    EXPECT_NEAR(f.run(-20.0f, -20.0f), 0.0f, 1e-6f);
    EXPECT_EQ(f.context.minimumMargin, 0.0f);
}

TEST(LimiterGainComputer, DoubleSamplesFollowTheSameGainPath)
{
    Fixture f;
    f.state.appliedGain = -6.0f;
    // Copied before either run, so that the double and the float path both start from -6 dB.
    LimiterChannelState state = f.state;
    LimiterStageContext context;
    context.reset(10);
    LimiterGainReadouts readouts;
    std::vector<double> dry(hopLength, 0.5), out(hopLength, 0.0);
    LimiterChannelHop h;
    h.level = -20.0f;
    h.target = -20.0f;
    h.ring = &f.ring;
    const float reachedDouble = LimiterGainComputer::process<double>(
        f.settings, h, state, state, context, readouts, dry.data(), out.data(), hopLength);
    const float reachedFloat = f.run(-20.0f, -20.0f);
    // The gain is computed alike for both sample types, so it has to match exactly; the output
    // samples differ by float rounding and get a tolerance.
    EXPECT_EQ(reachedDouble, reachedFloat);
    for (int k = 0; k < hopLength; k += 37)
        EXPECT_NEAR(out[static_cast<size_t>(k)], 0.5 * f.out[static_cast<size_t>(k)], 1e-6) << k;

    // Without a dry signal the output is silent.
    LimiterChannelState silent;
    // The buffer still holds the samples of the previous call, so silence has to be written, not
    // merely left in place.
    silent.appliedGain = -3.0f;
    LimiterGainComputer::process<double>(f.settings, h, silent, silent, context, readouts, nullptr,
                                         out.data(), hopLength);
    for (double v : out)
        ASSERT_EQ(v, 0.0);
}

} // namespace ryx
