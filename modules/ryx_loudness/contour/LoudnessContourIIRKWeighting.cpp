// K-weighting of ITU-R BS.1770: the pre-filter high shelf and the RLB high-pass, each computed
// for the actual rate from its analogue parameters by the bilinear transform with prewarping,
// multiplied into one fourth-order section.
//
// The section is left unnormalised in every product: the -0.691 dB term of the BS.1770 loudness
// formula is exactly the 997 Hz gain of this cascade, so scaling it to 0 dB at 1 kHz would make
// every reading about 0.69 LU low.

#include <ryx_loudness/contour/LoudnessContourIIR.h>

#include <cmath>
#include <complex>

namespace ryx
{
LoudnessContourIIRImpl<1>::Stages LoudnessContourIIRImpl<1>::designStages(double fs)
{
    Stages st{};
    {
        const double K = std::tan(5284.078578647628 / fs);
        const double Vh = std::pow(10.0, 0.19999219269866736);
        const double Vb = std::pow(Vh, 0.4996667741545416);
        const double Q = 0.7071752369554196;
        const double d = 1.0 + K / Q + K * K;
        st.pb0 = (Vh + Vb * K / Q + K * K) / d;
        st.pb1 = 2.0 * (K * K - Vh) / d;
        st.pb2 = (Vh - Vb * K / Q + K * K) / d;
        st.pa1 = 2.0 * (K * K - 1.0) / d;
        st.pa2 = (1.0 - K / Q + K * K) / d;
    }
    {
        const double K = std::tan(119.8061151453059 / fs);
        const double Q = 0.5003270373238773;
        const double d = 1.0 + K / Q + K * K;
        st.ra1 = 2.0 * (K * K - 1.0) / d;
        st.ra2 = (1.0 - K / Q + K * K) / d;
    }
    return st;
}

void LoudnessContourIIRImpl<1>::design()
{
    states.resize((size_t)numChannels);
    for (auto& state : states)
        state = {0.0, 0.0, 0.0, 0.0, 0.0};

    const Stages st = designStages(sampleRate);
    b = {st.pb0, st.pb1 - 2.0 * st.pb0, st.pb0 - 2.0 * st.pb1 + st.pb2, st.pb1 - 2.0 * st.pb2, st.pb2};
    a = {1.0, st.pa1 + st.ra1, st.pa2 + st.pa1 * st.ra1 + st.ra2, st.pa1 * st.ra2 + st.pa2 * st.ra1,
         st.pa2 * st.ra2};
}

double LoudnessContourIIRImpl<1>::magnitude(double omega) const
{
    std::complex<double> num = 0.0, den = 0.0;
    for (int k = 0; k < 5; ++k)
    {
        const std::complex<double> e = std::polar(1.0, -omega * k);
        num += b[(size_t)k] * e;
        den += a[(size_t)k] * e;
    }
    if (std::abs(den) < 1e-300)
        return 0.0;
    return std::abs(num / den);
}

void LoudnessContourIIRImpl<1>::updateResponse()
{
    const int n = responseLength;
    if (n < 1 || sampleRate <= 0.0)
        return;
    for (int i = 0; i < n; ++i)
    {
        const double f = n > 1 ? i * sampleRate / (2.0 * (n - 1)) : 0.0;
        const float m = (float)magnitude(2.0 * juce::MathConstants<double>::pi * f / sampleRate);
        for (auto& response : responses)
            if ((int)response.size() > i)
                response[(size_t)i] = m;
    }
}

void LoudnessContourIIRImpl<1>::release()
{
    states.clear();
}

namespace
{
inline double runFourthOrder(const std::array<double, 5>& b, const std::array<double, 5>& a,
                             std::array<double, 5>& w, double x)
{
    const double w0 = x - a[1] * w[1] - a[2] * w[2] - a[3] * w[3] - a[4] * w[4];
    const double y = b[0] * w0 + b[1] * w[1] + b[2] * w[2] + b[3] * w[3] + b[4] * w[4];
    w[4] = w[3];
    w[3] = w[2];
    w[2] = w[1];
    w[1] = w0;
    w[0] = w0;
    return y;
}

/** Two channels side by side, one per lane: every lane computes what runFourthOrder does. */
using KWeightingPair = double __attribute__((vector_size(16)));

/** The input sample as the filter takes it; dividing by 1 changes nothing. */
template <typename S> inline double kWeightingInput(S x, double divisor) noexcept
{
    return divisor == 1.0 ? (double)x : (double)x / divisor;
}

/** Two states side by side, one per lane, each over its own samples (`Stride` apart in both
    buffers): every lane computes what runFourthOrder does. The states stay in registers. */
template <size_t Stride, typename S, typename D>
void runFourthOrderPair(const std::array<double, 5>& b, const std::array<double, 5>& a,
                        std::array<double, 5>& l, std::array<double, 5>& r, const S* left, const S* right,
                        D* leftOut, D* rightOut, int frames, double divisor) noexcept
{
    const KWeightingPair b0 = {b[0], b[0]}, b1 = {b[1], b[1]}, b2 = {b[2], b[2]}, b3 = {b[3], b[3]},
                         b4 = {b[4], b[4]};
    const KWeightingPair a1 = {a[1], a[1]}, a2 = {a[2], a[2]}, a3 = {a[3], a[3]}, a4 = {a[4], a[4]};
    KWeightingPair w1 = {l[1], r[1]}, w2 = {l[2], r[2]}, w3 = {l[3], r[3]}, w4 = {l[4], r[4]};
    for (int i = 0; i < frames; ++i)
    {
        const size_t at = (size_t)i * Stride;
        const KWeightingPair x = {kWeightingInput(left[at], divisor), kWeightingInput(right[at], divisor)};
        const KWeightingPair w0 = x - a1 * w1 - a2 * w2 - a3 * w3 - a4 * w4;
        const KWeightingPair y = b0 * w0 + b1 * w1 + b2 * w2 + b3 * w3 + b4 * w4;
        leftOut[at] = static_cast<D>(y[0]);
        rightOut[at] = static_cast<D>(y[1]);
        w4 = w3;
        w3 = w2;
        w2 = w1;
        w1 = w0;
    }
    l = {w1[0], w1[0], w2[0], w3[0], w4[0]};
    r = {w1[1], w1[1], w2[1], w3[1], w4[1]};
}
} // namespace

template <typename S, typename D>
void LoudnessContourIIRImpl<1>::runInterleaved(const S* src, D* dst, int frames, double divisor)
{
    const int channels = numChannels;
    if (channels <= 0 || (int)states.size() != channels || frames <= 0)
        return;
    if (channels == 1)
    {
        runChannel(0, src, dst, frames, divisor);
        return;
    }
    if (channels == 2)
    {
        runFourthOrderPair<2>(b, a, states[0], states[1], src, src + 1, dst, dst + 1, frames, divisor);
        return;
    }
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
        {
            const size_t index = (size_t)i * (size_t)channels + (size_t)c;
            dst[index] =
                static_cast<D>(runFourthOrder(b, a, states[(size_t)c], kWeightingInput(src[index], divisor)));
        }
}

// The compiler would keep two of the four state values in one vector register, which puts
// shuffles into the recursion that waits on every sample; each stays in a register of its own.
#if defined(__GNUC__) && !defined(__clang__)
#define RYX_SCALAR_RECURSION __attribute__((optimize("no-tree-slp-vectorize")))
#else
#define RYX_SCALAR_RECURSION
#endif
template <typename S, typename D>
RYX_SCALAR_RECURSION void LoudnessContourIIRImpl<1>::runChannel(int channel, const S* src, D* dst, int frames,
                                                                double divisor)
{
    if (numChannels <= 0 || (int)states.size() != numChannels || frames <= 0)
        return;
    // Local copies keep the state in registers across the loop.
    const double b0 = b[0], b1 = b[1], b2 = b[2], b3 = b[3], b4 = b[4];
    const double a1 = a[1], a2 = a[2], a3 = a[3], a4 = a[4];
    auto& w = states[(size_t)channel];
    double w1 = w[1], w2 = w[2], w3 = w[3], w4 = w[4];
    for (int i = 0; i < frames; ++i)
    {
        const double w0 = kWeightingInput(src[i], divisor) - a1 * w1 - a2 * w2 - a3 * w3 - a4 * w4;
        dst[i] = static_cast<D>(b0 * w0 + b1 * w1 + b2 * w2 + b3 * w3 + b4 * w4);
        w4 = w3;
        w3 = w2;
        w2 = w1;
        w1 = w0;
    }
    w = {w1, w1, w2, w3, w4};
}
#undef RYX_SCALAR_RECURSION

bool LoudnessContourIIRImpl<1>::processMonoPair(LoudnessContour& other, const float* src, double* dst,
                                                const float* otherSrc, double* otherDst, int frames,
                                                double divisor)
{
    auto* const right = dynamic_cast<LoudnessContourIIRImpl<1>*>(&other);
    if (right == nullptr || right == this || numChannels != 1 || right->numChannels != 1 ||
        states.size() != 1 || right->states.size() != 1 || b != right->b || a != right->a)
        return false;
    if (frames > 0)
        runFourthOrderPair<1>(b, a, states[0], right->states[0], src, otherSrc, dst, otherDst, frames,
                              divisor);
    return true;
}

// The sample-type pairs of the processing interface.
template void LoudnessContourIIRImpl<1>::runInterleaved<double, double>(const double*, double*, int, double);
template void LoudnessContourIIRImpl<1>::runChannel<double, double>(int, const double*, double*, int, double);
template void LoudnessContourIIRImpl<1>::runInterleaved<double, float>(const double*, float*, int, double);
template void LoudnessContourIIRImpl<1>::runChannel<double, float>(int, const double*, float*, int, double);
template void LoudnessContourIIRImpl<1>::runInterleaved<float, double>(const float*, double*, int, double);
template void LoudnessContourIIRImpl<1>::runChannel<float, double>(int, const float*, double*, int, double);
template void LoudnessContourIIRImpl<1>::runInterleaved<float, float>(const float*, float*, int, double);
template void LoudnessContourIIRImpl<1>::runChannel<float, float>(int, const float*, float*, int, double);

} // namespace ryx
