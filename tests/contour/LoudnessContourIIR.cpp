// The IIR weighting filters: factory, rate snapping, processing rules, and the responses of the
// K (ITU-R BS.1770), ECMA-418-2, ITU-R BS.468, A and C (IEC 61672-1) designs.

#include <ryx_loudness/contour/LoudnessContourIIR.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace ryx
{
namespace
{
using Section = LoudnessContourIIR::Section;

// Creates a filter and prepares it for the tests below. The type must be one the factory knows (1,
// 2, 6, 7 or 8), because create returns null for others and the result is used unchecked.
std::unique_ptr<LoudnessContour> prepared(int type, double rate, int channels = 1)
{
    auto f = LoudnessContourIIR::create(type);
    f->prepare(channels, (float)rate, std::nullopt, nullptr, false);
    return f;
}

/** |H| in dB at f Hz from the designed coefficients of a filter. */
double responseDb(LoudnessContour& filter, double hz)
{
    // The angle is taken relative to the rate the filter reports, not the one a test asked for.
    const double omega = 2.0 * M_PI * hz / filter.getSampleRate();
    // Type 1 is evaluated as one fourth-order filter with its own magnitude function. The other
    // types are cascades, so their section magnitudes multiply. Channel 0 stands for all channels,
    // and the reference cast throws if the filter is neither kind.
    if (auto* k = dynamic_cast<LoudnessContourIIRImpl<1>*>(&filter))
        return 20.0 * std::log10(k->magnitude(omega));
    auto& cascade = dynamic_cast<LoudnessContourIIR&>(filter);
    double m = 1.0;
    for (const auto& s : cascade.getSections(0))
        m *= LoudnessContourIIR::sectionMagnitude(s, omega);
    return 20.0 * std::log10(m);
}

/** Gain in dB of a filter on a steady sine, measured from its output (processing path). */
double measuredGainDb(LoudnessContour& filter, double hz)
{
    // One second of sine goes in, and only the second half is measured so that the start-up
    // transient has died away. At 1 kHz and 48 kHz that half is 24000 samples, or 500 whole
    // periods. The sums are energies, hence 10 rather than 20 times the logarithm. The filter
    // keeps the state this run leaves behind.
    const double fs = filter.getSampleRate();
    const int n = (int)fs;
    std::vector<float> x((size_t)n);
    for (int i = 0; i < n; ++i)
        x[(size_t)i] = (float)std::sin(2.0 * M_PI * hz * i / fs);
    std::vector<double> y((size_t)n);
    filter.processChannel(0, x.data(), y.data(), n, 1.0);
    double in = 0.0, out = 0.0;
    for (int i = n / 2; i < n; ++i)
    {
        in += (double)x[(size_t)i] * x[(size_t)i];
        out += y[(size_t)i] * y[(size_t)i];
    }
    return 10.0 * std::log10(out / in);
}

TEST(LoudnessContourIIR, FactoryAndRateSnapping)
{
    // The factory answers null for types without an IIR design, including the flat type 0 and the
    // level-dependent types 3 to 5.
    for (int type : {0, 3, 4, 5, 9, -1})
        EXPECT_EQ(LoudnessContourIIR::create(type), nullptr) << type;
    EXPECT_NE(dynamic_cast<LoudnessContourIIRImpl<1>*>(LoudnessContourIIR::create(1).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoudnessContourIIRImpl<2>*>(LoudnessContourIIR::create(2).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoudnessContourIIRImpl<6>*>(LoudnessContourIIR::create(6).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoudnessContourIIRImpl<7>*>(LoudnessContourIIR::create(7).get()), nullptr);
    EXPECT_NE(dynamic_cast<LoudnessContourIIRImpl<8>*>(LoudnessContourIIR::create(8).get()), nullptr);

    // Each case gives the requested rate, then the snapped rate and its index among the eight
    // standard rates. 27025 and 46050 lie exactly halfway between two standard rates and go to the
    // lower one. Rates beyond either end take the end value, so 250000 becomes 192000 with index
    // 7.
    const std::pair<double, std::pair<double, int>> cases[] = {
        {8000.0, {22050.0, 0}},    {27025.0, {22050.0, 0}}, {46050.0, {44100.0, 2}},  {50000.0, {48000.0, 3}},
        {250000.0, {192000.0, 7}}, {96000.0, {96000.0, 5}}, {176400.0, {176400.0, 6}}};
    for (auto [rate, expected] : cases)
    {
        // The function overwrites its argument with the snapped rate, so it gets a copy and both
        // results can be checked.
        double r = rate;
        EXPECT_EQ(LoudnessContourIIR::snapToStandardRate(r), expected.second) << rate;
        EXPECT_EQ(r, expected.first) << rate;
    }

    // The denominator of this section sums to zero at 0 Hz. The magnitude is then expected to be
    // 0, not an infinite quotient.
    Section pole{1.0, 0.0, 0.0, 1.0, -2.0, 1.0};
    EXPECT_EQ(LoudnessContourIIR::sectionMagnitude(pole, 0.0), 0.0);
}

TEST(LoudnessContourIIR, ProcessingRules)
{
    // Six samples serve as three stereo frames in the interleaved calls and as six mono samples in
    // the first per-channel call.
    const std::vector<float> x = {1.0f, 0.5f, -0.25f, 0.0f, 0.75f, -1.0f};
    for (int type : {1, 2, 6, 7, 8})
    {
        SCOPED_TRACE(type);
        auto fresh = LoudnessContourIIR::create(type);
        // The value 5.0 marks the buffer. A filter that was never prepared must leave its output
        // alone, neither filtering nor clearing it.
        std::vector<double> untouched(6, 5.0);
        fresh->processInterleaved(x.data(), untouched.data(), 3, 1.0);
        fresh->processChannel(0, x.data(), untouched.data(), 6, 1.0);
        EXPECT_EQ(untouched, std::vector<double>(6, 5.0));

        // Two filters with fresh state take the same input, so the divisor is the only difference:
        // dividing by 2 must halve each output.
        auto a = prepared(type, 48000.0, 2), b = prepared(type, 48000.0, 2);
        std::vector<double> ya(6), yb(6);
        a->processInterleaved(x.data(), ya.data(), 3, 1.0);
        b->processInterleaved(x.data(), yb.data(), 3, 2.0);
        for (size_t i = 0; i < 6; ++i)
            EXPECT_NEAR(yb[i], ya[i] / 2.0, 1e-15);

        // Interleaved equals per channel; in-place is allowed.
        auto c = prepared(type, 48000.0, 2);
        // The left channel is every second sample of x. Input and output share one float buffer,
        // so the result is rounded to float and the tolerance is wider than for the double outputs
        // above.
        std::vector<float> left = {x[0], x[2], x[4]};
        c->processChannel(0, left.data(), left.data(), 3, 1.0);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(left[i], ya[2 * i], 1e-6);

        // After release the filter must behave as if it had never been prepared and write nothing.
        a->release();
        std::vector<double> afterRelease(6, 5.0);
        a->processInterleaved(x.data(), afterRelease.data(), 3, 1.0);
        EXPECT_EQ(afterRelease, std::vector<double>(6, 5.0));
    }
}

TEST(LoudnessContourIIR, KWeightingInterleavedEqualsEachChannelBitForBit)
{
    // One, two (run side by side in one register) and three interleaved channels give exactly
    // what each channel gives on its own, call after call, with and without a divisor.
    std::mt19937 rng(7);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    for (const int channels : {1, 2, 3})
    {
        SCOPED_TRACE(channels);
        // The filters live outside the call loop, so their state carries over from call to call
        // and an error in saving it would show in later blocks. Each reference filter has one
        // channel and sees only that channel's samples.
        auto together = prepared(1, 48000.0, channels);
        std::vector<std::unique_ptr<LoudnessContour>> alone;
        for (int c = 0; c < channels; ++c)
            alone.push_back(prepared(1, 48000.0, 1));
        for (int call = 0; call < 20; ++call)
        {
            // Block lengths vary from 1 to 200 frames, so odd and very short blocks occur too. The
            // divisor is 0.7 on calls 0, 3, 6 and so on. Outputs are compared for exact equality,
            // so a change in the order of floating-point operations in one path alone can fail
            // this test.
            const int frames = 1 + (int)(rng() % 200);
            const double divisor = call % 3 == 0 ? 0.7 : 1.0;
            std::vector<float> x((size_t)(frames * channels));
            for (float& v : x)
                v = gauss(rng);
            std::vector<double> y(x.size());
            together->processInterleaved(x.data(), y.data(), frames, divisor);
            for (int c = 0; c < channels; ++c)
            {
                std::vector<float> in((size_t)frames);
                for (int i = 0; i < frames; ++i)
                    in[(size_t)i] = x[(size_t)(i * channels + c)];
                std::vector<double> out((size_t)frames);
                alone[(size_t)c]->processChannel(0, in.data(), out.data(), frames, divisor);
                for (int i = 0; i < frames; ++i)
                    ASSERT_EQ(y[(size_t)(i * channels + c)], out[(size_t)i])
                        << "call " << call << " frame " << i << " channel " << c;
            }
        }
    }
}

TEST(LoudnessContourIIR, KWeightingMonoPairEqualsEachFilterBitForBit)
{
    // Two one-channel K-weighting filters of one rate run side by side give exactly what each
    // gives on its own, call after call (empty calls too), with and without a divisor; a
    // partner of another design, rate or channel count, or the filter itself, is refused and
    // nothing is written.
    struct Partner
    {
        // Describes the right-hand filter and whether pairing it with a one-channel, 48 kHz filter
        // of type 1 must succeed.
        int type;
        double rate;
        int channels;
        bool pairs;
    };
    const Partner partners[] = {
        {1, 48000.0, 1, true},  {1, 44100.0, 1, false}, {1, 48000.0, 2, false},
        {2, 48000.0, 1, false}, {7, 48000.0, 1, false},
    };
    std::mt19937 rng(11);
    std::normal_distribution<float> gauss(0.0f, 0.3f);
    for (const Partner& partner : partners)
    {
        SCOPED_TRACE(testing::Message() << "type " << partner.type << " rate " << partner.rate << " channels "
                                        << partner.channels);
        auto left = prepared(1, 48000.0, 1), right = prepared(partner.type, partner.rate, partner.channels);
        // Both references are one-channel K-weighting filters at 48 kHz. The right one is compared
        // only for the partner that pairs, which has the same design and rate.
        auto leftAlone = prepared(1, 48000.0, 1), rightAlone = prepared(1, 48000.0, 1);
        for (int call = 0; call < 20; ++call)
        {
            // Call 5 has no frames. The return value must still tell whether the two filters can
            // pair.
            const int frames = call == 5 ? 0 : 1 + (int)(rng() % 300);
            const double divisor = call % 3 == 0 ? 0.7 : 1.0;
            std::vector<float> x((size_t)frames), y((size_t)frames);
            for (size_t i = 0; i < x.size(); ++i)
            {
                x[i] = gauss(rng);
                y[i] = gauss(rng);
            }
            // Outputs start at 5.0 so that a refused call which writes anything is noticed.
            std::vector<double> xOut(x.size(), 5.0), yOut(y.size(), 5.0);
            ASSERT_EQ(
                left->processMonoPair(*right, x.data(), xOut.data(), y.data(), yOut.data(), frames, divisor),
                partner.pairs);
            // Paired with itself a filter would take two hops into one state.
            std::vector<double> selfOut(x.size(), 5.0);
            // This comes after the pair call and before the outputs are compared. If the refused
            // call advanced the state of left, later blocks would differ from leftAlone.
            ASSERT_FALSE(left->processMonoPair(*left, x.data(), selfOut.data(), y.data(), selfOut.data(),
                                               frames, divisor));
            EXPECT_EQ(selfOut, std::vector<double>(x.size(), 5.0));
            if (!partner.pairs)
            {
                // The markers must be checked before left runs on its own below, because that run
                // overwrites xOut.
                EXPECT_EQ(xOut, std::vector<double>(x.size(), 5.0));
                EXPECT_EQ(yOut, std::vector<double>(y.size(), 5.0));
                // Nothing of the refused call stays in the state either.
                left->processChannel(0, x.data(), xOut.data(), frames, divisor);
            }
            std::vector<double> xWant(x.size()), yWant(y.size());
            leftAlone->processChannel(0, x.data(), xWant.data(), frames, divisor);
            rightAlone->processChannel(0, y.data(), yWant.data(), frames, divisor);
            for (int i = 0; i < frames; ++i)
            {
                // The left output is compared for every partner, from the pair call or from the
                // single run after a refusal. The right output exists only when the pair was
                // accepted.
                ASSERT_EQ(xOut[(size_t)i], xWant[(size_t)i]) << "call " << call << " frame " << i;
                if (partner.pairs)
                {
                    ASSERT_EQ(yOut[(size_t)i], yWant[(size_t)i]) << "call " << call << " frame " << i;
                }
            }
        }
    }
}

TEST(LoudnessContourIIR, KWeightingStagesEqualTheStandard)
{
    // ITU-R BS.1770 Tables 1 and 2 (48 kHz).
    const auto st = LoudnessContourIIRImpl<1>::designStages(48000.0);
    EXPECT_NEAR(st.pb0, 1.53512485958697, 1e-13);
    EXPECT_NEAR(st.pb1, -2.69169618940638, 1e-13);
    EXPECT_NEAR(st.pb2, 1.19839281085285, 1e-13);
    EXPECT_NEAR(st.pa1, -1.69065929318241, 1e-13);
    EXPECT_NEAR(st.pa2, 0.73248077421585, 1e-13);
    EXPECT_NEAR(st.ra1, -1.99004745483398, 1e-13);
    EXPECT_NEAR(st.ra2, 0.99007225036621, 1e-13);

    auto k = prepared(1, 48000.0);
    const auto& impl = dynamic_cast<LoudnessContourIIRImpl<1>&>(*k);
    // The prepared filter multiplies both stages into one fourth-order fraction. The second
    // stage's numerator has outer coefficients of 1, so the product's outer numerator terms are
    // pb0 and pb2. The last denominator term is pa2 * ra2, about 0.7252.
    EXPECT_EQ(impl.getDenominator()[0], 1.0);
    EXPECT_NEAR(impl.getNumerator()[0], st.pb0, 1e-15);
    EXPECT_NEAR(impl.getNumerator()[4], st.pb2, 1e-15);
    EXPECT_NEAR(impl.getDenominator()[4], st.pa2 * st.ra2, 1e-15);
}

TEST(LoudnessContourIIR, KWeightingResponse)
{
    // Unnormalised BS.1770 cascade (its 997 Hz gain is the 0.691 dB of the loudness formula).
    struct Row
    {
        // Expected gain in dB at hz for sample rates of 44.1, 48 and 96 kHz.
        double hz, db44, db48, db96;
    };
    const Row rows[] = {{20, -13.2715, -13.2754, -13.2970}, {100, -1.1297, -1.1335, -1.1551},
                        {500, 0.0462, 0.0425, 0.0214},      {997, 0.6938, 0.6910, 0.6737},
                        {1000, 0.7005, 0.6977, 0.6804},     {2000, 3.0760, 3.0713, 3.0459},
                        {4000, 3.9729, 3.9680, 3.9420},     {10000, 4.0458, 4.0419, 4.0195},
                        {20000, 4.0469, 4.0431, 4.0214}};
    auto k44 = prepared(1, 44100.0), k48 = prepared(1, 48000.0), k96 = prepared(1, 96000.0);
    for (const auto& r : rows)
    {
        EXPECT_NEAR(responseDb(*k44, r.hz), r.db44, 0.002) << r.hz;
        EXPECT_NEAR(responseDb(*k48, r.hz), r.db48, 0.002) << r.hz;
        EXPECT_NEAR(responseDb(*k96, r.hz), r.db96, 0.002) << r.hz;
    }
    // Checks the processing path against the table, which the lines above compare only with the
    // coefficients: 0.6977 dB at 1 kHz.
    EXPECT_NEAR(measuredGainDb(*k48, 1000.0), 0.698, 0.01);

    // Constant input settles to 0 (double zero at z = 1).
    auto k = prepared(1, 48000.0);
    // One second of a constant 1.0 is long enough for the slow high-pass to settle, and only the
    // last sample is checked.
    std::vector<float> dc(48000, 1.0f);
    std::vector<double> y(dc.size());
    k->processChannel(0, dc.data(), y.data(), (int)dc.size(), 1.0);
    EXPECT_NEAR(y.back(), 0.0, 1e-6);
}

struct ResponseCase
{
    // One design at one rate with the gains expected from it. Values near half the rate depend on
    // the rate: type 7 gives -3.85 dB at 16 kHz when run at 48 kHz, but -5.93 dB at 96 kHz.
    int type;
    double rate;
    std::vector<std::pair<double, double>> points; // (Hz, dB)
};

TEST(LoudnessContourIIR, AcAnd468Responses)
{
    const ResponseCase cases[] = {
        {7,
         48000.0,
         {{1000, 0.0},
          {20, -50.40},
          {100, -19.15},
          {2000, 1.23},
          {4000, 1.13},
          {10000, -1.40},
          {16000, -3.85}}},
        {7, 96000.0, {{1000, 0.0}, {16000, -5.93}}},
        {8, 48000.0, {{1000, 0.0}, {20, -6.23}, {100, -0.31}, {10000, -3.31}, {16000, -5.77}}},
        {6,
         48000.0,
         {{6300, 12.20},
          {1000, 0.00},
          {20, -33.84},
          {100, -19.86},
          {2000, 5.65},
          {4000, 10.53},
          {8000, 11.38},
          {10000, 8.06},
          {16000, -11.87}}},
        {6, 44100.0, {{6300, 12.20}, {1000, -0.01}, {20, -33.88}, {2000, 5.70}, {4000, 10.55}}},
        {6, 32000.0, {{20, -33.89}, {1000, -0.01}, {6300, 12.20}, {10000, 8.09}}},
        {6, 50000.0, {{6300, 12.20}}},
    };
    for (const auto& c : cases)
    {
        // Each case gets a new filter. The measurement below changes only the state, so the
        // coefficient response can still be read after it.
        auto f = prepared(c.type, c.rate);
        for (auto [hz, db] : c.points)
            EXPECT_NEAR(responseDb(*f, hz), db, 0.006)
                << "type " << c.type << " at " << c.rate << " Hz, " << hz;
        EXPECT_NEAR(measuredGainDb(*f, 1000.0), responseDb(*f, 1000.0), 0.01);
        // Zeros at z = 1: nothing at 0 Hz.
        EXPECT_LT(responseDb(*f, 0.0001), -100.0);
    }
    // The 468 design is scaled to give 12.2 dB at 6300 Hz, so that point is held to 1e-9 even at a
    // rate that is not standard. The gain at 1 kHz follows from the design and may be off by 0.01
    // dB, as the 32 and 44.1 kHz cases show.
    auto r468 = prepared(6, 50000.0);
    EXPECT_NEAR(responseDb(*r468, 6300.0), 12.2, 1e-9);

    // ITU-R 468 at 48 kHz: the five sections of the design.
    auto f = prepared(6, 48000.0);
    // This refers to storage inside the filter, so f must outlive it.
    const auto& s = dynamic_cast<LoudnessContourIIR&>(*f).getSections(0);
    ASSERT_EQ(s.size(), 5u);
    // The first section carries the gain of the whole cascade. Its outer numerator terms are equal
    // and opposite, while the other four sections have the numerator 1, 2, 1, a double zero at
    // half the sample rate.
    EXPECT_NEAR(s[0].b0, 0.053702445849575918, 1e-12);
    EXPECT_NEAR(s[0].b2, -0.053702445849575918, 1e-12);
    EXPECT_NEAR(s[0].a1, 0.43983673437906889, 1e-12);
    EXPECT_NEAR(s[0].a2, -0.55986377942481458, 1e-12);
    const double a[4][2] = {{-0.32824954040525839, 0.41375356025444737},
                            {-0.80917004294442996, 0.32644794202983102},
                            {1.0385873519798192, 0.63875390468130266},
                            {1.0385872412629409, 0.63875382678508763}};
    for (size_t i = 1; i < 5; ++i)
    {
        EXPECT_EQ(s[i].b0, 1.0);
        EXPECT_EQ(s[i].b1, 2.0);
        EXPECT_EQ(s[i].b2, 1.0);
        // Row i - 1 of the table belongs to section i, because section 0 is checked separately.
        EXPECT_NEAR(s[i].a1, a[i - 1][0], 1e-9);
        EXPECT_NEAR(s[i].a2, a[i - 1][1], 1e-9);
    }
}

TEST(LoudnessContourIIR, PreparingAgainReplacesTheSections)
{
    // Number of sections in each cascade design. Type 1 is absent because it is tested as a single
    // fourth-order filter.
    const std::pair<int, size_t> counts[] = {{2, 22u}, {6, 5u}, {7, 3u}, {8, 2u}};
    for (auto [type, count] : counts)
    {
        auto f = LoudnessContourIIR::create(type);
        f->prepare(2, 44100.0f, std::nullopt, nullptr, true);
        // The second call changes both channel count and rate. There must then be exactly three
        // lists, not five, and no list may have grown: type 7 keeps 3 sections instead of 6.
        f->prepare(3, 96000.0f, std::nullopt, nullptr, true);
        auto& cascade = dynamic_cast<LoudnessContourIIR&>(*f);
        ASSERT_EQ(cascade.getNumSectionLists(), 3);
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(cascade.getSections(c).size(), count) << type;
        // Display response: linear magnitude from 0 Hz to fs/2 on every channel.
        ASSERT_EQ(f->getResponseLength(), 4096);
        // Entry 0 is the gain at 0 Hz as a linear value. The 0.106 of type 2 is about -19.5 dB,
        // the level to which a constant input settles in the ECMA test below.
        EXPECT_NEAR(f->getResponse(2)[0], type == 2 ? 0.106f : 0.0f, 0.01f); // only ECMA-418 passes 0 Hz
        EXPECT_EQ(f->getResponse(0)[4095], f->getResponse(2)[4095]);
    }
}

TEST(LoudnessContourIIR, Ecma418ReferenceSet)
{
    auto f = prepared(2, 48000.0);
    const auto& s = dynamic_cast<LoudnessContourIIR&>(*f).getSections(0);
    ASSERT_EQ(s.size(), 22u);
    // The coefficients come from a stored set, so they are compared exactly. A value that was
    // recomputed or rescaled on the way would fail.
    EXPECT_EQ(s[0].b0, 0.9963662768078048);
    EXPECT_EQ(s[0].a1, -1.9892276721640094);
    EXPECT_EQ(s[21].b1, 0.48441201627606917);
    EXPECT_EQ(s[21].a2, 0.13769054183451634);
    for (size_t i = 1; i < 21; ++i)
    {
        // Equal b1 and a1, together with b0 + b2 = 1 + a2, make numerator and denominator agree at
        // 0 Hz and at half the rate. Sections 1 to 20 therefore have unit gain there, and only the
        // first and last sections set the level at both ends.
        EXPECT_EQ(s[i].b1, s[i].a1); // peaking sections
        EXPECT_NEAR(s[i].b0 + s[i].b2, 1.0 + s[i].a2, 1e-12);
        // A newly prepared filter starts from zero state.
        EXPECT_EQ(s[i].s1, 0.0);
    }
    // A rate between standard rates takes the nearest set unchanged.
    auto at50 = prepared(2, 50000.0);
    // 50 kHz uses the 48 kHz set. Rates outside the range use the end sets: 384 kHz takes index 7
    // and 8 kHz takes index 0.
    EXPECT_EQ(dynamic_cast<LoudnessContourIIR&>(*at50).getSections(0)[5].b0, s[5].b0);
    EXPECT_EQ(dynamic_cast<LoudnessContourIIR&>(*prepared(2, 384000.0)).getSections(0)[0].b0,
              LoudnessContourIIRImpl<2>::coefficientSet(7)[0].b0);
    EXPECT_EQ(dynamic_cast<LoudnessContourIIR&>(*prepared(2, 8000.0)).getSections(0)[0].b0,
              LoudnessContourIIRImpl<2>::coefficientSet(0)[0].b0);

    // A constant input settles to about -19.5 dB.
    std::vector<float> dc(48000 * 4, 1.0f);
    // Four seconds of constant input let the low-frequency sections settle before the last sample
    // is read.
    std::vector<double> y(dc.size());
    f->processChannel(0, dc.data(), y.data(), (int)dc.size(), 1.0);
    EXPECT_NEAR(20.0 * std::log10(y.back()), -19.5, 0.3);
}

TEST(LoudnessContourIIR, Ecma418EveryRateFollowsTheCurve)
{
    // The 48 kHz curve (dB) and the spread allowed for the other rates below 0.45 times the rate:
    // every fitted set lies inside it (the slack only covers rounding of the evaluation).
    struct Row
    {
        // db is the 48 kHz value, while lo and hi bound the other rates. The band need not be
        // centred: at 20 Hz it runs from -24.36 to -22.60 around -24.15.
        double hz, db, lo, hi;
    };
    const Row curve[] = {
        {20, -24.15, -24.36, -22.60},   {25, -22.29, -22.32, -22.24},    {31.5, -20.30, -20.34, -20.28},
        {40, -18.28, -18.32, -18.28},   {50, -16.44, -16.46, -16.42},    {63, -14.58, -14.59, -14.56},
        {80, -12.72, -12.73, -12.70},   {100, -11.09, -11.11, -11.08},   {125, -9.59, -9.62, -9.57},
        {160, -8.10, -8.11, -8.07},     {200, -6.86, -6.88, -6.84},      {250, -5.68, -5.69, -5.67},
        {315, -4.35, -4.37, -4.34},     {400, -2.81, -2.81, -2.79},      {500, -1.28, -1.30, -1.28},
        {630, 0.23, 0.23, 0.27},        {800, 1.51, 1.51, 1.56},         {1000, 0.09, 0.05, 0.11},
        {1250, -2.89, -2.92, -2.86},    {1600, -1.75, -1.79, -1.74},     {2000, 1.37, 1.35, 1.39},
        {2500, 3.59, 3.57, 3.63},       {3150, 5.30, 5.30, 5.34},        {4000, 6.52, 6.46, 6.52},
        {5000, 3.85, 3.78, 3.90},       {6300, -3.13, -3.18, -3.10},     {8000, -8.92, -8.94, -8.83},
        {10000, -10.03, -10.04, -9.98}, {12500, -10.38, -10.51, -10.29}, {16000, -15.03, -15.03, -14.80},
        {20000, -22.94, -22.94, -21.34}};
    constexpr double slack = 1e-4;
    for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
    {
        auto f = prepared(2, rate);
        for (const auto& r : curve)
        {
            // Close to half the rate the fitted sets may leave the curve, so those points are
            // skipped. At 22050 Hz the limit is 9922.5 Hz, which makes 8000 Hz the last point
            // checked; at 48 kHz it is 21600 Hz and the whole table counts.
            if (r.hz >= 0.45 * rate)
                continue;
            const double db = responseDb(*f, r.hz);
            // The 48 kHz set is the reference and is held to the rounded table value, whereas the
            // other sets need only stay inside the band.
            if (rate == 48000.0)
                EXPECT_NEAR(db, r.db, 0.006) << r.hz;
            else
            {
                EXPECT_GE(db, r.lo - slack) << rate << " Hz set at " << r.hz;
                EXPECT_LE(db, r.hi + slack) << rate << " Hz set at " << r.hz;
            }
        }
    }
}

} // namespace
} // namespace ryx
