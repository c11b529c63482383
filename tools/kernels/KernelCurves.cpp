/*
 * Computes curves in dB over frequency: equal-loudness contours from tables, weightings from
 * formulas or filter sections. The KernelCurves constructor first reads the CSV files and then
 * builds 33 interpolants from them, one for each pairing of three contour kinds with eleven
 * levels, so relativeContourDb() merely picks one and evaluates it. weightingDb() keeps no results
 * and works out its formula again at the asked frequency and at 1 kHz. Both queries are const and
 * depend on the tables being complete once construction ends. limitCompensatingBoost() stands
 * apart and maps one number to another.
 */
#include "KernelCurves.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ryx::kernels
{
namespace
{
constexpr double kPi = 3.14159265358979323846;

// A line counts as data if its first character is a digit, so a row starting with a blank or a
// minus sign is skipped like a comment. minColumns applies to the leading numeric fields; further
// ones are kept.
std::vector<std::vector<double>> readCsv(const std::string& path, std::size_t minColumns)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::vector<std::vector<double>> rows;
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#' || !(std::isdigit(static_cast<unsigned char>(line[0]))))
            continue; // comments and the header row
        std::vector<double> row;
        std::stringstream fields(line);
        std::string field;
        while (std::getline(fields, field, ','))
        {
            char* end = nullptr;
            const double v = std::strtod(field.c_str(), &end);
            // strtod leaves `end` at the start when it finds no number. An empty field ends the
            // row too: "20,0.5,,3" yields two values.
            if (end == field.c_str())
                break; // a text column ends the numbers
            row.push_back(v);
        }
        if (row.size() < minColumns)
            throw std::runtime_error("malformed row in " + path + ": " + line);
        rows.push_back(std::move(row));
    }
    if (rows.empty())
        throw std::runtime_error("no data in " + path);
    return rows;
}

// IEC 61672-1 Annex E pole frequencies.
constexpr double f1 = 20.598997, f2 = 107.65265, f3 = 737.86223, f4 = 12194.217;

// f2sq is the square of f, not of the pole f2. The result is about -2 dB at 1 kHz, an offset
// weightingDb() subtracts. f must be above zero for the logarithm.
double aWeightingDb(double f)
{
    const double f2sq = f * f;
    const double num = f4 * f4 * f2sq * f2sq;
    const double den =
        (f2sq + f1 * f1) * std::sqrt(f2sq + f2 * f2) * std::sqrt(f2sq + f3 * f3) * (f2sq + f4 * f4);
    return 20.0 * std::log10(num / den);
}

double cWeightingDb(double f)
{
    const double f2sq = f * f;
    return 20.0 * std::log10(f4 * f4 * f2sq / ((f2sq + f1 * f1) * (f2sq + f4 * f4)));
}

// ITU-R BS.468-4, closed form of the weighting curve.
double itu468Db(double f)
{
    // h1 and h2 serve as the real and imaginary parts of the denominator, whose magnitude divides
    // the rising term in f.
    const double h1 = -4.737338981378384e-24 * std::pow(f, 6) + 2.043828333606125e-15 * std::pow(f, 4) -
                      1.363894795463638e-7 * f * f + 1.0;
    const double h2 = 1.306612257412824e-19 * std::pow(f, 5) - 2.118150887518656e-11 * std::pow(f, 3) +
                      5.559488023498642e-4 * f;
    const double r = 1.246332637532143e-4 * f / std::sqrt(h1 * h1 + h2 * h2);
    return 18.2 + 20.0 * std::log10(r);
}

// Filled by position, so the field order must match the lists in kWeightingLinear() and
// weightingDb(). The leading denominator coefficient is taken as 1.
struct Sos
{
    double b0, b1, b2, a1, a2;
};

// Evaluates the section on the unit circle, with z1 as a delay of one sample. The result mirrors
// about fs / 2, so frequencies above that repeat lower ones.
double sosMagnitude(const Sos& s, double f, double fs)
{
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * f / fs);
    const std::complex<double> z2 = z1 * z1;
    return std::abs((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

// ITU-R BS.1770 K-weighting, re-derived at the table rate from the analog prototype.
double kWeightingLinear(double f, double fs)
{
    // The tangent prewarps the corner so that the bilinear transform places it correctly at this
    // rate.
    double k = std::tan(kPi * 1681.974450955533 / fs);
    const double vh = std::pow(10.0, 3.999843853973347 / 20.0);
    const double vb = std::pow(vh, 0.4996667741545416);
    double q = 0.7071752369554196;
    double a0 = 1.0 + k / q + k * k;
    // The shelf has gain 1 at 0 Hz and vh, about 1.585 or 4 dB, at fs / 2. It must be computed
    // before k, q and a0 are reused for the high-pass.
    const Sos shelf{(vh + vb * k / q + k * k) / a0, 2.0 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
                    2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    k = std::tan(kPi * 38.13547087602444 / fs);
    q = 0.5003270373238773;
    a0 = 1.0 + k / q + k * k;
    // The numerator is not divided by a0; that constant gain cancels when weightingDb() divides by
    // the value at 1 kHz.
    const Sos highPass{1.0, -2.0, 1.0, 2.0 * (k * k - 1.0) / a0, (1.0 - k / q + k * k) / a0};
    return sosMagnitude(shelf, f, fs) * sosMagnitude(highPass, f, fs);
}

// Zero has no logarithm, so it maps straight to the floor; 1e-6 would be -120 dB and is raised to
// -100.
double toDb(double linear)
{
    return linear > 0.0 ? std::max(kFloorDb, 20.0 * std::log10(linear)) : kFloorDb;
}

// relativeContourDb() computes an index from a start of 20 and a step of 10, so both places must
// change together.
constexpr double kLevels[] = {20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120};
} // namespace

// Computes the slope at each point. x must be strictly increasing, as its differences are
// divisors.
void KernelCurves::Pchip::build()
{
    const std::size_t n = x.size();
    m.assign(n, 0.0);
    if (n < 2)
        return;
    std::vector<double> d(n - 1);
    for (std::size_t i = 0; i + 1 < n; ++i)
        d[i] = (y[i + 1] - y[i]) / (x[i + 1] - x[i]);
    m[0] = d[0];
    m[n - 1] = d[n - 2];
    for (std::size_t i = 1; i + 1 < n; ++i)
    {
        // At a peak, a dip or next to a flat stretch the slope is zero, which prevents overshoot.
        if (d[i - 1] * d[i] <= 0.0)
            m[i] = 0.0;
        else
        {
            // Fritsch-Carlson weighted harmonic mean keeps the interpolant monotone.
            const double h0 = x[i] - x[i - 1], h1 = x[i + 1] - x[i];
            // With equal spacing and secants 1 and 3, both weights are equal and the slope is 1.5,
            // less than the plain mean of 2.
            const double w1 = 2.0 * h1 + h0, w2 = h1 + 2.0 * h0;
            m[i] = (w1 + w2) / (w1 / d[i - 1] + w2 / d[i]);
        }
    }
}

double KernelCurves::Pchip::operator()(double xq) const
{
    if (xq <= x.front())
        return y.front();
    if (xq >= x.back())
        return y.back();
    // The end checks leave xq strictly inside, so i + 1 is valid. On an inner point upper_bound
    // gives the next one, t is 0 and the result is y[i].
    const auto it = std::upper_bound(x.begin(), x.end(), xq);
    const std::size_t i = static_cast<std::size_t>(it - x.begin()) - 1;
    const double h = x[i + 1] - x[i];
    const double t = (xq - x[i]) / h;
    const double t2 = t * t, t3 = t2 * t;
    // Cubic Hermite form; the slopes are multiplied by h because t runs from 0 to 1 over the
    // interval.
    return (2 * t3 - 3 * t2 + 1) * y[i] + (t3 - 2 * t2 + t) * h * m[i] + (-2 * t3 + 3 * t2) * y[i + 1] +
           (t3 - t2) * h * m[i + 1];
}

KernelCurves::KernelCurves(const std::string& dataDir)
{
    auto readIso = [&](const std::string& name, Iso226Table& table)
    {
        for (const auto& row : readCsv(dataDir + "/" + name, 4))
        {
            table.f.push_back(row[0]);
            table.alpha.push_back(row[1]);
            table.lu.push_back(row[2]);
            table.tf.push_back(row[3]);
        }
        if (table.f.size() != 29)
            throw std::runtime_error(name + ": expected the 29 preferred frequencies");
    };
    readIso("iso226-2003-table.csv", iso2003);
    readIso("iso226-2023-table.csv", iso2023);

    const auto fm = readCsv(dataDir + "/fletcher-munson-1933-digitised.csv", 7);
    fmTraces.assign(6, {});
    for (const auto& row : fm)
    {
        // 63 Hz duplicates the 62 Hz measurement frequency within the trace's accuracy.
        if (row[0] == 63.0)
            continue;
        fmFrequencies.push_back(row[0]);
        for (int t = 0; t < 6; ++t)
            fmTraces[static_cast<std::size_t>(t)].push_back(row[static_cast<std::size_t>(1 + t)]);
    }

    for (const auto& row : readCsv(dataDir + "/ecma-418-2-outer-middle-ear-sos.csv", 6))
        ecma.push_back({row[1], row[2], row[3], row[4], row[5]});
    if (ecma.size() != 8)
        throw std::runtime_error("ecma-418-2-outer-middle-ear-sos.csv: expected 8 sections");

    // Comes last because contourCurve() reads the tables loaded above. The index relies on the
    // three contour kinds being numbered consecutively.
    for (int kind = curveIso2003; kind <= curveFletcherMunson; ++kind)
        for (double phon : kLevels)
            contours[kind - curveIso2003].push_back(contourCurve(kind, phon));
}

double KernelCurves::isoSplDb(int kind, double phon, std::size_t row) const
{
    const Iso226Table& t = kind == curveIso2003 ? iso2003 : iso2023;
    const double a = t.alpha[row], lu = t.lu[row], tf = t.tf[row];
    if (kind == curveIso2003)
    {
        // ISO 226:2003 Formula (1).
        const double af = 4.47e-3 * (std::pow(10.0, 0.025 * phon) - 1.14) +
                          std::pow(0.4 * std::pow(10.0, (tf + lu) / 10.0 - 9.0), a);
        return 10.0 / a * std::log10(af) - lu + 94.0;
    }
    // ISO 226:2023 Formula (1).
    const double inner = std::pow(4e-10, 0.3 - a) * (std::pow(10.0, 0.03 * phon) - std::pow(10.0, 0.072)) +
                         std::pow(10.0, a * (tf + lu) / 10.0);
    // At 2.4 phon the two powers of ten in the bracket cancel, and the result is tf.
    return 10.0 / a * std::log10(inner) - lu;
}

double KernelCurves::fletcherMunsonSplDb(double phon, std::size_t row) const
{
    // Traces at 0, 20, ..., 100 phon; above 100 phon the level follows the 100-phon trace
    // shifted by the level difference, so the relative contour stays that of 100 phon.
    if (phon >= 100.0)
        return fmTraces[5][row] + (phon - 100.0);
    const double pos = phon / 20.0;
    // The clamp to 4 keeps lo + 1 within the six traces. For 30 phon, pos is 1.5, so traces 1 and
    // 2 count half each.
    const int lo = std::clamp(static_cast<int>(std::floor(pos)), 0, 4);
    const double frac = pos - lo;
    return (1.0 - frac) * fmTraces[static_cast<std::size_t>(lo)][row] +
           frac * fmTraces[static_cast<std::size_t>(lo + 1)][row];
}

KernelCurves::Pchip KernelCurves::contourCurve(int kind, double phon) const
{
    Pchip c;
    if (kind == curveFletcherMunson)
    {
        const auto ref =
            std::find(fmFrequencies.begin(), fmFrequencies.end(), 1000.0) - fmFrequencies.begin();
        const double at1k = fletcherMunsonSplDb(phon, static_cast<std::size_t>(ref));
        for (std::size_t i = 0; i < fmFrequencies.size(); ++i)
        {
            c.x.push_back(std::log10(fmFrequencies[i]));
            c.y.push_back(fletcherMunsonSplDb(phon, i) - at1k);
        }
    }
    else
    {
        const Iso226Table& t = kind == curveIso2003 ? iso2003 : iso2023;
        // The search compares exactly, so the table must have a row at 1000 Hz. Subtracting that
        // row's level makes the curve 0 there.
        const auto ref = static_cast<std::size_t>(std::find(t.f.begin(), t.f.end(), 1000.0) - t.f.begin());
        const double at1k = isoSplDb(kind, phon, ref);
        for (std::size_t i = 0; i < t.f.size(); ++i)
        {
            c.x.push_back(std::log10(t.f[i]));
            c.y.push_back(isoSplDb(kind, phon, i) - at1k);
        }
    }
    c.build();
    return c;
}

double KernelCurves::relativeContourDb(int kind, double phon, double f) const
{
    // Rounds to the nearest stored level instead of blending: 47 phon gives 2.7, hence index 3 and
    // the 50-phon curve. Levels outside 20 to 120 take the nearest end.
    const int level = std::clamp(static_cast<int>(std::lround((phon - 20.0) / 10.0)), 0, 10);
    const auto& curve = contours[kind - curveIso2003][static_cast<std::size_t>(level)];
    return curve(std::log10(std::max(f, 1e-3)));
}

double KernelCurves::weightingDb(int kind, double f, double sampleRate) const
{
    // Keeps zero and negative frequencies away from the logarithms.
    const double fq = std::max(f, 1e-3);
    switch (kind)
    {
        case curveKWeighting:
            return toDb(kWeightingLinear(fq, sampleRate) / kWeightingLinear(1000.0, sampleRate));
        case curveEcma418:
        {
            auto cascade = [&](double x)
            {
                double m = 1.0;
                for (const auto& s : ecma)
                    m *= sosMagnitude({s.b0, s.b1, s.b2, s.a1, s.a2}, x, 48000.0);
                return m;
            };
            return toDb(cascade(std::min(fq, 20000.0)) / cascade(1000.0));
        }
        case curveItu468:
            // The formulas below already give dB, so the 1 kHz value is subtracted, not divided
            // out as above.
            return std::max(kFloorDb, itu468Db(fq) - itu468Db(1000.0));
        case curveAWeighting:
            return std::max(kFloorDb, aWeightingDb(fq) - aWeightingDb(1000.0));
        case curveCWeighting:
            return std::max(kFloorDb, cWeightingDb(fq) - cWeightingDb(1000.0));
        default:
            return 0.0;
    }
}

double limitCompensatingBoost(double cutDb)
{
    constexpr double threshold = 7.0, ratio = 10.0, knee = 4.0;
    const double x = std::max(0.0, cutDb);
    if (x <= threshold - knee / 2)
        return x;
    if (x >= threshold + knee / 2)
        return threshold + (x - threshold) / ratio;
    // The knee joins both lines smoothly: a cut of 5 stays 5, 7 becomes 7 - 0.9 * 4 / 8 = 6.55,
    // and 9 becomes 7.2, which the upper line gives as well.
    const double over = x - threshold + knee / 2;
    return x + (1.0 / ratio - 1.0) * over * over / (2.0 * knee);
}
} // namespace ryx::kernels
