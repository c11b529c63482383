// ITU-R BS.468 noise weighting: a per-rate analogue prototype (one zero at s = 0, ten poles)
// mapped by the bilinear transform without prewarping and scaled to +12.2 dB at 6300 Hz.

#include <ryx_loudness/contour/LoudnessContourIIR.h>

#include <algorithm>
#include <cmath>
#include <complex>

namespace ryx
{
namespace
{
using Complex = std::complex<double>;

// Per standard-rate index: real pole pa, four complex poles (re, im), real pole pb; rad/s.
constexpr double kPoleTable[8][10] = {{-1000000000.0, -809548984.0, 26623.0689, -72303.2305, 168573.681,
                                       -928308959.0, 50129.1467, -114663.481, 5.60071178, -34599.6048},
                                      {1000000000.0, -96895.4058, 202600.013, -999997641.0, 260.731929,
                                       -999822726.0, 761.408275, -49863.8541, 43683.9779, -36870.5296},
                                      {-35967.7195, -125120407.0, 1029053.18, -43888.7425, -56416.9033,
                                       -38146.8869, 207267.065, -51281.2227, -41753.8757, -12667316.7},
                                      {-999998463.0, -32307.4386, 68549.591, -30277.4176, 36270.2071,
                                       -57783.3353, 194354.407, -57783.3446, 194354.391, -27079.1887},
                                      {-23860.203, -21346.0602, 62341.7841, -24514.3613, 34247.5272,
                                       -126570.984, 235084.769, -999997113.0, 931.68004, -999991806.0},
                                      {-999949690.0, -24533.8133, 34335.3878, -999989194.0, 867.02857,
                                       -21076.3111, 62097.7623, -999947567.0, -7653.78207, -24010.4751},
                                      {-24322.1931, -24150.3875, 34771.0748, -11464890.2, 4812.51632,
                                       -19676.4805, 61416.2983, -167584.443, 6.86810719, 373063.935},
                                      {-84156.2892, -19847.8034, 61862.8813, -17534253.1, -264.328673,
                                       -24667.1825, 35643.4511, -67271533.3, 50242.8419, -25394.6972}};

// Mirrors right-half-plane table entries to the left, so 1000000000.0 becomes -1000000000.0. The
// floor of 1e-9 keeps a pole off the imaginary axis, which the bilinear transform maps onto the
// unit circle.
double leftHalf(double re)
{
    return -std::max(std::abs(re), 1e-9);
}

// Maps s = 0 to z = 1 and the left half-plane to the inside of the unit circle. At 48 kHz a real
// pole at -1e9 lands near -0.9998, almost on top of a zero at -1.
Complex bilinear(Complex s, double fs)
{
    return (2.0 * fs + s) / (2.0 * fs - s);
}

// Expands the product of (1 - r z^-1) over one or two roots into the z^-1 and z^-2 coefficients.
// Only real parts are kept, so two roots must both be real or be conjugates: 0.5 + 0.2i with 0.5 -
// 0.2i gives c1 = -1 and c2 = 0.25 + 0.04 = 0.29.
void groupCoefficients(const std::vector<Complex>& roots, double& c1, double& c2)
{
    if (roots.empty())
    {
        c1 = c2 = 0.0;
    }
    else if (roots.size() == 1)
    {
        c1 = -roots[0].real();
        c2 = 0.0;
    }
    else
    {
        const Complex r = roots[0], q = roots[1];
        c1 = -(r.real() + q.real());
        c2 = r.real() * q.real() - r.imag() * q.imag();
    }
}

// Poles: first with last, then consecutive pairs, an odd one left alone at the end.
std::vector<std::vector<Complex>> pairPoles(const std::vector<Complex>& r)
{
    std::vector<std::vector<Complex>> groups;
    const size_t n = r.size();
    // n is unsigned, so the empty case has to leave before n - 1 is formed.
    if (n == 0)
        return groups;
    if (n == 1)
        return {{r[0]}};
    // Relies on the order set up in design: real poles at both ends, conjugates side by side
    // between them. Ten poles give (0,9), (1,2), (3,4), (5,6), (7,8), so no conjugate pair is
    // split.
    groups.push_back({r[0], r[n - 1]});
    size_t i = 1;
    for (; i + 1 < n - 1; i += 2)
        groups.push_back({r[i], r[i + 1]});
    if (n % 2 == 1)
        groups.push_back({r[n - 2]});
    return groups;
}

// All zeros are real here, so neighbours can be paired freely. The first pair, 1 and -1, gives 1 -
// z^-2, and a pair at -1 gives 1 + 2 z^-1 + z^-2.
std::vector<std::vector<Complex>> pairZeros(const std::vector<Complex>& z)
{
    std::vector<std::vector<Complex>> groups;
    for (size_t i = 0; i < z.size(); i += 2)
    {
        if (i + 1 < z.size())
            groups.push_back({z[i], z[i + 1]});
        else
            groups.push_back({z[i]});
    }
    return groups;
}
} // namespace

void LoudnessContourIIRImpl<6>::design()
{
    if (numChannels == 0)
        return;
    const double fs = sampleRate;
    // Snapping overwrites its argument, so it works on a copy. It only selects the table row; the
    // transform and the gain use the real rate, so 50000 Hz takes the 48 kHz poles but is mapped
    // at 50000.
    double snapped = fs;
    const auto& row = kPoleTable[snapToStandardRate(snapped)];

    std::vector<Complex> analogPoles;
    analogPoles.emplace_back(leftHalf(row[0]), 0.0);
    for (int p = 0; p < 4; ++p)
    {
        const double re = leftHalf(row[1 + 2 * p]);
        const double im = std::max(std::abs(row[2 + 2 * p]), 1e-9);
        analogPoles.emplace_back(re, im);
        analogPoles.emplace_back(re, -im);
    }
    analogPoles.emplace_back(leftHalf(row[9]), 0.0);

    std::vector<Complex> zeros;
    {
        Complex z = bilinear(Complex(0.0, 0.0), fs);
        if (std::abs(z) > 1.0)
            z = 1.0 / std::conj(z);
        zeros.push_back(z);
    }
    // The analogue prototype has nine more poles than zeros. Those zeros at infinity map to z =
    // -1, and with equal counts the product in z below matches the sections in z^-1.
    for (size_t i = 1; i < analogPoles.size(); ++i)
        zeros.emplace_back(-1.0, 0.0);

    std::vector<Complex> poles;
    for (const auto& s : analogPoles)
        poles.push_back(bilinear(s, fs));

    const Complex e = std::polar(1.0, 39584.067435231394 / fs);
    Complex h = 1.0;
    for (const auto& z : zeros)
        h *= e - z;
    for (const auto& p : poles)
        h /= e - p;
    // 12.2 dB is 10^(12.2/20) = 10^0.61, about 4.07. The small addend prevents a division by zero.
    const double gain = std::pow(10.0, 0.61) / (std::abs(h) + 1e-30);

    const auto poleGroups = pairPoles(poles);
    const auto zeroGroups = pairZeros(zeros);
    const size_t count = std::max(poleGroups.size(), zeroGroups.size());

    master.clear();
    for (size_t v = 0; v < count; ++v)
    {
        Section s;
        if (v < poleGroups.size())
            groupCoefficients(poleGroups[v], s.a1, s.a2);
        if (v < zeroGroups.size())
            groupCoefficients(zeroGroups[v], s.b1, s.b2);
        // A default section has b0 = 0, so the leading 1 of the numerator has to be set
        // explicitly.
        s.b0 = 1.0;
        s.a0 = 1.0;
        master.push_back(s);
    }
    if (!master.empty())
    {
        // The gain goes into one section only; in all five it would be applied five times.
        master[0].b0 *= gain;
        master[0].b1 *= gain;
        master[0].b2 *= gain;
    }
    installSections(master);
}

void LoudnessContourIIRImpl<6>::updateResponse()
{
    // Uses master, which release leaves in place. Before the first design it is empty, and the
    // empty product writes a flat 1.0.
    writeCascadeResponse(master);
}

} // namespace ryx
